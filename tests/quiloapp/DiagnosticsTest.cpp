// Diagnostics functions through the real library: ADC traces, baselines, offset adjustment,
// the decay-time finder and the FFT, with their argument checks.
#include "QuiloLib.h"
#include "CaseNames.h"

#include "Moments.h"
#include "Signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace {

using qlib::LibraryTest;
using qlib::LogText;
using DiagnosticsTest = LibraryTest;

// Full length of one channel's ADC trace; the trace reads accept 1..8192 samples, as the argument
// checks below show.
constexpr uint32_t kSamples = 8192;
// Largest number of baselines one read may ask for, 1..3640 per the logged range.
constexpr uint32_t kBases = 3640;

// Reads all kSamples of channel c of module m from the last capture. A failed read is only
// reported through EXPECT, so the vector is returned anyway and the caller's checks go on.
std::vector<uint16_t> Trace(int16_t m, int16_t c)
{
    std::vector<uint16_t> t(kSamples);
    EXPECT_EQ(QLIB(Quilo16ReadSglChanADCTrace)(t.data(), kSamples, m, c), 0) << LogText();
    return t;
}

using qtest::Mean;
using qtest::StdDev;

// Asks the simulator for a property of the detector on channel c. If the call fails without
// writing, -1 is returned.
double Detector(int16_t m, int16_t c, const char* property)
{
    double v = -1;
    EXPECT_EQ(QLIB(QuiloSimGetDetector)(m, c, property, &v), 0);
    return v;
}

// ---- ADC traces ------------------------------------------------------------------------------

struct Variant
{
    // Slot the test boots, paired with the ADC resolution expected of the module in it.
    int16_t slot;
    int bits;
};

// Lets googletest print a Variant in failure messages instead of raw bytes.
void PrintTo(const Variant& v, std::ostream* os) { *os << "slot " << v.slot << ", " << v.bits << " bits"; }

class TraceCapture : public LibraryTest, public ::testing::WithParamInterface<Variant>
{ };

TEST_P(TraceCapture, ShowsPulsesOnTheOffsetBaselineWithinTheAdcRange)
{
    const Variant v = GetParam();
    BootSystem({v.slot});
    // Windows of 8192 x 1.92 us hold many pulses and the baseline between them.
    for (int16_t c = 0; c < 16; ++c)
        ASSERT_EQ(WriteChan("XDT", 1.92, 0, c), 0);
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0) << LogText();
    // Number of ADC codes, 2^bits: 12 bits gives 4096, 14 gives 16384. Every sample must stay
    // below it.
    const double range = std::ldexp(1.0, v.bits);
    for (int16_t c = 0; c < 16; ++c) {
        const std::vector<uint16_t> t = Trace(0, c);
        EXPECT_LT(*std::max_element(t.begin(), t.end()), range);
        // The default offset puts the baseline at 10 % of the range, give or take the detector's
        // own DC level; the pulses of the 60Co lines rise to a third of the range above it.
        EXPECT_NEAR(quilo::signal::EstimateBaseline(t), 0.1 * range, 0.02 * range) << "channel " << c;
        // Baseline at about 0.1 of the range plus pulses a third high puts the peaks near 0.43, so
        // 0.35 leaves room for the DC level and noise.
        EXPECT_GT(*std::max_element(t.begin(), t.end()), 0.35 * range) << "channel " << c;
        // Every read returns the same capture; a shorter read is its beginning.
        EXPECT_EQ(Trace(0, c), t);
        // One slot more than the read asks for, filled with 0xABCD, shows that exactly the
        // requested 99 samples are written and nothing past them.
        std::vector<uint16_t> head(100, 0xABCD);
        ASSERT_EQ(QLIB(Quilo16ReadSglChanADCTrace)(head.data(), 99, 0, c), 0);
        EXPECT_TRUE(std::equal(head.begin(), head.begin() + 99, t.begin()));
        EXPECT_EQ(head[99], 0xABCD);
    }
    // A new capture is a new trace.
    const std::vector<uint16_t> before = Trace(0, 3);
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
    EXPECT_NE(Trace(0, 3), before);
    // A baseline beyond the middle of the range: 16-bit samples above 32767, and clipping at the
    // top of every ADC when the offset goes further still.
    ASSERT_EQ(WriteChan("VOFFSET", 0.2, 0, 0), 0);
    ASSERT_EQ(WriteChan("VOFFSET", 1.5, 0, 1), 0);
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
    const std::vector<uint16_t> high = Trace(0, 0), top = Trace(0, 1);
    // Only a 16-bit module can produce codes above 32767; for 12 and 14 bits the whole range lies
    // below it, so the expected answer is false.
    EXPECT_EQ(*std::max_element(high.begin(), high.end()) > 32767, v.bits == 16);
    // Clipped at full scale, every sample is the top code, e.g. 4095 for 12 bits or 65535 for 16.
    EXPECT_TRUE(std::all_of(top.begin(), top.end(), [&](uint16_t s) { return s == range - 1; }));
}

// Names like slot3_14bit; the slot keeps the two 14-bit cases apart, since googletest needs
// distinct names.
INSTANTIATE_TEST_SUITE_P(Bits, TraceCapture,
                         ::testing::Values(Variant {7, 12}, Variant {3, 14}, Variant {4, 14}, Variant {2, 16}),
                         [](const auto& info) {
                             return "slot" + std::to_string(info.param.slot) + "_" + std::to_string(info.param.bits) +
                                 "bit";
                         });

TEST_F(DiagnosticsTest, TraceLiesInTheTraceBufferOfDspMemoryAndFollowsTheSampleInterval)
{
    BootSystem({3});
    // Group 1 samples every 0.96 us, the others at the smallest interval (0.06 us): a pulse's
    // tail spans 16 times fewer samples there.
    for (int16_t c = 4; c < 8; ++c)
        ASSERT_EQ(WriteChan("XDT", 0.96, 0, c), 0);
    // Channel -1 sets the rate on all channels at once, as the last test confirms for RATE.
    ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "RATE", 20000), 0);
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
    for (int16_t c : {2, 5}) {
        const std::vector<uint16_t> t = Trace(0, c);
        // 4096 32-bit words hold the 8192 16-bit samples, two per word. The address 0x50000 + 4096
        // * c picks channel c's slice of the trace buffer.
        std::vector<uint32_t> words(4096);
        ASSERT_EQ(QLIB(Quilo16IMbufferIO)(words.data(), 4096, 0x50000 + 4096u * uint32_t(c), 1, 0), 0);
        for (uint32_t j = 0; j < 4096; ++j) {
            // The low half holds the even sample and the high half the odd one: word 10 holds
            // samples 20 and 21.
            ASSERT_EQ(words[j] & 0xFFFF, t[2 * j]);
            ASSERT_EQ(words[j] >> 16, t[2 * j + 1]);
        }
        quilo::signal::TauEstimator est;
        est.AddTrace(t, 1.0, 16383); // decay time in samples
        // Converts the decay time from samples to microseconds with the channel's sample interval.
        // The 16-times coarser interval of group 1 must still give the detector's TAU within 5 %.
        const double xdt = c < 4 ? 0.06 : 0.96;
        EXPECT_NEAR(est.Estimate() * xdt, Detector(0, c, "TAU"), 0.05 * Detector(0, c, "TAU")) << "channel " << c;
    }
}

TEST_F(DiagnosticsTest, SameSeedSameTraces)
{
    // Each capture reboots, so the seed set just before it is the only difference between runs.
    auto capture = [&] {
        BootSystem({3});
        EXPECT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
        return Trace(0, 9);
    };
    QLIB(QuiloSimSetSeed)(77);
    const std::vector<uint16_t> a = capture();
    QLIB(QuiloSimSetSeed)(77);
    EXPECT_EQ(capture(), a);
    QLIB(QuiloSimSetSeed)(78);
    EXPECT_NE(capture(), a);
}

TEST_F(DiagnosticsTest, PolarityAgainstTheDetectorTurnsThePulsesDown)
{
    BootSystem({3});
    // Clearing bit 5 of CHANNEL_CSRA on channel 6 gives the downward pulses the test name
    // describes.
    const double csra = ReadChan("CHANNEL_CSRA", 0, 6);
    ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(csra) & ~(1u << 5)), 0, 6), 0);
    ASSERT_EQ(WriteChan("VOFFSET", 0.8, 0, 6), 0); // baseline near 90 %
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
    const std::vector<uint16_t> t = Trace(0, 6);
    const double base = quilo::signal::EstimateBaseline(t);
    // 0.9 * 16384 is about 14746, with a tolerance of about 328 codes.
    EXPECT_NEAR(base, 0.9 * 16384, 0.02 * 16384);
    // Pulses must fall at least 1638 codes below the baseline, while nothing rises more than 100
    // above it.
    EXPECT_LT(*std::min_element(t.begin(), t.end()), base - 0.1 * 16384);
    EXPECT_LT(*std::max_element(t.begin(), t.end()), base + 100);
}

// ---- bad calls -------------------------------------------------------------------------------

class DiagnosticsBadCall : public LibraryTest
{
protected:
    // Each call fails with a log entry and leaves the caller's buffers as they were.
    void ExpectRefused(const char* what, const std::function<int32_t()>& call, const char* logged)
    {
        // The log is sampled before and after, so only text written by this call can satisfy the
        // check.
        const std::string before = LogText();
        EXPECT_LT(call(), 0) << what;
        const std::string after = LogText();
        EXPECT_GT(after.size(), before.size()) << what;
        // The search starts one character before the old end so a message joined to the old text
        // still matches. The guard keeps an empty log from wrapping the unsigned index.
        EXPECT_NE(after.find(logged, before.size() > 0 ? before.size() - 1 : 0), std::string::npos)
            << what << ": " << after.substr(before.size());
    }
    // Buffers one longer than the largest legal length and filled with marker values, so any write
    // by a refused call shows up in ExpectUntouched. tau has 17 entries, one past the 16 channels.
    std::vector<uint16_t> trace = std::vector<uint16_t>(kSamples + 1, 0x5A5A);
    std::vector<double> bases = std::vector<double>(kBases + 1, -7.0), stamps = std::vector<double>(kBases + 1, -7.0);
    std::array<double, 17> tau {};
    void ExpectUntouched()
    {
        EXPECT_TRUE(std::all_of(trace.begin(), trace.end(), [](uint16_t s) { return s == 0x5A5A; }));
        EXPECT_TRUE(std::all_of(bases.begin(), bases.end(), [](double s) { return s == -7.0; }));
        EXPECT_TRUE(std::all_of(stamps.begin(), stamps.end(), [](double s) { return s == -7.0; }));
        EXPECT_TRUE(std::all_of(tau.begin(), tau.end(), [](double s) { return s == 0.0; }));
    }
    // Runs all six module-level calls against module m and expects the same message from each. The
    // lambdas capture the member buffers by reference.
    void ExpectEveryModuleCallRefused(int16_t m, const char* logged)
    {
        ExpectRefused(
            "acquire trace", [&] { return QLIB(Quilo16AcquireADCTrace)(m); }, logged);
        ExpectRefused(
            "read trace", [&] { return QLIB(Quilo16ReadSglChanADCTrace)(trace.data(), kSamples, m, 0); }, logged);
        ExpectRefused(
            "acquire baselines", [&] { return QLIB(Quilo16AcquireBaselines)(m); }, logged);
        ExpectRefused(
            "read baselines",
            [&] { return QLIB(Quilo16ReadSglChanBaselines)(bases.data(), stamps.data(), kBases, m, 0); }, logged);
        ExpectRefused(
            "adjust offsets", [&] { return QLIB(Quilo16AdjustOffsets)(m); }, logged);
        ExpectRefused(
            "tau finder", [&] { return QLIB(Quilo16TauFinder)(m, tau.data()); }, logged);
        ExpectUntouched();
    }
};

// Three states in order: nothing initialized, initialized but not booted, and booted offline after
// a simulator reset.
TEST_F(DiagnosticsBadCall, BeforeInitBeforeBootAndInOfflineMode)
{
    ExpectEveryModuleCallRefused(0, "the system is not initialized");
    const int16_t slots[] = {3};
    ASSERT_EQ(QLIB(Quilo16InitSystem)(1, slots, 0), 0);
    ExpectEveryModuleCallRefused(0, "module 0 is not booted");
    QLIB(QuiloSimReset)();
    BootOffline({1});
    ExpectEveryModuleCallRefused(0, "offline mode");
}

TEST_F(DiagnosticsBadCall, WrongModulesChannelsLengthsAndNullBuffers)
{
    // Two modules, so module 1 is in range but has never acquired baselines, which is what the
    // "not acquired" case needs.
    BootSystem({3, 6});
    // Module 0 has both a trace and baselines, so the refusals below come from the argument checks
    // and not from missing data.
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
    ASSERT_EQ(QLIB(Quilo16AcquireBaselines)(0), 0);
    ExpectEveryModuleCallRefused(2, "module number 2 is out of range 0..1");
    ExpectEveryModuleCallRefused(-1, "module number -1 is out of range");
    struct Case
    {
        const char* what;
        std::function<int32_t()> call;
        const char* logged;
    };
    // Each logged text is matched as a substring of the new log output, so a prefix of the message
    // is enough.
    const Case cases[] = {
        {"trace channel 16", [&] { return QLIB(Quilo16ReadSglChanADCTrace)(trace.data(), kSamples, 0, 16); },
         "channel number 16 is out of range 0..15"},
        {"trace channel -1", [&] { return QLIB(Quilo16ReadSglChanADCTrace)(trace.data(), kSamples, 0, -1); },
         "channel number -1"},
        {"trace length 0", [&] { return QLIB(Quilo16ReadSglChanADCTrace)(trace.data(), 0, 0, 0); },
         "Trace_Length 0 is out of range 1..8192"},
        {"trace length 8193", [&] { return QLIB(Quilo16ReadSglChanADCTrace)(trace.data(), kSamples + 1, 0, 0); },
         "Trace_Length 8193"},
        {"trace NULL", [&] { return QLIB(Quilo16ReadSglChanADCTrace)(nullptr, kSamples, 0, 0); },
         "Trace_Buffer is a NULL pointer"},
        {"baselines channel 16",
         [&] { return QLIB(Quilo16ReadSglChanBaselines)(bases.data(), stamps.data(), kBases, 0, 16); },
         "channel number 16"},
        {"baselines count 3641",
         [&] { return QLIB(Quilo16ReadSglChanBaselines)(bases.data(), stamps.data(), kBases + 1, 0, 0); },
         "NumBases 3641 is out of range 1..3640"},
        {"baselines count 0", [&] { return QLIB(Quilo16ReadSglChanBaselines)(bases.data(), stamps.data(), 0, 0, 0); },
         "NumBases 0"},
        {"baselines NULL", [&] { return QLIB(Quilo16ReadSglChanBaselines)(nullptr, stamps.data(), kBases, 0, 0); },
         "Baselines is a NULL pointer"},
        {"time stamps NULL", [&] { return QLIB(Quilo16ReadSglChanBaselines)(bases.data(), nullptr, kBases, 0, 0); },
         "TimeStamps is a NULL pointer"},
        {"baselines not acquired",
         [&] { return QLIB(Quilo16ReadSglChanBaselines)(bases.data(), stamps.data(), kBases, 1, 0); },
         "no baselines acquired in module 1"},
        {"tau NULL", [&] { return QLIB(Quilo16TauFinder)(0, nullptr); }, "Tau is a NULL pointer"},
    };
    for (const Case& c : cases)
        ExpectRefused(c.what, c.call, c.logged);
    // Checked once after all cases: none of the refusals may have written into any buffer.
    ExpectUntouched();
}

TEST_F(DiagnosticsTest, InjectedFaultsFailTheDiagnosticsCalls)
{
    BootSystem({3});
    // Arms one injected failure for each of the four calls on module 0, all channels.
    for (const char* f :
         {"Quilo16AcquireADCTrace", "Quilo16AcquireBaselines", "Quilo16AdjustOffsets", "Quilo16TauFinder"})
        ASSERT_EQ(QLIB(QuiloSimInjectFault)(f, 0, -1, nullptr, 1, 0), 0);
    const double offset = ReadChan("VOFFSET", 0, 0);
    std::array<double, 16> tau {};
    EXPECT_EQ(QLIB(Quilo16AcquireADCTrace)(0), QUILO16_E_INJECTED);
    EXPECT_EQ(QLIB(Quilo16AcquireBaselines)(0), QUILO16_E_INJECTED);
    EXPECT_EQ(QLIB(Quilo16AdjustOffsets)(0), QUILO16_E_INJECTED);
    EXPECT_EQ(QLIB(Quilo16TauFinder)(0, tau.data()), QUILO16_E_INJECTED);
    // A failing AdjustOffsets must leave channel 0's offset setting as it was.
    EXPECT_EQ(ReadChan("VOFFSET", 0, 0), offset);
    // The failing TauFinder must leave every entry of the result array at zero.
    EXPECT_TRUE(std::all_of(tau.begin(), tau.end(), [](double t) { return t == 0; }));
    EXPECT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0); // one call each
}

// ---- baselines -------------------------------------------------------------------------------

TEST_F(DiagnosticsTest, BaselinesSitAtTheTraceBaselineWithIncreasingMillisecondStamps)
{
    BootSystem({3});
    // Only channels 0..3, which include the two read below, get the long windows.
    for (int16_t c = 0; c < 4; ++c)
        ASSERT_EQ(WriteChan("XDT", 1.92, 0, c), 0);
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
    ASSERT_EQ(QLIB(Quilo16AcquireBaselines)(0), 0) << LogText();
    // Channel 1 with the decay-time setting of its detector, channel 2 with a wrong one.
    ASSERT_EQ(WriteChan("TAU", Detector(0, 1, "TAU"), 0, 1), 0);
    ASSERT_EQ(WriteChan("TAU", 3 * Detector(0, 2, "TAU"), 0, 2), 0);
    // Reacquired, because the TAU writes only affect baselines taken after them.
    ASSERT_EQ(QLIB(Quilo16AcquireBaselines)(0), 0);
    std::vector<double> b(kBases), t(kBases), b2(kBases), t2(kBases);
    ASSERT_EQ(QLIB(Quilo16ReadSglChanBaselines)(b.data(), t.data(), kBases, 0, 1), 0);
    ASSERT_EQ(QLIB(Quilo16ReadSglChanBaselines)(b2.data(), t2.data(), kBases, 0, 2), 0);
    // Channel 1's baselines must average within 2 codes of the baseline estimated from its trace.
    EXPECT_NEAR(Mean(b), quilo::signal::EstimateBaseline(Trace(0, 1)), 2.0);
    // adjacent_find with greater_equal finds the first pair where a stamp does not grow, so
    // reaching end means strictly increasing stamps.
    EXPECT_TRUE(std::adjacent_find(t.begin(), t.end(), std::greater_equal<double>()) == t.end());
    EXPECT_GE(t.front(), 0.0);
    // 3640 stamps one millisecond apart, starting near 0, end near 3639.
    EXPECT_NEAR(t.back(), 3639.0, 10.0); // one a millisecond
    // They scatter by some ADC steps with the default filter (the samples' noise and the
    // preamplifier's, through sums whose tail removal amplifies them), and far more when TAU is wrong.
    EXPECT_GT(StdDev(b), 0.2);
    EXPECT_LT(StdDev(b), 15.0);
    // Channel 2's TAU is three times its detector's, and its scatter must be more than five times
    // channel 1's.
    EXPECT_GT(StdDev(b2), 5 * StdDev(b));
    // The same set on every read until the next acquisition.
    std::vector<double> again(kBases), againT(kBases);
    ASSERT_EQ(QLIB(Quilo16ReadSglChanBaselines)(again.data(), againT.data(), kBases, 0, 1), 0);
    EXPECT_EQ(again, b);
    EXPECT_EQ(againT, t);
}

// ---- offset adjustment -----------------------------------------------------------------------

TEST_F(DiagnosticsTest, AdjustOffsetsBringsEveryBaselineToItsPercentage)
{
    // Module 0 is in slot 3, module 1 in slot 2 and module 2 in slot 7, which is why the range
    // below is chosen by m.
    BootSystem({3, 2, 7}); // 14, 16 and 12 bits
    const double percents[] = {5, 10, 25, 50, 75, 90, 33, 60};
    for (int16_t m = 0; m < 3; ++m) {
        for (int16_t c = 0; c < 16; ++c) {
            ASSERT_EQ(WriteChan("BASELINE_PERCENT", percents[c % 8], m, c), 0);
            // Detector DC levels cycle through -80, -40, 0, 40 and 80 over the channels, so the
            // adjustment must handle levels on both sides.
            ASSERT_EQ(QLIB(QuiloSimSetDetector)(m, c, "DC_OFFSET", 40.0 * (c % 5) - 80.0), 0);
            // TAU is matched to the detector so the baselines scatter little and can be compared
            // to 1 % of the range.
            ASSERT_EQ(WriteChan("TAU", Detector(m, c, "TAU"), m, c), 0);
        }
        // One channel starts clipped at the bottom of the range, one with its pulses turned down.
        ASSERT_EQ(WriteChan("VOFFSET", -1.5, m, 3), 0);
        // Clears polarity bit 5 on channel 5 of each module, as in the polarity test.
        ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(ReadChan("CHANNEL_CSRA", m, 5)) & ~(1u << 5)), m, 5), 0);
    }
    for (int16_t m = 0; m < 3; ++m) {
        for (int16_t c = 0; c < 16; ++c)
            ASSERT_EQ(WriteChan("XDT", 2.56, m, c), 0);
        // Channel 0's offset must move, which shows the adjustment wrote new values.
        const double offsetBefore = ReadChan("VOFFSET", m, 0);
        ASSERT_EQ(QLIB(Quilo16AdjustOffsets)(m), 0) << LogText();
        EXPECT_NE(ReadChan("VOFFSET", m, 0), offsetBefore);
        ASSERT_EQ(QLIB(Quilo16AcquireBaselines)(m), 0);
        ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(m), 0);
        // Range per module: 14, 16 and 12 bits in the boot order above.
        const double range = std::ldexp(1.0, m == 0 ? 14 : m == 1 ? 16 : 12);
        for (int16_t c = 0; c < 16; ++c) {
            std::vector<double> b(kBases), t(kBases);
            ASSERT_EQ(QLIB(Quilo16ReadSglChanBaselines)(b.data(), t.data(), kBases, m, c), 0);
            // For module 0, channel 2: 25 % of 16384 is 4096, with a tolerance of about 164 codes.
            // Baselines and a fresh trace must both land there.
            const double target = percents[c % 8] / 100 * range;
            EXPECT_NEAR(Mean(b), target, 0.01 * range) << "module " << m << " channel " << c;
            EXPECT_NEAR(quilo::signal::EstimateBaseline(Trace(m, c)), target, 0.01 * range);
        }
    }
}

TEST_F(DiagnosticsTest, AdjustOffsetsReportsChannelsItCannotReachAndAdjustsTheOthers)
{
    BootSystem({3});
    ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, 4, "DC_OFFSET", 900.0), 0); // 2.25 V after the gain
    ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, 5, "DC_OFFSET", 12.0), 0);
    // The whole call fails because channel 4 cannot be reached, and the log must name that
    // channel.
    EXPECT_LT(QLIB(Quilo16AdjustOffsets)(0), 0);
    EXPECT_NE(LogText().find("cannot bring the baseline to BASELINE_PERCENT in channel(s) 4"), std::string::npos)
        << LogText();
    // The unreachable channel is left at the DAC's end of travel, -1.5, rather than unchanged.
    EXPECT_NEAR(ReadChan("VOFFSET", 0, 4), -1.5, 1e-3); // as far as the DAC goes
    for (int16_t c = 4; c < 8; ++c)
        ASSERT_EQ(WriteChan("XDT", 1.92, 0, c), 0);
    ASSERT_EQ(QLIB(Quilo16AcquireADCTrace)(0), 0);
    // Channel 5, with a small DC level, still reaches the 10 % the test expects (about 1638
    // codes), showing that one failed channel does not stop the others.
    EXPECT_NEAR(quilo::signal::EstimateBaseline(Trace(0, 5)), 0.1 * 16384, 0.01 * 16384);
}

// ---- decay-time finder -----------------------------------------------------------------------

struct TauCase
{
    int16_t slot;
    // Decay times in microseconds. Channel c uses entry c % 4, scaled up by 10 % for each group of
    // four.
    std::array<double, 4> tauUs; // for channels 4g .. 4g + 3, repeated over the four groups
};

void PrintTo(const TauCase& c, std::ostream* os)
{
    *os << "slot " << c.slot << ", tau " << c.tauUs[0] << " " << c.tauUs[1] << " " << c.tauUs[2] << " " << c.tauUs[3]
        << " us";
}

class TauFinder : public LibraryTest, public ::testing::WithParamInterface<TauCase>
{ };

TEST_P(TauFinder, FindsEachChannelsDecayTimeWithinTwoPercent)
{
    const TauCase tc = GetParam();
    BootSystem({tc.slot});
    for (int16_t c = 0; c < 16; ++c)
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, c, "TAU", tc.tauUs[c % 4] * (1 + 0.1 * (c / 4))), 0);
    ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, 15, "RATE", 0), 0); // a channel without pulses
    std::array<double, 16> found {};
    ASSERT_EQ(QLIB(Quilo16TauFinder)(0, found.data()), 0) << LogText();
    // Channel 15 has no pulses and is checked separately below.
    for (int16_t c = 0; c < 15; ++c) {
        const double tau = Detector(0, c, "TAU");
        EXPECT_NEAR(found[c], tau, 0.02 * tau) << "channel " << c;
        // Not the module's TAU setting handed back.
        EXPECT_NE(found[c], ReadChan("TAU", 0, c));
    }
    // A channel without pulses yields -1 instead of a decay time.
    EXPECT_EQ(found[15], -1.0);
}

INSTANTIATE_TEST_SUITE_P(Cases, TauFinder,
                         ::testing::Values(TauCase {3, {40, 10, 2, 150}}, TauCase {7, {25, 60, 4, 400}},
                                           TauCase {2, {1, 45, 90, 20}}, TauCase {4, {8, 30, 55, 200}}),
                         qtest::PrintedName());

TEST_F(DiagnosticsTest, TauFinderAtPowerUpFindsTheDefaultDetectors)
{
    // Boots with the detectors at their defaults, with no TAU or rate set.
    BootSystem({5}); // 12 bits, 500 MSPS
    std::array<double, 16> found {};
    ASSERT_EQ(QLIB(Quilo16TauFinder)(0, found.data()), 0);
    for (int16_t c = 0; c < 16; ++c)
        EXPECT_NEAR(found[c], Detector(0, c, "TAU"), 0.02 * Detector(0, c, "TAU"));
}

TEST_F(DiagnosticsTest, TauFinderGivesMinusOneForDecaysShorterThanTheTriggerRise)
{
    BootSystem({3}); // 14 bits, 100 MSPS; trigger rise time 0.2 us
    // Three of the decay times are shorter than the 0.2 us trigger rise; the fourth, 40 us, is
    // long.
    const double taus[] = {0.05, 0.1, 0.15, 40.0};
    for (int16_t c = 0; c < 16; ++c)
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, c, "TAU", taus[c % 4]), 0);
    // Channel 6 has decay time 0.15 us, which the shortened trigger filter can resolve.
    ASSERT_EQ(WriteChan("TRIGGER_RISETIME", 0.05, 0, 6), 0); // a shorter trigger filter sees 0.15 us
    std::array<double, 16> found {};
    ASSERT_EQ(QLIB(Quilo16TauFinder)(0, found.data()), 0) << LogText();
    for (int16_t c = 0; c < 16; ++c) {
        // Channels 3, 7, 11 and 15 have the 40 us detectors and must be found within 2 %. The
        // other short channels except 6 must give -1.
        if (c % 4 == 3) {
            EXPECT_NEAR(found[c], taus[c % 4], 0.02 * taus[c % 4]) << "channel " << c;
        } else if (c != 6) {
            EXPECT_EQ(found[c], -1.0) << "channel " << c;
        }
    }
    // Close to the pulses' own rise (0.09 us a time constant) the value is rough, but a value.
    EXPECT_GT(found[6], 0.14);
    EXPECT_LT(found[6], 0.18);
}

// ---- FFT -------------------------------------------------------------------------------------

TEST_F(DiagnosticsTest, ComplexFftOfACosineTrace)
{
    // The trace view's spectrum: B + A cos(2 pi n i / 8192) gives A / 2 at bins n and 8192 - n.
    std::vector<double> d(2 * kSamples, 0.0);
    const int n = 1234;
    for (uint32_t i = 0; i < kSamples; ++i)
        d[2 * i] = std::round(2000 + 500 * std::cos(2 * M_PI * n * double(i) / kSamples));
    ASSERT_EQ(QLIB(Quilo16complexFFT)(d.data(), kSamples), 0);
    std::vector<double> amp(kSamples);
    for (uint32_t j = 0; j < kSamples; ++j)
        amp[j] = std::hypot(d[2 * j], d[2 * j + 1]) / kSamples;
    EXPECT_NEAR(amp[0], 2000, 0.01);
    EXPECT_NEAR(amp[n], 250, 0.01);
    EXPECT_NEAR(amp[kSamples - n], 250, 0.01);
    // Zeroes the three expected bins so the maximum over the rest measures only leakage.
    amp[0] = amp[n] = amp[kSamples - n] = 0;
    EXPECT_LT(*std::max_element(amp.begin(), amp.end()), 0.05); // the rounding of the samples
    // A constant is all in bin 0.
    std::fill(d.begin(), d.end(), 0.0);
    for (uint32_t i = 0; i < kSamples; ++i)
        d[2 * i] = 1000;
    ASSERT_EQ(QLIB(Quilo16complexFFT)(d.data(), kSamples), 0);
    // The output is not normalized: a constant 1000 gives 1000 * 8192 = 8192000 in the real part
    // of bin 0.
    EXPECT_NEAR(d[0], 1000.0 * kSamples, 1e-6);
    // Starts at index 1, so bin 0's imaginary part is checked too.
    for (uint32_t j = 1; j < 2 * kSamples; ++j)
        ASSERT_NEAR(d[j], 0.0, 1e-6);
}

TEST_F(DiagnosticsTest, ComplexFftRefusesNullAndZeroLength)
{
    double x[2] = {1, 2};
    // Both refusals must leave the caller's array unchanged.
    EXPECT_LT(QLIB(Quilo16complexFFT)(nullptr, 8192), 0);
    EXPECT_LT(QLIB(Quilo16complexFFT)(x, 0), 0);
    EXPECT_EQ(x[0], 1);
    EXPECT_EQ(x[1], 2);
    EXPECT_NE(LogText().find("length 0 is out of range"), std::string::npos);
}

TEST_F(DiagnosticsTest, DetectorControlsRefuseBadInput)
{
    BootSystem({3});
    // Refused inputs: an unknown property name, zero TAU, a negative rate, channel 16, module 1
    // when only one module is booted, and a null name.
    EXPECT_LT(QLIB(QuiloSimSetDetector)(0, 0, "COLOUR", 1), 0);
    EXPECT_LT(QLIB(QuiloSimSetDetector)(0, 0, "TAU", 0), 0);
    EXPECT_LT(QLIB(QuiloSimSetDetector)(0, 0, "RATE", -1), 0);
    EXPECT_LT(QLIB(QuiloSimSetDetector)(0, 16, "RATE", 1), 0);
    EXPECT_LT(QLIB(QuiloSimSetDetector)(1, 0, "RATE", 1), 0);
    EXPECT_LT(QLIB(QuiloSimSetDetector)(0, 0, nullptr, 1), 0);
    double v;
    // Reading with channel -1 is refused, although setting with -1 applies to all channels.
    EXPECT_LT(QLIB(QuiloSimGetDetector)(0, -1, "RATE", &v), 0);
    // A single write with channel -1 must give each of the 16 channels the same rate.
    EXPECT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "RATE", 1234), 0);
    for (int16_t c = 0; c < 16; ++c)
        EXPECT_EQ(Detector(0, c, "RATE"), 1234);
}

} // namespace
