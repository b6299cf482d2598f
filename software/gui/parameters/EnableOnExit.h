// Enables a control again when the scope ends, on every way out of a handler that disabled it
// (nothing when the control is gone by then).
#pragma once
#include <QPointer>
#include <QWidget>

class EnableOnExit
{
public:
    explicit EnableOnExit(QWidget* control) : control_(control) { }
    ~EnableOnExit()
    {
        if (control_)
            control_->setEnabled(true);
    }
    EnableOnExit(const EnableOnExit&) = delete;
    EnableOnExit& operator=(const EnableOnExit&) = delete;

private:
    QPointer<QWidget> control_;
};
