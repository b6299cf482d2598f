#include "dlgConfigFilesDataPaths.h"

#include "Quilo16_Globals.h"
#include "dlgDSPCodeFiles.h"
#include "dlgFPGAFirmwareFiles.h"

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

QPushButton* AddButton(QWidget* parent, const QString& name, const QString& caption, int left, int top, int width,
                       int height, const QFont& font)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setFont(font);
    PlaceTwips(button, left, top, width, height);
    return button;
}

} // namespace

dlgConfigFilesDataPaths::dlgConfigFilesDataPaths()
{
    setObjectName(QStringLiteral("dlgConfigFilesDataPaths"));
    setWindowTitle(QStringLiteral("Configuration Files & Output Data Paths"));
    setFont(DialogFont(8.25, false));
    const QFont bigBold = DialogFont(9.75, true);

    Command_SetFPGAFirmwareFiles = AddButton(this, QStringLiteral("Command_SetFPGAFirmwareFiles"),
                                             QStringLiteral("Select FPGA Firmware Files"), 2280, 480, 3135, 615, bigBold);
    Command_SetDSPCodeFiles = AddButton(this, QStringLiteral("Command_SetDSPCodeFiles"),
                                        QStringLiteral("Select DSP Code Files"), 2280, 1680, 3135, 615, bigBold);

    QLabel* parLabel = AddDialogLabel(this, QStringLiteral("DSPParFileLabel"), QStringLiteral("DSP Parameters File"),
                                      120, 2880, 1335, 735);
    parLabel->setFont(bigBold);
    parLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    parLabel->setWordWrap(true);
    DSPParfile = new PathBox(this, this,
                             {QStringLiteral("DSPParfile"), QStringLiteral("OpenDSPParFile"), BrowseKind::File,
                              QStringLiteral("Select the DSP parameters file"),
                              []() -> std::string& { return G().DSPParFile; }},
                             {1560, 3120, 5775, 285}, {7440, 3120});

    auto* frame = new QGroupBox(QStringLiteral("Output Data Paths"), this);
    frame->setObjectName(QStringLiteral("OutputDataFiles"));
    frame->setFont(DialogFont(8.25, true));
    PlaceTwips(frame, 120, 4080, 7695, 1215);
    AddDialogLabel(frame, QStringLiteral("ListModeDataLabel"), QStringLiteral("List mode data"), 240, 360, 1080, 255);
    ListModeDataFilePath = new PathBox(this, frame,
                                       {QStringLiteral("ListModeDataFilePath"),
                                        QStringLiteral("OpenListModeDataFilePath"), BrowseKind::Folder,
                                        QStringLiteral("Select the list mode data file path"),
                                        []() -> std::string& { return G().ListModeDataPath; }},
                                       {1320, 360, 5895, 285}, {7320, 360});
    AddDialogLabel(frame, QStringLiteral("HistogramDataLabel"), QStringLiteral("Histogram data"), 240, 720, 1080, 255);
    HistogramDataFilePath = new PathBox(this, frame,
                                        {QStringLiteral("HistogramDataFilePath"),
                                         QStringLiteral("OpenHistogramDataFilePath"), BrowseKind::Folder,
                                         QStringLiteral("Select the histogram data file path"),
                                         []() -> std::string& { return G().HistogramDataPath; }},
                                        {1320, 720, 5895, 285}, {7320, 720});

    ReturnfromdlgFilesPaths = AddButton(this, QStringLiteral("ReturnfromdlgFilesPaths"), QStringLiteral("Close"), 3360,
                                        5640, 1335, 615, font());

    using W = dlgConfigFilesDataPaths;
    connect(Command_SetFPGAFirmwareFiles, &QPushButton::clicked, this, &W::Command_SetFPGAFirmwareFiles_Click);
    connect(Command_SetDSPCodeFiles, &QPushButton::clicked, this, &W::Command_SetDSPCodeFiles_Click);
    connect(DSPParfile->Image(), &qc::ImageButton::Click, this, &W::OpenDSPParFile_Click);
    connect(ListModeDataFilePath->Image(), &qc::ImageButton::Click, this, &W::OpenListModeDataFilePath_Click);
    connect(HistogramDataFilePath->Image(), &qc::ImageButton::Click, this, &W::OpenHistogramDataFilePath_Click);
    connect(ReturnfromdlgFilesPaths, &QPushButton::clicked, this, &W::ReturnfromdlgFilesPaths_Click);

    resize(qc::TwipsToPixels(7965), qc::TwipsToPixels(6735));
}

dlgConfigFilesDataPaths::~dlgConfigFilesDataPaths() { DisconnectFormControls(this); }

void dlgConfigFilesDataPaths::Form_Load()
{
    DSPParfile->Load();
    ListModeDataFilePath->Load();
    HistogramDataFilePath->Load();
}

void dlgConfigFilesDataPaths::Command_SetFPGAFirmwareFiles_Click()
{
    qc::LaunchChildForm(QStringLiteral("dlgFPGAFirmwareFiles"), VariantDialogHeight, VariantDialogWidth, {.dialog = true});
}

void dlgConfigFilesDataPaths::Command_SetDSPCodeFiles_Click()
{
    qc::LaunchChildForm(QStringLiteral("dlgDSPCodeFiles"), VariantDialogHeight, VariantDialogWidth, {.dialog = true});
}

void dlgConfigFilesDataPaths::ReturnfromdlgFilesPaths_Click() { qc::Forms::Unload(this); }

void dlgConfigFilesDataPaths::Register()
{
    RegisterDialogForm<dlgConfigFilesDataPaths>(QStringLiteral("dlgConfigFilesDataPaths"));
    dlgFPGAFirmwareFiles::Register();
    dlgDSPCodeFiles::Register();
}
