// File/Exit (and Ctrl+Q) with a recording hook in place of the program's end: every other window
// unloaded by identity, hidden ones included; the modules of the last complete boot released, a
// failed release reported and the rest still released; the run timer stopped first.
#include "RunTestSupport.h"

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
    qc::Forms::Unload(QStringLiteral("Quilo16MsgLogFile"));
    window->LoadLogFile_Click();
    // A child window captioned like the main window is still closed: windows go by identity.
    qc::Forms::Find(QStringLiteral("Quilo16MsgLogFile"))->setWindowTitle(window->windowTitle());
    QWidget* dsp = qc::Forms::Find(QStringLiteral("showDSPval"));
    ASSERT_NE(dsp, nullptr);
    qc::Forms::WindowOf(dsp)->hide(); // its Close only hides it
    bootsim::ClearJournal();
    qtest::ClearBoxes(); // the parameter form's own read-back without a boot

    window->Exit->trigger();
    const std::vector<QWidget*> loaded = qc::Forms::Loaded();
    EXPECT_EQ(loaded, std::vector<QWidget*> {window.get()}) << "only the main window is left until it closes";
    EXPECT_FALSE(qc::Forms::IsLoaded(QStringLiteral("StatusPics"))) << "the hidden picture form too";
    EXPECT_TRUE(bootsim::Journal().empty());
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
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
    EXPECT_EQ(programEnds, 1);
}

TEST_F(ExitTest, CtrlQStopsARunningRunsTimerBeforeReleasingTheModules)
{
    OpenBooted(1);
    Settings(1, 100.0, 1000);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    bootsim::ClearJournal();

    QTest::keyClick(window.get(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(programEnds, 1);
    EXPECT_FALSE(window->DAQRunTimer->Enabled());
    EXPECT_EQ(Releases(), std::vector<std::string> {"0"});
    // Nothing polls the run after the release.
    const int calls = static_cast<int>(bootsim::Journal().size());
    QTest::qWait(20);
    EXPECT_EQ(static_cast<int>(bootsim::Journal().size()), calls);
}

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
