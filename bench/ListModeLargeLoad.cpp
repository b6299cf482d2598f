// Loading a list-mode file of more than 1 GB of short records into the list-mode view, next to the
// library's own reading of the same file.
//
// The file (module 0 on 16 channels, every record with a trace of 40 samples: 112 bytes a record,
// about 9.6 million events, an event table of about 2.6 GB) is written into /tmp at the start and
// removed at the end; it stays in the page cache, as a file just recorded does.
//
//  - Library: Quilo16GetModuleEvents, then Quilo16GetEventsInfo of module 0 into a table that is
//    already allocated and touched (the least any caller can spend).
//  - View: the view's whole load (counts, table, total, selector limit) and the first event drawn
//    (event 1 chosen, its trace read, the seventeen plots and the grid, the replot), after the end
//    of a run has left nothing to show (the table's memory is used again), and, "FreshMemory",
//    from no table at all: the system must then hand out and clear the table's memory first,
//    which on a virtual machine whose host has taken the memory back can cost more than the rest.
// "cold": the library's index of the file is dropped before each round, so the count scans the
// whole file; "warm": the library knows the file (same path, size and time) already.
//
// Counters: events, file_MB, and peak_MB: the most the process's resident memory rose above what it
// held before any table was made (the library's table included), with table_MB, the size of the
// table itself, beside it.
#include "ListMode.h"
#include "InstrumentLibrary.h"

#include "graphs/GraphTools.h"
#include "results/ListModeState.h"
#include "results/ReadListModeTracesForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <Graph.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <TextBox.h>

#include <QApplication>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint64_t kTargetBytes = 1ull << 30;
constexpr uint16_t kTraceSamples = 40;

std::string filePath;
uint64_t fileBytes = 0;
uint32_t fileEvents = 0;
int boxes = 0;
int64_t baselineKb = 0; // resident before any table
ReadListModeTracesForm* view = nullptr;

void WriteFile()
{
    namespace lm = quilo::lm;
    char dir[] = "/tmp/quilo_large_lm_XXXXXX";
    if (!mkdtemp(dir))
        std::abort();
    filePath = std::string(dir) + "/run0001_mod00.bin";
    const int fd = ::open(filePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const std::string header = lm::FileHeader();
    fileBytes = uint64_t(::write(fd, header.data(), header.size()));
    std::vector<uint16_t> trace(kTraceSamples);
    std::vector<uint32_t> words;
    uint64_t ts = 0, seed = 3;
    while (fileBytes < kTargetBytes) {
        words.clear();
        for (int k = 0; k < 4096; ++k, ++fileEvents) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            lm::Record r;
            r.channel = uint8_t(seed >> 60);
            r.traceLength = kTraceSamples;
            r.timestamp = ts += 300 + (seed >> 54);
            r.energy = uint16_t(seed >> 20);
            r.eventNumber = fileEvents;
            r.preTrigger = 10;
            for (size_t i = 0; i < trace.size(); ++i)
                trace[i] = uint16_t(i < 10 ? 1600 : 1600 + 3000 * (1.0 - (i - 10) / 60.0));
            lm::AppendRecord(words, r, trace);
        }
        fileBytes += uint64_t(::write(fd, words.data(), words.size() * 4));
    }
    ::close(fd);
}

void RemoveFile()
{
    ::unlink(filePath.c_str());
    ::rmdir(filePath.substr(0, filePath.rfind('/')).c_str());
}

// A line of /proc/self/status in kB ("VmRSS", "VmHWM").
int64_t StatusKb(const char* key)
{
    std::ifstream in("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(in, line);)
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atoll(line.c_str() + prefix.size());
    return 0;
}

// The peak resident size starts again from the present one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

double TableMB() { return (double(fileEvents) * 68 + 1) * 4 / 1e6; }

void Report(benchmark::State& state, double peakKb)
{
    state.counters["events"] = double(fileEvents);
    state.counters["file_MB"] = double(fileBytes) / 1e6;
    state.counters["table_MB"] = TableMB();
    state.counters["peak_MB"] = peakKb * 1.024 / 1000;
}

void LibraryLoad(benchmark::State& state, bool cold)
{
    std::vector<uint32_t> counts(24);
    std::vector<uint32_t> table(68 * size_t(fileEvents) + 1); // allocated and touched
    double peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (cold) {
            QLIB(QuiloSimReset)();
            QLIB(QuiloSimJournalEnable)(0);
        }
        ResetPeak();
        state.ResumeTiming();
        if (qd::Quilo16GetModuleEvents(filePath.c_str(), counts.data()) < 0 || counts[0] != fileEvents)
            state.SkipWithError("count");
        if (qd::Quilo16GetEventsInfo(filePath.c_str(), table.data(), 0) < 0)
            state.SkipWithError("table");
        benchmark::DoNotOptimize(table.data());
        state.PauseTiming();
        peakKb = std::max(peakKb, double(StatusKb("VmHWM") - baselineKb));
        state.ResumeTiming();
    }
    Report(state, peakKb);
}

void ViewLoad(benchmark::State& state, bool cold, bool freshMemory)
{
    const QString name = QString::fromStdString(filePath);
    if (!freshMemory) // the table's memory of an earlier load
        view->LoadListModeFile(name);
    double peakKb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The end of a run leaves nothing to show (the table keeps its memory); a fresh start has
        // no table at all.
        if (freshMemory)
            LM().Reset();
        G().ModuleEventCounts[0] = 0;
        view->ListModeEventNumberEdit->SetValue(0);
        QCoreApplication::processEvents();
        if (cold) {
            QLIB(QuiloSimReset)();
            QLIB(QuiloSimJournalEnable)(0);
        }
        ResetPeak();
        state.ResumeTiming();
        view->LoadListModeFile(name);
        view->ListModeEventNumberEdit->SetValue(1);
        QCoreApplication::processEvents();
        state.PauseTiming();
        peakKb = std::max(peakKb, double(StatusKb("VmHWM") - baselineKb));
        ListModeEvent first;
        if (boxes != 0 || G().ModuleEventCounts[0] != int32_t(fileEvents) ||
            !ReadListModeEvent(LM().ListModeEventsInfo, 1, first) || first.ValidChannel() < 0 ||
            view->channelGraphs->PlotOf(first.ValidChannel()).PointCount() != kTraceSamples)
            state.SkipWithError("the load or the first event failed");
        state.ResumeTiming();
    }
    Report(state, peakKb);
}

void BM_Library_Cold(benchmark::State& state) { LibraryLoad(state, true); }
void BM_Library_Warm(benchmark::State& state) { LibraryLoad(state, false); }
void BM_View_Cold(benchmark::State& state) { ViewLoad(state, true, false); }
void BM_View_Warm(benchmark::State& state) { ViewLoad(state, false, false); }
void BM_View_Cold_FreshMemory(benchmark::State& state) { ViewLoad(state, true, true); }
void BM_View_Warm_FreshMemory(benchmark::State& state) { ViewLoad(state, false, true); }
BENCHMARK(BM_Library_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Library_Warm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_View_Cold)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_View_Warm)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_View_Cold_FreshMemory)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_View_Warm_FreshMemory)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    qc::SetMessageBoxPresenter([](const QString&, const QString& text) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });
    QLIB(QuiloSimReset)();
    QLIB(QuiloSimJournalEnable)(0);
    G().Reset();
    G().NumModules = 1;
    G().FastFilterTimeUnit[0] = 0.01;
    WriteFile();

    auto form = std::make_unique<ReadListModeTracesForm>();
    view = form.get();
    view->Form_Load();
    view->ListModeDataFile->SetText(QString::fromStdString(filePath));
    view->SglChListModeTracesChanNumEdit->SetValue(0);
    view->show();
    QCoreApplication::processEvents();
    baselineKb = StatusKb("VmRSS");

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    LM().Reset();
    RemoveFile();
    return 0;
}
