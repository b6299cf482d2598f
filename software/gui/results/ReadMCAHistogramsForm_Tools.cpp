// The single-channel graph of the MCA histogram view and its tools: modes (with the region of
// interest), snap of the four cursors, Y scaling, Autoscale, the cursor read-outs, the region's peak
// area and the Gaussian peak fit.
#include "ReadMCAHistogramsForm.h"

#include "McaHistograms.h"
#include "PeakFit.h"

#include "graphs/GraphTools.h"
#include "shell/ConfigPathBox.h"

#include <ComboBox.h>
#include <FormLayout.h>
#include <Graph.h>
#include <LargeBuffers.h>
#include <NumEdit.h>
#include <TextBox.h>
#include <Twips.h>
#include <VbText.h>

#include <QEvent>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <qcustomplot.h>

#include <cmath>
#include <span>

namespace {

// Values match the index order of the ZoomCombo list entries, and ROIButton and the mouse-up
// handler compare against them.
enum Mode { ModeZoom = 0, ModeROI = 1, ModePan = 2, ModeCoordinates = 3, ModeMeasurements = 4 };

constexpr double LastBin = McaBins - 1;

const QString PeakAreaCaption = QStringLiteral("Peak Area:");
const QString PeakPosCaption = QStringLiteral("Peak Pos:");
const QString FWHMCaption = QStringLiteral("FWHM:");
// Format patterns for qc::Format: four decimals for cursor X and the FWHM percentage, two for
// centroid and FWHM.
const QString Decimals4 = QStringLiteral("0.####");
const QString Decimals2 = QStringLiteral("0.##");

// The region's colour, 0xFF0000 as a 0x00BBGGRR value.
const QColor RegionColour(0, 0, 255);

// A read-out box showing its caption.
qc::TextBox* AddCaptionReadOut(QWidget* page, const char* name, const QString& text, int left, int top, int width)
{
    qc::TextBox* box = graphtools::AddReadOutBox(page, name, left, top, width);
    // Starts as the bare caption. ROIButton_Click puts the same captions back when ROI mode is
    // left.
    box->SetText(text);
    return box;
}

} // namespace

// ---- The page

void ReadMCAHistogramsForm::BuildSingleChannelPage(QWidget* page)
{
    constexpr int GraphLeft = 60;
    constexpr int GraphTop = 480;
    constexpr int GraphWidth = 9000;
    constexpr int GraphHeight = 7860;
    MCAHistogramGraph = new qc::Graph(page, 2, 4);
    MCAHistogramGraph->setObjectName(QStringLiteral("MCAHistogramGraph"));
    MCAHistogramGraph->Axes(1).SetCaption(QStringLiteral("Histogram Bin number"));
    MCAHistogramGraph->Axes(2).SetCaption(QStringLiteral("Counts"));
    MCAHistogramGraph->Plots(1).SetLineColor(QColor(0, 255, 0));
    // Plot 2 is the region, hidden until ROI mode draws it.
    MCAHistogramGraph->Plots(2).SetVisible(false);
    // The region's bounds measure X alone: a press grabs the one nearer in X.
    MCAHistogramGraph->Cursors(3).SetVerticalOnly(true);
    MCAHistogramGraph->Cursors(4).SetVerticalOnly(true);
    qc::PlaceTwips(MCAHistogramGraph, GraphLeft, GraphTop, GraphWidth, GraphHeight);

    // The row of the channel edit and read-outs sits one gap below the graph.
    constexpr int Row = GraphTop + GraphHeight + graphtools::GapTwips;
    qc::AddLabel(page, "SglChMCAHistogramsChanNumLabel", QStringLiteral("Channel Number"), 120, Row + 30, 1320, 285,
                 {.points = 8.25, .fitted = true});
    // The channel edit allows 0 .. ChannelsPerModule - 1, the channel the module and file reads
    // use for the single graph.
    SglChMCAHistogramsChanNumEdit = qc::AddNumEdit(page, "SglChMCAHistogramsChanNumEdit", ChannelsPerModule - 1, 1440,
                                                   Row - 30, 735, 345, {.points = 8.25});
    PeakAreaText = AddCaptionReadOut(page, "PeakAreaText", PeakAreaCaption, 2520, Row, 2280);
    PeakPosText = AddCaptionReadOut(page, "PeakPosText", PeakPosCaption, 4920, Row, 1800);
    FWHMText = AddCaptionReadOut(page, "FWHMText", FWHMCaption, 6840, Row, 2220);

    // The tool column sits one gap to the right of the graph, aligned with its top.
    BuildToolColumn(page, GraphLeft + GraphWidth + graphtools::GapTwips, GraphTop);
}

void ReadMCAHistogramsForm::BuildToolColumn(QWidget* page, int left, int top)
{
    constexpr int Width = 1980;
    // Assigns the built controls into the ToolControls base, which sets the ZoomCombo, XCombo,
    // read-outs and buttons that ConnectHandlers connects.
    graphtools::ToolControls::operator=(
        graphtools::BuildTools(page, graphtools::ColumnPlacement(QRect(left, top, Width, 0), true, true)));
}

// ---- Modes, snap, Y scaling, Autoscale

void ReadMCAHistogramsForm::HideRegion()
{
    // Only hides the region; its data and the cursors' positions stay for the next ROI mode.
    MCAHistogramGraph->Plots(2).SetVisible(false);
    MCAHistogramGraph->Cursors(3).SetVisible(false);
    MCAHistogramGraph->Cursors(4).SetVisible(false);
}

void ReadMCAHistogramsForm::ZoomCombo_Click()
{
    using graphtools::CursorMode;
    qc::Graph& graph = *MCAHistogramGraph;
    // Any other index, such as no selection, leaves the graph as it is.
    switch (ZoomCombo->ListIndex()) {
    case ModeZoom:
        graphtools::ApplyCursorMode(graph, CursorMode::Zoom);
        HideRegion();
        break;
    case ModeROI:
        // ROI is the one mode not set through ApplyCursorMode. It drags cursors 3 and 4 instead,
        // and the region stays shown.
        graph.SetTrackMode(qc::TrackDragCursor);
        SetupROICursors();
        break;
    case ModePan:
        graphtools::ApplyCursorMode(graph, CursorMode::Pan);
        HideRegion();
        break;
    case ModeCoordinates:
        graphtools::ApplyCursorMode(graph, CursorMode::Coordinates);
        HideRegion();
        break;
    case ModeMeasurements:
        graphtools::ApplyCursorMode(graph, CursorMode::Measurements);
        HideRegion();
        break;
    default:
        break;
    }
}

// 4 is the number of cursors the snap applies to.
void ReadMCAHistogramsForm::XCombo_Click() { graphtools::ApplySnapMode(*MCAHistogramGraph, XCombo->ListIndex(), 4); }

void ReadMCAHistogramsForm::YScalingCombo_Click()
{
    qc::GraphAxis& y = MCAHistogramGraph->Axes(2);
    switch (YScalingCombo->ListIndex()) {
    case 0:
        y.SetLog(false);
        // A linear axis starts at 0 counts.
        y.SetMinimum(0);
        break;
    case 1:
        y.SetLog(true);
        // A log axis cannot show 0, so empty bins fall below the 0.5 minimum.
        y.SetMinimum(0.5);
        break;
    default:
        break;
    }
}

void ReadMCAHistogramsForm::ROIButton_Click()
{
    // A first press only selects ROI. A press while already in ROI returns to Zoom and clears the
    // three read-outs to their captions.
    if (ZoomCombo->ListIndex() != ModeROI) {
        ZoomCombo->SetListIndex(ModeROI);
        return;
    }
    ZoomCombo->SetListIndex(ModeZoom);
    PeakAreaText->SetText(PeakAreaCaption);
    PeakPosText->SetText(PeakPosCaption);
    FWHMText->SetText(FWHMCaption);
}

void ReadMCAHistogramsForm::Autoscale_Click()
{
    qc::GraphAxis& x = MCAHistogramGraph->Axes(1);
    // Both axes are fitted first, then X is forced to 0 .. LastBin whatever the fit found.
    x.AutoScaleNow();
    MCAHistogramGraph->Axes(2).AutoScaleNow();
    x.SetMinimum(0);
    x.SetMaximum(LastBin);
}

// ---- Region of interest

int32_t ReadMCAHistogramsForm::CursorBin(double xPosition)
{
    // Trace: 12.5 gives 12, 13.5 gives 14, -0.4 gives -0 and so bin 0, NaN fails the test and
    // gives 0, and 40000 gives 32767.
    const double bin = qc::RoundHalfEven(xPosition);
    if (!(bin >= 0)) // below the histogram, or not a number
        return 0;
    return bin > LastBin ? McaBins - 1 : static_cast<int32_t>(bin);
}

bool ReadMCAHistogramsForm::DrawRegion(int32_t lo, int32_t hi)
{
    // Requires 0 <= lo <= hi <= LastBin, which CursorBin and the callers' ordering provide.
    const McaHistogram& bins = MCA().SglChMCAHistogram;
    std::vector<int32_t>& region = MCA().ROIHistogram;
    qc::GraphPlot& plot = MCAHistogramGraph->Plots(2);
    // Cleared first, so when memory fails the plot is shown empty and not stale.
    plot.ClearData();
    const bool drawn = qc::WithMemory(QStringLiteral("show the region of interest"), [&] {
        // The region holds hi - lo + 1 bins; lo 100 and hi 199 give 100.
        const qc::LargeAllocation large((hi - lo + 1) * sizeof(int32_t));
        region.assign(bins.begin() + lo, bins.begin() + hi + 1);
        std::copy(region.begin(), region.end(), scratch_.begin());
        // The region's X starts at lo, so it overlays the same bins of plot 1.
        plot.PlotY(scratch_.data(), static_cast<int>(region.size()), lo, 1);
    });
    if (!drawn)
        region.clear();
    plot.SetVisible(true);
    return drawn;
}

void ReadMCAHistogramsForm::SetupROICursors()
{
    qc::Graph* graph = MCAHistogramGraph;
    graph->Cursors(1).SetVisible(false);
    graph->Cursors(2).SetVisible(false);

    qc::GraphPlot& region = graph->Plots(2);
    region.SetLineColor(RegionColour);
    region.SetFillColor(RegionColour);
    region.SetVisible(true);

    // Cursors go at one third and two thirds of the visible rounded X range. For 0 .. 32767 that
    // is 10911.411 and 21822.822, which CursorBin makes bins 10911 and 21823.
    const double xmax = qc::RoundHalfEven(graph->Axes(1).Maximum());
    const double xmin = qc::RoundHalfEven(graph->Axes(1).Minimum());
    qc::GraphCursor& c3 = graph->Cursors(3);
    qc::GraphCursor& c4 = graph->Cursors(4);
    c3.SetXPosition((xmax - xmin) * 0.333 + xmin);
    c4.SetXPosition((xmax - xmin) * 0.666 + xmin);
    c3.SetVisible(true);
    c4.SetVisible(true);
    graph->setFocus();

    const int32_t lo = CursorBin(c3.XPosition());
    const int32_t hi = CursorBin(c4.XPosition());
    // When both cursors fall in one bin, nothing is drawn and plot 2 keeps its earlier data.
    if (lo < hi)
        DrawRegion(lo, hi);
}

void ReadMCAHistogramsForm::MCAHistogramGraph_CursorChange(int cursorIndex, double /*xPosition*/, double yPosition,
                                                           bool /*tracking*/)
{
    qc::Graph* graph = MCAHistogramGraph;
    const int mode = ZoomCombo->ListIndex();
    if (mode != ModeROI) {
        // Outside ROI mode the read-outs follow the shared coordinate and measurement rules.
        graphtools::ShowCursorReadOuts(*graph, {XPosVal, YPosVal, dXVal, dYVal}, cursorIndex, yPosition,
                                       mode == ModeMeasurements);
        return;
    }

    // Cursor 3 may lie right of cursor 4, so the bounds are ordered below.
    const int32_t i = CursorBin(graph->Cursors(3).XPosition());
    const int32_t j = CursorBin(graph->Cursors(4).XPosition());
    const int32_t lo = std::min(i, j);
    const int32_t hi = std::max(i, j);
    // The sum of a whole histogram can pass the 32-bit range: it is kept and shown whole.
    int64_t area = 0;
    // Equal bins, or a region with no memory, leave the area at 0, which is then shown.
    if (i != j && DrawRegion(lo, hi)) {
        const McaHistogram& bins = MCA().SglChMCAHistogram;
        for (int32_t b = lo; b <= hi; ++b)
            area += bins[b];
    }
    PeakAreaText->SetText(PeakAreaCaption + QStringLiteral(" ") + qc::Digits(area));
    // Only the region's cursors write X here; the other cursors are hidden in ROI mode.
    if (cursorIndex == 3 || cursorIndex == 4)
        XPosVal->SetText(qc::Format(graph->Cursors(cursorIndex).XPosition(), Decimals4));
}

// ---- Peak fit

void ReadMCAHistogramsForm::MCAHistogramGraph_PlotAreaMouseUp(int /*button*/, int /*shift*/, double /*x*/, double /*y*/)
{
    // Releases outside ROI mode never fit.
    if (ZoomCombo->ListIndex() != ModeROI)
        return;
    const int32_t i = CursorBin(MCAHistogramGraph->Cursors(3).XPosition());
    const int32_t j = CursorBin(MCAHistogramGraph->Cursors(4).XPosition());
    // A region of one bin is no fit tried: the read-outs keep what they show.
    if (i == j)
        return;
    const McaHistogram& bins = MCA().SglChMCAHistogram;
    // The whole histogram is copied and the fit gets the full span with the ordered region bounds.
    std::copy(bins.begin(), bins.end(), scratch_.begin());

    // The fit writes centroid and FWHM into these references.
    double centroid = 0;
    double fwhm = 0;
    const std::span<const double> counts(scratch_.data(), McaBins);
    FitGaussianPeak(counts, std::min(i, j), std::max(i, j), centroid, fwhm);

    PeakPosText->SetText(PeakPosCaption + QStringLiteral(" ") + qc::Format(centroid, Decimals2));
    // The check keeps the percentage from dividing by zero. For example, centroid 1000 and FWHM 25
    // show 2.5%.
    if (centroid > 0)
        FWHMText->SetText(FWHMCaption + QStringLiteral(" ") + qc::Format(fwhm, Decimals2) + QStringLiteral(",  ") +
                          qc::Format(fwhm / centroid * 100, Decimals4) + QStringLiteral("%"));
    else
        FWHMText->SetText(QStringLiteral("FWHM: 0,  0%"));
}

bool ReadMCAHistogramsForm::eventFilter(QObject* watched, QEvent* event)
{
    // The release of a button on the plot area ends a cursor drag and then raises the plot-area
    // mouse event, so the fit sees the region where the operator left it.
    if (watched == MCAHistogramGraph->Canvas() && event->type() == QEvent::MouseButtonRelease &&
        MCAHistogramGraph->TrackMode() == qc::TrackDragCursor) {
        // Only drag-cursor tracking, ROI mode, gets here.
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            MCAHistogramGraph->ReleaseAt(e->position());
        // The modifier bits are Shift 1, Control 2 and Alt 4. The buttons are left 1, right 2 and
        // any other 4.
        int shift = 0;
        if (e->modifiers() & Qt::ShiftModifier)
            shift |= 1;
        if (e->modifiers() & Qt::ControlModifier)
            shift |= 2;
        if (e->modifiers() & Qt::AltModifier)
            shift |= 4;
        const int button = e->button() == Qt::LeftButton ? 1 : e->button() == Qt::RightButton ? 2 : 4;
        MCAHistogramGraph_PlotAreaMouseUp(button, shift, e->position().x(), e->position().y());
        // Returning true keeps the release from reaching the canvas's own handling.
        return true;
    }
    // Every other event takes its normal route.
    return QWidget::eventFilter(watched, event);
}
