// The main window Quilo16MDIForm ("Quilo-16"): a frame window with the control bar at the left
// (the tabs Startup, Settings, Run and Results and the "Log" button), the child windows' client
// area, the status bars and progress bar at the bottom, the menus and the run timer.
//
// Its initialisation runs once, when it is created, before it is first shown. Controls set by
// code raise their change events as the operator's changes would; the handlers are written for it.
//
// The handlers are spread over files by subject: layout (Quilo16MDIForm.cpp), initialisation
// (_Init), the slot grid and module count (_Slots), the launchers and the log viewer (_Launchers),
// boot (_Boot), run control and statistics (_Run), Load Parameters (_LoadParameters) and Exit
// (_Exit).
#pragma once
#include <QMainWindow>
#include <QString>

#include <cstdint>

class QMdiArea;
class QMenu;
class QAction;
class QLabel;
class QGroupBox;
class QPushButton;
class RunTimer;

namespace qc {
class CheckBox;
class ComboBox;
class FlexGrid;
class GridCellEditor;
class NumEdit;
class ProgressBar;
class StatusBar;
class TabControl;
class TextBox;
} // namespace qc

class Quilo16MDIForm : public QMainWindow
{
    Q_OBJECT
public:
    // Builds the window and runs its initialisation; the window is not shown yet.
    Quilo16MDIForm();
    ~Quilo16MDIForm() override;

    // Shows the window maximised; its restored size is 13935 x 11835 twips, centred on the screen.
    void ShowAtStart();

    // ---- Controls, by their names
    QWidget* Quilo16ControlBar = nullptr;
    qc::TabControl* SSTab1 = nullptr;
    QPushButton* LoadLogFile = nullptr;
    QMdiArea* ClientArea = nullptr;

    // Startup tab
    QLabel* NumQuilo16ModulesLabel = nullptr;
    qc::NumEdit* TotalNumModulesEdit = nullptr;
    QLabel* Label1 = nullptr;
    qc::FlexGrid* SetupPXISlotsGrid = nullptr;
    qc::GridCellEditor* txtEditPXISlots = nullptr;
    QPushButton* SelectConfigFiles = nullptr;
    qc::CheckBox* OfflineAnalysisCheckBox = nullptr;
    QPushButton* BootQuilo16Modules = nullptr;

    // Settings tab
    QPushButton* SetDAQParameters = nullptr;
    QPushButton* CopyDSPParameters = nullptr;
    QPushButton* SaveParameters = nullptr;
    QPushButton* LoadDSPParameters = nullptr;
    QGroupBox* Frame1 = nullptr;
    QPushButton* AcquireADCTraces = nullptr;
    QPushButton* AcquireBaselines = nullptr;

    // Run tab
    QGroupBox* Frame4 = nullptr;
    qc::ComboBox* RunTypeCombo = nullptr;
    qc::NumEdit* PresetRunTimeEdit = nullptr;
    qc::NumEdit* PollingIntervalEdit = nullptr;
    qc::NumEdit* NumberOfFIFOFillsEdit = nullptr;
    qc::CheckBox* ResumeRunCheck = nullptr;
    QGroupBox* Frame2 = nullptr;
    qc::CheckBox* SynchStartStopCheckBox = nullptr;
    qc::CheckBox* SynchClocksCheckBox = nullptr;
    QGroupBox* Frame3 = nullptr;
    qc::TextBox* OutFileBaseNameText = nullptr;
    qc::NumEdit* RunNumEdit = nullptr;
    qc::CheckBox* AutoIncRunNumberCheckBox = nullptr;
    QPushButton* StartRun = nullptr;
    QPushButton* StopRun = nullptr;

    // Results tab
    qc::NumEdit* StatisticsModNumEdit = nullptr;
    qc::TextBox* ProcessedEventsTextBox = nullptr;
    qc::TextBox* RealTimeTextBox = nullptr;
    qc::TabControl* SSTab2 = nullptr;
    qc::FlexGrid* LiveTimeGrid = nullptr;
    qc::FlexGrid* ICRGrid = nullptr;
    qc::FlexGrid* OCRGrid = nullptr;
    QPushButton* ShowMCASpectrumButton = nullptr;
    QPushButton* ShowListModeTracesButton = nullptr;

    // Bottom strip
    QWidget* Picture2 = nullptr;
    qc::StatusBar* Quilo16InitStatusBar = nullptr;
    qc::StatusBar* Quilo16RunStatusBar = nullptr;
    qc::StatusBar* OperationModeStatusBar = nullptr;
    qc::ProgressBar* Quilo16ProgressBar = nullptr;

    // Invisible at run time
    RunTimer* DAQRunTimer = nullptr;

    // Menus
    QMenu* FilePath = nullptr;
    QAction* Exit = nullptr;
    QMenu* RunResults = nullptr;
    QAction* ListModeTraces = nullptr;
    QAction* MCAHistogram = nullptr;
    QMenu* windows = nullptr;
    QMenu* AvancedOptions = nullptr;
    QAction* ShowDSPpar = nullptr;
    QAction* DispDSPMemBlock0 = nullptr;
    QAction* DispDSPMemBlock1 = nullptr;
    QAction* About = nullptr;

    // ---- Slot grid (editor family)
    void CommitPXISlotsEdit();
    bool PXISlotsGridBusy() const { return pxiSlotsGridBusy_; }
    bool PXISlotsGridClickOutside() const { return pxiSlotsGridClickOutside_; }

    // ---- Event handlers
    void OfflineAnalysisCheckBox_Click();
    void TotalNumModulesEdit_ValueChanged(double value);

    // Launchers and the log viewer (Quilo16MDIForm_Launchers.cpp)
    void SetDAQParameters_Click();
    void CopyDSPParameters_Click();
    void SaveParameters_Click();
    void SelectConfigFiles_Click();
    void AcquireADCTraces_Click();
    void AcquireBaselines_Click();
    void ShowMCASpectrumButton_Click();
    void MCAHistogram_Click();
    void ShowListModeTracesButton_Click();
    void ListModeTraces_Click();
    void ShowDSPpar_Click();
    void DispDSPMemBlock0_Click();
    void DispDSPMemBlock1_Click();
    void About_Click();
    void LoadLogFile_Click();

    // Boot (Quilo16MDIForm_Boot.cpp)
    void BootQuilo16Modules_Click();

    // Run control and statistics (Quilo16MDIForm_Run.cpp)
    void RunTypeCombo_Click();
    void PresetRunTimeEdit_ValueChanged(double value);
    void NumberOfFIFOFillsEdit_ValueChanged(double value);
    void SynchStartStopCheckBox_Click();
    void SynchClocksCheckBox_Click();
    void ResumeRunCheck_Click();
    void AutoIncRunNumberCheckBox_Click();
    void RunNumEdit_ValueChanged(double value);
    void OutFileBaseNameText_KeyPress(int& keyAscii);
    void OutFileBaseNameText_LostFocus();
    void StartRun_Click();
    void StopRun_Click();
    void DAQRunTimer_Timer();
    void StatisticsModNumEdit_ValueChanged(double value);

    // Load Parameters (Quilo16MDIForm_LoadParameters.cpp) and Exit (Quilo16MDIForm_Exit.cpp)
    void LoadDSPParameters_Click();
    void Exit_Click();

    // Run state and the run's procedures (Quilo16MDIForm_Run.cpp).
    // True from a successful Start until the tick or Stop that ends the run.
    bool RunInProgress() const;
    // The end-of-run save: histograms, parameter file, statistics, the result view of the run type.
    void SaveRunOutputFiles();
    // Returns the run controls to idle (the caller has disabled the run timer).
    void ResetRunCtrlsOnMainForm();
    // Reads and shows module m's statistics.
    void UpdateRunStatisticsOnMainForm(int16_t m);

private:
    // Layout (Quilo16MDIForm.cpp)
    void BuildWindow();
    void BuildMenus();
    void BuildControlBar();
    void BuildStartupTab(QWidget* page);
    void BuildSettingsTab(QWidget* page);
    void BuildRunTab(QWidget* page);
    void BuildResultsTab(QWidget* page);
    void BuildStatusStrip();
    void ConnectHandlers();
    void FillWindowsMenu();

    // Initialisation (Quilo16MDIForm_Init.cpp)
    void Form_Initialize();
    void BuildStatisticsGrid(qc::FlexGrid* grid, const QString& header);

    // Slot grid (Quilo16MDIForm_Slots.cpp)
    void FillPXISlotRows();
    // Stores the slot column's cell of a module row into PXISlotMap; a text that is no 16-bit whole
    // number leaves PXISlotMap as it was and the cell shows it again.
    void ApplyPXISlotCell(int row, int col);

    // The result views through the child-window launcher at their launch sizes, for their launchers
    // and the end of a run (Quilo16MDIForm_Launchers.cpp); the MCA view not brought to the front
    // opens where it lies in the z-order.
    static void LaunchMcaView(bool bringToFront);
    static void LaunchListModeView();

    bool pxiSlotsGridBusy_ = false;
    bool pxiSlotsGridClickOutside_ = false;
};

// Centres every cell of the grid (centre-centre), column by column and row by row within each
// column, making each cell current in turn.
void CenterAllCells(qc::FlexGrid* grid);
