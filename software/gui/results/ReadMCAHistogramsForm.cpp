// The MCA histogram view: its controls, load, the module and file reads and the file box.
#include "ReadMCAHistogramsForm.h"

#include "McaHistograms.h"
#include "ResultServices.h"

#include "graphs/GraphTools.h"
#include "shell/BrowseDirectorysOnly.h"
#include "shell/ConfigPathBox.h"
#include "shell/DialogForms.h"
#include "shell/FileNames.h"
#include "shell/FormNames.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/ViewServices.h"

#include <ComboBox.h>
#include <FormLayout.h>
#include <Forms.h>
#include <Graph.h>
#include <ImageButton.h>
#include <LargeBuffers.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <TextBox.h>
#include <Twips.h>
#include <VbText.h>

#include <QPushButton>
#include <qcustomplot.h>

#include <algorithm>

namespace {

constexpr int TabTwips = 375;
constexpr int EditHeightTwips = 345;
constexpr int ButtonHeightTwips = 420;
// Every caption, box and button in 8.25 pt, a label's caption narrowed to fit it.
constexpr qc::ControlFont Regular {.points = 8.25};
constexpr qc::ControlFont FittedLabel {.points = 8.25, .fitted = true};
// With 32768 bins the last bin is 32767, the X maximum that the graphs, each group Autoscale and
// the file read reset to.
constexpr double LastBin = McaBins - 1;
// What a read does without the memory for it: "Not enough memory to read the histograms (<n> MB)."
const QString ReadHistogramsText = QStringLiteral("read the histograms");

// The box of a failed histogram read.
void ReadFailed(const char* function, int16_t module, int16_t channel)
{
    // The message runs: the library function's name, the module and channel numbers, then the
    // shared "check the log" ending.
    qc::ErrorBox(QString::fromLatin1(function) + QStringLiteral(" ") + QStringLiteral(" in module # ") +
                 qc::StrNum(module) + QStringLiteral("  channel # ") + qc::StrNum(channel) +
                 ReturnedUnsuccessfullyCheckLog);
}

// An edit's value as the 16-bit number the library takes.
int16_t Int16Of(const qc::NumEdit* edit) { return qc::CInt(edit->Value()).value_or(0); }

// The library fills unsigned 32-bit bins, while the plots and the region read the same storage as
// int32_t through data().
uint32_t* LibraryBins(McaHistogram& h) { return reinterpret_cast<uint32_t*>(h.data()); }

// The view's conversion buffer, made with the view.
std::vector<double> HistogramValues()
{
    // Makes one histogram's worth of doubles (McaBins of them), so every later copy of up to
    // McaBins bins fits without growing the vector.
    const qc::LargeAllocation large(McaBins * sizeof(double));
    return std::vector<double>(McaBins);
}

} // namespace

// scratch_ is built in the member initialiser, before the body, so it already exists before
// TakeMCAMemory and the controls are made.
ReadMCAHistogramsForm::ReadMCAHistogramsForm() : scratch_(HistogramValues())
{
    // The histogram buffers' memory comes with the view: without it the view does not open, and
    // its reads, region and fit never allocate them.
    TakeMCAMemory();
    // OpenForm finds the view by this object name, so the name and the one passed to
    // RegisterDialogForm must stay the same.
    setObjectName(formnames::ReadMCAHistogramsForm);
    setWindowTitle(QStringLiteral("Read Histograms"));
    BuildControls();
    ConnectHandlers();
    resize(qc::TwipsToPixels(11445), qc::TwipsToPixels(10740));
}

// Disconnects the form's controls as the view is destroyed.
ReadMCAHistogramsForm::~ReadMCAHistogramsForm() { DisconnectFormControls(this); }

ReadMCAHistogramsForm* ReadMCAHistogramsForm::OpenForm()
{
    // Every service installed in Register goes through this lookup, so each of them does nothing
    // while the view is closed.
    return qc::Forms::FindAs<ReadMCAHistogramsForm>(formnames::ReadMCAHistogramsForm);
}

void ReadMCAHistogramsForm::Register()
{
    RegisterDialogForm<ReadMCAHistogramsForm>(formnames::ReadMCAHistogramsForm);
    ViewServices& views = Views();
    // Installs the free function below, which refreshes the view only while it is open.
    views.UpdateMCAHistogramsDuringRun = &::UpdateMCAHistogramsDuringRun;
    // The selector is built from OpenForm and the module edit member, so it reaches the edit of
    // whichever view is open at the time of the call.
    views.histogramModule = ModuleSelectorOf<ReadMCAHistogramsForm, &ReadMCAHistogramsForm::OpenForm,
                                             &ReadMCAHistogramsForm::ReadMCAHistogramsModNumEdit>();
    // When the view is closed the text is dropped. On the next open, Form_Load fills the box from
    // G().HistogramDataFiles[0] instead.
    views.setHistogramDataFile = [](const QString& text) {
        if (ReadMCAHistogramsForm* view = OpenForm())
            view->HistogramDataFile->SetText(text);
    };
}

void ReadMCAHistogramsForm::BuildControls()
{
    SSTab1 = new qc::TabControl(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    SSTab1->setFont(qc::FormFont(8.25, false));
    // The same tab height offsets the 16-channel graphs (TabTwips + 60), so they start below the
    // tab strip.
    SSTab1->SetTabHeight(TabTwips);
    qc::PlaceTwips(SSTab1, 60, 60, 11280, 9060);
    BuildSingleChannelPage(SSTab1->AddTab(QStringLiteral("MCA histogram - single channel")));

    QWidget* channels = SSTab1->AddTab(QStringLiteral("MCA histogram - 16 channels"));
    channelGraphs = new ChannelGraphs(
        channels, QRect(60, TabTwips + 60, 11160, 8580),
        {QStringLiteral("MCAHistogramsChs"), QStringLiteral("Histogram Bin Number"), QStringLiteral("Counts"), false});
    // Runs after a group's Autoscale and puts X back to 0 .. LastBin. The group indexes graphs
    // through at(), which throws for a group out of range.
    channelGraphs->xRangeAfterAutoscale = [this](int group) {
        channelGraphs->graphs.at(static_cast<size_t>(group))->Axes(1).SetMinMax(0, LastBin);
    };

    constexpr int Row1 = 9240;
    constexpr int Row2 = 9780;
    qc::AddLabel(this, QStringLiteral("ReadMCAHistogramsModNumLabel"), QStringLiteral("Module Number"), 180, Row1 + 45,
                 1230, 285, FittedLabel);
    ReadMCAHistogramsModNumEdit =
        qc::AddNumEdit(this, "ReadMCAHistogramsModNumEdit", MaxModules - 1, 1440, Row1, 735, EditHeightTwips, Regular);
    qc::AddLabel(this, QStringLiteral("HistogramDataFileLabel"), QStringLiteral("Histogram data file"), 2520, Row1 + 45,
                 1500, 285, FittedLabel);
    HistogramDataFile = new qc::TextBox(this);
    HistogramDataFile->setObjectName(QStringLiteral("HistogramDataFile"));
    HistogramDataFile->setFont(qc::FormFont(8.25, false));
    qc::PlaceTwips(HistogramDataFile, 4020, Row1, 6720, EditHeightTwips);
    OpenHistogramDataFile = new qc::ImageButton(this);
    OpenHistogramDataFile->setObjectName(QStringLiteral("OpenHistogramDataFile"));
    OpenHistogramDataFile->SetPicture(BrowsePicture());
    qc::PlaceTwips(OpenHistogramDataFile, 10800, Row1, 420, EditHeightTwips);

    ReadMCAHistogramsFromFile = qc::AddButton(this, "ReadMCAHistogramsFromFile", QStringLiteral("Read from file"), 4020,
                                              Row2, 1935, ButtonHeightTwips, Regular);
    ReadMCAHistogramsFromModule =
        qc::AddButton(this, "ReadMCAHistogramsFromModule", QStringLiteral("Refresh (read from module)"), 6120, Row2,
                      2655, ButtonHeightTwips, Regular);
    CloseMCAHistogramForm = qc::AddButton(this, "CloseMCAHistogramForm", QStringLiteral("Close"), 9660, Row2, 1560,
                                          ButtonHeightTwips, Regular);
}

void ReadMCAHistogramsForm::ConnectHandlers()
{
    using W = ReadMCAHistogramsForm;
    // Must run after BuildControls. ZoomCombo, XCombo, YScalingCombo, ROIButton and Autoscale are
    // only set by BuildToolColumn, and MCAHistogramGraph by BuildSingleChannelPage, so with null
    // senders these connections would not be made.
    connect(ZoomCombo, &qc::ComboBox::Click, this, &W::ZoomCombo_Click);
    connect(XCombo, &qc::ComboBox::Click, this, &W::XCombo_Click);
    connect(YScalingCombo, &qc::ComboBox::Click, this, &W::YScalingCombo_Click);
    connect(ROIButton, &QPushButton::clicked, this, &W::ROIButton_Click);
    connect(Autoscale, &QPushButton::clicked, this, &W::Autoscale_Click);
    connect(MCAHistogramGraph, &qc::Graph::CursorChange, this, &W::MCAHistogramGraph_CursorChange);
    // eventFilter then sees the canvas's mouse releases and raises the plot-area mouse event for
    // the peak fit.
    MCAHistogramGraph->Canvas()->installEventFilter(this);

    connect(ReadMCAHistogramsFromModule, &QPushButton::clicked, this, &W::ReadMCAHistogramsFromModule_Click);
    connect(ReadMCAHistogramsFromFile, &QPushButton::clicked, this, &W::ReadMCAHistogramsFromFile_Click);
    connect(OpenHistogramDataFile, &qc::ImageButton::Click, this, &W::OpenHistogramDataFile_Click);
    connect(CloseMCAHistogramForm, &QPushButton::clicked, this, &W::CloseMCAHistogramForm_Click);
}

// ---- Load

void ReadMCAHistogramsForm::Form_Load()
{
    // Fills the tool lists before the axes are set below.
    graphtools::SetUpToolLists(*this);

    MCAHistogramGraph->SetTrackMode(qc::TrackZoomRect);
    MCAHistogramGraph->Axes(1).SetMinMax(0, LastBin);
    MCAHistogramGraph->Axes(2).SetAutoScale(true);
    for (qc::Graph* graph : channelGraphs->graphs) {
        graph->Axes(1).SetMinMax(0, LastBin);
        graph->Axes(2).SetAutoScale(true);
    }

    // A module count below 1 (never set) still leaves module 0 to choose.
    ReadMCAHistogramsModNumEdit->SetMaximum(std::max(0, G().NumModules - 1));
    // Index 0 matches the fixed module index 0 that ReadFromFile passes to the library.
    HistogramDataFile->SetText(FileNameText(G().HistogramDataFiles[0]));

    // The histogram buffers and the histograms' plots get their memory while the operator looks
    // at the view, not at the first read (a run's first tick).
    std::vector<qc::GraphPlot*> plots {&MCAHistogramGraph->Plots(1)};
    for (int k = 0; k < ChannelsPerModule; ++k)
        plots.push_back(&channelGraphs->PlotOf(k));
    // Because of the ||, room() runs only on a step where PrepareMCAStep() returns false. The
    // histogram buffers therefore come before the plots' room.
    graphtools::StepWhenIdle(
        this, [room = graphtools::PlotRoomSteps(std::move(plots), McaBins)] { return PrepareMCAStep() || room(); });
}

// ---- Reads

void ReadMCAHistogramsForm::PlotHistogram(const int32_t* bins, int count, qc::GraphPlot& plot)
{
    // count must not exceed scratch_'s McaBins entries. Each int32_t count becomes a double for
    // PlotY.
    std::copy(bins, bins + count, scratch_.begin());
    plot.PlotY(scratch_.data(), count, 0, 1);
}

void ReadMCAHistogramsForm::RefreshMCAHistogramsFromModule() { ReadFromModule(true); }

bool ReadMCAHistogramsForm::ReadFromModule(bool showFailure)
{
    bool read = false;
    // read stays false if WithMemory never runs the lambda.
    const auto readInMemory = [&] { read = ReadFromModuleInMemory(showFailure); };
    const bool inMemory = qc::WithMemory(ReadHistogramsText, readInMemory, showFailure);
    // Both must hold. With no memory, inMemory is false and the result is false; the memory box
    // appears only when showFailure is set.
    return inMemory && read;
}

bool ReadMCAHistogramsForm::ReadFromModuleInMemory(bool showFailure)
{
    // Both numbers are read once, before any library call, so edits made during the read do not
    // mix modules or channels.
    const int16_t module = Int16Of(ReadMCAHistogramsModNumEdit);
    const int16_t channel = Int16Of(SglChMCAHistogramsChanNumEdit);
    McaHistograms& mca = MCA();

    // The shown channel is read first. A negative return is a failure and ends the read before any
    // ticked channel, so the group plots keep their earlier data.
    if (qd::Quilo16ReadHistogramFromModule(LibraryBins(mca.SglChMCAHistogram), McaBins, module, channel) < 0) {
        if (showFailure)
            ReadFailed("Quilo16ReadHistogramFromModule", module, channel);
        return false;
    }
    PlotHistogram(mca.SglChMCAHistogram.data(), McaBins, MCAHistogramGraph->Plots(1));

    // k doubles as the channel number passed to the library. Unticked channels keep their buffers
    // and plots unchanged.
    for (int16_t k = 0; k < ChannelsPerModule; ++k) {
        if (!channelGraphs->Ticked(k))
            continue;
        McaHistogram& bins = mca.MCAHistogramCh[k];
        if (qd::Quilo16ReadHistogramFromModule(LibraryBins(bins), McaBins, module, k) < 0) {
            if (showFailure)
                ReadFailed("Quilo16ReadHistogramFromModule", module, k);
            return false;
        }
        PlotHistogram(bins.data(), McaBins, channelGraphs->PlotOf(k));
    }
    return true;
}

// Trace: failureShownInRun_ empty, run 5 fails, the box shows and 5 is stored. Later failing ticks
// of run 5 pass false and stay silent. A tick of run 6 passes true again. A success stores
// nothing, so a later failure in run 5 also stays silent.
void ReadMCAHistogramsForm::RefreshDuringRun(int64_t run)
{
    // A read that fails at every tick shows its box once in the run (the library's log keeps
    // every failure); the next run shows it again.
    if (!ReadFromModule(failureShownInRun_ != run))
        failureShownInRun_ = run;
}

void ReadMCAHistogramsForm::ReadMCAHistogramsFromModule_Click() { RefreshMCAHistogramsFromModule(); }

void ReadMCAHistogramsForm::ReadMCAHistogramsFromFile_Click()
{
    // Only the memory check goes through WithMemory. ReadFromFile shows its own read failures
    // every time.
    qc::WithMemory(ReadHistogramsText, [this] { ReadFromFile(); });
}

void ReadMCAHistogramsForm::ReadFromFile()
{
    // A run saves one file per module, named with its number: the module index is always 0.
    constexpr int16_t module = 0;
    const int16_t channel = Int16Of(SglChMCAHistogramsChanNumEdit);
    McaHistograms& mca = MCA();
    // Re-reads the box for every call. The temporary returned by FileNameBytes lives until the end
    // of the library call's full expression, so its c_str() stays valid for that call.
    const auto fileName = [this] { return FileNameBytes(HistogramDataFile->Text()); };

    if (qd::Quilo16ReadHistogramFromFile(fileName().c_str(), LibraryBins(mca.SglChMCAHistogram), McaBins, module,
                                         channel) < 0) {
        ReadFailed("Quilo16ReadHistogramFromFile", module, channel);
        return;
    }
    PlotHistogram(mca.SglChMCAHistogram.data(), McaBins, MCAHistogramGraph->Plots(1));
    // Of the two reads, only the file read puts the single graph's X back to the full range.
    MCAHistogramGraph->Axes(1).SetMinMax(0, LastBin);

    for (int16_t k = 0; k < ChannelsPerModule; ++k) {
        if (!channelGraphs->Ticked(k))
            continue;
        McaHistogram& bins = mca.MCAHistogramCh[k];
        if (qd::Quilo16ReadHistogramFromFile(fileName().c_str(), LibraryBins(bins), McaBins, module, k) < 0) {
            ReadFailed("Quilo16ReadHistogramFromFile", module, k);
            return;
        }
        PlotHistogram(bins.data(), McaBins, channelGraphs->PlotOf(k));
    }
}

// ---- File box and Close

void ReadMCAHistogramsForm::OpenHistogramDataFile_Click()
{
    const QString chosen =
        BrowseForFile(this, QStringLiteral("Select the histogram data file"), HistogramDataFile->Text());
    // An empty result from the browser leaves the box as it was.
    if (!chosen.isEmpty())
        HistogramDataFile->SetText(chosen);
}

// Unloads the view through the forms registry.
void ReadMCAHistogramsForm::CloseMCAHistogramForm_Click() { qc::Forms::Unload(this); }

// ---- Services and registration

void UpdateMCAHistogramsDuringRun()
{
    if (ReadMCAHistogramsForm* view = ReadMCAHistogramsForm::OpenForm())
        view->RefreshDuringRun(G().RunStartCount);
}

// Free entry point that registers the form and installs its view services.
void RegisterReadMCAHistogramsForm() { ReadMCAHistogramsForm::Register(); }
