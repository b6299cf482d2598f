/*
 * Disconnects every signal of each descendant object of a form from all receivers.
 */
#include "DialogForms.h"

#include <QObject>
#include <QWidget>

void DisconnectFormControls(QWidget* form)
{
    for (QObject* control : form->findChildren<QObject*>())
        QObject::disconnect(control, nullptr, nullptr, nullptr);
}
