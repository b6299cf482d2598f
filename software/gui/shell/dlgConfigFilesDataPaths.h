// The dialog dlgConfigFilesDataPaths "Configuration Files & Output Data Paths": the DSP parameter
// file (box DSPParfile, image OpenDSPParFile), the list-mode and histogram output folders (boxes
// ListModeDataFilePath and HistogramDataFilePath in the frame OutputDataFiles, images
// OpenListModeDataFilePath and OpenHistogramDataFilePath), and the buttons that open
// dlgFPGAFirmwareFiles and dlgDSPCodeFiles. The boxes edit DSPParFile, ListModeDataPath and
// HistogramDataPath directly; a folder chosen by browsing ends with "/".
//
// Register() registers this form and the two variant dialogs it opens.
#pragma once
#include "ConfigPathBox.h"

#include <QWidget>

class QPushButton;

class dlgConfigFilesDataPaths : public QWidget
{
    Q_OBJECT
public:
    dlgConfigFilesDataPaths();
    ~dlgConfigFilesDataPaths() override;

    // Load: the three boxes show their variables.
    void Form_Load();

    void Command_SetFPGAFirmwareFiles_Click();
    void Command_SetDSPCodeFiles_Click();
    void OpenDSPParFile_Click() { DSPParfile->Browse(); }
    void OpenListModeDataFilePath_Click() { ListModeDataFilePath->Browse(); }
    void OpenHistogramDataFilePath_Click() { HistogramDataFilePath->Browse(); }
    void ReturnfromdlgFilesPaths_Click();

    static void Register();

    PathBox* DSPParfile = nullptr;
    PathBox* ListModeDataFilePath = nullptr;
    PathBox* HistogramDataFilePath = nullptr;

private:
    QPushButton* Command_SetFPGAFirmwareFiles = nullptr;
    QPushButton* Command_SetDSPCodeFiles = nullptr;
    QPushButton* ReturnfromdlgFilesPaths = nullptr;
};
