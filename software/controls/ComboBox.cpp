#include "ComboBox.h"

#include <QSignalBlocker>
#include <stdexcept>
#include <string>

namespace qc {

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::currentIndexChanged, this, [this] { emit Click(); });
}

void ComboBox::CheckIndex(int i, int lowest, const char* what) const
{
    if (i < lowest || i >= count())
        throw std::out_of_range("ComboBox '" + objectName().toStdString() + "' " + what + ": index " +
                                std::to_string(i) + " outside " + std::to_string(lowest) + ".." +
                                std::to_string(count() - 1));
}

void ComboBox::AddItem(const QString& text)
{
    // An empty list selects its first new item by itself; the list keeps its selection instead.
    const QSignalBlocker quiet(this);
    const int kept = currentIndex();
    addItem(text);
    setCurrentIndex(kept);
}

void ComboBox::Clear()
{
    const QSignalBlocker quiet(this);
    clear();
}

QString ComboBox::List(int i) const
{
    CheckIndex(i, 0, "List");
    return itemText(i);
}

void ComboBox::SetListIndex(int i)
{
    CheckIndex(i, -1, "ListIndex");
    setCurrentIndex(i); // raises Click through currentIndexChanged when the index changes
}

QString ComboBox::Text() const { return currentIndex() >= 0 ? currentText() : placeholderText(); }

} // namespace qc
