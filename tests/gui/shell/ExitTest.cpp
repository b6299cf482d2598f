// File/Exit (and Ctrl+Q) with a recording hook in place of the program's end: every other window
// unloaded by identity, hidden ones included; the modules of the last complete boot released, a
// failed release reported and the rest still released; a run in progress ended and saved first, or
// left going, as the operator answers.
#include "RunTestSupport.h"
#include "shell/FormNames.h"

#include <QAction>
#include <QTest>

namespace {

class ExitTest : public RunWindowTest
{
protected:
    std::vector<std::string> Releases()
    {
        std::vector<std::string> modules;
        for (const bootsim::Call& call : bootsim::Journal("Quilo16ExitSystem"))
            modules.push_back(call.args);
        return modules;
    }
};

TEST_F(ExitTest, NeverBootedClosesEveryWindowCallsNoLibraryFunctionAndEndsTheProgram)
{
    bootsim::SetCrate({{3, 15, 1000, 14, 100}});
    OpenWindow({3});
    window->LoadLogFile_Click();
    window->SetDAQParameters_Click();
    window->ShowDSPpar_Click();
    qc::Forms::Unload(formnames::Quilo16MsgLogFile);
    window->LoadLogFile_Click();
    // A child window captioned like the main window is still closed: windows go by identity.
    qc::Forms::Find(formnames::Quilo16MsgLogFile)->setWindowTitle(window->windowTitle());
    QWidget* dsp = qc::Forms::Find(formnames::showDSPval);
    ASSERT_NE(dsp, nullptr);
    qc::Forms::WindowOf(dsp)->hide(); // its Close only hides it
    bootsim::ClearJournal();
    qtest::ClearBoxes(); // the parameter form's own read-back without a boot

    window->Exit->trigger();
    const std::vector<QWidget*> loaded = qc::Forms::Loaded();
    EXPECT_EQ(loaded, std::vector<QWidget*> {window.get()}) << "only the main window is left until it closes";
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::StatusPics)) << "the hidden picture form too";
    EXPECT_TRUE(bootsim::Journal().empty());
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_TRUE(qtest::Questions().empty()) << "no run: no question";
}

// A failed release is reported and the next module is still released; the modules released are
// those of the last complete boot, not the module count changed since.
TEST_F(ExitTest, ReleasesTheBootedModulesAndReportsAFailedOne)
{
    OpenBooted(3);
    window->TotalNumModulesEdit->SetValue(2);
    ASSERT_EQ(G().NumModules, 2);
    qtest::ClearBoxes();
    bootsim::ClearJournal();
    bootsim::InjectFault("Quilo16ExitSystem", 1, -1, nullptr);

    window->Exit_Click();
    EXPECT_EQ(Releases(), (std::vector<std::string> {"0", "1", "2"}));
    EXPECT_EQ(qtest::BoxesText(), "[Error] Quilo16ExitSystem for module # 1 returned unsuccessfully\n");
    EXPECT_TRUE(qtest::Questions().empty()) << "no run before the first one: no question";
    EXPECT_EQ(programEnds, 1);
}

// Exit (Ctrl+Q) during a run asks first. Yes ends the run as Stop does, its files saved (a failed
// save shown as at Stop), then the program ends as without a run; No leaves the run going.
struct ExitDuringRun
{
    const char* name;
    int runTypeItem; // 0 MCA, 1 list mode
    bool yes;
    const char* failingSave = nullptr; // a save that fails at the end
};
void PrintTo(const ExitDuringRun& c, std::ostream* os) { *os << c.name; }

class ExitDuringRunTest : public ExitTest, public ::testing::WithParamInterface<ExitDuringRun>
{ };

TEST_P(ExitDuringRunTest, AsksThenEndsTheRunWithItsFilesOrLetsItGoOn)
{
    const ExitDuringRun& c = GetParam();
    OpenBooted(2);
    Settings(c.runTypeItem, 100.0, 1000);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
    TickAt(0.5);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    bootsim::ClearJournal();
    if (c.failingSave)
        bootsim::InjectFault(c.failingSave, -1, -1, nullptr);
    qtest::AnswerQuestions(c.yes);

    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(qtest::Questions().size(), 1u);
    EXPECT_EQ(qtest::Questions()[0].title, "Quilo-16");
    EXPECT_EQ(qtest::Questions()[0].text, "A run is in progress. End it, save its files and exit?");
    const Quilo16_Globals& g = G();
    const std::vector<std::string> files = c.runTypeItem == 0
        ? std::vector<std::string> {g.HistogramDataFiles[0], g.HistogramDataFiles[1], g.RunSettingsFileName}
        : std::vector<std::string> {g.ListModeDataFiles[0], g.ListModeDataFiles[1], g.HistogramDataFiles[0],
                                    g.HistogramDataFiles[1], g.RunSettingsFileName};

    if (!c.yes) {
        EXPECT_EQ(programEnds, 0);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->RunInProgress());
        EXPECT_TRUE(window->DAQRunTimer->Enabled());
        EXPECT_EQ(bootsim::Calls("Quilo16EndRun") + bootsim::Calls("Quilo16ExitSystem"), 0);
        TickAt(1.5);
        EXPECT_TRUE(window->RunInProgress()) << "the run goes on";
        EXPECT_FALSE(runtest::Exists(g.HistogramDataFiles[0]));
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        return;
    }

    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(window->DAQRunTimer->Enabled());
    // The run ends in the modules before they are released.
    const std::vector<std::string> order = runtest::CallNames({"Quilo16EndRun", "Quilo16ExitSystem"});
    EXPECT_EQ(order, (std::vector<std::string> {"Quilo16EndRun(2)", "Quilo16ExitSystem(0)", "Quilo16ExitSystem(1)"}));
    if (c.failingSave) {
        EXPECT_EQ(qtest::ErrorBoxTexts(),
                  std::vector<std::string> {std::string(c.failingSave) + " failed. Please check the log file"});
        EXPECT_FALSE(runtest::Exists(g.RunSettingsFileName));
    } else {
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        for (const std::string& file : files)
            EXPECT_TRUE(runtest::Exists(file)) << file;
    }
    // Nothing polls the run after the release.
    const int calls = static_cast<int>(bootsim::Journal().size());
    QTest::qWait(20);
    EXPECT_EQ(static_cast<int>(bootsim::Journal().size()), calls);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, ExitDuringRunTest,
    ::testing::Values(ExitDuringRun {"McaYes", 0, true}, ExitDuringRun {"McaNo", 0, false},
                      ExitDuringRun {"ListModeYes", 1, true}, ExitDuringRun {"ListModeNo", 1, false},
                      ExitDuringRun {"McaYesHistogramSaveFails", 0, true, "Quilo16SaveHistogramToFile"}),
    [](const ::testing::TestParamInfo<ExitDuringRun>& info) { return info.param.name; });

TEST_F(ExitTest, WindowCloseCommandDoesNotEndTheProgram)
{
    bootsim::SetCrate({{3, 15, 1000, 14, 100}});
    OpenWindow({3});
    window->close();
    qtest::Pump();
    EXPECT_EQ(programEnds, 0);
    EXPECT_TRUE(window->isVisible());
}

} // namespace
