/*
 * Both queries read one process-wide source: the test's counter with its frequency while one is
 * set, otherwise the steady clock in nanoseconds at 1'000'000'000 counts per second.
 */
#include "PerformanceCounter.h"

#include <chrono>
#include <utility>

namespace {

struct CounterSource
{
    std::function<int64_t()> counter;
    int64_t frequency = 0;
};

CounterSource& Source()
{
    static CounterSource source;
    return source;
}

constexpr int64_t SteadyFrequency = 1'000'000'000;

int64_t SteadyCount()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int64_t QueryPerformanceFrequency()
{
    const CounterSource& s = Source();
    return s.counter ? s.frequency : SteadyFrequency;
}

int64_t QueryPerformanceCounter()
{
    const CounterSource& s = Source();
    return s.counter ? s.counter() : SteadyCount();
}

void SetPerformanceCounterForTesting(std::function<int64_t()> counter, int64_t frequency)
{
    CounterSource& s = Source();
    // An empty function or a frequency below 1 resets both fields, so QueryPerformanceFrequency
    // never returns a value below 1.
    if (!counter || frequency < 1) {
        s = CounterSource {};
        return;
    }
    s.counter = std::move(counter);
    s.frequency = frequency;
}
