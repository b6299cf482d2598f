// The DSP views' pure rules: the address and name of a name-file line, the naming of rows by the
// addresses they show (multi-word variables, the last one running to the end, lines out of order
// or outside the rows, each view's part of the list), the texts of a word in both modes and back, and the memory fills'
// progress steps.
#include "dsp/DspMemoryImages.h"
#include "dsp/DspNameFile.h"
#include "dsp/DspViewCommon.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

QString Line(uint32_t address, const char* name)
{
    return QStringLiteral("mem  ") + QString::number(address, 16) + QStringLiteral("  ") + QString::fromLatin1(name);
}

TEST(DspNameLine, AddressFromCharacters6To10AndNameFrom13)
{
    struct Case
    {
        const char* line;
        uint32_t address;
        const char* name;
    };
    const Case cases[] = {
        {"mod  4a000  ModIndex", 0x4A000, "ModIndex"},
        {"xxxxx4A03FyyName with blanks ", 0x4A03F, "Name with blanks "},
        {"mod  4a0g0  X", 0x4A0, "X"}, // reading stops at the first non-digit
        {"mod  zz000  X", 0, "X"}, // no digits: 0
        {"mod  4a000  ", 0x4A000, ""}, // exactly 12 characters: no name
        {"mod  4a0", 0x4A0, ""}, // short line
        {"ab", 0, ""},
        {"mod  4a0001234Name", 0x4A000, "34Name"}, // characters 11 and 12 are not read
    };
    for (const Case& c : cases) {
        EXPECT_EQ(dspnames::LineAddress(QString::fromLatin1(c.line)), c.address) << c.line;
        EXPECT_EQ(dspnames::LineName(QString::fromLatin1(c.line)), QString::fromLatin1(c.name)) << c.line;
    }
    EXPECT_EQ(dspnames::ElementLabel(1), "[01]");
    EXPECT_EQ(dspnames::ElementLabel(99), "[99]");
    EXPECT_EQ(dspnames::ElementLabel(100), "[100]");
}

TEST(DspNameRows, MultiWordVariablesAndTheLastOneRunningToTheEndOfTheBlock)
{
    // Block 0 of a list: A, B (3 words), C, D running to 0x4FFFF; block 1 from the 0x50000 line.
    const std::vector<QString> lines {Line(0x49180, "A"), Line(0x49181, "B"), Line(0x49184, "C"),
                                      Line(0x49185, "D"), Line(0x50000, "E"), Line(0x50065, "F")};
    const auto block0 = dspnames::NameMemoryBlock(lines, 0, 28288);
    ASSERT_TRUE(block0);
    const std::vector<QString> head(block0->begin(), block0->begin() + 7);
    EXPECT_EQ(head, (std::vector<QString> {"A", "B[00]", "[01]", "[02]", "C", "D[00]", "[01]"}));
    EXPECT_EQ(block0->back(), dspnames::ElementLabel(0x4FFFF - 0x49185));

    // Block 1: E covers 101 words, F runs to 0x5FFFF.
    const auto block1 = dspnames::NameMemoryBlock(lines, 1, 65536);
    ASSERT_TRUE(block1);
    EXPECT_EQ((*block1)[0], "E[00]");
    EXPECT_EQ((*block1)[100], "[100]");
    EXPECT_EQ((*block1)[101], "F[00]");
    EXPECT_EQ((*block1)[65535], dspnames::ElementLabel(0x5FFFF - 0x50065));
}

TEST(DspNameRows, ParameterAreasAreNamedFromTheirFixedAddresses)
{
    // A variable at 0x4A03A followed by the first channel variable at 0x4A040; the last result
    // variable runs to the area's last row.
    const std::vector<QString> lines {Line(0x4A000, "First"), Line(0x4A03A, "Tail"), Line(0x4A040, "Chan"),
                                      Line(0x4A340, "R0"), Line(0x4A4F7, "Last")};
    const auto areas = dspnames::NameParameterAreas(lines, {64, 768, 448});
    ASSERT_EQ(areas.size(), 3U);
    EXPECT_EQ(areas[0][0], "First[00]");
    EXPECT_EQ(areas[0][57], "[57]");
    EXPECT_EQ(areas[0][58], "Tail[00]");
    EXPECT_EQ(areas[0][59], "[01]");
    EXPECT_EQ(areas[0][63], "[05]");
    EXPECT_EQ(areas[1][0], "Chan[00]");
    EXPECT_EQ(areas[2][439], "Last[00]");
    EXPECT_EQ(areas[2][447], "[08]");

    // Areas that do not begin at their first word keep every name at its own address; naming
    // stops before an area in which no variable begins.
    const auto shifted = dspnames::NameParameterAreas({Line(0x4A002, "M"), Line(0x4A045, "C")}, {64, 768, 448});
    ASSERT_EQ(shifted.size(), 2U);
    EXPECT_EQ(shifted[0][0], QString());
    EXPECT_EQ(shifted[0][2], "M[00]");
    EXPECT_EQ(shifted[0][63], "[61]");
    EXPECT_EQ(shifted[1][4], "[66]") << "M runs on up to the next variable";
    EXPECT_EQ(shifted[1][5], "C[00]");
}

TEST(DspNameRows, EachRowIsNamedByItsAddressWhateverTheOrderOfTheLines)
{
    struct Case
    {
        const char* what;
        std::vector<QString> lines;
        std::vector<QString> rows; // block 0's first rows expected
        QString lastRow;
    };
    const std::vector<Case> cases {
        {"an empty line ends the list",
         {Line(0x49180, "A"), Line(0x49182, "B"), QString(), Line(0x49190, "Z")},
         {"A[00]", "[01]", "B[00]", "[01]"},
         dspnames::ElementLabel(0x4FFFF - 0x49182)},
        {"lines out of order",
         {Line(0x49185, "A"), Line(0x49181, "B"), Line(0x49186, "C")},
         {"", "B[00]", "[01]", "[02]", "[03]", "A", "C[00]"},
         dspnames::ElementLabel(0x4FFFF - 0x49186)},
        {"a file beginning later moves no name",
         {Line(0x49190, "A"), Line(0x49191, "B")},
         {"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "A", "B[00]"},
         dspnames::ElementLabel(0x4FFFF - 0x49191)},
        {"a line below the block and one far beyond",
         {Line(0x49180, "A"), Line(0x10000, "Low"), Line(0x7FFFF, "High")},
         {"A[00]", "[01]"},
         dspnames::ElementLabel(28287)},
        {"two lines of one address: the later one names it",
         {Line(0x49180, "A"), Line(0x49180, "B"), Line(0x49182, "C")},
         {"B[00]", "[01]", "C[00]"},
         dspnames::ElementLabel(0x4FFFF - 0x49182)},
    };
    for (const Case& c : cases) {
        const auto rows = dspnames::NameMemoryBlock(c.lines, 0, 28288);
        ASSERT_TRUE(rows) << c.what;
        ASSERT_EQ(rows->size(), 28288U) << c.what;
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ((*rows)[i], c.rows[i]) << c.what << " row " << i + 1;
        EXPECT_EQ(rows->back(), c.lastRow) << c.what;
    }

    // Block 1 takes the lines from the first one inside it, past an empty line before it.
    const std::vector<QString> list {Line(0x49180, "A"), QString(), Line(0x50002, "B"), Line(0x50004, "C")};
    const auto block1 = dspnames::NameMemoryBlock(list, 1, 65536);
    ASSERT_TRUE(block1);
    EXPECT_EQ((*block1)[0], QString());
    EXPECT_EQ((*block1)[2], "B[00]");
    EXPECT_EQ((*block1)[4], "C[00]");
    EXPECT_FALSE(dspnames::NameMemoryBlock({Line(0x49180, "A")}, 1, 65536)) << "no variable in block 1";
    EXPECT_FALSE(dspnames::NameMemoryBlock({QString(), Line(0x49180, "A")}, 0, 28288)) << "an empty list";
}

TEST(DspWords, TextsOfAWordAndWordsOfATextInBothModes)
{
    EXPECT_EQ(DspWordText(-1, true), "FFFFFFFF");
    EXPECT_EQ(DspWordText(-1, false), "4294967295");
    EXPECT_EQ(DspWordText(42, true), "0000002A");
    EXPECT_EQ(DspWordText(42, false), "42");
    EXPECT_EQ(DspWordText(INT32_MIN, false), "2147483648");

    struct Case
    {
        const char* text;
        bool hex;
        std::optional<int32_t> word;
    };
    const Case cases[] = {
        {"FFFFFFFF", true, -1},
        {"4294967295", false, -1},
        {"2147483648", false, INT32_MIN},
        {"2147483647", false, INT32_MAX},
        {"2.5", false, 2},
        {"3.5", false, 4},
        {"2147483647.3", false, INT32_MAX},
        {"", true, 0},
        {"ABCD", true, 0xABCD},
        {"0000002A", true, 42},
        {"", false, std::nullopt},
        {"12AB", false, std::nullopt},
        {"4294967296", false, std::nullopt},
        {"-1", false, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DspTextWord(QString::fromLatin1(c.text), c.hex), c.word) << '"' << c.text << "\" hex " << c.hex;
}

TEST(DspMemoryFill, ProgressEvery4096Rows)
{
    struct Case
    {
        int row;
        int rows;
        std::optional<float> value;
    };
    const Case cases[] = {
        {4095, 28288, std::nullopt}, {4096, 28288, 28.9593F},  {8192, 28288, 43.4389F}, {20480, 28288, 86.8778F},
        {24576, 28288, 100.0F},      {4096, 65536, 12.5F},     {57344, 65536, 93.75F},  {61440, 65536, 100.0F},
        {65536, 65536, 100.0F},      {0, 65536, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<float> v = MemoryFillProgress(c.row, c.rows);
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.row;
        if (v) {
            EXPECT_NEAR(*v, *c.value, 0.00005) << c.row << " of " << c.rows;
        }
    }
}

} // namespace
