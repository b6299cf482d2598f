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

constexpr int HeaderRowTwips = 500;
constexpr int BodyRowTwips = 350;
constexpr int EditorWidthTwips = 1455;
constexpr int EditorHeightTwips = 495;
constexpr double TwoTo32 = 4294967296.0;

using Chan = PerChannel<double> Quilo16_Globals::*;
using Mod = PerModule<int32_t> Quilo16_Globals::*;

ColumnDesc ChanColumn(const char* header, int width, const char* parameter, Chan cache, CellFormat format,
                      std::vector<ColumnRef> readBacks = {})
{
    return {header, width, width, parameter, CacheRef {cache, nullptr}, format, std::move(readBacks)};
}

ColumnDesc ModColumn(const char* header, int width, int widthMany, const char* parameter, Mod cache)
{
    return {header, width, widthMany, parameter, CacheRef {nullptr, cache}, CellFormat::HexWord, {}};
}

// A column shown from the caches by its format alone and not edited as text.
ColumnDesc ShownColumn(const char* header, int width, CellFormat format, std::vector<ColumnRef> readBacks = {})
{
    return {header, width, width, nullptr, CacheRef {}, format, std::move(readBacks)};
}

using qc::EditorGuard;
namespace keys = qc::editorkeys;
using G_ = Quilo16_Globals;

std::array<GridDesc, ParameterGridCount> BuildTable()
{
    const ColumnRef baselineCut {GridId::Baseline, 1};
    const auto F3 = CellFormat::Fixed3;
    const auto Plain = CellFormat::Plain;
    const auto Hex = CellFormat::Hex;
    const char* chanNo = "Chan #";
    const char* modNo = "Module #";
    return {{
        {GridId::EnergyFilter,
         "EnergyFilterGrid",
         "txtEditEF",
         0,
         360,
         1620,
         3435,
         6120,
         &G_::EnergyFilterGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("Rise Time [\u00b5s]", 1350, "ENERGY_RISETIME", &G_::EnergyRiseTimeValues, F3,
                     {{GridId::EnergyFilter, 2}, baselineCut}),
          ChanColumn("Flat Top [\u00b5s]", 1350, "ENERGY_FLATTOP", &G_::EnergyFlatTopValues, F3,
                     {{GridId::EnergyFilter, 1}, baselineCut})}},
        {GridId::TriggerFilter,
         "TriggerFilterGrid",
         "txtEditTF",
         0,
         4320,
         1620,
         5090,
         6120,
         &G_::TriggerFilterGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("Rise Time [\u00b5s]", 1350, "TRIGGER_RISETIME", &G_::TriggerRiseTimeValues, F3,
                     {{GridId::TriggerFilter, 2}, {GridId::TriggerFilter, 3}}),
          ChanColumn("Flat Top [\u00b5s]", 1350, "TRIGGER_FLATTOP", &G_::TriggerFlatTopValues, F3,
                     {{GridId::TriggerFilter, 1}}),
          ChanColumn("Threshold [ADC units]", 1650, "TRIGGER_THRESHOLD", &G_::TriggerThresholdValues, F3)}},
        {GridId::Analog,
         "AnalogGrid",
         "txtEditASC",
         1,
         360,
         1620,
         5085,
         6120,
         &G_::AnalogGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::SignedDecimal,
         chanNo,
         635,
         {ShownColumn("Gain [V/V]", 1350, CellFormat::GainText, {baselineCut}),
          ChanColumn("Offset [V]", 1350, "VOFFSET", &G_::VOffsetValues, F3),
          ShownColumn("Polarity", 1650, CellFormat::PolarityText)}},
        {GridId::Histogram,
         "HistogramGrid",
         "txtEditHC",
         2,
         360,
         1620,
         3435,
         6120,
         &G_::HistogramGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("Emin", 1350, "EMIN", &G_::EMinValues, Plain),
          ChanColumn("Binning Factor", 1350, "BINFACTOR", &G_::BinFactorValues, Plain)}},
        {GridId::DecayTime,
         "DecayTimeGrid",
         "txtEditTau",
         3,
         360,
         1620,
         2085,
         6120,
         &G_::DecayTimeGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("Decay Time [\u00b5s]", 1350, "TAU", &G_::TauValues, F3, {baselineCut})}},
        {GridId::PSA,
         "PSAGrid",
         "txtEditPSA",
         4,
         360,
         1620,
         3435,
         6120,
         &G_::PSAGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("Trace Length [\u00b5s]", 1350, "TRACE_LENGTH", &G_::TraceLengthValues, F3),
          ChanColumn("Trace Delay [\u00b5s]", 1350, "TRACE_DELAY", &G_::TraceDelayValues, F3)}},
        {GridId::Baseline,
         "BaselineGrid",
         "txtEditBaseline",
         5,
         360,
         1620,
         5190,
         6120,
         &G_::BaselineGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("Baseline Cut", 1350, "BLCUT", &G_::BLcutValues, Plain),
          ChanColumn("Baseline Percent [%]", 1600, "BASELINE_PERCENT", &G_::BaselinePercentValues, Plain),
          ChanColumn("Baseline Average", 1500, "BASELINE_AVERAGE", &G_::BaselineAverageValues, Plain)}},
        {GridId::CFDTrigger,
         "CFDTriggerGrid",
         "txtEditCFDTrigger",
         7,
         360,
         1620,
         4790,
         6120,
         &G_::CFDTriggerGridBusy,
         RowKind::Channel,
         EditorGuard::BusyFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("CFD Delay [\u00b5s]", 1350, "CFDDelay", &G_::CFDDelayValues, F3),
          ChanColumn("CFD Scale", 1350, "CFDScale", &G_::CFDScaleValues, Plain),
          ChanColumn("CFD Threshold", 1350, "CFDThresh", &G_::CFDThreshValues, Plain)}},
        {GridId::TriggerLengths,
         "TriggerLengthsGrid",
         "txtEditTrigLen",
         8,
         240,
         1800,
         9135,
         6120,
         &G_::TriggerLengthsGridBusy,
         RowKind::Channel,
         EditorGuard::ClickOutsideFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("External Trigger Stretch [\u00b5s]", 2100, "ExtTrigStretch", &G_::ExtTrigStretchValues, F3),
          ChanColumn("Channel Trigger Stretch [\u00b5s]", 2100, "ChanTrigStretch", &G_::ChanTrigStretchValues, F3),
          ChanColumn("Veto Stretch [\u00b5s]", 1400, "VetoStretch", &G_::VetoStretchValues, F3),
          ChanColumn("Fast Trigger Backplane Length [\u00b5s]", 2800, "FASTTRIGBACKLEN", &G_::FastTrigBackLenValues,
                     F3)}},
        {GridId::FIFODelays,
         "FIFODelaysGrid",
         "txtEditFIFODelays",
         9,
         360,
         1800,
         5340,
         6120,
         &G_::FIFODelaysGridBusy,
         RowKind::Channel,
         EditorGuard::ClickOutsideFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("External Delay Length [\u00b5s]", 2000, "ExternDelayLen", &G_::ExternDelayLenValues, F3),
          ChanColumn("Fast Trigger Backplane Delay [\u00b5s]", 2600, "FtrigoutDelay", &G_::FtrigoutDelayValues, F3)}},
        {GridId::Multiplicity,
         "MultiplicityGrid",
         "txtEditMultiplicity",
         10,
         150,
         1320,
         4130,
         6120,
         &G_::MultiplicityGridBusy,
         RowKind::Channel,
         EditorGuard::ClickOutsideFlag,
         keys::Hex,
         keys::Hex,
         chanNo,
         665,
         {ChanColumn("Multiplicity Mask Low", 1675, "MultiplicityMaskL", &G_::MultiplicityMaskLValues, Hex),
          ChanColumn("Multiplicity Mask High", 1680, "MultiplicityMaskH", &G_::MultiplicityMaskHValues, Hex)}},
        {GridId::TrigConfig,
         "TrigConfigGrid",
         "txtEditTrigConfig",
         10,
         4400,
         1320,
         5050,
         3365,
         &G_::TrigConfigGridBusy,
         RowKind::Module,
         EditorGuard::ClickOutsideFlag,
         keys::Hex,
         keys::Hex,
         modNo,
         800,
         {ModColumn("TrigConfig0", 1040, 975, "TrigConfig0", &G_::TrigConfig0Values),
          ModColumn("TrigConfig1", 1040, 975, "TrigConfig1", &G_::TrigConfig1Values),
          ModColumn("TrigConfig2", 1040, 975, "TrigConfig2", &G_::TrigConfig2Values),
          ModColumn("TrigConfig3", 1045, 980, "TrigConfig3", &G_::TrigConfig3Values)}},
        {GridId::FTNNEna,
         "FTNNEnaGrid",
         "txtEditFTNNEna",
         10,
         4400,
         4820,
         5050,
         3350,
         &G_::FTNNEnaGridBusy,
         RowKind::Module,
         EditorGuard::ClickOutsideFlag,
         keys::Hex,
         keys::Hex,
         modNo,
         800,
         {ModColumn("Fast trigger nearest neighbor enable", 4150, 4150, "FastTrigBackplaneEna",
                    &G_::FastTrigBackplaneEnaValues)}},
        {GridId::QDC,
         "QDCGrid",
         "txtEditQDC",
         11,
         60,
         1800,
         9500,
         6120,
         &G_::QDCGridBusy,
         RowKind::Channel,
         EditorGuard::ClickOutsideFlag,
         keys::Decimal,
         keys::Decimal,
         chanNo,
         635,
         {ChanColumn("QDCLen0 [\u00b5s]", 1095, "QDCLen0", &G_::QDCLen0Values, F3),
          ChanColumn("QDCLen1 [\u00b5s]", 1095, "QDCLen1", &G_::QDCLen1Values, F3),
          ChanColumn("QDCLen2 [\u00b5s]", 1095, "QDCLen2", &G_::QDCLen2Values, F3),
          ChanColumn("QDCLen3 [\u00b5s]", 1095, "QDCLen3", &G_::QDCLen3Values, F3),
          ChanColumn("QDCLen4 [\u00b5s]", 1095, "QDCLen4", &G_::QDCLen4Values, F3),
          ChanColumn("QDCLen5 [\u00b5s]", 1095, "QDCLen5", &G_::QDCLen5Values, F3),
          ChanColumn("QDCLen6 [\u00b5s]", 1095, "QDCLen6", &G_::QDCLen6Values, F3),
          ChanColumn("QDCLen7 [\u00b5s]", 1095, "QDCLen7", &G_::QDCLen7Values, F3)}},
    }};
}

QString Text(const std::string& s) { return QString::fromStdString(s); }

} // namespace

// ---- The table

const std::array<GridDesc, ParameterGridCount>& ParameterGridTable()
{
    static const std::array<GridDesc, ParameterGridCount> table = BuildTable();
    return table;
}

const GridDesc& AutoTauFinderGridDesc()
{
    // Placed in the frame FindTauFrame; no editor, no busy flag, its column filled by the search.
    static const GridDesc desc {GridId::DecayTime,
                                "AutoTauFinderGrid",
                                nullptr,
                                3,
                                240,
                                480,
                                2085,
                                6120,
                                nullptr,
                                RowKind::Channel,
                                EditorGuard::BusyFlag,
                                {},
                                {},
                                "Chan #",
                                635,
                                {ShownColumn("Tau [\u00b5s]", 1350, CellFormat::None)}};
    return desc;
}

// ---- Caches

double CacheRef::Get(int index) const
{
    Quilo16_Globals& g = G();
    if (chan)
        return (g.*chan)[index];
    if (mod)
        return (g.*mod)[index];
    throw std::logic_error("column without a cache");
}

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
    const bool revF = revision == 15;
    if (gainBit == 1)
        return qc::Format(revF ? 2.5 : 4.0, QStringLiteral("0.0"));
    return revF ? qc::Format(0.625, QStringLiteral("0.000")) : qc::Format(0.9, QStringLiteral("0.0"));
}

QString PolarityText(int positive) { return positive == 1 ? PositivePolarityText : NegativePolarityText; }

QString CellTextOf(const ColumnDesc& column, int index, int module)
{
    const Quilo16_Globals& g = G();
    switch (column.format) {
    case CellFormat::None:
        return {};
    case CellFormat::Fixed3:
        return qc::Format(column.cache.Get(index), QStringLiteral("0.000"));
    case CellFormat::Plain:
        return qc::CStrNum(column.cache.Get(index));
    case CellFormat::Hex:
        return Text(UnsignedToHexString(column.cache.Get(index)));
    case CellFormat::HexWord: {
        const double word = column.cache.Get(index);
        return Text(UnsignedToHexString(word < 0 ? word + TwoTo32 : word));
    }
    case CellFormat::GainText:
        return GainText(g.ChanGainBit[index], g.ModRev[module]);
    case CellFormat::PolarityText:
        return PolarityText(g.ChanPolarityPositive[index]);
    }
    return {};
}

double CellValueOf(const ColumnDesc& column, const QString& text)
{
    switch (column.format) {
    case CellFormat::Fixed3:
    case CellFormat::Plain: {
        double value = 0;
        if (!qc::TryParseDouble(text, value))
            throw CellTextError {};
        return value;
    }
    case CellFormat::Hex:
    case CellFormat::HexWord: {
        std::string hex = text.toStdString();
        const double u = HexStringToUnsigned(hex);
        if (column.format == CellFormat::HexWord && u > 2147483647.0)
            return u - TwoTo32;
        return u;
    }
    default:
        throw CellTextError {};
    }
}

// ---- Library access

int32_t WriteColumnParameter(const ColumnDesc& column, RowKind rows, int16_t module, int16_t channel)
{
    if (rows == RowKind::Module)
        return qd::Quilo16WriteSglModPar(column.parameter, static_cast<int32_t>(column.cache.Get(module)), module);
    return qd::Quilo16WriteSglChanPar(column.parameter, column.cache.Get(channel), module, channel);
}

int32_t ReadColumnParameter(const ColumnDesc& column, RowKind rows, int16_t module, int16_t channel)
{
    Quilo16_Globals& g = G();
    if (rows == RowKind::Module)
        return qd::Quilo16ReadSglModPar(column.parameter, &(g.*column.cache.mod)[module], module);
    return qd::Quilo16ReadSglChanPar(column.parameter, &(g.*column.cache.chan)[channel], module, channel);
}

namespace {

QString FailureText(const char* function, const char* verb, const char* preposition, const char* parameter,
                    RowKind rows, int module, int channel)
{
    QString text = QString::fromLatin1(function) + QStringLiteral(" failed to ") + QLatin1String(verb) +
        QLatin1Char(' ') + QString::fromLatin1(parameter) + QLatin1Char(' ') + QLatin1String(preposition) +
        QStringLiteral(" module # ") + qc::StrNum(module);
    if (rows == RowKind::Channel)
        text += QStringLiteral(" channel # ") + qc::StrNum(channel);
    return text;
}

} // namespace

QString WriteFailureText(const char* parameter, RowKind rows, int module, int channel)
{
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
    grid_->setObjectName(QString::fromLatin1(desc.name));
    grid_->setGeometry(qc::TwipsToPixels(desc.left), qc::TwipsToPixels(desc.top), qc::TwipsToPixels(desc.width),
                       qc::TwipsToPixels(desc.height));
    shown_.assign(static_cast<size_t>(grid_->Rows() * grid_->Cols()), QString());
    shownCols_ = grid_->Cols();
    if (!desc.editor)
        return;

    qc::GridEditorOptions options;
    const qc::SeedRule seed = qc::SeedFromKeys(desc.seedKeys);
    // No editor opens over a column that is not edited as text (the gain and polarity switches).
    options.seed = [this, seed](int keyAscii, const QString& cellText) -> std::optional<qc::EditorSeed> {
        if (!EditableColumn(grid_->Col()))
            return std::nullopt;
        return seed(keyAscii, cellText);
    };
    options.keys = qc::PassKeys(desc.editorKeys);
    options.busy = &busy_;
    options.clickOutside = &clickOutside_;
    options.guard = desc.guard;
    options.scrollCommits = false;
    options.commit = std::move(commit);
    options.apply = std::move(apply);
    editor_ = new qc::GridCellEditor(grid_, std::move(options), page);
    editor_->setObjectName(QString::fromLatin1(desc.editor));
    QObject::connect(editor_, &qc::GridCellEditor::Committed, editor_, [this](int row, int col, bool typed) {
        if (typed)
            ShownEntry(row, col).reset();
    });
    editor_->resize(qc::TwipsToPixels(EditorWidthTwips), qc::TwipsToPixels(EditorHeightTwips));
}

int ParameterGrid::BodyRows() const
{
    if (desc_->rows == RowKind::Module)
        return std::clamp<int>(G().NumModules, 0, MaxModules);
    return ChannelsPerModule;
}

const ColumnDesc* ParameterGrid::Column(int col) const
{
    if (col < 1 || col > static_cast<int>(desc_->columns.size()))
        return nullptr;
    return &desc_->columns[static_cast<size_t>(col - 1)];
}

const ColumnDesc* ParameterGrid::EditableColumn(int col) const
{
    const ColumnDesc* column = Column(col);
    return column && column->parameter ? column : nullptr;
}

int ParameterGrid::ColWidthTwips(const ColumnDesc& column) const
{
    return desc_->rows == RowKind::Module && G().NumModules > 8 ? column.widthMany : column.width;
}

void ParameterGrid::FitLastColumnBesideRows()
{
    // A module grid has as many rows as the crate has modules: when they need the vertical scroll
    // bar, its last column gives up the bar's width rather than being cut by it.
    if (desc_->rows != RowKind::Module)
        return;
    const int last = grid_->Cols() - 1;
    int total = 0;
    for (int c = 0; c <= last; ++c)
        total += grid_->ColWidth(c);
    const int over = total - grid_->ClientWidthBesideRows();
    if (over > 0)
        grid_->SetColWidth(last, std::max(0, grid_->ColWidth(last) - over));
}

void ParameterGrid::SetBusy(bool on)
{
    busy_ = on;
    if (desc_->busy)
        G().*desc_->busy = on;
}

ParameterGrid::BusyScope::BusyScope(ParameterGrid& grid) : grid_(grid), saved_(grid.busy_) { grid_.SetBusy(true); }

ParameterGrid::BusyScope::~BusyScope() { grid_.SetBusy(saved_); }

void ParameterGrid::Layout(int module)
{
    {
        RedrawOffScope redraw(grid_);
        BusyScope busy(*this);
        laidOut_ = false;
        const int rows = BodyRows() + 1;
        const int cols = static_cast<int>(desc_->columns.size()) + 1;
        grid_->SetCols(cols);
        grid_->SetRows(rows);
        grid_->SetFixedCols(1);
        grid_->SetFixedRows(1);
        shown_.assign(static_cast<size_t>(rows * cols), QString());
        shownCols_ = cols;

        grid_->SetColWidth(0, desc_->numberWidth);
        for (int c = 1; c < cols; ++c)
            grid_->SetColWidth(c, ColWidthTwips(*Column(c)));
        grid_->SetRowHeight(0, HeaderRowTwips);
        for (int r = 1; r < rows; ++r)
            grid_->SetRowHeight(r, BodyRowTwips);
        FitLastColumnBesideRows();

        Show(0, 0, QString::fromUtf8(desc_->numberHeader));
        for (int c = 1; c < cols; ++c)
            Show(0, c, QString::fromUtf8(Column(c)->header));

        // Cell by cell, column by column, as a grid sets the alignment of its current cell only;
        // the cell moves raise LeaveCell, which the busy flag keeps from committing.
        for (int c = 0; c < cols; ++c)
            for (int r = 0; r < rows; ++r) {
                grid_->SetRow(r);
                grid_->SetCol(c);
                grid_->SetCellAlignment(qc::flexAlignCenterCenter);
            }

        for (int r = 1; r < rows; ++r)
            Show(r, 0, qc::Digits(r - 1));
        FillValues(module);
        grid_->SetRow(rows - 1);
        grid_->SetCol(cols - 1);
        laidOut_ = true;
    }

    if (editor_) {
        editor_->setFont(grid_->font());
        QPalette palette = editor_->palette();
        palette.setColor(QPalette::Base, editor_->style()->standardPalette().color(QPalette::Midlight));
        editor_->setPalette(palette);
        editor_->clear();
    }
}

void ParameterGrid::Refill(int module)
{
    RedrawOffScope redraw(grid_);
    FillValues(module);
}

void ParameterGrid::FillValues(int module)
{
    const int rows = BodyRows();
    for (int c = 1; c <= static_cast<int>(desc_->columns.size()); ++c) {
        const ColumnDesc& column = *Column(c);
        if (column.format == CellFormat::None)
            continue;
        for (int r = 1; r <= rows; ++r)
            Show(r, c, CellTextOf(column, r - 1, module));
    }
}

void ParameterGrid::Show(int row, int col, const QString& text)
{
    grid_->SetTextMatrix(row, col, text); // throws for a cell outside the grid
    ShownEntry(row, col) = text;
}

bool ParameterGrid::ShapeChanged() const
{
    return shownCols_ != grid_->Cols() || shown_.size() != static_cast<size_t>(grid_->Rows() * grid_->Cols());
}

std::optional<QString>& ParameterGrid::ShownEntry(int row, int col)
{
    if (ShapeChanged()) {
        shown_.assign(static_cast<size_t>(grid_->Rows() * grid_->Cols()), QString());
        shownCols_ = grid_->Cols();
    }
    if (row < 0 || col < 0 || row >= grid_->Rows() || col >= shownCols_)
        throw std::out_of_range(std::string(desc_->name) + ": no cell " + std::to_string(row) + ", " +
                                std::to_string(col));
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
    const QString text = grid_->TextMatrix(row, col);
    if (ShapeChanged())
        return true;
    const std::optional<QString>& shown = shown_[static_cast<size_t>(row * shownCols_ + col)];
    return !shown || text != *shown;
}

void ParameterGrid::DiscardEditor()
{
    if (editor_)
        editor_->Discard();
}

// ---- Redraw

RedrawOffScope::RedrawOffScope(qc::FlexGrid* grid) : grid_(grid) { grid_->SetRedraw(false); }

RedrawOffScope::~RedrawOffScope() { grid_->SetRedraw(true); }
