// The Click of a form: a left-button press and release both on the form's own background, not on
// one of its controls (a press a control lets through to the form still falls on that control).
#pragma once
#include <QObject>

class QWidget;

namespace qc {

class FormClick : public QObject
{
    Q_OBJECT
public:
    // Watches the form's mouse events; owned by the form.
    explicit FormClick(QWidget* form);

signals:
    void Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* form_;
    bool pressedOnBackground_ = false;
};

} // namespace qc
