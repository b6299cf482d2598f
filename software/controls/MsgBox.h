// The one way the program shows a message box: modal, OK only, title as given.
// Tests replace the presenter to record every box and dismiss it.
#pragma once
#include <QString>
#include <functional>

namespace qc {

using MessageBoxPresenter = std::function<void(const QString& title, const QString& text)>;

// Shows a modal box with an OK button and waits until it is dismissed.
void MsgBox(const QString& text, const QString& title);

// Replaces the presenter; an empty function restores the real modal box.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

} // namespace qc
