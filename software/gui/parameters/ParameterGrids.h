// The 14 editable parameter grids of DAQParametersSetup (and the read-only decay-time finder grid)
// described by one table, and the object that lays out, fills and keeps one grid.
//
// The table gives, per grid: its name, its editor, its tab page and place, its program-wide busy
// flag, whether its rows are the channels of the shown module or the modules of the system, the
// guard of its commit (busy or click-outside flag) and its key sets; per column: header, width,
// parameter, cache, display format and the parameters read back after a successful write. The load,
// the refresh and the commit all work from it; the gain and polarity switches of AnalogGrid and the
// per-module grids' addressing are the only special cases, and they stand beside the table.
//
// Every cell text the program writes goes through ParameterGrid::Show, which remembers it: a
// commit writes to the module only when the operator's text differs from that remembered text.
#pragma once
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <GridCellEditor.h>

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

enum class GridId : int {
    EnergyFilter,
    TriggerFilter,
    Analog,
    Histogram,
    DecayTime,
    PSA,
    Baseline,
    CFDTrigger,
    TriggerLengths,
    FIFODelays,
    Multiplicity,
    TrigConfig,
    FTNNEna,
    QDC,
};
inline constexpr int ParameterGridCount = 14;

// Rows 1.. are the channels 0..15 of the shown module, or the modules 0..NumModules-1.
enum class RowKind { Channel, Module };

enum class CellFormat {
    None, // left empty (the decay-time finder's results before a search)
    Fixed3, // Format "0.000"
    Plain, // the general number form
    Hex, // eight hexadecimal digits of an unsigned word held as a Double
    HexWord, // eight hexadecimal digits of a signed 32-bit module word
    GainText, // AnalogGrid: gain from ChanGainBit and the module's revision
    PolarityText, // AnalogGrid: "(+) Positive" / "(-) Negative" from ChanPolarityPositive
};

// A cache array of the program-wide state: a channel array (Double) or a module array (Long).
struct CacheRef
{
    PerChannel<double> Quilo16_Globals::*chan = nullptr;
    PerModule<int32_t> Quilo16_Globals::*mod = nullptr;

    bool Empty() const { return !chan && !mod; }
    double Get(int index) const;
    void Set(int index, double value) const;
};

// A cell of another (or the same) grid, by grid and column; the row is the edited row.
struct ColumnRef
{
    GridId grid;
    int col;
};

struct ColumnDesc
{
    const char* header;
    int width; // twips
    int widthMany; // twips when the system has more than 8 modules (per-module grids), else = width
    const char* parameter; // name passed to the library; null for columns that are not edited as text
    CacheRef cache;
    CellFormat format;
    // Read back after a successful write of this column, in order, each into its own cache and cell.
    std::vector<ColumnRef> readBacks;
};

struct GridDesc
{
    GridId id;
    const char* name;
    const char* editor; // null: the grid is read-only
    int tab; // page of SSTab1
    int left, top, width, height; // twips, relative to the tab control
    VbBool Quilo16_Globals::*busy;
    RowKind rows;
    qc::EditorGuard guard;
    QString seedKeys; // keys that open the editor with themselves
    QString editorKeys; // keys the editor admits (besides Backspace)
    const char* numberHeader;
    int numberWidth;
    std::vector<ColumnDesc> columns; // columns 1, 2, ... (column 0 is the number column)
};

// The 14 editable grids in the order of CommitAllCellEdits (which is also the order of GridId).
const std::array<GridDesc, ParameterGridCount>& ParameterGridTable();
// The read-only grid of found decay times.
const GridDesc& AutoTauFinderGridDesc();

// ---- Texts and conversions of the cells

// The text a column shows for the cache entry of the given index (channel or module); module is
// the module the form shows (the gain text depends on its revision).
QString CellTextOf(const ColumnDesc& column, int index, int module);
// The gain text for a gain bit and revision code: 2.5 / 0.625 on revision 15, else 4.0 / 0.9.
QString GainText(int gainBit, int revision);
QString PolarityText(int positive);
inline const QString PositivePolarityText = QStringLiteral("(+) Positive");
inline const QString NegativePolarityText = QStringLiteral("(-) Negative");

// The value of an edited cell text in the column's format. Hexadecimal text always gives a value
// (0 for empty or unreadable text); decimal text that is no number throws CellTextError.
struct CellTextError
{ };
double CellValueOf(const ColumnDesc& column, const QString& text);

// ---- Library access of one column

// Writes the cache entry of the column (module and channel for channel columns; the module alone,
// index = module, for per-module columns) and reads it back into the same entry.
int32_t WriteColumnParameter(const ColumnDesc& column, RowKind rows, int16_t module, int16_t channel);
int32_t ReadColumnParameter(const ColumnDesc& column, RowKind rows, int16_t module, int16_t channel);
// "Quilo16WriteSgl...Par failed to set <name> in module # m[ channel # c]" and the read text.
QString WriteFailureText(const char* parameter, RowKind rows, int module, int channel);
QString ReadFailureText(const char* parameter, RowKind rows, int module, int channel);

// ---- One grid on the form

class ParameterGrid
{
public:
    // Builds the grid (and its editor, for an editable grid) on the page. commit: the form's
    // commit of every open editor; apply: the grid's write of its current cell.
    ParameterGrid(const GridDesc& desc, QWidget* page, std::function<void()> commit, std::function<void()> apply);

    const GridDesc& Desc() const { return *desc_; }
    qc::FlexGrid* Grid() const { return grid_; }
    qc::GridCellEditor* Editor() const { return editor_; }

    // The grid's own flags: the busy flag (mirrored into the program-wide flag while the program
    // moves the cell) and the click-outside flag of the last mouse press.
    bool Busy() const { return busy_; }
    bool ClickOutside() const { return clickOutside_; }

    // True once the grid procedure has laid the grid out (the grid no longer has 2 x 2 cells).
    bool LaidOut() const { return laidOut_; }
    int BodyRows() const;

    // The value column col (1..), or null for column 0 and columns beyond the table.
    const ColumnDesc* Column(int col) const;
    // The column when its cells are edited as text (it has a parameter), else null.
    const ColumnDesc* EditableColumn(int col) const;

    // The grid procedure: shape, widths, heights, headers, centring, number column, every value
    // column from its cache; busy flag raised and redraw off meanwhile (both restored on every way
    // out); then the editor takes the grid's font and the 3-D light background and is emptied.
    void Layout(int module);
    // Rewrites every value cell from the caches by address (no cell moves, redraw off meanwhile).
    void Refill(int module);

    // Writes a cell and remembers it as the program's text.
    void Show(int row, int col, const QString& text);
    // Shows the column's cache entry of the row (channel or module row - 1).
    void ShowCache(int row, int col, int module);
    // True when the cell's text is not the one the program last put there, or the operator typed
    // it in the cell's editor since (retyping the shown text counts; an editor only opened and left
    // does not).
    bool EditedByOperator(int row, int col) const;

    // Hides an open editor without storing its text.
    void DiscardEditor();

    // Sets the busy flag (and the program-wide one) for the lifetime of the scope.
    class BusyScope
    {
    public:
        explicit BusyScope(ParameterGrid& grid);
        ~BusyScope();
        BusyScope(const BusyScope&) = delete;
        BusyScope& operator=(const BusyScope&) = delete;

    private:
        ParameterGrid& grid_;
        bool saved_;
    };

private:
    void SetBusy(bool on);
    int ColWidthTwips(const ColumnDesc& column) const;
    void FitLastColumnBesideRows();
    void FillValues(int module);
    // The program's text of each cell; none once the operator typed into the cell.
    std::optional<QString>& ShownEntry(int row, int col);
    bool ShapeChanged() const;

    const GridDesc* desc_;
    qc::FlexGrid* grid_ = nullptr;
    qc::GridCellEditor* editor_ = nullptr;
    bool busy_ = false;
    bool clickOutside_ = false;
    bool laidOut_ = false;
    std::vector<std::optional<QString>> shown_; // row-major, Rows x Cols of the last layout
    int shownCols_ = 0;
};

// Switches a grid's redraw off for the lifetime of the scope.
class RedrawOffScope
{
public:
    explicit RedrawOffScope(qc::FlexGrid* grid);
    ~RedrawOffScope();
    RedrawOffScope(const RedrawOffScope&) = delete;
    RedrawOffScope& operator=(const RedrawOffScope&) = delete;

private:
    qc::FlexGrid* grid_;
};
