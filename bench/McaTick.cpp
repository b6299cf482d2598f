// One tick of the run timer during an MCA run on the main window, as the program runs it once a
// second: elapsed time and countdown, module 0's run status, and the statistics update (the
// statistics read, processed events, real time and the 3 x 16 cells of the live-time and rate
// grids). The crate is the library's default crate of 24 modules, booted through the Boot button;
// the run goes on the library's virtual clock, which the program's run counter follows.
//
// BM_McaTick advances the clock by the polling interval before each tick, so the simulated modules
// work through a second of events (about 48000 per module) inside the library's calls, as they
// would between two real polls; BM_McaTickSameInstant ticks without advancing it: the program's own
// share of a tick.
#include "ProgramWindow.h"

#include "shell/PerformanceCounter.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <ComboBox.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <QuiloSim.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

using benchsim::boxes;
Quilo16MDIForm* mainWindow = nullptr;

// The main window over the default crate, booted, with an MCA run started that lasts far beyond
// the benchmark.
std::unique_ptr<Quilo16MDIForm> StartRun(const QTemporaryDir& folder)
{
    benchsim::PrepareProgram(folder, false);
    QLIB(QuiloSimUseVirtualClock)(1);
    SetPerformanceCounterForTesting([] { return static_cast<int64_t>(std::llround(QLIB(QuiloSimNow)() * 1e9)); },
                                    1'000'000'000);
    Quilo16_Globals& g = G();
    g.HistogramDataPath = folder.path().toStdString();
    g.OutputFileBaseName = "Bench";

    auto w = benchsim::MakeMainWindow(true);
    w->RunTypeCombo->SetListIndex(0);
    w->PresetRunTimeEdit->SetValue(1e6);
    boxes = 0;
    w->StartRun_Click();
    return w;
}

void Tick(benchmark::State& state, double advanceSeconds)
{
    Quilo16MDIForm& window = *mainWindow;
    QLIB(QuiloSimJournalEnable)(0);
    boxes = 0;
    for (auto _ : state) {
        if (advanceSeconds > 0)
            QLIB(QuiloSimAdvanceClock)(advanceSeconds);
        window.DAQRunTimer_Timer();
    }
    if (boxes != 0 || !window.RunInProgress())
        state.SkipWithError("the run did not go on without a box");
    QLIB(QuiloSimJournalEnable)(1);
}

void BM_McaTick(benchmark::State& state) { Tick(state, 1.0); }
void BM_McaTickSameInstant(benchmark::State& state) { Tick(state, 0.0); }

BENCHMARK(BM_McaTick)->Unit(benchmark::kMillisecond)->Iterations(200);
BENCHMARK(BM_McaTickSameInstant)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir folder;
    std::unique_ptr<Quilo16MDIForm> window = StartRun(folder);
    if (boxes != 0 || !G().ModulesBooted || !window->RunInProgress()) {
        std::fprintf(stderr, "boot or start failed (%d boxes)\n", boxes);
        return 1;
    }
    mainWindow = window.get();
    return benchsim::RunBenchmarks(argc, argv);
}
