// The main window's initialisation: runs once, when the window is created, before it is shown.
#include "Quilo16MDIForm.h"

#include "FileNames.h"
#include "Quilo16_Globals.h"
#include "Quilo16_Settings.h"
#include "Quilo16_Utilities.h"
#include "StatusPics.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <FlexGrid.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TextBox.h>
#include <VbText.h>

namespace {
constexpr int RowHeightTwips = 300;
}

void CenterAllCells(qc::FlexGrid* grid)
{
    for (int col = 0; col < grid->Cols(); ++col) {
        grid->SetCol(col);
        for (int row = 0; row < grid->Rows(); ++row) {
            grid->SetRow(row);
            grid->SetCellAlignment(qc::flexAlignCenterCenter);
        }
    }
}

void Quilo16MDIForm::Form_Initialize()
{
    Quilo16_Globals& g = G();

    // The settings file's fallback folder.
    g.StartupFolder = CurrentFolder();

    // The settings; the two run check boxes show what was read (their Click copies it back).
    LoadDeskSettingsFromFile();
    AutoIncRunNumberCheckBox->SetValue(g.AutoIncRunNumber);
    ResumeRunCheck->SetValue(g.ResumeRun);

    // 3., 4. The status pictures and the status bars.
    StatusPics* pics = StatusPics::Get();
    Quilo16InitStatusBar->Panel(1)->SetPicture(pics->RedSquare());
    Quilo16InitStatusBar->Panel(1)->SetText(QStringLiteral("Quilo-16 not initialized"));
    Quilo16RunStatusBar->Panel(1)->SetPicture(pics->RedSquare());
    Quilo16RunStatusBar->Panel(1)->SetText(QStringLiteral("No run in progress"));

    // 5., 6. Display modes of the DSP views; nothing is booted yet.
    g.ShowDSPValHexMode = true;
    g.DSPMemBlock0HexMode = true;
    g.DSPMemBlock1HexMode = true;
    g.ModulesBooted = false;

    // File/Exit is the only way to end the program.
    RemoveCloseMenuItem(this);

    // 8., 9.
    if (g.NumModules < 1)
        g.NumModules = 1;
    OfflineAnalysisCheckBox->SetValue(g.OfflineAnalysisMode == 1);

    // The slot grid.
    qc::FlexGrid* grid = SetupPXISlotsGrid;
    grid->SetRedraw(false);
    grid->SetCols(6);
    grid->SetRows(g.NumModules + 1);
    grid->SetFixedCols(5);
    grid->SetFixedRows(1);
    const int widths[] = {750, 400, 500, 400, 540, 800};
    const char* headers[] = {"Module #", "REV", "S/N", "Bits", "MSPS", "PXI Slot #"};
    for (int col = 0; col < 6; ++col) {
        grid->SetColWidth(col, widths[col]);
        grid->SetTextMatrix(0, col, QString::fromLatin1(headers[col]));
    }
    grid->SetRowHeight(0, RowHeightTwips);
    FillPXISlotRows();
    CenterAllCells(grid);
    grid->SetRedraw(true);

    // The module count (its ValueChanged rebuilds the module rows) and the statistics selector.
    TotalNumModulesEdit->SetValue(g.NumModules);
    StatisticsModNumEdit->SetMaximum(g.NumModules - 1);

    // The run type and its polling interval.
    RunTypeCombo->AddItem(QStringLiteral("0x301: MCA mode"));
    RunTypeCombo->AddItem(QStringLiteral("0x100: List mode"));
    if (g.RunType == 769) {
        RunTypeCombo->SetListIndex(0);
        g.RunPollingInterval = 1.0;
        PollingIntervalEdit->SetValue(1.0);
    } else if (g.RunType == 256) {
        RunTypeCombo->SetListIndex(1);
        g.RunPollingInterval = 0.001;
        PollingIntervalEdit->SetValue(0.001);
    }

    // The run settings.
    PresetRunTimeEdit->SetValue(g.PresetRunTime);
    PollingIntervalEdit->SetValue(g.RunPollingInterval);
    NumberOfFIFOFillsEdit->SetValue(g.NumFIFOFills);
    OutFileBaseNameText->SetText(FileNameText(g.OutputFileBaseName));
    RunNumEdit->SetValue(g.RunNumber);

    // The statistics grids.
    BuildStatisticsGrid(LiveTimeGrid, QStringLiteral("Live time [s]"));
    BuildStatisticsGrid(ICRGrid, QStringLiteral("Input count rate [cps]"));
    BuildStatisticsGrid(OCRGrid, QStringLiteral("Output count rate [cps]"));

    // 15., 16. Clock and trace sample interval of every module until a boot reads them.
    for (int m = 0; m < g.NumModules; ++m)
        g.ModSampleClockMHz[m] = 100;
    for (int m = 0; m < g.NumModules; ++m)
        g.ModMinXDT[m] = 6;
    for (int group = 0; group < 4; ++group)
        g.XDTValues[group] = 0.06;
}

void Quilo16MDIForm::BuildStatisticsGrid(qc::FlexGrid* grid, const QString& header)
{
    grid->SetRedraw(false);
    grid->SetCols(2);
    grid->SetRows(17);
    grid->SetFixedCols(1);
    grid->SetFixedRows(1);
    grid->SetColWidth(0, 850);
    grid->SetColWidth(1, 1750);
    grid->SetTextMatrix(0, 0, QStringLiteral("Channel #"));
    grid->SetTextMatrix(0, 1, header);
    for (int row = 0; row < 17; ++row)
        grid->SetRowHeight(row, RowHeightTwips);
    for (int row = 1; row < 17; ++row)
        grid->SetTextMatrix(row, 0, qc::Digits(row - 1));
    CenterAllCells(grid);
    grid->SetRedraw(true);
}

void Quilo16MDIForm::OfflineAnalysisCheckBox_Click()
{
    G().OfflineAnalysisMode = OfflineAnalysisCheckBox->Value() ? 1 : 0;
}
