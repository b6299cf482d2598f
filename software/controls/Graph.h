// The graph control of the trace, baseline, histogram and list-mode views, drawn by QCustomPlot.
//
// The model:
//  - Plots, axes and cursors are numbered from 1. Axis 1 is the X axis, axis 2 the Y axis.
//  - Track mode: what a left-button drag in the plot area does: TrackZoomRect (6) draws a zoom
//    rectangle and zooms into it, TrackPanXY (3) pans, TrackDragCursor (2) drags the visible cursor
//    nearest to the press; any other value does nothing. The wheel does nothing.
//  - An axis has its shown range (Minimum/Maximum, SetMinMax for both ends in one call), an
//    auto-scale flag (while on, the axis fits itself to the data of the visible plots whenever a
//    plot's data or visibility change), AutoScaleNow (fits once, whatever the flag), a log flag and
//    a caption. A range whose ends are equal (or not finite) is not taken: the axis keeps the range
//    it shows. Both ends given upside down are taken in ascending order. SetMinimum and SetMaximum
//    keep the other end: a minimum at or above the maximum (a maximum at or below the minimum) is
//    not taken, so the range is never inverted or empty.
//  - The operator's view wins over auto-scaling: a zoom or a pan by the operator turns auto-scaling
//    off on each axis whose range it changed, so new data no longer move that axis. The axis scales
//    itself again after the next fit: AutoScaleNow on that axis, Fit() (the view's Autoscale) or
//    SetAutoScale. Ranges set by code do not end it.
//  - A plot holds its data (PlotY: values at FirstX + i * IncrementX; PlotXY: pairs), a visible
//    flag (a hidden plot keeps its data), line and fill colours (fill: the area down to 0).
//  - A cursor is a cross hair at (XPosition, YPosition) in axis units with a visible flag, a colour
//    and a snap mode: SnapFloating (0) goes where it is dragged, SnapNearestPoint (1) jumps to the
//    data point of the visible plots nearest to the drag position (on the screen), SnapFixed (3)
//    cannot be dragged. Code can place a cursor anywhere in any mode; that raises no event. A press
//    in TrackDragCursor grabs the visible cursor whose line is nearest; a vertical cursor (one
//    that measures X alone, drawn as a vertical line) counts by its X distance only.
//  - CursorChange(cursor, x, y, tracking) is raised while the operator drags a cursor (tracking
//    true) and once at the release (tracking false), with the cursor's new position.
// Replots are queued: many changes in one handler cost one replot. A graph out of sight is drawn
// when it is shown, not at every change.
#pragma once
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class QCustomPlot;
class QCPAxis;
class QCPGraph;
class QCPGraphData;
class QCPItemStraightLine;
class QCPItemTracer;

namespace qc {

class Graph;

inline constexpr int TrackDragCursor = 2;
inline constexpr int TrackPanXY = 3;
inline constexpr int TrackZoomRect = 6;

inline constexpr int SnapFloating = 0;
inline constexpr int SnapNearestPoint = 1;
inline constexpr int SnapFixed = 3;

class GraphAxis
{
public:
    double Minimum() const;
    double Maximum() const;
    void SetMinimum(double value);
    void SetMaximum(double value);
    void SetMinMax(double minimum, double maximum);

    // False while an operator's zoom or pan holds an auto-scaling axis.
    bool AutoScale() const { return autoScale_; }
    void SetAutoScale(bool on);
    // Fits the range to the data of the visible plots now (nothing without data), and ends an
    // operator's hold of the axis: when the axis was auto-scaling before it, it does so again.
    void AutoScaleNow();

    bool Log() const;
    void SetLog(bool on);

    QString Caption() const;
    void SetCaption(const QString& caption);

private:
    friend class Graph;
    GraphAxis(Graph* graph, QCPAxis* axis, bool isX) : graph_(graph), axis_(axis), isX_(isX) { }
    // The fit itself, without touching an operator's hold.
    void Fit();
    // The range shown, set by code (not an operator's change).
    void Show(double low, double high);
    // The operator changed the range.
    void OperatorMoved();

    Graph* graph_;
    QCPAxis* axis_;
    bool isX_;
    bool autoScale_ = false;
    bool held_ = false; // auto-scaling, turned off by an operator's zoom or pan
};

// The least and greatest of some numbers, when there is one.
struct GraphPlotSpan
{
    double low = 0, high = 0;
    bool found = false;
};

class GraphPlot
{
public:
    ~GraphPlot();

    bool Visible() const;
    void SetVisible(bool on);

    // Values y[i] at x = firstX + i * incrementX. Values given again at the same X positions are
    // written over the plot's points (no new container), and the ranges of the data are kept while
    // they are copied, so an auto-scaling axis fits new data without a pass over them.
    void PlotY(const double* y, int count, double firstX = 0, double incrementX = 1);
    void PlotY(const std::vector<double>& y, double firstX = 0, double incrementX = 1);
    void PlotXY(const double* x, const double* y, int count);
    void PlotXY(const std::vector<double>& x, const std::vector<double>& y);
    void ClearData();
    // Makes room for `count` points, so that the next PlotY of up to that many points at new X
    // positions fills memory the program already holds: the first writes to memory new to the
    // program cost far more than later ones (for 32768 points, milliseconds). Each call writes at
    // most `atMost` points of the room not written yet and returns how many are left, so that the
    // work can be spread over several calls; a plot that holds `count` points or more needs none.
    // The data, the ranges and what the graph shows do not change.
    int Reserve(int count, int atMost = std::numeric_limits<int>::max());

    // The data held (for tests and snapping).
    int PointCount() const;
    double X(int index) const;
    double Y(int index) const;

    QColor LineColor() const;
    void SetLineColor(const QColor& color);
    // An invalid colour: no fill.
    QColor FillColor() const;
    void SetFillColor(const QColor& color);

private:
    friend class Graph;
    GraphPlot(Graph* graph, QCPGraph* plot);

    using Span = GraphPlotSpan;
    // What an auto-scaling axis fits, as the plot's container reckons it: the keys and the values
    // of the points whose value is a number, of any sign ([0]) and positive only ([1], log axes).
    struct Spans
    {
        Span keys[2], values[2];
        bool keysKnown = false; // false: the keys' spans come from the container
    };
    // The X positions PlotY gave the points.
    struct EvenKeys
    {
        double first, increment;
        int count;
    };
    // The range of the data on an axis (positive only on a log axis); false when there is none.
    bool DataRange(bool isX, bool positive, double& low, double& high) const;
    // The data changed by other means than PlotY: ranges come from the container again.
    void Forget();

    Graph* graph_;
    QCPGraph* plot_;
    std::optional<Spans> spans_; // no value: ask the container
    std::optional<EvenKeys> evenKeys_; // no value: the points' keys are not known to be even
    std::unique_ptr<QList<QCPGraphData>> room_; // Reserve's room: its points are the ones written
};

class GraphCursor
{
public:
    bool Visible() const;
    void SetVisible(bool on);
    double XPosition() const { return x_; }
    double YPosition() const { return y_; }
    void SetXPosition(double x);
    void SetYPosition(double y);
    void SetPosition(double x, double y);
    int SnapMode() const { return snap_; }
    void SetSnapMode(int mode) { snap_ = mode; }
    void SetColor(const QColor& color);
    // A cursor that measures X alone: drawn as a vertical line, grabbed by its X distance.
    bool VerticalOnly() const { return verticalOnly_; }
    void SetVerticalOnly(bool on);

private:
    friend class Graph;
    GraphCursor(Graph* graph, QCPItemTracer* tracer) : graph_(graph), tracer_(tracer) { }
    void Place();

    Graph* graph_;
    QCPItemTracer* tracer_;
    QCPItemStraightLine* line_ = nullptr; // the line of a vertical cursor
    bool verticalOnly_ = false;
    double x_ = 0;
    double y_ = 0;
    int snap_ = SnapFloating;
};

class Graph : public QWidget
{
    Q_OBJECT
public:
    // A graph with the given number of plots (drawn in plot order) and cursors (hidden, at 0,0).
    explicit Graph(QWidget* parent = nullptr, int plots = 1, int cursors = 2);
    ~Graph() override;

    int TrackMode() const { return trackMode_; }
    void SetTrackMode(int mode);

    int PlotCount() const { return static_cast<int>(plots_.size()); }
    int CursorCount() const { return static_cast<int>(cursors_.size()); }
    // Numbered from 1; std::out_of_range for other numbers.
    GraphAxis& Axes(int index);
    GraphPlot& Plots(int index);
    GraphCursor& Cursors(int index);

    // The drawing itself (for tests and pictures).
    QCustomPlot* Canvas() const { return plot_; }

    // The view's fit (its Autoscale): AutoScaleNow on the X axis, then on the Y axis.
    void Fit();

    // Operator's drags with the left button, as the mouse does them (positions in widget pixels
    // of the canvas): a cursor drag in TrackDragCursor (the mouse handlers call them), a zoom
    // rectangle or a pan in the other modes (they hand the canvas the drag's mouse events).
    void PressAt(const QPointF& pixel);
    void DragTo(const QPointF& pixel);
    void ReleaseAt(const QPointF& pixel);

signals:
    void CursorChange(int cursorIndex, double xPosition, double yPosition, bool tracking);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class GraphAxis;
    friend class GraphPlot;
    friend class GraphCursor;

    // The data of the plots changed: auto-scaling axes follow, one replot is queued.
    void DataChanged();
    // Runs a pending fit of the auto-scaling axes.
    void Settle() const;
    void Replot();
    void MoveCursor(GraphCursor& cursor, const QPointF& pixel, bool tracking);
    void SendMouse(int type, const QPointF& pixel);
    // Range of the visible plots' data on an axis; false without data.
    bool DataRange(bool isX, double& low, double& high) const;

    QCustomPlot* plot_;
    std::unique_ptr<GraphAxis> x_;
    std::unique_ptr<GraphAxis> y_;
    std::vector<std::unique_ptr<GraphPlot>> plots_;
    std::vector<std::unique_ptr<GraphCursor>> cursors_;
    int trackMode_ = TrackZoomRect;
    int dragged_ = 0; // cursor being dragged, 0: none
    mutable bool fitPending_ = false;
    bool drawWhenShown_ = false; // changed while out of sight
    bool settleQueued_ = false; // a fit queued for a graph out of sight
    int codeSetsRange_ = 0; // nonzero while code (not the operator) changes an axis range
};

} // namespace qc
