/*
 * Builds and runs the Save Settings dialog. The constructor lays out two sections in twips and
 * connects the parameter-file check box, text box, browse image and both buttons to this form's
 * handlers. Form_Load resets the form each time it loads. The check box, the Enter key, focus loss
 * and the browse image all feed the shared global DSPParFile. SaveButton_Click first writes the
 * settings file, then passes DSPParFile to the library.
 */
#include "SaveSettingsForm.h"

#include "ConfigPathBox.h"
#include "DialogForms.h"
#include "FileNames.h"
#include "FormNames.h"
#include "Quilo16_Declarations.h"
#include "Quilo16_Globals.h"
#include "Quilo16_Settings.h"

#include <CheckBox.h>
#include <Dialogs.h>
#include <FormLayout.h>
#include <Forms.h>
#include <ImageButton.h>
#include <MsgBox.h>
#include <TextBox.h>

#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

namespace {

// The background of a text box: the window background (editable look) or the button face.
void SetBoxBackground(qc::TextBox* box, bool windowBackground)
{
    // The palette starts from the box's own, so only the Base role changes. The colour comes from
    // the style's standard palette, not the current one, so repeated calls switch between two
    // fixed colours instead of building on the last setting.
    QPalette palette = box->palette();
    const QPalette standard = box->style()->standardPalette();
    palette.setColor(QPalette::Base,
                     windowBackground ? standard.color(QPalette::Base) : standard.color(QPalette::Button));
    box->setPalette(palette);
}

} // namespace

SaveSettingsForm::SaveSettingsForm()
{
    setObjectName(formnames::SaveSettingsForm);
    setWindowTitle(QStringLiteral("Save Settings"));
    setFont(qc::FormFont(8.25, false));
    // One bold font, reused for both section headings.
    constexpr qc::ControlFont bold {.points = 8.25, .bold = true};

    DeskGUISettingsLabel = qc::AddLabel(this, "DeskGUISettingsLabel", QStringLiteral("Desk_GUI Environment Settings"),
                                        120, 120, 6480, 255, bold);
    DeskGUIEnvCheckBox = new qc::CheckBox(QString(), this);
    DeskGUIEnvCheckBox->setObjectName(QStringLiteral("DeskGUIEnvCheckBox"));
    // Checked and disabled, so the user cannot opt out of saving the settings file;
    // SaveButton_Click writes it with no check of this box.
    DeskGUIEnvCheckBox->SetValue(true);
    DeskGUIEnvCheckBox->setEnabled(false);
    qc::PlaceTwips(DeskGUIEnvCheckBox, 120, 465, 255, 255);
    DeskGUIEnvSettingsFileText = new qc::TextBox(this);
    DeskGUIEnvSettingsFileText->setObjectName(QStringLiteral("DeskGUIEnvSettingsFileText"));
    // Display only; Form_Load fills it with the settings path.
    DeskGUIEnvSettingsFileText->SetLocked(true);
    qc::PlaceTwips(DeskGUIEnvSettingsFileText, 480, 450, 6240, 285);

    DSPSettingsLabel =
        qc::AddLabel(this, "DSPSettingsLabel", QStringLiteral("DSP Settings"), 120, 960, 6480, 255, bold);
    DSPSettingsCheckBox = new qc::CheckBox(QString(), this);
    DSPSettingsCheckBox->setObjectName(QStringLiteral("DSPSettingsCheckBox"));
    qc::PlaceTwips(DSPSettingsCheckBox, 120, 1305, 255, 255);
    DSPSettingsFileText = new qc::TextBox(this);
    DSPSettingsFileText->setObjectName(QStringLiteral("DSPSettingsFileText"));
    // It is 5880 twips wide against 6240 above, which leaves room for the browse image. The box
    // ends at 480 + 5880 = 6360, and the image runs from 6480 to 6720, the settings box's right
    // edge.
    qc::PlaceTwips(DSPSettingsFileText, 480, 1290, 5880, 285);
    OpenDSPSettingsFile = new qc::ImageButton(this);
    OpenDSPSettingsFile->setObjectName(QStringLiteral("OpenDSPSettingsFile"));
    OpenDSPSettingsFile->SetPicture(BrowsePicture());
    OpenDSPSettingsFile->setAutoRaise(true);
    qc::PlaceTwips(OpenDSPSettingsFile, 6480, 1320, 240, 225);

    SaveButton = qc::AddButton(this, "SaveButton", QStringLiteral("Save"), 1200, 1920, 1695, 495);
    CancelButton = qc::AddButton(this, "CancelButton", QStringLiteral("Cancel"), 3960, 1920, 1695, 495);

    using W = SaveSettingsForm;
    // Only the parameter section has handlers; the settings-file controls never change after
    // loading.
    connect(DSPSettingsCheckBox, &qc::CheckBox::Click, this, &W::DSPSettingsCheckBox_Click);
    connect(DSPSettingsFileText, &qc::TextBox::KeyPress, this, &W::DSPSettingsFileText_KeyPress);
    connect(DSPSettingsFileText, &qc::TextBox::LostFocus, this, &W::DSPSettingsFileText_LostFocus);
    connect(OpenDSPSettingsFile, &qc::ImageButton::Click, this, &W::OpenDSPSettingsFile_Click);
    connect(SaveButton, &QPushButton::clicked, this, &W::SaveButton_Click);
    connect(CancelButton, &QPushButton::clicked, this, &W::CancelButton_Click);
}

SaveSettingsForm::~SaveSettingsForm() { DisconnectFormControls(this); }

void SaveSettingsForm::Form_Load()
{
    // The 6960 twips clear the boxes' right edge at 6720, and the 3600 clear the buttons' bottom
    // at 1920 + 495 = 2415.
    qc::SetFormSizeTwips(this, 3600, 6960);
    // Refreshed on every load, so the current settings path is shown each time the dialog opens.
    DeskGUIEnvSettingsFileText->SetText(FileNameText(SettingsFilePath()));
    SetBoxBackground(DeskGUIEnvSettingsFileText, false);
    // The parameter section always opens unchecked and empty. DSPParFile itself is left unchanged,
    // and the user must check the box again before typed text is committed.
    DSPSettingsCheckBox->SetValue(false);
    DSPSettingsFileText->SetText(QString());
    SetBoxBackground(DSPSettingsFileText, false);
}

void SaveSettingsForm::DSPSettingsCheckBox_Click()
{
    // Before boot the box cannot stay checked: the forced reset makes the value read below false.
    if (!G().ModulesBooted)
        DSPSettingsCheckBox->SetValue(false); // raises this Click again, which shows the unchecked box
    const bool checked = DSPSettingsCheckBox->Value();
    SetBoxBackground(DSPSettingsFileText, checked);
    // Checking shows the current DSPParFile. Unchecking only blanks the box and leaves DSPParFile
    // as it was.
    DSPSettingsFileText->SetText(checked ? FileNameText(G().DSPParFile) : QString());
}

void SaveSettingsForm::CommitDSPSettingsFileText()
{
    // The text is copied as typed, with no check that the file exists.
    if (DSPSettingsCheckBox->Value())
        G().DSPParFile = FileNameBytes(DSPSettingsFileText->Text());
}

void SaveSettingsForm::DSPSettingsFileText_KeyPress(int& keyAscii)
{
    // 13 is the carriage return of the Enter key. keyAscii is not modified, so the key itself
    // passes through.
    if (keyAscii == 13)
        CommitDSPSettingsFileText();
}

// Committing on focus loss as well stores text that was typed without pressing Enter, once the
// user moves to another control.
void SaveSettingsForm::DSPSettingsFileText_LostFocus() { CommitDSPSettingsFileText(); }

void SaveSettingsForm::OpenDSPSettingsFile_Click()
{
    // Browsing needs the same two conditions under which the box shows DSPParFile: booted modules
    // and a checked box.
    if (!G().ModulesBooted || !DSPSettingsCheckBox->Value())
        return;
    qc::FileDialogRequest request;
    // Save mode, because the chosen parameter file may not exist yet; Save is what writes it.
    request.mode = qc::FileDialogRequest::Mode::Save;
    request.owner = this;
    request.filter = QStringLiteral("Binary Files (*.set)|*.set|All|*.*");
    const QString chosen = qc::ShowFileDialog(request);
    // An empty result means the dialog was cancelled, so DSPParFile and the box stay as they were.
    if (chosen.isEmpty())
        return;
    // Stored directly; the guard above already ensured the check box is checked.
    G().DSPParFile = FileNameBytes(chosen);
    DSPSettingsFileText->SetText(chosen);
}

void SaveSettingsForm::SaveButton_Click()
{
    // A settings file that could not be written has been reported; nothing more is saved.
    if (!SaveDeskSettingsToFile())
        return;
    // Before boot the library is not called, and Save succeeds with the settings file alone. The
    // check box does not gate this call: with booted modules, the current DSPParFile is written
    // even while the parameter section is unchecked. A negative return counts as failure.
    if (G().ModulesBooted && qd::Quilo16SaveDSPParametersToFile(G().DSPParFile.c_str()) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16SaveDSPParametersToFile failed. Please check the log file"));
        return;
    }
    // Reached only when every write that was attempted succeeded.
    qc::Forms::Unload(this);
}

void SaveSettingsForm::CancelButton_Click() { qc::Forms::Unload(this); }

void SaveSettingsForm::Register() { RegisterDialogForm<SaveSettingsForm>(formnames::SaveSettingsForm); }
