// The grid cell editor, driven through a slot grid built here: 6 columns, the first row and the
// first five columns fixed, column 5 editable, every row 300 twips high.
#include <FlexGrid.h>
#include <GridCellEditor.h>
#include <Twips.h>

#include "TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace {

// ---- seed rules and key filters of the family, without widgets ----

struct SeedCase
{
    const char* keys;
    int key;
    const char* text;
    int selStart;
    int selLength;
};

// Each row gives the key set, the key code and the seed expected for a cell holding "12.5". For
// example, '7' with the decimal keys seeds "7" with the caret at 1 and nothing selected. 'x' seeds
// "0" with the caret at 0.
TEST(GridEditorKeys, SeedRuleFollowsTheKeyCode)
{
    // Codes 32, 13, 8 and 0 all seed the cell's own text with all four characters selected. Any
    // key outside the key set seeds "0".
    const SeedCase cases[] = {
        {"decimal", 32, "12.5", 0, 4}, // a click: the cell's text, all selected
        {"decimal", 13, "12.5", 0, 4}, // Enter
        {"decimal", 8, "12.5", 0, 4}, // Backspace
        {"decimal", 0, "12.5", 0, 4},  {"decimal", '7', "7", 1, 0}, // caret after the key
        {"decimal", '.', ".", 1, 0},   {"decimal", 'x', "0", 0, 0}, // any other key: "0", caret at its start
        {"decimal", '-', "0", 0, 0},   {"decimal", 'A', "0", 0, 0}, {"decimal", -5, "0", 0, 0},
        {"hex", 'F', "F", 1, 0},       {"hex", 'f', "0", 0, 0}, // lower case is no hexadecimal seed
        {"hex", '9', "9", 1, 0},
    };
    for (const auto& c : cases) {
        // Names the key set and the code, so a failing row can be told apart from the others.
        SCOPED_TRACE(std::string(c.keys) + " key " + std::to_string(c.key));
        const qc::SeedRule rule =
            qc::SeedFromKeys(std::string(c.keys) == "hex" ? qc::editorkeys::Hex : qc::editorkeys::Decimal);
        // Every row expects the rule to give a seed, so has_value is asserted before the fields
        // are read.
        const auto seed = rule(c.key, "12.5");
        ASSERT_TRUE(seed.has_value());
        EXPECT_EQ(seed->text, c.text);
        EXPECT_EQ(seed->selStart, c.selStart);
        EXPECT_EQ(seed->selLength, c.selLength);
    }
    // The selection of a long text stops at 1000 characters.
    EXPECT_EQ(qc::SeedFromKeys(qc::editorkeys::Decimal)(32, QString(1500, '1'))->selLength, 1000);
}

// Backspace (8) must pass every filter. Each character of pass must pass, each character of
// swallow must be rejected, and so must 22. For example, Hex passes "A" and "F" but swallows "a"
// and "f".
TEST(GridEditorKeys, FilterPassesBackspaceAndItsKeysOnly)
{
    struct Case
    {
        QString keys;
        const char* pass;
        const char* swallow;
    };
    const Case cases[] = {
        {qc::editorkeys::Digits, "0123456789", ".-aA \x1b\r"},
        {qc::editorkeys::Decimal, ".0123456789", "-aA,\r"},
        {qc::editorkeys::SignedDecimal, "-.09", "+aE\r"},
        {qc::editorkeys::Hex, ".09AF", "afG-\r"},
    };
    for (const auto& c : cases) {
        const qc::KeyFilter filter = qc::PassKeys(c.keys);
        SCOPED_TRACE(c.keys.toStdString());
        EXPECT_TRUE(filter(8));
        for (const char* p = c.pass; *p; ++p)
            EXPECT_TRUE(filter(*p)) << *p;
        for (const char* p = c.swallow; *p; ++p)
            EXPECT_FALSE(filter(*p)) << int(*p);
        EXPECT_FALSE(filter(22)); // Ctrl+V
    }
}

// ---- the editor over a slot grid ----

constexpr int kModules = 4;
// Column widths in twips. CellPoint and the right edge used in the outside test both sum these
// after TwipsToPixels.
const int kWidths[6] = {750, 400, 500, 400, 540, 800};

// One call of the commit option: the grid's current row and the editor's text, taken while the
// editor was still open.
struct Commit
{
    int row;
    std::string text;
    // The defaulted equality lets EXPECT_EQ compare whole vectors of commits.
    bool operator==(const Commit&) const = default;
};
// Lets gtest print a failed Commit comparison as row and text.
void PrintTo(const Commit& c, std::ostream* os) { *os << "{row " << c.row << ", \"" << c.text << "\"}"; }

class GridCellEditorTest : public ::testing::Test
{
public:
    // Every test must call this before touching any member, since all the pointers stay null until
    // then. The guard and scrollCommits are passed straight into the editor options.
    void Build(qc::EditorGuard guard = qc::EditorGuard::BusyFlag, bool scrollCommits = true)
    {
        window = std::make_unique<QWidget>();
        window->setObjectName("SlotGridTestWindow");
        window->resize(500, 300);
        grid = new qc::FlexGrid(window.get());
        grid->setObjectName("SetupPXISlotsGrid");
        grid->setGeometry(20, 30, 300, 160);
        other = new QPushButton("Other", window.get());
        other->setGeometry(20, 250, 80, 30);
        grid->SetCols(6);
        // Row 0 is the header, and rows 1 to kModules hold one module each.
        grid->SetRows(kModules + 1);
        // Columns 0 to 4 are fixed, which leaves column 5 as the only editable column.
        grid->SetFixedCols(5);
        for (int c = 0; c < 6; ++c) {
            grid->SetColWidth(c, kWidths[c]);
            grid->SetColAlignment(c, qc::flexAlignCenterCenter);
        }
        for (int r = 0; r <= kModules; ++r)
            grid->SetRowHeight(r, 300);
        grid->SetTextMatrix(0, 5, "PXI Slot #");
        for (int r = 1; r <= kModules; ++r) {
            grid->SetTextMatrix(r, 0, QString::number(r - 1));
            // Row r shows slotMap[r - 1], so rows 1 to 4 start with "2", "3", "4" and "5".
            grid->SetTextMatrix(r, 5, QString::number(slotMap[r - 1]));
        }
        // Puts column 5 in place first, so a later SetRow lands on the editable cell.
        grid->SetCol(5);

        qc::GridEditorOptions o;
        // The seed rule admits "." while the key filter admits digits only, so "." can start an
        // edit but cannot be typed afterwards.
        o.seed = qc::SeedFromKeys(qc::editorkeys::Decimal);
        o.keys = qc::PassKeys(qc::editorkeys::Digits);
        // The editor reads busy and clickOutside through pointers, so a test flips these fields
        // directly to steer it.
        o.busy = &busy;
        o.clickOutside = &clickOutside;
        o.guard = guard;
        o.scrollCommits = scrollCommits;
        // The text is recorded only while the editor is open, and the row is read before
        // CommitToCurrentCell writes the cell.
        o.commit = [this] {
            if (editor->IsOpen())
                commits.push_back({grid->Row(), editor->text().toStdString()});
            editor->CommitToCurrentCell();
        };
        // Counts every call. When the current cell is column 5 of a body row, the cell's text is
        // copied into slotMap only if it parses as an integer in -32768..32767. For example, ".1"
        // fails toInt, so the slot keeps its value.
        o.apply = [this] {
            ++applies;
            if (grid->Col() >= 5 && grid->Row() >= 1) {
                bool ok = false;
                const int v = grid->TextMatrix(grid->Row(), 5).toInt(&ok);
                if (ok && v >= -32768 && v <= 32767)
                    slotMap[grid->Row() - 1] = v;
            }
        };
        editor = new qc::GridCellEditor(grid, o);
        editor->setObjectName("txtEditPXISlots");

        window->show();
        window->activateWindow();
        // Focus and key tests depend on an active window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        grid->setFocus();
        qtest::Pump();
        // Clears the commits and applies that setup may have caused, so each test counts only its
        // own.
        commits.clear();
        applies = 0;
    }

    // Computes the x centre of column c by summing the converted widths before it, and a y 6 px
    // below the top of row r. For example, row 2 gives y = 2 * TwipsToPixels(300) + 6. This
    // assumes the grid is not scrolled.
    QPoint CellPoint(int r, int c) const
    {
        int x = 0;
        for (int i = 0; i < c; ++i)
            x += qc::TwipsToPixels(kWidths[i]);
        return QPoint(x + qc::TwipsToPixels(kWidths[c]) / 2, r * qc::TwipsToPixels(300) + 6);
    }
    // Presses go to the viewport, where the grid takes its cell clicks.
    void Press(QPoint p) { QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, p); }
    // Keys go to the grid itself, which is the path that opens the editor.
    void TypeOnGrid(Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(grid, k, m); }
    QString Cell(int r) const { return grid->TextMatrix(r, 5); }

    // The window is the Qt parent of the grid and the button, so releasing it deletes them at the
    // end of the test.
    std::unique_ptr<QWidget> window;
    qc::FlexGrid* grid = nullptr;
    qc::GridCellEditor* editor = nullptr;
    QPushButton* other = nullptr;
    bool busy = false;
    bool clickOutside = false;
    std::vector<int> slotMap = {2, 3, 4, 5};
    std::vector<Commit> commits;
    int applies = 0;
};

TEST_F(GridCellEditorTest, TypedDigitOpensOverTheCellAndEnterStoresIt)
{
    Build();
    grid->SetRow(1);
    TypeOnGrid(Qt::Key_7);
    ASSERT_TRUE(editor->IsOpen());
    EXPECT_TRUE(editor->hasFocus());
    EXPECT_EQ(editor->text(), "7");
    EXPECT_EQ(editor->cursorPosition(), 1);
    EXPECT_FALSE(editor->hasSelectedText());
    const QRect cell = grid->CurrentCellRectPx();
    // The editor covers the current cell exactly, in window coordinates mapped from the viewport.
    EXPECT_EQ(editor->geometry(), QRect(grid->viewport()->mapTo(window.get(), cell.topLeft()), cell.size()));
    EXPECT_EQ(editor->OpenedRow(), 1);
    EXPECT_EQ(editor->OpenedCol(), 5);

    // Enter runs the commit and the apply, then hands the focus back to the grid.
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(Cell(1), "7");
    EXPECT_EQ(slotMap[0], 7);
    EXPECT_EQ(commits, (std::vector<Commit> {{1, "7"}}));
}

TEST_F(GridCellEditorTest, ClickOpensOnTheSelectedTextAndEscDiscards)
{
    Build();
    // The focus starts outside the grid, so the click must both focus the grid and open the
    // editor.
    other->setFocus();
    qtest::Pump();
    Press(CellPoint(2, 5));
    ASSERT_TRUE(editor->IsOpen());
    EXPECT_EQ(grid->Row(), 2);
    // Row 2 holds "3", fully selected, so the typed "9" replaces it.
    EXPECT_EQ(editor->text(), "3");
    EXPECT_EQ(editor->selectedText(), "3");
    QTest::keyClicks(editor, "9");
    EXPECT_EQ(editor->text(), "9");
    // Esc closes the editor without calling commit, so both the cell and slotMap keep their
    // values.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(Cell(2), "3");
    EXPECT_EQ(slotMap[1], 3);
    EXPECT_TRUE(commits.empty());
}

// Committed reports each commit with whether the operator typed: a key that opened the editor or
// changed its text counts, opening it by a click or by Enter and leaving it does not, and a
// swallowed key changes nothing.
TEST_F(GridCellEditorTest, CommitReportsWhetherTheOperatorTyped)
{
    struct TypedCase
    {
        const char* name;
        int keyOnGrid; // 0: a click on the cell opens the editor
        const char* typed;
        bool backspace;
        bool expected;
    };
    // "ClickAndRetypeTheSameText" counts as typed even though the text ends as "3" again. In
    // "ClickAndASwallowedKey", the digit filter rejects "a", so it does not count.
    const TypedCase cases[] = {
        {"ClickAndLeave", 0, "", false, false},
        {"EnterOnTheGridAndLeave", Qt::Key_Return, "", false, false},
        {"ClickAndRetypeTheSameText", 0, "3", false, true},
        {"DigitOnTheGrid", Qt::Key_3, "", false, true},
        {"LetterOnTheGridSeedsZero", Qt::Key_X, "", false, true},
        {"ClickAndRubOut", 0, "", true, true},
        {"ClickAndASwallowedKey", 0, "a", false, false},
    };
    // One build serves every case, since each case ends with Return closing the editor.
    Build();
    std::vector<std::tuple<int, int, bool>> reports;
    QObject::connect(editor, &qc::GridCellEditor::Committed,
                     [&](int row, int col, bool typed) { reports.emplace_back(row, col, typed); });
    for (const TypedCase& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        grid->setFocus();
        if (c.keyOnGrid) {
            // Row 2 is also where the click cases press, so every report expects row 2.
            grid->SetRow(2);
            TypeOnGrid(static_cast<Qt::Key>(c.keyOnGrid));
        } else {
            Press(CellPoint(2, 5));
        }
        ASSERT_TRUE(editor->IsOpen());
        QTest::keyClicks(editor, c.typed);
        if (c.backspace)
            QTest::keyClick(editor, Qt::Key_Backspace);
        EXPECT_EQ(editor->Typed(), c.expected);
        QTest::keyClick(editor, Qt::Key_Return);
        // Each Return must produce exactly one Committed report.
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0], std::make_tuple(2, 5, c.expected));
    }
}

TEST_F(GridCellEditorTest, EditorAdmitsDigitsOnlyAndNoPaste)
{
    Build();
    grid->SetRow(3);
    TypeOnGrid(Qt::Key_Period); // "." from the seed only
    EXPECT_EQ(editor->text(), ".");
    // Only '1' and '2' pass the digit filter, so ".1a.2-" becomes ".12".
    QTest::keyClicks(editor, "1a.2-");
    EXPECT_EQ(editor->text(), ".12");
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(editor->text(), ".1");
    // Ctrl+V, Shift+Insert and Alt+3 must all leave the text unchanged.
    QGuiApplication::clipboard()->setText("99");
    QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(editor, Qt::Key_Insert, Qt::ShiftModifier);
    QTest::keyClick(editor, Qt::Key_3, Qt::AltModifier);
    EXPECT_EQ(editor->text(), ".1");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Cell(3), ".1"); // stored as typed; the slot map keeps its value
    EXPECT_EQ(slotMap[2], 4);
}

TEST_F(GridCellEditorTest, LetterSeedsZero)
{
    Build();
    grid->SetRow(4);
    TypeOnGrid(Qt::Key_Q);
    ASSERT_TRUE(editor->IsOpen());
    EXPECT_EQ(editor->text(), "0");
    // The caret sits before the seeded "0", so typing "1" gives "10".
    EXPECT_EQ(editor->cursorPosition(), 0);
    QTest::keyClicks(editor, "1");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(Cell(4), "10");
    EXPECT_EQ(slotMap[3], 10);
}

TEST_F(GridCellEditorTest, PressesOutsideTheEditableCellsOpenNothing)
{
    Build();
    // The bottom edge of the five rows in pixels. A press 10 px below it lies outside every row.
    const int rowsBottom = (kModules + 1) * qc::TwipsToPixels(300);
    int colsRight = 0;
    for (int w : kWidths)
        colsRight += qc::TwipsToPixels(w);
    const struct
    {
        const char* where;
        QPoint at;
    } outside[] = {
        {"header row", CellPoint(0, 5)},
        {"column 0", CellPoint(2, 0)},
        {"below the last row", QPoint(CellPoint(1, 5).x(), rowsBottom + 10)},
        {"right of the last column", QPoint(colsRight + 15, CellPoint(2, 5).y())},
    };
    for (const auto& o : outside) {
        SCOPED_TRACE(o.where);
        // The flag is reset before each press, so every point is checked on its own.
        clickOutside = false;
        Press(o.at);
        EXPECT_TRUE(clickOutside);
        EXPECT_FALSE(editor->IsOpen());
    }
    // Another fixed column is not tested as outside: the press makes the row's slot cell current.
    Press(CellPoint(3, 2));
    EXPECT_FALSE(clickOutside);
    ASSERT_TRUE(editor->IsOpen());
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 5);
    EXPECT_EQ(editor->text(), "4");
}

struct ArrowCase
{
    const char* name;
    int startRow;
    Qt::Key key;
    int endRow;
};

void PrintTo(const ArrowCase& c, std::ostream* os) { *os << c.name; }

class GridCellEditorArrows : public GridCellEditorTest, public ::testing::WithParamInterface<ArrowCase>
{ };

TEST_P(GridCellEditorArrows, CommitOnceThenMoveOneRow)
{
    const ArrowCase& c = GetParam();
    Build();
    grid->SetRow(c.startRow);
    // Reset after SetRow, so only the apply caused by the arrow key is counted.
    applies = 0;
    // Kept so the test can check that the move wrote nothing into the target row.
    const QString endBefore = Cell(c.endRow);
    TypeOnGrid(Qt::Key_8);
    // The arrow commits "8" into the starting row before moving. On row 1 with Up, or on the last
    // row with Down, the row stays where it is.
    QTest::keyClick(editor, c.key);
    EXPECT_FALSE(editor->IsOpen()); // the editor does not reopen on the new row
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_FALSE(busy);
    EXPECT_EQ(grid->Row(), c.endRow);
    EXPECT_EQ(grid->Col(), 5);
    EXPECT_EQ(commits, (std::vector<Commit> {{c.startRow, "8"}}));
    EXPECT_EQ(applies, 1); // the LeaveCell of the move ran no second focus handling
    EXPECT_EQ(Cell(c.startRow), "8");
    EXPECT_EQ(slotMap[c.startRow - 1], 8);
    if (c.endRow != c.startRow) {
        EXPECT_EQ(Cell(c.endRow), endBefore);
    }
}

// Two edge cases where the row cannot move, and one move in each direction.
INSTANTIATE_TEST_SUITE_P(GridCellEditor, GridCellEditorArrows,
                         ::testing::Values(ArrowCase {"UpOnRow1Stays", 1, Qt::Key_Up, 1},
                                           ArrowCase {"DownOnLastRowStays", kModules, Qt::Key_Down, kModules},
                                           ArrowCase {"DownMoves", 2, Qt::Key_Down, 3},
                                           ArrowCase {"UpMoves", 3, Qt::Key_Up, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridCellEditorTest, CodeMoveCommitsIntoTheCellBeingLeftUnlessBusy)
{
    Build();
    grid->SetRow(1);
    TypeOnGrid(Qt::Key_6);
    // While busy is set, SetRow moves the current row but neither commits nor closes the editor.
    busy = true; // the program's own fill: no commit
    grid->SetRow(2);
    busy = false;
    EXPECT_TRUE(editor->IsOpen());
    EXPECT_TRUE(commits.empty());
    // Closes the editor without a commit, so the second half starts from a closed editor.
    editor->Discard();
    grid->SetRow(1);
    grid->setFocus();
    commits.clear();
    TypeOnGrid(Qt::Key_6);
    ASSERT_TRUE(editor->hasFocus());
    // A move by code while the editor holds the focus commits "6" into row 1, the cell being left,
    // and leaves row 3 untouched.
    grid->SetRow(3); // while the editor keeps the focus
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_EQ(commits, (std::vector<Commit> {{1, "6"}}));
    EXPECT_EQ(slotMap[0], 6);
    EXPECT_EQ(Cell(3), "4");
}

TEST_F(GridCellEditorTest, OpenedCellTakesTheTextAfterTheCurrentCellMoved)
{
    Build();
    grid->SetRow(1);
    TypeOnGrid(Qt::Key_9);
    busy = true;
    grid->SetRow(3);
    busy = false;
    // Writes into row 1, where the editor opened, even though the current row is now 3.
    editor->CommitToOpenedCell();
    EXPECT_FALSE(editor->IsOpen());
    EXPECT_EQ(Cell(1), "9");
    EXPECT_EQ(Cell(3), "4");
}

TEST_F(GridCellEditorTest, FocusArrivalAppliesEvenWithoutAnEdit)
{
    Build();
    grid->SetRow(2);
    grid->SetTextMatrix(2, 5, "12");
    // Moving the focus from the button to the grid runs apply. The "12" set straight into the cell
    // reaches slotMap[1] without any commit.
    other->setFocus();
    grid->setFocus();
    EXPECT_GE(applies, 1);
    EXPECT_EQ(slotMap[1], 12);
    EXPECT_TRUE(commits.empty());
}

// A grid showing only a few rows: Scroll commits or not, and no editor over a hidden cell.
class GridCellEditorScroll : public GridCellEditorTest, public ::testing::WithParamInterface<bool>
{ };

TEST_P(GridCellEditorScroll, ScrollCommitsOnlyWhereTheGridSaysSo)
{
    const bool scrollCommits = GetParam();
    Build(qc::EditorGuard::BusyFlag, scrollCommits);
    // Makes the grid three rows high plus its frame, so five rows cannot fit and the vertical
    // scroll bar gets a range.
    grid->resize(300, 3 * qc::TwipsToPixels(300) + 2 * grid->frameWidth());
    qtest::Pump();
    ASSERT_GT(grid->verticalScrollBar()->maximum(), 0);
    grid->SetRow(1);
    TypeOnGrid(Qt::Key_5);
    ASSERT_TRUE(editor->IsOpen());
    // With scrollCommits, scrolling closes the editor and row 1 takes "5". Without it, the editor
    // stays open and row 1 keeps "2".
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    EXPECT_EQ(editor->IsOpen(), !scrollCommits);
    EXPECT_EQ(Cell(1), scrollCommits ? "5" : "2");
}

INSTANTIATE_TEST_SUITE_P(GridCellEditor, GridCellEditorScroll, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "ScrollCommits" : "ScrollDoesNotCommit"; });

TEST_F(GridCellEditorTest, EditorStaysHiddenOverACellThatIsNotVisible)
{
    Build();
    grid->resize(300, 3 * qc::TwipsToPixels(300) + 2 * grid->frameWidth());
    qtest::Pump();
    // Scrolls row 1 out of view. The negative CellWidth asserted next is how the grid reports that
    // state.
    grid->SetTopRow(3);
    grid->SetRow(1);
    ASSERT_LT(grid->CellWidth(), 0);
    grid->setFocus();
    TypeOnGrid(Qt::Key_5);
    EXPECT_FALSE(editor->IsOpen());
    // The key still seeds the editor's text even though the editor does not open over the hidden
    // cell.
    EXPECT_EQ(editor->text(), "5");
}

// The guard of the grid's focus handling is the click-outside flag (as in some parameter grids).
TEST_F(GridCellEditorTest, ClickOutsideGuardKeepsTheEditorOpenUntilABodyPress)
{
    // With the click-outside guard, and with scrolling not committing.
    Build(qc::EditorGuard::ClickOutsideFlag, false);
    grid->SetRow(1);
    Press(CellPoint(0, 5)); // header: the flag is set, nothing opens
    ASSERT_TRUE(clickOutside);
    TypeOnGrid(Qt::Key_4); // typing still opens
    ASSERT_TRUE(editor->IsOpen());
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_TRUE(editor->IsOpen()); // Enter gave the grid the focus, the guard stopped the commit
    EXPECT_TRUE(grid->hasFocus());
    EXPECT_EQ(editor->text(), "4");
    EXPECT_EQ(Cell(1), "2");
    // The guard stopped the apply as well as the commit.
    EXPECT_EQ(applies, 0);

    Press(CellPoint(2, 5)); // a body press clears the flag; the click reopens on row 2
    EXPECT_FALSE(clickOutside);
    EXPECT_TRUE(editor->IsOpen());
    EXPECT_EQ(editor->text(), "3");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->IsOpen());
    // Only row 2's commit is recorded. The "4" typed on row 1 was never committed, so that cell
    // keeps "2".
    EXPECT_EQ(commits, (std::vector<Commit> {{2, "3"}}));
}

TEST_F(GridCellEditorTest, HiddenFormKeepsTheEditorOpenForTheNextCommit)
{
    Build();
    grid->SetRow(2);
    TypeOnGrid(Qt::Key_7);
    window->hide(); // as when its tab page is left
    EXPECT_TRUE(editor->IsOpen());
    // Once the window is hidden, only this explicit call closes the editor and writes row 2.
    editor->CommitToCurrentCell();
    EXPECT_EQ(Cell(2), "7");
    EXPECT_FALSE(editor->IsOpen());
}

} // namespace
