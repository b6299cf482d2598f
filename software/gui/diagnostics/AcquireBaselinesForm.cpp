#include "AcquireBaselinesForm.h"

#include "BaselineBuffers.h"
#include "BaselineHistogram.h"
#include "DiagnosticsServices.h"
#include "graphs/GraphTools.h"

#include "shell/DialogForms.h"
#include "shell/FormNames.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/ViewServices.h"

#include <FormLayout.h>
#include <Forms.h>
#include <Graph.h>
#include <LargeBuffers.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <Twips.h>
#include <VbText.h>

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <array>

namespace {

constexpr double LastIndex = BaselineCount - 1; // X span of the baselines drawn against their index
const QString XCaption = QStringLiteral("Time (ms)");
const QString YCaption = QStringLiteral("Baseline Amplitude");
const QString CountsCaption = QStringLiteral("Counts");
// Every caption, box and button in 8.25 pt, a label's caption narrowed to fit it.
constexpr qc::ControlFont Regular {.points = 8.25};
constexpr qc::ControlFont Bold {.points = 8.25, .bold = true};
constexpr qc::ControlFont FittedLabel {.points = 8.25, .fitted = true};

// A number of an edit as a module or channel number; one the library cannot take when it is none.
int16_t WholeNumber(const qc::NumEdit* edit) { return qc::CInt(edit->Value()).value_or(int16_t(-1)); }

// Reads one channel's baselines into the buffer and the one time-stamp array; false after the
// read's message.
bool ReadChannel(BaselineArray& buffer, int16_t module, int16_t channel)
{
    if (qd::Quilo16ReadSglChanBaselines(buffer.data(), Baselines().BaselineTimeStamps.data(), BaselineCount, module,
                                        channel) >= 0)
        return true;
    qc::ErrorBox(QStringLiteral("Quilo16ReadSglChanBaselines ") + QStringLiteral(" in module # ") + qc::StrNum(module) +
                 QStringLiteral("  channel # ") + qc::StrNum(channel) + ReturnedUnsuccessfullyCheckLog);
    return false;
}

// The last time stamp of the last read: the X maximum of every Autoscale.
double LastTimeStamp() { return Baselines().BaselineTimeStamps[BaselineCount - 1]; }

} // namespace

AcquireBaselinesForm::AcquireBaselinesForm()
{
    setObjectName(formnames::AcquireBaselinesForm);
    setWindowTitle(QStringLiteral("Acquire Baselines"));

    SSTab1 = qc::Named(new qc::TabControl(this), "SSTab1");
    QWidget* single = SSTab1->AddTab(QStringLiteral("Baselines - single channel"));
    QWidget* channels = SSTab1->AddTab(QStringLiteral("Baselines- 16 channels"));
    qc::PlaceTwips(SSTab1, 120, 240, 11175, 8655);
    // The pages' places count from the top of the page, below the tab row.
    const int pageTop = static_cast<int>(qc::PixelsToTwips(SSTab1->TabAreaHeight()));
    BuildSingleChannelPage(single, pageTop);
    BuildChannelsPage(channels, pageTop);

    // The label ends before the edit; where the font needs more room than 480 .. 2220, it starts
    // further left rather than clipping its text.
    constexpr int LabelRight = 2220;
    BaselinesModNumLabel = qc::AddLabel(this, QStringLiteral("BaselinesModNumLabel"), QStringLiteral("Module Number"),
                                        480, 9360, LabelRight - 480, 375, FittedLabel);
    BaselinesModNumLabel->setFont(qc::FormFont(12, false));
    const int needed = static_cast<int>(
        qc::PixelsToTwips(BaselinesModNumLabel->fontMetrics().horizontalAdvance(BaselinesModNumLabel->text()) + 4));
    const int labelLeft = std::max(0, std::min(480, LabelRight - needed));
    qc::PlaceTwips(BaselinesModNumLabel, labelLeft, 9360, LabelRight - labelLeft, 375);
    BaselinesModNumEdit = qc::AddNumEdit(this, "BaselinesModNumEdit", MaxModules - 1, 2280, 9240, 735, 495, Regular);
    GetBaselines = qc::AddButton(this, "GetBaselines", "Refresh", 6120, 9240, 1935, 615, Bold);
    CloseAcquireBaselinesForm =
        qc::AddButton(this, "CloseAcquireBaselinesForm", "Close", 8880, 9240, 1455, 615, Regular);

    connect(GetBaselines, &QPushButton::clicked, this, &AcquireBaselinesForm::GetBaselines_Click);
    connect(HistogramBaselinesButton, &QPushButton::clicked, this,
            &AcquireBaselinesForm::HistogramBaselinesButton_Click);
    connect(CloseAcquireBaselinesForm, &QPushButton::clicked, this,
            &AcquireBaselinesForm::CloseAcquireBaselinesForm_Click);

    resize(qc::TwipsToPixels(11565), qc::TwipsToPixels(10620));
}

AcquireBaselinesForm::~AcquireBaselinesForm() { DisconnectFormControls(this); }

void AcquireBaselinesForm::BuildSingleChannelPage(QWidget* page, int pageTop)
{
    auto at = [pageTop](int left, int top, int width, int height) { return QRect(left, pageTop + top, width, height); };
    BaselinesGraph = qc::Named(new qc::Graph(page, 1, 2), "BaselinesGraph");
    BaselinesGraph->Axes(1).SetCaption(XCaption);
    BaselinesGraph->Axes(2).SetCaption(YCaption);
    BaselinesGraph->Plots(1).SetLineColor(QColor(0, 255, 0));
    BaselinesGraph->Cursors(1).SetColor(QColor(255, 0, 0));
    BaselinesGraph->Cursors(2).SetColor(QColor(0, 255, 255));
    const QRect graph = at(240, 600, 10695, 6255);
    qc::PlaceTwips(BaselinesGraph, graph.left(), graph.top(), graph.width(), graph.height());

    // The lists in a row above the graph; the read-outs, Autoscale, Histogram and the channel
    // below it.
    SingleGraphTools::Placement tools;
    tools.zoom = at(240, 240, 1575, 315);
    tools.snap = at(1800, 240, 1575, 315);
    tools.yScaling = at(9600, 240, 1335, 315);
    tools.xPos = at(435, 6840, 1095, 285);
    tools.yPos = at(435, 7200, 1095, 285);
    tools.dX = at(1875, 6840, 1095, 285);
    tools.dY = at(1875, 7200, 1095, 285);
    tools.autoscale = at(4920, 7200, 1215, 495);
    Tools = new SingleGraphTools(page, BaselinesGraph, tools);
    Tools->xRangeAfterAutoscale = [this] {
        qc::GraphAxis& x = BaselinesGraph->Axes(1);
        if (histogramShown_) {
            x.SetMinMax(histogramLower_, histogramUpper_);
            return;
        }
        x.SetMinimum(0);
        x.SetMaximum(LastTimeStamp());
    };

    HistogramBaselinesButton =
        qc::AddButton(page, "HistogramBaselinesButton", "Histogram", 6600, pageTop + 7200, 1455, 615, Bold);
    SglChBaselinesChanNumLabel =
        qc::AddLabel(page, QStringLiteral("SglChBaselinesChanNumLabel"), QStringLiteral("Channel Number"), 8280,
                     pageTop + 7320, 1620, 255, FittedLabel);
    SglChBaselinesChanNumEdit = qc::AddNumEdit(page, "SglChBaselinesChanNumEdit", ChannelsPerModule - 1, 9960,
                                               pageTop + 7200, 735, 495, Regular);
}

void AcquireBaselinesForm::BuildChannelsPage(QWidget* page, int pageTop)
{
    ChannelGraphs::Options options;
    options.graphPrefix = QStringLiteral("BaselinesChs");
    options.xCaption = XCaption;
    options.yCaption = YCaption;
    // Groups 0-3 and 4-7 side by side at the top, 8-11 and 12-15 below them; above each graph its
    // row of four boxes and its Autoscale button.
    const int graphLeft[2] = {240, 5760};
    const int graphTop[2] = {600, 4680};
    const int boxesTop[2] = {240, 4320};
    const QPoint autoscale[4] = {{3720, 120}, {9360, 120}, {3840, 4200}, {9360, 4200}};
    std::array<ChannelGraphs::GroupPlacement, 4> place;
    for (int g = 0; g < 4; ++g) {
        ChannelGraphs::GroupPlacement& p = place[static_cast<size_t>(g)];
        const int column = g % 2, row = g / 2;
        p.graph = QRect(graphLeft[column], pageTop + graphTop[row], 5175, 3375);
        p.boxes = QPoint(graphLeft[column], pageTop + boxesTop[row]);
        p.autoscale = QRect(autoscale[g].x(), pageTop + autoscale[g].y(), 1455, 375);
    }
    Channels = new ChannelGraphs(page, place, options);
    // One time stamp for all four groups: the last one of the channel read last.
    Channels->xRangeAfterAutoscale = [this](int group) {
        Channels->graphs[static_cast<size_t>(group)]->Axes(1).SetMinMax(0, LastTimeStamp());
    };
}

AcquireBaselinesForm* AcquireBaselinesForm::OpenForm()
{
    return qc::Forms::FindAs<AcquireBaselinesForm>(formnames::AcquireBaselinesForm);
}

void AcquireBaselinesForm::Register()
{
    RegisterDialogForm<AcquireBaselinesForm>(formnames::AcquireBaselinesForm);
    HistogramBaselines::Register();
    Views().baselineModule = ModuleSelectorOf<AcquireBaselinesForm, &AcquireBaselinesForm::OpenForm,
                                              &AcquireBaselinesForm::BaselinesModNumEdit>();
}

void RegisterAcquireBaselinesForm() { AcquireBaselinesForm::Register(); }

// ---- Load

void AcquireBaselinesForm::Form_Load()
{
    // The lists first (each selection applies its tool), then zoom tracking once more.
    Tools->SetUpLists();
    BaselinesGraph->SetTrackMode(qc::TrackZoomRect);
    BaselinesGraph->Axes(2).SetAutoScale(true);
    for (qc::Graph* graph : Channels->graphs) {
        graph->Axes(1).SetMinMax(0, LastIndex);
        graph->Axes(2).SetAutoScale(true);
    }
    BaselinesModNumEdit->SetMaximum(std::max(0, G().NumModules - 1));
}

// ---- Refresh

void AcquireBaselinesForm::GetBaselines_Click()
{
    qc::WithMemory(QStringLiteral("read the baselines"), [this] { ReadBaselines(); });
}

void AcquireBaselinesForm::ReadBaselines()
{
    BaselineBuffers& b = Baselines();
    const int16_t module = WholeNumber(BaselinesModNumEdit);
    if (qd::Quilo16AcquireBaselines(module) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16AcquireBaselines ") + QStringLiteral(" in module # ") + qc::StrNum(module) +
                     ReturnedUnsuccessfullyCheckLog);
        return;
    }

    const int16_t channel = WholeNumber(SglChBaselinesChanNumEdit);
    if (!ReadChannel(b.SglChBaselines, module, channel))
        return;
    BaselinesGraph->Plots(1).PlotY(b.SglChBaselines.data(), BaselineCount);
    BaselinesGraph->Axes(1).SetMinMax(0, LastIndex);
    if (histogramShown_) {
        // Back from the histogram: the baselines' own captions, and a Y axis fitted to them.
        histogramShown_ = false;
        BaselinesGraph->Axes(1).SetCaption(XCaption);
        BaselinesGraph->Axes(2).SetCaption(YCaption);
        BaselinesGraph->Axes(2).SetAutoScale(true);
    }

    for (int k = 0; k < ChannelsPerModule; ++k) {
        if (!Channels->Ticked(k))
            continue;
        BaselineArray& buffer = b.BaselinesCh(k);
        if (!ReadChannel(buffer, module, static_cast<int16_t>(k)))
            return;
        Channels->PlotOf(k).PlotY(buffer.data(), BaselineCount);
        Channels->graphs[static_cast<size_t>(k / 4)]->Axes(1).SetMinMax(0, LastIndex);
    }
}

// ---- Histogram and Close

void AcquireBaselinesForm::ShowHistogram(const std::vector<double>& x, const std::vector<double>& counts, double lower,
                                         double upper)
{
    histogramShown_ = true;
    histogramLower_ = lower;
    histogramUpper_ = upper;
    BaselinesGraph->Plots(1).PlotXY(x, counts);
    BaselinesGraph->Axes(1).SetCaption(YCaption);
    BaselinesGraph->Axes(2).SetCaption(CountsCaption);
    BaselinesGraph->Axes(1).SetMinMax(lower, upper);
    BaselinesGraph->Axes(2).SetAutoScale(true);
}

void AcquireBaselinesForm::HistogramBaselinesButton_Click()
{
    // Loaded when it is not (an open one is used), restored, centred, sized, brought to the front.
    qc::LaunchChildForm(formnames::HistogramBaselines, 3600, 5490);
}

void AcquireBaselinesForm::CloseAcquireBaselinesForm_Click() { qc::Forms::Unload(this); }
