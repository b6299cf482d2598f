// List-mode data files (.bin): the event records a module's external FIFO holds, the file they
// are appended to, and everything that reads such files back (event counts, the 68-word event
// information, traces). FILE_FORMATS.md describes the format; the constants below are its
// numbers.
//
// Readers take a file's bytes in large windows (Source, FileSource) and decode only the record
// headers, passing over the trace payloads. Every reader
// resynchronises on a damaged record (it looks for the next record marker whose header checks)
// and stops cleanly at a record that the end of the file cuts short. Offsets are 64-bit.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace quilo::lm {

// ---- file layout ------------------------------------------------------------------------------
inline constexpr char kFileMagic[8] = {'Q', 'U', 'I', 'L', 'O', 'L', 'M', 'D'};
inline constexpr uint32_t kFileVersion = 1;
inline constexpr uint32_t kFileHeaderBytes = 16; // magic, version, header size
inline constexpr uint32_t kRecordMarker = 0xE7A5C3B1u;
inline constexpr uint32_t kHeaderWords = 8;
inline constexpr uint32_t kHeaderBytes = kHeaderWords * 4;
inline constexpr uint32_t kFifoWords = 131072; // external FIFO of a module, 32-bit words
inline constexpr int kFileModules = 24; // modules a file can count events for
inline constexpr uint32_t kEventInfoWords = 68;
inline constexpr uint32_t kNoLocation = 0xFFFFFFFFu; // event number beyond 32 bits

// Flags of a record (bits 16..31 of header word 4).
enum : uint16_t {
    kFlagEnergyOverflow = 0x0001, // the pulse left the ADC range or the energy exceeded 16 bits
    kFlagTraceClipped = 0x0002, // the trace touches the ADC's lowest or highest code
};

// One record header, decoded.
struct Record
{
    uint8_t channel = 0; // 0..15
    uint8_t module = 0; // module of the system that recorded it, 0..31
    uint8_t fastRange = 0; // FAST_FILTER_RANGE: trace sample = 2^fastRange ADC clock cycles
    uint8_t adcBits = 14; // 8..23
    uint16_t traceLength = 0; // samples
    uint64_t timestamp = 0; // 48 bits, ticks of the 100 MHz system clock since the run started
    uint16_t cfdFraction = 0; // fraction of a tick, 1/65536 units
    uint16_t energy = 0;
    uint16_t flags = 0;
    uint32_t eventNumber = 0; // count of accepted events of the module's run before this one
    uint16_t adcMsps = 100;
    uint16_t preTrigger = 0; // samples of the trace before the trigger

    uint32_t Words() const { return kHeaderWords + (traceLength + 1u) / 2u; }
    uint64_t Bytes() const { return uint64_t(Words()) * 4u; }
    double SampleIntervalUs() const; // 2^fastRange / ADC clock
};

// Header words of a record, and the record appended to a word buffer (trace samples two to a
// word, the earlier sample in the low half).
void EncodeHeader(const Record& r, uint32_t out[kHeaderWords]);
void AppendRecord(std::vector<uint32_t>& words, const Record& r, std::span<const uint16_t> trace);
// A record's payload: traceLength samples of the trace (0 beyond its end) into (traceLength + 1) / 2
// words at out.
void PackTrace(std::span<const uint16_t> trace, uint16_t traceLength, uint32_t* out);
// Decodes and checks the header at p (kHeaderBytes readable): false for a wrong marker or check
// word.
bool DecodeHeader(const uint8_t* p, Record* out);
// The 16-byte file header.
std::string FileHeader();
// Checks a file's first bytes: false with *why for a short, foreign or unknown-version file.
bool CheckFileHeader(std::span<const uint8_t> bytes, std::string* why);

// Trace samples of a record's payload (p points behind the header); out.size() <= traceLength.
void CopyTrace(const uint8_t* payload, std::span<uint16_t> out);

// ---- scanning ---------------------------------------------------------------------------------

// What a scan met besides valid records.
struct Damage
{
    uint64_t skippedBytes = 0; // bytes passed over while resynchronising
    uint64_t firstSkipAt = 0; // offset of the first damaged stretch (when skippedBytes > 0)
    bool truncated = false; // the data end inside a record (or inside a header)
    uint64_t truncatedAt = 0; // offset of that record
    std::string Text() const; // for the message log; empty when nothing happened
};

// Calls fn(record, offset, payload) for each valid record in data[from, data.size()) and returns
// the offset at which scanning can go on later: behind the last record, or at the start of a
// record cut short by the end of the data. fn returns false to stop; the scan then returns the
// offset behind that record. data[0] lies at file offset `base`: every offset given out (and
// `from`) counts from the start of the file.
template <class Fn>
uint64_t Scan(std::span<const uint8_t> data, uint64_t from, Damage& damage, Fn&& fn, uint64_t base = 0);

// Where the bytes of a file come from: a window of up to n bytes at an offset (shorter only at
// the end of the file), valid until the next Read.
class Source
{
public:
    virtual ~Source() = default;
    virtual uint64_t Size() const = 0;
    virtual std::span<const uint8_t> Read(uint64_t at, size_t n) = 0;
};

// Bytes in memory; windows of at most `window` bytes (to exercise the windowed scan).
class MemorySource : public Source
{
public:
    explicit MemorySource(std::span<const uint8_t> bytes, size_t window = SIZE_MAX) : bytes_(bytes), window_(window) { }
    uint64_t Size() const override { return bytes_.size(); }
    std::span<const uint8_t> Read(uint64_t at, size_t n) override;

private:
    std::span<const uint8_t> bytes_;
    size_t window_;
};

inline constexpr size_t kMaxRecordBytes = kHeaderBytes + 32768u * 4u;
inline constexpr size_t kScanWindow = 1u << 20; // large sequential reads of a whole-file scan
inline constexpr size_t kSeekWindow = 256u << 10; // reads of the few records behind a checkpoint

// Scan over [from, end) of a source in windows of `window` bytes (at least kMaxRecordBytes): the
// same records, damage and result as Scan over the whole bytes.
template <class Fn>
uint64_t ScanSource(Source& src, uint64_t from, uint64_t end, Damage& damage, Fn&& fn, size_t window = kScanWindow);

// The offset of the next byte position >= from where the record marker starts, or data.size().
uint64_t FindMarker(std::span<const uint8_t> data, uint64_t from);

// ---- index of a file --------------------------------------------------------------------------

inline constexpr uint32_t kCheckpointEvery = 64; // records between two remembered offsets

// What one pass over a file learns. Modules are numbered in the order in which they first
// appear in the file: a file that one module wrote (every run file) holds it as its module 0.
// An index keeps no record headers, only an offset every kCheckpointEvery records: an event
// table is a pass over the file, a record is found from the checkpoint before it. (Keeping 40
// bytes of every header would cost, in first writes to fresh memory, more than reading a file of
// traces again.)
struct Index
{
    uint64_t scannedTo = kFileHeaderBytes; // resume offset for a file that has grown
    uint64_t records = 0; // valid records of all modules
    std::array<uint32_t, kFileModules> counts {};
    std::array<int8_t, 32> fileModule; // recorded module number -> file module, -1 none
    int modules = 0;
    uint64_t foreignModuleRecords = 0; // records of a 25th or later module (not counted)
    std::vector<uint64_t> checkpoints; // offset of record k * kCheckpointEvery
    uint64_t lastRecordAt = 0; // offset of the last valid record (records > 0)
    Damage damage;
    Index() { fileModule.fill(-1); }
};

// Extends an index over the bytes of a file from idx.scannedTo on (a new index: from the first
// record). Damage found in this stretch is added to idx.damage.
void Extend(Source& file, Index& idx);
void Extend(std::span<const uint8_t> file, Index& idx);

// The record with event number `ordinal` (counted from 0 over all modules) and its offset;
// false when the file has no such record.
// With the record's trace samples in *trace when trace is not null.
bool FindRecord(Source& file, const Index& idx, uint64_t ordinal, Record* rec, uint64_t* offset,
                std::vector<uint16_t>* trace = nullptr);
bool FindRecord(std::span<const uint8_t> file, const Index& idx, uint64_t ordinal, Record* rec, uint64_t* offset);

// For a file whose records all belong to one module (modules == 1, none foreign): fn(record,
// ordinal, offset) for the records [0, count) of the index, on the machine's cores, each core on
// its own stretch of records between checkpoints. False when a stretch did not hold the records
// the index expects (the file changed or could not be read): some records may then be missing.
class FileSource;
using OrdinalFn = std::function<void(const Record&, uint64_t ordinal, uint64_t offset)>;
bool ForEveryRecordInParallel(const FileSource& file, const Index& idx, uint64_t count, const OrdinalFn& fn);

// The 68 words of event information of a record (FILE_FORMATS.md lists them).
void FillEventInfo(const Record& r, int fileModule, uint64_t ordinal, uint64_t offset, uint32_t* out);

// ---- files ------------------------------------------------------------------------------------

// A file on disk, read with large sequential reads (pread) into one buffer that the library's
// calls share (they are serialised by the crate lock). Opening fails with *why for a missing,
// unreadable, empty or non-regular file.
class FileSource : public Source
{
public:
    FileSource() = default;
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    bool Open(const char* path, std::string* why);
    uint64_t Size() const override { return size_; }
    std::span<const uint8_t> Read(uint64_t at, size_t n) override;
    // The same into a buffer of the caller's (reads on several threads at once); *failed set when
    // a read error cut the window short.
    std::span<const uint8_t> ReadInto(uint64_t at, size_t n, std::vector<uint8_t>& buffer, bool* failed) const;
    uint64_t Device() const { return dev_; }
    uint64_t Inode() const { return ino_; }
    int64_t MtimeNs() const { return mtimeNs_; }
    int64_t CtimeNs() const { return ctimeNs_; } // status change time, which no user can set
    bool Failed() const { return failed_; } // a read error cut a window short

private:
    int fd_ = -1;
    uint64_t size_ = 0;
    uint64_t dev_ = 0, ino_ = 0;
    int64_t mtimeNs_ = 0, ctimeNs_ = 0;
    bool failed_ = false;
};

// The index of an open file, from a small cache keyed by the file's device and inode (so every
// spelling of its path shares it): reused when the file has the same size, modification and
// status change time (nanoseconds; a rewrite that sets the modification time back still changes
// the status change time) and the same first bytes, extended when it has only grown (the same
// first bytes, its last indexed record still in place), rebuilt otherwise. The first pass over new data logs
// what damage it found (function names the caller; path is the caller's spelling).
const Index& IndexOf(const std::string& path, FileSource& file, const char* function);
// Forget what the cache knows of a file (the library truncated or replaced it).
void ForgetIndex(uint64_t device, uint64_t inode);

// Event counts that Quilo16GetModuleEvents reported per path: the limit of what
// Quilo16GetEventsInfo may write for that file.
void RememberReported(const std::string& path, const std::array<uint32_t, kFileModules>& counts);
void ForgetReported(const std::string& path);
const std::array<uint32_t, kFileModules>* Reported(const std::string& path);

// Clears the index cache and the reported counts (crate reset).
void ClearCaches();

// ---- offline filters --------------------------------------------------------------------------

// Filter settings in microseconds (CFD scale as its 0..7 code), as a channel holds them.
struct FilterSettings
{
    double triggerRiseUs = 0.2, triggerFlatUs = 0.1;
    double cfdDelayUs = 0.08;
    int cfdScale = 0;
    double energyRiseUs = 4.0, energyFlatUs = 0.8;
    double tauUs = 50.0;
};

// Trigger-filter response (ADC units: the height of a step) and the CFD response
// cfd[i] = fast[i] * (1 - scale / 8) - fast[i - delay] of a trace sampled every dtUs.
void FastFilter(std::span<const uint16_t> trace, double dtUs, const FilterSettings& f, std::span<double> fast,
                std::span<double> cfd);
// Energy-filter response (ADC units: the height of a pulse) with the exponential decay of TAU
// removed, baseline taken from the samples before the trigger (preTrigger; the first sample
// when there are none).
void SlowFilter(std::span<const uint16_t> trace, double dtUs, int preTrigger, const FilterSettings& f,
                std::span<double> slow);

// ---- template implementation ------------------------------------------------------------------

template <class Fn> uint64_t Scan(std::span<const uint8_t> data, uint64_t from, Damage& damage, Fn&& fn, uint64_t base)
{
    const uint64_t size = data.size();
    uint64_t pos = from - base;
    while (pos + kHeaderBytes <= size) {
        Record r;
        if (DecodeHeader(data.data() + pos, &r)) {
            const uint64_t bytes = r.Bytes();
            if (bytes > size - pos) {
                damage.truncated = true;
                damage.truncatedAt = base + pos;
                return base + pos;
            }
            if (!fn(static_cast<const Record&>(r), base + pos, data.data() + pos + kHeaderBytes))
                return base + pos + bytes;
            pos += bytes;
            continue;
        }
        const uint64_t next = FindMarker(data, pos + 1);
        if (damage.skippedBytes == 0)
            damage.firstSkipAt = base + pos;
        damage.skippedBytes += next - pos;
        pos = next;
    }
    if (pos < size) {
        damage.truncated = true;
        damage.truncatedAt = base + pos;
    }
    return base + pos;
}

template <class Fn>
uint64_t ScanSource(Source& src, uint64_t from, uint64_t end, Damage& damage, Fn&& fn, size_t window)
{
    window = std::max(window, kMaxRecordBytes);
    end = std::min(end, src.Size());
    uint64_t pos = from;
    bool stopped = false;
    while (pos < end) {
        const std::span<const uint8_t> data = src.Read(pos, size_t(std::min<uint64_t>(window, end - pos)));
        if (data.empty())
            break;
        const bool last = pos + data.size() >= end;
        Damage part;
        const uint64_t next = Scan(
            data, pos, part,
            [&](const Record& r, uint64_t offset, const uint8_t* payload) {
                stopped = !fn(r, offset, payload);
                return !stopped;
            },
            pos);
        if (part.skippedBytes) {
            if (damage.skippedBytes == 0)
                damage.firstSkipAt = part.firstSkipAt;
            damage.skippedBytes += part.skippedBytes;
        }
        if (stopped)
            return next;
        if (part.truncated && (last || next == pos)) { // cut by the end of the data, not of the window
            damage.truncated = true;
            damage.truncatedAt = part.truncatedAt;
            return next;
        }
        pos = next;
    }
    return pos;
}

} // namespace quilo::lm
