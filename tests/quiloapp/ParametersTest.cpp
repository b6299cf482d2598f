// Named parameters through the real library: round trips, limits, quantisation, couplings.
#include "QuiloLib.h"

#include <cmath>

namespace {

using qlib::LibraryTest;
using qlib::LogText;

// Module 0 is a 100 MSPS module (slot 3, RevF14b100m), module 1 a 250 MSPS one (slot 8,
// RevF14b250m, filter clock 125 MHz), module 2 a revision-D module (slot 4).
class ParameterTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        // The base set-up must come first. Module numbers then follow the slot order 3, 8, 4.
        LibraryTest::SetUp();
        BootSystem({3, 8, 4});
    }
};

// Each case writes a typical value, a value below the limit and one above it, and reads each back.
struct RoundTrip
{
    const char* name;
    double typical; // a value the module keeps as it is on module 0 (100 MHz, ranges 3 and 0)
    double low, lowKept; // a value below the limit and what the module keeps
    double high, highKept; // a value above the limit and what the module keeps
    // Only VOFFSET overrides the default tolerance, with half a step of its 16-bit DAC over 3 V.
    double tolerance = 1e-9; // the quantisation of the typical value
};
// PrintTo lets gtest show a case by its parameter name instead of its raw bytes.
void PrintTo(const RoundTrip& c, std::ostream* os) { *os << c.name; }

// Steps at module 0: energy filter 0.08 us, trigger filter 0.01 us, trace sample 0.01 us.
const RoundTrip kRoundTrips[] = {
    {"TRIGGER_RISETIME", 0.35, 0.0, 0.02, 5.0, 1.27},
    {"TRIGGER_FLATTOP", 0.05, -1.0, 0.0, 5.0, 1.25},
    {"TRIGGER_THRESHOLD", 123.4375, -3.0, 0.0, 1e6, 65535.0 / 20}, // limited by a rise of 20 cycles
    {"ENERGY_RISETIME", 2.4, 0.0, 0.16, 100.0, 9.92},
    {"ENERGY_FLATTOP", 1.2, 0.0, 0.24, 100.0, 10.0}, // the rise time gives way to 2 cycles
    {"TAU", 47.3, 0.0, 0.01, 1e6, 65535.0},
    {"TRACE_LENGTH", 8.0, -1.0, 1.0, 1e4, 163.84}, // not shorter than the trace delay (1 us)
    {"TRACE_DELAY", 0.5, -1.0, 0.0, 100.0, 5.0}, // not longer than the trace length (5 us)
    {"VOFFSET", -0.25, -5.0, -1.5, 5.0, 1.5, 3.0 / 65535 / 2}, // 16-bit DAC over 3 V
    {"BASELINE_PERCENT", 25, 0, 1, 150, 99},
    {"BLCUT", 77, -1, 0, 1e6, 65535},
    {"BASELINE_AVERAGE", 7, -2, 0, 40, 16},
    {"EMIN", 30, -5, 0, 1e6, 65535},
    {"BINFACTOR", 2, 0, 1, 9, 6},
    {"CHANNEL_CSRA", 0x2A5, 0, 0, 0xFFFFFFFF, 0x3FFFFF},
    {"CHANNEL_CSRB", 0x81, -1, 4294967295.0, 4294967295.0, 4294967295.0},
    {"CFDDelay", 0.2, 0.0, 0.01, 9.0, 0.63},
    {"CFDScale", 3, -1, 0, 12, 7},
    {"CFDThresh", 250, 0, 1, 1e6, 65535},
    {"ExtTrigStretch", 2.0, 0.0, 0.01, 100.0, 40.95},
    {"ChanTrigStretch", 0.2, 0.0, 0.01, 100.0, 40.95},
    {"VetoStretch", 0.5, 0.0, 0.01, 100.0, 40.95},
    {"FASTTRIGBACKLEN", 0.3, 0.0, 0.01, 100.0, 40.95},
    {"ExternDelayLen", 0.4, -1.0, 0.0, 10.0, 2.55},
    {"FtrigoutDelay", 0.1, -1.0, 0.0, 10.0, 2.55},
    {"MultiplicityMaskL", 0xDEADBEEF, -2, 4294967294.0, 4294967295.0, 4294967295.0},
    {"MultiplicityMaskH", 0x12345678, 0, 0, 4294967295.0, 4294967295.0},
    {"QDCLen0", 0.25, 0.0, 0.01, 1000.0, 327.67},
    {"QDCLen3", 1.5, 0.0, 0.01, 1000.0, 327.67},
    {"QDCLen7", 2.0, 0.0, 0.01, 1000.0, 327.67},
    {"XDT", 0.12, 0.0, 0.06, 1000.0, 655.35},
};

// This fixture combines the three-module boot with one RoundTrip case per test instance.
class ChannelParameterRoundTrip : public ParameterTest, public ::testing::WithParamInterface<RoundTrip>
{ };

// The limits tie up as follows. An energy rise time of 9.92 us is 124 cycles of 0.08 us, and a
// flat top of 10.0 us is 125 cycles, leaving the rise time 2 cycles because rise plus flat top
// stays within 127. A trigger rise time of 1.27 us is 127 cycles of 0.01 us.
TEST_P(ChannelParameterRoundTrip, KeepsTypicalValuesAndLimitsTheRest)
{
    const RoundTrip& r = GetParam();
    // Channel 9 has neighbours 8 and 10, which are used at the end to show that nothing leaked to
    // other channels.
    const int16_t ch = 9;
    ASSERT_EQ(WriteChan(r.name, r.typical, 0, ch), 0) << LogText();
    EXPECT_NEAR(ReadChan(r.name, 0, ch), r.typical, r.tolerance);
    ASSERT_EQ(WriteChan(r.name, r.low, 0, ch), 0) << LogText();
    EXPECT_NEAR(ReadChan(r.name, 0, ch), r.lowKept, 1e-9);
    ASSERT_EQ(WriteChan(r.name, r.high, 0, ch), 0) << LogText();
    EXPECT_NEAR(ReadChan(r.name, 0, ch), r.highKept, 1e-9);
    // A value of the wrong kind is refused and changes nothing.
    const double before = ReadChan(r.name, 0, ch);
    EXPECT_LT(WriteChan(r.name, std::nan(""), 0, ch), 0);
    EXPECT_LT(WriteChan(r.name, INFINITY, 0, ch), 0);
    // 1e12 is refused like NaN and infinity, whereas 1e6 above is accepted and limited.
    EXPECT_LT(WriteChan(r.name, 1e12, 0, ch), 0);
    EXPECT_EQ(ReadChan(r.name, 0, ch), before);
    // A refusal is logged with the parameter, module and channel.
    EXPECT_NE(LogText().find(std::string(r.name) + " of module 0 channel 9 refused"), std::string::npos);
    // Other channels are untouched.
    EXPECT_EQ(ReadChan(r.name, 0, ch - 1), ReadChan(r.name, 0, ch + 1));
}

// Each instance is named after its parameter, so a failure names the parameter at fault.
INSTANTIATE_TEST_SUITE_P(EveryKind, ChannelParameterRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

// Every channel name is readable on module 1 channel 15, and every module name on module 1.
// Changing the case, or using a channel name as a module parameter, is refused, and the output
// value stays at 7.
TEST_F(ParameterTest, EveryNameOfTheReadBackIsKnownAndNamesAreCaseSensitive)
{
    const char* names[] = {"TRIGGER_RISETIME",
                           "TRIGGER_FLATTOP",
                           "TRIGGER_THRESHOLD",
                           "ENERGY_RISETIME",
                           "ENERGY_FLATTOP",
                           "TAU",
                           "TRACE_LENGTH",
                           "TRACE_DELAY",
                           "VOFFSET",
                           "BASELINE_PERCENT",
                           "BLCUT",
                           "BASELINE_AVERAGE",
                           "EMIN",
                           "BINFACTOR",
                           "CHANNEL_CSRA",
                           "CHANNEL_CSRB",
                           "CFDDelay",
                           "CFDScale",
                           "CFDThresh",
                           "ExtTrigStretch",
                           "ChanTrigStretch",
                           "VetoStretch",
                           "FASTTRIGBACKLEN",
                           "ExternDelayLen",
                           "FtrigoutDelay",
                           "MultiplicityMaskL",
                           "MultiplicityMaskH",
                           "QDCLen0",
                           "QDCLen1",
                           "QDCLen2",
                           "QDCLen3",
                           "QDCLen4",
                           "QDCLen5",
                           "QDCLen6",
                           "QDCLen7",
                           "XDT"};
    for (const char* n : names) {
        double v;
        EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)(n, &v, 1, 15), 0) << n;
    }
    const char* modNames[] = {
        "MODULE_CSRA",    "MODULE_CSRB",       "MAX_EVENTS",          "SYNCH_WAIT",  "IN_SYNCH",
        "HOST_RT_PRESET", "SLOW_FILTER_RANGE", "FAST_FILTER_RANGE",   "TrigConfig0", "TrigConfig1",
        "TrigConfig2",    "TrigConfig3",       "FastTrigBackplaneEna"};
    for (const char* n : modNames) {
        int32_t v;
        EXPECT_EQ(QLIB(Quilo16ReadSglModPar)(n, &v, 1), 0) << n;
    }
    double v = 7;
    EXPECT_LT(QLIB(Quilo16ReadSglChanPar)("tau", &v, 0, 0), 0);
    EXPECT_EQ(v, 7);
    EXPECT_LT(QLIB(Quilo16WriteSglChanPar)("Tau", 1.0, 0, 0), 0);
    EXPECT_LT(QLIB(Quilo16WriteSglModPar)("slow_filter_range", 2, 0), 0);
    EXPECT_LT(QLIB(Quilo16ReadSglModPar)("TAU", reinterpret_cast<int32_t*>(&v), 0), 0);
    EXPECT_NE(LogText().find("unknown channel parameter name \"tau\""), std::string::npos);
}

TEST_F(ParameterTest, TimesAreQuantisedToEachModulesClockAndRange)
{
    // 250 MSPS: filter clock 125 MHz, energy step 8/125 us, trace sample 4 ns, XDT 4 ns.
    ASSERT_EQ(WriteChan("ENERGY_RISETIME", 1.0, 1, 0), 0);
    EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 1, 0), 16 * 0.064, 1e-12); // 15.6 cycles -> 16
    ASSERT_EQ(WriteChan("TRIGGER_RISETIME", 0.09, 1, 0), 0);
    EXPECT_NEAR(ReadChan("TRIGGER_RISETIME", 1, 0), 0.088, 1e-12); // 11.25 cycles of 8 ns
    // 1.003 us is 250.75 samples of 4 ns; the nearest even count is 250, which gives 1.0 us.
    ASSERT_EQ(WriteChan("TRACE_LENGTH", 1.003, 1, 0), 0);
    EXPECT_NEAR(ReadChan("TRACE_LENGTH", 1, 0), 1.0, 1e-12); // even samples of 4 ns
    ASSERT_EQ(WriteChan("XDT", 0.321, 1, 0), 0);
    // 0.321 us is 80.25 samples of 4 ns, rounded to 80.
    EXPECT_NEAR(ReadChan("XDT", 1, 0), 0.32, 1e-12);
    ASSERT_EQ(WriteChan("XDT", 0.01, 1, 0), 0);
    EXPECT_NEAR(ReadChan("XDT", 1, 0), 0.08, 1e-12); // the smallest interval at 250 MSPS
}

// On module 0 channel 2, energy rise time plus flat top stays within 127 cycles of 0.08 us. A rise
// of 120 leaves the flat top 7, and a flat top of 50 leaves the rise 77. Either change recomputes
// BLCUT.
TEST_F(ParameterTest, EnergyFilterTimesShareOneLengthAndSetTheBaselineCut)
{
    const double cut = ReadChan("BLCUT", 0, 2);
    ASSERT_EQ(WriteChan("ENERGY_FLATTOP", 1.6, 0, 2), 0); // 20 cycles
    ASSERT_EQ(WriteChan("ENERGY_RISETIME", 9.6, 0, 2), 0); // 120 cycles: the flat top gives way
    EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 0, 2), 9.6, 1e-12);
    EXPECT_NEAR(ReadChan("ENERGY_FLATTOP", 0, 2), 7 * 0.08, 1e-12);
    EXPECT_NE(ReadChan("BLCUT", 0, 2), cut);
    ASSERT_EQ(WriteChan("ENERGY_FLATTOP", 4.0, 0, 2), 0); // 50 cycles: the rise time gives way
    EXPECT_NEAR(ReadChan("ENERGY_FLATTOP", 0, 2), 4.0, 1e-12);
    EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 0, 2), 77 * 0.08, 1e-12);
}

// On channel 4, a shorter TAU lowers BLCUT, and clearing CSRA bit 14 lowers it further. Clearing
// bit 5 as well leaves it unchanged.
TEST_F(ParameterTest, DecayTimeAndGainSetTheBaselineCutButPolarityDoesNot)
{
    const double cut = ReadChan("BLCUT", 0, 4);
    ASSERT_EQ(WriteChan("TAU", 2.0, 0, 4), 0);
    const double shortTau = ReadChan("BLCUT", 0, 4);
    EXPECT_LT(shortTau, cut); // a short decay leaves less of the earlier baseline in the sum
    const double csra = ReadChan("CHANNEL_CSRA", 0, 4);
    ASSERT_EQ(WriteChan("CHANNEL_CSRA", static_cast<uint32_t>(csra) & ~(1u << 14), 0, 4), 0); // low gain
    const double lowGain = ReadChan("BLCUT", 0, 4);
    EXPECT_LT(lowGain, shortTau);
    ASSERT_EQ(WriteChan("CHANNEL_CSRA", static_cast<uint32_t>(csra) & ~(1u << 14) & ~(1u << 5), 0, 4), 0);
    EXPECT_EQ(ReadChan("BLCUT", 0, 4), lowGain);
    // A write of the baseline cut itself stays until a dependency changes.
    ASSERT_EQ(WriteChan("BLCUT", 500, 0, 4), 0);
    EXPECT_EQ(ReadChan("BLCUT", 0, 4), 500);
}

// On channel 1, trigger rise time plus flat top stays within 127 cycles. A rise of 100 cuts the
// flat top from 50 to 27 cycles. The threshold is limited to 65535 / 100 in 1/16 steps:
// floor(10485.6) / 16 = 655.3125.
TEST_F(ParameterTest, TriggerRiseTimeLimitsFlatTopAndThreshold)
{
    ASSERT_EQ(WriteChan("TRIGGER_FLATTOP", 0.5, 0, 1), 0);
    ASSERT_EQ(WriteChan("TRIGGER_THRESHOLD", 2000, 0, 1), 0);
    ASSERT_EQ(WriteChan("TRIGGER_RISETIME", 1.0, 0, 1), 0); // 100 cycles
    EXPECT_NEAR(ReadChan("TRIGGER_FLATTOP", 0, 1), 0.27, 1e-12);
    EXPECT_NEAR(ReadChan("TRIGGER_THRESHOLD", 0, 1), std::floor(65535.0 * 16 / 100) / 16, 1e-12);
    // The flat top shortens the rise time and leaves the threshold alone.
    const double thr = ReadChan("TRIGGER_THRESHOLD", 0, 1);
    // A flat top of 60 cycles leaves the rise 67 cycles. The threshold is not recomputed even
    // though the shorter rise would allow more.
    ASSERT_EQ(WriteChan("TRIGGER_FLATTOP", 0.6, 0, 1), 0);
    EXPECT_NEAR(ReadChan("TRIGGER_RISETIME", 0, 1), 0.67, 1e-12);
    EXPECT_EQ(ReadChan("TRIGGER_THRESHOLD", 0, 1), thr);
}

// The energy step doubles with each SLOW_FILTER_RANGE step: 0.02, 0.08 and 0.32 us at ranges 1, 3
// and 5. At range 5, 4.4 us is 13.75 steps, rounded to 14, and 0.8 us is 2.5 steps, raised to the
// minimum of 3.
TEST_F(ParameterTest, FilterRangeChangeRequantisesTheModulesTimes)
{
    ASSERT_EQ(WriteChan("ENERGY_RISETIME", 4.4, 0, 0), 0); // 55 cycles of 0.08
    ASSERT_EQ(WriteChan("ENERGY_FLATTOP", 0.8, 0, 0), 0);
    ASSERT_EQ(WriteMod("SLOW_FILTER_RANGE", 5, 0), 0); // steps of 0.32 us
    EXPECT_EQ(ReadMod("SLOW_FILTER_RANGE", 0), 5);
    EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 0, 0), 14 * 0.32, 1e-12);
    EXPECT_NEAR(ReadChan("ENERGY_FLATTOP", 0, 0), 3 * 0.32, 1e-12); // 2.5 cycles -> the minimum 3
    ASSERT_EQ(WriteMod("SLOW_FILTER_RANGE", 0, 0), 0); // limited to 1
    EXPECT_EQ(ReadMod("SLOW_FILTER_RANGE", 0), 1);
    // At 0.02 us steps, 4.48 us would be 224 cycles. It is cut to the maximum rise of 124, so 127
    // - 124 leaves the flat top its minimum of 3.
    EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 0, 0), 124 * 0.02, 1e-12); // 224 cycles: limited, the flat top gives way
    EXPECT_NEAR(ReadChan("ENERGY_FLATTOP", 0, 0), 3 * 0.02, 1e-12);
    // Module 1 is untouched.
    EXPECT_EQ(ReadMod("SLOW_FILTER_RANGE", 1), 3);
    // The trigger range moves the trigger filter and the list-mode traces.
    ASSERT_EQ(WriteChan("TRACE_LENGTH", 6.0, 0, 3), 0);
    // At FAST_FILTER_RANGE 2 the trace sample is 0.04 us. 6.0 us is 150 samples, an even count, so
    // the length is kept.
    ASSERT_EQ(WriteMod("FAST_FILTER_RANGE", 2, 0), 0);
    EXPECT_NEAR(ReadChan("TRACE_LENGTH", 0, 3), 6.0, 1e-12);
    // 6.05 us is 151.25 samples; the nearest even count is 152, which gives 6.08 us.
    ASSERT_EQ(WriteChan("TRACE_LENGTH", 6.05, 0, 3), 0);
    EXPECT_NEAR(ReadChan("TRACE_LENGTH", 0, 3), 6.08, 1e-12); // even samples of 0.04 us
    ASSERT_EQ(WriteMod("FAST_FILTER_RANGE", 9, 0), 0);
    // FAST_FILTER_RANGE 9 is cut to 4.
    EXPECT_EQ(ReadMod("FAST_FILTER_RANGE", 0), 4);
}

// On module 2, the CSR words and trigger words are kept as written, MAX_EVENTS is limited to
// 0..65535, and SYNCH_WAIT and IN_SYNCH are limited to 0 or 1.
TEST_F(ParameterTest, ModuleParametersKeepWordsAndLimitFlags)
{
    struct Case
    {
        const char* name;
        int32_t written, kept;
    };
    const Case cases[] = {{"MODULE_CSRA", -2, -2},
                          {"MODULE_CSRB", 0x2051, 0x2051},
                          {"MAX_EVENTS", 70000, 65535},
                          {"MAX_EVENTS", -1, 0},
                          {"SYNCH_WAIT", 5, 1},
                          {"IN_SYNCH", -1, 0},
                          {"TrigConfig2", INT32_MIN, INT32_MIN},
                          {"FastTrigBackplaneEna", 0x7FFF, 0x7FFF}};
    for (const Case& c : cases) {
        ASSERT_EQ(WriteMod(c.name, c.written, 2), 0) << c.name;
        EXPECT_EQ(ReadMod(c.name, 2), c.kept) << c.name;
    }
    // HOST_RT_PRESET holds a single-precision bit pattern. A negative value is stored as 0, and
    // NaN is refused, leaving the 0.
    const uint32_t ten = QLIB(Decimal2IEEEFloating)(10.0);
    ASSERT_EQ(WriteMod("HOST_RT_PRESET", static_cast<int32_t>(ten), 0), 0);
    EXPECT_EQ(QLIB(IEEEFloating2Decimal)(static_cast<uint32_t>(ReadMod("HOST_RT_PRESET", 0))), 10.0);
    ASSERT_EQ(WriteMod("HOST_RT_PRESET", static_cast<int32_t>(QLIB(Decimal2IEEEFloating)(-3.0)), 0), 0);
    EXPECT_EQ(ReadMod("HOST_RT_PRESET", 0), 0);
    EXPECT_LT(WriteMod("HOST_RT_PRESET", static_cast<int32_t>(QLIB(Decimal2IEEEFloating)(NAN)), 0), 0);
    EXPECT_EQ(ReadMod("HOST_RT_PRESET", 0), 0);
}

// The valid modules are 0..2 and the channels 0..15. Out-of-range numbers and null names or
// pointers are refused without touching v or w, and each is logged.
TEST_F(ParameterTest, BadModuleChannelAndPointerArgumentsFailWithoutWriting)
{
    double v = 3.0;
    int32_t w = 3;
    EXPECT_LT(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 3, 0), 0);
    EXPECT_LT(QLIB(Quilo16ReadSglChanPar)("TAU", &v, -1, 0), 0);
    EXPECT_LT(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 0, 16), 0);
    EXPECT_LT(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 0, -1), 0);
    EXPECT_EQ(v, 3.0);
    EXPECT_LT(QLIB(Quilo16ReadSglChanPar)("TAU", nullptr, 0, 0), 0);
    EXPECT_LT(QLIB(Quilo16ReadSglChanPar)(nullptr, &v, 0, 0), 0);
    EXPECT_LT(QLIB(Quilo16WriteSglChanPar)(nullptr, 1.0, 0, 0), 0);
    EXPECT_LT(QLIB(Quilo16WriteSglChanPar)("TAU", 1.0, 0, 16), 0);
    EXPECT_LT(QLIB(Quilo16ReadSglModPar)("MAX_EVENTS", nullptr, 0), 0);
    // Module 24 is far outside 0..2, and both the read and the write are refused.
    EXPECT_LT(QLIB(Quilo16ReadSglModPar)("MAX_EVENTS", &w, 24), 0);
    EXPECT_LT(QLIB(Quilo16WriteSglModPar)("MAX_EVENTS", 1, 24), 0);
    EXPECT_EQ(w, 3);
    const std::string log = LogText();
    EXPECT_NE(log.find("module number 3 is out of range 0..2"), std::string::npos);
    EXPECT_NE(log.find("channel number 16 is out of range 0..15"), std::string::npos);
    EXPECT_NE(log.find("ChanParData is a NULL pointer"), std::string::npos);
}

} // namespace
