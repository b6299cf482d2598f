// The ADC trace view's Refresh on a booted crate of 24 simulated modules, opened through the main
// window's button: one capture of all 16 channels, 17 reads of 8192 samples (the chosen channel and
// the 16 ticked ones), their conversion, and the drawing of the single-channel graph and the four
// group graphs up to the repaint. Also the spectrum of the chosen channel.
#include "ProgramWindow.h"

#include "diagnostics/AcquireADCTracesForm.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Globals.h"

#include <Forms.h>
#include <TabControl.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

using benchsim::boxes;
AcquireADCTracesForm* view = nullptr;

// The page shown while refreshing: the single-channel page or the 16-channel page.
void BM_Refresh16Channels(benchmark::State& state)
{
    boxes = 0;
    view->SSTab1->SetTab(static_cast<int>(state.range(0)));
    QCoreApplication::processEvents();
    QLIB(QuiloSimJournalEnable)(0);
    for (auto _ : state) {
        view->GetADCTraces_Click();
        QCoreApplication::processEvents(); // the queued replots and the repaint
    }
    QLIB(QuiloSimJournalEnable)(1);
    if (boxes != 0)
        state.SkipWithError("the refresh showed a message");
}

void BM_Spectrum(benchmark::State& state)
{
    boxes = 0;
    view->SSTab1->SetTab(0);
    view->GetADCTraces_Click();
    QCoreApplication::processEvents();
    QLIB(QuiloSimJournalEnable)(0);
    for (auto _ : state) {
        view->FFTADCTracesButton_Click();
        QCoreApplication::processEvents();
    }
    QLIB(QuiloSimJournalEnable)(1);
    if (boxes != 0)
        state.SkipWithError("the spectrum showed a message");
}

BENCHMARK(BM_Refresh16Channels)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Spectrum)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return benchsim::RunOnBootedProgram(argc, argv, [](Quilo16MDIForm& window) {
        window.AcquireADCTraces_Click();
        QCoreApplication::processEvents();
        view = qc::Forms::FindAs<AcquireADCTracesForm>(QStringLiteral("AcquireADCTracesForm"));
        if (view && boxes == 0)
            return true;
        std::fprintf(stderr, "the view did not open\n");
        return false;
    });
}
