// The child form showDSPval "Show DSP Parameter Values": the DSP parameter area of one module word
// by word, in three grids named after the DSP variables of module 0's variant: each row by the
// address it shows, from the variable file read at the first opening and again at a Refresh once
// module 0's variant names another file (so a view opened before the boot gets its names then).
//
//   MSFlexGrid1  module words  0x4A000 .. 0x4A03F  (64)   Index 0 .. 63      edited through txtEdit1
//   MSFlexGrid2  channel words 0x4A040 .. 0x4A33F  (768)  Index 64 .. 831    edited through txtEdit2
//   MSFlexGrid3  result words  0x4A340 .. 0x4A4FF  (448)  Index 832 .. 1279  read-only
//
// Row r of a grid always shows the word at the area's first address + r - 1, held in DSPMemImage0.
// Refresh reads the three areas of the chosen module into the image and shows them; the toggle
// redraws them hexadecimal or decimal from the image; Apply converts the module and channel cells
// into the image and writes those 832 words to the module, runs its DAC and FPGA control tasks,
// reads its module and channel parameters back and refreshes the parameter form and the ADC-trace
// view's sample-interval lists when they show the same module; when the parameter form shows
// another module, its caches keep that module's values. Close only hides the form. Each name
// column is as wide as its longest name, and no value is cut.
//
// An open cell edit is committed by Apply before it converts the cells, and dropped by Refresh, the
// toggle and a change of the module number, which show other words in its place.
//
// Apply writes only words that came from the module: it refuses (with a message) while no Refresh
// has filled the value column, when a grid was never laid out, and when a cell does not convert (a
// decimal text that is no number from 0 to 4294967295); nothing is stored or written then.
#pragma once
#include "DspViewCommon.h"

#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;

namespace qc {
class FlexGrid;
class GridCellEditor;
class NumEdit;
} // namespace qc

class showDSPval : public QWidget
{
    Q_OBJECT
public:
    // One area of the parameter area and its grid.
    struct Area
    {
        uint32_t firstAddress;
        int words;
        int indexBase; // Index label of row 1: the offset of its word from 0x4A000
        std::array<int, 3> widths; // twips
    };
    static const std::array<Area, 3> Areas;

    showDSPval();
    ~showDSPval() override;

    void Form_Load();
    // Chooses the variable file of the module's variant, lays out the grids and names their rows.
    void LoadDSPVarNames(int16_t module);

    void ConvertDataType_Click();
    void RefreshDSPVal_Click();
    void ApplyDSPParameters_Click();
    void CloseShowDSPVal_Click();
    void Form_Click();
    // Another module chosen: an open edit belongs to the values of the module shown, so it goes.
    void ShowDSPValModNumEdit_ValueChanged(double value);

    // Commits both editors into their grids' current cells.
    void CommitCellEdits();
    // Closes both editors without storing their texts.
    void DiscardCellEdits();
    // The module of Refresh and Apply: the edit's committed value as a 16-bit number.
    int16_t ModuleNumber() const;

    qc::FlexGrid* GridOf(int area) const;
    // True once the grid of the area has its rows (laid out from the variable file).
    bool LaidOut(int area) const { return laidOut_.at(static_cast<size_t>(area)); }

    QLabel* ModuleParameters = nullptr;
    QLabel* ChannelParameters = nullptr;
    QLabel* Results = nullptr;
    qc::FlexGrid* MSFlexGrid1 = nullptr;
    qc::FlexGrid* MSFlexGrid2 = nullptr;
    qc::FlexGrid* MSFlexGrid3 = nullptr;
    qc::GridCellEditor* txtEdit1 = nullptr;
    qc::GridCellEditor* txtEdit2 = nullptr;
    QLabel* ShowDSPValModNumLabel = nullptr;
    qc::NumEdit* ShowDSPValModNumEdit = nullptr;
    QPushButton* ConvertDataType = nullptr;
    QPushButton* RefreshDSPVal = nullptr;
    QPushButton* ApplyDSPParameters = nullptr;
    QPushButton* CloseShowDSPVal = nullptr;

    bool MSFlexGrid1Busy = false;
    bool MSFlexGrid2Busy = false;
    bool MSFlexGrid1ClickOutside = false;
    bool MSFlexGrid2ClickOutside = false;

private:
    void BuildControls();
    qc::GridCellEditor* BuildEditor(qc::FlexGrid* grid, bool* busy, bool* clickOutside);
    void ShapeGrid(int area);
    void SetUpEditor(qc::GridCellEditor* editor, qc::FlexGrid* grid);
    // The name column as wide as its longest name; the value column then gives up what it can
    // spare, never below its widest text.
    void FitColumns(int area);
    void ShowAreaValues(int area);
    void ShowCaption();

    // The three steps of Apply. The grids' values as words, every cell converted (nothing, after its
    // "Error" box, when a grid is not laid out, nothing was read yet or a cell does not convert).
    std::optional<std::vector<int32_t>> ParseParameterWords() const;
    // The words stored in the memory image and, online, written to the parameter area of module m;
    // false when nothing more follows (offline, or after the box of a failed write).
    bool WriteParameterWords(const std::vector<int32_t>& words, int16_t m);
    // The module's DACs and vatch programmed, its parameters read back and the open views that
    // show it refreshed.
    void ReReadAppliedModule(int16_t m);

    std::array<bool, 3> laidOut_ {};
    DspNamesSource namesSource_;
    bool refreshed_ = false;
};
