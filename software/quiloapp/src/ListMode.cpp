// List-mode data files: record coding, scanning, the index cache, event information, traces.
#include "ListMode.h"

#include "Crate.h"
#include "Firmware.h"
#include "Parallel.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <cstring>
#include <list>
#include <optional>

namespace quilo::lm {

// With this, memcpy of native words reads and writes the little-endian fields directly.
static_assert(std::endian::native == std::endian::little, "the file formats are little-endian");

namespace {

uint32_t Load32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Check word of a header: a multiplicative hash of words 0..6.
uint32_t CheckWord(const uint32_t* w)
{
    // Covers words 0 through kHeaderWords-2, so a change to the marker or to any field usually
    // makes DecodeHeader fail. The shift after each multiply folds high bits down into the low
    // ones.
    uint32_t h = 0x811C9DC5u;
    for (uint32_t i = 0; i + 1 < kHeaderWords; ++i) {
        h = (h ^ w[i]) * 0x01000193u;
        h ^= h >> 15;
    }
    return h;
}

} // namespace

// Microseconds per sample: 2^fastRange divided by the ADC rate in MSPS, with a rate of 0 taken as
// 100. fastRange 2 at 250 MSPS gives 4 / 250 = 0.016 us.
double Record::SampleIntervalUs() const { return std::ldexp(1.0, fastRange) / (adcMsps ? adcMsps : 100); }

// Word 1 packs the channel in bits 0..3, the module in 4..8, fastRange in 9..11, adcBits minus 8
// in 12..15 and traceLength in 16..31. The timestamp keeps 48 bits across words 2 and 3. Fields
// are masked to their widths, so a module of 33 is stored as 1. The check word is computed last,
// over the words already set.
void EncodeHeader(const Record& r, uint32_t w[kHeaderWords])
{
    w[0] = kRecordMarker;
    w[1] = (r.channel & 0xFu) | (uint32_t(r.module & 0x1Fu) << 4) | (uint32_t(r.fastRange & 0x7u) << 9) |
        (uint32_t((r.adcBits - 8u) & 0xFu) << 12) | (uint32_t(r.traceLength) << 16);
    w[2] = uint32_t(r.timestamp & 0xFFFFFFFFu);
    w[3] = uint32_t((r.timestamp >> 32) & 0xFFFFu) | (uint32_t(r.cfdFraction) << 16);
    w[4] = r.energy | (uint32_t(r.flags) << 16);
    w[5] = r.eventNumber;
    w[6] = r.adcMsps | (uint32_t(r.preTrigger) << 16);
    w[7] = CheckWord(w);
}

// On a wrong marker or check word this returns false and leaves *r untouched; p must hold
// kHeaderBytes bytes. Four bits plus 8 give adcBits in 8..23.
bool DecodeHeader(const uint8_t* p, Record* r)
{
    uint32_t w[kHeaderWords];
    std::memcpy(w, p, kHeaderBytes);
    if (w[0] != kRecordMarker || w[7] != CheckWord(w))
        return false;
    r->channel = uint8_t(w[1] & 0xFu);
    r->module = uint8_t((w[1] >> 4) & 0x1Fu);
    r->fastRange = uint8_t((w[1] >> 9) & 0x7u);
    r->adcBits = uint8_t(((w[1] >> 12) & 0xFu) + 8u);
    r->traceLength = uint16_t(w[1] >> 16);
    r->timestamp = uint64_t(w[2]) | (uint64_t(w[3] & 0xFFFFu) << 32);
    r->cfdFraction = uint16_t(w[3] >> 16);
    r->energy = uint16_t(w[4] & 0xFFFFu);
    r->flags = uint16_t(w[4] >> 16);
    r->eventNumber = w[5];
    r->adcMsps = uint16_t(w[6] & 0xFFFFu);
    r->preTrigger = uint16_t(w[6] >> 16);
    return true;
}

// Grows words by the record's size and writes the header and then the trace in place, so the
// buffer holds consecutive records.
void AppendRecord(std::vector<uint32_t>& words, const Record& r, std::span<const uint16_t> trace)
{
    const size_t at = words.size();
    words.resize(at + r.Words());
    EncodeHeader(r, words.data() + at);
    PackTrace(trace, r.traceLength, words.data() + at + kHeaderWords);
}

// Writes (traceLength + 1) / 2 words, two samples per word, the earlier sample in the low half.
// With traceLength 5 and 3 samples given, this writes trace[0] | trace[1] << 16, then trace[2],
// then 0.
void PackTrace(std::span<const uint16_t> trace, uint16_t traceLength, uint32_t* out)
{
    // Samples beyond the given ones are 0.
    const size_t given = std::min<size_t>(trace.size(), traceLength);
    size_t i = 0;
    for (; i + 1 < given; i += 2)
        *out++ = uint32_t(trace[i]) | (uint32_t(trace[i + 1]) << 16);
    // This loop also finishes an odd given count, giving the last given sample a zero high half.
    for (; i < traceLength; i += 2)
        *out++ = i < given ? trace[i] : 0u;
}

// The magic, then the version and the header size as four little-endian bytes each.
std::string FileHeader()
{
    std::string s(kFileMagic, sizeof kFileMagic);
    for (uint32_t v : {kFileVersion, kFileHeaderBytes})
        for (int i = 0; i < 4; ++i)
            s += char((v >> (8 * i)) & 0xFFu);
    return s;
}

// Needs at least kFileHeaderBytes bytes; the version and header size are read at offsets 8 and 12.
bool CheckFileHeader(std::span<const uint8_t> b, std::string* why)
{
    if (b.size() < kFileHeaderBytes) {
        *why = "the file is too short for a list-mode data file (" + std::to_string(b.size()) + " bytes)";
        return false;
    }
    if (std::memcmp(b.data(), kFileMagic, sizeof kFileMagic) != 0) {
        *why = "the file is not a Quilo-16 list-mode data file";
        return false;
    }
    const uint32_t version = Load32(b.data() + 8), header = Load32(b.data() + 12);
    if (version != kFileVersion || header != kFileHeaderBytes) {
        *why = "the list-mode data file has an unknown format (version " + std::to_string(version) + ")";
        return false;
    }
    return true;
}

// Copies out.size() samples straight from the packed words; on a little-endian host the
// low-half-first packing puts them in order. The payload must hold at least that many samples.
void CopyTrace(const uint8_t* payload, std::span<uint16_t> out)
{
    if (!out.empty())
        std::memcpy(out.data(), payload, out.size() * 2);
}

// Empty when nothing was skipped and nothing truncated; when both happened, the parts are joined
// with "; ".
std::string Damage::Text() const
{
    std::string s;
    if (skippedBytes)
        s = std::to_string(skippedBytes) + " bytes of damaged records skipped (the first at offset " +
            std::to_string(firstSkipAt) + ")";
    if (truncated)
        s += (s.empty() ? "" : "; ") + std::string("the file ends inside a record at offset ") +
            std::to_string(truncatedAt);
    return s;
}

// Finds the marker's first file byte with memchr and then checks the whole word; after a false hit
// it resumes one byte further on. Returns size when no marker remains. A position with fewer than
// 4 bytes left is returned as it is, for the caller to judge.
uint64_t FindMarker(std::span<const uint8_t> data, uint64_t from)
{
    const uint8_t first = uint8_t(kRecordMarker & 0xFFu);
    const uint64_t size = data.size();
    while (from < size) {
        const void* hit = std::memchr(data.data() + from, first, size - from);
        if (!hit)
            return size;
        const uint64_t at = uint64_t(static_cast<const uint8_t*>(hit) - data.data());
        if (size - at < 4 || Load32(data.data() + at) == kRecordMarker)
            return at;
        from = at + 1;
    }
    return size;
}

// ---- index ------------------------------------------------------------------------------------

std::span<const uint8_t> MemorySource::Read(uint64_t at, size_t n)
{
    // Clipped to n, to the window and to the bytes left; empty at or past the end.
    if (at >= bytes_.size())
        return {};
    return bytes_.subspan(size_t(at), std::min({n, window_, size_t(bytes_.size() - at)}));
}

// Resumes at scannedTo, or just past the file header on a first scan, so a call after the file
// grew scans only the new bytes.
void Extend(Source& file, Index& idx)
{
    const uint64_t size = file.Size();
    idx.damage.truncated = false; // a tail cut short before may be whole now
    idx.scannedTo = ScanSource(file, std::max<uint64_t>(idx.scannedTo, kFileHeaderBytes), size, idx.damage,
                               [&](const Record& r, uint64_t offset, const uint8_t*) {
                                   // Checkpoints hold the offsets of records 0, kCheckpointEvery,
                                   // 2 x kCheckpointEvery and so on, so checkpoints[k] is where
                                   // record k x kCheckpointEvery starts.
                                   if (idx.records % kCheckpointEvery == 0)
                                       idx.checkpoints.push_back(offset);
                                   ++idx.records;
                                   idx.lastRecordAt = offset;
                                   // File modules are numbered in the order they first appear.
                                   // Once kFileModules are taken, records of any other module are
                                   // only counted as foreign.
                                   int8_t& fm = idx.fileModule[r.module];
                                   if (fm < 0 && idx.modules < kFileModules)
                                       fm = int8_t(idx.modules++);
                                   if (fm < 0)
                                       ++idx.foreignModuleRecords;
                                   else
                                       ++idx.counts[fm];
                                   return true;
                               });
}

void Extend(std::span<const uint8_t> file, Index& idx)
{
    MemorySource src(file);
    Extend(src, idx);
}

bool FindRecord(Source& file, const Index& idx, uint64_t ordinal, Record* rec, uint64_t* offset,
                std::vector<uint16_t>* trace)
{
    // Fails for an ordinal past the indexed records. Scanning starts at the last checkpoint at or
    // before the ordinal and counts records from there: with one checkpoint every C records,
    // ordinal 2C+5 starts at checkpoints[2] and passes 5 records.
    if (ordinal >= idx.records)
        return false;
    const uint64_t k = ordinal / kCheckpointEvery;
    uint64_t n = k * kCheckpointEvery;
    bool found = false;
    Damage ignored;
    // Damage is ignored because it was counted when the index was built; the scan goes no further
    // than scannedTo and reads kSeekWindow at a time.
    ScanSource(
        file, idx.checkpoints[k], idx.scannedTo, ignored,
        [&](const Record& r, uint64_t at, const uint8_t* payload) {
            if (n++ < ordinal)
                return true;
            *rec = r;
            *offset = at;
            if (trace) {
                trace->resize(r.traceLength);
                CopyTrace(payload, *trace);
            }
            found = true;
            // Returning false ends the scan at the record found.
            return false;
        },
        kSeekWindow);
    return found;
}

bool FindRecord(std::span<const uint8_t> file, const Index& idx, uint64_t ordinal, Record* rec, uint64_t* offset)
{
    MemorySource src(file);
    return FindRecord(src, idx, ordinal, rec, offset);
}

namespace {

// A file's windows in a buffer of the thread's own.
class OwnWindows : public Source
{
public:
    // Holds a reference, so file must outlive this object.
    explicit OwnWindows(const FileSource& file) : file_(file) { }
    uint64_t Size() const override { return file_.Size(); }
    std::span<const uint8_t> Read(uint64_t at, size_t n) override
    {
        // One buffer per thread, so turns running at once never share the buffer that
        // FileSource::Read uses. A span returned here lasts until the same thread's next Read.
        thread_local std::vector<uint8_t> buffer;
        return file_.ReadInto(at, n, buffer, &failed_);
    }
    bool Failed() const { return failed_; }

private:
    const FileSource& file_;
    bool failed_ = false;
};

// Checkpoints a core takes at a time (about 1000 records).
constexpr uint64_t kCheckpointsATurn = 16;

} // namespace

bool ForEveryRecordInParallel(const FileSource& file, const Index& idx, uint64_t count, const OrdinalFn& fn)
{
    count = std::min(count, idx.records);
    // Records are split into turns of kCheckpointsATurn checkpoints each. Every turn begins on a
    // checkpoint, so turns scan independently of one another.
    const uint64_t perTurn = kCheckpointsATurn * kCheckpointEvery;
    std::atomic<bool> whole {true};
    // A count of 2.5 turns' worth of records gives 3 turns, the last covering half a turn.
    ForEachInParallel(int((count + perTurn - 1) / perTurn), [&](int turn) {
        const uint64_t first = uint64_t(turn) * perTurn, last = std::min(count, first + perTurn);
        // The stretch ends where the checkpoint after it begins (any damage before it included).
        const uint64_t next = (last + kCheckpointEvery - 1) / kCheckpointEvery;
        const uint64_t end = next < idx.checkpoints.size() ? idx.checkpoints[next] : idx.scannedTo;
        OwnWindows windows(file);
        uint64_t ordinal = first;
        Damage ignored; // counted when the index was made
        ScanSource(windows, idx.checkpoints[first / kCheckpointEvery], end, ignored,
                   [&](const Record& r, uint64_t offset, const uint8_t*) {
                       fn(r, ordinal, offset);
                       // Stops the scan once the turn's last ordinal has been delivered.
                       return ++ordinal < last;
                   });
        // A short stretch or a failed read marks the pass incomplete; true is returned only when
        // every turn delivered all its records.
        if (ordinal != last || windows.Failed())
            whole = false;
    });
    return whole;
}

// All kEventInfoWords words are zeroed first, so words past 18 read 0. An ordinal that does not
// fit below kNoLocation is given as kNoLocation, and the timestamp and offset are split low word
// first. 0.016 us per sample stores 16000 ps in word 15.
void FillEventInfo(const Record& r, int fileModule, uint64_t ordinal, uint64_t offset, uint32_t* out)
{
    std::fill(out, out + kEventInfoWords, 0u);
    out[0] = uint32_t(fileModule);
    out[1] = r.channel;
    out[2] = r.module;
    out[3] = r.flags;
    out[4] = r.eventNumber;
    out[5] = r.cfdFraction;
    out[6] = kHeaderWords;
    out[7] = uint32_t(r.timestamp & 0xFFFFFFFFu);
    out[8] = uint32_t(r.timestamp >> 32);
    out[9] = r.energy;
    out[10] = r.traceLength;
    out[11] = ordinal < kNoLocation ? uint32_t(ordinal) : kNoLocation;
    out[12] = uint32_t(offset & 0xFFFFFFFFu);
    out[13] = uint32_t(offset >> 32);
    out[14] = r.preTrigger;
    out[15] = uint32_t(std::lround(r.SampleIntervalUs() * 1e6)); // picoseconds
    out[16] = r.adcBits;
    out[17] = r.adcMsps;
    out[18] = r.fastRange;
}

// ---- files on disk ----------------------------------------------------------------------------

namespace {
// One buffer for every FileSource::Read in the process: a span it returns is overwritten by the
// next such Read on any file.
std::vector<uint8_t>& SharedBuffer()
{
    static std::vector<uint8_t> buffer;
    return buffer;
}
} // namespace

FileSource::~FileSource()
{
    if (fd_ >= 0)
        ::close(fd_);
}

// fd_ keeps the descriptor even when an empty file is refused, and the destructor closes it. The
// device, inode, size and the two times in nanoseconds are what the index cache compares.
bool FileSource::Open(const char* path, std::string* why)
{
    struct stat st
    { };
    fd_ = fw::OpenRegular(path, &st, why);
    if (fd_ < 0)
        return false;
    if (st.st_size == 0) {
        *why = std::string("\"") + path + "\" is empty";
        return false;
    }
    ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
    size_ = uint64_t(st.st_size);
    dev_ = uint64_t(st.st_dev);
    ino_ = uint64_t(st.st_ino);
    mtimeNs_ = int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    ctimeNs_ = int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    return true;
}

std::span<const uint8_t> FileSource::Read(uint64_t at, size_t n) { return ReadInto(at, n, SharedBuffer(), &failed_); }

// Clips the read to the file, grows buf to at least kScanWindow so later small reads reuse it, and
// loops over short preads. On an error or an early end it sets *failed and returns only the bytes
// read; the span lives in buf.
std::span<const uint8_t> FileSource::ReadInto(uint64_t at, size_t n, std::vector<uint8_t>& buf, bool* failed) const
{
    if (fd_ < 0 || at >= size_)
        return {};
    n = size_t(std::min<uint64_t>(n, size_ - at));
    if (buf.size() < n)
        buf.resize(std::max(n, kScanWindow));
    size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd_, buf.data() + done, n - done, off_t(at + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            *failed = true;
            break;
        }
        done += size_t(r);
    }
    return {buf.data(), done};
}

// ---- caches -----------------------------------------------------------------------------------

namespace {

// A file's cache entry: the file is known by device and inode, so every spelling of its path
// (".//", "./", relative, through a link) finds the same entry.
struct CachedIndex
{
    uint64_t dev = 0, ino = 0, size = 0;
    int64_t mtimeNs = 0;
    int64_t ctimeNs = 0; // the file's status change: unlike the modification time, never set back
    uint64_t headBytes = 0; // the file's first bytes (header and first records) ...
    uint64_t headSum = 0; // ... and their checksum
    Index index;
};

// Past this count the least recently used index is dropped.
constexpr size_t kIndexCacheSize = 8;
constexpr size_t kReportedCacheSize = 64;
constexpr size_t kHeadBytes = 64u << 10;

struct Caches
{
    std::list<CachedIndex> indexes; // most recently used first
    // Counts per file module, keyed by the path string as given (unlike the index cache), most
    // recent first and at most kReportedCacheSize entries.
    std::list<std::pair<std::string, std::array<uint32_t, kFileModules>>> reported;
};

Caches& TheCaches()
{
    static Caches c;
    return c;
}

// A checksum of bytes (not against malice: to see that a file's head was rewritten).
uint64_t Checksum(std::span<const uint8_t> bytes)
{
    // Reads eight bytes at a time, then the tail one byte at a time; the length is mixed in before
    // any bytes.
    uint64_t h = 0x9E3779B97F4A7C15ull ^ bytes.size();
    size_t i = 0;
    for (; i + 8 <= bytes.size(); i += 8) {
        uint64_t w;
        std::memcpy(&w, bytes.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    for (; i < bytes.size(); ++i)
        h = (h ^ bytes[i]) * 0x100000001B3ull;
    return h;
}

// The checksum of the first n bytes of the file; nullopt when they cannot be read.
std::optional<uint64_t> HeadSum(Source& file, uint64_t n)
{
    // A short read gives nullopt, which compares unequal to any stored sum, so an unreadable head
    // counts as a changed file.
    const std::span<const uint8_t> head = file.Read(0, size_t(n));
    if (head.size() != n)
        return std::nullopt;
    return Checksum(head);
}

// The last record the index knows is still there, unchanged in its place.
bool StillHolds(Source& file, const Index& idx)
{
    // An index with no records has nothing to check. Otherwise the header at lastRecordAt must
    // still decode, and its record must end within the scanned bytes.
    if (idx.records == 0)
        return true;
    const std::span<const uint8_t> head = file.Read(idx.lastRecordAt, kHeaderBytes);
    Record r;
    return head.size() == kHeaderBytes && DecodeHeader(head.data(), &r) &&
        idx.lastRecordAt + r.Bytes() <= idx.scannedTo;
}

} // namespace

// The cached index serves only the file it was made of: the same size, modification and status
// change time, or a file that has only grown (its last known record still in place), and in
// either case the same first bytes. A file rewritten in place under the same name gets a new index.
const Index& IndexOf(const std::string& path, FileSource& view, const char* function)
{
    auto& list = TheCaches().indexes;
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const CachedIndex& c) { return c.dev == view.Device() && c.ino == view.Inode(); });
    // A new entry goes in front, dropping the least recently used beyond kIndexCacheSize. A found
    // entry moves to the front instead, and it stays valid across the splice, so the test below
    // can tell the two cases apart.
    if (it == list.end()) {
        list.emplace_front();
        if (list.size() > kIndexCacheSize)
            list.pop_back();
    } else {
        list.splice(list.begin(), list, it);
    }
    CachedIndex& c = list.front();
    // Same file means an existing entry, a file not shrunk, and unchanged first headBytes bytes.
    const bool sameFile = it != list.end() && view.Size() >= c.size && HeadSum(view, c.headBytes) == c.headSum;
    // Nothing has changed, so the cached index is returned as it is.
    if (sameFile && view.Size() == c.size && view.MtimeNs() == c.mtimeNs && view.CtimeNs() == c.ctimeNs)
        return c.index;
    // A grown file keeps its index and is scanned from scannedTo onward; otherwise the entry is
    // reset and the file is scanned from its start.
    const bool grown = sameFile && view.Size() > c.size && StillHolds(view, c.index);
    if (!grown)
        c = CachedIndex {view.Device(), view.Inode(), 0, 0, 0, 0, 0, Index {}};
    const uint64_t skippedBefore = c.index.damage.skippedBytes;
    const uint64_t foreignBefore = c.index.foreignModuleRecords;
    Extend(view, c.index);
    c.size = view.Size();
    c.mtimeNs = view.MtimeNs();
    c.ctimeNs = view.CtimeNs();
    // A file grown from 10000 to 100000 bytes has its first 65536 bytes checked next time.
    c.headBytes = std::min<uint64_t>(c.size, kHeadBytes);
    c.headSum = HeadSum(view, c.headBytes).value_or(0);
    // Skipped bytes are logged only when this scan added some; a truncated tail is logged each
    // time a scan ends inside a record.
    if (c.index.damage.skippedBytes != skippedBefore || c.index.damage.truncated)
        Log(function, FormatArg(path.c_str()), c.index.damage.Text());
    if (c.index.foreignModuleRecords != foreignBefore)
        Log(function, FormatArg(path.c_str()),
            std::to_string(c.index.foreignModuleRecords) + " records of more than 24 modules are not counted");
    // The reference lasts until the entry is evicted, forgotten or cleared.
    return c.index;
}

void ForgetIndex(uint64_t device, uint64_t inode)
{
    TheCaches().indexes.remove_if([&](const CachedIndex& c) { return c.dev == device && c.ino == inode; });
}

// Replaces any entry for the same path and puts the new one first, dropping the oldest beyond
// kReportedCacheSize.
void RememberReported(const std::string& path, const std::array<uint32_t, kFileModules>& counts)
{
    auto& list = TheCaches().reported;
    ForgetReported(path);
    list.emplace_front(path, counts);
    if (list.size() > kReportedCacheSize)
        list.pop_back();
}

void ForgetReported(const std::string& path)
{
    TheCaches().reported.remove_if([&](const auto& e) { return e.first == path; });
}

// The pointer lasts until the reported list next changes.
const std::array<uint32_t, kFileModules>* Reported(const std::string& path)
{
    for (const auto& e : TheCaches().reported)
        if (e.first == path)
            return &e.second;
    return nullptr;
}

void ClearCaches()
{
    TheCaches().indexes.clear();
    TheCaches().reported.clear();
}

} // namespace quilo::lm
