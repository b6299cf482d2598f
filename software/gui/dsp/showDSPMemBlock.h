// The child forms showDSPMemBlock0 and showDSPMemBlock1: a dump of one block of a module's DSP data
// memory, one word per row of DSPMemGrid (address, name of the DSP variable there, value).
//
//   block 0  words 0x49180 .. 0x4FFFF (28288)  DSPMemImage0 from element 0x9180, headers centred
//   block 1  words 0x50000 .. 0x5FFFF (65536)  DSPMemImage1 from element 0, headers right-aligned
//
// The names come from the DSP list file of module 0's variant, each row named by the address it
// shows: block 0 from the file's first line, its last variable running to 0x4FFFF; block 1 from
// the first line inside the block to the end of the list, its last variable running to 0x5FFFF.
// They are read at the first opening, and again at a Refresh once module 0's variant names another
// file (a view opened before the boot gets its names so). Refresh reads the block of
// the chosen module in one call (zeros offline) and shows it; the toggle shows the image's present
// words hexadecimal or decimal. Every fill moves the main window's progress bar every 4096 rows and
// sets it to 0 at its end. The texts of addresses, names and values are made only for the rows the
// grid shows (a block of 65536 rows opens, refreshes and toggles at once). Close only hides the form.
#pragma once
#include "DspViewCommon.h"

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPushButton;

namespace qc {
class ListGrid;
class NumEdit;
} // namespace qc

class showDSPMemBlock : public QWidget
{
    Q_OBJECT
public:
    struct Block
    {
        int number; // 0 or 1
        uint32_t firstAddress; // DSP address of row 1
        int words;
        uint32_t imageAddress; // DSP address of the image's element 0
        Qt::Alignment headerAlignment;
    };
    static const Block Blocks[2];

    explicit showDSPMemBlock(int block);
    ~showDSPMemBlock() override;

    const Block& Desc() const { return block_; }

    void Form_Load();
    // Chooses module 0's list file, builds the grid and names and addresses its rows.
    void LoadDSPListNames(int16_t module);

    void Refresh_Click();
    void ConvertDataType_Click();
    void Close_Click();

    qc::ListGrid* DSPMemGrid = nullptr;
    QLabel* ModNumLabel = nullptr; // ShowDSPMemBlock<n>ModNumLabel
    qc::NumEdit* ModNumEdit = nullptr; // showDSPMemBlock<n>ModNumEdit
    QPushButton* ConvertDataType = nullptr;
    QPushButton* RefreshButton = nullptr; // RefreshDSPMemBlock<n>
    QPushButton* CloseButton = nullptr; // CloseDSPMemBlock<n>

private:
    void BuildControls();
    bool HexMode() const;
    void ToggleHexMode();
    void ShowCaption();
    // The words of the image in the grid; false without the memory for them (its box shown: "Not
    // enough memory to show the DSP memory block (<n> MB)."), the grid unchanged.
    bool ShowValues();
    void ShowValuesInMemory();

    Block block_;
    DspNamesSource namesSource_;
};
