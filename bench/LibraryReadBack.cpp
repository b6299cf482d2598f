// A full parameter read-back of one module through the loaded instrument library, as the
// program's read-back does it: 16 channels x 35 channel parameters, the XDT of the four channel
// groups and the 13 module parameters, each through a function pointer looked up by name.
#include "InstrumentLibrary.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// Parameter names are indexed by the first subscript of chan in ReadBack, so each entry's position
// fixes where its value lands; the count must stay 35 to match that array and the item count.
const char* const kChanPars[35] = {"TRIGGER_RISETIME",
                                   "TRIGGER_FLATTOP",
                                   "TRIGGER_THRESHOLD",
                                   "ENERGY_RISETIME",
                                   "ENERGY_FLATTOP",
                                   "TAU",
                                   "TRACE_LENGTH",
                                   "TRACE_DELAY",
                                   "VOFFSET",
                                   "BASELINE_PERCENT",
                                   "BLCUT",
                                   "BASELINE_AVERAGE",
                                   "EMIN",
                                   "BINFACTOR",
                                   "CHANNEL_CSRA",
                                   "CHANNEL_CSRB",
                                   "CFDDelay",
                                   "CFDScale",
                                   "CFDThresh",
                                   "ExtTrigStretch",
                                   "ChanTrigStretch",
                                   "VetoStretch",
                                   "FASTTRIGBACKLEN",
                                   "ExternDelayLen",
                                   "FtrigoutDelay",
                                   "MultiplicityMaskL",
                                   "MultiplicityMaskH",
                                   "QDCLen0",
                                   "QDCLen1",
                                   "QDCLen2",
                                   "QDCLen3",
                                   "QDCLen4",
                                   "QDCLen5",
                                   "QDCLen6",
                                   "QDCLen7"};
// The 13 entries match mod[13] and the 13 in the item count; changing the list means changing
// both.
const char* const kModPars[13] = {
    "MODULE_CSRA",    "MODULE_CSRB",       "MAX_EVENTS",          "SYNCH_WAIT",  "IN_SYNCH",
    "HOST_RT_PRESET", "SLOW_FILTER_RANGE", "FAST_FILTER_RANGE",   "TrigConfig0", "TrigConfig1",
    "TrigConfig2",    "TrigConfig3",       "FastTrigBackplaneEna"};

struct Library
{
    // Member initializers run before the constructor body, so these three pointers are resolved
    // before the boot. The timed loop then calls through them with no further lookup.
    decltype(&::Quilo16ReadSglChanPar) readChan = QLIB(Quilo16ReadSglChanPar);
    decltype(&::Quilo16ReadSglModPar) readMod = QLIB(Quilo16ReadSglModPar);
    decltype(&::QuiloSimJournalEnable) journal = QLIB(QuiloSimJournalEnable);

    Library()
    {
        auto init = QLIB(Quilo16InitSystem);
        auto boot = QLIB(Quilo16BootModule);
        auto folder = QLIB(QuiloSimFirmwareFolder);
        // The firmware folder's path is written into this 4096-byte buffer; firmware files are
        // taken from its RevF14b250m subfolder and the settings from default.set beside it.
        char buf[4096];
        folder(buf, sizeof buf);
        const std::string fw = std::string(buf) + "/RevF14b250m/";
        // One module is initialised, in slot 8; every read below addresses it as module 0.
        const int16_t slot = 8;
        // Either step failing ends the process, so no benchmark runs against a module that failed
        // to boot.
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
    // A function-local static is built once, on the first call, so the boot runs before the first
    // benchmark's timed loop and the second benchmark reuses the booted module.
    static Library lib;
    return lib;
}

void ReadBack(benchmark::State& state, bool journal)
{
    Library& lib = Lib();
    lib.journal(journal ? 1 : 0);
    // Values are stored parameter by parameter: chan[p][c] holds parameter p of channel c.
    double chan[35][16];
    double xdt[4];
    int32_t mod[13];
    for (auto _ : state) {
        for (int16_t c = 0; c < 16; ++c)
            for (int p = 0; p < 35; ++p)
                if (lib.readChan(kChanPars[p], &chan[p][c], 0, c) < 0)
                    state.SkipWithError("read failed");
        // XDT is read once per group of four channels, from the group's first channel: 0, 4, 8 and
        // 12.
        for (int16_t g = 0; g < 4; ++g)
            lib.readChan("XDT", &xdt[g], 0, static_cast<int16_t>(4 * g));
        for (int p = 0; p < 13; ++p)
            lib.readMod(kModPars[p], &mod[p], 0);
        benchmark::DoNotOptimize(chan);
        benchmark::DoNotOptimize(mod);
    }
    // Each pass counts 16 × 35 + 4 + 13 = 577 reads.
    state.SetItemsProcessed(state.iterations() * (16 * 35 + 4 + 13));
    // The journal is switched back on whatever this run chose, so the next benchmark starts with
    // it enabled.
    lib.journal(1);
}

void BM_FullReadBackOneModule(benchmark::State& state) { ReadBack(state, true); }
void BM_FullReadBackOneModuleNoJournal(benchmark::State& state) { ReadBack(state, false); }

BENCHMARK(BM_FullReadBackOneModule)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullReadBackOneModuleNoJournal)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
