// Program-wide state: start values, Reset, 16-bit Booleans, checked element access and the
// hardware variant table.
#include "shell/HardwareVariants.h"
#include "CaseNames.h"
#include "shell/Quilo16_Globals.h"

#include <gtest/gtest.h>

#include <QDir>

#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace {

// The widths the library calls and the settings file rely on.
static_assert(std::is_same_v<decltype(Quilo16_Globals::NumModules), int16_t>);
// Together these asserts stop the build when a member's width or element count changes, so the
// mismatch does not first appear at a library call or a settings read.
static_assert(std::is_same_v<decltype(Quilo16_Globals::NumFIFOFills), int32_t>);
static_assert(std::is_same_v<decltype(Quilo16_Globals::RunStartCount), int64_t>);
// VbBool takes two bytes, and the boolean test below shows it holding -1 for true and 0 for false.
static_assert(sizeof(VbBool) == 2);
// remove_reference_t is needed because the checked arrays' operator[] returns a reference, and the
// check is on the element type itself.
static_assert(std::is_same_v<std::remove_reference_t<decltype(G().ModSerNum[0])>, int32_t>);
static_assert(std::is_same_v<std::remove_reference_t<decltype(G().PXISlotMap[0])>, int16_t>);
// size() is called on the array types, so these element counts are compile-time constants.
static_assert(decltype(Quilo16_Globals::ModRev)::size() == 24);
static_assert(decltype(Quilo16_Globals::TauValues)::size() == 16);
static_assert(decltype(Quilo16_Globals::DSPVarFiles)::size() == 8);
static_assert(decltype(Quilo16_Globals::ModStatistics)::size() == 448);
static_assert(decltype(Quilo16_Globals::CopyDestinationMask)::size() == 384);

// G() always returns one shared object, so Reset runs before and after each test. Without it,
// values written by one test would carry into the next.
class GlobalsTest : public ::testing::Test
{
protected:
    void SetUp() override { G().Reset(); }
    void TearDown() override { G().Reset(); }
};

// The test changes the last index of several arrays (23, 447, 383), so a Reset that cleared only
// the start of an array would fail here.
TEST_F(GlobalsTest, ResetRestoresTheStartValues)
{
    Quilo16_Globals& g = G();
    g.NumModules = 5;
    g.ModulesBooted = true;
    g.ModSampleClockMHz[3] = 250;
    g.ModMinXDT[23] = 8;
    g.XDTValues[2] = 1.5;
    g.DSPVarFiles[RevF14b500m] = "/fw/var.txt";
    g.ShowDSPValHexMode = false;
    g.ModStatistics[447] = 9;
    g.CopyDestinationMask[383] = 1;
    g.QDCGridBusy = true;
    g.StartupFolder = "/elsewhere";

    g.Reset();

    EXPECT_EQ(g.NumModules, 0);
    EXPECT_FALSE(g.ModulesBooted);
    // Reset takes the start folder from the current folder, so the expected value is read with
    // QDir::currentPath().
    EXPECT_EQ(g.StartupFolder, QDir::currentPath().toStdString());
    // 100 MHz and 6 for all 24 modules: a module added after start-up never divides by zero.
    for (int m = 0; m < MaxModules; ++m) {
        EXPECT_EQ(g.ModSampleClockMHz[m], 100) << m;
        EXPECT_EQ(g.ModMinXDT[m], 6) << m;
        EXPECT_EQ(g.PXISlotMap[m], 0) << m;
        EXPECT_EQ(g.FastFilterTimeUnit[m], 0) << m;
    }
    // DOUBLE_EQ is used because 0.06 has no exact binary form. It compares within a few units in
    // the last place instead of bit for bit.
    for (double xdt : g.XDTValues)
        EXPECT_DOUBLE_EQ(xdt, 0.06);
    EXPECT_EQ(g.DSPVarFiles[RevF14b500m], "");
    EXPECT_EQ(g.ModStatistics[447], 0);
    EXPECT_EQ(g.CopyDestinationMask[383], 0);
    EXPECT_FALSE(g.QDCGridBusy);
    // The DSP views show hexadecimal from start-up on.
    EXPECT_EQ(g.ShowDSPValHexMode.Word(), -1);
    EXPECT_EQ(g.DSPMemBlock0HexMode.Word(), -1);
    EXPECT_EQ(g.DSPMemBlock1HexMode.Word(), -1);
    // Names survive a Reset, so later reports still name the array.
    EXPECT_STREQ(g.ModMinXDT.name(), "ModMinXDT");
}

TEST_F(GlobalsTest, BooleansHoldMinusOneOrZero)
{
    // A default-constructed VbBool is false, with word 0.
    VbBool b;
    EXPECT_EQ(b.Word(), 0);
    b = true;
    EXPECT_EQ(b.Word(), -1);
    b = 1; // a number: non-zero is true, and the word is still -1
    EXPECT_EQ(b.Word(), -1);
    EXPECT_TRUE(b);
    b = 0;
    EXPECT_EQ(b.Word(), 0);
    EXPECT_FALSE(b);
}

TEST_F(GlobalsTest, AnIndexOutsideTheArrayIsReportedNeverUsed)
{
    Quilo16_Globals& g = G();
    struct Probe
    {
        std::function<void()> access;
        std::string expected;
    };
    // Each expected text gives the array name, the rejected index and the valid range 0..size-1.
    // For example, ModRev has 24 elements, so index 24 reports "0..23". The as_const probe covers
    // the const overload of operator[].
    const Probe probes[] = {
        {[&] { g.ModRev[24] = 1; }, "ModRev(24): index outside 0..23"},
        {[&] { (void)g.PXISlotMap[-1]; }, "PXISlotMap(-1): index outside 0..23"},
        {[&] { (void)g.TauValues[16]; }, "TauValues(16): index outside 0..15"},
        {[&] { g.XDTValues[4] = 0; }, "XDTValues(4): index outside 0..3"},
        {[&] { (void)g.CommFPGAFiles[NumHardwareVariants]; }, "CommFPGAFiles(8): index outside 0..7"},
        {[&] { (void)g.ModStatistics[448]; }, "ModStatistics(448): index outside 0..447"},
        {[&] { (void)std::as_const(g).ModSerNum[100000]; }, "ModSerNum(100000): index outside 0..23"},
    };
    // A thrown std::out_of_range is the passing path. Reaching ADD_FAILURE means the access went
    // through without a report.
    for (const Probe& p : probes) {
        try {
            p.access();
            ADD_FAILURE() << "no report for " << p.expected;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(e.what(), p.expected);
        }
    }
    // Neighbours are untouched.
    EXPECT_EQ(g.ModRev[23], 0);
    EXPECT_EQ(g.ModSerNum[23], 0);
}

TEST_F(GlobalsTest, ArraysHandTheirFirstElementToLibraryCalls)
{
    G().PXISlotMap[0] = 2;
    G().PXISlotMap[1] = 3;
    // data() hands out the array's contiguous storage, as a library call taking a pointer to
    // int16_t needs.
    const int16_t* slotMap = G().PXISlotMap.data();
    EXPECT_EQ(slotMap[0], 2);
    EXPECT_EQ(slotMap[1], 3);
    // Every call to G() yields the same object, which is why the Reset in SetUp and TearDown is
    // needed.
    EXPECT_EQ(&G(), &G());
}

// ---- Hardware variants

struct KeyCase
{
    int16_t revision, msps, bits;
    // nullopt is the expected result for a key that matches no variant.
    std::optional<HardwareVariant> variant;
};

std::ostream& operator<<(std::ostream& os, const KeyCase& c)
{
    return os << "rev " << c.revision << ", " << c.msps << " MSPS, " << c.bits << " bits";
}

class VariantOfModuleKeyTest : public ::testing::TestWithParam<KeyCase>
{ };

TEST_P(VariantOfModuleKeyTest, RevisionFirstThenRateAndBits)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(VariantOfModuleKey(c.revision, c.msps, c.bits), c.variant)
        << "rev " << c.revision << " " << c.msps << " MSPS " << c.bits << " bits";
}

// Revisions 11 to 13 give RevBCD whatever rate and bits, even 0 and 0. Revision 15 needs an exact
// rate and bit pair, so 100 MSPS at 12 bits gives nothing. Revisions 10, 14 and 16 give no
// variant.
INSTANTIATE_TEST_SUITE_P(Keys, VariantOfModuleKeyTest,
                         ::testing::Values(KeyCase {11, 100, 12, RevBCD}, KeyCase {12, 0, 0, RevBCD},
                                           KeyCase {13, 500, 16, RevBCD}, KeyCase {13, 250, 14, RevBCD},
                                           KeyCase {15, 100, 14, RevF14b100m}, KeyCase {15, 100, 16, RevF16b100m},
                                           KeyCase {15, 250, 12, RevF12b250m}, KeyCase {15, 250, 14, RevF14b250m},
                                           KeyCase {15, 250, 16, RevF16b250m}, KeyCase {15, 500, 12, RevF12b500m},
                                           KeyCase {15, 500, 14, RevF14b500m},
                                           // keys of no variant
                                           KeyCase {15, 100, 12, std::nullopt}, KeyCase {15, 500, 16, std::nullopt},
                                           KeyCase {15, 200, 14, std::nullopt}, KeyCase {15, 0, 0, std::nullopt},
                                           KeyCase {14, 100, 14, std::nullopt}, KeyCase {10, 100, 14, std::nullopt},
                                           KeyCase {16, 250, 14, std::nullopt}, KeyCase {0, 0, 0, std::nullopt}),
                         qtest::PrintedName());

TEST(HardwareVariants, TableRowsAgree)
{
    // clock, minimum XDT per variant, in HardwareVariant order
    const int clocks[] = {100, 100, 100, 250, 250, 250, 500, 500};
    const int minXDT[] = {6, 6, 6, 8, 8, 8, 6, 6};
    // Each row's variant field must equal its own index, because VariantInfo(v) is looked up by
    // position.
    for (int v = 0; v < NumHardwareVariants; ++v) {
        const HardwareVariantInfo& info = VariantInfo(v);
        EXPECT_EQ(info.variant, v);
        EXPECT_EQ(info.sampleClockMHz, clocks[v]) << info.name;
        EXPECT_EQ(info.minXDT, minXDT[v]) << info.name;
        // The marker is the dialog label in stars, with "Bit" where the label has "bit".
        std::string marker = std::string("*** ") + info.dialogLabel + " ***";
        // Only the first "bit" is replaced. For example, "Rev-F-14bit-100MSPS" becomes "***
        // Rev-F-14Bit-100MSPS ***".
        if (const auto at = marker.find("bit"); at != std::string::npos)
            marker[at] = 'B';
        EXPECT_EQ(info.settingsMarker, marker);
        // Every marker must map back to its own row, so no two rows may share a marker.
        EXPECT_EQ(VariantOfSettingsMarker(info.settingsMarker), info.variant);
        if (v > 0) {
            EXPECT_EQ(VariantOfModuleKey(info.revision, info.adcMSPS, info.adcBits), info.variant);
        }
    }
    EXPECT_STREQ(VariantInfo(RevF14b100m).dialogLabel, "Rev-F-14bit-100MSPS");
    EXPECT_STREQ(VariantInfo(RevF14b100m).settingsMarker, "*** Rev-F-14Bit-100MSPS ***");
    EXPECT_STREQ(VariantInfo(RevBCD).settingsMarker, "*** Rev-B/C/D ***");
}

TEST(HardwareVariants, MarkersMatchWholeAndCaseSensitive)
{
    EXPECT_EQ(VariantOfSettingsMarker("*** Rev-F-12Bit-500MSPS ***"), RevF12b500m);
    // Matching is exact. A lowercase "bit" or a trailing space gives no variant.
    EXPECT_EQ(VariantOfSettingsMarker("*** Rev-F-12bit-500MSPS ***"), std::nullopt);
    EXPECT_EQ(VariantOfSettingsMarker("*** Rev-B/C/D *** "), std::nullopt);
    EXPECT_EQ(VariantOfSettingsMarker(""), std::nullopt);
    // Indexes 8 and -1 lie one past each end of 0..7, and both throw rather than read outside the
    // table.
    EXPECT_THROW(VariantInfo(8), std::out_of_range);
    EXPECT_THROW(VariantInfo(-1), std::out_of_range);
}

} // namespace
