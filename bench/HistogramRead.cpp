// Histogram reads through the loaded library: one channel from a histogram file (the header and
// that channel's 128 KB only), the MCA view's refresh of 17 channels from a file and from a
// module during a run, and the save of a module's 16 histograms.
#include "AcquisitionBench.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

const std::string& File()
{
    static const std::string file = [] {
        acqbench::BootModules(1);
        QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW);
        QLIB(QuiloSimAdvanceClock)(2.0);
        const std::string f = acqbench::ScratchDir() + "/run0000_mod00.mca";
        if (QLIB(Quilo16SaveHistogramToFile)(f.c_str(), 0) != 0)
            std::abort();
        return f;
    }();
    return file;
}

void BM_ReadOneChannelFromFile(benchmark::State& state)
{
    const std::string& file = File();
    std::vector<uint32_t> bins(32768);
    for (auto _ : state) {
        if (QLIB(Quilo16ReadHistogramFromFile)(file.c_str(), bins.data(), 32768, 0, 5) != 0)
            state.SkipWithError("read");
        benchmark::DoNotOptimize(bins.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 32768 * 4);
}
BENCHMARK(BM_ReadOneChannelFromFile)->Unit(benchmark::kMicrosecond);

// The view's "Read from file": the shown channel and the 16 ticked ones.
void BM_ReadSeventeenChannelsFromFile(benchmark::State& state)
{
    const std::string& file = File();
    std::vector<uint32_t> bins(32768);
    for (auto _ : state) {
        for (int16_t c = -1; c < 16; ++c)
            if (QLIB(Quilo16ReadHistogramFromFile)(file.c_str(), bins.data(), 32768, 0, c < 0 ? 0 : c) != 0)
                state.SkipWithError("read");
        benchmark::DoNotOptimize(bins.data());
    }
}
BENCHMARK(BM_ReadSeventeenChannelsFromFile)->Unit(benchmark::kMillisecond);

// The live refresh of an MCA run: 17 module reads per tick, one second of run time a tick.
void BM_ReadSeventeenChannelsDuringRun(benchmark::State& state)
{
    File();
    QLIB(Quilo16WriteSglModPar)("HOST_RT_PRESET", 0, 0); // no preset: runs as long as measured
    QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW);
    std::vector<uint32_t> bins(32768);
    for (auto _ : state) {
        state.PauseTiming();
        QLIB(QuiloSimAdvanceClock)(1.0);
        QLIB(Quilo16CheckRunStatus)(0); // the tick's status poll simulates the second
        state.ResumeTiming();
        for (int16_t c = -1; c < 16; ++c)
            QLIB(Quilo16ReadHistogramFromModule)(bins.data(), 32768, 0, c < 0 ? 0 : c);
        benchmark::DoNotOptimize(bins.data());
    }
    QLIB(Quilo16EndRun)(1);
}
BENCHMARK(BM_ReadSeventeenChannelsDuringRun)->Unit(benchmark::kMicrosecond);

void BM_SaveHistogramFile(benchmark::State& state)
{
    const std::string& file = File();
    for (auto _ : state)
        if (QLIB(Quilo16SaveHistogramToFile)(file.c_str(), 0) != 0)
            state.SkipWithError("save");
    state.SetBytesProcessed(int64_t(state.iterations()) * (128 + 16 * 32768 * 4));
}
BENCHMARK(BM_SaveHistogramFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
