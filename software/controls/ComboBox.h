// A drop-down list.
//
// Click is raised whenever ListIndex changes, by the operator or by code, and only when it really
// changes. Filling (AddItem) and clearing (Clear) raise nothing and select nothing: a new list
// has ListIndex -1, and Clear leaves -1 without an event. Text is the selected item's text, or,
// while nothing is selected, the text given by SetText (for example "Select run type").
// Indexes out of range throw std::out_of_range.
#pragma once
#include <QComboBox>
#include <QString>

namespace qc {

class ComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBox(QWidget* parent = nullptr);

    void AddItem(const QString& text);
    void Clear();
    int ListCount() const { return count(); }
    // The text of item i, 0 <= i < ListCount.
    QString List(int i) const;

    // The selected item, -1 when none.
    int ListIndex() const { return currentIndex(); }
    // -1 <= i < ListCount.
    void SetListIndex(int i);

    QString Text() const;
    // The text shown while no item is selected.
    void SetText(const QString& text) { setPlaceholderText(text); }

signals:
    void Click();

private:
    void CheckIndex(int i, int lowest, const char* what) const;
};

} // namespace qc
