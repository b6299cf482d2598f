/*
 * Builds and drives a dialog that reads ADC traces from a chosen module and plots them. One page
 * shows a single channel on a graph with its tool panel; the other shows the ticked channels on
 * four group graphs, one per group of four channels, each with its own sample-interval list.
 * Form_Load reads the module's intervals, sets every graph's time axis from them and fills the
 * lists. Refresh acquires once, then reads each channel into the shared ADCTraces() buffers and
 * plots it at its group's interval. The FFT button replaces the single trace with its amplitude
 * spectrum, and spectrumShown_ tells autoscale, interval changes and the next Refresh which x axis
 * is current.
 */
#include "AcquireADCTracesForm.h"

#include "AdcTraceBuffers.h"
#include "DiagnosticsServices.h"
#include "graphs/GraphTools.h"

#include "shell/DialogForms.h"
#include "shell/FormNames.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Utilities.h"
#include "shell/ViewServices.h"

#include <ComboBox.h>
#include <Dialogs.h>
#include <FormLayout.h>
#include <Forms.h>
#include <Graph.h>
#include <ImageButton.h>
#include <LargeBuffers.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <SaveFile.h>
#include <TabControl.h>
#include <Twips.h>
#include <VbText.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {

const QString TimeCaption = QStringLiteral("Time (µs)");
const QString StepsCaption = QStringLiteral("ADC Steps");

// The window's client area as designed (twips).
constexpr int FormWidth = 11940;
constexpr int FormHeight = 10500;
constexpr int TabTop = 720;
constexpr int TabHeight = 360;
constexpr int Margin = 120;
constexpr int ToolsWidth = 1800;
// Every caption, box and button in 9.75 pt.
constexpr qc::ControlFont Regular {.points = 9.75};
constexpr qc::ControlFont Bold {.points = 9.75, .bold = true};

// The picture of the save image: a small floppy disk.
QPixmap SavePicture()
{
    // Drawn at run time on a transparent 24 x 24 pixmap, so the button needs no image file.
    QPixmap picture(24, 24);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(QColor(40, 70, 160));
    p.drawRect(2, 2, 19, 19);
    p.setBrush(Qt::white);
    p.drawRect(6, 2, 11, 7);
    p.setBrush(QColor(200, 200, 200));
    p.drawRect(5, 13, 13, 8);
    p.fillRect(13, 3, 3, 5, QColor(40, 70, 160));
    return picture;
}

QString ReadFailureText(int16_t m, int channel)
{
    // StrNum puts a blank before each non-negative number, so the message reads "module #  2".
    return QStringLiteral("Quilo16ReadSglChanADCTrace ") + QStringLiteral(" in module # ") + qc::StrNum(m) +
        QStringLiteral("  channel # ") + qc::StrNum(channel) + ReturnedUnsuccessfullyCheckLog;
}

// One read of a channel into ADCTraceBuffer, converted into the trace; false after its message.
bool ReadChannel(int16_t m, int channel, AdcTraceBuffers::Trace& trace)
{
    AdcTraceBuffers& b = ADCTraces();
    // The library fills unsigned words; the buffer holds the same bits as signed words.
    auto* words = reinterpret_cast<uint16_t*>(b.ADCTraceBuffer.data());
    // A negative return is failure; the message is shown here, so callers only stop.
    if (qd::Quilo16ReadSglChanADCTrace(words, ADCTraceLength, m, static_cast<int16_t>(channel)) < 0) {
        qc::ErrorBox(ReadFailureText(m, channel));
        return false;
    }
    // Conversion follows only a successful read, so a failed read leaves the trace as it was.
    ConvertTraceBuffer(b.ADCTraceBuffer, trace);
    return true;
}

// Writes the whole text to the file or leaves the file as it was: the text goes into a temporary
// file beside it, unbuffered so that a full disk or a short write shows in the write itself, and
// only a complete one that reached the disk is renamed over the target. A device (such as /dev/full) cannot be replaced
// by a rename and is written directly. False with the reason on any failure.
bool SaveWholeText(const QString& path, const QByteArray& text, QString& why)
{
    const QFileInfo target(path);
    // A path that exists but is neither a regular file nor a directory is written in place, with
    // the write count and the device's error state both checked.
    if (target.exists() && !target.isFile() && !target.isDir()) {
        QFile device(path);
        if (!device.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            why = device.errorString();
            return false;
        }
        const bool whole = device.write(text) == text.size();
        why = whole ? QString() : device.errorString();
        // error() is read after close, so a failure reported while closing also fails the save.
        device.close();
        return whole && device.error() == QFileDevice::NoError;
    }
    return qc::SaveWholeFile(path, text, &why);
}

// Draws a trace as the plot's curve, sample i at X = i x step.
void DrawTrace(qc::GraphPlot& plot, const AdcTraceBuffers::Trace& trace, double step)
{
    // Allocated once and reused by every call, so drawing copies the trace without a new
    // allocation each time.
    static std::vector<double> values(ADCTraceLength);
    std::copy(trace.begin(), trace.end(), values.begin());
    // Samples start at X = 0, so the last one sits at (ADCTraceLength - 1) x step, the end that
    // SetTraceXRange gives the axis.
    plot.PlotY(values.data(), ADCTraceLength, 0, step);
}

} // namespace

// ---- Construction

AcquireADCTracesForm::AcquireADCTracesForm()
{
    setObjectName(formnames::AcquireADCTracesForm);
    setWindowTitle(QStringLiteral("Acquire ADC Traces"));
    BuildControls();
    ConnectHandlers();
    // Design twips become pixels at the screen's DPI: at 96 dpi, 11940 twips are 796 pixels.
    resize(qc::TwipsToPixels(FormWidth), qc::TwipsToPixels(FormHeight));
}

AcquireADCTracesForm::~AcquireADCTracesForm() { DisconnectFormControls(this); }

void AcquireADCTracesForm::BuildControls()
{
    ADCTracesModNumLabel =
        qc::AddLabel(this, "ADCTracesModNumLabel", QStringLiteral("Module Number"), Margin, 200, 1740, 300, Regular);
    // The upper limit starts at MaxModules - 1; Form_Load narrows it to the modules present.
    ADCTracesModNumEdit = qc::AddNumEdit(this, "ADCTracesModNumEdit", MaxModules - 1, 1920, 160, 735, 375, Regular);
    AdjustOffsets =
        qc::AddButton(this, "AdjustOffsets", QStringLiteral("Adjust Offsets"), 3240, 120, 1680, 450, Regular);
    GetADCTraces = qc::AddButton(this, "GetADCTraces", QStringLiteral("Refresh"), 5160, 120, 1440, 450, Bold);
    // Right-aligned: its left edge is the form width less one margin and its own 1440 twips.
    CloseADCForm = qc::AddButton(this, "CloseADCForm", QStringLiteral("Close"), FormWidth - Margin - 1440, 120, 1440,
                                 450, Regular);

    SSTab1 = new qc::TabControl(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setFont(qc::FormFont(9.75, false));
    SSTab1->SetTabHeight(TabHeight);
    qc::PlaceTwips(SSTab1, Margin, TabTop, FormWidth - 2 * Margin, FormHeight - TabTop - Margin);
    // Pages cover the whole tab control, so each page's controls start pageTop below its top, one
    // tab height plus a margin, clear of the tab row.
    BuildSingleChannelPage(SSTab1->AddTab(QStringLiteral("ADC Trace - single channel")), TabHeight + Margin);
    BuildChannelsPage(SSTab1->AddTab(QStringLiteral("ADC Trace - 16 channels")), TabHeight + Margin);
    // The channel graphs are the tab shown when the form first appears.
    SSTab1->SetTab(1);
}

void AcquireADCTracesForm::BuildSingleChannelPage(QWidget* page, int pageTop)
{
    const int pageWidth = FormWidth - 2 * Margin;
    const int pageHeight = FormHeight - TabTop - Margin;
    // The tool column hugs the page's right edge; the graph takes the width to its left less two
    // margins.
    const int toolsLeft = pageWidth - Margin - ToolsWidth;

    ADCTraceGraph = new qc::Graph(page, 1, 2);
    ADCTraceGraph->setObjectName(QStringLiteral("ADCTraceGraph"));
    ADCTraceGraph->Axes(1).SetCaption(TimeCaption);
    ADCTraceGraph->Axes(2).SetCaption(StepsCaption);
    ADCTraceGraph->Plots(1).SetLineColor(QColor(0, 255, 0));
    qc::PlaceTwips(ADCTraceGraph, Margin, pageTop, toolsLeft - 2 * Margin, pageHeight - pageTop - Margin);

    tools = new SingleGraphTools(page, ADCTraceGraph, QRect(toolsLeft, pageTop, ToolsWidth, 3900), {});
    // The span of what the graph shows: the spectrum's frequencies or the trace's time.
    tools->xRangeAfterAutoscale = [this] {
        // Decided by spectrumShown_, so an autoscale while a spectrum is shown keeps the kHz span
        // instead of the trace's time span.
        if (spectrumShown_)
            ADCTraceGraph->Axes(1).SetMinMax(0, spectrumSpanKHz_);
        else
            SetTraceXRange(ADCTraceGraph, ADCTraces().SglChXDT);
    };

    // The channel controls start 4200 twips down, below the 3900-twip tool panel.
    int top = pageTop + 4200;
    SglChADCTracesChanNumLabel = qc::AddLabel(page, "SglChADCTracesChanNumLabel", QStringLiteral("Channel Number"),
                                              toolsLeft, top, ToolsWidth, 300, Regular);
    top += 330;
    SglChADCTracesChanNumEdit =
        qc::AddNumEdit(page, "SglChADCTracesChanNumEdit", ChannelsPerModule - 1, toolsLeft, top, 735, 375, Regular);
    top += 600;
    FFTADCTracesButton =
        qc::AddButton(page, "FFTADCTracesButton", QStringLiteral("FFT"), toolsLeft, top, ToolsWidth, 420, Regular);
    top += 600;
    SaveADCTraceDataToFile = new qc::ImageButton(page);
    SaveADCTraceDataToFile->setObjectName(QStringLiteral("SaveADCTraceDataToFile"));
    SaveADCTraceDataToFile->SetPicture(SavePicture());
    SaveADCTraceDataToFile->setToolTip(QStringLiteral("Save ADC trace to a text file"));
    qc::PlaceTwips(SaveADCTraceDataToFile, toolsLeft, top, 480, 480);
}

void AcquireADCTracesForm::BuildChannelsPage(QWidget* page, int pageTop)
{
    const int pageWidth = FormWidth - 2 * Margin;
    const int pageHeight = FormHeight - TabTop - Margin;
    ChannelGraphs::Options options;
    options.graphPrefix = QStringLiteral("ADCTracesChs");
    options.xCaption = TimeCaption;
    options.yCaption = StepsCaption;
    options.selectButtons = true;
    channels = new ChannelGraphs(page, QRect(0, pageTop, pageWidth, pageHeight - pageTop), options);
    // Graph g takes its time axis from XDTValues[g], the interval of its group of channels.
    channels->xRangeAfterAutoscale = [this](int g) { SetTraceXRange(channels->graphs.at(g), G().XDTValues[g]); };

    // Each group's interval list sits under its graph, in a strip taken from the graph's foot.
    static const char* const listNames[4] = {"SampleIntervalComboChs0to3", "SampleIntervalComboChs4to7",
                                             "SampleIntervalComboChs8to11", "SampleIntervalComboChs12to15"};
    static const char* const labelNames[4] = {"SampleIntervalLabelChs0to3", "SampleIntervalLabelChs4to7",
                                              "SampleIntervalLabelChs8to11", "SampleIntervalLabelChs12to15"};
    constexpr int StripTwips = 420;
    // The graphs are already placed in pixels, so the strip is cut in pixels and the positions
    // below are converted back to twips for AddLabel and PlaceTwips.
    const int strip = qc::TwipsToPixels(StripTwips);
    for (int g = 0; g < 4; ++g) {
        qc::Graph* graph = channels->graphs[static_cast<size_t>(g)];
        QRect r = graph->geometry();
        r.setHeight(r.height() - strip);
        graph->setGeometry(r);
        const int left = static_cast<int>(qc::PixelsToTwips(r.left()));
        // bottom() is the last pixel row, so bottom() + 1 is the first row freed by the
        // shortening; 60 twips more leave a gap under the graph.
        const int top = static_cast<int>(qc::PixelsToTwips(r.bottom() + 1)) + 60;
        SampleIntervalLabels[g] = qc::AddLabel(page, labelNames[g], QStringLiteral("Sample interval"), left + Margin,
                                               top + 30, 1680, 300, Regular);
        auto* list = new qc::ComboBox(page);
        list->setObjectName(QString::fromLatin1(listNames[g]));
        list->setFont(qc::FormFont(9.75, false));
        list->SetText(QStringLiteral("Sample Interval"));
        qc::PlaceTwips(list, left + Margin + 1740, top, 1560, 330);
        SampleIntervalCombos[g] = list;
    }
}

void AcquireADCTracesForm::ConnectHandlers()
{
    connect(ADCTracesModNumEdit, &qc::NumEdit::ValueChanged, this,
            &AcquireADCTracesForm::ADCTracesModNumEdit_ValueChanged);
    connect(SglChADCTracesChanNumEdit, &qc::NumEdit::ValueChanged, this,
            &AcquireADCTracesForm::SglChADCTracesChanNumEdit_ValueChanged);
    connect(GetADCTraces, &QPushButton::clicked, this, &AcquireADCTracesForm::GetADCTraces_Click);
    connect(AdjustOffsets, &QPushButton::clicked, this, &AcquireADCTracesForm::AdjustOffsets_Click);
    connect(FFTADCTracesButton, &QPushButton::clicked, this, &AcquireADCTracesForm::FFTADCTracesButton_Click);
    connect(SaveADCTraceDataToFile, &qc::ImageButton::Click, this, &AcquireADCTracesForm::SaveADCTraceDataToFile_Click);
    connect(CloseADCForm, &QPushButton::clicked, this, &AcquireADCTracesForm::CloseADCForm_Click);
    // g is captured by value, so each list reports its own group.
    for (int g = 0; g < 4; ++g)
        connect(SampleIntervalCombos[g], &qc::ComboBox::Click, this, [this, g] { SampleIntervalCombo_Click(g); });
}

AcquireADCTracesForm* AcquireADCTracesForm::OpenForm()
{
    return qc::Forms::FindAs<AcquireADCTracesForm>(formnames::AcquireADCTracesForm);
}

void AcquireADCTracesForm::Register()
{
    RegisterDialogForm<AcquireADCTracesForm>(formnames::AcquireADCTracesForm);
    ViewServices& views = Views();
    // The lists' filling and selection go into ViewServices, and so can be called through Views()
    // rather than through this form.
    views.FillSampleIntervalCombos = &::FillSampleIntervalCombos;
    views.SelectSampleIntervalCombos = &::SelectSampleIntervalCombos;
    views.adcTraceModule = ModuleSelectorOf<AcquireADCTracesForm, &AcquireADCTracesForm::OpenForm,
                                            &AcquireADCTracesForm::ADCTracesModNumEdit>();
}

void RegisterAcquireADCTracesForm() { AcquireADCTracesForm::Register(); }

// ---- Helpers

int16_t AcquireADCTracesForm::ShownModule() const { return qc::CInt(ADCTracesModNumEdit->Value()).value_or(-1); }

qc::ComboBox* AcquireADCTracesForm::SampleIntervalCombo(int group) const
{
    // Only groups 0 to 3 exist; any other index throws std::out_of_range.
    if (group < 0 || group > 3)
        throw std::out_of_range("no sample-interval list of group " + std::to_string(group));
    return SampleIntervalCombos[static_cast<size_t>(group)];
}

int AcquireADCTracesForm::ChosenGroup() const
{
    // The channel as a whole number, as Refresh reads it (halves to even).
    const int c = qc::CInt(SglChADCTracesChanNumEdit->Value()).value_or(-1);
    // Channel 6 is in group 1; a channel outside the module gives -1, which callers take as no
    // group.
    return c >= 0 && c < ChannelsPerModule ? c / 4 : -1;
}

void AcquireADCTracesForm::SetTraceXRange(qc::Graph* graph, double interval)
{
    // The axis ends at the last sample, ADCTraceLength - 1 intervals after the first at 0.
    graph->Axes(1).SetMinMax(0, interval * (ADCTraceLength - 1));
}

void AcquireADCTracesForm::SetSingleChannelXFromChosenGroup()
{
    const int g = ChosenGroup();
    // Without a group the single-channel interval stays as it was.
    if (g >= 0)
        SetSingleChannelInterval(G().XDTValues[g]);
}

void AcquireADCTracesForm::SetSingleChannelInterval(double interval)
{
    ADCTraces().SglChXDT = interval;
    // A spectrum keeps its frequency axis; the next Refresh puts the trace's time axis back.
    if (!spectrumShown_)
        SetTraceXRange(ADCTraceGraph, interval);
}

void AcquireADCTracesForm::ShowTraceAxes()
{
    // Undoes a spectrum's captions, frequency range and axis state; Refresh calls it only while
    // spectrumShown_ is set.
    spectrumShown_ = false;
    qc::GraphAxis& x = ADCTraceGraph->Axes(1);
    qc::GraphAxis& y = ADCTraceGraph->Axes(2);
    x.SetCaption(TimeCaption);
    y.SetCaption(StepsCaption);
    SetTraceXRange(ADCTraceGraph, ADCTraces().SglChXDT);
    y.SetAutoScale(true);
}

// ---- Load

void AcquireADCTracesForm::Form_Load()
{
    Quilo16_Globals& g = G();
    AdcTraceBuffers& b = ADCTraces();
    // A module count below 1 (never set) leaves module 0 selectable.
    ADCTracesModNumEdit->SetMaximum(std::max(0, g.NumModules - 1));
    // Held for the whole load; nothing before its reset returns, and an early return added in
    // between would leave it set.
    b.ADCTracesFormLoading = true;

    // The intervals the lists will write back are read from the view's own module first:
    // XDTValues may hold those of another module, read last elsewhere.
    const int16_t m = ShownModule();
    const QString readFailure =
        QStringLiteral("(AcquireADCTracesForm_Load) failed to read XDT. Please check the log file");
    const bool intervalsRead = RetrieveXDTFromModule(m, {readFailure, readFailure}) >= 0;

    // Runs after the read, so the single-channel interval comes from this module's freshly read
    // XDTValues when the read succeeded.
    SetSingleChannelXFromChosenGroup();
    ADCTraceGraph->Axes(2).SetAutoScale(true);
    for (int group = 0; group < 4; ++group) {
        qc::Graph* graph = channels->graphs[static_cast<size_t>(group)];
        SetTraceXRange(graph, g.XDTValues[group]);
        graph->Axes(2).SetAutoScale(true);
    }
    tools->SetUpLists();

    FillSampleIntervalCombos(m);
    if (intervalsRead)
        SelectSampleIntervalCombos(m); // else the lists stay filled but unselected: nothing is written

    b.ADCTracesFormLoading = false;
}

// ---- Module selection

void AcquireADCTracesForm::ADCTracesModNumEdit_ValueChanged(double value)
{
    const int16_t m = qc::CInt(value).value_or(-1);
    // The lists are refilled before the read, so a failed read still leaves them listing the new
    // module's entries, unselected.
    FillSampleIntervalCombos(m);

    const QString readFailure =
        QStringLiteral("(ADCTracesModNumEdit_ValueChanged) failed to read XDT. Please check the log file");
    if (RetrieveXDTFromModule(m, {readFailure, readFailure}) < 0)
        return; // the lists stay filled but unselected

    SetSingleChannelXFromChosenGroup();
    SelectSampleIntervalCombos(ShownModule());
}

// ---- Channel change

void AcquireADCTracesForm::SglChADCTracesChanNumEdit_ValueChanged(double /*value*/)
{
    // The next Refresh draws the new channel at its own group's interval.
    SetSingleChannelXFromChosenGroup();
}

// ---- Refresh

void AcquireADCTracesForm::GetADCTraces_Click() { Refresh(); }

void AcquireADCTracesForm::Refresh()
{
    qc::WithMemory(QStringLiteral("read the ADC traces"), [this] { RefreshInMemory(); });
}

void AcquireADCTracesForm::RefreshInMemory()
{
    AdcTraceBuffers& b = ADCTraces();
    const int16_t m = ShownModule();

    // Any failure stops the whole refresh after its message, so later channels keep their previous
    // traces.
    if (qd::Quilo16AcquireADCTrace(m) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16AcquireADCTrace ") + QStringLiteral(" in module # ") + qc::StrNum(m) +
                     ReturnedUnsuccessfullyCheckLog);
        return;
    }

    const int s = qc::CInt(SglChADCTracesChanNumEdit->Value()).value_or(-1);
    if (!ReadChannel(m, s, b.SglChADCTrace))
        return;
    DrawTrace(ADCTraceGraph->Plots(1), b.SglChADCTrace, b.SglChXDT);
    // The new trace is plotted first; if a spectrum was showing, the captions, time range and
    // autoscale come back afterwards.
    if (spectrumShown_)
        ShowTraceAxes();

    for (int k = 0; k < ChannelsPerModule; ++k) {
        // Only ticked channels are read; each is plotted at its group's interval, XDTValues[k /
        // 4].
        if (!channels->Ticked(k))
            continue;
        AdcTraceBuffers::Trace& trace = b.ADCTraceCh(k);
        if (!ReadChannel(m, k, trace))
            return;
        DrawTrace(channels->PlotOf(k), trace, G().XDTValues[k / 4]);
    }
}

// ---- Adjust Offsets

void AcquireADCTracesForm::AdjustOffsets_Click()
{
    // Disabled while the offsets are adjusted; the guard enables it again on every return, and the
    // QPointer keeps it from touching a destroyed button.
    AdjustOffsets->setEnabled(false);
    const QPointer<QPushButton> button = AdjustOffsets;
    const auto enableAgain = qScopeGuard([button] {
        if (button)
            button->setEnabled(true);
    });

    const int16_t m = ShownModule();
    if (qd::Quilo16AdjustOffsets(m) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16AdjustOffsets ") + QStringLiteral(" in module # ") + qc::StrNum(m) +
                     ReturnedUnsuccessfullyCheckLog);
        return;
    }

    // Not ReReadParameters: that reads whatever module the form shows and sets its module controls too.
    if (IsFormLoaded(formnames::DAQParametersSetup)) {
        const std::optional<double> formModule = Views().parameterFormModule.value();
        if (formModule && *formModule == m) {
            if (RetrieveChanParFromModule(m) < 0) {
                qc::ErrorBox(RetrieveChanParFailureText(m));
                return;
            }
            Views().UpdateChanParCtrlsOnDAQForm();
        }
    }

    // Last, so the traces shown are read after the adjustment.
    Refresh();
}

// ---- Spectrum

void AcquireADCTracesForm::FFTADCTracesButton_Click()
{
    qc::WithMemory(QStringLiteral("compute the spectrum"), [this] { ShowSpectrum(); });
}

void AcquireADCTracesForm::ShowSpectrum()
{
    const AdcTraceBuffers& b = ADCTraces();
    // Without a positive interval there is no frequency axis to draw against.
    if (!(b.SglChXDT > 0))
        return;

    const qc::LargeAllocation large(3 * ADCTraceLength * sizeof(double));
    std::vector<double> work(2 * ADCTraceLength, 0.0);
    // Real samples fill the even places and the odd places stay 0, as interleaved real and
    // imaginary pairs, which the amplitude loop below reads back.
    for (int i = 0; i < ADCTraceLength; ++i)
        work[2 * static_cast<size_t>(i)] = b.SglChADCTrace[i];
    qd::Quilo16complexFFT(work.data(), ADCTraceLength);

    std::vector<double> amplitude(ADCTraceLength);
    for (size_t j = 0; j < amplitude.size(); ++j)
        amplitude[j] = std::sqrt(work[2 * j] * work[2 * j] + work[2 * j + 1] * work[2 * j + 1]) / ADCTraceLength;
    // Bin 0 holds the trace's constant part, the mean times the length; clearing it keeps the
    // offset from setting the amplitude scale.
    amplitude[0] = 0;

    // The interval is in microseconds, so 0.001 x interval is milliseconds and the step is kHz a
    // bin: 1000 samples at 0.5 µs give 1 / (0.0005 x 1000) = 2 kHz, a span of 2000 kHz.
    const double stepKHz = 1.0 / (b.SglChXDT * 0.001 * ADCTraceLength);
    spectrumShown_ = true;
    spectrumSpanKHz_ = ADCTraceLength * stepKHz;
    ADCTraceGraph->Plots(1).PlotY(amplitude, 0, stepKHz);
    ADCTraceGraph->Axes(1).SetMinMax(0, spectrumSpanKHz_);
    ADCTraceGraph->Axes(2).SetAutoScale(true);
    ADCTraceGraph->Axes(1).SetCaption(QStringLiteral("Frequency (kHz)"));
    ADCTraceGraph->Axes(2).SetCaption(QStringLiteral("Amplitude"));
}

// ---- Text export

void AcquireADCTracesForm::SaveADCTraceDataToFile_Click()
{
    qc::FileDialogRequest request;
    request.mode = qc::FileDialogRequest::Mode::Save;
    request.owner = this;
    request.filter = QStringLiteral("Text Files (*.txt)|*.txt");
    const QString path = qc::ShowFileDialog(request);
    if (path.isEmpty())
        return;

    QByteArray text;
    // About eight bytes per sample; each line is a StrNum value, with a leading blank for a
    // non-negative one, and CR LF.
    text.reserve(ADCTraceLength * 8);
    for (const int32_t value : ADCTraces().SglChADCTrace)
        text += qc::StrNum(value).toLatin1() + "\r\n";
    QString why;
    // The message gives the path with native separators and the reason SaveWholeText reported.
    if (!SaveWholeText(path, text, why))
        qc::ErrorBox(QStringLiteral("The ADC trace could not be saved to ") + QDir::toNativeSeparators(path) +
                     QStringLiteral(": ") + why);
}

// ---- Close

void AcquireADCTracesForm::CloseADCForm_Click() { qc::Forms::Unload(this); }
