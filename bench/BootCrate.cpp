// Boot of a crate of 24 simulated modules through the main window's Boot button, as the operator
// starts it: release of the modules booted before, set-up, identification, boot of every module with
// its variant's files, the read-back of every module's parameters and module 0's channel parameters,
// and the refresh of the main window.
#include "ProgramWindow.h"

#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <MsgBox.h>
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

void Boot(benchmark::State& state, bool journal)
{
    Quilo16MDIForm& window = *mainWindow;
    QLIB(QuiloSimJournalEnable)(journal ? 1 : 0);
    boxes = 0;
    for (auto _ : state) {
        window.BootQuilo16Modules_Click();
        QLIB(QuiloSimJournalClear)(); // the journal keeps at most 100000 calls; start each boot afresh
    }
    if (boxes != 0 || !G().ModulesBooted)
        state.SkipWithError("the boot failed");
    QLIB(QuiloSimJournalEnable)(1);
}

void BM_Boot24ModulesWithReadBack(benchmark::State& state) { Boot(state, true); }
void BM_Boot24ModulesWithReadBackNoJournal(benchmark::State& state) { Boot(state, false); }

BENCHMARK(BM_Boot24ModulesWithReadBack)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Boot24ModulesWithReadBackNoJournal)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchsim::UseOffscreenPlatform();
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QTemporaryDir settings;
    benchsim::PrepareProgram(settings, false);
    std::unique_ptr<Quilo16MDIForm> window = benchsim::MakeMainWindow(false);
    mainWindow = window.get();
    return benchsim::RunBenchmarks(argc, argv);
}
