// The list-mode view's program-wide buffers and the event records of its event table.
//
// The event table holds the 68-word records of module 0's events of the loaded list-mode file
// (event e at words 68e .. 68e + 67) and one spare word; the file itself stays on disk, and the
// traces and filter responses of one event at a time are read from it. The buffers survive the
// closing of the view.
#pragma once
#include <array>
#include <cstdint>
#include <vector>

inline constexpr int ListModeRecordWords = 68;
// 68 x N must stay within a signed 32-bit word count.
inline constexpr int32_t MaxListModeTableEvents = 31580641;
// The library's trace length is a signed 16-bit count.
inline constexpr int32_t MaxListModeTraceLength = 32767;

struct ListModeViewState
{
    ListModeViewState() { Reset(); }
    // Back to the state at program start (tests call it between cases).
    void Reset();

    std::vector<int32_t> ListModeEventsInfo; // 68 x N + 1 words after a load of N events
    std::vector<int16_t> ListModeTraceRaw;
    std::vector<int32_t> SglChListModeTrace;
    std::array<std::vector<int32_t>, 16> ListModeTraceCh; // ListModeTraceCh0 .. ListModeTraceCh15
    std::vector<int16_t> FilterRcdTrace;
    std::vector<double> FastFilterResponse;
    std::vector<double> CFDResponse;
    std::vector<double> SlowFilterResponse;
    int16_t ComputeFilterResponsesFlag = 0;

    // Number of whole records the table holds.
    int64_t TableEvents() const;
    // Sizes the event table to 68 x events + 1 words, all 0. A count below 0 or beyond
    // MaxListModeTableEvents, or one there is no memory for, leaves the table empty: false.
    bool SizeEventTable(int32_t events);
};

// The one state object of the list-mode view.
ListModeViewState& LM();

// The words of an event record that the view uses.
struct ListModeEvent
{
    int16_t channel = 0;     // word 1
    uint32_t timeLow = 0;    // word 7
    int32_t timeHigh = 0;    // word 8
    int32_t energy = 0;      // word 9
    int32_t traceLength = 0; // word 10
    uint32_t location = 0;   // word 11

    // high x 2^32 + the low word read as unsigned.
    double TimeStamp() const;
    // The channel when it is 0..15, else -1 (no plot and no grid row belongs to it).
    int ValidChannel() const;
    // The number of samples to read: the trace length within 0 .. 32767 (a length of 0 or less
    // is no trace; a longer one is read up to the library's largest count).
    int16_t SamplesToRead() const;
};

// Record n of the table; false (and the event untouched) when the table does not hold it whole.
bool ReadListModeEvent(const std::vector<int32_t>& table, int64_t n, ListModeEvent& event);

// A 16-bit sample as the trace graphs show it: s + 65536 for a negative s, else s.
inline int32_t UnsignedSample(int16_t s) { return s < 0 ? int32_t(s) + 65536 : int32_t(s); }
