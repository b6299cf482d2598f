/*
 * value_ holds the committed value, and edited_ marks typed text in the line edit that has not
 * been committed yet. Every change passes through SetValue, which clamps the value, clears
 * edited_, redraws the text and emits only when the value differs. CommitTypedText, run on
 * editingFinished, and stepBy both parse the typed text and hand it to SetValue.
 */
#include "NumEdit.h"

#include "TextBox.h" // SetTextShowingStart
#include "VbText.h"

#include <QLineEdit>
#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace qc {

NumEdit::NumEdit(QWidget* parent)
    : QAbstractSpinBox(parent), min_(std::numeric_limits<double>::lowest()), max_(std::numeric_limits<double>::max())
{
    setKeyboardTracking(false);
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    // textEdited fires only on the operator's typing, not on setText, so ShowValue never sets
    // edited_.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] { edited_ = true; });
    // Emitted on Enter and on every loss of the focus.
    connect(this, &QAbstractSpinBox::editingFinished, this, &NumEdit::CommitTypedText);
    ShowValue();
}

double NumEdit::Bounded(double value) const { return std::clamp(value, min_, max_); }

void NumEdit::SetValue(double value)
{
    // NaN is refused before the clamp, whose comparisons would let it through.
    if (std::isnan(value))
        return;
    value = Bounded(value);
    edited_ = false;
    // An equal value still redraws the text and clears edited_, but emits nothing.
    if (value == value_) {
        ShowValue(); // drops uncommitted typing
        return;
    }
    value_ = value;
    ShowValue();
    emit ValueChanged(value_);
}

void NumEdit::SetMinimum(double minimum)
{
    min_ = minimum;
    // A minimum above the maximum moves the maximum with it: min 10 with max 5 gives max 10, and
    // the value becomes 10.
    max_ = std::max(max_, minimum);
    if (value_ < min_)
        SetValue(min_);
    update();
}

void NumEdit::SetMaximum(double maximum)
{
    max_ = maximum;
    min_ = std::min(min_, maximum);
    if (value_ > max_)
        SetValue(max_);
    update();
}

void NumEdit::SetRange(double minimum, double maximum)
{
    SetRangeKeepValue(minimum, maximum);
    // SetValue(value_) clamps the kept value into the new limits and emits once if it moved.
    if (value_ < min_ || value_ > max_)
        SetValue(value_);
}

void NumEdit::SetRangeKeepValue(double minimum, double maximum)
{
    // The negated test also rejects a NaN limit, which compares false.
    if (!(minimum <= maximum))
        throw std::out_of_range("NumEdit '" + objectName().toStdString() + "': minimum " + std::to_string(minimum) +
                                " above maximum " + std::to_string(maximum));
    min_ = minimum;
    max_ = maximum;
    update();
}

void NumEdit::SetIncrement(double increment) { increment_ = increment; }

void NumEdit::SetFormatString(const QString& pattern)
{
    format_ = pattern;
    // Text the operator is typing is left alone; the new format shows on the next commit.
    if (!edited_)
        ShowValue();
}

QString NumEdit::TextOf(double value) const { return format_.isEmpty() ? CStrNum(value) : Format(value, format_); }

void NumEdit::ShowValue() { SetTextShowingStart(lineEdit(), TextOf(value_)); }

void NumEdit::CommitTypedText()
{
    if (!edited_)
        return;
    double typed = value_;
    if (TryParseDouble(lineEdit()->text(), typed))
        SetValue(typed);
    else
        SetValue(value_); // not a number: the shown value comes back, nothing is raised
}

void NumEdit::stepBy(int steps)
{
    double base = value_;
    // A step starts from the typed number when it parses: typed "7" over a value of 5 with an
    // increment of 1 gives 8 on Up.
    if (edited_)
        TryParseDouble(lineEdit()->text(), base);
    SetValue(base + steps * increment_);
    lineEdit()->selectAll();
}

QAbstractSpinBox::StepEnabled NumEdit::stepEnabled() const
{
    if (isReadOnly())
        return StepNone;
    StepEnabled e = StepNone;
    // The arrows are disabled at a limit, based on the committed value.
    if (value_ < max_)
        e |= StepUpEnabled;
    if (value_ > min_)
        e |= StepDownEnabled;
    return e;
}

QValidator::State NumEdit::validate(QString& input, int&) const
{
    // Any other character makes the input Invalid and is refused; partial text such as "-" or "1e"
    // is Intermediate, so it may stay while typing.
    for (const QChar c : input)
        if (!c.isDigit() && c != u'.' && c != u'-' && c != u'+' && c != u'e' && c != u'E' && c != u' ')
            return QValidator::Invalid;
    double v = 0;
    return TryParseDouble(input, v) ? QValidator::Acceptable : QValidator::Intermediate;
}

// An empty fixup leaves intermediate text as typed until the commit decides.
void NumEdit::fixup(QString&) const { }

} // namespace qc
