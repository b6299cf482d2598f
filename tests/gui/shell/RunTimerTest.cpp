// The run timer with real timer events: it never fires with an interval below 1 ms, whatever run
// type and polling interval Start finds, and a message box inside a tick lets no further tick run.
#include "RunTestSupport.h"
#include "shell/RunTimer.h"

#include <MsgBox.h>

#include <QElapsedTimer>
#include <QTest>
#include <QThread>

#include <algorithm>

namespace {

using RunTimerTest = RunWindowTest;

struct IntervalCase
{
    const char* name;
    int runTypeItem; // -1: no item chosen, the run type and interval as the settings gave them
    int16_t runType;
    double pollingInterval; // seconds
    int expectedMs;
    const char* startCall;
};
void PrintTo(const IntervalCase& c, std::ostream* os) { *os << c.name; }

class RunTimerIntervalTest : public RunWindowTest, public ::testing::WithParamInterface<IntervalCase>
{ };

TEST_P(RunTimerIntervalTest, FiresAtLeastOnceAMillisecondApartAndPollsTheRun)
{
    const IntervalCase& c = GetParam();
    OpenBooted(1);
    Settings(0, 100.0, 1000);
    if (c.runTypeItem < 0) {
        window->RunTypeCombo->SetListIndex(-1);
        G().RunType = c.runType;
        G().RunPollingInterval = c.pollingInterval;
    } else {
        window->RunTypeCombo->SetListIndex(c.runTypeItem);
    }
    ClickStart();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_TRUE(window->RunInProgress());
    EXPECT_EQ(window->DAQRunTimer->Interval(), c.expectedMs);
    EXPECT_EQ(bootsim::Journal(c.startCall).size(), 1u);
    if (c.expectedMs == 1) {
        // Real ticks: each saves the FIFO.
        QElapsedTimer waited;
        waited.start();
        while (bootsim::Calls("Quilo16SaveExternalFIFODataToFile") < 3 && waited.elapsed() < 5000)
            QTest::qWait(5);
        EXPECT_GE(bootsim::Calls("Quilo16SaveExternalFIFODataToFile"), 3);
    }
    ClickStop();
}

INSTANTIATE_TEST_SUITE_P(
    Intervals, RunTimerIntervalTest,
    ::testing::Values(IntervalCase {"Mca", 0, 0, 0, 1000, "Quilo16StartHistogramRun"},
                      IntervalCase {"ListMode", 1, 0, 0, 1, "Quilo16StartListModeRun"},
                      // A settings file's polling interval of 0 would never fire.
                      IntervalCase {"IntervalZero", -1, 256, 0, 1, "Quilo16StartListModeRun"},
                      IntervalCase {"BelowAMillisecond", -1, 256, 0.0004, 1, "Quilo16StartListModeRun"},
                      IntervalCase {"NegativeInterval", -1, 256, -5, 1, "Quilo16StartListModeRun"},
                      IntervalCase {"McaTypeFromSettings", -1, 769, 2.5, 2500, "Quilo16StartHistogramRun"}),
    [](const ::testing::TestParamInfo<IntervalCase>& info) { return info.param.name; });

// Run type 0 (no item chosen and none in the settings file) starts a list-mode run of type 0.
TEST_F(RunTimerTest, RunTypeZeroGoesToTheLibraryUnchanged)
{
    OpenBooted(1);
    Settings(0, 100.0);
    window->RunTypeCombo->SetListIndex(-1);
    G().RunType = 0;
    ClickStart();
    EXPECT_EQ(bootsim::Journal("Quilo16StartListModeRun").at(0).args, "1, 0, 1");
    // This library knows no run type 0 and refuses it.
    EXPECT_EQ(qtest::BoxesText(), "[Error] Quilo16StartListModeRun (NEW_RUN) failed. Please check the log file\n");
    EXPECT_FALSE(window->RunInProgress());
}

// A box shown inside a tick, by a presenter that keeps pumping events as a modal box does: while it
// is open no further tick runs, so boxes never stack.
TEST_F(RunTimerTest, NoTickRunsWhileATicksMessageBoxIsOpen)
{
    OpenBooted(1);
    Settings(0, 100.0);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress());
    window->DAQRunTimer->SetInterval(1); // the MCA run's polling made fast for the test

    int open = 0, deepest = 0, boxes = 0;
    int pollsWhileOpen = 0;
    qc::SetMessageBoxPresenter([&](const QString&, const QString&) {
        ++boxes;
        deepest = std::max(deepest, ++open);
        const int before = bootsim::Calls("Quilo16CheckRunStatus");
        QElapsedTimer shown;
        shown.start();
        while (shown.elapsed() < 40) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            QThread::msleep(1);
        }
        pollsWhileOpen += bootsim::Calls("Quilo16CheckRunStatus") - before;
        --open;
    });
    QLIB(QuiloSimInjectFault)("Quilo16ReadStatisticsFromModule", -1, -1, nullptr, 3, 0);

    QElapsedTimer waited;
    waited.start();
    while (boxes < 3 && waited.elapsed() < 5000)
        QTest::qWait(5);
    const int pollsAfter = bootsim::Calls("Quilo16CheckRunStatus");
    QTest::qWait(20);
    qtest::InstallMessageBoxCapture();

    EXPECT_EQ(boxes, 3);
    EXPECT_EQ(deepest, 1) << "boxes never stack";
    EXPECT_EQ(pollsWhileOpen, 0) << "no tick ran behind an open box";
    EXPECT_GT(bootsim::Calls("Quilo16CheckRunStatus"), pollsAfter) << "the ticks go on once the boxes are closed";
    EXPECT_TRUE(window->RunInProgress());
    ClickStop();
}

// The timer alone: a tick that lets events run is not entered again, and a disabled timer is still.
TEST(RunTimerTicks, FiresWithAnIntervalAndNeverReentersItself)
{
    RunTimer timer;
    int ticks = 0;
    int depth = 0;
    int deepest = 0;
    QObject::connect(&timer, &RunTimer::Timer, [&] {
        ++ticks;
        ++depth;
        deepest = std::max(deepest, depth);
        if (ticks == 1)
            QTest::qWait(20); // a modal box inside a tick lets events run
        --depth;
    });
    timer.SetInterval(1);
    // Wait for the second tick (on a loaded machine the first ones can come late), then a little more.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ticks >= 2; }, 10000)) << "no second tick in 10 s";
    QTest::qWait(20);
    timer.SetEnabled(false);
    const int seen = ticks;
    EXPECT_GE(seen, 2);
    EXPECT_EQ(deepest, 1);
    QTest::qWait(20);
    EXPECT_EQ(ticks, seen); // disabled: no more ticks
}

} // namespace
