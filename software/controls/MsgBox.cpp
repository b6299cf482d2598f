#include "MsgBox.h"

#include <QApplication>
#include <QMessageBox>

namespace qc {
namespace {
MessageBoxPresenter& presenter()
{
    static MessageBoxPresenter p;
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

void SetMessageBoxPresenter(MessageBoxPresenter p) { presenter() = std::move(p); }

} // namespace qc
