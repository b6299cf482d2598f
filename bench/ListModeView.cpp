// The list-mode view on a large list-mode file: loading module 0's event table into the view
// (the counts, the table of 68 words per event, the total and the selector's limit), and stepping
// from event to event with everything the view does for one (two trace reads when the shown
// channel is the event's, the seventeen plots, the energies grid, both offline filter
// computations) and the replots that follow, drawn offscreen.
//
// The file (about 210 MB: 200000 events of module 0 on 16 channels, 9 in 10 with a trace of 500
// samples) is written into a scratch folder at the start and removed at the end; it stays in the
// page cache, as a file just recorded does. Each load after the first finds the library's index
// of the file.
#include "ListMode.h"
#include "ProgramWindow.h"

#include "results/ListModeState.h"
#include "results/ReadListModeTracesForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <TextBox.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kEvents = 200000;

std::string filePath;
ReadListModeTracesForm* view = nullptr;

// Records of module 0, time-ordered, on channels cycling with a little noise in their order.
void WriteFile(const std::string& path)
{
    namespace lm = quilo::lm;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string header = lm::FileHeader();
    out.write(header.data(), std::streamsize(header.size()));
    std::vector<uint16_t> trace(500);
    std::vector<uint32_t> words;
    uint64_t ts = 0, seed = 7;
    for (uint32_t e = 0; e < kEvents;) {
        words.clear();
        for (int k = 0; k < 1024 && e < kEvents; ++k, ++e) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            lm::Record r;
            r.channel = uint8_t(seed >> 60);
            r.traceLength = (seed >> 40) % 10 == 0 ? 0 : 500;
            r.timestamp = ts += 2000 + (seed >> 52);
            r.energy = uint16_t(seed >> 20);
            r.eventNumber = e;
            r.preTrigger = 100;
            for (size_t i = 0; i < trace.size(); ++i)
                trace[i] = uint16_t(i < 100 ? 1600 : 1600 + 4000 * (1.0 - (i - 100) / 1000.0));
            lm::AppendRecord(words, r, trace);
        }
        out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    }
}

void BM_ListModeViewLoad(benchmark::State& state)
{
    const QString name = QString::fromStdString(filePath);
    for (auto _ : state) {
        // As the end of a run leaves it: nothing to show, so the same file is read again.
        state.PauseTiming();
        G().ModuleEventCounts[0] = 0;
        state.ResumeTiming();
        view->LoadListModeFile(name);
    }
    if (benchsim::boxes != 0 || G().ModuleEventCounts[0] != int32_t(kEvents))
        state.SkipWithError("the load failed");
    state.counters["events"] = double(G().ModuleEventCounts[0]);
}
BENCHMARK(BM_ListModeViewLoad)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// One change of the event number, the shown channel following the event's channel.
void BM_ListModeViewStepEvent(benchmark::State& state)
{
    view->LoadListModeFile(QString::fromStdString(filePath));
    view->ComputeFilterResponsesCheckBox->SetValue(state.range(0) != 0);
    int32_t n = 1;
    for (auto _ : state) {
        state.PauseTiming();
        ListModeEvent event;
        ReadListModeEvent(LM().ListModeEventsInfo, n, event);
        view->SglChListModeTracesChanNumEdit->SetValue(event.ValidChannel() < 0 ? 0 : event.ValidChannel());
        state.ResumeTiming();
        view->ListModeEventNumberEdit->SetValue(n);
        QCoreApplication::processEvents();
        n = n % int32_t(kEvents - 1) + 1;
    }
    if (benchsim::boxes != 0) {
        const std::string log = qd::Quilo16ReadMSGFile();
        std::fprintf(stderr, "%s\n", log.substr(log.size() > 600 ? log.size() - 600 : 0).c_str());
        state.SkipWithError("an event failed");
    }
}
BENCHMARK(BM_ListModeViewStepEvent)->Arg(0)->Arg(1)->ArgName("filters")->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QTemporaryDir folder;
    benchsim::PrepareProgram(folder, true);
    G().NumModules = 1;
    G().FastFilterTimeUnit[0] = 0.01;
    filePath = folder.filePath(QStringLiteral("run0001_mod00.bin")).toStdString();
    WriteFile(filePath);

    auto form = std::make_unique<ReadListModeTracesForm>();
    view = form.get();
    view->Form_Load();
    view->ListModeDataFile->SetText(QString::fromStdString(filePath));
    view->show();
    QCoreApplication::processEvents();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    form.reset();
    return 0;
}
