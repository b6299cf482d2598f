// The list-mode view around a list-mode run of the main window: Start puts module 0's new file
// into the open view's box without loading it (events stepped to meanwhile come from the file
// loaded before), the end of the run zeroes the counts and brings
// the view up with that file, and the operator's load then finds the run's events.
#include "ListModeTestSupport.h"
#include "shell/FormNames.h"

#include "shell/PerformanceCounter.h"
#include "shell/Quilo16_Globals.h"
#include "shell/RunTimer.h"

#include <ComboBox.h>
#include <Forms.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <TextBox.h>
#include <VbText.h>

#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace {

class ListModeRunTest : public ListModeViewTest
{
protected:
    void SetUp() override
    {
        ListModeViewTest::SetUp();
        if (HasFatalFailure())
            return;
        SetPerformanceCounterForTesting([] { return static_cast<int64_t>(std::llround(QLIB(QuiloSimNow)() * 1e9)); },
                                        1'000'000'000);
        Quilo16_Globals& g = G();
        g.ListModeDataPath = folder.path().toStdString() + "/";
        g.OutputFileBaseName = "Run";
    }
    void TearDown() override
    {
        if (window)
            window->DAQRunTimer->SetEnabled(false);
        SetPerformanceCounterForTesting({}, 0);
        ListModeViewTest::TearDown();
    }
};

TEST_F(ListModeRunTest, TheRunsModule0FileReachesTheViewAndLoadsOnlyWhenTheOperatorAsks)
{
    Open();
    Load(QString::fromStdString(file));
    ASSERT_GT(G().ModuleEventCounts[0], 0);
    window->SSTab1->SetTab(2);
    window->RunTypeCombo->SetListIndex(1);
    window->PresetRunTimeEdit->SetValue(0.2);
    window->NumberOfFIFOFillsEdit->SetValue(1000);
    window->RunNumEdit->SetValue(12);
    psim::ClearJournal();
    window->StartRun->click();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_TRUE(window->RunInProgress());
    const std::string runFile = G().ListModeDataFiles[0];
    EXPECT_NE(runFile.find("_mod00.bin"), std::string::npos) << runFile;
    EXPECT_EQ(view->ListModeDataFile->Text().toStdString(), runFile);
    EXPECT_EQ(Calls("Quilo16GetModuleEvents"), 0) << "the new name is not loaded";

    // An event step meanwhile shows the loaded file's event, traces read from that file, and says
    // that the box names another one.
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    Show(FirstEventOf(lmtest::TracedChannel));
    const std::vector<psim::Call> reads = psim::Journal("Quilo16ReadListModeTrace");
    ASSERT_EQ(reads.size(), 2u);
    for (const psim::Call& read : reads)
        EXPECT_TRUE(read.args.find(file) != std::string::npos && read.args.find(runFile) == std::string::npos)
            << read.args;
    EXPECT_TRUE(view->ListModeStatusText->text().contains(QStringLiteral("Read from file")))
        << view->ListModeStatusText->text().toStdString();

    for (int tick = 0; tick < 100 && window->RunInProgress(); ++tick) {
        QLIB(QuiloSimSetClock)(QLIB(QuiloSimNow)() + 0.05);
        window->DAQRunTimer_Timer();
    }
    ASSERT_FALSE(window->RunInProgress());
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    qtest::Pump();
    ASSERT_EQ(qc::Forms::Find(formnames::ReadListModeTracesForm), view) << "the open view is brought up";
    EXPECT_EQ(G().ModuleEventCounts[0], 0);
    EXPECT_EQ(view->ListModeDataFile->Text().toStdString(), runFile);
    EXPECT_EQ(Calls("Quilo16GetModuleEvents"), 0);
    psim::ClearJournal();
    Show(3);
    EXPECT_EQ(Calls("Quilo16ReadListModeTrace"), 0) << "no event before a load";

    view->ReadListModeDataFromFile->click();
    const lmtest::FileEvents run = lmtest::ReadFileEvents(runFile);
    ASSERT_GT(run.counts[0], 0u);
    EXPECT_EQ(view->TotalNumEventsText->Text(), qc::StrNum(run.counts[0]));
    EXPECT_EQ(LM().ListModeEventsInfo.size(), 68 * size_t(run.counts[0]) + 1);
}

} // namespace
