/*
 * Builds and runs the Configuration Files & Output Data Paths dialog. It holds a parameter-file
 * box and two output-folder boxes, plus two buttons that launch the per-variant firmware and code
 * dialogs. Each box is a PathBox bound by a lambda to a global string. Form_Load copies the three
 * globals into their boxes, and the boxes' browse images forward to PathBox::Browse. Register also
 * registers both child dialogs, so registering this form registers the launch buttons' targets by
 * name too.
 */
#include "dlgConfigFilesDataPaths.h"

#include "DialogForms.h"
#include "FormNames.h"
#include "Quilo16_Globals.h"
#include "dlgDSPCodeFiles.h"
#include "dlgFPGAFirmwareFiles.h"

#include <FormLayout.h>
#include <Forms.h>
#include <ImageButton.h>
#include <Twips.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// The two variant dialogs open with this size (height x width, twips), centred in the main window.
constexpr int VariantDialogHeight = 12000;
constexpr int VariantDialogWidth = 8085;

} // namespace

dlgConfigFilesDataPaths::dlgConfigFilesDataPaths()
{
    setObjectName(formnames::dlgConfigFilesDataPaths);
    setWindowTitle(QStringLiteral("Configuration Files & Output Data Paths"));
    setFont(qc::FormFont(8.25, false));
    // bigBold is for the launch buttons and the parameter label; pathLabel is for the labels
    // beside the output folder boxes.
    constexpr qc::ControlFont bigBold {.points = 9.75, .bold = true};
    constexpr qc::ControlFont pathLabel {.points = 8.25, .fitted = true};

    Command_SetFPGAFirmwareFiles =
        qc::AddButton(this, "Command_SetFPGAFirmwareFiles", QStringLiteral("Select FPGA Firmware Files"), 2280, 480,
                      3135, 615, bigBold);
    Command_SetDSPCodeFiles = qc::AddButton(this, "Command_SetDSPCodeFiles", QStringLiteral("Select DSP Code Files"),
                                            2280, 1680, 3135, 615, bigBold);

    QLabel* parLabel = qc::AddLabel(this, "DSPParFileLabel", QStringLiteral("DSP Parameters File"), 120, 2880, 1335,
                                    735, bigBold, Qt::AlignHCenter | Qt::AlignTop);
    // The label is 735 twips tall and wraps, so its caption can break over two lines beside the
    // box.
    parLabel->setWordWrap(true);
    // The lambda returns a reference, so the box edits G().DSPParFile itself. SaveSettingsForm
    // shows and saves this same global.
    DSPParfile =
        new PathBox(this, this,
                    {QStringLiteral("DSPParfile"), QStringLiteral("OpenDSPParFile"), BrowseKind::File,
                     QStringLiteral("Select the DSP parameters file"), []() -> std::string& { return G().DSPParFile; }},
                    {1560, 3120, 5775, 285}, {7440, 3120});

    // The 1215-twip frame holds two rows at 360 and 720. Each box ends at 1320 + 5895 = 7215
    // twips, left of its image at 7320.
    QGroupBox* frame = qc::AddFrame(this, "OutputDataFiles", QStringLiteral("Output Data Paths"), 120, 4080, 7695, 1215,
                                    {.points = 8.25, .bold = true});
    qc::AddLabel(frame, "ListModeDataLabel", QStringLiteral("List mode data"), 240, 360, 1080, 255, pathLabel);
    // BrowseKind::Folder, because these boxes hold directories, not files.
    ListModeDataFilePath = new PathBox(
        this, frame,
        {QStringLiteral("ListModeDataFilePath"), QStringLiteral("OpenListModeDataFilePath"), BrowseKind::Folder,
         QStringLiteral("Select the list mode data file path"), []() -> std::string& { return G().ListModeDataPath; }},
        {1320, 360, 5895, 285}, {7320, 360});
    qc::AddLabel(frame, "HistogramDataLabel", QStringLiteral("Histogram data"), 240, 720, 1080, 255, pathLabel);
    HistogramDataFilePath = new PathBox(
        this, frame,
        {QStringLiteral("HistogramDataFilePath"), QStringLiteral("OpenHistogramDataFilePath"), BrowseKind::Folder,
         QStringLiteral("Select the histogram data file path"), []() -> std::string& { return G().HistogramDataPath; }},
        {1320, 720, 5895, 285}, {7320, 720});

    ReturnfromdlgFilesPaths = qc::AddButton(this, "ReturnfromdlgFilesPaths", QStringLiteral("Close"), 3360, 5640, 1335,
                                            615, {.points = 8.25});

    using W = dlgConfigFilesDataPaths;
    connect(Command_SetFPGAFirmwareFiles, &QPushButton::clicked, this, &W::Command_SetFPGAFirmwareFiles_Click);
    connect(Command_SetDSPCodeFiles, &QPushButton::clicked, this, &W::Command_SetDSPCodeFiles_Click);
    // The browse images belong to the PathBoxes, so they are reached through Image().
    connect(DSPParfile->Image(), &qc::ImageButton::Click, this, &W::OpenDSPParFile_Click);
    connect(ListModeDataFilePath->Image(), &qc::ImageButton::Click, this, &W::OpenListModeDataFilePath_Click);
    connect(HistogramDataFilePath->Image(), &qc::ImageButton::Click, this, &W::OpenHistogramDataFilePath_Click);
    connect(ReturnfromdlgFilesPaths, &QPushButton::clicked, this, &W::ReturnfromdlgFilesPaths_Click);

    // Width 7965 by height 6735 twips; the Close button's bottom, at 5640 + 615 = 6255, fits
    // inside.
    resize(qc::TwipsToPixels(7965), qc::TwipsToPixels(6735));
}

dlgConfigFilesDataPaths::~dlgConfigFilesDataPaths() { DisconnectFormControls(this); }

void dlgConfigFilesDataPaths::Form_Load()
{
    // Read on every load, so values changed elsewhere since the last opening are shown.
    DSPParfile->Load();
    ListModeDataFilePath->Load();
    HistogramDataFilePath->Load();
}

void dlgConfigFilesDataPaths::Command_SetFPGAFirmwareFiles_Click()
{
    qc::LaunchChildForm(formnames::dlgFPGAFirmwareFiles, VariantDialogHeight, VariantDialogWidth, {.dialog = true});
}

void dlgConfigFilesDataPaths::Command_SetDSPCodeFiles_Click()
{
    qc::LaunchChildForm(formnames::dlgDSPCodeFiles, VariantDialogHeight, VariantDialogWidth, {.dialog = true});
}

void dlgConfigFilesDataPaths::ReturnfromdlgFilesPaths_Click() { qc::Forms::Unload(this); }

void dlgConfigFilesDataPaths::Register()
{
    // This form is registered first, then the two dialogs its buttons launch.
    RegisterDialogForm<dlgConfigFilesDataPaths>(formnames::dlgConfigFilesDataPaths);
    dlgFPGAFirmwareFiles::Register();
    dlgDSPCodeFiles::Register();
}
