// The list-mode run's poll: each tick of the run timer saves the modules' FIFOs in turn, from
// where the last tick stopped, while the saves fit into about 12 ms of the run counter (at least
// one module a tick); the end checks follow each complete pass over the modules, in the same tick
// and within the same share.
//
// A module's save brings its run up to now and writes its FIFO: with full FIFOs and traces that is
// several milliseconds a module, far more than a frame for a whole crate. So a tick saves the
// modules in turn from where the last tick stopped, within a share of the tick's time, and the
// window repaints between ticks. Each module is saved once a pass, in the order of the modules, and
// the end checks (FIFO fills, preset time, module 0's run status) follow each complete pass: the
// calls and their order are those of one pass a tick, spread over several ticks.
//
// The poll's share of a tick: the next module is saved while the tick's saves so far and what that
// module's save is expected to cost stay within it (one module at least). A save costs more the
// fuller the module's FIFO is, so the expected cost is the larger of the module's last save and the
// costliest save of the last complete pass and of this one so far: a module whose last save found
// its FIFO nearly empty does not count as cheap when the others have found theirs full. Until the
// program has timed a save, nothing fits beside the first (the first saves of a program are its
// costliest: fresh memory, new files). The last module of a pass also needs room for the end
// checks that follow it in the same tick (module 0's status brings its run up to now: a few
// milliseconds when the machine is busy), so the costliest pass end of late counts with it.
//
// The saves and the end checks are timed by the run counter (PerformanceCounter.h); the window's
// run timer (Quilo16MDIForm_Run.cpp) does the saves and the checks.
#pragma once
#include "Quilo16_Globals.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>

class ListModePoller
{
public:
    enum class Turn { PassGoesOn, PassComplete, Failed };
    // The program's share of a tick.
    static constexpr std::chrono::nanoseconds DefaultBudget = std::chrono::milliseconds(12);

    // A new run: its first tick begins a pass with module 0. What the saves cost is kept from run
    // to run.
    void StartRun();
    // One tick's share of the pass over modules 0 .. modules - 1: save(k) for module k in turn, from
    // where the last tick stopped (module 0 when that lies beyond the modules), while the next save
    // fits. PassComplete once the last module is saved (the next tick begins with module 0). A save
    // that fails (false) ends the turn at once: Failed, the poll as it was before that save.
    Turn SaveTurn(int16_t modules, const std::function<bool(int16_t)>& save);
    // The end checks that followed a complete pass took `cost` counts of the run counter.
    void PassEndChecked(int64_t cost);
    // The share of a tick: 0 saves one module a tick, nanoseconds::max() every module, a negative
    // value restores the program's own.
    void SetBudget(std::chrono::nanoseconds budget);

private:
    // The next save, and for the pass's last module the end checks, fit into what is left of the
    // tick's share.
    bool Fits(int k, int modules, int64_t left) const;
    void Saved(int k, int64_t cost);
    void PassComplete();

    int next_ = 0; // the module the next tick saves first
    // In counts of the run counter: each module's last save (< 0: none yet), and the costliest save
    // of the last complete pass and this one so far, and of this pass alone.
    std::array<int64_t, MaxModules> lastCost_ = [] {
        std::array<int64_t, MaxModules> none {};
        none.fill(-1);
        return none;
    }();
    int64_t costliest_ = 0, costliestOfPass_ = 0;
    // The end checks of a pass: the costliest of late, an eighth less each pass that cost less.
    int64_t passEnd_ = 0;
    bool timed_ = false; // a save has been timed
    std::chrono::nanoseconds budget_ = DefaultBudget;
};

// The program's poll, the one the run timer's ticks go through.
ListModePoller& ProgramListModePoll();

// Tests and benchmarks: the share of a tick of the program's poll (ListModePoller::SetBudget).
void SetListModePollBudgetForTesting(std::chrono::nanoseconds budget);
