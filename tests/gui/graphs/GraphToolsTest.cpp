// The graph tools shared by the graph views: the single-channel tools (lists, read-outs,
// Autoscale) and the 16-channel page (boxes, group Autoscale, Select All / Deselect All).
#include "graphs/GraphTools.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <Graph.h>
#include <TextBox.h>

#include <QLabel>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace {

class SingleGraphToolsTest : public ::testing::Test
{
protected:
    // Builds a graph, attaches the tools to it and fills their lists before setting the view
    // ranges, X 0 to 100 and Y -10 to 30, which the cursor-placement and Autoscale tests depend
    // on.
    void SetUp() override
    {
        graph = new qc::Graph(&page, 1, 2);
        graph->setGeometry(0, 0, 400, 300);
        // The empty options keep the default tool set, which includes the Y scaling list; the test
        // at the end of the next case passes {false} to leave it out.
        tools = new SingleGraphTools(&page, graph, QRect(6500, 300, 1500, 5000), {});
        // The lists are filled here rather than in the constructor, so the combos hold no items
        // and the graph keeps its own defaults until this call.
        tools->SetUpLists();
        graph->Axes(1).SetMinMax(0, 100);
        graph->Axes(2).SetMinMax(-10, 30);
    }
    // Index order follows ZoomCombo's items: 0 Zoom, 1 Pan, 2 Coordinates, 3 Measurements.
    void Mode(int index) { tools->ZoomCombo->SetListIndex(index); }

    QWidget page;
    qc::Graph* graph = nullptr;
    SingleGraphTools* tools = nullptr;
};

TEST_F(SingleGraphToolsTest, SetUpEndsInZoomSnapFloatLinearWithEmptyReadOuts)
{
    // Collects a combo's item texts in list order, so whole lists can be compared at once,
    // including their order.
    auto items = [](qc::ComboBox* list) {
        std::vector<QString> texts;
        for (int i = 0; i < list->ListCount(); ++i)
            texts.push_back(list->List(i));
        return texts;
    };
    EXPECT_EQ(items(tools->ZoomCombo), (std::vector<QString> {"Zoom", "Pan", "Coordinates", "Measurements"}));
    EXPECT_EQ(items(tools->XCombo), (std::vector<QString> {"Snap Fixed", "Snap Float", "Snap Nearest Pt"}));
    EXPECT_EQ(items(tools->YScalingCombo), (std::vector<QString> {"Linear", "Log"}));
    EXPECT_FALSE(tools->ZoomCombo->isEditable());
    EXPECT_EQ(graph->TrackMode(), qc::TrackZoomRect);
    EXPECT_FALSE(graph->Cursors(1).Visible());
    EXPECT_FALSE(graph->Cursors(2).Visible());
    EXPECT_EQ(graph->Cursors(1).SnapMode(), qc::SnapFloating);
    EXPECT_EQ(graph->Cursors(2).SnapMode(), qc::SnapFloating);
    EXPECT_FALSE(graph->Axes(2).Log());
    // The object name is streamed so a failure shows which read-out was not empty.
    for (qc::TextBox* box : {tools->XPosVal, tools->YPosVal, tools->dXVal, tools->dYVal})
        EXPECT_TRUE(box->text().isEmpty()) << box->objectName().toStdString();
    // The labels are looked up by object name under the page, which shows the tools create them as
    // children of the page they are given.
    for (const char* label : {"XPos", "YPos", "dX", "dY"})
        EXPECT_NE(page.findChild<QLabel*>(label), nullptr) << label;

    // Without a Y scaling list.
    QWidget other;
    qc::Graph* g = new qc::Graph(&other, 1, 2);
    // With the Y scaling option turned off, the pointer stays null and no combo of that name is
    // created.
    SingleGraphTools noY(&other, g, QRect(0, 0, 1500, 4000), {false});
    noY.SetUpLists();
    EXPECT_EQ(noY.YScalingCombo, nullptr);
    EXPECT_EQ(other.findChild<qc::ComboBox*>("YScalingCombo"), nullptr);
}

TEST_F(SingleGraphToolsTest, ModesPlaceTheCursorsInTheMiddleOfWhatIsShown)
{
    // The cursors go to the centre of the current view, not of the full range: X (20 + 40) / 2 =
    // 30 and Y (-10 + 30) / 2 = 10.
    graph->Axes(1).SetMinMax(20, 40); // as after a zoom
    Mode(2);
    EXPECT_EQ(graph->TrackMode(), qc::TrackDragCursor);
    EXPECT_TRUE(graph->Cursors(1).Visible());
    EXPECT_FALSE(graph->Cursors(2).Visible());
    EXPECT_EQ(graph->Cursors(1).XPosition(), 30);
    EXPECT_EQ(graph->Cursors(1).YPosition(), 10);

    // Measurements shows the second cursor as well and puts it on the same centre point.
    Mode(3);
    EXPECT_TRUE(graph->Cursors(2).Visible());
    EXPECT_EQ(graph->Cursors(2).XPosition(), 30);
    EXPECT_EQ(graph->Cursors(2).YPosition(), 10);

    // Pan and Zoom hide both cursors again and differ only in track mode.
    Mode(1);
    EXPECT_EQ(graph->TrackMode(), qc::TrackPanXY);
    EXPECT_FALSE(graph->Cursors(1).Visible());
    EXPECT_FALSE(graph->Cursors(2).Visible());
    Mode(0);
    EXPECT_EQ(graph->TrackMode(), qc::TrackZoomRect);
}

TEST_F(SingleGraphToolsTest, ReadOutsFollowTheCursorsAndTheDistanceIsRoundedToFourDecimals)
{
    Mode(3);
    graph->Cursors(1).SetPosition(10, 5);
    graph->Cursors(2).SetPosition(22, 5.123456);
    // The handler is called directly with the cursor number and position. For cursor 2 it updates
    // only the distances: dX 22 - 10 = 12, and dY 5.123456 - 5 = 0.123456, which rounds to 0.1235.
    tools->Graph_CursorChange(2, 22, 5.123456, true);
    EXPECT_TRUE(tools->XPosVal->text().isEmpty()); // cursor 2 writes no X/Y
    EXPECT_EQ(tools->dXVal->text(), "12");
    EXPECT_EQ(tools->dYVal->text(), "0.1235");

    tools->Graph_CursorChange(1, 10, 5, true);
    // Whole numbers are shown without decimals.
    EXPECT_EQ(tools->XPosVal->text(), "10");
    EXPECT_EQ(tools->YPosVal->text(), "5");

    // Other modes leave the distance.
    Mode(2);
    graph->Cursors(1).SetPosition(1.23456, 2);
    // The Y read-out shows the 2.5 passed to the handler, not the cursor's stored 2, so the
    // read-outs follow the handler arguments. X 1.23456 rounds to 1.2346.
    tools->Graph_CursorChange(1, 1.23456, 2.5, true);
    EXPECT_EQ(tools->XPosVal->text(), "1.2346");
    EXPECT_EQ(tools->YPosVal->text(), "2.5");
    EXPECT_EQ(tools->dXVal->text(), "12");
    // Switching modes does not clear the read-outs.
    Mode(0);
    EXPECT_EQ(tools->XPosVal->text(), "1.2346");
}

TEST_F(SingleGraphToolsTest, SnapAndScalingListsAndAutoscale)
{
    // Entries in this array follow the XCombo order. The visiting order 0, 2, 1 makes each step a
    // real change and ends on Snap Float, the value set up by SetUpLists.
    const int modes[] = {qc::SnapFixed, qc::SnapFloating, qc::SnapNearestPoint};
    for (int i : {0, 2, 1}) {
        tools->XCombo->SetListIndex(i);
        EXPECT_EQ(graph->Cursors(1).SnapMode(), modes[i]);
        EXPECT_EQ(graph->Cursors(2).SnapMode(), modes[i]);
    }
    tools->YScalingCombo->SetListIndex(1);
    EXPECT_TRUE(graph->Axes(2).Log());
    tools->YScalingCombo->SetListIndex(0);
    EXPECT_FALSE(graph->Axes(2).Log());

    // With X starting at 0 in steps of 2, the three points sit at X 0, 2 and 4, so the fit gives X
    // 0 to 4 and Y 3 to 9.
    graph->Plots(1).PlotY({3, 9, 6}, 0, 2);
    tools->Autoscale_Click(); // fit only
    EXPECT_EQ(graph->Axes(1).Minimum(), 0);
    EXPECT_EQ(graph->Axes(1).Maximum(), 4);
    EXPECT_EQ(graph->Axes(2).Minimum(), 3);
    EXPECT_EQ(graph->Axes(2).Maximum(), 9);
    // Once this hook is set, it runs after the fit and replaces the X range, while the fitted Y
    // range is kept.
    tools->xRangeAfterAutoscale = [this] { graph->Axes(1).SetMinMax(0, 8191 * 0.06); };
    tools->Autoscale_Click();
    EXPECT_DOUBLE_EQ(graph->Axes(1).Maximum(), 8191 * 0.06);
    EXPECT_EQ(graph->Axes(2).Maximum(), 9);
    // Autoscale leaves the Y axis on a fixed range rather than continuous autoscaling.
    EXPECT_FALSE(graph->Axes(2).AutoScale());
}

TEST(ChannelGraphsTest, BoxesShowTheirOwnPlotAndTheGroupButtonsActOnTheirGraph)
{
    QWidget page;
    // The options give the name prefix, the X caption, the Y caption and whether Select All /
    // Deselect All buttons are made.
    ChannelGraphs channels(&page, QRect(0, 0, 11000, 8000), {"ADCTracesChs", "Time (\u00b5s)", "ADC Steps", true});
    const char* names[] = {"ADCTracesChs0To3", "ADCTracesChs4To7", "ADCTracesChs8To11", "ADCTracesChs12To15"};
    for (int g = 0; g < 4; ++g) {
        auto* graph = page.findChild<qc::Graph*>(names[g]);
        ASSERT_EQ(graph, channels.graphs[g]) << names[g];
        EXPECT_EQ(graph->Axes(1).Caption(), "Time (\u00b5s)");
        EXPECT_EQ(channels.selectButtons[g]->text(), "Deselect All");
    }
    for (int k = 0; k < 16; ++k) {
        auto* box = page.findChild<qc::CheckBox*>(QStringLiteral("Channel%1").arg(k));
        ASSERT_EQ(box, channels.boxes[k]);
        EXPECT_EQ(box->text(), QStringLiteral("Ch%1").arg(k));
        EXPECT_TRUE(box->Value());
        EXPECT_EQ(channels.PlotOf(k).LineColor(), ChannelGraphs::ChannelColour(k));
        // Channel k is plot k % 4 + 1 on graph k / 4; for example, channel 13 is plot 2 of graph
        // 3.
        EXPECT_EQ(&channels.PlotOf(k), &channels.graphs[k / 4]->Plots(k % 4 + 1));
    }
    EXPECT_EQ(ChannelGraphs::ChannelColour(6), QColor(255, 255, 0));

    // A box hides only its plot, which keeps its data.
    channels.PlotOf(6).PlotY({1, 2, 3});
    // Unchecking a box hides its plot, and only that plot.
    channels.boxes[6]->SetValue(false);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(channels.PlotOf(k).Visible(), k != 6) << k;
    EXPECT_EQ(channels.PlotOf(6).PointCount(), 3);
    channels.boxes[6]->SetValue(true);
    EXPECT_TRUE(channels.PlotOf(6).Visible());

    // Deselect All / Select All alternate whatever the boxes show.
    channels.boxes[8]->SetValue(false);
    // Group 2 covers channels 8 to 11.
    channels.SelectOrDeselect_Click(2);
    EXPECT_EQ(channels.selectButtons[2]->text(), "Select All");
    for (int k = 8; k < 12; ++k) {
        EXPECT_FALSE(channels.boxes[k]->Value());
        EXPECT_FALSE(channels.PlotOf(k).Visible());
    }
    channels.SelectOrDeselect_Click(2);
    EXPECT_EQ(channels.selectButtons[2]->text(), "Deselect All");
    for (int k = 8; k < 12; ++k)
        EXPECT_TRUE(channels.PlotOf(k).Visible());

    // Group Autoscale: fit, then the view's X range of that group.
    std::vector<int> groups;
    // The hook is given the group index; it records it and sets that graph's X range, as the view
    // would.
    channels.xRangeAfterAutoscale = [&](int g) {
        groups.push_back(g);
        channels.graphs[g]->Axes(1).SetMinMax(0, 32767);
    };
    // Channel 13 belongs to group 3. Its Y values 5 and 50 set the fitted Y range, and the hook
    // then replaces the X range.
    channels.PlotOf(13).PlotY({5, 50}, 100, 1);
    // Clicking the button runs the hook only for its own group.
    channels.autoScaleButtons[3]->click();
    EXPECT_EQ(groups, std::vector<int> {3});
    EXPECT_EQ(channels.graphs[3]->Axes(1).Maximum(), 32767);
    EXPECT_EQ(channels.graphs[3]->Axes(2).Minimum(), 5);
    EXPECT_EQ(channels.graphs[3]->Axes(2).Maximum(), 50);

    // Without select buttons.
    QWidget other;
    ChannelGraphs none(&other, QRect(0, 0, 11000, 8000), {"MCAHistogramsChs", "Histogram Bin Number", "Counts", false});
    EXPECT_EQ(other.findChild<QPushButton*>("SelectOrDeselectChs0to3"), nullptr);
    // Without select buttons, the handler still accepts a group index.
    none.SelectOrDeselect_Click(0); // nothing to do
}

} // namespace
