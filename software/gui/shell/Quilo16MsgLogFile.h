// The message-log viewer Quilo16MsgLogFile ("Quilo-16 Log File Content"): a child window showing
// the instrument library's message log in the multi-line box Quilo16MsgTextBox, with the buttons
// RefreshMsgText "Refresh" (fetches the log again) and CloseLogFileForm "Close" (unloads the
// window). The text changes only on Refresh or when the main window's "Log" fetches it.
#pragma once
#include <QWidget>

class QPushButton;

namespace qc {
class MultiLineTextBox;
}

class Quilo16MsgLogFile : public QWidget
{
    Q_OBJECT
public:
    Quilo16MsgLogFile();

    // Fetches the log into a fresh buffer and shows its text up to the first NUL.
    void ShowLogText();

    void RefreshMsgText_Click();
    void CloseLogFileForm_Click();

    qc::MultiLineTextBox* Quilo16MsgTextBox = nullptr;
    QPushButton* RefreshMsgText = nullptr;
    QPushButton* CloseLogFileForm = nullptr;

    // Registers the form under its name (again after a reset of the registry; a loaded form
    // stays as it is).
    static void Register();
};
