/*
 * Computes and shows the baseline histogram through two plain computations, the dialog that
 * collects its limits and interval count, and the hand-off to the view. Each box commits on Enter
 * or focus loss into the program-wide MinBase, MaxBase or NumIntervals. When the text is not a
 * number, the box falls back to a default taken from SglChBaselines, or to 1024 intervals. Do It!
 * reads those committed values, not the boxes, runs EqualIntervalHistogram inside WithMemory, and
 * passes the X values, counts and limits to AcquireBaselinesForm::ShowHistogram. Because the
 * values live in Baselines(), a reopened dialog shows empty boxes but still uses the last
 * committed values.
 */
#include "BaselineHistogram.h"

#include "AcquireBaselinesForm.h"
#include "BaselineBuffers.h"

#include "shell/DialogForms.h"
#include "shell/FormNames.h"

#include <FormLayout.h>
#include <Forms.h>
#include <LargeBuffers.h>
#include <TextBox.h>
#include <Twips.h>
#include <VbText.h>

#include <QLabel>
#include <QPushButton>

#include <array>
#include <charconv>
#include <cmath>

namespace {

constexpr int DefaultIntervals = 1024;
// Every caption, box and button in 8.25 pt, a label's caption narrowed to fit it.
constexpr qc::ControlFont Regular {.points = 8.25};
constexpr qc::ControlFont FittedLabel {.points = 8.25, .fitted = true};

// Every box has left 2040, width 1815 and height 375 twips; only the top differs, 60 twips above
// its label's top (720 against 780 for Minimum).
qc::TextBox* AddBox(QWidget* parent, const char* name, int top)
{
    auto* box = qc::Named(new qc::TextBox(parent), name);
    box->setFont(qc::FormFont(8.25, false));
    qc::PlaceTwips(box, 2040, top, 1815, 375);
    return box;
}

} // namespace

QString RoundTripText(double value)
{
    std::array<char, 32> text {};
    // std::to_chars with no format writes the shortest text that reads back to the same double,
    // and 32 characters hold any such text. It writes no terminating null, so the length comes
    // from result.ptr.
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return QString::fromLatin1(text.data(), static_cast<int>(result.ptr - text.data()));
}

// ---- The computations

MaxMinResult ArrayMaxMin(const double* values, int count)
{
    MaxMinResult r;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (std::isnan(v))
            continue;
        // An index of -1 marks that no value has been seen yet, so the first non-NaN value sets
        // both extremes. Strict comparisons keep the first index on ties: {3, NaN, 5, 5, 1} gives
        // maximum 5 at index 2 and minimum 1 at index 4.
        if (r.maximumIndex < 0 || v > r.maximum) {
            r.maximum = v;
            r.maximumIndex = i;
        }
        if (r.minimumIndex < 0 || v < r.minimum) {
            r.minimum = v;
            r.minimumIndex = i;
        }
    }
    return r;
}

std::optional<HistogramResult> EqualIntervalHistogram(const double* values, int count, double lower, double upper,
                                                      int32_t intervals)
{
    // !(lower < upper) also rejects equal limits, such as the defaults of 0 and 0 that both limits
    // get from all-zero baselines before any Refresh.
    if (!std::isfinite(lower) || !std::isfinite(upper) || !(lower < upper) || intervals < 1 ||
        intervals > MaxHistogramIntervals)
        return std::nullopt;
    const double width = (upper - lower) / intervals;
    // A width that overflows to infinity is rejected here too, for example with limits of -1e308
    // and 1e308, whose difference is infinite.
    if (!std::isfinite(width) || width <= 0)
        return std::nullopt;

    const qc::LargeAllocation large(2 * static_cast<size_t>(intervals) * sizeof(double));
    HistogramResult h;
    h.counts.assign(static_cast<size_t>(intervals), 0.0);
    h.x.resize(static_cast<size_t>(intervals));
    for (int32_t i = 0; i < intervals; ++i)
        h.x[static_cast<size_t>(i)] = lower + (i + 0.5) * width;
    for (int i = 0; i < count; ++i) {
        const double v = values[i];
        if (!(v >= lower && v <= upper))
            continue;
        // The upper limit itself, and a value that rounding puts past the last interval, go into
        // the last one.
        const double at = std::floor((v - lower) / width);
        // In the same example, 2.5 gives floor(1) = 1, and 10 gives 4, which is clamped to 3.
        const auto index = static_cast<int32_t>(std::min<double>(at, intervals - 1));
        h.counts[static_cast<size_t>(index)] += 1;
    }
    return h;
}

// ---- The dialog

HistogramBaselines::HistogramBaselines()
{
    setObjectName(formnames::HistogramBaselines);
    setWindowTitle(QStringLiteral("Histogramming Baselines"));

    BaselineHistogramSettingsLabel =
        qc::AddLabel(this, "BaselineHistogramSettingsLabel", "Set baselines histogramming parameters below:", 120, 240,
                     5175, 375, FittedLabel);
    BaselineHistogramSettingsLabel->setFont(qc::FormFont(8.25, true));
    MinBaseTextLabel = qc::AddLabel(this, "MinBaseTextLabel", "Minimum", 1080, 780, 900, 375, FittedLabel);
    MinBaseText = AddBox(this, "MinBaseText", 720);
    MaxBaseTextLabel = qc::AddLabel(this, "MaxBaseTextLabel", "Maximum", 1080, 1260, 900, 375, FittedLabel);
    MaxBaseText = AddBox(this, "MaxBaseText", 1200);
    NumIntervalsLabel =
        qc::AddLabel(this, "NumIntervalsLabel", "Number of intervals", 240, 1740, 1740, 375, FittedLabel);
    NumIntervalsText = AddBox(this, "NumIntervalsText", 1680);
    HistogramBaselinesCmd = qc::AddButton(this, "HistogramBaselinesCmd", "Do It!", 1560, 2400, 1575, 495, Regular);
    CloseHistBaselines = qc::AddButton(this, "CloseHistBaselines", "Close", 4200, 2400, 975, 495, Regular);

    // The tab order runs Minimum, Maximum, intervals, Do It!, Close, so tabbing out of each box
    // commits it through its LostFocus.
    setTabOrder(MinBaseText, MaxBaseText);
    setTabOrder(MaxBaseText, NumIntervalsText);
    setTabOrder(NumIntervalsText, HistogramBaselinesCmd);
    setTabOrder(HistogramBaselinesCmd, CloseHistBaselines);

    ConnectCommit(MinBaseText, &HistogramBaselines::MinBaseText_Commit);
    ConnectCommit(MaxBaseText, &HistogramBaselines::MaxBaseText_Commit);
    ConnectCommit(NumIntervalsText, &HistogramBaselines::NumIntervalsText_Commit);
    connect(HistogramBaselinesCmd, &QPushButton::clicked, this, &HistogramBaselines::HistogramBaselinesCmd_Click);
    connect(CloseHistBaselines, &QPushButton::clicked, this, &HistogramBaselines::CloseHistBaselines_Click);

    resize(qc::TwipsToPixels(5490), qc::TwipsToPixels(3600));
}

// No focus loss of a dialog being destroyed commits anything.
HistogramBaselines::~HistogramBaselines() { DisconnectFormControls(this); }

void HistogramBaselines::Register() { RegisterDialogForm<HistogramBaselines>(formnames::HistogramBaselines); }

void HistogramBaselines::Form_Load()
{
    // Only the boxes are emptied; the committed values in Baselines() stay, so Do It! right after
    // opening still uses the last ones.
    MinBaseText->SetText(QString());
    MaxBaseText->SetText(QString());
    NumIntervalsText->SetText(QString());
    MinBaseText->setFocus(Qt::OtherFocusReason);
}

void HistogramBaselines::ConnectCommit(qc::TextBox* box, void (HistogramBaselines::*commit)())
{
    // KeyPress passes the key code by reference; 13 is Enter, and the handler leaves the key
    // unchanged.
    connect(box, &qc::TextBox::KeyPress, this, [this, commit](int& keyAscii) {
        if (keyAscii == 13)
            (this->*commit)();
    });
    // One edit can commit twice, on Enter and then on focus loss. A shown default is written as
    // round-trip text, so committing it again gives the same value.
    connect(box, &qc::TextBox::LostFocus, this, commit);
}

void HistogramBaselines::CommitLimit(qc::TextBox* box, std::optional<double>& value, bool largest)
{
    double typed = 0;
    if (qc::TryParseDouble(box->Text(), typed)) {
        value = typed;
        return;
    }
    // The default always comes from the single-channel buffer; if every baseline there is NaN, the
    // default is 0.
    const BaselineArray& baselines = Baselines().SglChBaselines;
    const MaxMinResult r = ArrayMaxMin(baselines.data(), BaselineCount);
    value = largest ? r.maximum : r.minimum;
    // Every digit the value needs: committed again, the text gives the same limit, so the extreme
    // baseline stays inside the histogram.
    box->SetText(RoundTripText(*value));
}

void HistogramBaselines::MinBaseText_Commit() { CommitLimit(MinBaseText, Baselines().MinBase, false); }

void HistogramBaselines::MaxBaseText_Commit() { CommitLimit(MaxBaseText, Baselines().MaxBase, true); }

void HistogramBaselines::NumIntervalsText_Commit()
{
    std::optional<int32_t>& value = Baselines().NumIntervals;
    // Any text qc::CLng accepts is committed as it is, even 0 or 70000, which
    // EqualIntervalHistogram later refuses.
    if (const std::optional<int32_t> typed = qc::CLng(NumIntervalsText->Text())) {
        value = typed;
        return;
    }
    value = DefaultIntervals;
    NumIntervalsText->SetText(qc::Digits(DefaultIntervals));
}

void HistogramBaselines::HistogramBaselinesCmd_Click()
{
    qc::WithMemory(QStringLiteral("compute the baseline histogram"), [this] { MakeHistogram(); });
}

void HistogramBaselines::MakeHistogram()
{
    const BaselineBuffers& b = Baselines();
    if (!b.MinBase || !b.MaxBase || !b.NumIntervals)
        return;
    const std::optional<HistogramResult> h =
        EqualIntervalHistogram(b.SglChBaselines.data(), BaselineCount, *b.MinBase, *b.MaxBase, *b.NumIntervals);
    if (!h)
        return;
    // The view is touched whether it is open or not: a closed one is loaded again.
    auto* view = qc::Forms::LoadAs<AcquireBaselinesForm>(formnames::AcquireBaselinesForm);
    if (!view)
        return;
    // The committed limits go along, so the view's X axis spans exactly the histogram's range.
    view->ShowHistogram(h->x, h->counts, *b.MinBase, *b.MaxBase);
}

void HistogramBaselines::CloseHistBaselines_Click() { qc::Forms::Unload(this); }
