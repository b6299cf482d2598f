/*
 * Builds the tool controls that sit beside graphs and the four-graph, sixteen-channel page, and
 * links them to the graphs they steer. The free functions in graphtools are the building blocks.
 * ColumnPlacement computes the twip rectangles of one tool column, BuildTools creates the controls
 * at them and SetUpToolLists fills their lists, which stay empty until it runs. SingleGraphTools
 * joins these for one graph: its lists set the graph's track and snap modes and y scaling, and the
 * graph's cursor changes update its read-outs. ChannelGraphs builds four groups of four channels,
 * each with ticked boxes, buttons and a graph of four plots. StepWhenIdle and PlotRoomSteps
 * together reserve plot memory in steps between events.
 */
#include "GraphTools.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <FormLayout.h>
#include <Graph.h>
#include <LargeBuffers.h>
#include <TextBox.h>
#include <Twips.h>
#include <VbText.h>

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include <cmath>
#include <stdexcept>

using namespace graphtools;

namespace {

// Group g holds channels 4g to 4g+3. GroupSuffix names the group's autoscale button and graph, and
// SelectSuffix, with its lower-case "to", names its select button.
const char* const GroupSuffix[4] = {"0To3", "4To7", "8To11", "12To15"};
const char* const SelectSuffix[4] = {"0to3", "4to7", "8to11", "12to15"};

// The select button's caption is its state: SelectOrDeselect_Click compares the text with
// DeselectAll to decide what a press does.
const QString DeselectAll = QStringLiteral("Deselect All");
const QString SelectAll = QStringLiteral("Select All");

// The grey of a button face behind a list or read-out.
void ButtonFaceBackground(QWidget* w)
{
    // Works on a copy of the widget's own palette, so only Base (the field of a list or text box)
    // and Window change.
    QPalette p = w->palette();
    const QColor face = w->style()->standardPalette().color(QPalette::Button);
    p.setColor(QPalette::Base, face);
    p.setColor(QPalette::Window, face);
    w->setPalette(p);
}

// The midpoint of the axis's current range: an axis from 0 to 10 gives 5.
double Centre(qc::GraphAxis& axis) { return (axis.Minimum() + axis.Maximum()) / 2; }

// A distance rounded through its "0.####" text, shown in the plain number form.
QString Distance(double d)
{
    // Formatting to at most four decimals and reading the text back rounds the value, so 1.23456
    // becomes "1.2346" and then 1.2346.
    const double rounded = qc::Val(qc::Format(d, QStringLiteral("0.####")));
    return qc::CStrNum(rounded);
}

} // namespace

// ---- Building blocks

namespace graphtools {

// Cursor 1 and axis 1 (x) and axis 2 (y) are used throughout. Zoom and Pan hide both cursors.
// Coordinates shows cursor 1 only, Measurements shows both, and each shown cursor is put at the
// centre of both axes so it starts inside the visible range.
void ApplyCursorMode(qc::Graph& graph, CursorMode mode)
{
    qc::GraphCursor& c1 = graph.Cursors(1);
    qc::GraphCursor& c2 = graph.Cursors(2);
    qc::GraphAxis& x = graph.Axes(1);
    qc::GraphAxis& y = graph.Axes(2);
    switch (mode) {
    case CursorMode::Zoom:
        graph.SetTrackMode(qc::TrackZoomRect);
        c1.SetVisible(false);
        c2.SetVisible(false);
        break;
    case CursorMode::Pan:
        c1.SetVisible(false);
        c2.SetVisible(false);
        graph.SetTrackMode(qc::TrackPanXY);
        break;
    case CursorMode::Coordinates:
    case CursorMode::Measurements: {
        const bool both = mode == CursorMode::Measurements;
        graph.SetTrackMode(qc::TrackDragCursor);
        c1.SetVisible(true);
        c2.SetVisible(both);
        c1.SetXPosition(Centre(x));
        c1.SetYPosition(Centre(y));
        if (both) {
            c2.SetXPosition(Centre(x));
            c2.SetYPosition(Centre(y));
        }
        break;
    }
    }
}

void ApplySnapMode(qc::Graph& graph, int listIndex, int cursors)
{
    // In the order of the snap list's items from SetUpToolLists: Snap Fixed, Snap Float, Snap
    // Nearest Pt.
    static const int modes[] = {qc::SnapFixed, qc::SnapFloating, qc::SnapNearestPoint};
    // An index outside the list, such as -1 when nothing is chosen, leaves every cursor's snap
    // mode as it was.
    if (listIndex < 0 || listIndex > 2)
        return;
    // Cursors are numbered from 1, so a count of 2 sets cursors 1 and 2.
    for (int cursor = 1; cursor <= cursors; ++cursor)
        graph.Cursors(cursor).SetSnapMode(modes[listIndex]);
}

// X and Y change only when cursor 1 moved, and Y comes from the event's position rather than from
// the cursor. The distances are absolute, so the cursors' order does not matter: x positions of
// 2.5 and 1.0 give dX "1.5".
void ShowCursorReadOuts(qc::Graph& graph, const ReadOuts& boxes, int cursorIndex, double yPosition, bool measuring)
{
    qc::GraphCursor& c1 = graph.Cursors(1);
    qc::GraphCursor& c2 = graph.Cursors(2);
    if (cursorIndex == 1) {
        boxes.x->setText(qc::Format(c1.XPosition(), QStringLiteral("0.####")));
        boxes.y->setText(qc::Format(yPosition, QStringLiteral("0.####")));
    }
    if (measuring) {
        boxes.dy->setText(Distance(std::abs(c2.YPosition() - c1.YPosition())));
        boxes.dx->setText(Distance(std::abs(c2.XPosition() - c1.XPosition())));
    }
}

qc::ComboBox* AddToolList(QWidget* page, const char* name, int left, int top, int width)
{
    auto* list = qc::Named(new qc::ComboBox(page), QString::fromLatin1(name));
    list->setFont(qc::FormFont(8.25, false));
    ButtonFaceBackground(list);
    // The height is always the fixed list height; the caller chooses only position and width.
    qc::PlaceTwips(list, left, top, width, ListHeightTwips);
    return list;
}

QPushButton* AddToolButton(QWidget* page, const char* name, const QString& caption, int left, int top, int width)
{
    return qc::AddButton(page, QString::fromLatin1(name), caption, left, top, width, ButtonHeightTwips,
                         {.points = 8.25});
}

qc::TextBox* AddReadOutBox(QWidget* page, const char* name, int left, int top, int width)
{
    auto* box = qc::Named(new qc::TextBox(page), QString::fromLatin1(name));
    box->setFont(qc::FormFont(8.25, false));
    box->SetLocked(true);
    ButtonFaceBackground(box);
    qc::PlaceTwips(box, left, top, width, ReadOutHeightTwips);
    return box;
}

qc::TextBox* AddLabelledReadOut(QWidget* page, const char* name, const char* caption, int left, int top, int width)
{
    // Here left and width cover the whole column, label included. The box starts after the label
    // and is that much narrower: left 100 and width 1500 give a box from 100 + ReadOutLabelTwips,
    // 1500 - ReadOutLabelTwips wide.
    return AddLabelledReadOut(page, name, caption,
                              QRect(left + ReadOutLabelTwips, top, width - ReadOutLabelTwips, ReadOutHeightTwips));
}

qc::TextBox* AddLabelledReadOut(QWidget* page, const char* name, const char* caption, QRect boxTwips)
{
    // The label is named after the box without its trailing "Val", so "XPosVal" gives "XPos". A
    // name without "Val" gives the label the box's own name.
    QString labelName = QString::fromLatin1(name);
    if (labelName.endsWith(QLatin1String("Val")))
        labelName.chop(3);
    // The label fills the label width just left of the box, 30 twips lower than the box's top.
    qc::AddLabel(page, labelName, QString::fromLatin1(caption), boxTwips.left() - ReadOutLabelTwips,
                 boxTwips.top() + 30, ReadOutLabelTwips, ReadOutHeightTwips, {.points = 8.25, .fitted = true});
    return AddReadOutBox(page, name, boxTwips.left(), boxTwips.top(), boxTwips.width());
}

// Stacks the controls down one column. Each call of next returns a rectangle at the current top
// and then moves top past its height and the gap after it. When roi or yScaling is false, its
// rectangle is left as constructed, and BuildTools skips controls whose rectangle is empty.
ToolPlacement ColumnPlacement(QRect column, bool yScaling, bool roi)
{
    ToolPlacement p;
    const int left = column.left();
    const int width = column.width();
    int top = column.top();
    auto next = [&](int height, int gapAfter) {
        const QRect r(left, top, width, height);
        top += height + gapAfter;
        return r;
    };
    p.zoom = next(ListHeightTwips, GapTwips);
    if (roi)
        p.roi = next(ButtonHeightTwips, 2 * GapTwips);
    p.snap = next(ListHeightTwips, GapTwips);
    if (yScaling)
        p.yScaling = next(ListHeightTwips, GapTwips);
    // One extra gap above the autoscale button, with a double gap after it before the read-outs.
    top += GapTwips;
    p.autoscale = next(ButtonHeightTwips, 2 * GapTwips);
    // The read-outs are indented by the label width, and AddLabelledReadOut places their labels in
    // that indent.
    auto readOut = [&](int gapAfter) {
        const QRect r(left + ReadOutLabelTwips, top, width - ReadOutLabelTwips, ReadOutHeightTwips);
        top += ReadOutHeightTwips + gapAfter;
        return r;
    };
    p.xPos = readOut(GapTwips);
    // The double gap after Y sets the position pair apart from the distance pair.
    p.yPos = readOut(2 * GapTwips);
    p.dX = readOut(GapTwips);
    p.dY = readOut(0);
    return p;
}

// Creates each control at its rectangle. The ROI button and y-scaling list are made only when
// their rectangles are not empty, and the lists are created without items.
ToolControls BuildTools(QWidget* page, const ToolPlacement& place)
{
    auto list = [page](const char* name, QRect r) { return AddToolList(page, name, r.left(), r.top(), r.width()); };
    auto button = [page](const char* name, const char* caption, QRect r) {
        QPushButton* b = AddToolButton(page, name, QString::fromLatin1(caption), r.left(), r.top(), r.width());
        // AddToolButton gives the standard button height, so the button is placed again to take
        // the rectangle's own height.
        qc::PlaceTwips(b, r.left(), r.top(), r.width(), r.height());
        return b;
    };
    ToolControls tools;
    tools.ZoomCombo = list("ZoomCombo", place.zoom);
    if (!place.roi.isEmpty())
        tools.ROIButton = button("ROIButton", "ROI", place.roi);
    tools.XCombo = list("XCombo", place.snap);
    if (!place.yScaling.isEmpty())
        tools.YScalingCombo = list("YScalingCombo", place.yScaling);
    tools.Autoscale = button("Autoscale", "Autoscale", place.autoscale);
    tools.XPosVal = AddLabelledReadOut(page, "XPosVal", "X", place.xPos);
    tools.YPosVal = AddLabelledReadOut(page, "YPosVal", "Y", place.yPos);
    tools.dXVal = AddLabelledReadOut(page, "dXVal", "dX", place.dX);
    tools.dYVal = AddLabelledReadOut(page, "dYVal", "dY", place.dY);
    return tools;
}

// Fills the lists and selects Zoom, Snap Float and, when present, Linear as the starting choices.
// The zoom list gains "ROI" only when a ROI button was built.
void SetUpToolLists(const ToolControls& tools)
{
    tools.ZoomCombo->AddItem(QStringLiteral("Zoom"));
    if (tools.ROIButton)
        tools.ZoomCombo->AddItem(QStringLiteral("ROI"));
    for (const char* item : {"Pan", "Coordinates", "Measurements"})
        tools.ZoomCombo->AddItem(QString::fromLatin1(item));
    tools.ZoomCombo->SetListIndex(0);
    for (const char* item : {"Snap Fixed", "Snap Float", "Snap Nearest Pt"})
        tools.XCombo->AddItem(QString::fromLatin1(item));
    tools.XCombo->SetListIndex(1);
    if (tools.YScalingCombo) {
        for (const char* item : {"Linear", "Log"})
            tools.YScalingCombo->AddItem(QString::fromLatin1(item));
        tools.YScalingCombo->SetListIndex(0);
    }
}

// Calls step between events until it returns false. The timer is a child of owner, so it also goes
// with the owner if that is destroyed first.
void StepWhenIdle(QObject* owner, std::function<bool()> step)
{
    // A timer of interval 0 fires each time the event loop has handled what was waiting.
    auto* steps = new QTimer(owner);
    steps->setInterval(0);
    QObject::connect(steps, &QTimer::timeout, steps, [steps, step = std::move(step)] {
        bool more = false;
        // Work ahead of its use: without the memory for it, the work is left to the use, which
        // reports the failure.
        const auto run = [&] { more = step(); };
        // When WithMemory returns false, the steps stop just as when step has nothing more to do.
        const bool inMemory = qc::WithMemory(QString(), run, false);
        if (!inMemory || !more) {
            steps->stop();
            // deleteLater rather than delete, because this runs inside the timer's own timeout
            // handler.
            steps->deleteLater();
        }
    });
    steps->start();
}

// Each call asks the current plot to reserve count points in steps of 4096. A result of 0 moves on
// to the next plot, and the call returns true while plots remain. The lambda is mutable because
// next keeps its place between calls, and an empty list gives false at once.
std::function<bool()> PlotRoomSteps(std::vector<qc::GraphPlot*> plots, int count)
{
    constexpr int StepPoints = 4096; // 64 KB
    return [plots = std::move(plots), count, next = size_t(0)]() mutable {
        if (next < plots.size() && plots[next]->Reserve(count, StepPoints) == 0)
            ++next;
        return next < plots.size();
    };
}

} // namespace graphtools

// ---- Single-channel graph tools

SingleGraphTools::SingleGraphTools(QWidget* page, qc::Graph* graph_, QRect columnTwips, Options options)
    : SingleGraphTools(page, graph_, ColumnPlacement(columnTwips, options.yScaling))
{ }

SingleGraphTools::SingleGraphTools(QWidget* page, qc::Graph* graph_, const Placement& place)
    : QObject(page), graph(graph_)
{
    // Copies the built control pointers into the ToolControls base before the connections below
    // use them.
    ToolControls::operator=(BuildTools(page, place));

    connect(ZoomCombo, &qc::ComboBox::Click, this, &SingleGraphTools::ZoomCombo_Click);
    connect(XCombo, &qc::ComboBox::Click, this, &SingleGraphTools::XCombo_Click);
    if (YScalingCombo)
        connect(YScalingCombo, &qc::ComboBox::Click, this, &SingleGraphTools::YScalingCombo_Click);
    connect(Autoscale, &QPushButton::clicked, this, &SingleGraphTools::Autoscale_Click);
    connect(graph, &qc::Graph::CursorChange, this, &SingleGraphTools::Graph_CursorChange);
}

void SingleGraphTools::SetUpLists() { SetUpToolLists(*this); }

void SingleGraphTools::ZoomCombo_Click()
{
    // Indexes 0 to 3 are read as CursorMode values, and any other index, such as -1, is ignored.
    const int index = ZoomCombo->ListIndex();
    if (index >= 0 && index <= 3)
        ApplyCursorMode(*graph, static_cast<CursorMode>(index));
}

// A count of 2 gives both cursors the chosen snap mode.
void SingleGraphTools::XCombo_Click() { ApplySnapMode(*graph, XCombo->ListIndex(), 2); }

void SingleGraphTools::YScalingCombo_Click()
{
    // Without a y-scaling list the index is -1 and nothing changes. Index 1 ("Log") makes the y
    // axis logarithmic and index 0 makes it linear.
    const int index = YScalingCombo ? YScalingCombo->ListIndex() : -1;
    if (index == 0 || index == 1)
        graph->Axes(2).SetLog(index == 1);
}

void SingleGraphTools::Graph_CursorChange(int cursorIndex, double /*xPosition*/, double yPosition, bool /*tracking*/)
{
    // Distances are shown only while the zoom list's index is 3.
    ShowCursorReadOuts(*graph, {XPosVal, YPosVal, dXVal, dYVal}, cursorIndex, yPosition, ZoomCombo->ListIndex() == 3);
}

void SingleGraphTools::Autoscale_Click()
{
    // Fit rescales the graph, and xRangeAfterAutoscale, when set, runs after it so the owner can
    // set the x range again.
    graph->Fit();
    if (xRangeAfterAutoscale)
        xRangeAfterAutoscale();
}

// ---- The 16-channel page

namespace {

// The four groups two by two in an area: in each quarter the boxes and buttons in a row, the
// graph below them.
std::array<ChannelGraphs::GroupPlacement, 4> QuarterPlacement(QRect area)
{
    constexpr int AutoscaleWidth = 930;
    constexpr int SelectWidth = 1110;
    // The area is halved both ways. Group g takes column g % 2 and row g / 2, so 0 is top left, 1
    // top right, 2 bottom left and 3 bottom right.
    const int quarterWidth = area.width() / 2;
    const int quarterHeight = area.height() / 2;
    std::array<ChannelGraphs::GroupPlacement, 4> place;
    for (int g = 0; g < 4; ++g) {
        ChannelGraphs::GroupPlacement& p = place[static_cast<size_t>(g)];
        const int left = area.left() + (g % 2) * quarterWidth;
        const int top = area.top() + (g / 2) * quarterHeight;
        p.boxes = QPoint(left + GapTwips, top + 45);
        // The buttons start after the four boxes and a gap on either side.
        int x = left + GapTwips + 4 * ChannelGraphs::BoxWidthTwips + GapTwips;
        p.autoscale = QRect(x, top, AutoscaleWidth, ButtonHeightTwips);
        x += AutoscaleWidth + GapTwips;
        p.select = QRect(x, top, SelectWidth, ButtonHeightTwips);
        const int graphTop = top + ButtonHeightTwips + GapTwips;
        // The graph fills what is left of the quarter below the buttons, a gap in from each side.
        p.graph =
            QRect(left + GapTwips, graphTop, quarterWidth - 2 * GapTwips, top + quarterHeight - graphTop - GapTwips);
    }
    return place;
}

} // namespace

ChannelGraphs::ChannelGraphs(QWidget* page, QRect areaTwips, Options options)
    : ChannelGraphs(page, QuarterPlacement(areaTwips), std::move(options))
{ }

// Channel k is 4g + i, and its box and plot share ChannelColour(k). Every box starts ticked, so
// select buttons, made only when options.selectButtons is set, start as "Deselect All".
ChannelGraphs::ChannelGraphs(QWidget* page, const std::array<GroupPlacement, 4>& place, Options options) : QObject(page)
{
    constexpr int BoxHeight = 285;
    for (int g = 0; g < 4; ++g) {
        const GroupPlacement& p = place[static_cast<size_t>(g)];
        int x = p.boxes.x();
        for (int i = 0; i < 4; ++i) {
            const int k = 4 * g + i;
            auto* box =
                qc::Named(new qc::CheckBox(QStringLiteral("Ch%1").arg(k), page), QStringLiteral("Channel%1").arg(k));
            box->setFont(qc::FormFont(8.25, false));
            // The box in its plot's colour.
            box->setAutoFillBackground(true);
            box->setBackgroundRole(QPalette::Window);
            QPalette colours = box->palette();
            colours.setColor(QPalette::Window, ChannelColour(k));
            colours.setColor(QPalette::WindowText, Qt::black);
            box->setPalette(colours);
            box->SetValue(true);
            // The box is 60 twips narrower than its slot, so neighbouring boxes do not touch.
            qc::PlaceTwips(box, x, p.boxes.y(), BoxWidthTwips - 60, BoxHeight);
            connect(box, &qc::CheckBox::Click, this, [this, k] { Channel_Click(k); });
            boxes[static_cast<size_t>(k)] = box;
            x += BoxWidthTwips;
        }
        QPushButton* autoscale = qc::AddButton(page, QStringLiteral("AutoScaleChs") + QLatin1String(GroupSuffix[g]),
                                               QStringLiteral("Autoscale"), p.autoscale.left(), p.autoscale.top(),
                                               p.autoscale.width(), p.autoscale.height(), {.points = 8.25});
        connect(autoscale, &QPushButton::clicked, this, [this, g] { AutoScale_Click(g); });
        autoScaleButtons[static_cast<size_t>(g)] = autoscale;
        if (options.selectButtons) {
            QPushButton* select =
                qc::AddButton(page, QStringLiteral("SelectOrDeselectChs") + QLatin1String(SelectSuffix[g]), DeselectAll,
                              p.select.left(), p.select.top(), p.select.width(), p.select.height(), {.points = 8.25});
            connect(select, &QPushButton::clicked, this, [this, g] { SelectOrDeselect_Click(g); });
            selectButtons[static_cast<size_t>(g)] = select;
        }

        auto* graph = qc::Named(new qc::Graph(page, 4, 2), options.graphPrefix + QLatin1String(GroupSuffix[g]));
        graph->Axes(1).SetCaption(options.xCaption);
        graph->Axes(2).SetCaption(options.yCaption);
        for (int i = 0; i < 4; ++i)
            graph->Plots(i + 1).SetLineColor(ChannelColour(4 * g + i));
        qc::PlaceTwips(graph, p.graph.left(), p.graph.top(), p.graph.width(), p.graph.height());
        graphs[static_cast<size_t>(g)] = graph;
    }
}

// Channel 6 is plot 3 of graph 1, since plots are numbered from 1. A channel outside 0 to 15
// throws out_of_range.
qc::GraphPlot& ChannelGraphs::PlotOf(int channel) const
{
    if (channel < 0 || channel > 15)
        throw std::out_of_range("ChannelGraphs: no channel " + std::to_string(channel));
    return graphs[static_cast<size_t>(channel / 4)]->Plots(channel % 4 + 1);
}

bool ChannelGraphs::Ticked(int channel) const
{
    // Unlike PlotOf, a channel outside 0 to 15 gives false instead of throwing.
    return channel >= 0 && channel <= 15 && boxes[static_cast<size_t>(channel)]->Value();
}

QColor ChannelGraphs::ChannelColour(int channel)
{
    static const QColor colours[4] = {QColor(0, 255, 0), QColor(255, 0, 0), QColor(255, 255, 0), QColor(255, 0, 255)};
    // The colour depends only on the channel's place in its group. The double modulo keeps
    // negative channels in range: -1 gives index 3, magenta.
    return colours[((channel % 4) + 4) % 4];
}

// Shows or hides the channel's plot to match its box after the click.
void ChannelGraphs::Channel_Click(int channel) { PlotOf(channel).SetVisible(Ticked(channel)); }

void ChannelGraphs::AutoScale_Click(int group)
{
    if (group < 0 || group > 3)
        return;
    qc::Graph* graph = graphs[static_cast<size_t>(group)];
    graph->Fit();
    if (xRangeAfterAutoscale)
        xRangeAfterAutoscale(group);
}

void ChannelGraphs::SelectOrDeselect_Click(int group)
{
    // Groups outside 0 to 3, or without a select button, are ignored.
    if (group < 0 || group > 3 || !selectButtons[static_cast<size_t>(group)])
        return;
    QPushButton* button = selectButtons[static_cast<size_t>(group)];
    // The caption "Deselect All" unticks the group's four boxes, hides their plots and changes the
    // caption to "Select All". The other caption does the reverse.
    const bool deselect = button->text() == DeselectAll;
    button->setText(deselect ? SelectAll : DeselectAll);
    for (int i = 0; i < 4; ++i)
        boxes[static_cast<size_t>(4 * group + i)]->SetValue(!deselect);
    for (int i = 0; i < 4; ++i)
        graphs[static_cast<size_t>(group)]->Plots(i + 1).SetVisible(!deselect);
}
