/*
 * Implements a grid of text cells drawn on a scroll area's viewport, with fixed rows at the top
 * and fixed columns at the left that stay put while the body scrolls. Cells are held row by row in
 * cells_, with per-row heights and per-column widths in pixels; the public sizes are in twips,
 * converted at each get and set. The current cell (row_, col_), the first scrolled row and column
 * (topRow_, leftCol_) and the scroll bars are kept consistent by routing changes through MoveTo,
 * SetTopLeft and LayoutChanged, which defers scroll-bar work while redraw_ is off. Painting
 * renders into a pixmap that is kept and shown again while drawing is off. Mouse and key input
 * move the current cell and raise the grid's events with button, shift and twip coordinates.
 */
#include "FlexGrid.h"

#include "FormLayout.h"
#include "Twips.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <algorithm>
#include <stdexcept>
#include <string>

namespace qc {

namespace {

const QColor kBackgroundColor(128, 128, 128); // the area beside the cells
const QColor kGridLineColor(192, 192, 192); // lines between body cells
const QColor kFixedLineColor(0, 0, 0); // lines between fixed cells

// Rounds to the nearest whole twip rather than truncating.
int TwipsOf(int pixels) { return static_cast<int>(std::lround(PixelsToTwips(pixels))); }

Qt::Alignment QtAlignment(int flexAlign, const QString& text)
{
    // General alignment puts text that parses as a number after trimming on the right, e.g. " 12.5
    // ", and any other text on the left, both centred vertically.
    if (flexAlign == flexAlignGeneral) {
        bool numeric = false;
        text.trimmed().toDouble(&numeric);
        return (numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static const Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static const Qt::Alignment vertical[] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    // Other codes pick the horizontal part by code / 3 and the vertical part by code % 3; code 5
    // gives index 1 (centre) and index 2 (bottom).
    return horizontal[flexAlign / 3] | vertical[flexAlign % 3];
}

void CheckAlign(int flexAlign)
{
    // Invalid codes throw before anything is stored.
    if (flexAlign < flexAlignLeftTop || flexAlign > flexAlignGeneral)
        throw std::out_of_range("FlexGrid: invalid alignment " + std::to_string(flexAlign));
}

// The grid events' mouse button codes (1 left, 2 right, 4 middle) and shift codes.
int ButtonCode(Qt::MouseButton b)
{
    // Buttons other than these three give 0.
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

} // namespace

int ShiftCode(Qt::KeyboardModifiers m)
{
    // Shift adds 1, Ctrl 2 and Alt 4; Ctrl+Shift gives 3 and Meta is ignored.
    return (m.testFlag(Qt::ShiftModifier) ? 1 : 0) | (m.testFlag(Qt::ControlModifier) ? 2 : 0) |
        (m.testFlag(Qt::AltModifier) ? 4 : 0);
}

// Returns the character code a key press reports through KeyPress, with 0 meaning no character so
// that the caller ignores the key.
int KeyAsciiOf(const QKeyEvent* e)
{
    const int key = e->key();
    if (e->modifiers() & (Qt::AltModifier | Qt::MetaModifier))
        return 0; // an accelerator, not a character
    // Ctrl with a letter gives its control code: Ctrl+A is 1, Ctrl+M is 13.
    if (e->modifiers().testFlag(Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return key - Qt::Key_A + 1;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Tab:
        return 9;
    case Qt::Key_Delete:
        // Delete gives 0, so it is not reported as a character.
        return 0;
    default:
        break;
    }
    const QString text = e->text();
    // Otherwise the first UTF-16 unit of the key's text; keys without text, such as function keys,
    // give 0.
    return text.isEmpty() ? 0 : text.at(0).unicode();
}

FlexGrid::FlexGrid(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    // The default row height follows the font with at least 16 pixels: a font height of 13 gives
    // 16, one of 20 gives 22.
    defaultRowPx_ = std::max(16, fontMetrics().height() + 2);
    defaultColPx_ = TwipsToPixels(960);
    // Starts as a 2 x 2 grid; cells_, rowHeightPx_, colWidthPx_ and colAlign_ must keep one entry
    // per row or column, because access after CheckRow/CheckCol is unchecked.
    cells_.assign(2, std::vector<Cell>(2));
    rowHeightPx_.assign(2, defaultRowPx_);
    colWidthPx_.assign(2, defaultColPx_);
    colAlign_.assign(2, flexAlignGeneral);
    // Both bars lead to SetTopLeft through OnScrollBar.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &FlexGrid::OnScrollBar);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &FlexGrid::OnScrollBar);
    UpdateScrollBars();
}

// ---- checks and access ----

void FlexGrid::CheckRow(int row, const char* what) const
{
    if (row < 0 || row >= Rows())
        throw std::out_of_range("FlexGrid '" + objectName().toStdString() + "' " + what + ": row " +
                                std::to_string(row) + " outside 0.." + std::to_string(Rows() - 1));
}

void FlexGrid::CheckCol(int col, const char* what) const
{
    if (col < 0 || col >= Cols())
        throw std::out_of_range("FlexGrid '" + objectName().toStdString() + "' " + what + ": column " +
                                std::to_string(col) + " outside 0.." + std::to_string(Cols() - 1));
}

// Unchecked indexing; callers check row and column first.
FlexGrid::Cell& FlexGrid::CellAt(int row, int col) { return cells_[row][col]; }
const FlexGrid::Cell& FlexGrid::CellAt(int row, int col) const { return cells_[row][col]; }

// An empty grid keeps row_ and col_ at 0, which then fails these comparisons, so there is no
// current cell.
bool FlexGrid::HasCurrent() const { return row_ < Rows() && col_ < Cols(); }

FlexGrid::Cell& FlexGrid::Current()
{
    // Throws out_of_range when the grid has no rows or no columns.
    CheckRow(row_, "current cell");
    CheckCol(col_, "current cell");
    return CellAt(row_, col_);
}

const FlexGrid::Cell& FlexGrid::Current() const
{
    CheckRow(row_, "current cell");
    CheckCol(col_, "current cell");
    return CellAt(row_, col_);
}

// ---- size ----

void FlexGrid::SetRows(int rows)
{
    if (rows < 0)
        throw std::out_of_range("FlexGrid '" + objectName().toStdString() + "': invalid row count " +
                                std::to_string(rows));
    if (rows == Rows())
        return;
    // When the current row is about to be removed, MoveTo goes to the last remaining row first,
    // raising LeaveCell while the old cell still exists; shrinking to zero only raises LeaveCell,
    // as no cell is left to move to.
    if (row_ >= rows && rows > 0)
        MoveTo(rows - 1, col_);
    else if (rows == 0 && HasCurrent())
        emit LeaveCell();
    // New rows get one empty cell per column and the default height; removed rows lose their
    // cells.
    cells_.resize(rows, std::vector<Cell>(Cols()));
    rowHeightPx_.resize(rows, defaultRowPx_);
    fixedRows_ = std::min(fixedRows_, rows);
    // With no rows left row_ becomes 0, e.g. 5 becomes 0.
    row_ = std::clamp(row_, 0, std::max(0, rows - 1));
    // Also reclamps the scroll position and bars for the new count.
    LayoutChanged();
}

void FlexGrid::SetCols(int cols)
{
    if (cols < 0)
        throw std::out_of_range("FlexGrid '" + objectName().toStdString() + "': invalid column count " +
                                std::to_string(cols));
    if (cols == Cols())
        return;
    if (col_ >= cols && cols > 0)
        MoveTo(row_, cols - 1);
    else if (cols == 0 && HasCurrent())
        emit LeaveCell();
    for (auto& r : cells_)
        r.resize(cols);
    colWidthPx_.resize(cols, defaultColPx_);
    colAlign_.resize(cols, flexAlignGeneral);
    fixedCols_ = std::min(fixedCols_, cols);
    col_ = std::clamp(col_, 0, std::max(0, cols - 1));
    LayoutChanged();
}

void FlexGrid::SetFixedRows(int n)
{
    // n may equal the count, making every row fixed.
    if (n < 0 || n > Rows())
        throw std::out_of_range("FlexGrid '" + objectName().toStdString() + "': invalid fixed row count " +
                                std::to_string(n));
    fixedRows_ = n;
    LayoutChanged();
}

void FlexGrid::SetFixedCols(int n)
{
    if (n < 0 || n > Cols())
        throw std::out_of_range("FlexGrid '" + objectName().toStdString() + "': invalid fixed column count " +
                                std::to_string(n));
    fixedCols_ = n;
    LayoutChanged();
}

int FlexGrid::ColWidth(int col) const
{
    CheckCol(col, "ColWidth");
    // Stored in pixels, so the width reads back as the twips of its whole-pixel width, which may
    // differ from the value set.
    return TwipsOf(colWidthPx_[col]);
}

void FlexGrid::SetColWidth(int col, int twips)
{
    CheckCol(col, "ColWidth");
    if (twips < -1)
        throw std::out_of_range("FlexGrid: invalid column width " + std::to_string(twips));
    // -1 restores the default width and other negatives throw; 0 hides the column, as visibility
    // tests and drawing skip empty sizes.
    colWidthPx_[col] = twips == -1 ? defaultColPx_ : TwipsToPixels(twips);
    LayoutChanged();
}

int FlexGrid::RowHeight(int row) const
{
    CheckRow(row, "RowHeight");
    return TwipsOf(rowHeightPx_[row]);
}

void FlexGrid::SetRowHeight(int row, int twips)
{
    CheckRow(row, "RowHeight");
    if (twips < -1)
        throw std::out_of_range("FlexGrid: invalid row height " + std::to_string(twips));
    rowHeightPx_[row] = twips == -1 ? defaultRowPx_ : TwipsToPixels(twips);
    LayoutChanged();
}

// ---- texts ----

QString FlexGrid::TextMatrix(int row, int col) const
{
    CheckRow(row, "TextMatrix");
    CheckCol(col, "TextMatrix");
    return CellAt(row, col).text;
}

void FlexGrid::SetTextMatrix(int row, int col, const QString& text)
{
    CheckRow(row, "TextMatrix");
    CheckCol(col, "TextMatrix");
    CellAt(row, col).text = text;
    Repaint();
}

// Text and the Cell accessors act on the current cell and throw when there is none.
QString FlexGrid::Text() const { return Current().text; }

void FlexGrid::SetText(const QString& text)
{
    Current().text = text;
    Repaint();
}

// ---- current cell ----

void FlexGrid::SetRow(int row)
{
    CheckRow(row, "Row");
    MoveTo(row, col_);
}

void FlexGrid::SetCol(int col)
{
    CheckCol(col, "Col");
    MoveTo(row_, col);
}

void FlexGrid::MoveTo(int row, int col)
{
    // Moving to the current cell raises nothing.
    if (row == row_ && col == col_)
        return;
    // Raised before row_ and col_ change, so a handler still sees the cell being left.
    emit LeaveCell();
    // A handler may have resized the grid: stay inside it.
    row_ = std::clamp(row, 0, std::max(0, Rows() - 1));
    col_ = std::clamp(col, 0, std::max(0, Cols() - 1));
    // Moving does not scroll; keyPressEvent calls ShowCell afterwards.
    Repaint();
}

// ---- drawing switch, alignment, pictures, colours ----

void FlexGrid::SetRedraw(bool on)
{
    if (on == redraw_)
        return;
    redraw_ = on;
    if (on) {
        // Scroll-bar work skipped while drawing was off is done now.
        if (layoutPending_)
            UpdateScrollBars();
        viewport()->update();
    }
}

int FlexGrid::CellAlignment() const
{
    const Cell& c = Current();
    // A cell's own alignment overrides its column's; an unset one falls back to the column.
    return c.align ? *c.align : colAlign_[col_];
}

void FlexGrid::SetCellAlignment(int flexAlign)
{
    CheckAlign(flexAlign);
    Current().align = flexAlign;
    Repaint();
}

int FlexGrid::ColAlignment(int col) const
{
    CheckCol(col, "ColAlignment");
    return colAlign_[col];
}

void FlexGrid::SetColAlignment(int col, int flexAlign)
{
    CheckCol(col, "ColAlignment");
    CheckAlign(flexAlign);
    colAlign_[col] = flexAlign;
    Repaint();
}

QPixmap FlexGrid::CellPicture() const { return Current().picture; }

void FlexGrid::SetCellPicture(const QPixmap& picture)
{
    Current().picture = picture;
    Repaint();
}

int FlexGrid::CellPictureAlignment() const { return Current().pictureAlign; }

void FlexGrid::SetCellPictureAlignment(int flexAlign)
{
    CheckAlign(flexAlign);
    Current().pictureAlign = flexAlign;
    Repaint();
}

QColor FlexGrid::CellBackColor() const { return Current().back; }

void FlexGrid::SetCellBackColor(const QColor& color)
{
    Current().back = color;
    Repaint();
}

// The same rule as CellAlignment for any cell, without range checks.
int FlexGrid::EffectiveAlign(int row, int col) const
{
    const Cell& c = CellAt(row, col);
    return c.align ? *c.align : colAlign_[col];
}

// ---- geometry ----

FlexGrid::Span FlexGrid::RowSpan(int row) const
{
    // Positions are relative to the viewport: fixed rows at their running offsets, rows from
    // topRow_ after the fixed band, rows scrolled off above before it and not shown. With row 0
    // fixed at 20 px, the others 18 px and topRow_ 3, row 4 is at 38 and row 1 at 20 - 36 = -16.
    Span s;
    s.size = rowHeightPx_[row];
    int fixedHeight = 0;
    for (int r = 0; r < fixedRows_; ++r) {
        if (r == row)
            s.pos = fixedHeight;
        fixedHeight += rowHeightPx_[r];
    }
    if (row < fixedRows_) {
        s.shown = true;
    } else if (row >= topRow_) {
        s.pos = fixedHeight;
        for (int r = topRow_; r < row; ++r)
            s.pos += rowHeightPx_[r];
        s.shown = true;
    } else {
        s.pos = fixedHeight;
        for (int r = row; r < topRow_; ++r)
            s.pos -= rowHeightPx_[r];
    }
    return s;
}

FlexGrid::Span FlexGrid::ColSpan(int col) const
{
    Span s;
    s.size = colWidthPx_[col];
    int fixedWidth = 0;
    for (int c = 0; c < fixedCols_; ++c) {
        if (c == col)
            s.pos = fixedWidth;
        fixedWidth += colWidthPx_[c];
    }
    if (col < fixedCols_) {
        s.shown = true;
    } else if (col >= leftCol_) {
        s.pos = fixedWidth;
        for (int c = leftCol_; c < col; ++c)
            s.pos += colWidthPx_[c];
        s.shown = true;
    } else {
        s.pos = fixedWidth;
        for (int c = col; c < leftCol_; ++c)
            s.pos -= colWidthPx_[c];
    }
    return s;
}

bool FlexGrid::RowIsVisible(int row) const
{
    CheckRow(row, "RowIsVisible");
    const Span s = RowSpan(row);
    // A row that only partly fits below the last full one still counts as visible.
    return s.shown && s.size > 0 && s.pos < ClientSizePx().height();
}

bool FlexGrid::ColIsVisible(int col) const
{
    CheckCol(col, "ColIsVisible");
    const Span s = ColSpan(col);
    return s.shown && s.size > 0 && s.pos < ClientSizePx().width();
}

QRect FlexGrid::CurrentCellRectPx() const
{
    // Without a current cell the rectangle is empty; a scrolled-off cell yields a rectangle
    // outside the viewport.
    if (!HasCurrent())
        return {};
    const Span r = RowSpan(row_);
    const Span c = ColSpan(col_);
    return QRect(c.pos, r.pos, c.size, r.size);
}

int FlexGrid::CellLeft() const { return TwipsOf(CurrentCellRectPx().left()); }
int FlexGrid::CellTop() const { return TwipsOf(CurrentCellRectPx().top()); }
int FlexGrid::CellHeight() const { return TwipsOf(CurrentCellRectPx().height()); }

int FlexGrid::CellWidth() const
{
    // Only the width reports -1 for a hidden current cell; CellLeft, CellTop and CellHeight
    // convert the rectangle as it is.
    if (!HasCurrent() || !RowIsVisible(row_) || !ColIsVisible(col_))
        return -1;
    return TwipsOf(CurrentCellRectPx().width());
}

std::optional<std::pair<int, int>> FlexGrid::CellAtPx(QPoint p) const
{
    // Walks the fixed entries, then the scrolled ones from `first`, adding sizes; a point past the
    // last entry or at a negative coordinate gives -1, and rows scrolled off above cannot be hit.
    auto find = [](int coord, int fixed, int first, const std::vector<int>& sizes) -> int {
        int pos = 0;
        for (int i = 0; i < fixed; ++i) {
            if (coord >= pos && coord < pos + sizes[i])
                return i;
            pos += sizes[i];
        }
        for (int i = first; i < static_cast<int>(sizes.size()); ++i) {
            if (coord >= pos && coord < pos + sizes[i])
                return i;
            pos += sizes[i];
        }
        return -1;
    };
    const int r = find(p.y(), fixedRows_, topRow_, rowHeightPx_);
    const int c = find(p.x(), fixedCols_, leftCol_, colWidthPx_);
    if (r < 0 || c < 0)
        return std::nullopt;
    return std::make_pair(r, c);
}

// ---- scrolling ----

namespace {

// Smallest first index whose tail (first..end) fits into the available extent.
int MaxFirst(const std::vector<int>& sizes, int fixed, int available)
{
    // Walks back from the last entry while the one before still fits. With sizes {20, 18, 18, 18,
    // 18}, one fixed and 40 pixels: index 4 uses 18, index 3 brings 36, index 2 would need 54, so
    // 3. The last entry counts even when larger than the room.
    const int n = static_cast<int>(sizes.size());
    // Without body entries there is nothing to scroll.
    if (n <= fixed)
        return fixed;
    int first = n - 1;
    int used = sizes[first];
    while (first > fixed && used + sizes[first - 1] <= available) {
        --first;
        used += sizes[first];
    }
    return first;
}

int FixedExtent(const std::vector<int>& sizes, int fixed)
{
    int sum = 0;
    for (int i = 0; i < fixed; ++i)
        sum += sizes[i];
    return sum;
}

// Whether the cells need scrolling along one direction when `extent` pixels are available.
bool NeedsScrolling(const std::vector<int>& sizes, int fixed, int extent)
{
    // Scrolling is needed when the first body entry cannot be the first one shown with the tail
    // still fitting.
    return MaxFirst(sizes, fixed, extent - FixedExtent(sizes, fixed)) > fixed;
}

bool BarShown(Qt::ScrollBarPolicy policy, bool needed)
{
    return policy == Qt::ScrollBarAlwaysOn || (policy == Qt::ScrollBarAsNeeded && needed);
}

} // namespace

QSize FlexGrid::InsideFramePx() const
{
    const QMargins m = viewportMargins();
    // The frame lies on both sides.
    const int frame = 2 * frameWidth();
    return QSize(std::max(0, width() - frame - m.left() - m.right()),
                 std::max(0, height() - frame - m.top() - m.bottom()));
}

int FlexGrid::ClientWidthBesideRows() const
{
    const QSize inside = InsideFramePx();
    const bool v = BarShown(verticalScrollBarPolicy(), NeedsScrolling(rowHeightPx_, fixedRows_, inside.height()));
    // The width in twips the columns get beside a vertical bar that the rows would need; a
    // horizontal bar is not taken into account here.
    return TwipsOf(std::max(0, inside.width() - (v ? verticalScrollBar()->sizeHint().width() : 0)));
}

QSize FlexGrid::ClientSizePx() const
{
    // Worked out from the grid's own size rather than read from the viewport: the viewport is laid
    // out only when the grid is shown or resized, and its size depends on the very scroll bars
    // whose ranges are computed here. A bar that appears narrows the other direction.
    const QSize inside = InsideFramePx();
    const int width = inside.width();
    const int height = inside.height();
    const int vbar = verticalScrollBar()->sizeHint().width();
    const int hbar = horizontalScrollBar()->sizeHint().height();
    const Qt::ScrollBarPolicy vpolicy = verticalScrollBarPolicy();
    const Qt::ScrollBarPolicy hpolicy = horizontalScrollBarPolicy();
    bool v = BarShown(vpolicy, NeedsScrolling(rowHeightPx_, fixedRows_, height));
    bool h = BarShown(hpolicy, NeedsScrolling(colWidthPx_, fixedCols_, width - (v ? vbar : 0)));
    // A horizontal bar takes height, which can make rows that fitted need the vertical bar after
    // all, so the rows are tested again against the reduced height.
    if (h && !v)
        v = BarShown(vpolicy, NeedsScrolling(rowHeightPx_, fixedRows_, height - hbar));
    return QSize(std::max(0, width - (v ? vbar : 0)), std::max(0, height - (h ? hbar : 0)));
}

int FlexGrid::MaxTopRow() const
{
    return MaxFirst(rowHeightPx_, fixedRows_, ClientSizePx().height() - FixedExtent(rowHeightPx_, fixedRows_));
}

int FlexGrid::MaxLeftCol() const
{
    return MaxFirst(colWidthPx_, fixedCols_, ClientSizePx().width() - FixedExtent(colWidthPx_, fixedCols_));
}

void FlexGrid::SetTopRow(int row)
{
    CheckRow(row, "TopRow");
    SetTopLeft(row, leftCol_);
}

void FlexGrid::SetLeftCol(int col)
{
    CheckCol(col, "LeftCol");
    SetTopLeft(topRow_, col);
}

void FlexGrid::SetTopLeft(int top, int left)
{
    // MaxTopRow is never below fixedRows_, because MaxFirst returns at least `fixed`, so the clamp
    // range is never inverted.
    top = std::clamp(top, fixedRows_, MaxTopRow());
    left = std::clamp(left, fixedCols_, MaxLeftCol());
    // syncingBars_ stops these setValue calls from re-entering through OnScrollBar; a bar's value
    // is the first row past the fixed band, e.g. one fixed row and top 4 give 3.
    syncingBars_ = true;
    verticalScrollBar()->setValue(top - fixedRows_);
    horizontalScrollBar()->setValue(left - fixedCols_);
    syncingBars_ = false;
    // The bars are set even when nothing moves, so they follow each clamp; Scroll is raised only
    // on a real change.
    if (top == topRow_ && left == leftCol_)
        return;
    topRow_ = top;
    leftCol_ = left;
    Repaint();
    emit Scroll();
}

void FlexGrid::OnScrollBar()
{
    if (syncingBars_)
        return;
    // A bar's value plus the fixed count is the first row or column shown.
    SetTopLeft(fixedRows_ + verticalScrollBar()->value(), fixedCols_ + horizontalScrollBar()->value());
}

void FlexGrid::ShowCell(int row, int col)
{
    CheckRow(row, "ShowCell");
    CheckCol(col, "ShowCell");
    // Scrolls as little as possible: a cell above the top becomes the top, a cell below drops rows
    // from the top until top..row fits, keeping the cell's own row even when it is taller than the
    // room. With 60 pixels, 18-pixel rows, top 2 and row 6, 90 drops to 72 then 54, so top becomes
    // 4; fixed rows and columns leave that direction as it is.
    int top = topRow_;
    if (row >= fixedRows_) {
        const int available = ClientSizePx().height() - FixedExtent(rowHeightPx_, fixedRows_);
        if (row < top)
            top = row;
        int used = 0;
        for (int r = top; r <= row; ++r)
            used += rowHeightPx_[r];
        while (top < row && used > available)
            used -= rowHeightPx_[top++];
    }
    int left = leftCol_;
    if (col >= fixedCols_) {
        const int available = ClientSizePx().width() - FixedExtent(colWidthPx_, fixedCols_);
        if (col < left)
            left = col;
        int used = 0;
        for (int c = left; c <= col; ++c)
            used += colWidthPx_[c];
        while (left < col && used > available)
            used -= colWidthPx_[left++];
    }
    SetTopLeft(top, left);
}

void FlexGrid::LayoutChanged()
{
    // Reclamps the position first; the bars' ranges are rebuilt only while drawing is on,
    // otherwise layoutPending_ marks them for SetRedraw.
    SetTopLeft(topRow_, leftCol_);
    if (redraw_) {
        UpdateScrollBars();
        viewport()->update();
    } else {
        layoutPending_ = true;
    }
}

void FlexGrid::UpdateScrollBars()
{
    // Cleared first, as this call does the deferred work.
    layoutPending_ = false;
    // Counts the entries from `first` until the room is used up, a partly shown one included, at
    // least 1, e.g. 50 pixels of 18-pixel rows gives 3; used as the page step.
    auto visibleCount = [](const std::vector<int>& sizes, int first, int available) {
        int n = 0;
        for (int i = first; i < static_cast<int>(sizes.size()) && available > 0; ++i, ++n)
            available -= sizes[i];
        return std::max(1, n);
    };
    const QSize client = ClientSizePx();
    syncingBars_ = true;
    // A range of 0..MaxTopRow - fixed makes the value the first body row minus the fixed count.
    verticalScrollBar()->setRange(0, MaxTopRow() - fixedRows_);
    verticalScrollBar()->setPageStep(
        visibleCount(rowHeightPx_, topRow_, client.height() - FixedExtent(rowHeightPx_, fixedRows_)));
    horizontalScrollBar()->setRange(0, MaxLeftCol() - fixedCols_);
    horizontalScrollBar()->setPageStep(
        visibleCount(colWidthPx_, leftCol_, client.width() - FixedExtent(colWidthPx_, fixedCols_)));
    syncingBars_ = false;
    // Reapplies the position so it fits the new ranges and the bars show it.
    SetTopLeft(topRow_, leftCol_);
}

void FlexGrid::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new size changes the client area and so the bars' ranges.
    UpdateScrollBars();
}

void FlexGrid::showEvent(QShowEvent* event)
{
    QAbstractScrollArea::showEvent(event);
    UpdateScrollBars();
}

// ---- painting ----

void FlexGrid::Repaint()
{
    // Only schedules a paint, and only while drawing is on.
    if (redraw_)
        viewport()->update();
}

void FlexGrid::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    if (!redraw_) {
        // Drawing is switched off: keep showing the last picture.
        painter.fillRect(viewport()->rect(), kBackgroundColor);
        if (!lastPicture_.isNull())
            painter.drawPixmap(0, 0, lastPicture_);
        return;
    }
    // Rendered at the device pixel ratio so the kept picture stays sharp on high-density screens.
    QPixmap picture(viewport()->size() * viewport()->devicePixelRatioF());
    picture.setDevicePixelRatio(viewport()->devicePixelRatioF());
    {
        QPainter p(&picture);
        Render(p);
    }
    // Kept for painting while drawing is off; if the viewport grows meanwhile, the extra area
    // shows the background colour.
    lastPicture_ = picture;
    painter.drawPixmap(0, 0, picture);
}

void FlexGrid::Render(QPainter& p) const
{
    const QRect area = viewport()->rect();
    p.fillRect(area, kBackgroundColor);
    p.setFont(font());

    // Lists index and position of the fixed entries, then those from `first`, while their start
    // lies before the extent.
    auto shown = [](const std::vector<int>& sizes, int fixed, int first, int extent) {
        std::vector<std::pair<int, int>> list; // index, position
        int pos = 0;
        for (int i = 0; i < fixed && pos < extent; ++i) {
            list.emplace_back(i, pos);
            pos += sizes[i];
        }
        for (int i = first; i < static_cast<int>(sizes.size()) && pos < extent; ++i) {
            list.emplace_back(i, pos);
            pos += sizes[i];
        }
        return list;
    };
    const auto rows = shown(rowHeightPx_, fixedRows_, topRow_, area.height());
    const auto cols = shown(colWidthPx_, fixedCols_, leftCol_, area.width());
    const QPalette& pal = palette();

    for (const auto& [r, y] : rows) {
        for (const auto& [c, x] : cols) {
            const QRect rect(x, y, colWidthPx_[c], rowHeightPx_[r]);
            // Rows or columns of zero size are skipped, which hides them.
            if (rect.isEmpty())
                continue;
            const Cell& cell = CellAt(r, c);
            const bool fixed = r < fixedRows_ || c < fixedCols_;
            p.save();
            p.setClipRect(rect);
            // A cell's own colour wins; otherwise fixed cells take the palette's button colour and
            // body cells its base colour.
            p.fillRect(rect, cell.back.isValid() ? cell.back : (fixed ? pal.button().color() : pal.base().color()));
            if (!cell.picture.isNull()) {
                const QSize size = cell.picture.deviceIndependentSize().toSize();
                // Alignment is decoded with empty text, so the general code puts pictures at the
                // left, centred vertically.
                const Qt::Alignment a = QtAlignment(cell.pictureAlign, {});
                int px = rect.left();
                if (a & Qt::AlignHCenter)
                    px = rect.left() + (rect.width() - size.width()) / 2;
                else if (a & Qt::AlignRight)
                    px = rect.right() + 1 - size.width();
                int py = rect.top();
                if (a & Qt::AlignVCenter)
                    py = rect.top() + (rect.height() - size.height()) / 2;
                else if (a & Qt::AlignBottom)
                    py = rect.bottom() + 1 - size.height();
                p.drawPixmap(px, py, cell.picture);
            }
            if (!cell.text.isEmpty()) {
                p.setPen(fixed ? pal.buttonText().color() : pal.text().color());
                // Insets of 2 pixels left, 3 right and 1 bottom keep text off the grid lines.
                const QRect textRect = rect.adjusted(2, 0, -3, -1);
                // A heading wider than its column is narrowed until it fits, as the form's labels are.
                if (fixed && p.fontMetrics().horizontalAdvance(cell.text) > textRect.width())
                    p.setFont(NarrowedToFit(font(), {cell.text}, textRect.width()));
                // Text stays on one line and is clipped to the cell.
                p.drawText(textRect, QtAlignment(EffectiveAlign(r, c), cell.text) | Qt::TextSingleLine, cell.text);
            }
            p.setPen(fixed ? kFixedLineColor : kGridLineColor);
            // Each cell draws only its right and bottom edges, so one line separates neighbours.
            p.drawLine(rect.topRight(), rect.bottomRight());
            p.drawLine(rect.bottomLeft(), rect.bottomRight());
            // The dotted focus frame marks the current body cell only while the grid has focus;
            // focus changes repaint for it.
            if (hasFocus() && r == row_ && c == col_ && !fixed) {
                QPen pen(pal.text().color());
                pen.setStyle(Qt::DotLine);
                p.setPen(pen);
                p.drawRect(rect.adjusted(1, 1, -2, -2));
            }
            p.restore();
        }
    }
}

// ---- operator input ----

void FlexGrid::mousePressEvent(QMouseEvent* event)
{
    // Detects a LeaveCell handler that deleted the grid during MoveTo.
    QPointer<FlexGrid> self(this);
    const QPoint pos = event->position().toPoint();
    if (const auto cell = CellAtPx(pos)) {
        auto [r, c] = *cell;
        const bool fixedRow = r < fixedRows_;
        const bool fixedCol = c < fixedCols_;
        // A fixed row header moves to its column in the top row shown, a fixed column header to its
        // row in the left column shown; the fixed corner moves nothing.
        if (fixedRow)
            r = topRow_;
        if (fixedCol)
            c = leftCol_;
        // The fixed corner moves nothing; the bounds check also covers a topRow_ or leftCol_ equal
        // to the count when every row or column is fixed.
        if (!(fixedRow && fixedCol) && r < Rows() && c < Cols())
            MoveTo(r, c);
        if (!self)
            return;
    }
    // Only a left press arms Click, so a release without one raises nothing.
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
    // MouseDown is raised for presses outside the cells too, with viewport coordinates in twips.
    emit MouseDown(ButtonCode(event->button()), ShiftCode(event->modifiers()), PixelsToTwips(pos.x()),
                   PixelsToTwips(pos.y()));
}

// The second press of a double click moves and raises MouseDown again as a new press.
void FlexGrid::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void FlexGrid::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !pressed_)
        return;
    pressed_ = false;
    emit Click();
}

void FlexGrid::keyPressEvent(QKeyEvent* event)
{
    int row = row_;
    int col = col_;
    switch (event->key()) {
    // Up stops at the first body row; Down from a fixed row jumps to the first body row, e.g. row
    // 0 with 2 fixed rows goes to 2.
    case Qt::Key_Up:
        if (row > fixedRows_)
            --row;
        break;
    case Qt::Key_Down:
        if (row < Rows() - 1)
            row = std::max(row + 1, fixedRows_);
        break;
    case Qt::Key_Left:
        if (col > fixedCols_)
            --col;
        break;
    case Qt::Key_Right:
        if (col < Cols() - 1)
            col = std::max(col + 1, fixedCols_);
        break;
    default: {
        int keyAscii = KeyAsciiOf(event);
        // Keys without a character are ignored so they propagate to the parent widget.
        if (keyAscii == 0) {
            event->ignore();
            return;
        }
        event->accept();
        emit KeyPress(keyAscii);
        return;
    }
    }
    event->accept();
    // An empty grid keeps row_ and col_ at 0, outside the cells, so nothing moves.
    if (row >= Rows() || col >= Cols())
        return;
    QPointer<FlexGrid> self(this);
    MoveTo(row, col);
    // Scrolls the new cell into view unless a LeaveCell handler deleted the grid or left no cell.
    if (self && row_ < Rows() && col_ < Cols())
        ShowCell(row_, col_);
}

void FlexGrid::focusInEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusInEvent(event);
    Repaint();
    // Focus returning from a popup, such as a closed menu, raises no GotFocus.
    if (event->reason() != Qt::PopupFocusReason)
        emit GotFocus();
}

void FlexGrid::focusOutEvent(QFocusEvent* event)
{
    QAbstractScrollArea::focusOutEvent(event);
    Repaint();
}

void FlexGrid::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        Repaint();
    else if (event->type() == QEvent::StyleChange)
        UpdateScrollBars(); // the scroll bars' extents may differ
}

} // namespace qc
