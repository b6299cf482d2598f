// The MCA histogram view during an MCA run on a booted crate of 24 simulated modules, opened through
// the main window's button, every channel ticked: 17 reads of 32768 bins (the shown channel and the
// 16 ticked ones), their conversion and the drawing of the single-channel graph and the four group
// graphs up to the repaint.
//
// BM_McaTickViewOpen is one tick of the run timer as the program runs it once a second
// (statistics update, then the view's refresh), after a polling interval that passes as with the
// real clock: the clock moves on by 1 s and the event loop runs for 1 s of wall time (not timed)
// while the library's background updates bring the runs up to it. BM_McaTickViewOpenCatchUp is
// the same tick with the clock moved on at once just before it, so that the tick also catches up
// module 0's whole second. BM_McaViewRefresh is the view's refresh alone. The argument is the page
// shown: 0 the single channel, 1 the 16 channels.
#include "ProgramWindow.h"

#include "results/ReadMCAHistogramsForm.h"
#include "shell/PerformanceCounter.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Globals.h"

#include <ComboBox.h>
#include <Forms.h>
#include <NumEdit.h>
#include <TabControl.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>

namespace {

using benchsim::boxes;
Quilo16MDIForm* mainWindow = nullptr;
ReadMCAHistogramsForm* view = nullptr;

void ShowPage(benchmark::State& state)
{
    view->SSTab1->SetTab(static_cast<int>(state.range(0)));
    QCoreApplication::processEvents();
    QLIB(QuiloSimJournalEnable)(0);
    boxes = 0;
}

void Check(benchmark::State& state)
{
    QLIB(QuiloSimJournalEnable)(1);
    if (boxes != 0 || !mainWindow->RunInProgress())
        state.SkipWithError("the run did not go on without a box");
}

void BM_McaTickViewOpen(benchmark::State& state)
{
    ShowPage(state);
    for (auto _ : state) {
        state.PauseTiming();
        benchsim::PassAsWithTheRealClock(1.0);
        state.ResumeTiming();
        mainWindow->DAQRunTimer_Timer();
        QCoreApplication::processEvents(); // the queued replots and the repaint
    }
    Check(state);
}

void BM_McaTickViewOpenCatchUp(benchmark::State& state)
{
    ShowPage(state);
    for (auto _ : state) {
        QLIB(QuiloSimAdvanceClock)(1.0);
        mainWindow->DAQRunTimer_Timer();
        QCoreApplication::processEvents(); // the queued replots and the repaint
    }
    Check(state);
}

void BM_McaViewRefresh(benchmark::State& state)
{
    ShowPage(state);
    for (auto _ : state) {
        view->RefreshMCAHistogramsFromModule();
        QCoreApplication::processEvents();
    }
    Check(state);
}

BENCHMARK(BM_McaTickViewOpen)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_McaTickViewOpenCatchUp)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BM_McaViewRefresh)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir settings;
    QTemporaryDir output;
    benchsim::PrepareProgram(settings, true);
    QLIB(QuiloSimUseVirtualClock)(1);
    SetPerformanceCounterForTesting([] { return static_cast<int64_t>(std::llround(QLIB(QuiloSimNow)() * 1e9)); },
                                    1'000'000'000);
    G().HistogramDataPath = output.path().toStdString();
    G().OutputFileBaseName = "Bench";

    std::unique_ptr<Quilo16MDIForm> window = benchsim::MakeMainWindow(true);
    window->RunTypeCombo->SetListIndex(0);
    window->PresetRunTimeEdit->SetValue(1e6);
    window->ShowMCASpectrumButton_Click();
    view = qc::Forms::FindAs<ReadMCAHistogramsForm>(QStringLiteral("ReadMCAHistogramsForm"));
    window->StartRun_Click();
    benchsim::TickRunByHand(*window);
    QLIB(QuiloSimAdvanceClock)(1.0);
    if (boxes != 0 || !view || !window->RunInProgress()) {
        std::fprintf(stderr, "boot, view or start failed (%d boxes)\n", boxes);
        return 1;
    }
    mainWindow = window.get();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
