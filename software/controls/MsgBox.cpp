/*
 * Each call first checks a function-local static presenter; when one is set, the title and text go
 * to it, and no QMessageBox is built. Otherwise a modal box parented to the active window is run
 * with exec().
 */
#include "MsgBox.h"

#include <QApplication>
#include <QMessageBox>

namespace qc {
namespace {
// Function-local statics are built on first use, so a presenter can be set before any box is
// shown.
MessageBoxPresenter& presenter()
{
    static MessageBoxPresenter p;
    return p;
}

QuestionPresenter& questionPresenter()
{
    static QuestionPresenter p;
    return p;
}
} // namespace

void MsgBox(const QString& text, const QString& title)
{
    if (presenter()) {
        presenter()(title, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void ErrorBox(const QString& text) { MsgBox(text, QStringLiteral("Error")); }

void SetMessageBoxPresenter(MessageBoxPresenter p) { presenter() = std::move(p); }

bool MsgBoxYesNo(const QString& text, const QString& title)
{
    if (questionPresenter())
        return questionPresenter()(title, text);
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // No is both the default and the escape button, so Enter and Esc answer false.
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void SetQuestionPresenter(QuestionPresenter p) { questionPresenter() = std::move(p); }

} // namespace qc
