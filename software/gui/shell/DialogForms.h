// The registration and teardown of the program's forms that are built by their default constructor
// and loaded by their Form_Load (the dialogs and views).
#pragma once
#include <Forms.h>

#include <QString>
#include <utility>

class QWidget;

// Registers a dialog class under its form name: built by its default constructor, loaded by its
// Form_Load.
template <class Form> void RegisterDialogForm(const QString& name)
{
    qc::FormSpec spec;
    spec.create = [] { return new Form; };
    spec.load = [](QWidget* form) { static_cast<Form*>(form)->Form_Load(); };
    qc::Forms::Register(name, std::move(spec));
}

// Disconnects every signal of the form's controls from their handlers: no event of a form being
// destroyed (a box losing the focus) reaches a handler.
void DisconnectFormControls(QWidget* form);
