// The grid cell editor: a borderless text box laid over a FlexGrid's current cell.
//
// One component serves every editable grid. Each grid supplies its seed rule, its editor keys,
// its busy and click-outside flags, the guard of the grid's focus handling, whether a scroll
// commits, the commit (this editor's own, or all editors of a form) and the apply step. The editor
// connects itself to the grid's events when it is built; handlers the program connects to the
// same events afterwards run after the editor's (so MouseDown handlers see the fresh click-outside flag).
//
// Grid events:
//  - MouseDown: the press is outside (click-outside flag true) when x < width of column 0, or
//    y < height of row 0, or x > the sum of the widths of the visible columns, or y > the sum of
//    the heights of the visible rows; else the flag becomes false.
//  - Click: unless the press was outside, Show(32).
//  - KeyPress: Show(the typed code); the code is not changed.
//  - GotFocus: FocusHandling(). LeaveCell: FocusHandling() unless busy. Scroll: FocusHandling()
//    when the grid's scroll commits.
// FocusHandling(): nothing while the guard flag is true; else commit, then apply.
//
// Editor keys, for one key event first the key-down handling, then the character filter:
//  - Esc hides the editor (its text is dropped) and gives the grid the focus.
//  - Enter gives the grid the focus (whose GotFocus commits).
//  - Up/Down give the grid the focus, let pending events run, then move the grid's current row by
//    one (Up while Row > FixedRows, Down while Row < Rows - 1) with the busy flag raised, so the
//    LeaveCell of the move does not commit a second time; the new row is scrolled into view.
//  - Characters: Backspace and the grid's editor keys pass; Enter and all others are swallowed.
//    Clipboard shortcuts, the context menu, middle-button paste, drops and input methods are
//    closed, so no other text than the seed and the admitted keys reaches the editor.
//
// Typed(): the operator typed into the editor since it last opened: it was seeded by a typed key
// (a code above 32), or a key changed its text. An editor only opened (by a click, Enter or a
// blank) and left is not typed, whatever its text. Each commit into a cell reports the cell and
// this flag (Committed), so a grid can write a retyped text that equals the one it shows.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>

namespace qc {

class FlexGrid;

// What the editor holds when it opens: text, then the selection (caret at selStart + selLength).
struct EditorSeed
{
    QString text;
    int selStart = 0;
    int selLength = 0;
};

// Seed for a key code and the current cell's text; no value: the editor does not open.
using SeedRule = std::function<std::optional<EditorSeed>(int keyAscii, const QString& cellText)>;
// true: the typed character goes into the editor; false: it is swallowed.
using KeyFilter = std::function<bool(int keyAscii)>;

// The family's seed rule: a code from 0 to 32 (a click passes 32) gives the cell's text, all of it
// selected (start 0, length 1000 at most); a code among seedKeys gives that one character with the
// caret after it; any other code gives "0" with the caret at its start.
SeedRule SeedFromKeys(const QString& seedKeys);
// Backspace and the given characters pass; Enter and everything else are swallowed.
KeyFilter PassKeys(const QString& keys);

// Key sets used by the program's grids.
namespace editorkeys {
inline const QString Digits = QStringLiteral("0123456789");
inline const QString Decimal = QStringLiteral(".0123456789");
inline const QString SignedDecimal = QStringLiteral("-.0123456789");
inline const QString Hex = QStringLiteral(".0123456789ABCDEF");
} // namespace editorkeys

enum class EditorGuard {
    BusyFlag, // GotFocus does nothing while the busy flag is set
    ClickOutsideFlag, // GotFocus (and so LeaveCell) does nothing while the last press was outside
};

struct GridEditorOptions
{
    SeedRule seed = SeedFromKeys(editorkeys::Decimal);
    KeyFilter keys = PassKeys(editorkeys::Decimal);
    bool* busy = nullptr; // the program's busy flag; null: the editor keeps its own
    bool* clickOutside = nullptr; // the program's click-outside flag; null: the editor keeps its own
    EditorGuard guard = EditorGuard::BusyFlag;
    bool scrollCommits = false;
    std::function<void()> commit; // empty: CommitToCurrentCell()
    std::function<void()> apply; // empty: nothing
};

class GridCellEditor : public QLineEdit
{
    Q_OBJECT
public:
    // The editor is created hidden, as a child of parent (default: the grid's parent, so grid
    // coordinates map to it), with the grid's font.
    GridCellEditor(FlexGrid* grid, GridEditorOptions options, QWidget* parent = nullptr);

    FlexGrid* Grid() const { return grid_; }

    // Opens the editor over the grid's current cell seeded by the key code. When the seed rule
    // gives nothing, nothing happens; when the current cell is not visible (negative width), the
    // text is set but the editor stays as it was.
    void Show(int keyAscii);
    // The editor's own visibility flag (true also while its form or tab page is hidden).
    bool IsOpen() const { return !isHidden(); }
    // The cell the editor was last opened on.
    int OpenedRow() const { return openedRow_; }
    int OpenedCol() const { return openedCol_; }
    // The operator typed into the editor since it last opened.
    bool Typed() const { return typed_; }

    // When open: the text goes into the grid's current cell and the editor hides.
    void CommitToCurrentCell();
    // When open: the text goes into the cell it was opened on and the editor hides.
    void CommitToOpenedCell();
    // When open: hides without storing the text.
    void Discard();

    // The grid's focus handling: unless guarded, commit then apply.
    void FocusHandling();

    bool Busy() const;
    bool ClickOutside() const;
    // The click-outside test for a press at x, y (twips, relative to the grid's client area).
    bool PressIsOutside(double x, double y) const;

signals:
    // The editor's text went into the cell (row, col); typed as Typed() at that moment.
    void Committed(int row, int col, bool typed);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool& ClickOutsideRef();
    void OnMouseDown(int button, int shift, double x, double y);
    void OnClick();
    void OnKeyPress(int& keyAscii);
    void OnLeaveCell();
    void OnScroll();
    void Escape();
    void FocusGrid();
    void MoveRow(int delta);

    QPointer<FlexGrid> grid_;
    GridEditorOptions options_;
    bool ownBusy_ = false;
    bool ownClickOutside_ = false;
    bool keepFocusOnHide_ = false;
    bool typed_ = false;
    int openedRow_ = -1;
    int openedCol_ = -1;
};

} // namespace qc
