// The ADC trace view: its load, Refresh (which channels are read and drawn, failures part-way),
// the sample conversion, Adjust Offsets with and without the parameter form, the module change
// with its interval repair, the spectrum, the text export and Close.
#include "AdcTraceTestSupport.h"
#include "diagnostics/SampleIntervals.h"
#include "shell/FormNames.h"
#include "shell/ParameterReadBack.h"

#include <CheckBox.h>
#include <Dialogs.h>
#include <ImageButton.h>
#include <LargeBuffers.h>
#include <MsgBox.h>
#include <TabControl.h>
#include <VbText.h>

#include <qcustomplot.h>

#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <functional>
#include <optional>
#include <set>

namespace {

using AdcTraceViewTest = adctest::AdcTraceTest;
using adctest::TraceReadChannels;
using adctest::Values;
using adctest::XdtWrite;
using adctest::XdtWrites;

// Each signed 16-bit word is taken as its unsigned bit pattern, so -1 becomes 65535 and -32768
// becomes 32768, while non-negative words pass unchanged. The per-channel buffers take indexes 0
// to 15 only, and any other index throws std::out_of_range.
TEST(AdcTraceSample, WordsBecomeUnsignedValues)
{
    const std::pair<int16_t, int32_t> cases[] = {{-1, 65535}, {-32768, 32768}, {32767, 32767}, {0, 0}, {1, 1}};
    AdcTraceBuffers b;
    for (size_t i = 0; i < std::size(cases); ++i)
        b.ADCTraceBuffer[static_cast<int64_t>(i)] = cases[i].first;
    ConvertTraceBuffer(b.ADCTraceBuffer, b.SglChADCTrace);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(b.SglChADCTrace[static_cast<int64_t>(i)], cases[i].second) << cases[i].first;
    EXPECT_THROW(b.ADCTraceCh(16), std::out_of_range);
    EXPECT_THROW(b.ADCTraceCh(-1), std::out_of_range);
}

// ---- Load

TEST_F(AdcTraceViewTest, LoadSetsLimitsRangesToolsAndListsWithoutAcquiring)
{
    AcquireADCTracesForm* form = Open(true);
    EXPECT_EQ(form->windowTitle(), "Acquire ADC Traces");
    // The view opens on the 16-channel tab (index 1), not on the single-channel one.
    EXPECT_EQ(form->SSTab1->Tab(), 1);
    EXPECT_EQ(form->SSTab1->TabCaption(0), "ADC Trace - single channel");
    EXPECT_EQ(form->SSTab1->TabCaption(1), "ADC Trace - 16 channels");
    // The module spin box stops at the last module index, NumModules - 1.
    EXPECT_EQ(form->ADCTracesModNumEdit->Maximum(), G().NumModules - 1);
    EXPECT_EQ(form->GetADCTraces->text(), "Refresh");
    EXPECT_TRUE(form->GetADCTraces->font().bold());
    EXPECT_EQ(form->SaveADCTraceDataToFile->toolTip(), "Save ADC trace to a text file");
    EXPECT_FALSE(ADCTraces().ADCTracesFormLoading);

    // Nothing acquired or read; the four groups' intervals written back.
    EXPECT_EQ(psim::Journal("Quilo16AcquireADCTrace").size(), 0u);
    EXPECT_EQ(psim::Journal("Quilo16ReadSglChanADCTrace").size(), 0u);
    EXPECT_EQ(XdtWrites().size(), 16u);

    // The single-channel interval starts as group 0's cached interval. Its time axis runs from
    // sample 0 to sample 8191, so with 0.06 µs the maximum is 0.06 × 8191 = 491.46 µs.
    EXPECT_NEAR(ADCTraces().SglChXDT, G().XDTValues[0], 1e-12);
    EXPECT_NEAR(form->ADCTraceGraph->Axes(1).Maximum(), G().XDTValues[0] * 8191, 1e-6);
    EXPECT_TRUE(form->ADCTraceGraph->Axes(2).AutoScale());
    // Each group graph is scaled by its own group's interval, so groups sampled at different rates
    // show different time spans.
    for (int g = 0; g < 4; ++g) {
        qc::Graph* graph = form->channels->graphs[static_cast<size_t>(g)];
        EXPECT_NEAR(graph->Axes(1).Maximum(), G().XDTValues[g] * 8191, 1e-6) << g;
        EXPECT_TRUE(graph->Axes(2).AutoScale());
        EXPECT_EQ(graph->Axes(1).Caption(), "Time (µs)");
        EXPECT_EQ(graph->Axes(2).Caption(), "ADC Steps");
        EXPECT_EQ(form->SampleIntervalLabels[static_cast<size_t>(g)]->text(), "Sample interval");
    }
    EXPECT_EQ(form->tools->ZoomCombo->Text(), "Zoom");
    EXPECT_EQ(form->tools->XCombo->Text(), "Snap Float");
    EXPECT_EQ(form->tools->YScalingCombo->Text(), "Linear");
    // Every channel box starts ticked, so the first Refresh reads all 16 channels.
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(form->channels->Ticked(k)) << k;
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(AdcTraceViewTest, LoadingFlagHoldsOnlyWhileTheLoadRuns)
{
    std::vector<bool> loadingAtBox;
    // The presenter records the loading flag at the moment each box appears, which shows whether
    // the flag was still set while the load ran.
    qc::SetMessageBoxPresenter(
        [&](const QString&, const QString&) { loadingAtBox.push_back(ADCTraces().ADCTracesFormLoading); });
    // A failing XDT write on module 0, channel 0 makes the load raise a box while it is still
    // running.
    psim::InjectFault("Quilo16WriteSglChanPar", 0, 0, "XDT");
    AcquireADCTracesForm* form = Open(true);
    // Puts back the box capture that the presenter above replaced.
    qtest::InstallMessageBoxCapture();
    // There is exactly one box, and it came while the flag was set. Afterwards the flag is cleared
    // even though the load met a failure.
    EXPECT_EQ(loadingAtBox, std::vector<bool> {true});
    EXPECT_FALSE(ADCTraces().ADCTracesFormLoading);
    // The failed group leaves the others selected and written.
    EXPECT_EQ(XdtWrites().size(), 13u);
    for (int g = 1; g < 4; ++g)
        EXPECT_GE(form->SampleIntervalCombo(g)->ListIndex(), 0);
}

// ---- The intervals written when the view opens or changes module

// The journal's XDT writes as (module, channel, value).
struct XdtWriteCall
{
    int module, channel;
    double value;
};
// Parses each journaled XDT write back into numbers. The args are split on ", ", so field 1 is the
// value, field 2 the module and field 3 the channel.
std::vector<XdtWriteCall> XdtWriteCalls()
{
    std::vector<XdtWriteCall> calls;
    for (const std::string& a : XdtWrites()) {
        // "\"XDT\", value, module, channel"
        const QStringList parts = QString::fromStdString(a).split(QStringLiteral(", "));
        calls.push_back({parts.at(2).toInt(), parts.at(3).toInt(), parts.at(1).toDouble()});
    }
    return calls;
}

// One way the XDT cache can stand before the view opens, and the module the view ends on.
struct OpenCase
{
    const char* name;
    int cacheModule; // the module XDTValues were read from last; -1: a stale cache set by hand
    int viewModule; // the module the view shows: 0 as it opens, 1 chosen afterwards
};
void PrintTo(const OpenCase& c, std::ostream* os) { *os << c.name; }

// Each module's seeded intervals, and what each module should hold once the view has written them
// back.
class IntervalsAtOpen : public AdcTraceViewTest, public ::testing::WithParamInterface<OpenCase>
{
protected:
    // Each module's own group intervals, one group repaired from 0 on module 0.
    const double own[2][4] = {{0.06, 0.24, 0, 0.12}, {0.96, 0.96, 1.92, 0.06}};
    // Module 0's group 2 is seeded with 0 in `own`, and the view repairs it to 0.06 on that
    // module. That entry is the only difference between the two tables.
    const double repaired[2][4] = {{0.06, 0.24, 0.06, 0.12}, {0.96, 0.96, 1.92, 0.06}};
    // The interval list text each group should show once the view settles on that module. For
    // example, 0.06 shows as "60 ns" and 1.92 as "1.92 µs".
    const char* const texts[2][4] = {{"60 ns", "240 ns", "60 ns", "120 ns"}, {"960 ns", "960 ns", "1.92 µs", "60 ns"}};
};

TEST_P(IntervalsAtOpen, EachModuleGetsOnlyItsOwnIntervalsBack)
{
    const OpenCase& c = GetParam();
    // Seeds every channel of both modules with its group's interval. A zero interval goes in as a
    // raw word of 0 through the simulator instead.
    for (int m = 0; m < 2; ++m)
        for (int g = 0; g < 4; ++g)
            for (int k = 4 * g; k < 4 * g + 4; ++k) {
                if (own[m][g] > 0)
                    SeedChan("XDT", m, k, own[m][g]);
                else
                    ASSERT_EQ(QLIB(QuiloSimSeedChanWord)(static_cast<int16_t>(m), static_cast<int16_t>(k), "XDT", 0),
                              0);
            }
    // Fills the cache either by reading one module's parameters or, for the stale case, by writing
    // 0.48 into every group, an interval neither module holds.
    if (c.cacheModule >= 0)
        ASSERT_GE(RetrieveChanParFromModule(static_cast<int16_t>(c.cacheModule)), 0);
    else
        for (int g = 0; g < 4; ++g)
            G().XDTValues[g] = 0.48;
    // Drops the seeding and cache reads from the journal, so only the view's own writes are
    // checked.
    psim::ClearJournal();

    AcquireADCTracesForm* form = Open(true);
    if (c.viewModule != 0)
        form->ADCTracesModNumEdit->SetValue(c.viewModule);

    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // Every interval written goes to the module it was read from: its own, or the repair's.
    const std::vector<XdtWriteCall> writes = XdtWriteCalls();
    ASSERT_FALSE(writes.empty());
    // Every write lands on module 0 or on the module chosen afterwards, never on a module that was
    // only read into the cache. Each write carries the repaired interval of its channel's group,
    // channel / 4.
    for (const XdtWriteCall& w : writes) {
        ASSERT_TRUE(w.module == 0 || w.module == c.viewModule) << w.module;
        EXPECT_NEAR(w.value, repaired[w.module][w.channel / 4], 1e-9) << w.module << " " << w.channel;
    }
    // A module the view has shown holds its repaired intervals, and any other module keeps what
    // was seeded. In "CacheOfAnotherModule", module 1 is read but never written.
    for (int m = 0; m < 2; ++m)
        for (int k = 0; k < 16; ++k)
            EXPECT_NEAR(ModuleChan("XDT", m, k), m == c.viewModule || m == 0 ? repaired[m][k / 4] : own[m][k / 4], 1e-9)
                << m << " " << k;
    // Whatever the cache held before, it ends holding the intervals of the module on screen, and
    // each list shows that module's text.
    for (int g = 0; g < 4; ++g) {
        EXPECT_NEAR(G().XDTValues[g], repaired[c.viewModule][g], 1e-9) << g;
        EXPECT_EQ(form->SampleIntervalCombo(g)->Text(), QString::fromUtf8(texts[c.viewModule][g])) << g;
    }
    EXPECT_NEAR(ADCTraces().SglChXDT, repaired[c.viewModule][0], 1e-9);
}

INSTANTIATE_TEST_SUITE_P(Cases, IntervalsAtOpen,
                         ::testing::Values(OpenCase {"CacheOfAnotherModule", 1, 0},
                                           OpenCase {"CacheOfTheSameModule", 0, 0}, OpenCase {"StaleCache", -1, 0},
                                           OpenCase {"ThenAnotherModule", 0, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The failing read is module 0, channel 4, the first channel of group 1. No write happens at all,
// so every group's read comes before the first write.
TEST_F(AdcTraceViewTest, AFailedReadAtOpenWritesNothing)
{
    psim::InjectFault("Quilo16ReadSglChanPar", 0, 4, "XDT");
    AcquireADCTracesForm* form = Open(true);
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"(AcquireADCTracesForm_Load) failed to read XDT. Please check the log file"});
    EXPECT_TRUE(XdtWrites().empty());
    // The lists are still filled with all their entries, but none of them is selected.
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(form->SampleIntervalCombo(g)->ListCount(), SampleIntervalEntries);
        EXPECT_EQ(form->SampleIntervalCombo(g)->ListIndex(), -1) << g;
    }
    EXPECT_FALSE(ADCTraces().ADCTracesFormLoading);
}

// ---- The chosen channel's time axis

struct ChannelCase
{
    const char* name;
    int from, to;
};
void PrintTo(const ChannelCase& c, std::ostream* os) { *os << c.name; }

class ChannelChange : public AdcTraceViewTest, public ::testing::WithParamInterface<ChannelCase>
{ };

TEST_P(ChannelChange, TheNewChannelsGroupIntervalSetsTheStepAndRange)
{
    const double intervals[4] = {0.06, 0.48, 0.12, 1.92};
    for (int k = 0; k < 16; ++k)
        SeedChan("XDT", 0, k, intervals[k / 4]);
    AcquireADCTracesForm* form = Open();
    form->SglChADCTracesChanNumEdit->SetValue(GetParam().from);
    form->SglChADCTracesChanNumEdit->SetValue(GetParam().to);
    const double expected = intervals[GetParam().to / 4];
    EXPECT_NEAR(ADCTraces().SglChXDT, expected, 1e-9);
    qc::Graph* graph = form->ADCTraceGraph;
    EXPECT_NEAR(graph->Axes(1).Minimum(), 0, 1e-9);
    EXPECT_NEAR(graph->Axes(1).Maximum(), expected * 8191, 1e-6);
    // The next Refresh draws the channel on its own time axis.
    form->GetADCTraces->click();
    EXPECT_NEAR(graph->Plots(1).X(1), expected, 1e-12);
    EXPECT_NEAR(graph->Plots(1).X(8191), expected * 8191, 1e-6);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

INSTANTIATE_TEST_SUITE_P(Cases, ChannelChange,
                         ::testing::Values(ChannelCase {"ZeroToFive", 0, 5}, ChannelCase {"FiveToZero", 5, 0},
                                           ChannelCase {"WithinAGroup", 4, 6}, ChannelCase {"ToTheLastGroup", 2, 15},
                                           ChannelCase {"BetweenUpperGroups", 9, 13}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Refresh

// Marks every group plot with data no Refresh draws, so kept curves can be told apart.
void MarkPlots(AcquireADCTracesForm* form)
{
    // No Refresh can produce these marks. Converted samples lie between 0 and 65535, so a plot
    // value of 100000 + k and a buffer value of -k - 1 both stand out.
    for (int k = 0; k < 16; ++k) {
        const std::vector<double> mark(3, 100000.0 + k);
        form->channels->PlotOf(k).PlotY(mark);
        ADCTraces().ADCTraceCh(k).fill(-k - 1);
    }
}

// True only when the plot still has its three mark points and the channel buffer still starts with
// its mark.
bool Marked(AcquireADCTracesForm* form, int k)
{
    qc::GraphPlot& plot = form->channels->PlotOf(k);
    return plot.PointCount() == 3 && plot.Y(0) == 100000.0 + k && ADCTraces().ADCTraceCh(k)[0] == -k - 1;
}

// A Refresh setup: the channels whose boxes are ticked, and the channel chosen for the
// single-channel graph.
struct RefreshCase
{
    const char* name;
    std::set<int> ticked;
    int chosen;
};
void PrintTo(const RefreshCase& c, std::ostream* os) { *os << c.name; }

class RefreshChannels : public AdcTraceViewTest, public ::testing::WithParamInterface<RefreshCase>
{ };

TEST_P(RefreshChannels, ReadsAndDrawsOnlyTheTickedChannels)
{
    const RefreshCase& c = GetParam();
    AcquireADCTracesForm* form = Open();
    form->SglChADCTracesChanNumEdit->SetValue(c.chosen);
    // Ticks exactly the case's channels and unticks every other one.
    for (int k = 0; k < 16; ++k)
        form->channels->boxes[static_cast<size_t>(k)]->SetValue(c.ticked.count(k) > 0);
    MarkPlots(form);

    form->GetADCTraces->click();

    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // A single acquisition covers the whole module, here module 0.
    EXPECT_EQ(adctest::ArgsOf("Quilo16AcquireADCTrace"), std::vector<std::string> {"0"});
    // Channels are read in this order: the chosen channel first, then the ticked ones in ascending
    // order as the set yields them. A chosen channel that is also ticked is read twice, as in
    // "All" and "Scattered".
    std::vector<int> expected {c.chosen};
    expected.insert(expected.end(), c.ticked.begin(), c.ticked.end());
    EXPECT_EQ(TraceReadChannels(), expected);

    const std::vector<int32_t> single = ModuleTrace(0, c.chosen);
    EXPECT_EQ(Values(ADCTraces().SglChADCTrace), single);
    qc::GraphPlot& singlePlot = form->ADCTraceGraph->Plots(1);
    EXPECT_EQ(qtest::PlotValues<int32_t>(singlePlot), single);
    // The single graph's last point sits at 8191 × SglChXDT.
    EXPECT_NEAR(singlePlot.X(8191), 8191 * ADCTraces().SglChXDT, 1e-9);
    // Unticked channels keep both their plot and their buffer. Ticked ones get the module's trace,
    // drawn on their own group's interval.
    for (int k = 0; k < 16; ++k) {
        if (!c.ticked.count(k)) {
            EXPECT_TRUE(Marked(form, k)) << k;
            continue;
        }
        const std::vector<int32_t> trace = ModuleTrace(0, k);
        EXPECT_EQ(Values(ADCTraces().ADCTraceCh(k)), trace) << k;
        EXPECT_EQ(qtest::PlotValues<int32_t>(form->channels->PlotOf(k)), trace) << k;
        EXPECT_NEAR(form->channels->PlotOf(k).X(1), G().XDTValues[k / 4], 1e-12) << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, RefreshChannels,
    ::testing::Values(RefreshCase {"All", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 3},
                      RefreshCase {"None", {}, 0}, RefreshCase {"OnlyFive", {5}, 12},
                      RefreshCase {"Scattered", {0, 7, 9, 15}, 9}),
    [](const auto& info) { return std::string(info.param.name); });

// An operator's zoom, as the mouse does it, over the middle of what the graph shows.
void ZoomIntoTheMiddle(qc::Graph& graph)
{
    // The replot lays out the axis rect, so its size is known before the mouse points are taken
    // from it.
    graph.Canvas()->replot();
    const QRect area = graph.Canvas()->axisRect()->rect();
    graph.SetTrackMode(qc::TrackZoomRect);
    // Presses at 30 % of the width and height, drags to the middle and releases at 60 % by 70 %.
    // All three points lie inside the shown range.
    graph.PressAt(area.topLeft() + QPointF(area.width() * 0.3, area.height() * 0.3));
    graph.DragTo(area.topLeft() + QPointF(area.width() * 0.5, area.height() * 0.5));
    graph.ReleaseAt(area.topLeft() + QPointF(area.width() * 0.6, area.height() * 0.7));
}

TEST_F(AdcTraceViewTest, AnOperatorsZoomOutlivesRefreshUntilAutoscale)
{
    AcquireADCTracesForm* form = Open();
    form->GetADCTraces->click();
    struct Case
    {
        const char* name;
        int tab;
        qc::Graph* graph;
        std::function<void()> autoscale;
    };
    // There is one case per tab: the single-channel graph with the toolbar's Autoscale, and the
    // second group graph (channels 4 to 7) with its own Autoscale button.
    const Case cases[] = {
        {"single channel", 0, form->ADCTraceGraph, [form] { form->tools->Autoscale->click(); }},
        {"channels 4 to 7", 1, form->channels->graphs[1], [form] { form->channels->autoScaleButtons[1]->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Switching tab and pumping events lets the graph be shown and laid out before the zoom.
        form->SSTab1->SetTab(c.tab);
        qtest::Pump();
        qc::Graph& graph = *c.graph;
        const double fullX = graph.Axes(1).Maximum();
        ZoomIntoTheMiddle(graph);
        const double x0 = graph.Axes(1).Minimum(), x1 = graph.Axes(1).Maximum();
        const double y0 = graph.Axes(2).Minimum(), y1 = graph.Axes(2).Maximum();
        // The zoom must have narrowed X from both ends and turned Y autoscale off, or the checks
        // after it prove nothing.
        ASSERT_GT(x0, 0);
        ASSERT_LT(x1, fullX);
        EXPECT_FALSE(graph.Axes(2).AutoScale());

        // After two Refreshes, the axes still hold the exact zoomed limits.
        for (int i = 0; i < 2; ++i)
            form->GetADCTraces->click();
        EXPECT_EQ(graph.Axes(1).Minimum(), x0);
        EXPECT_EQ(graph.Axes(1).Maximum(), x1);
        EXPECT_EQ(graph.Axes(2).Minimum(), y0);
        EXPECT_EQ(graph.Axes(2).Maximum(), y1);

        // Autoscale: the whole trace again, and the Y axis follows the next data.
        c.autoscale();
        EXPECT_TRUE(graph.Axes(2).AutoScale());
        EXPECT_NEAR(graph.Axes(1).Minimum(), 0, 1e-9);
        EXPECT_NEAR(graph.Axes(1).Maximum(), fullX, 1e-6);
        form->GetADCTraces->click();
        // After Autoscale, the next Refresh fits Y exactly to the lowest and highest drawn sample.
        // On the group tab that range spans the graph's four plots, one per channel of the group.
        double low = 1e9, high = -1e9;
        for (int i = 0; i < graph.Plots(1).PointCount(); ++i) {
            low = std::min(low, graph.Plots(1).Y(i));
            high = std::max(high, graph.Plots(1).Y(i));
        }
        if (c.tab == 1)
            for (int p = 2; p <= 4; ++p)
                for (int i = 0; i < graph.Plots(p).PointCount(); ++i) {
                    low = std::min(low, graph.Plots(p).Y(i));
                    high = std::max(high, graph.Plots(p).Y(i));
                }
        EXPECT_EQ(graph.Axes(2).Minimum(), low);
        EXPECT_EQ(graph.Axes(2).Maximum(), high);
    }
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(AdcTraceViewTest, ReadFailureOnATickedChannelKeepsTheChannelsAbove)
{
    AcquireADCTracesForm* form = Open();
    form->SglChADCTracesChanNumEdit->SetValue(2);
    MarkPlots(form);
    // Only the read of module 0, channel 5 fails.
    psim::InjectFault("Quilo16ReadSglChanADCTrace", 0, 5, nullptr);
    // The chosen channel's read (channel 2) comes first and succeeds; the fault is on channel 5.
    form->GetADCTraces->click();
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"Quilo16ReadSglChanADCTrace  in module #  0  channel #  5 returned "
                                        "unsuccessfully. Please check the log file"});
    EXPECT_EQ(Values(ADCTraces().SglChADCTrace), ModuleTrace(0, 2));
    // Group channels are read in ascending order, and the first failure ends the Refresh. Channels
    // 0 to 4 get new traces, while channel 5 and every channel above it keep their marks.
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(Marked(form, k), k >= 5) << k;
}

TEST_F(AdcTraceViewTest, FailuresBeforeAnyChannelChangeNothing)
{
    struct Case
    {
        const char* function;
        int channel;
        const char* message;
    };
    // The read failure is on channel 7, the chosen channel. Its read comes before any group
    // channel's, so neither failure reaches the group plots.
    const Case cases[] = {
        {"Quilo16AcquireADCTrace", -1,
         "Quilo16AcquireADCTrace  in module #  1 returned unsuccessfully. Please check the log file"},
        {"Quilo16ReadSglChanADCTrace", 7,
         "Quilo16ReadSglChanADCTrace  in module #  1  channel #  7 returned unsuccessfully. Please check the log file"},
    };
    AcquireADCTracesForm* form = Open();
    form->ADCTracesModNumEdit->SetValue(1);
    form->SglChADCTracesChanNumEdit->SetValue(7);
    // Each case starts from fresh marks, a single buffer of -9, an empty single plot, and cleared
    // boxes and journal, so the second case sees nothing left over from the first.
    for (const Case& c : cases) {
        MarkPlots(form);
        ADCTraces().SglChADCTrace.fill(-9);
        form->ADCTraceGraph->Plots(1).ClearData();
        qtest::ClearBoxes();
        psim::ClearJournal();
        psim::InjectFault(c.function, 1, c.channel, nullptr);
        form->GetADCTraces->click();
        EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {c.message});
        // Sample 100 is still -9, so nothing from the failed Refresh was copied into the single
        // buffer.
        EXPECT_EQ(ADCTraces().SglChADCTrace[100], -9) << c.function;
        EXPECT_EQ(form->ADCTraceGraph->Plots(1).PointCount(), 0) << c.function;
        for (int k = 0; k < 16; ++k)
            EXPECT_TRUE(Marked(form, k)) << c.function << " " << k;
    }
}

// ---- Adjust Offsets

struct OffsetCase
{
    const char* name;
    int parameterFormModule; // -1: closed
    const char* fault; // null: none
    // refreshes: whether one acquisition follows the adjustment. rereads: whether the channel
    // parameters are read back from the module, as seen through TRIGGER_RISETIME reads.
    bool refreshes;
    bool rereads;
    std::vector<std::string> boxes;
};
void PrintTo(const OffsetCase& c, std::ostream* os) { *os << c.name; }

class AdjustOffsetsFlow : public AdcTraceViewTest, public ::testing::WithParamInterface<OffsetCase>
{ };

TEST_P(AdjustOffsetsFlow, RereadsOnlyForTheSameModuleAndEnablesAgain)
{
    const OffsetCase& c = GetParam();
    // Opens the DAQ parameter form and points it at the case's module before the trace view opens.
    if (c.parameterFormModule >= 0) {
        window->SetDAQParameters_Click();
        qtest::Pump();
        auto* edit = qtest::FindAs<qc::NumEdit>("DAQParSetupModNumEdit");
        ASSERT_NE(edit, nullptr);
        edit->SetValue(c.parameterFormModule);
    }
    AcquireADCTracesForm* form = Open();
    // The view works on module 1, so only a parameter form on module 1 counts as the same module.
    form->ADCTracesModNumEdit->SetValue(1);
    qtest::ClearBoxes();
    psim::ClearJournal();
    if (c.fault)
        psim::InjectFault(c.fault, 1, -1, nullptr);

    form->AdjustOffsets->click();

    // The button is enabled again after the click, whether or not a step failed.
    EXPECT_TRUE(form->AdjustOffsets->isEnabled());
    EXPECT_EQ(qtest::ErrorBoxTexts(), c.boxes);
    // The adjustment runs in every case on the view's module, even when the parameter form is
    // closed or shows another module.
    EXPECT_EQ(adctest::ArgsOf("Quilo16AdjustOffsets"), std::vector<std::string> {"1"});
    EXPECT_EQ(psim::Journal("Quilo16AcquireADCTrace").size(), c.refreshes ? 1u : 0u);
    EXPECT_EQ(psim::CallsOf("Quilo16ReadSglChanPar", "TRIGGER_RISETIME") > 0, c.rereads);
    if (c.rereads && c.refreshes) {
        // Adjust, re-read, then the acquisition.
        std::vector<std::string> order;
        for (const psim::Call& call : psim::Journal())
            if (call.name == "Quilo16AdjustOffsets" || call.name == "Quilo16AcquireADCTrace" ||
                (call.name == "Quilo16ReadSglChanPar" && call.args.rfind("\"TRIGGER_RISETIME\", ptr, 1, 0", 0) == 0))
                order.push_back(call.name);
        EXPECT_EQ(
            order,
            (std::vector<std::string> {"Quilo16AdjustOffsets", "Quilo16ReadSglChanPar", "Quilo16AcquireADCTrace"}));
    }
}

// A failed adjustment skips both the reread and the refresh. A failed reread shows two boxes and
// skips the refresh. A failed acquisition shows its own box after the adjustment has succeeded.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdjustOffsetsFlow,
    ::testing::Values(
        OffsetCase {"FormClosed", -1, nullptr, true, false, {}},
        OffsetCase {"FormOnOtherModule", 0, nullptr, true, false, {}},
        OffsetCase {"FormOnSameModule", 1, nullptr, true, true, {}},
        OffsetCase {"AdjustFails",
                    1,
                    "Quilo16AdjustOffsets",
                    false,
                    false,
                    {"Quilo16AdjustOffsets  in module #  1 returned unsuccessfully. Please check the log file"}},
        OffsetCase {"RereadFails",
                    1,
                    "Quilo16ReadSglChanPar",
                    false,
                    true,
                    {"(RetrieveChanParFromModule) failed to read TRIGGER_RISETIME. Please check the log file",
                     "RetrieveChanParFromModule (Module #  1 ) returned unsuccessfully. Please check the log file"}},
        OffsetCase {"RefreshFails",
                    -1,
                    "Quilo16AcquireADCTrace",
                    true,
                    false,
                    {"Quilo16AcquireADCTrace  in module #  1 returned unsuccessfully. Please check the log file"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AdcTraceViewTest, AdjustOffsetsIsDisabledWhileItRuns)
{
    AcquireADCTracesForm* form = Open();
    bool enabledInside = true;
    // The presenter runs while the box from the failed acquisition is shown, still inside the
    // click, so it sees the button's state mid-run.
    qc::SetMessageBoxPresenter(
        [&](const QString&, const QString&) { enabledInside = form->AdjustOffsets->isEnabled(); });
    psim::InjectFault("Quilo16AcquireADCTrace", 0, -1, nullptr);
    form->AdjustOffsets->click();
    EXPECT_FALSE(enabledInside);
    EXPECT_TRUE(form->AdjustOffsets->isEnabled());
    // Puts back the usual box capture.
    qtest::InstallMessageBoxCapture();
}

// ---- Module change

TEST_F(AdcTraceViewTest, ModuleChangeRepairsANonPositiveIntervalBeforeTheLists)
{
    // Module 1's channel 8 XDT word is 0, which makes group 2's interval non-positive on that
    // module.
    ASSERT_EQ(QLIB(QuiloSimSeedChanWord)(1, 8, "XDT", 0), 0);
    AcquireADCTracesForm* form = Open();
    // Channel 10 is in group 2, so the single-channel interval depends on the repair.
    form->SglChADCTracesChanNumEdit->SetValue(10);
    MarkPlots(form);
    form->ADCTracesModNumEdit->SetValue(1);

    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const std::vector<std::string> writes = XdtWrites();
    ASSERT_EQ(writes.size(), 20u); // the repair, then the four lists
    // The repair writes 0.06 to channels 8 to 11 of module 1 before anything else.
    for (int c = 8; c < 12; ++c)
        EXPECT_EQ(writes[static_cast<size_t>(c - 8)], XdtWrite("0.06", 1, c));
    EXPECT_NEAR(G().XDTValues[2], 0.06, 1e-9);
    EXPECT_EQ(form->SampleIntervalCombo(2)->Text(), "60 ns");
    EXPECT_NEAR(ADCTraces().SglChXDT, 0.06, 1e-9);
    // A module change acquires nothing and leaves every plot and buffer as it was.
    EXPECT_EQ(psim::Journal("Quilo16AcquireADCTrace").size(), 0u);
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(Marked(form, k)) << k;
}

TEST_F(AdcTraceViewTest, ModuleChangeFailuresLeaveTheListsUnselected)
{
    struct Case
    {
        const char* function;
        const char* message;
    };
    const Case cases[] = {
        {"Quilo16ReadSglChanPar", "(ADCTracesModNumEdit_ValueChanged) failed to read XDT. Please check the log file"},
        {"Quilo16WriteSglChanPar", "Quilo16WriteSglChanPar failed to set XDT in module #  1"},
    };
    // Each case re-seeds the zero word, opens its own view, and closes it at the end with failures
    // cleared, so the cases do not affect each other.
    for (const Case& c : cases) {
        ASSERT_EQ(QLIB(QuiloSimSeedChanWord)(1, 8, "XDT", 0), 0);
        AcquireADCTracesForm* form = Open();
        qtest::ClearBoxes();
        // The failure hits module 1, channel 8's XDT: its read in the first case, and the repair's
        // write in the second.
        psim::InjectFault(c.function, 1, 8, "XDT");
        form->ADCTracesModNumEdit->SetValue(1);
        EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {c.message});
        // Either failure leaves all four lists filled but unselected.
        for (int g = 0; g < 4; ++g) {
            EXPECT_EQ(form->SampleIntervalCombo(g)->ListCount(), SampleIntervalEntries);
            EXPECT_EQ(form->SampleIntervalCombo(g)->ListIndex(), -1) << c.function << " " << g;
        }
        form->CloseADCForm->click();
        qtest::Pump();
        psim::ClearFaults();
    }
}

// ---- Spectrum

class SpectrumTest : public AdcTraceViewTest
{
protected:
    // Every spectrum test starts with the view open on the single-channel tab.
    void SetUp() override
    {
        AdcTraceViewTest::SetUp();
        form = Open();
        form->SSTab1->SetTab(0);
    }
    AcquireADCTracesForm* form = nullptr;
};

TEST_F(SpectrumTest, ConstantAndCosineTraces)
{
    AdcTraceBuffers& b = ADCTraces();
    b.SglChXDT = 0.06;
    // A constant trace gives a flat spectrum, with nothing above 1e-9 in any of the 8192 bins.
    b.SglChADCTrace.fill(1234);
    form->FFTADCTracesButton->click();
    qc::GraphPlot& plot = form->ADCTraceGraph->Plots(1);
    ASSERT_EQ(plot.PointCount(), 8192);
    double largest = 0;
    for (int j = 0; j < 8192; ++j)
        largest = std::max(largest, plot.Y(j));
    EXPECT_LT(largest, 1e-9);

    // The trace is a cosine of amplitude 1000 at 100 cycles per 8192 samples, around 2000. Its
    // amplitude splits as 500 into bins 100 and 8092. Bin 0 is exactly 0 despite the offset, and
    // the bins checked away from those stay under 0.05.
    const int n = 100;
    const double A = 1000;
    for (int i = 0; i < 8192; ++i)
        b.SglChADCTrace[i] = static_cast<int32_t>(std::lround(2000 + A * std::cos(2 * M_PI * n * i / 8192)));
    form->FFTADCTracesButton->click();
    EXPECT_EQ(plot.Y(0), 0);
    EXPECT_NEAR(plot.Y(n), A / 2, 0.01);
    EXPECT_NEAR(plot.Y(8192 - n), A / 2, 0.01);
    for (const int j : {1, 50, 99, 101, 4096, 8000})
        EXPECT_LT(plot.Y(j), 0.05) << j;
    // With 8192 samples 0.06 µs apart, the record lasts 491.52 µs. The bin spacing is therefore 1
    // / 0.49152 ms ≈ 2.0345 kHz, and the axis ends at 1 / 0.06 µs = 16666.67 kHz.
    EXPECT_NEAR(plot.X(1), 1 / 0.49152, 1e-9);
    EXPECT_NEAR(form->ADCTraceGraph->Axes(1).Maximum(), 16666.6667, 1e-3);
    EXPECT_EQ(form->ADCTraceGraph->Axes(1).Caption(), "Frequency (kHz)");
    EXPECT_EQ(form->ADCTraceGraph->Axes(2).Caption(), "Amplitude");
    EXPECT_TRUE(form->ADCTraceGraph->Axes(2).AutoScale());

    // Pressed again: the same picture.
    const std::vector<int32_t> first = qtest::PlotValues<int32_t>(plot);
    form->FFTADCTracesButton->click();
    EXPECT_EQ(qtest::PlotValues<int32_t>(plot), first);
}

// A Refresh or a spectrum without the memory for it: one "Error" box, the graph as it was; the next
// press draws as ever.
TEST_F(SpectrumTest, RefreshAndSpectrumWithoutMemoryShowOneBoxAndTheNextPressDraws)
{
    qc::GraphPlot& plot = form->ADCTraceGraph->Plots(1);
    // The next large allocation, the one the Refresh needs, fails. The box names the size, and the
    // plot stays empty.
    qc::FailNextLargeAllocation();
    form->GetADCTraces->click();
    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {"Not enough memory to read the ADC traces (0.13 MB)."});
    EXPECT_EQ(plot.PointCount(), 0);
    qtest::ClearBoxes();
    // The following Refresh draws normally, with all 8192 points.
    form->GetADCTraces->click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(plot.PointCount(), 8192);
    const std::vector<int32_t> trace = qtest::PlotValues<int32_t>(plot);

    ADCTraces().SglChXDT = 0.06;
    // This time the spectrum's allocation fails. The trace stays drawn and the axis does not
    // switch to frequency, while the next press draws the spectrum.
    qc::FailNextLargeAllocation();
    form->FFTADCTracesButton->click();
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"Not enough memory to compute the spectrum (0.19 MB)."});
    EXPECT_EQ(qtest::PlotValues<int32_t>(plot), trace);
    EXPECT_NE(form->ADCTraceGraph->Axes(1).Caption(), "Frequency (kHz)");
    qtest::ClearBoxes();
    form->FFTADCTracesButton->click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(form->ADCTraceGraph->Axes(1).Caption(), "Frequency (kHz)");
}

TEST_F(SpectrumTest, AxisFor80nsAndTheWayBackToTheTrace)
{
    // At 0.08 µs the bin spacing is 1 / (8192 × 0.08 µs) = 1 / 0.65536 ms = 1.52587890625 kHz, and
    // the axis ends at 1 / 0.08 µs = 12500 kHz.
    ADCTraces().SglChXDT = 0.08;
    form->FFTADCTracesButton->click();
    qc::Graph* graph = form->ADCTraceGraph;
    EXPECT_NEAR(graph->Plots(1).X(1), 1.52587890625, 1e-9);
    EXPECT_NEAR(graph->Axes(1).Maximum(), 12500, 1e-6);

    // Autoscale on the spectrum: its own span and captions.
    graph->Axes(1).SetMinMax(100, 200);
    form->tools->Autoscale->click();
    EXPECT_NEAR(graph->Axes(1).Minimum(), 0, 1e-9);
    EXPECT_NEAR(graph->Axes(1).Maximum(), 12500, 1e-6);
    EXPECT_EQ(graph->Axes(1).Caption(), "Frequency (kHz)");
    EXPECT_EQ(graph->Axes(2).Caption(), "Amplitude");

    // An operator's zoom on the spectrum, then Refresh: the trace with its own captions, X range
    // and a Y axis fitted to it.
    graph->Axes(2).SetMinMax(1, 2);
    graph->SetTrackMode(qc::TrackZoomRect);
    graph->PressAt({60, 60});
    graph->DragTo({120, 120});
    graph->ReleaseAt({120, 120});
    ASSERT_FALSE(graph->Axes(2).AutoScale());
    form->GetADCTraces->click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(qtest::PlotValues<int32_t>(graph->Plots(1)), Values(ADCTraces().SglChADCTrace));
    EXPECT_EQ(graph->Axes(1).Caption(), "Time (µs)");
    EXPECT_EQ(graph->Axes(2).Caption(), "ADC Steps");
    EXPECT_NEAR(graph->Axes(1).Minimum(), 0, 1e-9);
    // The trace axis goes back to 0 to 8191 × 0.08 = 655.28 µs, and Y is fitted to the trace's
    // smallest and largest samples.
    EXPECT_NEAR(graph->Axes(1).Maximum(), 655.28, 1e-6);
    EXPECT_TRUE(graph->Axes(2).AutoScale());
    const auto [low, high] = std::minmax_element(ADCTraces().SglChADCTrace.begin(), ADCTraces().SglChADCTrace.end());
    EXPECT_EQ(graph->Axes(2).Minimum(), *low);
    EXPECT_EQ(graph->Axes(2).Maximum(), *high);

    // Autoscale on the trace: the trace's span.
    form->tools->Autoscale->click();
    EXPECT_NEAR(graph->Axes(1).Maximum(), 655.28, 1e-6);
    EXPECT_EQ(graph->Axes(2).Caption(), "ADC Steps");
}

TEST_F(SpectrumTest, AChannelChangeKeepsTheSpectrumsAxisUntilTheNextRefresh)
{
    // Group 1 of module 0 is seeded with 0.48 after SetUp opened the view, so the cached intervals
    // are stale until the module changes.
    for (int k = 4; k < 8; ++k)
        SeedChan("XDT", 0, k, 0.48);
    form->ADCTracesModNumEdit->SetValue(1);
    form->ADCTracesModNumEdit->SetValue(0); // the view reads module 0's intervals again
    form->GetADCTraces->click();
    form->FFTADCTracesButton->click();
    qc::Graph* graph = form->ADCTraceGraph;
    const double span = graph->Axes(1).Maximum();
    // Channel 0 is chosen, so the spectrum uses group 0's 0.06 µs and spans 1 / (0.06 × 0.001) ≈
    // 16666.67 kHz.
    EXPECT_NEAR(span, 1 / (0.06 * 0.001), 1e-6);

    // Channel 5 is in group 1 and takes 0.48 at once. The spectrum already drawn keeps its axis,
    // and Autoscale keeps it too.
    form->SglChADCTracesChanNumEdit->SetValue(5);
    EXPECT_NEAR(ADCTraces().SglChXDT, 0.48, 1e-9);
    EXPECT_EQ(graph->Axes(1).Maximum(), span);
    EXPECT_EQ(graph->Axes(1).Caption(), "Frequency (kHz)");
    form->tools->Autoscale->click();
    EXPECT_EQ(graph->Axes(1).Maximum(), span);

    // Only Refresh puts the trace back, on 0.48 µs steps, so the axis ends at 0.48 × 8191 =
    // 3931.68 µs.
    form->GetADCTraces->click();
    EXPECT_NEAR(graph->Axes(1).Maximum(), 0.48 * 8191, 1e-6);
    EXPECT_NEAR(graph->Plots(1).X(1), 0.48, 1e-12);
    EXPECT_EQ(graph->Axes(1).Caption(), "Time (µs)");
}

TEST_F(SpectrumTest, NoIntervalDrawsNothing)
{
    // With a zero interval the spectrum draws nothing, shows no box, and leaves the axis captioned
    // as time.
    ADCTraces().SglChXDT = 0;
    form->ADCTraceGraph->Plots(1).ClearData();
    form->FFTADCTracesButton->click();
    EXPECT_EQ(form->ADCTraceGraph->Plots(1).PointCount(), 0);
    EXPECT_EQ(form->ADCTraceGraph->Axes(1).Caption(), "Time (µs)");
    EXPECT_TRUE(qtest::Boxes().empty());
}

// ---- Text export

class ExportTest : public AdcTraceViewTest
{
protected:
    void SetUp() override
    {
        AdcTraceViewTest::SetUp();
        // Every export test writes into this temporary folder, so nothing else runs without it.
        ASSERT_TRUE(folder.isValid());
        form = Open();
    }
    void TearDown() override
    {
        // Removes the dialog answer, so no later test is handed this fixture's path.
        qc::SetFileDialogPresenter({});
        AdcTraceViewTest::TearDown();
    }
    // The save dialog answers with the path; the request is kept.
    void Answer(const QString& path)
    {
        qc::SetFileDialogPresenter([this, path](const qc::FileDialogRequest& r) {
            request = r;
            ++dialogs;
            return path;
        });
    }
    QByteArray Saved(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }

    QTemporaryDir folder;
    AcquireADCTracesForm* form = nullptr;
    // request holds the last dialog request the presenter saw, and dialogs counts how many were
    // shown.
    qc::FileDialogRequest request;
    int dialogs = 0;
};

TEST_F(ExportTest, WritesTheLastRefreshOneValueALine)
{
    const QString path = folder.filePath("trace.txt");
    Answer(path);
    form->SaveADCTraceDataToFile->click();
    EXPECT_EQ(dialogs, 1);
    // One save dialog is shown, filtered to .txt files.
    EXPECT_EQ(request.mode, qc::FileDialogRequest::Mode::Save);
    EXPECT_EQ(request.filter, "Text Files (*.txt)|*.txt");
    // Before any Refresh the buffer is all zeros, so the file holds 8192 lines of " 0", each
    // ending in CRLF.
    QByteArray zeros;
    for (int i = 0; i < 8192; ++i)
        zeros += " 0\r\n";
    EXPECT_EQ(Saved(path), zeros);

    // After a Refresh and a spectrum: the trace, overwriting the file.
    form->GetADCTraces->click();
    form->FFTADCTracesButton->click();
    form->SaveADCTraceDataToFile->click();
    QByteArray expected;
    for (const int32_t v : ADCTraces().SglChADCTrace)
        expected += qc::StrNum(v).toLatin1() + "\r\n";
    EXPECT_EQ(Saved(path), expected);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(ExportTest, CancelIsSilentAndWritesNothing)
{
    // An empty answer counts as Cancel: no file is written and no box is shown.
    Answer(QString());
    form->SaveADCTraceDataToFile->click();
    EXPECT_EQ(dialogs, 1);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_TRUE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// While alive, files of this process can grow to a few bytes only, as on a disk that fills up.
class FileSizeLimit
{
public:
    // Saves the current limit and the SIGXFSZ disposition, then lowers only the soft limit and
    // leaves the hard one.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails instead
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit()
    {
        // Puts back the old limit and the old SIGXFSZ disposition.
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }

private:
    rlimit old_ {};
    void (*oldSignal_)(int) = nullptr;
};

struct FailedExportCase
{
    const char* name;
    // Builds the failing save target, usually inside the test's folder. fileSizeLimit: whether the
    // save runs under a small file size limit.
    QString (*path)(const QTemporaryDir& folder);
    bool fileSizeLimit;
};
void PrintTo(const FailedExportCase& c, std::ostream* os) { *os << c.name; }

class FailedExport : public ExportTest, public ::testing::WithParamInterface<FailedExportCase>
{ };

TEST_P(FailedExport, ShowsAnErrorNamingTheFileAndLeavesNoPartOfIt)
{
    const FailedExportCase& c = GetParam();
    // An earlier export under the same name, to be kept.
    const QString earlier = folder.filePath("trace.txt");
    {
        QFile f(earlier);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
    }
    // The answer is the case's path: a file under folders that do not exist, the folder itself,
    // the full device, or the earlier file under a 4096-byte limit.
    const QString path = c.path(folder);
    Answer(path);
    {
        // The limit lives only around the click, so the checks and reads that follow are
        // unrestricted.
        std::optional<FileSizeLimit> limit;
        if (c.fileSizeLimit)
            limit.emplace(4096); // a quarter of the trace's text
        form->SaveADCTraceDataToFile->click();
    }
    const std::vector<std::string> boxes = qtest::ErrorBoxTexts();
    ASSERT_EQ(boxes.size(), 1u) << qtest::BoxesText();
    // The single box names the path and, after the colon, a non-empty reason.
    const std::string prefix = "The ADC trace could not be saved to " + path.toStdString() + ": ";
    EXPECT_EQ(boxes[0].rfind(prefix, 0), 0u) << boxes[0];
    EXPECT_GT(boxes[0].size(), prefix.size()) << "names the reason";
    // No part of the trace anywhere: the earlier file as it was, nothing beside it.
    EXPECT_EQ(Saved(earlier), "earlier\r\n");
    // The folder holds only trace.txt, with no temporary file, partial copy or created subfolder
    // left beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"trace.txt"});
    // A save aimed at /dev/full must leave the device in place, not a regular file under its name.
    EXPECT_TRUE(QFileInfo(QStringLiteral("/dev/full")).exists());
    EXPECT_FALSE(QFileInfo(QStringLiteral("/dev/full")).isFile()) << "the device stays a device";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedExport,
    ::testing::Values(
        FailedExportCase {"MissingFolder", [](const QTemporaryDir& f) { return f.filePath("missing/sub/trace.txt"); },
                          false},
        FailedExportCase {"AFolder", [](const QTemporaryDir& f) { return f.path(); }, false},
        FailedExportCase {"FullDevice", [](const QTemporaryDir&) { return QStringLiteral("/dev/full"); }, false},
        FailedExportCase {"ShortWrite", [](const QTemporaryDir& f) { return f.filePath("trace.txt"); }, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Close

TEST_F(AdcTraceViewTest, CloseKeepsTheBuffersAndTheNextOpeningStartsAfresh)
{
    AcquireADCTracesForm* form = Open();
    form->ADCTracesModNumEdit->SetValue(1);
    form->SglChADCTracesChanNumEdit->SetValue(6);
    // Uses the first group's select button before closing, so reopening has ticks and a button
    // caption to restore.
    form->channels->SelectOrDeselect_Click(0);
    form->GetADCTraces->click();
    form->SSTab1->SetTab(0);
    // Leaves the single graph showing a spectrum, so reopening must put the time captions back.
    form->FFTADCTracesButton->click();
    const std::vector<int32_t> single = Values(ADCTraces().SglChADCTrace);
    const std::vector<int32_t> ch6 = Values(ADCTraces().ADCTraceCh(6));
    const double sglXdt = ADCTraces().SglChXDT;

    form->CloseADCForm->click();
    qtest::Pump();
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::AcquireADCTracesForm));
    // Closing keeps the shared buffers: the single trace and channel 6 still match what the
    // Refresh read.
    EXPECT_EQ(Values(ADCTraces().SglChADCTrace), single);
    EXPECT_EQ(Values(ADCTraces().ADCTraceCh(6)), ch6);

    form = Open();
    // The reopened view starts on module 0, channel 0 and the 16-channel tab, with time captions,
    // empty plots and all boxes ticked, while the buffers still hold the old traces.
    EXPECT_EQ(form->ADCTracesModNumEdit->Value(), 0);
    EXPECT_EQ(form->SglChADCTracesChanNumEdit->Value(), 0);
    EXPECT_EQ(form->SSTab1->Tab(), 1);
    EXPECT_EQ(form->ADCTraceGraph->Axes(1).Caption(), "Time (µs)");
    EXPECT_EQ(form->ADCTraceGraph->Axes(2).Caption(), "ADC Steps");
    EXPECT_EQ(form->ADCTraceGraph->Plots(1).PointCount(), 0);
    EXPECT_EQ(form->channels->PlotOf(6).PointCount(), 0);
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(form->channels->Ticked(k)) << k;
    EXPECT_EQ(form->channels->selectButtons[0]->text(), "Deselect All");
    EXPECT_NE(sglXdt, 0);
    EXPECT_EQ(Values(ADCTraces().ADCTraceCh(6)), ch6);
}

} // namespace
