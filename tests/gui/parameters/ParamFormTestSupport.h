// Test support of the parameter form: the crate fixture with the form opened through the main
// window, and the operator's cell edits.
#pragma once
#include "CrateTestSupport.h"
#include "parameters/DAQParametersSetup.h"

class ParamFormTest : public CrateTest
{
protected:
    void TearDown() override;

    // Opens the parameter form through the main window's button; journal and boxes are kept.
    DAQParametersSetup& Open();
    // Shows the main window and the form active, so that focus events happen.
    void Activate();

    // The operator's edit of a cell: the cell becomes current (its own leave-cell runs as the
    // operator's move would), the editor opens on it and holds the text.
    void Type(GridId id, int row, int col, const QString& text);
    // The grid's focus handling: its GotFocus commit.
    void Commit(GridId id);
    QString Cell(GridId id, int row, int col);
    // The centre of a cell in the grid's viewport, in pixels (the current cell is kept).
    QPoint CellCentre(GridId id, int row, int col);

    DAQParametersSetup* form = nullptr;
};
