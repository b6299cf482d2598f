// The detector signal model on its own (linked with quiloapp_core, no library calls).
#include "Moments.h"
#include "CaseNames.h"
#include "Signal.h"
#include "ListMode.h"
#include "SignalFFT.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sig = quilo::signal;

namespace {

sig::ChannelSignal DefaultSignal()
{
    sig::ChannelSignal s; // 14 bits, 100 MHz, 3000 events/s, tau 40 us
    return s;
}

// The source's lines alone: no cascade sums, no shield, every charge collected.
sig::ChannelSignal PlainLines()
{
    sig::ChannelSignal s = DefaultSignal();
    s.coincidence = s.backscatter = s.xrays = s.tail = 0;
    return s;
}

// Without noise of any kind, so that a trace shows the pulses alone.
sig::ChannelSignal QuietSignal()
{
    sig::ChannelSignal s = DefaultSignal();
    s.noise = s.seriesNoise = s.parallelNoise = 0;
    return s;
}

using qtest::Mean;
using qtest::StdDev;

} // namespace

TEST(SignalRng, SameSeedSameNumbersAndTheDrawsHaveTheirMoments)
{
    sig::Rng a(42), b(42), c(43);
    EXPECT_EQ(a.Next(), b.Next());
    EXPECT_NE(a.Next(), c.Next());
    std::vector<double> n(200000), e(200000);
    for (auto& x : n)
        x = a.Normal();
    for (auto& x : e)
        x = a.Exponential(2.5);
    EXPECT_NEAR(Mean(n), 0.0, 0.01);
    EXPECT_NEAR(StdDev(n), 1.0, 0.01);
    // The shape, tails included: P(|x| > 1) = 0.3173, P(|x| > 3) = 0.0027, P(|x| > 3.5) = 0.000465.
    auto beyond = [&](double k) {
        return double(std::count_if(n.begin(), n.end(), [k](double x) { return std::abs(x) > k; })) / double(n.size());
    };
    EXPECT_NEAR(beyond(1.0), 0.3173, 0.004);
    EXPECT_NEAR(beyond(3.0), 0.0027, 0.0004);
    EXPECT_NEAR(beyond(3.5), 0.000465, 0.00015);
    EXPECT_NEAR(Mean(e), 2.5, 0.03);
    EXPECT_GE(*std::min_element(e.begin(), e.end()), 0.0);
}

TEST(SignalRng, SeedsDifferPerModuleChannelAndStream)
{
    const uint64_t s = sig::SeedFor(7, 1, 2, sig::kStreamRun);
    EXPECT_EQ(s, sig::SeedFor(7, 1, 2, sig::kStreamRun));
    EXPECT_NE(s, sig::SeedFor(7, 2, 1, sig::kStreamRun));
    EXPECT_NE(s, sig::SeedFor(7, 1, 3, sig::kStreamRun));
    EXPECT_NE(s, sig::SeedFor(7, 1, 2, sig::kStreamTrace));
    EXPECT_NE(s, sig::SeedFor(8, 1, 2, sig::kStreamRun));
}

TEST(SignalDetector, DefaultsVaryByChannelWithinTheirRanges)
{
    double minTau = 1e9, maxTau = 0;
    for (int ch = 0; ch < 16; ++ch) {
        const sig::Detector d = sig::DefaultDetector(99, 3, ch);
        EXPECT_GE(d.tauUs, 36.0);
        EXPECT_LE(d.tauUs, 44.0);
        EXPECT_LE(std::abs(d.dcOffsetMv), 10.0);
        minTau = std::min(minTau, d.tauUs);
        maxTau = std::max(maxTau, d.tauUs);
    }
    EXPECT_GT(maxTau - minTau, 1.0);
    EXPECT_EQ(sig::DefaultDetector(99, 3, 5).tauUs, sig::DefaultDetector(99, 3, 5).tauUs);
}

TEST(SignalEvents, StreamHasPoissonStatisticsAndLineFractions)
{
    const sig::ChannelSignal s = PlainLines(); // one line an event, in full (the rest: below)
    sig::EventStream stream(5);
    std::vector<sig::Event> ev;
    stream.Advance(s, 20.0, ev); // expect 60000 events
    EXPECT_NEAR(double(ev.size()), 60000.0, 5 * std::sqrt(60000.0));
    EXPECT_DOUBLE_EQ(stream.Now(), 20.0);
    EXPECT_TRUE(std::is_sorted(ev.begin(), ev.end(), [](auto& a, auto& b) { return a.time < b.time; }));
    // Gaps are exponential: their standard deviation equals their mean.
    std::vector<double> gaps;
    for (size_t i = 1; i < ev.size(); ++i)
        gaps.push_back(ev[i].time - ev[i - 1].time);
    EXPECT_NEAR(StdDev(gaps) / Mean(gaps), 1.0, 0.02);
    // Photo peaks: 30 % of the events, shared 2:1:1 by the three lines; the continuum ends at the
    // Compton edge of the highest line.
    std::array<int, 3> perLine {};
    double maxCompton = 0;
    for (const auto& e : ev) {
        if (e.Photopeak()) {
            ++perLine[e.line];
            EXPECT_EQ(e.energyKeV, s.lines[e.line].energyKeV);
        } else {
            maxCompton = std::max(maxCompton, e.energyKeV);
        }
    }
    const double peaks = perLine[0] + perLine[1] + perLine[2];
    EXPECT_NEAR(peaks / double(ev.size()), 0.3, 0.01);
    EXPECT_NEAR(perLine[0] / peaks, 0.5, 0.015);
    EXPECT_NEAR(perLine[1] / peaks, 0.25, 0.015);
    const double e = 1332.492, alpha = e / 510.999;
    const double edge = e * 2 * alpha / (1 + 2 * alpha);
    EXPECT_LE(maxCompton, edge);
    EXPECT_GT(maxCompton, edge - 10);
}

TEST(SignalEvents, CuttingTheTimeDifferentlyGivesTheSameEvents)
{
    sig::ChannelSignal s = DefaultSignal();
    sig::EventStream whole(11), pieces(11);
    std::vector<sig::Event> a, b;
    whole.Advance(s, 1.0, a);
    for (int i = 0; i < 1000; ++i)
        pieces.Advance(s, 0.001, b);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].time, b[i].time);
        EXPECT_EQ(a[i].energyKeV, b[i].energyKeV);
    }
}

TEST(SignalEvents, RateZeroGivesNothingAndARateChangeTakesEffect)
{
    sig::ChannelSignal s = DefaultSignal();
    sig::EventStream stream(3);
    std::vector<sig::Event> ev;
    s.rate = 0;
    stream.Advance(s, 5.0, ev);
    EXPECT_TRUE(ev.empty());
    s.rate = 10000;
    stream.Advance(s, 1.0, ev);
    EXPECT_NEAR(double(ev.size()), 10000.0, 500.0);
    EXPECT_GE(ev.front().time, 5.0);
}

TEST(SignalTrace, RenderedPulseHasItsHeightDecayAndPolarity)
{
    sig::ChannelSignal s = QuietSignal();
    s.riseUs = 0;
    sig::Rng rng(1);
    std::vector<sig::Event> ev {{-40e-6, 500.0, 0}, {100e-6, 1000.0, 0}};
    std::vector<uint16_t> t(4096);
    sig::RenderTrace(s, ev, 0.0, 0.1, rng, t);
    const double a1 = 500 * s.adcPerKeV, a2 = 1000 * s.adcPerKeV;
    // Sample 0: the earlier event's tail, one decay time old.
    EXPECT_NEAR(t[0], s.baseline + a1 * std::exp(-1.0), 0.51);
    // Sample 1000 (100 us): the second pulse at its full height on the first tail.
    EXPECT_NEAR(t[1000], s.baseline + a1 * std::exp(-140.0 / 40) + a2, 0.51);
    EXPECT_NEAR(t[1400], s.baseline + a1 * std::exp(-180.0 / 40) + a2 * std::exp(-1.0), 0.51);
    EXPECT_NEAR(t[1000], s.baseline + sig::PulseSum(s, ev, 100e-6), 0.51);
    // With the polarity turned the pulses fall from the baseline.
    s.sign = -1;
    sig::RenderTrace(s, ev, 0.0, 0.1, rng, t);
    EXPECT_NEAR(t[1400], s.baseline - a1 * std::exp(-180.0 / 40) - a2 * std::exp(-1.0), 0.51);
}

TEST(SignalTrace, RiseTimeShapesTheLeadingEdge)
{
    sig::ChannelSignal s = QuietSignal();
    s.riseUs = 0.5;
    s.baseline = 0;
    sig::Rng rng(1);
    std::vector<sig::Event> ev {{1e-6, 1000.0, 0}};
    std::vector<uint16_t> t(400);
    sig::RenderTrace(s, ev, 0.0, 0.01, rng, t); // 10 ns a sample, the event at sample 100
    const double top = *std::max_element(t.begin(), t.end());
    auto firstAbove = [&](double f) {
        return std::find_if(t.begin(), t.end(), [&](uint16_t v) { return v >= f * top; }) - t.begin();
    };
    EXPECT_NEAR(double(firstAbove(0.9) - firstAbove(0.1)), 50.0, 4.0);
    EXPECT_EQ(t[99], 0);
}

class SignalTraceBits : public ::testing::TestWithParam<int>
{ };

TEST_P(SignalTraceBits, CaptureStaysInRangeAndClips)
{
    sig::ChannelSignal s = DefaultSignal();
    s.adcBits = GetParam();
    const double range = s.Range();
    s.adcPerKeV = range / 2000; // the 1332 keV line at two thirds of the range
    s.baseline = 0.1 * range;
    s.noise = range / 8192;
    sig::Rng rng(9);
    std::vector<uint16_t> t(sig::kTraceLength);
    sig::CaptureTrace(s, 0.5, rng, t);
    EXPECT_LE(*std::max_element(t.begin(), t.end()), s.AdcMax());
    EXPECT_GT(*std::max_element(t.begin(), t.end()), 0.5 * range); // pulses are there
    EXPECT_NEAR(sig::EstimateBaseline(t), s.baseline, 0.002 * range);
    // A baseline beyond the top of the range holds the trace at the top; one below 0 at 0.
    s.baseline = 1.2 * range;
    sig::CaptureTrace(s, 0.5, rng, t);
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [&](uint16_t v) { return v == s.AdcMax(); }));
    s.baseline = -0.5 * range;
    s.sign = -1;
    sig::CaptureTrace(s, 0.5, rng, t);
    EXPECT_TRUE(std::all_of(t.begin(), t.end(), [](uint16_t v) { return v == 0; }));
}

INSTANTIATE_TEST_SUITE_P(Bits, SignalTraceBits, ::testing::Values(12, 14, 16),
                         [](const auto& info) { return std::to_string(info.param) + "Bits"; });

TEST(SignalTrace, CapturesDifferAndNoiseHasItsSigma)
{
    sig::ChannelSignal s = QuietSignal();
    s.rate = 0;
    s.noise = 3.0;
    sig::Rng rng(4);
    std::vector<uint16_t> a(sig::kTraceLength), b(sig::kTraceLength);
    sig::CaptureTrace(s, 0.06, rng, a);
    sig::CaptureTrace(s, 0.06, rng, b);
    EXPECT_NE(a, b);
    std::vector<double> v(a.begin(), a.end());
    EXPECT_NEAR(Mean(v), s.baseline, 0.15);
    EXPECT_NEAR(StdDev(v), 3.0, 0.1);
    EXPECT_NEAR(sig::NoiseOfTrace(a), 3.0, 0.15);
}

// The noise is computed several samples at a time between the starts of pulses, and the samples
// are those of one sample after the other however the pulses cut the trace into stretches: pulses
// of no height cut the same noise first at each of the samples 0 to 9, then every 13 to 19 samples.
TEST(SignalTrace, NoiseDoesNotDependOnWherePulsesCutTheTrace)
{
    for (const double dtUs : {0.01, 0.002, 0.16}) {
        sig::ChannelSignal s = DefaultSignal();
        s.rate = 0;
        s.parallelNoise = 2.0;
        std::vector<uint16_t> whole(1000), cut(1000);
        sig::Rng a(11);
        sig::RenderTrace(s, {}, 0.0, dtUs, a, whole);
        for (int first = 0; first < 10; ++first) {
            std::vector<sig::Event> ev;
            for (int at = first; at < 1000; at += 13 + at % 7)
                ev.push_back({(at - 0.5) * dtUs * 1e-6, 0.0, 0});
            sig::Rng b(11);
            sig::RenderTrace(s, ev, 0.0, dtUs, b, cut);
            ASSERT_EQ(cut, whole) << "dt " << dtUs << " us, first cut at sample " << first;
        }
    }
}

// Traces of fixed seeds as the run's files hold them: their samples, the clipped flag and the
// one number each trace takes from the caller's generator are pinned by a fingerprint, so that a
// change of how traces are computed that changes a single sample shows. The cases cut the noise
// into stretches of every kind: long runs of four-sample steps, pulses at odd samples, blocks of
// 128 samples, a few samples only, none; with and without the rise, the series or the parallel
// noise; clipped at either end; 16-bit samples above 32767.
namespace {

struct PinnedTrace
{
    const char* name;
    double rate, dtUs;
    size_t samples;
    int bits;
    double baseline, sign, riseUs, seriesNoise, parallelNoise;
    uint64_t fingerprint;
    double adcPerKeV = 4.096;
};

uint64_t Fingerprint(std::span<const uint16_t> trace, bool clipped, uint64_t nextNumber)
{
    uint64_t h = 0xCBF29CE484222325ull; // FNV-1a
    auto mix = [&h](uint64_t v) {
        for (int i = 0; i < 8; ++i)
            h = (h ^ ((v >> (8 * i)) & 0xFF)) * 0x100000001B3ull;
    };
    for (const uint16_t v : trace)
        mix(v);
    mix(clipped);
    mix(nextNumber);
    return h;
}

// How a trace is rendered: by RenderTrace, by a TraceRenderer with or without the wide vectors,
// or packed two samples to a word as a record holds them.
enum class Way { kFunction, kPlain, kWide, kPacked };

// A trace of the case at one of its events (a record's trace, 125 samples before it), with the
// events whose tails reach into it: the fingerprint of its samples.
uint64_t RenderPinned(const PinnedTrace& c, Way way)
{
    sig::ChannelSignal s = DefaultSignal();
    s.rate = c.rate;
    s.adcBits = c.bits;
    s.baseline = c.baseline;
    s.sign = c.sign;
    s.riseUs = c.riseUs;
    s.seriesNoise = c.seriesNoise;
    s.parallelNoise = c.parallelNoise;
    s.adcPerKeV = c.adcPerKeV;
    sig::EventStream stream(21);
    std::vector<sig::Event> ev;
    stream.Advance(s, 0.02, ev);
    const double t0 = ev.at(ev.size() / 2).time - 125 * c.dtUs * 1e-6;
    const auto first = std::lower_bound(ev.begin(), ev.end(), t0 - 12 * s.tauUs * 1e-6,
                                        [](const sig::Event& e, double t) { return e.time < t; });
    const std::span<const sig::Event> events(first, ev.end());
    sig::Rng noise(77);
    std::vector<uint16_t> trace(c.samples);
    sig::TraceRenderer renderer(s, c.dtUs);
    renderer.UseWideVectors(way != Way::kPlain);
    bool clipped = false;
    if (way == Way::kFunction) {
        clipped = sig::RenderTrace(s, events, t0, c.dtUs, noise, trace);
    } else if (way == Way::kPacked) {
        // Words as a FIFO leaves them: whatever was there before.
        std::vector<uint32_t> words((c.samples + 1) / 2 + 1, 0xDEADBEEFu);
        clipped = renderer.RenderPacked(events, t0, noise, c.samples, words.data());
        EXPECT_EQ(words.back(), 0xDEADBEEFu) << c.name << ": a word beyond the trace";
        for (size_t i = 0; i < c.samples; ++i)
            trace[i] = uint16_t(words[i / 2] >> (16 * (i % 2)));
        if (c.samples % 2) {
            EXPECT_EQ(words[c.samples / 2] >> 16, 0u) << c.name << ": the last word's high half";
        }
    } else {
        clipped = renderer.Render(events, t0, noise, trace);
    }
    return Fingerprint(trace, clipped, noise.Next());
}

const PinnedTrace kPinnedTraces[] = {
    {"record", 3000, 0.01, 500, 14, 1638.4, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0xa47149d54f9ffaffull},
    {"odd length", 3000, 0.02, 257, 14, 1638.4, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0xe871388decfaba0dull},
    {"many pulses", 400000, 0.01, 1000, 14, 1638.4, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0x154052e8c04746f9ull},
    {"a pulse every 30 samples", 3e6, 0.01, 1200, 14, 1000, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0x7d5ce2a59c83647bull,
     0.004},
    {"falling, no rise", 60000, 0.04, 777, 12, 3000, -1, 0, 0.18 * 4.096, 0.09 * 4.096, 0x1302551ba25ce0a9ull},
    {"rise as slow as the decay", 60000, 0.08, 600, 14, 1638.4, 1, 40 * std::log(9.0), 0.7, 0.4, 0xa2f3de64fe02370aull},
    {"clipped at the top", 200000, 0.01, 900, 12, 3900, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0xb8e0f3b7bea3ff1ull},
    {"clipped at 0", 200000, 0.01, 900, 14, 40, -1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0x8f1954be12338789ull},
    {"16 bits high", 30000, 0.01, 700, 16, 52000, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0xc3ab34a5da3a5d9cull},
    {"white noise only", 30000, 0.005, 641, 14, 1638.4, 1, 0.2, 0, 0, 0xf830e4829b58c930ull},
    {"long capture", 3000, 0.16, 8192, 14, 1638.4, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0xdd506df1f84b4e25ull},
    {"three samples", 3000, 0.01, 3, 14, 1638.4, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0x522039a2843b312dull},
    {"one sample", 3000, 0.01, 1, 14, 1638.4, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0xab40421191a17eb1ull},
    {"none", 3000, 0.01, 0, 14, 1638.4, 1, 0.2, 0.18 * 4.096, 0.09 * 4.096, 0xd872353494fb000ull},
};

} // namespace

// Every way of rendering gives the pinned samples (the wide vectors where the processor has them).
TEST(SignalTrace, RenderedSamplesStayAsTheyWere)
{
    for (const PinnedTrace& c : kPinnedTraces)
        for (const auto& [way, name] : {std::pair {Way::kFunction, "RenderTrace"}, std::pair {Way::kPlain, "plain"},
                                        std::pair {Way::kWide, "wide"}, std::pair {Way::kPacked, "packed"}}) {
            const uint64_t fingerprint = RenderPinned(c, way);
            EXPECT_EQ(fingerprint, c.fingerprint)
                << c.name << ", " << name << ": fingerprint 0x" << std::hex << fingerprint;
        }
}

// Small traces whose noise and baseline follow by hand. Runs of equal samples leave the
// differences' median deviation 0, so the noise is taken as 0.5: the densest stretch is 2 steps
// wide and the mean takes the samples within 1 step of its middle sample.
TEST(SignalTrace, NoiseAndBaselineOfSmallTracesAreTheirMediansAndDensestStretch)
{
    struct Case
    {
        const char* what;
        std::vector<uint16_t> trace;
        double noise, baseline;
    };
    const double mad = 1.4826 / std::sqrt(2.0);
    const std::vector<Case> cases = {
        {"constant", std::vector<uint16_t>(10, 100), 0.0, 100.0},
        {"a stretch 2 steps up counts, so the lower group is the denser",
         {20, 20, 20, 22, 22, 30, 30, 30, 30},
         0.0,
         20.0},
        {"equally dense stretches: the lower one", {20, 20, 20, 22, 30, 30, 30, 32}, 0.0, 20.0},
        {"the stretch's middle sample is 42, the mean takes 41 to 43",
         {40, 41, 41, 41, 42, 42, 42, 42},
         0.0,
         291.0 / 7.0},
        // Wide noise: every sample is in the stretch and in the mean.
        {"differences of +-3", {0, 3, 0, 3, 0, 3, 0, 3, 0, 3, 0}, 6 * mad, 15.0 / 11.0},
        {"differences of +-512", {0, 512, 0, 512, 0, 512, 0, 512, 0, 512, 0}, 1024 * mad, 2560.0 / 11.0},
        {"differences of +-1000", {1000, 0, 1000, 0, 1000, 0, 1000, 0, 1000, 0, 1000}, 2000 * mad, 6000.0 / 11.0},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(sig::NoiseOfTrace(c.trace), c.noise) << c.what;
        EXPECT_DOUBLE_EQ(sig::EstimateBaseline(c.trace), c.baseline) << c.what;
    }
}

TEST(SignalFilter, LongerFiltersResolveBetterAndShortFlatTopsDoNotWidenTheLines)
{
    sig::ChannelSignal s = DefaultSignal();
    const double shortF = sig::ResolutionFwhmKeV(s, {0.1, 0.5}, 1332.5);
    const double longF = sig::ResolutionFwhmKeV(s, {4.0, 0.5}, 1332.5);
    EXPECT_GT(shortF, longF);
    EXPECT_GT(longF, 1.0); // charge statistics: about 1.5 keV at 1332 keV
    EXPECT_LT(longF, 2.5);
    // A flat top shorter than the pulses' rise loses the same share of every pulse (they all rise
    // alike): the noise and the charge statistics alone widen the line.
    EXPECT_NEAR(sig::ResolutionFwhmKeV(s, {4.0, 0.05}, 1332.5), longF, 0.02 * longF);
    EXPECT_LT(sig::ResolutionFwhmKeV(s, {4.0, 0.5}, 122.0), longF);
    // The measured energies scatter with that width.
    sig::Rng rng(8);
    std::vector<double> e(20000);
    for (auto& x : e)
        x = sig::MeasuredEnergyKeV(s, {4.0, 0.5}, 1332.5, rng);
    EXPECT_NEAR(Mean(e), 1332.5, 0.05);
    EXPECT_NEAR(StdDev(e) * 2.3548, longF, 0.05 * longF);
    EXPECT_DOUBLE_EQ(sig::PileUpWindowUs({4.0, 0.5}), 4.5);
    EXPECT_DOUBLE_EQ(sig::DeadTimeUs({4.0, 0.5}), 8.5);
}

TEST(SignalBaselines, ScatterAsNoiseAndFilterSayAtTheBaselineLevel)
{
    sig::ChannelSignal s = DefaultSignal();
    sig::EnergyFilter f {4.0, 1.0};
    sig::Rng rng(12);
    std::vector<double> v(sig::kBaselineCount), t(sig::kBaselineCount);
    sig::MeasureBaselines(s, f, s.tauUs, rng, v, t);
    EXPECT_NEAR(Mean(v), s.baseline, 0.5);
    // The samples' own noise alone: two sums of 400 samples, the tail removed with q = exp(-5/40).
    sig::ChannelSignal white = s;
    white.seriesNoise = white.parallelNoise = 0;
    std::vector<double> w(sig::kBaselineCount);
    sig::MeasureBaselines(white, f, s.tauUs, rng, w, t);
    const double q = std::exp(-5.0 / 40.0);
    const double expected = s.noise / std::sqrt(400.0) * std::sqrt(1 + q * q) / (1 - q);
    EXPECT_NEAR(StdDev(w), expected, 0.1 * expected);
    // With the preamplifier's noise, as the energy filter's model has it.
    const double model = std::sqrt(sig::EnergyShaper(s, f, s.tauUs).BaselineVariance());
    EXPECT_NEAR(StdDev(v), model, 0.1 * model);
    EXPECT_GT(model, 2 * expected);
    EXPECT_TRUE(std::is_sorted(t.begin(), t.end(), std::less_equal<double>()) &&
                std::adjacent_find(t.begin(), t.end()) == t.end());
    EXPECT_GE(t.front(), 0.0);
    // Time stamps in milliseconds, one measurement a millisecond.
    EXPECT_NEAR(t.back(), 3639.0, 5.0);

    // A decay-time setting that does not match the pulses leaves their tails in: wider scatter.
    sig::MeasureBaselines(s, f, 2 * s.tauUs, rng, w, t);
    EXPECT_GT(StdDev(w), 2 * StdDev(v));
    // A shorter filter averages fewer samples: wider scatter.
    sig::MeasureBaselines(s, {1.0, 1.0}, s.tauUs, rng, w, t);
    EXPECT_GT(StdDev(w), 1.5 * StdDev(v));
}

// A pulse that does not trigger, anywhere in or before a baseline measurement: what the
// measurement makes of it, against the measurement done on the rendered samples; over all the
// places a pulse can begin, it measures the pulse's mean level (the decay time x its height).
TEST(SignalBaselines, AMeasurementAnswersAPulseWithinItAndMeasuresThePulsesMeanLevel)
{
    struct Case
    {
        const char* what;
        sig::EnergyFilter filter;
        double tauFactor; // TAU setting / the pulses' decay
        double riseUs;
    };
    const Case cases[] = {
        {"default filter, TAU matched", {4.0, 0.8}, 1.0, 0.2},
        {"TAU 20 % short", {4.0, 0.8}, 0.8, 0.2},
        {"TAU 25 % long", {4.0, 0.8}, 1.25, 0.2},
        {"short filter", {1.0, 0.4}, 1.0, 0.2},
        {"slow rise", {4.0, 0.8}, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        sig::ChannelSignal s = QuietSignal();
        s.riseUs = c.riseUs;
        s.baseline = 1000;
        const sig::EnergyShaper shaper(s, c.filter, c.tauFactor * s.tauUs);
        const double window = shaper.BaselineUs(), L = c.filter.riseUs, G = c.filter.flatUs;
        EXPECT_DOUBLE_EQ(window, 2 * L + G) << c.what;
        // The measurement on noise-free samples of one pulse of 10000 steps, as the DSP sums them.
        const double q = std::exp(-(L + G) / (c.tauFactor * s.tauUs)), height = 10000;
        const int n = int(std::lround(L * s.sampleClockMHz)), gap = int(std::lround(G * s.sampleClockMHz));
        for (double startUs : {-0.4, 0.0, 0.5 * L, L + 0.5 * G, L + G + 0.1, window - 0.5}) {
            const sig::Event pulse {(100.0 + startUs) * 1e-6, height / s.adcPerKeV, 0};
            std::vector<uint16_t> trace(size_t(2 * n + gap));
            sig::Rng rng(1);
            sig::RenderTrace(s, std::span(&pulse, 1), 100.0 * 1e-6, 1.0 / s.sampleClockMHz, rng, trace);
            const double s1 = std::accumulate(trace.begin(), trace.begin() + n, 0.0) - n * s.baseline;
            const double s2 = std::accumulate(trace.begin() + n + gap, trace.end(), 0.0) - n * s.baseline;
            const double measured = (s2 - q * s1) / (n * (1 - q)) / height;
            // The model integrates where the DSP sums samples: they differ by up to half a
            // sample of the pulse in a sum.
            EXPECT_NEAR(shaper.Baseline(startUs), measured, 0.6 / s.sampleClockMHz / (L * (1 - q)))
                << c.what << ", pulse at " << startUs << " us";
        }
        EXPECT_EQ(shaper.Baseline(window), 0.0) << c.what << ": a pulse after the measurement";
        // Long before it only the decay remains: nothing with TAU at the decay, else the tail's share.
        const double before = -30.0;
        EXPECT_NEAR(shaper.Baseline(before), shaper.DecayPart() * std::exp(before / s.tauUs) * shaper.BaselineTail(),
                    1e-9)
            << c.what;
        if (c.tauFactor == 1.0) {
            EXPECT_NEAR(shaper.Baseline(before), 0.0, 1e-9) << c.what;
        }
        // Integrated over every start: the decay time, whatever TAU is.
        double area = 0;
        for (double u = -40 * s.tauUs; u < window;) { // fine steps where the pulse's rise is in it
            const double h = u < -5 * c.riseUs ? 0.01 : 0.001;
            area += shaper.Baseline(u + 0.5 * h) * h;
            u += h;
        }
        EXPECT_NEAR(area, s.tauUs, 1e-3 * s.tauUs) << c.what;
    }
}

TEST(SignalBaselines, HighRatesStillFinish)
{
    sig::ChannelSignal s = DefaultSignal();
    s.rate = 1e6;
    sig::Rng rng(1);
    std::vector<double> v(sig::kBaselineCount), t(sig::kBaselineCount);
    sig::MeasureBaselines(s, {4.0, 1.0}, s.tauUs, rng, v, t);
    EXPECT_TRUE(std::all_of(v.begin(), v.end(), [&](double x) { return x >= 0 && x <= s.AdcMax(); }));
    EXPECT_TRUE(std::adjacent_find(t.begin(), t.end(), std::greater_equal<double>()) == t.end());
}

// ---- decay-time finder ---------------------------------------------------------------------

struct TauCase
{
    double tauUs;
    double rate;
    double noise;
    int bits;
    double clockMHz;
    bool flipped;
};

void PrintTo(const TauCase& c, std::ostream* os)
{
    *os << "tau " << c.tauUs << " us, " << c.rate << "/s, noise " << c.noise << ", " << c.bits << " bits, "
        << c.clockMHz << " MHz" << (c.flipped ? ", falling" : "");
}

class SignalTauFinder : public ::testing::TestWithParam<TauCase>
{ };

TEST_P(SignalTauFinder, FindsTheSimulatedDecayTimeWithinTwoPercent)
{
    const TauCase c = GetParam();
    sig::ChannelSignal s = DefaultSignal();
    s.tauUs = c.tauUs;
    s.rate = c.rate;
    s.adcBits = c.bits;
    s.adcPerKeV = s.Range() / 4000.0;
    s.baseline = 0.1 * s.Range();
    s.noise = c.noise * s.Range() / 16384.0;
    s.sampleClockMHz = c.clockMHz;
    if (c.flipped) {
        s.sign = -1;
        s.baseline = 0.9 * s.Range();
    }
    for (uint64_t seed : {1u, 2u, 3u}) {
        sig::Rng rng(seed);
        const double found = sig::FindDecayTime(s, rng);
        EXPECT_NEAR(found, c.tauUs, 0.02 * c.tauUs) << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalTauFinder,
                         ::testing::Values(TauCase {40, 3000, 2, 14, 100, false}, TauCase {5, 3000, 2, 14, 100, false},
                                           TauCase {1.5, 3000, 2, 12, 500, false},
                                           TauCase {120, 3000, 2, 16, 250, false},
                                           TauCase {400, 3000, 2, 14, 100, false},
                                           TauCase {40, 30000, 2, 14, 100, false}, TauCase {40, 200, 2, 14, 100, false},
                                           TauCase {40, 3000, 20, 14, 100, false},
                                           TauCase {25, 3000, 2, 14, 100, true}),
                         qtest::PrintedName());

TEST(SignalTauFinder, NoPulsesGiveMinusOne)
{
    sig::ChannelSignal s = DefaultSignal();
    s.rate = 0;
    sig::Rng rng(1);
    EXPECT_EQ(sig::FindDecayTime(s, rng), -1.0);
    s.rate = 3000;
    s.adcPerKeV = 0; // a detector without signal
    EXPECT_EQ(sig::FindDecayTime(s, rng), -1.0);
}

TEST(SignalTauFinder, DecaysShorterThanTheTriggerRiseGiveMinusOneLongerOnesAreFound)
{
    // A trigger filter of 0.2 us; pulses rising in 0.2 us. Decays faster than that look like spikes
    // at coarse intervals, whose noisy tails once fitted hundreds of microseconds.
    sig::ChannelSignal s = DefaultSignal();
    for (double tau : {0.01, 0.05, 0.1, 0.15, 0.3, 1.0}) {
        s.tauUs = tau;
        for (uint64_t seed = 1; seed <= 5; ++seed) {
            sig::Rng rng(seed);
            const double found = sig::FindDecayTime(s, rng, 0.2);
            if (tau < 0.2)
                EXPECT_EQ(found, -1.0) << "tau " << tau << " seed " << seed;
            else
                EXPECT_NEAR(found, tau, 0.02 * tau) << "tau " << tau << " seed " << seed;
        }
    }
}

TEST(SignalTauFinder, ClippedPulsesAreLeftOut)
{
    sig::ChannelSignal s = DefaultSignal();
    s.adcPerKeV = s.Range() / 700; // the Co-60 lines run over the top of the range
    sig::Rng rng(2);
    EXPECT_NEAR(sig::FindDecayTime(s, rng), s.tauUs, 0.02 * s.tauUs);
}

// ---- FFT -----------------------------------------------------------------------------------

TEST(SignalFFT, CosineGivesHalfItsAmplitudeAtItsTwoBins)
{
    constexpr size_t n = 8192;
    std::vector<double> d(2 * n);
    const double b = 1000, a = 300;
    const int k = 37;
    for (size_t i = 0; i < n; ++i)
        d[2 * i] = b + a * std::cos(2 * M_PI * double(k * i) / n);
    sig::ComplexFFT(d.data(), n);
    auto amp = [&](size_t j) { return std::hypot(d[2 * j], d[2 * j + 1]) / double(n); };
    EXPECT_NEAR(amp(0), b, 1e-9);
    EXPECT_NEAR(amp(k), a / 2, 1e-9);
    EXPECT_NEAR(amp(n - k), a / 2, 1e-9);
    double rest = 0;
    for (size_t j = 1; j < n; ++j)
        if (j != size_t(k) && j != n - k)
            rest = std::max(rest, amp(j));
    EXPECT_LT(rest, 1e-9);
}

TEST(SignalFFT, MatchesTheDefinitionForOddLengthsAndUnalignedData)
{
    for (size_t n : {1u, 7u, 30u}) {
        std::vector<double> buf(2 * n + 1), ref(2 * n);
        double* d = buf.data() + 1; // 8-byte aligned only
        sig::Rng rng(n);
        for (size_t i = 0; i < 2 * n; ++i)
            d[i] = ref[i] = rng.Normal();
        sig::ComplexFFT(d, n);
        sig::ComplexFFT(d, n); // the cached plan, applied twice: x(-j) * n
        for (size_t j = 0; j < n; ++j) {
            const size_t m = (n - j) % n;
            EXPECT_NEAR(d[2 * j], ref[2 * m] * double(n), 1e-9 * double(n));
            EXPECT_NEAR(d[2 * j + 1], ref[2 * m + 1] * double(n), 1e-9 * double(n));
        }
    }
}

// ---- The trigger's timing ----------------------------------------------------------------------

struct TimingCase
{
    double riseUs, flatUs;
    double threshold; // ADC steps (leading edge)
    double cfdDelayUs; // 0: leading edge
    int cfdScale;
};

std::string NameOf(const TimingCase& c)
{
    return qtest::NamePart((c.cfdDelayUs > 0
                                ? "cfd " + std::to_string(c.cfdDelayUs) + " scale " + std::to_string(c.cfdScale)
                                : "threshold " + std::to_string(int(c.threshold))) +
                           " rise " + std::to_string(c.riseUs) + " flat " + std::to_string(c.flatUs));
}

void PrintTo(const TimingCase& c, std::ostream* os) { *os << NameOf(c); }

class SignalTriggerTiming : public ::testing::TestWithParam<TimingCase>
{ };

// The firing time the runs stamp is where the trigger filter and its CFD, run offline over the
// pulse's samples, cross the threshold or zero; for small and large pulses.
TEST_P(SignalTriggerTiming, FiresWhereTheOfflineFiltersCross)
{
    const TimingCase c = GetParam();
    sig::ChannelSignal s = QuietSignal();
    const double w = 1.0 - c.cfdScale / 8.0;
    const sig::TriggerTiming timing(s, c.riseUs, c.flatUs, c.cfdDelayUs, w);
    ASSERT_EQ(timing.Cfd(), c.cfdDelayUs > 0);
    const double dtUs = 0.001, startUs = 0.5;
    quilo::lm::FilterSettings f;
    f.triggerRiseUs = c.riseUs;
    f.triggerFlatUs = c.flatUs;
    f.cfdDelayUs = c.cfdDelayUs;
    f.cfdScale = c.cfdScale;
    std::vector<double> delays;
    for (double keV : {100.0, 1000.0}) {
        const double height = sig::Amplitude(s, keV);
        sig::Rng rng(1);
        std::vector<sig::Event> ev {{startUs * 1e-6, keV, 0}};
        std::vector<uint16_t> trace(4000);
        sig::RenderTrace(s, ev, 0.0, dtUs, rng, trace);
        std::vector<double> fast(trace.size()), cfd(trace.size());
        quilo::lm::FastFilter(trace, dtUs, f, fast, cfd);
        double crossing = -1;
        for (size_t i = 1; i < trace.size() && crossing < 0; ++i) {
            if (c.cfdDelayUs > 0 ? cfd[i - 1] > 0 && cfd[i] <= 0 : fast[i] >= c.threshold) {
                const double a = c.cfdDelayUs > 0 ? cfd[i - 1] : fast[i - 1] - c.threshold;
                const double b = c.cfdDelayUs > 0 ? cfd[i] : fast[i] - c.threshold;
                crossing = (double(i) - 1 + a / (a - b)) * dtUs;
            }
        }
        ASSERT_GT(crossing, 0) << keV << " keV";
        const double delay = timing.DelayUs(height, c.threshold);
        EXPECT_NEAR(startUs + delay, crossing, 0.002) << keV << " keV";
        delays.push_back(delay);
    }
    // A leading edge fires later on the smaller pulse, a CFD at the same time.
    if (c.cfdDelayUs > 0)
        EXPECT_NEAR(delays[0], delays[1], 1e-9);
    else
        EXPECT_GT(delays[0], delays[1] + 0.005);
}

INSTANTIATE_TEST_SUITE_P(Cases, SignalTriggerTiming,
                         ::testing::Values(TimingCase {0.2, 0.1, 20, 0, 0}, TimingCase {0.2, 0.1, 200, 0, 0},
                                           TimingCase {0.8, 0.1, 200, 0, 0}, TimingCase {0.1, 0.0, 150, 0, 0},
                                           TimingCase {0.1, 0.3, 150, 0, 0}, TimingCase {0.2, 0.1, 0, 0.08, 4},
                                           TimingCase {0.2, 0.1, 0, 0.16, 4}, TimingCase {0.2, 0.1, 0, 0.08, 0},
                                           TimingCase {0.8, 0.1, 0, 0.3, 6}),
                         [](const auto& info) { return NameOf(info.param); });

TEST(SignalEvents, CascadeGammasSumInOneEventWithoutMovingTheOthers)
{
    // The 60Co lines come in cascade: with a coincidence of 0.5, half their events carry the
    // other gamma's deposit too; the photo peaks of both make a line at the sum energy.
    sig::ChannelSignal alone = DefaultSignal(), summed = DefaultSignal();
    alone.coincidence = 0;
    summed.coincidence = 0.5;
    sig::EventStream a(5), b(5);
    std::vector<sig::Event> ea, eb;
    a.Advance(alone, 20.0, ea);
    b.Advance(summed, 20.0, eb);
    ASSERT_EQ(ea.size(), eb.size());
    const double sumKeV = 1173.228 + 1332.492;
    double sums = 0, sumPeak = 0;
    for (size_t i = 0; i < ea.size(); ++i) {
        // The same times and the same own deposits: the partners' draws are apart.
        ASSERT_EQ(ea[i].time, eb[i].time);
        if (ea[i].line == 0) { // 137Cs
            EXPECT_EQ(eb[i].energyKeV, ea[i].energyKeV);
        }
        const bool co = eb[i].energyKeV != ea[i].energyKeV;
        sums += co;
        sumPeak += co && std::abs(eb[i].energyKeV - sumKeV) < 1e-6;
        if (co) {
            EXPECT_FALSE(eb[i].Photopeak());
        }
    }
    // Half the events are 60Co's, half of those sum; both photo peaks: 0.3 x 0.3 of the sums.
    const double n = double(ea.size());
    EXPECT_NEAR(sums / n, 0.25, 0.01);
    EXPECT_NEAR(sumPeak / sums, 0.09, 0.01);
}

// The lead shield and the detector's charge collection, each alone on the source's lines: the
// events it changes (the same times, other energies) are its share of them, their energies are
// what it gives, and every other event stays as it was.
TEST(SignalEvents, ShieldAndTrappedChargeChangeTheirShareOfTheEventsAndLeaveTheRestAlone)
{
    using Pairs = std::vector<std::pair<sig::Event, sig::Event>>; // (plain, changed)
    struct Case
    {
        const char* name;
        void (*apply)(sig::ChannelSignal&);
        double share;
        void (*check)(const Pairs&);
    };
    const Case cases[] = {
        {"photons scattered back from the shield", [](sig::ChannelSignal& s) { s.backscatter = 0.1; }, 0.1,
         [](const Pairs& changed) {
             // E / (1 + E / 511 keV x (1 - cos)) at 120..180 degrees: from 184.3 keV up to 224.9 keV
             // for the Cs line, the highest (1332 keV) reaching 271.3 keV.
             double lowest = 1e9;
             for (const auto& [plain, shield] : changed) {
                 EXPECT_FALSE(shield.Photopeak());
                 EXPECT_GE(shield.energyKeV, 184.3);
                 EXPECT_LE(shield.energyKeV, 271.4);
                 if (plain.line == 0) {
                     EXPECT_LE(shield.energyKeV, 224.9);
                     lowest = std::min(lowest, shield.energyKeV);
                 }
             }
             EXPECT_LT(lowest, 184.6) << "the Cs line scattered straight back";
         }},
        {"K X-rays of the lead", [](sig::ChannelSignal& s) { s.xrays = 0.1; }, 0.1,
         [](const Pairs& changed) {
             const double energies[] = {72.80, 74.97, 84.94, 87.30}, shares[] = {0.6, 1, 0.35, 0.1};
             double counts[4] = {};
             for (const auto& pair : changed) {
                 const auto at = std::find(std::begin(energies), std::end(energies), pair.second.energyKeV);
                 ASSERT_NE(at, std::end(energies)) << pair.second.energyKeV;
                 ++counts[at - std::begin(energies)];
             }
             for (int k = 0; k < 4; ++k)
                 EXPECT_NEAR(counts[k] / double(changed.size()), shares[k] / 2.05, 0.015) << energies[k];
         }},
        {"charge trapped", [](sig::ChannelSignal& s) { s.tail = 0.1, s.tailLoss = 0.01; }, 0.1,
         [](const Pairs& changed) {
             // An exponential share of the charge lost: its deviation equals its mean.
             std::vector<double> lost;
             for (const auto& [plain, trapped] : changed) {
                 EXPECT_LT(trapped.energyKeV, plain.energyKeV);
                 EXPECT_EQ(trapped.line, plain.line) << "the photon's full energy, less charge";
                 lost.push_back(1 - trapped.energyKeV / plain.energyKeV);
             }
             EXPECT_NEAR(Mean(lost), 0.01, 0.0005);
             EXPECT_NEAR(StdDev(lost), 0.01, 0.0007);
         }},
    };
    std::vector<sig::Event> plain;
    sig::EventStream(7).Advance(PlainLines(), 20.0, plain);
    const double n = double(plain.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sig::ChannelSignal s = PlainLines();
        c.apply(s);
        std::vector<sig::Event> events;
        sig::EventStream(7).Advance(s, 20.0, events);
        ASSERT_EQ(events.size(), plain.size());
        Pairs changed;
        for (size_t i = 0; i < events.size(); ++i) {
            ASSERT_EQ(events[i].time, plain[i].time);
            if (events[i].energyKeV != plain[i].energyKeV)
                changed.emplace_back(plain[i], events[i]);
            else
                EXPECT_EQ(events[i].line, plain[i].line);
        }
        EXPECT_NEAR(double(changed.size()) / n, c.share, 4 * std::sqrt(c.share * (1 - c.share) / n));
        c.check(changed);
    }
}
