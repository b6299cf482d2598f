// The operator's first actions on the simulated default crate of 24 modules, each the first of its
// kind in a freshly started program (FreshProcess.h: a new process for every iteration, wall time,
// min and max over the repetitions). Each timed part is the action and the repaint that shows its
// outcome:
//
//   Boot               the Boot button on the main window just shown (release, set-up, boot of
//                      every module, read-back, refresh)
//   Open<View>         a view's first opening through the main window on the booted crate
//   StartMcaRun        Start of an MCA run
//   StopMcaRun         Stop of an MCA run three seconds in, half a second after its last tick:
//                      the run ends, 24 histogram files and the run's parameter file are saved,
//                      the statistics shown and the MCA view opened; between ticks the library's
//                      background updates keep the unpolled modules up to the clock, and the half
//                      second passes as with the real clock (the event loop runs for 0.5 s of
//                      wall time)
//   StopMcaRunCatchUp  the same with the clock moved on by the half second at once just before
//                      Stop: the end catches up every module's last half second
//   StopMcaRunNoBackground  the same with the background updates off (the end catches up every
//                      module's whole run)
//   SaveRunFiles       Stop's saves alone, after the run has ended (compare DiskWriteRunFiles)
//   FindDecayTimes     the parameter form's decay-time search on module 0
//   McaTickViewOpen/p  the first tick of an MCA run with the MCA view open on page p (0 the
//                      single channel, 1 the 16 channels), a polling interval (1 s) after Start
//                      that passes as with the real clock: the event loop runs for 1 s of wall
//                      time while the library's background updates keep the runs up to the clock
//   McaTickViewOpenCatchUp/p  the same with the clock moved on at once just before the tick and no
//                      event loop since Start: the tick catches up module 0's whole second
//   ListModePoll       the first tick of a list-mode run with 5 us traces on every channel, 20 ms
//                      of run time after its start, so that every module's FIFO is full; the 20 ms
//                      pass as with the real clock (the event loop runs for 20 ms of wall time
//                      while the background updates keep the runs up to the clock). The run
//                      counter stands still within the tick, so the tick saves all 24 modules (the
//                      program's share of a tick never ends the pass early)
//   ListModePollCatchUp  the same with the clock moved on at once just before the tick: the tick
//                      also catches up every module's 20 ms of run
//
// The runs go on the library's virtual clock, which the program's run counter follows. Beside
// them, in this process and the same run, the references: the process start-up's own share of a
// timed part (an empty action), the machine's cost of first writes to fresh memory and of second
// writes, and the disk's time for the files Stop writes (24 histogram files and a parameter file
// of the same sizes, each written to a temporary file, flushed and renamed, as the library saves
// them), both in this process and as a first action (DiskWriteRunFiles).
#include "FreshProcess.h"
#include "ProgramWindow.h"

#include "parameters/DAQParametersSetup.h"
#include "results/ReadMCAHistogramsForm.h"
#include "shell/PerformanceCounter.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <ComboBox.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <TabControl.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using benchsim::boxes;

// 0 when the outcome is right and no box was shown, else 1 after a line on stderr.
int Outcome(const char* what, bool right)
{
    if (right && boxes == 0)
        return 0;
    std::fprintf(stderr, "%s: %s (%d boxes)\n", what, right ? "a box was shown" : "wrong outcome", boxes);
    return 1;
}

bool Succeeded(const char* what, bool right) { return Outcome(what, right) == 0; }

// The program as the operator starts it: the main window shown and painted over the default
// crate, settings and run files in temporary folders, the run clock on the library's virtual
// clock; booted through the Boot button when asked.
class Program
{
public:
    explicit Program(bool boot)
    {
        benchsim::PrepareProgram(settings_, false);
        QLIB(QuiloSimUseVirtualClock)(1);
        SetPerformanceCounterForTesting([] { return static_cast<int64_t>(std::llround(QLIB(QuiloSimNow)() * 1e9)); },
                                        1'000'000'000);
        Quilo16_Globals& g = G();
        g.HistogramDataPath = output_.path().toStdString();
        g.ListModeDataPath = output_.path().toStdString();
        g.OutputFileBaseName = "First";
        // The start's box about the missing settings file is not counted; later boxes are
        // printed.
        window_ = benchsim::MakeMainWindow(false);
        qc::SetMessageBoxPresenter([](const QString&, const QString& text) {
            ++boxes;
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
        });
        if (boot)
            window_->BootQuilo16Modules_Click();
        QCoreApplication::processEvents();
    }

    Quilo16MDIForm& Window() { return *window_; }
    QString OutputFolder() const { return output_.path(); }
    // False after a line on stderr when the start showed a box or the boot asked for failed.
    bool Ready(bool booted) const
    {
        if (boxes == 0 && G().ModulesBooted == booted)
            return true;
        std::fprintf(stderr, "the program did not start as asked (%d boxes)\n", boxes);
        return false;
    }

    // Starts a run of the chosen type (0 MCA, 1 list mode) that lasts far beyond the benchmark;
    // its ticks are Tick's (the run timer does not fall due on its own).
    bool StartRun(int runType)
    {
        Quilo16MDIForm& w = *window_;
        w.RunTypeCombo->SetListIndex(runType);
        w.PresetRunTimeEdit->SetValue(1e5);
        w.NumberOfFIFOFillsEdit->SetValue(1e6);
        w.StartRun_Click();
        benchsim::TickRunByHand(w);
        return Succeeded("start", w.RunInProgress());
    }

    // One tick of the run timer a polling interval after the last. The library's background
    // updates get what the interval would give them on the wall clock (at most its length) to
    // bring the runs of the modules the timer does not poll up to the clock.
    void Tick(double seconds)
    {
        QLIB(QuiloSimAdvanceClock)(seconds);
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        double behind = 0;
        while (QLIB(QuiloSimRunsBehind)(&behind) == 0 && behind > 0.06 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        window_->DAQRunTimer_Timer();
        QCoreApplication::processEvents();
    }

private:
    QTemporaryDir settings_, output_;
    std::unique_ptr<Quilo16MDIForm> window_;
};

// The action and the repaint that shows its outcome, timed.
bool Shown(fresh::Child& child, const std::function<void()>& action)
{
    return child.Timed([&] {
        action();
        QCoreApplication::processEvents();
    });
}

// ---- the first actions

int Nothing(fresh::Child& child)
{
    return child.Timed([] {}) ? 0 : 1;
}

int Boot(fresh::Child& child)
{
    Program p(false);
    if (!p.Ready(false) || !Shown(child, [&] { p.Window().BootQuilo16Modules_Click(); }))
        return 1;
    return Outcome("boot", G().ModulesBooted);
}

struct View
{
    const char* name;
    void (Quilo16MDIForm::*open)();
    const char* form;
};

const View Views[] = {
    {"ParameterForm", &Quilo16MDIForm::SetDAQParameters_Click, "DAQParametersSetup"},
    {"CopySettings", &Quilo16MDIForm::CopyDSPParameters_Click, "CopySettings"},
    {"AdcTraceView", &Quilo16MDIForm::AcquireADCTraces_Click, "AcquireADCTracesForm"},
    {"BaselineView", &Quilo16MDIForm::AcquireBaselines_Click, "AcquireBaselinesForm"},
    {"McaView", &Quilo16MDIForm::ShowMCASpectrumButton_Click, "ReadMCAHistogramsForm"},
    {"ListModeView", &Quilo16MDIForm::ShowListModeTracesButton_Click, "ReadListModeTracesForm"},
    {"DspParameterView", &Quilo16MDIForm::ShowDSPpar_Click, "showDSPval"},
    {"DspBlock0", &Quilo16MDIForm::DispDSPMemBlock0_Click, "showDSPMemBlock0"},
    {"DspBlock1", &Quilo16MDIForm::DispDSPMemBlock1_Click, "showDSPMemBlock1"},
};

int OpenView(fresh::Child& child, const View& view)
{
    Program p(true);
    if (!p.Ready(true) || !Shown(child, [&] { (p.Window().*view.open)(); }))
        return 1;
    const QWidget* form = qc::Forms::Find(QString::fromLatin1(view.form));
    return Outcome(view.name, form && form->isVisible());
}

int StartMcaRun(fresh::Child& child)
{
    Program p(true);
    Quilo16MDIForm& w = p.Window();
    w.RunTypeCombo->SetListIndex(0);
    w.PresetRunTimeEdit->SetValue(1e5);
    if (!p.Ready(true) || !Shown(child, [&] { w.StartRun_Click(); }))
        return 1;
    return Outcome("start", w.RunInProgress());
}

// How an action follows the start of its run or its last tick.
enum class Before {
    Interval, // the time passes as with the real clock
    CatchUp, // the clock moved on at once: the action brings the runs it touches up to it
};

// `seconds` of run time before the action, passing as `before` says.
void Pass(Before before, double seconds)
{
    if (before == Before::Interval)
        benchsim::PassAsWithTheRealClock(seconds);
    else
        QLIB(QuiloSimAdvanceClock)(seconds);
}

int StopMcaRun(fresh::Child& child, bool background, Before before)
{
    Program p(true);
    QLIB(QuiloSimBackgroundRunUpdates)(background ? 1 : 0);
    if (!p.Ready(true) || !p.StartRun(0))
        return 1;
    for (int tick = 0; tick < 3; ++tick)
        p.Tick(1.0);
    Pass(before, 0.5);
    if (!Shown(child, [&] { p.Window().StopRun_Click(); }))
        return 1;
    const QStringList files = QDir(p.OutputFolder()).entryList({QStringLiteral("*.mca"), QStringLiteral("*.set")});
    return Outcome("stop", !p.Window().RunInProgress() && files.size() == MaxModules + 1);
}

// Stop's saves alone, after the run has ended: 24 histogram files and the run's parameter file.
int SaveRunFiles(fresh::Child& child)
{
    Program p(true);
    if (!p.Ready(true) || !p.StartRun(0))
        return 1;
    for (int tick = 0; tick < 3; ++tick)
        p.Tick(1.0);
    if (qd::Quilo16EndRun(MaxModules) < 0)
        return Outcome("end of the run", false);
    const Quilo16_Globals& g = G();
    bool saved = true;
    if (!child.Timed([&] {
            for (int16_t k = 0; k < MaxModules; ++k)
                saved = qd::Quilo16SaveHistogramToFile(g.HistogramDataFiles[k].c_str(), k) >= 0 && saved;
            saved = qd::Quilo16SaveDSPParametersToFile(g.RunSettingsFileName.c_str()) >= 0 && saved;
        }))
        return 1;
    return Outcome("saves", saved);
}

int FindDecayTimes(fresh::Child& child)
{
    Program p(true);
    p.Window().SetDAQParameters_Click();
    QCoreApplication::processEvents();
    auto* form = qc::Forms::FindAs<DAQParametersSetup>(QStringLiteral("DAQParametersSetup"));
    if (!p.Ready(true) || !form || !Shown(child, [&] { form->AutoFindTau_Click(); }))
        return 1;
    return Outcome("decay-time search", G().FoundTauValues[0] > 0);
}

int McaTickViewOpen(fresh::Child& child, Before before)
{
    Program p(true);
    p.Window().ShowMCASpectrumButton_Click();
    auto* view = qc::Forms::FindAs<ReadMCAHistogramsForm>(QStringLiteral("ReadMCAHistogramsForm"));
    if (!view)
        return Outcome("the MCA view", false);
    view->SSTab1->SetTab(std::stoi(child.Arg()));
    QCoreApplication::processEvents();
    if (!p.Ready(true) || !p.StartRun(0))
        return 1;
    Pass(before, 1.0);
    if (!Shown(child, [&] { p.Window().DAQRunTimer_Timer(); }))
        return 1;
    return Outcome("tick", p.Window().RunInProgress());
}

int ListModePoll(fresh::Child& child, Before before)
{
    Program p(true);
    for (int16_t m = 0; m < MaxModules; ++m)
        for (int16_t c = 0; c < ChannelsPerModule; ++c) {
            double csra = 0;
            if (qd::Quilo16ReadSglChanPar("CHANNEL_CSRA", &csra, m, c) < 0 ||
                qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", double(uint32_t(csra) | (1u << 8)), m, c) < 0)
                return Outcome("trace capture on", false);
        }
    if (!p.Ready(true) || !p.StartRun(1))
        return 1;
    Pass(before, 0.02);
    if (!Shown(child, [&] { p.Window().DAQRunTimer_Timer(); }))
        return 1;
    bool full = true;
    for (int k = 0; k < MaxModules; ++k)
        full = full && G().FIFOWordsSaved[k] > 0.9 * 131072;
    return Outcome("poll with full FIFOs", full && p.Window().RunInProgress());
}

// ---- references in this process

constexpr size_t FreshBytes = 64u << 20;

// First writes: one byte a page of memory just mapped (the kernel finds and clears each page).
void BM_FreshMemoryFirstWrite(benchmark::State& state)
{
    for (auto _ : state) {
        void* p = ::mmap(nullptr, FreshBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            state.SkipWithError("mmap");
            break;
        }
        for (size_t i = 0; i < FreshBytes; i += 4096)
            static_cast<volatile char*>(p)[i] = 1;
        state.PauseTiming();
        ::munmap(p, FreshBytes);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FreshBytes));
}
BENCHMARK(BM_FreshMemoryFirstWrite)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// Second writes: the same pattern over memory already written.
void BM_MemorySecondWrite(benchmark::State& state)
{
    std::vector<char> buffer(FreshBytes, 1);
    for (auto _ : state)
        for (size_t i = 0; i < FreshBytes; i += 4096)
            static_cast<volatile char*>(buffer.data())[i] = 2;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(FreshBytes));
}
BENCHMARK(BM_MemorySecondWrite)->UseRealTime()->Unit(benchmark::kMillisecond);

// Writes a whole file as the library saves one: a temporary file beside it, written, flushed and
// renamed over the name.
bool WriteLikeLibrary(const std::string& path, const std::vector<char>& bytes)
{
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == ssize_t(bytes.size());
    ok = ::fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok && ::rename(temp.c_str(), path.c_str()) == 0;
}

// The bytes of the files Stop writes: a histogram file of 16 channels x 32768 bins and a header,
// a parameter file of 24 modules.
struct RunFileBytes
{
    std::vector<char> histogram = std::vector<char>(128 + 16 * 32768 * 4, 'h');
    std::vector<char> parameters = std::vector<char>(32 + 24 * (16 + 1280 * 4), 'p');
    int64_t Total() const { return int64_t(MaxModules * histogram.size() + parameters.size()); }
};

// The disk's share of Stop: 24 histogram files and one parameter file, into the folder.
bool WriteRunFiles(const RunFileBytes& bytes, const QTemporaryDir& folder)
{
    const std::string base = folder.path().toStdString() + "/Disk";
    bool ok = true;
    for (int k = 0; k < MaxModules; ++k)
        ok = WriteLikeLibrary(base + std::to_string(k) + ".mca", bytes.histogram) && ok;
    return WriteLikeLibrary(base + ".set", bytes.parameters) && ok;
}

void BM_DiskWriteRunFiles(benchmark::State& state)
{
    const RunFileBytes bytes;
    QTemporaryDir folder;
    for (auto _ : state)
        if (!WriteRunFiles(bytes, folder)) {
            state.SkipWithError("write");
            break;
        }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.Total());
}
BENCHMARK(BM_DiskWriteRunFiles)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(6);

// The same in a fresh process, into a new folder.
int DiskWriteRunFiles(fresh::Child& child)
{
    const RunFileBytes bytes;
    QTemporaryDir folder;
    bool ok = false;
    if (!child.Timed([&] { ok = WriteRunFiles(bytes, folder); }))
        return 1;
    return ok ? 0 : 1;
}

void AddFirstActions()
{
    fresh::AddFirstAction("DiskWriteRunFiles", DiskWriteRunFiles);
    fresh::AddFirstAction("Nothing", Nothing);
    fresh::AddFirstAction("Boot", Boot);
    for (const View& view : Views)
        fresh::AddFirstAction(std::string("Open") + view.name, [&view](fresh::Child& c) { return OpenView(c, view); });
    fresh::AddFirstAction("StartMcaRun", StartMcaRun);
    fresh::AddFirstAction("StopMcaRun", [](fresh::Child& c) { return StopMcaRun(c, true, Before::Interval); });
    fresh::AddFirstAction("StopMcaRunCatchUp", [](fresh::Child& c) { return StopMcaRun(c, true, Before::CatchUp); });
    fresh::AddFirstAction("StopMcaRunNoBackground",
                          [](fresh::Child& c) { return StopMcaRun(c, false, Before::CatchUp); });
    fresh::AddFirstAction("SaveRunFiles", SaveRunFiles);
    fresh::AddFirstAction("FindDecayTimes", FindDecayTimes);
    for (const char* page : {"0", "1"}) {
        fresh::AddFirstAction(
            "McaTickViewOpen", [](fresh::Child& c) { return McaTickViewOpen(c, Before::Interval); }, page);
        fresh::AddFirstAction(
            "McaTickViewOpenCatchUp", [](fresh::Child& c) { return McaTickViewOpen(c, Before::CatchUp); }, page);
    }
    fresh::AddFirstAction("ListModePoll", [](fresh::Child& c) { return ListModePoll(c, Before::Interval); });
    fresh::AddFirstAction("ListModePollCatchUp", [](fresh::Child& c) { return ListModePoll(c, Before::CatchUp); });
}

} // namespace

int main(int argc, char** argv)
{
    benchsim::UseOffscreenPlatform();
    AddFirstActions();
    if (fresh::IsChild(argc, argv)) {
        int toolkitArgc = 1;
        QApplication app(toolkitArgc, argv);
        return fresh::RunChild(argc, argv);
    }
    return benchsim::RunBenchmarks(argc, argv);
}
