// The baseline histogram: its two computations, and the dialog HistogramBaselines on a booted
// crate (commits of its boxes with their defaults, "Do It!" on the view's single-channel graph,
// values that outlive the dialog, a closed view opened again).
#include "BaselineTestSupport.h"
#include "shell/FormNames.h"

#include "diagnostics/BaselineHistogram.h"

#include <LargeBuffers.h>
#include <ComboBox.h>
#include <TextBox.h>
#include <VbText.h>

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cmath>
#include <limits>
#include <numeric>

namespace {

// Quiet NaN and infinity serve as inputs: both computations must pass over a NaN value, and a
// histogram limit that is not finite must be rejected.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// ---- The computations

struct MaxMinCase
{
    const char* name;
    std::vector<double> values;
    // Initialized in the order maximum, maximum index, minimum, minimum index, so {1, 2, 3}
    // expects {3, 2, 1, 0}.
    MaxMinResult expected;
};

TEST(BaselineMaxMin, GivesTheExtremesAndTheirFirstIndexes)
{
    // When no value counts, as with an empty array or only NaN, both extremes are 0 with index -1.
    // With repeats the first index wins: {7, -2, 7, -2} gives 7 at 0 and -2 at 1.
    const MaxMinCase cases[] = {
        {"one value", {4.5}, {4.5, 0, 4.5, 0}},
        {"ascending", {1, 2, 3}, {3, 2, 1, 0}},
        {"repeats keep the first", {7, -2, 7, -2}, {7, 0, -2, 1}},
        {"all equal", {0, 0, 0}, {0, 0, 0, 0}},
        {"NaN passed over", {NaN, 5, -1, NaN}, {5, 1, -1, 2}},
        {"empty", {}, {0, -1, 0, -1}},
        {"NaN only", {NaN}, {0, -1, 0, -1}},
    };
    for (const MaxMinCase& c : cases) {
        SCOPED_TRACE(c.name);
        const MaxMinResult r = ArrayMaxMin(c.values.data(), static_cast<int>(c.values.size()));
        EXPECT_EQ(r.maximum, c.expected.maximum);
        EXPECT_EQ(r.maximumIndex, c.expected.maximumIndex);
        EXPECT_EQ(r.minimum, c.expected.minimum);
        EXPECT_EQ(r.minimumIndex, c.expected.minimumIndex);
    }
}

// One call of EqualIntervalHistogram: the values, the range from lower to upper cut into intervals
// equal parts, and the expected counts and centres x.
struct HistogramCase
{
    const char* name;
    std::vector<double> values;
    double lower, upper;
    int32_t intervals;
    std::vector<double> counts; // empty: rejected
    std::vector<double> x;
};

TEST(BaselineHistogramComputation, CountsEqualIntervalsAtTheirCentres)
{
    // From 0 to 4 in two intervals each one is 2 wide, so the centres are 1 and 3, and 4 itself,
    // the upper limit, lands in the last one. A call is rejected when lower is not below upper,
    // when the count is outside 1 to MaxHistogramIntervals, when a limit is not finite, or when
    // the width overflows: 1.7e308 minus -1.7e308 is beyond the largest double.
    const HistogramCase cases[] = {
        {"lower edges belong to their interval", {0, 1, 2, 3}, 0, 4, 4, {1, 1, 1, 1}, {0.5, 1.5, 2.5, 3.5}},
        {"upper limit goes into the last interval", {4, 4, 3.999}, 0, 4, 2, {0, 3}, {1, 3}},
        {"outside and NaN not counted", {-0.1, 4.1, NaN, 2, Inf}, 0, 4, 2, {0, 1}, {1, 3}},
        {"one interval takes the whole range", {10, 11, 12}, 10, 12, 1, {3}, {11}},
        {"negative range", {-3, -2.5, -1.1}, -3, -1, 2, {2, 1}, {-2.5, -1.5}},
        {"width that does not divide evenly", {0.1, 0.2, 0.3}, 0, 0.3, 3, {0, 1, 2}, {0.05, 0.15, 0.25}},
        {"minimum equal to maximum", {1}, 1, 1, 4, {}, {}},
        {"minimum above maximum", {1}, 2, 1, 4, {}, {}},
        {"no interval", {1}, 0, 2, 0, {}, {}},
        {"negative intervals", {1}, 0, 2, -3, {}, {}},
        {"too many intervals", {1}, 0, 2, MaxHistogramIntervals + 1, {}, {}},
        {"infinite limit", {1}, 0, Inf, 4, {}, {}},
        {"NaN limit", {1}, NaN, 2, 4, {}, {}},
        {"range beyond a double", {1}, -1.7e308, 1.7e308, 4, {}, {}},
    };
    for (const HistogramCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto h =
            EqualIntervalHistogram(c.values.data(), static_cast<int>(c.values.size()), c.lower, c.upper, c.intervals);
        if (c.counts.empty()) {
            EXPECT_FALSE(h.has_value());
            continue;
        }
        ASSERT_TRUE(h.has_value());
        EXPECT_EQ(h->counts, c.counts);
        // The sizes are checked first so the loop cannot index past x. Centres are compared within
        // 1e-12 because values such as 0.05 come from floating arithmetic.
        ASSERT_EQ(h->x.size(), c.x.size());
        for (size_t i = 0; i < c.x.size(); ++i)
            EXPECT_NEAR(h->x[i], c.x[i], 1e-12) << i;
    }
}

TEST(BaselineHistogramComputation, RoundTripTextGivesBackTheSameNumber)
{
    // The shortest text is expected for each value, and the exponent form writes a sign and two
    // digits, as in 1e+20 and -1.5e-07.
    const std::pair<double, const char*> cases[] = {{0, "0"},     {-20.25, "-20.25"}, {1024, "1024"},
                                                    {0.1, "0.1"}, {1e20, "1e+20"},    {-1.5e-7, "-1.5e-07"}};
    for (const auto& [value, text] : cases)
        EXPECT_EQ(RoundTripText(value), text) << value;
    // Values that need many significant digits are only required to parse back through std::stod
    // to the identical double.
    for (const double value : {8123.456789012345, 1.0 / 3, -2.0 / 7 * 1e5, 123456789.12345679})
        EXPECT_EQ(std::stod(RoundTripText(value).toStdString()), value) << RoundTripText(value).toStdString();
}

TEST(BaselineHistogramComputation, TheLargestIntervalCountStillWorks)
{
    const std::vector<double> values = {0, 0.5, 1};
    // This is the largest count accepted. 0 falls in the first interval and 1, the upper limit,
    // falls in the last, so the three counts add up to 3.
    const auto h = EqualIntervalHistogram(values.data(), 3, 0, 1, MaxHistogramIntervals);
    ASSERT_TRUE(h.has_value());
    EXPECT_EQ(h->counts.size(), static_cast<size_t>(MaxHistogramIntervals));
    EXPECT_EQ(std::accumulate(h->counts.begin(), h->counts.end(), 0.0), 3);
    EXPECT_EQ(h->counts.front(), 1);
    EXPECT_EQ(h->counts.back(), 1);
}

// ---- The dialog on a booted crate

class BaselineHistogramDialogTest : public BaselineViewTest
{
protected:
    // The main window is shown and made active before each test, because the focus checks and key
    // clicks below need an active window to hold the keyboard focus.
    void SetUp() override
    {
        BaselineViewTest::SetUp();
        window->showNormal();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Opens the dialog through the view's button, active, with the focus where its load put it.
    HistogramBaselines& OpenDialog()
    {
        // Clicking the view's button loads the dialog, which is then found by its form name. The
        // run aborts when the dialog is missing, because callers hold the returned reference.
        qtest::Click(View().HistogramBaselinesButton);
        dialog = qc::Forms::FindAs<HistogramBaselines>(formnames::HistogramBaselines);
        if (!dialog) {
            ADD_FAILURE() << "the dialog did not open";
            std::abort();
        }
        // Activating the dialog's MDI subwindow gives its focus widget the keyboard focus. A
        // window that is not a subwindow is left as it is.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(dialog)))
            window->ClientArea->setActiveSubWindow(sub);
        qtest::Pump();
        return *dialog;
    }

    void CloseDialog()
    {
        qtest::Click(dialog->CloseHistBaselines);
        qtest::Pump();
        // The Close button unloads the dialog, so the pointer is dropped.
        dialog = nullptr;
    }

    // Types into the box (which gets the focus), replacing its text.
    static void Retype(qc::TextBox* box, const QString& text)
    {
        // Selecting all and deleting empties the box, so the typed text replaces what was there
        // instead of joining it.
        box->setFocus(Qt::TabFocusReason);
        box->selectAll();
        QTest::keyClick(box, Qt::Key_Delete);
        qtest::Type(box, text);
    }

    // Types the three values, each box left for the next one (the last one is not committed).
    void TypeAll(const QString& minimum, const QString& maximum, const QString& intervals)
    {
        // Moving the focus to the next box commits the one it leaves. Minimum is committed when
        // Maximum is retyped, and Maximum when Number of intervals is.
        Retype(dialog->MinBaseText, minimum);
        Retype(dialog->MaxBaseText, maximum);
        Retype(dialog->NumIntervalsText, intervals);
    }

    // Refresh of the view with the single channel given; returns its baselines.
    std::vector<double> Refresh(int channel = 0)
    {
        // The channel number is set before the Refresh click. Any message box left open fails the
        // test, and the returned vector copies the single-channel buffer.
        View().SglChBaselinesChanNumEdit->SetValue(channel);
        qtest::Click(View().GetBaselines);
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        return Values(Baselines().SglChBaselines);
    }

    // Both dereference the found element, so they need a non-empty vector.
    static double Smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

    HistogramBaselines* dialog = nullptr;
};

TEST_F(BaselineHistogramDialogTest, OpensWithEmptyBoxesAndTheFocusInTheMinimumBox)
{
    HistogramBaselines& d = OpenDialog();
    for (qc::TextBox* box : {d.MinBaseText, d.MaxBaseText, d.NumIntervalsText})
        EXPECT_TRUE(box->Text().isEmpty()) << box->objectName().toStdString();
    EXPECT_TRUE(d.MinBaseText->hasFocus());
    EXPECT_EQ(d.BaselineHistogramSettingsLabel->text(), "Set baselines histogramming parameters below:");
    EXPECT_EQ(d.HistogramBaselinesCmd->text(), "Do It!");
    EXPECT_EQ(d.CloseHistBaselines->text(), "Close");

    // Focus order: Minimum, Maximum, Number of intervals, Do It!, Close.
    std::vector<QString> order;
    // Four Tab presses from Minimum, where the dialog opens, record the focus after each press;
    // the names must follow the dialog's tab order.
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.push_back(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(
        order,
        (std::vector<QString> {"MaxBaseText", "NumIntervalsText", "HistogramBaselinesCmd", "CloseHistBaselines"}));
}

// One committed box: which box gets which text, whether Enter or Tab leaves it, and what the
// buffers and the box must show afterwards.
struct CommitCase
{
    const char* name;
    const char* box;
    QString typed;
    bool byEnter; // else by Tab
    int kind; // 0 minimum, 1 maximum, 2 intervals
    double expected; // NaN: the smallest / largest baseline
    QString shown; // null: the typed text stays; "*": the text of the default limit
    friend void PrintTo(const CommitCase& c, std::ostream* os) { *os << c.name; }
};

class BaselineHistogramCommitTest : public BaselineHistogramDialogTest, public ::testing::WithParamInterface<CommitCase>
{ };

TEST_P(BaselineHistogramCommitTest, StoresTheNumberOrTheDefaultWithoutAMessage)
{
    const CommitCase& c = GetParam();
    // Refreshing channel 3 first gives the buffer whose smallest and largest baselines are the
    // expected limit defaults.
    const std::vector<double> baselines = Refresh(3);
    HistogramBaselines& d = OpenDialog();
    auto* box = qtest::FindAs<qc::TextBox>(QString::fromLatin1(c.box), &d);
    ASSERT_NE(box, nullptr);
    // The point count of the single-channel plot before the commit, used to show that committing
    // draws nothing.
    const int plotted = View().BaselinesGraph->Plots(1).PointCount();

    Retype(box, c.typed);
    BaselineBuffers& b = Baselines();
    // Leaving the Minimum box for another one has committed it; this commit touches only its own.
    const std::optional<double> minimum = b.MinBase;
    QTest::keyClick(box, c.byEnter ? Qt::Key_Return : Qt::Key_Tab);

    // Typing into Number of intervals moved the focus away from Minimum, which committed it.
    // Maximum never had the focus and stays empty.
    if (c.kind == 2) {
        ASSERT_TRUE(b.NumIntervals.has_value());
        EXPECT_EQ(*b.NumIntervals, c.expected);
        EXPECT_EQ(b.MinBase, minimum);
        EXPECT_FALSE(b.MaxBase.has_value());
    } else {
        std::optional<double>& value = c.kind == 0 ? b.MinBase : b.MaxBase;
        ASSERT_TRUE(value.has_value());
        const double expected =
            std::isnan(c.expected) ? (c.kind == 0 ? Smallest(baselines) : Largest(baselines)) : c.expected;
        EXPECT_EQ(*value, expected);
        // Retyping Maximum committed Minimum when the focus left it, and this commit must leave
        // Minimum unchanged. Retyping Minimum never gave Maximum the focus, so Maximum stays
        // unset.
        if (c.kind == 1) {
            EXPECT_EQ(b.MinBase, minimum);
        } else {
            EXPECT_FALSE(b.MaxBase.has_value());
        }
        EXPECT_FALSE(b.NumIntervals.has_value());
        if (c.shown == "*") {
            // The shown text is the stored number to the last digit.
            EXPECT_EQ(box->Text(), RoundTripText(expected));
            // Parsing the shown text must give back exactly the stored limit, so committing the
            // box again changes nothing.
            double shown = NaN;
            EXPECT_TRUE(qc::TryParseDouble(box->Text(), shown));
            EXPECT_EQ(shown, expected);
        }
    }
    // A null expectation means the box keeps the text as typed, spaces included: " 1.5e2 " stays
    // on screen while 150 is stored.
    if (c.shown.isNull()) {
        EXPECT_EQ(box->Text(), c.typed);
    } else if (c.shown != "*") {
        EXPECT_EQ(box->Text(), c.shown);
    }
    // A commit shows no message box, even for text that is not a number.
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(View().BaselinesGraph->Plots(1).PointCount(), plotted); // nothing drawn
}

// The lambda below names each test after its row. Text that does not parse, such as letters, an
// empty box or "3,5", takes the default. An interval count of 2.5 is stored as 2, rounding half to
// even, and 1e12 falls back to 1024.
INSTANTIATE_TEST_SUITE_P(
    Cases, BaselineHistogramCommitTest,
    ::testing::Values(CommitCase {"MinimumNumberByEnter", "MinBaseText", " 1.5e2 ", true, 0, 150, QString()},
                      CommitCase {"MinimumLettersByTab", "MinBaseText", "abc", false, 0, NaN, "*"},
                      CommitCase {"MinimumEmpty", "MinBaseText", "", false, 0, NaN, "*"},
                      CommitCase {"MaximumNegative", "MaxBaseText", "-20.25", false, 1, -20.25, QString()},
                      CommitCase {"MaximumComma", "MaxBaseText", "3,5", true, 1, NaN, "*"},
                      CommitCase {"IntervalsNumber", "NumIntervalsText", "256", true, 2, 256, QString()},
                      CommitCase {"IntervalsEmptyByTab", "NumIntervalsText", "", false, 2, 1024, "1024"},
                      CommitCase {"IntervalsLetters", "NumIntervalsText", "x12", true, 2, 1024, "1024"},
                      CommitCase {"IntervalsFractionHalvesToEven", "NumIntervalsText", "2.5", true, 2, 2, QString()},
                      CommitCase {"IntervalsBeyondALong", "NumIntervalsText", "1e12", false, 2, 1024, "1024"}),
    [](const ::testing::TestParamInfo<CommitCase>& info) { return std::string(info.param.name); });

TEST_F(BaselineHistogramDialogTest, BeforeAnyRefreshBothLimitDefaultsAreZero)
{
    HistogramBaselines& d = OpenDialog();
    // Tab leaves both boxes with nothing typed, which commits them. With no Refresh since SetUp
    // reset the buffers, both defaults are 0 and each box shows "0".
    QTest::keyClick(d.MinBaseText, Qt::Key_Tab);
    QTest::keyClick(d.MaxBaseText, Qt::Key_Tab);
    EXPECT_EQ(Baselines().MinBase, 0.0);
    EXPECT_EQ(Baselines().MaxBase, 0.0);
    EXPECT_EQ(d.MinBaseText->Text(), "0");
    EXPECT_EQ(d.MaxBaseText->Text(), "0");
}

// A histogram there is no memory for: one "Error" box and the graph keeps the baselines; the next
// Do It! draws it.
TEST_F(BaselineHistogramDialogTest, AHistogramWithoutTheMemoryForItShowsOneBoxAndKeepsTheBaselines)
{
    Refresh(5);
    HistogramBaselines& d = OpenDialog();
    // Tabbing out of the empty limit boxes commits their defaults, and Tab then commits the count
    // of 65536.
    for (qc::TextBox* box : {d.MinBaseText, d.MaxBaseText})
        QTest::keyClick(box, Qt::Key_Tab);
    Retype(d.NumIntervalsText, "65536");
    QTest::keyClick(d.NumIntervalsText, Qt::Key_Tab);
    ASSERT_EQ(Baselines().NumIntervals, 65536);
    const qc::GraphPlot& plot = View().BaselinesGraph->Plots(1);

    // Only the next large allocation fails. The first Do It! therefore shows the single error box
    // and leaves the baselines drawn, and the second click, after the boxes are cleared, draws all
    // 65536 points.
    qc::FailNextLargeAllocation();
    qtest::Click(d.HistogramBaselinesCmd);
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"Not enough memory to compute the baseline histogram (1.0 MB)."});
    EXPECT_EQ(plot.PointCount(), BaselineCount);
    qtest::ClearBoxes();
    qtest::Click(d.HistogramBaselinesCmd);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(plot.PointCount(), 65536);
}

TEST_F(BaselineHistogramDialogTest, TabbingThroughEmptyBoxesThenDoItDrawsTheWholeRange)
{
    const std::vector<double> baselines = Refresh(5);
    HistogramBaselines& d = OpenDialog();
    qc::Graph& graph = *View().BaselinesGraph;
    graph.SetTrackMode(qc::TrackPanXY);
    // Before the histogram, X spans the indexes 0 to 3639 of the drawn baselines.
    ASSERT_EQ(XRange(graph), Range(0, 3639));

    for (qc::TextBox* box : {d.MinBaseText, d.MaxBaseText, d.NumIntervalsText})
        QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(Baselines().MinBase, Smallest(baselines));
    EXPECT_EQ(Baselines().MaxBase, Largest(baselines));
    // The empty boxes take their defaults when tabbed: the baselines' smallest and largest values,
    // and 1024 intervals, which the box then shows.
    EXPECT_EQ(Baselines().NumIntervals, 1024);
    EXPECT_EQ(d.NumIntervalsText->Text(), "1024");

    qtest::Click(d.HistogramBaselinesCmd);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    // The same computation runs on the same baselines, so the drawn centres and counts can be
    // compared exactly.
    const auto expected =
        EqualIntervalHistogram(baselines.data(), BaselineCount, Smallest(baselines), Largest(baselines), 1024);
    ASSERT_TRUE(expected.has_value());
    const qc::GraphPlot& plot = graph.Plots(1);
    ASSERT_EQ(plot.PointCount(), 1024);
    // The limits are the extremes, so the smallest value sits on the first lower edge and the
    // largest goes into the last interval; the counts must therefore add up to BaselineCount.
    double total = 0;
    for (int i = 0; i < 1024; ++i) {
        EXPECT_EQ(plot.X(i), expected->x[static_cast<size_t>(i)]) << i;
        EXPECT_EQ(plot.Y(i), expected->counts[static_cast<size_t>(i)]) << i;
        total += plot.Y(i);
    }
    EXPECT_EQ(total, BaselineCount); // every baseline counted once

    // The shown defaults committed again give the same limits: no baseline falls out.
    for (qc::TextBox* box : {d.MinBaseText, d.MaxBaseText, d.NumIntervalsText}) {
        // Enter commits the text each box shows. That text parses back to the same number, so
        // neither the limits nor the drawn counts change.
        box->setFocus(Qt::TabFocusReason);
        QTest::keyClick(box, Qt::Key_Return);
    }
    EXPECT_EQ(Baselines().MinBase, Smallest(baselines));
    EXPECT_EQ(Baselines().MaxBase, Largest(baselines));
    qtest::Click(d.HistogramBaselinesCmd);
    EXPECT_EQ(PlotValues(plot), expected->counts);

    // The histogram where it can be seen: X spans its amplitude range, Y fits the counts, and the
    // captions name what is drawn; the tools stay as they were.
    const Range histogramX(Smallest(baselines), Largest(baselines));
    const double highest = *std::max_element(expected->counts.begin(), expected->counts.end());
    EXPECT_EQ(XRange(graph), histogramX);
    EXPECT_EQ(YRange(graph).second, highest);
    // Axis 1 carries X and axis 2 carries Y here, so the Y axis must stay autoscaled and linear.
    EXPECT_TRUE(graph.Axes(2).AutoScale());
    EXPECT_FALSE(graph.Axes(2).Log());
    EXPECT_EQ(graph.Axes(1).Caption(), "Baseline Amplitude");
    EXPECT_EQ(graph.Axes(2).Caption(), "Counts");
    EXPECT_EQ(graph.TrackMode(), qc::TrackPanXY);
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::HistogramBaselines)); // stays open

    // Autoscale fits the histogram, not the span of the time stamps.
    graph.Axes(1).SetMinMax(0, 3639);
    graph.Axes(2).SetMinMax(0, 1);
    qtest::Click(View().Tools->Autoscale);
    EXPECT_EQ(XRange(graph), histogramX);
    EXPECT_EQ(YRange(graph).second, highest);

    // The next Refresh draws the baselines again over the index span, with their own captions.
    const std::vector<double> next = Refresh(5);
    ExpectDrawnAgainstIndex(graph.Plots(1), next);
    EXPECT_EQ(XRange(graph), Range(0, 3639));
    EXPECT_EQ(YRange(graph).second, Largest(next));
    EXPECT_EQ(graph.Axes(1).Caption(), "Time (ms)");
    EXPECT_EQ(graph.Axes(2).Caption(), "Baseline Amplitude");
    // And Autoscale is the baselines' again: 0 to the last time stamp.
    qtest::Click(View().Tools->Autoscale);
    EXPECT_EQ(XRange(graph), Range(0, Baselines().BaselineTimeStamps[3639]));
}

TEST_F(BaselineHistogramDialogTest, NumbersTypedAndDoItClickedWithoutEnterAreCommittedFirst)
{
    const std::vector<double> baselines = Refresh(1);
    // These whole numbers lie at least 1 outside the extremes, so every baseline falls inside the
    // typed range.
    const double low = std::floor(Smallest(baselines)) - 1;
    const double high = std::ceil(Largest(baselines)) + 1;
    HistogramBaselines& d = OpenDialog();
    TypeAll(qc::Digits(static_cast<int64_t>(low)), qc::Digits(static_cast<int64_t>(high)), QStringLiteral("16"));
    // The interval box still has the focus when Do It! is clicked, and the click must commit the
    // 16 it holds before drawing.
    qtest::Click(d.HistogramBaselinesCmd);

    EXPECT_EQ(Baselines().NumIntervals, 16);
    const qc::GraphPlot& plot = View().BaselinesGraph->Plots(1);
    ASSERT_EQ(plot.PointCount(), 16);
    // The first centre lies half a width above low. With 16 intervals the width is (high - low) /
    // 16, so the centre is low + (high - low) / 32; for low -1 and high 31 that is 0.
    EXPECT_NEAR(plot.X(0), low + (high - low) / 32, 1e-9);
    double total = 0;
    for (int i = 0; i < 16; ++i)
        total += plot.Y(i);
    EXPECT_EQ(total, BaselineCount);
}

TEST_F(BaselineHistogramDialogTest, DoItRightAfterOpeningCommitsTheMinimumOnlyAndDrawsNothing)
{
    const std::vector<double> baselines = Refresh(2);
    HistogramBaselines& d = OpenDialog();
    // Do It! commits only the Minimum box, which has the focus. With Maximum and the count unset,
    // nothing is drawn and no message appears.
    ASSERT_TRUE(d.MinBaseText->hasFocus());
    qtest::Click(d.HistogramBaselinesCmd);
    EXPECT_EQ(Baselines().MinBase, Smallest(baselines));
    EXPECT_FALSE(Baselines().MaxBase.has_value());
    EXPECT_FALSE(Baselines().NumIntervals.has_value());
    EXPECT_EQ(View().BaselinesGraph->Plots(1).PointCount(), BaselineCount); // still the baselines
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(BaselineHistogramDialogTest, RejectedLimitsOrIntervalsEndDoItSilently)
{
    struct Case
    {
        const char* minimum;
        const char* maximum;
        const char* intervals;
    };
    // Every row must be rejected: equal limits, limits in the wrong order, zero or negative
    // intervals, and counts above the largest accepted one.
    const Case cases[] = {{"10", "10", "8"}, {"10", "5", "8"},     {"0", "10", "0"},
                          {"0", "10", "-4"}, {"0", "10", "65537"}, {"0", "10", "2000000"}};
    const std::vector<double> baselines = Refresh(0);
    HistogramBaselines& d = OpenDialog();
    // All rows run on one dialog, each retyping the three boxes over the previous row's values,
    // and the graph must keep the channel 0 baselines throughout.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.minimum) + " " + c.maximum + " " + c.intervals);
        TypeAll(QString::fromLatin1(c.minimum), QString::fromLatin1(c.maximum), QString::fromLatin1(c.intervals));
        qtest::Click(d.HistogramBaselinesCmd);
        EXPECT_EQ(PlotValues(View().BaselinesGraph->Plots(1)), baselines);
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }
}

TEST_F(BaselineHistogramDialogTest, ValuesOutliveTheDialogAndTheReopenedOneStartsEmpty)
{
    const std::vector<double> baselines = Refresh(0);
    HistogramBaselines& d = OpenDialog();
    // Enter commits the count of 4 typed last; the limits were already committed when the focus
    // moved on.
    TypeAll(QStringLiteral("-1e9"), QStringLiteral("1e9"), QStringLiteral("4"));
    QTest::keyClick(d.NumIntervalsText, Qt::Key_Return);
    CloseDialog();
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::HistogramBaselines));
    EXPECT_EQ(Baselines().MaxBase, 1e9);

    HistogramBaselines& again = OpenDialog();
    for (qc::TextBox* box : {again.MinBaseText, again.MaxBaseText, again.NumIntervalsText})
        EXPECT_TRUE(box->Text().isEmpty()) << box->objectName().toStdString();
    // Do It! commits the empty Minimum box first (its default), then uses the earlier values.
    qtest::Click(again.HistogramBaselinesCmd);
    EXPECT_EQ(Baselines().MinBase, Smallest(baselines));
    EXPECT_EQ(again.MinBaseText->Text(), RoundTripText(Smallest(baselines)));
    const auto expected = EqualIntervalHistogram(baselines.data(), BaselineCount, Smallest(baselines), 1e9, 4);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(PlotValues(View().BaselinesGraph->Plots(1)), expected->counts);
    // With an upper limit of 1e9 and 4 intervals, the whole channel must fall into the first
    // interval.
    EXPECT_EQ(expected->counts[0], BaselineCount);
}

TEST_F(BaselineHistogramDialogTest, DoItWhileTheViewIsClosedOpensItAgainAndDrawsThere)
{
    const std::vector<double> baselines = Refresh(0);
    HistogramBaselines& d = OpenDialog();
    TypeAll(QStringLiteral("0"), QStringLiteral("100000"), QStringLiteral("10"));
    QTest::keyClick(d.NumIntervalsText, Qt::Key_Return);

    // Closing the view unloads it. The journal is then cleared so that any library read made by
    // reopening the view would show up.
    qtest::Click(View().CloseAcquireBaselinesForm);
    qtest::Pump();
    ASSERT_FALSE(qc::Forms::IsLoaded(formnames::AcquireBaselinesForm));
    psim::ClearJournal();

    // The handler is called directly, with 0, 100000 and 10 intervals stored, and must reload the
    // view and draw the histogram there.
    d.HistogramBaselinesCmd_Click();
    auto* reopened = qc::Forms::FindAs<AcquireBaselinesForm>(formnames::AcquireBaselinesForm);
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(psim::Journal().empty()); // its load reads nothing
    // The reloaded view starts at zoom entry 0, and the first channel graph spans the indexes 0 to
    // 3639.
    EXPECT_EQ(reopened->Tools->ZoomCombo->ListIndex(), 0);
    EXPECT_EQ(XRange(*reopened->Channels->graphs[0]), Range(0, 3639));
    const auto expected = EqualIntervalHistogram(baselines.data(), BaselineCount, 0, 100000, 10);
    ASSERT_TRUE(expected.has_value());
    EXPECT_EQ(PlotValues(reopened->BaselinesGraph->Plots(1)), expected->counts);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(BaselineHistogramDialogTest, DoItWithoutValuesOpensNoClosedView)
{
    HistogramBaselines& d = OpenDialog();
    qtest::Click(View().CloseAcquireBaselinesForm);
    qtest::Pump();
    // No values were committed after SetUp reset the buffers, so calling the handler must leave
    // the view unloaded.
    d.HistogramBaselinesCmd_Click();
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::AcquireBaselinesForm));
}

} // namespace
