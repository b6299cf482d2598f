// Fuzz target: the list-mode data file (.bin) readers. Any bytes, taken as a whole file, are
// indexed (in one pass and in two, as for a growing file), their events' information and traces
// are read and their filter responses computed, without a crash and never beyond the buffers the
// counts size.
#include "ListMode.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace quilo::lm;
    const std::span<const uint8_t> file(data, size);
    std::string why;
    if (!CheckFileHeader(file, &why))
        return 0;
    Index idx;
    Extend(file, idx);
    uint64_t counted = idx.foreignModuleRecords;
    for (uint32_t c : idx.counts)
        counted += c;
    if (counted != idx.records || idx.scannedTo > size)
        __builtin_trap();
    if (idx.checkpoints.size() != (idx.records + kCheckpointEvery - 1) / kCheckpointEvery)
        __builtin_trap();
    // The same file seen first in part: the grown index counts the same.
    Index grown;
    Extend(file.first(kFileHeaderBytes + (size - kFileHeaderBytes) * data[size - 1] / 255), grown);
    Extend(file, grown);
    if (grown.records != idx.records || grown.counts != idx.counts)
        __builtin_trap();
    // Read in windows of the least size: the same again.
    MemorySource windows(file, kMaxRecordBytes);
    Index windowed;
    Extend(windows, windowed);
    if (windowed.records != idx.records || windowed.scannedTo != idx.scannedTo ||
        windowed.damage.skippedBytes != idx.damage.skippedBytes || windowed.checkpoints != idx.checkpoints)
        __builtin_trap();

    for (int m = 0; m < idx.modules; ++m) {
        const uint64_t n = idx.counts[m];
        std::vector<uint32_t> info(n * kEventInfoWords + 1, 0xFEEDFACEu);
        uint64_t written = 0, ordinal = 0;
        Damage d;
        Scan(file.first(idx.scannedTo), kFileHeaderBytes, d, [&](const Record& r, uint64_t offset, const uint8_t*) {
            if (idx.fileModule[r.module] == m)
                FillEventInfo(r, m, ordinal, offset, &info[kEventInfoWords * written++]);
            ++ordinal;
            return written < n;
        });
        if (written != n || info.back() != 0xFEEDFACEu)
            __builtin_trap();
    }
    // A few events by location, with their traces and filter responses.
    for (uint64_t k = 0; k < idx.records && k < 8; ++k) {
        Record r;
        uint64_t offset = 0;
        const uint64_t location = (k * 7919u) % idx.records;
        if (!FindRecord(file, idx, location, &r, &offset))
            __builtin_trap();
        if (offset + r.Bytes() > size)
            __builtin_trap();
        std::vector<uint16_t> trace(r.traceLength);
        CopyTrace(data + offset + kHeaderBytes, trace);
        std::vector<double> fast(trace.size()), cfd(trace.size()), slow(trace.size());
        FilterSettings f;
        f.cfdScale = r.channel;
        FastFilter(trace, r.SampleIntervalUs(), f, fast, cfd);
        SlowFilter(trace, r.SampleIntervalUs(), r.preTrigger, f, slow);
    }
    return 0;
}
