// The about window frmAbout: a child window of the main window with the splash's face and the
// button cmdExit "Close" under it; no caption and no control box, so only Close shuts it.
#pragma once
#include <QWidget>

class QLabel;
class QPushButton;
class SplashFace;

class frmAbout : public QWidget
{
    Q_OBJECT
public:
    frmAbout();

    // Its Load: sets lblVersion and takes the window's close command away.
    void Form_Load();
    QLabel* lblVersion() const;

    // Registers the form under its name.
    static void Register();

private:
    void cmdExit_Click();

    SplashFace* face_ = nullptr;
    QPushButton* cmdExit_ = nullptr;
};
