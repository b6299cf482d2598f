// The tools of the MCA view's single-channel graph: modes with the region of interest, its cursors,
// peak area and Gaussian fit read-outs, the snap of four cursors, Y scaling and Autoscale; and the
// view's part of the 16-channel page (its group Autoscale range, a box hiding only its own plot).
// The view stands alone here: the tools call no library function.
#include "TestSupport.h"
#include "ControlReadouts.h"

#include "graphs/GraphTools.h"
#include "results/McaHistograms.h"
#include "results/ReadMCAHistogramsForm.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <Graph.h>
#include <TextBox.h>

#include <QMouseEvent>
#include <QPushButton>
#include <qcustomplot.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

enum { Zoom = 0, ROI = 1, Pan = 2, Coordinates = 3, Measurements = 4 };

class McaRoiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qtest::InstallMessageBoxCapture();
        qtest::ClearBoxes();
        G().Reset();
        G().NumModules = 2;
        MCA().Reset();
        view = std::make_unique<ReadMCAHistogramsForm>();
        view->resize(800, 760);
        view->show();
        view->Form_Load();
        qtest::Pump();
    }
    void TearDown() override
    {
        view.reset();
        MCA().Reset();
        G().Reset();
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }

    qc::Graph& graph() { return *view->MCAHistogramGraph; }
    qc::GraphCursor& cursor(int i) { return graph().Cursors(i); }

    // Fills the shown channel's histogram (and draws it, as a read would).
    void Seed(const std::function<int32_t(int)>& bin)
    {
        McaHistogram& h = MCA().SglChMCAHistogram;
        std::vector<double> values(McaBins);
        for (int x = 0; x < McaBins; ++x) {
            h[x] = bin(x);
            values[static_cast<size_t>(x)] = h[x];
        }
        graph().Plots(1).PlotY(values);
    }

    // Cursors 3 and 4 placed by code, then the move of `moved` as the graph reports it.
    void MoveRegion(double x3, double x4, int moved = 4)
    {
        cursor(3).SetXPosition(x3);
        cursor(4).SetXPosition(x4);
        view->MCAHistogramGraph_CursorChange(moved, cursor(moved).XPosition(), cursor(moved).YPosition(), false);
    }

    void Fit() { view->MCAHistogramGraph_PlotAreaMouseUp(1, 0, 0, 0); }

    QPointF Pixel(double x, double y) { return qtest::Pixel(graph(), x, y); }
    void Mouse(QEvent::Type type, QPointF at, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, at, graph().Canvas()->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(graph().Canvas(), &e);
    }

    std::unique_ptr<ReadMCAHistogramsForm> view;
};

std::function<int32_t(int)> Peak(double amplitude, double centre, double sigma)
{
    return [=](int x) {
        return static_cast<int32_t>(
            std::lround(amplitude * std::exp(-(x - centre) * (x - centre) / (2 * sigma * sigma))));
    };
}

int32_t Ramp(int x) { return x % 1000; }

// Entering ROI mode puts cursors 3 and 4 at 0.333 and 0.666 of the whole-number X range and draws
// the region between their bins, whichever way the mode is entered.
TEST_F(McaRoiTest, EnteringRoiPlacesTheRegionCursorsAndDrawsTheRegion)
{
    struct Case
    {
        const char* name;
        double xmin, xmax; // the X range before
        bool byButton;
        double x3, x4;
        int lo, points; // region drawn: first bin and bin count (0: none)
    };
    const Case cases[] = {
        {"whole histogram, button", 0, 32767, true, 10911.411, 21822.822, 10911, 10913},
        {"whole histogram, list", 0, 32767, false, 10911.411, 21822.822, 10911, 10913},
        {"zoomed, ends rounded", 100.4, 102.6, true, 100.999, 101.998, 101, 2},
        {"zoom narrower than a bin", 10.4, 10.45, true, 10, 10, 0, 0},
    };
    Seed(Ramp);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->ZoomCombo->SetListIndex(Zoom);
        graph().Plots(2).ClearData();
        graph().Axes(1).SetMinMax(c.xmin, c.xmax);
        if (c.byButton)
            view->ROIButton->click();
        else
            view->ZoomCombo->SetListIndex(ROI);

        EXPECT_EQ(view->ZoomCombo->ListIndex(), ROI);
        EXPECT_EQ(graph().TrackMode(), qc::TrackDragCursor);
        EXPECT_FALSE(cursor(1).Visible());
        EXPECT_FALSE(cursor(2).Visible());
        EXPECT_TRUE(cursor(3).Visible());
        EXPECT_TRUE(cursor(4).Visible());
        EXPECT_NEAR(cursor(3).XPosition(), c.x3, 1e-9);
        EXPECT_NEAR(cursor(4).XPosition(), c.x4, 1e-9);
        qc::GraphPlot& region = graph().Plots(2);
        EXPECT_TRUE(region.Visible());
        EXPECT_EQ(region.LineColor(), QColor(0, 0, 255));
        EXPECT_EQ(region.FillColor(), QColor(0, 0, 255));
        ASSERT_EQ(region.PointCount(), c.points);
        if (c.points > 0) {
            EXPECT_EQ(region.X(0), c.lo);
            EXPECT_EQ(region.Y(0), Ramp(c.lo));
            EXPECT_EQ(region.X(c.points - 1), c.lo + c.points - 1);
            EXPECT_EQ(MCA().ROIHistogram.size(), static_cast<size_t>(c.points));
        }
        // Entering sums and fits nothing.
        EXPECT_EQ(view->PeakAreaText->Text(), QStringLiteral("Peak Area:"));
        EXPECT_EQ(view->PeakPosText->Text(), QStringLiteral("Peak Pos:"));
    }
}

// The region runs from the smaller to the larger bin of cursors 3 and 4, both included.
TEST_F(McaRoiTest, CursorMoveInRoiDrawsAndSumsTheRegion)
{
    struct Case
    {
        const char* name;
        double x3, x4;
        int moved;
        const char* area;
        const char* xPos;
        int lo, points; // plot 2 afterwards
    };
    // Bins 100, 101, 102 hold 100, 101, 102 counts.
    const Case cases[] = {
        {"in order", 100, 102, 4, "Peak Area: 303", "102", 100, 3},
        {"reversed", 102, 100, 3, "Peak Area: 303", "102", 100, 3},
        {"rounded", 100.4, 101.6, 3, "Peak Area: 303", "100.4", 100, 3},
        {"halves to even", 100.5, 102.5, 4, "Peak Area: 303", "102.5", 100, 3},
        {"same bin", 200.2, 199.6, 4, "Peak Area: 0", "199.6", 100, 3},
        {"beyond the histogram", 40000, 50000, 3, "Peak Area: 0", "40000", 100, 3},
        {"before the histogram", -50, 1.2, 4, "Peak Area: 1", "1.2", 0, 2},
    };
    Seed(Ramp);
    view->ZoomCombo->SetListIndex(ROI);
    view->XPosVal->SetText(QStringLiteral("-"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MoveRegion(c.x3, c.x4, c.moved);
        EXPECT_EQ(view->PeakAreaText->Text(), QString::fromLatin1(c.area));
        EXPECT_EQ(view->XPosVal->Text(), QString::fromLatin1(c.xPos));
        qc::GraphPlot& region = graph().Plots(2);
        EXPECT_TRUE(region.Visible());
        ASSERT_EQ(region.PointCount(), c.points);
        EXPECT_EQ(region.X(0), c.lo);
        EXPECT_EQ(region.Y(c.points - 1), Ramp(c.lo + c.points - 1));
    }
    // Cursor 1's read-outs and the distances are not written in ROI mode.
    view->MCAHistogramGraph_CursorChange(1, 5, 6, false);
    EXPECT_TRUE(view->YPosVal->Text().isEmpty());
    EXPECT_TRUE(view->dXVal->Text().isEmpty());
}

// The whole histogram's sum passes the 32-bit range and is shown whole.
TEST_F(McaRoiTest, PeakAreaBeyondThe32BitRange)
{
    Seed([](int) { return 1'000'000; });
    view->ZoomCombo->SetListIndex(ROI);
    MoveRegion(0, 32767);
    EXPECT_EQ(view->PeakAreaText->Text(), QStringLiteral("Peak Area: 32768000000"));
}

TEST_F(McaRoiTest, PlotAreaMouseEventFitsTheRegion)
{
    struct Case
    {
        const char* name;
        std::function<int32_t(int)> bins;
        double x3, x4;
        const char* pos;
        const char* fwhm;
    };
    // sigma 4: FWHM 9.42 and 9.42 / 500.5 = 1.8821 %; the centre of bin 500 is 500.5.
    const Case cases[] = {
        {"peak", Peak(1e6, 500, 4), 490, 510, "Peak Pos: 500.5", "FWHM: 9.42,  1.8821%"},
        {"peak, cursors reversed", Peak(1e6, 500, 4), 510, 490, "Peak Pos: 500.5", "FWHM: 9.42,  1.8821%"},
        {"wide peak", Peak(2e5, 12000.5, 30), 11900, 12100, "Peak Pos: 12001", "FWHM: 70.65,  0.5887%"},
        {"one bin: no fit tried", Peak(1e6, 500, 4), 500, 500.3, "kept", "kept"},
        {"flat", [](int) { return 50; }, 100, 300, "Peak Pos: 0", "FWHM: 0,  0%"},
        {"empty histogram", [](int) { return 0; }, 0, 32767, "Peak Pos: 0", "FWHM: 0,  0%"},
        {"region beyond the histogram: one bin", Peak(1e6, 32767, 4), 40000, 50000, "kept", "kept"},
        {"peak at the last bin", Peak(1e6, 32760, 3), 32740, 40000, "Peak Pos: 32760.5", "FWHM: 7.07,  0.0216%"},
        // A successful fit of a falling edge puts the centroid below 0.
        {"centroid below 0", Peak(1e6, -50, 30), 1, 40, "Peak Pos: -49.5", "FWHM: 0,  0%"},
    };
    view->ZoomCombo->SetListIndex(ROI);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Seed(c.bins);
        MoveRegion(c.x3, c.x4);
        view->PeakPosText->SetText(QStringLiteral("kept"));
        view->FWHMText->SetText(QStringLiteral("kept"));
        Fit();
        EXPECT_EQ(view->PeakPosText->Text(), QString::fromLatin1(c.pos));
        EXPECT_EQ(view->FWHMText->Text(), QString::fromLatin1(c.fwhm));
    }

    // Outside ROI mode the event does nothing.
    view->ZoomCombo->SetListIndex(Measurements);
    Seed(Peak(1e6, 500, 4));
    cursor(3).SetXPosition(480);
    cursor(4).SetXPosition(520);
    view->PeakPosText->SetText(QStringLiteral("kept"));
    Fit();
    EXPECT_EQ(view->PeakPosText->Text(), QStringLiteral("kept"));
}

// With the mouse: a drag of cursor 4 in ROI mode updates the region while it moves, and the release
// fits the region where the cursor was left.
TEST_F(McaRoiTest, DragAndReleaseWithTheMouse)
{
    Seed(Peak(1e6, 500, 4));
    graph().Axes(1).SetMinMax(400, 600);
    graph().Axes(2).SetMinMax(0, 1.1e6);
    view->ZoomCombo->SetListIndex(ROI);
    qtest::Pump();
    cursor(3).SetXPosition(490);
    cursor(4).SetXPosition(560);
    cursor(3).SetYPosition(2e5);
    cursor(4).SetYPosition(8e5);
    qtest::Pump();

    Mouse(QEvent::MouseButtonPress, Pixel(560, 8e5), Qt::LeftButton);
    Mouse(QEvent::MouseMove, Pixel(530, 8e5), Qt::LeftButton);
    EXPECT_EQ(graph().Plots(2).X(0), 490);
    EXPECT_EQ(view->PeakPosText->Text(), QStringLiteral("Peak Pos:")); // no fit while dragging
    Mouse(QEvent::MouseMove, Pixel(510, 8e5), Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, Pixel(510, 8e5), Qt::NoButton);

    EXPECT_NEAR(cursor(4).XPosition(), 510, 0.6);
    EXPECT_EQ(cursor(3).XPosition(), 490);
    EXPECT_EQ(view->PeakPosText->Text(), QStringLiteral("Peak Pos: 500.5"));
    EXPECT_EQ(view->FWHMText->Text(), QStringLiteral("FWHM: 9.42,  1.8821%"));
    EXPECT_TRUE(view->PeakAreaText->Text().startsWith(QStringLiteral("Peak Area: ")));
}

// Cursors 3 and 4 are vertical lines: a press anywhere along the line of one of them, at the
// bottom (where both stand at Y = 0), the middle or the top of the plot, grabs that cursor.
TEST_F(McaRoiTest, APressOnARegionCursorsLineGrabsThatCursor)
{
    Seed(Peak(1e6, 500, 4));
    graph().Axes(1).SetMinMax(400, 600);
    graph().Axes(2).SetMinMax(0, 1.1e6);
    view->ZoomCombo->SetListIndex(ROI);
    EXPECT_TRUE(cursor(3).VerticalOnly());
    EXPECT_TRUE(cursor(4).VerticalOnly());
    struct Case
    {
        int pressed;
        double y;
    };
    for (const Case c :
         {Case {3, 0}, Case {3, 5.5e5}, Case {3, 1.1e6}, Case {4, 0}, Case {4, 5.5e5}, Case {4, 1.1e6}}) {
        cursor(3).SetPosition(480, 0);
        cursor(4).SetPosition(520, 0);
        qtest::Pump();
        const double x = cursor(c.pressed).XPosition();
        Mouse(QEvent::MouseButtonPress, Pixel(x, c.y), Qt::LeftButton);
        Mouse(QEvent::MouseMove, Pixel(x + 40, c.y), Qt::LeftButton);
        Mouse(QEvent::MouseButtonRelease, Pixel(x + 40, c.y), Qt::NoButton);
        const int other = c.pressed == 3 ? 4 : 3;
        EXPECT_NEAR(cursor(c.pressed).XPosition(), x + 40, 0.6) << c.pressed << " at Y " << c.y;
        EXPECT_EQ(cursor(other).XPosition(), other == 3 ? 480 : 520) << c.pressed << " at Y " << c.y;
    }
}

// The ROI button leaves the mode with the read-outs back at their captions; another mode chosen in
// the list keeps them. Either way the region is hidden.
TEST_F(McaRoiTest, LeavingRoiHidesTheRegion)
{
    struct Case
    {
        const char* name;
        std::function<void(ReadMCAHistogramsForm&)> leave;
        int mode;
        int trackMode;
        bool captions;
    };
    const Case cases[] = {
        {"ROI button", [](ReadMCAHistogramsForm& v) { v.ROIButton->click(); }, Zoom, qc::TrackZoomRect, true},
        {"Zoom", [](ReadMCAHistogramsForm& v) { v.ZoomCombo->SetListIndex(Zoom); }, Zoom, qc::TrackZoomRect, false},
        {"Pan", [](ReadMCAHistogramsForm& v) { v.ZoomCombo->SetListIndex(Pan); }, Pan, qc::TrackPanXY, false},
        {"Coordinates", [](ReadMCAHistogramsForm& v) { v.ZoomCombo->SetListIndex(Coordinates); }, Coordinates,
         qc::TrackDragCursor, false},
        {"Measurements", [](ReadMCAHistogramsForm& v) { v.ZoomCombo->SetListIndex(Measurements); }, Measurements,
         qc::TrackDragCursor, false},
    };
    Seed(Peak(1e6, 500, 4));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->ZoomCombo->SetListIndex(ROI);
        MoveRegion(490, 510);
        Fit();
        const QString area = view->PeakAreaText->Text();
        ASSERT_NE(area, QStringLiteral("Peak Area:"));

        c.leave(*view);

        EXPECT_EQ(view->ZoomCombo->ListIndex(), c.mode);
        EXPECT_EQ(graph().TrackMode(), c.trackMode);
        EXPECT_FALSE(graph().Plots(2).Visible());
        EXPECT_FALSE(cursor(3).Visible());
        EXPECT_FALSE(cursor(4).Visible());
        EXPECT_EQ(view->PeakAreaText->Text(), c.captions ? QStringLiteral("Peak Area:") : area);
        EXPECT_EQ(view->PeakPosText->Text(),
                  c.captions ? QStringLiteral("Peak Pos:") : QStringLiteral("Peak Pos: 500.5"));
        EXPECT_EQ(view->FWHMText->Text(),
                  c.captions ? QStringLiteral("FWHM:") : QStringLiteral("FWHM: 9.42,  1.8821%"));
        // The region keeps its data for the next time it is shown.
        EXPECT_EQ(graph().Plots(2).PointCount(), 21);
    }
}

// Coordinates and Measurements as on the other graph views, Measurements being the fifth mode here.
TEST_F(McaRoiTest, CoordinatesAndMeasurementsReadOuts)
{
    graph().Axes(1).SetMinMax(1000, 2000);
    graph().Axes(2).SetMinMax(0, 40);
    view->ZoomCombo->SetListIndex(Coordinates);
    EXPECT_TRUE(cursor(1).Visible());
    EXPECT_FALSE(cursor(2).Visible());
    EXPECT_EQ(cursor(1).XPosition(), 1500);
    EXPECT_EQ(cursor(1).YPosition(), 20);

    view->ZoomCombo->SetListIndex(Measurements);
    EXPECT_TRUE(cursor(2).Visible());
    EXPECT_EQ(cursor(2).XPosition(), 1500);
    EXPECT_EQ(view->dXVal->Text(), QString()); // kept until a cursor moves

    cursor(2).SetPosition(1512, 20.123456);
    view->MCAHistogramGraph_CursorChange(2, 1512, 20.123456, true);
    EXPECT_EQ(view->dXVal->Text(), QStringLiteral("12"));
    EXPECT_EQ(view->dYVal->Text(), QStringLiteral("0.1235"));
    EXPECT_TRUE(view->XPosVal->Text().isEmpty());

    cursor(1).SetPosition(1000.123456, 3);
    view->MCAHistogramGraph_CursorChange(1, 1000.123456, 3.5, true);
    EXPECT_EQ(view->XPosVal->Text(), QStringLiteral("1000.1235"));
    EXPECT_EQ(view->YPosVal->Text(), QStringLiteral("3.5"));
    EXPECT_EQ(view->dXVal->Text(), QStringLiteral("511.8765"));
}

TEST_F(McaRoiTest, SnapModeOfAllFourCursors)
{
    const int modes[] = {qc::SnapFixed, qc::SnapFloating, qc::SnapNearestPoint};
    for (int index : {2, 0, 1}) {
        view->XCombo->SetListIndex(index);
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(cursor(c).SnapMode(), modes[index]) << "item " << index << ", cursor " << c;
    }
}

TEST_F(McaRoiTest, YScalingSetsTheLowerEnd)
{
    Seed(Peak(5000, 700, 20));
    view->YScalingCombo->SetListIndex(1);
    EXPECT_TRUE(graph().Axes(2).Log());
    EXPECT_EQ(graph().Axes(2).Minimum(), 0.5);
    view->YScalingCombo->SetListIndex(0);
    EXPECT_FALSE(graph().Axes(2).Log());
    EXPECT_EQ(graph().Axes(2).Minimum(), 0);
}

// Autoscale fits both axes and then shows the whole histogram on X, whatever the data.
TEST_F(McaRoiTest, AutoscaleEndsWithTheWholeHistogram)
{
    graph().Axes(2).SetAutoScale(false);
    graph().Plots(1).PlotY(std::vector<double> {3, 9, 4}, 200, 1);
    graph().Axes(1).SetMinMax(150, 160);
    graph().Axes(2).SetMinMax(-5, 100);
    view->Autoscale->click();
    EXPECT_EQ(graph().Axes(1).Minimum(), 0);
    EXPECT_EQ(graph().Axes(1).Maximum(), 32767);
    EXPECT_EQ(graph().Axes(2).Minimum(), 3);
    EXPECT_EQ(graph().Axes(2).Maximum(), 9);
    EXPECT_FALSE(graph().Axes(2).AutoScale());
}

// The 16-channel page: a group Autoscale fits its graph and ends at X 0 to 32767; a box shows or
// hides its own plot only.
TEST_F(McaRoiTest, GroupAutoscaleAndChannelBoxes)
{
    ChannelGraphs& groups = *view->channelGraphs;
    qc::Graph& g2 = *groups.graphs[2];
    groups.PlotOf(9).PlotY(std::vector<double> {10, 40, 20}, 5000, 1);
    g2.Axes(1).SetMinMax(5000, 5002);
    g2.Axes(2).SetMinMax(0, 1);
    groups.autoScaleButtons[2]->click();
    EXPECT_EQ(g2.Axes(1).Minimum(), 0);
    EXPECT_EQ(g2.Axes(1).Maximum(), 32767);
    EXPECT_EQ(g2.Axes(2).Minimum(), 10);
    EXPECT_EQ(g2.Axes(2).Maximum(), 40);
    EXPECT_EQ(groups.graphs[1]->Axes(1).Maximum(), 32767);

    groups.boxes[6]->SetValue(false);
    for (int k = 0; k < 16; ++k)
        EXPECT_EQ(groups.PlotOf(k).Visible(), k != 6) << k;
    groups.boxes[6]->SetValue(true);
    EXPECT_TRUE(groups.PlotOf(6).Visible());
}

TEST(McaCursorBin, RoundsHalvesToEvenWithinTheHistogram)
{
    const struct
    {
        double x;
        int32_t bin;
    } cases[] = {{0, 0},
                 {2.5, 2},
                 {3.5, 4},
                 {100.49, 100},
                 {-0.4, 0},
                 {-3.2, 0},
                 {32767.4, 32767},
                 {32768, 32767},
                 {1e300, 32767},
                 {-1e300, 0},
                 {std::numeric_limits<double>::quiet_NaN(), 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadMCAHistogramsForm::CursorBin(c.x), c.bin) << c.x;
}

} // namespace
