// The 14 editable parameter grids of DAQParametersSetup (and the read-only decay-time finder grid)
// described by one table, and the object that lays out, fills and keeps one grid.
//
// The table gives, per grid: its name, its editor, its tab page and place, its program-wide busy
// flag, whether its rows are the channels of the shown module or the modules of the system, the
// guard of its commit (busy or click-outside flag) and its key sets; per column: its name, header,
// width, parameter, cache, display format and the columns read back after a successful write. The
// table is constant and checked as it compiles (ParameterGrids.cpp). The load, the refresh and the
// commit all work from it; the gain and polarity switches of AnalogGrid and the per-module grids'
// addressing are the only special cases, and they stand beside the table.
//
// Every cell text the program writes goes through ParameterGrid::Show, which remembers it: a
// commit writes to the module only when the operator's text differs from that remembered text.
#pragma once
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <GridCellEditor.h>

#include <QString>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <stdexcept>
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

// The value columns of each grid by name, numbered as the grid numbers them (column 0 is the
// number column). Each column of the table carries its name and a read-back names the column it
// reads: the table does not compile when a column stands elsewhere than its name says.
enum class EnergyFilterCol { RiseTime = 1, FlatTop };
enum class TriggerFilterCol { RiseTime = 1, FlatTop, Threshold };
enum class AnalogCol { Gain = 1, Offset, Polarity };
enum class HistogramCol { EMin = 1, BinFactor };
enum class DecayTimeCol { Tau = 1 };
enum class PSACol { TraceLength = 1, TraceDelay };
enum class BaselineCol { Cut = 1, Percent, Average };
enum class CFDTriggerCol { Delay = 1, Scale, Threshold };
enum class TriggerLengthsCol { ExtTrigStretch = 1, ChanTrigStretch, VetoStretch, FastTrigBackLen };
enum class FIFODelaysCol { ExternDelayLen = 1, FtrigoutDelay };
enum class MultiplicityCol { MaskLow = 1, MaskHigh };
enum class TrigConfigCol { TrigConfig0 = 1, TrigConfig1, TrigConfig2, TrigConfig3 };
enum class FTNNEnaCol { Enable = 1 };
enum class QDCCol { QDCLen0 = 1, QDCLen1, QDCLen2, QDCLen3, QDCLen4, QDCLen5, QDCLen6, QDCLen7 };
enum class AutoTauFinderCol { Tau = 1 };

// The grid whose columns a name names.
constexpr GridId GridOf(EnergyFilterCol) { return GridId::EnergyFilter; }
constexpr GridId GridOf(TriggerFilterCol) { return GridId::TriggerFilter; }
constexpr GridId GridOf(AnalogCol) { return GridId::Analog; }
constexpr GridId GridOf(HistogramCol) { return GridId::Histogram; }
constexpr GridId GridOf(DecayTimeCol) { return GridId::DecayTime; }
constexpr GridId GridOf(PSACol) { return GridId::PSA; }
constexpr GridId GridOf(BaselineCol) { return GridId::Baseline; }
constexpr GridId GridOf(CFDTriggerCol) { return GridId::CFDTrigger; }
constexpr GridId GridOf(TriggerLengthsCol) { return GridId::TriggerLengths; }
constexpr GridId GridOf(FIFODelaysCol) { return GridId::FIFODelays; }
constexpr GridId GridOf(MultiplicityCol) { return GridId::Multiplicity; }
constexpr GridId GridOf(TrigConfigCol) { return GridId::TrigConfig; }
constexpr GridId GridOf(FTNNEnaCol) { return GridId::FTNNEna; }
constexpr GridId GridOf(QDCCol) { return GridId::QDC; }
// The finder's grid goes by the id of the decay-time grid (AutoTauFinderGridDesc).
constexpr GridId GridOf(AutoTauFinderCol) { return GridId::DecayTime; }

// A cell of another (or the same) grid, by grid and column; the row is the edited row.
struct ColumnRef
{
    GridId grid {};
    int col = 0;

    constexpr ColumnRef() = default;
    // The column of that name.
    template <class ColumnName> constexpr ColumnRef(ColumnName name) : grid(GridOf(name)), col(static_cast<int>(name))
    { }
};

// A list of at most N items, for the tables below, which are built at compile time (where a
// std::vector cannot stay): a table with more items than that does not compile.
template <class T, size_t N> class FixedList
{
public:
    constexpr FixedList() = default;
    constexpr FixedList(std::initializer_list<T> items) : size_(items.size())
    {
        if (items.size() > N)
            throw std::length_error("more items than the list holds");
        std::copy(items.begin(), items.end(), items_.begin());
    }

    constexpr size_t size() const { return size_; }
    constexpr const T& operator[](size_t i) const { return items_[i]; }
    constexpr const T* begin() const { return items_.data(); }
    constexpr const T* end() const { return items_.data() + size_; }

private:
    std::array<T, N> items_ {};
    size_t size_ = 0;
};

struct ColumnDesc
{
    ColumnRef id; // the column's own name
    const char* header;
    int width; // twips
    int widthMany = 0; // twips when the system has more than 8 modules (per-module grids only)
    const char* parameter = nullptr; // name passed to the library; null for columns not edited as text
    CacheRef cache = {};
    CellFormat format;
    // Read back after a successful write of this column, in order, each into its own cache and cell.
    FixedList<ColumnRef, 2> readBacks = {};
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
    const QString* seedKeys; // keys that open the editor with themselves
    const QString* editorKeys; // keys the editor admits (besides Backspace)
    const char* numberHeader;
    int numberWidth;
    FixedList<ColumnDesc, 8> columns; // columns 1, 2, ... (column 0 is the number column)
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
