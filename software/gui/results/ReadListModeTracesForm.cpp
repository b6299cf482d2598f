// The list-mode view: its controls, their layout, the load and the registration. Loading a file
// and showing an event are in ReadListModeTracesForm_Events.cpp.
#include "ReadListModeTracesForm.h"

#include "ListModeState.h"
#include "ResultServices.h"

#include "graphs/GraphTools.h"
#include "shell/BrowseDirectorysOnly.h"
#include "shell/ConfigPathBox.h"
#include "shell/DialogForms.h"
#include "shell/FileNames.h"
#include "shell/FormNames.h"
#include "shell/Quilo16_Globals.h"
#include "shell/ViewServices.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <FormLayout.h>
#include <Forms.h>
#include <Graph.h>
#include <ImageButton.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <TextBox.h>
#include <Twips.h>
#include <VbText.h>

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include <qcustomplot.h>

namespace {

// Every graph built here starts with this X-axis caption. SetTimeCaption replaces it later on all
// graphs at once.
const QString TimeCaption = ReadListModeTracesForm::TimeAxisCaption();
const QString AdcUnits = QStringLiteral("ADC units");

// Tab control and the column beside it (twips, relative to the form).
constexpr int TabLeft = 120, TabTop = 120, TabWidth = 10920, TabHeight = 8880;
constexpr int TabRowTwips = 360;
// 540 leaves the 360-twip tab row plus a 180-twip margin above each page's contents.
constexpr int PageTop = 540; // first line below the tab row, relative to the tab control
constexpr int SideLeft = 11160, SideWidth = 3480;
// Every caption, box and button in 8.25 pt.
constexpr qc::ControlFont Regular {.points = 8.25};
// Bold is used only for the event-number caption and the "Read from file" button.
constexpr qc::ControlFont Bold {.points = 8.25, .bold = true};

// Creates a named text box in the form font and places it in twips. The legends and the file,
// event-count and channel boxes all go through it.
qc::TextBox* AddTextBox(QWidget* parent, const char* name, int left, int top, int width, int height)
{
    auto* box = qc::Named(new qc::TextBox(parent), name);
    box->setFont(qc::FormFont(8.25, false));
    qc::PlaceTwips(box, left, top, width, height);
    return box;
}

// A legend box above a filter graph: centred text on the plot's colour.
qc::TextBox* AddLegend(QWidget* parent, const char* name, const QString& text, const QColor& colour, int left, int top)
{
    qc::TextBox* box = AddTextBox(parent, name, left, top, 1200, 300);
    box->SetText(text);
    box->setAlignment(Qt::AlignCenter);
    box->SetLocked(true);
    // NoFocus keeps the legend out of the tab order, so it only labels the graph beneath it.
    box->setFocusPolicy(Qt::NoFocus);
    // colour.name() gives the #rrggbb form that the style sheet accepts. Black text is used on
    // every legend background.
    box->setStyleSheet(QStringLiteral("QLineEdit { background-color: %1; color: black; }").arg(colour.name()));
    return box;
}

// Axis 1 is the time axis and axis 2 the Y axis. Plot p takes ChannelGraphs' colour for index p -
// 1.
qc::Graph* AddGraph(QWidget* parent, const char* name, int plots, const QString& yCaption, int left, int top, int width,
                    int height)
{
    auto* graph = qc::Named(new qc::Graph(parent, plots, 2), name);
    qc::PlaceTwips(graph, left, top, width, height);
    for (int p = 1; p <= plots; ++p)
        graph->Plots(p).SetLineColor(ChannelGraphs::ChannelColour(p - 1)); // green, red, yellow
    graph->Cursors(1).SetColor(QColor(255, 0, 0));
    graph->Cursors(2).SetColor(QColor(0, 255, 255));
    graph->Axes(1).SetCaption(TimeCaption);
    graph->Axes(2).SetCaption(yCaption);
    return graph;
}

// The grid's font: the dialogs' face, smaller where the widest heading would not fit its column.
QFont GridFont()
{
    QFont font = qc::FormFont(8.25, false);
    // room is the 1100-twip Energy column in pixels, less 6 pixels of padding.
    const int room = qc::TwipsToPixels(1100) - 6;
    // The font shrinks in 0.25 pt steps from 8.25 and stops at 6.5 even if the heading is still
    // too wide. That allows at most seven steps.
    while (font.pointSizeF() > 6.5 && QFontMetrics(font).horizontalAdvance(QStringLiteral("Energy (16bit)")) > room)
        font.setPointSizeF(font.pointSizeF() - 0.25);
    return font;
}

// A title line above the plot area of a graph.
void SetGraphTitle(qc::Graph* graph, const QString& title)
{
    QCustomPlot* canvas = graph->Canvas();
    // insertRow(0) pushes the existing axis rectangle down one row, and the new empty row 0 takes
    // the title.
    canvas->plotLayout()->insertRow(0);
    auto* text = new QCPTextElement(canvas, title, qc::FormFont(9.75, true));
    text->setObjectName(QStringLiteral("Title"));
    canvas->plotLayout()->addElement(0, 0, text);
}

} // namespace

// Controls are built before the handlers are connected, because ConnectHandlers dereferences every
// control pointer that BuildControls sets.
ReadListModeTracesForm::ReadListModeTracesForm()
{
    setObjectName(formnames::ReadListModeTracesForm);
    setWindowTitle(QStringLiteral("Read List Mode Traces"));
    BuildControls();
    ConnectHandlers();
    resize(qc::TwipsToPixels(14925), qc::TwipsToPixels(11070));
}

ReadListModeTracesForm::~ReadListModeTracesForm() { DisconnectFormControls(this); }

void ReadListModeTracesForm::Register()
{
    RegisterDialogForm<ReadListModeTracesForm>(formnames::ReadListModeTracesForm);
    // The service writes the text only into a view that is open. With the view closed it does
    // nothing, and it does not load the file itself.
    Views().setListModeDataFile = [](const QString& text) {
        if (auto* view = qc::Forms::FindAs<ReadListModeTracesForm>(formnames::ReadListModeTracesForm))
            view->ListModeDataFile->SetText(text);
    };
}

void RegisterReadListModeTracesForm() { ReadListModeTracesForm::Register(); }

// ---- Controls

void ReadListModeTracesForm::BuildControls()
{
    ListModeTabs = qc::Named(new qc::TabControl(this), "ListModeTabs");
    ListModeTabs->setFont(qc::FormFont(8.25, false));
    ListModeTabs->SetTabHeight(TabRowTwips);
    qc::PlaceTwips(ListModeTabs, TabLeft, TabTop, TabWidth, TabHeight);
    // The tabs are added in this order: single channel, 16 channels, filter responses.
    QWidget* single = ListModeTabs->AddTab(QStringLiteral("List mode trace - single channel"));
    QWidget* sixteen = ListModeTabs->AddTab(QStringLiteral("List mode trace - 16 channels"));
    QWidget* filters = ListModeTabs->AddTab(QStringLiteral("List mode trace - filter responses"));

    BuildSingleChannelPage(single);

    ChannelGraphs::Options channelOptions;
    channelOptions.graphPrefix = QStringLiteral("ListModeTracesChs");
    channelOptions.xCaption = TimeCaption;
    channelOptions.yCaption = AdcUnits;
    channelOptions.selectButtons = false;
    // The 16-channel graphs keep the single graph's margins: 120 twips from the sides and bottom,
    // starting at PageTop, which gives 10680 by 8220.
    channelGraphs = std::make_unique<ChannelGraphs>(
        sixteen, QRect(120, PageTop, TabWidth - 240, TabHeight - PageTop - 120), channelOptions);

    BuildFilterPage(filters);
    BuildSideAndFileControls();
}

void ReadListModeTracesForm::BuildSingleChannelPage(QWidget* page)
{
    // The graph is 8220 twips high (8880 - 540 - 120). Its width of 8400 ends at 8520, leaving the
    // column from 8700 for the graph tools.
    ListModeTracesGraph = AddGraph(page, "ListModeTracesGraph", 1, QStringLiteral("ADC Units"), 120, PageTop, 8400,
                                   TabHeight - PageTop - 120);
    SingleGraphTools::Options options;
    options.yScaling = false;
    singleTools =
        std::make_unique<SingleGraphTools>(page, ListModeTracesGraph, QRect(8700, PageTop, 2040, 5700), options);

    qc::AddLabel(page, "ChannelNumberLabel", QStringLiteral("Channel Number"), 8700, 4200, 2040, 300, Regular);
    SglChListModeTracesChanNumEdit =
        qc::AddNumEdit(page, "SglChListModeTracesChanNumEdit", 15, 8700, 4530, 1200, 375, Regular);
}

void ReadListModeTracesForm::BuildFilterPage(QWidget* page)
{
    // Each graph gets a 480-twip strip above it for legends and buttons. Here (8880 - 540 - 120 -
    // 960) / 2 = 3630 twips per graph, and slowTop = 540 + 480 + 3630 = 4650.
    const int graphHeight = (TabHeight - PageTop - 120 - 2 * 480) / 2;
    const int width = TabWidth - 240;
    const int fastTop = PageTop;
    const int slowTop = fastTop + 480 + graphHeight;

    // The legends are 1200 twips wide and 60 apart, at 120, 1380 and 2640.
    fastLegends = {
        AddLegend(page, "TextFFTrace", QStringLiteral("Trace"), QColor(0, 192, 0), 120, fastTop + 60),
        AddLegend(page, "TextFFFilter", QStringLiteral("Fast Filter"), QColor(255, 0, 0), 1380, fastTop + 60),
        AddLegend(page, "TextFFCFD", QStringLiteral("CFD"), QColor(255, 255, 0), 2640, fastTop + 60)};
    qc::AddLabel(page, "EventChanNumberLabel", QStringLiteral("Event channel number"), 4200, fastTop + 90, 1900, 300,
                 Regular);
    EventChanNumberText = AddTextBox(page, "EventChanNumberText", 6120, fastTop + 45, 720, 330);
    EventChanNumberText->setAlignment(Qt::AlignCenter);
    // At width - 1320 = 9360 and 1440 wide, the button's right edge meets the graph's right edge
    // at 10800.
    LMTraceFastFilterAutoScale = qc::AddButton(page, "LMTraceFastFilterAutoScale", QStringLiteral("Autoscale"),
                                               width - 1320, fastTop + 30, 1440, 390, Regular);
    LMTraceFastFilterGraph =
        AddGraph(page, "LMTraceFastFilterGraph", 3, AdcUnits, 120, fastTop + 480, width, graphHeight);
    SetGraphTitle(LMTraceFastFilterGraph, QStringLiteral("Fast Filter Responses"));

    slowLegends = {
        AddLegend(page, "TextSFTrace", QStringLiteral("Trace"), QColor(0, 192, 0), 120, slowTop + 60),
        AddLegend(page, "TextSFFilter", QStringLiteral("Slow Filter"), QColor(255, 0, 0), 1380, slowTop + 60)};
    LMTraceSlowFilterAutoScale = qc::AddButton(page, "LMTraceSlowFilterAutoScale", QStringLiteral("Autoscale"),
                                               width - 1320, slowTop + 30, 1440, 390, Regular);
    LMTraceSlowFilterGraph =
        AddGraph(page, "LMTraceSlowFilterGraph", 2, AdcUnits, 120, slowTop + 480, width, graphHeight);
    SetGraphTitle(LMTraceSlowFilterGraph, QStringLiteral("Slow Filter Responses"));
}

void ReadListModeTracesForm::BuildSideAndFileControls()
{
    ListModeEventsEnergyGrid = qc::Named(new qc::FlexGrid(this), "ListModeEventsEnergyGrid");
    ListModeEventsEnergyGrid->setFont(GridFont());
    // The three columns (500 + 1100 + 1600 twips) and 17 rows of 300 twips, with the frame.
    constexpr int GridWidth = 3200 + 60, GridHeight = 17 * 300 + 60;
    // The grid is centred in the side column: 11160 + (3480 - 3260) / 2 = 11270.
    qc::PlaceTwips(ListModeEventsEnergyGrid, SideLeft + (SideWidth - GridWidth) / 2, TabTop + 60, GridWidth,
                   GridHeight);

    ComputeFilterResponsesCheckBox =
        qc::Named(new qc::CheckBox(QStringLiteral("Compute Filter Responses"), this), "ComputeFilterResponsesCheckBox");
    ComputeFilterResponsesCheckBox->setFont(qc::FormFont(8.25, false));
    qc::PlaceTwips(ComputeFilterResponsesCheckBox, SideLeft + 120, 5640, SideWidth - 120, 360);

    // The file row sits 180 twips below the tab control: 120 + 8880 + 180 = 9180.
    const int fileTop = TabTop + TabHeight + 180;
    ListModeFileLabel = qc::AddLabel(this, "ListModeFileLabel", QStringLiteral("List mode data file"), 120,
                                     fileTop + 45, 2040, 300, Regular);
    ListModeDataFile = AddTextBox(this, "ListModeDataFile", 2160, fileTop, 8340, 330);
    OpenListModeFile = qc::Named(new qc::ImageButton(this), "OpenListModeFile");
    OpenListModeFile->SetPicture(BrowsePicture());
    OpenListModeFile->setAutoRaise(true);
    OpenListModeFile->setToolTip(QStringLiteral("Select the list mode data file"));
    qc::PlaceTwips(OpenListModeFile, 10560, fileTop + 45, 240, 225);

    const int countTop = fileTop + 600;
    TotalListModeNumEventsLabel =
        qc::AddLabel(this, "TotalListModeNumEventsLabel", QStringLiteral("Total number of events"), 120, countTop + 45,
                     2040, 300, Regular);
    TotalNumEventsText = AddTextBox(this, "TotalNumEventsText", 2160, countTop, 1440, 330);
    TotalNumEventsText->SetLocked(true);
    SelectEventNumLabel = qc::AddLabel(this, "SelectEventNumLabel", QStringLiteral("Select event number"), 3840,
                                       countTop + 45, 1920, 300, Bold);
    ListModeEventNumberEdit =
        qc::AddNumEdit(this, "ListModeEventNumberEdit", 2147483647.0, 5820, countTop - 20, 1560, 375, Regular);

    ReadListModeDataFromFile = qc::AddButton(this, "ReadListModeDataFromFile", QStringLiteral("Read from file"), 8640,
                                             countTop - 60, 1860, 450, Bold);
    CloseListModeTracesForm = qc::AddButton(this, "CloseListModeTracesForm", QStringLiteral("Close"),
                                            SideLeft + (SideWidth - 1860) / 2, countTop - 60, 1860, 450, Regular);

    // The status line runs from 120 to 14520 twips, under both the tab control and the side
    // column. Plain text shows file names containing < or & as written.
    ListModeStatusText = qc::AddLabel(this, "ListModeStatusText", QString(), 120, countTop + 480,
                                      SideLeft + SideWidth - 240, 300, Regular);
    ListModeStatusText->setTextFormat(Qt::PlainText);
}

void ReadListModeTracesForm::ConnectHandlers()
{
    connect(OpenListModeFile, &qc::ImageButton::Click, this, &ReadListModeTracesForm::OpenListModeFile_Click);
    connect(ListModeDataFile, &qc::TextBox::KeyPress, this, &ReadListModeTracesForm::ListModeDataFile_KeyPress);
    connect(ListModeDataFile, &qc::TextBox::LostFocus, this, &ReadListModeTracesForm::ListModeDataFile_LostFocus);
    connect(ReadListModeDataFromFile, &QPushButton::clicked, this,
            &ReadListModeTracesForm::ReadListModeDataFromFile_Click);
    connect(ListModeEventNumberEdit, &qc::NumEdit::ValueChanged, this,
            &ReadListModeTracesForm::ListModeEventNumberEdit_ValueChanged);
    connect(ComputeFilterResponsesCheckBox, &qc::CheckBox::Click, this,
            &ReadListModeTracesForm::ComputeFilterResponsesCheckBox_Click);
    connect(LMTraceFastFilterAutoScale, &QPushButton::clicked, this,
            &ReadListModeTracesForm::LMTraceFastFilterAutoScale_Click);
    connect(LMTraceSlowFilterAutoScale, &QPushButton::clicked, this,
            &ReadListModeTracesForm::LMTraceSlowFilterAutoScale_Click);
    connect(CloseListModeTracesForm, &QPushButton::clicked, this,
            &ReadListModeTracesForm::CloseListModeTracesForm_Click);
}

// ---- Load

void ReadListModeTracesForm::Form_Load()
{
    // Filter responses are off whenever the view loads, until the check box is clicked again.
    LM().ComputeFilterResponsesFlag = 0;
    singleTools->SetUpLists();
    ListModeTracesGraph->SetTrackMode(qc::TrackZoomRect);
    // Every graph's Y axis follows the data of each event drawn, so a trace is never off the
    // graph; an operator's zoom holds it until that graph's Autoscale.
    for (qc::Graph* graph : AllGraphs())
        graph->Axes(2).SetAutoScale(true);
    // The grid is laid out on every load, not only once in the constructor.
    LayOutEnergyGrid();
    // The file box starts with the program-wide first list-mode data file name.
    ListModeDataFile->SetText(FileNameText(G().ListModeDataFiles[0]));
    // LM() outlives the view, so a table loaded during an earlier showing is reported again here.
    ShowLoadedStatus();
}

void ReadListModeTracesForm::LayOutEnergyGrid()
{
    qc::FlexGrid* grid = ListModeEventsEnergyGrid;
    // Redraw is held off so that the sizing, headings and 51 alignment changes are drawn once, at
    // the end.
    grid->SetRedraw(false);
    grid->SetCols(3);
    grid->SetRows(17);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    const int widths[3] = {500, 1100, 1600};
    const char* headers[3] = {"Chan", "Energy (16bit)", "TimeStamp"};
    // The widths 500 + 1100 + 1600 add up to the 3200 twips of GridWidth.
    for (int c = 0; c < 3; ++c) {
        grid->SetColWidth(c, widths[c]);
        grid->SetTextMatrix(0, c, QString::fromLatin1(headers[c]));
    }
    for (int r = 0; r < 17; ++r) {
        grid->SetRowHeight(r, 300);
        if (r > 0)
            grid->SetTextMatrix(r, 0, qc::Digits(r - 1));
    }
    for (int r = 0; r < 17; ++r)
        for (int c = 0; c < 3; ++c) {
            // The alignment applies to the current cell, so each cell in turn is made current
            // before it is set.
            grid->SetRow(r);
            grid->SetCol(c);
            grid->SetCellAlignment(qc::flexAlignCenterCenter);
        }
    // The current cell is left on channel 0's energy, the first cell outside the fixed row and
    // column.
    grid->SetRow(1);
    grid->SetCol(1);
    grid->SetRedraw(true);
}

// ---- Handlers of the controls

void ReadListModeTracesForm::OpenListModeFile_Click()
{
    const QString chosen =
        BrowseForFile(this, QStringLiteral("Select the list mode data file"), ListModeDataFile->Text());
    // A cancelled browse returns an empty name, which leaves the box, the table and the status
    // unchanged.
    if (chosen.isEmpty())
        return;
    ListModeDataFile->SetText(chosen);
    LoadListModeFile(ListModeDataFile->Text());
}

void ReadListModeTracesForm::ListModeDataFile_KeyPress(int& keyAscii)
{
    // 13 is the carriage return that Enter produces.
    if (keyAscii == 13)
        LoadListModeFile(ListModeDataFile->Text());
}

void ReadListModeTracesForm::ListModeDataFile_LostFocus()
{
    // The focus also leaves the box when the view is closed and hidden: no load then.
    if (!isVisible())
        return;
    // A press on "Read from file" takes the focus first: its Click loads.
    if (QApplication::focusWidget() == ReadListModeDataFromFile)
        return;
    // Enter has just failed to load this very file: leaving the box does not say so again.
    const std::string file = FileNameBytes(ListModeDataFile->Text());
    // The stamp holds size and modification time, so a file written since the failed load is tried
    // again.
    if (lastFailure_ && *lastFailure_ == ListModeFileStamp::Of(file))
        return;
    LoadListModeFile(ListModeDataFile->Text());
}

void ReadListModeTracesForm::ReadListModeDataFromFile_Click() { LoadListModeFile(ListModeDataFile->Text()); }

void ReadListModeTracesForm::ListModeEventNumberEdit_ValueChanged(double value)
{
    // A value that CLng cannot convert shows no event.
    if (const std::optional<int32_t> n = qc::CLng(value))
        ShowListModeEvent(*n);
}

void ReadListModeTracesForm::ComputeFilterResponsesCheckBox_Click()
{
    // The flag is 1 when the box is checked and 0 otherwise.
    LM().ComputeFilterResponsesFlag = ComputeFilterResponsesCheckBox->Value() ? 1 : 0;
}

// Autoscale of a filter graph: each axis fitted once, nothing more.
void ReadListModeTracesForm::LMTraceFastFilterAutoScale_Click() { LMTraceFastFilterGraph->Fit(); }

void ReadListModeTracesForm::LMTraceSlowFilterAutoScale_Click() { LMTraceSlowFilterGraph->Fit(); }

// Unloading closes the view, but the table and trace buffers in LM() remain for the next showing.
void ReadListModeTracesForm::CloseListModeTracesForm_Click() { qc::Forms::Unload(this); }

// ---- Status line and captions

QString ReadListModeTracesForm::TimeAxisCaption() { return QStringLiteral("Trace Length (µs)"); }

std::vector<qc::Graph*> ReadListModeTracesForm::AllGraphs() const
{
    // The three single graphs come first, then the sixteen channel graphs, making 19 in all.
    std::vector<qc::Graph*> graphs {ListModeTracesGraph, LMTraceFastFilterGraph, LMTraceSlowFilterGraph};
    graphs.insert(graphs.end(), channelGraphs->graphs.begin(), channelGraphs->graphs.end());
    return graphs;
}

void ReadListModeTracesForm::SetTimeCaption(const QString& caption)
{
    // Graphs that already show the caption are left alone.
    for (qc::Graph* graph : AllGraphs())
        if (graph->Axes(1).Caption() != caption)
            graph->Axes(1).SetCaption(caption);
}

void ReadListModeTracesForm::ShowStatus(const QString& text) { ListModeStatusText->setText(text); }

void ReadListModeTracesForm::ShowLoadedStatus()
{
    const ListModeViewState& lm = LM();
    // The status is blank unless the table matches module 0's current event count. A count that
    // has changed since the load, or no file read at all, hides it.
    if (!lm.HoldsTableFor(G().ModuleEventCounts[0])) {
        ShowStatus(QString());
        return;
    }
    // For example, a 1200-event table from run.bin reads "1200 events of module 0 read from
    // run.bin".
    ShowStatus(qc::Digits(lm.TableFileEvents) + QStringLiteral(" events of module 0 read from ") +
               FileNameText(lm.TableFile.path));
}
