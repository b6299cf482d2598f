// The Save Settings dialog SaveSettingsForm "Save Settings": Save writes the application settings
// file and, once the modules are booted, every module's parameters into the parameter file
// DSPParFile.
//
// Controls: DeskGUIEnvCheckBox (checked and disabled: the settings file is always saved) with
// DeskGUIEnvSettingsFileText (locked, showing SettingsFilePath()); DSPSettingsCheckBox with the
// parameter file box DSPSettingsFileText and its browse image OpenDSPSettingsFile; SaveButton and
// CancelButton.
//
// DSPSettingsCheckBox can be checked only while the modules are booted; checked, the box shows
// DSPParFile on the window background, else it is empty on the button face. Enter in the box or
// the box losing the focus copies its text into DSPParFile only while the check box is checked, so
// an unchecked, empty box never erases the parameter file name.
//
// Save: when the settings file cannot be written (the writer's "Error" box), the dialog stays open
// and no parameter file is saved; when the library's save fails, the box
// "Quilo16SaveDSPParametersToFile failed. Please check the log file" and the dialog stays open;
// otherwise the dialog unloads. Cancel unloads it and writes nothing.
#pragma once
#include <QWidget>

class QLabel;
class QPushButton;

namespace qc {
class CheckBox;
class ImageButton;
class TextBox;
} // namespace qc

class SaveSettingsForm : public QWidget
{
    Q_OBJECT
public:
    SaveSettingsForm();
    ~SaveSettingsForm() override;

    void Form_Load();

    void DSPSettingsCheckBox_Click();
    void DSPSettingsFileText_KeyPress(int& keyAscii);
    void DSPSettingsFileText_LostFocus();
    void OpenDSPSettingsFile_Click();
    void SaveButton_Click();
    void CancelButton_Click();

    static void Register();

    QLabel* DeskGUISettingsLabel = nullptr;
    qc::CheckBox* DeskGUIEnvCheckBox = nullptr;
    qc::TextBox* DeskGUIEnvSettingsFileText = nullptr;
    QLabel* DSPSettingsLabel = nullptr;
    qc::CheckBox* DSPSettingsCheckBox = nullptr;
    qc::TextBox* DSPSettingsFileText = nullptr;
    qc::ImageButton* OpenDSPSettingsFile = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CancelButton = nullptr;

private:
    // DSPParFile = the box's text, while the check box is checked.
    void CommitDSPSettingsFileText();
};
