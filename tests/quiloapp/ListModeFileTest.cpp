// List-mode files through the real library: damaged, foreign and missing files, a file that grows
// or is replaced between the event count and the event table, a file rewritten in place and read
// through other spellings of its path or with its modification time set back, trace reads and the offline filters with
// the channel's parameters or the defaults.
#include "AcquisitionTestSupport.h"
#include "ListMode.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

namespace {

using namespace acqtest;
namespace lm = quilo::lm;
using qlib::LogText;

constexpr uint32_t kSentinel = 0xC3C3C3C3u;

class ListModeFileTest : public AcquisitionTest
{
protected:
    // A list-mode run of one module with traces on channel 0; the file in `file`.
    void Record(double seconds)
    {
        BootSystem({kSlot14b100});
        const double csra = ReadChan("CHANNEL_CSRA", 0, 0);
        ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(csra) | (1u << 8)), 0, 0), 0);
        file = qlib::TempDir() + "/run0001_mod00.bin";
        ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
        PollListRun({file}, seconds, 0.01);
        table = LoadEvents(file, 0);
        ASSERT_GT(table.counts[0], 500u);
    }
    // Byte offset of event e's record (words 12 and 13 of its information).
    uint64_t OffsetOf(uint32_t e) const
    {
        return uint64_t(table.info[68 * size_t(e) + 13]) << 32 | table.info[68 * size_t(e) + 12];
    }
    const uint32_t* Event(uint32_t e) const { return &table.info[68 * size_t(e)]; }
    std::string file;
    EventTable table;
};

TEST_F(ListModeFileTest, DamagedRecordsAreSkippedAndTheRestCounted)
{
    Record(0.5);
    const uint32_t n = table.counts[0];
    const std::string good = ReadAll(file);
    const std::string dir = qlib::TempDir();
    struct Case
    {
        const char* name;
        std::function<std::string(std::string)> damage;
        uint32_t events, lastEvent; // events counted, the original number of the last of them
        const char* log;
    };
    const uint64_t cutAt = OffsetOf(n - 1) + 20;
    const uint64_t flipAt = OffsetOf(10) + 8;
    const Case cases[] = {
        {"cut inside the last record", [&](std::string s) { return s.substr(0, cutAt); }, n - 1, n - 2,
         "ends inside a record"},
        {"header of event 10 damaged",
         [&](std::string s) {
             s[flipAt] = char(s[flipAt] ^ 4);
             return s;
         },
         n - 1, n - 1, "bytes of damaged records skipped"},
        {"bytes inserted", [&](std::string s) { return s.insert(OffsetOf(20), "junk!"); }, n, n - 1,
         "5 bytes of damaged"},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name + ".bin";
        ASSERT_TRUE(WriteFile(path, c.damage(good)));
        QLIB(QuiloSimJournalClear)();
        const EventTable t = LoadEvents(path, 0);
        EXPECT_EQ(t.counts[0], c.events) << c.name;
        EXPECT_NE(LogText().find(c.log), std::string::npos) << c.name << "\n" << LogText();
        // The events after the damage read as they were.
        const uint32_t* last = &t.info[68 * size_t(t.counts[0] - 1)];
        const uint32_t* orig = Event(c.lastEvent);
        EXPECT_EQ(last[4], orig[4]) << c.name;
        EXPECT_EQ(last[9], orig[9]) << c.name;
    }
    struct Bad
    {
        const char* name;
        std::string bytes;
        const char* log;
    };
    const Bad bad[] = {
        {"empty", "", "is empty"},
        {"short", good.substr(0, 10), "too short"},
        {"foreign", "PK\x03\x04 some archive, not list-mode data at all", "not a Quilo-16 list-mode data file"},
        {"other version", std::string(good).replace(8, 1, "\x02"), "unknown format"},
    };
    for (const Bad& b : bad) {
        const std::string path = dir + "/" + b.name + ".bin";
        ASSERT_TRUE(WriteFile(path, b.bytes));
        std::vector<uint32_t> counts(25, kSentinel);
        EXPECT_EQ(QLIB(Quilo16GetModuleEvents)(path.c_str(), counts.data()), QUILO16_E_FILE) << b.name;
        EXPECT_NE(LogText().find(b.log), std::string::npos) << b.name << "\n" << LogText();
        EXPECT_TRUE(std::all_of(counts.begin(), counts.end(), [](uint32_t c) { return c == kSentinel; })) << b.name;
        EXPECT_EQ(QLIB(Quilo16GetEventsInfo)(path.c_str(), counts.data(), 0), QUILO16_E_STATE) << b.name;
    }
    std::vector<uint32_t> counts(24);
    EXPECT_EQ(QLIB(Quilo16GetModuleEvents)((dir + "/missing.bin").c_str(), counts.data()), QUILO16_E_FILE);
    EXPECT_EQ(QLIB(Quilo16GetModuleEvents)("", counts.data()), QUILO16_E_FILE);
    EXPECT_EQ(QLIB(Quilo16GetModuleEvents)(dir.c_str(), counts.data()), QUILO16_E_FILE) << "a folder";
    EXPECT_EQ(QLIB(Quilo16GetModuleEvents)(file.c_str(), nullptr), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16GetEventsInfo)(file.c_str(), counts.data(), 24), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16GetEventsInfo)(file.c_str(), nullptr, 0), QUILO16_E_ARGUMENT);
}

TEST_F(ListModeFileTest, EventTableNeverOutgrowsTheCountReportedBeforeEvenWhenTheFileGrows)
{
    Record(0.3);
    const uint32_t n = table.counts[0];
    // The file grows: a resumed run appends to it.
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_RESUME), 0);
    PollListRun({file}, 0.2, 0.01);
    std::vector<uint32_t> info(68 * size_t(n) + 1, kSentinel);
    ASSERT_EQ(QLIB(Quilo16GetEventsInfo)(file.c_str(), info.data(), 0), 0) << LogText();
    EXPECT_EQ(info.back(), kSentinel);
    info.pop_back();
    EXPECT_EQ(info, table.info);
    EXPECT_EQ(QLIB(Quilo16GetEventsInfo)(file.c_str(), info.data(), 1), 0) << "module 1 has no events: nothing written";
    // A new count sees the whole file (the index of the first part is extended).
    const EventTable grown = LoadEvents(file, 0);
    EXPECT_GT(grown.counts[0], n + 300);
    EXPECT_TRUE(std::equal(table.info.begin(), table.info.end(), grown.info.begin()));
    EXPECT_EQ(grown.counts[0], uint32_t(QLIB(Quilo16ComputeProcessedEvents)(Stats(0).data(), 0)));

    // Replaced by a file with fewer events: the table gets those, zeros for the rest, and fails.
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    PollListRun({file}, 0.05, 0.01);
    std::vector<uint32_t> again(68 * size_t(grown.counts[0]) + 1, kSentinel);
    EXPECT_EQ(QLIB(Quilo16GetEventsInfo)(file.c_str(), again.data(), 0), QUILO16_E_FILE);
    EXPECT_NE(LogText().find("it has changed since"), std::string::npos);
    EXPECT_EQ(again.back(), kSentinel);
    EXPECT_EQ(again[68 * size_t(grown.counts[0]) - 1], 0u);
}

// Two files read in turn, each with its index in the cache: both give their own events and traces.
TEST_F(ListModeFileTest, TwoFilesReadInTurnEachGiveTheirOwnEvents)
{
    Record(0.2);
    const std::string first = file;
    const EventTable firstTable = table;
    const std::string second = qlib::TempDir() + "/run0002_mod00.bin";
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    PollListRun({second}, 0.3, 0.01);
    const EventTable secondTable = LoadEvents(second, 0);
    ASSERT_NE(secondTable.counts[0], firstTable.counts[0]);
    auto traceOf = [](const std::string& path, const EventTable& t, uint32_t e) {
        std::vector<uint16_t> trace(t.info[68 * size_t(e) + 10]);
        EXPECT_EQ(QLIB(Quilo16ReadListModeTrace)(path.c_str(), trace.data(), int16_t(std::max<size_t>(trace.size(), 1)),
                                                 t.info[68 * size_t(e) + 11]),
                  0)
            << LogText();
        return trace;
    };
    for (int round = 0; round < 2; ++round) {
        for (const auto& [path, expected] : {std::pair {first, &firstTable}, std::pair {second, &secondTable}}) {
            const EventTable again = LoadEvents(path, 0);
            EXPECT_EQ(again.counts, expected->counts) << path;
            EXPECT_TRUE(again.info == expected->info) << path;
            for (uint32_t e : {0u, expected->counts[0] / 2, expected->counts[0] - 1}) {
                if (expected->info[68 * size_t(e) + 10] > 0) {
                    EXPECT_EQ(traceOf(path, again, e), traceOf(path, *expected, e)) << path << " event " << e;
                }
            }
        }
    }
}

// The records of a one-module file taken on several cores, each core from a checkpoint on: every
// record once, with its ordinal and offset as one pass gives them, damage between checkpoints
// included, for counts on and off the checkpoints.
TEST_F(ListModeFileTest, RecordsTakenInParallelAreThoseOfOnePass)
{
    Record(0.5);
    const uint32_t n = table.counts[0];
    ASSERT_GT(n, 3 * 16 * lm::kCheckpointEvery) << "more than a few cores' turns";
    std::string bytes = ReadAll(file);
    bytes[OffsetOf(100) + 8] ^= 4; // a damaged header
    bytes.insert(OffsetOf(1500), "junk!"); // bytes between two records
    const std::string damaged = qlib::TempDir() + "/damaged.bin";
    ASSERT_TRUE(WriteFile(damaged, bytes));
    std::string why;
    lm::FileSource source;
    ASSERT_TRUE(source.Open(damaged.c_str(), &why)) << why;
    lm::Index idx;
    lm::Extend(source, idx);
    ASSERT_EQ(idx.records, n - 1);
    struct Seen
    {
        uint32_t eventNumber = 0;
        uint64_t offset = 0;
        int times = 0;
    };
    std::vector<Seen> onePass;
    lm::Damage ignored;
    lm::ScanSource(source, lm::kFileHeaderBytes, idx.scannedTo, ignored,
                   [&](const lm::Record& r, uint64_t offset, const uint8_t*) {
                       onePass.push_back(Seen {r.eventNumber, offset, 1});
                       return true;
                   });
    ASSERT_EQ(onePass.size(), idx.records);
    const uint64_t m = idx.records;
    for (uint64_t count : {uint64_t(1), uint64_t(lm::kCheckpointEvery), uint64_t(lm::kCheckpointEvery + 1),
                           uint64_t(16 * lm::kCheckpointEvery + 3), m - 1, m, m + 10}) {
        std::vector<Seen> seen(m);
        ASSERT_TRUE(lm::ForEveryRecordInParallel(source, idx, count, [&](const lm::Record& r, uint64_t k, uint64_t at) {
            seen[k].eventNumber = r.eventNumber;
            seen[k].offset = at;
            ++seen[k].times;
        })) << count;
        for (uint64_t k = 0; k < m; ++k) {
            const Seen expected = k < count ? onePass[k] : Seen {};
            ASSERT_EQ(seen[k].times, expected.times) << "count " << count << ", record " << k;
            ASSERT_EQ(seen[k].eventNumber, expected.eventNumber) << "count " << count << ", record " << k;
            ASSERT_EQ(seen[k].offset, expected.offset) << "count " << count << ", record " << k;
        }
    }
    // A file that has lost records since it was indexed: the stretches fall short.
    ASSERT_TRUE(WriteFile(damaged, bytes.substr(0, OffsetOf(n / 2))));
    lm::FileSource shorter;
    ASSERT_TRUE(shorter.Open(damaged.c_str(), &why)) << why;
    EXPECT_FALSE(lm::ForEveryRecordInParallel(shorter, idx, m, [](const lm::Record&, uint64_t, uint64_t) {}));
}

TEST_F(ListModeFileTest, TraceReadsCheckLocationAndLength)
{
    Record(0.2);
    uint32_t withTrace = 0, without = 0;
    while (Event(withTrace)[10] == 0)
        ++withTrace;
    while (Event(without)[10] != 0)
        ++without;
    const uint32_t* ev = Event(withTrace);
    const auto length = int16_t(ev[10]);
    std::vector<uint16_t> whole(size_t(length) + 1, 0xEEEE), part(size_t(length), 0xEEEE);
    ASSERT_EQ(QLIB(Quilo16ReadListModeTrace)(file.c_str(), whole.data(), length, ev[11]), 0) << LogText();
    EXPECT_EQ(whole.back(), 0xEEEE);
    ASSERT_EQ(QLIB(Quilo16ReadListModeTrace)(file.c_str(), part.data(), int16_t(length / 2), ev[11]), 0);
    EXPECT_TRUE(std::equal(part.begin(), part.begin() + length / 2, whole.begin()));
    EXPECT_EQ(part[size_t(length / 2)], 0xEEEE);
    const struct
    {
        const char* name;
        int16_t words;
        uint32_t location;
        const char* log;
    } cases[] = {
        {"longer than the trace", int16_t(length + 1), ev[11], "were asked for"},
        {"no trace", 1, Event(without)[11], "has a trace of 0 samples"},
        {"zero samples", 0, ev[11], "below 1"},
        {"negative count", -5, ev[11], "below 1"},
        {"beyond the last event", 1, table.counts[0], "no event at location"},
        {"far beyond", 1, 0xFFFFFFFFu, "no event at location"},
    };
    for (const auto& c : cases) {
        std::vector<uint16_t> buf(4, 0xEEEE);
        EXPECT_EQ(QLIB(Quilo16ReadListModeTrace)(file.c_str(), buf.data(), c.words, c.location), QUILO16_E_ARGUMENT)
            << c.name;
        EXPECT_NE(LogText().find(c.log), std::string::npos) << c.name;
        EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](uint16_t s) { return s == 0xEEEE; })) << c.name;
    }
    EXPECT_EQ(QLIB(Quilo16ReadListModeTrace)(file.c_str(), nullptr, 1, ev[11]), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16ReadListModeTrace)((file + ".none").c_str(), whole.data(), 1, ev[11]), QUILO16_E_FILE);
}

TEST_F(ListModeFileTest, OfflineFiltersUseTheChannelsParametersOrTheDefaults)
{
    Record(0.2);
    uint32_t e = 0;
    while (Event(e)[10] == 0)
        ++e;
    const uint32_t location = Event(e)[11];
    const auto n = int16_t(Event(e)[10]);
    struct Responses
    {
        std::vector<uint16_t> rcd;
        std::vector<double> fast, cfd, slow;
    };
    auto compute = [&](int16_t module, int16_t channel) {
        Responses r {std::vector<uint16_t>(n), std::vector<double>(n), std::vector<double>(n), std::vector<double>(n)};
        EXPECT_EQ(QLIB(Quilo16ComputeFastFiltersOffline)(file.c_str(), module, channel, location, n, r.rcd.data(),
                                                         r.fast.data(), r.cfd.data()),
                  0)
            << LogText();
        EXPECT_EQ(QLIB(Quilo16ComputeSlowFiltersOffline)(file.c_str(), module, channel, location, n, r.rcd.data(),
                                                         r.slow.data()),
                  0)
            << LogText();
        return r;
    };
    const Responses booted = compute(0, 0);
    ASSERT_EQ(WriteChan("TRIGGER_RISETIME", 0.5, 0, 0), 0);
    ASSERT_EQ(WriteChan("ENERGY_RISETIME", 2.0, 0, 0), 0);
    const Responses changed = compute(0, 0);
    EXPECT_EQ(changed.rcd, booted.rcd);
    EXPECT_NE(changed.fast, booted.fast);
    EXPECT_NE(changed.slow, booted.slow);
    EXPECT_EQ(compute(0, 1).fast, booted.fast) << "channel 1 still has the default filters";
    // Without a system (or for a module that is not booted): the defaults.
    QLIB(QuiloSimReset)();
    const Responses defaults = compute(0, 0);
    EXPECT_EQ(defaults.rcd, booted.rcd);
    EXPECT_EQ(defaults.fast, booted.fast);
    EXPECT_EQ(defaults.cfd, booted.cfd);
    EXPECT_EQ(defaults.slow, booted.slow);
    EXPECT_EQ(compute(23, 15).slow, booted.slow);
    std::vector<double> buf(n);
    std::vector<uint16_t> rcd(n);
    EXPECT_EQ(
        QLIB(Quilo16ComputeFastFiltersOffline)(file.c_str(), 24, 0, location, n, rcd.data(), buf.data(), buf.data()),
        QUILO16_E_ARGUMENT);
    EXPECT_EQ(
        QLIB(Quilo16ComputeFastFiltersOffline)(file.c_str(), 0, 16, location, n, rcd.data(), buf.data(), buf.data()),
        QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16ComputeSlowFiltersOffline)(file.c_str(), 0, 0, location, n, rcd.data(), nullptr),
              QUILO16_E_ARGUMENT);
    EXPECT_EQ(
        QLIB(Quilo16ComputeSlowFiltersOffline)(file.c_str(), 0, 0, location, int16_t(n + 1), rcd.data(), buf.data()),
        QUILO16_E_ARGUMENT);
}

// Another run's file written in place under the same name (a second session with the same run
// number): its records line up with the first file's, so a valid header stands where the first
// file's last record was. Every spelling of the path reads the new file's events, and so does
// the first spelling again.
// The bytes of records with energies from firstEnergy on and traces of traceLength samples.
std::string Records(uint32_t records, uint16_t firstEnergy, uint16_t traceLength = 10)
{
    std::vector<uint32_t> words;
    lm::Record r;
    r.traceLength = traceLength;
    const std::vector<uint16_t> trace(traceLength, 100);
    for (uint32_t k = 0; k < records; ++k) {
        r.energy = uint16_t(firstEnergy + k);
        r.eventNumber = k;
        r.timestamp = 1000u * k;
        lm::AppendRecord(words, r, trace);
    }
    return std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

std::string RunFile(uint32_t records, uint16_t firstEnergy) { return lm::FileHeader() + Records(records, firstEnergy); }

std::vector<uint32_t> Energies(const EventTable& t)
{
    std::vector<uint32_t> e;
    for (size_t k = 0; k < t.info.size() / 68; ++k)
        e.push_back(t.info[68 * k + 9]);
    return e;
}

std::vector<uint32_t> Range(uint32_t first, uint32_t n)
{
    std::vector<uint32_t> v(n);
    for (uint32_t k = 0; k < n; ++k)
        v[k] = first + k;
    return v;
}

TEST_F(ListModeFileTest, AFileRewrittenInPlaceIsReadAnewThroughEverySpellingOfItsPath)
{
    namespace fs = std::filesystem;
    const std::string dir = qlib::TempDir() + "/rewritten";
    fs::create_directories(dir);
    const std::string file = dir + "/Data0001_mod00.bin";
    const std::string link = dir + "/link.bin";
    fs::create_symlink(file, link);
    const struct
    {
        const char* name;
        std::string path;
    } spellings[] = {
        {"the same", file},
        {"double slash", dir + "//Data0001_mod00.bin"},
        {"dot", dir + "/./Data0001_mod00.bin"},
        {"relative", fs::relative(file).string()},
        {"symbolic link", link},
    };
    for (const auto& s : spellings) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(WriteFile(file, RunFile(200, 1000)));
        EXPECT_EQ(Energies(LoadEvents(file, 0)), Range(1000, 200));
        ASSERT_TRUE(WriteFile(file, RunFile(300, 5000))); // longer: it looks as if it had grown
        EXPECT_EQ(Energies(LoadEvents(s.path, 0)), Range(5000, 300));
        EXPECT_EQ(Energies(LoadEvents(file, 0)), Range(5000, 300));
        ASSERT_TRUE(WriteFile(file, RunFile(300, 9000))); // the same size, at once: the same time stamp
        EXPECT_EQ(Energies(LoadEvents(s.path, 0)), Range(9000, 300));
    }
}

// A file rewritten in place with the same size and the same first 64 KB, its modification time
// then set back to the nanosecond (a copy that keeps the time stamps): its later records are
// others (one of twice the length for every two). The file is read anew: its own events.
TEST_F(ListModeFileTest, AFileRewrittenWithItsModificationTimeSetBackIsReadAnew)
{
    const std::string file = qlib::TempDir() + "/Data0001_mod00.bin";
    // 52-byte records: the first 2000 fill 104 KB.
    const std::string before = lm::FileHeader() + Records(2000, 1000) + Records(2000, 20000);
    const std::string after = lm::FileHeader() + Records(2000, 1000) + Records(1000, 40000, 36);
    ASSERT_EQ(before.size(), after.size());
    ASSERT_EQ(before.substr(0, 100000), after.substr(0, 100000));
    ASSERT_TRUE(WriteFile(file, before));
    ASSERT_EQ(LoadEvents(file, 0).counts[0], 4000u);
    struct stat old
    { };
    ASSERT_EQ(::stat(file.c_str(), &old), 0);

    ASSERT_TRUE(WriteFile(file, after));
    // The status change time follows the kernel's clock, which may not have moved on since the
    // first file was read: set the time back until it has.
    struct stat now
    { };
    const timespec times[2] = {old.st_atim, old.st_mtim};
    for (int tries = 0; tries < 5000; ++tries) {
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(file.c_str(), &now), 0);
        if (now.st_ctim.tv_sec != old.st_ctim.tv_sec || now.st_ctim.tv_nsec != old.st_ctim.tv_nsec)
            break;
        ::usleep(1000);
    }
    ASSERT_EQ(now.st_size, old.st_size);
    ASSERT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec);
    ASSERT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec);
    ASSERT_NE(now.st_ctim.tv_sec * 1000000000ll + now.st_ctim.tv_nsec,
              old.st_ctim.tv_sec * 1000000000ll + old.st_ctim.tv_nsec);

    std::vector<uint32_t> expected = Range(1000, 2000);
    const std::vector<uint32_t> later = Range(40000, 1000);
    expected.insert(expected.end(), later.begin(), later.end());
    EXPECT_EQ(Energies(LoadEvents(file, 0)), expected);
}

} // namespace
