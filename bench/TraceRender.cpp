// Rendering the traces of a list-mode run's records: a channel at 3000 events a second with the
// default detector, one 5 us trace (500 samples at 100 MSPS, 125 ns before the trigger) rendered
// at each event with the events whose tails reach into it, as a save renders them. The figure is
// the time per sample. "Packed": by the channel's TraceRenderer straight into a record's words, as
// the run stores them.
#include "Signal.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

namespace sig = quilo::signal;

constexpr int kSamples = 500;
constexpr double kDtUs = 0.01;

struct Channel
{
    sig::ChannelSignal signal;
    std::vector<sig::Event> events;
    Channel()
    {
        sig::EventStream stream(11);
        stream.Advance(signal, 2.0, events);
    }
    // The events from the first whose tail still reaches a trace that starts at t0.
    size_t FirstFor(double t0) const
    {
        const double from = t0 - 12 * signal.tauUs * 1e-6;
        return size_t(std::lower_bound(events.begin(), events.end(), from,
                                       [](const sig::Event& e, double t) { return e.time < t; }) -
                      events.begin());
    }
};

// render(events, t0, rng) renders one trace; a trace at each event in turn from the middle on.
template <class Render> void RenderAtEachEvent(benchmark::State& state, const Channel& c, Render render)
{
    sig::Rng rng(5);
    size_t k = c.events.size() / 2, samples = 0;
    for (auto _ : state) {
        const double t0 = c.events[k].time - 0.125e-6;
        benchmark::DoNotOptimize(render(std::span(c.events).subspan(c.FirstFor(t0)), t0, rng));
        samples += kSamples;
        if (++k == c.events.size())
            k = c.events.size() / 2;
    }
    state.counters["ns_per_sample"] =
        benchmark::Counter(double(samples), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_RenderTrace(benchmark::State& state)
{
    const Channel c;
    std::vector<uint16_t> trace(kSamples);
    RenderAtEachEvent(state, c, [&](std::span<const sig::Event> events, double t0, sig::Rng& rng) {
        const bool clipped = sig::RenderTrace(c.signal, events, t0, kDtUs, rng, trace);
        benchmark::DoNotOptimize(trace.data());
        return clipped;
    });
}
BENCHMARK(BM_RenderTrace);

void BM_RenderTracePacked(benchmark::State& state)
{
    const Channel c;
    const sig::TraceRenderer renderer(c.signal, kDtUs);
    std::vector<uint32_t> words((kSamples + 1) / 2);
    RenderAtEachEvent(state, c, [&](std::span<const sig::Event> events, double t0, sig::Rng& rng) {
        const bool clipped = renderer.RenderPacked(events, t0, rng, kSamples, words.data());
        benchmark::DoNotOptimize(words.data());
        return clipped;
    });
}
BENCHMARK(BM_RenderTracePacked);

} // namespace

BENCHMARK_MAIN();
