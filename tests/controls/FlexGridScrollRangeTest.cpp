// FlexGrid scroll ranges follow the real client area: a grid whose cells fit shows no scroll bar,
// one whose cells do not fit shows the bars it needs with the range that reaches the last cell,
// whether it was sized before it was first shown, resized while shown, or its cells changed.
#include <FlexGrid.h>
#include <Twips.h>

#include "TestSupport.h"

#include <QScrollBar>
#include <algorithm>
#include <functional>
#include <string>

namespace {

constexpr int kRows = 8;
constexpr int kCols = 5;
constexpr int kRowTwips = 300;
constexpr int kColTwips = 900;

int RowPx() { return qc::TwipsToPixels(kRowTwips); }
int ColPx() { return qc::TwipsToPixels(kColTwips); }

// Range that lets the last of `count` equal cells (one fixed) scroll fully into `extent` pixels.
int ExpectedRange(int count, int cellPx, int extent)
{
    const int scrollableShown = std::max(1, (extent - cellPx) / cellPx);
    return std::max(0, (count - 1) - scrollableShown);
}

// A shown window holding an 8 x 5 grid of equal cells (one fixed row and column).
struct GridWindow
{
    GridWindow()
    {
        window.resize(700, 500);
        grid = new qc::FlexGrid(&window);
        grid->setObjectName("ScrollRangeGrid");
        grid->SetRows(kRows);
        grid->SetCols(kCols);
        for (int r = 0; r < kRows; ++r)
            grid->SetRowHeight(r, kRowTwips);
        for (int c = 0; c < kCols; ++c)
            grid->SetColWidth(c, kColTwips);
    }
    void Show()
    {
        window.show();
        qtest::Pump();
    }
    int VBar() const { return grid->verticalScrollBar()->sizeHint().width(); }
    int HBar() const { return grid->horizontalScrollBar()->sizeHint().height(); }
    // The grid's outer size for a client area as large as all cells, plus the given extra pixels.
    QSize CellsSize(int dw, int dh) const
    {
        const int frame = 2 * grid->frameWidth();
        return QSize(kCols * ColPx() + frame + dw, kRows * RowPx() + frame + dh);
    }

    QWidget window;
    qc::FlexGrid* grid = nullptr;
};

// The bars and the viewport agree with what the grid's size and cells call for.
void ExpectBars(const GridWindow& w, bool hBar, bool vBar)
{
    const qc::FlexGrid& g = *w.grid;
    EXPECT_EQ(g.horizontalScrollBar()->isVisible(), hBar);
    EXPECT_EQ(g.verticalScrollBar()->isVisible(), vBar);
    const int frame = 2 * g.frameWidth();
    EXPECT_EQ(g.viewport()->size(),
              QSize(g.width() - frame - (vBar ? w.VBar() : 0), g.height() - frame - (hBar ? w.HBar() : 0)));
}

// The ranges end exactly where the last row and column lie wholly in the client area: scrolled as
// far as it goes, the last cell is inside, and the cells before the first one shown would not fit too.
void ExpectRangesReachTheLastCellExactly(qc::FlexGrid& g)
{
    const QRect client = g.viewport()->rect();
    g.SetTopRow(g.Rows() - 1);
    g.SetLeftCol(g.Cols() - 1);
    EXPECT_EQ(g.TopRow() - g.FixedRows(), g.verticalScrollBar()->maximum());
    EXPECT_EQ(g.LeftCol() - g.FixedCols(), g.horizontalScrollBar()->maximum());
    g.SetRow(g.Rows() - 1);
    g.SetCol(g.Cols() - 1);
    const QRect last = g.CurrentCellRectPx();
    EXPECT_TRUE(client.contains(last)) << "last cell at " << last.x() << "," << last.y();
    if (g.TopRow() > g.FixedRows()) {
        g.SetRow(g.TopRow() - 1);
        EXPECT_GT(last.bottom() + 1 + g.CurrentCellRectPx().height(), client.height());
    }
    if (g.LeftCol() > g.FixedCols()) {
        g.SetCol(g.LeftCol() - 1);
        EXPECT_GT(last.right() + 1 + g.CurrentCellRectPx().width(), client.width());
    }
    g.SetTopRow(g.FixedRows());
    g.SetLeftCol(g.FixedCols());
}

struct SizeCase
{
    const char* name;
    int dw; // extra width beyond the cells, pixels
    int dh; // extra height beyond the cells, pixels
    bool widthForVBar; // plus the vertical bar's width
    bool heightForHBar; // plus the horizontal bar's height
    Qt::ScrollBarPolicy hPolicy;
    bool hBar;
    bool vBar;
};

void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

class FlexGridScrollRange : public ::testing::TestWithParam<SizeCase>
{ };

const SizeCase kSizeCases[] = {
    {"CellsFitExactly", 0, 0, false, false, Qt::ScrollBarAsNeeded, false, false},
    {"RoomToSpare", 40, 30, false, false, Qt::ScrollBarAsNeeded, false, false},
    // The vertical bar takes width the cells needed: both bars.
    {"OnePixelTooLow", 0, -1, false, false, Qt::ScrollBarAsNeeded, true, true},
    {"OnePixelTooLowWithRoomForTheBar", 0, -1, true, false, Qt::ScrollBarAsNeeded, false, true},
    {"OnePixelTooNarrowWithRoomForTheBar", -1, 0, false, true, Qt::ScrollBarAsNeeded, true, false},
    {"OnePixelTooNarrow", -1, 0, false, false, Qt::ScrollBarAsNeeded, true, true},
    {"FarTooSmall", -2 * 60, -4 * 20, false, false, Qt::ScrollBarAsNeeded, true, true},
    // No horizontal bar by policy: the height stays for the cells, the range still scrolls by keys.
    {"TooNarrowWithoutHorizontalBar", -1, 0, false, false, Qt::ScrollBarAlwaysOff, false, false},
    {"TooSmallWithoutHorizontalBar", -1, -1, false, false, Qt::ScrollBarAlwaysOff, false, true},
};

TEST_P(FlexGridScrollRange, BarsAndRangesFollowTheClientArea)
{
    const SizeCase& c = GetParam();
    auto target = [&c](const GridWindow& w) {
        return w.CellsSize(c.dw + (c.widthForVBar ? w.VBar() : 0), c.dh + (c.heightForHBar ? w.HBar() : 0));
    };
    const std::pair<const char*, std::function<void(GridWindow&)>> ways[] = {
        {"sized before the first show",
         [&](GridWindow& w) {
             w.grid->resize(target(w));
             w.Show();
         }},
        {"grown while shown",
         [&](GridWindow& w) {
             w.grid->resize(60, 40);
             w.Show();
             w.grid->resize(target(w));
         }},
        {"shrunk while shown",
         [&](GridWindow& w) {
             w.grid->resize(w.CellsSize(100, 100));
             w.Show();
             w.grid->resize(target(w));
         }},
        {"cells set after sizing, before the show",
         [&](GridWindow& w) {
             w.grid->SetRows(2);
             w.grid->resize(target(w));
             w.grid->SetRows(kRows);
             for (int r = 0; r < kRows; ++r)
                 w.grid->SetRowHeight(r, kRowTwips);
             w.Show();
         }},
    };
    for (const auto& [when, make] : ways) {
        GridWindow w;
        w.grid->setHorizontalScrollBarPolicy(c.hPolicy);
        make(w);
        qtest::Pump();
        SCOPED_TRACE(when);
        ExpectBars(w, c.hBar, c.vBar);
        const QSize client = w.grid->viewport()->size();
        EXPECT_EQ(w.grid->verticalScrollBar()->maximum(), ExpectedRange(kRows, RowPx(), client.height()));
        EXPECT_EQ(w.grid->horizontalScrollBar()->maximum(), ExpectedRange(kCols, ColPx(), client.width()));
        ExpectRangesReachTheLastCellExactly(*w.grid);
    }
}

INSTANTIATE_TEST_SUITE_P(FlexGrid, FlexGridScrollRange, ::testing::ValuesIn(kSizeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A shown grid whose cells just fit gains and loses its bars as rows, columns and sizes change;
// with drawing switched off the change waits until drawing is on again.
TEST(FlexGridScrollRangeChanges, FollowRowsColsAndSizes)
{
    GridWindow w;
    w.grid->resize(w.CellsSize(0, 0));
    w.Show();
    struct Step
    {
        const char* what;
        std::function<void(qc::FlexGrid&)> change;
        bool hBar;
        bool vBar;
    };
    const Step steps[] = {
        {"fits", [](qc::FlexGrid&) {}, false, false},
        {"one more row", [](qc::FlexGrid& g) { g.SetRows(kRows + 1); }, true, true},
        {"row removed again", [](qc::FlexGrid& g) { g.SetRows(kRows); }, false, false},
        // One pixel too wide: the horizontal bar takes the height the rows needed.
        {"a wider column", [](qc::FlexGrid& g) { g.SetColWidth(2, kColTwips + 15); }, true, true},
        {"width back", [](qc::FlexGrid& g) { g.SetColWidth(2, kColTwips); }, false, false},
        {"one column fewer", [](qc::FlexGrid& g) { g.SetCols(kCols - 1); }, false, false},
        {"column back",
         [](qc::FlexGrid& g) {
             g.SetCols(kCols);
             g.SetColWidth(kCols - 1, kColTwips);
         },
         false, false},
        {"a higher row", [](qc::FlexGrid& g) { g.SetRowHeight(3, kRowTwips + 15); }, true, true},
        {"height back", [](qc::FlexGrid& g) { g.SetRowHeight(3, kRowTwips); }, false, false},
        {"rows added with drawing off, then on",
         [](qc::FlexGrid& g) {
             g.SetRedraw(false);
             g.SetRows(kRows + 3);
             g.SetRedraw(true);
         },
         true, true},
    };
    for (const Step& s : steps) {
        s.change(*w.grid);
        qtest::Pump();
        SCOPED_TRACE(s.what);
        ExpectBars(w, s.hBar, s.vBar);
        ExpectRangesReachTheLastCellExactly(*w.grid);
    }
}

} // namespace
