// The baseline view on a booted crate: its load, Refresh (acquire, single channel, ticked
// channels), the failure messages and what they leave, the X ranges of its Autoscale buttons,
// Close and reopening, the module limit and the histogram button.
#include "BaselineTestSupport.h"
#include "shell/FormNames.h"

#include "diagnostics/BaselineHistogram.h"

#include <ComboBox.h>
#include <TabControl.h>
#include <TextBox.h>
#include <Twips.h>

#include <QLabel>
#include <QMdiSubWindow>

#include <algorithm>
#include <cstdlib>
#include <set>

namespace {

// Opening the view must leave the library journal empty and raise no message box. The rest checks
// the state right after load: tab, tool lists, cursors, axes, channel boxes and spin limits.
TEST_F(BaselineViewTest, LoadSetsUpToolsAndAxesWithoutCallingTheLibrary)
{
    AcquireBaselinesForm& v = View();
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    EXPECT_EQ(v.windowTitle(), "Acquire Baselines");
    EXPECT_EQ(v.SSTab1->Tab(), 0);
    EXPECT_EQ(v.SSTab1->TabCaption(0), "Baselines - single channel");
    EXPECT_EQ(v.SSTab1->TabCaption(1), "Baselines- 16 channels");

    // Zoom, Snap Float, Linear; zoom tracking, cursors hidden, empty read-outs.
    EXPECT_EQ(v.Tools->ZoomCombo->ListIndex(), 0);
    // XCombo starts on entry 1, while ZoomCombo and YScalingCombo start on entry 0.
    EXPECT_EQ(v.Tools->XCombo->ListIndex(), 1);
    // ASSERT ends the test here if the Y scaling list is missing, so the dereference on the next
    // line cannot run on null.
    ASSERT_NE(v.Tools->YScalingCombo, nullptr);
    EXPECT_EQ(v.Tools->YScalingCombo->ListIndex(), 0);
    qc::Graph& g = *v.BaselinesGraph;
    EXPECT_EQ(g.TrackMode(), qc::TrackZoomRect);
    // Cursors are numbered from 1, so both cursors 1 and 2 are checked.
    for (int c = 1; c <= 2; ++c) {
        EXPECT_FALSE(g.Cursors(c).Visible()) << c;
        EXPECT_EQ(g.Cursors(c).SnapMode(), qc::SnapFloating) << c;
    }
    // Axis 2 is the Y axis, and it must start on a linear scale.
    EXPECT_FALSE(g.Axes(2).Log());
    for (qc::TextBox* box : {v.Tools->XPosVal, v.Tools->YPosVal, v.Tools->dXVal, v.Tools->dYVal})
        EXPECT_TRUE(box->Text().isEmpty()) << box->objectName().toStdString();

    // Captions, auto-scaling Y axes, group X ranges 0..3639, no data anywhere.
    std::vector<qc::Graph*> all = {&g};
    // The single-channel graph and the four group graphs share captions, Y auto-scaling and
    // emptiness, so one loop checks all five.
    all.insert(all.end(), v.Channels->graphs.begin(), v.Channels->graphs.end());
    for (qc::Graph* graph : all) {
        SCOPED_TRACE(graph->objectName().toStdString());
        EXPECT_EQ(graph->Axes(1).Caption(), "Time (ms)");
        EXPECT_EQ(graph->Axes(2).Caption(), "Baseline Amplitude");
        EXPECT_TRUE(graph->Axes(2).AutoScale());
        // Plots are numbered 1..PlotCount, like axes and cursors.
        for (int p = 1; p <= graph->PlotCount(); ++p)
            EXPECT_EQ(graph->Plots(p).PointCount(), 0);
    }
    // graphs[g] holds channels 4g..4g+3, so graphs[0] holds 0..3 and graphs[3] holds 12..15.
    EXPECT_EQ(v.Channels->graphs[0]->objectName(), "BaselinesChs0To3");
    EXPECT_EQ(v.Channels->graphs[3]->objectName(), "BaselinesChs12To15");
    for (qc::Graph* graph : v.Channels->graphs)
        EXPECT_EQ(XRange(*graph), Range(0, 3639)) << graph->objectName().toStdString();
    // All 16 boxes start ticked, and a ticked channel's plot is visible.
    for (int k = 0; k < 16; ++k) {
        EXPECT_TRUE(v.Channels->Ticked(k)) << k;
        EXPECT_TRUE(v.Channels->PlotOf(k).Visible()) << k;
    }

    EXPECT_EQ(v.BaselinesModNumEdit->Value(), 0);
    // The limit is the module count minus one, so the two-module crate gives 1.
    EXPECT_EQ(v.BaselinesModNumEdit->Maximum(), 1); // two modules
    EXPECT_EQ(v.SglChBaselinesChanNumEdit->Value(), 0);
    EXPECT_EQ(v.SglChBaselinesChanNumEdit->Maximum(), 15);
}

// ---- Refresh: which channels are read, where they go and how they are drawn

struct RefreshCase
{
    // Printed by PrintTo and used as the instance name, so each case needs a distinct name.
    const char* name;
    int module;
    // The channel for the single-channel page, which Refresh reads before any ticked channel.
    int single;
    // Ticked channels, in the order the test expects Refresh to read them.
    std::vector<int> ticked;
    // Makes a failing parameter print as its name rather than as raw bytes.
    friend void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }
};

class BaselineRefreshTest : public BaselineViewTest, public ::testing::WithParamInterface<RefreshCase>
{ };

// Each case sets the module, the single channel and the ticks. One Refresh must then issue exactly
// one acquire and read the single channel followed by the ticked ones. Every buffer and plot is
// compared with what the library returns for that module and channel.
TEST_P(BaselineRefreshTest, ReadsSingleThenTickedChannelsAndDrawsThemAgainstTheIndex)
{
    const RefreshCase& c = GetParam();
    AcquireBaselinesForm& v = View();
    SetTicked(c.ticked);
    v.BaselinesModNumEdit->SetValue(c.module);
    v.SglChBaselinesChanNumEdit->SetValue(c.single);
    // Ranges that only a new plot puts back to 0..3639.
    v.BaselinesGraph->Axes(1).SetMinMax(5, 50);
    // The group graphs get 5..50 as well, so a group that received no new plot can be seen to keep
    // its range.
    for (qc::Graph* graph : v.Channels->graphs)
        graph->Axes(1).SetMinMax(5, 50);
    // Only the calls made by the Refresh below stay in the journal.
    psim::ClearJournal();

    qtest::Click(v.GetBaselines);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    // The acquire's recorded argument text is just the module number.
    const std::vector<psim::Call> acquires = psim::Journal("Quilo16AcquireBaselines");
    ASSERT_EQ(acquires.size(), 1u);
    EXPECT_EQ(acquires[0].args, std::to_string(c.module));
    std::vector<int> expectedReads = {c.single};
    expectedReads.insert(expectedReads.end(), c.ticked.begin(), c.ticked.end());
    // In SingleAlsoTicked the single channel is 14 and the ticks are {3, 14}, so the reads are
    // {14, 3, 14}: channel 14 is read twice.
    EXPECT_EQ(ReadChannels(c.module), expectedReads);

    const LibraryRead single = ReadFromLibrary(c.module, c.single);
    EXPECT_EQ(Values(Baselines().SglChBaselines), single.baselines);
    ExpectDrawnAgainstIndex(v.BaselinesGraph->Plots(1), single.baselines);
    // A new plot resets X to the index span even though 5..50 was set before the click.
    EXPECT_EQ(XRange(*v.BaselinesGraph), Range(0, 3639));

    const std::set<int> ticked(c.ticked.begin(), c.ticked.end());
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("channel " + std::to_string(k));
        // A ticked channel's buffer and plot match its own library read. An unticked channel's
        // buffer stays all zeros and its plot stays empty.
        if (ticked.count(k)) {
            const LibraryRead own = ReadFromLibrary(c.module, k);
            EXPECT_EQ(Values(Baselines().BaselinesCh(k)), own.baselines);
            ExpectDrawnAgainstIndex(v.Channels->PlotOf(k), own.baselines);
        } else {
            EXPECT_EQ(Values(Baselines().BaselinesCh(k)), Zeros());
            EXPECT_EQ(v.Channels->PlotOf(k).PointCount(), 0);
        }
    }
    for (int group = 0; group < 4; ++group) {
        // A group counts as drawn when some ticked k has k/4 equal to it. OnlyTheLastGroup ticks
        // 12 and 15, so group 3 goes back to 0..3639 and groups 0..2 keep 5..50.
        const bool drawn = std::any_of(ticked.begin(), ticked.end(), [&](int k) { return k / 4 == group; });
        EXPECT_EQ(XRange(*v.Channels->graphs[group]), drawn ? Range(0, 3639) : Range(5, 50)) << group;
    }

    // One time-stamp array: that of the channel read last.
    const int last = c.ticked.empty() ? c.single : c.ticked.back();
    // NoneTicked takes the stamps of single channel 7; SomeTickedOtherModule takes those of
    // channel 13, its last tick.
    EXPECT_EQ(Values(Baselines().BaselineTimeStamps), ReadFromLibrary(c.module, last).timeStamps);
}

// The lambda turns each case's name into the instance suffix, so names may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaselineRefreshTest,
    ::testing::Values(RefreshCase {"AllTicked", 0, 0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
                      RefreshCase {"NoneTicked", 1, 7, {}}, RefreshCase {"SomeTickedOtherModule", 1, 9, {2, 6, 7, 13}},
                      RefreshCase {"SingleAlsoTicked", 0, 14, {3, 14}},
                      RefreshCase {"OnlyTheLastGroup", 0, 15, {12, 15}}),
    [](const ::testing::TestParamInfo<RefreshCase>& info) { return std::string(info.param.name); });

TEST_F(BaselineViewTest, ChannelsDifferAndAFreshAcquireGivesNewBaselines)
{
    // Without this the buffer comparisons above could not tell channels or refreshes apart.
    AcquireBaselinesForm& v = View();
    qtest::Click(v.GetBaselines);
    const std::vector<double> first = Values(Baselines().BaselinesCh(3));
    // Channels 3 and 4 of the same Refresh must hold different values.
    EXPECT_NE(first, Values(Baselines().BaselinesCh(4)));
    qtest::Click(v.GetBaselines);
    // A second acquire must change channel 3's values.
    EXPECT_NE(first, Values(Baselines().BaselinesCh(3)));
}

TEST_F(BaselineViewTest, AnUntickedChannelKeepsItsEarlierPlotAndBuffer)
{
    AcquireBaselinesForm& v = View();
    qtest::Click(v.GetBaselines);
    const std::vector<double> earlier = Values(Baselines().BaselinesCh(6));

    // Unticking hides the plot at once, before any Refresh.
    v.Channels->boxes[6]->SetValue(false);
    EXPECT_FALSE(v.Channels->PlotOf(6).Visible());
    psim::ClearJournal();
    qtest::Click(v.GetBaselines);
    // The default single channel 0 is read first, then the ticked channels 0..15 with 6 left out.
    std::vector<int> reads = {0, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(ReadChannels(0), reads);
    EXPECT_EQ(Values(Baselines().BaselinesCh(6)), earlier);

    v.Channels->boxes[6]->SetValue(true);
    EXPECT_TRUE(v.Channels->PlotOf(6).Visible());
    // Ticking again shows the plot drawn from the earlier buffer, with no new read.
    ExpectDrawnAgainstIndex(v.Channels->PlotOf(6), earlier);
    // Channel 7 was read again and channel 6 was not, so their buffers must now differ.
    EXPECT_NE(Values(Baselines().BaselinesCh(7)), Values(Baselines().BaselinesCh(6)));
}

// ---- Failures: the message, and what was read and drawn before it stays

struct FailureCase
{
    const char* name;
    // The library function the fault is armed on.
    const char* function;
    int faultChannel; // -1: any
    int single;
    std::vector<int> ticked;
    // The exact text the error box must show, spacing included.
    const char* message;
    std::vector<int> reads; // channels read in the failing Refresh (the failing one included)
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
};

class BaselineFailureTest : public BaselineViewTest, public ::testing::WithParamInterface<FailureCase>
{ };

// A first Refresh on module 1 leaves earlier data. A second Refresh, with the fault armed, must
// show one error box. Everything read before the failing call is redrawn, and everything after it
// keeps the earlier data.
TEST_P(BaselineFailureTest, ShowsTheMessageAndStopsWithEarlierDataKept)
{
    const FailureCase& c = GetParam();
    AcquireBaselinesForm& v = View();
    SetTicked(c.ticked);
    v.BaselinesModNumEdit->SetValue(1);
    v.SglChBaselinesChanNumEdit->SetValue(c.single);
    qtest::Click(v.GetBaselines); // the earlier data
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // Holds the buffers and plots as they were before the failing Refresh.
    const ViewSnapshot before = Snapshot();

    psim::ClearJournal();
    // Armed only after the first Refresh, so that one succeeds.
    psim::InjectFault(c.function, 1, c.faultChannel, nullptr);
    qtest::Click(v.GetBaselines);

    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), c.message);
    EXPECT_EQ(ReadChannels(1), c.reads);

    // A channel counts as redrawn when it was read before the failing read.
    const std::vector<int> done(c.reads.begin(), c.reads.empty() ? c.reads.end() : c.reads.end() - 1);
    // The single channel is always read first, so any completed read means it was redrawn.
    const bool singleDone = !done.empty();
    // Skips the single channel at the front of done. For SingleChannel, reads {2} leave done empty
    // and no ticked channel counts as redrawn.
    const std::set<int> tickedDone(done.begin() + (singleDone ? 1 : 0), done.end());

    const ViewSnapshot after = Snapshot();
    if (singleDone) {
        EXPECT_EQ(after.single, ReadFromLibrary(1, c.single).baselines);
        // Each acquire yields new values, so a redrawn buffer must differ from the snapshot.
        EXPECT_NE(after.single, before.single);
    } else {
        EXPECT_EQ(after.single, before.single);
        EXPECT_EQ(after.singlePlot, before.singlePlot);
    }
    for (int k = 0; k < 16; ++k) {
        SCOPED_TRACE("channel " + std::to_string(k));
        if (tickedDone.count(k)) {
            EXPECT_EQ(after.channels[k], ReadFromLibrary(1, k).baselines);
            EXPECT_NE(after.channels[k], before.channels[k]);
        } else {
            EXPECT_EQ(after.channels[k], before.channels[k]);
        }
        // A ticked channel's plot shows its buffer whether or not it was redrawn, and an unticked
        // channel's plot stays empty.
        if (std::count(c.ticked.begin(), c.ticked.end(), k))
            EXPECT_EQ(after.plots[k], after.channels[k]);
        else
            EXPECT_TRUE(after.plots[k].empty());
    }
}

// Acquire fails before any read. SingleChannel fails on its first read. TickedChannel5 fails after
// single 9 and ticks 0..4. TickedChannel12 fails after single 0 and tick 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaselineFailureTest,
    ::testing::Values(
        FailureCase {"Acquire",
                     "Quilo16AcquireBaselines",
                     -1,
                     3,
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                     "Quilo16AcquireBaselines  in module #  1 returned unsuccessfully. Please check the log file",
                     {}},
        FailureCase {"SingleChannel",
                     "Quilo16ReadSglChanBaselines",
                     2,
                     2,
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                     "Quilo16ReadSglChanBaselines  in module #  1  channel #  2 returned unsuccessfully. Please check "
                     "the log file",
                     {2}},
        FailureCase {"TickedChannel5",
                     "Quilo16ReadSglChanBaselines",
                     5,
                     9,
                     {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
                     "Quilo16ReadSglChanBaselines  in module #  1  channel #  5 returned unsuccessfully. Please check "
                     "the log file",
                     {9, 0, 1, 2, 3, 4, 5}},
        FailureCase {"TickedChannel12",
                     "Quilo16ReadSglChanBaselines",
                     12,
                     0,
                     {1, 12, 15},
                     "Quilo16ReadSglChanBaselines  in module #  1  channel #  12 returned unsuccessfully. Please check "
                     "the log file",
                     {0, 1, 12}}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(BaselineViewTest, ARefreshAfterAFailureWorksAgain)
{
    AcquireBaselinesForm& v = View();
    // Unlike the parameterised cases, this fault is armed before any Refresh, so the very first
    // click fails.
    psim::InjectFault("Quilo16AcquireBaselines", -1, -1, nullptr);
    qtest::Click(v.GetBaselines);
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    qtest::ClearBoxes();
    // The failure must leave the Refresh button usable.
    EXPECT_TRUE(v.GetBaselines->isEnabled());
    qtest::Click(v.GetBaselines);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // With the defaults, the successful Refresh reads module 0, channel 0.
    EXPECT_EQ(Values(Baselines().SglChBaselines), ReadFromLibrary(0, 0).baselines);
}

TEST_F(BaselineViewTest, AModuleTheLibraryDoesNotHaveShowsTheAcquireMessage)
{
    AcquireBaselinesForm& v = View();
    window->TotalNumModulesEdit->SetValue(5); // the crate still has two modules
    // Module 3 is within the raised spin limit of 4, but the crate lacks it, so the acquire fails.
    v.BaselinesModNumEdit->SetValue(3);
    qtest::Click(v.GetBaselines);
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].text,
              "Quilo16AcquireBaselines  in module #  3 returned unsuccessfully. Please check the log file");
    // After a failed acquire no channel read follows, and the single plot stays empty.
    EXPECT_TRUE(psim::Journal("Quilo16ReadSglChanBaselines").empty());
    EXPECT_EQ(v.BaselinesGraph->Plots(1).PointCount(), 0);
}

// ---- Autoscale: fit, then X from 0 to the last time stamp of the last read

TEST_F(BaselineViewTest, AutoscaleButtonsSpanTheLastTimeStampOfTheChannelReadLast)
{
    AcquireBaselinesForm& v = View();
    // Reads go 11, then 1, then 6, so the stamps kept are channel 6's.
    SetTicked({1, 6});
    v.SglChBaselinesChanNumEdit->SetValue(11);
    qtest::Click(v.GetBaselines);
    const double last = ReadFromLibrary(0, 6).timeStamps.back();
    ASSERT_GT(last, 0);
    // The last entry of the stamp array, index 3639, holds that last stamp.
    EXPECT_EQ(Baselines().BaselineTimeStamps[3639], last);

    // A hand-set Y range forces Autoscale to refit Y from the single-channel data and switch
    // auto-scaling back on.
    v.BaselinesGraph->Axes(2).SetMinMax(-1, 1);
    qtest::Click(v.Tools->Autoscale);
    EXPECT_EQ(XRange(*v.BaselinesGraph), Range(0, last));
    const std::vector<double> single = Values(Baselines().SglChBaselines);
    EXPECT_EQ(YRange(*v.BaselinesGraph),
              Range(*std::min_element(single.begin(), single.end()), *std::max_element(single.begin(), single.end())));
    EXPECT_TRUE(v.BaselinesGraph->Axes(2).AutoScale());

    // The same stamp for every group, also for the groups without a new plot.
    for (int group = 0; group < 4; ++group) {
        // AutoScale_Click(group) is the group's Autoscale button. Every group takes the same
        // stamp, since only one stamp array is kept.
        v.Channels->AutoScale_Click(group);
        EXPECT_EQ(XRange(*v.Channels->graphs[group]), Range(0, last)) << group;
    }

    // The next Refresh gives the index span again.
    qtest::Click(v.GetBaselines);
    EXPECT_EQ(XRange(*v.BaselinesGraph), Range(0, 3639));
}

// Before any Refresh, only a non-empty X range and no message box are required. A later Refresh
// must still give the index span.
TEST_F(BaselineViewTest, AutoscaleBeforeTheFirstRefreshAsksForAnEmptyRangeAndGoesOn)
{
    AcquireBaselinesForm& v = View();
    qtest::Click(v.Tools->Autoscale);
    for (int group = 0; group < 4; ++group)
        v.Channels->AutoScale_Click(group);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const Range x = XRange(*v.BaselinesGraph);
    EXPECT_LT(x.first, x.second);
    qtest::Click(v.GetBaselines);
    EXPECT_EQ(XRange(*v.BaselinesGraph), Range(0, 3639));
}

// ---- Close, reopening, module limit, histogram button

TEST_F(BaselineViewTest, ReopenedViewStartsEmptyWhileTheBuffersKeepTheLastRefresh)
{
    AcquireBaselinesForm& v = View();
    v.BaselinesModNumEdit->SetValue(1);
    v.SglChBaselinesChanNumEdit->SetValue(4);
    // Unticking channel 2 shows that reopening ticks every box again.
    v.Channels->boxes[2]->SetValue(false);
    qtest::Click(v.GetBaselines);
    const std::vector<double> single = Values(Baselines().SglChBaselines);
    const std::vector<double> ch9 = Values(Baselines().BaselinesCh(9));

    qtest::Click(v.CloseAcquireBaselinesForm);
    // IsLoaded is checked only after Pump has run.
    qtest::Pump();
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::AcquireBaselinesForm));
    // Closing the form leaves the buffers untouched.
    EXPECT_EQ(Values(Baselines().SglChBaselines), single);

    // The reopened form starts with module 0, channel 0, every box ticked and every plot empty,
    // while the buffers still hold the last Refresh.
    AcquireBaselinesForm& again = Reopen();
    EXPECT_EQ(again.BaselinesModNumEdit->Value(), 0);
    EXPECT_EQ(again.SglChBaselinesChanNumEdit->Value(), 0);
    EXPECT_EQ(again.BaselinesGraph->Plots(1).PointCount(), 0);
    for (int k = 0; k < 16; ++k) {
        EXPECT_TRUE(again.Channels->Ticked(k)) << k;
        EXPECT_EQ(again.Channels->PlotOf(k).PointCount(), 0) << k;
    }
    EXPECT_EQ(Values(Baselines().SglChBaselines), single);
    EXPECT_EQ(Values(Baselines().BaselinesCh(9)), ch9);
}

TEST_F(BaselineViewTest, ModuleLimitFollowsTheModuleCountWhileTheViewIsOpen)
{
    AcquireBaselinesForm& v = View();
    // Counts 5, 24 and 1 must give limits 4, 23 and 0 while the view stays open.
    for (const int count : {5, 24, 1}) {
        window->TotalNumModulesEdit->SetValue(count);
        EXPECT_EQ(v.BaselinesModNumEdit->Maximum(), count - 1) << count;
    }

    // Reopened, the view takes the count of that moment.
    window->TotalNumModulesEdit->SetValue(7);
    qtest::Click(v.CloseAcquireBaselinesForm);
    qtest::Pump();
    // The count of 7 set before the close gives the reopened view a limit of 6.
    EXPECT_EQ(Reopen().BaselinesModNumEdit->Maximum(), 6);
}

// ---- Layout

TEST_F(BaselineViewTest, ControlsLieAtTheirDesignedPlacesOnTheirPages)
{
    AcquireBaselinesForm& v = View();
    struct Place
    {
        const char* name;
        int page; // -1: on the form itself
        // Designed left, top, width and height, in twips.
        QRect twips;
    };
    const Place places[] = {
        {"SSTab1", -1, {120, 240, 11175, 8655}},
        {"BaselinesGraph", 0, {240, 600, 10695, 6255}},
        {"ZoomCombo", 0, {240, 240, 1575, 315}},
        {"XCombo", 0, {1800, 240, 1575, 315}},
        {"YScalingCombo", 0, {9600, 240, 1335, 315}},
        {"XPosVal", 0, {435, 6840, 1095, 285}},
        {"YPosVal", 0, {435, 7200, 1095, 285}},
        {"dXVal", 0, {1875, 6840, 1095, 285}},
        {"dYVal", 0, {1875, 7200, 1095, 285}},
        {"Autoscale", 0, {4920, 7200, 1215, 495}},
        {"HistogramBaselinesButton", 0, {6600, 7200, 1455, 615}},
        {"SglChBaselinesChanNumEdit", 0, {9960, 7200, 735, 495}},
        {"BaselinesChs0To3", 1, {240, 600, 5175, 3375}},
        {"BaselinesChs4To7", 1, {5760, 600, 5175, 3375}},
        {"BaselinesChs8To11", 1, {240, 4680, 5175, 3375}},
        {"BaselinesChs12To15", 1, {5760, 4680, 5175, 3375}},
        {"AutoScaleChs0To3", 1, {3720, 120, 1455, 375}},
        {"AutoScaleChs4To7", 1, {9360, 120, 1455, 375}},
        {"AutoScaleChs8To11", 1, {3840, 4200, 1455, 375}},
        {"AutoScaleChs12To15", 1, {9360, 4200, 1455, 375}},
        {"BaselinesModNumEdit", -1, {2280, 9240, 735, 495}},
        {"GetBaselines", -1, {6120, 9240, 1935, 615}},
        {"CloseAcquireBaselinesForm", -1, {8880, 9240, 1455, 615}},
    };
    // A page's places count from below its tab row.
    const int pageTop = v.SSTab1->TabAreaHeight();
    for (const Place& p : places) {
        SCOPED_TRACE(p.name);
        // A page of -1 means the control sits on the form; any other value names a tab page.
        QWidget* parent = p.page < 0 ? static_cast<QWidget*>(&v) : v.SSTab1->Page(p.page);
        // Only direct children are searched, so a control nested inside another widget is not
        // found.
        auto* w = parent->findChild<QWidget*>(QString::fromLatin1(p.name), Qt::FindDirectChildrenOnly);
        ASSERT_NE(w, nullptr);
        // Converts the twips to pixels and shifts page controls down by the tab-row height.
        // ZoomCombo, at top 240, must lie at TwipsToPixels(240) + pageTop.
        const QRect expected(qc::TwipsToPixels(p.twips.left()),
                             qc::TwipsToPixels(p.twips.top()) + (p.page < 0 ? 0 : pageTop),
                             qc::TwipsToPixels(p.twips.width()), qc::TwipsToPixels(p.twips.height()));
        // One pixel of slack allows for rounding in the conversion.
        EXPECT_LE(std::abs(w->x() - expected.x()), 1) << w->x();
        EXPECT_LE(std::abs(w->y() - expected.y()), 1) << w->y();
        EXPECT_LE(std::abs(w->width() - expected.width()), 1) << w->width();
        EXPECT_LE(std::abs(w->height() - expected.height()), 1) << w->height();
        // A page covers the whole tab control.
        const QRect room = p.page < 0 ? v.rect() : v.SSTab1->rect();
        EXPECT_TRUE(room.contains(w->geometry())) << "outside its page or form";
    }
    // Each row of boxes above its graph; every label's text fits it.
    for (int k = 0; k < 16; ++k) {
        // boxes[k] belongs to graphs[k/4], and must lie above that graph and within its horizontal
        // span.
        const QRect box = v.Channels->boxes[static_cast<size_t>(k)]->geometry();
        const QRect graph = v.Channels->graphs[static_cast<size_t>(k / 4)]->geometry();
        EXPECT_LE(box.bottom(), graph.top()) << k;
        EXPECT_GE(box.left(), graph.left()) << k;
        EXPECT_LE(box.right(), graph.right()) << k;
    }
    // Every QLabel on the form must be at least as wide as its text.
    for (QLabel* label : v.findChildren<QLabel*>())
        EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->width())
            << label->objectName().toStdString();
}

TEST_F(BaselineViewTest, HistogramButtonOpensOneDialogThatOutlivesTheView)
{
    AcquireBaselinesForm& v = View();
    qtest::Click(v.HistogramBaselinesButton);
    // FindAs looks the dialog up by its form name.
    auto* dialog = qc::Forms::FindAs<HistogramBaselines>(formnames::HistogramBaselines);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Histogramming Baselines");
    QWidget* frame = qc::Forms::WindowOf(dialog);
    EXPECT_NE(frame, dialog); // a child window of the main window
    // The frame size must be 5490 by 3600 twips in pixels.
    EXPECT_EQ(frame->frameGeometry().size(), QSize(qc::TwipsToPixels(5490), qc::TwipsToPixels(3600)));

    // Shrinks the frame and minimises it, if it is a QMdiSubWindow, so the second click must
    // restore it.
    frame->resize(100, 80);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(frame))
        sub->showMinimized();
    qtest::Click(v.HistogramBaselinesButton);
    // A second click reuses the same dialog instead of opening another.
    EXPECT_EQ(qc::Forms::FindAs<HistogramBaselines>(formnames::HistogramBaselines), dialog);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_EQ(frame->frameGeometry().size(), QSize(qc::TwipsToPixels(5490), qc::TwipsToPixels(3600)));

    qtest::Click(v.CloseAcquireBaselinesForm);
    qtest::Pump();
    // Closing the view leaves the histogram dialog loaded, and nothing in this test calls the
    // library.
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::HistogramBaselines));
    EXPECT_TRUE(psim::Journal().empty());
}

} // namespace
