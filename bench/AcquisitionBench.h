// The loaded instrument library for the acquisition benchmarks (the library beside the benchmark
// program, so that a copy of the programs measures its own library), a booted system of n modules of the default crate,
// and a scratch folder under /tmp that is removed at exit.
#pragma once

#include "InstrumentLibrary.h"

#include "Crate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace acqbench {

// Sets up and boots modules 0..n-1 in slots 2.. of the default crate, on the virtual clock, with
// the journal off (as a long run would fill it).
inline void BootModules(int n)
{
    QLIB(QuiloSimReset)();
    QLIB(QuiloSimUseVirtualClock)(1);
    QLIB(QuiloSimJournalEnable)(0);
    int16_t slots[24];
    for (int i = 0; i < n; ++i)
        slots[i] = int16_t(2 + i);
    char buf[4096];
    QLIB(QuiloSimFirmwareFolder)(buf, sizeof buf);
    const std::string fw(buf);
    bool ok = QLIB(Quilo16InitSystem)(int16_t(n), slots, 0) == 0;
    for (int16_t m = 0; ok && m < n; ++m) {
        int16_t rev = 0, bits = 0, msps = 0;
        int32_t serial = 0;
        ok = QLIB(Quilo16ReadModuleInfo)(m, &rev, &serial, &bits, &msps) == 0;
        const int v = quilo::FindVariant(rev, msps, bits);
        const std::string dir = fw + "/" + (v < 0 ? "" : quilo::VariantAt(v).name) + "/";
        ok = ok && v >= 0 &&
            QLIB(Quilo16BootModule)((dir + "quilo16_comm.bin").c_str(), (dir + "quilo16_sp.bin").c_str(),
                                    "quilo16trigger.bin", (dir + "quilo16_dsp.ldr").c_str(),
                                    (fw + "/default.set").c_str(), (dir + "quilo16_dsp.var").c_str(), m, 0x7F) == 0;
    }
    if (!ok) {
        std::fprintf(stderr, "the system of %d modules does not boot\n", n);
        std::abort();
    }
}

// A folder under /tmp for the benchmark's files, removed when the program ends.
inline const std::string& ScratchDir()
{
    // Never destroyed, so that the exit handler still finds it.
    static const std::string* dir = [] {
        auto* d = new std::string("/tmp/quilo_bench_XXXXXX");
        if (!mkdtemp(d->data()))
            std::abort();
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(ScratchDir(), ec);
        });
        return d;
    }();
    return *dir;
}

} // namespace acqbench
