// The sample-interval lists of the ADC trace view: the entry chosen for an interval, the series
// of each module kind, a list's choice written to its group and read back (graphs, SglChXDT), the
// refill after a module change and at boot, and the failures of the writes and the read-back.
#include "AdcTraceTestSupport.h"
#include "CaseNames.h"
#include "diagnostics/SampleIntervals.h"
#include "diagnostics/DiagnosticsServices.h"

#include <VbText.h>

#include <cfloat>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace {

using adctest::AdcTraceTest;
using adctest::XdtWrite;
using adctest::XdtWrites;
using SampleIntervalTest = AdcTraceTest;

// ---- The entry of an interval and the texts of a series (no crate)

constexpr double Inf = std::numeric_limits<double>::infinity();
// Used with Inf and DBL_MAX below to feed values that are not ordinary finite intervals.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The interval is in the list's unit (0.48 for "480 ns"), followed by the smallest-interval value
// and the expected entry.
struct IndexCase
{
    double interval;
    int16_t minXDT;
    int index;
};

TEST(SampleIntervalIndex, NearestEntryOnTheDoublingScale)
{
    const IndexCase cases[] = {
        {0.06, 6, 0},
        {0.2, 6, 2},
        {0.5, 6, 3},
        {1.0, 6, 4},
        {15.36, 6, 8},
        {0.045, 6, 0},
        {0.09, 6, 1},
        {0.1, 8, 0},
        {20.48, 8, 8},
        {0.64, 8, 3},
        {0.48, 6, 3},
        {7.68, 6, 7},
        // Outside the list: the nearest end; no interval or no smallest interval: the first entry.
        {100.0, 6, 8},
        {0.001, 6, 0},
        {0.0, 6, 0},
        {-1.0, 6, 0},
        {0.48, 0, 0},
        // Not finite or beyond any list: still an entry of the list.
        {Inf, 6, 8},
        {-Inf, 6, 0},
        {NaN, 6, 0},
        {DBL_MAX, 6, 8},
        {DBL_MIN, 6, 0},
        {4.9e-324, 8, 0},
        {0.48, -6, 0},
        {0.48, INT16_MAX, 0},
    };
    for (const IndexCase& c : cases)
        EXPECT_EQ(SampleIntervalIndex(c.interval, c.minXDT), c.index) << c.interval << " with " << c.minXDT;
}

// Round trip for both series: each entry's interval maps back to the same entry, so 6 with entry 3
// gives 0.48, and 8 with entry 8 gives 20.48.
TEST(SampleIntervalIndex, EveryEntryGivesItsOwnInterval)
{
    for (const int16_t minXDT : {int16_t(6), int16_t(8)})
        for (int i = 0; i < SampleIntervalEntries; ++i)
            EXPECT_EQ(SampleIntervalIndex(SampleIntervalOf(minXDT, i), minXDT), i) << minXDT << " " << i;
    EXPECT_DOUBLE_EQ(SampleIntervalOf(6, 3), 0.48);
    EXPECT_DOUBLE_EQ(SampleIntervalOf(8, 8), 20.48);
}

struct SeriesCase
{
    int16_t rev;
    int16_t msps;
    // True when the 80 ns texts are expected.
    bool series80;
};

// Only revision 15 at 250 MSPS gives the 80 ns series. Every other pair, and modules -1 and 24,
// give the 60 ns series.
TEST(SampleIntervalTexts, FollowRevisionAndRate)
{
    const QStringList s60 = {"60 ns",   "120 ns",  "240 ns",  "480 ns",  "960 ns",
                             "1.92 µs", "3.84 µs", "7.68 µs", "15.36 µs"};
    const QStringList s80 = {"80 ns",   "160 ns",  "320 ns",   "640 ns",  "1.28 µs",
                             "2.56 µs", "5.12 µs", "10.24 µs", "20.48 µs"};
    // Character 5 of "1.92 µs" must be the micro sign U+00B5, so the comparison depends on the
    // source file's encoding.
    EXPECT_EQ(s60[5].at(5), QChar(0x00B5));
    const SeriesCase cases[] = {{15, 250, true},  {15, 100, false}, {15, 500, false}, {11, 250, false},
                                {12, 250, false}, {13, 250, false}, {13, 100, false}, {0, 0, false}};
    for (const SeriesCase& c : cases) {
        // Resetting between cases stops one case's revision or rate from leaking into the next.
        G().Reset();
        G().ModRev[5] = c.rev;
        G().ModADCMSPS[5] = c.msps;
        EXPECT_EQ(SampleIntervalTexts(5), c.series80 ? s80 : s60) << c.rev << " " << c.msps;
    }
    G().Reset();
    EXPECT_EQ(SampleIntervalTexts(-1), s60);
    EXPECT_EQ(SampleIntervalTexts(24), s60);
}

// ---- The lists on the view

QString ListTexts(const qc::ComboBox* list)
{
    // Joins the entries with '|' so a whole list compares as one string.
    QStringList texts;
    for (int i = 0; i < list->ListCount(); ++i)
        texts << list->List(i);
    return texts.join('|');
}

// Choosing entry 3 ("480 ns", 0.48 with ModMinXDT 6) in the list of a group, with a chosen channel
// on the single-channel page.
class IntervalChoice : public AdcTraceTest, public ::testing::WithParamInterface<std::tuple<int, double>>
{ };

TEST_P(IntervalChoice, WritesGroupReadsBackAndRescales)
{
    // The group whose list changes, and the channel typed on the single-channel page.
    const auto [group, chosen] = GetParam();
    AcquireADCTracesForm* form = Open();
    form->SglChADCTracesChanNumEdit->SetValue(chosen);
    const double sglBefore = ADCTraces().SglChXDT;
    const double singleMaxBefore = form->ADCTraceGraph->Axes(1).Maximum();
    // Makes sure choosing entry 3 really changes the selection.
    ASSERT_NE(form->SampleIntervalCombo(group)->ListIndex(), 3);

    form->SampleIntervalCombo(group)->SetListIndex(3);

    std::vector<std::string> expected;
    // Entry 3 writes 0.48 to each of the group's four channels on module 0, so group 2 writes
    // channels 8..11.
    for (int c = 4 * group; c < 4 * group + 4; ++c)
        expected.push_back(XdtWrite("0.48", 0, c));
    EXPECT_EQ(XdtWrites(), expected);
    const std::vector<std::string> reads = adctest::ArgsOf("Quilo16ReadSglChanPar");
    ASSERT_EQ(reads.size(), 1u);
    // One read-back, taken from the group's first channel.
    EXPECT_EQ(reads[0], "\"XDT\", ptr, 0, " + std::to_string(4 * group));
    EXPECT_NEAR(G().XDTValues[group], 0.48, 1e-9);
    EXPECT_NEAR(ModuleChan("XDT", 0, 4 * group + 3), 0.48, 1e-9);
    const qc::GraphAxis& x = form->channels->graphs[static_cast<size_t>(group)]->Axes(1);
    EXPECT_NEAR(x.Minimum(), 0, 1e-9);
    // 3931.68 is 0.48 × 8191, the same factor that gives 655.28 from 0.08 in FastModuleTest.
    EXPECT_NEAR(x.Maximum(), 3931.68, 1e-6);

    // CInt rounds halves to even, so 3.5 becomes channel 4 in group 1. The case (1, 3.5) therefore
    // moves the single channel, and (0, 3.5) does not.
    if (*qc::CInt(chosen) / 4 == group) {
        EXPECT_NEAR(ADCTraces().SglChXDT, 0.48, 1e-9);
        EXPECT_NEAR(form->ADCTraceGraph->Axes(1).Maximum(), 3931.68, 1e-6);
    } else {
        EXPECT_EQ(ADCTraces().SglChXDT, sglBefore);
        EXPECT_EQ(form->ADCTraceGraph->Axes(1).Maximum(), singleMaxBefore);
    }
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

INSTANTIATE_TEST_SUITE_P(GroupsAndChosenChannels, IntervalChoice,
                         ::testing::Values(std::make_tuple(2, 9.0), std::make_tuple(2, 5.0), std::make_tuple(0, 5.0),
                                           std::make_tuple(1, 5.0), std::make_tuple(3, 15.0),
                                           // A typed fraction counts as its whole number, halves to even.
                                           std::make_tuple(1, 3.5), std::make_tuple(0, 3.5)),
                         [](const auto& info) {
                             // Builds names such as Group2_Channel9.
                             return "Group" + std::to_string(std::get<0>(info.param)) + "_Channel" +
                                 qtest::NamePart(::testing::PrintToString(std::get<1>(info.param)));
                         });

TEST_F(SampleIntervalTest, ListsHoldNineEntriesAfterEveryRefill)
{
    AcquireADCTracesForm* form = Open();
    const QString s60 = "60 ns|120 ns|240 ns|480 ns|960 ns|1.92 µs|3.84 µs|7.68 µs|15.36 µs";
    // Switching module 1, then 0, then 1 must refill each list with the same nine 60 ns texts and
    // leave an entry selected.
    for (const int m : {1, 0, 1}) {
        form->ADCTracesModNumEdit->SetValue(m);
        for (int g = 0; g < 4; ++g) {
            EXPECT_EQ(ListTexts(form->SampleIntervalCombo(g)), s60) << m << " " << g;
            EXPECT_GE(form->SampleIntervalCombo(g)->ListIndex(), 0);
        }
    }
    // Boot with the view open: filled again and selected, still nine entries.
    psim::ClearJournal();
    window->BootQuilo16Modules_Click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(form->SampleIntervalCombo(g)->ListCount(), SampleIntervalEntries);
        EXPECT_EQ(form->SampleIntervalCombo(g)->ListIndex(), SampleIntervalIndex(G().XDTValues[g], 6));
    }
    EXPECT_EQ(XdtWrites().size(), 16u) << "the selection writes every group of the shown module";
}

TEST_F(SampleIntervalTest, AnIntervalBetweenEntriesIsReplacedByTheNearest)
{
    // Neither 0.5 nor 1.0 is a list entry, so opening must pick the nearest entries, 0.48 and
    // 0.96, and write them back to the whole group.
    SeedChan("XDT", 1, 4, 0.5);
    SeedChan("XDT", 1, 12, 1.0);
    // The index is computed from the value the module holds, not from the literal 0.5.
    const double seeded = ModuleChan("XDT", 1, 4);
    AcquireADCTracesForm* form = Open();
    form->ADCTracesModNumEdit->SetValue(1);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(form->SampleIntervalCombo(1)->ListIndex(), SampleIntervalIndex(seeded, 6));
    EXPECT_EQ(form->SampleIntervalCombo(1)->Text(), "480 ns");
    EXPECT_EQ(form->SampleIntervalCombo(3)->Text(), "960 ns");
    EXPECT_NEAR(G().XDTValues[1], 0.48, 1e-9);
    EXPECT_NEAR(ModuleChan("XDT", 1, 7), 0.48, 1e-9);
    EXPECT_NEAR(G().XDTValues[3], 0.96, 1e-9);
}

struct ListFailure
{
    const char* function;
    int channel; // of the fault
    const char* message;
    // In ListFailure, fault at 10 leaves channels 8 and 9 written, fault at 8 leaves none, and a
    // read-back fault leaves all four written.
    int writtenChannels; // of group 2 holding the new interval afterwards
};
void PrintTo(const ListFailure& c, std::ostream* os) { *os << c.function << " channel " << c.channel; }

class IntervalFailure : public AdcTraceTest, public ::testing::WithParamInterface<ListFailure>
{ };

TEST_P(IntervalFailure, LeavesIntervalGraphsAndSingleChannelAlone)
{
    const ListFailure& f = GetParam();
    AcquireADCTracesForm* form = Open();
    // Channel 8 lies in group 2, so a successful write would also change SglChXDT.
    form->SglChADCTracesChanNumEdit->SetValue(8);
    const double before = G().XDTValues[2];
    const double sglBefore = ADCTraces().SglChXDT;
    qc::GraphAxis& x = form->channels->graphs[2]->Axes(1);
    // 123 marks the range that a failed write must leave in place.
    x.SetMinMax(0, 123);
    psim::InjectFault(f.function, 0, f.channel, "XDT");

    form->SampleIntervalCombo(2)->SetListIndex(3);

    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {f.message});
    EXPECT_EQ(G().XDTValues[2], before);
    EXPECT_EQ(ADCTraces().SglChXDT, sglBefore);
    EXPECT_EQ(x.Maximum(), 123);
    // The list keeps showing the chosen text even after the failure.
    EXPECT_EQ(form->SampleIntervalCombo(2)->Text(), "480 ns");
    for (int c = 8; c < 12; ++c) {
        if (c - 8 < f.writtenChannels)
            EXPECT_NEAR(ModuleChan("XDT", 0, c), 0.48, 1e-9) << c;
        else
            EXPECT_NEAR(ModuleChan("XDT", 0, c), before, 1e-9) << c;
    }
}

INSTANTIATE_TEST_SUITE_P(
    WriteAndReadBack, IntervalFailure,
    ::testing::Values(ListFailure {"Quilo16WriteSglChanPar", 10,
                                   "Quilo16WriteSglChanPar failed to set XDT in module #  0 channel #  10", 2},
                      ListFailure {"Quilo16WriteSglChanPar", 8,
                                   "Quilo16WriteSglChanPar failed to set XDT in module #  0 channel #  8", 0},
                      ListFailure {"Quilo16ReadSglChanPar", 8,
                                   "Quilo16ReadSglChanPar failed to set XDT in module #  0 channels # 8 to 11", 4}),
    qtest::PrintedName());

TEST_F(SampleIntervalTest, AFailedGroupDoesNotStopTheSelectionOfTheOthers)
{
    AcquireADCTracesForm* form = Open();
    // Fails the write to channel 4, the first channel of group 1 on module 1.
    psim::InjectFault("Quilo16WriteSglChanPar", 1, 4, "XDT");
    form->ADCTracesModNumEdit->SetValue(1);
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"Quilo16WriteSglChanPar failed to set XDT in module #  1 channel #  4"});
    const std::vector<std::string> writes = XdtWrites();
    ASSERT_EQ(writes.size(), 13u); // 4 + the failed one + 4 + 4
    // The last write goes to channel 15, so the groups after the failing one were still written.
    EXPECT_EQ(writes.back().substr(writes.back().rfind(", ")), ", 15");
}

TEST_F(SampleIntervalTest, OperationsOutsideTheirContractChangeNothing)
{
    // The view closed: nothing to fill or select.
    FillSampleIntervalCombos(0);
    SelectSampleIntervalCombos(0);
    // A module outside the caches: the lists get the 60 ns texts but no selection and no write.
    AcquireADCTracesForm* form = Open();
    // Modules -1, 24 and 300 get nine texts each but no selection, and nothing is written.
    for (const int16_t m : {int16_t(-1), int16_t(24), int16_t(300)}) {
        FillSampleIntervalCombos(m);
        SelectSampleIntervalCombos(m);
        for (int g = 0; g < 4; ++g) {
            EXPECT_EQ(form->SampleIntervalCombo(g)->ListCount(), SampleIntervalEntries) << m;
            EXPECT_EQ(form->SampleIntervalCombo(g)->ListIndex(), -1) << m;
        }
    }
    EXPECT_TRUE(XdtWrites().empty());
    // Only groups 0..3 exist, so asking for group 4 throws.
    EXPECT_THROW(form->SampleIntervalCombo(4), std::out_of_range);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

// A revision-F module at 250 MSPS: the 80 ns series, entry 0 writes 0.08.
class FastModuleTest : public AdcTraceTest
{
protected:
    std::vector<QuiloSimModule> Crate() const override { return {{2, 15, 1650, 14, 250}, {3, 12, 1203, 12, 100}}; }
};

TEST_F(FastModuleTest, GetsThe80nsSeries)
{
    // Module 0 must report a smallest interval of 8 before the view opens.
    ASSERT_EQ(G().ModMinXDT[0], 8);
    AcquireADCTracesForm* form = Open();
    EXPECT_EQ(ListTexts(form->SampleIntervalCombo(0)),
              "80 ns|160 ns|320 ns|640 ns|1.28 µs|2.56 µs|5.12 µs|10.24 µs|20.48 µs");
    // Choosing entry 4 and then entry 0 makes the last recorded write come from entry 0, on group
    // 0's last channel, 3.
    form->SampleIntervalCombo(0)->SetListIndex(4);
    form->SampleIntervalCombo(0)->SetListIndex(0);
    EXPECT_EQ(XdtWrites().back(), XdtWrite("0.08", 0, 3));
    EXPECT_NEAR(G().XDTValues[0], 0.08, 1e-9);
    EXPECT_NEAR(ADCTraces().SglChXDT, 0.08, 1e-9);
    // 655.28 is 0.08 × 8191.
    EXPECT_NEAR(form->ADCTraceGraph->Axes(1).Maximum(), 655.28, 1e-6);
    // Module 1 (revision C) gets the 60 ns series.
    form->ADCTracesModNumEdit->SetValue(1);
    EXPECT_EQ(form->SampleIntervalCombo(3)->List(0), "60 ns");
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

} // namespace
