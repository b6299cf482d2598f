// The graph tools of the list-mode view: the set-up at each opening, the fit-once Autoscale
// buttons of the single-channel and the two filter graphs, the group Autoscale without a fixed X
// range, and the channel boxes that only show or hide plots the event view always draws.
#include "ListModeTestSupport.h"
#include "ControlReadouts.h"

#include "graphs/GraphTools.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <Forms.h>
#include <FlexGrid.h>
#include <Graph.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <TextBox.h>

#include <QDir>
#include <QPushButton>

#include <functional>

namespace {

using qtest::Range;
using qtest::XRange;
using qtest::YRange;

// Adds ShowTracedEvent for tests that need a drawn trace. length keeps the point count of the
// single-channel graph's first plot.
class ListModeToolsTest : public ListModeViewTest
{
protected:
    // Opens the view, loads the file and shows the first traced event with its filter responses.
    void ShowTracedEvent()
    {
        Open();
        Load(QString::fromStdString(file));
        // The channel and the filter-response box are set before Show, so the event change draws
        // the traced channel together with its responses.
        view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
        view->ComputeFilterResponsesCheckBox->SetValue(true);
        Show(FirstEventOf(lmtest::TracedChannel));
        ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        length = view->ListModeTracesGraph->Plots(1).PointCount();
        // More than two points shows that a real trace was drawn and the plot is not empty.
        ASSERT_GT(length, 2);
    }
    int length = 0;
};

TEST_F(ListModeToolsTest, EveryOpeningStartsInZoomWithFloatingHiddenCursorsTickedBoxesAndNoResponses)
{
    // There are two openings: the second checks that the ticked box, the cursor mode and the flag
    // left by the first are reset.
    for (int opening = 0; opening < 2; ++opening) {
        Open();
        SingleGraphTools& tools = *view->singleTools;
        EXPECT_EQ(tools.ZoomCombo->Text(), QStringLiteral("Zoom"));
        EXPECT_EQ(tools.ZoomCombo->ListCount(), 4);
        EXPECT_EQ(tools.XCombo->Text(), QStringLiteral("Snap Float"));
        // The Y-scaling combo must be absent both as the member and as a widget found by name.
        EXPECT_EQ(tools.YScalingCombo, nullptr);
        EXPECT_EQ(qtest::Find(QStringLiteral("YScalingCombo"), view), nullptr);
        EXPECT_EQ(view->ListModeTracesGraph->TrackMode(), qc::TrackZoomRect);
        for (int c = 1; c <= 2; ++c) {
            EXPECT_FALSE(view->ListModeTracesGraph->Cursors(c).Visible());
            EXPECT_EQ(view->ListModeTracesGraph->Cursors(c).SnapMode(), qc::SnapFloating);
        }
        EXPECT_FALSE(view->ListModeTracesGraph->Axes(2).Log());
        for (qc::TextBox* readOut : {tools.XPosVal, tools.YPosVal, tools.dXVal, tools.dYVal})
            EXPECT_EQ(readOut->Text(), QString());
        for (int k = 0; k < 16; ++k) {
            EXPECT_TRUE(view->channelGraphs->boxes[size_t(k)]->Value()) << k;
            EXPECT_TRUE(view->channelGraphs->PlotOf(k).Visible()) << k;
        }
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(view->channelGraphs->selectButtons[size_t(g)], nullptr);
        EXPECT_FALSE(view->ComputeFilterResponsesCheckBox->Value());
        EXPECT_EQ(LM().ComputeFilterResponsesFlag, 0) << "opening " << opening;
        EXPECT_EQ(view->ListModeTabs->Tab(), 0);
        EXPECT_EQ(view->ListModeEventNumberEdit->Value(), 0);
        EXPECT_EQ(view->ListModeEventNumberEdit->Minimum(), 0);
        // Before any load the selector's limit is the largest int32, so no event number is
        // refused.
        EXPECT_EQ(view->ListModeEventNumberEdit->Maximum(), 2147483647.0);
        EXPECT_EQ(view->SglChListModeTracesChanNumEdit->Minimum(), 0);
        EXPECT_EQ(view->SglChListModeTracesChanNumEdit->Maximum(), 15);
        // Leave it ticked in another mode: the next opening starts afresh.
        view->ComputeFilterResponsesCheckBox->SetValue(true);
        tools.ZoomCombo->SetListIndex(3);
        // The flag reads 1 here, which proves the tick reached the shared state; the next opening
        // must then clear it.
        EXPECT_EQ(LM().ComputeFilterResponsesFlag, 1);
        view->CloseListModeTracesForm_Click();
        // Pumping lets the close finish before the next Open looks the form up again.
        qtest::Pump();
    }
}

TEST_F(ListModeToolsTest, EnergiesGridIsLaidOutWithItsHeadingsAndChannelNumbers)
{
    Open();
    qc::FlexGrid* grid = view->ListModeEventsEnergyGrid;
    // The grid has one heading row plus one row per channel, so row r names channel r - 1: row 1
    // shows "0".
    ASSERT_EQ(grid->Rows(), 17);
    ASSERT_EQ(grid->Cols(), 3);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->FixedCols(), 1);
    EXPECT_EQ(grid->TextMatrix(0, 0), QStringLiteral("Chan"));
    EXPECT_EQ(grid->TextMatrix(0, 1), QStringLiteral("Energy (16bit)"));
    EXPECT_EQ(grid->TextMatrix(0, 2), QStringLiteral("TimeStamp"));
    for (int r = 1; r <= 16; ++r) {
        EXPECT_EQ(grid->TextMatrix(r, 0), QString::number(r - 1));
        EXPECT_EQ(grid->TextMatrix(r, 1), QString());
    }
    EXPECT_TRUE(grid->Redraw());
}

TEST_F(ListModeToolsTest, EachAutoscaleFitsOnlyItsOwnGraphAndSetsNoFixedRange)
{
    ShowTracedEvent();
    qc::Graph* single = view->ListModeTracesGraph;
    qc::Graph* fast = view->LMTraceFastFilterGraph;
    qc::Graph* slow = view->LMTraceSlowFilterGraph;
    // 5 / 4 is 1, so the traced channel's group graph is graph 1, holding channels 4 to 7, whose
    // button is autoScaleButtons[1].
    qc::Graph* group = view->channelGraphs->graphs[size_t(lmtest::TracedChannel / 4)];
    struct Case
    {
        const char* what;
        qc::Graph* graph;
        std::function<void()> press;
    };
    const Case cases[] = {
        {"Autoscale", single, [&] { view->singleTools->Autoscale->click(); }},
        {"LMTraceFastFilterAutoScale", fast, [&] { view->LMTraceFastFilterAutoScale->click(); }},
        {"LMTraceSlowFilterAutoScale", slow, [&] { view->LMTraceSlowFilterAutoScale->click(); }},
        {"AutoScaleChs4To7", group, [&] { view->channelGraphs->autoScaleButtons[1]->click(); }},
    };
    const std::vector<qc::Graph*> all = {single, fast, slow, group};
    for (const Case& c : cases) {
        // Zoomed into a corner of every graph.
        for (qc::Graph* g : all) {
            // The corner 0.01..0.02 by -3..-2 lies away from any trace, so a graph that keeps it
            // is known to be untouched.
            g->Axes(1).SetMinMax(0.01, 0.02);
            g->Axes(2).SetMinMax(-3, -2);
        }
        c.press();
        // The fitted ranges cover the drawn data, whatever the view would set after a fit.
        qc::GraphAxis& x = c.graph->Axes(1);
        EXPECT_LE(x.Minimum(), 0) << c.what;
        // The first press must cover from 0 to the last plotted X.
        EXPECT_GE(x.Maximum(), c.graph->Plots(1).X(c.graph->Plots(1).PointCount() - 1)) << c.what;
        // AutoScaleNow gives the reference fit. After zooming back into the corner, a second press
        // must give exactly these ranges.
        c.graph->Axes(1).AutoScaleNow();
        c.graph->Axes(2).AutoScaleNow();
        const Range fittedX = XRange(*c.graph), fittedY = YRange(*c.graph);
        for (qc::Graph* g : all) {
            g->Axes(1).SetMinMax(0.01, 0.02);
            g->Axes(2).SetMinMax(-3, -2);
        }
        c.press();
        EXPECT_EQ(XRange(*c.graph), fittedX) << c.what << ": the X range is the fitted one";
        EXPECT_EQ(YRange(*c.graph), fittedY) << c.what;
        // Only the pressed graph may move; each of the others keeps the corner ranges.
        for (qc::Graph* g : all)
            if (g != c.graph) {
                EXPECT_EQ(XRange(*g), (Range {0.01, 0.02})) << c.what << " touched " << g->objectName().toStdString();
                EXPECT_EQ(YRange(*g), (Range {-3, -2})) << c.what;
            }
        // After the one-time fit the Y axis is left in autoscale, so later events refit it.
        EXPECT_TRUE(c.graph->Axes(2).AutoScale()) << c.what << ": the Y axis follows each event's data again";
    }
}

TEST_F(ListModeToolsTest, AnUntickedChannelsPlotStillReceivesEachEventAndShowsItWhenTickedAgain)
{
    Open();
    Load(QString::fromStdString(file));
    // The box is unticked before any event is shown, so the plot never becomes visible before it
    // receives data.
    view->channelGraphs->boxes[lmtest::TracedChannel]->SetValue(false);
    qc::GraphPlot& plot = view->channelGraphs->PlotOf(lmtest::TracedChannel);
    EXPECT_FALSE(plot.Visible());
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(view->channelGraphs->PlotOf(k).Visible(), k != lmtest::TracedChannel) << k;
    // The single-channel graph is pointed at channel 0, so the one trace read counted here comes
    // from the hidden group plot. The journal still holds only the load's calls from SetUp's
    // clear.
    view->SglChListModeTracesChanNumEdit->SetValue(0);
    Show(FirstEventOf(lmtest::TracedChannel));
    EXPECT_EQ(Calls("Quilo16ReadListModeTrace"), 1) << "the hidden plot is read all the same";
    EXPECT_GT(plot.PointCount(), 2);
    EXPECT_FALSE(plot.Visible());
    view->channelGraphs->boxes[lmtest::TracedChannel]->SetValue(true);
    EXPECT_TRUE(plot.Visible());
    EXPECT_GT(plot.PointCount(), 2);
}

TEST_F(ListModeToolsTest, MeasurementsPutBothCursorsOnTheCentreOfTheShownTrace)
{
    ShowTracedEvent();
    qc::Graph* g = view->ListModeTracesGraph;
    // List index 3 switches the graph to cursor dragging and shows both cursors at the centre of
    // the current axes: axes 0..1000 by 0..200 would put them at (500, 100).
    view->singleTools->ZoomCombo->SetListIndex(3);
    EXPECT_EQ(g->TrackMode(), qc::TrackDragCursor);
    const double cx = (g->Axes(1).Minimum() + g->Axes(1).Maximum()) / 2;
    const double cy = (g->Axes(2).Minimum() + g->Axes(2).Maximum()) / 2;
    for (int c = 1; c <= 2; ++c) {
        EXPECT_TRUE(g->Cursors(c).Visible());
        EXPECT_DOUBLE_EQ(g->Cursors(c).XPosition(), cx);
        EXPECT_DOUBLE_EQ(g->Cursors(c).YPosition(), cy);
    }
    g->Cursors(2).SetPosition(cx + 12, cy);
    // The change handler is called directly after moving cursor 2 by 12 in X. The readouts then
    // give dX 12 and dY 0, and the X position readout stays empty.
    view->singleTools->Graph_CursorChange(2, cx + 12, cy, false);
    EXPECT_EQ(view->singleTools->dXVal->Text(), QStringLiteral("12"));
    EXPECT_EQ(view->singleTools->dYVal->Text(), QStringLiteral("0"));
    EXPECT_EQ(view->singleTools->XPosVal->Text(), QString());
}

} // namespace

namespace {

// Not a test: pictures of the view with an event and its filter responses on each page, saved
// into the folder named by QUILO_SCREENSHOT_DIR (run with --gtest_also_run_disabled_tests).
TEST_F(ListModeToolsTest, DISABLED_SaveEveryPage)
{
    const QString folder = qtest::ScreenshotFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The main window is shown normally so that grab captures a laid-out frame.
    window->showNormal();
    ShowTracedEvent();
    view->singleTools->Autoscale->click();
    view->LMTraceFastFilterAutoScale->click();
    view->LMTraceSlowFilterAutoScale->click();
    for (auto* b : view->channelGraphs->autoScaleButtons)
        b->click();
    QWidget* frame = qc::Forms::WindowOf(view);
    for (int tab = 0; tab < view->ListModeTabs->TabCount(); ++tab) {
        view->ListModeTabs->SetTab(tab);
        // Pumping several times lets the newly chosen tab repaint before its picture is taken.
        qtest::Pump(5);
        // There is one file per tab index, so tab 0 is saved as ReadListModeTracesForm_0.png.
        const QString path = QDir(folder).filePath(QStringLiteral("ReadListModeTracesForm_%1.png").arg(tab));
        EXPECT_TRUE(frame->grab().save(path)) << path.toStdString();
    }
}

} // namespace
