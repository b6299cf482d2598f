// Quilo16_Desk: nothing here but start-up.
#include "program/ProgramForms.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_StartUp.h"

#include <QApplication>

#include <memory>

int main(int, char** argv)
{
    // The program reads no command line: the toolkit sees the program's name only.
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    RegisterProgramForms();
    // Held until the main window is gone: a second program on the same settings file ends here.
    SettingsFileLock settingsLock;
    if (!settingsLock.Take())
        return 1;
    std::unique_ptr<Quilo16MDIForm> mainWindow(Main());
    return app.exec();
}
