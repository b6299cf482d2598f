// The commit of an edited parameter cell, and the gain and polarity switches of AnalogGrid.
#include "DAQParametersSetup.h"

#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <MsgBox.h>
#include <VbText.h>

#include <stdexcept>

void DAQParametersSetup::CommitGridCell(GridId id)
{
    ParameterGrid& pg = Grid(id);
    qc::FlexGrid* grid = pg.Grid();
    const int row = grid->Row();
    const int col = grid->Col();
    const ColumnDesc* column = pg.EditableColumn(col);
    const RowKind rows = pg.Desc().rows;
    try {
        if (!G().ModulesBooted)
            return; // the typed text stays in the cell; nothing is written
        if (row < 1 || row > pg.BodyRows() || !column)
            return;
        if (!pg.EditedByOperator(row, col))
            return;
        const double value = CellValueOf(*column, grid->TextMatrix(row, col));
        const int index = row - 1;
        if (value == column->cache.Get(index))
            return; // the cell keeps its text as typed

        const int16_t shown = ShownModule();
        const int16_t module = rows == RowKind::Module ? static_cast<int16_t>(index) : shown;
        const int16_t channel = rows == RowKind::Module ? 0 : static_cast<int16_t>(index);
        const double previous = column->cache.Get(index);
        column->cache.Set(index, value);
        if (WriteColumnParameter(*column, rows, module, channel) < 0) {
            // The module keeps its value: so do the cache and the cell.
            column->cache.Set(index, previous);
            pg.ShowCache(row, col, shown);
            qc::ErrorBox(WriteFailureText(column->parameter, rows, module, channel));
            return;
        }
        if (ReadColumnParameter(*column, rows, module, channel) < 0) {
            qc::ErrorBox(ReadFailureText(column->parameter, rows, module, channel));
            return;
        }
        pg.ShowCache(row, col, shown);
        ReadBackDependents(*column, row, module, channel);
    } catch (...) {
        // Text that is no number, or any other failure: the cell shows its cached value again.
        if (!column)
            return;
        try {
            pg.ShowCache(row, col, ShownModule());
        } catch (...) { }
    }
}

bool DAQParametersSetup::ReadBackDependents(const ColumnDesc& column, int row, int16_t module, int16_t channel)
{
    for (const ColumnRef& ref : column.readBacks) {
        ParameterGrid& target = Grid(ref.grid);
        const ColumnDesc* dependent = target.EditableColumn(ref.col);
        if (!dependent)
            throw std::logic_error("a read-back into a column without a parameter");
        if (ReadColumnParameter(*dependent, RowKind::Channel, module, channel) < 0) {
            qc::ErrorBox(ReadFailureText(dependent->parameter, RowKind::Channel, module, channel));
            return false;
        }
        target.ShowCache(row, ref.col, module);
    }
    return true;
}

// ---- Gain and polarity switches

bool DAQParametersSetup::SwitchChanCSRABit(int16_t module, int16_t channel, int bit, int16_t on,
                                           PerChannel<int16_t> Quilo16_Globals::*mirror)
{
    Quilo16_Globals& g = G();
    const double previousWord = g.ChanCSRA[channel];
    const int16_t previousBit = (g.*mirror)[channel];
    const auto word = qc::CLng(previousWord);
    if (!word)
        throw std::range_error("ChanCSRA is no 32-bit word");
    const auto b = static_cast<uint16_t>(bit);
    const uint32_t changed =
        on ? qd::APP32_SetBit(b, static_cast<uint32_t>(*word)) : qd::APP32_ClrBit(b, static_cast<uint32_t>(*word));
    (g.*mirror)[channel] = on;
    g.ChanCSRA[channel] = static_cast<double>(static_cast<int32_t>(changed));
    if (qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", g.ChanCSRA[channel], module, channel) < 0) {
        // The refused bit must not go out with the next write of the word.
        g.ChanCSRA[channel] = previousWord;
        (g.*mirror)[channel] = previousBit;
        qc::ErrorBox(WriteFailureText("CHANNEL_CSRA", RowKind::Channel, module, channel));
        return false;
    }
    return true;
}

void DAQParametersSetup::AnalogGrid_MouseDown(int, int, double, double)
{
    ParameterGrid& pg = Grid(GridId::Analog);
    if (pg.ClickOutside())
        return;
    qc::FlexGrid* grid = pg.Grid();
    const int row = grid->Row();
    const int col = grid->Col();
    const ColumnDesc* column = pg.Column(col);
    if (row < 1 || row > pg.BodyRows() || !column)
        return;
    try {
        const auto channel = static_cast<int16_t>(row - 1);
        const int16_t module = ShownModule();
        // The change follows the cell's text, not the cached bit.
        const QString text = grid->TextMatrix(row, col);
        if (column->format == CellFormat::GainText) {
            const int revision = G().ModRev[module];
            const double high = revision == 15 ? 2.5 : 4.0;
            const int16_t bit = qc::Val(text) == high ? 0 : 1;
            if (!SwitchChanCSRABit(module, channel, 14, bit, &Quilo16_Globals::ChanGainBit))
                return;
            pg.Show(row, col, GainText(bit, revision));
            ReadBackDependents(*column, row, module, channel);
        } else if (column->format == CellFormat::PolarityText) {
            const int16_t bit = text == PositivePolarityText ? 0 : 1;
            if (!SwitchChanCSRABit(module, channel, 5, bit, &Quilo16_Globals::ChanPolarityPositive))
                return;
            pg.Show(row, col, PolarityText(bit));
        }
    } catch (const std::exception&) {
        // A module or word outside the caches: reported by the cache, nothing switched.
    }
}
