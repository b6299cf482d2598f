// The launchers of the main window's buttons and menu items: each opens its child window through
// the child-window launcher (restore, fixed size in twips, centre while the main window is normal,
// inside the client area, bring to the front); the dialogs are centred on the main window always.
#include "Quilo16MDIForm.h"

#include "FormNames.h"
#include "Quilo16MsgLogFile.h"
#include "SaveSettingsForm.h"

#include <CheckBox.h>
#include <Forms.h>

namespace {

QWidget* Launch(const char* form, int heightTwips, int widthTwips, qc::LaunchOptions options = {})
{
    return qc::LaunchChildForm(QString::fromLatin1(form), heightTwips, widthTwips, options);
}

// The dialogs open centred on the main window, maximised or not.
QWidget* LaunchDialog(const char* form, int heightTwips, int widthTwips)
{
    qc::LaunchOptions options;
    options.dialog = true;
    return Launch(form, heightTwips, widthTwips, options);
}

// The DSP views only hide on their Close, so they are shown first.
void LaunchDSPView(const char* form, int heightTwips, int widthTwips)
{
    qc::LaunchOptions options;
    options.showFirst = true;
    Launch(form, heightTwips, widthTwips, options);
}

} // namespace

void Quilo16MDIForm::SetDAQParameters_Click() { Launch(formnames::DAQParametersSetup, 10965, 10260); }

void Quilo16MDIForm::CopyDSPParameters_Click() { Launch(formnames::CopySettings, 7425, 13590); }

void Quilo16MDIForm::SaveParameters_Click()
{
    if (auto* form = qobject_cast<SaveSettingsForm*>(LaunchDialog(formnames::SaveSettingsForm, 3705, 6960)))
        form->DSPSettingsCheckBox->setFocus(Qt::OtherFocusReason);
}

void Quilo16MDIForm::SelectConfigFiles_Click() { LaunchDialog(formnames::dlgConfigFilesDataPaths, 7185, 8085); }

void Quilo16MDIForm::AcquireADCTraces_Click() { Launch(formnames::AcquireADCTracesForm, 11115, 12135); }

void Quilo16MDIForm::AcquireBaselines_Click() { Launch(formnames::AcquireBaselinesForm, 10620, 11565); }

void Quilo16MDIForm::LaunchMcaView(bool bringToFront)
{
    qc::LaunchOptions options;
    options.bringToFront = bringToFront;
    Launch(formnames::ReadMCAHistogramsForm, 11235, 11565, options);
}

void Quilo16MDIForm::LaunchListModeView() { Launch(formnames::ReadListModeTracesForm, 11070, 14925); }

void Quilo16MDIForm::ShowMCASpectrumButton_Click() { LaunchMcaView(true); }

void Quilo16MDIForm::MCAHistogram_Click() { ShowMCASpectrumButton_Click(); }

void Quilo16MDIForm::ShowListModeTracesButton_Click() { LaunchListModeView(); }

void Quilo16MDIForm::ListModeTraces_Click() { ShowListModeTracesButton_Click(); }

void Quilo16MDIForm::ShowDSPpar_Click() { LaunchDSPView(formnames::showDSPval, 10125, 12200); }

void Quilo16MDIForm::DispDSPMemBlock0_Click() { LaunchDSPView(formnames::showDSPMemBlock[0], 9975, 7935); }

void Quilo16MDIForm::DispDSPMemBlock1_Click() { LaunchDSPView(formnames::showDSPMemBlock[1], 9975, 7935); }

void Quilo16MDIForm::About_Click() { LaunchDialog(formnames::frmAbout, 4680, 9780); }

// The log viewer (the "Log" button).
void Quilo16MDIForm::LoadLogFile_Click()
{
    Quilo16MsgLogFile::Register();
    if (auto* form = qobject_cast<Quilo16MsgLogFile*>(qc::LaunchChildForm(formnames::Quilo16MsgLogFile, 10980, 11310)))
        form->ShowLogText();
}
