/*
 * Helpers behind the parameter-form tests. Open clicks the main window's button and looks the form
 * up by name; every other helper goes through the `form` pointer that Open sets. Type moves the
 * grid's current cell and fills its editor without committing. Commit runs the editor's focus
 * handling, which does the commit. Cell reads a grid cell's text. CellCentre finds a cell's
 * position and puts the current cell back afterwards.
 */
#include "ParamFormTestSupport.h"

#include "shell/FormNames.h"
#include "TestSupport.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <TabControl.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>

#include <cstdlib>

// The pointer is cleared before the base teardown, so no pointer to the last test's form is left
// in the fixture.
void ParamFormTest::TearDown()
{
    form = nullptr;
    CrateTest::TearDown();
}

DAQParametersSetup& ParamFormTest::Open()
{
    window->SetDAQParameters_Click();
    form = qc::Forms::FindAs<DAQParametersSetup>(formnames::DAQParametersSetup);
    // ASSERT_* cannot be used in a function that returns a value. The run is aborted instead,
    // because every later helper would dereference a null form.
    if (!form) {
        ADD_FAILURE() << "the parameter form did not open";
        std::abort();
    }
    return *form;
}

void ParamFormTest::Activate()
{
    window->showNormal();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    if (form) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(form)))
            window->ClientArea->setActiveSubWindow(sub);
    }
    qtest::Pump();
}

void ParamFormTest::Type(GridId id, int row, int col, const QString& text)
{
    ParameterGrid& pg = form->Grid(id);
    // The grid's tab is selected and events are pumped once before the cell moves, so the grid is
    // the visible one when its editor opens.
    form->SSTab1->SetTab(pg.Desc().tab);
    qtest::Pump(1);
    pg.Grid()->SetRow(row);
    pg.Grid()->SetCol(col);
    pg.Editor()->Show(32);
    // The message names the grid and the cell, so a cell whose editor did not open can be
    // identified.
    ASSERT_TRUE(pg.Editor()->IsOpen()) << pg.Desc().name << " " << row << "," << col;
    pg.Editor()->setText(text);
}

void ParamFormTest::Commit(GridId id) { form->Grid(id).Editor()->FocusHandling(); }

QString ParamFormTest::Cell(GridId id, int row, int col) { return form->Grid(id).Grid()->TextMatrix(row, col); }

QPoint ParamFormTest::CellCentre(GridId id, int row, int col)
{
    qc::FlexGrid* g = form->Grid(id).Grid();
    ParameterGrid::BusyScope busy(form->Grid(id)); // looking, not moving: no commit
    // The old position is saved so it can be restored after measuring, and the test's current cell
    // stays where it was.
    const int oldRow = g->Row(), oldCol = g->Col();
    g->SetRow(row);
    g->SetCol(col);
    const QPoint p = g->CurrentCellRectPx().center();
    g->SetRow(oldRow);
    g->SetCol(oldCol);
    return p;
}
