#include "ListModeState.h"

#include <cstddef>
#include <new>

void ListModeViewState::Reset()
{
    ListModeEventsInfo.clear();
    ListModeTraceRaw.clear();
    SglChListModeTrace.clear();
    for (auto& buffer : ListModeTraceCh)
        buffer.clear();
    FilterRcdTrace.clear();
    FastFilterResponse.clear();
    CFDResponse.clear();
    SlowFilterResponse.clear();
    ComputeFilterResponsesFlag = 0;
}

int64_t ListModeViewState::TableEvents() const
{
    return static_cast<int64_t>(ListModeEventsInfo.size()) / ListModeRecordWords;
}

bool ListModeViewState::SizeEventTable(int32_t events)
{
    ListModeEventsInfo.clear();
    if (events >= 0 && events <= MaxListModeTableEvents) {
        const std::size_t words = static_cast<std::size_t>(events) * ListModeRecordWords + 1;
        // A larger table does not have to fit in memory beside the old one.
        if (ListModeEventsInfo.capacity() < words)
            ListModeEventsInfo.shrink_to_fit();
        try {
            ListModeEventsInfo.assign(words, 0);
            return true;
        } catch (const std::bad_alloc&) {
        }
    }
    ListModeEventsInfo.clear();
    ListModeEventsInfo.shrink_to_fit();
    return false;
}

ListModeViewState& LM()
{
    static ListModeViewState state;
    return state;
}

double ListModeEvent::TimeStamp() const
{
    return static_cast<double>(timeHigh) * 4294967296.0 + static_cast<double>(timeLow);
}

int ListModeEvent::ValidChannel() const { return channel >= 0 && channel < 16 ? channel : -1; }

int16_t ListModeEvent::SamplesToRead() const
{
    if (traceLength <= 0)
        return 0;
    return static_cast<int16_t>(traceLength > MaxListModeTraceLength ? MaxListModeTraceLength : traceLength);
}

bool ReadListModeEvent(const std::vector<int32_t>& table, int64_t n, ListModeEvent& event)
{
    if (n < 0 || n >= static_cast<int64_t>(table.size()) / ListModeRecordWords)
        return false;
    const int32_t* r = table.data() + n * ListModeRecordWords;
    event.channel = static_cast<int16_t>(r[1]);
    event.timeLow = static_cast<uint32_t>(r[7]);
    event.timeHigh = r[8];
    event.energy = r[9];
    event.traceLength = r[10];
    event.location = static_cast<uint32_t>(r[11]);
    return true;
}
