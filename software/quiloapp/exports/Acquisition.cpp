// Runs, statistics and results families: MCA and list-mode runs (src/Acquisition.h), the run
// statistics, histogram files (src/Histogram.h) and list-mode data files (src/ListMode.h).
#include "Acquisition.h"
#include "Histogram.h"
#include "ListMode.h"
#include "ListModeWriter.h"
#include "Parallel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

using quilo::Crate;
using quilo::Guard;
using quilo::Key;
using quilo::Module;
namespace acq = quilo::acq;
namespace lm = quilo::lm;
namespace mca = quilo::mca;

namespace {

// Crate-wide state of the acquisition functions, cleared by QuiloSimReset.
struct AcquisitionState
{
    uint64_t runSerial = 0; // new runs started: every new run draws other events
    std::set<std::string> truncatedFiles; // list-mode files a module of the current run has started anew
    // The writers of the open list-mode files, by device and inode.
    std::map<std::pair<dev_t, ino_t>, std::weak_ptr<lm::FileWriter>> writers;
};

AcquisitionState& State()
{
    static AcquisitionState s;
    return s;
}

[[maybe_unused]] const bool kResetHook = [] {
    Crate::Get().AddResetHook([] {
        State() = AcquisitionState {};
        lm::ClearCaches();
    });
    return true;
}();

bool FileNameOk(Guard& g, const char* name, const char* what)
{
    if (!g.Pointer(name, what))
        return false;
    if (!*name) {
        g.Fail(QUILO16_E_FILE, std::string(what) + " is empty");
        return false;
    }
    return true;
}

// Modules 0..count-1 of the system, each brought up to now; nullptr-free on success.
// Brings the runs of the modules up to the clock. The run updater (acq::KeepRunsUpToDate) keeps
// the modules that are not polled during a run close to it; what is left is caught up here, side
// by side, since each module's run draws its own numbers and gives the same results either way.
void BringRunsUpToDate(const std::vector<Module*>& mods)
{
    // A module's run state is made at the first call that touches it (its channels' 200 KB, set up
    // in memory that may be fresh to the process): side by side for the modules that have none yet.
    std::vector<Module*> unmade;
    for (Module* mod : mods)
        if (!mod->FindExt<acq::ModuleRun>())
            unmade.push_back(mod);
    quilo::ForEachInParallel(int(unmade.size()), [&](int i) { unmade[size_t(i)]->Ext<acq::ModuleRun>(); });
    std::vector<std::pair<Module*, acq::ModuleRun*>> running;
    for (Module* mod : mods)
        if (acq::ModuleRun& run = acq::RunOf(*mod); run.Running())
            running.emplace_back(mod, &run);
    quilo::ForEachInParallel(int(running.size()),
                             [&](int i) { running[size_t(i)].second->Update(*running[size_t(i)].first); });
}

bool RunModules(Guard& g, int16_t count, std::vector<Module*>* out)
{
    Crate& crate = Crate::Get();
    if (!crate.Initialized()) {
        g.Fail(QUILO16_E_NOT_INITIALIZED, "the system is not initialized (call Quilo16InitSystem first)");
        return false;
    }
    if (count < 1 || count > crate.NumModules()) {
        g.Fail(QUILO16_E_ARGUMENT,
               "number of modules " + std::to_string(count) + " is out of range 1.." +
                   std::to_string(crate.NumModules()));
        return false;
    }
    out->clear();
    for (int m = 0; m < count; ++m)
        out->push_back(crate.Find(m));
    BringRunsUpToDate(*out);
    return true;
}

int32_t StartRuns(Guard& g, int16_t count, acq::RunKind kind, int16_t mode)
{
    if (mode != QUILO16_RUN_NEW && mode != QUILO16_RUN_RESUME)
        return g.Fail(QUILO16_E_ARGUMENT, "mode " + std::to_string(mode) + " is neither 1 (new run) nor 0 (resume)");
    std::vector<Module*> mods;
    if (!RunModules(g, count, &mods))
        return g.Status();
    for (Module* mod : mods) {
        const std::string name = "module " + std::to_string(mod->Index());
        if (!mod->Booted())
            return g.Fail(QUILO16_E_NOT_BOOTED, name + " is not booted");
        if (mod->Offline())
            return g.Fail(QUILO16_E_STATE, name + " is an offline module: runs need hardware");
        if (acq::RunOf(*mod).Running())
            return g.Fail(QUILO16_E_STATE, "a run is already active in " + name);
    }
    const bool resume = mode == QUILO16_RUN_RESUME;
    const double preset = acq::PresetSeconds(*mods[0]);
    AcquisitionState& st = State();
    const uint64_t serial = resume ? st.runSerial : st.runSerial + 1;
    std::vector<acq::ModuleRun*> runs;
    for (Module* mod : mods) {
        runs.push_back(&acq::RunOf(*mod));
        runs.back()->MapBins();
    }
    // What each module's start can fail on (memory) is made first, before any run begins, so that a
    // start that fails starts no module. It is each module's own (a module's first run brings its
    // histograms' 2 MB into memory, which the kernel zeroes, and every start sets up 16 channels):
    // side by side on the machine's cores. The runs then begin one after the other (a new run's
    // begin clears its histograms in place and seeds its channels' draws: a round on the cores
    // would cost more than it saves).
    const int n = int(mods.size());
    quilo::ForEachInParallel(n, [&](int i) { runs[size_t(i)]->Prepare(*mods[size_t(i)], kind, resume); });
    for (int i = 0; i < n; ++i)
        runs[size_t(i)]->Begin(*mods[size_t(i)], kind, resume, preset, serial);
    st.runSerial = serial;
    if (kind == acq::RunKind::ListMode && !resume) {
        st.truncatedFiles.clear();
        for (acq::ModuleRun* run : runs) {
            run->CloseFile(true); // a file still open from the last run is started anew too
            run->truncatePending = true;
        }
    }
    acq::KeepRunsUpToDate();
    return g.Return(QUILO16_OK);
}

// The module's list-mode file as the next save finds it: its name must still name the file open
// (a file removed or replaced during the run would otherwise take the run's records out of
// sight), and a write of its writer must not have failed.
bool OpenFileStillGood(Guard& g, const acq::ModuleRun& run)
{
    struct stat sb
    { };
    if (::stat(run.fdPath.c_str(), &sb) != 0) {
        g.Fail(QUILO16_E_FILE,
               "\"" + run.fdPath + "\" no longer names the file this run writes: " + std::strerror(errno));
        return false;
    }
    if (sb.st_dev != run.file->Device() || sb.st_ino != run.file->Inode()) {
        g.Fail(QUILO16_E_FILE,
               "\"" + run.fdPath + "\" no longer names the file this run writes: another file took its name");
        return false;
    }
    if (const std::string failure = run.file->Failure(); !failure.empty()) {
        g.Fail(QUILO16_E_FILE, failure);
        return false;
    }
    return true;
}

// Opens the module's list-mode file for the next save: the first save of a new run starts it
// anew (unless another module of the run already did), any other save appends to it. A symbolic
// link under the file's name is not followed: the data go only into a file of that name. A file
// that this open created and that could not take its header is removed again. Modules that save
// into the same file share its writer, which writes their records in the order of the saves.
bool OpenListFile(Guard& g, acq::ModuleRun& run, const std::string& path)
{
    if (run.file && run.file->Inherited()) // a child of fork(): the parent writes what was in flight
        run.CloseFile(false);
    if (run.file && run.fdPath == path)
        return OpenFileStillGood(g, run);
    run.CloseFile(true);
    AcquisitionState& st = State();
    const bool truncate = run.truncatePending && !st.truncatedFiles.count(path);
    const int flags = O_RDWR | O_APPEND | O_CLOEXEC | O_NOFOLLOW | (truncate ? O_TRUNC : 0);
    bool created = true;
    int fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, 0644);
    if (fd < 0 && errno == EEXIST) {
        created = false;
        fd = ::open(path.c_str(), flags);
    }
    if (fd < 0) {
        g.Fail(QUILO16_E_FILE,
               errno == ELOOP ? "\"" + path + "\" is a symbolic link: list-mode data are not written through it"
                              : "cannot open \"" + path + "\" for writing: " + std::strerror(errno));
        return false;
    }
    struct stat sb
    { };
    std::string why;
    bool ok = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
    if (!ok)
        why = "\"" + path + "\" is not a regular file";
    if (ok && sb.st_size == 0) {
        const std::string header = lm::FileHeader();
        ok = ::write(fd, header.data(), header.size()) == ssize_t(header.size());
        if (!ok) {
            why = "cannot write \"" + path + "\": " + std::strerror(errno);
            if (created)
                ::unlink(path.c_str());
            else if (::ftruncate(fd, 0) != 0) {
                // A part of the header stays; the next save refuses the file as too short.
            }
        }
    } else if (ok) {
        uint8_t head[lm::kFileHeaderBytes] = {};
        const ssize_t n = ::pread(fd, head, sizeof head, 0);
        ok = lm::CheckFileHeader({head, size_t(std::max<ssize_t>(n, 0))}, &why);
        if (!ok)
            why += "; nothing was appended to \"" + path + "\"";
    }
    if (!ok) {
        ::close(fd);
        g.Fail(QUILO16_E_FILE, why);
        return false;
    }
    if (truncate) {
        st.truncatedFiles.insert(path);
        lm::ForgetIndex(uint64_t(sb.st_dev), uint64_t(sb.st_ino));
    }
    // The entries of the files closed since the last open go, so that the list holds the open files only.
    std::erase_if(st.writers, [](const auto& entry) { return entry.second.expired(); });
    std::weak_ptr<lm::FileWriter>& shared = st.writers[{sb.st_dev, sb.st_ino}];
    if (std::shared_ptr<lm::FileWriter> writer = shared.lock(); writer && !writer->Inherited()) {
        ::close(fd);
        run.file = std::move(writer);
    } else {
        run.file = std::make_shared<lm::FileWriter>(fd, path, sb.st_dev, sb.st_ino);
        shared = run.file;
    }
    run.fdPath = path;
    run.truncatePending = false;
    return true;
}

// Opens a list-mode data file for reading and checks its header. A file that a run is writing
// holds every record its saves have taken before it is read.
bool OpenForReading(Guard& g, const char* path, lm::FileSource* file)
{
    struct stat sb
    { };
    if (::stat(path, &sb) == 0) {
        const auto it = State().writers.find({sb.st_dev, sb.st_ino});
        if (std::shared_ptr<lm::FileWriter> writer = it == State().writers.end() ? nullptr : it->second.lock();
            writer && !writer->Inherited())
            writer->WaitWritten();
    }
    std::string why;
    if (!file->Open(path, &why) || !lm::CheckFileHeader(file->Read(0, lm::kFileHeaderBytes), &why)) {
        g.Fail(QUILO16_E_FILE, why);
        return false;
    }
    return true;
}

// A read error while scanning: what was read is not trusted.
bool ReadFailed(Guard& g, const lm::FileSource& file, const char* path)
{
    if (!file.Failed())
        return false;
    lm::ForgetIndex(file.Device(), file.Inode());
    g.Fail(QUILO16_E_FILE, std::string("cannot read \"") + path + "\": " + std::strerror(errno));
    return true;
}

// Offline filter set-up: the event's trace and the channel's filter settings.
bool OfflineTrace(Guard& g, const char* file, int16_t module, int16_t channel, uint32_t location, int16_t length,
                  const void* rcd, std::vector<uint16_t>* trace, lm::Record* rec);

lm::FilterSettings SettingsOf(const Module& mod, int ch)
{
    using quilo::AppliedChanPar;
    using quilo::ChanPar;
    lm::FilterSettings f;
    f.triggerRiseUs = AppliedChanPar(mod, ChanPar::TRIGGER_RISETIME, ch);
    f.triggerFlatUs = AppliedChanPar(mod, ChanPar::TRIGGER_FLATTOP, ch);
    f.cfdDelayUs = AppliedChanPar(mod, ChanPar::CFDDelay, ch);
    f.cfdScale = int(AppliedChanPar(mod, ChanPar::CFDScale, ch));
    f.energyRiseUs = AppliedChanPar(mod, ChanPar::ENERGY_RISETIME, ch);
    f.energyFlatUs = AppliedChanPar(mod, ChanPar::ENERGY_FLATTOP, ch);
    f.tauUs = AppliedChanPar(mod, ChanPar::TAU, ch);
    return f;
}

// The channel's current filter settings; the defaults of a module of the record's ADC when the
// module is not booted.
lm::FilterSettings FilterSettingsFor(int16_t module, int16_t channel, const lm::Record& rec)
{
    if (Module* mod = Crate::Get().Find(module); mod && mod->Booted())
        return SettingsOf(*mod, channel);
    quilo::ModuleInfo info {15, 0, int16_t(rec.adcBits), int16_t(rec.adcMsps)};
    if (quilo::FindVariant(info.rev, info.adcMsps, info.adcBits) < 0)
        info = {13, 0, int16_t(rec.adcBits), 100};
    Module defaults(0, 0, info, false, 0);
    quilo::LoadDefaultParameters(defaults);
    return SettingsOf(defaults, channel);
}

bool OfflineTrace(Guard& g, const char* file, int16_t module, int16_t channel, uint32_t location, int16_t length,
                  const void* rcd, std::vector<uint16_t>* trace, lm::Record* rec)
{
    if (!FileNameOk(g, file, "FileName") || !g.Pointer(rcd, "RcdTrace") || !g.Channel(channel))
        return false;
    if (module < 0 || module >= quilo::kMaxModules) {
        g.Fail(QUILO16_E_ARGUMENT, "module number " + std::to_string(module) + " is out of range 0..23");
        return false;
    }
    if (length < 1) {
        g.Fail(QUILO16_E_ARGUMENT, "trace length " + std::to_string(length) + " is below 1");
        return false;
    }
    lm::FileSource view;
    if (!OpenForReading(g, file, &view))
        return false;
    const lm::Index& idx = lm::IndexOf(file, view, g.Function());
    uint64_t offset = 0;
    const bool found = lm::FindRecord(view, idx, location, rec, &offset, trace);
    if (ReadFailed(g, view, file))
        return false;
    if (!found) {
        g.Fail(QUILO16_E_ARGUMENT,
               "no event at location " + std::to_string(location) + " (the file holds " + std::to_string(idx.records) +
                   " events)");
        return false;
    }
    if (length > rec->traceLength) {
        g.Fail(QUILO16_E_ARGUMENT,
               "the event at location " + std::to_string(location) + " has a trace of " +
                   std::to_string(rec->traceLength) + " samples, " + std::to_string(length) + " were asked for");
        return false;
    }
    trace->resize(size_t(length));
    return true;
}

bool ValidStatistics(Guard& g, const uint32_t* stats, int16_t module)
{
    if (!g.Pointer(stats, "Statistics"))
        return false;
    if (module < 0 || module >= quilo::kMaxModules) {
        g.Fail(QUILO16_E_ARGUMENT, "module number " + std::to_string(module) + " is out of range 0..23");
        return false;
    }
    return true;
}

uint64_t Counter(const uint32_t* stats, uint32_t hi, uint32_t lo, int ch = 0)
{
    return uint64_t(stats[hi + ch]) << 32 | stats[lo + ch];
}

double Seconds(uint64_t ticks) { return double(ticks) / (quilo::kSystemClockMHz * 1e6); }

} // namespace

extern "C" {

// ---- runs

QUILOAPP_API int32_t Quilo16StartHistogramRun(int16_t NumModules, int16_t mode)
try {
    Guard g("Quilo16StartHistogramRun", Key {}, NumModules, mode);
    if (g.Injected())
        return g.Status();
    return StartRuns(g, NumModules, acq::RunKind::Mca, mode);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16StartListModeRun(int16_t NumModules, int16_t RunType, int16_t mode)
try {
    Guard g("Quilo16StartListModeRun", Key {}, NumModules, RunType, mode);
    if (g.Injected())
        return g.Status();
    if (RunType != QUILO16_RUN_LIST_MODE)
        return g.Fail(QUILO16_E_ARGUMENT,
                      "run type " + std::to_string(RunType) + " is not a list-mode run type (0x100)");
    return StartRuns(g, NumModules, acq::RunKind::ListMode, mode);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16CheckRunStatus(int16_t ModNum)
try {
    Guard g("Quilo16CheckRunStatus", Key {ModNum}, ModNum);
    if (g.Injected())
        return g.Status();
    Module* mod = g.InSystem(ModNum);
    if (!mod)
        return g.Status();
    return g.Return(acq::RunOf(*mod).PollStatus(*mod));
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16EndRun(int16_t NumModules)
try {
    Guard g("Quilo16EndRun", Key {}, NumModules);
    if (g.Injected())
        return g.Status();
    std::vector<Module*> mods;
    if (!RunModules(g, NumModules, &mods))
        return g.Status();
    for (Module* mod : mods)
        acq::RunOf(*mod).End(*mod);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16SaveExternalFIFODataToFile(const char* FileName, uint32_t* nFIFOWords, int16_t ModNum,
                                                       int16_t EndOfRunRead)
try {
    Guard g("Quilo16SaveExternalFIFODataToFile", Key {ModNum}, FileName, nFIFOWords, ModNum, EndOfRunRead);
    if (g.Injected())
        return g.Status();
    if (!FileNameOk(g, FileName, "FileName") || !g.Pointer(nFIFOWords, "nFIFOWords"))
        return g.Status();
    if (EndOfRunRead != 0 && EndOfRunRead != 1)
        return g.Fail(QUILO16_E_ARGUMENT, "EndOfRunRead " + std::to_string(EndOfRunRead) + " is neither 0 nor 1");
    Module* mod = g.Booted(ModNum);
    if (!mod)
        return g.Status();
    acq::ModuleRun& run = acq::RunOf(*mod);
    run.Update(*mod);
    if (!OpenListFile(g, run, FileName))
        return g.Status();
    lm::FileWriter& file = *run.file;
    const std::span<const uint32_t> fifo = run.Fifo();
    std::string why;
    if (EndOfRunRead == 1 && run.Idle()) {
        // The run has ended: everything saved before and these last records are on the disk before
        // the last save reports success.
        if (!file.Drain(&why))
            return g.Fail(QUILO16_E_FILE, why);
        if (!file.WriteNow(fifo, &why))
            return g.Fail(QUILO16_E_FILE, why + " (the FIFO keeps its data)");
        *nFIFOWords = uint32_t(fifo.size());
        run.FifoRead();
        run.WriteResults(*mod);
        const bool flushed = file.Flush(&why);
        run.CloseFile(false);
        if (!flushed)
            return g.Fail(QUILO16_E_FILE, why);
        return g.Return(QUILO16_OK);
    }
    // The writer writes the records while the run goes on. While those in flight leave no room
    // for them, the FIFO keeps them (and fills up when the disk stays behind). Once the module's
    // run has ended the writer takes another FIFO's worth, and a save that still finds no room
    // waits (its FIFO takes no more records, and the end of the run waits for the disk anyway).
    // On the virtual clock, where no time passes while a save waits, a save waits for room too,
    // so that there the disk is slower than the records only while a test throttles the writes,
    // and a run's records do not depend on how fast the machine is.
    const bool ended = !run.Running();
    const bool waitForRoom = ended || (Crate::Get().VirtualClock() && !lm::FileWriter::Throttled());
    if (!file.Append(fifo, ended, waitForRoom)) {
        if (const std::string failure = file.Failure(); !failure.empty())
            return g.Fail(QUILO16_E_FILE, failure);
        *nFIFOWords = 0;
        run.WriteResults(*mod);
        return g.Return(QUILO16_OK);
    }
    *nFIFOWords = uint32_t(fifo.size());
    run.FifoRead();
    run.WriteResults(*mod);
    if (EndOfRunRead == 1) // the run is ending: its file is flushed beside the other modules'
        file.FlushSoon();
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16SaveHistogramToFile(const char* FileName, int16_t ModNum)
try {
    Guard g("Quilo16SaveHistogramToFile", Key {ModNum}, FileName, ModNum);
    if (g.Injected())
        return g.Status();
    if (!FileNameOk(g, FileName, "FileName"))
        return g.Status();
    Module* mod = g.Booted(ModNum);
    if (!mod)
        return g.Status();
    acq::ModuleRun& run = acq::RunOf(*mod);
    run.Update(*mod);
    mca::Channels bins;
    for (int ch = 0; ch < quilo::kChannels; ++ch)
        bins[ch] = run.Histogram(ch);
    const uint64_t ticks =
        uint64_t(mod->ResultWord(quilo::resw::RealTimeHi)) << 32 | mod->ResultWord(quilo::resw::RealTimeLo);
    std::string why;
    if (!mca::Save(FileName, uint32_t(ModNum), ticks, bins, &why))
        return g.Fail(QUILO16_E_FILE, why);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

// ---- statistics

QUILOAPP_API int32_t Quilo16ReadStatisticsFromModule(uint32_t* Statistics, int16_t ModNum)
try {
    Guard g("Quilo16ReadStatisticsFromModule", Key {ModNum}, Statistics, ModNum);
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(Statistics, "Statistics"))
        return g.Status();
    Module* mod = g.Booted(ModNum);
    if (!mod)
        return g.Status();
    acq::RunOf(*mod).Update(*mod);
    std::copy_n(&mod->ResultWord(0), quilo::kResultAreaWords, Statistics);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API double Quilo16ComputeProcessedEvents(const uint32_t* Statistics, int16_t ModNum)
try {
    Guard g("Quilo16ComputeProcessedEvents", Key {ModNum}, Statistics, ModNum);
    if (g.Injected())
        return g.Status();
    if (!ValidStatistics(g, Statistics, ModNum))
        return g.Status();
    return double(Counter(Statistics, quilo::resw::EventsHi, quilo::resw::EventsLo));
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API double Quilo16ComputeRealTime(const uint32_t* Statistics, int16_t ModNum)
try {
    Guard g("Quilo16ComputeRealTime", Key {ModNum}, Statistics, ModNum);
    if (g.Injected())
        return g.Status();
    if (!ValidStatistics(g, Statistics, ModNum))
        return g.Status();
    return Seconds(Counter(Statistics, quilo::resw::RealTimeHi, quilo::resw::RealTimeLo));
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API double Quilo16ComputeLiveTime(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum)
try {
    Guard g("Quilo16ComputeLiveTime", Key {ModNum, ChanNum}, Statistics, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    if (!ValidStatistics(g, Statistics, ModNum) || !g.Channel(ChanNum))
        return g.Status();
    return Seconds(Counter(Statistics, quilo::resw::LiveTimeHi, quilo::resw::LiveTimeLo, ChanNum));
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API double Quilo16ComputeInputCountRate(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum)
try {
    Guard g("Quilo16ComputeInputCountRate", Key {ModNum, ChanNum}, Statistics, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    if (!ValidStatistics(g, Statistics, ModNum) || !g.Channel(ChanNum))
        return g.Status();
    const double live = Seconds(Counter(Statistics, quilo::resw::LiveTimeHi, quilo::resw::LiveTimeLo, ChanNum));
    const double triggers =
        double(Counter(Statistics, quilo::resw::InputCountsHi, quilo::resw::InputCountsLo, ChanNum));
    return live > 0 ? triggers / live : 0.0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API double Quilo16ComputeOutputCountRate(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum)
try {
    Guard g("Quilo16ComputeOutputCountRate", Key {ModNum, ChanNum}, Statistics, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    if (!ValidStatistics(g, Statistics, ModNum) || !g.Channel(ChanNum))
        return g.Status();
    const double real = Seconds(Counter(Statistics, quilo::resw::RealTimeHi, quilo::resw::RealTimeLo));
    const double stored =
        double(Counter(Statistics, quilo::resw::StoredCountsHi, quilo::resw::StoredCountsLo, ChanNum));
    return real > 0 ? stored / real : 0.0;
} catch (...) {
    return quilo::Caught(__func__);
}

// ---- results

QUILOAPP_API int32_t Quilo16ReadHistogramFromModule(uint32_t* Histogram, uint32_t NumWords, int16_t ModNum,
                                                    int16_t ChanNum)
try {
    Guard g("Quilo16ReadHistogramFromModule", Key {ModNum, ChanNum}, Histogram, NumWords, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(Histogram, "Histogram"))
        return g.Status();
    if (NumWords < 1 || NumWords > acq::kBins)
        return g.Fail(QUILO16_E_ARGUMENT, "NumWords " + std::to_string(NumWords) + " is out of range 1..32768");
    Module* mod = g.Booted(ModNum);
    if (!mod || !g.Channel(ChanNum))
        return g.Status();
    acq::ModuleRun& run = acq::RunOf(*mod);
    run.Update(*mod);
    std::copy_n(run.Histogram(ChanNum).begin(), NumWords, Histogram);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ReadHistogramFromFile(const char* FileName, uint32_t* Histogram, uint32_t NumWords,
                                                  int16_t ModNum, int16_t ChanNum)
try {
    Guard g("Quilo16ReadHistogramFromFile", Key {ModNum, ChanNum}, FileName, Histogram, NumWords, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    if (!FileNameOk(g, FileName, "FileName") || !g.Pointer(Histogram, "Histogram") || !g.Channel(ChanNum))
        return g.Status();
    if (NumWords < 1 || NumWords > acq::kBins)
        return g.Fail(QUILO16_E_ARGUMENT, "NumWords " + std::to_string(NumWords) + " is out of range 1..32768");
    if (ModNum != 0)
        return g.Fail(QUILO16_E_ARGUMENT,
                      "module number " + std::to_string(ModNum) +
                          ": a histogram file holds one module, which is its module 0");
    std::string why;
    if (!mca::ReadChannel(FileName, uint32_t(ChanNum), {Histogram, NumWords}, &why))
        return g.Fail(QUILO16_E_FILE, why);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16GetModuleEvents(const char* FileName, uint32_t* ModuleEvents)
try {
    Guard g("Quilo16GetModuleEvents", Key {}, FileName, ModuleEvents);
    if (g.Injected())
        return g.Status();
    if (!FileNameOk(g, FileName, "FileName") || !g.Pointer(ModuleEvents, "ModuleEvents"))
        return g.Status();
    lm::ForgetReported(FileName);
    lm::FileSource view;
    if (!OpenForReading(g, FileName, &view))
        return g.Status();
    const lm::Index& idx = lm::IndexOf(FileName, view, g.Function());
    if (ReadFailed(g, view, FileName))
        return g.Status();
    std::copy(idx.counts.begin(), idx.counts.end(), ModuleEvents);
    lm::RememberReported(FileName, idx.counts);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16GetEventsInfo(const char* FileName, uint32_t* EventInformation, int16_t ModuleNumber)
try {
    Guard g("Quilo16GetEventsInfo", Key {ModuleNumber}, FileName, EventInformation, ModuleNumber);
    if (g.Injected())
        return g.Status();
    if (!FileNameOk(g, FileName, "FileName") || !g.Pointer(EventInformation, "EventInformation"))
        return g.Status();
    if (ModuleNumber < 0 || ModuleNumber >= lm::kFileModules)
        return g.Fail(QUILO16_E_ARGUMENT, "module number " + std::to_string(ModuleNumber) + " is out of range 0..23");
    const auto* reported = lm::Reported(FileName);
    if (!reported)
        return g.Fail(
            QUILO16_E_STATE,
            "no event counts were reported for this file (call Quilo16GetModuleEvents first): nothing written");
    const uint64_t limit = (*reported)[ModuleNumber];
    if (limit == 0)
        return g.Return(QUILO16_OK);
    lm::FileSource view;
    if (!OpenForReading(g, FileName, &view))
        return g.Status();
    const lm::Index& idx = lm::IndexOf(FileName, view, g.Function());
    uint64_t written = 0, ordinal = 0;
    auto fill = [&](const lm::Record& r, uint64_t offset) {
        if (idx.fileModule[r.module] == ModuleNumber)
            lm::FillEventInfo(r, ModuleNumber, ordinal, offset, EventInformation + lm::kEventInfoWords * written++);
        ++ordinal;
        return written < limit;
    };
    // A file of one module's events (every run file): entry k of the table is record k.
    const bool oneModule = idx.modules == 1 && idx.foreignModuleRecords == 0 && ModuleNumber == 0;
    if (oneModule && lm::ForEveryRecordInParallel(view, idx, limit, [&](const lm::Record& r, uint64_t k, uint64_t at) {
            lm::FillEventInfo(r, 0, k, at, EventInformation + lm::kEventInfoWords * k);
        })) {
        written = std::min(limit, idx.records);
    } else {
        lm::Damage ignored; // IndexOf has logged it
        lm::ScanSource(view, lm::kFileHeaderBytes, idx.scannedTo, ignored,
                       [&](const lm::Record& r, uint64_t offset, const uint8_t*) { return fill(r, offset); });
    }
    if (ReadFailed(g, view, FileName))
        return g.Status();
    if (written < limit) {
        std::fill(EventInformation + lm::kEventInfoWords * written, EventInformation + lm::kEventInfoWords * limit, 0u);
        return g.Fail(QUILO16_E_FILE,
                      "the file holds " + std::to_string(written) + " events of module " +
                          std::to_string(ModuleNumber) + ", " + std::to_string(limit) +
                          " were reported: it has changed since Quilo16GetModuleEvents");
    }
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ReadListModeTrace(const char* FileName, uint16_t* Trace_Data, int16_t NumWords,
                                              uint32_t FileLocation)
try {
    Guard g("Quilo16ReadListModeTrace", Key {}, FileName, Trace_Data, NumWords, FileLocation);
    if (g.Injected())
        return g.Status();
    std::vector<uint16_t> trace;
    lm::Record rec;
    if (!g.Pointer(Trace_Data, "Trace_Data") ||
        !OfflineTrace(g, FileName, 0, 0, FileLocation, NumWords, Trace_Data, &trace, &rec))
        return g.Status();
    std::copy(trace.begin(), trace.end(), Trace_Data);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ComputeFastFiltersOffline(const char* FileName, int16_t ModuleNumber, int16_t ChannelNumber,
                                                      uint32_t FileLocation, int16_t RcdTraceLength, uint16_t* RcdTrace,
                                                      double* fastfilter, double* cfd)
try {
    Guard g("Quilo16ComputeFastFiltersOffline", Key {ModuleNumber, ChannelNumber}, FileName, ModuleNumber,
            ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, fastfilter, cfd);
    if (g.Injected())
        return g.Status();
    std::vector<uint16_t> trace;
    lm::Record rec;
    if (!g.Pointer(fastfilter, "fastfilter") || !g.Pointer(cfd, "cfd") ||
        !OfflineTrace(g, FileName, ModuleNumber, ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, &trace, &rec))
        return g.Status();
    const lm::FilterSettings f = FilterSettingsFor(ModuleNumber, ChannelNumber, rec);
    std::copy(trace.begin(), trace.end(), RcdTrace);
    lm::FastFilter(trace, rec.SampleIntervalUs(), f, {fastfilter, trace.size()}, {cfd, trace.size()});
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ComputeSlowFiltersOffline(const char* FileName, int16_t ModuleNumber, int16_t ChannelNumber,
                                                      uint32_t FileLocation, int16_t RcdTraceLength, uint16_t* RcdTrace,
                                                      double* slowfilter)
try {
    Guard g("Quilo16ComputeSlowFiltersOffline", Key {ModuleNumber, ChannelNumber}, FileName, ModuleNumber,
            ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, slowfilter);
    if (g.Injected())
        return g.Status();
    std::vector<uint16_t> trace;
    lm::Record rec;
    if (!g.Pointer(slowfilter, "slowfilter") ||
        !OfflineTrace(g, FileName, ModuleNumber, ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, &trace, &rec))
        return g.Status();
    const lm::FilterSettings f = FilterSettingsFor(ModuleNumber, ChannelNumber, rec);
    std::copy(trace.begin(), trace.end(), RcdTrace);
    lm::SlowFilter(trace, rec.SampleIntervalUs(), rec.preTrigger, f, {slowfilter, trace.size()});
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

} // extern "C"
