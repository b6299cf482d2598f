// The MCA histogram view ReadMCAHistogramsForm "Read Histograms": the energy histograms (32768 bins)
// of one module's 16 channels, read from the module (on demand, and on every tick of an MCA run
// while the view is open) or from a histogram file a run has saved.
//
// Page "MCA histogram - single channel": the shown channel (SglChMCAHistogramsChanNumEdit) on
// MCAHistogramGraph (plot 1 the histogram, plot 2 the region of interest; cursors 1 and 2 of the
// coordinate and measurement modes, cursors 3 and 4 bounding the region) with its tools: the mode
// list ZoomCombo ("Zoom", "ROI", "Pan", "Coordinates", "Measurements"), the ROI button, the snap list
// XCombo (all four cursors), the Y scaling list YScalingCombo (Linear from 0, Log from 0.5),
// Autoscale (fit, then X 0 to 32767), the read-outs XPosVal, YPosVal, dXVal, dYVal, and the region's
// PeakAreaText, PeakPosText and FWHMText.
// Page "MCA histogram - 16 channels": every ticked channel on its group graph MCAHistogramsChs0To3
// .. MCAHistogramsChs12To15 (the shared channel graphs; a group Autoscale ends at X 0 to 32767).
//
// The reads (module: ReadMCAHistogramsModNumEdit; file: HistogramDataFile, module index 0) fill the
// program-wide buffers of McaHistograms.h in place: first the shown channel, then each ticked
// channel in order; the first failed read shows its "Error" box and ends the read (during a run,
// at its first failing tick only). Reads change no axis (the file read sets the single graph's X
// range to 0 to 32767) and recompute no read-out; an operator's zoom or pan holds an auto-scaling
// axis, so the live refresh keeps it.
//
// In ROI mode every cursor move copies the region (bins of cursors 3 and 4, rounded halves to even,
// within 0 .. 32767) into ROIHistogram, draws it and shows its peak area; the release of the mouse
// on the plot area fits a Gaussian peak over the region and shows its centroid and FWHM (a region
// of one bin is not fitted and leaves the read-outs). Cursors 3 and 4 are vertical lines: a press
// grabs the one nearer in X.
#pragma once
#include "graphs/GraphTools.h"

#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class ChannelGraphs;
class QPushButton;

namespace qc {
class ComboBox;
class Graph;
class GraphPlot;
class ImageButton;
class NumEdit;
class TabControl;
class TextBox;
} // namespace qc

class ReadMCAHistogramsForm : public QWidget, public graphtools::ToolControls
{
    Q_OBJECT
public:
    ReadMCAHistogramsForm();
    ~ReadMCAHistogramsForm() override;

    // The form's Load: the tools in Zoom, Snap Float and Linear, the axes, the module limit and the
    // run's histogram file of module 0.
    void Form_Load();

    // Registers the form under its name "ReadMCAHistogramsForm".
    static void Register();
    // The open view, or null.
    static ReadMCAHistogramsForm* OpenForm();

    // The module read of the shown channel and of every ticked channel.
    void RefreshMCAHistogramsFromModule();
    // The module read on a tick of the MCA run that started at the performance count `run`: a
    // failure shows its box at the first failing tick of the run only.
    void RefreshDuringRun(int64_t run);

    // ---- Handlers (public for tests)
    void ReadMCAHistogramsFromModule_Click();
    void ReadMCAHistogramsFromFile_Click();
    void OpenHistogramDataFile_Click();
    void CloseMCAHistogramForm_Click();

    void ZoomCombo_Click();
    void XCombo_Click();
    void YScalingCombo_Click();
    void ROIButton_Click();
    void Autoscale_Click();
    void MCAHistogramGraph_CursorChange(int cursorIndex, double xPosition, double yPosition, bool tracking);
    // The plot-area mouse event (the release of a button on the graph): the peak fit in ROI mode.
    void MCAHistogramGraph_PlotAreaMouseUp(int button, int shift, double x, double y);
    void SetupROICursors();

    // The bin of a cursor's X position: rounded to the nearest whole number, halves to the even
    // neighbour, then brought within 0 .. 32767 (a cursor beyond the histogram bounds it at its end).
    static int32_t CursorBin(double xPosition);

    qc::TabControl* SSTab1 = nullptr;

    qc::Graph* MCAHistogramGraph = nullptr;
    // The tool column's controls are the members of graphtools::ToolControls.
    qc::TextBox* PeakAreaText = nullptr;
    qc::TextBox* PeakPosText = nullptr;
    qc::TextBox* FWHMText = nullptr;
    qc::NumEdit* SglChMCAHistogramsChanNumEdit = nullptr;

    ChannelGraphs* channelGraphs = nullptr;

    qc::NumEdit* ReadMCAHistogramsModNumEdit = nullptr;
    qc::TextBox* HistogramDataFile = nullptr;
    qc::ImageButton* OpenHistogramDataFile = nullptr;
    QPushButton* ReadMCAHistogramsFromFile = nullptr;
    QPushButton* ReadMCAHistogramsFromModule = nullptr;
    QPushButton* CloseMCAHistogramForm = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void BuildControls();
    void BuildSingleChannelPage(QWidget* page);
    void BuildToolColumn(QWidget* page, int left, int top);
    void ConnectHandlers();

    // Hides the region: plot 2 and cursors 3 and 4.
    void HideRegion();
    // Copies bins lo .. hi of the shown channel's histogram into ROIHistogram and draws it as plot 2;
    // false (the region emptied, its box shown) without the memory for it.
    bool DrawRegion(int32_t lo, int32_t hi);
    // Plots a histogram buffer on a plot of a graph, X from 0 in steps of 1.
    void PlotHistogram(const int32_t* bins, int count, qc::GraphPlot& plot);

    // The module read; false after the first failed read (its box shown when asked), also for want
    // of memory ("Not enough memory to read the histograms (<n> MB).").
    bool ReadFromModule(bool showFailure);
    bool ReadFromModuleInMemory(bool showFailure);
    // The file read of Read from file; its failures shown.
    void ReadFromFile();

    // Conversion buffer of the plots and the fit: one histogram's bins as Doubles.
    std::vector<double> scratch_;
    // The run whose live refresh has shown a failure box.
    std::optional<int64_t> failureShownInRun_;
};
