// The list grid: columns by key with header, alignment and width; row count; cells at (row,
// column) from 1 as text or number; out-of-range cells refused; painting off around bulk fills
// (nothing announced while off; when switched on one change of every cell, or one reset after
// columns were added; widths kept through every reset);
// columns whose texts come from a function of the row, asked only for the rows shown or read.
#include <ListGrid.h>

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTableView>

#include <set>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class ListGridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        grid.AddColumn("colAddr", "Address", Qt::AlignHCenter, 100);
        grid.AddColumn("colVal", "DSP Val", Qt::AlignRight, 200);
        grid.AddColumn("colPar", "DSP Par", Qt::AlignRight, 150);
    }

    QVariant Header(int section, int role) const { return grid.Model()->headerData(section, Qt::Horizontal, role); }

    qc::ListGrid grid;
};

TEST_F(ListGridTest, ColumnsRowsAndCellsCountFromOne)
{
    ASSERT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.ColumnKey(2), "colVal");
    EXPECT_EQ(Header(0, Qt::DisplayRole).toString(), "Address");
    EXPECT_EQ(Header(2, Qt::DisplayRole).toString(), "DSP Par");
    EXPECT_TRUE(Header(0, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignHCenter);
    EXPECT_TRUE(Header(1, Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);

    grid.SetRows(65536);
    EXPECT_EQ(grid.Rows(), 65536);
    EXPECT_EQ(grid.Model()->rowCount(), 65536);
    grid.SetCellText(1, 1, "0x00050000");
    grid.SetCellText(65536, 3, "last");
    EXPECT_EQ(grid.CellText(1, 1), "0x00050000");
    EXPECT_EQ(grid.Model()->data(grid.Model()->index(65535, 2), Qt::DisplayRole).toString(), "last");
    EXPECT_EQ(grid.CellText(2, 2), "");

    struct Number
    {
        double value;
        const char* text;
    };
    for (const Number& n :
         {Number {0, "0"}, Number {42, "42"}, Number {4294967295.0, "4294967295"}, Number {2.5, "2.5"}}) {
        grid.SetCellNumber(7, 3, n.value);
        EXPECT_EQ(grid.CellText(7, 3), n.text);
    }

    const std::pair<int, int> outside[] = {{0, 1}, {65537, 1}, {1, 0}, {1, 4}, {-1, 2}};
    for (auto [row, col] : outside) {
        EXPECT_THROW(grid.SetCellText(row, col, "x"), std::out_of_range) << row << "," << col;
        EXPECT_THROW(grid.CellText(row, col), std::out_of_range) << row << "," << col;
    }
    EXPECT_THROW(grid.SetRows(-1), std::out_of_range);

    // Fewer rows: the cut rows are gone, more rows come back empty.
    grid.SetRows(1);
    grid.SetRows(65536);
    EXPECT_EQ(grid.CellText(65536, 3), "");
    EXPECT_EQ(grid.CellText(1, 1), "0x00050000");
}

TEST_F(ListGridTest, PaintingOffAnnouncesNothingUntilItIsSwitchedOnAgain)
{
    grid.SetRows(100);
    QSignalSpy changed(grid.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(grid.Model(), &QAbstractItemModel::modelReset);

    grid.SetCellText(1, 2, "on");
    EXPECT_EQ(changed.count(), 1);

    grid.SetPainting(false);
    EXPECT_FALSE(grid.View()->updatesEnabled());
    for (int r = 1; r <= 100; ++r)
        grid.SetCellText(r, 3, QString::number(r));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(grid.CellText(100, 3), "100");

    grid.SetPainting(true);
    EXPECT_TRUE(grid.View()->updatesEnabled());
    // Texts alone are one change of every cell, not a reset (which lays out every row anew).
    EXPECT_EQ(reset.count(), 0);
    ASSERT_EQ(changed.count(), 2);
    const auto from = changed[1][0].value<QModelIndex>(), to = changed[1][1].value<QModelIndex>();
    EXPECT_EQ(std::pair(from.row(), from.column()), std::pair(0, 0));
    EXPECT_EQ(std::pair(to.row(), to.column()), std::pair(99, 2));
    grid.SetPainting(true); // already on: nothing more
    grid.SetPainting(false);
    grid.SetPainting(true); // nothing changed meanwhile: nothing announced
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(grid.View()->model()->data(grid.Model()->index(99, 2)).toString(), "100");

    // A column added while off: the whole picture anew.
    grid.SetPainting(false);
    grid.AddColumn("colNew", "New", Qt::AlignLeft, 80);
    grid.SetCellText(1, 4, "new");
    grid.SetPainting(true);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(grid.View()->model()->columnCount(), 4);
}

TEST_F(ListGridTest, ColumnsAddedWhilePaintingIsOffKeepTheirWidths)
{
    qc::ListGrid fresh;
    fresh.SetPainting(false);
    fresh.AddColumn("a", "A", Qt::AlignLeft, 100);
    fresh.AddColumn("b", "B", Qt::AlignLeft, 200);
    fresh.SetRows(28288);
    fresh.SetPainting(true);
    EXPECT_EQ(fresh.View()->horizontalHeader()->count(), 2);
    EXPECT_EQ(fresh.View()->columnWidth(0), 100);
    EXPECT_EQ(fresh.View()->columnWidth(1), 200);
    EXPECT_EQ(fresh.ColumnWidth(2), 200);
    EXPECT_EQ(fresh.View()->model()->rowCount(), 28288);

    grid.SetRows(10);
    EXPECT_EQ(grid.View()->columnWidth(2), 150);
}

TEST_F(ListGridTest, ColumnTextsFromAFunctionAreAskedOnlyForTheRowsShownOrRead)
{
    grid.SetRows(65536);
    std::set<int> asked;
    grid.SetColumnTexts(1, [&](int row) {
        asked.insert(row);
        return QStringLiteral("0x%1").arg(row);
    });
    EXPECT_TRUE(asked.empty()) << "nothing is formatted before it is shown";
    EXPECT_EQ(grid.CellText(65536, 1), "0x65536");
    EXPECT_EQ(grid.Model()->data(grid.Model()->index(0, 0), Qt::DisplayRole).toString(), "0x1");
    EXPECT_EQ(grid.CellText(9, 2), "") << "a column of its own texts, none set";

    asked.clear();
    grid.resize(400, 300);
    grid.show();
    QApplication::processEvents();
    grid.View()->scrollToBottom();
    QApplication::processEvents();
    EXPECT_FALSE(asked.empty());
    EXPECT_LT(asked.size(), 200u) << "the view asks for its visible rows, not for all 65536";
    EXPECT_TRUE(asked.count(65536)) << "the bottom row was shown";

    // Set cells: the other rows keep their function's texts as their own.
    grid.SetCellText(2, 1, "set");
    EXPECT_EQ(grid.CellText(2, 1), "set");
    EXPECT_EQ(grid.CellText(3, 1), "0x3");
    grid.SetRows(65537);
    EXPECT_EQ(grid.CellText(65537, 1), "") << "a stored column grows with empty rows";

    // A function again drops the stored texts; an empty one empties the column.
    grid.SetColumnTexts(1, [](int row) { return QString::number(row * 2); });
    EXPECT_EQ(grid.CellText(2, 1), "4");
    EXPECT_EQ(grid.CellText(65537, 1), "131074") << "new rows are asked too";
    grid.SetColumnTexts(1, nullptr);
    EXPECT_EQ(grid.CellText(3, 1), "");
    EXPECT_THROW(grid.SetColumnTexts(4, nullptr), std::out_of_range);
    EXPECT_THROW(grid.CellText(65538, 1), std::out_of_range);
}

TEST_F(ListGridTest, ColumnTextsSetWhilePaintingIsOffAreAnnouncedWhenItIsOn)
{
    grid.SetRows(10);
    QSignalSpy changed(grid.Model(), &QAbstractItemModel::dataChanged);
    QSignalSpy reset(grid.Model(), &QAbstractItemModel::modelReset);
    grid.SetColumnTexts(2, [](int row) { return QString::number(row); });
    ASSERT_EQ(changed.count(), 1);
    const auto from = changed[0][0].value<QModelIndex>(), to = changed[0][1].value<QModelIndex>();
    EXPECT_EQ(std::pair(from.row(), from.column()), std::pair(0, 1));
    EXPECT_EQ(std::pair(to.row(), to.column()), std::pair(9, 1)) << "the whole column";

    grid.SetPainting(false);
    grid.SetColumnTexts(2, [](int row) { return QString::number(-row); });
    EXPECT_EQ(changed.count(), 1);
    grid.SetPainting(true);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(grid.View()->model()->data(grid.Model()->index(4, 1)).toString(), "-5");
}

} // namespace
