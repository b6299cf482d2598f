// The parameter form on a booted crate of 24 simulated modules: opening it through the main
// window's button and its first paint (the whole load: channel read-back, 15 grids laid out and filled, register boxes
// and their echo writes), and switching the module it shows (module and channel read-back of the
// new module, then both refresh operations with the per-module grids rebuilt, the echo writes and the repaint).
#include "ProgramWindow.h"

#include "parameters/DAQParametersSetup.h"
#include "parameters/ParameterServices.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <QuiloSim.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using benchsim::boxes;
Quilo16MDIForm* mainWindow = nullptr;

void CloseForm()
{
    qc::Forms::Unload(QStringLiteral("DAQParametersSetup"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenParameterForm(benchmark::State& state)
{
    boxes = 0;
    QLIB(QuiloSimJournalEnable)(0);
    for (auto _ : state) {
        mainWindow->SetDAQParameters_Click();
        QCoreApplication::processEvents(); // its first paint
        state.PauseTiming();
        CloseForm();
        state.ResumeTiming();
    }
    QLIB(QuiloSimJournalEnable)(1);
    if (boxes != 0 || !G().ModulesBooted)
        state.SkipWithError("the load showed a message");
}

// The module selector's sequence: read the new module, then refresh the form for it.
void BM_SwitchParameterFormModule(benchmark::State& state)
{
    boxes = 0;
    mainWindow->SetDAQParameters_Click();
    auto* form = qc::Forms::FindAs<DAQParametersSetup>(QStringLiteral("DAQParametersSetup"));
    QLIB(QuiloSimJournalEnable)(0);
    int16_t m = 0;
    for (auto _ : state) {
        m = static_cast<int16_t>((m + 7) % MaxModules);
        form->DAQParSetupModNumEdit->SetValue(m);
        if (RetrieveModParFromModule(m) < 0 || RetrieveChanParFromModule(m) < 0) {
            state.SkipWithError("read-back failed");
            break;
        }
        UpdateModParCtrlsOnDAQForm(m);
        UpdateChanParCtrlsOnDAQForm();
        QCoreApplication::processEvents(); // the repaint
    }
    QLIB(QuiloSimJournalEnable)(1);
    CloseForm();
    if (boxes != 0)
        state.SkipWithError("the switch showed a message");
}

BENCHMARK(BM_OpenParameterForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchParameterFormModule)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsim::RunOnBootedProgram(argc, argv, [](Quilo16MDIForm& window) {
        mainWindow = &window;
        return true;
    });
}
