/*
 * Centres a window on its screen, runs the splash, pause and main-window start sequence, and
 * guards the settings file with a lock. Take first picks the file the settings reader would pick,
 * then keeps a QLockFile named after it in lock_ for the object's lifetime. When Take gives up
 * without a lock, lock_ is reset, so Held() is false even where Take returns true.
 */
#include "Quilo16_StartUp.h"

#include "FileNames.h"
#include "Quilo16MDIForm.h"
#include "Quilo16_Settings.h"
#include "frmSplash.h"

#include <MsgBox.h>
#include <Twips.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLockFile>
#include <QPointer>
#include <QScreen>
#include <QThread>

void CenterFormOnScreen(QWidget* form)
{
    if (!form)
        return;
    // A form not yet placed on a screen uses the primary screen; with no screen at all the form is
    // left where it is.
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
    // The screen's own origin is added, so a screen whose left edge is at 1920 gets its window
    // there and not on the first screen.
    form->move(area.left() + qc::TwipsToPixels(left), area.top() + qc::TwipsToPixels(top));
}

Quilo16MDIForm* Main()
{
    // QPointer turns null if the splash is destroyed while events are processed, and the close at
    // the end is then skipped.
    QPointer<frmSplash> splash = new frmSplash();
    splash->show();
    CenterFormOnScreen(splash);
    splash->activateWindow();
    splash->setFocus(Qt::OtherFocusReason);

    // Processing events each millisecond lets the splash paint and see input, so the wait lasts at
    // least 150 ms.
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

SettingsFileLock::SettingsFileLock() = default;
SettingsFileLock::~SettingsFileLock() = default;

bool SettingsFileLock::Held() const { return lock_ && lock_->isLocked(); }

bool SettingsFileLock::Take()
{
    const std::string user = SettingsFilePath();
    // The lock follows the user file when it exists, else the start-up folder's file, else the
    // user path.
    settingsFile_ = SettingsFileFound(user, StartupSettingsFilePath(CurrentFolder())).value_or(user);
    const QString settings = FileNameText(settingsFile_);
    QDir().mkpath(QFileInfo(settings).absolutePath());
    lock_ = std::make_unique<QLockFile>(settings + QStringLiteral(".lock"));
    // With age checks off, tryLock still removes a lock file whose recorded process is gone.
    lock_->setStaleLockTime(0);
    // A holder that ends between the attempt and the reading of its process id lets the next
    // attempt take the lock.
    constexpr int Attempts = 3;
    for (int attempt = 0; attempt < Attempts; ++attempt) {
        if (lock_->tryLock(0))
            return true;
        // Permission or unknown errors mean no lock file can be made; the loop ends without
        // retrying.
        if (lock_->error() != QLockFile::LockFailedError)
            break;
        qint64 pid = 0;
        // A readable process id means a live holder; an unreadable one on the third attempt shows
        // process 0.
        if (lock_->getLockInfo(&pid, nullptr, nullptr) || attempt == Attempts - 1) {
            qc::ErrorBox(QStringLiteral("Quilo16_Desk is already running with the settings file %1 (process %2).")
                             .arg(settings)
                             .arg(pid));
            lock_.reset();
            return false;
        }
    }
    lock_.reset();
    return true;
}
