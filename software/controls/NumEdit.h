// A numeric edit: a Value between Minimum and Maximum, up/down
// buttons (and the Up/Down keys, the wheel) stepping by Increment, and a display format.
//
// ValueChanged(value) is raised on every committed change, by code or by the operator, and only
// when the value really changes. Typing raises nothing: the typed text is committed by Enter or
// by the loss of the focus (text that is no number brings back the shown value; a number outside
// the limits is brought to the nearer limit). A step commits at once.
//
// Setting a Minimum above the value or a Maximum below it brings the value to that limit and
// raises ValueChanged. SetRangeKeepValue changes the limits only: the value stays as it is, even
// outside them, and nothing is raised; the next change is brought within the limits again.
//
// A value shown by code whose text is longer than the edit shows its start, unless the operator is
// typing in it (it has the focus and holds typed text).
//
// A new edit has the value 0, no limits (the whole range of a Double), the increment 1 and the
// general number form ("0", "0.001", "12.5").
#pragma once
#include <QAbstractSpinBox>
#include <QString>

namespace qc {

class NumEdit : public QAbstractSpinBox
{
    Q_OBJECT
public:
    explicit NumEdit(QWidget* parent = nullptr);

    double Value() const { return value_; }
    // Brought within the limits; a NaN is ignored.
    void SetValue(double value);

    double Minimum() const { return min_; }
    double Maximum() const { return max_; }
    // A limit beyond the other one moves the other one with it.
    void SetMinimum(double minimum);
    void SetMaximum(double maximum);
    // Both limits, then the value is brought within them (one ValueChanged at most). Throws
    // std::out_of_range when minimum > maximum.
    void SetRange(double minimum, double maximum);
    // Both limits without touching the value and without an event. Throws std::out_of_range when
    // minimum > maximum.
    void SetRangeKeepValue(double minimum, double maximum);

    double Increment() const { return increment_; }
    void SetIncrement(double increment);

    // The display format: a digit pattern of VbText's Format ("0", "0.000", "0.##"), or the empty
    // text for the general number form. The value itself is kept as set, not rounded to the format.
    void SetFormatString(const QString& pattern);

    // The text the edit shows for a value.
    QString TextOf(double value) const;

    // One step of Increment per step (the buttons, Up/Down keys and the wheel call it), from the
    // typed number when there is one; commits at once.
    void stepBy(int steps) override;

signals:
    void ValueChanged(double value);

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    void CommitTypedText();
    void ShowValue();
    double Bounded(double value) const;

    double value_ = 0.0;
    double min_;
    double max_;
    double increment_ = 1.0;
    QString format_;
    bool edited_ = false;
};

} // namespace qc
