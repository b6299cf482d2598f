// The child form AcquireADCTracesForm "Acquire ADC Traces": untriggered ADC traces of the 16
// channels of one module, for checking the analog front end.
//
//  - ADCTracesModNumEdit chooses the module. Opening the view and choosing another module read
//    (and repair) that module's group intervals into XDTValues, fill the four sample-interval lists
//    with its series and select the lists, which write the intervals back to the same module.
//  - SglChADCTracesChanNumEdit chooses the single channel; its group's interval becomes the
//    single-channel graph's X step (SglChXDT) and sets its X range.
//  - Refresh (GetADCTraces) makes the module capture a new trace of every channel, reads the
//    chosen channel (SglChADCTracesChanNumEdit) onto the single-channel page and every ticked
//    channel onto its group graph. Nothing is acquired at load or on a module change.
//  - Adjust Offsets lets the library set the offsets, refreshes the parameter form when it shows
//    the same module, then refreshes the traces.
//  - FFT shows the amplitude spectrum of the chosen channel's last trace on the single-channel
//    graph, with its frequency axis and captions; the next Refresh puts the trace's captions, X
//    range and Y auto-scaling back. Autoscale fits what is shown and spans it (spectrum or trace).
//  - The save picture writes that trace to a text file, one value a line: the whole file or, after
//    an "Error" box naming it, nothing (a file already there keeps its content).
//  - The sample-interval lists (one per group of four channels) write the chosen interval to the
//    group's channels and read it back (SampleIntervalCombos.cpp).
// The traces and the interval state live in ADCTraces() (AdcTraceBuffers.h) and survive the window.
#pragma once
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

class ChannelGraphs;
class QLabel;
class QPushButton;
class SingleGraphTools;

namespace qc {
class ComboBox;
class Graph;
class ImageButton;
class NumEdit;
class TabControl;
} // namespace qc

class AcquireADCTracesForm : public QWidget
{
    Q_OBJECT
public:
    AcquireADCTracesForm();
    ~AcquireADCTracesForm() override;

    // Registers the form under its name "AcquireADCTracesForm".
    static void Register();
    // The open view, or null.
    static AcquireADCTracesForm* OpenForm();

    void Form_Load();

    // ---- Handlers (public for tests and for the shell's sample-interval operations)
    void ADCTracesModNumEdit_ValueChanged(double value);
    void SglChADCTracesChanNumEdit_ValueChanged(double value);
    void GetADCTraces_Click();
    void AdjustOffsets_Click();
    void FFTADCTracesButton_Click();
    void SaveADCTraceDataToFile_Click();
    void CloseADCForm_Click();
    // Click of the sample-interval list of group g (0..3).
    void SampleIntervalCombo_Click(int group);

    // The module the view shows (the value of ADCTracesModNumEdit as a whole number; -1 when it
    // is none).
    int16_t ShownModule() const;
    // The list of group g (0..3); std::out_of_range for other groups.
    qc::ComboBox* SampleIntervalCombo(int group) const;

    QLabel* ADCTracesModNumLabel = nullptr;
    qc::NumEdit* ADCTracesModNumEdit = nullptr;
    QPushButton* AdjustOffsets = nullptr;
    QPushButton* GetADCTraces = nullptr;
    QPushButton* CloseADCForm = nullptr;
    qc::TabControl* SSTab1 = nullptr;
    qc::Graph* ADCTraceGraph = nullptr;
    QLabel* SglChADCTracesChanNumLabel = nullptr;
    qc::NumEdit* SglChADCTracesChanNumEdit = nullptr;
    QPushButton* FFTADCTracesButton = nullptr;
    qc::ImageButton* SaveADCTraceDataToFile = nullptr;
    SingleGraphTools* tools = nullptr;
    ChannelGraphs* channels = nullptr;
    std::array<qc::ComboBox*, 4> SampleIntervalCombos {};
    std::array<QLabel*, 4> SampleIntervalLabels {};

private:
    void BuildControls();
    void BuildSingleChannelPage(QWidget* page, int pageTop);
    void BuildChannelsPage(QWidget* page, int pageTop);
    void ConnectHandlers();

    // Refresh: acquire, read, convert and draw; stops at the first failure after its message (for
    // want of memory: "Not enough memory to read the ADC traces (<n> MB).").
    void Refresh();
    void RefreshInMemory();
    // The spectrum of FFTADCTracesButton (for want of memory: "Not enough memory to compute the
    // spectrum (<n> MB).").
    void ShowSpectrum();
    // The single-channel graph's X range and SglChXDT from the chosen channel's group (nothing
    // for a channel outside 0..15).
    void SetSingleChannelXFromChosenGroup();
    // SglChXDT, and the X range 0 .. interval x 8191 while the graph shows a trace.
    void SetSingleChannelInterval(double interval);
    // The single-channel graph back from the spectrum to the trace: captions, X range, Y
    // auto-scaling.
    void ShowTraceAxes();
    // The X range 0 .. interval x 8191 of a graph.
    static void SetTraceXRange(qc::Graph* graph, double interval);
    // The group of the chosen channel, -1 when it is outside 0..15.
    int ChosenGroup() const;

    bool spectrumShown_ = false; // the single-channel graph shows the spectrum, not the trace
    double spectrumSpanKHz_ = 0; // its X span, the sampling rate
};
