// The list-mode record format and its readers, on bytes in memory: coding, resynchronisation
// after damage, truncation, the index with its module numbering and checkpoints, and the
// offline filters on ideal pulses.
#include "ListMode.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <algorithm>
#include <numeric>

namespace {

using namespace quilo::lm;

// Consecutive samples starting at `from`, wrapping past 65535 as uint16_t does. Each record's
// trace is Ramp(traceLength, eventNumber), so a reader can check any trace it reads back against
// the record's own event number.
std::vector<uint16_t> Ramp(size_t n, uint16_t from)
{
    std::vector<uint16_t> t(n);
    std::iota(t.begin(), t.end(), from);
    return t;
}

// Records numbered 0..n-1 (event number), trace lengths cycling 0, 7, 0, 30, channel k % 16,
// module module(k); returns the file bytes.
std::vector<uint8_t> MakeFile(
    int n, const std::function<int(int)>& module = [](int) { return 3; })
{
    // Records start right after these header bytes, at kFileHeaderBytes, which is where Offsets
    // and EventNumbers begin their scans.
    const std::string header = FileHeader();
    std::vector<uint8_t> bytes(header.begin(), header.end());
    // Record k gets kLengths[k % 4] samples: k = 3 has 30 and k = 5 has 7. This gives records of
    // differing sizes, some with no trace at all.
    static const uint16_t kLengths[] = {0, 7, 0, 30};
    for (int k = 0; k < n; ++k) {
        Record r;
        r.channel = uint8_t(k % 16);
        r.module = uint8_t(module(k));
        r.traceLength = kLengths[k % 4];
        // Record k has timestamp 1000*k, energy 100+k (wrapping in 16 bits) and event number k.
        // The event number is what the tests use to tell records apart, and it also seeds the
        // record's Ramp trace.
        r.timestamp = 1000u * uint64_t(k);
        r.energy = uint16_t(100 + k);
        r.eventNumber = uint32_t(k);
        std::vector<uint32_t> words;
        AppendRecord(words, r, Ramp(r.traceLength, uint16_t(k)));
        const auto* p = reinterpret_cast<const uint8_t*>(words.data());
        // The encoded words are copied as bytes in host byte order.
        bytes.insert(bytes.end(), p, p + words.size() * 4);
    }
    return bytes;
}

// Offsets of the records of a well-formed file.
std::vector<uint64_t> Offsets(const std::vector<uint8_t>& file)
{
    std::vector<uint64_t> at;
    Damage d;
    // Scan hands each record and its offset to the callback, and returning true keeps it going.
    // Offsets does not look at the damage it reports, so it is only meant for good files.
    Scan(file, kFileHeaderBytes, d, [&](const Record&, uint64_t o, const uint8_t*) {
        at.push_back(o);
        return true;
    });
    return at;
}

// Returns the event numbers in file order. Each trace is checked against Ramp, so a record read
// back with other samples fails an expectation. When `end` is given, it gets the offset where Scan
// stopped.
std::vector<uint32_t> EventNumbers(const std::vector<uint8_t>& file, Damage* d, uint64_t* end = nullptr)
{
    std::vector<uint32_t> n;
    const uint64_t stop = Scan(file, kFileHeaderBytes, *d, [&](const Record& r, uint64_t, const uint8_t* payload) {
        std::vector<uint16_t> t(r.traceLength);
        CopyTrace(payload, t);
        EXPECT_EQ(t, Ramp(r.traceLength, uint16_t(r.eventNumber))) << "event " << r.eventNumber;
        n.push_back(r.eventNumber);
        return true;
    });
    if (end)
        *end = stop;
    return n;
}

TEST(ListModeRecord, HeaderRoundTripsAndEveryBitFlipIsCaught)
{
    Record r;
    r.channel = 15;
    r.module = 23;
    r.fastRange = 4;
    r.adcBits = 16;
    r.traceLength = 3;
    r.timestamp = 0xFFFFFFFFFFFFull;
    r.cfdFraction = 0xFFFF;
    r.energy = 65535;
    r.flags = kFlagEnergyOverflow | kFlagTraceClipped;
    r.eventNumber = 0xFFFFFFFFu;
    r.adcMsps = 500;
    r.preTrigger = 2;
    std::vector<uint32_t> words;
    AppendRecord(words, r, std::vector<uint16_t> {1, 65535, 7});
    // Ten words: the header's words, plus two words for the three 16-bit samples at two samples to
    // a word.
    ASSERT_EQ(words.size(), r.Words());
    ASSERT_EQ(words.size(), 10u);
    EXPECT_EQ(words[9], 7u) << "an odd last sample fills the low half";
    Record back;
    const auto* p = reinterpret_cast<uint8_t*>(words.data());
    ASSERT_TRUE(DecodeHeader(p, &back));
    uint32_t a[kHeaderWords], b[kHeaderWords];
    // Both headers are re-encoded and their bytes compared, so every field the header carries is
    // compared without naming each one.
    EncodeHeader(r, a);
    EncodeHeader(back, b);
    EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
    EXPECT_DOUBLE_EQ(back.SampleIntervalUs(), 16.0 / 500);
    std::vector<uint16_t> t(3);
    CopyTrace(p + kHeaderBytes, t);
    EXPECT_EQ(t, (std::vector<uint16_t> {1, 65535, 7}));
    // Each bit of the header is flipped in turn, on a fresh copy. Every single-bit change has to
    // make DecodeHeader reject the header.
    for (size_t bit = 0; bit < kHeaderBytes * 8; ++bit) {
        std::vector<uint32_t> w = words;
        reinterpret_cast<uint8_t*>(w.data())[bit / 8] ^= uint8_t(1u << (bit % 8));
        EXPECT_FALSE(DecodeHeader(reinterpret_cast<uint8_t*>(w.data()), &back)) << "bit " << bit;
    }
}

TEST(ListModeScan, ResynchronisesAfterDamageAndStopsCleanlyAtACutRecord)
{
    const std::vector<uint8_t> good = MakeFile(50);
    const auto at = Offsets(good);
    ASSERT_EQ(at.size(), 50u);
    std::vector<uint32_t> all(50);
    std::iota(all.begin(), all.end(), 0u);
    // The event numbers 0..49 in order, minus the ones listed.
    auto without = [&](std::initializer_list<uint32_t> gone) {
        std::vector<uint32_t> v;
        for (uint32_t k : all)
            if (std::find(gone.begin(), gone.end(), k) == gone.end())
                v.push_back(k);
        return v;
    };
    // `events` is what a scan should yield. `skipped` says Scan should report skipped bytes, and
    // `truncated` says the file ends inside a record.
    struct Case
    {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
        std::vector<uint32_t> events;
        bool skipped, truncated;
    };
    const Case cases[] = {
        {"intact", [](std::vector<uint8_t>&) {}, all, false, false},
        {"header byte of record 10", [&](std::vector<uint8_t>& f) { f[at[10] + 9] ^= 0x40; }, without({10}), true,
         false},
        {"marker of record 11", [&](std::vector<uint8_t>& f) { f[at[11]] = 0; }, without({11}), true, false},
        {"three bytes inserted after record 20",
         [&](std::vector<uint8_t>& f) {
             // The three bytes go just before record 21, so no record is lost; the scan only skips
             // bytes to get back in step.
             f.insert(f.begin() + long(at[21]), {1, 2, 3});
         },
         all, true, false},
        {"a lone marker inserted",
         [&](std::vector<uint8_t>& f) {
             // Per the case name, bytes taken for a record's start with no valid header behind
             // them. The scan must reject them and still find record 30.
             f.insert(f.begin() + long(at[30]), {0xB1, 0xC3, 0xA5, 0xE7, 9});
         },
         all, true, false},
        {"records 5 and 6 overwritten",
         [&](std::vector<uint8_t>& f) { std::fill(f.begin() + long(at[5]), f.begin() + long(at[7]), uint8_t(0xB1)); },
         without({5, 6}), true, false},
        {"trace sample of record 3 (not checked)", [&](std::vector<uint8_t>& f) { f[at[3] + kHeaderBytes] ^= 1; },
         without({3}), false, false},
        {"cut inside the last trace", [&](std::vector<uint8_t>& f) { f.resize(at[49] + kHeaderBytes + 4); },
         without({49}), false, true},
        {"cut inside the last header", [&](std::vector<uint8_t>& f) { f.resize(at[49] + 12); }, without({49}), false,
         true},
        {"garbage tail", [](std::vector<uint8_t>& f) { f.insert(f.end(), 100, uint8_t(0x55)); }, all, true, false},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> f = good;
        c.damage(f);
        Damage d;
        uint64_t end = 0;
        std::vector<uint32_t> seen;
        // This case is kept out of EventNumbers, whose Ramp check would fail on the flipped
        // sample. A bare scan shows the record is still kept, and its damage report is not
        // checked.
        if (std::string(c.name).find("not checked") != std::string::npos) {
            // The payload carries no check: the record stays and shows the flipped sample.
            seen.clear();
            Scan(f, kFileHeaderBytes, d, [&](const Record& r, uint64_t, const uint8_t*) {
                seen.push_back(r.eventNumber);
                return true;
            });
            EXPECT_EQ(seen, all) << c.name;
            continue;
        }
        seen = EventNumbers(f, &d, &end);
        EXPECT_EQ(seen, c.events) << c.name;
        EXPECT_EQ(d.skippedBytes > 0, c.skipped) << c.name;
        EXPECT_EQ(d.truncated, c.truncated) << c.name;
        // The damage text is empty exactly when nothing was skipped and nothing was cut.
        EXPECT_EQ(d.Text().empty(), !c.skipped && !c.truncated) << c.name;
        // At a cut record, Scan returns that record's start and not the end of the bytes. A later
        // pass over the grown file then reads the record whole.
        if (c.truncated) {
            EXPECT_EQ(end, at[49]) << "a grown file goes on at the cut record";
        }
    }
}

// A file read in windows of the least size (one longest record) indexes as when read whole, also
// with damage and cuts just at the windows' edges.
TEST(ListModeScan, WindowedReadsGiveTheSameIndex)
{
    // 12000 records give a file longer than four longest records, so several window edges fall
    // inside it.
    const std::vector<uint8_t> good = MakeFile(12000);
    ASSERT_GT(good.size(), 4 * kMaxRecordBytes);
    const auto at = Offsets(good);
    // The index of the first record starting strictly after `edge`, found by binary search on the
    // sorted offsets.
    auto firstAfter = [&](uint64_t edge) { return size_t(std::upper_bound(at.begin(), at.end(), edge) - at.begin()); };
    const size_t edge = firstAfter(kMaxRecordBytes); // the first record that starts beyond the first window
    // The cases are: none; a flipped byte in the record across the first window's edge; seven
    // bytes inserted at the edge record; a cut three bytes past the third window; and three
    // records on each side of the edge zeroed.
    const std::vector<std::function<void(std::vector<uint8_t>&)>> damages = {
        [](std::vector<uint8_t>&) {},
        [&](std::vector<uint8_t>& f) { f[at[edge - 1] + 6] ^= 1; }, // the record across the edge
        [&](std::vector<uint8_t>& f) { f.insert(f.begin() + long(at[edge]), 7, uint8_t(0xB1)); },
        [&](std::vector<uint8_t>& f) { f.resize(kMaxRecordBytes + 2 * kMaxRecordBytes + 3); },
        [&](std::vector<uint8_t>& f) { std::fill(f.begin() + long(at[edge - 3]), f.begin() + long(at[edge + 3]), 0); },
    };
    for (size_t d = 0; d < damages.size(); ++d) {
        std::vector<uint8_t> f = good;
        damages[d](f);
        Index whole, windowed;
        Extend(f, whole);
        // Serves the same bytes in windows of kMaxRecordBytes. Extending from it must agree with
        // the whole-span index in every field compared below.
        MemorySource src(f, kMaxRecordBytes);
        Extend(src, windowed);
        EXPECT_EQ(windowed.records, whole.records) << d;
        EXPECT_EQ(windowed.scannedTo, whole.scannedTo) << d;
        EXPECT_EQ(windowed.checkpoints, whole.checkpoints) << d;
        EXPECT_EQ(windowed.damage.skippedBytes, whole.damage.skippedBytes) << d;
        EXPECT_EQ(windowed.damage.firstSkipAt, whole.damage.firstSkipAt) << d;
        EXPECT_EQ(windowed.damage.truncated, whole.damage.truncated) << d;
        // The first record, the two on either side of the first window's edge, and the last. The
        // windowed lookup also returns the trace, which is checked against Ramp.
        for (uint64_t k : {uint64_t(0), uint64_t(edge - 1), uint64_t(edge), whole.records - 1}) {
            Record a, b;
            uint64_t oa = 0, ob = 0;
            std::vector<uint16_t> trace;
            ASSERT_TRUE(FindRecord(f, whole, k, &a, &oa));
            ASSERT_TRUE(FindRecord(src, windowed, k, &b, &ob, &trace));
            EXPECT_EQ(oa, ob);
            EXPECT_EQ(trace, Ramp(b.traceLength, uint16_t(b.eventNumber)));
        }
    }
}

TEST(ListModeIndex, CountsModulesInOrderOfAppearanceAndFindsEveryRecord)
{
    // Records 0..4 are module 5, and after that k % 3 picks 2, 5 or 7. In order of first
    // appearance that is 5 (k = 0), 7 (k = 5, since 5 % 3 = 2) and 2 (k = 6), so the file numbers
    // are 0, 1 and 2.
    const auto file = MakeFile(300, [](int k) { return k < 5 ? 5 : (k % 3 == 0 ? 2 : (k % 3 == 1 ? 5 : 7)); });
    Index idx;
    Extend(file, idx);
    EXPECT_EQ(idx.records, 300u);
    EXPECT_EQ(idx.modules, 3);
    EXPECT_EQ(idx.fileModule[5], 0);
    EXPECT_EQ(idx.fileModule[7], 1);
    EXPECT_EQ(idx.fileModule[2], 2);
    EXPECT_EQ(idx.counts[0] + idx.counts[1] + idx.counts[2], 300u);
    // Only three modules appear, so the fourth count stays zero.
    EXPECT_EQ(idx.counts[3], 0u);
    EXPECT_EQ(idx.scannedTo, file.size());
    // Growing in steps gives the same index.
    Index grown;
    const auto at = Offsets(file);
    // The same index is extended over longer and longer prefixes: the header alone (0 raised to
    // the header size), five bytes into record 77, the start of record 200, then the whole file.
    // The cut inside record 77 must not leave `truncated` set once the rest arrives.
    for (size_t cut : {size_t(0), size_t(at[77] + 5), size_t(at[200]), file.size()}) {
        Extend(std::span(file).first(std::max<size_t>(cut, kFileHeaderBytes)), grown);
    }
    EXPECT_EQ(grown.records, idx.records);
    EXPECT_EQ(grown.counts, idx.counts);
    EXPECT_EQ(grown.checkpoints, idx.checkpoints);
    EXPECT_FALSE(grown.damage.truncated);
    for (uint64_t k = 0; k < 300; ++k) {
        Record r;
        uint64_t offset = 0;
        ASSERT_TRUE(FindRecord(file, idx, k, &r, &offset));
        EXPECT_EQ(r.eventNumber, k);
        EXPECT_EQ(offset, at[k]);
    }
    Record r;
    uint64_t offset = 0;
    // Record numbers run 0..299, so asking for 300 fails.
    EXPECT_FALSE(FindRecord(file, idx, 300, &r, &offset));

    // A 25th module is not counted.
    const auto many = MakeFile(30, [](int k) { return k % 26; });
    Index m;
    Extend(many, m);
    EXPECT_EQ(m.modules, 24);
    EXPECT_EQ(m.foreignModuleRecords, 2u); // modules 24 and 25
}

// A file of millions of records: the index finds each record through its checkpoints, the same
// whether the file was indexed whole or in two parts.
TEST(ListModeIndex, AFileOfMillionsOfRecordsIsFoundThroughCheckpointsWholeOrInParts)
{
    // Only headers are written, so record k lies at kFileHeaderBytes + k*kHeaderBytes. That is the
    // offset checked below.
    const size_t n = 2'100'000;
    const std::string header = FileHeader();
    std::vector<uint8_t> file(header.begin(), header.end());
    file.resize(kFileHeaderBytes + n * kHeaderBytes);
    for (size_t k = 0; k < n; ++k) {
        Record r;
        r.channel = uint8_t(k % 16);
        r.module = 2;
        r.timestamp = 1000u * uint64_t(k);
        r.energy = uint16_t(k);
        r.eventNumber = uint32_t(k);
        uint32_t h[kHeaderWords];
        EncodeHeader(r, h);
        std::memcpy(file.data() + kFileHeaderBytes + k * kHeaderBytes, h, kHeaderBytes);
    }
    Index whole;
    Extend(file, whole);
    Index parts;
    // The first part ends five bytes into record n/2, so it holds n/2 whole records. The second
    // Extend goes on from there over the whole file.
    Extend(std::span(file).first(kFileHeaderBytes + n / 2 * kHeaderBytes + 5), parts);
    EXPECT_EQ(parts.records, n / 2);
    Extend(file, parts);
    EXPECT_EQ(parts.checkpoints, whole.checkpoints);
    for (const Index* idx : {&whole, &parts}) {
        EXPECT_EQ(idx->records, n);
        EXPECT_EQ(idx->counts[0], n);
        // The first record, the last before kCheckpointEvery, the middle one and the last.
        for (uint64_t k : {uint64_t(0), uint64_t(kCheckpointEvery - 1), uint64_t(n / 2), uint64_t(n - 1)}) {
            Record r;
            uint64_t offset = 0;
            ASSERT_TRUE(FindRecord(file, *idx, k, &r, &offset)) << k;
            EXPECT_EQ(r.eventNumber, k);
            EXPECT_EQ(offset, kFileHeaderBytes + k * kHeaderBytes);
        }
    }
}

TEST(ListModeIndex, EventInformationWords)
{
    Record r;
    r.channel = 9;
    r.module = 4;
    r.fastRange = 1;
    r.adcMsps = 250;
    r.traceLength = 12;
    r.preTrigger = 4;
    r.timestamp = 0x123456789ABCull;
    r.energy = 4321;
    r.flags = kFlagTraceClipped;
    r.eventNumber = 77;
    r.cfdFraction = 999;
    // The words are preset to all ones, so any word FillEventInfo leaves untouched fails the zero
    // check below.
    std::vector<uint32_t> info(68, 0xFFFFFFFFu);
    FillEventInfo(r, 2, 0x1234, 0x500000010ull, info.data());
    // The timestamp shows as its low 32 bits 0x56789ABC and its high part 0x1234. The third
    // argument appears at word 11, and the fourth is split into low word 0x10 and high word 5.
    const std::vector<uint32_t> head = {
        2, 9, 4, kFlagTraceClipped, 77, 999, 8, 0x56789ABC, 0x1234, 4321, 12, 0x1234, 0x10, 5, 4, 8000, 14, 250, 1};
    EXPECT_EQ(std::vector<uint32_t>(info.begin(), info.begin() + long(head.size())), head);
    EXPECT_TRUE(std::all_of(info.begin() + long(head.size()), info.end(), [](uint32_t w) { return w == 0; }));
    FillEventInfo(r, 0, 0x1'0000'0000ull, 0, info.data());
    // A third argument of 2^32 does not fit in 32 bits, so word 11 holds kNoLocation.
    EXPECT_EQ(info[11], kNoLocation) << "an event number beyond 32 bits has no location";
}

TEST(ListModeFileHeader, RefusesShortForeignAndOtherVersions)
{
    std::string why;
    const std::string h = FileHeader();
    auto bytes = [](const std::string& s) { return std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()); };
    EXPECT_TRUE(CheckFileHeader(bytes(h), &why));
    // Fifteen bytes are refused as too short. Changing byte 8 gives the unknown-format reason and
    // changing byte 1 the foreign-file reason, so the check reads both bytes.
    EXPECT_FALSE(CheckFileHeader(bytes(h.substr(0, 15)), &why));
    EXPECT_NE(why.find("too short"), std::string::npos);
    std::string other = h;
    other[8] = 2;
    EXPECT_FALSE(CheckFileHeader(bytes(other), &why));
    EXPECT_NE(why.find("unknown format"), std::string::npos);
    other = h;
    other[1] = 'x';
    EXPECT_FALSE(CheckFileHeader(bytes(other), &why));
    EXPECT_NE(why.find("not a Quilo-16"), std::string::npos);
}

// ---- offline filters ------------------------------------------------------------------------

TEST(ListModeFilters, TriggerFilterAndCfdOfAStep)
{
    std::vector<uint16_t> step(200, 100);
    // A step of height 1000 from a baseline of 100, at sample 50.
    std::fill(step.begin() + 50, step.end(), 1100);
    FilterSettings f; // rise 0.2 us, flat top 0.1 us, CFD delay 0.08 us, scale 0
    std::vector<double> fast(200), cfd(200);
    // With dt 0.01 us, the 0.2 us rise is 20 samples and the 0.1 us flat top is 10. The filter
    // reaches its full 1000 at 69 and stays there through 79. At 59, ten samples into the step, it
    // is halfway.
    FastFilter(step, 0.01, f, fast, cfd);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(fast[i], 0.0) << i;
    for (int i = 69; i <= 79; ++i)
        EXPECT_DOUBLE_EQ(fast[i], 1000.0) << "flat top " << i;
    for (int i = 110; i < 200; ++i)
        EXPECT_DOUBLE_EQ(fast[i], 0.0) << "after " << i;
    EXPECT_DOUBLE_EQ(fast[59], 500.0) << "half way up the rise";
    // CFD = fast - fast delayed by 8 samples: up on the rise, zero on the flat top, down after.
    EXPECT_GT(cfd[55], 0.0);
    EXPECT_DOUBLE_EQ(cfd[79], 0.0);
    EXPECT_LT(cfd[85], 0.0);
    f.cfdScale = 4; // fast / 2 - delayed fast
    FastFilter(step, 0.01, f, fast, cfd);
    // At 79, both fast and fast delayed by 8 samples (at 71) are 1000: 1000/2 - 1000 = -500.
    EXPECT_DOUBLE_EQ(cfd[79], -500.0);
}

TEST(ListModeFilters, EnergyFilterOfADecayingPulseIsItsHeight)
{
    // The pulse rises to 3000 above the 500 baseline at sample 100 and then decays with a 50 us
    // time constant, sampled every 0.01 us.
    constexpr double kDt = 0.01, kTau = 50.0, kHeight = 3000.0;
    std::vector<uint16_t> trace(1000, 500);
    for (size_t i = 100; i < trace.size(); ++i)
        trace[i] = uint16_t(std::lround(500 + kHeight * std::exp(-double(i - 100) * kDt / kTau)));
    FilterSettings f; // rise 4 us, flat top 0.8 us, TAU 50 us
    std::vector<double> slow(1000);
    SlowFilter(trace, kDt, 100, f, slow);
    for (int i = 0; i < 100; ++i)
        EXPECT_NEAR(slow[i], 0.0, 1e-9) << i;
    // A 4 us rise is 400 samples and a 0.8 us flat top is 80, so the flat top runs from sample 100
    // + 400 - 1 = 499 to 579.
    for (int i = 499; i < 580; ++i)
        EXPECT_NEAR(slow[i], kHeight, 1.0) << "flat top " << i;
    // A wrong TAU leaves part of the decay in: the flat top is neither flat nor the height.
    f.tauUs = 25.0;
    SlowFilter(trace, kDt, 100, f, slow);
    EXPECT_GT(std::abs(slow[499] - kHeight), 0.02 * kHeight);
    EXPECT_GT(std::abs(slow[579] - slow[499]), 10.0);
}

} // namespace
