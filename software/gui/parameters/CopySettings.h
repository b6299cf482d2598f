// The child form CopySettings "Copy Settings Between Modules/Channels": copies groups of DSP
// parameters from one source channel of one source module to any set of destination channels of
// any modules in one library call, then reads every module's module parameters back and refreshes
// the main window and, when it is open, the parameter form.
//
// The operator picks the source with CS_SourceModuleEdit (0 .. NumModules - 1 at load) and
// CS_SourceChannelEdit (0 .. 15), the groups with the 12 item boxes (bits of CopyItemMask) and the
// destinations in CS_DestinationGrid (modules by channels; entries of CopyDestinationMask, index
// module x 16 + channel). Each load rebuilds the grid for the module count of that moment, checks
// every item and clears every destination (also those of modules the grid does not show).
//
// Destination grid presses: a press on a module number marks all 16 channels of that module; a
// press on a channel cell toggles it; a press anywhere else (header row, corner, beside the cells)
// changes nothing. A marked cell shows checkmark.bmp of StartupFolder, or a built-in mark of the
// same shape when that file cannot be read, so every shown mark stands for an entry of 1.
//
// Copy passes only the marks of modules below NumModules (as it is when Copy is pressed).
#pragma once
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <array>

class QGroupBox;
class QLabel;
class QPushButton;

namespace qc {
class CheckBox;
class FlexGrid;
class NumEdit;
} // namespace qc

class CopySettings : public QWidget
{
    Q_OBJECT
public:
    // One item box: its CopyItemMask bit, objectName and caption (top to bottom).
    struct Item
    {
        int bit;
        const char* name;
        const char* caption;
    };
    static const std::array<Item, 12> Items;

    CopySettings();
    ~CopySettings() override;

    // The form's Load: source-module limit, all items checked, the destination grid built afresh.
    void Form_Load();

    // Registers the form under its name "CopySettings".
    static void Register();

    // The picture of a marked destination: checkmark.bmp of StartupFolder, else BuiltInCheckMark().
    static QPixmap CheckMarkPicture();
    static QPixmap BuiltInCheckMark();
    // The path of the picture file in StartupFolder.
    static QString CheckMarkPath();

    qc::NumEdit* CS_SourceModuleEdit = nullptr;
    qc::NumEdit* CS_SourceChannelEdit = nullptr;
    QGroupBox* CS_CopyItemsFrame = nullptr;
    std::array<qc::CheckBox*, 12> ItemChecks {};
    QPushButton* SelectAllCommand = nullptr;
    QPushButton* ClearAllCommand = nullptr;
    QGroupBox* CS_DestinationFrame = nullptr;
    qc::FlexGrid* CS_DestinationGrid = nullptr;
    QPushButton* CopyCommand = nullptr;
    QPushButton* CloseCommand = nullptr;

private:
    void BuildControls();
    void ConnectHandlers();
    void BuildDestinationGrid(int modules);

    void ItemCheck_Click(int index);
    void SetAllItems(bool checked);
    void SelectAllCommand_Click();
    void ClearAllCommand_Click();
    void CS_DestinationGrid_MouseDown(int button, int shift, double x, double y);
    void CopyCommand_Click();
    void CloseCommand_Click();

    // Marks or clears the grid's current cell (a body cell) and its CopyDestinationMask entry.
    void SetCurrentMark(bool marked, const QPixmap& picture);
    // The library call of Copy and the read-back chain after it.
    void CopyAndReadBack();
};
