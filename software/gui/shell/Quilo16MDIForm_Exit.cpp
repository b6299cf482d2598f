// Exit (File/Exit, the only way to end the program): the run in progress ended, every other window
// closed, the booted modules released, then the program ends.
#include "Quilo16MDIForm.h"

#include "ProgramEnd.h"
#include "Quilo16_Declarations.h"
#include "Quilo16_Globals.h"
#include "RunTimer.h"

#include <Forms.h>
#include <MsgBox.h>
#include <VbText.h>

#include <algorithm>
#include <vector>

void Quilo16MDIForm::Exit_Click()
{
    // A run in progress is ended as Stop ends it, its files saved, before the program ends; "No"
    // (the default) goes back to the run. The run's ticks go on while the question is open.
    if (RunInProgress()) {
        if (!qc::MsgBoxYesNo(QStringLiteral("A run is in progress. End it, save its files and exit?"),
                             QStringLiteral("Quilo-16")))
            return;
        StopRun_Click();
    }

    // No tick may run while the windows close and the modules are released.
    DAQRunTimer->SetEnabled(false);

    // Every other window, hidden ones included, by identity (not by caption).
    for (;;) {
        QWidget* other = nullptr;
        for (QWidget* form : qc::Forms::Loaded())
            if (form != this) {
                other = form;
                break;
            }
        if (!other)
            break;
        qc::Forms::Unload(other);
        const std::vector<QWidget*> left = qc::Forms::Loaded();
        if (std::find(left.begin(), left.end(), other) != left.end())
            break; // a form that will not unload must not hold the program open
    }

    // The modules of the last complete boot.
    const Quilo16_Globals& g = G();
    if (g.ModulesBooted) {
        const int booted = std::clamp<int>(g.NumModulesBooted, 0, MaxModules);
        for (int16_t m = 0; m < booted; ++m)
            if (qd::Quilo16ExitSystem(m) < 0)
                qc::ErrorBox(QStringLiteral("Quilo16ExitSystem for module # ") + qc::Digits(m) +
                             QStringLiteral(" returned unsuccessfully"));
    }

    hide();
    EndProgram();
}
