// A refresh of the ADC trace view through the loaded instrument library: one capture of all 16
// channels and 17 reads of 8192 samples (the chosen channel and the 16 ticked ones), each call
// through a function pointer looked up by name. Also the spectrum (one FFT of 8192 points) and a
// baseline refresh (one acquisition and 17 reads of 3640 baselines), the offset adjustment and
// the decay-time finder of a module. Goal for the trace refresh: well under 10 ms.
#include "InstrumentLibrary.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Library
{
    decltype(&::Quilo16AcquireADCTrace) acquire = QLIB(Quilo16AcquireADCTrace);
    decltype(&::Quilo16ReadSglChanADCTrace) read = QLIB(Quilo16ReadSglChanADCTrace);
    decltype(&::Quilo16AcquireBaselines) acquireBaselines = QLIB(Quilo16AcquireBaselines);
    decltype(&::Quilo16ReadSglChanBaselines) readBaselines = QLIB(Quilo16ReadSglChanBaselines);
    decltype(&::Quilo16complexFFT) fft = QLIB(Quilo16complexFFT);
    decltype(&::Quilo16WriteSglChanPar) write = QLIB(Quilo16WriteSglChanPar);
    decltype(&::Quilo16AdjustOffsets) adjust = QLIB(Quilo16AdjustOffsets);
    decltype(&::Quilo16TauFinder) tauFinder = QLIB(Quilo16TauFinder);

    // Module 0 in slot `slot` of the built-in crate, booted with the default parameters.
    explicit Library(int16_t slot, const char* variant)
    {
        auto init = QLIB(Quilo16InitSystem);
        auto boot = QLIB(Quilo16BootModule);
        auto folder = QLIB(QuiloSimFirmwareFolder);
        QLIB(QuiloSimJournalEnable)(0);
        char buf[4096];
        folder(buf, sizeof buf);
        const std::string fw = std::string(buf) + "/" + variant + "/";
        if (init(1, &slot, 0) != 0 ||
            boot((fw + "quilo16_comm.bin").c_str(), (fw + "quilo16_sp.bin").c_str(), "quilo16trigger.bin",
                 (fw + "quilo16_dsp.ldr").c_str(), (std::string(buf) + "/default.set").c_str(),
                 (fw + "quilo16_dsp.var").c_str(), 0, 0x7F) != 0) {
            std::fprintf(stderr, "boot failed\n");
            std::abort();
        }
    }
};

Library& Lib()
{
    static Library lib(3, "RevF14b100m");
    return lib;
}

// arg: the trace sample interval of every channel in nanoseconds (longer windows hold more
// pulses to draw).
void TraceRefresh(benchmark::State& state)
{
    Library& lib = Lib();
    for (int16_t c = 0; c < 16; ++c)
        lib.write("XDT", double(state.range(0)) / 1000.0, 0, c);
    std::vector<uint16_t> buffer(8192);
    for (auto _ : state) {
        if (lib.acquire(0) < 0)
            state.SkipWithError("acquire failed");
        lib.read(buffer.data(), 8192, 0, 0);
        for (int16_t c = 0; c < 16; ++c)
            if (lib.read(buffer.data(), 8192, 0, c) < 0)
                state.SkipWithError("read failed");
        benchmark::DoNotOptimize(buffer.data());
    }
}
BENCHMARK(TraceRefresh)->Arg(60)->Arg(960)->Arg(15360)->Unit(benchmark::kMillisecond);

void Spectrum(benchmark::State& state)
{
    Library& lib = Lib();
    std::vector<double> work(2 * 8192);
    for (auto _ : state) {
        for (int i = 0; i < 8192; ++i) {
            work[2 * i] = 1000 + 100 * std::cos(0.01 * i);
            work[2 * i + 1] = 0;
        }
        lib.fft(work.data(), 8192);
        benchmark::DoNotOptimize(work.data());
    }
}
BENCHMARK(Spectrum)->Unit(benchmark::kMicrosecond);

void BaselineRefresh(benchmark::State& state)
{
    Library& lib = Lib();
    std::vector<double> values(3640), stamps(3640);
    for (auto _ : state) {
        if (lib.acquireBaselines(0) < 0)
            state.SkipWithError("acquire failed");
        lib.readBaselines(values.data(), stamps.data(), 3640, 0, 0);
        for (int16_t c = 0; c < 16; ++c)
            lib.readBaselines(values.data(), stamps.data(), 3640, 0, c);
        benchmark::DoNotOptimize(values.data());
    }
}
BENCHMARK(BaselineRefresh)->Unit(benchmark::kMillisecond);

void AdjustOffsets(benchmark::State& state)
{
    Library& lib = Lib();
    for (auto _ : state) {
        state.PauseTiming();
        for (int16_t c = 0; c < 16; ++c)
            lib.write("VOFFSET", -0.5, 0, c); // 25 % off the target
        state.ResumeTiming();
        if (lib.adjust(0) < 0)
            state.SkipWithError("adjust failed");
    }
}
BENCHMARK(AdjustOffsets)->Unit(benchmark::kMillisecond);

void TauFinder(benchmark::State& state)
{
    Library& lib = Lib();
    double tau[16];
    for (auto _ : state) {
        if (lib.tauFinder(0, tau) < 0)
            state.SkipWithError("tau finder failed");
        benchmark::DoNotOptimize(tau);
    }
}
BENCHMARK(TauFinder)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
