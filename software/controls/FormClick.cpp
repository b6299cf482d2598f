/*
 * Raises Click when a left press on the form's bare background is followed by a left release on
 * the background inside the form; the press sets a flag and every release clears it.
 */
#include "FormClick.h"

#include <QMouseEvent>
#include <QWidget>

namespace qc {

FormClick::FormClick(QWidget* form) : QObject(form), form_(form) { form->installEventFilter(this); }

bool FormClick::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != form_)
        return false;
    if (event->type() == QEvent::MouseButtonPress) {
        auto* e = static_cast<QMouseEvent*>(event);
        // Any press of any button overwrites the flag, so a right press after a left one cancels
        // the click.
        pressedOnBackground_ = e->button() == Qt::LeftButton && !form_->childAt(e->position().toPoint());
    } else if (event->type() == QEvent::MouseButtonRelease) {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint at = e->position().toPoint();
        const bool click =
            pressedOnBackground_ && e->button() == Qt::LeftButton && !form_->childAt(at) && form_->rect().contains(at);
        pressedOnBackground_ = false;
        if (click)
            emit Click();
    }
    return false;
}

} // namespace qc
