// The graph control: axes, plots with auto-scaling, cursors and their drags.
#include "Graph.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

struct Change {
    int cursor;
    double x, y;
    bool tracking;
};

class GraphTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        graph.resize(400, 300);
        graph.show();
        QObject::connect(&graph, &qc::Graph::CursorChange, [this](int c, double x, double y, bool t) {
            changes.push_back({c, x, y, t});
        });
        graph.Canvas()->replot(); // pixel mapping of the axes
    }
    QPointF Pixel(double x, double y) const
    {
        return {graph.Canvas()->xAxis->coordToPixel(x), graph.Canvas()->yAxis->coordToPixel(y)};
    }

    qc::Graph graph{nullptr, 4, 2};
    std::vector<Change> changes;
};

TEST_F(GraphTest, NumberedFromOneAndOutsideNumbersThrow)
{
    EXPECT_EQ(graph.PlotCount(), 4);
    EXPECT_EQ(graph.CursorCount(), 2);
    EXPECT_NO_THROW(graph.Plots(4));
    EXPECT_THROW(graph.Plots(0), std::out_of_range);
    EXPECT_THROW(graph.Plots(5), std::out_of_range);
    EXPECT_THROW(graph.Axes(3), std::out_of_range);
    EXPECT_THROW(graph.Cursors(3), std::out_of_range);
    EXPECT_EQ(graph.TrackMode(), qc::TrackZoomRect);
    EXPECT_FALSE(graph.Cursors(1).Visible());
}

TEST_F(GraphTest, RangesAutoScaleAndLog)
{
    qc::GraphAxis& x = graph.Axes(1);
    qc::GraphAxis& y = graph.Axes(2);
    x.SetMinMax(5, 1); // upside down: ascending
    EXPECT_EQ(x.Minimum(), 1);
    EXPECT_EQ(x.Maximum(), 5);
    x.SetMinMax(3, 3); // empty: kept
    EXPECT_EQ(x.Minimum(), 1);
    EXPECT_EQ(x.Maximum(), 5);
    x.SetMinimum(0);
    x.SetMaximum(2);
    EXPECT_EQ(x.Minimum(), 0);
    EXPECT_EQ(x.Maximum(), 2);

    // The first X and the increment place the values; an auto-scaling axis follows the data.
    y.SetAutoScale(true);
    graph.Plots(1).PlotY({1, 4, 2}, 10, 0.5);
    EXPECT_EQ(graph.Plots(1).PointCount(), 3);
    EXPECT_EQ(graph.Plots(1).X(2), 11);
    EXPECT_EQ(y.Minimum(), 1);
    EXPECT_EQ(y.Maximum(), 4);
    EXPECT_EQ(x.Maximum(), 2); // not auto-scaling
    graph.Plots(2).PlotY({-3, 9});
    EXPECT_EQ(y.Minimum(), -3);
    EXPECT_EQ(y.Maximum(), 9);
    // A hidden plot keeps its data and no longer counts.
    graph.Plots(2).SetVisible(false);
    EXPECT_EQ(graph.Plots(2).PointCount(), 2);
    EXPECT_EQ(y.Maximum(), 4);

    x.AutoScaleNow();
    EXPECT_EQ(x.Minimum(), 10);
    EXPECT_EQ(x.Maximum(), 11);

    y.SetLog(true);
    EXPECT_TRUE(y.Log());
    EXPECT_GT(y.Minimum(), 0);
    y.SetLog(false);
    EXPECT_FALSE(y.Log());
    y.SetCaption("ADC Steps");
    EXPECT_EQ(y.Caption(), "ADC Steps");
}

TEST_F(GraphTest, DraggingACursorFollowsItsSnapModeAndRaisesCursorChange)
{
    graph.Axes(1).SetMinMax(0, 100);
    graph.Axes(2).SetMinMax(0, 100);
    graph.Plots(1).PlotY({10, 20, 30, 40, 50}, 0, 25); // points at x = 0, 25, 50, 75, 100
    graph.Canvas()->replot();
    qc::GraphCursor& c1 = graph.Cursors(1);
    qc::GraphCursor& c2 = graph.Cursors(2);
    c1.SetVisible(true);
    c2.SetVisible(true);
    c1.SetPosition(20, 20);
    c2.SetPosition(80, 80);
    EXPECT_TRUE(changes.empty()); // code places without events

    // Other track modes do not move cursors.
    graph.PressAt(Pixel(22, 22));
    graph.ReleaseAt(Pixel(40, 40));
    EXPECT_EQ(c1.XPosition(), 20);

    graph.SetTrackMode(qc::TrackDragCursor);
    graph.PressAt(Pixel(78, 79)); // nearest: cursor 2
    graph.DragTo(Pixel(60, 65));
    graph.ReleaseAt(Pixel(61, 66));
    ASSERT_EQ(changes.size(), 3u);
    EXPECT_EQ(changes[0].cursor, 2);
    EXPECT_TRUE(changes[1].tracking);
    EXPECT_FALSE(changes[2].tracking);
    EXPECT_NEAR(c2.XPosition(), 61, 0.5);
    EXPECT_NEAR(c2.YPosition(), 66, 0.5);
    EXPECT_EQ(changes[2].x, c2.XPosition());
    EXPECT_EQ(changes[2].y, c2.YPosition());

    // Nearest point: onto the data.
    changes.clear();
    c1.SetSnapMode(qc::SnapNearestPoint);
    graph.PressAt(Pixel(20, 20));
    graph.ReleaseAt(Pixel(27, 22));
    EXPECT_EQ(c1.XPosition(), 25);
    EXPECT_EQ(c1.YPosition(), 20);
    ASSERT_FALSE(changes.empty());
    EXPECT_EQ(changes.back().cursor, 1);

    // Fixed: stays.
    changes.clear();
    c1.SetSnapMode(qc::SnapFixed);
    graph.PressAt(Pixel(25, 20));
    graph.ReleaseAt(Pixel(90, 90));
    EXPECT_EQ(c1.XPosition(), 25);
    EXPECT_TRUE(changes.empty());

    // Hidden cursors are not picked.
    c1.SetVisible(false);
    c2.SetVisible(false);
    graph.PressAt(Pixel(25, 20));
    graph.ReleaseAt(Pixel(30, 30));
    EXPECT_TRUE(changes.empty());
}

} // namespace
