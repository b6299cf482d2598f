// Read-back of channel and module parameters into the caches with the real library: the failure
// code and message of every parameter, what stays in the caches after a failure, the derived
// polarity and gain bits, the repair of a trace sample interval that is not positive, the
// fast-filter time unit, and module 0's run parameters on the main window.
#include "BootTestSupport.h"

#include "TestSupport.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <NumEdit.h>

#include <string>
#include <vector>

namespace {

using bootsim::Journal;

// The channel parameters in their read order with the code of a failed read.
struct ParCode
{
    // The name is passed to the injected fault and appears in the expected message.
    const char* name;
    // This is the value that the retrieve function returns when this read fails. Some parameters
    // share a code: -11 for the three baseline parameters, -17 for the two CFD scale and threshold
    // reads, and -18 for the two stretches. So the message text is what tells them apart.
    int16_t code;
};

// The order here must match ChannelCaches, because the failure test indexes both lists with one
// position. Code -10 is missing on purpose: it belongs to a failed XDT interval read, which comes
// after every channel parameter.
const std::vector<ParCode> ChanParCodes = {
    {"TRIGGER_RISETIME", -1},
    {"TRIGGER_FLATTOP", -2},
    {"TRIGGER_THRESHOLD", -3},
    {"ENERGY_RISETIME", -4},
    {"ENERGY_FLATTOP", -5},
    {"TAU", -6},
    {"TRACE_LENGTH", -7},
    {"TRACE_DELAY", -8},
    {"VOFFSET", -9},
    {"BASELINE_PERCENT", -11},
    {"BLCUT", -11},
    {"BASELINE_AVERAGE", -11},
    {"EMIN", -12},
    {"BINFACTOR", -13},
    {"CHANNEL_CSRA", -14},
    {"CHANNEL_CSRB", -15},
    {"CFDDelay", -16},
    {"CFDScale", -17},
    {"CFDThresh", -17},
    {"ExtTrigStretch", -18},
    {"ChanTrigStretch", -18},
    {"VetoStretch", -19},
    {"FASTTRIGBACKLEN", -20},
    {"ExternDelayLen", -21},
    {"FtrigoutDelay", -22},
    {"MultiplicityMaskL", -23},
    {"MultiplicityMaskH", -24},
    {"QDCLen0", -25},
    {"QDCLen1", -26},
    {"QDCLen2", -27},
    {"QDCLen3", -28},
    {"QDCLen4", -29},
    {"QDCLen5", -30},
    {"QDCLen6", -31},
    {"QDCLen7", -32},
};

// Module parameters with the code that a failed read returns. HOST_RT_PRESET shares -5 with
// IN_SYNCH, and the trigger-configuration reads share -7 with FAST_FILTER_RANGE.
const std::vector<ParCode> ModParCodes = {
    {"MODULE_CSRA", -1},          {"MODULE_CSRB", -2},       {"MAX_EVENTS", -3},
    {"SYNCH_WAIT", -4},           {"IN_SYNCH", -5},          {"HOST_RT_PRESET", -5},
    {"SLOW_FILTER_RANGE", -6},    {"FAST_FILTER_RANGE", -7}, {"TrigConfig0", -7},
    {"TrigConfig1", -7},          {"TrigConfig2", -7},       {"TrigConfig3", -7},
    {"FastTrigBackplaneEna", -7},
};

// The channel caches in read order (the same order as ChanParCodes).
std::vector<PerChannel<double>*> ChannelCaches()
{
    // The function returns pointers into the live globals, so marking a cache and checking it
    // touch the same storage the read-back fills. There are 35 entries, one per channel read,
    // which matches the 16 × 35 in the journal counts.
    Quilo16_Globals& g = G();
    return {&g.TriggerRiseTimeValues,
            &g.TriggerFlatTopValues,
            &g.TriggerThresholdValues,
            &g.EnergyRiseTimeValues,
            &g.EnergyFlatTopValues,
            &g.TauValues,
            &g.TraceLengthValues,
            &g.TraceDelayValues,
            &g.VOffsetValues,
            &g.BaselinePercentValues,
            &g.BLcutValues,
            &g.BaselineAverageValues,
            &g.EMinValues,
            &g.BinFactorValues,
            &g.ChanCSRA,
            &g.ChanCSRB,
            &g.CFDDelayValues,
            &g.CFDScaleValues,
            &g.CFDThreshValues,
            &g.ExtTrigStretchValues,
            &g.ChanTrigStretchValues,
            &g.VetoStretchValues,
            &g.FastTrigBackLenValues,
            &g.ExternDelayLenValues,
            &g.FtrigoutDelayValues,
            &g.MultiplicityMaskLValues,
            &g.MultiplicityMaskHValues,
            &g.QDCLen0Values,
            &g.QDCLen1Values,
            &g.QDCLen2Values,
            &g.QDCLen3Values,
            &g.QDCLen4Values,
            &g.QDCLen5Values,
            &g.QDCLen6Values,
            &g.QDCLen7Values};
}

// This value is never produced by a read-back in these tests. A cell that still holds it was not
// written by the call under test.
constexpr double Untouched = -777.0;

// A booted crate: module 0 at 100 MSPS (smallest interval 0.06 us), module 1 at 250 MSPS (0.08 us).
class ReadBackTest : public BootWindowTest
{
protected:
    // After booting, the journal is cleared so that each test's journal holds only the library
    // calls it makes itself.
    void SetUp() override
    {
        BootWindowTest::SetUp();
        bootsim::SetCrate({{2, 15, 1602, 14, 100}, {3, 15, 1603, 16, 250}});
        OpenWindow({2, 3});
        BootOk();
        bootsim::ClearJournal();
    }

    // 7 is neither of the 0/1 values that the derived polarity and gain take, so a 7 means the bit
    // was not derived.
    static void MarkChannelCaches()
    {
        for (PerChannel<double>* cache : ChannelCaches())
            cache->fill(Untouched);
        G().ChanPolarityPositive.fill(7);
        G().ChanGainBit.fill(7);
        G().XDTValues.fill(Untouched);
    }

    // Because an ASSERT inside a helper only leaves the helper, a wrong box count ends this check,
    // but the test's later checks still run.
    static void ExpectOneBox(const std::string& text)
    {
        ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
        EXPECT_EQ(qtest::Boxes()[0].title, "Error");
        EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), text);
    }
};

// A failure while reading channel 5: channels 0-4 and the parameters of channel 5 before the failing
// one come from this call; the failing cell, the rest of channel 5, the later channels, the derived
// bits of channel 5 and the intervals keep what they held.
TEST_F(ReadBackTest, EveryChannelParameterFailsWithItsCodeAndMessage)
{
    const std::vector<PerChannel<double>*> caches = ChannelCaches();
    for (size_t p = 0; p < ChanParCodes.size(); ++p) {
        SCOPED_TRACE(ChanParCodes[p].name);
        MarkChannelCaches();
        qtest::ClearBoxes();
        bootsim::InjectFault("Quilo16ReadSglChanPar", 1, 5, ChanParCodes[p].name);

        EXPECT_EQ(RetrieveChanParFromModule(1), ChanParCodes[p].code);
        ExpectOneBox(std::string("(RetrieveChanParFromModule) failed to read ") + ChanParCodes[p].name +
                     ". Please check the log file");
        for (size_t q = 0; q < caches.size(); ++q) {
            for (int c = 0; c < 16; ++c) {
                // Worked example for p = 2 (TRIGGER_THRESHOLD): every parameter of channels 0 to 4
                // is read. On channel 5 only q = 0 and q = 1 are read, and q = 2 onward, like
                // every parameter of channels 6 to 15, keep the mark.
                const bool read = c < 5 || (c == 5 && q < p);
                EXPECT_EQ((*caches[q])[c] != Untouched, read) << ChanParCodes[q].name << " channel " << c;
            }
        }
        // Channel 4 finished all its reads, so its polarity was derived; channel 5 failed, so its
        // bits keep 7. Intervals are read only after all channels, so group 0's interval keeps its
        // mark.
        EXPECT_NE(G().ChanPolarityPositive[4], 7);
        EXPECT_EQ(G().ChanPolarityPositive[5], 7);
        EXPECT_EQ(G().ChanGainBit[5], 7);
        EXPECT_EQ(G().XDTValues[0], Untouched);
        // Without clearing the faults, the next iteration would meet the earlier fault as well as
        // its own.
        QLIB(QuiloSimClearFaults)();
    }
}

TEST_F(ReadBackTest, FailedIntervalReadGivesMinusTen)
{
    MarkChannelCaches();
    // Channel 8 lies in group 2 of the groups of four channels. Group 1 was already read as 0.08,
    // module 1's interval, before the failure, while group 2 keeps its mark.
    bootsim::InjectFault("Quilo16ReadSglChanPar", 1, 8, "XDT");
    EXPECT_EQ(RetrieveChanParFromModule(1), -10);
    ExpectOneBox("(RetrieveChanParFromModule) failed to read XDT. Please check the log file");
    EXPECT_DOUBLE_EQ(G().XDTValues[1], 0.08) << "groups before the failure keep their new value";
    EXPECT_EQ(G().XDTValues[2], Untouched);
}

TEST_F(ReadBackTest, CompleteReadMakesNoWriteAndDerivesPolarityAndGain)
{
    // Worked bits: 0x4020 gives polarity 1 and gain 1, 0x0020 gives 1 and 0, 0x4000 gives 0 and 1,
    // and 0 gives 0 and 0. So 0x0020 sets positive polarity and 0x4000 sets the gain bit.
    ASSERT_GE(qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", 0x4020, 1, 3), 0);
    ASSERT_GE(qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", 0x0020, 1, 4), 0);
    ASSERT_GE(qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", 0x4000, 1, 5), 0);
    ASSERT_GE(qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", 0, 1, 6), 0);
    bootsim::ClearJournal();

    EXPECT_EQ(RetrieveChanParFromModule(1), 0);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // The expected reads are 16 channels × 35 parameters plus one interval read per group of four
    // channels. A complete read makes no write at all.
    EXPECT_EQ(Journal("Quilo16ReadSglChanPar").size(), 16u * 35 + 4);
    EXPECT_TRUE(Journal("Quilo16WriteSglChanPar").empty());
    const int16_t polarity[] = {1, 1, 0, 0};
    const int16_t gain[] = {1, 0, 1, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(G().ChanPolarityPositive[3 + k], polarity[k]) << 3 + k;
        EXPECT_EQ(G().ChanGainBit[3 + k], gain[k]) << 3 + k;
    }
    for (int group = 0; group < 4; ++group)
        EXPECT_DOUBLE_EQ(G().XDTValues[group], 0.08);
}

// A group whose interval is 0 gets the module's smallest interval on its four channels.
TEST_F(ReadBackTest, IntervalOfZeroIsRepairedWithTheModulesSmallestInterval)
{
    for (int16_t module : {0, 1}) {
        SCOPED_TRACE(module);
        // The zero interval is seeded on channel 8, in group 2. The repair writes the module's
        // smallest interval to channels 8 to 11: 0.06 for the 100 MSPS module 0 and 0.08 for the
        // 250 MSPS module 1.
        ASSERT_EQ(QLIB(QuiloSimSeedChanWord)(module, 8, "XDT", 0), 0);
        bootsim::ClearJournal();

        EXPECT_EQ(RetrieveChanParFromModule(module), 0);
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        const std::string m = std::to_string(module);
        const std::string value = module == 0 ? "0.06" : "0.08";
        std::vector<std::string> writes;
        for (const bootsim::Call& call : Journal("Quilo16WriteSglChanPar"))
            writes.push_back(call.args);
        EXPECT_EQ(writes,
                  (std::vector<std::string> {
                      "\"XDT\", " + value + ", " + m + ", 8", "\"XDT\", " + value + ", " + m + ", 9",
                      "\"XDT\", " + value + ", " + m + ", 10", "\"XDT\", " + value + ", " + m + ", 11"}));
        EXPECT_DOUBLE_EQ(G().XDTValues[2], module == 0 ? 0.06 : 0.08) << "the value read back";
        // There is one more read than in a complete read-back: the repaired group's interval is
        // read again, and that read gives the value checked above.
        EXPECT_EQ(Journal("Quilo16ReadSglChanPar").size(), 16u * 35 + 5);
    }
}

TEST_F(ReadBackTest, FailedRepairWriteStopsWithMinusTen)
{
    // The zero interval on channel 4 puts the repair on channels 4 to 7. The journal counts the
    // failed write for channel 6 as well, and channel 7 is never written.
    ASSERT_EQ(QLIB(QuiloSimSeedChanWord)(1, 4, "XDT", 0), 0);
    bootsim::InjectFault("Quilo16WriteSglChanPar", 1, 6, "XDT");
    EXPECT_EQ(RetrieveChanParFromModule(1), -10);
    ExpectOneBox("Quilo16WriteSglChanPar failed to set XDT in module #  1");
    EXPECT_EQ(Journal("Quilo16WriteSglChanPar").size(), 3u) << "channels 4 and 5 written, 6 failed";
}

TEST_F(ReadBackTest, ModuleNumberOutsideTheArraysIsReportedWithoutACall)
{
    // Module 24 is outside the 0 to 23 range. The channel read-back reports it as a failed
    // conversion with -17, while the module read-back names the range. Neither makes a library
    // call.
    EXPECT_EQ(RetrieveChanParFromModule(24), -17);
    ExpectOneBox("(RetrieveChanParFromModule) failed to convert ChanCSRA");
    qtest::ClearBoxes();
    EXPECT_EQ(RetrieveModParFromModule(-1), -1);
    ExpectOneBox("(RetrieveModParFromModule) module number -1 lies outside 0 to 23");
    EXPECT_TRUE(Journal().empty());
}

TEST_F(ReadBackTest, EveryModuleParameterFailsWithItsCodeAndMessage)
{
    for (size_t p = 0; p < ModParCodes.size(); ++p) {
        SCOPED_TRACE(ModParCodes[p].name);
        qtest::ClearBoxes();
        G().FastFilterTimeUnit[1] = Untouched;
        // Channel -1 targets the module-wide read. Whichever parameter fails, the derived
        // fast-filter time unit keeps its mark.
        bootsim::InjectFault("Quilo16ReadSglModPar", 1, -1, ModParCodes[p].name);
        EXPECT_EQ(RetrieveModParFromModule(1), ModParCodes[p].code);
        ExpectOneBox(std::string("(RetrieveModParFromModule) failed to read ") + ModParCodes[p].name +
                     ". Please check the log file");
        EXPECT_EQ(G().FastFilterTimeUnit[1], Untouched);
        QLIB(QuiloSimClearFaults)();
    }
}

TEST_F(ReadBackTest, FastFilterTimeUnitFollowsTheRangeAndTheClock)
{
    struct Case
    {
        int16_t module;
        int32_t range;
        double unit;
    };
    // Worked numbers: module 1 (250 MSPS) with range 3 gives 8/250 = 0.032. Module 0 (100 MSPS)
    // with range 0 gives 1/100 = 0.01, and with range 2 it gives 4/100 = 0.04. Each case fits
    // 2^range divided by the clock in MHz.
    for (const Case& c : {Case {1, 3, 0.032}, Case {0, 0, 0.01}, Case {0, 2, 0.04}}) {
        ASSERT_GE(qd::Quilo16WriteSglModPar("FAST_FILTER_RANGE", c.range, c.module), 0);
        EXPECT_EQ(RetrieveModParFromModule(c.module), 0);
        EXPECT_EQ(G().FastFilterRangeValues[c.module], c.range);
        EXPECT_DOUBLE_EQ(G().FastFilterTimeUnit[c.module], c.unit) << c.module << " " << c.range;
    }
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(ReadBackTest, RunParametersOfModuleZeroOnTheMainWindow)
{
    struct Case
    {
        int32_t synchWait;
        int32_t inSynch;
        double preset;
        bool startStopChecked;
        bool clocksChecked;
    };
    // SYNCH_WAIT 1 checks the start/stop box. The clocks box is checked exactly when IN_SYNCH is
    // 0, as the first and third cases show.
    for (const Case& c :
         {Case {0, 1, 10.0, false, false}, Case {1, 0, 2.5, true, true}, Case {0, 0, 0.1, false, true}}) {
        ASSERT_GE(qd::Quilo16WriteSglModPar("SYNCH_WAIT", c.synchWait, 0), 0);
        ASSERT_GE(qd::Quilo16WriteSglModPar("IN_SYNCH", c.inSynch, 0), 0);
        // The preset is written as the bit pattern of its single-precision float.
        ASSERT_GE(
            qd::Quilo16WriteSglModPar("HOST_RT_PRESET", static_cast<int32_t>(qd::Decimal2IEEEFloating(c.preset)), 0),
            0);
        ASSERT_EQ(RetrieveModParFromModule(0), 0);
        // The controls are updated from module 0's values, which were just put in the caches by
        // the read-back, so the read must come first.
        EXPECT_EQ(UpdateModParCtrlsOnMainForm(0), 0);
        EXPECT_EQ(window->SynchStartStopCheckBox->Value(), c.startStopChecked) << c.synchWait;
        EXPECT_EQ(window->SynchClocksCheckBox->Value(), c.clocksChecked) << c.inSynch;
        // The expected value is the preset rounded to float precision, because 0.1 is not exact as
        // a float. The edit shows the value after its round trip through the module's float.
        EXPECT_EQ(window->PresetRunTimeEdit->Value(), static_cast<double>(static_cast<float>(c.preset)));
    }
}

} // namespace
