// The MCA histogram view on a booted crate: its load, the module read of the shown and the ticked
// channels with its failures, the file read, the file box's browse image, Close, and the live
// refresh of an MCA run through the main window's run timer up to the end of the run, with the
// operator's zoom kept and a failing read's box shown once per run.
#include "McaTestSupport.h"
#include "shell/FormNames.h"

#include "graphs/GraphTools.h"
#include "results/ResultServices.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Utilities.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <Dialogs.h>
#include <ImageButton.h>
#include <LargeBuffers.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <TextBox.h>

#include <QMdiArea>
#include <QPushButton>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

using mcatest::Bins;
using mcatest::Reads;
using Read = std::pair<int, int>;

const QString Form = formnames::ReadMCAHistogramsForm;
const char* const FromModule = "Quilo16ReadHistogramFromModule";
const char* const FromFile = "Quilo16ReadHistogramFromFile";

// The numbers are joined with the blank that stands in the place of their sign.
std::string Failed(const char* function, int module, int channel)
{
    return std::string(function) + "  in module #  " + std::to_string(module) + "  channel #  " +
        std::to_string(channel) + " returned unsuccessfully. Please check the log file";
}

void TickOnly(ReadMCAHistogramsForm& v, std::initializer_list<int> channels)
{
    for (int k = 0; k < 16; ++k)
        v.channelGraphs->boxes[k]->SetValue(std::find(channels.begin(), channels.end(), k) != channels.end());
}

std::vector<qc::Graph*> AllGraphs(ReadMCAHistogramsForm& v)
{
    std::vector<qc::Graph*> graphs {v.MCAHistogramGraph};
    graphs.insert(graphs.end(), v.channelGraphs->graphs.begin(), v.channelGraphs->graphs.end());
    return graphs;
}

TEST_F(McaViewTest, LoadStartsInZoomWithFullAxesAndEmptyGraphs)
{
    ReadMCAHistogramsForm& v = Open();
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Read Histograms"));
    EXPECT_EQ(v.SSTab1->Tab(), 0);
    EXPECT_EQ(v.SSTab1->TabCaption(0), QStringLiteral("MCA histogram - single channel"));
    EXPECT_EQ(v.SSTab1->TabCaption(1), QStringLiteral("MCA histogram - 16 channels"));

    const QStringList modes = {"Zoom", "ROI", "Pan", "Coordinates", "Measurements"};
    ASSERT_EQ(v.ZoomCombo->ListCount(), modes.size());
    for (int i = 0; i < modes.size(); ++i)
        EXPECT_EQ(v.ZoomCombo->List(i), modes[i]);
    EXPECT_EQ(v.ZoomCombo->ListIndex(), 0);
    EXPECT_EQ(v.XCombo->Text(), QStringLiteral("Snap Float"));
    EXPECT_EQ(v.YScalingCombo->Text(), QStringLiteral("Linear"));

    qc::Graph& g = *v.MCAHistogramGraph;
    EXPECT_EQ(g.TrackMode(), qc::TrackZoomRect);
    for (int c = 1; c <= 4; ++c) {
        EXPECT_FALSE(g.Cursors(c).Visible()) << c;
        EXPECT_EQ(g.Cursors(c).SnapMode(), qc::SnapFloating) << c;
    }
    EXPECT_FALSE(g.Plots(2).Visible());
    EXPECT_FALSE(g.Axes(2).Log());
    EXPECT_EQ(g.Axes(1).Caption(), QStringLiteral("Histogram Bin number"));
    EXPECT_EQ(v.channelGraphs->graphs[2]->Axes(1).Caption(), QStringLiteral("Histogram Bin Number"));
    EXPECT_EQ(v.channelGraphs->graphs[2]->Axes(2).Caption(), QStringLiteral("Counts"));
    for (qc::Graph* graph : AllGraphs(v)) {
        SCOPED_TRACE(graph->objectName().toStdString());
        EXPECT_EQ(graph->Axes(1).Minimum(), 0);
        EXPECT_EQ(graph->Axes(1).Maximum(), 32767);
        EXPECT_TRUE(graph->Axes(2).AutoScale());
        for (int p = 1; p <= graph->PlotCount(); ++p)
            EXPECT_EQ(graph->Plots(p).PointCount(), 0);
    }
    for (int k = 0; k < 16; ++k)
        EXPECT_TRUE(v.channelGraphs->Ticked(k)) << k;
    EXPECT_EQ(v.channelGraphs->selectButtons[0], nullptr);

    EXPECT_EQ(v.PeakAreaText->Text(), QStringLiteral("Peak Area:"));
    EXPECT_EQ(v.PeakPosText->Text(), QStringLiteral("Peak Pos:"));
    EXPECT_EQ(v.FWHMText->Text(), QStringLiteral("FWHM:"));
    for (qc::TextBox* box : {v.XPosVal, v.YPosVal, v.dXVal, v.dYVal})
        EXPECT_TRUE(box->Text().isEmpty());
    for (qc::TextBox* box : {v.XPosVal, v.PeakAreaText, v.PeakPosText, v.FWHMText})
        EXPECT_TRUE(box->Locked());

    // Before any run the file box is empty; nothing is read at load.
    EXPECT_TRUE(v.HistogramDataFile->Text().isEmpty());
    EXPECT_EQ(v.ReadMCAHistogramsModNumEdit->Maximum(), 1);
    EXPECT_EQ(v.SglChMCAHistogramsChanNumEdit->Maximum(), 15);
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(McaViewTest, LoadTakesModuleCountAndTheRunsFileOfModule0)
{
    struct Case
    {
        int16_t modules;
        const char* file;
        double maximum;
    };
    for (const Case& c : {Case {1, "/data/Run0007_mod00.mca", 0}, Case {2, "", 1}, Case {24, "a b.mca", 23}}) {
        SCOPED_TRACE(c.modules);
        G().NumModules = c.modules;
        G().HistogramDataFiles[0] = c.file;
        G().HistogramDataFiles[1] = "not this one";
        ReadMCAHistogramsForm& v = Open();
        EXPECT_EQ(v.ReadMCAHistogramsModNumEdit->Maximum(), c.maximum);
        EXPECT_EQ(v.HistogramDataFile->Text(), QString::fromLatin1(c.file));
        v.CloseMCAHistogramForm->click();
        qtest::Pump();
        EXPECT_FALSE(IsFormLoaded(Form));
    }
}

// The shown channel first, then each ticked channel in order; unticked channels are neither read
// nor drawn.
TEST_F(McaViewTest, ModuleReadReadsTheShownChannelThenEveryTickedOne)
{
    struct Case
    {
        const char* name;
        std::initializer_list<int> ticked;
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"all ticked",
         {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
         {{1, 3},
          {1, 0},
          {1, 1},
          {1, 2},
          {1, 3},
          {1, 4},
          {1, 5},
          {1, 6},
          {1, 7},
          {1, 8},
          {1, 9},
          {1, 10},
          {1, 11},
          {1, 12},
          {1, 13},
          {1, 14},
          {1, 15}}},
        {"one ticked", {9}, {{1, 3}, {1, 9}}},
        {"none ticked", {}, {{1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MCA().Reset();
        for (McaHistogram& h : MCA().MCAHistogramCh)
            h.fill(-7);
        ReadMCAHistogramsForm& v = Open();
        TickOnly(v, c.ticked);
        v.ReadMCAHistogramsModNumEdit->SetValue(1);
        v.SglChMCAHistogramsChanNumEdit->SetValue(3);
        psim::ClearJournal();

        v.ReadMCAHistogramsFromModule->click();

        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        EXPECT_EQ(Reads(FromModule), c.reads);
        const std::vector<int32_t> shown = ModuleBins(1, 3);
        EXPECT_EQ(Bins(MCA().SglChMCAHistogram), shown);
        EXPECT_EQ(qtest::PlotValues<int32_t>(v.MCAHistogramGraph->Plots(1)), shown);
        EXPECT_EQ(v.MCAHistogramGraph->Plots(1).X(100), 100);
        for (int k = 0; k < 16; ++k) {
            SCOPED_TRACE(k);
            const bool ticked = std::find(c.ticked.begin(), c.ticked.end(), k) != c.ticked.end();
            if (ticked) {
                const std::vector<int32_t> expected = ModuleBins(1, k);
                EXPECT_EQ(Bins(MCA().MCAHistogramCh[k]), expected);
                EXPECT_EQ(qtest::PlotValues<int32_t>(v.channelGraphs->PlotOf(k)), expected);
            } else {
                EXPECT_EQ(MCA().MCAHistogramCh[k][0], -7);
                EXPECT_EQ(v.channelGraphs->PlotOf(k).PointCount(), 0);
            }
        }
        v.CloseMCAHistogramForm->click();
        qtest::Pump();
    }
    // The run left counts: the comparison above is not one of empty histograms.
    const std::vector<int32_t> bins = ModuleBins(1, 3);
    EXPECT_GT(std::accumulate(bins.begin(), bins.end(), int64_t {0}), 1000);
}

// The first failed read shows its box and ends the read: the buffers and plots already filled keep
// their new contents, the rest their old ones.
TEST_F(McaViewTest, FailedModuleReadStopsAtTheFailingChannel)
{
    struct Case
    {
        int failingChannel; // the first read of this channel fails
        std::vector<Read> reads;
        int filledUpTo; // group channels below this one hold new data
    };
    const Case cases[] = {
        {5, {{0, 5}}, 0},
        {2, {{0, 5}, {0, 0}, {0, 1}, {0, 2}}, 2},
        {15,
         {{0, 5},
          {0, 0},
          {0, 1},
          {0, 2},
          {0, 3},
          {0, 4},
          {0, 5},
          {0, 6},
          {0, 7},
          {0, 8},
          {0, 9},
          {0, 10},
          {0, 11},
          {0, 12},
          {0, 13},
          {0, 14},
          {0, 15}},
         15},
    };
    ReadMCAHistogramsForm& v = Open();
    v.SglChMCAHistogramsChanNumEdit->SetValue(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failingChannel);
        MCA().SglChMCAHistogram.fill(-3);
        for (McaHistogram& h : MCA().MCAHistogramCh)
            h.fill(-7);
        psim::ClearJournal();
        qtest::ClearBoxes();
        psim::InjectFault(FromModule, 0, c.failingChannel, nullptr, 1);

        v.ReadMCAHistogramsFromModule->click();

        ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
        EXPECT_EQ(qtest::Boxes()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), Failed(FromModule, 0, c.failingChannel));
        EXPECT_EQ(Reads(FromModule), c.reads);
        EXPECT_EQ(MCA().SglChMCAHistogram[0] == -3, c.failingChannel == 5);
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(MCA().MCAHistogramCh[k][0] != -7, k < c.filledUpTo) << k;
        psim::ClearFaults();
    }
}

// The module read keeps the operator's zoom on every graph; the file read brings the single graph
// back to the whole histogram and leaves the group graphs as they are.
TEST_F(McaViewTest, ReadsKeepTheZoomButTheFileReadResetsTheSingleGraph)
{
    ReadMCAHistogramsForm& v = Open();
    v.HistogramDataFile->SetText(QString::fromStdString(SaveModule(0)));
    v.MCAHistogramGraph->Axes(1).SetMinMax(100, 200);
    v.MCAHistogramGraph->Axes(2).SetMinMax(1, 5);
    v.channelGraphs->graphs[1]->Axes(1).SetMinMax(300, 400);

    v.ReadMCAHistogramsFromModule->click();
    EXPECT_EQ(v.MCAHistogramGraph->Axes(1).Minimum(), 100);
    EXPECT_EQ(v.MCAHistogramGraph->Axes(1).Maximum(), 200);
    EXPECT_EQ(v.channelGraphs->graphs[1]->Axes(1).Minimum(), 300);
    EXPECT_EQ(v.channelGraphs->graphs[1]->Axes(1).Maximum(), 400);

    v.ReadMCAHistogramsFromFile->click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(v.MCAHistogramGraph->Axes(1).Minimum(), 0);
    EXPECT_EQ(v.MCAHistogramGraph->Axes(1).Maximum(), 32767);
    EXPECT_EQ(v.channelGraphs->graphs[1]->Axes(1).Minimum(), 300);
    EXPECT_EQ(v.channelGraphs->graphs[1]->Axes(1).Maximum(), 400);
}

// A file holds one module, addressed as module 0 whatever the module selector shows.
TEST_F(McaViewTest, FileReadTakesModule0OfTheFileInTheBox)
{
    const std::string file = SaveModule(1);
    ReadMCAHistogramsForm& v = Open();
    TickOnly(v, {0, 7, 8});
    v.ReadMCAHistogramsModNumEdit->SetValue(1);
    v.SglChMCAHistogramsChanNumEdit->SetValue(7);
    v.HistogramDataFile->SetText(QString::fromStdString(file));
    psim::ClearJournal();

    v.ReadMCAHistogramsFromFile->click();

    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(Reads(FromFile), (std::vector<Read> {{0, 7}, {0, 0}, {0, 7}, {0, 8}}));
    for (const psim::Call& call : psim::Journal(FromFile))
        EXPECT_EQ(call.args.rfind("\"" + file + "\"", 0), 0u) << call.args;
    EXPECT_TRUE(Reads(FromModule).empty());
    EXPECT_EQ(Bins(MCA().SglChMCAHistogram), ModuleBins(1, 7));
    EXPECT_EQ(qtest::PlotValues<int32_t>(v.MCAHistogramGraph->Plots(1)), ModuleBins(1, 7));
    for (int k : {0, 7, 8}) {
        EXPECT_EQ(Bins(MCA().MCAHistogramCh[k]), ModuleBins(1, k)) << k;
        EXPECT_EQ(qtest::PlotValues<int32_t>(v.channelGraphs->PlotOf(k)), ModuleBins(1, k)) << k;
    }
    EXPECT_EQ(v.channelGraphs->PlotOf(1).PointCount(), 0);
}

TEST_F(McaViewTest, FailedFileReadNamesModule0AndStops)
{
    struct Case
    {
        const char* name;
        bool realFile;
        int failingChannel; // -1: the file itself fails every read
        std::vector<Read> reads;
    };
    const Case cases[] = {
        {"empty file box", false, -1, {{0, 2}}},
        {"group channel fails", true, 4, {{0, 2}, {0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ReadMCAHistogramsForm& v = Open();
        v.ReadMCAHistogramsModNumEdit->SetValue(1);
        v.SglChMCAHistogramsChanNumEdit->SetValue(2);
        v.HistogramDataFile->SetText(c.realFile ? QString::fromStdString(SaveModule(1)) : QString());
        psim::ClearJournal();
        qtest::ClearBoxes();
        if (c.failingChannel >= 0)
            psim::InjectFault(FromFile, -1, c.failingChannel, nullptr, 1);

        v.ReadMCAHistogramsFromFile->click();

        ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
        EXPECT_EQ(qtest::Boxes()[0].text.toStdString(),
                  Failed(FromFile, 0, c.failingChannel >= 0 ? c.failingChannel : 2));
        EXPECT_EQ(Reads(FromFile), c.reads);
        psim::ClearFaults();
        v.CloseMCAHistogramForm->click();
        qtest::Pump();
    }
}

TEST_F(McaViewTest, BrowseImageReplacesTheFileOnlyWhenOneIsChosen)
{
    ReadMCAHistogramsForm& v = Open();
    v.HistogramDataFile->SetText(QStringLiteral("/old/Run_mod00.mca"));
    std::vector<qc::BrowseRequest> requests;
    QString answer;
    qc::SetBrowsePresenter([&](const qc::BrowseRequest& r) {
        requests.push_back(r);
        return answer;
    });

    v.OpenHistogramDataFile->Click(); // cancelled
    EXPECT_EQ(v.HistogramDataFile->Text(), QStringLiteral("/old/Run_mod00.mca"));
    answer = QStringLiteral("/new/Run_mod03.mca");
    v.OpenHistogramDataFile->Click();
    EXPECT_EQ(v.HistogramDataFile->Text(), answer);

    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].owner, &v);
    EXPECT_EQ(requests[0].prompt, QStringLiteral("Select the histogram data file"));
    EXPECT_EQ(requests[0].initialPath, QStringLiteral("/old/Run_mod00.mca"));
    EXPECT_FALSE(requests[0].foldersOnly);
    EXPECT_TRUE(psim::Journal().empty()); // nothing is read
}

// Closing unloads the view; the buffers outlive it, while the graphs of the next opening are empty.
TEST_F(McaViewTest, BuffersOutliveTheView)
{
    ReadMCAHistogramsForm& first = Open();
    first.ReadMCAHistogramsFromModule->click();
    const std::vector<int32_t> shown = Bins(MCA().SglChMCAHistogram);
    first.ZoomCombo->SetListIndex(3);
    qtest::Click(first.CloseMCAHistogramForm);
    qtest::Pump();
    EXPECT_FALSE(IsFormLoaded(Form));
    UpdateMCAHistogramsDuringRun(); // no view: nothing happens
    EXPECT_EQ(Reads(FromModule).size(), 17u);

    ReadMCAHistogramsForm& again = Open();
    EXPECT_EQ(again.ZoomCombo->ListIndex(), 0);
    EXPECT_EQ(again.MCAHistogramGraph->Plots(1).PointCount(), 0);
    EXPECT_EQ(Bins(MCA().SglChMCAHistogram), shown);
    EXPECT_EQ(Bins(MCA().MCAHistogramCh[15]), ModuleBins(0, 15));
}

// Without the memory for the view's buffers the view does not open: one "Error" box, the main
// window goes on, and the next opening builds the view, which reads as ever.
TEST_F(McaViewTest, AViewWithoutTheMemoryForItsBuffersDoesNotOpenAndTheNextOpeningWorks)
{
    qc::FailNextLargeAllocation();
    qtest::Click(window->ShowMCASpectrumButton);
    qtest::Pump();
    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {"Not enough memory to open the window (0.25 MB)."});
    EXPECT_FALSE(IsFormLoaded(Form));
    EXPECT_TRUE(window->ClientArea->subWindowList().isEmpty());

    qtest::ClearBoxes();
    ReadMCAHistogramsForm& v = Open();
    v.ReadMCAHistogramsFromModule->click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(v.MCAHistogramGraph->Plots(1).PointCount(), McaBins);
}

// The plots' memory made ahead while the view is idle: when it runs out, the steps end without a
// box and the read makes the memory; a read without it shows one box and leaves the graph as it
// was, and the next read draws the histogram.
TEST_F(McaViewTest, AReadWithoutMemoryShowsOneBoxAndTheNextReadDraws)
{
    window->ShowMCASpectrumButton_Click();
    qc::FailNextLargeAllocation(); // the first plot's room, made in the idle steps
    for (int i = 0; i < 200; ++i)
        QCoreApplication::processEvents();
    ReadMCAHistogramsForm& v = Open();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    qc::FailNextLargeAllocation();
    v.ReadMCAHistogramsFromModule->click();
    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {"Not enough memory to read the histograms (0.50 MB)."});
    EXPECT_EQ(v.MCAHistogramGraph->Plots(1).PointCount(), 0);

    qtest::ClearBoxes();
    v.ReadMCAHistogramsFromModule->click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const std::vector<int32_t> bins = ModuleBins(0, 0);
    ASSERT_EQ(v.MCAHistogramGraph->Plots(1).PointCount(), McaBins);
    EXPECT_EQ(v.MCAHistogramGraph->Plots(1).Y(100), bins[100]);
}

// The histogram buffers made in steps while the view is idle, and finished at once by a read that
// comes first, are those made at once (every bin 0, no region); a step once they are made writes
// nothing into them.
TEST(McaBuffers, MadeInStepsAsAtOnceAndLeftAloneOnceMade)
{
    int steps = 0;
    while (steps < 3 && PrepareMCAStep())
        ++steps;
    McaHistograms& mca = MCA();
    const auto zero = [](const McaHistogram& h) {
        return std::all_of(h.begin(), h.end(), [](int32_t b) { return b == 0; });
    };
    if (steps == 3) { // the buffers were not made yet in this test program
        EXPECT_TRUE(zero(mca.SglChMCAHistogram));
        for (const McaHistogram& h : mca.MCAHistogramCh)
            EXPECT_TRUE(zero(h));
        EXPECT_TRUE(mca.ROIHistogram.empty());
        EXPECT_STREQ(mca.MCAHistogramCh.name(), "MCAHistogramCh");
    }
    mca.SglChMCAHistogram[5] = 9;
    mca.MCAHistogramCh[15][McaBins - 1] = 4;
    EXPECT_FALSE(PrepareMCAStep());
    EXPECT_EQ(mca.SglChMCAHistogram[5], 9);
    EXPECT_EQ(mca.MCAHistogramCh[15][McaBins - 1], 4);
    EXPECT_EQ(&MCA(), &mca);
    mca.Reset();
}

// An MCA run of the main window on the view, its ticks driven by hand.
class McaLiveTest : public McaViewTest
{
protected:
    void SetUp() override
    {
        McaViewTest::SetUp();
        if (HasFatalFailure())
            return;
        SetPerformanceCounterForTesting([] { return static_cast<int64_t>(std::llround(QLIB(QuiloSimNow)() * 1e9)); },
                                        1'000'000'000);
        G().HistogramDataPath = Folder().toStdString();
        G().OutputFileBaseName = "Live";
        window->RunTypeCombo->SetListIndex(0);
        window->PresetRunTimeEdit->SetValue(10);
    }
    void TearDown() override
    {
        window->DAQRunTimer->SetEnabled(false);
        SetPerformanceCounterForTesting({}, 0);
        McaViewTest::TearDown();
    }
    void Start()
    {
        window->StartRun_Click();
        ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
        start = QLIB(QuiloSimNow)();
    }
    void Tick(double seconds)
    {
        QLIB(QuiloSimSetClock)(start + seconds);
        window->DAQRunTimer_Timer();
    }
    void Stop()
    {
        Tick(11);
        ASSERT_FALSE(window->RunInProgress());
    }
    double start = 0;
};

// The operator's zoom rectangle on any graph of the view stays through the ticks of the run (X and
// Y: the Y axis no longer follows the data) until that graph's Autoscale fits it again.
TEST_F(McaLiveTest, LiveTicksKeepTheOperatorsZoomOnEveryGraph)
{
    ReadMCAHistogramsForm& v = Open();
    TickOnly(v, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    Start();
    Tick(1);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    struct Zoomed
    {
        qc::Graph* graph;
        double x0, x1, y0, y1;
    };
    std::vector<Zoomed> zoomed;
    for (qc::Graph* g : AllGraphs(v)) {
        QCustomPlot* canvas = g->Canvas();
        const QRect area = canvas->axisRect()->rect();
        g->PressAt(QPointF(area.left() + area.width() * 0.2, area.top() + area.height() * 0.3));
        g->DragTo(QPointF(area.left() + area.width() * 0.4, area.top() + area.height() * 0.6));
        g->ReleaseAt(QPointF(area.left() + area.width() * 0.4, area.top() + area.height() * 0.6));
        zoomed.push_back({g, g->Axes(1).Minimum(), g->Axes(1).Maximum(), g->Axes(2).Minimum(), g->Axes(2).Maximum()});
        ASSERT_LT(zoomed.back().x1 - zoomed.back().x0, 32767 * 0.5) << g->objectName().toStdString() << ": zoomed";
    }
    for (double t : {2.0, 3.0, 4.0})
        Tick(t);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    for (const Zoomed& z : zoomed) {
        const std::string name = z.graph->objectName().toStdString();
        EXPECT_EQ(z.graph->Axes(1).Minimum(), z.x0) << name;
        EXPECT_EQ(z.graph->Axes(1).Maximum(), z.x1) << name;
        EXPECT_EQ(z.graph->Axes(2).Minimum(), z.y0) << name;
        EXPECT_EQ(z.graph->Axes(2).Maximum(), z.y1) << name;
    }
    // A group's Autoscale lets its Y axis follow the data again, the whole histogram in X.
    v.channelGraphs->autoScaleButtons[1]->click();
    qc::Graph* group = v.channelGraphs->graphs[1];
    EXPECT_EQ(group->Axes(1).Maximum(), 32767);
    EXPECT_TRUE(group->Axes(2).AutoScale());
    Stop();
}

// A read that fails at every tick shows its box at the first of them only; every failed call is
// still made (and logged by the library), and the next run shows its first failure again.
TEST_F(McaLiveTest, AReadFailingAtEveryTickShowsItsBoxOncePerRun)
{
    ReadMCAHistogramsForm& v = Open();
    TickOnly(v, {});
    qtest::AnswerQuestions(true); // the second run has the first one's run number
    for (int run = 0; run < 2; ++run) {
        Start();
        qtest::ClearBoxes();
        psim::ClearJournal();
        psim::InjectFault(FromModule, 0, 0, nullptr, 100);
        for (double t : {1.0, 2.0, 3.0})
            Tick(t);
        const std::vector<psim::Call> reads = psim::Journal(FromModule);
        ASSERT_EQ(reads.size(), 3u) << run;
        for (const psim::Call& read : reads)
            EXPECT_LT(read.status, 0) << run;
        ASSERT_EQ(qtest::Boxes().size(), 1u) << run << ": " << qtest::BoxesText();
        EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), Failed(FromModule, 0, 0));
        // The button's read shows each of its failures.
        v.ReadMCAHistogramsFromModule->click();
        EXPECT_EQ(qtest::Boxes().size(), 2u) << run;
        psim::ClearFaults();
        Stop();
        QLIB(QuiloSimAdvanceClock)(1);
    }
}

// An MCA run through the main window: every tick below the preset time refreshes the open view,
// also after a failed refresh; a closed view is neither touched nor opened again by the ticks.
TEST_F(McaViewTest, RunTicksRefreshTheOpenViewOnly)
{
    SetPerformanceCounterForTesting([] { return static_cast<int64_t>(std::llround(QLIB(QuiloSimNow)() * 1e9)); },
                                    1'000'000'000);
    Quilo16_Globals& g = G();
    g.HistogramDataPath = Folder().toStdString();
    g.OutputFileBaseName = "Live";
    window->RunTypeCombo->SetListIndex(0);
    window->PresetRunTimeEdit->SetValue(10);
    ReadMCAHistogramsForm& v = Open();
    TickOnly(v, {1, 2});
    v.SglChMCAHistogramsChanNumEdit->SetValue(4);
    window->StartRun_Click();
    ASSERT_TRUE(window->RunInProgress()) << qtest::BoxesText();
    EXPECT_EQ(v.HistogramDataFile->Text(), QString::fromStdString(g.HistogramDataFiles[0]));
    const double start = QLIB(QuiloSimNow)();
    const auto tick = [&](double seconds) {
        psim::ClearJournal();
        QLIB(QuiloSimSetClock)(start + seconds);
        window->DAQRunTimer_Timer();
    };

    tick(1);
    EXPECT_EQ(Reads(FromModule), (std::vector<Read> {{0, 4}, {0, 1}, {0, 2}}));
    const int64_t early = std::accumulate(MCA().SglChMCAHistogram.begin(), MCA().SglChMCAHistogram.end(), int64_t {0});

    psim::InjectFault(FromModule, 0, 1, nullptr, 1);
    tick(2);
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), Failed(FromModule, 0, 1));
    EXPECT_EQ(Reads(FromModule), (std::vector<Read> {{0, 4}, {0, 1}}));
    EXPECT_TRUE(window->RunInProgress());

    tick(3);
    EXPECT_EQ(Reads(FromModule), (std::vector<Read> {{0, 4}, {0, 1}, {0, 2}}));
    const int64_t later = std::accumulate(MCA().SglChMCAHistogram.begin(), MCA().SglChMCAHistogram.end(), int64_t {0});
    EXPECT_GT(later, early); // the view follows the run

    v.CloseMCAHistogramForm->click();
    qtest::Pump();
    tick(4);
    EXPECT_TRUE(Reads(FromModule).empty());
    EXPECT_FALSE(IsFormLoaded(Form));
    EXPECT_TRUE(window->RunInProgress());

    // The tick past the preset time ends the run and opens the view again, without a refresh.
    tick(11);
    EXPECT_FALSE(window->RunInProgress());
    EXPECT_TRUE(IsFormLoaded(Form));
    EXPECT_TRUE(Reads(FromModule).empty());
    EXPECT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
}

} // namespace
