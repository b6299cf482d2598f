// Test support of the views on a simulated crate: the crate's test controls in the library the
// binding loads, and a fixture that sets up the program-wide state for the crate, builds the main
// window and boots through it.
#pragma once
#include "shell/Quilo16MDIForm.h"

#include "InstrumentLibrary.h"

#include <QSize>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace psim {
struct Call
{
    std::string name;
    std::string args;
    int32_t status = 0;
};
// The journal, oldest first: every entry, or those of one function.
std::vector<Call> Journal(const char* function = nullptr);
// The parameter calls (Quilo16Read/WriteSgl...Par) as "Function(args)" lines.
std::vector<std::string> ParameterCalls();
// Calls of a function whose arguments begin with the quoted parameter name.
int CallsOf(const char* function, const char* parameter);
void ClearJournal();
// The next `calls` calls of the function fail (module, channel -1 for any; parameter null for any).
void InjectFault(const char* function, int module, int channel, const char* parameter, int calls = 1);
void ClearFaults();

using qlib::Calls;
using qlib::FirmwareFolder;
// One file of a variant's firmware set.
std::string FirmwareFile(const char* variant, const char* file);
// A crate of modules given as {slot, revision, serial, bits, MSPS}.
void SetCrate(const std::vector<QuiloSimModule>& modules);

} // namespace psim

// The program as each test starts it: settings in a folder of the test's own (XDG_CONFIG_HOME,
// put back at the end), message boxes captured, no forms loaded, the simulated crate and the
// program-wide state reset, with the generated firmware set and parameter file for every variant.
class ProgramStateScope
{
public:
    // False (with a failure) when the settings folder could not be made.
    bool Start();
    // Unloads every form, then destroys the main window, then resets crate and state.
    void End(std::unique_ptr<Quilo16MDIForm>& window);

private:
    QTemporaryDir settingsFolder_;
    QByteArray oldConfigHome_;
};

// A booted crate of two modules (module 0: revision F, 14 bits, 100 MSPS; module 1: revision C,
// 12 bits, 100 MSPS; override Crate() for another) under the main window, in a settings folder of
// its own; message boxes are captured, the journal is empty when the test starts.
class CrateTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The crate of the test (before the boot).
    virtual std::vector<QuiloSimModule> Crate() const;
    // Boots through the main window's boot procedure and expects no box.
    void Boot();
    // For the screenshot tests: the main window shown in its normal state at the size, and the
    // folder of the pictures (QUILO_SCREENSHOT_DIR, made when missing; empty, with a failure, when
    // unset).
    QString ShowForScreenshots(QSize size = {1000, 900});

    // Writes and reads back through the library, outside the forms (to seed the module).
    void SeedChan(const char* parameter, int module, int channel, double value);
    void SeedMod(const char* parameter, int module, int32_t value);
    double ModuleChan(const char* parameter, int module, int channel);
    int32_t ModuleMod(const char* parameter, int module);

    std::unique_ptr<Quilo16MDIForm> window;

private:
    ProgramStateScope program_;
};
