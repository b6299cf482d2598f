// The high-resolution counter that times runs: a count that only grows, and its frequency in
// counts per second. By default the process's steady clock in nanoseconds.
#pragma once
#include <cstdint>
#include <functional>

// Counts per second; always positive.
int64_t QueryPerformanceFrequency();
// The counter's present reading.
int64_t QueryPerformanceCounter();

// Tests: replaces the counter by another source with its frequency (for example the simulated
// crate's virtual clock); an empty function or a frequency below 1 restores the steady clock.
void SetPerformanceCounterForTesting(std::function<int64_t()> counter, int64_t frequency);
