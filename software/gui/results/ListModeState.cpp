#include "ListModeState.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t HugePage = std::size_t(2) << 20;
std::size_t WholePages(std::size_t bytes) { return (bytes + HugePage - 1) / HugePage * HugePage; }

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif

// Fresh memory of a large table is handed out by the system in parallel stretches before the
// library writes it: the system clears every page it hands out, and on a virtual machine the host
// may have to back it first, which one thread does far slower than several. The stretch's words
// are not changed (nothing is written into them yet); a system without the advice faults the pages
// in as the library writes them.
void Populate(char* from, std::size_t bytes)
{
    constexpr std::size_t Parallel = std::size_t(64) << 20;
    if (bytes < Parallel) {
        ::madvise(from, bytes, MADV_POPULATE_WRITE);
        return;
    }
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4);
    const std::size_t stretch = WholePages(bytes / threads);
    std::vector<std::thread> workers;
    for (std::size_t at = 0; at < bytes; at += stretch)
        workers.emplace_back([=] { ::madvise(from + at, std::min(stretch, bytes - at), MADV_POPULATE_WRITE); });
    for (std::thread& t : workers)
        t.join();
}

} // namespace

void EventTable::Resize(std::size_t n)
{
    const std::size_t bytes = WholePages(n * sizeof(int32_t));
    if (bytes > mappedBytes_) {
        // A larger mapping keeps the pages of the old one (moved, not copied).
        void* p = words_ ? ::mremap(words_, mappedBytes_, bytes, MREMAP_MAYMOVE)
                         : ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED) {
            Release();
            throw std::bad_alloc();
        }
        ::madvise(p, bytes, MADV_HUGEPAGE);
        words_ = static_cast<int32_t*>(p);
        mappedBytes_ = bytes;
    }
    char* start = reinterpret_cast<char*>(words_);
    if (bytes < residentBytes_) // a smaller table gives back the pages it does not use
        ::madvise(start + bytes, residentBytes_ - bytes, MADV_DONTNEED);
    else if (bytes > residentBytes_)
        Populate(start + residentBytes_, bytes - residentBytes_);
    residentBytes_ = bytes;
    size_ = n;
}

void EventTable::Release()
{
    if (words_)
        ::munmap(words_, mappedBytes_);
    words_ = nullptr;
    size_ = mappedBytes_ = residentBytes_ = 0;
}

void EventTable::assign(std::size_t n, int32_t word)
{
    Resize(n);
    std::fill(begin(), end(), word);
}

void EventTable::push_back(int32_t word)
{
    const std::size_t n = size_;
    if ((n + 1) * sizeof(int32_t) > mappedBytes_) {
        Resize(n + 1);
    } else {
        size_ = n + 1;
        residentBytes_ = std::max(residentBytes_, WholePages(size_ * sizeof(int32_t)));
    }
    words_[n] = word;
}

ListModeFileStamp ListModeFileStamp::Of(const std::string& path)
{
    ListModeFileStamp stamp;
    stamp.path = path;
    struct stat st
    { };
    if (!path.empty() && ::stat(path.c_str(), &st) == 0) {
        stamp.exists = true;
        stamp.size = static_cast<int64_t>(st.st_size);
        stamp.modifiedNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    }
    return stamp;
}

void ListModeViewState::Reset()
{
    ForgetTable();
    ListModeEventsInfo.Release();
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
    ListModeEventsInfo.Clear();
    if (events < 0 || events > MaxListModeTableEvents)
        return false;
    try {
        ListModeEventsInfo.Resize(static_cast<std::size_t>(events) * ListModeRecordWords + 1);
    } catch (const std::bad_alloc&) {
        return false;
    }
    ListModeEventsInfo.back() = 0;
    return true;
}

void ListModeViewState::ForgetTable()
{
    ListModeEventsInfo.Clear();
    TableFile = {};
    TableFileEvents = 0;
}

bool ListModeViewState::HoldsTableFor(int32_t count) const
{
    return !TableFile.path.empty() && count == TableFileEvents && TableEvents() >= count;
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

bool ReadListModeEvent(const EventTable& table, int64_t n, ListModeEvent& event)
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
    event.sampleIntervalPs = r[15];
    return true;
}
