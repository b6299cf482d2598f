// A list-mode run of 24 modules polled every millisecond as the program polls it: each poll
// advances the (virtual) run clock by 1 ms and saves every module's FIFO to its file. The figures
// are the data rate and event rate the library generates and writes per second of wall time,
// next to the disk's sequential write speed (512 KB writes and a flush, as the saves do, in wall time).
// "no traces": the default parameters (8-word records); "traces": every channel captures a trace
// of 5 us (258-word records at 100 MSPS, more at the faster ADCs), far more data than the disk
// takes. wall_per_run_s: wall time per second of run time (1 = real time). Files go to /tmp and
// are removed.
#include "Acquisition.h"
#include "AcquisitionBench.h"
#include "DiskReference.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

constexpr int kModules = 24;

// Boots the modules, with a trace on every channel when asked, and starts a new list-mode run
// without a preset time; the modules' files.
std::vector<std::string> StartRun(bool traces)
{
    acqbench::BootModules(kModules);
    QLIB(Quilo16WriteSglModPar)("HOST_RT_PRESET", 0, 0);
    if (traces)
        for (int16_t m = 0; m < kModules; ++m)
            for (int16_t c = 0; c < 16; ++c) {
                double csra = 0;
                QLIB(Quilo16ReadSglChanPar)("CHANNEL_CSRA", &csra, m, c);
                QLIB(Quilo16WriteSglChanPar)("CHANNEL_CSRA", double(uint32_t(csra) | (1u << 8)), m, c);
            }
    std::vector<std::string> files;
    for (int m = 0; m < kModules; ++m)
        files.push_back(acqbench::ScratchDir() + "/run_mod" + std::to_string(m) + ".bin");
    if (QLIB(Quilo16StartListModeRun)(kModules, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW) != 0)
        std::abort();
    return files;
}

void ListModeRun(benchmark::State& state, bool traces)
{
    const std::vector<std::string> files = StartRun(traces);
    uint64_t words = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    for (auto _ : state) {
        QLIB(QuiloSimAdvanceClock)(0.001);
        for (int16_t m = 0; m < kModules; ++m) {
            uint32_t w = 0;
            if (QLIB(Quilo16SaveExternalFIFODataToFile)(files[m].c_str(), &w, m, 0) != 0)
                state.SkipWithError("save");
            words += w;
        }
        QLIB(Quilo16CheckRunStatus)(0);
    }
    const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    QLIB(Quilo16EndRun)(kModules);
    double events = 0, lost = 0;
    std::vector<uint32_t> stats(448);
    for (int16_t m = 0; m < kModules; ++m) {
        uint32_t w = 0;
        while (QLIB(Quilo16CheckRunStatus)(m) != 0)
            QLIB(Quilo16SaveExternalFIFODataToFile)(files[m].c_str(), &w, m, 1);
        QLIB(Quilo16SaveExternalFIFODataToFile)(files[m].c_str(), &w, m, 1);
        QLIB(Quilo16ReadStatisticsFromModule)(stats.data(), m);
        events += QLIB(Quilo16ComputeProcessedEvents)(stats.data(), m);
        for (int c = 0; c < 16; ++c)
            lost += double(uint64_t(stats[quilo::acq::kLostHi + c]) << 32 | stats[quilo::acq::kLostLo + c]);
    }
    state.SetBytesProcessed(int64_t(words * 4));
    state.counters["events_per_s"] = benchmark::Counter(events, benchmark::Counter::kIsRate);
    state.counters["run_s"] = double(state.iterations()) * 0.001;
    state.counters["MB_per_run_s"] = double(words) * 4 / 1e6 / (double(state.iterations()) * 0.001);
    state.counters["lost"] = lost;
    // Wall time per second of run time: above 1 the library falls behind the run.
    state.counters["wall_per_run_s"] = wallS / (double(state.iterations()) * 0.001);
    for (const auto& f : files)
        std::remove(f.c_str());
}

void BM_ListModeRun24Modules_NoTraces(benchmark::State& state) { ListModeRun(state, false); }
void BM_ListModeRun24Modules_Traces(benchmark::State& state) { ListModeRun(state, true); }
BENCHMARK(BM_ListModeRun24Modules_NoTraces)->Unit(benchmark::kMillisecond)->Iterations(3000);
BENCHMARK(BM_ListModeRun24Modules_Traces)->Unit(benchmark::kMillisecond)->Iterations(1000);

// One module's save with a full FIFO and 5 us traces, the unit of the program's poll: each
// iteration moves the clock on by 50 ms (far more than a FIFO holds) and saves every module once,
// timing each save. Figures: the mean and the longest save, and the longest of the first pass
// (fresh memory everywhere when it is the program's first benchmark).
void BM_SaveFullFifo(benchmark::State& state)
{
    const std::vector<std::string> files = StartRun(true);
    using Clock = std::chrono::steady_clock;
    double sumMs = 0, longestMs = 0, firstPassMs = 0;
    int saves = 0;
    bool first = true;
    for (auto _ : state) {
        QLIB(QuiloSimAdvanceClock)(0.05);
        for (int16_t m = 0; m < kModules; ++m) {
            uint32_t w = 0;
            const auto t0 = Clock::now();
            if (QLIB(Quilo16SaveExternalFIFODataToFile)(files[m].c_str(), &w, m, 0) != 0)
                state.SkipWithError("save");
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            double& longest = first ? firstPassMs : longestMs;
            longest = std::max(longest, ms);
            if (!first) {
                sumMs += ms;
                ++saves;
            }
        }
        first = false;
    }
    QLIB(Quilo16EndRun)(kModules);
    state.counters["mean_save_ms"] = saves ? sumMs / saves : 0;
    state.counters["longest_save_ms"] = longestMs;
    state.counters["first_pass_longest_ms"] = firstPassMs;
    for (const auto& f : files)
        std::remove(f.c_str());
}
BENCHMARK(BM_SaveFullFifo)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DiskSequentialWrite(benchmark::State& state) { diskref::SequentialWrite(state); }
BENCHMARK(BM_DiskSequentialWrite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

BENCHMARK_MAIN();
