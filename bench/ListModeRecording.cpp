// Recording a list-mode run with 5 us traces on every channel of the default crate's 24 modules
// through the main window, on the wall clock as the operator runs it: the run timer's tick every
// millisecond (a late tick follows at once, as the timer's would; the benchmark ticks, the run
// timer itself does not), for ten seconds of wall time, then Stop. Each module sees about 48000
// events a second, more data than the disk takes; ten seconds are long enough for the kernel's
// page cache to fill with data on their way to the disk, which is when writes begin to wait.
//
// Figures: MB/s written to the run's files next to MB/s generated (written plus the records the
// full FIFOs lost) and the disk's sequential write speed measured just before the recording (and
// the share of it that the recording reached), the share of events recorded, the ticks as the
// window's thread sees them (longest, and how many took longer than a frame of 16 ms), and Stop.
// Before Stop the disk is let catch up, timed: its flush of what was still unwritten when the
// recording ended (syncfs of the output folder's file system: the page cache's data, machine-wide,
// and the disk's own cache; the library's records in flight are left to Stop). Then Stop's time,
// the time of Stop's other files saved again (24 histogram files and the parameter file, each
// flushed to the disk) and what Stop took beyond them; beside them the data unwritten when the
// recording ended (the page cache's dirty and writeback data, machine-wide, and the library's
// records in flight) and the run time the modules' runs were behind the clock (Stop's end of the
// runs makes up for it first, work of the simulation). The operator's Stop is the disk's flush and
// Stop together. Goal: recording at the generated rate up to the disk's speed, no tick over 16 ms,
// and Stop within 100 ms of the disk's flush and its other files. The arguments: the library's
// background run updates on (1) or off (0), and the number of threads that keep cores busy beside
// the program during the recording, as other work on the machine would (busy loops at the
// program's own priority). With the updates the modules' runs are made on the machine's cores
// while the window's thread saves.
#include "Acquisition.h"
#include "DiskReference.h"
#include "ProgramWindow.h"

#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <ComboBox.h>
#include <NumEdit.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

namespace {

using benchsim::boxes;
using Clock = std::chrono::steady_clock;

constexpr double RecordSeconds = 10.0;
// Threads that keep cores busy until destroyed.
class BusyLoops
{
public:
    explicit BusyLoops(int n)
    {
        for (int i = 0; i < n; ++i)
            threads_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) { }
            });
    }
    ~BusyLoops()
    {
        stop_ = true;
        for (std::thread& t : threads_)
            t.join();
    }

private:
    std::atomic<bool> stop_ {false};
    std::vector<std::thread> threads_;
};

// MB of the page cache's data not yet on the disk (dirty or being written back), machine-wide.
double UnwrittenPageCacheMB()
{
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    double kb = 0, total = 0;
    std::string unit;
    while (meminfo >> key >> kb) {
        std::getline(meminfo, unit);
        if (key == "Dirty:" || key == "Writeback:")
            total += kb;
    }
    return total / 1e3;
}

double LibraryInFlightMB()
{
    double bytes = 0;
    for (int16_t m = 0; m < MaxModules; ++m) {
        uint64_t b = 0;
        if (QLIB(QuiloSimListModeBytesInFlight)(m, &b) == 0)
            bytes += double(b);
    }
    return bytes / 1e6;
}

// A per-channel counter of the statistics block.
double Counter(const CheckedArray<int32_t, 448>& s, uint32_t hi, uint32_t lo, int ch)
{
    return double(uint64_t(uint32_t(s[int(hi) + ch])) << 32 | uint32_t(s[int(lo) + ch]));
}

void BM_RecordListModeWithTraces(benchmark::State& state)
{
    QTemporaryDir settings, output;
    std::unique_ptr<Quilo16MDIForm> window = benchsim::WindowForTracedListModeRun(settings, output, "Record");
    if (!window) {
        state.SkipWithError("the boot failed");
        return;
    }
    Quilo16_Globals& g = G();
    QLIB(QuiloSimJournalEnable)(0);
    QLIB(QuiloSimBackgroundRunUpdates)(int32_t(state.range(0)));

    const double diskMBps = diskref::SequentialWriteMBps();
    double longestMs = 0, wallS = 0, flushMs = 0, stopMs = 0, stopFilesMs = 0, unwrittenMB = 0, behindS = 0;
    int ticks = 0, overFrame = 0;
    for (auto _ : state) {
        std::optional<BusyLoops> load(std::in_place, int(state.range(1)));
        window->StartRun_Click();
        benchsim::TickRunByHand(*window);
        const Clock::time_point start = Clock::now();
        Clock::time_point next = start;
        while (window->RunInProgress() && Clock::now() - start < std::chrono::duration<double>(RecordSeconds)) {
            std::this_thread::sleep_until(next);
            const Clock::time_point t0 = Clock::now();
            window->DAQRunTimer_Timer();
            QCoreApplication::processEvents();
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
            longestMs = std::max(longestMs, ms);
            overFrame += ms > 16.0;
            ++ticks;
            next = t0 + std::chrono::milliseconds(1);
        }
        wallS = std::chrono::duration<double>(Clock::now() - start).count();
        load.reset();
        state.PauseTiming();
        unwrittenMB = UnwrittenPageCacheMB() + LibraryInFlightMB();
        QLIB(QuiloSimRunsBehind)(&behindS);
        const Clock::time_point flush = Clock::now();
        if (const int folder = ::open(QFile::encodeName(output.path()).constData(), O_RDONLY | O_DIRECTORY);
            folder >= 0) {
            ::syncfs(folder);
            ::close(folder);
        }
        flushMs = std::chrono::duration<double, std::milli>(Clock::now() - flush).count();
        const Clock::time_point stop = Clock::now();
        window->StopRun_Click();
        stopMs = std::chrono::duration<double, std::milli>(Clock::now() - stop).count();
        // The disk's own write of Stop's other files, the reference of the rest of Stop: the
        // run's histogram files and parameter file saved again.
        const Clock::time_point again = Clock::now();
        for (int16_t m = 0; m < MaxModules; ++m)
            qd::Quilo16SaveHistogramToFile(g.HistogramDataFiles[m].c_str(), m);
        qd::Quilo16SaveDSPParametersToFile(g.RunSettingsFileName.c_str());
        stopFilesMs = std::chrono::duration<double, std::milli>(Clock::now() - again).count();
        state.ResumeTiming();
    }
    double words = 0, stored = 0, lost = 0;
    for (int16_t m = 0; m < MaxModules; ++m) {
        words += g.FIFOWordsSaved[m];
        window->UpdateRunStatisticsOnMainForm(m);
        for (int c = 0; c < ChannelsPerModule; ++c) {
            stored += Counter(g.ModStatistics, quilo::resw::StoredCountsHi, quilo::resw::StoredCountsLo, c);
            lost += Counter(g.ModStatistics, quilo::acq::kLostHi, quilo::acq::kLostLo, c);
        }
    }
    QLIB(QuiloSimJournalEnable)(1);
    const double writtenMB = words * 4 / 1e6;
    state.counters["written_MB_per_s"] = writtenMB / wallS;
    state.counters["disk_MB_per_s"] = diskMBps;
    state.counters["share_of_disk"] = diskMBps > 0 ? writtenMB / wallS / diskMBps : 0;
    state.counters["generated_MB_per_s"] = stored > 0 ? writtenMB * (stored + lost) / stored / wallS : 0;
    state.counters["recorded_share"] = stored + lost > 0 ? stored / (stored + lost) : 0;
    state.counters["ticks"] = ticks;
    state.counters["longest_tick_ms"] = longestMs;
    state.counters["ticks_over_16ms"] = overFrame;
    state.counters["stop_ms"] = stopMs;
    state.counters["unwritten_MB_at_end"] = unwrittenMB;
    state.counters["runs_behind_ms_at_end"] = behindS * 1e3;
    state.counters["disk_flush_ms"] = flushMs;
    state.counters["stop_files_ms"] = stopFilesMs;
    state.counters["stop_beyond_files_ms"] = stopMs - stopFilesMs;
    if (boxes != 0)
        state.SkipWithError("the run showed a box");
}
BENCHMARK(BM_RecordListModeWithTraces)
    ->ArgNames({"updates", "busy"})
    ->ArgsProduct({{1, 0}, {0, 3}})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_DiskSequentialWrite(benchmark::State& state) { diskref::SequentialWrite(state); }
BENCHMARK(BM_DiskSequentialWrite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) { return benchsim::RunWithToolkit(argc, argv); }
