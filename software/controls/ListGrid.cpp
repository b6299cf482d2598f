/*
 * The model keeps each column's state in three vectors indexed alike (columns_, cells_, texts_),
 * so a column is either empty, holds rows_ stored texts, or takes its texts from a row function.
 * Cell reads whichever form is present, while SetCell and SetColumnTexts switch a column from one
 * form to the other. While painting_ is off, changes set two flags instead of signalling the view,
 * and SetPainting(true) turns them into one reset or one dataChanged. ListGrid puts the model
 * behind a QTableView with fixed row heights and keeps its own column widths in widths_. It
 * reapplies those widths after each step that can reset the header.
 */
#include "ListGrid.h"

#include "VbText.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

namespace qc {

// ---- model

int ListGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int ListGridModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Cols(); }

QVariant ListGridModel::data(const QModelIndex& index, int role) const
{
    // The view's index is checked here so that a stale or out-of-range index yields an empty
    // variant rather than the exception Cell would throw.
    if (!index.isValid() || index.row() >= rows_ || index.column() >= Cols())
        return {};
    if (role == Qt::DisplayRole)
        return Cell(index.row() + 1, index.column() + 1);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(columns_[static_cast<size_t>(index.column())].alignment | Qt::AlignVCenter);
    return {};
}

QVariant ListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The vertical header, which the grid hides, and sections past the last column fall back to
    // the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= Cols())
        return QAbstractTableModel::headerData(section, orientation, role);
    const Column& c = columns_[static_cast<size_t>(section)];
    if (role == Qt::DisplayRole)
        return c.header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(c.alignment | Qt::AlignVCenter);
    return {};
}

void ListGridModel::AddColumn(Column column)
{
    const int at = Cols();
    // With painting on, the view learns of the new column through begin/endInsertColumns; with
    // painting off, only the flag is set, and SetPainting later resets the model.
    if (painting_)
        beginInsertColumns({}, at, at);
    columns_.push_back(std::move(column));
    // A new column has no stored texts and no function, so its cells read empty without any memory
    // per row.
    cells_.emplace_back();
    texts_.emplace_back();
    if (painting_)
        endInsertColumns();
    else
        columnsAddedWhileOff_ = true;
}

void ListGridModel::SetRows(int rows)
{
    if (rows < 0)
        throw std::out_of_range("ListGrid: row count " + std::to_string(rows));
    // An unchanged count returns before beginResetModel, so no reset is sent to the view.
    if (rows == rows_)
        return;
    // A reset costs the view nothing per row, whatever the size of the change.
    beginResetModel();
    // Only columns with stored texts are resized: growing from 10 to 20 rows appends 10 empty
    // strings, and shrinking drops the tail. Empty and function columns stay without storage.
    for (auto& column : cells_)
        if (!column.empty())
            column.resize(static_cast<size_t>(rows));
    rows_ = rows;
    endResetModel();
}

const ListGridModel::Column& ListGridModel::ColumnAt(int col) const
{
    if (col < 1 || col > Cols())
        throw std::out_of_range("ListGrid: no column " + std::to_string(col));
    return columns_[static_cast<size_t>(col - 1)];
}

void ListGridModel::Check(int row, int col) const
{
    if (row < 1 || row > rows_ || col < 1 || col > Cols())
        throw std::out_of_range("ListGrid: no cell (" + std::to_string(row) + ", " + std::to_string(col) + ")");
}

QString ListGridModel::Cell(int row, int col) const
{
    Check(row, col);
    const auto c = static_cast<size_t>(col - 1);
    // The function wins over stored texts; SetCell clears texts_ and SetColumnTexts clears cells_,
    // so at most one of them is set.
    if (texts_[c])
        return texts_[c](row);
    const std::vector<QString>& cells = cells_[c];
    return cells.empty() ? QString() : cells[static_cast<size_t>(row - 1)];
}

void ListGridModel::SetCell(int row, int col, const QString& text)
{
    Check(row, col);
    const auto c = static_cast<size_t>(col - 1);
    std::vector<QString>& cells = cells_[c];
    // The first set in a column allocates rows_ texts. A function column first stores every row's
    // text, so the other cells keep what they showed; with 65536 rows, that is 65536 calls before
    // this one cell is written.
    if (cells.empty()) {
        cells.resize(static_cast<size_t>(rows_));
        if (texts_[c])
            for (int r = 1; r <= rows_; ++r)
                cells[static_cast<size_t>(r - 1)] = texts_[c](r);
        texts_[c] = nullptr;
    }
    cells[static_cast<size_t>(row - 1)] = text;
    // While painting is off, only the flag is set, and SetPainting(true) announces every cell at
    // once.
    if (!painting_) {
        cellsChangedWhileOff_ = true;
        return;
    }
    const QModelIndex at = index(row - 1, col - 1);
    emit dataChanged(at, at, {Qt::DisplayRole});
}

void ListGridModel::SetColumnTexts(int col, RowText text)
{
    ColumnAt(col); // checks the column
    const auto c = static_cast<size_t>(col - 1);
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<QString>().swap(cells_[c]);
    texts_[c] = std::move(text);
    ColumnChanged(col);
}

void ListGridModel::ColumnChanged(int col)
{
    if (!painting_) {
        cellsChangedWhileOff_ = true;
        return;
    }
    // With no rows, index(-1, …) would be invalid, so no change is emitted.
    if (rows_ > 0)
        emit dataChanged(index(0, col - 1), index(rows_ - 1, col - 1), {Qt::DisplayRole});
}

void ListGridModel::SetPainting(bool on)
{
    // Returning on a repeated call keeps the flags from being replayed twice.
    if (on == painting_)
        return;
    painting_ = on;
    if (!on)
        return;
    // std::exchange reads and clears both flags in one step, so the next switch-on starts with a
    // clean record.
    const bool columns = std::exchange(columnsAddedWhileOff_, false);
    const bool cells = std::exchange(cellsChangedWhileOff_, false);
    if (columns) {
        // Columns added while painting was off are announced with the whole picture.
        beginResetModel();
        endResetModel();
    } else if (cells && rows_ > 0 && Cols() > 0) {
        // Texts alone: one change of every cell, which the view answers by repainting the rows
        // it shows (a reset would make it lay out all the rows anew).
        emit dataChanged(index(0, 0), index(rows_ - 1, Cols() - 1), {Qt::DisplayRole});
    }
}

// ---- control

ListGrid::ListGrid(QWidget* parent) : QWidget(parent), model_(new ListGridModel(this)), view_(new QTableView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->setModel(model_);
    view_->setShowGrid(true);
    view_->setWordWrap(false);
    // No edit triggers: the operator cannot edit a cell, and only code sets texts.
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->verticalHeader()->hide();
    // Fixed row heights: the view never measures rows, so 65536 rows scroll as fast as 10.
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Row height comes from the view's font plus 4 px of padding, set once at construction.
    view_->verticalHeader()->setDefaultSectionSize(view_->fontMetrics().height() + 4);
    view_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    view_->horizontalHeader()->setStretchLastSection(false);
    view_->horizontalHeader()->setHighlightSections(false);
}

void ListGrid::AddColumn(const QString& key, const QString& header, Qt::Alignment alignment, int widthPx)
{
    // widths_ grows in step with the model's columns, so widths_[c] belongs to column c + 1.
    model_->AddColumn({key, header, alignment});
    widths_.push_back(widthPx);
    ApplyWidths();
}

int ListGrid::ColumnWidth(int col) const
{
    model_->ColumnAt(col); // checks the column
    // ColumnAt throws for a column outside 1..Cols, so the index col - 1 below is in range.
    return widths_[static_cast<size_t>(col - 1)];
}

// The loop is bounded by both the model's column count and widths_, so neither is read past its
// end.
void ListGrid::ApplyWidths()
{
    // A model reset gives the header its default sizes; the grid's widths are its own.
    for (int c = 0; c < view_->model()->columnCount() && c < static_cast<int>(widths_.size()); ++c)
        view_->setColumnWidth(c, widths_[static_cast<size_t>(c)]);
}

void ListGrid::SetRows(int rows)
{
    model_->SetRows(rows);
    // A changed row count resets the model, which can reset header sizes, so the widths are
    // applied again.
    ApplyWidths();
}

void ListGrid::SetCellNumber(int row, int col, double value)
{
    // Whole finite numbers below 9e15 in magnitude fit an int64 exactly and are written as plain
    // digits: 4294967295.0 gives "4294967295". Values such as 2.5, NaN, infinity or 1e16 go to
    // CStrNum.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 9.0e15)
        SetCellText(row, col, Digits(static_cast<int64_t>(value)));
    else
        SetCellText(row, col, CStrNum(value));
}

void ListGrid::SetPainting(bool on)
{
    if (on == Painting())
        return;
    if (!on) {
        // Updates are stopped on the view before the model stops signalling, so nothing is drawn
        // during the bulk fill.
        view_->setUpdatesEnabled(false);
        model_->SetPainting(false);
        return;
    }
    // The model replays its reset or change first, then the widths are restored (a reset may have
    // altered them), and only then is drawing enabled and the viewport repainted.
    model_->SetPainting(true);
    ApplyWidths();
    view_->setUpdatesEnabled(true);
    view_->viewport()->update();
}

} // namespace qc
