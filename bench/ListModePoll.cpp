// The run timer's ticks of a list-mode run through the main window, 24 modules of the default
// crate with 5 us traces on every channel, each module's FIFO full when the poll reaches it: the
// library's clock (virtual) moves on by 50 ms at the start of each pass over the modules, far more
// than a FIFO holds. Each iteration is one pass, ticked until module 0's status has been asked
// (the end checks that follow a complete pass); the time is the pass's wall time.
//
// Figures: the longest tick in wall time (goal: no tick over a frame of 16 ms, so the window
// repaints) and the ticks a pass takes; "program": the program's share of a tick, "whole pass a
// tick": every tick saves all modules, as the reference.
#include "ProgramWindow.h"

#include "shell/ListModePoll.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <ComboBox.h>
#include <NumEdit.h>

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double PassSeconds = 0.05;

void ListModePoll(benchmark::State& state, std::chrono::nanoseconds budget)
{
    QTemporaryDir settings, output;
    std::unique_ptr<Quilo16MDIForm> window = benchsim::WindowForTracedListModeRun(settings, output, "Poll");
    if (!window) {
        state.SkipWithError("the boot failed");
        return;
    }
    QLIB(QuiloSimUseVirtualClock)(1);
    SetListModePollBudgetForTesting(budget);
    window->StartRun_Click();
    benchsim::TickRunByHand(*window);

    double longestMs = 0;
    int ticks = 0, overFrame = 0;
    for (auto _ : state) {
        QLIB(QuiloSimAdvanceClock)(PassSeconds);
        QLIB(QuiloSimJournalClear)();
        do {
            const Clock::time_point t0 = Clock::now();
            window->DAQRunTimer_Timer();
            QCoreApplication::processEvents();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            longestMs = std::max(longestMs, ms);
            overFrame += ms > 16.0;
            ++ticks;
        } while (window->RunInProgress() && QLIB(QuiloSimJournalCountOf)("Quilo16CheckRunStatus") == 0);
        if (!window->RunInProgress())
            state.SkipWithError("the run ended");
    }
    window->StopRun_Click();
    SetListModePollBudgetForTesting(std::chrono::nanoseconds(-1));
    QLIB(QuiloSimUseVirtualClock)(0);
    state.counters["longest_tick_ms"] = longestMs;
    state.counters["ticks_over_16ms"] = overFrame;
    state.counters["ticks_per_pass"] = double(ticks) / double(state.iterations());
    if (benchsim::boxes != 0)
        state.SkipWithError("the run showed a box");
}

void BM_ListModePoll24Modules_Program(benchmark::State& state) { ListModePoll(state, std::chrono::nanoseconds(-1)); }
void BM_ListModePoll24Modules_WholePassATick(benchmark::State& state)
{
    ListModePoll(state, std::chrono::nanoseconds::max());
}
BENCHMARK(BM_ListModePoll24Modules_Program)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ListModePoll24Modules_WholePassATick)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv) { return benchsim::RunWithToolkit(argc, argv); }
