// A check box with the form runtime's rule: Click is raised whenever the value changes, by the
// operator or by code, and only when it really changes (setting the value it already has raises
// nothing).
#pragma once
#include <QCheckBox>
#include <QString>

namespace qc {

class CheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit CheckBox(const QString& caption = {}, QWidget* parent = nullptr);

    bool Value() const { return isChecked(); }
    void SetValue(bool checked) { setChecked(checked); }

signals:
    void Click();
};

} // namespace qc
