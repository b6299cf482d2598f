// The list-mode view's load of a file's event table and its display of one event.
#include "ReadListModeTracesForm.h"

#include "ListModeState.h"

#include "diagnostics/GraphTools.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <Graph.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <TextBox.h>
#include <VbText.h>

#include <algorithm>
#include <string>

namespace {

const QString Error = QStringLiteral("Error");
constexpr int16_t Module0 = 0;

template <class T> void ResizeCleared(std::vector<T>& buffer, size_t size) { buffer.assign(size, T{}); }

// A trace buffer sized to the samples read, holding them as unsigned 16-bit values.
void ConvertSamples(const std::vector<int16_t>& raw, std::vector<int32_t>& buffer)
{
    buffer.assign(raw.size(), 0);
    std::transform(raw.begin(), raw.end(), buffer.begin(), UnsignedSample);
}

// Plots a buffer on a plot from X = 0 in steps of u.
template <class T> void PlotBuffer(qc::GraphPlot& plot, const std::vector<T>& buffer, double u)
{
    const std::vector<double> y(buffer.begin(), buffer.end());
    plot.PlotY(y, 0, u);
}

// The X range of a trace of length samples: 0 .. (length - 1) x u.
void SetTraceRange(qc::Graph* graph, int16_t length, double u)
{
    graph->Axes(1).SetMinMax(0, static_cast<double>(length - 1) * u);
}

// "<function> in module #  0  channel #  <ch> returned unsuccessfully. Please check the log file"
void ShowEventFailure(const char* function, int channel)
{
    qc::MsgBox(QString::fromLatin1(function) + QStringLiteral(" in module # ") + qc::StrNum(Module0) +
                   QStringLiteral("  channel # ") + qc::StrNum(channel) +
                   QStringLiteral(" returned unsuccessfully. Please check the log file"),
               Error);
}

} // namespace

// ---- Loading

void ReadListModeTracesForm::LoadListModeFile(const QString& fileName)
{
    Quilo16_Globals& g = G();
    ListModeViewState& lm = LM();
    const std::string file = fileName.toStdString();

    const int modules = std::clamp<int>(g.NumModules, 0, MaxModules);
    for (int m = 0; m < modules; ++m)
        g.ModuleEventCounts[m] = 0;
    if (qd::Quilo16GetModuleEvents(file.c_str(), reinterpret_cast<uint32_t*>(g.ModuleEventCounts.data())) < 0) {
        qc::MsgBox(QStringLiteral("Quilo16GetModuleEvents failed. Please check the log file"), Error);
        return;
    }

    const int32_t n = g.ModuleEventCounts[0];
    TotalNumEventsText->SetText(qc::StrNum(n));
    ListModeEventNumberEdit->SetRangeKeepValue(ListModeEventNumberEdit->Minimum(), n > 0 ? n - 1 : 0);

    // The library writes 68 words for every event it counted: without a table of that size it is
    // not asked, and the empty table shows no event.
    if (!lm.SizeEventTable(n)) {
        qc::MsgBox(QStringLiteral("(LoadListModeFile) the event table of") + qc::StrNum(n) +
                       QStringLiteral(" events of module 0 cannot be held"),
                   Error);
        return;
    }
    if (qd::Quilo16GetEventsInfo(file.c_str(), reinterpret_cast<uint32_t*>(lm.ListModeEventsInfo.data()), Module0) < 0)
        qc::MsgBox(QStringLiteral("Quilo16GetEventsInfo failed. Please check the log file"), Error);
}

// ---- One event

void ReadListModeTracesForm::ShowListModeEvent(int32_t eventNumber)
{
    Quilo16_Globals& g = G();
    ListModeViewState& lm = LM();
    ListModeEvent event;
    if (eventNumber >= g.ModuleEventCounts[0] || !ReadListModeEvent(lm.ListModeEventsInfo, eventNumber, event))
        return;

    const double u = g.FastFilterTimeUnit[0];
    const QString fileName = ListModeDataFile->Text();
    const int16_t length = event.SamplesToRead();
    const int channel = event.ValidChannel();
    std::array<int16_t, 16> lengths{};
    if (channel >= 0)
        lengths[channel] = length;

    // Single-channel graph.
    const int shown = std::clamp(static_cast<int>(SglChListModeTracesChanNumEdit->Value()), 0, 15);
    if (lengths[shown] > 0) {
        if (!ReadTrace(fileName, length, event.location, event.channel))
            return;
        ConvertSamples(lm.ListModeTraceRaw, lm.SglChListModeTrace);
        PlotBuffer(ListModeTracesGraph->Plots(1), lm.SglChListModeTrace, u);
        SetTraceRange(ListModeTracesGraph, length, u);
    } else {
        ResizeCleared(lm.SglChListModeTrace, 2);
        PlotBuffer(ListModeTracesGraph->Plots(1), lm.SglChListModeTrace, u);
    }

    // The sixteen channel plots, whatever their boxes show.
    for (int k = 0; k < 16; ++k) {
        std::vector<int32_t>& buffer = lm.ListModeTraceCh[k];
        if (lengths[k] > 0) {
            if (!ReadTrace(fileName, length, event.location, event.channel))
                return;
            ConvertSamples(lm.ListModeTraceRaw, buffer);
            PlotBuffer(channelGraphs->PlotOf(k), buffer, u);
            SetTraceRange(channelGraphs->graphs[k / 4], length, u);
        } else {
            ResizeCleared(buffer, 2);
            PlotBuffer(channelGraphs->PlotOf(k), buffer, u);
        }
    }

    // Energies grid.
    for (int k = 0; k < 16; ++k) {
        const bool own = k == channel;
        ListModeEventsEnergyGrid->SetTextMatrix(k + 1, 1, own ? qc::Digits(event.energy) : QStringLiteral("0"));
        ListModeEventsEnergyGrid->SetTextMatrix(k + 1, 2, own ? qc::CStrNum(event.TimeStamp()) : QStringLiteral("0"));
    }

    if (lm.ComputeFilterResponsesFlag == 1)
        ShowFilterResponses(fileName, event.channel, length, event.location);
}

bool ReadListModeTracesForm::ReadTrace(const QString& fileName, int16_t length, uint32_t location, int channel)
{
    ListModeViewState& lm = LM();
    ResizeCleared(lm.ListModeTraceRaw, static_cast<size_t>(length));
    const std::string file = fileName.toStdString();
    if (qd::Quilo16ReadListModeTrace(file.c_str(), reinterpret_cast<uint16_t*>(lm.ListModeTraceRaw.data()), length,
                                     location) < 0) {
        ShowEventFailure("Quilo16ReadListModeTrace ", channel);
        return false;
    }
    return true;
}

bool ReadListModeTracesForm::ShowFilterResponses(const QString& fileName, int channel, int16_t length,
                                                 uint32_t location)
{
    ListModeViewState& lm = LM();
    const double u = G().FastFilterTimeUnit[0];
    EventChanNumberText->SetText(qc::Digits(channel));

    const auto size = static_cast<size_t>(length);
    ResizeCleared(lm.FilterRcdTrace, size);
    ResizeCleared(lm.FastFilterResponse, size);
    ResizeCleared(lm.CFDResponse, size);
    ResizeCleared(lm.SlowFilterResponse, size);
    if (length > 0) {
        const std::string file = fileName.toStdString();
        auto* recorded = reinterpret_cast<uint16_t*>(lm.FilterRcdTrace.data());
        const auto ch = static_cast<int16_t>(channel);
        if (qd::Quilo16ComputeFastFiltersOffline(file.c_str(), Module0, ch, location, length, recorded,
                                                 lm.FastFilterResponse.data(), lm.CFDResponse.data()) < 0) {
            ShowEventFailure("Quilo16ComputeFastFiltersOffline ", channel);
            return false;
        }
        if (qd::Quilo16ComputeSlowFiltersOffline(file.c_str(), Module0, ch, location, length, recorded,
                                                 lm.SlowFilterResponse.data()) < 0) {
            ShowEventFailure("Quilo16ComputeSlowFiltersOffline ", channel);
            return false;
        }
    }

    PlotBuffer(LMTraceFastFilterGraph->Plots(1), lm.FilterRcdTrace, u);
    PlotBuffer(LMTraceFastFilterGraph->Plots(2), lm.FastFilterResponse, u);
    PlotBuffer(LMTraceFastFilterGraph->Plots(3), lm.CFDResponse, u);
    PlotBuffer(LMTraceSlowFilterGraph->Plots(1), lm.FilterRcdTrace, u);
    PlotBuffer(LMTraceSlowFilterGraph->Plots(2), lm.SlowFilterResponse, u);
    // An event without a trace leaves the ranges as they are.
    if (length > 0) {
        SetTraceRange(LMTraceFastFilterGraph, length, u);
        SetTraceRange(LMTraceSlowFilterGraph, length, u);
    }
    return true;
}
