// The numeric edit's event rules: ValueChanged on a committed, real change only, by code or by
// the operator; limits that clamp (or, where asked, leave the value alone).
#include <NumEdit.h>

#include "ShownWindow.h"
#include "TestSupport.h"

#include <QLineEdit>
#include <QTest>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

// Records every ValueChanged of an edit.
struct Recorder
{
    explicit Recorder(qc::NumEdit& e)
    {
        // The lambda captures this, so the Recorder must keep one address while the edit can still
        // raise. NumEditTyping does this by holding it in a unique_ptr.
        QObject::connect(&e, &qc::NumEdit::ValueChanged, [this](double v) { values.push_back(v); });
    }
    std::vector<double> values;
};

std::string Shown(qc::NumEdit& e) { return e.findChild<QLineEdit*>()->text().toStdString(); }

// A change made by code to an edit that starts at 5 within 0..10.
struct CodeCase
{
    const char* name;
    std::function<void(qc::NumEdit&)> change;
    double value; // Value afterwards
    std::vector<double> events; // ValueChanged raised, in order
};
// Gives each case its name in gtest failure messages.
void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.name; }

class NumEditCodeChange : public ::testing::TestWithParam<CodeCase>
{ };

TEST_P(NumEditCodeChange, RaisesOnlyOnARealChange)
{
    // Each case starts at 5 within 0..10. The Recorder is connected after that setup, so only the
    // case's own events are counted.
    const CodeCase& c = GetParam();
    qc::NumEdit e;
    e.SetRange(0, 10);
    e.SetValue(5);
    Recorder rec(e);
    c.change(e);
    EXPECT_DOUBLE_EQ(e.Value(), c.value);
    EXPECT_EQ(rec.values, c.events);
    // Whatever the change, the text shown must be TextOf of the final value.
    EXPECT_EQ(Shown(e), e.TextOf(e.Value()).toStdString());
}

// The last argument names each instantiated case after its name field.
INSTANTIATE_TEST_SUITE_P(
    Table, NumEditCodeChange,
    ::testing::Values(
        CodeCase {"SameValue", [](qc::NumEdit& e) { e.SetValue(5); }, 5, {}},
        CodeCase {"NewValue", [](qc::NumEdit& e) { e.SetValue(7); }, 7, {7}},
        CodeCase {"NewValueTwice",
                  [](qc::NumEdit& e) {
                      e.SetValue(7);
                      e.SetValue(7);
                  },
                  7,
                  {7}},
        CodeCase {"AboveMaximumClamps", [](qc::NumEdit& e) { e.SetValue(42); }, 10, {10}},
        CodeCase {"BelowMinimumClamps", [](qc::NumEdit& e) { e.SetValue(-3); }, 0, {0}},
        CodeCase {"AboveMaximumAtMaximum",
                  [](qc::NumEdit& e) {
                      // SetValue(10) raises 10. Then 99 clamps to the same 10, which is no change,
                      // so no second event follows.
                      e.SetValue(10);
                      e.SetValue(99);
                  },
                  10,
                  {10}},
        CodeCase {"NaNIgnored", [](qc::NumEdit& e) { e.SetValue(std::numeric_limits<double>::quiet_NaN()); }, 5, {}},
        CodeCase {"MaximumBelowValueClamps", [](qc::NumEdit& e) { e.SetMaximum(3); }, 3, {3}},
        CodeCase {"MaximumAboveValue", [](qc::NumEdit& e) { e.SetMaximum(6); }, 5, {}},
        CodeCase {"MaximumEqualToValue", [](qc::NumEdit& e) { e.SetMaximum(5); }, 5, {}},
        CodeCase {"MinimumAboveValueClamps", [](qc::NumEdit& e) { e.SetMinimum(8); }, 8, {8}},
        CodeCase {"MinimumBelowValue", [](qc::NumEdit& e) { e.SetMinimum(-8); }, 5, {}},
        CodeCase {"RangeBelowValueClampsOnce", [](qc::NumEdit& e) { e.SetRange(1, 2); }, 2, {2}},
        CodeCase {"RangeKeepValueLeavesValue", [](qc::NumEdit& e) { e.SetRangeKeepValue(0, 3); }, 5, {}},
        CodeCase {"RangeKeepValueThenSetValueClamps",
                  [](qc::NumEdit& e) {
                      // SetRangeKeepValue leaves 5 above the new maximum 3. SetValue(4) then
                      // clamps to 3, a change from 5, so one event of 3 is raised.
                      e.SetRangeKeepValue(0, 3);
                      e.SetValue(4);
                  },
                  3,
                  {3}},
        CodeCase {"StepUp", [](qc::NumEdit& e) { e.stepBy(1); }, 6, {6}},
        CodeCase {"StepDownTwoByIncrement",
                  [](qc::NumEdit& e) {
                      // stepBy counts increments, so stepBy(-2) with an increment of 2 moves by 4:
                      // 5 − 4 = 1.
                      e.SetIncrement(2);
                      e.stepBy(-2);
                  },
                  1,
                  {1}},
        CodeCase {"StepBeyondMaximumStopsThere", [](qc::NumEdit& e) { e.stepBy(9); }, 10, {10}},
        CodeCase {"StepAtMaximumRaisesNothing",
                  [](qc::NumEdit& e) {
                      // Only SetValue raises here; the step from the maximum stays at 10.
                      e.SetValue(10);
                      e.stepBy(1);
                  },
                  10,
                  {10}},
        CodeCase {"StepDownFromAboveKeptMaximum",
                  [](qc::NumEdit& e) {
                      // The kept value 5 is above the maximum 3, so stepping down by one still
                      // ends clamped at 3 and raises once.
                      e.SetRangeKeepValue(0, 3);
                      e.stepBy(-1);
                  },
                  3,
                  {3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NumEdit, LimitsOfANewEditHoldAnyValue)
{
    qc::NumEdit e;
    Recorder rec(e);
    e.SetValue(2147483647.0);
    e.SetValue(-1e300);
    EXPECT_EQ(rec.values, (std::vector<double> {2147483647.0, -1e300}));
}

TEST(NumEdit, MaximumBelowMinimumMovesTheMinimum)
{
    qc::NumEdit e;
    e.SetRange(2, 10);
    e.SetValue(4);
    Recorder rec(e);
    // A maximum of 0 lies below the minimum of 2, so the minimum follows to 0. The value 4 clamps
    // to 0 with a single event.
    e.SetMaximum(0);
    EXPECT_EQ(e.Minimum(), 0);
    EXPECT_EQ(e.Value(), 0);
    EXPECT_EQ(rec.values, (std::vector<double> {0}));
}

TEST(NumEdit, ReversedRangeIsRefused)
{
    qc::NumEdit e;
    e.SetValue(3);
    // Both refused calls must leave the value 3 untouched.
    EXPECT_THROW(e.SetRange(5, 1), std::out_of_range);
    EXPECT_THROW(e.SetRangeKeepValue(5, 1), std::out_of_range);
    EXPECT_EQ(e.Value(), 3);
}

TEST(NumEdit, FormatShowsTheValueWithoutRoundingIt)
{
    qc::NumEdit e;
    // With no format string set, the text carries the value's own digits.
    e.SetValue(0.001);
    EXPECT_EQ(Shown(e), "0.001");
    e.SetFormatString("0.000");
    e.SetValue(1.5);
    EXPECT_EQ(Shown(e), "1.500");
    e.SetFormatString("0");
    e.SetValue(2.7);
    // Format "0" rounds only the shown text; Value still holds 2.7.
    EXPECT_EQ(Shown(e), "3");
    EXPECT_DOUBLE_EQ(e.Value(), 2.7);
}

// Operator typing: nothing until Enter or the loss of the focus.
class NumEditTyping : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The window owns the edit. The range and value are set before the Recorder exists, so
        // setup raises nothing recorded.
        edit = win.Add(new qc::NumEdit);
        edit->SetRange(0, 24);
        edit->SetValue(3);
        rec = std::make_unique<Recorder>(*edit);
        win.ShowActive();
        // ShowActive makes setFocus take effect at once; the assertion stops the test if the focus
        // did not arrive.
        edit->setFocus();
        ASSERT_TRUE(edit->hasFocus());
    }
    void Retype(const QString& text)
    {
        // Selecting everything first makes the typed keys replace the old text instead of adding
        // to it.
        edit->findChild<QLineEdit*>()->selectAll();
        QTest::keyClicks(edit, text);
    }

    ctest::ShownWindow win;
    qc::NumEdit* edit = nullptr;
    std::unique_ptr<Recorder> rec;
};

TEST_F(NumEditTyping, TypingRaisesNothingUntilEnter)
{
    Retype("12");
    EXPECT_TRUE(rec->values.empty());
    EXPECT_EQ(edit->Value(), 3);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(rec->values, (std::vector<double> {12}));
    EXPECT_EQ(edit->Value(), 12);
}

TEST_F(NumEditTyping, FocusLossCommitsTypedText)
{
    Retype("7");
    // Moving the focus to the window's other control commits the typed text the way Enter does.
    win.other->setFocus();
    EXPECT_EQ(rec->values, (std::vector<double> {7}));
}

TEST_F(NumEditTyping, SameValueTypedRaisesNothing)
{
    Retype("3");
    // Committing 3 over a value of 3 is no real change, and neither is the later loss of focus.
    QTest::keyClick(edit, Qt::Key_Return);
    win.other->setFocus();
    EXPECT_TRUE(rec->values.empty());
}

TEST_F(NumEditTyping, FocusLossWithoutTypingRaisesNothingEvenWhenTheFormatRounds)
{
    edit->SetFormatString("0");
    edit->SetValue(2.7); // shows "3"
    rec->values.clear();
    // Nothing was typed, so the focus loss must not parse the rounded "3" back; doing so would
    // turn 2.7 into 3 and raise.
    win.other->setFocus();
    EXPECT_TRUE(rec->values.empty());
    EXPECT_DOUBLE_EQ(edit->Value(), 2.7);
}

TEST_F(NumEditTyping, TypedValueAboveMaximumIsClamped)
{
    Retype("99");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(rec->values, (std::vector<double> {24}));
    EXPECT_EQ(Shown(*edit), "24");
}

TEST_F(NumEditTyping, TextThatIsNoNumberBringsBackTheValue)
{
    // "1.2." is no number, so Enter restores the text of the current value 3 and raises nothing.
    Retype("1.2.");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_TRUE(rec->values.empty());
    EXPECT_EQ(Shown(*edit), "3");
    Retype("abc"); // letters are not even accepted into the box
    EXPECT_EQ(Shown(*edit), "3");
    win.other->setFocus();
    EXPECT_TRUE(rec->values.empty());
    EXPECT_EQ(Shown(*edit), "3");
}

TEST_F(NumEditTyping, UpAndDownKeysStepAndCommitAtOnce)
{
    // Each arrow key commits at once: 3 → 4 → 5 → 4.
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Up);
    QTest::keyClick(edit, Qt::Key_Down);
    EXPECT_EQ(rec->values, (std::vector<double> {4, 5, 4}));
}

TEST_F(NumEditTyping, StepFromTypedTextStartsAtTheTypedNumber)
{
    Retype("10");
    // The step starts from the typed 10, not from the committed 3, which gives 11.
    QTest::keyClick(edit, Qt::Key_Up);
    EXPECT_EQ(rec->values, (std::vector<double> {11}));
}

// A value set by code whose text is longer than the edit shows its start (the remaining run time
// reads "2.99947338", not "9947338"), also when the edit has the focus without typed text; while the
// operator types, the cursor stays at the end; Enter ends the typing. ValueChanged is raised as before.
TEST_F(NumEditTyping, ValueSetByCodeShowsTheStartOfItsTextUnlessTheOperatorIsTyping)
{
    edit->SetRange(0, 100);
    // Fifty pixels is too narrow for the ten-plus-character texts below, so which part of the text
    // is visible can be checked.
    edit->setFixedWidth(50);
    auto* line = edit->findChild<QLineEdit*>();
    const auto showsStart = [&] {
        // grab renders the edit, so the cursor rectangle read next reflects the current layout.
        edit->grab();
        // The start is shown when the cursor is at 0 and lies in the left quarter, i.e. the text
        // is not scrolled.
        return line->cursorPosition() == 0 &&
            line->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < line->width() / 4;
    };
    edit->SetValue(2.99947338); // with the focus, nothing typed
    EXPECT_EQ(Shown(*edit), "2.99947338");
    EXPECT_TRUE(showsStart());
    win.other->setFocus();
    // Setting the same value again raises nothing but must still show the start.
    edit->SetValue(2.99947338); // the same again
    EXPECT_TRUE(showsStart());
    edit->SetValue(12.3456789012);
    EXPECT_TRUE(showsStart());
    EXPECT_EQ(rec->values, (std::vector<double> {2.99947338, 12.3456789012}));

    edit->setFocus();
    Retype("1.23456789012");
    edit->SetValue(98.7654321098); // the program answers while the operator types
    // Both the typed text and the new value are 13 characters long; the cursor stays at the end
    // while the value set by code still raises.
    EXPECT_EQ(line->cursorPosition(), 13);
    EXPECT_FALSE(showsStart());
    // Typed again over 98.7654321098, so the Enter that follows is a real change and raises
    // 1.23456789012.
    Retype("1.23456789012");
    QTest::keyClick(edit, Qt::Key_Return); // committed: the typing is over
    EXPECT_EQ(Shown(*edit), "1.23456789012");
    EXPECT_TRUE(showsStart());
    EXPECT_EQ(rec->values, (std::vector<double> {2.99947338, 12.3456789012, 98.7654321098, 1.23456789012}));
}

TEST_F(NumEditTyping, CodeChangeDropsUncommittedTyping)
{
    Retype("9");
    // SetValue drops the typed 9, so the focus loss after it commits nothing, and only 1 is
    // recorded.
    edit->SetValue(1);
    win.other->setFocus();
    EXPECT_EQ(rec->values, (std::vector<double> {1}));
    EXPECT_EQ(edit->Value(), 1);
}

} // namespace
