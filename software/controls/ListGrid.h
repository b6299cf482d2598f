// A list grid: columns added by key with a header, header alignment and width, a row count, and
// cell contents at (row, column), both counted from 1 (the headers are not a row). Painting can be
// switched off around bulk fills: while it is off nothing is repainted and no change is announced
// to the view; switching it on shows every change at once (a reset of the view after columns were
// added, else one change of every cell).
//
// The cells live in a table model behind one QTableView, so a grid of 65536 rows costs no widget
// per cell. A column holds a text for each of its rows only once one of its cells was set; until
// then its cells are empty and cost no memory. A column may instead take its texts from a function
// of the row, asked only for the rows the view shows (and for CellText): a column of addresses or
// names of 65536 rows is then ready at once. The cells are read-only for the operator.
//
// A row or column outside 1..Rows / 1..Cols throws std::out_of_range.
#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class QTableView;

namespace qc {

class ListGridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    struct Column
    {
        QString key;
        QString header;
        Qt::Alignment alignment;
    };

    // The text of a row (counted from 1).
    using RowText = std::function<QString(int row)>;

    using QAbstractTableModel::QAbstractTableModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void AddColumn(Column column);
    int Rows() const { return rows_; }
    void SetRows(int rows);
    int Cols() const { return static_cast<int>(columns_.size()); }
    const Column& ColumnAt(int col) const; // col from 1
    QString Cell(int row, int col) const;
    // A cell set in a column of texts from a function first keeps every row's text as its own.
    void SetCell(int row, int col, const QString& text);
    // The column's texts from `text` from now on (an empty function: every cell empty); the texts
    // stored for it are dropped.
    void SetColumnTexts(int col, RowText text);
    bool Painting() const { return painting_; }
    void SetPainting(bool on);

private:
    void Check(int row, int col) const;
    // The column changed as a whole.
    void ColumnChanged(int col);

    std::vector<Column> columns_;
    // Per column: no texts (every cell empty or from the column's function) or rows_ texts.
    std::vector<std::vector<QString>> cells_;
    std::vector<RowText> texts_; // per column, empty when the column holds its own texts
    int rows_ = 0;
    bool painting_ = true;
    bool columnsAddedWhileOff_ = false;
    bool cellsChangedWhileOff_ = false;
};

class ListGrid : public QWidget
{
    Q_OBJECT
public:
    explicit ListGrid(QWidget* parent = nullptr);

    // Adds a column at the right: its key, header text, the alignment of its header (and cells),
    // and its width in pixels.
    void AddColumn(const QString& key, const QString& header, Qt::Alignment alignment, int widthPx);
    int Cols() const { return model_->Cols(); }
    QString ColumnKey(int col) const { return model_->ColumnAt(col).key; }
    int ColumnWidth(int col) const; // pixels

    // The row count; new rows are empty, rows cut off are gone.
    int Rows() const { return model_->Rows(); }
    void SetRows(int rows);

    QString CellText(int row, int col) const { return model_->Cell(row, col); }
    void SetCellText(int row, int col, const QString& text) { model_->SetCell(row, col, text); }
    // The column's texts from a function of the row (from 1), asked only when a cell is shown or
    // read; SetCellText on the column afterwards keeps every row's text as its own first.
    void SetColumnTexts(int col, ListGridModel::RowText text) { model_->SetColumnTexts(col, std::move(text)); }
    // A number is shown in plain decimal digits without separators ("4294967295").
    void SetCellNumber(int row, int col, double value);

    bool Painting() const { return model_->Painting(); }
    void SetPainting(bool on);

    QTableView* View() const { return view_; }
    ListGridModel* Model() const { return model_; }

private:
    void ApplyWidths();

    ListGridModel* model_;
    QTableView* view_;
    std::vector<int> widths_;
};

} // namespace qc
