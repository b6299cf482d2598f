/*
 * Checks SaveWholeFile on a small mounted disk. It must write a new file and replace an old one
 * whole. On a full disk or an unwritable path it must return false with a reason in why. In every
 * failure the old file stays intact and no other file is left. Each test compares the disk's file
 * names afterwards, so a stray file fails it.
 */
#include <SaveFile.h>

#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <string>

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

class SaveFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Without root the disk is not mounted, so the tests are skipped rather than failed.
        if (!disk.Mounted())
            GTEST_SKIP() << "mounting a small tmpfs needs root";
    }
    qtest::SmallDisk disk;
};

TEST_F(SaveFileTest, WritesANewFileAndReplacesAnOldOneWhole)
{
    const std::string target = disk.Path("settings.txt");
    QString why;
    ASSERT_TRUE(qc::SaveWholeFile(Q(target), "first version, long enough to be cut short\r\n", &why))
        << why.toStdString();
    EXPECT_EQ(qtest::FileBytes(target), "first version, long enough to be cut short\r\n");
    ASSERT_TRUE(qc::SaveWholeFile(Q(target), "second\r\n", &why)) << why.toStdString();
    EXPECT_EQ(qtest::FileBytes(target), "second\r\n");
    // Names lists only the target, so neither save left another file on the disk.
    EXPECT_EQ(disk.Names(), "settings.txt");
}

// A full disk: small texts that a buffered writer would only try to write at its flush, and texts
// larger than any buffer. Either way the old file stays whole and no other file is left.
TEST_F(SaveFileTest, FullDiskFailsAndKeepsTheOldFile)
{
    // Each size gets a fresh disk, filled after the old file is written, so no size sees files or
    // space left from the one before.
    for (const std::size_t size : {std::size_t(40), std::size_t(3000), std::size_t(1) << 20}) {
        SCOPED_TRACE("bytes " + std::to_string(size));
        qtest::SmallDisk full;
        const std::string target = full.Path("settings.txt");
        ASSERT_TRUE(full.Write("settings.txt", "old settings\r\n"));
        full.Fill();
        QString why;
        EXPECT_FALSE(qc::SaveWholeFile(Q(target), QByteArray(qsizetype(size), 'x'), &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_EQ(qtest::FileBytes(target), "old settings\r\n");
        EXPECT_EQ(full.Names(), "settings.txt");
    }
}

TEST_F(SaveFileTest, TargetsThatCannotBeWrittenFailWithoutLeavingAFile)
{
    ASSERT_TRUE(disk.Write("taken", ""));
    const struct
    {
        const char* name;
        std::string path;
    } cases[] = {
        {"missing folder", disk.Path("no-such-folder/settings.txt")},
        {"folder", disk.Folder()},
        {"file as folder", disk.Path("taken/settings.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString why;
        EXPECT_FALSE(qc::SaveWholeFile(Q(c.path), "text", &why));
        EXPECT_FALSE(why.isEmpty());
        // After each failed save only the file written before the cases may remain.
        EXPECT_EQ(disk.Names(), "taken");
    }
}

} // namespace
