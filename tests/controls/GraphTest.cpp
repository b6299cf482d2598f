// The graph control: axes, plots with auto-scaling, cursors and their drags.
#include "Graph.h"
#include "ControlReadouts.h"

#include <qcustomplot.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Change
{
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
    QPointF Pixel(double x, double y) const { return qtest::Pixel(graph, x, y); }

    qc::Graph graph {nullptr, 4, 2};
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

    // Other track modes do not move cursors (the drag zooms instead).
    graph.PressAt(Pixel(22, 22));
    graph.ReleaseAt(Pixel(40, 40));
    EXPECT_EQ(c1.XPosition(), 20);
    graph.Axes(1).SetMinMax(0, 100);
    graph.Axes(2).SetMinMax(0, 100);
    graph.Canvas()->replot();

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

// ---- The operator's view and auto-scaling

struct Range
{
    double low, high;
};

struct GestureCase
{
    const char* name;
    int trackMode;
    // The drag, in axis units of the range 0..100 on both axes.
    double fromX, fromY, toX, toY;
    bool xHeld, yHeld; // the axis the gesture changed keeps the operator's range
};

void PrintTo(const GestureCase& c, std::ostream* os) { *os << c.name; }

class GraphOperatorView : public GraphTest, public ::testing::WithParamInterface<GestureCase>
{
protected:
    // Both axes auto-scaling over data that fill 0..100 on both.
    void SetUp() override
    {
        GraphTest::SetUp();
        graph.Axes(1).SetAutoScale(true);
        graph.Axes(2).SetAutoScale(true);
        graph.Plots(1).PlotY({0, 100}, 0, 100);
        graph.Canvas()->replot();
        ASSERT_EQ(graph.Axes(1).Maximum(), 100);
        ASSERT_EQ(graph.Axes(2).Maximum(), 100);
    }
    void Drag(const GestureCase& c)
    {
        graph.SetTrackMode(c.trackMode);
        graph.PressAt(Pixel(c.fromX, c.fromY));
        graph.DragTo(Pixel((c.fromX + c.toX) / 2, (c.fromY + c.toY) / 2));
        graph.DragTo(Pixel(c.toX, c.toY));
        graph.ReleaseAt(Pixel(c.toX, c.toY));
    }
    Range Shown(int axis) { return {graph.Axes(axis).Minimum(), graph.Axes(axis).Maximum()}; }
    // New data, as a Refresh or a live update brings them: 0..1000 on both axes.
    void NewData() { graph.Plots(1).PlotY({1000, 0, 500}, 0, 500); }
};

TEST_P(GraphOperatorView, ZoomOrPanHoldsTheAxesItChangedUntilTheNextFit)
{
    const GestureCase& c = GetParam();
    Drag(c);
    const Range x = Shown(1), y = Shown(2);
    // The gesture did what it should on the axes it names, and nothing on the others.
    EXPECT_EQ(x.low != 0 || x.high != 100, c.xHeld) << x.low << ".." << x.high;
    EXPECT_EQ(y.low != 0 || y.high != 100, c.yHeld) << y.low << ".." << y.high;
    EXPECT_EQ(graph.Axes(1).AutoScale(), !c.xHeld);
    EXPECT_EQ(graph.Axes(2).AutoScale(), !c.yHeld);

    NewData();
    graph.Canvas()->replot();
    // A held axis keeps the operator's range; the others follow the data.
    EXPECT_EQ(Shown(1).low, c.xHeld ? x.low : 0);
    EXPECT_EQ(Shown(1).high, c.xHeld ? x.high : 1000);
    EXPECT_EQ(Shown(2).low, c.yHeld ? y.low : 0);
    EXPECT_EQ(Shown(2).high, c.yHeld ? y.high : 1000);

    // A range set by code does not end the hold.
    graph.Axes(2).SetMinMax(10, 20);
    NewData();
    EXPECT_EQ(Shown(2).high, c.yHeld ? 20 : 1000);

    // The view's fit: both axes fit the data and follow them again.
    graph.Fit();
    EXPECT_TRUE(graph.Axes(1).AutoScale());
    EXPECT_TRUE(graph.Axes(2).AutoScale());
    EXPECT_EQ(Shown(2).high, 1000);
    graph.Plots(1).PlotY({-50, 50}, 0, 50);
    EXPECT_EQ(Shown(1).high, 50);
    EXPECT_EQ(Shown(2).low, -50);
}

INSTANTIATE_TEST_SUITE_P(
    Gestures, GraphOperatorView,
    ::testing::Values(GestureCase {"ZoomRectangle", qc::TrackZoomRect, 20, 30, 60, 80, true, true},
                      GestureCase {"PanBothAxes", qc::TrackPanXY, 50, 50, 30, 70, true, true},
                      GestureCase {"PanAlongX", qc::TrackPanXY, 50, 50, 30, 50, true, false},
                      GestureCase {"PanAlongY", qc::TrackPanXY, 50, 50, 50, 20, false, true},
                      GestureCase {"CursorDrag", qc::TrackDragCursor, 50, 50, 30, 70, false, false}),
    [](const ::testing::TestParamInfo<GestureCase>& info) { return std::string(info.param.name); });

TEST_F(GraphOperatorView, EachAxisEndsItsOwnHold)
{
    Drag({"ZoomRectangle", qc::TrackZoomRect, 20, 30, 60, 80, true, true});
    // The fit of one axis ends the hold of that axis only.
    graph.Axes(2).AutoScaleNow();
    EXPECT_TRUE(graph.Axes(2).AutoScale());
    EXPECT_FALSE(graph.Axes(1).AutoScale());
    const Range x = Shown(1);
    NewData();
    EXPECT_EQ(Shown(2).high, 1000);
    EXPECT_EQ(Shown(1).high, x.high);
    // Switching auto-scaling on by code ends it too.
    graph.Axes(1).SetAutoScale(true);
    EXPECT_EQ(Shown(1).high, 1000);
}

TEST_F(GraphTest, AZoomOnAnAxisThatDoesNotAutoScaleLeavesItSo)
{
    graph.Axes(1).SetMinMax(0, 100);
    graph.Axes(2).SetMinMax(0, 100);
    graph.Axes(2).SetAutoScale(true);
    graph.Plots(1).PlotY({0, 100}, 0, 100);
    graph.Canvas()->replot();
    graph.PressAt(Pixel(20, 20));
    graph.DragTo(Pixel(60, 60));
    graph.ReleaseAt(Pixel(60, 60));
    EXPECT_LT(graph.Axes(1).Maximum(), 100);
    graph.Fit(); // fits X once; the flag stays off
    EXPECT_FALSE(graph.Axes(1).AutoScale());
    EXPECT_TRUE(graph.Axes(2).AutoScale());
    EXPECT_EQ(graph.Axes(1).Maximum(), 100);
    graph.Plots(1).PlotY({0, 1}, 0, 500);
    EXPECT_EQ(graph.Axes(1).Maximum(), 100);
}

// ---- Setting one end of a range

struct EndCase
{
    const char* name;
    std::function<void(qc::GraphAxis&)> set;
    Range expected;
};

void PrintTo(const EndCase& c, std::ostream* os) { *os << c.name; }

class GraphOneEnd : public GraphTest, public ::testing::WithParamInterface<EndCase>
{ };

TEST_P(GraphOneEnd, KeepsTheOtherEndAndNeverInvertsOrEmpties)
{
    for (bool log : {false, true}) {
        qc::GraphAxis& y = graph.Axes(2);
        y.SetLog(log);
        y.SetMinMax(1, 10);
        GetParam().set(y);
        EXPECT_EQ(y.Minimum(), GetParam().expected.low) << (log ? "log" : "linear");
        EXPECT_EQ(y.Maximum(), GetParam().expected.high) << (log ? "log" : "linear");
        EXPECT_FALSE(y.AutoScale());
    }
}

constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    Ends, GraphOneEnd,
    ::testing::Values(EndCase {"MaximumAbove", [](qc::GraphAxis& a) { a.SetMaximum(20); }, {1, 20}},
                      EndCase {"MaximumInside", [](qc::GraphAxis& a) { a.SetMaximum(5); }, {1, 5}},
                      EndCase {"MaximumAtMinimum", [](qc::GraphAxis& a) { a.SetMaximum(1); }, {1, 10}},
                      EndCase {"MaximumBelowMinimum", [](qc::GraphAxis& a) { a.SetMaximum(-5); }, {1, 10}},
                      EndCase {"MaximumInfinite", [](qc::GraphAxis& a) { a.SetMaximum(Inf); }, {1, 10}},
                      EndCase {"MinimumInside", [](qc::GraphAxis& a) { a.SetMinimum(2); }, {2, 10}},
                      EndCase {"MinimumAtMaximum", [](qc::GraphAxis& a) { a.SetMinimum(10); }, {1, 10}},
                      EndCase {"MinimumAboveMaximum", [](qc::GraphAxis& a) { a.SetMinimum(12); }, {1, 10}},
                      EndCase {"MinimumNotANumber", [](qc::GraphAxis& a) { a.SetMinimum(NaN); }, {1, 10}},
                      EndCase {"MinimumThenMaximum",
                               [](qc::GraphAxis& a) {
                                   a.SetMinimum(5);
                                   a.SetMaximum(3); // below the new minimum
                                   a.SetMaximum(8);
                               },
                               {5, 8}}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

TEST_F(GraphTest, OneEndOfAnAutoScalingAxisKeepsTheFittedOtherEnd)
{
    // The pending fit to new data comes before the end is set.
    qc::GraphAxis& y = graph.Axes(2);
    y.SetAutoScale(true);
    graph.Plots(1).PlotY({3, 40});
    y.SetMinimum(0);
    EXPECT_EQ(y.Minimum(), 0);
    EXPECT_EQ(y.Maximum(), 40);
}

// An auto-scaling axis fits what the plot's container holds, as the container itself reckons its
// ranges (values that are no numbers left out, only positive keys and values on a log axis),
// through values written over the same points, new points, pairs and a cleared plot.
TEST_F(GraphTest, AutoScalingFitsTheRangesOfTheDataHeld)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    qc::GraphAxis& x = graph.Axes(1);
    qc::GraphAxis& y = graph.Axes(2);
    x.SetAutoScale(true);
    y.SetAutoScale(true);
    qc::GraphPlot& plot = graph.Plots(1);
    QCPGraph* held = graph.Canvas()->graph(0);

    const auto expectFits = [&](const std::string& step) {
        for (const bool log : {false, true}) {
            x.SetLog(log);
            y.SetLog(log);
            const QCP::SignDomain domain = log ? QCP::sdPositive : QCP::sdBoth;
            bool keysFound = false, valuesFound = false;
            const QCPRange keys = held->getKeyRange(keysFound, domain);
            const QCPRange values = held->getValueRange(valuesFound, domain);
            ASSERT_TRUE(keysFound && valuesFound && keys.lower < keys.upper && values.lower < values.upper) << step;
            EXPECT_EQ(std::pair(x.Minimum(), x.Maximum()), std::pair(keys.lower, keys.upper)) << step << " log " << log;
            EXPECT_EQ(std::pair(y.Minimum(), y.Maximum()), std::pair(values.lower, values.upper))
                << step << " log " << log;
        }
        x.SetLog(false);
        y.SetLog(false);
    };

    plot.PlotY({3, nan, -2, 7, 0}, 0, 1);
    expectFits("first values");
    EXPECT_EQ(std::pair(y.Minimum(), y.Maximum()), std::pair(-2.0, 7.0));

    plot.PlotY({5, 1, nan, 4, nan}, 0, 1); // the same points, new values
    expectFits("values again");
    EXPECT_EQ(std::pair(x.Minimum(), x.Maximum()), std::pair(0.0, 3.0)) << "a point without a value does not count";
    EXPECT_EQ(std::pair(y.Minimum(), y.Maximum()), std::pair(1.0, 5.0)) << "the earlier values are gone";

    plot.PlotY({1, 2, 8}, 10, -2); // falling X positions: sorted by the container
    expectFits("falling X");
    EXPECT_EQ(std::pair(x.Minimum(), x.Maximum()), std::pair(6.0, 10.0));

    plot.PlotY({1, 2, 8}, 0, 1);
    plot.PlotXY({5, 6, 7}, {-1, 3, 2});
    expectFits("pairs");
    plot.PlotY({4, 2, 9}, 0, 1); // as before the pairs, over points the pairs moved
    expectFits("values after pairs");
    EXPECT_EQ(plot.X(2), 2);
    EXPECT_EQ(std::pair(x.Minimum(), x.Maximum()), std::pair(0.0, 2.0));

    plot.ClearData();
    plot.PlotY({4, 2, 9}, 0, 1);
    expectFits("values after a clear");
    EXPECT_EQ(plot.PointCount(), 3);
}

// Room made for a plot's points beforehand (whole, in steps, in part, too small, larger than the
// data) shows nothing and changes nothing: the plot's points, the fitted ranges and the picture
// are those of a plot without it, before and after the data come, and again when the same points
// get new values.
TEST(GraphRoom, ChangesNothingButWhereThePointsAreWritten)
{
    struct Case
    {
        const char* name;
        int room, atMost, calls, points;
    };
    const Case cases[] = {
        {"whole", 1000, std::numeric_limits<int>::max(), 1, 1000},
        {"in steps", 1000, 96, 11, 1000},
        {"in part", 1000, 96, 3, 1000},
        {"larger than the data", 1000, 300, 4, 640},
        {"smaller than the data", 500, 200, 3, 1000},
    };
    const auto values = [](int count, double scale) {
        std::vector<double> v(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            v[static_cast<size_t>(i)] = scale * std::sin(i * 0.05) * (i % 7);
        return v;
    };
    const auto points = [](qc::GraphPlot& plot) {
        std::vector<std::pair<double, double>> p;
        for (int i = 0; i < plot.PointCount(); ++i)
            p.emplace_back(plot.X(i), plot.Y(i));
        return p;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qc::Graph with(nullptr, 1, 0), without(nullptr, 1, 0);
        for (qc::Graph* g : {&with, &without}) {
            g->resize(300, 200);
            g->Axes(1).SetAutoScale(true);
            g->Axes(2).SetAutoScale(true);
            g->show();
        }
        QCoreApplication::processEvents();
        const auto picture = [](qc::Graph& g) {
            QCoreApplication::processEvents();
            return g.grab().toImage();
        };
        int left = c.room;
        for (int call = 0; call < c.calls; ++call)
            left = with.Plots(1).Reserve(c.room, c.atMost);
        EXPECT_EQ(left, std::max(0, c.room - c.calls * c.atMost));
        EXPECT_EQ(with.Plots(1).PointCount(), 0);
        EXPECT_EQ(picture(with), picture(without)) << "no data yet";

        for (const double scale : {3.0, -5.0}) { // new points, then new values at the same points
            for (qc::Graph* g : {&with, &without})
                g->Plots(1).PlotY(values(c.points, scale), 2, 0.5);
            EXPECT_EQ(points(with.Plots(1)), points(without.Plots(1))) << scale;
            EXPECT_EQ(std::pair(with.Axes(2).Minimum(), with.Axes(2).Maximum()),
                      std::pair(without.Axes(2).Minimum(), without.Axes(2).Maximum()))
                << scale;
            EXPECT_EQ(with.Axes(1).Maximum(), 2 + 0.5 * (c.points - 1)) << scale;
            EXPECT_EQ(picture(with), picture(without)) << scale;
        }
    }
    qc::Graph graph(nullptr, 1, 0);
    EXPECT_EQ(graph.Plots(1).Reserve(0), 0);
    EXPECT_EQ(graph.Plots(1).Reserve(10, 0), 10) << "nothing written";
    EXPECT_EQ(graph.Plots(1).Reserve(10, -3), 10) << "nothing written";
    EXPECT_EQ(graph.Plots(1).Reserve(10, 4), 6);
    EXPECT_EQ(graph.Plots(1).Reserve(8, 4), 0) << "room enough already";
    graph.Plots(1).PlotY(std::vector<double>(20, 1.0));
    EXPECT_EQ(graph.Plots(1).Reserve(20, 1), 0) << "the points held serve";
    EXPECT_EQ(graph.Plots(1).Reserve(24, 1), 23) << "more points than held: a room of its own";
}

// A graph out of sight (its window or page not shown) draws nothing at a change, still fits its
// auto-scaling axes when the event loop comes round, and is drawn once it is shown.
TEST(GraphOutOfSight, FitsItsDataAndIsDrawnWhenShown)
{
    QWidget window;
    window.resize(400, 300);
    qc::Graph* graph = new qc::Graph(&window, 1, 0);
    graph->resize(400, 300);
    QCoreApplication::processEvents(); // the canvas's own first replot
    int replots = 0;
    QObject::connect(graph->Canvas(), &QCustomPlot::afterReplot, [&] { ++replots; });
    graph->Axes(2).SetAutoScale(true);

    graph->Plots(1).PlotY({1, 5, 3});
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 0);
    const QCPRange y = graph->Canvas()->yAxis->range(); // read past the control: no fit on asking
    EXPECT_EQ(std::pair(y.lower, y.upper), std::pair(1.0, 5.0)) << "fitted all the same";

    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 1) << "drawn when shown";
    graph->Plots(1).PlotY({2, 9, 3});
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, 2) << "in sight, each change is drawn";
    EXPECT_EQ(graph->Canvas()->yAxis->range().upper, 9);

    window.hide();
    QCoreApplication::processEvents();
    const int hidden = replots; // what hiding the window itself draws
    graph->Plots(1).PlotY({2, 4, 3});
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, hidden);
    window.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, hidden + 1) << "drawn once when shown";
    EXPECT_EQ(graph->Canvas()->yAxis->range().upper, 4);
    window.show(); // shown again without a change: nothing to draw anew
    QCoreApplication::processEvents();
    EXPECT_EQ(replots, hidden + 1);
}

} // namespace
