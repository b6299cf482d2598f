// The slot grid SetupPXISlotsGrid with its cell editor, and the module-count change, on the real
// main window.
#include "MainWindowTestSupport.h"
#include "ControlReadouts.h"
#include "shell/FormNames.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <NumEdit.h>

#include <QTest>

namespace {

class SlotGridTest : public shelltest::MainWindowTest
{
protected:
    // A shown main window with four modules in slots 2 to 5, the slot grid's tab in front.
    void SetUp() override
    {
        MainWindowTest::SetUp();
        WriteModules(4);
        BuildShown();
        // Writing the modules before the window is built lets the window load four modules at
        // start-up, in slots 2 to 5 (see the count test's expected map {2, 3, 4, 5}).
        grid = W().SetupPXISlotsGrid;
        editor = W().txtEditPXISlots;
    }

    QPoint CellCentre(int row, int col) { return qtest::CellCentre(*grid, row, col); }
    // Adds up the heights, in twips, of the rows above the given row. Row 0 gives 0, and passing
    // Rows() gives the grid's whole height, which the click-outside test converts to pixels.
    double CellTopTwips(int row) const
    {
        double y = 0;
        for (int r = 0; r < row; ++r)
            y += grid->RowHeight(r);
        return y;
    }

    // Clicks go to the viewport, which receives the grid's mouse events, at the pixel centre of
    // the cell.
    void ClickCell(int row, int col) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(row, col)); }
    void ClickAt(QPoint p) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p); }

    // Makes a slot cell current and gives the grid the focus, as the operator's click would.
    void FocusCell(int row)
    {
        // Row r holds module r-1, so PXISlotMap[r-1] is its slot. Column 5 is the "PXI Slot #"
        // column, the only one the editor opens on.
        grid->SetRow(row);
        grid->SetCol(5);
        grid->setFocus();
        // Lets the focus change be processed before any key is sent.
        qtest::Pump();
    }

    // QTest::keyClick takes a plain char here, so only Latin-1 keys can be typed this way.
    void TypeOnGrid(QChar c) { QTest::keyClick(grid, c.toLatin1()); }

    // Copies the first n entries of the slot map so they can be compared with a brace list in one
    // expectation.
    std::vector<int16_t> Slots(int n) const
    {
        std::vector<int16_t> s;
        for (int m = 0; m < n; ++m)
            s.push_back(G().PXISlotMap[m]);
        return s;
    }

    // Both widgets belong to the window built in SetUp, and the fixture only points at them.
    qc::FlexGrid* grid = nullptr;
    qc::GridCellEditor* editor = nullptr;
};

// Row 2 is module 1, so the typed 72 lands in PXISlotMap[1], and the other three slots stay at
// their start-up values.
TEST_F(SlotGridTest, TypedDigitOpensEditorAndEnterStoresIt)
{
    FocusCell(2);
    TypeOnGrid('7');
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "7");
    EXPECT_EQ(editor->cursorPosition(), 1);
    EXPECT_TRUE(editor->hasFocus());
    QTest::keyClicks(editor, "2");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(grid->TextMatrix(2, 5), "72");
    EXPECT_EQ(Slots(4), (std::vector<int16_t> {2, 72, 4, 5}));
}

// Describes one key typed on the grid and the editor state that should follow: the seeded text,
// how much of it is selected, and the caret position, which is checked only when nothing is
// selected.
struct SeedCase
{
    char key;
    const char* text;
    int selectionLength; // of the seeded text
    int caret;
};
// Lets the test output name each case by its key alone.
void PrintTo(const SeedCase& c, std::ostream* os) { *os << "key '" << c.key << "'"; }

class SlotGridSeed : public SlotGridTest, public ::testing::WithParamInterface<SeedCase>
{ };

// Row 3 holds module 2, whose slot is 4. So a key that seeds nothing of its own, such as the
// space, should leave "4" fully selected.
TEST_P(SlotGridSeed, KeyOnGridSeedsEditor)
{
    const SeedCase c = GetParam();
    FocusCell(3);
    TypeOnGrid(QChar(c.key));
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), c.text);
    EXPECT_EQ(editor->selectedText().size(), c.selectionLength);
    if (c.selectionLength == 0) {
        EXPECT_EQ(editor->cursorPosition(), c.caret);
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, SlotGridSeed,
                         ::testing::Values(SeedCase {'7', "7", 0, 1}, SeedCase {'.', ".", 0, 1},
                                           SeedCase {'x', "0", 0, 0}, SeedCase {'-', "0", 0, 0},
                                           SeedCase {' ', "4", 1, 0}),
                         [](const ::testing::TestParamInfo<SeedCase>& info) {
                             // Test names must be alphanumeric, so each case is named by its
                             // character code. For example '7' gives "Key55" and ' ' gives
                             // "Key32".
                             return "Key" + std::to_string(static_cast<int>(info.param.key));
                         });

// The '.' a grid key can seed is refused once the editor is open. Of "2a.-3" only the digits 2 and
// 3 get through.
TEST_F(SlotGridTest, EditorLetsOnlyDigitsAndBackspaceThrough)
{
    FocusCell(1);
    TypeOnGrid('1');
    QTest::keyClicks(editor, "2a.-3");
    EXPECT_EQ(editor->text(), "123");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), "12");
}

TEST_F(SlotGridTest, ClickOnSlotCellSelectsItsTextAndEscKeepsTheCell)
{
    // A click opens the editor with the whole slot text selected, so the typed 9 replaces it.
    // Escape then throws the edit away, leaving both the cell and PXISlotMap[1] at 3.
    ClickCell(2, 5);
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->text(), "3");
    EXPECT_EQ(editor->selectedText(), "3");
    QTest::keyClicks(editor, "9");
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(grid->TextMatrix(2, 5), "3");
    EXPECT_EQ(G().PXISlotMap[1], 3);
}

TEST_F(SlotGridTest, ClicksOutsideTheSlotCellsOpenNoEditor)
{
    // Total grid height in twips. The third point below lies 15 pixels past the bottom edge of the
    // last row.
    const double totalHeight = CellTopTwips(grid->Rows());
    const QPoint outside[] = {
        CellCentre(0, 5), // header row
        CellCentre(2, 0), // module column
        QPoint(CellCentre(1, 5).x(), qc::TwipsToPixels(totalHeight) + 15), // below the last row
    };
    for (QPoint p : outside) {
        ClickAt(p);
        EXPECT_FALSE(editor->isVisible()) << p.x() << "," << p.y();
        // Each click outside must still be recorded by the window even though no editor opens.
        EXPECT_TRUE(W().PXISlotsGridClickOutside());
    }
}

TEST_F(SlotGridTest, ArrowsCommitAndMoveOneRowWithinTheModuleRows)
{
    struct Case
    {
        int row;
        Qt::Key key;
        int rowAfter;
    };
    // Up on row 1 stays there because row 0 is the header. Down on row 4 stays there because it is
    // the last module row. The middle cases move one row.
    const Case cases[] = {{1, Qt::Key_Up, 1}, {4, Qt::Key_Down, 4}, {2, Qt::Key_Down, 3}, {3, Qt::Key_Up, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "row " << c.row << " key " << c.key);
        FocusCell(c.row);
        TypeOnGrid('9');
        ASSERT_TRUE(editor->isVisible());
        QTest::keyClick(editor, c.key);
        EXPECT_FALSE(editor->isVisible()); // does not reopen
        EXPECT_EQ(grid->Row(), c.rowAfter);
        EXPECT_FALSE(W().PXISlotsGridBusy());
        EXPECT_EQ(grid->TextMatrix(c.row, 5), "9");
        // The 9 is committed to the slot of the row where the edit began, not to the row moved to.
        EXPECT_EQ(G().PXISlotMap[c.row - 1], 9);
        // The move's LeaveCell committed nothing a second time: the new row keeps its slot.
        if (c.rowAfter != c.row) {
            EXPECT_EQ(grid->TextMatrix(c.rowAfter, 5), QString::number(G().PXISlotMap[c.rowAfter - 1]));
        }
    }
}

TEST_F(SlotGridTest, TextThatIsNoWholeNumberKeepsTheSlotAndRestoresTheCell)
{
    // None of these is a slot value: "." and "" hold no digits, and 99999 is above the int16_t
    // maximum of 32767.
    const char* texts[] = {".", "", "99999"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        FocusCell(2);
        // A space seeds the cell's own text, selected, so the following setText stands alone.
        // Enter then closes the editor, and the next pass can start again from FocusCell.
        TypeOnGrid(' ');
        ASSERT_TRUE(editor->isVisible());
        editor->setText(QString::fromLatin1(text)); // what the seed and the key filter let stand
        QTest::keyClick(editor, Qt::Key_Return);
        EXPECT_EQ(G().PXISlotMap[1], 3);
        EXPECT_EQ(grid->TextMatrix(2, 5), "3");
    }
    // A "." seed followed by digits is a number: ".5" rounds half to even, to 0.
    FocusCell(2);
    TypeOnGrid('.');
    QTest::keyClicks(editor, "5");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(G().PXISlotMap[1], 0);
}

TEST_F(SlotGridTest, CountDownAndUpKeepsSlotsAndClearsInformationColumns)
{
    // Fills the four information columns so the test can show that the shrink and regrow clear
    // them.
    for (int row = 1; row <= 4; ++row)
        for (int col = 1; col <= 4; ++col)
            grid->SetTextMatrix(row, col, "x"); // what a boot shows
    // Two modules leave a header row plus two module rows.
    W().TotalNumModulesEdit->SetValue(2);
    EXPECT_EQ(G().NumModules, 2);
    EXPECT_EQ(grid->Rows(), 3);
    W().TotalNumModulesEdit->SetValue(4);
    EXPECT_EQ(G().NumModules, 4);
    ASSERT_EQ(grid->Rows(), 5);
    // Slots of modules dropped by the shrink stay in the map, so growing back to four brings back
    // 4 and 5 rather than zeros.
    EXPECT_EQ(Slots(4), (std::vector<int16_t> {2, 3, 4, 5}));
    for (int row = 1; row <= 4; ++row) {
        EXPECT_EQ(grid->TextMatrix(row, 0), QString::number(row - 1));
        for (int col = 1; col <= 4; ++col)
            EXPECT_EQ(grid->TextMatrix(row, col), "") << row << "," << col;
        EXPECT_EQ(grid->TextMatrix(row, 5), QString::number(row + 1));
        // CellAlignment reads the current cell, so the row and column are set first.
        grid->SetRow(row);
        grid->SetCol(5);
        EXPECT_EQ(grid->CellAlignment(), qc::flexAlignCenterCenter);
    }
    // The re-added row takes the same height as the header row.
    EXPECT_EQ(grid->RowHeight(4), grid->RowHeight(0));
}

TEST_F(SlotGridTest, CountChangeCommitsAnOpenEditIntoItsOwnCell)
{
    // Row 4 is module 3. The seeded 8 is still uncommitted when the count changes.
    FocusCell(4);
    TypeOnGrid('8');
    ASSERT_TRUE(editor->isVisible());
    // The operator turns to the count edit; the slot edit is still open over module 3's cell.
    W().TotalNumModulesEdit->SetValue(2);
    EXPECT_FALSE(editor->isVisible());
    // The shrink commits the open edit into PXISlotMap[3] even though that row is being removed,
    // so regrowing to four shows 8.
    EXPECT_EQ(Slots(4), (std::vector<int16_t> {2, 3, 4, 8}));
    EXPECT_EQ(grid->TextMatrix(2, 5), "3"); // the row the current cell moved to is untouched
    W().TotalNumModulesEdit->SetValue(4);
    EXPECT_EQ(grid->TextMatrix(4, 5), "8");
}

TEST_F(SlotGridTest, CountChangeLimitsTheModuleSelectorsOfOpenViews)
{
    W().SetDAQParameters->click();
    W().AcquireADCTraces->click();
    auto* daq = qc::Forms::Find(formnames::DAQParametersSetup)->findChild<qc::NumEdit*>("DAQParSetupModNumEdit");
    auto* traces = qc::Forms::Find(formnames::AcquireADCTracesForm)->findChild<qc::NumEdit*>("ADCTracesModNumEdit");
    ASSERT_NE(daq, nullptr);
    ASSERT_NE(traces, nullptr);
    // The value is set before connecting the counter, so only the change caused by the count is
    // counted.
    traces->SetValue(3);
    int changes = 0;
    QObject::connect(traces, &qc::NumEdit::ValueChanged, [&] { ++changes; });

    W().TotalNumModulesEdit->SetValue(2);
    // With two modules the highest module number is 1. The traces selector's 3 is pulled down to
    // 1, which fires ValueChanged exactly once.
    EXPECT_EQ(daq->Maximum(), 1);
    EXPECT_EQ(traces->Maximum(), 1);
    EXPECT_EQ(traces->Value(), 1); // the control's own rule
    EXPECT_EQ(changes, 1);
    // Views that are not open are not loaded by the count change.
    EXPECT_FALSE(IsFormLoaded(formnames::AcquireBaselinesForm));
    EXPECT_FALSE(IsFormLoaded(formnames::ReadMCAHistogramsForm));
    // The statistics selector keeps its limit until the next boot.
    EXPECT_EQ(W().StatisticsModNumEdit->Maximum(), 3);
}

} // namespace

namespace {

TEST_F(SlotGridTest, TypedFractionOfACountBecomesTheWholeCountItStandsFor)
{
    qc::NumEdit* count = W().TotalNumModulesEdit;
    // Focus and select-all let the typed text replace the current count of 4 instead of being
    // appended to it.
    count->setFocus();
    count->selectAll();
    QTest::keyClicks(count, "2.5");
    QTest::keyClick(count, Qt::Key_Return);
    // The count takes 2 from 2.5, and the grid then shows a header row plus two module rows.
    EXPECT_EQ(G().NumModules, 2); // halves to even
    EXPECT_EQ(count->Value(), 2);
    EXPECT_EQ(grid->Rows(), 3);
}

} // namespace
