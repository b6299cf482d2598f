// The library's saves on a full disk (a small tmpfs, mounted when the tests run as root): each
// fails with QUILO16_E_FILE and a log entry, an earlier file under the name keeps its bytes, and
// no temporary or partial file is left beside it.
#include "AcquisitionTestSupport.h"
#include "ListMode.h"
#include "SmallDisk.h"

#include <unistd.h>

#include <filesystem>
#include <functional>

namespace {

using namespace acqtest;
using qlib::LogText;

class FullDiskTest : public AcquisitionTest
{
protected:
    void SetUp() override
    {
        AcquisitionTest::SetUp();
        if (!disk.Mounted())
            GTEST_SKIP() << "mounting a small disk needs root";
        BootSystem({kSlot14b100});
    }
    qtest::SmallDisk disk;
};

struct Save
{
    const char* name;
    const char* file;
    std::function<int32_t(const std::string&)> save;
};

// The end-of-run save of module 0's FIFO.
int32_t SaveFifo(const std::string& path)
{
    uint32_t words = 12345;
    const int32_t status = QLIB(Quilo16SaveExternalFIFODataToFile)(path.c_str(), &words, 0, 1);
    if (status < 0) {
        EXPECT_EQ(words, 12345u) << "a failed save reports no words saved";
    }
    return status;
}

TEST_F(FullDiskTest, ASaveThatDoesNotFitFailsAndKeepsTheEarlierFile)
{
    const Save saves[] = {
        {"parameter file", "run.set",
         [](const std::string& p) { return QLIB(Quilo16SaveDSPParametersToFile)(p.c_str()); }},
        {"histogram file", "run_mod00.mca",
         [](const std::string& p) { return QLIB(Quilo16SaveHistogramToFile)(p.c_str(), 0); }},
        {"list-mode file", "run_mod00.bin", SaveFifo},
    };
    // A list-mode file as an earlier save of this run left it: the header and no records yet.
    const std::string listHeader = quilo::lm::FileHeader();
    for (const Save& s : saves) {
        SCOPED_TRACE(s.name);
        const std::string earlier = std::string(s.file).ends_with(".bin") ? listHeader : "an earlier run's file";
        ASSERT_TRUE(disk.Write(s.file, earlier));
        ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_RESUME), 0);
        Advance(0.2);
        ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
        // The module has finished its run: the list-mode save is the run's last, which writes and
        // flushes before it returns (a save during the run hands its records to the library's
        // writer, whose failure the next save reports).
        for (int poll = 0; poll < 10 && QLIB(Quilo16CheckRunStatus)(0) != 0; ++poll) { }
        disk.Fill();
        EXPECT_EQ(s.save(disk.Path(s.file)), QUILO16_E_FILE);
        EXPECT_NE(LogText().find("cannot write"), std::string::npos) << LogText();
        EXPECT_EQ(qtest::FileBytes(disk.Path(s.file)), earlier);
        EXPECT_EQ(disk.Names(), s.file);
        ASSERT_EQ(::unlink(disk.Path(s.file).c_str()), 0);
        ASSERT_EQ(::unlink(disk.Path("filler").c_str()), 0);
    }
}

// Waits until the library's writer is done with the records module 0 has saved: written, or
// dropped after a failed write.
void WaitForTheWriter()
{
    uint64_t inFlight = 1;
    for (int wait = 0; wait < 10000 && inFlight > 0; ++wait) {
        ASSERT_EQ(QLIB(QuiloSimListModeBytesInFlight)(0, &inFlight), 0);
        if (inFlight > 0)
            ::usleep(1000);
    }
    ASSERT_EQ(inFlight, 0u);
}

// A list-mode save during a run hands its records to the library's writer and returns; when the
// writer then meets the full disk, the next save of the module fails, and so does the run's last
// save, also when no save came between the failed write and the end. The file ends with the last
// records written whole.
TEST_F(FullDiskTest, AFailedWriteOfARunIsReportedByTheNextSaveAndByTheRunsEnd)
{
    for (const bool saveBeforeTheEnd : {true, false}) {
        SCOPED_TRACE(saveBeforeTheEnd ? "a save after the failed write" : "the run's end after the failed write");
        const std::string file = disk.Path("run_mod00.bin");
        ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
        Advance(0.01);
        uint32_t first = 0, words = 0;
        ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &first, 0, 0), 0) << LogText();
        ASSERT_GT(first, 0u);
        WaitForTheWriter();
        QLIB(QuiloSimThrottleListModeWrites)(0); // the next records stay in flight until the disk is full
        Advance(0.05);
        ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), 0) << LogText();
        ASSERT_GT(words, 0u);
        disk.Fill();
        QLIB(QuiloSimThrottleListModeWrites)(-1);
        if (saveBeforeTheEnd) {
            WaitForTheWriter();
            words = 12345;
            EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), QUILO16_E_FILE);
            EXPECT_EQ(words, 12345u) << "a failed save reports no words saved";
            EXPECT_NE(LogText().find("No space left on device"), std::string::npos) << LogText();
        }
        ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
        for (int poll = 0; poll < 10 && QLIB(Quilo16CheckRunStatus)(0) != 0; ++poll) { }
        const size_t logged = LogText().size();
        EXPECT_EQ(SaveFifo(file), QUILO16_E_FILE);
        EXPECT_NE(LogText().find("cannot write \"" + file + "\": No space left on device", logged), std::string::npos)
            << LogText();
        EXPECT_EQ(std::filesystem::file_size(file), quilo::lm::kFileHeaderBytes + 4 * first);
        ASSERT_EQ(::unlink(file.c_str()), 0);
        ASSERT_EQ(::unlink(disk.Path("filler").c_str()), 0);
    }
}

// A new list-mode file that cannot take even its header is not left behind.
TEST_F(FullDiskTest, ANewListModeFileThatCannotTakeItsHeaderIsRemoved)
{
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    Advance(0.1);
    disk.Fill();
    EXPECT_EQ(SaveFifo(disk.Path("run_mod00.bin")), QUILO16_E_FILE);
    EXPECT_EQ(disk.Names(), "");
}

} // namespace
