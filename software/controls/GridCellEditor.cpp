/*
 * Lays a borderless QLineEdit over a FlexGrid cell and ties it to the grid's events. The
 * constructor connects the grid's mouse, click, key, focus, leave-cell and scroll events to
 * handlers that either open the editor from the seed rule or run FocusHandling. FocusHandling
 * commits through the options' commit callback, or through the editor's own commit, and then runs
 * apply. The busy and click-outside flags are either the program's (pointers in the options) or
 * the editor's own fields, and the accessors pick whichever is in use. QPointer guards cover every
 * call after which the editor or the grid may already be gone.
 */
#include "GridCellEditor.h"

#include "FlexGrid.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <stdexcept>

namespace qc {

namespace {

// Key codes as KeyPress passes them; 32 is also what a click passes, so every code from 0 to 32
// seeds the whole cell text.
constexpr int kEnter = 13;
constexpr int kBackspace = 8;
constexpr int kClickSeed = 32;
// With a cell text of 1200 characters, a whole-text seed selects only its first 1000.
constexpr int kSelectAllLength = 1000;

// Clears a flag when the scope ends, also by an exception.
struct FlagScope
{
    // Escape uses this so the flag is cleared even when hide() throws.
    explicit FlagScope(bool& f) : flag(f) { flag = true; }
    ~FlagScope() { flag = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;
    bool& flag;
};

} // namespace

SeedRule SeedFromKeys(const QString& seedKeys)
{
    // The order of the tests matters: a typed '5' with seedKeys Decimal gives "5" with the caret
    // at 1, a typed 'x' gives "0", and a negative code also falls through to "0".
    return [seedKeys](int keyAscii, const QString& cellText) -> std::optional<EditorSeed> {
        if (keyAscii >= 0 && keyAscii <= kClickSeed)
            return EditorSeed {cellText, 0, std::min<int>(kSelectAllLength, cellText.size())};
        // The upper bound keeps the code within one 16-bit QChar before it is converted.
        if (keyAscii > 0 && keyAscii < 0x10000 && seedKeys.contains(QChar(keyAscii)))
            return EditorSeed {QString(QChar(keyAscii)), 1, 0};
        return EditorSeed {QStringLiteral("0"), 0, 0};
    };
}

KeyFilter PassKeys(const QString& keys)
{
    // Backspace (8) is tested first, because the rule below would swallow it as a control code.
    return [keys](int keyAscii) {
        if (keyAscii == kBackspace)
            return true;
        if (keyAscii == kEnter || keyAscii < 32 || keyAscii >= 0x10000)
            return false;
        return keys.contains(QChar(keyAscii));
    };
}

GridCellEditor::GridCellEditor(FlexGrid* grid, GridEditorOptions options, QWidget* parent)
    : QLineEdit(parent ? parent : (grid ? grid->parentWidget() : nullptr)), grid_(grid), options_(std::move(options))
{
    // The base is already built when a null grid is refused; its parent then falls back to null.
    if (!grid)
        throw std::invalid_argument("GridCellEditor needs a grid");
    setFrame(false);
    setFont(grid->font());
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    setDragEnabled(false);
    setAttribute(Qt::WA_InputMethodEnabled, false);
    hide();
    // Text set by the program (the seed) raises no textEdited; every key that changes it does.
    connect(this, &QLineEdit::textEdited, this, [this] { typed_ = true; });

    connect(grid, &FlexGrid::MouseDown, this, &GridCellEditor::OnMouseDown);
    connect(grid, &FlexGrid::Click, this, &GridCellEditor::OnClick);
    connect(grid, &FlexGrid::KeyPress, this, &GridCellEditor::OnKeyPress);
    connect(grid, &FlexGrid::GotFocus, this, &GridCellEditor::FocusHandling);
    connect(grid, &FlexGrid::LeaveCell, this, &GridCellEditor::OnLeaveCell);
    connect(grid, &FlexGrid::Scroll, this, &GridCellEditor::OnScroll);
}

// A writable reference to whichever flag is in use, so OnMouseDown updates the program's flag when
// one was given.
bool& GridCellEditor::ClickOutsideRef() { return options_.clickOutside ? *options_.clickOutside : ownClickOutside_; }
bool GridCellEditor::Busy() const { return options_.busy ? *options_.busy : ownBusy_; }
bool GridCellEditor::ClickOutside() const { return options_.clickOutside ? *options_.clickOutside : ownClickOutside_; }

// ---- opening ----

void GridCellEditor::Show(int keyAscii)
{
    if (!grid_ || grid_->Rows() == 0 || grid_->Cols() == 0)
        return;
    const auto seed = options_.seed(keyAscii, grid_->Text());
    if (!seed)
        return;
    setText(seed->text);
    typed_ = keyAscii > kClickSeed;
    if (seed->selLength > 0)
        setSelection(seed->selStart, seed->selLength);
    else
        setCursorPosition(seed->selStart);
    // With a negative width, the text and selection are already set, but the position, the opened
    // cell and the focus stay as they were.
    if (grid_->CellWidth() < 0)
        return;

    const QRect cell = grid_->CurrentCellRectPx();
    QWidget* container = parentWidget();
    QPoint topLeft = cell.topLeft();
    // A container above the grid maps through the widget tree; any other container maps through
    // global coordinates.
    if (container && container->isAncestorOf(grid_))
        topLeft = grid_->viewport()->mapTo(container, topLeft);
    else if (container)
        topLeft = container->mapFromGlobal(grid_->viewport()->mapToGlobal(topLeft));
    setGeometry(QRect(topLeft, cell.size()));
    openedRow_ = grid_->Row();
    openedCol_ = grid_->Col();
    show();
    raise();
    // With the focus on the editor, the grid raises GotFocus when Enter or Up/Down hands the focus
    // back, and that GotFocus commits.
    setFocus(Qt::OtherFocusReason);
}

// ---- committing ----

void GridCellEditor::CommitToCurrentCell()
{
    if (!IsOpen())
        return;
    // When the grid is gone or has no cells, the text is dropped, but the editor still hides.
    const bool stored = grid_ && grid_->Rows() > 0 && grid_->Cols() > 0;
    const int row = stored ? grid_->Row() : -1;
    const int col = stored ? grid_->Col() : -1;
    if (stored) {
        grid_->SetText(text());
        emit Committed(row, col, typed_); // before hiding, whose focus change may commit the cell
    }
    hide();
}

void GridCellEditor::CommitToOpenedCell()
{
    if (!IsOpen())
        return;
    // Rows or columns removed since the editor opened leave the cell out of bounds; the text is
    // then lost, and the editor still hides.
    const bool stored =
        grid_ && openedRow_ >= 0 && openedRow_ < grid_->Rows() && openedCol_ >= 0 && openedCol_ < grid_->Cols();
    if (stored) {
        grid_->SetTextMatrix(openedRow_, openedCol_, text());
        emit Committed(openedRow_, openedCol_, typed_);
    }
    hide();
}

void GridCellEditor::Discard()
{
    if (IsOpen())
        hide();
}

void GridCellEditor::FocusHandling()
{
    if (!grid_)
        return;
    // With the ClickOutsideFlag guard, a press on row 0 leaves the flag true, so the GotFocus of
    // that press commits nothing.
    const bool guarded = options_.guard == EditorGuard::BusyFlag ? Busy() : ClickOutside();
    if (guarded)
        return;
    // The commit callback may delete this editor, so apply runs only while it still lives.
    QPointer<GridCellEditor> self(this);
    if (options_.commit)
        options_.commit();
    else
        CommitToCurrentCell();
    if (self && options_.apply)
        options_.apply();
}

// ---- grid events ----

bool GridCellEditor::PressIsOutside(double x, double y) const
{
    if (!grid_ || grid_->Rows() == 0 || grid_->Cols() == 0)
        return true;
    // Only visible columns and rows add to the sums: for visible widths 600, 900 and 900, the
    // width is 2400, so x = 500 (inside column 0) and x = 2500 are both outside.
    double width = 0;
    for (int c = 0; c < grid_->Cols(); ++c)
        if (grid_->ColIsVisible(c))
            width += grid_->ColWidth(c);
    double height = 0;
    for (int r = 0; r < grid_->Rows(); ++r)
        if (grid_->RowIsVisible(r))
            height += grid_->RowHeight(r);
    return x < grid_->ColWidth(0) || y < grid_->RowHeight(0) || y > height || x > width;
}

// Written on every press, before OnClick and FocusHandling read the flag.
void GridCellEditor::OnMouseDown(int, int, double x, double y) { ClickOutsideRef() = PressIsOutside(x, y); }

void GridCellEditor::OnClick()
{
    if (!ClickOutside())
        Show(kClickSeed);
}

void GridCellEditor::OnKeyPress(int& keyAscii) { Show(keyAscii); }

// MoveRow raises the busy flag, so the LeaveCell of its row change commits nothing here.
void GridCellEditor::OnLeaveCell()
{
    if (!Busy())
        FocusHandling();
}

void GridCellEditor::OnScroll()
{
    if (options_.scrollCommits)
        FocusHandling();
}

// ---- editor keys ----

void GridCellEditor::keyPressEvent(QKeyEvent* event)
{
    // Escape, FocusGrid and MoveRow can all cause commits that delete the editor.
    QPointer<GridCellEditor> self(this);
    const int key = event->key();
    int keyAscii = KeyAsciiOf(event);
    // Under PassKeys these codes are below 32 and therefore swallowed, which keeps clipboard
    // shortcuts closed.
    if (event->matches(QKeySequence::Paste))
        keyAscii = 22; // Ctrl+V, also Shift+Insert
    else if (event->matches(QKeySequence::Cut))
        keyAscii = 24; // Ctrl+X, also Shift+Delete
    // The event is accepted even when swallowed, so it does not reach the parent.
    event->accept();

    // Key down.
    switch (key) {
    case Qt::Key_Escape:
        Escape();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        FocusGrid();
        break;
    case Qt::Key_Up:
        MoveRow(-1);
        break;
    case Qt::Key_Down:
        MoveRow(+1);
        break;
    default:
        break;
    }
    if (!self)
        return;
    if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up ||
        key == Qt::Key_Down)
        return;

    // Key press: a character that the filter swallows never reaches the text.
    if (keyAscii != 0 && (keyAscii == kEnter || !options_.keys(keyAscii)))
        return;
    // A key that carries text but is no character (Alt+key) must not insert it either.
    if (keyAscii == 0 && !event->text().isEmpty() && event->text().at(0).isPrint())
        return;
    // Only Backspace, admitted characters and keys without printable text (such as Left, Home or
    // Delete) reach the base handling.
    QLineEdit::keyPressEvent(event);
}

void GridCellEditor::FocusGrid()
{
    if (grid_)
        grid_->setFocus(Qt::OtherFocusReason);
}

void GridCellEditor::Escape()
{
    // Hide without handing the focus to the next control in the chain: it goes to the grid.
    {
        FlagScope keep(keepFocusOnHide_);
        hide();
    }
    // The editor is already hidden, so the GotFocus this raises finds it closed, and the default
    // commit stores nothing.
    FocusGrid();
    // When the grid could not take the focus, it moves on along the chain as usual.
    if (hasFocus())
        QLineEdit::focusNextPrevChild(true);
}

bool GridCellEditor::focusNextPrevChild(bool next)
{
    // While the flag is set, a request to move the focus onward is reported as done, and the focus
    // does not move.
    if (keepFocusOnHide_)
        return true;
    return QLineEdit::focusNextPrevChild(next);
}

void GridCellEditor::MoveRow(int delta)
{
    QPointer<GridCellEditor> self(this);
    FocusGrid();
    // Lets the grid's GotFocus, and its commit, run before the row changes.
    QCoreApplication::processEvents();
    if (!self || !grid_)
        return;
    const int row = grid_->Row();
    // With FixedRows 1 and Row 1, Up does nothing; with Rows 10 and Row 9, Down does nothing.
    const bool canMove = delta < 0 ? row > grid_->FixedRows() : row < grid_->Rows() - 1;
    if (!canMove)
        return;
    // The program's flag outlives this editor; the editor's own flag only while the editor lives.
    QPointer<FlexGrid> grid(grid_);
    bool* busy = options_.busy ? options_.busy : &ownBusy_;
    // The editor's own flag is cleared only while the editor lives; the program's flag is cleared
    // in every case.
    auto clear = [&] {
        if (self || busy != &ownBusy_)
            *busy = false;
    };
    *busy = true;
    try {
        grid->SetRow(row + delta);
        // Handlers of the row change may destroy the grid or shrink it, so both are checked again.
        if (grid && grid->Row() < grid->Rows() && grid->Col() < grid->Cols())
            grid->ShowCell(grid->Row(), grid->Col());
    } catch (...) {
        clear();
        throw;
    }
    clear();
}

// ---- closed input paths ----

void GridCellEditor::mousePressEvent(QMouseEvent* event)
{
    // A middle-button press and release are swallowed, which closes selection paste.
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void GridCellEditor::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::MiddleButton) {
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

} // namespace qc
