// The operator's path through the parameter grids' editors with real keys and clicks: seeding and
// key filters, Enter, Esc, Up and Down (one write per edit, busy flags back down), the
// click-outside guard of six grids against the busy guard of the other eight, an open editor's
// text going into the cell it was opened on, refreshes dropping open editors, and moving through
// cells never writing a rounded display value over a finer module value, while a retyped one is.
#include "ParamFormTestSupport.h"

#include "TestSupport.h"
#include "parameters/ParameterServices.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <GridCellEditor.h>
#include <TabControl.h>
#include <VbText.h>

#include <QTest>
#include <QVariant>

#include <vector>

namespace {

class EditorFlowTest : public ParamFormTest
{
protected:
    void SetUp() override
    {
        ParamFormTest::SetUp();
        Open();
        Activate();
        psim::ClearJournal();
        qtest::ClearBoxes();
    }

    void ShowTab(GridId id)
    {
        form->SSTab1->SetTab(form->Grid(id).Desc().tab);
        qtest::Pump();
    }

    void ClickCell(GridId id, int row, int col)
    {
        ShowTab(id);
        QTest::mouseClick(form->Grid(id).Grid()->viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(id, row, col));
        qtest::Pump(1);
    }

    void PressHeader(GridId id)
    {
        ShowTab(id);
        qc::FlexGrid* g = form->Grid(id).Grid();
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(g->viewport()->width() / 2, 3));
        qtest::Pump(1);
    }

    qc::GridCellEditor* Editor(GridId id) { return form->Grid(id).Editor(); }

    int TauWrites() { return psim::CallsOf("Quilo16WriteSglChanPar", "TAU"); }
};

TEST_F(EditorFlowTest, ClickTypeEnterWritesOnceAndShowsTheModulesValue)
{
    ClickCell(GridId::DecayTime, 2, 1);
    qc::GridCellEditor* e = Editor(GridId::DecayTime);
    ASSERT_TRUE(e->IsOpen());
    EXPECT_EQ(e->selectedText(), Cell(GridId::DecayTime, 2, 1)); // the cell's text, all selected
    QTest::keyClicks(e, "25");
    QTest::keyClick(e, Qt::Key_Return);
    qtest::Pump();
    EXPECT_FALSE(e->IsOpen());
    EXPECT_EQ(TauWrites(), 1);
    EXPECT_EQ(Cell(GridId::DecayTime, 2, 1), qc::Format(ModuleChan("TAU", 0, 1), "0.000"));
    EXPECT_EQ(Cell(GridId::DecayTime, 2, 1), "25.000");
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(EditorFlowTest, DownAndUpCommitOnceAndMoveWithinTheDataRows)
{
    qc::FlexGrid* g = form->DecayTimeGrid;
    ClickCell(GridId::DecayTime, 2, 1);
    QTest::keyClicks(Editor(GridId::DecayTime), "30");
    QTest::keyClick(Editor(GridId::DecayTime), Qt::Key_Down);
    qtest::Pump();
    EXPECT_EQ(TauWrites(), 1);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_FALSE(G().DecayTimeGridBusy);
    EXPECT_FALSE(form->Grid(GridId::DecayTime).Busy());

    ClickCell(GridId::DecayTime, 16, 1);
    QTest::keyClicks(Editor(GridId::DecayTime), "31");
    QTest::keyClick(Editor(GridId::DecayTime), Qt::Key_Down);
    qtest::Pump();
    EXPECT_EQ(TauWrites(), 2);
    EXPECT_EQ(g->Row(), 16);

    ClickCell(GridId::DecayTime, 1, 1);
    QTest::keyClicks(Editor(GridId::DecayTime), "32");
    QTest::keyClick(Editor(GridId::DecayTime), Qt::Key_Up);
    qtest::Pump();
    EXPECT_EQ(TauWrites(), 3);
    EXPECT_EQ(g->Row(), 1);
    EXPECT_EQ(Cell(GridId::DecayTime, 1, 1), "32.000");
    EXPECT_EQ(Cell(GridId::DecayTime, 16, 1), "31.000");
    EXPECT_EQ(Cell(GridId::DecayTime, 2, 1), "30.000");
}

TEST_F(EditorFlowTest, EscDropsTheTextAndWritesNothing)
{
    const QString before = Cell(GridId::CFDTrigger, 4, 3);
    ClickCell(GridId::CFDTrigger, 4, 3);
    QTest::keyClicks(Editor(GridId::CFDTrigger), "99");
    QTest::keyClick(Editor(GridId::CFDTrigger), Qt::Key_Escape);
    qtest::Pump();
    EXPECT_FALSE(Editor(GridId::CFDTrigger)->IsOpen());
    EXPECT_EQ(Cell(GridId::CFDTrigger, 4, 3), before);
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglChanPar").empty());
}

TEST_F(EditorFlowTest, KeysSeedTheEditorAndEachGridAdmitsItsOwnKeys)
{
    struct KeyCase
    {
        GridId grid;
        int col;
        const char* typedOnGrid;
        const char* typedInEditor;
        const char* result;
    };
    const KeyCase cases[] = {
        {GridId::EnergyFilter, 1, "7", "-a.5", "7.5"},
        {GridId::EnergyFilter, 1, "x", "1", "10"}, // another key: "0", caret before it
        {GridId::Analog, 2, "-", "-1.5", "-1.50"}, // "-" seeds "0"; the editor admits "-"
        {GridId::Multiplicity, 1, "F", "aA1g", "FA1"}, // upper-case hexadecimal digits only
        {GridId::TrigConfig, 2, ".", "Bc9", ".B9"},
        {GridId::QDC, 3, "2", "A.5", "2.5"},
    };
    for (const KeyCase& k : cases) {
        SCOPED_TRACE(form->Grid(k.grid).Desc().name);
        ShowTab(k.grid);
        qc::FlexGrid* g = form->Grid(k.grid).Grid();
        ParameterGrid::BusyScope busy(form->Grid(k.grid));
        g->SetRow(2);
        g->SetCol(k.col);
        g->setFocus();
        qtest::Pump(1);
        QTest::keyClicks(g, k.typedOnGrid);
        qc::GridCellEditor* e = Editor(k.grid);
        ASSERT_TRUE(e->IsOpen());
        QTest::keyClicks(e, k.typedInEditor);
        EXPECT_EQ(e->text(), k.result);
        e->Discard();
    }
    // No editor over the gain and polarity switches.
    ShowTab(GridId::Analog);
    form->AnalogGrid->setFocus();
    {
        ParameterGrid::BusyScope busy(form->Grid(GridId::Analog));
        form->AnalogGrid->SetCol(1);
    }
    QTest::keyClicks(form->AnalogGrid, "5");
    EXPECT_FALSE(Editor(GridId::Analog)->IsOpen());
}

TEST_F(EditorFlowTest, AfterAPressOutsideTheClickOutsideGridsCommitNothingTheBusyGuardedOnesDo)
{
    for (GridId id : {GridId::TriggerLengths, GridId::FIFODelays, GridId::Multiplicity, GridId::QDC}) {
        SCOPED_TRACE(form->Grid(id).Desc().name);
        psim::ClearJournal();
        PressHeader(id);
        EXPECT_TRUE(form->Grid(id).ClickOutside());
        QTest::keyClicks(form->Grid(id).Grid(), "3");
        ASSERT_TRUE(Editor(id)->IsOpen());
        QTest::keyClick(Editor(id), Qt::Key_Return);
        qtest::Pump();
        EXPECT_TRUE(Editor(id)->IsOpen()); // Enter gave the grid the focus; its commit is off
        EXPECT_TRUE(psim::Journal("Quilo16WriteSglChanPar").empty());
        // A press on a data cell lets commits through again.
        ClickCell(id, 5, 1);
        EXPECT_FALSE(form->Grid(id).ClickOutside());
        QTest::keyClicks(Editor(id), "1");
        QTest::keyClick(Editor(id), Qt::Key_Return);
        qtest::Pump();
        EXPECT_FALSE(Editor(id)->IsOpen());
        EXPECT_EQ(psim::Journal("Quilo16WriteSglChanPar").size(), 1u);
    }
    for (GridId id : {GridId::PSA, GridId::Baseline, GridId::CFDTrigger}) {
        SCOPED_TRACE(form->Grid(id).Desc().name);
        psim::ClearJournal();
        PressHeader(id);
        QTest::keyClicks(form->Grid(id).Grid(), "3");
        QTest::keyClick(Editor(id), Qt::Key_Return);
        qtest::Pump();
        EXPECT_FALSE(Editor(id)->IsOpen());
        EXPECT_EQ(psim::Journal("Quilo16WriteSglChanPar").size(), 1u);
    }
}

TEST_F(EditorFlowTest, AnOpenEditorsTextGoesIntoTheCellItWasOpenedOn)
{
    Type(GridId::EnergyFilter, 3, 1, QStringLiteral("7"));
    const QString other = Cell(GridId::EnergyFilter, 5, 2);
    {
        // The program moves the grid's current cell while the editor is open.
        ParameterGrid::BusyScope busy(form->Grid(GridId::EnergyFilter));
        form->EnergyFilterGrid->SetRow(5);
        form->EnergyFilterGrid->SetCol(2);
    }
    psim::ClearJournal();
    Commit(GridId::DecayTime); // another grid's commit puts every open editor away
    EXPECT_FALSE(form->txtEditEF->IsOpen());
    EXPECT_EQ(Cell(GridId::EnergyFilter, 3, 1), "7");
    EXPECT_EQ(Cell(GridId::EnergyFilter, 5, 2), other);
    Commit(GridId::EnergyFilter); // its current cell (5, 2) is unedited
    EXPECT_TRUE(psim::ParameterCalls().empty());

    // Written when its grid commits that cell.
    form->EnergyFilterGrid->SetRow(3);
    form->EnergyFilterGrid->SetCol(1);
    Commit(GridId::EnergyFilter);
    EXPECT_EQ(psim::CallsOf("Quilo16WriteSglChanPar", "ENERGY_RISETIME"), 1);
    EXPECT_EQ(psim::Journal("Quilo16WriteSglChanPar").at(0).args, "\"ENERGY_RISETIME\", 7, 0, 2");
}

TEST_F(EditorFlowTest, RefreshesDropOpenEditorsUnwritten)
{
    Type(GridId::TrigConfig, 1, 1, QStringLiteral("1F"));
    Type(GridId::QDC, 2, 2, QStringLiteral("3"));
    psim::ClearJournal();
    EXPECT_EQ(UpdateChanParCtrlsOnDAQForm(), 0);
    EXPECT_FALSE(Editor(GridId::TrigConfig)->IsOpen());
    EXPECT_FALSE(Editor(GridId::QDC)->IsOpen());
    EXPECT_EQ(Cell(GridId::TrigConfig, 1, 1), qc::Hex8(static_cast<uint32_t>(G().TrigConfig0Values[0])));
    EXPECT_EQ(Cell(GridId::QDC, 2, 2), qc::Format(G().QDCLen1Values[1], "0.000"));
    Commit(GridId::TrigConfig);
    Commit(GridId::QDC);
    form->CommitAllCellEdits();
    EXPECT_TRUE(psim::ParameterCalls().empty());
}

TEST_F(EditorFlowTest, MovingThroughCellsNeverWritesTheRoundedTextOverAFinerValue)
{
    SeedChan("TAU", 0, 4, 12.3456);
    ASSERT_EQ(RetrieveChanParFromModule(0), 0);
    UpdateChanParCtrlsOnDAQForm();
    ASSERT_EQ(Cell(GridId::DecayTime, 5, 1), "12.346");
    psim::ClearJournal();
    ClickCell(GridId::DecayTime, 5, 1); // opens the editor on the cell's text
    QTest::keyClick(Editor(GridId::DecayTime), Qt::Key_Return); // unchanged: nothing written
    ClickCell(GridId::DecayTime, 6, 1); // leaves the cell
    QTest::keyClick(Editor(GridId::DecayTime), Qt::Key_Escape);
    Commit(GridId::DecayTime);
    EXPECT_EQ(TauWrites(), 0);
    EXPECT_EQ(ModuleChan("TAU", 0, 4), 12.3456);
}

// The operator who types into the editor has the text written on commit, even when it is the text
// the cell already shows over a finer module value; an editor only opened and left writes nothing.
TEST_F(EditorFlowTest, RetypedTextIsWrittenAnEditorOnlyOpenedIsNot)
{
    struct RetypeCase
    {
        const char* name;
        const char* typedOnGrid; // empty: a click opens the editor on the cell's text, all selected
        std::vector<QVariant> keys; // into the editor: text, or a Qt::Key
        int writes;
        double moduleValue; // TAU afterwards
    };
    const RetypeCase cases[] = {
        {"OpenedAndEnter", "", {int(Qt::Key_Return)}, 0, 12.3456},
        {"ShownTextRetypedOverTheSelection", "", {"12.346", int(Qt::Key_Return)}, 1, 12.346},
        {"ShownTextRetypedFromAKeyOnTheGrid", "1", {"2.346", int(Qt::Key_Return)}, 1, 12.346},
        {"LastDigitRubbedOutAndTypedAgain",
         "",
         {int(Qt::Key_End), int(Qt::Key_Backspace), "6", int(Qt::Key_Return)},
         1,
         12.346},
        {"RetypedThenEscaped", "", {"12.346", int(Qt::Key_Escape)}, 0, 12.3456},
        {"ModulesOwnValueTyped", "", {"12.3456", int(Qt::Key_Return)}, 0, 12.3456},
    };
    qc::FlexGrid* g = form->DecayTimeGrid;
    qc::GridCellEditor* e = Editor(GridId::DecayTime);
    for (const RetypeCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeedChan("TAU", 0, 4, 12.3456);
        ASSERT_EQ(RetrieveChanParFromModule(0), 0);
        UpdateChanParCtrlsOnDAQForm();
        ASSERT_EQ(Cell(GridId::DecayTime, 5, 1), "12.346");
        psim::ClearJournal();
        ClickCell(GridId::DecayTime, 5, 1);
        if (*c.typedOnGrid) {
            QTest::keyClick(e, Qt::Key_Escape);
            QTest::keyClicks(g, c.typedOnGrid);
        }
        ASSERT_TRUE(e->IsOpen());
        for (const QVariant& k : c.keys) {
            if (k.typeId() == QMetaType::Int)
                QTest::keyClick(e, static_cast<Qt::Key>(k.toInt()));
            else
                QTest::keyClicks(e, k.toString());
        }
        qtest::Pump();
        // Then mere moves through the cell: nothing more is written.
        ClickCell(GridId::DecayTime, 6, 1);
        QTest::keyClick(e, Qt::Key_Escape);
        ClickCell(GridId::DecayTime, 5, 1);
        QTest::keyClick(e, Qt::Key_Return);
        Commit(GridId::DecayTime);
        EXPECT_EQ(TauWrites(), c.writes);
        EXPECT_NEAR(ModuleChan("TAU", 0, 4), c.moduleValue, 1e-9);
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }
}

} // namespace
