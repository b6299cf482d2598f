/*
 * Registers the program's forms, dialogs and views by name in one fixed sequence. A later
 * registration under an existing name replaces the earlier one, so for any name the last call here
 * wins.
 */
#include "ProgramForms.h"

#include "diagnostics/DiagnosticsServices.h"
#include "dsp/DspServices.h"
#include "parameters/ParameterServices.h"
#include "results/ResultServices.h"
#include "shell/SaveSettingsForm.h"
#include "shell/StatusPics.h"
#include "shell/dlgConfigFilesDataPaths.h"
#include "shell/frmAbout.h"

void RegisterProgramForms()
{
    StatusPics::Register();
    frmAbout::Register();
    dlgConfigFilesDataPaths::Register();
    SaveSettingsForm::Register();
    RegisterParameterForms();
    RegisterAcquireADCTracesForm();
    RegisterAcquireBaselinesForm();
    RegisterReadMCAHistogramsForm();
    RegisterReadListModeTracesForm();
    RegisterDspViews();
}
