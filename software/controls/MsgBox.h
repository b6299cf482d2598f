// The one way the program shows a message box: modal, OK only, title as given (a failure's box is
// titled "Error"); and the one way it asks a Yes/No question. Tests replace the presenters to
// record every box and answer it.
#pragma once
#include <QString>
#include <functional>

namespace qc {

using MessageBoxPresenter = std::function<void(const QString& title, const QString& text)>;

// Shows a modal box with an OK button and waits until it is dismissed.
void MsgBox(const QString& text, const QString& title);

// The box of a failure: MsgBox(text, "Error").
void ErrorBox(const QString& text);

// Replaces the presenter; an empty function restores the real modal box.
void SetMessageBoxPresenter(MessageBoxPresenter presenter);

using QuestionPresenter = std::function<bool(const QString& title, const QString& text)>;

// Asks in a modal box with the buttons Yes and No, No the default (Enter and Esc answer No).
// True for Yes.
bool MsgBoxYesNo(const QString& text, const QString& title);

// Replaces the question presenter; an empty function restores the real modal box.
void SetQuestionPresenter(QuestionPresenter presenter);

} // namespace qc
