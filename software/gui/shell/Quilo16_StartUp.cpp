#include "Quilo16_StartUp.h"

#include "Quilo16MDIForm.h"
#include "frmSplash.h"

#include <Twips.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QThread>

#include <cmath>

void CenterFormOnScreen(QWidget* form)
{
    if (!form)
        return;
    const QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect area = screen->geometry();
    const QRect outer = form->frameGeometry();
    const float screenW = static_cast<float>(qc::PixelsToTwips(area.width()));
    const float screenH = static_cast<float>(qc::PixelsToTwips(area.height()));
    const float formW = static_cast<float>(qc::PixelsToTwips(outer.width()));
    const float formH = static_cast<float>(qc::PixelsToTwips(outer.height()));
    const float left = (screenW - formW) / 2.0f;
    const float top = (screenH - formH) / 2.0f;
    form->move(area.left() + qc::TwipsToPixels(left), area.top() + qc::TwipsToPixels(top));
}

Quilo16MDIForm* Main()
{
    QPointer<frmSplash> splash = new frmSplash();
    splash->show();
    CenterFormOnScreen(splash);
    splash->activateWindow();
    splash->setFocus(Qt::OtherFocusReason);

    for (int i = 0; i < 150; ++i) {
        QThread::msleep(1);
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }

    auto* mainWindow = new Quilo16MDIForm();
    mainWindow->ShowAtStart();

    if (splash)
        splash->close();
    return mainWindow;
}
