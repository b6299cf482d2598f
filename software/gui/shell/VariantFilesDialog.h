// The body shared by dlgFPGAFirmwareFiles and dlgDSPCodeFiles: one frame per hardware variant (in
// the order of the variant table), each holding the same rows of labelled path boxes, and a Close
// button. Box and image names are the row's prefix followed by the variant's name
// ("CommFPGAfile_RevF14b100m"); the frame is named after the variant ("RevBCD_FPGAFirmwareFiles")
// and captioned with its dialog label ("Rev-B/C/D FPGA Firmware Files").
//
// The path boxes are numbered variant by variant: index = rows per variant x variant + row, the
// index of the dialog's shared browse routine.
#pragma once
#include "ConfigPathBox.h"

#include "Quilo16_Globals.h"

#include <QWidget>
#include <vector>

class QPushButton;

struct VariantFileRow
{
    const char* label; // "Comm. FPGA"
    const char* boxPrefix; // "CommFPGAfile_"
    const char* imagePrefix; // "OpenComFPGAfile_"
    const char* prompt;
    PerVariant<std::string> Quilo16_Globals::*variable;
    int labelTop, boxTop, imageTop; // twips, within the frame
};

struct VariantFilesLayout
{
    const char* formName;
    const char* caption;
    const char* frameSuffix; // "_FPGAFirmwareFiles"
    const char* frameCaptionSuffix; // " FPGA Firmware Files"
    int frameHeight; // twips
    std::vector<VariantFileRow> rows;
    const char* closeName;
    int closeTwips[4]; // left, top, width, height
    int widthTwips, heightTwips; // the form's size before its launcher sizes it
};

class VariantFilesDialog : public QWidget
{
    Q_OBJECT
public:
    explicit VariantFilesDialog(const VariantFilesLayout& layout);
    ~VariantFilesDialog() override;

    // Load: every box shows its variable.
    void Form_Load();

    int PathBoxCount() const { return static_cast<int>(boxes_.size()); }
    // The path box of an index; null (after a report) for an index outside 0 .. PathBoxCount() - 1.
    PathBox* PathBoxAt(int index) const;

protected:
    // The shared browse routine: the image of path box index was clicked. An index outside the
    // dialog's boxes is reported and does nothing.
    void BrowseFile(int index);
    // Close: unloads the dialog.
    void CloseButton_Click();

private:
    std::vector<PathBox*> boxes_;
    QPushButton* close_ = nullptr;
};
