// The parameter form DAQParametersSetup "Set DAQ Parameters": the channel parameters of one module
// (DAQParSetupModNumEdit) in 14 editable grids on 12 tabs (three rows of four), the module-wide
// filter range, control registers and trigger configuration, the decay-time finder and Close.
//
// Files: layout and the commit of the open editors (DAQParametersSetup.cpp), the load
// (DAQParametersSetup_Load.cpp), the grid commits and the gain and polarity switches
// (DAQParametersSetup_Commit.cpp), the refresh operations (DAQParametersSetup_Refresh.cpp), and
// the control-register boxes, filter ranges, module selector and decay-time finder
// (DAQParametersSetup_Registers.cpp). The grids themselves are described by one table
// (ParameterGrids.h).
//
// Commit of a grid cell (each grid's GotFocus, and its LeaveCell while not busy):
//  1. the guard: the grid's busy flag, or for TriggerLengthsGrid, FIFODelaysGrid and the four
//     grids of the Multiplicity and QDC tabs its click-outside flag, ends the commit at once;
//  2. CommitAllCellEdits: every open editor of the form puts its text into the cell it was opened
//     on and hides;
//  3. nothing more while the modules are not booted, on a header or number cell, or in a column
//     that is not edited as text;
//  4. nothing when the cell still holds the text the program put there (moving through cells
//     never writes a rounded display value over a finer module value);
//  5. the text's value (hexadecimal text always converts, 0 for unreadable text; decimal text that
//     is no number brings the cached value back); equal to the cache: nothing;
//  6. the cache takes the value, the parameter is written (channel grids: module shown, channel
//     row - 1; per-module grids: module row - 1) and read back, the cell shows the module's value,
//     and the column's dependent parameters are read back into their cells.
// A refused write puts the previous cache value back and shows it in the cell, so cache and cell
// keep what the module holds; a refused read-back leaves the typed text. Each failure shows its
// "Error" box.
#pragma once
#include "ParameterGrids.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class QGroupBox;
class QLabel;
class QPushButton;

namespace qc {
class CheckBox;
class FlexGrid;
class GridCellEditor;
class MultiLineTextBox;
class NumEdit;
class TabControl;
} // namespace qc

class DAQParametersSetup : public QWidget
{
    Q_OBJECT
public:
    DAQParametersSetup();
    ~DAQParametersSetup() override;

    // Registers the form's factory and load under "DAQParametersSetup".
    static void Register();
    // The open form, or null.
    static DAQParametersSetup* OpenForm();

    // ---- Form events
    void Form_Load();
    // A click on the form's own background.
    void Form_Click();
    void CloseDAQParSetupCommand_Click();

    // Puts the text of every open grid editor into the cell that editor was opened on and hides it;
    // nothing is converted, written or cached.
    void CommitAllCellEdits();

    // ---- Grids
    ParameterGrid& Grid(GridId id);
    // The write of a grid's current cell (the commit after its guard and CommitAllCellEdits).
    void CommitGridCell(GridId id);
    // Gain and polarity switches of AnalogGrid (after the editor has set the click-outside flag).
    void AnalogGrid_MouseDown(int button, int shift, double x, double y);

    // ---- The refresh operations' work (DAQParametersSetup_Refresh.cpp)
    int16_t RefreshChannelControls();
    int16_t RefreshModuleControls(int16_t module);

    // ---- Control registers, filter ranges, module selector, decay-time finder (_Registers.cpp)
    void ModCSRBBox_Click(int bit, qc::CheckBox* box);
    void ChanCSRABox_Click(int bit, qc::CheckBox* box);
    void CHANCSRAChanNumEdit_ValueChanged(double value);
    void SlowFilterRangeEdit_ValueChanged(double value);
    void FastFilterRangeEdit_ValueChanged(double value);
    void DAQParSetupModNumEdit_ValueChanged(double value);
    void AutoFindTau_Click();
    void AcceptTauValue_Click();
    void ChanCSRAAdvancedBits_Button_Click();
    void ModCSRBAdvancedBits_Button_Click();

    // The module the form shows and the channel whose CHANNEL_CSRA the register tab shows, as
    // 16-bit integers (std::out_of_range when the edit's value does not fit).
    int16_t ShownModule() const;
    int16_t ShownRegisterChannel() const;
    // Shows the cached MODULE_CSRB of module m on the tab's boxes (and the advanced form's when it
    // is open); the cached CHANNEL_CSRA of the shown register channel likewise (std::range_error
    // when it does not fit a signed 32-bit integer).
    void ShowModCSRBBoxes(int16_t m);
    void ShowChanCSRABoxes();

    // True while Form_Load runs.
    bool Loading() const { return loading_; }

    // ---- Controls, by their names
    qc::TabControl* SSTab1 = nullptr;
    qc::NumEdit* DAQParSetupModNumEdit = nullptr;
    QLabel* SetDAQParModNumLabel = nullptr;
    QPushButton* CloseDAQParSetupCommand = nullptr;

    // "Filter"
    QLabel* EnergyFilterLabel = nullptr;
    QLabel* TriggerFilterLabel = nullptr;
    QLabel* SlowFilterRangeLabel = nullptr;
    qc::NumEdit* SlowFilterRangeEdit = nullptr;
    QLabel* FastFilterRangeLabel = nullptr;
    qc::NumEdit* FastFilterRangeEdit = nullptr;

    // Legends and notes
    qc::MultiLineTextBox* BaselineControlTextBox = nullptr;
    qc::MultiLineTextBox* Text1 = nullptr;
    qc::MultiLineTextBox* CFDTextBox = nullptr;
    QLabel* MultiplicityTextBox = nullptr;

    // "Decay Time"
    QGroupBox* FindTauFrame = nullptr;
    QPushButton* AutoFindTau = nullptr;
    QPushButton* AcceptTauValue = nullptr;
    QLabel* AutoTauFinderText = nullptr;

    // "Control Registers"
    QGroupBox* EditModCSRBFrame = nullptr;
    QGroupBox* EditChanCSRAFrame = nullptr;
    QPushButton* ModCSRBAdvancedBits_Button = nullptr;
    QPushButton* ChanCSRAAdvancedBits_Button = nullptr;
    QLabel* ChanCSRALabel = nullptr;
    qc::NumEdit* CHANCSRAChanNumEdit = nullptr;

    // The grids and their editors
    qc::FlexGrid* EnergyFilterGrid = nullptr;
    qc::FlexGrid* TriggerFilterGrid = nullptr;
    qc::FlexGrid* AnalogGrid = nullptr;
    qc::FlexGrid* HistogramGrid = nullptr;
    qc::FlexGrid* DecayTimeGrid = nullptr;
    qc::FlexGrid* AutoTauFinderGrid = nullptr;
    qc::FlexGrid* PSAGrid = nullptr;
    qc::FlexGrid* BaselineGrid = nullptr;
    qc::FlexGrid* CFDTriggerGrid = nullptr;
    qc::FlexGrid* TriggerLengthsGrid = nullptr;
    qc::FlexGrid* FIFODelaysGrid = nullptr;
    qc::FlexGrid* MultiplicityGrid = nullptr;
    qc::FlexGrid* TrigConfigGrid = nullptr;
    qc::FlexGrid* FTNNEnaGrid = nullptr;
    qc::FlexGrid* QDCGrid = nullptr;
    qc::GridCellEditor* txtEditEF = nullptr;
    qc::GridCellEditor* txtEditTF = nullptr;
    qc::GridCellEditor* txtEditASC = nullptr;
    qc::GridCellEditor* txtEditHC = nullptr;
    qc::GridCellEditor* txtEditTau = nullptr;
    qc::GridCellEditor* txtEditPSA = nullptr;
    qc::GridCellEditor* txtEditBaseline = nullptr;
    qc::GridCellEditor* txtEditCFDTrigger = nullptr;
    qc::GridCellEditor* txtEditTrigLen = nullptr;
    qc::GridCellEditor* txtEditFIFODelays = nullptr;
    qc::GridCellEditor* txtEditMultiplicity = nullptr;
    qc::GridCellEditor* txtEditTrigConfig = nullptr;
    qc::GridCellEditor* txtEditFTNNEna = nullptr;
    qc::GridCellEditor* txtEditQDC = nullptr;

private:
    void BuildFilterTab(QWidget* page);
    void BuildLegends();
    void BuildDecayTimeTab(QWidget* page);
    void BuildControlRegistersTab(QWidget* page);
    void BuildGrids();
    void ConnectHandlers();

    // Refills a channel grid from the caches; a grid the load has not built yet is skipped while
    // the load runs and laid out otherwise.
    void RefreshGrid(GridId id, int16_t module);
    // Lays a per-module grid out again for the present module count.
    void RebuildGrid(GridId id, int16_t module);
    // The parts of the load that lay out controls other than the parameter grids: the limits of
    // the energy filter range (1 to 6, step 1) with the trigger filter range hidden, and the found
    // decay times (an empty grid, AcceptTauValue disabled).
    void LayOutFilterRanges();
    void LayOutTauFinder(int16_t module);
    // After a load that stopped at its read-back (a form opened before the modules could be read),
    // the first refresh does what the load left undone beside the grids, which the refreshes lay
    // out themselves: the form is then as one loaded afterwards.
    void FinishStoppedLoad(int16_t module);
    // Reads back the dependent parameters of a column into their caches and cells; false after
    // a failed read (its box shown).
    bool ReadBackDependents(const ColumnDesc& column, int row, int16_t module, int16_t channel);
    // Sets or clears one bit of the channel's cached CHANNEL_CSRA (and its mirror, ChanGainBit or
    // ChanPolarityPositive) and writes the word; a refused write puts both back. False on refusal.
    bool SwitchChanCSRABit(int16_t module, int16_t channel, int bit, int16_t on,
                           PerChannel<int16_t> Quilo16_Globals::*mirror);

    // Empties the found-values grid and disables AcceptTauValue: the found values no longer belong
    // to the module shown.
    void ForgetFoundDecayTimes();
    // Puts a selector back to the value it showed before a failed switch, without its handler.
    void RestoreSelector(qc::NumEdit* edit, int16_t value);

    std::array<std::unique_ptr<ParameterGrid>, ParameterGridCount> grids_;
    std::unique_ptr<ParameterGrid> autoTau_;
    bool loading_ = false;
    bool loadStoppedAtReadBack_ = false;
    bool restoringSelector_ = false;
    // What the form shows: the module of its caches and the channel of the register boxes.
    int16_t shownModule_ = 0;
    int16_t shownRegisterChannel_ = 0;
    std::optional<int16_t> searchedModule_;
};
