// The list-mode view's program-wide buffers and the event records of its event table.
//
// The event table holds the 68-word records of module 0's events of the loaded list-mode file
// (event e at words 68e .. 68e + 67) and one spare word; the file itself stays on disk, and the
// traces and filter responses of one event at a time are read from it. The buffers survive the
// closing of the view.
#pragma once
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

// The words of the event table, in one memory mapping (huge pages where the system gives them).
// Sizing the table leaves its words as the memory holds them: the library writes all 68 words of
// every event it counted, so a clearing pass over gigabytes would only be overwritten. The memory
// of one table is used again by the next (a growing table keeps the pages it has, a shrinking one
// gives back the rest), so a second load costs no fresh memory, which the system must clear first.
class EventTable
{
public:
    using value_type = int32_t;
    using iterator = int32_t*;
    using const_iterator = const int32_t*;

    EventTable() = default;
    ~EventTable() { Release(); }
    EventTable(const EventTable&) = delete;
    EventTable& operator=(const EventTable&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    int32_t* data() { return words_; }
    const int32_t* data() const { return words_; }
    int32_t& operator[](std::size_t i) { return words_[i]; }
    const int32_t& operator[](std::size_t i) const { return words_[i]; }
    int32_t* begin() { return words_; }
    int32_t* end() { return words_ + size_; }
    const int32_t* begin() const { return words_; }
    const int32_t* end() const { return words_ + size_; }
    int32_t& back() { return words_[size_ - 1]; }
    const int32_t& back() const { return words_[size_ - 1]; }

    // n words of unspecified content; std::bad_alloc (and an empty table) without the memory.
    void Resize(std::size_t n);
    // No words; the memory stays for the next table.
    void Clear() { size_ = 0; }
    // No words and no memory.
    void Release();

    // Words given one by one (tests build tables so).
    void assign(std::size_t n, int32_t word);
    template <class It>
    requires(!std::is_integral_v<It>) void assign(It first, It last)
    {
        Resize(static_cast<std::size_t>(last - first));
        std::size_t i = 0;
        for (It it = first; it != last; ++it)
            words_[i++] = static_cast<int32_t>(*it);
    }
    void push_back(int32_t word);

    operator std::vector<int32_t>() const { return std::vector<int32_t>(begin(), end()); }
    friend bool operator==(const EventTable& a, const std::vector<int32_t>& b)
    {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    int32_t* words_ = nullptr;
    std::size_t size_ = 0;
    std::size_t mappedBytes_ = 0; // whole huge pages
    std::size_t residentBytes_ = 0; // the part whose pages may be held
};

// What a list-mode data file was at a moment: its path, and whether it existed with which size
// and modification time. Two stamps of one path differ when the file was written in between.
struct ListModeFileStamp
{
    std::string path;
    bool exists = false;
    int64_t size = 0;
    int64_t modifiedNs = 0;

    static ListModeFileStamp Of(const std::string& path);
    bool operator==(const ListModeFileStamp&) const = default;
};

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

    EventTable ListModeEventsInfo; // 68 x N + 1 words after a load of N events
    std::vector<int16_t> ListModeTraceRaw;
    std::vector<int32_t> SglChListModeTrace;
    std::array<std::vector<int32_t>, 16> ListModeTraceCh; // ListModeTraceCh0 .. ListModeTraceCh15
    std::vector<int16_t> FilterRcdTrace;
    std::vector<double> FastFilterResponse;
    std::vector<double> CFDResponse;
    std::vector<double> SlowFilterResponse;
    int16_t ComputeFilterResponsesFlag = 0;

    // The file the table was read from, as it was then, and the count of module 0's events it
    // was read for (no path: no file read). Every trace and filter response of an event of the
    // table is read from this file.
    ListModeFileStamp TableFile;
    int32_t TableFileEvents = 0;

    // Number of whole records the table holds.
    int64_t TableEvents() const;
    // Sizes the event table to 68 x events + 1 words for the library to fill, in the memory of the
    // old table (the spare last word is 0). A count below 0 or beyond MaxListModeTableEvents, or
    // one there is no memory for, leaves the table empty: false.
    bool SizeEventTable(int32_t events);
    // No table and no file: nothing to show (the table's memory is kept for the next load).
    void ForgetTable();
    // True when the table holds the events of module 0 of TableFile for the count given (module
    // 0's count now; the end of a run clears it, and with it what can be shown).
    bool HoldsTableFor(int32_t count) const;
};

// The one state object of the list-mode view.
ListModeViewState& LM();

// The words of an event record that the view uses.
struct ListModeEvent
{
    int16_t channel = 0; // word 1
    uint32_t timeLow = 0; // word 7
    int32_t timeHigh = 0; // word 8
    int32_t energy = 0; // word 9
    int32_t traceLength = 0; // word 10
    uint32_t location = 0; // word 11
    int32_t sampleIntervalPs = 0; // word 15: the interval the module sampled the trace with

    // high x 2^32 + the low word read as unsigned.
    double TimeStamp() const;
    // The channel when it is 0..15, else -1 (no plot and no grid row belongs to it).
    int ValidChannel() const;
    // The number of samples to read: the trace length within 0 .. 32767 (a length of 0 or less
    // is no trace; a longer one is read up to the library's largest count).
    int16_t SamplesToRead() const;
};

// Record n of the table; false (and the event untouched) when the table does not hold it whole.
bool ReadListModeEvent(const EventTable& table, int64_t n, ListModeEvent& event);

// A 16-bit sample as the trace graphs show it: s + 65536 for a negative s, else s.
inline int32_t UnsignedSample(int16_t s) { return s < 0 ? int32_t(s) + 65536 : int32_t(s); }
