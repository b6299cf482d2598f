// The module count and the slot grid SetupPXISlotsGrid with its cell editor txtEditPXISlots.
//
// The editor is the grid-cell editor of the controls layer: a click or a typed character opens it
// over the current cell ("." and the digits seed it with that character, other codes up to 32 with
// the cell's text, anything else with "0"); only digits and Backspace can be typed; Esc drops the
// edit, Enter commits, Up and Down commit and move one row. Every focus arrival at the grid, every
// change of its current cell (unless the editor's own arrow move is under way) and every scroll
// commits an open edit and then applies the slot column's cell to PXISlotMap.
#include "Quilo16MDIForm.h"

#include "Quilo16_Globals.h"
#include "Quilo16_Utilities.h"
#include "ViewServices.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <NumEdit.h>
#include <VbText.h>

namespace {

constexpr int SlotCol = 5;
constexpr int RowHeightTwips = 300;

} // namespace

void Quilo16MDIForm::FillPXISlotRows()
{
    const Quilo16_Globals& g = G();
    qc::FlexGrid* grid = SetupPXISlotsGrid;
    for (int row = 1; row < grid->Rows(); ++row) {
        grid->SetRowHeight(row, RowHeightTwips);
        grid->SetTextMatrix(row, 0, qc::Digits(row - 1));
        for (int col = 1; col < SlotCol; ++col)
            grid->SetTextMatrix(row, col, QString());
        grid->SetTextMatrix(row, SlotCol, qc::Digits(g.PXISlotMap[row - 1]));
    }
}

void Quilo16MDIForm::TotalNumModulesEdit_ValueChanged(double value)
{
    Quilo16_Globals& g = G();
    qc::FlexGrid* grid = SetupPXISlotsGrid;

    // A count is a whole number: a typed fraction is brought to the count it stands for, whose own
    // change does the work.
    const int16_t count = qc::CInt(value).value_or(g.NumModules);
    if (count != value) {
        TotalNumModulesEdit->SetValue(count);
        return;
    }

    // An open slot edit belongs to its own cell: keep it before the rows change under it.
    if (txtEditPXISlots->IsOpen()) {
        const int row = txtEditPXISlots->OpenedRow();
        const int col = txtEditPXISlots->OpenedCol();
        txtEditPXISlots->CommitToOpenedCell();
        ApplyPXISlotCell(row, col);
    }

    g.NumModules = count;

    grid->SetRedraw(false);
    grid->SetRows(g.NumModules + 1);
    FillPXISlotRows();
    CenterAllCells(grid);
    grid->SetRedraw(true);

    // The module-number edits of the open views offer the modules there are.
    ViewServices& views = Views();
    for (ModuleSelectorService* selector :
         {&views.parameterFormModule, &views.adcTraceModule, &views.baselineModule, &views.histogramModule})
        selector->setLastModule(static_cast<int16_t>(g.NumModules - 1));
}

void Quilo16MDIForm::CommitPXISlotsEdit() { txtEditPXISlots->CommitToCurrentCell(); }

void Quilo16MDIForm::ApplyPXISlotCell(int row, int col)
{
    if (col < SlotCol || row < 1 || row >= SetupPXISlotsGrid->Rows())
        return;
    int16_t& slot = G().PXISlotMap[row - 1];
    if (const auto value = qc::CInt(SetupPXISlotsGrid->TextMatrix(row, SlotCol)))
        slot = *value;
    else
        SetupPXISlotsGrid->SetTextMatrix(row, SlotCol, qc::Digits(slot));
}
