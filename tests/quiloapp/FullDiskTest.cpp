// The library's saves on a full disk (a small tmpfs, mounted when the tests run as root): each
// fails with QUILO16_E_FILE and a log entry, an earlier file under the name keeps its bytes, and
// no temporary or partial file is left beside it.
#include "AcquisitionTestSupport.h"
#include "ListMode.h"
#include "SmallDisk.h"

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
        disk.Fill();
        EXPECT_EQ(s.save(disk.Path(s.file)), QUILO16_E_FILE);
        EXPECT_NE(LogText().find("cannot write"), std::string::npos) << LogText();
        EXPECT_EQ(qtest::FileBytes(disk.Path(s.file)), earlier);
        EXPECT_EQ(disk.Names(), s.file);
        ASSERT_EQ(::unlink(disk.Path(s.file).c_str()), 0);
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
