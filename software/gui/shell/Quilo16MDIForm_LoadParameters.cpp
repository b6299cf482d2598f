// Load Parameters (Click of LoadDSPParameters): a settings file chosen by the operator is loaded
// into every module, which then reads its parameters back; the windows that show them follow.
#include "Quilo16MDIForm.h"

#include "FileNames.h"
#include "FormNames.h"
#include "ParameterReadBack.h"
#include "Quilo16_Declarations.h"
#include "Quilo16_Globals.h"
#include "SaveSettingsForm.h"
#include "ViewServices.h"
#include "dlgConfigFilesDataPaths.h"

#include <Dialogs.h>
#include <Forms.h>
#include <MsgBox.h>
#include <TextBox.h>
#include <VbText.h>

#include <algorithm>
#include <optional>

void Quilo16MDIForm::LoadDSPParameters_Click()
{
    Quilo16_Globals& g = G();
    if (!g.ModulesBooted)
        return;

    qc::FileDialogRequest request;
    request.mode = qc::FileDialogRequest::Mode::Open;
    request.owner = this;
    request.filter = QStringLiteral("Binary Files (*.set)|*.set|All|*.*");
    const QString chosen = qc::ShowFileDialog(request);
    if (chosen.isEmpty())
        return;

    g.DSPParFile = FileNameBytes(chosen);
    if (auto* paths = qc::Forms::FindAs<dlgConfigFilesDataPaths>(formnames::dlgConfigFilesDataPaths))
        paths->DSPParfile->Box()->SetText(chosen);
    if (auto* save = qc::Forms::FindAs<SaveSettingsForm>(formnames::SaveSettingsForm))
        save->DSPSettingsFileText->SetText(chosen);

    if (qd::Quilo16LoadDSPParametersFromFile(g.DSPParFile.c_str()) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16LoadDSPParametersFromFile returned unsuccessfully.") + PleaseCheckLog);
        return;
    }
    // Every module reads its parameters back; the parameter form, when open, its module's channels.
    ParameterReRead reRead;
    reRead.count = std::clamp<int>(g.NumModules, 1, MaxModules);
    reRead.runParameters = ParameterReRead::RunParameters::AfterModuleReads;
    if (const std::optional<double> shown = Views().parameterFormModule.value())
        reRead.channelModule = qc::CInt(*shown).value_or(0);
    ReReadParameters(reRead);
}
