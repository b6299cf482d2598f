// The graph tools of the graph views (ADC traces, baselines, MCA histograms, list-mode traces):
//
//  - SingleGraphTools: the tools beside a view's single-channel graph: the mode list ZoomCombo
//    ("Zoom", "Pan", "Coordinates", "Measurements"), the snap list XCombo ("Snap Fixed",
//    "Snap Float", "Snap Nearest Pt"), the Y scaling list YScalingCombo ("Linear", "Log"; not on
//    every view), the read-outs XPosVal, YPosVal (cursor 1) and dXVal, dYVal (distance of the two
//    cursors) with their labels "X", "Y", "dX", "dY", and the Autoscale button.
//  - ChannelGraphs: the 16-channel page: four four-channel graphs <prefix>0To3 .. <prefix>12To15
//    (channel k is plot k mod 4 + 1 of graph k \ 4, in the colour of its box), the boxes Channel0 ..
//    Channel15 ("Ch0" .. "Ch15", ticked, in their plot's colour) that show or hide their plot, a
//    group Autoscale button AutoScaleChs0To3 .. AutoScaleChs12To15 per graph and, where the view has
//    them, the Select All / Deselect All buttons SelectOrDeselectChs0to3 .. SelectOrDeselectChs12to15.
//
// The tools only change how the data are shown: they read and draw no data. Each Autoscale is the
// graph's fit (every axis fitted once, an operator's zoom or pan no longer holding an axis) and
// then the view's X-range rule, when the view has one.
// The views place the tools with the layout given at construction (twips, relative to the page).
#pragma once
#include <QColor>
#include <QObject>
#include <QRect>
#include <QString>

#include <array>
#include <functional>
#include <vector>

class QLabel;
class QPushButton;
class QWidget;

namespace qc {
class CheckBox;
class ComboBox;
class Graph;
class GraphPlot;
class TextBox;
} // namespace qc

// The building blocks of the single-channel tools, for views whose tool set differs (the MCA view).
namespace graphtools {

enum class CursorMode { Zoom, Pan, Coordinates, Measurements };

// The steps of a mode on the graph's track mode and cursors 1 and 2: Zoom and Pan hide both
// cursors; Coordinates shows cursor 1, Measurements cursors 1 and 2, each placed in the middle of
// the shown ranges.
void ApplyCursorMode(qc::Graph& graph, CursorMode mode);

// The snap of the graph's cursors 1 .. cursors from the snap list's index (0 "Snap Fixed", 1
// "Snap Float", 2 "Snap Nearest Pt"; another index changes nothing).
void ApplySnapMode(qc::Graph& graph, int listIndex, int cursors);

// The read-outs after a cursor change: X and Y of cursor 1 when cursor 1 moved (Y as the event
// carries it), and while measuring the distances of the two cursors, rounded to four decimals.
struct ReadOuts
{
    qc::TextBox* x;
    qc::TextBox* y;
    qc::TextBox* dx;
    qc::TextBox* dy;
};
void ShowCursorReadOuts(qc::Graph& graph, const ReadOuts& boxes, int cursorIndex, double yPosition, bool measuring);

// Tool controls at a twips rectangle of the page (lists and read-outs on the button-face grey; a
// labelled read-out's label is named as the box without "Val": XPos for XPosVal).
qc::ComboBox* AddToolList(QWidget* page, const char* name, int left, int top, int width);
QPushButton* AddToolButton(QWidget* page, const char* name, const QString& caption, int left, int top, int width);
qc::TextBox* AddReadOutBox(QWidget* page, const char* name, int left, int top, int width);
qc::TextBox* AddLabelledReadOut(QWidget* page, const char* name, const char* caption, int left, int top, int width);
// The same with the box at a twips rectangle, its label just left of it.
qc::TextBox* AddLabelledReadOut(QWidget* page, const char* name, const char* caption, QRect boxTwips);

// The controls of a tool column, and where each lies on the page in twips (a read-out's rectangle
// is its box, with the label just left of it). A tool whose rectangle is empty is not built (its
// control stays null): the ROI button (ROIButton "ROI", below the mode list) only on the MCA view,
// the Y scaling list not on every view. A view with a tool column has these controls as its own
// members.
struct ToolControls
{
    qc::ComboBox* ZoomCombo = nullptr;
    QPushButton* ROIButton = nullptr;
    qc::ComboBox* XCombo = nullptr;
    qc::ComboBox* YScalingCombo = nullptr;
    QPushButton* Autoscale = nullptr;
    qc::TextBox* XPosVal = nullptr;
    qc::TextBox* YPosVal = nullptr;
    qc::TextBox* dXVal = nullptr;
    qc::TextBox* dYVal = nullptr;
};
struct ToolPlacement
{
    QRect zoom, roi, snap, yScaling, autoscale, xPos, yPos, dX, dY;
};
// The tools stacked top to bottom in a column from its top left corner, width wide.
ToolPlacement ColumnPlacement(QRect column, bool yScaling, bool roi = false);
// Builds the tools on page (named ZoomCombo, ROIButton, XCombo, YScalingCombo, Autoscale, XPosVal,
// YPosVal, dXVal, dYVal); connects nothing.
ToolControls BuildTools(QWidget* page, const ToolPlacement& place);
// The tool set-up of a view's load: fills the lists and selects "Zoom", "Snap Float" and "Linear";
// each selection raises the list's Click. The mode list has "ROI" second when the tools have the
// ROI button.
void SetUpToolLists(const ToolControls& tools);

// Work done in the program's idle time after this call, a step at a time: `step` runs each time
// the event loop has handled what was waiting, until it returns false (or `owner` goes), so that
// the window answers between the steps. A step should take about a millisecond. A step that runs
// out of memory ends the steps without a box (LargeBuffers.h): the work is then left to its use.
void StepWhenIdle(QObject* owner, std::function<bool()> step);
// The steps that make room for `count` points on each plot (GraphPlot::Reserve), plot after plot
// in the order given, 4096 points a step; false once every plot has its room. The first data the
// plots get (a view's first refresh) then fill memory the program already holds: for 32768 points
// about 3 ms a plot less. The plots must outlive the steps.
std::function<bool()> PlotRoomSteps(std::vector<qc::GraphPlot*> plots, int count);

inline constexpr int ListHeightTwips = 315;
inline constexpr int ButtonHeightTwips = 375;
inline constexpr int ReadOutHeightTwips = 285;
inline constexpr int GapTwips = 120;
inline constexpr int ReadOutLabelTwips = 360; // width of a read-out's label

} // namespace graphtools

class SingleGraphTools : public QObject, public graphtools::ToolControls
{
    Q_OBJECT
public:
    struct Options
    {
        bool yScaling = true; // the view has YScalingCombo
    };

    // Where each tool lies on the page (no ROI button: its rectangle stays empty).
    using Placement = graphtools::ToolPlacement;

    // Builds the tools on page, stacked top to bottom in the column given in twips, and connects
    // them to the graph (its cursors 1 and 2, its cursor-change event).
    SingleGraphTools(QWidget* page, qc::Graph* graph, QRect columnTwips, Options options);
    // The same with every tool at its own place.
    SingleGraphTools(QWidget* page, qc::Graph* graph, const Placement& place);

    // The tool set-up of the view's load: fills the lists and selects "Zoom", "Snap Float" and
    // "Linear"; each selection raises the list's Click.
    void SetUpLists();

    // The view's X range after the fit of Autoscale (null: none).
    std::function<void()> xRangeAfterAutoscale;

    // ---- Handlers (public for tests)
    void ZoomCombo_Click();
    void XCombo_Click();
    void YScalingCombo_Click();
    void Graph_CursorChange(int cursorIndex, double xPosition, double yPosition, bool tracking);
    void Autoscale_Click();

    qc::Graph* graph;
};

class ChannelGraphs : public QObject
{
    Q_OBJECT
public:
    struct Options
    {
        QString graphPrefix; // "ADCTracesChs": graphs ADCTracesChs0To3 .. ADCTracesChs12To15
        QString xCaption;
        QString yCaption;
        bool selectButtons = false; // SelectOrDeselectChs0to3 .. (caption "Deselect All")
    };

    // Where a group's graph, its row of four boxes (from their top left corner), its Autoscale
    // button and its Select All / Deselect All button lie on the page, in twips.
    struct GroupPlacement
    {
        QRect graph;
        QPoint boxes;
        QRect autoscale;
        QRect select; // used with options.selectButtons
    };

    // Builds the four graphs with their boxes and buttons on page, laid out two by two in the area
    // given in twips.
    ChannelGraphs(QWidget* page, QRect areaTwips, Options options);
    // The same with every group at its own place.
    ChannelGraphs(QWidget* page, const std::array<GroupPlacement, 4>& place, Options options);
    // The width of a channel box in twips (a row of four is four of them).
    static constexpr int BoxWidthTwips = 800;

    // The plot of a channel (0..15) on its group's graph.
    qc::GraphPlot& PlotOf(int channel) const;
    // True when the channel's box is ticked.
    bool Ticked(int channel) const;
    // Green, red, yellow, magenta for k mod 4 = 0, 1, 2, 3.
    static QColor ChannelColour(int channel);

    // The view's X range of group g after the fit of its Autoscale (null: none).
    std::function<void(int group)> xRangeAfterAutoscale;

    // ---- Handlers (public for tests and for the views that run a group Autoscale by code)
    void Channel_Click(int channel);
    void AutoScale_Click(int group);
    void SelectOrDeselect_Click(int group);

    std::array<qc::Graph*, 4> graphs {};
    std::array<qc::CheckBox*, 16> boxes {};
    std::array<QPushButton*, 4> autoScaleButtons {};
    std::array<QPushButton*, 4> selectButtons {}; // null when the view has none
};
