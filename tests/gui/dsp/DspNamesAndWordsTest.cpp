// The DSP views' pure rules: the address and name of a name-file line, the naming of an area's rows
// (multi-word variables, areas ending at an address or at the end of the list, lines that break
// the layout), the texts of a word in both modes and back, and the memory fills' progress steps.
#include "dsp/DspMemoryImages.h"
#include "dsp/DspNameFile.h"
#include "dsp/DspViewCommon.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

using dspnames::NameArea;

QString Line(uint32_t address, const char* name)
{
    return QStringLiteral("mem  ") + QString::number(address, 16) + QStringLiteral("  ") + QString::fromLatin1(name);
}

TEST(DspNameLine, AddressFromCharacters6To10AndNameFrom13)
{
    struct Case {
        const char* line;
        uint32_t address;
        const char* name;
    };
    const Case cases[] = {
        {"mod  4a000  ModIndex", 0x4A000, "ModIndex"},
        {"xxxxx4A03FyyName with blanks ", 0x4A03F, "Name with blanks "},
        {"mod  4a0g0  X", 0x4A0, "X"},       // reading stops at the first non-digit
        {"mod  zz000  X", 0, "X"},           // no digits: 0
        {"mod  4a000  ", 0x4A000, ""},       // exactly 12 characters: no name
        {"mod  4a0", 0x4A0, ""},             // short line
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

TEST(DspNameArea, MultiWordVariablesAndTheLastOneRunningToTheEnd)
{
    // Block 0 of a list: A, B (3 words), C, D running to 0x4FFFF; the 0x50000 line ends the area.
    const std::vector<QString> lines{Line(0x49180, "A"), Line(0x49181, "B"), Line(0x49184, "C"),
                                     Line(0x49185, "D"), Line(0x50000, "E"), Line(0x50065, "F")};
    const auto block0 = NameArea(lines, 0, 0x49180, 28288, 0x50000, 0x50000);
    const std::vector<QString> head(block0.rows.begin(), block0.rows.begin() + 7);
    EXPECT_EQ(head, (std::vector<QString>{"A", "B[00]", "[01]", "[02]", "C", "D[00]", "[01]"}));
    EXPECT_EQ(block0.rows.back(), dspnames::ElementLabel(0x4FFFF - 0x49185));
    ASSERT_TRUE(block0.next);
    EXPECT_EQ(*block0.next, 4U);

    // Block 1 from the 0x50000 line: E covers 101 words, F runs to 0x5FFFF.
    const auto block1 = NameArea(lines, 4, 0x50000, 65536, std::nullopt, 0x60000);
    EXPECT_EQ(block1.rows[0], "E[00]");
    EXPECT_EQ(block1.rows[100], "[100]");
    EXPECT_EQ(block1.rows[101], "F[00]");
    EXPECT_EQ(block1.rows[65535], dspnames::ElementLabel(0x5FFFF - 0x50065));
    EXPECT_FALSE(block1.next);
}

TEST(DspNameArea, ModuleAreaEndsAtTheFirstChannelLine)
{
    // A variable at 0x4A03A followed by the first channel variable at 0x4A040.
    const std::vector<QString> lines{Line(0x4A000, "First"), Line(0x4A03A, "Tail"), Line(0x4A040, "Chan"),
                                     Line(0x4A340, "Res")};
    const auto module = NameArea(lines, 0, 0x4A000, 64, 0x4A040, 0x4A040);
    EXPECT_EQ(module.rows[0], "First[00]");
    EXPECT_EQ(module.rows[57], "[57]");
    EXPECT_EQ(module.rows[58], "Tail[00]");
    EXPECT_EQ(module.rows[59], "[01]");
    EXPECT_EQ(module.rows[63], "[05]");
    ASSERT_TRUE(module.next);
    EXPECT_EQ(*module.next, 2U);

    // The result area has no end address: its last variable runs to the area's last row.
    const std::vector<QString> results{Line(0x4A340, "R0"), Line(0x4A4F7, "Last")};
    const auto area = NameArea(results, 0, 0x4A340, 448, std::nullopt, 0x4A340 + 448);
    EXPECT_EQ(area.rows[439], "Last[00]");
    EXPECT_EQ(area.rows[447], "[08]");
}

TEST(DspNameArea, AnEmptyLineEndsTheListAndBrokenLinesStayInsideTheGrid)
{
    struct Case {
        const char* what;
        std::vector<QString> lines;
        uint32_t base;
        std::vector<QString> rows; // the first rows expected
        QString lastRow;
    };
    const std::vector<Case> cases{
        {"empty line ends the list", {Line(0x49180, "A"), Line(0x49182, "B"), QString(), Line(0x49190, "Z")}, 0x49180,
         {"A[00]", "[01]", "B[00]", "[01]"}, dspnames::ElementLabel(0x4FFFF - 0x49182)},
        {"descending address: single rows", {Line(0x49185, "A"), Line(0x49181, "B"), Line(0x49186, "C")}, 0x49185,
         {"[04]", "C[00]"}, QString()},
        {"a file beginning later shifts every name", {Line(0x49190, "A"), Line(0x49191, "B")}, 0x49190,
         {"A", "B[00]"}, QString()}, // the rows past 0x4FFFF stay empty
        {"a line below the base and one far beyond", {Line(0x49180, "A"), Line(0x10000, "Low"), Line(0x7FFFF, "High")},
         0x49180, {dspnames::ElementLabel(0x49180 - 0x10000)}, dspnames::ElementLabel(0x49180 - 0x10000 + 28287)},
    };
    for (const Case& c : cases) {
        const auto area = NameArea(c.lines, 0, c.base, 28288, 0x50000, 0x50000);
        ASSERT_EQ(area.rows.size(), 28288U) << c.what;
        for (size_t i = 0; i < c.rows.size(); ++i)
            EXPECT_EQ(area.rows[i], c.rows[i]) << c.what << " row " << i + 1;
        EXPECT_EQ(area.rows.back(), c.lastRow) << c.what;
    }
}

TEST(DspWords, TextsOfAWordAndWordsOfATextInBothModes)
{
    EXPECT_EQ(DspWordText(-1, true), "FFFFFFFF");
    EXPECT_EQ(DspWordText(-1, false), "4294967295");
    EXPECT_EQ(DspWordText(42, true), "0000002A");
    EXPECT_EQ(DspWordText(42, false), "42");
    EXPECT_EQ(DspWordText(INT32_MIN, false), "2147483648");

    struct Case {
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
    struct Case {
        int row;
        int rows;
        std::optional<float> value;
    };
    const Case cases[] = {
        {4095, 28288, std::nullopt}, {4096, 28288, 28.9593F}, {8192, 28288, 43.4389F}, {20480, 28288, 86.8778F},
        {24576, 28288, 100.0F},      {4096, 65536, 12.5F},    {57344, 65536, 93.75F},  {61440, 65536, 100.0F},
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
