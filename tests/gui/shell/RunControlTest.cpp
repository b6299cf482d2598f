// MCA and list-mode runs through the main window's controls with the real library on its virtual
// clock: Start's writes and run start, the ticks' countdowns and statistics, the end of the run
// with its files on disk, the result view of the run type and the run number's advance; Stop
// during a run and while idle; the run type kept for the run.
#include "RunTestSupport.h"
#include "shell/FormNames.h"

#include <QuiloAppDLL.h>

#include <Twips.h>
#include <VbText.h>

#include <QMdiArea>
#include <QMdiSubWindow>

#include <algorithm>
#include <array>

namespace {

using runtest::CallNames;
using runtest::CallsStartingWith;
using runtest::Exists;

class RunControlTest : public RunWindowTest
{ };

TEST_F(RunControlTest, McaRunEndToEndWritesItsFilesOpensTheViewAndAdvancesTheRunNumber)
{
    OpenBooted(2);
    Settings(0, 10.0);
    window->AutoIncRunNumberCheckBox->SetValue(true);
    window->SynchStartStopCheckBox->SetValue(true);
    bootsim::ClearJournal();

    ClickStart();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const std::vector<std::string> start = CallNames({"Quilo16WriteSglModPar", "Quilo16StartHistogramRun"});
    const std::vector<std::string> expected = {
        "Quilo16WriteSglModPar(\"SYNCH_WAIT\", 1, 0)", "Quilo16WriteSglModPar(\"IN_SYNCH\", 1, 0)",
        "Quilo16WriteSglModPar(\"HOST_RT_PRESET\", 1092616192, 0)", "Quilo16StartHistogramRun(2, 1)"};
    EXPECT_EQ(start, expected);
    EXPECT_EQ(RunStatusText(), "Run in progress");
    EXPECT_TRUE(window->RunInProgress());
    EXPECT_EQ(window->DAQRunTimer->Interval(), 1000);
    EXPECT_FALSE(window->StartRun->isEnabled());
    EXPECT_FALSE(window->RunTypeCombo->isEnabled());
    EXPECT_FALSE(window->BootQuilo16Modules->isEnabled());
    const Quilo16_Globals& g = G();
    EXPECT_EQ(g.HistogramDataFiles[0], McaFolder + "/Data0007_mod00.mca");
    EXPECT_EQ(g.HistogramDataFiles[1], McaFolder + "/Data0007_mod01.mca");
    EXPECT_EQ(g.RunSettingsFileName, McaFolder + "/Data0007.set");

    // A tick within the preset time: the countdown and module 0's statistics.
    TickAt(4.0);
    EXPECT_TRUE(window->RunInProgress());
    EXPECT_DOUBLE_EQ(window->PresetRunTimeEdit->Value(), 6.0);
    EXPECT_EQ(window->RealTimeTextBox->Text(), "4.000");
    const double icr = qc::Val(window->ICRGrid->TextMatrix(1, 1));
    EXPECT_NEAR(icr, 3000, 300) << window->ICRGrid->TextMatrix(1, 1).toStdString();
    EXPECT_GT(qc::Val(window->ProcessedEventsTextBox->Text()), 10000);
    EXPECT_EQ(window->ProcessedEventsTextBox->Text().left(1), " ") << "the number-to-text form";
    EXPECT_FALSE(Exists(g.HistogramDataFiles[0]));

    TickAt(9.5);
    EXPECT_TRUE(window->RunInProgress());
    TickAt(10.0);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_FALSE(window->DAQRunTimer->Enabled());
    for (const std::string& file : {g.HistogramDataFiles[0], g.HistogramDataFiles[1], g.RunSettingsFileName})
        EXPECT_TRUE(Exists(file)) << file;
    EXPECT_EQ(bootsim::Calls("Quilo16SaveExternalFIFODataToFile"), 0);

    // The saved histogram holds the run's counts.
    std::vector<uint32_t> histogram(32768, 0);
    ASSERT_EQ(qd::Quilo16ReadHistogramFromFile(g.HistogramDataFiles[1].c_str(), histogram.data(), 32768, 0, 0), 0)
        << qd::Quilo16ReadMSGFile();
    uint64_t counts = 0;
    for (uint32_t c : histogram)
        counts += c;
    EXPECT_GT(counts, 10000u);

    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::ReadMCAHistogramsForm));
    EXPECT_EQ(RunStatusText(), "No run in progress");
    EXPECT_TRUE(window->StartRun->isEnabled());
    EXPECT_TRUE(window->RunTypeCombo->isEnabled());
    EXPECT_TRUE(window->BootQuilo16Modules->isEnabled());
    EXPECT_DOUBLE_EQ(window->PresetRunTimeEdit->Value(), 10.0) << "the setting again";
    EXPECT_EQ(g.RunNumber, 8);
    EXPECT_DOUBLE_EQ(window->RunNumEdit->Value(), 8.0);
    EXPECT_EQ(window->RealTimeTextBox->Text(), "10.000");

    // The next run takes the next number and keeps the last run's files.
    ClickStart();
    EXPECT_EQ(g.HistogramDataFiles[0], McaFolder + "/Data0008_mod00.mca");
    ClickStop();
    EXPECT_TRUE(Exists(McaFolder + "/Data0007_mod00.mca"));
    EXPECT_TRUE(Exists(McaFolder + "/Data0008_mod00.mca"));
}

TEST_F(RunControlTest, ListModeRunCountsFifoFillsDrainsEveryEventAndOpensTheListModeView)
{
    OpenBooted(2);
    Settings(1, 100.0, 3);
    Quilo16_Globals& g = G();
    for (int k = 0; k < 2; ++k)
        g.ModuleEventCounts[k] = 99;
    bootsim::ClearJournal();

    ClickStart();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(bootsim::Journal("Quilo16StartListModeRun").at(0).args, "2, 256, 1");
    EXPECT_EQ(window->DAQRunTimer->Interval(), 1);
    EXPECT_EQ(g.ListModeDataFiles[1], ListFolder + "/Data0007_mod01.bin");
    EXPECT_EQ(g.HistogramDataFiles[1], ListFolder + "/Data0007_mod01.mca");
    EXPECT_EQ(g.RunSettingsFileName, ListFolder + "/Data0007.set");

    // Ticks every 20 ms: the countdown falls from 3 while the run goes on; the run ends at the tick
    // that brings it to 0, and the edit shows the setting again.
    std::vector<double> countdowns;
    int ticks = 0;
    while (window->RunInProgress() && ticks < 500) {
        ++ticks;
        TickAt(QLIB(QuiloSimNow)() + 0.02);
        if (window->RunInProgress())
            countdowns.push_back(window->NumberOfFIFOFillsEdit->Value());
    }
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_FALSE(window->RunInProgress());
    ASSERT_GE(countdowns.size(), 3u);
    EXPECT_DOUBLE_EQ(countdowns.front(), 3.0);
    EXPECT_TRUE(std::is_sorted(countdowns.rbegin(), countdowns.rend())) << "it never rises";
    EXPECT_GT(countdowns.back(), 0.0);
    EXPECT_LT(countdowns.back(), 3.0);
    EXPECT_GE(std::lround(g.FIFOWordsSaved[0] / 131072.0), 3);
    EXPECT_LT(QLIB(QuiloSimNow)(), 5.0) << "ended by the fills, not the preset time";
    EXPECT_DOUBLE_EQ(window->NumberOfFIFOFillsEdit->Value(), 3.0) << "the setting again";

    // The drain: end-of-run saves until each module stopped, then one more each.
    EXPECT_EQ(bootsim::Calls("Quilo16EndRun"), 1);
    EXPECT_GE(CallsStartingWith("Quilo16SaveExternalFIFODataToFile", "\"" + g.ListModeDataFiles[0] + "\", ptr, 0, 1"),
              2)
        << "at least one drain round and the final save";
    for (int16_t k = 0; k < 2; ++k) {
        const std::string& file = g.ListModeDataFiles[k];
        ASSERT_TRUE(Exists(file)) << file;
        EXPECT_EQ(std::filesystem::file_size(file), 16 + 4 * static_cast<uint64_t>(g.FIFOWordsSaved[k]));
        // Every event the module processed is in its file.
        std::array<uint32_t, 24> events {};
        ASSERT_EQ(qd::Quilo16GetModuleEvents(file.c_str(), events.data()), 0);
        std::vector<uint32_t> stats(448, 0);
        ASSERT_EQ(qd::Quilo16ReadStatisticsFromModule(stats.data(), k), 0);
        EXPECT_EQ(events[0], static_cast<uint32_t>(qd::Quilo16ComputeProcessedEvents(stats.data(), k)));
        EXPECT_TRUE(Exists(g.HistogramDataFiles[k]));
        EXPECT_EQ(g.ModuleEventCounts[k], 0);
    }
    EXPECT_TRUE(Exists(g.RunSettingsFileName));
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::ReadListModeTracesForm));
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::ReadMCAHistogramsForm));
    EXPECT_DOUBLE_EQ(window->PresetRunTimeEdit->Value(), 100.0);
    EXPECT_EQ(g.RunNumber, 7) << "auto increment is off";
}

// The run's end by its limits: the FIFO-fill countdown reaching 0 or below, the preset time, or
// module 0 reporting its run as stopped.
struct ListModeEnd
{
    const char* name;
    double fills;
    double preset;
    double step; // seconds between ticks
    int expectedTicks; // the tick that ends the run
};
void PrintTo(const ListModeEnd& c, std::ostream* os) { *os << c.name; }

class ListModeEndTest : public RunWindowTest, public ::testing::WithParamInterface<ListModeEnd>
{ };

TEST_P(ListModeEndTest, EndsAtTheTickItsLimitIsReached)
{
    const ListModeEnd& c = GetParam();
    OpenBooted(1);
    Settings(1, c.preset, c.fills);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
    EXPECT_EQ(TickUntilEnd(c.step, 100), c.expectedTicks);
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_TRUE(Exists(G().ListModeDataFiles[0]));
}

INSTANTIATE_TEST_SUITE_P(Limits, ListModeEndTest,
                         ::testing::Values(
                             // No fills to wait for: the first tick ends the run.
                             ListModeEnd {"ZeroFills", 0, 100, 0.01, 1},
                             // A countdown that starts below 0 never passes exactly 0.
                             ListModeEnd {"NegativeFills", -2, 100, 0.01, 1},
                             // The module ends its run at its preset time (0.25 s).
                             ListModeEnd {"PresetTime", 100000, 0.25, 0.1, 3}),
                         [](const ::testing::TestParamInfo<ListModeEnd>& info) { return info.param.name; });

TEST_F(RunControlTest, StopDuringAnMcaRunSavesWithoutDrainingAndOpensTheMcaView)
{
    OpenBooted(2);
    Settings(0, 100.0);
    ClickStart();
    TickAt(2.0);
    bootsim::ClearJournal();
    ClickStop();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_FALSE(window->DAQRunTimer->Enabled());
    EXPECT_EQ(bootsim::Journal("Quilo16EndRun").at(0).args, "2");
    EXPECT_EQ(bootsim::Calls("Quilo16SaveExternalFIFODataToFile"), 0);
    EXPECT_EQ(bootsim::Calls("Quilo16SaveHistogramToFile"), 2);
    EXPECT_EQ(bootsim::Calls("Quilo16SaveDSPParametersToFile"), 1);
    EXPECT_TRUE(Exists(G().HistogramDataFiles[1]));
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::ReadMCAHistogramsForm));
    EXPECT_EQ(RunStatusText(), "No run in progress");
}

// The end of an MCA run opens the MCA view without bringing it to the front: opened for the first
// time it goes behind the active child window, which keeps the activation, and the focus stays
// where the operator had it; with no child window open, none becomes active.
TEST_F(RunControlTest, McaViewOpenedAtTheRunsEndStaysBehindTheActiveWindow)
{
    struct FrontCase
    {
        const char* name;
        const char* front; // the child window active at the run's end; null: none
        bool viewAlreadyOpen;
    };
    const FrontCase cases[] = {
        {"NoChildWindow", nullptr, false},
        {"ParameterFormInFront", formnames::DAQParametersSetup, false},
        {"LogWindowInFrontOfTheOpenView", formnames::Quilo16MsgLogFile, true},
    };
    qtest::AnswerQuestions(true); // every case runs run 7 again
    for (const FrontCase& c : cases) {
        SCOPED_TRACE(c.name);
        OpenBooted(1);
        if (c.viewAlreadyOpen)
            window->ShowMCASpectrumButton_Click();
        if (c.front && std::string(c.front) == formnames::DAQParametersSetup)
            window->SetDAQParameters_Click();
        else if (c.front)
            window->LoadLogFile_Click();
        QMdiArea* area = window->ClientArea;
        QMdiSubWindow* front =
            c.front ? qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(qc::Forms::Find(c.front))) : nullptr;
        ASSERT_EQ(area->activeSubWindow(), front);
        Settings(0, 2.0);
        ClickStart();
        QWidget* focus = QApplication::focusWidget();
        TickAt(2.0);
        ASSERT_FALSE(window->RunInProgress());
        ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        qtest::Pump();

        QWidget* view = qc::Forms::WindowOf(qc::Forms::Find(formnames::ReadMCAHistogramsForm));
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(view->isVisible());
        EXPECT_EQ(view->frameGeometry().size(), QSize(qc::TwipsToPixels(11565), qc::TwipsToPixels(11235)));
        EXPECT_EQ(area->activeSubWindow(), front);
        const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
        ASSERT_FALSE(stack.isEmpty());
        if (front) {
            EXPECT_EQ(stack.last(), front);
            EXPECT_EQ(stack.indexOf(static_cast<QMdiSubWindow*>(view)), stack.size() - 2);
        }
        EXPECT_EQ(QApplication::focusWidget(), focus);
        TearDown();
        SetUp();
    }
}

TEST_F(RunControlTest, StopDuringAListModeRunDrainsTheFifosBeforeSaving)
{
    OpenBooted(2);
    Settings(1, 100.0, 1000);
    ClickStart();
    TickAt(0.05);
    TickAt(0.10);
    const double savedBeforeStop = G().FIFOWordsSaved[0];
    QLIB(QuiloSimSetClock)(0.15);
    bootsim::ClearJournal();
    ClickStop();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(bootsim::Calls("Quilo16EndRun"), 1);
    EXPECT_GE(CallsStartingWith("Quilo16SaveExternalFIFODataToFile", "\"" + G().ListModeDataFiles[1] + "\""), 2);
    EXPECT_GT(G().FIFOWordsSaved[0], savedBeforeStop) << "the data since the last tick";
    EXPECT_TRUE(Exists(G().HistogramDataFiles[1]));
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::ReadListModeTracesForm));
}

// Stop while no run is in progress only stops the timer: no run is ended and the last run's files
// are not written again (before the first run, and after one).
TEST_F(RunControlTest, StopWhileIdleEndsNothingAndKeepsTheLastRunsFiles)
{
    OpenBooted(1);
    Settings(0, 1.0);
    ASSERT_TRUE(window->DAQRunTimer->Enabled()) << "enabled with interval 0 before the first run";
    bootsim::ClearJournal(); // the preset time went to module 0
    ClickStop();
    EXPECT_FALSE(window->DAQRunTimer->Enabled());
    EXPECT_TRUE(bootsim::Journal().empty()) << "no library call at all";

    ClickStart();
    TickAt(1.0);
    ASSERT_FALSE(window->RunInProgress());
    const std::string file = G().HistogramDataFiles[0];
    ASSERT_TRUE(Exists(file));
    std::filesystem::remove(file);
    bootsim::ClearJournal();
    ClickStop();
    EXPECT_TRUE(bootsim::Journal().empty());
    EXPECT_FALSE(Exists(file));
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

// The run keeps the type taken at Start: the run type list is disabled and a change by code does
// not switch an MCA run to list-mode ticks.
TEST_F(RunControlTest, RunTypeStaysTheRunsTypeWhileTheRunLasts)
{
    OpenBooted(1);
    Settings(0, 5.0);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress());
    window->RunTypeCombo->SetListIndex(1);
    EXPECT_EQ(G().RunType, 769);
    TickAt(1.0);
    EXPECT_EQ(bootsim::Calls("Quilo16SaveExternalFIFODataToFile"), 0);
    EXPECT_GE(bootsim::Calls("Quilo16ReadStatisticsFromModule"), 1);
    TickAt(5.0);
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_TRUE(Exists(McaFolder + "/Data0007_mod00.mca"));
    // Idle again: the list takes its choice at once.
    window->RunTypeCombo->SetListIndex(0);
    window->RunTypeCombo->SetListIndex(1);
    EXPECT_EQ(G().RunType, 256);
    EXPECT_DOUBLE_EQ(window->PollingIntervalEdit->Value(), 0.001);
}

TEST_F(RunControlTest, ResumeStartsBothRunKindsInResumeMode)
{
    OpenBooted(1);
    window->ResumeRunCheck->SetValue(true);
    EXPECT_TRUE(G().ResumeRun);
    for (int item : {0, 1}) {
        Settings(item, 100.0);
        ClickStart();
        ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
        ClickStop();
    }
    const std::vector<std::string> starts = CallNames({"Quilo16StartHistogramRun", "Quilo16StartListModeRun"});
    const std::vector<std::string> expected = {"Quilo16StartHistogramRun(1, 0)", "Quilo16StartListModeRun(1, 256, 0)"};
    EXPECT_EQ(starts, expected);
}

} // namespace
