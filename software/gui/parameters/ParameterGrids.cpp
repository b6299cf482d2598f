/*
 * Builds and checks at compile time the constant table that describes every parameter grid and the
 * read-only decay-time finder grid, and implements the helpers and grid object that work from it.
 * Each column's cache points to a channel or module array of the program-wide state. CellTextOf
 * and CellValueOf convert between those cached values and cell text, and the
 * Write/ReadColumnParameter functions pass the same entries to the library. ParameterGrid creates
 * a FlexGrid, plus a cell editor for editable grids; Layout shapes and fills it, and Refill
 * refreshes the values. Every text the program writes goes through Show and is remembered, so
 * EditedByOperator can tell operator edits from program output.
 */
#include "ParameterGrids.h"

#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Utilities.h"

#include <FlexGrid.h>
#include <Twips.h>
#include <VbText.h>

#include <QPalette>
#include <QStyle>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

// Row heights in twips that Layout passes to SetRowHeight: one for the header row 0 and one for
// every body row.
constexpr int HeaderRowTwips = 500;
constexpr int BodyRowTwips = 350;
// Editor size in twips, converted to pixels when the editor is created.
constexpr int EditorWidthTwips = 1455;
constexpr int EditorHeightTwips = 495;
// 2^32, used to move a 32-bit module word between its signed cache value and the unsigned value
// that hexadecimal text shows.
constexpr double TwoTo32 = 4294967296.0;

using qc::EditorGuard;
namespace keys = qc::editorkeys;
using G_ = Quilo16_Globals;

// Short aliases so that each column entry of the table fits on a few lines.
constexpr CellFormat Fixed3 = CellFormat::Fixed3;
constexpr CellFormat Plain = CellFormat::Plain;
constexpr CellFormat Hex = CellFormat::Hex;
constexpr CellFormat HexWord = CellFormat::HexWord;
// Headers of column 0: channel grids number channels, and module grids number modules.
constexpr const char* ChanNo = "Chan #";
constexpr const char* ModNo = "Module #";

// clang-format off
constexpr std::array<GridDesc, ParameterGridCount> Table {{
    {.id = GridId::EnergyFilter, .name = "EnergyFilterGrid", .editor = "txtEditEF",
     .tab = 0, .left = 360, .top = 1620, .width = 3435, .height = 6120,
     .busy = &G_::EnergyFilterGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = EnergyFilterCol::RiseTime, .header = "Rise Time [\u00b5s]", .width = 1350,
          .parameter = "ENERGY_RISETIME", .cache = {.chan = &G_::EnergyRiseTimeValues}, .format = Fixed3,
          .readBacks = {EnergyFilterCol::FlatTop, BaselineCol::Cut}},
         {.id = EnergyFilterCol::FlatTop, .header = "Flat Top [\u00b5s]", .width = 1350,
          .parameter = "ENERGY_FLATTOP", .cache = {.chan = &G_::EnergyFlatTopValues}, .format = Fixed3,
          .readBacks = {EnergyFilterCol::RiseTime, BaselineCol::Cut}},
     }},
    {.id = GridId::TriggerFilter, .name = "TriggerFilterGrid", .editor = "txtEditTF",
     .tab = 0, .left = 4320, .top = 1620, .width = 5090, .height = 6120,
     .busy = &G_::TriggerFilterGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = TriggerFilterCol::RiseTime, .header = "Rise Time [\u00b5s]", .width = 1350,
          .parameter = "TRIGGER_RISETIME", .cache = {.chan = &G_::TriggerRiseTimeValues}, .format = Fixed3,
          .readBacks = {TriggerFilterCol::FlatTop, TriggerFilterCol::Threshold}},
         {.id = TriggerFilterCol::FlatTop, .header = "Flat Top [\u00b5s]", .width = 1350,
          .parameter = "TRIGGER_FLATTOP", .cache = {.chan = &G_::TriggerFlatTopValues}, .format = Fixed3,
          .readBacks = {TriggerFilterCol::RiseTime}},
         {.id = TriggerFilterCol::Threshold, .header = "Threshold [ADC units]", .width = 1650,
          .parameter = "TRIGGER_THRESHOLD", .cache = {.chan = &G_::TriggerThresholdValues}, .format = Fixed3},
     }},
    {.id = GridId::Analog, .name = "AnalogGrid", .editor = "txtEditASC",
     .tab = 1, .left = 360, .top = 1620, .width = 5085, .height = 6120,
     .busy = &G_::AnalogGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::SignedDecimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = AnalogCol::Gain, .header = "Gain [V/V]", .width = 1350, .format = CellFormat::GainText,
          .readBacks = {BaselineCol::Cut}},
         {.id = AnalogCol::Offset, .header = "Offset [V]", .width = 1350,
          .parameter = "VOFFSET", .cache = {.chan = &G_::VOffsetValues}, .format = Fixed3},
         {.id = AnalogCol::Polarity, .header = "Polarity", .width = 1650, .format = CellFormat::PolarityText},
     }},
    {.id = GridId::Histogram, .name = "HistogramGrid", .editor = "txtEditHC",
     .tab = 2, .left = 360, .top = 1620, .width = 3435, .height = 6120,
     .busy = &G_::HistogramGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = HistogramCol::EMin, .header = "Emin", .width = 1350,
          .parameter = "EMIN", .cache = {.chan = &G_::EMinValues}, .format = Plain},
         {.id = HistogramCol::BinFactor, .header = "Binning Factor", .width = 1350,
          .parameter = "BINFACTOR", .cache = {.chan = &G_::BinFactorValues}, .format = Plain},
     }},
    {.id = GridId::DecayTime, .name = "DecayTimeGrid", .editor = "txtEditTau",
     .tab = 3, .left = 360, .top = 1620, .width = 2085, .height = 6120,
     .busy = &G_::DecayTimeGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = DecayTimeCol::Tau, .header = "Decay Time [\u00b5s]", .width = 1350,
          .parameter = "TAU", .cache = {.chan = &G_::TauValues}, .format = Fixed3,
          .readBacks = {BaselineCol::Cut}},
     }},
    {.id = GridId::PSA, .name = "PSAGrid", .editor = "txtEditPSA",
     .tab = 4, .left = 360, .top = 1620, .width = 3435, .height = 6120,
     .busy = &G_::PSAGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = PSACol::TraceLength, .header = "Trace Length [\u00b5s]", .width = 1350,
          .parameter = "TRACE_LENGTH", .cache = {.chan = &G_::TraceLengthValues}, .format = Fixed3},
         {.id = PSACol::TraceDelay, .header = "Trace Delay [\u00b5s]", .width = 1350,
          .parameter = "TRACE_DELAY", .cache = {.chan = &G_::TraceDelayValues}, .format = Fixed3},
     }},
    {.id = GridId::Baseline, .name = "BaselineGrid", .editor = "txtEditBaseline",
     .tab = 5, .left = 360, .top = 1620, .width = 5190, .height = 6120,
     .busy = &G_::BaselineGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = BaselineCol::Cut, .header = "Baseline Cut", .width = 1350,
          .parameter = "BLCUT", .cache = {.chan = &G_::BLcutValues}, .format = Plain},
         {.id = BaselineCol::Percent, .header = "Baseline Percent [%]", .width = 1600,
          .parameter = "BASELINE_PERCENT", .cache = {.chan = &G_::BaselinePercentValues}, .format = Plain},
         {.id = BaselineCol::Average, .header = "Baseline Average", .width = 1500,
          .parameter = "BASELINE_AVERAGE", .cache = {.chan = &G_::BaselineAverageValues}, .format = Plain},
     }},
    {.id = GridId::CFDTrigger, .name = "CFDTriggerGrid", .editor = "txtEditCFDTrigger",
     .tab = 7, .left = 360, .top = 1620, .width = 4790, .height = 6120,
     .busy = &G_::CFDTriggerGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = CFDTriggerCol::Delay, .header = "CFD Delay [\u00b5s]", .width = 1350,
          .parameter = "CFDDelay", .cache = {.chan = &G_::CFDDelayValues}, .format = Fixed3},
         {.id = CFDTriggerCol::Scale, .header = "CFD Scale", .width = 1350,
          .parameter = "CFDScale", .cache = {.chan = &G_::CFDScaleValues}, .format = Plain},
         {.id = CFDTriggerCol::Threshold, .header = "CFD Threshold", .width = 1350,
          .parameter = "CFDThresh", .cache = {.chan = &G_::CFDThreshValues}, .format = Plain},
     }},
    {.id = GridId::TriggerLengths, .name = "TriggerLengthsGrid", .editor = "txtEditTrigLen",
     .tab = 8, .left = 240, .top = 1800, .width = 9135, .height = 6120,
     .busy = &G_::TriggerLengthsGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::ClickOutsideFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = TriggerLengthsCol::ExtTrigStretch, .header = "External Trigger Stretch [\u00b5s]", .width = 2100,
          .parameter = "ExtTrigStretch", .cache = {.chan = &G_::ExtTrigStretchValues}, .format = Fixed3},
         {.id = TriggerLengthsCol::ChanTrigStretch, .header = "Channel Trigger Stretch [\u00b5s]", .width = 2100,
          .parameter = "ChanTrigStretch", .cache = {.chan = &G_::ChanTrigStretchValues}, .format = Fixed3},
         {.id = TriggerLengthsCol::VetoStretch, .header = "Veto Stretch [\u00b5s]", .width = 1400,
          .parameter = "VetoStretch", .cache = {.chan = &G_::VetoStretchValues}, .format = Fixed3},
         {.id = TriggerLengthsCol::FastTrigBackLen, .header = "Fast Trigger Backplane Length [\u00b5s]", .width = 2800,
          .parameter = "FASTTRIGBACKLEN", .cache = {.chan = &G_::FastTrigBackLenValues}, .format = Fixed3},
     }},
    {.id = GridId::FIFODelays, .name = "FIFODelaysGrid", .editor = "txtEditFIFODelays",
     .tab = 9, .left = 360, .top = 1800, .width = 5340, .height = 6120,
     .busy = &G_::FIFODelaysGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::ClickOutsideFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = FIFODelaysCol::ExternDelayLen, .header = "External Delay Length [\u00b5s]", .width = 2000,
          .parameter = "ExternDelayLen", .cache = {.chan = &G_::ExternDelayLenValues}, .format = Fixed3},
         {.id = FIFODelaysCol::FtrigoutDelay, .header = "Fast Trigger Backplane Delay [\u00b5s]", .width = 2600,
          .parameter = "FtrigoutDelay", .cache = {.chan = &G_::FtrigoutDelayValues}, .format = Fixed3},
     }},
    {.id = GridId::Multiplicity, .name = "MultiplicityGrid", .editor = "txtEditMultiplicity",
     .tab = 10, .left = 150, .top = 1320, .width = 4130, .height = 6120,
     .busy = &G_::MultiplicityGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::ClickOutsideFlag,
     .seedKeys = &keys::Hex, .editorKeys = &keys::Hex, .numberHeader = ChanNo, .numberWidth = 665,
     .columns = {
         {.id = MultiplicityCol::MaskLow, .header = "Multiplicity Mask Low", .width = 1675,
          .parameter = "MultiplicityMaskL", .cache = {.chan = &G_::MultiplicityMaskLValues}, .format = Hex},
         {.id = MultiplicityCol::MaskHigh, .header = "Multiplicity Mask High", .width = 1680,
          .parameter = "MultiplicityMaskH", .cache = {.chan = &G_::MultiplicityMaskHValues}, .format = Hex},
     }},
    {.id = GridId::TrigConfig, .name = "TrigConfigGrid", .editor = "txtEditTrigConfig",
     .tab = 10, .left = 4400, .top = 1320, .width = 5050, .height = 3365,
     .busy = &G_::TrigConfigGridBusy, .rows = RowKind::Module, .guard = EditorGuard::ClickOutsideFlag,
     .seedKeys = &keys::Hex, .editorKeys = &keys::Hex, .numberHeader = ModNo, .numberWidth = 800,
     .columns = {
         {.id = TrigConfigCol::TrigConfig0, .header = "TrigConfig0", .width = 1040, .widthMany = 975,
          .parameter = "TrigConfig0", .cache = {.mod = &G_::TrigConfig0Values}, .format = HexWord},
         {.id = TrigConfigCol::TrigConfig1, .header = "TrigConfig1", .width = 1040, .widthMany = 975,
          .parameter = "TrigConfig1", .cache = {.mod = &G_::TrigConfig1Values}, .format = HexWord},
         {.id = TrigConfigCol::TrigConfig2, .header = "TrigConfig2", .width = 1040, .widthMany = 975,
          .parameter = "TrigConfig2", .cache = {.mod = &G_::TrigConfig2Values}, .format = HexWord},
         {.id = TrigConfigCol::TrigConfig3, .header = "TrigConfig3", .width = 1045, .widthMany = 980,
          .parameter = "TrigConfig3", .cache = {.mod = &G_::TrigConfig3Values}, .format = HexWord},
     }},
    {.id = GridId::FTNNEna, .name = "FTNNEnaGrid", .editor = "txtEditFTNNEna",
     .tab = 10, .left = 4400, .top = 4820, .width = 5050, .height = 3350,
     .busy = &G_::FTNNEnaGridBusy, .rows = RowKind::Module, .guard = EditorGuard::ClickOutsideFlag,
     .seedKeys = &keys::Hex, .editorKeys = &keys::Hex, .numberHeader = ModNo, .numberWidth = 800,
     .columns = {
         {.id = FTNNEnaCol::Enable, .header = "Fast trigger nearest neighbor enable", .width = 4150, .widthMany = 4150,
          .parameter = "FastTrigBackplaneEna", .cache = {.mod = &G_::FastTrigBackplaneEnaValues}, .format = HexWord},
     }},
    {.id = GridId::QDC, .name = "QDCGrid", .editor = "txtEditQDC",
     .tab = 11, .left = 60, .top = 1800, .width = 9500, .height = 6120,
     .busy = &G_::QDCGridBusy, .rows = RowKind::Channel, .guard = EditorGuard::ClickOutsideFlag,
     .seedKeys = &keys::Decimal, .editorKeys = &keys::Decimal, .numberHeader = ChanNo, .numberWidth = 635,
     .columns = {
         {.id = QDCCol::QDCLen0, .header = "QDCLen0 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen0", .cache = {.chan = &G_::QDCLen0Values}, .format = Fixed3},
         {.id = QDCCol::QDCLen1, .header = "QDCLen1 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen1", .cache = {.chan = &G_::QDCLen1Values}, .format = Fixed3},
         {.id = QDCCol::QDCLen2, .header = "QDCLen2 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen2", .cache = {.chan = &G_::QDCLen2Values}, .format = Fixed3},
         {.id = QDCCol::QDCLen3, .header = "QDCLen3 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen3", .cache = {.chan = &G_::QDCLen3Values}, .format = Fixed3},
         {.id = QDCCol::QDCLen4, .header = "QDCLen4 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen4", .cache = {.chan = &G_::QDCLen4Values}, .format = Fixed3},
         {.id = QDCCol::QDCLen5, .header = "QDCLen5 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen5", .cache = {.chan = &G_::QDCLen5Values}, .format = Fixed3},
         {.id = QDCCol::QDCLen6, .header = "QDCLen6 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen6", .cache = {.chan = &G_::QDCLen6Values}, .format = Fixed3},
         {.id = QDCCol::QDCLen7, .header = "QDCLen7 [\u00b5s]", .width = 1095,
          .parameter = "QDCLen7", .cache = {.chan = &G_::QDCLen7Values}, .format = Fixed3},
     }},
}};

// Placed in the frame FindTauFrame; no editor, no busy flag, its column filled by the search.
constexpr GridDesc AutoTauFinder {
    .id = GridId::DecayTime, .name = "AutoTauFinderGrid", .editor = nullptr,
    .tab = 3, .left = 240, .top = 480, .width = 2085, .height = 6120,
    .busy = nullptr, .rows = RowKind::Channel, .guard = EditorGuard::BusyFlag,
    .seedKeys = nullptr, .editorKeys = nullptr, .numberHeader = ChanNo, .numberWidth = 635,
    .columns = {
        {.id = AutoTauFinderCol::Tau, .header = "Tau [\u00b5s]", .width = 1350, .format = CellFormat::None},
    }};
// clang-format on

// Every column at the place its name gives, in the grid its name gives.
constexpr bool ColumnsInPlace(const GridDesc& grid)
{
    // Index c counts from 0, but grid column 0 is the number column, so entry c must carry the
    // name numbered c + 1. For example, TriggerFilterCol::Threshold (3) must sit at index 2 of the
    // TriggerFilter grid.
    for (size_t c = 0; c < grid.columns.size(); ++c)
        if (grid.columns[c].id.grid != grid.id || grid.columns[c].id.col != static_cast<int>(c) + 1)
            return false;
    // An empty column list also passes.
    return true;
}

// The index of the first grid of the table that is not at the place of its id, has a column out of
// its place or reads back into a column that is not in the table or not edited as text (it has no
// parameter); the table's size when there is none.
constexpr size_t FirstGridOutOfPlace()
{
    // Grid g must carry the GridId whose value is g; this is what lets a read-back find its grid
    // with Table[ref.grid] below.
    for (size_t g = 0; g < Table.size(); ++g) {
        if (Table[g].id != static_cast<GridId>(g) || !ColumnsInPlace(Table[g]))
            return g;
        // A read-back may name a column of any grid, including grids not yet reached by the loop;
        // their own placement is checked on later iterations.
        for (const ColumnDesc& column : Table[g].columns)
            for (const ColumnRef& ref : column.readBacks) {
                // Indexing by the id is only meaningful because every grid's id equals its index,
                // which this same loop enforces.
                const GridDesc& target = Table[static_cast<size_t>(ref.grid)];
                // The column must exist and have a parameter. For example, AnalogCol::Gain reads
                // back BaselineCol::Cut (grid 6, column 1, "BLCUT") and passes, but a read-back
                // into AnalogCol::Gain itself would fail because it has no parameter and cannot be
                // read from the library.
                if (ref.col < 1 || ref.col > static_cast<int>(target.columns.size()) ||
                    !target.columns[static_cast<size_t>(ref.col - 1)].parameter)
                    return g;
            }
    }
    // Returning the table size means every grid passed, which is what the static_assert below
    // compares against.
    return Table.size();
}
// Evaluated while compiling, so a misplaced grid, column or read-back stops the build instead of
// writing the wrong cell at run time.
static_assert(FirstGridOutOfPlace() == ParameterGridCount, "a grid, column or read-back of the table out of its place");
// The finder grid is not in Table, so it is checked on its own; its column AutoTauFinderCol::Tau
// maps to DecayTime column 1, matching the id it borrows.
static_assert(ColumnsInPlace(AutoTauFinder), "a column of the finder's grid out of its place");

// Converts the std::string results of the hexadecimal helpers to QString.
QString Text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// ---- The table

const std::array<GridDesc, ParameterGridCount>& ParameterGridTable() { return Table; }

// Kept apart from Table, so loops over ParameterGridTable never meet the finder grid.
const GridDesc& AutoTauFinderGridDesc() { return AutoTauFinder; }

// ---- Caches

double CacheRef::Get(int index) const
{
    // The channel array is tried first, then the module array. A column with neither (the gain and
    // polarity columns) throws, so callers may only call this for columns that have a cache.
    Quilo16_Globals& g = G();
    if (chan)
        return (g.*chan)[index];
    if (mod)
        return (g.*mod)[index];
    throw std::logic_error("column without a cache");
}

// Module arrays hold int32_t, so the value is truncated toward zero on the way in; for example,
// 3.9 is stored as 3.
void CacheRef::Set(int index, double value) const
{
    Quilo16_Globals& g = G();
    if (chan)
        (g.*chan)[index] = value;
    else if (mod)
        (g.*mod)[index] = static_cast<int32_t>(value);
    else
        throw std::logic_error("column without a cache");
}

// ---- Texts

QString GainText(int gainBit, int revision)
{
    // Revision code 15 selects its own pair of gain values; every other revision shares the second
    // pair.
    const bool revF = revision == 15;
    // Only a gain bit of exactly 1 gives the higher gain; 0 or any other value gives the lower
    // one.
    if (gainBit == 1)
        return qc::Format(revF ? 2.5 : 4.0, QStringLiteral("0.0"));
    return revF ? qc::Format(0.625, QStringLiteral("0.000")) : qc::Format(0.9, QStringLiteral("0.0"));
}

// Only 1 counts as positive; 0 or any other value shows the negative text.
QString PolarityText(int positive) { return positive == 1 ? PositivePolarityText : NegativePolarityText; }

QString CellTextOf(const ColumnDesc& column, int index, int module)
{
    const Quilo16_Globals& g = G();
    // Each enumerator has a case; the return after the switch covers a value outside the enum.
    switch (column.format) {
    case CellFormat::None:
        return {};
    case CellFormat::Fixed3:
        // Always three decimals; for example, 1.5 shows as "1.500".
        return qc::Format(column.cache.Get(index), QStringLiteral("0.000"));
    case CellFormat::Plain:
        return qc::CStrNum(column.cache.Get(index));
    case CellFormat::Hex:
        // The cached Double is passed straight to the unsigned hexadecimal conversion.
        return Text(UnsignedToHexString(column.cache.Get(index)));
    case CellFormat::HexWord: {
        // Module caches hold signed words, so a negative word is shifted into the unsigned range
        // before conversion; for example, -2 becomes 4294967294.
        const double word = column.cache.Get(index);
        return Text(UnsignedToHexString(word < 0 ? word + TwoTo32 : word));
    }
    case CellFormat::GainText:
        // index is taken as a channel here, and the revision comes from the module the form shows,
        // so this format only suits channel rows.
        return GainText(g.ChanGainBit[index], g.ModRev[module]);
    case CellFormat::PolarityText:
        return PolarityText(g.ChanPolarityPositive[index]);
    }
    return {};
}

double CellValueOf(const ColumnDesc& column, const QString& text)
{
    // Only the numeric formats have a text form to parse; the switch chooses the conversion by
    // format, not by the grid.
    switch (column.format) {
    case CellFormat::Fixed3:
    case CellFormat::Plain: {
        double value = 0;
        // Text that is not a number throws CellTextError instead of returning 0, so the caller can
        // refuse the edit.
        if (!qc::TryParseDouble(text, value))
            throw CellTextError {};
        return value;
    }
    case CellFormat::Hex:
    case CellFormat::HexWord: {
        // The conversion works on a std::string copy of the cell text.
        std::string hex = text.toStdString();
        const double u = HexStringToUnsigned(hex);
        // Inverse of the shift in CellTextOf: an unsigned value above 2147483647 wraps to the
        // signed word. For example, 4294967295 becomes -1, so the text round-trips through an
        // int32_t module cache.
        if (column.format == CellFormat::HexWord && u > 2147483647.0)
            return u - TwoTo32;
        return u;
    }
    // None, GainText and PolarityText have no text form. Their columns have no parameter, so the
    // editor's seed rule never opens an editor over them.
    default:
        throw CellTextError {};
    }
}

// ---- Library access

int32_t WriteColumnParameter(const ColumnDesc& column, RowKind rows, int16_t module, int16_t channel)
{
    // Module rows index the cache by module and pass it as a 32-bit integer; channel rows index it
    // by channel and pass the Double. In both cases the library's return code goes back to the
    // caller unchanged.
    if (rows == RowKind::Module)
        return qd::Quilo16WriteSglModPar(column.parameter, static_cast<int32_t>(column.cache.Get(module)), module);
    return qd::Quilo16WriteSglChanPar(column.parameter, column.cache.Get(channel), module, channel);
}

int32_t ReadColumnParameter(const ColumnDesc& column, RowKind rows, int16_t module, int16_t channel)
{
    // The library writes straight into the cache entry through the pointer. The column's cache
    // kind must therefore match the grid's row kind: mod for module rows, chan otherwise.
    Quilo16_Globals& g = G();
    if (rows == RowKind::Module)
        return qd::Quilo16ReadSglModPar(column.parameter, &(g.*column.cache.mod)[module], module);
    return qd::Quilo16ReadSglChanPar(column.parameter, &(g.*column.cache.chan)[channel], module, channel);
}

namespace {

// Joins the function name, the verb, the parameter, the preposition and the module number, then
// adds the channel number for channel grids. The numbers are rendered by qc::StrNum.
QString FailureText(const char* function, const char* verb, const char* preposition, const char* parameter,
                    RowKind rows, int module, int channel)
{
    QString text = QString::fromLatin1(function) + QStringLiteral(" failed to ") + QLatin1String(verb) +
        QLatin1Char(' ') + QString::fromLatin1(parameter) + QLatin1Char(' ') + QLatin1String(preposition) +
        QStringLiteral(" module # ") + qc::StrNum(module);
    // Module grids have no channel, so the channel argument is ignored for them.
    if (rows == RowKind::Channel)
        text += QStringLiteral(" channel # ") + qc::StrNum(channel);
    return text;
}

} // namespace

QString WriteFailureText(const char* parameter, RowKind rows, int module, int channel)
{
    // The library function named in the text follows the row kind, matching the call that
    // WriteColumnParameter makes.
    return FailureText(rows == RowKind::Module ? "Quilo16WriteSglModPar" : "Quilo16WriteSglChanPar", "set", "in",
                       parameter, rows, module, channel);
}

QString ReadFailureText(const char* parameter, RowKind rows, int module, int channel)
{
    return FailureText(rows == RowKind::Module ? "Quilo16ReadSglModPar" : "Quilo16ReadSglChanPar", "read", "from",
                       parameter, rows, module, channel);
}

// ---- One grid

ParameterGrid::ParameterGrid(const GridDesc& desc, QWidget* page, std::function<void()> commit,
                             std::function<void()> apply)
    : desc_(&desc), grid_(new qc::FlexGrid(page))
{
    // Each widget takes the name the table gives it, so it can be found by that name.
    grid_->setObjectName(QString::fromLatin1(desc.name));
    // The table's place is in twips; the widget geometry is in pixels.
    grid_->setGeometry(qc::TwipsToPixels(desc.left), qc::TwipsToPixels(desc.top), qc::TwipsToPixels(desc.width),
                       qc::TwipsToPixels(desc.height));
    // Sized to the grid's shape before Layout, so ShownEntry and EditedByOperator already have a
    // matching array and see no shape change.
    shown_.assign(static_cast<size_t>(grid_->Rows() * grid_->Cols()), QString());
    shownCols_ = grid_->Cols();
    // A grid without an editor name (the finder) gets no editor; editor_ stays null, and Layout
    // and DiscardEditor test for that.
    if (!desc.editor)
        return;

    qc::GridEditorOptions options;
    // Computed once from the grid's seed keys and captured by value in the lambda below.
    const qc::SeedRule seed = qc::SeedFromKeys(*desc.seedKeys);
    // No editor opens over a column that is not edited as text (the gain and polarity switches).
    options.seed = [this, seed](int keyAscii, const QString& cellText) -> std::optional<qc::EditorSeed> {
        // The column is checked at each key press, because the current cell can be in any column.
        if (!EditableColumn(grid_->Col()))
            return std::nullopt;
        return seed(keyAscii, cellText);
    };
    options.keys = qc::PassKeys(*desc.editorKeys);
    // The editor reads the grid's own flags through these pointers, so a BusyScope or a mouse
    // press is visible to it at once. The guard chooses which of the two flags blocks a commit.
    options.busy = &busy_;
    options.clickOutside = &clickOutside_;
    options.guard = desc.guard;
    options.scrollCommits = false;
    options.commit = std::move(commit);
    // commit is the form's commit of every open editor, and apply writes this grid's current cell;
    // both are moved in unchanged.
    options.apply = std::move(apply);
    editor_ = new qc::GridCellEditor(grid_, std::move(options), page);
    editor_->setObjectName(QString::fromLatin1(desc.editor));
    // Only a typed commit forgets the remembered text, so EditedByOperator reports even a retyped
    // identical value as edited, while an editor opened and left is not.
    QObject::connect(editor_, &qc::GridCellEditor::Committed, editor_, [this](int row, int col, bool typed) {
        if (typed)
            ShownEntry(row, col).reset();
    });
    editor_->resize(qc::TwipsToPixels(EditorWidthTwips), qc::TwipsToPixels(EditorHeightTwips));
}

int ParameterGrid::BodyRows() const
{
    // Clamped so that a negative module count gives no rows and a count above MaxModules cannot
    // make more rows than the module arrays hold.
    if (desc_->rows == RowKind::Module)
        return std::clamp<int>(G().NumModules, 0, MaxModules);
    // Channel grids always show every channel of one module, whatever the module count.
    return ChannelsPerModule;
}

const ColumnDesc* ParameterGrid::Column(int col) const
{
    // Columns are numbered from 1 because grid column 0 is the number column; out-of-range numbers
    // give null instead of reading past the list.
    if (col < 1 || col > static_cast<int>(desc_->columns.size()))
        return nullptr;
    return &desc_->columns[static_cast<size_t>(col - 1)];
}

const ColumnDesc* ParameterGrid::EditableColumn(int col) const
{
    const ColumnDesc* column = Column(col);
    // Only columns with a parameter have their cells edited as text.
    return column && column->parameter ? column : nullptr;
}

int ParameterGrid::ColWidthTwips(const ColumnDesc& column) const
{
    // widthMany applies only to module grids with more than 8 modules. For example, TrigConfig
    // with 9 modules uses 975 instead of 1040 for its first column.
    return desc_->rows == RowKind::Module && G().NumModules > 8 ? column.widthMany : column.width;
}

void ParameterGrid::FitLastColumnBesideRows()
{
    // A module grid has as many rows as the crate has modules: when they need the vertical scroll
    // bar, its last column gives up the bar's width rather than being cut by it.
    if (desc_->rows != RowKind::Module)
        return;
    // Adds up every column width, the number column included, and compares the sum with the space
    // the grid gives its columns.
    const int last = grid_->Cols() - 1;
    int total = 0;
    for (int c = 0; c <= last; ++c)
        total += grid_->ColWidth(c);
    const int over = total - grid_->ClientWidthBesideRows();
    // For example, if the columns total 5000 and the space is 4900, the last column shrinks by
    // 100. It never becomes negative.
    if (over > 0)
        grid_->SetColWidth(last, std::max(0, grid_->ColWidth(last) - over));
}

void ParameterGrid::SetBusy(bool on)
{
    // The grid's own flag is always set; the program-wide flag only when the table names one,
    // which the finder grid does not.
    busy_ = on;
    if (desc_->busy)
        G().*desc_->busy = on;
}

// Saves the earlier value, so a nested scope restores the outer scope's raised flag instead of
// clearing it.
ParameterGrid::BusyScope::BusyScope(ParameterGrid& grid) : grid_(grid), saved_(grid.busy_) { grid_.SetBusy(true); }

ParameterGrid::BusyScope::~BusyScope() { grid_.SetBusy(saved_); }

void ParameterGrid::Layout(int module)
{
    {
        // Declared before the busy scope, so it is destroyed after it: the busy flag drops first,
        // and redraw comes back on last.
        RedrawOffScope redraw(grid_);
        BusyScope busy(*this);
        // Stays false until every step below has run, so a throw partway leaves the grid marked as
        // not laid out.
        laidOut_ = false;
        const int rows = BodyRows() + 1;
        const int cols = static_cast<int>(desc_->columns.size()) + 1;
        // After the new shape, the remembered texts are reset to that shape so ShapeChanged is
        // false again.
        grid_->SetCols(cols);
        grid_->SetRows(rows);
        grid_->SetFixedCols(1);
        grid_->SetFixedRows(1);
        shown_.assign(static_cast<size_t>(rows * cols), QString());
        shownCols_ = cols;

        // The number column width comes from the grid's table entry; every value column uses its
        // own entry's width.
        grid_->SetColWidth(0, desc_->numberWidth);
        for (int c = 1; c < cols; ++c)
            grid_->SetColWidth(c, ColWidthTwips(*Column(c)));
        grid_->SetRowHeight(0, HeaderRowTwips);
        for (int r = 1; r < rows; ++r)
            grid_->SetRowHeight(r, BodyRowTwips);
        // Runs after every width is set, because it compares their sum with the grid's space.
        FitLastColumnBesideRows();

        // The header row shows the table's texts, and the number column's header depends on the
        // row kind.
        Show(0, 0, QString::fromUtf8(desc_->numberHeader));
        for (int c = 1; c < cols; ++c)
            Show(0, c, QString::fromUtf8(Column(c)->header));

        // Cell by cell, column by column, as a grid sets the alignment of its current cell only;
        // the cell moves raise LeaveCell, which the busy flag keeps from committing.
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) {
                // Moving the current cell raises LeaveCell; the busy flag raised above keeps the
                // editor from committing during these moves.
                grid_->SetRow(r);
                grid_->SetCol(c);
                grid_->SetCellAlignment(qc::flexAlignCenterCenter);
            }

        // The number column counts from 0: row 1 shows 0, the first channel or module.
        for (int r = 1; r < rows; ++r)
            Show(r, 0, qc::Digits(r - 1));
        // Fills every value column except None columns from the caches through Show, so the filled
        // texts are remembered.
        FillValues(module);
        // Leaves the current cell at the bottom-right corner.
        grid_->SetRow(rows - 1);
        grid_->SetCol(cols - 1);
        laidOut_ = true;
    }

    // Runs after both scopes have closed, with the grid redrawn and no longer busy.
    if (editor_) {
        editor_->setFont(grid_->font());
        QPalette palette = editor_->palette();
        // The editor's base colour comes from the style's standard palette rather than the
        // editor's current one.
        palette.setColor(QPalette::Base, editor_->style()->standardPalette().color(QPalette::Midlight));
        editor_->setPalette(palette);
        editor_->clear();
    }
}

void ParameterGrid::Refill(int module)
{
    // The shape is left unchanged, so Layout must already have run: Show throws for a cell outside
    // the grid.
    RedrawOffScope redraw(grid_);
    FillValues(module);
}

void ParameterGrid::FillValues(int module)
{
    const int rows = BodyRows();
    for (int c = 1; c <= static_cast<int>(desc_->columns.size()); ++c) {
        const ColumnDesc& column = *Column(c);
        // None columns are skipped, so results already in the finder's cells are kept across a
        // refill.
        if (column.format == CellFormat::None)
            continue;
        // Body row r shows cache index r - 1, the channel or module that the number column lists.
        for (int r = 1; r <= rows; ++r)
            Show(r, c, CellTextOf(column, r - 1, module));
    }
}

void ParameterGrid::Show(int row, int col, const QString& text)
{
    grid_->SetTextMatrix(row, col, text); // throws for a cell outside the grid
    // Recorded only after SetTextMatrix succeeds, so a throw leaves the remembered text unchanged.
    ShownEntry(row, col) = text;
}

bool ParameterGrid::ShapeChanged() const
{
    // A shape set outside Layout and the constructor shows up here as a mismatch in column count
    // or cell count.
    return shownCols_ != grid_->Cols() || shown_.size() != static_cast<size_t>(grid_->Rows() * grid_->Cols());
}

std::optional<QString>& ParameterGrid::ShownEntry(int row, int col)
{
    // After a reshape, every remembered text is dropped, because the old row-major positions no
    // longer match the cells.
    if (ShapeChanged()) {
        shown_.assign(static_cast<size_t>(grid_->Rows() * grid_->Cols()), QString());
        shownCols_ = grid_->Cols();
    }
    // The check uses the grid's current shape, which the realignment above has just matched.
    if (row < 0 || col < 0 || row >= grid_->Rows() || col >= shownCols_)
        throw std::out_of_range(std::string(desc_->name) + ": no cell " + std::to_string(row) + ", " +
                                std::to_string(col));
    // Row-major: in a grid of 5 columns, row 2, column 3 is entry 2 × 5 + 3 = 13.
    return shown_[static_cast<size_t>(row * shownCols_ + col)];
}

void ParameterGrid::ShowCache(int row, int col, int module)
{
    const ColumnDesc* column = Column(col);
    if (!column)
        throw std::out_of_range(std::string(desc_->name) + ": no value column " + std::to_string(col));
    Show(row, col, CellTextOf(*column, row - 1, module));
}

bool ParameterGrid::EditedByOperator(int row, int col) const
{
    // When the shape has changed, the remembered texts no longer apply, so every cell counts as
    // edited and a commit writes it.
    const QString text = grid_->TextMatrix(row, col);
    if (ShapeChanged())
        return true;
    const std::optional<QString>& shown = shown_[static_cast<size_t>(row * shownCols_ + col)];
    // A forgotten entry (typed) or a text different from the remembered one both count as edited.
    return !shown || text != *shown;
}

void ParameterGrid::DiscardEditor()
{
    // A read-only grid has no editor, so there is nothing to discard.
    if (editor_)
        editor_->Discard();
}

// ---- Redraw

RedrawOffScope::RedrawOffScope(qc::FlexGrid* grid) : grid_(grid) { grid_->SetRedraw(false); }

// Turns redraw on regardless of its state before the scope.
RedrawOffScope::~RedrawOffScope() { grid_->SetRedraw(true); }
