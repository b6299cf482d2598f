// Test support of the parameter form: the simulated crate's test controls in the library the
// binding loads, and a fixture that boots a crate through the main window and opens the form.
#pragma once
#include "parameters/DAQParametersSetup.h"
#include "shell/Quilo16MDIForm.h"

#include <QuiloSim.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace psim {

// The same library instance the binding calls.
void* Symbol(const char* name);
template <class F> F Fn(const char* name) { return reinterpret_cast<F>(Symbol(name)); }
#define PSIM(name) (::psim::Fn<decltype(&::name)>(#name))

struct Call {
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

} // namespace psim

// A booted crate of two modules (module 0: revision F, 14 bits, 100 MSPS; module 1: revision C,
// 12 bits, 100 MSPS) under the main window; message boxes are captured.
class ParamFormTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The crate of the test (before the boot).
    virtual std::vector<QuiloSimModule> Crate() const;
    // Boots through the main window's boot procedure and expects no box.
    void Boot();
    // Opens the parameter form through the main window's button; journal and boxes are kept.
    DAQParametersSetup& Open();
    // Shows the main window and the form active, so that focus events happen.
    void Activate();

    // Writes and reads back through the library, outside the form (to seed the module).
    void SeedChan(const char* parameter, int module, int channel, double value);
    void SeedMod(const char* parameter, int module, int32_t value);
    double ModuleChan(const char* parameter, int module, int channel);
    int32_t ModuleMod(const char* parameter, int module);

    // The operator's edit of a cell: the cell becomes current (its own leave-cell runs as the
    // operator's move would), the editor opens on it and holds the text.
    void Type(GridId id, int row, int col, const QString& text);
    // The grid's focus handling: its GotFocus commit.
    void Commit(GridId id);
    QString Cell(GridId id, int row, int col);
    // The centre of a cell in the grid's viewport, in pixels (the current cell is kept).
    QPoint CellCentre(GridId id, int row, int col);

    std::unique_ptr<Quilo16MDIForm> window;
    DAQParametersSetup* form = nullptr;

private:
    QTemporaryDir settingsFolder_;
    QByteArray oldConfigHome_;
};
