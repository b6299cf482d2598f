// The list-mode run's poll: each tick of the run timer saves the modules' FIFOs in turn, from
// where the last tick stopped, while the saves fit into about 12 ms of the run counter (at least
// one module a tick); the end checks follow each complete pass over the modules, in the same tick
// and within the same share.
#pragma once
#include <chrono>

// Tests and benchmarks: the poll's share of a tick; 0 saves one module a tick,
// nanoseconds::max() every module, a negative value restores the program's own.
void SetListModePollBudgetForTesting(std::chrono::nanoseconds budget);
