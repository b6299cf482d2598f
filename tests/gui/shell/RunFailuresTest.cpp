// Failures of runs with the real library's fault injection: Start's writes and run starts (new and
// resumed runs of both kinds), refused output folders and base names, output folders that take no
// new file, and every failure at the end of a run by the timer or by Stop, with the files it leaves
// and the state of the controls.
#include "RunTestSupport.h"
#include "shell/FormNames.h"

#include <MsgBox.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using runtest::CallNames;
using runtest::Exists;
using RunFailuresTest = RunWindowTest;

// Suffix expected on the boxes of failed library calls; the boxes for an unwritable folder are
// compared without it, and the name refusals check only a part of the text.
const char* const CheckLog = " Please check the log file";

// The run controls after a run that did not start, or that ended.
void ExpectIdle(const Quilo16MDIForm& w)
{
    EXPECT_FALSE(w.RunInProgress());
    EXPECT_TRUE(w.StartRun->isEnabled());
    EXPECT_TRUE(w.RunTypeCombo->isEnabled());
    EXPECT_TRUE(w.BootQuilo16Modules->isEnabled());
    // Panel 1 of the status bar holds the run state, so its text is checked along with the enabled
    // controls.
    EXPECT_EQ(w.Quilo16RunStatusBar->Panel(1)->Text(), "No run in progress");
}

// ---- Start

struct StartFailure
{
    // The name is printed by PrintTo and also becomes the test's name through the generator at the
    // instantiation.
    const char* name;
    // Item 0 is the MCA run and item 1 the list-mode run, as the folder of the expected histogram
    // name below shows.
    int runTypeItem;
    bool resume;
    // The library function made to fail, and the one parameter whose write fails, or nullptr when
    // the function fails on any call.
    const char* function;
    const char* parameter;
    // The box text before CheckLog is appended.
    std::string text;
};
// Makes gtest print only the case's name in its messages, not the struct's bytes.
void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }

class StartFailureTest : public RunWindowTest, public ::testing::WithParamInterface<StartFailure>
{ };

TEST_P(StartFailureTest, ReportsStopsStartAndKeepsTheRunNumber)
{
    const StartFailure& c = GetParam();
    OpenBooted(2);
    Settings(c.runTypeItem, 10.0);
    window->AutoIncRunNumberCheckBox->SetValue(true);
    window->ResumeRunCheck->SetValue(c.resume);
    // The journal is cleared so the call counts below cover only what Start does.
    bootsim::ClearJournal();
    // The fault is armed after the window is set up, so only Start's own calls meet it.
    bootsim::InjectFault(c.function, -1, -1, c.parameter);

    ClickStart();
    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {c.text + CheckLog});
    ExpectIdle(*window);
    EXPECT_TRUE(window->DAQRunTimer->Enabled()) << "the timer is left as it was: enabled with interval 0";
    EXPECT_EQ(window->DAQRunTimer->Interval(), 0);
    // Seven is the run number the fixture gives; auto-increment is on, yet it stays seven.
    EXPECT_EQ(G().RunNumber, 7) << "a failed Start does not advance the run number";
    // The names are built before the failing calls. For example, run 7 in MCA mode gives McaFolder
    // + "/Data0007_mod00.mca". List-mode runs also name their histograms, in the list-mode folder.
    EXPECT_EQ(G().HistogramDataFiles[0], (c.runTypeItem == 0 ? McaFolder : ListFolder) + "/Data0007_mod00.mca")
        << "the names stay built";
    // This is checked only when a parameter write fails. When a run-start call fails, that call
    // was itself made.
    if (std::string(c.function) == "Quilo16WriteSglModPar") {
        EXPECT_EQ(bootsim::Calls("Quilo16StartHistogramRun") + bootsim::Calls("Quilo16StartListModeRun"), 0);
    }
}

// The three parameter writes come first, then the run-start calls. A case with resume true expects
// RESUME_RUN in its text, and one without expects NEW_RUN.
INSTANTIATE_TEST_SUITE_P(Start, StartFailureTest,
                         ::testing::Values(StartFailure {"SynchWait", 0, false, "Quilo16WriteSglModPar", "SYNCH_WAIT",
                                                         "(Quilo16WriteSglModPar) failed to write SYNCH_WAIT."},
                                           StartFailure {"InSynch", 0, false, "Quilo16WriteSglModPar", "IN_SYNCH",
                                                         "(Quilo16WriteSglModPar) failed to write IN_SYNCH."},
                                           StartFailure {"HostRtPreset", 1, false, "Quilo16WriteSglModPar",
                                                         "HOST_RT_PRESET",
                                                         "(Quilo16WriteSglModPar) failed to write HOST_RT_PRESET."},
                                           StartFailure {"McaNewRun", 0, false, "Quilo16StartHistogramRun", nullptr,
                                                         "Quilo16StartHistogramRun (NEW_RUN) failed."},
                                           StartFailure {"McaResumedRun", 0, true, "Quilo16StartHistogramRun", nullptr,
                                                         "Quilo16StartHistogramRun (RESUME_RUN) failed."},
                                           StartFailure {"ListModeNewRun", 1, false, "Quilo16StartListModeRun", nullptr,
                                                         "Quilo16StartListModeRun (NEW_RUN) failed."},
                                           StartFailure {"ListModeResumedRun", 1, true, "Quilo16StartListModeRun",
                                                         nullptr, "Quilo16StartListModeRun (RESUME_RUN) failed."}),
                         [](const ::testing::TestParamInfo<StartFailure>& info) { return info.param.name; });

TEST_F(RunFailuresTest, StartWithoutABootReportsTheLibrarysRefusal)
{
    // The crate is set but never booted, so the first write Start makes, SYNCH_WAIT, is refused
    // with no injected fault.
    bootsim::SetCrate({{3, 15, 1000, 14, 100}});
    OpenWindow({3});
    Settings(0, 10.0);
    ClickStart();
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {std::string("(Quilo16WriteSglModPar) failed to write SYNCH_WAIT.") + CheckLog});
    ExpectIdle(*window);
}

// ---- Output folder and base name

struct NameRefusal
{
    const char* name;
    int runTypeItem;
    // Applied to the globals after Settings, as the last change before Start; it gets both folders
    // so a case can point into either one.
    std::function<void(Quilo16_Globals&, const std::string& mcaFolder, const std::string& listFolder)> set;
    // Only this substring is required, so a case need not spell out the whole message.
    std::string named; // the text the box must hold
};
void PrintTo(const NameRefusal& c, std::ostream* os) { *os << c.name; }

class NameRefusalTest : public RunWindowTest, public ::testing::WithParamInterface<NameRefusal>
{ };

TEST_P(NameRefusalTest, RefusesWithABoxAndStartsNoRun)
{
    const NameRefusal& c = GetParam();
    OpenBooted(1);
    Settings(c.runTypeItem, 10.0);
    // Written for every case so that the McaFolderIsAFile case has a regular file to point at.
    std::ofstream(McaFolder + "/plain.txt") << "not a folder";
    c.set(G(), McaFolder, ListFolder);
    bootsim::ClearJournal();

    ClickStart();
    // Exactly one box: the refusal, and no second box from a later step.
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    // indexOf returns -1 when the substring is absent; the full box texts are printed on failure.
    EXPECT_NE(qtest::Boxes()[0].text.indexOf(QString::fromStdString(c.named)), -1) << qtest::BoxesText();
    EXPECT_TRUE(bootsim::Journal().empty()) << "nothing reaches the modules";
    // The refusal comes before the names are built, so the first histogram name stays empty.
    EXPECT_EQ(G().HistogramDataFiles[0], "") << "no names are built";
    ExpectIdle(*window);
}

INSTANTIATE_TEST_SUITE_P(
    Names, NameRefusalTest,
    ::testing::Values(
        NameRefusal {"MissingMcaFolder", 0,
                     [](Quilo16_Globals& g, const std::string& mca, const std::string&) {
                         // A folder that does not exist.
                         g.HistogramDataPath = mca + "/missing";
                     },
                     "/missing"},
        NameRefusal {"McaFolderIsAFile", 0,
                     [](Quilo16_Globals& g, const std::string& mca, const std::string&) {
                         g.HistogramDataPath = mca + "/plain.txt";
                     },
                     "plain.txt"},
        NameRefusal {"EmptyMcaFolder", 0,
                     [](Quilo16_Globals& g, const std::string&, const std::string&) { g.HistogramDataPath = ""; },
                     "output folder \"\""},
        NameRefusal {"MissingListModeFolder", 1,
                     [](Quilo16_Globals& g, const std::string&, const std::string& list) {
                         // The list-mode folder is checked only for the list-mode run, item 1.
                         g.ListModeDataPath = list + "/gone";
                     },
                     "/gone"},
        NameRefusal {
            "BaseNameWithSlash", 0,
            [](Quilo16_Globals& g, const std::string&, const std::string&) { g.OutputFileBaseName = "../escape"; },
            "../escape"},
        NameRefusal {"BaseNameWithBackslash", 1,
                     [](Quilo16_Globals& g, const std::string&, const std::string&) { g.OutputFileBaseName = "a\\b"; },
                     "a\\b"},
        NameRefusal {
            "BaseNameWithControlCharacter", 0,
            [](Quilo16_Globals& g, const std::string&, const std::string&) { g.OutputFileBaseName = "Da\tta"; },
            "control character"}),
    [](const ::testing::TestParamInfo<NameRefusal>& info) { return info.param.name; });

// ---- Output folder that takes no new file

// A folder of the test's own that takes no new file: as root (whom permission bits do not stop) a
// read-only tmpfs mounted over it, else the folder without write permission.
class ReadOnlyFolder
{
public:
    // As root, a read-only tmpfs is mounted over the folder. Otherwise the folder is set to 0555,
    // with no write bit. Either way, a new file is then tried to see whether the folder refuses
    // it.
    explicit ReadOnlyFolder(std::string folder) : folder_(std::move(folder))
    {
        if (::geteuid() == 0)
            mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_RDONLY | MS_NOSUID | MS_NODEV, "size=16k") == 0;
        else
            ::chmod(folder_.c_str(), 0555);
        // O_EXCL makes a file left by an earlier try count as a failure, not as success.
        const std::string trial = folder_ + "/trial";
        const int fd = ::open(trial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        refuses_ = fd < 0;
        // errno is read right after open; the reason means something only when refuses_ is true.
        reason_ = std::strerror(errno);
        // When the folder took the file, it is removed again so the folder is left as it was; the
        // test using it then skips.
        if (fd >= 0) {
            ::close(fd);
            ::unlink(trial.c_str());
        }
    }
    // Undoes the constructor so the fixture can clean the folder. MNT_DETACH unmounts even while
    // the mount is busy. If the mount failed for root, mounted_ is false and the mode is set back
    // to 0755.
    ~ReadOnlyFolder()
    {
        if (mounted_)
            ::umount2(folder_.c_str(), MNT_DETACH);
        else
            ::chmod(folder_.c_str(), 0755);
    }
    // Copying is deleted so the undo in the destructor happens only once.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;

    bool Refuses() const { return refuses_; }
    const std::string& Reason() const { return reason_; }

private:
    std::string folder_;
    bool mounted_ = false;
    bool refuses_ = false;
    std::string reason_;
};

class UnwritableFolderTest : public RunWindowTest, public ::testing::WithParamInterface<int>
{ };

// The run's folder is tried at Start, after its file names are built: a folder that takes no new
// file stops Start before anything reaches the modules.
TEST_P(UnwritableFolderTest, ReadOnlyFolderStopsStartBeforeTheModules)
{
    // 0 runs MCA in McaFolder, 1 runs list mode in ListFolder.
    const int runTypeItem = GetParam();
    OpenBooted(2);
    Settings(runTypeItem, 10.0);
    const std::string folder = runTypeItem == 0 ? McaFolder : ListFolder;
    // Made after Settings and before Start; the folder takes files again when the test ends.
    const ReadOnlyFolder readOnly(folder);
    // Skips when neither the mount nor the mode change stopped the trial file.
    if (!readOnly.Refuses())
        GTEST_SKIP() << "no folder that refuses new files can be made here";
    bootsim::ClearJournal();

    ClickStart();
    // The expected text carries the same strerror reason the trial open got, and no CheckLog.
    EXPECT_EQ(
        qtest::ErrorBoxTexts(),
        std::vector<std::string> {"The folder " + folder + " of this run cannot be written: " + readOnly.Reason()});
    EXPECT_TRUE(bootsim::Journal().empty()) << "nothing reaches the modules";
    ExpectIdle(*window);
    // As with a failed library call at Start, the timer is left enabled with interval 0.
    EXPECT_TRUE(window->DAQRunTimer->Enabled());
    EXPECT_EQ(window->DAQRunTimer->Interval(), 0);
    // For example, a list-mode run gives ListFolder + "/Data0007_mod00.mca".
    EXPECT_EQ(G().HistogramDataFiles[0], folder + "/Data0007_mod00.mca") << "the names are built";
}

INSTANTIATE_TEST_SUITE_P(Runs, UnwritableFolderTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == 0 ? std::string("Mca") : std::string("ListMode");
                         });

// A folder removed while the overwrite question is open is found before the run starts.
TEST_F(RunFailuresTest, FolderRemovedWhileTheOverwriteQuestionIsOpenStopsStart)
{
    OpenBooted(1);
    Settings(1, 10.0);
    // An earlier Data0007.set of run 7 makes Start ask whether to overwrite; that question is
    // where the folder is removed.
    std::ofstream(ListFolder + "/Data0007.set") << "an earlier run";
    // The presenter removes the folder and answers yes, so Start goes on to the folder check.
    qc::SetQuestionPresenter([&](const QString&, const QString&) {
        std::filesystem::remove_all(ListFolder);
        return true;
    });
    // Reinstalls the usual message-box capture when the test ends, even after a failed assertion,
    // replacing the presenter set above.
    struct Restore
    {
        ~Restore() { qtest::InstallMessageBoxCapture(); }
    } restore;
    bootsim::ClearJournal();

    ClickStart();
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"The folder " + ListFolder +
                                        " of this run cannot be written: " + std::strerror(ENOENT)});
    EXPECT_TRUE(bootsim::Journal().empty());
    ExpectIdle(*window);
}

// The probe file of a folder that takes files is gone again when the run has started.
TEST_F(RunFailuresTest, StartLeavesNoProbeFileInTheRunsFolder)
{
    OpenBooted(1);
    Settings(0, 10.0);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
    // An MCA run writes no file at Start, so an empty folder shows the probe file was removed.
    EXPECT_TRUE(std::filesystem::is_empty(McaFolder)) << "an MCA run writes its files at its end";
}

// ---- End of a run

enum class Ender { Timer, Stop };

struct EndFailure
{
    const char* name;
    int runTypeItem;
    Ender ender;
    const char* function;
    // Cast to int16_t when the fault is armed.
    int module; // -1: any
    // Passed as the fault's count: 1 for a single failed call, 5000 so the status check keeps
    // failing through every round of the end.
    int calls;
    std::string text;
    // Which files must exist after the end, and whether the run's view form must be open.
    bool histogram0, histogram1, settings, viewOpened;
};
void PrintTo(const EndFailure& c, std::ostream* os) { *os << c.name; }

class EndFailureTest : public RunWindowTest, public ::testing::WithParamInterface<EndFailure>
{ };

TEST_P(EndFailureTest, ReportsResetsTheControlsAndSavesOnlyWhatCameBefore)
{
    const EndFailure& c = GetParam();
    OpenBooted(2);
    // MCA runs end by their preset at the tick at 1 s, list-mode runs at the first tick (no fills).
    Settings(c.runTypeItem, c.runTypeItem == 0 ? 1.0 : 100.0, 0);
    window->AutoIncRunNumberCheckBox->SetValue(true);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
    // Cleared after Start so the fault and journal cover only the end of the run.
    bootsim::ClearJournal();
    QLIB(QuiloSimInjectFault)(c.function, static_cast<int16_t>(c.module), -1, nullptr, c.calls, 0);

    // The timer ends the run at 1.0 s, the MCA preset. Stop comes at 0.5 s, before that preset.
    if (c.ender == Ender::Timer)
        TickAt(1.0);
    else {
        QLIB(QuiloSimSetClock)(0.5);
        ClickStop();
    }

    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {c.text + CheckLog});
    ExpectIdle(*window);
    // Unlike a failed Start, a failed end leaves the timer disabled.
    EXPECT_FALSE(window->DAQRunTimer->Enabled());
    // Auto-increment moves run 7 to 8 even when the end fails.
    EXPECT_EQ(G().RunNumber, 8) << "a failed run still advances the run number";
    const Quilo16_Globals& g = G();
    // Saves stop at the first failure. For example, when module 1's histogram fails, only module
    // 0's file exists. When the parameter file fails, both histograms exist and the settings file
    // does not.
    EXPECT_EQ(Exists(g.HistogramDataFiles[0]), c.histogram0);
    EXPECT_EQ(Exists(g.HistogramDataFiles[1]), c.histogram1);
    EXPECT_EQ(Exists(g.RunSettingsFileName), c.settings);
    // The view form is the MCA histogram reader or the list-mode trace reader, by run type; it
    // opens only after a saved end.
    const char* view = c.runTypeItem == 0 ? formnames::ReadMCAHistogramsForm : formnames::ReadListModeTracesForm;
    EXPECT_EQ(qc::Forms::IsLoaded(QString::fromLatin1(view)), c.viewOpened);
}

const std::string SaveFIFOFailed = "Quilo16SaveExternalFIFODataToFile failed.";
const std::string EndRunFailed = "Quilo16EndRun failed.";

INSTANTIATE_TEST_SUITE_P(
    End, EndFailureTest,
    ::testing::Values(
        EndFailure {"McaEndRun", 0, Ender::Timer, "Quilo16EndRun", -1, 1, EndRunFailed, false, false, false, false},
        EndFailure {"McaHistogramOfModule1", 0, Ender::Timer, "Quilo16SaveHistogramToFile", 1, 1,
                    "Quilo16SaveHistogramToFile failed.", true, false, false, false},
        EndFailure {"McaParameterFile", 0, Ender::Timer, "Quilo16SaveDSPParametersToFile", -1, 1,
                    "Quilo16SaveDSPParametersToFile failed.", true, true, false, false},
        // Stop goes on after a failed end and saves the run.
        EndFailure {"StopMcaEndRun", 0, Ender::Stop, "Quilo16EndRun", -1, 1, EndRunFailed, true, true, true, true},
        EndFailure {"ListModeFifoDuringRun", 1, Ender::Timer, "Quilo16SaveExternalFIFODataToFile", 1, 1, SaveFIFOFailed,
                    false, false, false, false},
        // A module whose status never reads 0 is still running after its rounds.
        EndFailure {"ListModeStillRunning", 1, Ender::Timer, "Quilo16CheckRunStatus", 0, 5000, EndRunFailed, false,
                    false, false, false},
        EndFailure {"StopListModeStillRunning", 1, Ender::Stop, "Quilo16CheckRunStatus", 1, 5000, EndRunFailed, false,
                    false, false, false},
        EndFailure {"StopListModeDrainSave", 1, Ender::Stop, "Quilo16SaveExternalFIFODataToFile", 1, 1, SaveFIFOFailed,
                    false, false, false, false}),
    [](const ::testing::TestParamInfo<EndFailure>& info) { return info.param.name; });

// A failed FIFO save during the run ends the run in the modules before the controls are reset.
TEST_F(RunFailuresTest, FailedFifoSaveDuringTheRunEndsTheRunInTheModules)
{
    OpenBooted(2);
    Settings(1, 100.0, 1000);
    ClickStart();
    // The first tick at 0.05 s saves normally; the fault is armed only after it.
    TickAt(0.05);
    bootsim::ClearJournal();
    bootsim::InjectFault("Quilo16SaveExternalFIFODataToFile", 1, -1, nullptr);
    TickAt(0.10);
    // Only these three functions are taken from the journal: the failed save, the end-run, and the
    // status checks.
    const std::vector<std::string> calls =
        CallNames({"Quilo16SaveExternalFIFODataToFile", "Quilo16EndRun", "Quilo16CheckRunStatus"});
    ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
    // The third of the calls is the end-run, sent after the failed save and before the controls
    // are reset.
    EXPECT_EQ(calls[2], "Quilo16EndRun(2)");
    EXPECT_EQ(bootsim::Calls("Quilo16SaveHistogramToFile"), 0);
    // The modules finish their run within a few polls.
    int polls = 0;
    // Polls up to ten times; the modules must report a run status of 0 before the tenth poll.
    while (qd::Quilo16CheckRunStatus(0) != 0 && polls < 10)
        ++polls;
    EXPECT_LT(polls, 10);
    ExpectIdle(*window);
}

// A list-mode file removed or replaced during the run (or its folder removed): the next save of
// its module fails, and the run ends as on any failed save, its box shown, the modules' run ended
// and nothing saved. The log names the file and says why.
struct VanishedFile
{
    const char* name;
    Ender ender;
    // In the folder case it is module 0, the first module whose save fails once every file is
    // gone.
    int failing; // the module whose file the log names
    // Run after the first tick, when module 1's file exists, and before the next save.
    std::function<void(const std::string& file, const std::string& folder)> change;
    const char* reason;
};
void PrintTo(const VanishedFile& c, std::ostream* os) { *os << c.name; }

class VanishedListModeFileTest : public RunWindowTest, public ::testing::WithParamInterface<VanishedFile>
{ };

TEST_P(VanishedListModeFileTest, TheNextSaveFailsAndEndsTheRun)
{
    const VanishedFile& c = GetParam();
    OpenBooted(2);
    Settings(1, 100.0, 1000);
    ClickStart();
    TickAt(0.05);
    ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
    // The tick at 0.05 s created module 1's file, so the change has something to act on.
    ASSERT_TRUE(Exists(G().ListModeDataFiles[1]));
    c.change(G().ListModeDataFiles[1], ListFolder);
    bootsim::ClearJournal();

    if (c.ender == Ender::Timer)
        TickAt(0.10);
    else {
        QLIB(QuiloSimSetClock)(0.10);
        ClickStop();
    }

    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {SaveFIFOFailed + CheckLog});
    ExpectIdle(*window);
    EXPECT_FALSE(window->DAQRunTimer->Enabled());
    // Exactly one end-run call, and no histogram save, as with any failed save.
    EXPECT_EQ(bootsim::Calls("Quilo16EndRun"), 1);
    EXPECT_EQ(bootsim::Calls("Quilo16SaveHistogramToFile"), 0);
    EXPECT_FALSE(qc::Forms::IsLoaded(QStringLiteral("ReadListModeTracesForm")));
    const std::string log = qd::Quilo16ReadMSGFile();
    // The log names the file in quotes, then gives the reason after a colon.
    const std::string named = "\"" + G().ListModeDataFiles[c.failing] + "\" no longer names the file this run writes";
    EXPECT_NE(log.find(named + ": " + c.reason), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(End, VanishedListModeFileTest,
                         ::testing::Values(VanishedFile {"Removed", Ender::Timer, 1,
                                                         [](const std::string& file, const std::string&) {
                                                             // ASSERT inside this void lambda returns only from
                                                             // the lambda; the failure still marks the test.
                                                             ASSERT_EQ(::unlink(file.c_str()), 0);
                                                         },
                                                         "No such file or directory"},
                                           VanishedFile {"Replaced", Ender::Timer, 1,
                                                         [](const std::string& file, const std::string&) {
                                                             std::ofstream(file + ".new") << "another file";
                                                             // The rename puts a different file under the same
                                                             // name, which the log reports as another file taking
                                                             // its name.
                                                             ASSERT_EQ(::rename((file + ".new").c_str(), file.c_str()),
                                                                       0);
                                                         },
                                                         "another file took its name"},
                                           VanishedFile {"FolderRemovedBeforeStop", Ender::Stop, 0,
                                                         [](const std::string&, const std::string& folder) {
                                                             // Every module's file goes with the folder, and Stop
                                                             // is then the next save.
                                                             std::filesystem::remove_all(folder);
                                                         },
                                                         "No such file or directory"}),
                         [](const ::testing::TestParamInfo<VanishedFile>& info) { return info.param.name; });

} // namespace
