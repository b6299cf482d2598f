// The run's file names and the checks of the output folder and base name, without a window.
#include "shell/Quilo16_Globals.h"
#include "shell/RunFileNames.h"

#include <QTemporaryDir>

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The folder, base name, run number and suffix given to RunFileName, and the full name expected
// from them.
struct NameCase
{
    const char* folder;
    const char* base;
    int32_t run;
    const char* suffix;
    const char* expected;
};

TEST(RunFileNamesTest, JoinsFolderAndNameAsPathsWithTheRunNumberInAtLeastFourDigits)
{
    // Run 7 is padded to 0007, and 12345 keeps all five digits. A trailing slash on the folder is
    // not doubled. An empty base name gives just the number, "/data/0000.set".
    const NameCase cases[] = {
        {"/data", "Data", 7, "_mod03.mca", "/data/Data0007_mod03.mca"},
        {"/data/", "Data", 7, ".set", "/data/Data0007.set"},
        {"/data", "Run", 12345, "_mod00.bin", "/data/Run12345_mod00.bin"},
        {"/data", "", 0, ".set", "/data/0000.set"},
        {"rel", "a b.c", 42, "_mod23.mca", "rel/a b.c0042_mod23.mca"},
    };
    for (const NameCase& c : cases)
        EXPECT_EQ(RunFileName(c.folder, c.base, c.run, c.suffix), c.expected) << c.folder << " " << c.base;
}

// Names are built only for NumModules modules: with 3, index 3 stays empty. An MCA build leaves
// the list-mode names untouched.
TEST(RunFileNamesTest, McaRunsNameHistogramsInTheirFolderAndLeaveTheListModeNames)
{
    Quilo16_Globals g;
    g.NumModules = 3;
    g.HistogramDataPath = "/h";
    g.ListModeDataPath = "/l";
    g.OutputFileBaseName = "D";
    g.RunNumber = 7;
    g.ListModeDataFiles[0] = "kept";

    g.RunType = McaRunType;
    BuildRunFileNames(g);
    EXPECT_EQ(g.HistogramDataFiles[2], "/h/D0007_mod02.mca");
    EXPECT_EQ(g.HistogramDataFiles[3], "") << "only the system's modules";
    EXPECT_EQ(g.RunSettingsFileName, "/h/D0007.set");
    EXPECT_EQ(g.ListModeDataFiles[0], "kept");

    // Every RunType other than McaRunType puts all names in the list-mode folder. It still names
    // the histograms with .mca and adds .bin list-mode files.
    for (int16_t runType : {256, 0, 42}) {
        g.RunType = runType;
        BuildRunFileNames(g);
        EXPECT_EQ(g.HistogramDataFiles[1], "/l/D0007_mod01.mca") << runType;
        EXPECT_EQ(g.ListModeDataFiles[0], "/l/D0007_mod00.bin") << runType;
        EXPECT_EQ(g.RunSettingsFileName, "/l/D0007.set") << runType;
    }
}

TEST(RunFileNamesTest, OutputFolderMustExistAndBeAFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();
    std::ofstream(folder + "/file") << "x";
    // A folder with or without a trailing slash passes.
    EXPECT_FALSE(OutputFolderProblem(folder));
    EXPECT_FALSE(OutputFolderProblem(folder + "/"));
    // A regular file, a missing path and the empty path are all refused, and each problem text
    // quotes the path; the empty one appears as "".
    for (const std::string& bad : {folder + "/file", folder + "/missing", std::string()}) {
        const std::optional<QString> problem = OutputFolderProblem(bad);
        ASSERT_TRUE(problem) << bad;
        EXPECT_TRUE(problem->contains(QString::fromStdString("\"" + bad + "\""))) << problem->toStdString();
    }
}

TEST(RunFileNamesTest, BaseNameMayHoldNoPathSeparatorOrControlCharacter)
{
    // ".." passes because it holds no separator. Non-ASCII letters pass too.
    for (const char* good : {"Data", "a b-c.d_e", "", "..", "Ünïcode"})
        EXPECT_FALSE(BaseNameProblem(good)) << good;
    const std::vector<std::string> bad = {
        "a/b", "/abs", "a\\b", std::string("a\x01") + "b", "tab\t", "del\x7f", std::string("nul\0x", 5)};
    for (const std::string& name : bad)
        EXPECT_TRUE(BaseNameProblem(name)) << name;
}

TEST(RunFileNamesTest, KeyFilterPassesTheNameCharactersBackspaceAndEnter)
{
    std::string passed;
    // Every key from 0 to 255 is tried, so the expected string lists every passing key in
    // ascending order, with nothing from 128 up.
    for (int key = 0; key < 256; ++key)
        if (BaseNameKeyPasses(key))
            passed += static_cast<char>(key);
    // Only backspace, carriage return, space, hyphen, dot, digits, letters and underscore pass.
    EXPECT_EQ(passed, std::string("\b\r -.0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz"));
}

} // namespace
