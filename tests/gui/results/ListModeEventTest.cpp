// Showing one event of the loaded table: the trace reads from the table's file, the seventeen
// trace plots and their X steps and ranges, the energies grid, the filter responses, every
// failure, and records that are no event of the module.
#include "ListModeTestSupport.h"

#include "ListMode.h"

#include "graphs/GraphTools.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <Graph.h>
#include <LargeBuffers.h>
#include <NumEdit.h>
#include <TextBox.h>
#include <VbText.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>

namespace {

using qtest::Boxes;
using ListModeLongTrace = ListModeViewTest;

// Fixture for one shown event: each test starts with the reference file loaded, the X step `u` of
// module 0 known, and the first event on the traced and on the untraced channel chosen.
class ListModeEventTest : public ListModeViewTest
{
protected:
    void SetUp() override
    {
        ListModeViewTest::SetUp();
        // A fatal failure in the base set-up leaves no view to open, so the fixture stops here
        // rather than failing again on every later step.
        if (HasFatalFailure())
            return;
        Open();
        Load(QString::fromStdString(file));
        // A box raised by the load means the table was not read, and every later check would then
        // test an empty view.
        ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
        // `u` is the X step every trace plot is expected to use; a step of 0 would put every point
        // at X = 0 and make the X checks prove nothing.
        u = G().FastFilterTimeUnit[0];
        ASSERT_GT(u, 0);
        traced = FirstEventOf(lmtest::TracedChannel);
        untraced = FirstEventOf(lmtest::UntracedChannel);
        ASSERT_GT(traced, 0) << "event 0 cannot be chosen by a change of the number";
        ASSERT_GT(untraced, 0);
        // The load's own library calls are dropped here, so each test's journal holds only the
        // calls made by its own steps.
        psim::ClearJournal();
    }
    // The reference table holds 68 words per event, and event e starts at word 68 e; the product
    // is taken in size_t so a large event number cannot overflow int.
    const uint32_t* Record(int e) const { return &ref.table[68 * size_t(e)]; }
    // Word 10 of a record is its trace length in samples; 0 means the record has no trace, as the
    // untraced event shows.
    int LengthOf(int e) const { return int(Record(e)[10]); }
    // The plot holds `count` points at X = i u with the values.
    void ExpectPlot(const qc::GraphPlot& plot, const std::vector<double>& values, const std::string& what) const
    {
        // The counts are compared first so that the loop below only indexes `values` within its
        // size.
        ASSERT_EQ(plot.PointCount(), int(values.size())) << what;
        for (int i = 0; i < plot.PointCount(); ++i) {
            // Point i must lie at X = i u; for a u of 0.5, point 4 lies at 2.0.
            ASSERT_DOUBLE_EQ(plot.X(i), i * u) << what << " point " << i;
            // Y is compared exactly: the expected values are built from the same samples or
            // library results the view draws.
            ASSERT_EQ(plot.Y(i), values[size_t(i)]) << what << " point " << i;
        }
    }
    // The expected trace comes straight from the file, at the record's length (word 10) and word
    // 11, without going through the view.
    std::vector<double> TraceOf(int e) const
    {
        const std::vector<uint16_t> s = lmtest::ReadTraceSamples(file, LengthOf(e), Record(e)[11]);
        // Samples are turned into doubles from uint16_t, so they are expected unsigned, as the
        // trace graphs show them.
        return {s.begin(), s.end()};
    }
    // Two zero points are what the view draws for a channel without a trace at this event.
    static std::vector<double> Flat() { return {0, 0}; }
    qc::GraphPlot& ChannelPlot(int k) const { return view->channelGraphs->PlotOf(k); }
    // Four channels share one group graph, so channel 5 is on graphs[1] and channel 15 on
    // graphs[3].
    qc::Graph* GroupGraph(int k) const { return view->channelGraphs->graphs[size_t(k / 4)]; }
    // Grid row 0 is a heading, so channel k is on row k + 1; column 0 holds the channel, 1 the
    // energy, 2 the time stamp.
    QString Cell(int row, int col) const { return view->ListModeEventsEnergyGrid->TextMatrix(row, col); }

    double u = 0;
    // -1 marks an event not found; SetUp asserts that both are above 0.
    int traced = -1;
    int untraced = -1;
};

TEST_F(ListModeEventTest, AnEventOfTheShownChannelIsReadTwiceAndDrawnOnBothGraphs)
{
    // The channel is set before the event is shown, because a channel change takes effect only at
    // the next change of the event number.
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    const int L = LengthOf(traced);
    // At least two samples are needed so that the X range (L - 1) u is above 0 and its check means
    // something.
    ASSERT_GT(L, 1);
    const std::vector<double> trace = TraceOf(traced);
    // The journal is cleared after the expected trace is read, so only the calls made by Show are
    // counted.
    psim::ClearJournal();
    Show(traced);
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();

    const std::vector<psim::Call> reads = psim::Journal("Quilo16ReadListModeTrace");
    // With the shown channel equal to the event's channel, the trace is read once for the
    // single-channel graph and once for the channel's plot, with the same arguments.
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].args, reads[1].args);
    // The arguments end with the length and word 11; for L = 200 and a word 11 of 1 they contain
    // ", 200, 1".
    EXPECT_NE(reads[0].args.find(", " + std::to_string(L) + ", " + std::to_string(Record(traced)[11])),
              std::string::npos)
        << reads[0].args;

    ExpectPlot(view->ListModeTracesGraph->Plots(1), trace, "single-channel graph");
    EXPECT_DOUBLE_EQ(view->ListModeTracesGraph->Axes(1).Minimum(), 0);
    // The X axis spans exactly the first to the last sample: L = 200 gives a maximum of 199 u.
    EXPECT_DOUBLE_EQ(view->ListModeTracesGraph->Axes(1).Maximum(), (L - 1) * u);
    // Only the event's own channel gets the trace; the other fifteen channels keep two zeros.
    for (int k = 0; k < 16; ++k)
        ExpectPlot(ChannelPlot(k), k == lmtest::TracedChannel ? trace : Flat(), "channel " + std::to_string(k));
    EXPECT_DOUBLE_EQ(GroupGraph(lmtest::TracedChannel)->Axes(1).Maximum(), (L - 1) * u);

    const uint32_t* r = Record(traced);
    for (int k = 0; k < 16; ++k) {
        const bool own = k == lmtest::TracedChannel;
        EXPECT_EQ(Cell(k + 1, 0), qc::Digits(k));
        // Only the event's channel row shows an energy (word 9, signed); every other row shows
        // "0".
        EXPECT_EQ(Cell(k + 1, 1), own ? qc::Digits(int32_t(r[9])) : QStringLiteral("0")) << k;
        // The time stamp is word 8 times 2^32 plus word 7: a high word of 1 and a low word of 5
        // give 4294967301.
        EXPECT_EQ(Cell(k + 1, 2), own ? qc::CStrNum(double(r[8]) * 4294967296.0 + r[7]) : QStringLiteral("0")) << k;
    }
    EXPECT_EQ(LM().SglChListModeTrace.size(), size_t(L));
    EXPECT_EQ(LM().ListModeTraceCh[lmtest::TracedChannel].size(), size_t(L));
    // Channels without a trace keep two zeros in their buffer, matching their flat plot.
    EXPECT_EQ(LM().ListModeTraceCh[0], (std::vector<int32_t> {0, 0}));
    EXPECT_EQ(Calls("Quilo16ComputeFastFiltersOffline"), 0) << "the box is clear";
}

TEST_F(ListModeEventTest, AnotherShownChannelReadsOnceAndKeepsTheSingleGraphsRange)
{
    view->SglChListModeTracesChanNumEdit->SetValue(3);
    // The single graph's X range is set first, so the test can see that an event drawn for another
    // channel leaves it alone.
    view->ListModeTracesGraph->Axes(1).SetMinMax(-5, 123);
    Show(traced);
    // Only the channel plot's read happens, because the single-channel graph shows channel 3 and
    // this event belongs to another channel.
    EXPECT_EQ(Calls("Quilo16ReadListModeTrace"), 1);
    ExpectPlot(view->ListModeTracesGraph->Plots(1), Flat(), "single-channel graph");
    EXPECT_DOUBLE_EQ(view->ListModeTracesGraph->Axes(1).Minimum(), -5);
    EXPECT_DOUBLE_EQ(view->ListModeTracesGraph->Axes(1).Maximum(), 123);
    ExpectPlot(ChannelPlot(lmtest::TracedChannel), TraceOf(traced), "its channel's plot");

    // A new channel takes effect at the next change of the event number only.
    psim::ClearJournal();
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    // Changing the channel alone calls nothing, and the single graph keeps its two zeros.
    EXPECT_TRUE(psim::Journal().empty());
    ExpectPlot(view->ListModeTracesGraph->Plots(1), Flat(), "single-channel graph after the channel change");
}

TEST_F(ListModeEventTest, AnEventWithoutATraceReadsNothingAndDrawsFlatLinesWithoutTouchingTheRanges)
{
    // The test needs an event whose record has no trace at all.
    ASSERT_EQ(LengthOf(untraced), 0);
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::UntracedChannel);
    for (int g = 0; g < 4; ++g)
        view->channelGraphs->graphs[size_t(g)]->Axes(1).SetMinMax(1, 2);
    Show(untraced);
    // Without a trace there is no library call at all, not even for the channel that is shown.
    EXPECT_TRUE(psim::Journal().empty());
    ExpectPlot(view->ListModeTracesGraph->Plots(1), Flat(), "single-channel graph");
    for (int k = 0; k < 16; ++k)
        ExpectPlot(ChannelPlot(k), Flat(), "channel " + std::to_string(k));
    for (int g = 0; g < 4; ++g)
        EXPECT_DOUBLE_EQ(view->channelGraphs->graphs[size_t(g)]->Axes(1).Maximum(), 2);
    // The grid is still filled for a trace-less event: its channel's energy, and "0" on the other
    // rows.
    EXPECT_EQ(Cell(lmtest::UntracedChannel + 1, 1), qc::Digits(int32_t(Record(untraced)[9])));
    EXPECT_EQ(Cell(lmtest::TracedChannel + 1, 1), QStringLiteral("0"));
}

TEST_F(ListModeEventTest, NumbersAtOrBeyondTheCountAndTablesShorterThanTheCountShowNothing)
{
    // `n` is module 0's event count in the reference, so valid event numbers are 0 to n - 1.
    const int n = int(ref.counts[0]);
    struct Case
    {
        const char* what;
        // 0 here stands for a module whose events were never read.
        int32_t count; // ModuleEventCounts(0) when the number changes
        size_t tableEvents; // records left in the table
        int event;
    };
    const Case cases[] = {
        {"the event count itself", n, size_t(n), n},
        {"nothing loaded", 0, size_t(n), traced},
        {"a count above the table's records", n, size_t(traced), traced},
    };
    for (const Case& c : cases) {
        // The table is rebuilt from the reference with only c.tableEvents whole records.
        LM().ListModeEventsInfo.assign(ref.table.begin(), ref.table.begin() + 68 * std::ptrdiff_t(c.tableEvents));
        // One extra word leaves a piece too short to be a record after the last whole one.
        LM().ListModeEventsInfo.push_back(0);
        G().ModuleEventCounts[0] = c.count;
        // The number edit's range is widened while its value is kept, so Show can set numbers at
        // or past the count.
        view->ListModeEventNumberEdit->SetRangeKeepValue(0, 2147483647.0);
        // The traced channel is shown, so a trace drawn by mistake would appear in the single
        // graph.
        view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
        psim::ClearJournal();
        Show(c.event);
        EXPECT_TRUE(psim::Journal().empty()) << c.what;
        EXPECT_TRUE(Boxes().empty()) << c.what;
        // The grid is emptied rather than showing zeros for an event that is not there.
        EXPECT_EQ(Cell(1, 1), QString()) << c.what;
        EXPECT_EQ(view->ListModeTracesGraph->Plots(1).PointCount(), 0) << c.what;
    }
}

// Time stamps and energies of records written into the table: the low word is unsigned, the high
// word counts whole ranges of it.
TEST_F(ListModeEventTest, TheGridShowsTheEnergyAndTheTimeStampOfTheRecordsWords)
{
    struct Case
    {
        int32_t low, high, energy;
        const char* timeStamp;
    };
    const Case cases[] = {
        {-1, 0, 1234, "4294967295"},
        {0, 1, 0, "4294967296"},
        {5, 2, -7, "8589934597"},
        {123456789, 65535, 65535, "281470805200149"},
    };
    // The view's own table is edited, not the reference copy, so the next Show reads these words.
    int32_t* r = &LM().ListModeEventsInfo[68 * size_t(untraced)];
    for (const Case& c : cases) {
        r[7] = c.low;
        r[8] = c.high;
        r[9] = c.energy;
        Show(untraced);
        EXPECT_EQ(Cell(lmtest::UntracedChannel + 1, 2), QString::fromLatin1(c.timeStamp)) << c.low << " " << c.high;
        // The energy word is shown signed, so -7 shows as -7.
        EXPECT_EQ(Cell(lmtest::UntracedChannel + 1, 1), qc::Digits(c.energy));
    }
}

TEST(ListModeSamples, TraceGraphsShowSamplesAsUnsigned16BitValues)
{
    // A stored int16_t is shown as its 16-bit unsigned value: -1 gives 65535, -32768 gives 32768,
    // and non-negative samples stay as they are.
    const std::pair<int16_t, int32_t> cases[] = {{-1, 65535}, {-32768, 32768}, {0, 0}, {32767, 32767}, {100, 100}};
    for (const auto& [stored, shown] : cases)
        EXPECT_EQ(UnsignedSample(stored), shown) << stored;
}

TEST(ListModeRecords, ChannelsOutsideTheModuleAndLengthsOutsideTheLibrarysCountAreHeldInRange)
{
    struct Case
    {
        int32_t channel, length;
        int valid;
        int16_t toRead;
    };
    // Channels 0 to 15 are valid and any other gives -1, yet 65541 (65536 + 5) gives 5. Lengths
    // below 0 read 0 samples, and lengths above 32767 read 32767.
    const Case cases[] = {{5, 200, 5, 200}, {16, 200, -1, 200}, {-1, 10, -1, 10},    {65541, 10, 5, 10},
                          {0, 0, 0, 0},     {3, -4, 3, 0},      {3, 40000, 3, 32767}};
    for (const Case& c : cases) {
        EventTable table;
        // Sixty-nine words hold one whole record plus one word, so event 1 has no whole record and
        // must be refused.
        table.assign(69, 0);
        table[1] = c.channel;
        table[10] = c.length;
        ListModeEvent e;
        ASSERT_TRUE(ReadListModeEvent(table, 0, e));
        EXPECT_EQ(e.ValidChannel(), c.valid) << c.channel;
        EXPECT_EQ(e.SamplesToRead(), c.toRead) << c.length;
        EXPECT_FALSE(ReadListModeEvent(table, 1, e)) << "only one whole record";
        // A negative event number is refused the same way.
        EXPECT_FALSE(ReadListModeEvent(table, -1, e));
    }
}

// A record that is no event of the module: a channel outside 0..15 (no grid row and no plot
// belongs to it) or a negative trace length. Nothing is read for it, the plots and the grid are
// emptied rather than showing invented zero events, and the status line names the event.
TEST_F(ListModeEventTest, ARecordWithABadChannelOrLengthIsNamedInTheStatusLineAndNotDrawn)
{
    struct Case
    {
        const char* what;
        int word;
        int32_t value;
        const char* has;
    };
    // Word 1 holds the channel and word 10 the trace length.
    const Case cases[] = {
        {"channel 20", 1, 20, "channel 20, outside 0 to 15"},
        {"channel -1", 1, -1, "channel -1, outside 0 to 15"},
        {"a negative length", 10, -3, "a trace length of -3"},
    };
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    for (const Case& c : cases) {
        // The untraced event is shown first, so the Show below is a change of the number and the
        // page holds a real event beforehand.
        Show(untraced);
        int32_t& word = LM().ListModeEventsInfo[68 * size_t(traced) + size_t(c.word)];
        const int32_t kept = word;
        // The bad value lasts only for one Show and is put back at once, so the next case and the
        // final check see the true record.
        word = c.value;
        psim::ClearJournal();
        Show(traced);
        word = kept;
        EXPECT_TRUE(psim::Journal().empty()) << c.what;
        EXPECT_TRUE(Boxes().empty()) << c.what;
        // The status line names the event and the reason, taken from the case's text.
        EXPECT_EQ(
            view->ListModeStatusText->text(),
            QStringLiteral("Event %1 is not shown: its record has %2").arg(traced).arg(QString::fromLatin1(c.has)))
            << c.what;
        EXPECT_EQ(view->ListModeTracesGraph->Plots(1).PointCount(), 0) << c.what;
        for (int k = 0; k < 16; ++k) {
            EXPECT_EQ(ChannelPlot(k).PointCount(), 0) << c.what << " channel " << k;
            // The cells are empty rather than "0", so no invented zero event appears for any
            // channel.
            EXPECT_EQ(Cell(k + 1, 1), QString()) << c.what << " channel " << k;
            EXPECT_EQ(Cell(k + 1, 2), QString()) << c.what << " channel " << k;
        }
    }
    // A good record afterwards is shown again, with the file in the status line.
    Show(untraced);
    // The untraced event is a good record again: two zero points on channel 0.
    EXPECT_EQ(ChannelPlot(0).PointCount(), 2);
    // The status line goes back to the count of events and the file they were read from.
    EXPECT_EQ(view->ListModeStatusText->text(),
              qc::Digits(int32_t(ref.counts[0])) + QStringLiteral(" events of module 0 read from ") +
                  QString::fromStdString(file));
}

// Traces come from the file the table was read from, whatever the box names now (a list-mode
// Start writes the new run's file into it); the status line says so. A file written since the
// load shows no event until it is read again.
TEST_F(ListModeEventTest, TracesComeFromTheTablesFileAndAFileWrittenSinceShowsNoEvent)
{
    // A second run file is written, and its name is later put into the box.
    const std::string other = RecordRun("run0002_mod00.bin", 0.05);
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    const std::vector<double> trace = TraceOf(traced);
    // The box now names the other file, but the table was read from `file`.
    view->ListModeDataFile->SetText(QString::fromStdString(other));
    psim::ClearJournal();
    Show(traced);
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
    const std::vector<psim::Call> reads = psim::Journal("Quilo16ReadListModeTrace");
    ASSERT_EQ(reads.size(), 2u);
    for (const psim::Call& read : reads) {
        // Both reads must name the table's file and never the file in the box.
        EXPECT_NE(read.args.find(file), std::string::npos) << read.args;
        EXPECT_EQ(read.args.find(other), std::string::npos) << read.args;
    }
    ExpectPlot(view->ListModeTracesGraph->Plots(1), trace, "single-channel graph");
    // The status line warns that the events shown are not those of the file in the box.
    EXPECT_EQ(view->ListModeStatusText->text(),
              QStringLiteral("The events shown are those of ") + QString::fromStdString(file) +
                  QStringLiteral(": to show the file named in the box, please press \"Read from file\""));

    QFile f(QString::fromStdString(file));
    // Moving the modification time 5 s forward marks the file as changed since the load; nothing
    // in it is written.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(
        f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(5), QFileDevice::FileModificationTime));
    f.close();
    psim::ClearJournal();
    Show(untraced);
    // No call at all: the changed file is not read for any event.
    EXPECT_TRUE(psim::Journal().empty());
    // The untraced channel's row still holds the "0" the traced event left, so the grid was not
    // redrawn.
    EXPECT_EQ(Cell(lmtest::UntracedChannel + 1, 1), QStringLiteral("0")) << "the earlier event's grid stays";
    EXPECT_EQ(view->ListModeStatusText->text(),
              QStringLiteral("The list mode data file ") + QString::fromStdString(file) +
                  QStringLiteral(" has changed since its events were read: please press \"Read from file\""));
}

// Every graph's Y axis fits the data drawn at each event, so a trace is never off the graph; an
// operator's zoom holds that graph's axes over the next events until its Autoscale.
TEST_F(ListModeEventTest, EachEventsTraceFitsTheYAxesUnlessTheOperatorZoomed)
{
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    // Filter responses are turned on so that the fast and slow filter graphs have data whose fit
    // can be checked.
    view->ComputeFilterResponsesCheckBox->SetValue(true);
    // The check passes only if the Y range holds every point of every plot and the data is not
    // flat; with no points at all, low stays above high and the check fails.
    const auto covers = [](qc::Graph* g) {
        double low = 1e300, high = -1e300;
        for (int p = 1; p <= g->PlotCount(); ++p)
            for (int i = 0; i < g->Plots(p).PointCount(); ++i) {
                low = std::min(low, g->Plots(p).Y(i));
                high = std::max(high, g->Plots(p).Y(i));
            }
        return g->Axes(2).Minimum() <= low && g->Axes(2).Maximum() >= high && high > low;
    };
    const std::vector<qc::Graph*> graphs {view->ListModeTracesGraph, GroupGraph(lmtest::TracedChannel),
                                          view->LMTraceFastFilterGraph, view->LMTraceSlowFilterGraph};
    for (qc::Graph* g : graphs)
        g->Axes(2).SetMinMax(-20, -10); // far below any trace
    Show(traced);
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
    for (qc::Graph* g : graphs)
        EXPECT_TRUE(covers(g)) << g->objectName().toStdString();

    // The operator zooms into the single-channel graph: the next event keeps it there.
    qc::Graph* single = view->ListModeTracesGraph;
    // A drag from 30 % to 50 % of the plotting area is the operator's zoom.
    const QRect area = single->Canvas()->axisRect()->rect();
    single->PressAt(QPointF(area.left() + area.width() * 0.3, area.top() + area.height() * 0.3));
    single->DragTo(QPointF(area.left() + area.width() * 0.5, area.top() + area.height() * 0.5));
    single->ReleaseAt(QPointF(area.left() + area.width() * 0.5, area.top() + area.height() * 0.5));
    // The zoomed Y range is kept to compare with after the next event.
    const double y0 = single->Axes(2).Minimum(), y1 = single->Axes(2).Maximum();
    const int next = [&] {
        // The next event after `traced` on the same channel with a trace, so the single graph
        // really draws new data.
        for (int e = traced + 1; e < int(ref.counts[0]); ++e)
            if (int(Record(e)[1]) == lmtest::TracedChannel && LengthOf(e) > 0)
                return e;
        return -1;
    }();
    ASSERT_GT(next, 0);
    Show(next);
    // The zoomed graph keeps its Y range exactly.
    EXPECT_EQ(single->Axes(2).Minimum(), y0);
    EXPECT_EQ(single->Axes(2).Maximum(), y1);
    // Graphs that were not zoomed still refit.
    EXPECT_TRUE(covers(GroupGraph(lmtest::TracedChannel)));
    // After Autoscale the single graph refits at each event again.
    view->singleTools->Autoscale->click();
    Show(traced);
    EXPECT_TRUE(covers(single)) << "after Autoscale the Y axis follows each event again";
}

// Before module 0's module parameters are read its time step is 0: the traces are drawn at the
// interval the record names, or at sample numbers when it names none, never all at X = 0.
TEST_F(ListModeEventTest, WithoutModule0sTimeStepTracesAreDrawnAtTheRecordsIntervalOrAtSampleNumbers)
{
    // A time step of 0 stands for module 0's parameters not being read yet.
    G().FastFilterTimeUnit[0] = 0;
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    const int L = LengthOf(traced);
    // Word 15 of the record is its sample interval in picoseconds.
    const int32_t recordedPs = int32_t(Record(traced)[15]);
    ASSERT_GT(recordedPs, 0);
    struct Case
    {
        int32_t intervalPs;
        double step;
        QString caption;
    };
    // An interval of 10000 ps gives a step of 0.01 µs; an interval of 0 gives steps of 1 sample.
    const Case cases[] = {{recordedPs, recordedPs * 1e-6, QStringLiteral("Trace Length (µs)")},
                          {0, 1, QStringLiteral("Sample number")}};
    for (const Case& c : cases) {
        // Word 15 of the view's table is rewritten for each case.
        LM().ListModeEventsInfo[68 * size_t(traced) + 15] = c.intervalPs;
        Show(untraced);
        // The untraced event is shown first, so this Show is a change of the number.
        Show(traced);
        for (qc::GraphPlot* plot : {&view->ListModeTracesGraph->Plots(1), &ChannelPlot(lmtest::TracedChannel)}) {
            ASSERT_EQ(plot->PointCount(), L) << c.intervalPs;
            // X(1) is one step, because X(0) is 0.
            EXPECT_DOUBLE_EQ(plot->X(1), c.step) << c.intervalPs;
        }
        EXPECT_DOUBLE_EQ(view->ListModeTracesGraph->Axes(1).Maximum(), (L - 1) * c.step) << c.intervalPs;
        // The caption follows the unit, and so does the group graph's caption below.
        EXPECT_EQ(view->ListModeTracesGraph->Axes(1).Caption(), c.caption);
        EXPECT_EQ(GroupGraph(lmtest::TracedChannel)->Axes(1).Caption(), c.caption);
    }
}

TEST_F(ListModeEventTest, TickedFilterResponsesAreComputedAndDrawnWithTheRecordedTraceSigned)
{
    view->ComputeFilterResponsesCheckBox->SetValue(true);
    // The check box sets ComputeFilterResponsesFlag.
    EXPECT_EQ(LM().ComputeFilterResponsesFlag, 1);
    const int L = LengthOf(traced);
    const uint32_t location = Record(traced)[11];
    const auto n = static_cast<size_t>(L);
    std::vector<uint16_t> recorded(n);
    std::vector<double> fast(n), cfd(n), slow(n);
    // The expected responses come straight from the library, for module 0 and the event's channel,
    // location and length.
    ASSERT_GE(qd::Quilo16ComputeFastFiltersOffline(file.c_str(), 0, lmtest::TracedChannel, location, int16_t(L),
                                                   recorded.data(), fast.data(), cfd.data()),
              0);
    ASSERT_GE(qd::Quilo16ComputeSlowFiltersOffline(file.c_str(), 0, lmtest::TracedChannel, location, int16_t(L),
                                                   recorded.data(), slow.data()),
              0);
    // The journal is cleared after these direct calls, so only the view's own calls are counted.
    psim::ClearJournal();
    Show(traced);
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
    // The channel of the last filtered event is shown in the text box.
    EXPECT_EQ(view->EventChanNumberText->Text(), qc::Digits(lmtest::TracedChannel));
    const std::vector<psim::Call> calls = psim::Journal();
    ASSERT_GE(calls.size(), 2u);
    // The filter calls come last, fast before slow.
    EXPECT_EQ(calls[calls.size() - 2].name, "Quilo16ComputeFastFiltersOffline");
    EXPECT_EQ(calls.back().name, "Quilo16ComputeSlowFiltersOffline");
    // The slow call carries module 0, channel 5, the location and the length, in this order.
    EXPECT_EQ(calls.back().args.find("0, 5, " + std::to_string(location) + ", " + std::to_string(L)) !=
                  std::string::npos,
              true)
        << calls.back().args;

    // The filter graphs draw samples as signed 16-bit values, unlike the trace graphs: 65535 is
    // drawn as -1.
    std::vector<double> signedTrace;
    for (uint16_t s : recorded)
        signedTrace.push_back(int16_t(s));
    ExpectPlot(view->LMTraceFastFilterGraph->Plots(1), signedTrace, "fast graph, trace");
    ExpectPlot(view->LMTraceFastFilterGraph->Plots(2), fast, "fast filter");
    ExpectPlot(view->LMTraceFastFilterGraph->Plots(3), cfd, "CFD");
    ExpectPlot(view->LMTraceSlowFilterGraph->Plots(1), signedTrace, "slow graph, trace");
    ExpectPlot(view->LMTraceSlowFilterGraph->Plots(2), slow, "slow filter");
    for (qc::Graph* g : {view->LMTraceFastFilterGraph, view->LMTraceSlowFilterGraph}) {
        EXPECT_DOUBLE_EQ(g->Axes(1).Minimum(), 0);
        // Both filter graphs span the trace's X range, (L - 1) u.
        EXPECT_DOUBLE_EQ(g->Axes(1).Maximum(), (L - 1) * u);
    }

    // Cleared: the next event computes nothing and leaves the page as it was.
    view->ComputeFilterResponsesCheckBox->SetValue(false);
    // Clearing the box sets the flag back to 0.
    EXPECT_EQ(LM().ComputeFilterResponsesFlag, 0);
    psim::ClearJournal();
    Show(untraced);
    EXPECT_EQ(Calls("Quilo16ComputeFastFiltersOffline") + Calls("Quilo16ComputeSlowFiltersOffline"), 0);
    // The channel text and the slow plot keep the previous event's state.
    EXPECT_EQ(view->EventChanNumberText->Text(), qc::Digits(lmtest::TracedChannel));
    EXPECT_EQ(view->LMTraceSlowFilterGraph->Plots(2).PointCount(), L);
}

TEST_F(ListModeEventTest, TickedFilterResponsesOfAnEventWithoutATraceCallNothing)
{
    view->ComputeFilterResponsesCheckBox->SetValue(true);
    Show(untraced);
    // A trace-less event calls no filter function, even with the box ticked.
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_EQ(view->EventChanNumberText->Text(), qc::Digits(lmtest::UntracedChannel));
    EXPECT_EQ(view->LMTraceFastFilterGraph->Plots(1).PointCount(), 0);
    // The fast filter's buffer is left empty.
    EXPECT_TRUE(LM().FastFilterResponse.empty());
}

// Each failure ends the event at once: what the earlier steps drew stays, nothing later changes.
TEST_F(ListModeEventTest, EachFailedCallShowsItsMessageAndEndsTheEvent)
{
    struct Case
    {
        const char* function;
        int shownChannel;
        // With shown channel 0, the first read is the channel plot's, because channel 0 is not the
        // event's channel.
        bool channelDrawn; // the channel's plot got the trace
        bool gridFilled;
    };
    const Case cases[] = {
        {"Quilo16ReadListModeTrace", lmtest::TracedChannel, false, false}, // the single-channel read
        {"Quilo16ReadListModeTrace", 0, false, false}, // the channel plot's read
        {"Quilo16ComputeFastFiltersOffline", 0, true, true},
        {"Quilo16ComputeSlowFiltersOffline", 0, true, true},
    };
    const int L = LengthOf(traced);
    for (const Case& c : cases) {
        const std::string what = std::string(c.function) + ", channel shown " + std::to_string(c.shownChannel);
        // An event without a trace first, so that every trace plot holds two zeros, and empty
        // filter plots.
        view->ComputeFilterResponsesCheckBox->SetValue(false);
        // The untraced event resets every trace plot to two zeros and the grid to that event.
        Show(untraced);
        for (qc::Graph* g : {view->LMTraceFastFilterGraph, view->LMTraceSlowFilterGraph})
            for (int p = 1; p <= g->PlotCount(); ++p)
                g->Plots(p).ClearData();
        view->ComputeFilterResponsesCheckBox->SetValue(true);
        view->SglChListModeTracesChanNumEdit->SetValue(c.shownChannel);
        qtest::ClearBoxes();
        // The named function fails with -1 for one Show; the faults are cleared right after, so
        // the next case starts clean.
        psim::InjectFault(c.function, -1, -1, nullptr);
        Show(traced);
        psim::ClearFaults();

        ASSERT_EQ(Boxes().size(), 1u) << what;
        EXPECT_EQ(Boxes()[0].title, QStringLiteral("Error"));
        // The message names the function, module 0 and channel 5.
        EXPECT_EQ(Boxes()[0].text.toStdString(),
                  std::string(c.function) +
                      "  in module #  0  channel #  5 "
                      "returned unsuccessfully. Please check the log file")
            << what;
        // The single graph keeps the untraced event's two zeros in every case.
        EXPECT_EQ(view->ListModeTracesGraph->Plots(1).PointCount(), 2) << what;
        EXPECT_EQ(ChannelPlot(lmtest::TracedChannel).PointCount(), c.channelDrawn ? L : 2) << what;
        // When the grid is filled, the traced channel's row shows an energy and the untraced
        // channel's row falls back to "0".
        EXPECT_EQ(Cell(lmtest::TracedChannel + 1, 1) != QStringLiteral("0"), c.gridFilled) << what;
        EXPECT_EQ(Cell(lmtest::UntracedChannel + 1, 1) == QStringLiteral("0"), c.gridFilled) << what;
        // Neither filter graph is drawn after any failure, the fast one not even after a failed
        // slow-filter call that followed a good fast one.
        for (qc::Graph* g : {view->LMTraceFastFilterGraph, view->LMTraceSlowFilterGraph})
            EXPECT_EQ(g->Plots(1).PointCount(), 0) << what;
    }
}

// 40000 is above 32767, the largest length a signed 16-bit count can hold.
constexpr uint16_t LongTrace = 40000;

// A file of module 0 with two events on the traced channel: event 0 with 20 samples, event 1 with
// LongTrace; the samples of the long one.
std::vector<uint16_t> WriteLongTraceFile(const std::string& path)
{
    namespace flm = quilo::lm;
    // The samples run from 1000 to 3999 in a repeating ramp, so the first and last samples read
    // differ (1000 and 3766).
    std::vector<uint16_t> samples(LongTrace);
    for (size_t i = 0; i < samples.size(); ++i)
        samples[i] = uint16_t(1000 + i % 3000);
    std::vector<uint32_t> words;
    // Both records take their samples from the start of the same buffer: 20 for event 0 and all
    // 40000 for event 1.
    for (uint16_t length : {uint16_t(20), LongTrace}) {
        flm::Record r;
        r.channel = lmtest::TracedChannel;
        r.traceLength = length;
        r.energy = 1234;
        flm::AppendRecord(words, r, std::span<const uint16_t>(samples.data(), length));
    }
    std::ofstream out(path, std::ios::binary);
    const std::string header = flm::FileHeader();
    out.write(header.data(), std::streamsize(header.size()));
    // The records follow the header, four bytes per word.
    out.write(reinterpret_cast<const char*>(words.data()), std::streamsize(words.size() * 4));
    EXPECT_TRUE(out.good());
    return samples;
}

// A record whose trace is longer than the library's largest count (a signed 16-bit length): its
// first 32767 samples are read and drawn, and the status line says the trace is cut there.
TEST_F(ListModeLongTrace, ATraceLongerThan32767SamplesIsDrawnUpToThereAndTheStatusLineSaysSo)
{
    const std::string path = folder.filePath(QStringLiteral("long_mod00.bin")).toStdString();
    const std::vector<uint16_t> samples = WriteLongTraceFile(path);
    Open();
    Load(QString::fromStdString(path));
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
    ASSERT_EQ(G().ModuleEventCounts[0], 2);
    // Word 10 of event 1, which starts at word 68, holds the full 40000.
    ASSERT_EQ(LM().ListModeEventsInfo[68 + 10], LongTrace);
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    psim::ClearJournal();
    Show(1);
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();

    const std::vector<psim::Call> reads = psim::Journal("Quilo16ReadListModeTrace");
    ASSERT_EQ(reads.size(), 2u);
    // The read asks for 32767 samples.
    EXPECT_NE(reads[0].args.find(", 32767, 1"), std::string::npos) << reads[0].args;
    for (qc::GraphPlot* plot :
         {&view->ListModeTracesGraph->Plots(1), &view->channelGraphs->PlotOf(lmtest::TracedChannel)}) {
        // Both trace plots hold exactly 32767 points, and their first and last points match the
        // file.
        ASSERT_EQ(plot->PointCount(), 32767);
        EXPECT_EQ(plot->Y(0), samples[0]);
        EXPECT_EQ(plot->Y(32766), samples[32766]);
    }
    // The status line states the full length and where the drawing stops.
    EXPECT_EQ(view->ListModeStatusText->text(),
              QStringLiteral("Event 1: its trace of 40000 samples is shown up to sample 32767"));

    // A trace within the count says nothing of the kind.
    Show(0);
    // A 20-sample trace is drawn in full, and the status line is the usual one.
    EXPECT_EQ(view->ListModeTracesGraph->Plots(1).PointCount(), 20);
    EXPECT_EQ(view->ListModeStatusText->text(),
              QStringLiteral("2 events of module 0 read from ") + QString::fromStdString(path));
}

// An event whose traces there is no memory for is not shown: one "Error" box, every trace plot and
// the energies emptied; the next event, and this one again, are shown as ever.
TEST_F(ListModeLongTrace, AnEventWithoutTheMemoryForItsTracesShowsOneBoxAndNothingOfIt)
{
    const std::string path = folder.filePath(QStringLiteral("long_mod00.bin")).toStdString();
    WriteLongTraceFile(path);
    Open();
    Load(QString::fromStdString(path));
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    // Event 1 is shown once without fault and then event 0, so the faulted Show of event 1 below
    // is a change of the number.
    Show(1);
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
    Show(0);

    // Only the next large allocation fails, which is the buffer for event 1's traces.
    qc::FailNextLargeAllocation();
    Show(1);
    // Exactly one "Error" box, naming the event and the size that was needed.
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"Not enough memory to show the traces of event 1 (0.12 MB)."});
    // The single graph, every channel plot and the energy cell are emptied, not left from event 0.
    EXPECT_EQ(view->ListModeTracesGraph->Plots(1).PointCount(), 0);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(view->channelGraphs->PlotOf(k).PointCount(), 0) << k;
    EXPECT_EQ(view->ListModeEventsEnergyGrid->TextMatrix(lmtest::TracedChannel + 1, 1), QString());

    qtest::ClearBoxes();
    // Showing event 0 and then event 1 again works as before: no box, 32767 points and the energy
    // 1234.
    Show(0);
    Show(1);
    EXPECT_TRUE(Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(view->ListModeTracesGraph->Plots(1).PointCount(), 32767);
    EXPECT_EQ(view->ListModeEventsEnergyGrid->TextMatrix(lmtest::TracedChannel + 1, 1), QStringLiteral("1234"));
}

} // namespace
