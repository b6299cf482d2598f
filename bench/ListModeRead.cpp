// Loading a list-mode file of at least 1 GB as the list-mode view does (Quilo16GetModuleEvents,
// then Quilo16GetEventsInfo of module 0) next to a plain sequential read of the same file.
// The file (records of module 0, most with traces of 500 samples) is written into /tmp at the
// start and removed at the end. Both reads find it in the page cache, as a file just recorded is.
// "cold index": the library's index cache is cleared before each load, so the count scans the
// whole file; "warm index": the file is known (same path, size and time), only the table is read.
#include "AcquisitionBench.h"
#include "ListMode.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>

#include <vector>

namespace {

constexpr uint64_t kTargetBytes = 1100ull << 20;

struct File {
  std::string path = acqbench::ScratchDir() + "/run0000_mod00.bin";
  uint64_t bytes = 0;
  uint32_t events = 0;
  File() {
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
        for (size_t i = 0; i < trace.size(); ++i) trace[i] = uint16_t(1600 + ((seed >> (i % 40)) & 15));
        lm::AppendRecord(words, r, trace);
      }
      bytes += uint64_t(::write(fd, words.data(), words.size() * 4));
    }
    ::close(fd);
  }
};

File& TheFile() {
  static File f;
  return f;
}

void BM_PlainSequentialRead(benchmark::State& state) {
  File& f = TheFile();
  std::vector<char> buf(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(f.path.c_str(), O_RDONLY);
    uint64_t total = 0;
    for (ssize_t n; (n = ::read(fd, buf.data(), buf.size())) > 0;) total += uint64_t(n);
    ::close(fd);
    if (total != f.bytes) state.SkipWithError("short read");
    benchmark::DoNotOptimize(buf.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * f.bytes));
}
BENCHMARK(BM_PlainSequentialRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LoadListModeFile(benchmark::State& state, bool coldIndex) {
  File& f = TheFile();
  L(QuiloSimReset)();
  std::vector<uint32_t> counts(24);
  std::vector<uint32_t> table(68 * size_t(f.events) + 1);
  for (auto _ : state) {
    if (coldIndex) {
      state.PauseTiming();
      L(QuiloSimReset)();  // forgets every index
      state.ResumeTiming();
    }
    if (L(Quilo16GetModuleEvents)(f.path.c_str(), counts.data()) != 0 || counts[0] != f.events)
      state.SkipWithError("count");
    if (L(Quilo16GetEventsInfo)(f.path.c_str(), table.data(), 0) != 0) state.SkipWithError("table");
    benchmark::DoNotOptimize(table.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations() * f.bytes));
  state.counters["events"] = double(f.events);
  state.counters["file_MB"] = double(f.bytes) / 1e6;
}

void BM_ModuleEventsAndEventsInfo_ColdIndex(benchmark::State& state) { LoadListModeFile(state, true); }
void BM_ModuleEventsAndEventsInfo_WarmIndex(benchmark::State& state) { LoadListModeFile(state, false); }
BENCHMARK(BM_ModuleEventsAndEventsInfo_ColdIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ModuleEventsAndEventsInfo_WarmIndex)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The event view: one event's trace of 500 samples by its location.
void BM_ReadListModeTrace(benchmark::State& state) {
  File& f = TheFile();
  std::vector<uint32_t> counts(24);
  L(Quilo16GetModuleEvents)(f.path.c_str(), counts.data());
  std::vector<uint16_t> trace(500);
  uint32_t location = 1;
  for (auto _ : state) {
    location = (location * 2654435761u) % f.events;
    benchmark::DoNotOptimize(L(Quilo16ReadListModeTrace)(f.path.c_str(), trace.data(), 1, location));
  }
}
BENCHMARK(BM_ReadListModeTrace)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
