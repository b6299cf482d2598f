#include "CheckBox.h"

namespace qc {

CheckBox::CheckBox(const QString& caption, QWidget* parent) : QCheckBox(caption, parent)
{
    // toggled, not clicked: a change by code counts, a click that changes nothing cannot happen.
    connect(this, &QCheckBox::toggled, this, [this] { emit Click(); });
}

} // namespace qc
