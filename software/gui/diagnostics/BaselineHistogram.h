// The dialog HistogramBaselines "Histogramming Baselines": histograms the 3640 single-channel
// baselines of the baseline view (SglChBaselines) over a range and a number of intervals that the
// operator sets, and draws the histogram on the view's single-channel graph BaselinesGraph.
//
// The boxes MinBaseText, MaxBaseText and NumIntervalsText commit their text on Enter and on every
// loss of the focus into MinBase, MaxBase and NumIntervals (BaselineBuffers.h), which outlive the
// dialog. A text that is no number commits the box's default instead and shows it: the smallest or
// largest of the current baselines, or 1024 intervals. "Do It!" histograms the current baselines
// with the committed values and shows it on the view's graph (AcquireBaselinesForm::ShowHistogram).
// A value never committed, or a histogram that cannot be made, ends "Do It!" silently.
//
// A default limit is shown with every digit it needs, so that the text converts back to the very
// same number.
//
// Also the two computations of the dialog, as plain functions.
#pragma once
#include <QWidget>

#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace qc {
class TextBox;
}

// The largest value of an array, its index, the smallest value and its index (the first index
// of each; NaN values are passed over; an empty array or one of NaNs only gives 0 at index -1).
struct MaxMinResult
{
    double maximum = 0;
    int maximumIndex = -1;
    double minimum = 0;
    int minimumIndex = -1;
};
MaxMinResult ArrayMaxMin(const double* values, int count);

// The most intervals a histogram may have.
inline constexpr int32_t MaxHistogramIntervals = 65536;

// An equal-interval histogram: N intervals of width (upper - lower) / N; interval i covers
// [lower + i w, lower + (i + 1) w), the last one also takes the upper limit itself; its X value is
// its centre. Values outside the limits (and NaN) are not counted. No result for limits that are
// not finite or not in ascending order, and for fewer than 1 or more than MaxHistogramIntervals
// intervals.
struct HistogramResult
{
    std::vector<double> counts;
    std::vector<double> x;
};
std::optional<HistogramResult> EqualIntervalHistogram(const double* values, int count, double lower, double upper,
                                                      int32_t intervals);

// The shortest decimal text that converts back to exactly this number ("0", "-20.25", "1e+20").
QString RoundTripText(double value);

class HistogramBaselines : public QWidget
{
    Q_OBJECT
public:
    HistogramBaselines();
    ~HistogramBaselines() override;

    // The dialog's Load: empty boxes, the focus in the Minimum box.
    void Form_Load();

    // Registers the dialog under its name "HistogramBaselines".
    static void Register();

    // ---- Handlers (public for tests)
    void MinBaseText_Commit();
    void MaxBaseText_Commit();
    void NumIntervalsText_Commit();
    void HistogramBaselinesCmd_Click();
    void CloseHistBaselines_Click();

    QLabel* BaselineHistogramSettingsLabel = nullptr;
    QLabel* MinBaseTextLabel = nullptr;
    qc::TextBox* MinBaseText = nullptr;
    QLabel* MaxBaseTextLabel = nullptr;
    qc::TextBox* MaxBaseText = nullptr;
    QLabel* NumIntervalsLabel = nullptr;
    qc::TextBox* NumIntervalsText = nullptr;
    QPushButton* HistogramBaselinesCmd = nullptr;
    QPushButton* CloseHistBaselines = nullptr;

private:
    // A commit of the box: Enter (its KeyPress with 13) and every loss of the focus.
    void ConnectCommit(qc::TextBox* box, void (HistogramBaselines::*commit)());
    // The limit's commit: the number typed, else the default from the current baselines.
    void CommitLimit(qc::TextBox* box, std::optional<double>& value, bool largest);
    // The histogram of the committed values, shown on the view (HistogramBaselinesCmd; without the
    // memory for it: "Not enough memory to compute the baseline histogram (<n> MB).").
    void MakeHistogram();
};
