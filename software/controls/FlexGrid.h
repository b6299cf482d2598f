// A flex grid: a self-painted cell grid with the model and event order below.
//
// Sizes and positions are in twips (Twips.h). Rows and columns count from 0; the first FixedRows
// rows and FixedCols columns are fixed (they do not scroll). The current cell (Row, Col) may be
// any cell, a fixed one included, when code sets it; the operator's clicks and arrow keys move it.
//
// Events, raised synchronously in this order:
//  - LeaveCell before every move of the current cell, by the operator or by code, while Row/Col
//    still name the cell being left; then the move happens. A move to the same cell raises nothing.
//  - GotFocus when the grid gets the focus (not when a popup closes).
//  - Scroll when TopRow or LeftCol changes (scroll bars, wheel, arrow keys, code).
//  - KeyPress(keyAscii) for a character typed while the grid has the focus; a handler may set the
//    code to 0 to swallow it.
//  - MouseDown(button, shift, x, y) after a press has made the pressed cell current; x and y in
//    twips relative to the grid's client area; button 1 left, 2 right, 4 middle; shift 1 Shift,
//    2 Ctrl, 4 Alt. A press beside the cells (below the last row, right of the last column) moves
//    nothing. Click follows on the release of the left button.
// A press on a body cell of a grid without the focus thus raises GotFocus, LeaveCell, (move),
// MouseDown, Click.
//
// Indexes out of range throw std::out_of_range (the program's error traps catch it); nothing
// that reads or paints ever goes outside the cells.
#pragma once

#include <QAbstractScrollArea>
#include <QColor>
#include <QPixmap>
#include <QString>
#include <optional>
#include <vector>

class QKeyEvent;

namespace qc {

// The character code of a key event (13 Enter, 8 Backspace, 27 Esc, Ctrl+letter 1..26,
// else the typed character), or 0 when the key types no character (arrows, function keys,
// Delete, Alt or Meta combinations).
int KeyAsciiOf(const QKeyEvent* event);
// The shift code of a key event: 1 Shift, 2 Ctrl, 4 Alt.
int ShiftCode(Qt::KeyboardModifiers modifiers);

// Flex alignment codes (CellAlignment, ColAlignment, CellPictureAlignment).
enum FlexAlign : int {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9, // text left, numbers right, both centred vertically
};

class FlexGrid : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);

    // Size. A new grid has 2 rows, 2 columns, 1 fixed row, 1 fixed column, current cell (1, 1).
    // Shrinking below the current cell moves it to the last remaining row/column (LeaveCell first).
    int Rows() const { return static_cast<int>(cells_.size()); }
    void SetRows(int rows);
    int Cols() const { return static_cast<int>(colWidthPx_.size()); }
    void SetCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void SetFixedRows(int n); // 0..Rows
    int FixedCols() const { return fixedCols_; }
    void SetFixedCols(int n); // 0..Cols

    // Column widths and row heights in twips (held in whole pixels, so a read gives the pixel-rounded value).
    int ColWidth(int col) const;
    void SetColWidth(int col, int twips);
    int RowHeight(int row) const;
    void SetRowHeight(int row, int twips);

    // Cell texts. Neither raises an event.
    QString TextMatrix(int row, int col) const;
    void SetTextMatrix(int row, int col, const QString& text);
    QString Text() const; // of the current cell
    void SetText(const QString& text);

    // The current cell. Setting it raises LeaveCell first (when it really moves); code moves do not scroll.
    int Row() const { return row_; }
    void SetRow(int row);
    int Col() const { return col_; }
    void SetCol(int col);

    // No painting while off (the last picture stays); switching it on repaints once.
    bool Redraw() const { return redraw_; }
    void SetRedraw(bool on);

    // Alignment of the current cell; a cell without its own alignment uses its column's (default general).
    int CellAlignment() const;
    void SetCellAlignment(int flexAlign);
    int ColAlignment(int col) const;
    void SetColAlignment(int col, int flexAlign);

    // Picture, back colour of the current cell. An invalid colour means the grid's default.
    QPixmap CellPicture() const;
    void SetCellPicture(const QPixmap& picture);
    int CellPictureAlignment() const;
    void SetCellPictureAlignment(int flexAlign);
    QColor CellBackColor() const;
    void SetCellBackColor(const QColor& color);

    // Geometry of the current cell in twips relative to the client area; CellWidth is -1 when the
    // cell is not visible (scrolled out, beyond the client area, or of zero size).
    int CellLeft() const;
    int CellTop() const;
    int CellWidth() const;
    int CellHeight() const;
    // Width in twips of the client area beside the vertical scroll bar when the rows need it (the
    // width the columns have without a horizontal scroll bar).
    int ClientWidthBesideRows() const;
    // A column/row is visible when some of it lies in the client area.
    bool ColIsVisible(int col) const;
    bool RowIsVisible(int row) const;

    // First scrollable row/column shown. Setting clamps to what can be scrolled to.
    int TopRow() const { return topRow_; }
    void SetTopRow(int row);
    int LeftCol() const { return leftCol_; }
    void SetLeftCol(int col);
    // Scrolls (raising Scroll) so that the cell lies fully in the client area where it fits.
    void ShowCell(int row, int col);

    // The current cell's rectangle in pixels in the viewport's coordinates (for placing editors).
    QRect CurrentCellRectPx() const;

signals:
    void LeaveCell();
    void GotFocus();
    void Scroll();
    void KeyPress(int& keyAscii);
    void MouseDown(int button, int shift, double x, double y);
    void Click();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct Cell
    {
        QString text;
        std::optional<int> align;
        QPixmap picture;
        int pictureAlign = flexAlignLeftCenter;
        QColor back;
    };
    struct Span
    {
        int pos = 0; // pixels from the client area's edge (negative when scrolled off)
        int size = 0; // pixels
        bool shown = false; // laid out in the client area (not scrolled off); may still lie beyond it
    };

    void CheckRow(int row, const char* what) const;
    void CheckCol(int col, const char* what) const;
    Cell& CellAt(int row, int col);
    const Cell& CellAt(int row, int col) const;
    Cell& Current();
    const Cell& Current() const;
    bool HasCurrent() const;

    Span RowSpan(int row) const;
    Span ColSpan(int col) const;
    // Cell under a viewport point, if any.
    std::optional<std::pair<int, int>> CellAtPx(QPoint p) const;
    // The client area (the viewport) in pixels as the grid's size and its cells lay it out, with the
    // scroll bars the cells need; valid before the grid is first shown.
    QSize ClientSizePx() const;
    QSize InsideFramePx() const; // the grid less its frame and margins, before any scroll bar
    int MaxTopRow() const;
    int MaxLeftCol() const;
    void MoveTo(int row, int col); // LeaveCell, then move
    void SetTopLeft(int top, int left); // clamps, syncs scroll bars, raises Scroll on a change
    void OnScrollBar();
    void LayoutChanged();
    void UpdateScrollBars();
    void Repaint();
    void Render(QPainter& p) const;
    int EffectiveAlign(int row, int col) const;

    std::vector<std::vector<Cell>> cells_;
    std::vector<int> rowHeightPx_;
    std::vector<int> colWidthPx_;
    std::vector<int> colAlign_;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int row_ = 1;
    int col_ = 1;
    int topRow_ = 1;
    int leftCol_ = 1;
    bool redraw_ = true;
    bool layoutPending_ = false;
    bool syncingBars_ = false;
    bool pressed_ = false;
    int defaultRowPx_ = 16;
    int defaultColPx_ = 64;
    QPixmap lastPicture_;
};

} // namespace qc
