// Test support of the boot and read-back tests: the simulated crate's test controls in the library
// the binding loads, and a fixture that builds the main window over a crate with the generated
// firmware set and a temporary settings folder.
#pragma once
#include "shell/Quilo16MDIForm.h"

#include <QuiloSim.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace bootsim {

// The same library instance the binding calls (loaded from the binding's own path).
void* Symbol(const char* name);
template <class F> F Fn(const char* name) { return reinterpret_cast<F>(Symbol(name)); }
#define SIM(name) (::bootsim::Fn<decltype(&::name)>(#name))

struct Call
{
    std::string name;
    std::string args;
    int32_t status = 0;
};
// Every journal entry, oldest first (of one function when given).
std::vector<Call> Journal(const char* function = nullptr);
int Calls(const char* function);
void ClearJournal();
// Lets the next `calls` calls of the function fail (module, channel -1 for any; parameter null for any).
void InjectFault(const char* function, int module, int channel, const char* parameter, int calls = 1);

std::string FirmwareFolder();
std::string FirmwareFile(const char* variant, const char* file);

// A crate of modules given as {slot, revision, serial, bits, MSPS}.
void SetCrate(const std::vector<QuiloSimModule>& modules);

} // namespace bootsim

// The main window over a simulated crate: the program-wide state starts afresh with the firmware
// files of every variant and the generated parameter file; message boxes are captured.
class BootWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the module count and slots (or offline variants), then builds and shows the window.
    void OpenWindow(const std::vector<int16_t>& slotMap, bool offline = false);
    // Clicks "Boot Quilo-16 Modules" (through the button).
    void ClickBoot();
    // Boots through the button and expects no box.
    void BootOk();

    QString InitStatusText() const;
    QString SlotCell(int row, int col) const;

    std::unique_ptr<Quilo16MDIForm> window;

private:
    QTemporaryDir settingsFolder_;
    QByteArray oldConfigHome_;
};
