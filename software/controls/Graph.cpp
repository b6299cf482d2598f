#include "Graph.h"

#include "LargeBuffers.h"

#include <qcustomplot.h>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace qc {

namespace {

// A range the axis can show: finite, with distinct ends.
bool Showable(double low, double high) { return std::isfinite(low) && std::isfinite(high) && low != high; }

} // namespace

// ---- Axis

double GraphAxis::Minimum() const
{
    graph_->Settle();
    return axis_->range().lower;
}

double GraphAxis::Maximum() const
{
    graph_->Settle();
    return axis_->range().upper;
}

void GraphAxis::SetMinimum(double value)
{
    graph_->Settle();
    const double high = axis_->range().upper;
    if (std::isfinite(value) && value < high)
        Show(value, high);
}

void GraphAxis::SetMaximum(double value)
{
    graph_->Settle();
    const double low = axis_->range().lower;
    if (std::isfinite(value) && value > low)
        Show(low, value);
}

void GraphAxis::SetMinMax(double minimum, double maximum)
{
    graph_->Settle(); // a pending fit to new data comes first
    if (!Showable(minimum, maximum))
        return;
    if (minimum > maximum)
        std::swap(minimum, maximum);
    Show(minimum, maximum);
}

void GraphAxis::Show(double low, double high)
{
    ++graph_->codeSetsRange_;
    axis_->setRange(low, high);
    --graph_->codeSetsRange_;
    graph_->Replot();
}

void GraphAxis::SetAutoScale(bool on)
{
    autoScale_ = on;
    held_ = false;
    if (on)
        Fit();
}

void GraphAxis::AutoScaleNow()
{
    if (held_) {
        held_ = false;
        autoScale_ = true;
    }
    Fit();
}

void GraphAxis::Fit()
{
    double low = 0, high = 0;
    if (!graph_->DataRange(isX_, low, high))
        return;
    if (low == high) {
        // One value: a range around it.
        const double half = low == 0 ? 0.5 : std::abs(low) * 0.05;
        low -= half;
        high += half;
    }
    SetMinMax(low, high);
}

void GraphAxis::OperatorMoved()
{
    if (graph_->codeSetsRange_ || !autoScale_)
        return;
    autoScale_ = false;
    held_ = true;
}

bool GraphAxis::Log() const { return axis_->scaleType() == QCPAxis::stLogarithmic; }

void GraphAxis::SetLog(bool on)
{
    if (on == Log())
        return;
    ++graph_->codeSetsRange_; // the scale change may adjust the range
    if (on) {
        axis_->setScaleType(QCPAxis::stLogarithmic);
        axis_->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        axis_->setNumberFormat(QStringLiteral("eb"));
        axis_->setNumberPrecision(0);
        // A log axis cannot show values at or below 0.
        if (Minimum() <= 0) {
            const double high = Maximum() > 1 ? Maximum() : 10;
            Show(high > 1 ? 0.5 : high / 10, high);
        }
    } else {
        axis_->setScaleType(QCPAxis::stLinear);
        axis_->setTicker(QSharedPointer<QCPAxisTicker>(new QCPAxisTicker));
        axis_->setNumberFormat(QStringLiteral("gb"));
        axis_->setNumberPrecision(6);
    }
    --graph_->codeSetsRange_;
    if (autoScale_)
        Fit();
    graph_->Replot();
}

QString GraphAxis::Caption() const { return axis_->label(); }

void GraphAxis::SetCaption(const QString& caption)
{
    axis_->setLabel(caption);
    graph_->Replot();
}

// ---- Plot

bool GraphPlot::Visible() const { return plot_->visible(); }

void GraphPlot::SetVisible(bool on)
{
    if (on == plot_->visible())
        return;
    plot_->setVisible(on);
    graph_->DataChanged();
}

GraphPlot::GraphPlot(Graph* graph, QCPGraph* plot) : graph_(graph), plot_(plot) { }

GraphPlot::~GraphPlot() = default;

namespace {

// The memory of a plot's points.
std::size_t PointBytes(int count) { return static_cast<std::size_t>(std::max(count, 0)) * sizeof(QCPGraphData); }

} // namespace

int GraphPlot::Reserve(int count, int atMost)
{
    // A plot that holds as many points already writes new values over them.
    if (count <= 0 || plot_->data()->size() >= count)
        return 0;
    if (!room_ || room_->capacity() < count) {
        const LargeAllocation large(PointBytes(count));
        room_.reset();
        auto room = std::make_unique<QList<QCPGraphData>>();
        room->reserve(count);
        room_ = std::move(room);
    }
    // The points' constructor writes them (0, 0); growing within the room moves nothing.
    const qsizetype written = room_->size();
    room_->resize(written + std::min<qsizetype>(count - written, std::max(atMost, 0)));
    return static_cast<int>(count - room_->size());
}

namespace {

// The least and greatest of the values that are numbers, and of those above 0, gathered without a
// branch on the value: std::min and std::max keep their first argument against a NaN.
struct Extremes
{
    static constexpr double Inf = std::numeric_limits<double>::infinity();
    double low = Inf, high = -Inf, positiveLow = Inf, positiveHigh = -Inf;

    void Take(double v)
    {
        low = std::min(low, v);
        high = std::max(high, v);
        positiveLow = std::min(positiveLow, v > 0 ? v : Inf);
        positiveHigh = std::max(positiveHigh, v > 0 ? v : -Inf);
    }
    // The spans: none where no value was taken (a value that is a number sets high above -Inf or
    // low below Inf; every positive one sets positiveHigh above 0).
    void Into(GraphPlotSpan& all, GraphPlotSpan& positive) const
    {
        all = {low, high, low <= high};
        positive = {positiveLow, positiveHigh, positiveHigh > 0};
    }
};

} // namespace

void GraphPlot::PlotY(const double* y, int count, double firstX, double incrementX)
{
    count = std::max(count, 0);
    const auto data = plot_->data();
    Extremes values;
    int gaps = 0; // values that are no numbers
    const bool samePoints = evenKeys_ && evenKeys_->first == firstX && evenKeys_->increment == incrementX &&
        evenKeys_->count == count && data->size() == count && count > 0 && incrementX >= 0;
    if (samePoints) {
        QCPGraphData* point = &*data->begin();
        for (int i = 0; i < count; ++i) {
            const double v = y[i];
            point[i].value = v;
            values.Take(v);
            gaps += v != v;
        }
    } else {
        // One array of points, shared with the plot's container (no further copy), in Reserve's
        // memory when it has room for them.
        QVector<QCPGraphData> points;
        if (room_ && room_->capacity() >= count) {
            points.swap(*room_);
            room_.reset();
            points.clear(); // an array not shared with anything keeps its memory
        }
        if (points.capacity() < count) {
            const LargeAllocation large(PointBytes(count));
            points.reserve(count);
        }
        for (int i = 0; i < count; ++i) {
            const double v = y[i];
            points.append(QCPGraphData(firstX + i * incrementX, v));
            values.Take(v);
            gaps += v != v;
        }
        data->set(points, incrementX >= 0);
        evenKeys_ = EvenKeys {firstX, incrementX, count};
    }
    spans_.reset();
    // Keys that are no numbers sort and range as the container alone knows.
    if (std::isfinite(firstX) && std::isfinite(incrementX)) {
        Spans spans;
        values.Into(spans.values[0], spans.values[1]);
        // Without gaps every point counts, and the container holds the keys in ascending order;
        // the keys of points without a value do not count, which the container sorts out.
        spans.keysKnown = gaps == 0;
        if (spans.keysKnown && count > 0) {
            const auto begin = data->constBegin(), end = data->constEnd();
            const double last = (end - 1)->key;
            spans.keys[0] = {begin->key, last, true};
            const auto positive = std::partition_point(begin, end, [](const QCPGraphData& p) { return p.key <= 0; });
            if (positive != end)
                spans.keys[1] = {positive->key, last, true};
        }
        spans_ = spans;
    }
    graph_->DataChanged();
}

void GraphPlot::PlotY(const std::vector<double>& y, double firstX, double incrementX)
{
    PlotY(y.data(), static_cast<int>(y.size()), firstX, incrementX);
}

void GraphPlot::PlotXY(const double* x, const double* y, int count)
{
    const LargeAllocation large(PointBytes(count));
    QVector<QCPGraphData> points(count > 0 ? count : 0);
    for (int i = 0; i < count; ++i)
        points[i] = QCPGraphData(x[i], y[i]);
    plot_->data()->set(points, false);
    Forget();
    graph_->DataChanged();
}

void GraphPlot::PlotXY(const std::vector<double>& x, const std::vector<double>& y)
{
    PlotXY(x.data(), y.data(), static_cast<int>(std::min(x.size(), y.size())));
}

void GraphPlot::ClearData()
{
    plot_->data()->clear();
    Forget();
    graph_->DataChanged();
}

void GraphPlot::Forget()
{
    spans_.reset();
    evenKeys_.reset();
}

bool GraphPlot::DataRange(bool isX, bool positive, double& low, double& high) const
{
    if (spans_ && (!isX || spans_->keysKnown)) {
        const Span& s = (isX ? spans_->keys : spans_->values)[positive ? 1 : 0];
        low = s.low;
        high = s.high;
        return s.found;
    }
    bool found = false;
    const QCP::SignDomain domain = positive ? QCP::sdPositive : QCP::sdBoth;
    const QCPRange r = isX ? plot_->getKeyRange(found, domain) : plot_->getValueRange(found, domain);
    low = r.lower;
    high = r.upper;
    return found;
}

int GraphPlot::PointCount() const { return plot_->data()->size(); }
double GraphPlot::X(int index) const { return plot_->data()->at(index)->key; }
double GraphPlot::Y(int index) const { return plot_->data()->at(index)->value; }

QColor GraphPlot::LineColor() const { return plot_->pen().color(); }

void GraphPlot::SetLineColor(const QColor& color)
{
    plot_->setPen(QPen(color));
    graph_->Replot();
}

QColor GraphPlot::FillColor() const
{
    return plot_->brush().style() == Qt::NoBrush ? QColor() : plot_->brush().color();
}

void GraphPlot::SetFillColor(const QColor& color)
{
    plot_->setBrush(color.isValid() ? QBrush(color) : QBrush(Qt::NoBrush));
    graph_->Replot();
}

// ---- Cursor

bool GraphCursor::Visible() const { return tracer_->visible(); }

void GraphCursor::SetVisible(bool on)
{
    tracer_->setVisible(on);
    if (line_)
        line_->setVisible(on);
    graph_->Replot();
}

void GraphCursor::SetVerticalOnly(bool on)
{
    verticalOnly_ = on;
    tracer_->setStyle(on ? QCPItemTracer::tsNone : QCPItemTracer::tsCrosshair);
    if (on && !line_) {
        line_ = new QCPItemStraightLine(graph_->plot_);
        line_->setPen(tracer_->pen());
        line_->setVisible(tracer_->visible());
    }
    if (line_ && !on) {
        graph_->plot_->removeItem(line_);
        line_ = nullptr;
    }
    Place();
}

void GraphCursor::SetXPosition(double x) { SetPosition(x, y_); }
void GraphCursor::SetYPosition(double y) { SetPosition(x_, y); }

void GraphCursor::SetPosition(double x, double y)
{
    x_ = x;
    y_ = y;
    Place();
}

void GraphCursor::Place()
{
    tracer_->position->setCoords(x_, y_);
    if (line_) {
        line_->point1->setCoords(x_, 0);
        line_->point2->setCoords(x_, 1);
    }
    graph_->Replot();
}

void GraphCursor::SetColor(const QColor& color)
{
    tracer_->setPen(QPen(color));
    if (line_)
        line_->setPen(QPen(color));
    graph_->Replot();
}

// ---- Graph

Graph::Graph(QWidget* parent, int plots, int cursors) : QWidget(parent), plot_(new QCustomPlot(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(plot_);
    plot_->setObjectName(QStringLiteral("canvas"));
    plot_->setNoAntialiasingOnDrag(true);
    // One paint buffer for the whole picture: the overlay (the zoom rectangle) is drawn with the
    // rest, so a replot clears and composes one buffer rather than two.
    if (QCPLayer* overlay = plot_->layer(QStringLiteral("overlay")))
        overlay->setMode(QCPLayer::lmLogical);
    x_.reset(new GraphAxis(this, plot_->xAxis, true));
    y_.reset(new GraphAxis(this, plot_->yAxis, false));
    plot_->xAxis->setRange(0, 10);
    plot_->yAxis->setRange(0, 10);
    for (int i = 0; i < plots; ++i) {
        QCPGraph* g = plot_->addGraph();
        g->setAdaptiveSampling(true);
        plots_.emplace_back(new GraphPlot(this, g));
    }
    const QColor colours[] = {Qt::red, Qt::cyan};
    for (int i = 0; i < cursors; ++i) {
        auto* tracer = new QCPItemTracer(plot_);
        tracer->setStyle(QCPItemTracer::tsCrosshair);
        tracer->setPen(QPen(colours[i % 2]));
        tracer->setVisible(false);
        tracer->position->setCoords(0, 0);
        cursors_.emplace_back(new GraphCursor(this, tracer));
    }
    plot_->installEventFilter(this);
    connect(plot_, &QCustomPlot::beforeReplot, this, [this] {
        drawWhenShown_ = false; // whoever asked for this replot, it draws the latest data
        Settle();
    });
    // Every range change that code does not make is the operator's zoom or pan.
    connect(plot_->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { x_->OperatorMoved(); });
    connect(plot_->yAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] { y_->OperatorMoved(); });
    SetTrackMode(TrackZoomRect);
}

Graph::~Graph() = default;

void Graph::SetTrackMode(int mode)
{
    trackMode_ = mode;
    dragged_ = 0;
    plot_->setSelectionRectMode(mode == TrackZoomRect ? QCP::srmZoom : QCP::srmNone);
    plot_->setInteraction(QCP::iRangeDrag, mode == TrackPanXY);
    plot_->axisRect()->setRangeDrag(Qt::Horizontal | Qt::Vertical);
    plot_->axisRect()->setRangeZoom(Qt::Orientations());
}

GraphAxis& Graph::Axes(int index)
{
    if (index == 1)
        return *x_;
    if (index == 2)
        return *y_;
    throw std::out_of_range("Graph: no axis " + std::to_string(index));
}

GraphPlot& Graph::Plots(int index)
{
    if (index < 1 || index > PlotCount())
        throw std::out_of_range("Graph: no plot " + std::to_string(index));
    return *plots_[static_cast<size_t>(index - 1)];
}

GraphCursor& Graph::Cursors(int index)
{
    if (index < 1 || index > CursorCount())
        throw std::out_of_range("Graph: no cursor " + std::to_string(index));
    return *cursors_[static_cast<size_t>(index - 1)];
}

void Graph::Fit()
{
    x_->AutoScaleNow();
    y_->AutoScaleNow();
}

void Graph::Replot()
{
    // A graph out of sight (on a page or in a window not shown) draws nothing; its pending fit
    // still runs when the event loop comes round, as the replot's would, and it draws when shown.
    if (!plot_->isVisible()) {
        drawWhenShown_ = true;
        if (!settleQueued_) {
            settleQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    settleQueued_ = false;
                    Settle();
                },
                Qt::QueuedConnection);
        }
        return;
    }
    plot_->replot(QCustomPlot::rpQueuedReplot);
}

void Graph::DataChanged()
{
    // Auto-scaling axes fit the new data once, before the next look at their range or the next
    // replot, however many plots change meanwhile.
    if (x_->AutoScale() || y_->AutoScale())
        fitPending_ = true;
    Replot();
}

void Graph::Settle() const
{
    if (!fitPending_)
        return;
    fitPending_ = false;
    if (x_->AutoScale())
        x_->Fit();
    if (y_->AutoScale())
        y_->Fit();
}

bool Graph::DataRange(bool isX, double& low, double& high) const
{
    bool any = false;
    const bool log = isX ? x_->Log() : y_->Log();
    for (const auto& p : plots_) {
        if (!p->plot_->visible() || p->plot_->data()->isEmpty())
            continue;
        double pLow = 0, pHigh = 0;
        if (!p->DataRange(isX, log, pLow, pHigh))
            continue;
        low = any ? std::min(low, pLow) : pLow;
        high = any ? std::max(high, pHigh) : pHigh;
        any = true;
    }
    return any;
}

// ---- Dragging a cursor

void Graph::SendMouse(int type, const QPointF& pixel)
{
    const auto t = static_cast<QEvent::Type>(type);
    const Qt::MouseButton button = t == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(t, pixel, plot_->mapToGlobal(pixel), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(plot_, &event);
}

void Graph::PressAt(const QPointF& pixel)
{
    dragged_ = 0;
    if (trackMode_ == TrackZoomRect || trackMode_ == TrackPanXY)
        SendMouse(QEvent::MouseButtonPress, pixel);
    if (trackMode_ != TrackDragCursor)
        return;
    // The visible cursor nearest to the press, by the distance to its lines (a vertical cursor's
    // by X alone).
    double best = std::numeric_limits<double>::max();
    for (int i = 1; i <= CursorCount(); ++i) {
        GraphCursor& c = Cursors(i);
        if (!c.Visible())
            continue;
        const double dx = std::abs(plot_->xAxis->coordToPixel(c.x_) - pixel.x());
        const double dy = std::abs(plot_->yAxis->coordToPixel(c.y_) - pixel.y());
        const double d = c.verticalOnly_ ? dx : std::min(dx, dy);
        if (d < best) {
            best = d;
            dragged_ = i;
        }
    }
    if (dragged_)
        MoveCursor(Cursors(dragged_), pixel, true);
}

void Graph::DragTo(const QPointF& pixel)
{
    if (trackMode_ == TrackZoomRect || trackMode_ == TrackPanXY)
        SendMouse(QEvent::MouseMove, pixel);
    if (dragged_)
        MoveCursor(Cursors(dragged_), pixel, true);
}

void Graph::ReleaseAt(const QPointF& pixel)
{
    if (trackMode_ == TrackZoomRect || trackMode_ == TrackPanXY)
        SendMouse(QEvent::MouseButtonRelease, pixel);
    if (!dragged_)
        return;
    const int cursor = dragged_;
    dragged_ = 0;
    GraphCursor& c = Cursors(cursor);
    MoveCursor(c, pixel, false);
}

void Graph::MoveCursor(GraphCursor& cursor, const QPointF& pixel, bool tracking)
{
    int index = 0;
    for (int i = 0; i < CursorCount(); ++i)
        if (cursors_[static_cast<size_t>(i)].get() == &cursor)
            index = i + 1;
    if (cursor.snap_ == SnapFixed)
        return;
    double x = plot_->xAxis->pixelToCoord(pixel.x());
    double y = plot_->yAxis->pixelToCoord(pixel.y());
    if (cursor.snap_ == SnapNearestPoint) {
        double best = std::numeric_limits<double>::max();
        bool found = false;
        for (const auto& p : plots_) {
            if (!p->plot_->visible())
                continue;
            const auto data = p->plot_->data();
            // Points near the press's X first: the data are sorted by key.
            auto it = data->findBegin(x, true);
            const int start = static_cast<int>(it - data->constBegin());
            for (int i = std::max(0, start - 64); i < std::min(data->size(), start + 64); ++i) {
                const double px = plot_->xAxis->coordToPixel(data->at(i)->key) - pixel.x();
                const double py = plot_->yAxis->coordToPixel(data->at(i)->value) - pixel.y();
                const double d = px * px + py * py;
                if (d < best) {
                    best = d;
                    x = data->at(i)->key;
                    y = data->at(i)->value;
                    found = true;
                }
            }
        }
        if (!found)
            return;
    }
    cursor.SetPosition(x, y);
    emit CursorChange(index, x, y, tracking);
}

bool Graph::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == plot_ && event->type() == QEvent::Show && drawWhenShown_) {
        drawWhenShown_ = false;
        plot_->replot(QCustomPlot::rpQueuedRefresh); // drawn now, painted with the window
    }
    if (watched != plot_ || trackMode_ != TrackDragCursor)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            PressAt(e->position());
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->buttons() & Qt::LeftButton)
            DragTo(e->position());
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            ReleaseAt(e->position());
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace qc
