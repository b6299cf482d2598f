// Loading a list-mode file of at least 1 GB as the list-mode view does (Quilo16GetModuleEvents,
// then Quilo16GetEventsInfo of module 0) next to a plain sequential read of the same file.
// The file (records of module 0, most with traces of 500 samples) is written into /tmp at the
// start and removed at the end. Both reads find it in the page cache, as a file just recorded is.
// "cold index": the library's index cache is cleared before each load, so the count scans the
// whole file; "warm index": the file is known (same path, size and time), so the count reads
// nothing and the table is the one pass.
// BM_FirstModuleEvents is the count alone as a freshly started program meets the file
// (Quilo16GetModuleEvents on a new index in a new process, FreshProcess.h), next to
// BM_FirstPlainRead, the plain read in a new process, and BM_PlainSequentialRead; goal: the first
// count within 1.5 times the plain read.
#include "AcquisitionBench.h"
#include "FreshProcess.h"
#include "ListMode.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <vector>

namespace {

constexpr uint64_t kTargetBytes = 1100ull << 20;

struct File
{
    std::string path = acqbench::ScratchDir() + "/run0000_mod00.bin";
    uint64_t bytes = 0;
    uint32_t events = 0;
    File()
    {
        namespace lm = quilo::lm;
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const std::string header = lm::FileHeader();
        bytes = uint64_t(::write(fd, header.data(), header.size()));
        std::vector<uint16_t> trace(500);
        std::vector<uint32_t> words;
        uint64_t ts = 0, seed = 1;
        while (bytes < kTargetBytes) {
            words.clear();
            for (int k = 0; k < 512; ++k, ++events) {
                seed = seed * 6364136223846793005ull + 1442695040888963407ull;
                lm::Record r;
                r.channel = uint8_t(seed >> 60);
                r.traceLength = (seed >> 40) % 10 == 0 ? 0 : 500;
                r.timestamp = ts += 3000 + (seed >> 50);
                r.energy = uint16_t(seed >> 20);
                r.eventNumber = events;
                r.preTrigger = 100;
                for (size_t i = 0; i < trace.size(); ++i)
                    trace[i] = uint16_t(1600 + ((seed >> (i % 40)) & 15));
                lm::AppendRecord(words, r, trace);
            }
            bytes += uint64_t(::write(fd, words.data(), words.size() * 4));
        }
        ::close(fd);
    }
};

File& TheFile()
{
    static File f;
    return f;
}

void BM_PlainSequentialRead(benchmark::State& state)
{
    File& f = TheFile();
    std::vector<char> buf(1 << 20);
    for (auto _ : state) {
        const int fd = ::open(f.path.c_str(), O_RDONLY);
        uint64_t total = 0;
        for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;)
            total += uint64_t(n);
        ::close(fd);
        if (total != f.bytes)
            state.SkipWithError("short read");
        benchmark::DoNotOptimize(buf.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * f.bytes));
}
BENCHMARK(BM_PlainSequentialRead)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LoadListModeFile(benchmark::State& state, bool coldIndex)
{
    File& f = TheFile();
    QLIB(QuiloSimReset)();
    std::vector<uint32_t> counts(24);
    std::vector<uint32_t> table(68 * size_t(f.events) + 1);
    for (auto _ : state) {
        if (coldIndex) {
            state.PauseTiming();
            QLIB(QuiloSimReset)(); // forgets every index
            state.ResumeTiming();
        }
        if (QLIB(Quilo16GetModuleEvents)(f.path.c_str(), counts.data()) != 0 || counts[0] != f.events)
            state.SkipWithError("count");
        if (QLIB(Quilo16GetEventsInfo)(f.path.c_str(), table.data(), 0) != 0)
            state.SkipWithError("table");
        benchmark::DoNotOptimize(table.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * f.bytes));
    state.counters["events"] = double(f.events);
    state.counters["file_MB"] = double(f.bytes) / 1e6;
}

void BM_ModuleEventsAndEventsInfo_ColdIndex(benchmark::State& state) { LoadListModeFile(state, true); }
void BM_ModuleEventsAndEventsInfo_WarmIndex(benchmark::State& state) { LoadListModeFile(state, false); }
BENCHMARK(BM_ModuleEventsAndEventsInfo_ColdIndex)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModuleEventsAndEventsInfo_WarmIndex)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The event view: one event's trace of 500 samples by its location.
void BM_ReadListModeTrace(benchmark::State& state)
{
    File& f = TheFile();
    std::vector<uint32_t> counts(24);
    QLIB(Quilo16GetModuleEvents)(f.path.c_str(), counts.data());
    std::vector<uint16_t> trace(500);
    uint32_t location = 1;
    for (auto _ : state) {
        location = (location * 2654435761u) % f.events;
        benchmark::DoNotOptimize(QLIB(Quilo16ReadListModeTrace)(f.path.c_str(), trace.data(), 1, location));
    }
}
BENCHMARK(BM_ReadListModeTrace)->Unit(benchmark::kMicrosecond);

// Reads the whole file in blocks of 1 MB; false on a short read.
bool PlainRead(const std::string& path, uint64_t bytes)
{
    std::vector<char> buf(1 << 20);
    const int fd = ::open(path.c_str(), O_RDONLY);
    uint64_t total = 0;
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buf.data(), buf.size())) > 0;)
        total += uint64_t(n);
    if (fd >= 0)
        ::close(fd);
    benchmark::DoNotOptimize(buf.data());
    return total == bytes;
}

// The children's argument: the file's path and size, "path|bytes".
std::string FileArg() { return TheFile().path + "|" + std::to_string(TheFile().bytes); }

std::pair<std::string, uint64_t> FileOfArg(const std::string& arg)
{
    const size_t bar = arg.rfind('|');
    return {arg.substr(0, bar), std::stoull(arg.substr(bar + 1))};
}

int FirstPlainRead(fresh::Child& child)
{
    const auto [path, bytes] = FileOfArg(child.Arg());
    bool ok = false;
    return child.Timed([&] { ok = PlainRead(path, bytes); }) && ok ? 0 : 1;
}

int FirstModuleEvents(fresh::Child& child)
{
    const std::string path = FileOfArg(child.Arg()).first;
    std::vector<uint32_t> counts(24);
    QLIB(QuiloSimReset)(); // loads the library before the clock starts
    int32_t status = -1;
    if (!child.Timed([&] { status = QLIB(Quilo16GetModuleEvents)(path.c_str(), counts.data()); }))
        return 1;
    return status == 0 && counts[0] > 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    fresh::AddFirstAction("PlainRead", "PlainRead", FirstPlainRead, FileArg);
    fresh::AddFirstAction("ModuleEvents", "ModuleEvents", FirstModuleEvents, FileArg);
    if (fresh::IsChild(argc, argv))
        return fresh::RunChild(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
