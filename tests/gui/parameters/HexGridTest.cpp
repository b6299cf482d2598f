// The hexadecimal grids: the conversions of the multiplicity masks (unsigned words as Doubles) and
// of the module words (signed 32-bit), texts that read as 0, texts equal in value, and the two
// per-module grids addressed by their row whatever module the form shows.
#include "ParamFormTestSupport.h"

#include "TestSupport.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Globals.h"

#include <NumEdit.h>

#include <string>
#include <vector>

namespace {

// One typed hexadecimal text in one cell, with the single write the commit must make, the text the
// cell shows afterwards and the cache value, compared exactly with ==.
struct HexCase
{
    const char* label;
    GridId grid;
    // The row is 1-based. In TrigConfig and FTNNEna, row minus one is the module: row 2 writes to
    // module 1. In Multiplicity, row minus one is the channel: row 5 writes to channel 4.
    int row;
    int col;
    const char* text;
    std::string write; // arguments of the one write
    const char* shown; // the cell afterwards
    double cache;
};

// Module words go out signed: "FFFFFFFF" becomes -1. Masks go out unsigned: the same text becomes
// 4294967295. Short or empty texts show padded to eight digits, "1F" as "0000001F". "1F.5" is read
// only up to the period.
const std::vector<HexCase> HexCases = {
    {"WordTopBit", GridId::TrigConfig, 1, 1, "80000000", "\"TrigConfig0\", -2147483648, 0", "80000000", -2147483648.0},
    {"WordAllOnes", GridId::TrigConfig, 2, 4, "FFFFFFFF", "\"TrigConfig3\", -1, 1", "FFFFFFFF", -1},
    {"WordLargestPositive", GridId::TrigConfig, 1, 3, "7FFFFFFF", "\"TrigConfig2\", 2147483647, 0", "7FFFFFFF",
     2147483647.0},
    {"WordShort", GridId::FTNNEna, 2, 1, "1F", "\"FastTrigBackplaneEna\", 31, 1", "0000001F", 31},
    {"WordEmpty", GridId::FTNNEna, 1, 1, "", "\"FastTrigBackplaneEna\", 0, 0", "00000000", 0},
    {"MaskAllOnes", GridId::Multiplicity, 5, 1, "FFFFFFFF", "\"MultiplicityMaskL\", 4294967295, 0, 4", "FFFFFFFF",
     4294967295.0},
    {"MaskShort", GridId::Multiplicity, 5, 2, "1F", "\"MultiplicityMaskH\", 31, 0, 4", "0000001F", 31},
    {"MaskStopsAtThePeriod", GridId::Multiplicity, 6, 1, "1F.5", "\"MultiplicityMaskL\", 31, 0, 5", "0000001F", 31},
    {"MaskFourDigits", GridId::Multiplicity, 7, 2, "ABCD", "\"MultiplicityMaskH\", 43981, 0, 6", "0000ABCD", 43981},
};

void PrintTo(const HexCase& c, std::ostream* os) { *os << c.label; }

class HexCommitTest : public ParamFormTest, public ::testing::WithParamInterface<HexCase>
{
protected:
    // Seeds every touched parameter with values no case commits, so each commit is a real change
    // and makes exactly one write. The values are read into the caches before Open, so the cells
    // start from them.
    void SetUp() override
    {
        ParamFormTest::SetUp();
        // Values none of the cases commits.
        for (int m = 0; m < 2; ++m)
            for (const char* p : {"TrigConfig0", "TrigConfig2", "TrigConfig3", "FastTrigBackplaneEna"})
                SeedMod(p, m, 0x12345678);
        // Channels 4 to 6 of module 0 are rows 5 to 7 of the Multiplicity grid, the rows the mask
        // cases use.
        for (int ch = 4; ch < 7; ++ch)
            for (const char* p : {"MultiplicityMaskL", "MultiplicityMaskH"})
                SeedChan(p, 0, ch, 7);
        ASSERT_EQ(RetrieveModParFromModule(0), 0);
        ASSERT_EQ(RetrieveModParFromModule(1), 0);
        Open();
        psim::ClearJournal();
    }

    // Chooses the cache that a case's commit updates. Row minus one indexes the module for
    // per-module grids and the channel for Multiplicity. A TrigConfig column picks one of four
    // arrays: column 4 reads TrigConfig3Values. The default branch serves Multiplicity, where
    // column 1 is the low mask and any other column the high one.
    double CacheOf(const HexCase& c)
    {
        const int index = c.row - 1;
        const Quilo16_Globals& g = G();
        switch (c.grid) {
        case GridId::TrigConfig:
            return std::vector<int32_t> {g.TrigConfig0Values[index], g.TrigConfig1Values[index],
                                         g.TrigConfig2Values[index], g.TrigConfig3Values[index]}[c.col - 1];
        case GridId::FTNNEna:
            return g.FastTrigBackplaneEnaValues[index];
        default:
            return c.col == 1 ? g.MultiplicityMaskLValues[index] : g.MultiplicityMaskHValues[index];
        }
    }
};

// Read-backs are left out of the list. Only calls whose names start with Quilo16WriteSgl are kept,
// because rfind from position 0 tests for a prefix.
TEST_P(HexCommitTest, ConvertsWritesAndShowsEightDigits)
{
    const HexCase& c = GetParam();
    Type(c.grid, c.row, c.col, QString::fromLatin1(c.text));
    Commit(c.grid);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    std::vector<std::string> writes;
    for (const psim::Call& call : psim::Journal())
        if (call.name.rfind("Quilo16WriteSgl", 0) == 0)
            writes.push_back(call.args);
    EXPECT_EQ(writes, std::vector<std::string> {c.write});
    EXPECT_EQ(Cell(c.grid, c.row, c.col), c.shown);
    EXPECT_EQ(CacheOf(c), c.cache);
}

// The fourth argument names each instance after its case label.
INSTANTIATE_TEST_SUITE_P(Cases, HexCommitTest, ::testing::ValuesIn(HexCases),
                         [](const ::testing::TestParamInfo<HexCase>& info) { return std::string(info.param.label); });

using HexGridTest = ParamFormTest;

// The form shows module 1, yet row 1 of TrigConfig still writes module 0. "ABC" is 10*256 + 11*16
// + 12 = 2748.
TEST_F(HexGridTest, ModuleGridsAddressTheirRowsModuleWhateverModuleTheFormShows)
{
    Open();
    form->DAQParSetupModNumEdit->SetValue(1);
    psim::ClearJournal();
    Type(GridId::TrigConfig, 1, 2, QStringLiteral("ABC"));
    Commit(GridId::TrigConfig);
    EXPECT_EQ(psim::ParameterCalls(),
              (std::vector<std::string> {"Quilo16WriteSglModPar(\"TrigConfig1\", 2748, 0)",
                                         "Quilo16ReadSglModPar(\"TrigConfig1\", ptr, 0)"}));
    EXPECT_EQ(ModuleMod("TrigConfig1", 0), 2748);

    // The fault arguments are the function, the module, the channel (-1 for module parameters) and
    // the parameter. The box names module 0, the row's module, not the module the form shows.
    psim::InjectFault("Quilo16WriteSglModPar", 0, -1, "FastTrigBackplaneEna");
    Type(GridId::FTNNEna, 1, 1, QStringLiteral("5"));
    Commit(GridId::FTNNEna);
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].text, "Quilo16WriteSglModPar failed to set FastTrigBackplaneEna in module #  0");
    // Row 2 is module 1, so a read-back fault injected for module 1 is the one this commit meets.
    psim::InjectFault("Quilo16ReadSglModPar", 1, -1, "TrigConfig0");
    Type(GridId::TrigConfig, 2, 1, QStringLiteral("6"));
    Commit(GridId::TrigConfig);
    ASSERT_EQ(qtest::Boxes().size(), 2u);
    EXPECT_EQ(qtest::Boxes()[1].text, "Quilo16ReadSglModPar failed to read TrigConfig0 from module #  1");

    // A channel grid writes the channel of its row in the module the form shows.
    psim::ClearJournal();
    // Row 5 is channel 4, written in module 1, which the form still shows. "3C" is 60.
    Type(GridId::Multiplicity, 5, 1, QStringLiteral("3C"));
    Commit(GridId::Multiplicity);
    EXPECT_EQ(psim::Journal("Quilo16WriteSglChanPar").at(0).args, "\"MultiplicityMaskL\", 60, 1, 4");
}

// -5 seeded in module 1 shows as its 32-bit two's complement, "FFFFFFFB". Typing "1F" over 0x1F,
// typing "FFFFFFFB" over -5, or typing the cell's own text gives an equal value. None of them is
// written, and "1F" stays as typed instead of being padded.
TEST_F(HexGridTest, EqualValueWrittenDifferentlyAndNegativeWordsMovedThroughWriteNothing)
{
    SeedMod("TrigConfig0", 0, 0x1F);
    SeedMod("TrigConfig1", 1, -5);
    ASSERT_EQ(RetrieveModParFromModule(0), 0);
    ASSERT_EQ(RetrieveModParFromModule(1), 0);
    Open();
    ASSERT_EQ(Cell(GridId::TrigConfig, 2, 2), "FFFFFFFB");
    psim::ClearJournal();
    Type(GridId::TrigConfig, 1, 1, QStringLiteral("1F"));
    Commit(GridId::TrigConfig);
    EXPECT_EQ(Cell(GridId::TrigConfig, 1, 1), "1F");
    Type(GridId::TrigConfig, 2, 2, QStringLiteral("FFFFFFFB"));
    Commit(GridId::TrigConfig);
    // The typed text is taken from the cell itself, so it matches the shown text character for
    // character.
    Type(GridId::TrigConfig, 1, 3, Cell(GridId::TrigConfig, 1, 3));
    Commit(GridId::TrigConfig);
    EXPECT_TRUE(psim::ParameterCalls().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

} // namespace
