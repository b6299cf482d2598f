// The DSP memory-block views on a booted crate of 24 simulated modules, opened through the main
// window's menu: Refresh (one read of the block from the module, the fill of every value row with
// the progress bar every 4096 rows, and the repaint) of block 0 (28288 rows) and block 1 (65536
// rows), the display toggle of block 1 (decimal and back, no read), and the first opening of
// block 1 (list file read, 65536 rows addressed and named). Wall time.
#include "ProgramWindow.h"

#include "dsp/showDSPMemBlock.h"
#include "shell/Quilo16MDIForm.h"

#include <Forms.h>
#include <ListGrid.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using benchsim::boxes;
Quilo16MDIForm* mainWindow = nullptr;

showDSPMemBlock* OpenBlock(int block)
{
    if (block == 0)
        mainWindow->DispDSPMemBlock0_Click();
    else
        mainWindow->DispDSPMemBlock1_Click();
    QCoreApplication::processEvents();
    return qc::Forms::FindAs<showDSPMemBlock>(QStringLiteral("showDSPMemBlock%1").arg(block));
}

void BM_RefreshBlock(benchmark::State& state)
{
    boxes = 0;
    showDSPMemBlock* view = OpenBlock(static_cast<int>(state.range(0)));
    QLIB(QuiloSimJournalEnable)(0);
    for (auto _ : state) {
        view->Refresh_Click();
        QCoreApplication::processEvents(); // the repaint
    }
    QLIB(QuiloSimJournalEnable)(1);
    state.SetItemsProcessed(state.iterations() * view->DSPMemGrid->Rows());
    if (boxes != 0)
        state.SkipWithError("the refresh showed a message");
}

void BM_ToggleBlock1(benchmark::State& state)
{
    boxes = 0;
    showDSPMemBlock* view = OpenBlock(1);
    view->Refresh_Click();
    for (auto _ : state) {
        view->ConvertDataType_Click();
        QCoreApplication::processEvents();
    }
    if (boxes != 0)
        state.SkipWithError("the toggle showed a message");
}

void BM_FirstOpeningBlock1(benchmark::State& state)
{
    boxes = 0;
    for (auto _ : state) {
        OpenBlock(1);
        state.PauseTiming();
        qc::Forms::Unload(QStringLiteral("showDSPMemBlock1"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    if (boxes != 0)
        state.SkipWithError("the opening showed a message");
}

BENCHMARK(BM_RefreshBlock)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleBlock1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FirstOpeningBlock1)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsim::RunOnBootedProgram(argc, argv, [](Quilo16MDIForm& window) {
        mainWindow = &window;
        return true;
    });
}
