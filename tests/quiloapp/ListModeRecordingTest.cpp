// A list-mode run's records on their way to the disk: a save during the run hands them to the
// library's writer and returns; the writer holds a bounded amount of them, so that under a disk
// slower than the records the FIFO fills up (and counts what it loses) while nothing taken is
// lost; a save fails once the file's name no longer names the run's file; a process killed during
// a run leaves a file of whole records, at most the records in flight missing; the writer of a
// parent of fork() is left alone in the child, which writes files of its own.
#include "AcquisitionTestSupport.h"
#include "Acquisition.h"
#include "ListMode.h"
#include "ListModeWriter.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

namespace {

using namespace acqtest;
using qlib::LogText;
using quilo::lm::FileWriter;

constexpr uint64_t kFifoBytes = uint64_t(quilo::lm::kFifoWords) * 4;

uint64_t InFlight(int16_t module)
{
    uint64_t bytes = 0;
    EXPECT_EQ(QLIB(QuiloSimListModeBytesInFlight)(module, &bytes), 0);
    return bytes;
}

class ListModeRecordingTest : public AcquisitionTest
{
protected:
    void TearDown() override
    {
        QLIB(QuiloSimThrottleListModeWrites)(-1);
        AcquisitionTest::TearDown();
    }
    // Module 0 booted with a 5 us trace on every channel: about 48 MB of records a second.
    void BootWithTraces()
    {
        BootSystem({kSlot14b100});
        for (int16_t ch = 0; ch < 16; ++ch)
            ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(ReadChan("CHANNEL_CSRA", 0, ch)) | (1u << 8)), 0, ch),
                      0);
    }
    // Saves with EndOfRunRead 1 until the module reports its run as ended, then the last save; the
    // words saved.
    uint64_t EndAndDrain(const std::string& file)
    {
        EXPECT_EQ(QLIB(Quilo16EndRun)(1), 0);
        uint64_t words = 0;
        uint32_t w = 0;
        for (int round = 0; round < 100 && QLIB(Quilo16CheckRunStatus)(0) != 0; ++round) {
            EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &w, 0, 1), 0) << LogText();
            words += w;
        }
        EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &w, 0, 1), 0) << LogText();
        return words + w;
    }
};

TEST_F(ListModeRecordingTest, UnderADiskSlowerThanTheRecordsTheFifoFillsAndNothingTakenIsLost)
{
    BootWithTraces();
    const std::string file = qlib::TempDir() + "/slow_disk.bin";
    ASSERT_EQ(QLIB(QuiloSimThrottleListModeWrites)(0), 0); // the disk takes nothing for now
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    const double t0 = QLIB(QuiloSimNow)();
    uint64_t taken = 0, mostInFlight = 0;
    int refused = 0;
    for (int k = 1; k <= 50; ++k) { // a save every 10 ms for half a second
        QLIB(QuiloSimSetClock)(t0 + 0.01 * k);
        uint32_t words = 99;
        ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), 0) << LogText();
        taken += words;
        refused += words == 0;
        mostInFlight = std::max(mostInFlight, InFlight(0));
    }
    // The records in flight stay within the writer's bound, which they reach; the saves then take
    // nothing, the FIFO fills up and the module loses events, as dead time of every channel.
    EXPECT_LE(mostInFlight, FileWriter::kInFlightBytes);
    EXPECT_GT(mostInFlight, FileWriter::kInFlightBytes - kFifoBytes);
    EXPECT_EQ(mostInFlight, taken * 4);
    EXPECT_GT(refused, 30);
    const auto stats = Stats(0);
    uint64_t lost = 0;
    for (int16_t ch = 0; ch < 16; ++ch) {
        lost += Counter(stats, quilo::acq::kLostHi, quilo::acq::kLostLo, ch);
        EXPECT_LT(QLIB(Quilo16ComputeLiveTime)(stats.data(), 0, ch), 0.25) << "ch " << ch;
    }
    EXPECT_GT(lost, 10000u);
    EXPECT_EQ(std::filesystem::file_size(file), quilo::lm::kFileHeaderBytes) << "nothing written yet";

    // Once the disk takes them, the end of the run writes every record taken, and the rest.
    ASSERT_EQ(QLIB(QuiloSimThrottleListModeWrites)(-1), 0);
    taken += EndAndDrain(file);
    EXPECT_EQ(InFlight(0), 0u);
    EXPECT_EQ(std::filesystem::file_size(file), quilo::lm::kFileHeaderBytes + 4 * taken);
    const EventTable t = LoadEvents(file, 0);
    EXPECT_EQ(t.counts[0], uint32_t(QLIB(Quilo16ComputeProcessedEvents)(Stats(0).data(), 0)));
}

// A run's file removed or replaced under its name (or its folder removed): the next save fails
// and says so, and the FIFO keeps its records; the records do not go into a file out of sight.
TEST_F(ListModeRecordingTest, ASaveFailsOnceTheNameNoLongerNamesTheRunsFile)
{
    const struct
    {
        const char* name;
        std::function<void(const std::string& file, const std::string& folder)> change;
        const char* reason;
    } cases[] = {
        {"removed", [](const std::string& file, const std::string&) { ASSERT_EQ(::unlink(file.c_str()), 0); },
         "No such file or directory"},
        {"replaced",
         [](const std::string& file, const std::string&) {
             ASSERT_TRUE(WriteFile(file + ".new", "another file"));
             ASSERT_EQ(::rename((file + ".new").c_str(), file.c_str()), 0);
         },
         "another file took its name"},
        {"folder removed", [](const std::string&, const std::string& folder) { std::filesystem::remove_all(folder); },
         "No such file or directory"},
    };
    BootSystem({kSlot14b100});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = qlib::TempDir() + "/" + c.name;
        std::filesystem::create_directory(folder);
        const std::string file = folder + "/run_mod00.bin";
        ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
        Advance(0.01);
        uint32_t words = 0;
        ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), 0) << LogText();
        c.change(file, folder);
        Advance(0.01);
        words = 99;
        EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), QUILO16_E_FILE);
        EXPECT_EQ(words, 99u);
        EXPECT_NE(LogText().find("\"" + file + "\" no longer names the file this run writes: " + c.reason),
                  std::string::npos)
            << LogText();
        EXPECT_GT(QLIB(Quilo16ComputeProcessedEvents)(Stats(0).data(), 0), 0.0);
        EXPECT_GT(Stats(0)[quilo::resw::FifoWords], 0u) << "the FIFO keeps its records";
        ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
    }
}

// The recording child of the test below: records a list-mode run with traces on the wall clock,
// saving every millisecond, and after each save writes the words saved so far to `report`.
[[noreturn]] void RecordUntilKilled(const std::string& file, int report)
{
    QLIB(QuiloSimUseVirtualClock)(0);
    if (QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW) != 0)
        std::_Exit(2);
    uint64_t taken = 0;
    for (;;) {
        uint32_t words = 0;
        if (QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0) != 0)
            std::_Exit(3);
        taken += words;
        if (::write(report, &taken, sizeof taken) != ssize_t(sizeof taken))
            std::_Exit(4);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The test runs itself again in a new process as the recording child (a child of fork() alone
// would inherit this process's library threads), and kills it in the middle of its run. Between
// fork() and exec the child makes only system calls: what it needs is made before the fork, since
// a lock another thread held at the fork (the memory allocator's, under a sanitizer) stays held
// in the child.
TEST_F(ListModeRecordingTest, AProcessKilledDuringARunLeavesItsFileWithWholeRecords)
{
    BootWithTraces();
    if (const char* child = std::getenv("QUILO_TEST_RECORD_UNTIL_KILLED"))
        RecordUntilKilled(child, std::atoi(std::getenv("QUILO_TEST_REPORT_FD")));
    const std::string file = qlib::TempDir() + "/killed.bin";
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const std::string filter = std::string("--gtest_filter=") +
        ::testing::UnitTest::GetInstance()->current_test_suite()->name() + "." +
        ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::vector<std::string> env = {"QUILO_TEST_RECORD_UNTIL_KILLED=" + file,
                                    "QUILO_TEST_REPORT_FD=" + std::to_string(report[1])};
    for (char** e = environ; *e; ++e)
        env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    char name[] = "quiloapp_tests";
    char* const argv[] = {name, const_cast<char*>(filter.c_str()), nullptr};
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(report[0]);
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execve("/proc/self/exe", argv, envp.data());
        ::_exit(127);
    }
    ::close(report[1]);
    // Until the child has saved 32 MB (or 30 s have passed), then kill -9.
    uint64_t saved = 0, got = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (saved < (uint64_t(32) << 20) / 4 && std::chrono::steady_clock::now() < until &&
           ::read(report[0], &got, sizeof got) == ssize_t(sizeof got))
        saved = got;
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(report[0]);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child ended by itself: " << status;
    ASSERT_GE(saved, (uint64_t(32) << 20) / 4) << "the child saved too little";

    // Whole records from the header on; the last one may be cut short by the kill.
    const std::string bytes = ReadAll(file);
    ASSERT_GE(bytes.size(), quilo::lm::kFileHeaderBytes);
    std::string why;
    const std::span<const uint8_t> data(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(quilo::lm::CheckFileHeader(data.first(quilo::lm::kFileHeaderBytes), &why)) << why;
    quilo::lm::Damage damage;
    uint64_t records = 0;
    const uint64_t end = quilo::lm::Scan(data, quilo::lm::kFileHeaderBytes, damage, [&](auto&&...) {
        ++records;
        return true;
    });
    EXPECT_EQ(damage.skippedBytes, 0u) << damage.Text();
    EXPECT_LT(bytes.size() - end, quilo::lm::kMaxRecordBytes);
    EXPECT_GT(records, 0u);
    // Of the records saved before the last report, at most those in flight are missing (and the
    // one the kill cut short).
    EXPECT_GE(end - quilo::lm::kFileHeaderBytes + FileWriter::kBufferBytes + quilo::lm::kMaxRecordBytes, 4 * saved);
}

// A child of fork() leaves the writer of its parent alone (its thread is not in the child, and
// the records in flight are the parent's to write) and writes its own files with writers of its
// own; the parent's file gets its records once. The parent's writer has written once before the
// fork, so that its thread is past its start (which allocates: a sanitizer's allocator lock held
// at the fork would stay held in the child) and waits at the fork without a lock.
TEST(ListModeWriterTest, AChildOfForkLeavesTheParentsWriterAloneAndWritesItsOwnFiles)
{
    const std::string dir = qlib::TempDir();
    const std::string parentFile = dir + "/parent.bin", childFile = dir + "/child.bin";
    auto open = [](const std::string& path) {
        const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        struct stat sb
        { };
        EXPECT_EQ(::fstat(fd, &sb), 0);
        return std::make_unique<FileWriter>(fd, path, sb.st_dev, sb.st_ino);
    };
    const std::vector<uint32_t> words(4096, 0x5A5A5A5Au);
    const uint64_t bytes = words.size() * 4;
    std::unique_ptr<FileWriter> parent = open(parentFile);
    ASSERT_TRUE(parent->Append(words));
    parent->WaitWritten();
    FileWriter::SetRateForTesting(0); // the parent's next records stay in flight across the fork
    ASSERT_TRUE(parent->Append(words));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        FileWriter::SetRateForTesting(-1);
        bool ok = parent->Inherited();
        parent->Close(true);
        std::unique_ptr<FileWriter> own = open(childFile);
        std::string why;
        ok = ok && !own->Inherited() && own->Append(words) && own->Drain(&why) && own->Flush(&why);
        own->Close(true);
        std::_Exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(std::filesystem::file_size(childFile), bytes);
    EXPECT_EQ(std::filesystem::file_size(parentFile), bytes) << "the child wrote none of the parent's records";
    FileWriter::SetRateForTesting(-1);
    std::string why;
    EXPECT_FALSE(parent->Inherited());
    EXPECT_TRUE(parent->Drain(&why)) << why;
    parent->Close(true);
    EXPECT_EQ(std::filesystem::file_size(parentFile), 2 * bytes);
}

} // namespace
