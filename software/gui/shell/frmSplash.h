// The splash window frmSplash and the face it shares with the about window frmAbout: the frame
// Frame1 with the product name, a one-line description of the instrument, the version label and
// the logo.
#pragma once
#include <QFrame>
#include <QString>
#include <QWidget>

class QLabel;
class QMouseEvent;
class QKeyEvent;

// "Version <major>.<minor>.<revision>" of the program's version record ("Version 2.3.1").
QString VersionCaption();

// The frame Frame1 with lblProductName, lblCompanyProduct, lblVersion and imgLogo. Raises
// Clicked when the operator clicks on it.
class SplashFace : public QFrame
{
    Q_OBJECT
public:
    explicit SplashFace(QWidget* parent);

    QLabel* Version() const { return lblVersion_; }

signals:
    void Clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QLabel* lblVersion_ = nullptr;
};

// The splash: a top-level window of 9690 x 4530 twips without caption or control box, not shown in
// the task bar. A key pressed on it or a click on its frame closes it.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    frmSplash();

    // Its Load: sets lblVersion.
    void Form_Load();
    QLabel* lblVersion() const { return face_->Version(); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Frame1_Click();

    SplashFace* face_ = nullptr;
};
