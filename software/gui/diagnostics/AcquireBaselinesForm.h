// The baseline view AcquireBaselinesForm "Acquire Baselines": one module takes a fresh set of
// baselines of its 16 channels (Refresh), and the view shows one chosen channel on the
// single-channel graph BaselinesGraph and the ticked channels on the four four-channel graphs of
// the page "Baselines- 16 channels".
//
// Refresh acquires, reads the single channel into SglChBaselines and then each ticked channel k
// into its own buffer BaselinesCh<k>, in ascending order, each read also overwriting
// BaselineTimeStamps; every buffer is drawn against the sample index 0..3639, and each graph that
// got a new plot shows X 0..3639. The first failed call shows its "Error" box and ends Refresh;
// what was read and drawn before it stays.
//
// The graph tools (graphs/GraphTools.h) serve both pages; the Autoscale buttons end with the X range 0 to
// the last time stamp of the last read. "Histogram" opens the dialog HistogramBaselines
// (BaselineHistogram.h), which draws on BaselinesGraph through ShowHistogram: while the histogram
// is shown the graph's X axis spans its amplitude range, its captions name amplitude and counts,
// and Autoscale fits the histogram; the next Refresh shows baselines with their own captions.
#pragma once
#include <QWidget>

#include <vector>

class ChannelGraphs;
class QLabel;
class QPushButton;
class SingleGraphTools;

namespace qc {
class Graph;
class NumEdit;
class TabControl;
} // namespace qc

class AcquireBaselinesForm : public QWidget
{
    Q_OBJECT
public:
    AcquireBaselinesForm();
    ~AcquireBaselinesForm() override;

    // The view's Load: tool lists, zoom tracking, autoscaling Y axes, group X ranges 0..3639 and
    // the module limit. No library call, no data drawn.
    void Form_Load();

    // Registers the view and its histogram dialog under their names.
    static void Register();
    // The open view, or null.
    static AcquireBaselinesForm* OpenForm();

    // Shows a histogram of baselines on BaselinesGraph, replacing its plot: X the intervals'
    // values, Y their counts; the X axis spans lower .. upper, the Y axis fits the counts.
    void ShowHistogram(const std::vector<double>& x, const std::vector<double>& counts, double lower, double upper);

    // ---- Handlers (public for tests)
    void GetBaselines_Click();
    void HistogramBaselinesButton_Click();
    void CloseAcquireBaselinesForm_Click();

    qc::TabControl* SSTab1 = nullptr;
    qc::Graph* BaselinesGraph = nullptr;
    SingleGraphTools* Tools = nullptr;
    ChannelGraphs* Channels = nullptr;
    QPushButton* HistogramBaselinesButton = nullptr;
    QLabel* SglChBaselinesChanNumLabel = nullptr;
    qc::NumEdit* SglChBaselinesChanNumEdit = nullptr;
    QLabel* BaselinesModNumLabel = nullptr;
    qc::NumEdit* BaselinesModNumEdit = nullptr;
    QPushButton* GetBaselines = nullptr;
    QPushButton* CloseAcquireBaselinesForm = nullptr;

private:
    // Refresh: acquire, read and draw (without the memory for the plots: "Not enough memory to
    // read the baselines (<n> MB).").
    void ReadBaselines();
    // Each page with its controls pageTop twips further down (below the tab row).
    void BuildSingleChannelPage(QWidget* page, int pageTop);
    void BuildChannelsPage(QWidget* page, int pageTop);

    bool histogramShown_ = false; // BaselinesGraph shows the histogram, not the baselines
    double histogramLower_ = 0;
    double histogramUpper_ = 0;
};
