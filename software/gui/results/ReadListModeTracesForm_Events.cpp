// The list-mode view's load of a file's event table and its display of one event.
#include "ReadListModeTracesForm.h"

#include "ListModeState.h"

#include "graphs/GraphTools.h"
#include "shell/FileNames.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/ShellServices.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <Graph.h>
#include <LargeBuffers.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TextBox.h>
#include <VbText.h>

#include <QLabel>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

namespace {

constexpr int16_t Module0 = 0;

// The buffers of one event's traces, sized by the trace length in the file.
template <class T> void ResizeCleared(std::vector<T>& buffer, size_t size)
{
    const qc::LargeAllocation large(size * sizeof(T));
    buffer.assign(size, T {});
}

// A trace buffer sized to the samples read, holding them as unsigned 16-bit values.
void ConvertSamples(const std::vector<int16_t>& raw, std::vector<int32_t>& buffer)
{
    ResizeCleared(buffer, raw.size());
    std::transform(raw.begin(), raw.end(), buffer.begin(), UnsignedSample);
}

// Plots a buffer on a plot from X = 0 in steps of u.
template <class T> void PlotBuffer(qc::GraphPlot& plot, const std::vector<T>& buffer, double u)
{
    const qc::LargeAllocation large(buffer.size() * sizeof(double));
    const std::vector<double> y(buffer.begin(), buffer.end());
    plot.PlotY(y, 0, u);
}

// The X range of a trace of length samples: 0 .. (length - 1) x u.
void SetTraceRange(qc::Graph* graph, int16_t length, double u)
{
    graph->Axes(1).SetMinMax(0, static_cast<double>(length - 1) * u);
}

// The event counts a load asks the library for: a copy of ModuleEventCounts whose entries of the
// system's modules start at 0, written into ModuleEventCounts only once module 0's table is read
// too, so the count shown and the table always belong to one file.
class ModuleCountsScope
{
public:
    explicit ModuleCountsScope(int16_t modules)
    {
        std::copy(G().ModuleEventCounts.begin(), G().ModuleEventCounts.end(), counts_.begin());
        std::fill_n(counts_.begin(), std::clamp<int>(modules, 0, MaxModules), 0);
    }
    uint32_t* Data() { return reinterpret_cast<uint32_t*>(counts_.data()); }
    int32_t Module0() const { return counts_[0]; }
    void Commit() const { std::copy(counts_.begin(), counts_.end(), G().ModuleEventCounts.begin()); }

private:
    std::array<int32_t, MaxModules> counts_ {};
};

// While a load runs (the window takes no input meanwhile): the view's status line and the main
// window's operation status bar say which file is being read.
class LoadingStatus
{
public:
    LoadingStatus(QLabel* line, const QString& file) : line_(line)
    {
        const QString text = QStringLiteral("Reading the events of module 0 from ") + file + QStringLiteral(" ...");
        line_->setText(text);
        line_->repaint();
        if (qc::StatusPanel* panel = OperationStatusPanel()) {
            panel->SetText(text);
            panel->repaint();
        }
    }
    ~LoadingStatus()
    {
        if (qc::StatusPanel* panel = OperationStatusPanel())
            panel->SetText(QStringLiteral(" "));
    }
    LoadingStatus(const LoadingStatus&) = delete;
    LoadingStatus& operator=(const LoadingStatus&) = delete;

private:
    QLabel* line_;
};

// "<function> in module #  0  channel #  <ch> returned unsuccessfully. Please check the log file"
void ShowEventFailure(const char* function, int channel)
{
    qc::ErrorBox(QString::fromLatin1(function) + QStringLiteral(" in module # ") + qc::StrNum(Module0) +
                 QStringLiteral("  channel # ") + qc::StrNum(channel) + ReturnedUnsuccessfullyCheckLog);
}

} // namespace

// ---- Loading

void ReadListModeTracesForm::LoadListModeFile(const QString& fileName)
{
    Quilo16_Globals& g = G();
    ListModeViewState& lm = LM();
    const std::string file = FileNameBytes(fileName);
    // Taken before the file is read: a file written while it is read is then found changed.
    const ListModeFileStamp stamp = ListModeFileStamp::Of(file);

    // The table holds this file as it is now (Enter, then leaving the box; a second click): it is
    // not scanned again.
    if (stamp.exists && stamp == lm.TableFile && lm.HoldsTableFor(g.ModuleEventCounts[0])) {
        ShowLoadedStatus();
        return;
    }

    ModuleCountsScope counts(g.NumModules);
    const LoadingStatus loading(ListModeStatusText, fileName);
    if (qd::Quilo16GetModuleEvents(file.c_str(), counts.Data()) < 0) {
        LoadFailed(stamp, QStringLiteral("Quilo16GetModuleEvents failed. Please check the log file"));
        return;
    }

    const int32_t n = counts.Module0();
    // The library writes 68 words for every event it counted: a count the table cannot index is
    // refused before anything changes.
    if (n < 0 || n > MaxListModeTableEvents) {
        LoadFailed(stamp,
                   QStringLiteral("(LoadListModeFile) the event table of") + qc::StrNum(n) +
                       QStringLiteral(" events of module 0 cannot be held"));
        return;
    }
    // From here the old table is gone (the new one need not fit in memory beside it): a failure
    // leaves nothing loaded, never a count without its table.
    lm.ForgetTable();
    if (!lm.SizeEventTable(n)) {
        ShowNothingLoaded();
        LoadFailed(stamp,
                   QStringLiteral("(LoadListModeFile) the event table of") + qc::StrNum(n) +
                       QStringLiteral(" events of module 0 cannot be held"));
        return;
    }
    if (qd::Quilo16GetEventsInfo(file.c_str(), reinterpret_cast<uint32_t*>(lm.ListModeEventsInfo.data()), Module0) <
        0) {
        lm.ForgetTable();
        ShowNothingLoaded();
        LoadFailed(stamp, QStringLiteral("Quilo16GetEventsInfo failed. Please check the log file"));
        return;
    }

    counts.Commit();
    lm.TableFile = stamp;
    lm.TableFileEvents = n;
    lastFailure_.reset();
    TotalNumEventsText->SetText(qc::StrNum(n));
    ListModeEventNumberEdit->SetRangeKeepValue(ListModeEventNumberEdit->Minimum(), n > 0 ? n - 1 : 0);
    ShowLoadedStatus();
}

void ReadListModeTracesForm::LoadFailed(const ListModeFileStamp& stamp, const QString& message)
{
    lastFailure_ = stamp;
    ShowStatus(QString());
    qc::ErrorBox(message);
}

void ReadListModeTracesForm::ShowNothingLoaded()
{
    Quilo16_Globals& g = G();
    const int modules = std::clamp<int>(g.NumModules, 0, MaxModules);
    for (int m = 0; m < modules; ++m)
        g.ModuleEventCounts[m] = 0;
    TotalNumEventsText->SetText(QString());
    ListModeEventNumberEdit->SetRangeKeepValue(ListModeEventNumberEdit->Minimum(), 0);
}

// ---- One event

double ReadListModeTracesForm::SampleStep(const ListModeEvent& event, QString& xCaption) const
{
    xCaption = TimeAxisCaption();
    const double u = G().FastFilterTimeUnit[0];
    if (std::isfinite(u) && u > 0)
        return u;
    // Module 0's parameters not read yet: the interval the module recorded the trace with.
    if (event.sampleIntervalPs > 0)
        return event.sampleIntervalPs * 1e-6;
    xCaption = QStringLiteral("Sample number");
    return 1;
}

void ReadListModeTracesForm::ShowListModeEvent(int32_t eventNumber)
{
    // Without the memory for its traces the event is not shown at all.
    if (!qc::WithMemory(QStringLiteral("show the traces of event ") + qc::Digits(eventNumber),
                        [&] { ShowListModeEventInMemory(eventNumber); }))
        ClearEvent();
}

void ReadListModeTracesForm::ShowListModeEventInMemory(int32_t eventNumber)
{
    Quilo16_Globals& g = G();
    ListModeViewState& lm = LM();
    const int32_t count = g.ModuleEventCounts[0];
    ListModeEvent event;
    if (eventNumber >= count || !lm.HoldsTableFor(count) ||
        !ReadListModeEvent(lm.ListModeEventsInfo, eventNumber, event))
        return;

    // Traces come from the file the table was read from, as it was then.
    const QString fileName = FileNameText(lm.TableFile.path);
    if (ListModeFileStamp::Of(lm.TableFile.path) != lm.TableFile) {
        ShowStatus(QStringLiteral("The list mode data file ") + fileName +
                   QStringLiteral(" has changed since its events were read: please press \"Read from file\""));
        return;
    }
    const int channel = event.ValidChannel();
    if (channel < 0 || event.traceLength < 0) {
        ClearEvent();
        ShowStatus(
            QStringLiteral("Event ") + qc::Digits(eventNumber) + QStringLiteral(" is not shown: its record has ") +
            (channel < 0 ? QStringLiteral("channel ") + qc::Digits(event.channel) + QStringLiteral(", outside 0 to 15")
                         : QStringLiteral("a trace length of ") + qc::Digits(event.traceLength)));
        return;
    }

    QString xCaption;
    const double u = SampleStep(event, xCaption);
    SetTimeCaption(xCaption);
    const int16_t length = event.SamplesToRead();
    std::array<int16_t, 16> lengths {};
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

    if (lm.ComputeFilterResponsesFlag == 1 && !ShowFilterResponses(fileName, event.channel, length, event.location, u))
        return;

    // What the operator should know about what is drawn.
    QString note;
    if (event.traceLength > MaxListModeTraceLength)
        note = QStringLiteral("Event ") + qc::Digits(eventNumber) + QStringLiteral(": its trace of ") +
            qc::Digits(event.traceLength) + QStringLiteral(" samples is shown up to sample 32767");
    if (ListModeDataFile->Text() != fileName) {
        if (!note.isEmpty())
            note += QStringLiteral(". ");
        note += QStringLiteral("The events shown are those of ") + fileName +
            QStringLiteral(": to show the file named in the box, please press \"Read from file\"");
    }
    if (note.isEmpty())
        ShowLoadedStatus();
    else
        ShowStatus(note);
}

void ReadListModeTracesForm::ClearEvent()
{
    ListModeTracesGraph->Plots(1).ClearData();
    for (int k = 0; k < 16; ++k)
        channelGraphs->PlotOf(k).ClearData();
    for (int k = 0; k < 16; ++k) {
        ListModeEventsEnergyGrid->SetTextMatrix(k + 1, 1, QString());
        ListModeEventsEnergyGrid->SetTextMatrix(k + 1, 2, QString());
    }
}

bool ReadListModeTracesForm::ReadTrace(const QString& fileName, int16_t length, uint32_t location, int channel)
{
    ListModeViewState& lm = LM();
    ResizeCleared(lm.ListModeTraceRaw, static_cast<size_t>(length));
    const std::string file = FileNameBytes(fileName);
    if (qd::Quilo16ReadListModeTrace(file.c_str(), reinterpret_cast<uint16_t*>(lm.ListModeTraceRaw.data()), length,
                                     location) < 0) {
        ShowEventFailure("Quilo16ReadListModeTrace ", channel);
        return false;
    }
    return true;
}

bool ReadListModeTracesForm::ShowFilterResponses(const QString& fileName, int channel, int16_t length,
                                                 uint32_t location, double u)
{
    ListModeViewState& lm = LM();
    EventChanNumberText->SetText(qc::Digits(channel));

    const auto size = static_cast<size_t>(length);
    ResizeCleared(lm.FilterRcdTrace, size);
    ResizeCleared(lm.FastFilterResponse, size);
    ResizeCleared(lm.CFDResponse, size);
    ResizeCleared(lm.SlowFilterResponse, size);
    if (length > 0) {
        const std::string file = FileNameBytes(fileName);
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
