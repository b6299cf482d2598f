// FlexGrid: event order, geometry in twips, scrolling, drawing switch, range checks.
#include <FlexGrid.h>
#include <Twips.h>

#include "TestSupport.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Log = std::vector<std::string>;

// One fixed row and one fixed column, so the first movable cell is (1, 1).
constexpr int kRows = 8;
constexpr int kCols = 5;
// Column 0 is narrower than the others, so x positions cannot be computed as a multiple of one
// width.
const int kColTwips[kCols] = {600, 900, 900, 900, 900};
constexpr int kRowTwips = 300;

// A window with a 8 x 5 grid (one fixed row and column) and a text box to hold the focus elsewhere.
// Every grid event is logged with the current cell at the moment it is raised.
class FlexGridFixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->setObjectName("FlexGridTestWindow");
        window->resize(600, 420);
        // Parented to the window, which owns it and deletes it in the window's destructor.
        grid = new qc::FlexGrid(window.get());
        grid->setObjectName("TestGrid");
        grid->setGeometry(10, 10, 420, 220);
        other = new QLineEdit(window.get());
        other->setObjectName("OtherControl");
        other->setGeometry(10, 300, 100, 24);
        grid->SetRows(kRows);
        grid->SetCols(kCols);
        for (int c = 0; c < kCols; ++c)
            grid->SetColWidth(c, kColTwips[c]);
        for (int r = 0; r < kRows; ++r)
            grid->SetRowHeight(r, kRowTwips);
        window->show();
        window->activateWindow();
        // The window must be active before focus can be moved and GotFocus observed.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Focus starts on the text box, so a click on the grid raises GotFocus.
        other->setFocus();
        qtest::Pump();

        // Reads the current cell when the event is raised, so the log shows the cell as seen by
        // the handler.
        auto at = [this] { return std::to_string(grid->Row()) + "," + std::to_string(grid->Col()); };
        QObject::connect(grid, &qc::FlexGrid::LeaveCell, [this, at] { log.push_back("LeaveCell " + at()); });
        QObject::connect(grid, &qc::FlexGrid::GotFocus, [this] { log.push_back("GotFocus"); });
        QObject::connect(grid, &qc::FlexGrid::Scroll, [this] {
            log.push_back("Scroll " + std::to_string(grid->TopRow()) + "," + std::to_string(grid->LeftCol()));
        });
        // KeyPress hands over an int reference; the log records the key code as received.
        QObject::connect(grid, &qc::FlexGrid::KeyPress,
                         [this](int& k) { log.push_back("KeyPress " + std::to_string(k)); });
        QObject::connect(grid, &qc::FlexGrid::MouseDown, [this, at](int button, int shift, double x, double y) {
            log.push_back("MouseDown " + std::to_string(button) + " " + std::to_string(shift) + " at " + at());
            // Kept for the twips test. They stay at -1 until a MouseDown arrives.
            lastX = x;
            lastY = y;
        });
        QObject::connect(grid, &qc::FlexGrid::Click, [this, at] { log.push_back("Click " + at()); });
    }

    // Pixel point inside cell (r, c) of the unscrolled grid, in viewport coordinates.
    QPoint CellPoint(int r, int c) const
    {
        // Sums the pixel widths of the columns before c. The point is the middle of column c and 5
        // px below the top of row r. For example, at 15 twips per pixel CellPoint(3, 2) is x
        // 40+60+30 = 130, y 3*20+5 = 65.
        int x = 0;
        for (int i = 0; i < c; ++i)
            x += qc::TwipsToPixels(kColTwips[i]);
        return QPoint(x + qc::TwipsToPixels(kColTwips[c]) / 2, r * qc::TwipsToPixels(kRowTwips) + 5);
    }
    // 8 px below the bottom edge of the last row, in column 1, so it hits no cell.
    QPoint BelowLastRow() const { return QPoint(CellPoint(1, 1).x(), kRows * qc::TwipsToPixels(kRowTwips) + 8); }
    // 80 px right of the middle of the last column, at the height of row 2.
    QPoint RightOfLastCol() const { return QPoint(CellPoint(1, kCols - 1).x() + 80, CellPoint(2, 0).y()); }

    void Press(QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {})
    {
        // mouseClick sends both the press and the release to the viewport, which is why both
        // MouseDown and Click can appear.
        QTest::mouseClick(grid->viewport(), b, m, p);
    }
    void FocusGrid()
    {
        grid->setFocus();
        qtest::Pump();
        // Clears the GotFocus raised by this focus change, so cases start with an empty log.
        log.clear();
    }

    std::unique_ptr<QWidget> window;
    qc::FlexGrid* grid = nullptr;
    QLineEdit* other = nullptr;
    Log log;
    double lastX = -1;
    double lastY = -1;
};

TEST_F(FlexGridFixture, NewGridHasTheRuntimeDefaults)
{
    // A grid built without setup: 2 x 2 with one fixed row and one fixed column, so the current
    // cell starts at (1, 1).
    qc::FlexGrid fresh;
    EXPECT_EQ(fresh.Rows(), 2);
    EXPECT_EQ(fresh.Cols(), 2);
    EXPECT_EQ(fresh.FixedRows(), 1);
    EXPECT_EQ(fresh.FixedCols(), 1);
    EXPECT_EQ(fresh.Row(), 1);
    EXPECT_EQ(fresh.Col(), 1);
    EXPECT_TRUE(fresh.Redraw());
    EXPECT_EQ(fresh.ColAlignment(1), qc::flexAlignGeneral);
}

// One event case: whether the grid has focus first, the action, the expected log, and the current
// cell afterwards.
struct EventCase
{
    const char* name;
    bool gridHasFocus;
    std::function<void(FlexGridFixture&)> act;
    Log expected;
    int row;
    int col;
};

void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }

class FlexGridEventOrder : public FlexGridFixture, public ::testing::WithParamInterface<EventCase>
{ };

// Each case starts on cell (1, 1), with the focus on the grid or on the other control.
const EventCase kEventCases[] = {
    {"CodeMovesRaiseLeaveCellOnTheOldCell",
     false,
     [](FlexGridFixture& f) {
         // Each change raises LeaveCell on the cell being left: SetCol leaves (1,1), then SetRow
         // leaves (1,2).
         f.grid->SetCol(2);
         f.grid->SetRow(4);
     },
     {"LeaveCell 1,1", "LeaveCell 1,2"},
     4,
     2},
    {"CodeMoveToTheSameCellRaisesNothing",
     false,
     [](FlexGridFixture& f) {
         // Setting the cell it is already on raises no LeaveCell.
         f.grid->SetRow(1);
         f.grid->SetCol(1);
     },
     {},
     1,
     1},
    {"CodeMayMakeAFixedCellCurrent",
     false,
     [](FlexGridFixture& f) {
         // Code may move onto fixed cells, which clicks and arrow keys never reach.
         f.grid->SetRow(0);
         f.grid->SetCol(0);
     },
     {"LeaveCell 1,1", "LeaveCell 0,1"},
     0,
     0},
    {"ShrinkingBelowTheCurrentRowLeavesItFirst",
     false,
     [](FlexGridFixture& f) { f.grid->SetRows(1); },
     {"LeaveCell 1,1"},
     0,
     1},
    {"TextsWidthsAndColoursRaiseNothing",
     false,
     [](FlexGridFixture& f) {
         // None of these changes the current cell, so no events are raised.
         f.grid->SetTextMatrix(3, 3, "x");
         f.grid->SetText("y");
         f.grid->SetColWidth(2, 1200);
         f.grid->SetCellAlignment(qc::flexAlignCenterCenter);
         f.grid->SetCellBackColor(Qt::yellow);
         f.grid->SetRedraw(false);
         f.grid->SetRedraw(true);
     },
     {},
     1,
     1},
    {"PressWithoutFocus",
     false,
     [](FlexGridFixture& f) { f.Press(f.CellPoint(3, 2)); },
     {"GotFocus", "LeaveCell 1,1", "MouseDown 1 0 at 3,2", "Click 3,2"},
     3,
     2},
    {"PressWithFocus",
     true,
     [](FlexGridFixture& f) { f.Press(f.CellPoint(3, 2)); },
     {"LeaveCell 1,1", "MouseDown 1 0 at 3,2", "Click 3,2"},
     3,
     2},
    {"PressOnTheCurrentCellMovesNothing",
     true,
     [](FlexGridFixture& f) { f.Press(f.CellPoint(1, 1)); },
     {"MouseDown 1 0 at 1,1", "Click 1,1"},
     1,
     1},
    {"PressBelowTheLastRowMovesNothing",
     false,
     [](FlexGridFixture& f) { f.Press(f.BelowLastRow()); },
     {"GotFocus", "MouseDown 1 0 at 1,1", "Click 1,1"},
     1,
     1},
    {"PressRightOfTheLastColumnMovesNothing",
     true,
     [](FlexGridFixture& f) { f.Press(f.RightOfLastCol()); },
     {"MouseDown 1 0 at 1,1", "Click 1,1"},
     1,
     1},
    {"RightPressMovesWithoutClick",
     true,
     [](FlexGridFixture& f) { f.Press(f.CellPoint(5, 3), Qt::RightButton, Qt::ShiftModifier | Qt::ControlModifier); },
     {"LeaveCell 1,1", "MouseDown 2 3 at 5,3"},
     5,
     3},
    {"PressOnARowHeaderGoesToTheLeftColumn",
     true,
     [](FlexGridFixture& f) { f.Press(f.CellPoint(4, 0)); },
     {"LeaveCell 1,1", "MouseDown 1 0 at 4,1", "Click 4,1"},
     4,
     1},
    {"PressOnAColumnHeaderGoesToTheTopRow",
     true,
     [](FlexGridFixture& f) { f.Press(f.CellPoint(0, 3)); },
     {"LeaveCell 1,1", "MouseDown 1 0 at 1,3", "Click 1,3"},
     1,
     3},
    {"ArrowKeysMoveWithLeaveCell",
     true,
     [](FlexGridFixture& f) {
         // Trace: (1,1) down to (2,1), down to (3,1), right to (3,2), up to (2,2), left to (2,1).
         // Each move logs the cell it leaves.
         for (Qt::Key k : {Qt::Key_Down, Qt::Key_Down, Qt::Key_Right, Qt::Key_Up, Qt::Key_Left})
             QTest::keyClick(f.grid, k);
     },
     {"LeaveCell 1,1", "LeaveCell 2,1", "LeaveCell 3,1", "LeaveCell 3,2", "LeaveCell 2,2"},
     2,
     1},
    {"ArrowKeysStopAtTheFixedCells",
     true,
     [](FlexGridFixture& f) {
         // From (1,1), Up and Left would reach fixed cells, so nothing moves and nothing is
         // raised.
         QTest::keyClick(f.grid, Qt::Key_Up);
         QTest::keyClick(f.grid, Qt::Key_Left);
     },
     {},
     1,
     1},
    {"TypedCharactersRaiseKeyPress",
     true,
     [](FlexGridFixture& f) {
         // Expected codes: '7' is 55, unshifted 'a' is 97, Return 13, Escape 27, Backspace 8,
         // Ctrl+C 3. Delete, F5 and Alt+X raise no KeyPress.
         QTest::keyClick(f.grid, Qt::Key_7);
         QTest::keyClick(f.grid, Qt::Key_A);
         QTest::keyClick(f.grid, Qt::Key_Return);
         QTest::keyClick(f.grid, Qt::Key_Escape);
         QTest::keyClick(f.grid, Qt::Key_Backspace);
         QTest::keyClick(f.grid, Qt::Key_Delete);
         QTest::keyClick(f.grid, Qt::Key_F5);
         QTest::keyClick(f.grid, Qt::Key_X, Qt::AltModifier);
         QTest::keyClick(f.grid, Qt::Key_C, Qt::ControlModifier);
     },
     {"KeyPress 55", "KeyPress 97", "KeyPress 13", "KeyPress 27", "KeyPress 8", "KeyPress 3"},
     1,
     1},
};

TEST_P(FlexGridEventOrder, RaisesTheRuntimeSequence)
{
    const EventCase& c = GetParam();
    // Focus is given only for cases that need it. FocusGrid clears the log after its GotFocus.
    if (c.gridHasFocus)
        FocusGrid();
    // Clears the log again, since the fixture's setup may already have logged events.
    log.clear();
    c.act(*this);
    // Lets queued events run before the log is compared.
    qtest::Pump();
    EXPECT_EQ(log, c.expected);
    EXPECT_EQ(grid->Row(), c.row);
    EXPECT_EQ(grid->Col(), c.col);
}

INSTANTIATE_TEST_SUITE_P(FlexGrid, FlexGridEventOrder, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FlexGridFixture, MouseDownReportsTwipsRelativeToTheClientArea)
{
    const QPoint p = CellPoint(2, 3);
    Press(p);
    // x and y are the viewport pixel position multiplied by twips per pixel, measured from the
    // client area and not from the frame.
    EXPECT_DOUBLE_EQ(lastX, p.x() * qc::TwipsPerPixel());
    EXPECT_DOUBLE_EQ(lastY, p.y() * qc::TwipsPerPixel());
}

TEST_F(FlexGridFixture, CurrentCellGeometryIsInTwips)
{
    // Widths are stored in whole pixels, so ColWidth returns the rounded value. For example, if
    // 907 twips become 60 px at 15 twips per pixel, the read-back value is 900.
    grid->SetColWidth(2, 907); // kept in whole pixels
    const int w2 = static_cast<int>(std::lround(qc::TwipsToPixels(907) * qc::TwipsPerPixel()));
    EXPECT_EQ(grid->ColWidth(2), w2);
    grid->SetRow(3);
    grid->SetCol(3);
    // Pixel left edge of column 3: the sum of the pixel widths of columns 0 to 2, converted to
    // twips only at the end.
    const int left = qc::TwipsToPixels(600) + qc::TwipsToPixels(900) + qc::TwipsToPixels(907);
    EXPECT_EQ(grid->CellLeft(), std::lround(left * qc::TwipsPerPixel()));
    EXPECT_EQ(grid->CellTop(), std::lround(3 * qc::TwipsToPixels(kRowTwips) * qc::TwipsPerPixel()));
    EXPECT_EQ(grid->CellWidth(), 900);
    EXPECT_EQ(grid->CellHeight(), kRowTwips);
    // The same cell in pixels, for drawing and for editors placed over it.
    EXPECT_EQ(grid->CurrentCellRectPx(),
              QRect(left, 3 * qc::TwipsToPixels(kRowTwips), qc::TwipsToPixels(900), qc::TwipsToPixels(kRowTwips)));
}

// A grid too small for its cells: scroll bars, Scroll events, visibility and negative widths.
TEST_F(FlexGridFixture, ScrollingChangesVisibilityAndRaisesScroll)
{
    // Too small for 8 rows, so a vertical scroll bar with a positive maximum is expected.
    grid->resize(200, 100);
    qtest::Pump();
    EXPECT_TRUE(grid->verticalScrollBar()->isVisible());
    EXPECT_GT(grid->verticalScrollBar()->maximum(), 0);
    log.clear();

    // SetTopRow raises Scroll, logged as TopRow,LeftCol.
    grid->SetTopRow(4);
    EXPECT_EQ(log, (Log {"Scroll 4,1"}));
    EXPECT_TRUE(grid->RowIsVisible(0)); // fixed rows stay
    EXPECT_FALSE(grid->RowIsVisible(2));
    EXPECT_TRUE(grid->RowIsVisible(4));
    // Rows 3 to 7 cannot all fit in 100 px, so they cannot all be visible at once.
    EXPECT_FALSE(grid->RowIsVisible(kRows - 1) && grid->RowIsVisible(3));

    log.clear();
    // Row 2 is above TopRow 4 and hidden. A hidden current cell reports a negative CellWidth.
    grid->SetRow(2); // code moves do not scroll
    EXPECT_EQ(log, (Log {"LeaveCell 1,1"}));
    EXPECT_LT(grid->CellWidth(), 0);
    grid->SetRow(4);
    // The first row shown is drawn right under the fixed row, so its top is one row height, 300
    // twips.
    EXPECT_EQ(grid->CellTop(), kRowTwips); // right under the fixed row
    EXPECT_EQ(grid->CellWidth(), 900);

    log.clear();
    // The scroll bar value counts from the first movable row: value 0 means TopRow 1, and value
    // equals TopRow minus FixedRows.
    grid->verticalScrollBar()->setValue(0);
    EXPECT_EQ(log, (Log {"Scroll 1,1"}));
    EXPECT_EQ(grid->TopRow(), 1);

    log.clear();
    grid->SetTopRow(4);
    // Setting the same TopRow again raises no Scroll.
    grid->SetTopRow(4); // no change, no event
    EXPECT_EQ(log, (Log {"Scroll 4,1"}));
}

TEST_F(FlexGridFixture, ArrowKeyScrollsTheNewCellIntoView)
{
    grid->resize(200, 100);
    qtest::Pump();
    FocusGrid();
    for (int i = 0; i < kRows; ++i)
        QTest::keyClick(grid, Qt::Key_Down);
    EXPECT_EQ(grid->Row(), kRows - 1);
    EXPECT_GT(grid->CellWidth(), 0);
    EXPECT_GT(grid->TopRow(), 1);
    // rfind with position 0 tests for the prefix "Scroll", so any Scroll entry counts.
    EXPECT_NE(std::find_if(log.begin(), log.end(), [](const std::string& s) { return s.rfind("Scroll", 0) == 0; }),
              log.end());
    // Scrolled out of view on the left: columns before LeftCol are not visible.
    for (int i = 0; i < kCols; ++i)
        QTest::keyClick(grid, Qt::Key_Right);
    EXPECT_EQ(grid->Col(), kCols - 1);
    EXPECT_GT(grid->CellWidth(), 0);
    // Fixed column 0 stays visible while column 1 has scrolled out on the left.
    EXPECT_TRUE(grid->ColIsVisible(0));
    EXPECT_FALSE(grid->ColIsVisible(1));
}

TEST_F(FlexGridFixture, RedrawOffKeepsThePictureUntilSwitchedOn)
{
    FocusGrid();
    grid->SetTextMatrix(2, 2, "before");
    // grab renders the widget into a pixmap.
    const QImage before = grid->grab().toImage();
    grid->SetRedraw(false);
    grid->SetTextMatrix(2, 2, "after");
    grid->SetColWidth(3, 1500);
    // With drawing off, text and width changes do not alter the picture.
    EXPECT_EQ(grid->grab().toImage(), before);
    grid->SetRedraw(true);
    const QImage after = grid->grab().toImage();
    EXPECT_NE(after, before);
    grid->SetTextMatrix(2, 2, "before");
    grid->SetColWidth(3, 900);
    // Restoring the state gives an identical picture, so the difference above came only from the
    // changes.
    EXPECT_EQ(grid->grab().toImage(), before); // the same state paints the same picture
}

TEST_F(FlexGridFixture, CellPropertiesBelongToTheCurrentCell)
{
    QPixmap mark(8, 8);
    mark.fill(Qt::black);
    grid->SetRow(2);
    grid->SetCol(3);
    grid->SetCellPicture(mark);
    grid->SetCellPictureAlignment(qc::flexAlignCenterCenter);
    grid->SetCellAlignment(qc::flexAlignRightCenter);
    grid->SetCellBackColor(Qt::yellow);
    grid->SetText("3");
    grid->SetCol(2);
    EXPECT_TRUE(grid->CellPicture().isNull());
    EXPECT_FALSE(grid->CellBackColor().isValid());
    // With no alignment of its own, a cell takes its column's alignment, which is general by
    // default.
    EXPECT_EQ(grid->CellAlignment(), qc::flexAlignGeneral); // the column's
    grid->SetColAlignment(2, qc::flexAlignLeftCenter);
    EXPECT_EQ(grid->CellAlignment(), qc::flexAlignLeftCenter);
    grid->SetCol(3);
    EXPECT_FALSE(grid->CellPicture().isNull());
    EXPECT_EQ(grid->CellPictureAlignment(), qc::flexAlignCenterCenter);
    EXPECT_EQ(grid->CellAlignment(), qc::flexAlignRightCenter);
    EXPECT_EQ(grid->CellBackColor(), QColor(Qt::yellow));
    EXPECT_EQ(grid->TextMatrix(2, 3), "3");
    // A null pixmap removes the cell's picture.
    grid->SetCellPicture(QPixmap());
    EXPECT_TRUE(grid->CellPicture().isNull());
}

TEST_F(FlexGridFixture, OutOfRangeIsReportedAndChangesNothing)
{
    const std::vector<std::pair<const char*, std::function<void()>>> calls = {
        {"TextMatrix row", [this] { grid->TextMatrix(kRows, 0); }},
        {"TextMatrix col", [this] { grid->TextMatrix(0, kCols); }},
        {"SetTextMatrix", [this] { grid->SetTextMatrix(-1, 0, "x"); }},
        {"Row", [this] { grid->SetRow(kRows); }},
        {"Col", [this] { grid->SetCol(-1); }},
        {"ColWidth", [this] { grid->ColWidth(kCols); }},
        {"SetColWidth", [this] { grid->SetColWidth(1, -5); }},
        {"RowHeight", [this] { grid->SetRowHeight(kRows, 300); }},
        {"Rows", [this] { grid->SetRows(-1); }},
        {"FixedRows", [this] { grid->SetFixedRows(kRows + 1); }},
        {"FixedCols", [this] { grid->SetFixedCols(-1); }},
        {"Alignment", [this] { grid->SetCellAlignment(10); }},
        {"ColAlignment", [this] { grid->SetColAlignment(0, -1); }},
        {"RowIsVisible", [this] { grid->RowIsVisible(99); }},
        {"ColIsVisible", [this] { grid->ColIsVisible(-1); }},
        {"TopRow", [this] { grid->SetTopRow(kRows); }},
        {"ShowCell", [this] { grid->ShowCell(0, kCols); }},
    };
    log.clear();
    // Each call must throw std::out_of_range.
    for (const auto& [name, call] : calls)
        EXPECT_THROW(call(), std::out_of_range) << name;
    // Failed calls raise no events and leave rows and the current cell unchanged.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(grid->Rows(), kRows);
    EXPECT_EQ(grid->Row(), 1);

    // Zero rows is allowed. Reading the current cell's text then throws, and its width is
    // negative.
    grid->SetRows(0); // an empty grid: its current cell is reported, not read
    EXPECT_THROW(grid->Text(), std::out_of_range);
    EXPECT_LT(grid->CellWidth(), 0);
}

} // namespace
