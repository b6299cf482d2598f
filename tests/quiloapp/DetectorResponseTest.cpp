// How the lines of an MCA run answer to the settings the operator changes, through the real
// library on the virtual clock: the decay-time setting of the energy filter's pole-zero
// correction, measured against the detectors' own decay times, the energy filter's rise time
// against the noise, and the rate with the trigger's threshold; and how the time stamps of
// list-mode events answer to the trigger's threshold, rise time and CFD.
#include "Acquisition.h"
#include "AcquisitionTestSupport.h"
#include "Crate.h"
#include "Signal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <numeric>
#include <string>

namespace {

using namespace acqtest;
using qlib::LogText;

constexpr double kCsKeV = 661.657;
constexpr double kKeVPerBin14b = 1.0 / 10.24; // ExpectedBin14b(1 keV) = 10.24

// A photo peak as a physicist reads it off the histogram: the highest bin within 4 % of where
// the line belongs, the net counts around it above the flat background of its side bands, their
// centroid (bins) and FWHM (keV, from the standard deviation of a normal line).
struct Peak
{
    double centroid = -1, fwhmKeV = -1, counts = 0;
};

// Net counts, centroid and standard deviation of [mode - half, mode + half] above `band` a bin
// (the standard deviation less the bins' own 1/12 bin^2), on a histogram of keVPerBin. With
// BINFACTOR 1 bin b holds the rounded energies 2b and 2b + 1, so its events lie at b + 0.25 on
// average: the centroid is in those units (ExpectedBin14b's).
Peak Moments(const std::vector<uint32_t>& h, long mode, long half, double band, double keVPerBin)
{
    double n = 0, s = 0, ss = 0;
    for (long b = mode - half; b <= mode + half; ++b) {
        const double net = double(h[size_t(b)]) - band;
        n += net;
        s += net * double(b);
        ss += net * double(b) * double(b);
    }
    Peak p;
    if (n <= 0)
        return p;
    p.counts = n;
    p.centroid = s / n;
    p.fwhmKeV = 2.3548 * std::sqrt(std::max(ss / n - p.centroid * p.centroid - 1.0 / 12, 0.0)) * keVPerBin;
    p.centroid += 0.25;
    return p;
}

// The line near expectedBin on a histogram of keVPerBin (the windows and side bands span the
// same keV at every bin width).
Peak PeakNear(const std::vector<uint32_t>& h, double expectedBin, double keVPerBin = kKeVPerBin14b)
{
    const double scale = kKeVPerBin14b / keVPerBin; // bins of this histogram per bin of a 14-bit one
    auto bins = [scale](long at14b) { return std::max(1L, std::lround(double(at14b) * scale)); };
    const long lo = std::lround(expectedBin * 0.96), hi = std::lround(expectedBin * 1.04);
    long mode = lo;
    for (long b = lo; b <= hi; ++b)
        if (h[size_t(b)] > h[size_t(mode)])
            mode = b;
    const long bandFrom = bins(90), bandTo = bins(130);
    double band = 0;
    for (long d = bandFrom; d < bandTo; ++d)
        band += double(h[size_t(mode - d)]) + double(h[size_t(mode + d)]);
    band /= 2.0 * double(bandTo - bandFrom);
    // A wide window first, then one of three standard deviations either side.
    const Peak wide = Moments(h, mode, bins(60), band, keVPerBin);
    if (wide.counts <= 0)
        return wide;
    const double sd = wide.fwhmKeV / 2.3548 / keVPerBin;
    return Moments(h, std::lround(wide.centroid - 0.25), std::clamp(std::lround(3 * sd), bins(12), bins(80)), band,
                   keVPerBin);
}

class DetectorResponseTest : public AcquisitionTest
{
protected:
    double DetectorTau(int16_t m, int16_t ch)
    {
        double tau = 0;
        EXPECT_EQ(QLIB(QuiloSimGetDetector)(m, ch, "TAU", &tau), 0);
        return tau;
    }
    // An MCA run of modules 0..modules-1 for this long (the preset time, whose default of 10 s
    // would cut a longer run short).
    void RunMca(int16_t modules, double seconds)
    {
        ASSERT_EQ(WriteMod("HOST_RT_PRESET", int32_t(QLIB(Decimal2IEEEFloating)(seconds)), 0), 0);
        ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(modules, QUILO16_RUN_NEW), 0) << LogText();
        Advance(seconds);
        QLIB(Quilo16EndRun)(modules);
        while (QLIB(Quilo16CheckRunStatus)(0) != 0)
            Advance(0.001);
    }
    // Module 0's channels 8..15 with each of these detector settings off, so that they show the
    // spectrum without the effects against channels 0..7 with them.
    void SwitchOffOnUpperHalf(std::initializer_list<const char*> settings)
    {
        for (int16_t ch = 8; ch < 16; ++ch)
            for (const char* setting : settings)
                ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, ch, setting, 0), 0) << setting;
    }
    // An MCA run of the one module for this long; the Cs line of each channel.
    std::vector<Peak> RunCsPeaks(double seconds) { return RunCsPeaksOf(1, seconds)[0]; }
    // The same of modules 0..modules-1, whose histograms have keVPerBin; peaks[module][channel].
    std::vector<std::vector<Peak>> RunCsPeaksOf(int16_t modules, double seconds, double keVPerBin = kKeVPerBin14b)
    {
        RunMca(modules, seconds);
        std::vector<std::vector<Peak>> peaks(static_cast<size_t>(modules));
        for (int16_t m = 0; m < modules; ++m)
            for (int16_t ch = 0; ch < 16; ++ch)
                peaks[size_t(m)].push_back(PeakNear(Hist(m, ch), kCsKeV / keVPerBin, keVPerBin));
        return peaks;
    }
};

// ---- Decay time of the pole-zero correction ----------------------------------------------------

TEST_F(DetectorResponseTest, LinesAreSharpestWithTauAtTheDetectorsDecayAndBroadenWithTheMismatch)
{
    BootSystem({kSlot14b100});
    // TAU on each channel a factor off its detector's decay time: the channels of the matched
    // ones, then the ones too short and too long, each further off than the one before.
    const double factors[16] = {1.0, 1.0, 1.0, 1.0, 0.98, 0.95, 0.9, 0.8, 0.7, 1.02, 1.05, 1.1, 1.2, 1.3, 1.5, 1.0};
    const std::vector<int16_t> matched = {0, 1, 2, 3, 15}, shorter = {4, 5, 6, 7, 8}, longer = {9, 10, 11, 12, 13, 14};
    for (int16_t ch = 0; ch < 16; ++ch)
        ASSERT_EQ(WriteChan("TAU", DetectorTau(0, ch) * factors[ch], 0, ch), 0);
    // 2 % off broadens the line by about 14 %; in 10 s (4000 counts a line) the widths scatter
    // by 3-4 % from seed to seed, in 40 s by half that.
    const auto peaks = RunCsPeaks(40.0);
    const double bin = ExpectedBin14b(kCsKeV);
    double best = 1e9, worstMatched = 0;
    for (int16_t ch : matched) {
        EXPECT_NEAR(peaks[ch].centroid, bin, 0.6) << "ch " << ch;
        best = std::min(best, peaks[ch].fwhmKeV);
        worstMatched = std::max(worstMatched, peaks[ch].fwhmKeV);
    }
    EXPECT_LT(worstMatched, 1.1 * best) << "matched channels alike";
    EXPECT_LT(worstMatched, 1.4) << "a Cs line of a germanium detector";
    // Each step further off broadens the line, and moves it: a TAU too short over-corrects the
    // tails of the earlier pulses (the line rises), one too long leaves part of them (it falls).
    for (const auto* side : {&shorter, &longer}) {
        double width = worstMatched, shift = 0;
        for (int16_t ch : *side) {
            const std::string what = "TAU x " + std::to_string(factors[ch]);
            EXPECT_GT(peaks[ch].fwhmKeV, 0.95 * width) << what; // allowing for the counts' scatter
            const double off = (peaks[ch].centroid - bin) * (side == &shorter ? 1 : -1);
            EXPECT_GT(off, shift + 2) << what;
            width = peaks[ch].fwhmKeV;
            shift = off;
        }
    }
    EXPECT_GT(peaks[4].fwhmKeV, 1.1 * worstMatched) << "2 % short";
    EXPECT_GT(peaks[9].fwhmKeV, 1.1 * worstMatched) << "2 % long";
    EXPECT_GT(peaks[8].fwhmKeV, 3 * best) << "30 % short";
    EXPECT_GT(peaks[14].fwhmKeV, 2.5 * best) << "50 % long";
}

TEST_F(DetectorResponseTest, MismatchBroadensTheLinesMoreAtHigherRates)
{
    std::vector<std::vector<Peak>> runs;
    for (double rate : {1000.0, 20000.0}) {
        BootSystem({kSlot14b100});
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "RATE", rate), 0);
        for (int16_t ch = 0; ch < 16; ++ch)
            ASSERT_EQ(WriteChan("TAU", DetectorTau(0, ch) * (ch < 8 ? 1.0 : 1.1), 0, ch), 0);
        runs.push_back(RunCsPeaks(rate > 5000 ? 4.0 : 20.0));
    }
    // Every earlier pulse's tail leaves a residue in the energy when TAU is off: the more pulses,
    // the more residue and the more it scatters. With TAU at the decay the tails leave nothing.
    const double bin = ExpectedBin14b(kCsKeV);
    for (int16_t ch = 0; ch < 16; ++ch) {
        const Peak &low = runs[0][ch], &high = runs[1][ch];
        if (ch < 8) {
            EXPECT_LT(high.fwhmKeV, 1.1 * low.fwhmKeV) << "matched, ch " << ch;
            EXPECT_NEAR(low.centroid, bin, 0.6) << "ch " << ch;
            EXPECT_NEAR(high.centroid, bin, 0.6) << "ch " << ch;
        } else {
            EXPECT_GT(high.fwhmKeV, 3 * low.fwhmKeV) << "10 % long, ch " << ch;
            EXPECT_GT(std::abs(high.centroid - low.centroid), 5) << "the line moves with the rate, ch " << ch;
        }
    }
}

TEST_F(DetectorResponseTest, FoundAndAcceptedDecayTimesSharpenTheLines)
{
    BootSystem({kSlot14b100});
    // 20 s each: the widths of lines broadened by a TAU off the decay scatter widely in less.
    const auto before = RunCsPeaks(20.0); // the default TAU of 50 us on detectors of 36..44 us
    double tau[16];
    ASSERT_EQ(QLIB(Quilo16TauFinder)(0, tau), 0) << LogText();
    for (int16_t ch = 0; ch < 16; ++ch)
        ASSERT_EQ(WriteChan("TAU", tau[ch], 0, ch), 0);
    const auto after = RunCsPeaks(20.0);
    const double bin = ExpectedBin14b(kCsKeV);
    double ratios = 0;
    for (int16_t ch = 0; ch < 16; ++ch) {
        // Half as wide or less; the detectors nearest the default (44 us, TAU 14 % long) are
        // about 2.35 keV wide before and 1.16 keV after, half at the statistics' mercy.
        EXPECT_LT(after[ch].fwhmKeV, 0.55 * before[ch].fwhmKeV) << "ch " << ch;
        ratios += after[ch].fwhmKeV / before[ch].fwhmKeV / 16;
        EXPECT_LT(before[ch].centroid, bin - 20) << "a TAU too long lowers the line, ch " << ch;
        EXPECT_NEAR(after[ch].centroid, bin, 0.6) << "ch " << ch;
    }
    EXPECT_LT(ratios, 0.5) << "on average";
}

// ---- Noise and shaping ----------------------------------------------------------------------

TEST_F(DetectorResponseTest, LinesAreSharpestAtAnEnergyRiseTimeBetweenTheSeriesAndTheParallelNoise)
{
    BootSystem({kSlot14b100});
    MatchDecayTimes(0);
    ASSERT_EQ(WriteMod("SLOW_FILTER_RANGE", 4, 0), 0); // steps of 0.16 us, sums up to 20 us
    const double rises[16] = {0.32, 0.48, 0.64, 0.96, 1.28, 1.6, 2.4, 3.2, 4.0, 4.8, 6.4, 8.0, 9.6, 12.8, 16.0, 19.2};
    for (int16_t ch = 0; ch < 16; ++ch) {
        ASSERT_EQ(WriteChan("ENERGY_FLATTOP", 0.48, 0, ch), 0);
        ASSERT_EQ(WriteChan("ENERGY_RISETIME", rises[ch], 0, ch), 0);
        ASSERT_NEAR(ReadChan("ENERGY_RISETIME", 0, ch), rises[ch], 1e-6);
    }
    const auto peaks = RunCsPeaks(10.0);
    int16_t best = 0;
    for (int16_t ch = 0; ch < 16; ++ch)
        if (peaks[ch].fwhmKeV < peaks[best].fwhmKeV)
            best = ch;
    std::string widths;
    for (int16_t ch = 0; ch < 16; ++ch)
        widths += " " + std::to_string(rises[ch]) + ": " + std::to_string(peaks[ch].fwhmKeV);
    RecordProperty("fwhm_keV_by_rise_us", widths);
    // Short filters average the series noise over few samples, long ones sum the parallel
    // noise's steps (and hold more pulses): the best rise time lies between.
    EXPECT_GE(rises[best], 1.5) << widths;
    EXPECT_LE(rises[best], 8.0) << widths;
    for (int16_t ch = 1; ch <= 3; ++ch)
        EXPECT_GT(peaks[ch - 1].fwhmKeV, peaks[ch].fwhmKeV) << widths;
    EXPECT_GT(peaks[0].fwhmKeV, 1.3 * peaks[best].fwhmKeV) << widths;
    EXPECT_GT(peaks[15].fwhmKeV, 1.08 * peaks[best].fwhmKeV) << widths;
}

// Every pulse rises alike (the detector's rise time), so a flat top shorter than the rise loses
// the same share of each: the line moves down by it (the energy filter's output for a pulse that
// begins half the trigger's rise time into the gap) and keeps the width that the noise and the
// charge statistics give at that filter. Four channels to a row.
TEST_F(DetectorResponseTest, AFlatTopShorterThanThePulsesRiseLowersTheLineWithoutWideningIt)
{
    BootSystem({kSlot14b100});
    MatchDecayTimes(0);
    const struct
    {
        double riseUs, flatUs;
    } rows[] = {{0.2, 0.8}, {1.0, 0.8}, {0.2, 0.24}, {1.0, 0.24}}; // 0.24 us: the shortest flat top
    for (int16_t ch = 0; ch < 16; ++ch) {
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, ch, "RISE", rows[ch / 4].riseUs), 0);
        ASSERT_EQ(WriteChan("ENERGY_FLATTOP", rows[ch / 4].flatUs, 0, ch), 0);
        ASSERT_NEAR(ReadChan("ENERGY_FLATTOP", 0, ch), rows[ch / 4].flatUs, 1e-6);
    }
    RunMca(1, 20.0);
    double fwhm[4] = {}, share[4] = {};
    std::string table;
    for (int16_t ch = 0; ch < 16; ++ch) {
        namespace sig = quilo::signal;
        sig::ChannelSignal pulses;
        pulses.tauUs = DetectorTau(0, ch);
        pulses.riseUs = rows[ch / 4].riseUs;
        const sig::EnergyShaper shaper(pulses, {ReadChan("ENERGY_RISETIME", 0, ch), rows[ch / 4].flatUs}, pulses.tauUs);
        const double kept = shaper.Pulse(0.5 * ReadChan("TRIGGER_RISETIME", 0, ch));
        const Peak p = PeakNear(Hist(0, ch), ExpectedBin14b(kCsKeV) * kept);
        EXPECT_NEAR(p.centroid, ExpectedBin14b(kCsKeV) * kept, 0.6) << "ch " << ch;
        fwhm[ch / 4] += p.fwhmKeV / 4;
        share[ch / 4] += kept / 4;
    }
    for (int r = 0; r < 4; ++r)
        table += "rise " + std::to_string(rows[r].riseUs) + " us, flat top " + std::to_string(rows[r].flatUs) +
            " us: line at " + std::to_string(share[r]) + " of its energy, FWHM " + std::to_string(fwhm[r]) +
            " keV (nominal);\n";
    RecordProperty("line_by_rise_and_flat_top", table);
    EXPECT_LT(share[3], 0.95) << "the rise that the flat top misses is lost\n" << table;
    // A line's width scatters by about 2 % over four channels.
    EXPECT_NEAR(fwhm[1] / fwhm[0], 1, 0.06) << table;
    EXPECT_NEAR(fwhm[3] / fwhm[2], 1, 0.06) << table;
}

// ---- ADC resolution -----------------------------------------------------------------------------

double MeanFwhm(const std::vector<Peak>& peaks)
{
    double sum = 0;
    for (const Peak& p : peaks)
        sum += p.fwhmKeV;
    return sum / double(peaks.size());
}

TEST_F(DetectorResponseTest, TwelveBitModulesResolveWorseThanSixteenBitOnesWhereTheAdcsNoiseCounts)
{
    // Two modules of one sampling rate, 12 and 16 bits, with a short energy filter (the samples'
    // noise counts most there). At low gain a step of the 12-bit ADC is 3 keV: its steps and its
    // noise floor are a large part of the noise; at high gain the front end's noise, the same on
    // both, outweighs them.
    const QuiloSimModule crate[] = {{2, 15, 1201, 12, 250}, {3, 15, 1601, 16, 250}};
    ASSERT_EQ(QLIB(QuiloSimSetCrate)(crate, 2), 0);
    BootSystem({2, 3});
    std::string figures;
    double ratio[2] = {0, 0};
    for (const bool high : {false, true}) {
        for (int16_t m = 0; m < 2; ++m) {
            MatchDecayTimes(m);
            ASSERT_EQ(WriteMod("SLOW_FILTER_RANGE", 2, m), 0);
            for (int16_t ch = 0; ch < 16; ++ch) {
                ASSERT_EQ(WriteChan("ENERGY_RISETIME", 0.512, m, ch), 0);
                ASSERT_EQ(WriteChan("ENERGY_FLATTOP", 0.512, m, ch), 0);
                const uint32_t csra = uint32_t(ReadChan("CHANNEL_CSRA", m, ch));
                ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(high ? csra | (1u << 14) : csra & ~(1u << 14)), m, ch), 0);
            }
        }
        ASSERT_NEAR(ReadChan("ENERGY_RISETIME", 1, 0), 0.512, 1e-6);
        // Every variant's histogram spans the ADC's range: keV per bin follows the gain alone.
        const double keVPerBin = kKeVPerBin14b * (high ? 1.0 : 4.0);
        const auto peaks = RunCsPeaksOf(2, 10.0, keVPerBin);
        for (int16_t m = 0; m < 2; ++m)
            for (int16_t ch = 0; ch < 16; ++ch)
                EXPECT_NEAR(peaks[size_t(m)][size_t(ch)].centroid * keVPerBin, kCsKeV, 0.005 * kCsKeV)
                    << "module " << m << " ch " << ch;
        ratio[high] = MeanFwhm(peaks[0]) / MeanFwhm(peaks[1]);
        figures += std::string(high ? " high" : " low") + " gain: 12 bits " + std::to_string(MeanFwhm(peaks[0])) +
            " keV, 16 bits " + std::to_string(MeanFwhm(peaks[1])) + " keV;";
    }
    RecordProperty("mean_fwhm_keV", figures);
    EXPECT_GT(ratio[0], 1.04) << figures;
    EXPECT_LT(ratio[1], 1.02) << figures;
    EXPECT_GT(ratio[0], ratio[1] + 0.03) << figures;
}

// ---- Pile-up and rate ---------------------------------------------------------------------------

TEST_F(DetectorResponseTest, PileUpRejectsAndSumsAsTheFiltersLengthsSayAndGrowsWithTheRate)
{
    // Three groups of channels: the default filters; a short energy filter (1.0 us rise, 0.4 us
    // flat top); a long trigger filter (0.8 us rise). TAU at the detectors' decay.
    struct Group
    {
        const char* name;
        int16_t first, last;
    };
    const Group groups[] = {{"default filters", 0, 5}, {"short energy filter", 6, 11}, {"long trigger filter", 12, 15}};
    struct Figures
    {
        double centroid = 0, fwhm = 0, pileUp = 0, above = 0;
    };
    const double rates[] = {2000, 20000, 60000};
    Figures f[3][3]; // [rate][group]
    std::string table;
    for (int k = 0; k < 3; ++k) {
        BootSystem({kSlot14b100});
        MatchDecayTimes(0);
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "RATE", rates[k]), 0);
        // Only the sums of pile-up beyond the highest line (not the 60Co cascade's own).
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "COINCIDENCE", 0), 0);
        for (int16_t ch = 6; ch <= 11; ++ch) {
            ASSERT_EQ(WriteChan("ENERGY_RISETIME", 1.0, 0, ch), 0);
            ASSERT_EQ(WriteChan("ENERGY_FLATTOP", 0.4, 0, ch), 0);
        }
        for (int16_t ch = 12; ch <= 15; ++ch)
            ASSERT_EQ(WriteChan("TRIGGER_RISETIME", 0.8, 0, ch), 0);
        const auto peaks = RunCsPeaks(40000.0 / rates[k]);
        const auto stats = Stats(0);
        for (int g = 0; g < 3; ++g) {
            const Group& gr = groups[g];
            double input = 0, piled = 0, above = 0, total = 0;
            const double n = gr.last - gr.first + 1;
            for (int16_t ch = gr.first; ch <= gr.last; ++ch) {
                f[k][g].centroid += peaks[size_t(ch)].centroid / n;
                f[k][g].fwhm += peaks[size_t(ch)].fwhmKeV / n;
                input += double(Counter(stats, quilo::resw::InputCountsHi, quilo::resw::InputCountsLo, ch));
                piled += double(Counter(stats, quilo::resw::PileupHi, quilo::resw::PileupLo, ch));
                const auto h = Hist(0, ch);
                total += std::accumulate(h.begin(), h.end(), 0.0);
                above += std::accumulate(h.begin() + long(ExpectedBin14b(1340)), h.end(), 0.0);
            }
            f[k][g].pileUp = piled / input;
            f[k][g].above = above / total;
            table += std::to_string(int(rates[k])) + "/s, " + gr.name + ": line at " +
                std::to_string(f[k][g].centroid) + " FWHM " + std::to_string(f[k][g].fwhm) + " keV, piled up " +
                std::to_string(f[k][g].pileUp) + ", above 1340 keV " + std::to_string(f[k][g].above) + ";\n";
        }
    }
    RecordProperty("pile_up_by_rate", table);
    const double bin = ExpectedBin14b(kCsKeV);
    for (int k = 0; k < 3; ++k) {
        const std::string at = " at " + std::to_string(int(rates[k])) + "/s\n" + table;
        // A trigger within the energy filter's rise and flat top of another spoils both: the
        // longer the filter, the more are rejected.
        EXPECT_GT(f[k][0].pileUp, 2.5 * f[k][1].pileUp) << at;
        // A pulse within the trigger filter's length of a trigger is not told from it: its
        // energy adds to the trigger's, and sums lie beyond the highest line, in proportion to
        // that length (the energy filter does not matter).
        EXPECT_NEAR(f[k][1].above, f[k][0].above, 0.25 * f[k][0].above) << at;
        EXPECT_GT(f[k][2].above, 2 * f[k][0].above) << at;
        // With TAU at the decay the lines hold their place and nearly their width: at the default
        // threshold the pulses below it lower them by only 0.014 keV (0.15 bin) at 60000/s.
        for (int g = 0; g < 2; ++g) {
            EXPECT_NEAR(f[k][g].fwhm, f[0][g].fwhm, 0.08 * f[0][g].fwhm) << groups[g].name << at;
            EXPECT_NEAR(f[k][g].centroid, f[0][g].centroid, 0.6) << groups[g].name << at;
        }
        EXPECT_NEAR(f[k][0].centroid, bin, 0.6) << at;
    }
    for (int g = 0; g < 3; ++g) {
        // Both grow with the rate: rejections as 1 - (1 + n P) exp(-n (2 P - R)) (see the output
        // rate's test below), sums in proportion.
        EXPECT_GT(f[1][g].pileUp, 5 * f[0][g].pileUp) << groups[g].name << "\n" << table;
        EXPECT_GT(f[2][g].pileUp, 2 * f[1][g].pileUp) << groups[g].name << "\n" << table;
        EXPECT_NEAR(f[2][g].above / f[0][g].above, 30, 10) << groups[g].name << "\n" << table;
    }
    const double n = rates[0];
    EXPECT_NEAR(f[0][0].pileUp, 1 - (1 + n * 4.8e-6) * std::exp(-n * (2 * 4.8e-6 - 0.3e-6)), 0.002) << table;
}

// The output rate against the input rate n (the triggering pulses a second, which the input counts
// over the live time measure), with the default filters: energy filter L = 4 us, G = 0.8 us,
// trigger filter R = 0.3 us (rise and flat top). A trigger keeps the channel dead for D = 2L + G
// (non-paralysable): n / (1 + n D) triggers a second. Its energy survives when no other pulse lies
// within the pile-up window P = L + G of it:
// - after it, none in (R, P] (those within R are not resolved and add to it): exp(-n (P - R));
// - before it: the P before it began in the previous trigger's dead time (D > P), after whose end
//   the trigger came w later, w exponential of mean 1 / n; the stretch P - w of the window still
//   in that dead time (when w < P) must hold none: E[exp(-n max(0, P - w))] = (1 + n P) exp(-n P).
// Output rate: n / (1 + n D) x (1 + n P) x exp(-n (2 P - R)). A later pulse within the dead time
// is lost to it alone: no event, no pile-up, and not an input count. Every count of the
// statistics agrees with the events in the list-mode file and the histogram.
TEST_F(DetectorResponseTest, OutputRateFollowsTheDeadTimeAndThePileUpWindowOverTheInputRates)
{
    constexpr double kDeadS = 8.8e-6, kWindowS = 4.8e-6, kResolveS = 0.3e-6;
    const struct
    {
        double rate, seconds; // about 60000 to 130000 events on the 16 channels
    } rows[] = {{1e3, 4.0}, {1e4, 0.8}, {3e4, 0.4}, {1e5, 0.2}};
    std::string table;
    for (const auto& row : rows) {
        BootSystem({kSlot14b100});
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "RATE", row.rate), 0);
        const std::string file = qlib::TempDir() + "/rate.bin";
        ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0) << LogText();
        PollListRun({file}, row.seconds, 0.01);
        const auto stats = Stats(0);
        const EventTable events = LoadEvents(file, 0);
        std::array<uint64_t, 16> inFile {};
        std::vector<std::vector<uint32_t>> rebuilt(16, std::vector<uint32_t>(32768, 0));
        for (size_t e = 0; e + 68 <= events.info.size(); e += 68) {
            const uint32_t* w = &events.info[e];
            ASSERT_LT(w[1], 16u);
            ++inFile[w[1]];
            if (!(w[3] & 1)) // in range
                ++rebuilt[w[1]][w[9] >> 1];
        }
        double input = 0, output = 0, expected = 0, piled = 0, triggers = 0;
        for (int16_t ch = 0; ch < 16; ++ch) {
            using namespace quilo::resw;
            const double n = QLIB(Quilo16ComputeInputCountRate)(stats.data(), 0, ch);
            input += n / 16;
            output += QLIB(Quilo16ComputeOutputCountRate)(stats.data(), 0, ch) / 16;
            expected += n / (1 + n * kDeadS) * (1 + n * kWindowS) * std::exp(-n * (2 * kWindowS - kResolveS)) / 16;
            const uint64_t in = Counter(stats, InputCountsHi, InputCountsLo, ch);
            const uint64_t stored = Counter(stats, StoredCountsHi, StoredCountsLo, ch);
            const uint64_t pileUp = Counter(stats, PileupHi, PileupLo, ch);
            const uint64_t inRange = Counter(stats, InRangeHi, InRangeLo, ch);
            const std::string at = std::to_string(int(row.rate)) + "/s, ch " + std::to_string(ch);
            EXPECT_EQ(in, stored + pileUp) << at;
            EXPECT_EQ(Counter(stats, quilo::acq::kLostHi, quilo::acq::kLostLo, ch), 0u) << at;
            EXPECT_EQ(inFile[size_t(ch)], stored) << at;
            const auto h = Hist(0, ch);
            EXPECT_TRUE(rebuilt[size_t(ch)] == h) << at;
            EXPECT_EQ(std::accumulate(h.begin(), h.end(), uint64_t {0}), inRange) << at;
            EXPECT_EQ(inRange + Counter(stats, OverflowHi, OverflowLo, ch) +
                          Counter(stats, UnderflowHi, UnderflowLo, ch),
                      stored)
                << at;
            piled += double(pileUp);
            triggers += double(in);
        }
        table += std::to_string(int(row.rate)) + "/s: input " + std::to_string(input) + "/s, output " +
            std::to_string(output) + "/s, closed form " + std::to_string(expected) + "/s, piled up " +
            std::to_string(piled / triggers) + ";\n";
        // The counts' own scatter is about 0.3 %.
        EXPECT_NEAR(output / expected, 1, 0.015) << table;
    }
    RecordProperty("output_by_input_rate", table);
}

// The pulses below the trigger threshold sit in the DSP's baseline measurements between the
// triggers: the running baseline rises by their mean level, rate x their mean energy per event x
// the decay time, which the energy filter takes away with its weight (L + G) / TAU. With TAU at
// the decay the line moves down by (L + G) x rate x that mean energy, and its width grows with the
// scatter of the few such pulses the average holds. Half the channels at the default threshold
// (about 10 keV: a mean energy of 0.05 keV an event lies below it), half at about 49 keV (1.2 keV).
TEST_F(DetectorResponseTest, UntriggeredPulsesInTheBaselineLowerAndWidenTheLineWithTheRate)
{
    constexpr double kAdcPerKeV = 5.12; // this module's gain: 10.24 bins of two energies a keV, four a step
    constexpr double kFilterUs = 4.0 + 0.8; // the energy filter's rise time and flat top
    const double thresholds[2] = {50, 250};
    const double rates[3] = {2000, 20000, 60000};
    struct Line
    {
        double centroidKeV = 0, fwhm = 0;
    };
    Line lines[3][2]; // [rate][threshold], over the group's eight channels
    for (int k = 0; k < 3; ++k) {
        BootSystem({kSlot14b100});
        MatchDecayTimes(0);
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "RATE", rates[k]), 0);
        for (int16_t ch = 0; ch < 16; ++ch)
            ASSERT_EQ(WriteChan("TRIGGER_THRESHOLD", thresholds[ch / 8], 0, ch), 0);
        // About the same number of counts in the line at every rate.
        const auto peaks = RunCsPeaks(200000.0 / rates[k]);
        for (int16_t ch = 0; ch < 16; ++ch) {
            lines[k][ch / 8].centroidKeV += peaks[size_t(ch)].centroid * kKeVPerBin14b / 8;
            lines[k][ch / 8].fwhm += peaks[size_t(ch)].fwhmKeV / 8;
        }
    }
    // The mean energy per event below each threshold (the trigger filter's gain at its 0.2 us
    // rise on a 40 us decay is 0.9975), from the detectors' own event stream.
    namespace sig = quilo::signal;
    const sig::ChannelSignal detector;
    sig::EventStream stream(kSeed);
    std::vector<sig::Event> events;
    stream.Advance(detector, 400000 / detector.rate, events);
    std::string table;
    for (int g = 0; g < 2; ++g) {
        const double belowKeV = thresholds[g] / (kAdcPerKeV * 0.9975);
        double below = 0;
        for (const sig::Event& e : events)
            below += e.energyKeV < belowKeV ? e.energyKeV / double(events.size()) : 0.0;
        for (int k = 1; k < 3; ++k) {
            const double expected = -kFilterUs * 1e-6 * (rates[k] - rates[0]) * below;
            const double moved = lines[k][g].centroidKeV - lines[0][g].centroidKeV;
            const std::string at = "threshold " + std::to_string(int(thresholds[g])) + " at " +
                std::to_string(int(rates[k])) + "/s: the line moved " + std::to_string(moved) + " keV, expected " +
                std::to_string(expected) + ", FWHM " + std::to_string(lines[0][g].fwhm) + " -> " +
                std::to_string(lines[k][g].fwhm) + " keV";
            table += at + ";\n";
            // The counts' own scatter of the difference is about 0.003 keV.
            EXPECT_NEAR(moved, expected, 0.2 * std::abs(expected) + 0.006) << at;
            EXPECT_GT(lines[k][g].fwhm, lines[k - 1][g].fwhm - 0.01) << at;
        }
    }
    RecordProperty("line_by_rate_and_threshold", table);
    // At the default threshold the line keeps its width (under 1 % wider at 60000/s). At 49 keV
    // the running average's variance, w / (2 - w) x rate x the mean squared height below the
    // threshold x the square of the measurement's answer over its length, with w = 1/16 and the
    // filter's weight, would take a normal line from 1.19 to 1.70 keV at 60000/s; it comes from
    // a few pulses at a time, not normal, and the peak's central part reads about 1.6 keV.
    EXPECT_LT(lines[2][0].fwhm, 1.03 * lines[0][0].fwhm) << table;
    EXPECT_GT(lines[1][1].fwhm, 1.06 * lines[0][1].fwhm) << table;
    EXPECT_GT(lines[2][1].fwhm, 1.25 * lines[0][1].fwhm) << table;
    EXPECT_LT(lines[2][1].centroidKeV, lines[2][0].centroidKeV - 0.25) << table;
}

// ---- Spectra ------------------------------------------------------------------------------------

TEST_F(DetectorResponseTest, CascadeGammasOfCobaltSumToALineAtTheirSumEnergy)
{
    // Channels 0..7 see the source as it is (a 2 % chance that the other gamma of the 60Co
    // cascade deposits in the same event), 8..15 without coincidences.
    BootSystem({kSlot14b100});
    MatchDecayTimes(0);
    SwitchOffOnUpperHalf({"COINCIDENCE"});
    RunMca(1, 40.0);
    const double sumBin = ExpectedBin14b(1173.228 + 1332.492), coBin = ExpectedBin14b(1332.492);
    // Counts within 2.5 keV of a bin, and their centroid (bin b holds energies 2b and 2b + 1).
    auto around = [](const std::vector<uint32_t>& h, double bin, double& weighted) {
        double n = 0;
        for (long b = std::lround(bin) - 25; b <= std::lround(bin) + 25; ++b) {
            n += h[size_t(b)];
            weighted += double(h[size_t(b)]) * (double(b) + 0.25);
        }
        return n;
    };
    double sum[2] = {0, 0}, co[2] = {0, 0}, above[2] = {0, 0}, total[2] = {0, 0}, weighted = 0, unused = 0;
    for (int16_t ch = 0; ch < 16; ++ch) {
        const auto h = Hist(0, ch);
        const int g = ch / 8;
        sum[g] += around(h, sumBin, g == 0 ? weighted : unused);
        co[g] += around(h, coBin, unused);
        total[g] += std::accumulate(h.begin(), h.end(), 0.0);
        above[g] += std::accumulate(h.begin() + long(ExpectedBin14b(1340)), h.end(), 0.0);
    }
    const std::string figures = "sum line " + std::to_string(sum[0]) + " / " + std::to_string(sum[1]) +
        ", 1332 keV line " + std::to_string(co[0]) + " / " + std::to_string(co[1]) + ", above 1340 keV " +
        std::to_string(above[0] / total[0]) + " / " + std::to_string(above[1] / total[1]);
    RecordProperty("coincidence_002_against_none", figures);
    // Both photo peaks in one event: 2 x 0.3 x 0.02 of the events of either line's photo peak
    // against 0.98 of the 1332 keV one's left in its line.
    EXPECT_NEAR(sum[0] / co[0], 0.6 * 0.02 / 0.98, 0.25 * 0.6 * 0.02) << figures;
    EXPECT_NEAR(weighted / sum[0], sumBin, 1.0) << figures;
    EXPECT_LT(sum[1], 0.1 * sum[0]) << figures;
    // Above the highest line: half the events are 60Co's, 2 % of them carry the other gamma's
    // deposit too, and two thirds of those sums lie above 1340 keV (0.67 %), besides the
    // unresolved pile-up (0.02 % at 3000/s) that alone stays below total / 500.
    EXPECT_NEAR(above[0] / total[0], 0.0069, 0.0012) << figures;
    EXPECT_LT(above[1], total[1] / 500) << figures;
}

// Counts of the bins [from, to).
double CountsIn(const std::vector<uint32_t>& h, double from, double to)
{
    double n = 0;
    for (long b = std::lround(from); b < std::lround(to); ++b)
        n += h[size_t(b)];
    return n;
}

TEST_F(DetectorResponseTest, TrappedChargeGivesThePeaksATailOnTheirLowSideOnly)
{
    // Channels 0..7 with the detector's charge trapping (2 % of the events lose a share of mean
    // 0.5 % of their charge), 8..15 collecting every charge in full.
    BootSystem({kSlot14b100});
    MatchDecayTimes(0);
    SwitchOffOnUpperHalf({"TAIL"});
    RunMca(1, 20.0);
    std::string figures;
    for (const double keV : {kCsKeV, 1332.492}) {
        const double bin = ExpectedBin14b(keV);
        // [group]: mean FWHM and centroid, line counts, and the counts 2 to 4 FWHM below and above.
        double fwhm[2] = {}, centroid[2] = {}, counts[2] = {}, below[2] = {}, above[2] = {};
        std::vector<std::vector<uint32_t>> hists;
        for (int16_t ch = 0; ch < 16; ++ch) {
            hists.push_back(Hist(0, ch));
            const Peak p = PeakNear(hists.back(), bin);
            fwhm[ch / 8] += p.fwhmKeV / 8;
            centroid[ch / 8] += p.centroid / 8;
            counts[ch / 8] += p.counts;
        }
        const double f = fwhm[1] / kKeVPerBin14b; // bins
        for (int16_t ch = 0; ch < 16; ++ch) {
            below[ch / 8] += CountsIn(hists[size_t(ch)], bin - 4 * f, bin - 2 * f);
            above[ch / 8] += CountsIn(hists[size_t(ch)], bin + 2 * f, bin + 4 * f);
        }
        // Of the trapped events, exp(-2 FWHM / mean loss) - exp(-4 FWHM / mean loss) lie there.
        const double loss = 0.005 * keV, w = fwhm[1];
        const double expected = 0.02 * counts[0] * (std::exp(-2 * w / loss) - std::exp(-4 * w / loss));
        const double excess = (below[0] - above[0]) - (below[1] - above[1]);
        const std::string line = std::to_string(keV) + " keV: FWHM " + std::to_string(fwhm[0]) + " / " +
            std::to_string(fwhm[1]) + ", centroid " + std::to_string(centroid[0] - bin) + " / " +
            std::to_string(centroid[1] - bin) + " bins, 2-4 FWHM below " + std::to_string(below[0]) + " / " +
            std::to_string(below[1]) + ", above " + std::to_string(above[0]) + " / " + std::to_string(above[1]) +
            ", excess " + std::to_string(excess) + " expected " + std::to_string(expected) + ";\n";
        figures += line;
        // The trapped events' share of the left side; the right side, where nothing but the
        // background lies, and the line's own place and width stay as without trapping.
        const double noise = std::sqrt(below[0] + above[0] + below[1] + above[1]);
        EXPECT_GT(below[0] - above[0], 4 * std::sqrt(below[0] + above[0])) << line;
        EXPECT_NEAR(below[1], above[1], 4 * std::sqrt(below[1] + above[1])) << line;
        EXPECT_NEAR(excess, expected, 0.1 * expected + 4 * noise) << line;
        EXPECT_NEAR(above[0], above[1], 4 * std::sqrt(above[0] + above[1])) << line;
        EXPECT_NEAR(centroid[0], bin, 0.6) << line;
        EXPECT_LT(fwhm[0], 1.05 * fwhm[1]) << line;
    }
    RecordProperty("tail_against_none", figures);
}

TEST_F(DetectorResponseTest, TheLeadShieldGivesABackscatterPeakAndLeadXRays)
{
    // Channels 0..7 see the source in its lead shield, 8..15 without one.
    BootSystem({kSlot14b100});
    MatchDecayTimes(0);
    SwitchOffOnUpperHalf({"BACKSCATTER", "XRAYS"});
    RunMca(1, 20.0);
    std::vector<std::vector<uint32_t>> hists;
    double total = 0;
    for (int16_t ch = 0; ch < 16; ++ch) {
        hists.push_back(Hist(0, ch));
        if (ch < 8)
            total += std::accumulate(hists.back().begin(), hists.back().end(), 0.0);
    }
    // The counts of [fromKeV, toKeV) with the shield and without, and the centroid (keV) of
    // their difference.
    struct Window
    {
        double shield = 0, none = 0, keV = 0;
    };
    auto window = [&hists](double fromKeV, double toKeV) {
        Window w;
        double weighted = 0;
        for (long b = std::lround(ExpectedBin14b(fromKeV)); b < std::lround(ExpectedBin14b(toKeV)); ++b)
            for (int16_t ch = 0; ch < 16; ++ch) {
                const double n = hists[size_t(ch)][size_t(b)], sign = ch < 8 ? 1 : -1;
                (ch < 8 ? w.shield : w.none) += n;
                weighted += sign * n * (double(b) + 0.25) * kKeVPerBin14b;
            }
        w.keV = weighted / (w.shield - w.none);
        return w;
    };
    // The shield takes 4.5 % of the photons (3 % come back scattered, 1.5 % as X-rays): with it a
    // window holds 0.955 of the counts it has without, and what comes from the shield.
    auto fromShield = [](const Window& w) { return w.shield - 0.955 * w.none; };
    std::string figures;
    // The lead's K X-rays at their energies, as 0.6 : 1 : 0.35 : 0.1.
    const double xrays[] = {72.80, 74.97, 84.94, 87.30}, shares[] = {0.6, 1, 0.35, 0.1};
    double allXrays = 0;
    for (int k = 0; k < 4; ++k) {
        const Window w = window(xrays[k] - 1, xrays[k] + 1);
        const double expected = 0.015 * total * shares[k] / 2.05;
        figures += std::to_string(xrays[k]) + " keV: " + std::to_string(fromShield(w)) + " at " +
            std::to_string(w.keV) + " keV, expected " + std::to_string(expected) + ";\n";
        EXPECT_NEAR(fromShield(w), expected, 0.05 * expected + 4 * std::sqrt(w.shield + w.none)) << figures;
        EXPECT_NEAR(w.keV, xrays[k], 0.1) << figures;
        allXrays += fromShield(w);
    }
    // Photons scattered back: from E / (1 + 2 E / 511 keV) up, 184.3 keV for the Cs line, 209.8
    // and 214.4 keV for the 60Co lines, reaching 271.3 keV; nothing from the shield just below.
    const Window all = window(175, 290), edge = window(184.5, 194.5), under = window(174, 184);
    figures += "backscatter 175-290 keV " + std::to_string(fromShield(all)) + ", 184.5-194.5 keV " +
        std::to_string(fromShield(edge)) + ", 174-184 keV " + std::to_string(fromShield(under)) + ";\n";
    RecordProperty("shield_against_none", figures);
    EXPECT_NEAR(fromShield(all), 0.03 * total, 0.02 * 0.03 * total + 4 * std::sqrt(all.shield + all.none)) << figures;
    EXPECT_NEAR(fromShield(under), 0, 4 * std::sqrt(under.shield + under.none)) << figures;
    // Uniform in the cosine over 120..180 degrees (cos -1..-0.5), of the Cs line's half of the
    // photons those between cos -0.997 and -0.855 fall in the first 10 keV: 0.142 of all.
    EXPECT_NEAR(fromShield(edge) / fromShield(all), 0.142, 0.02) << figures;
    EXPECT_NEAR(fromShield(all) / allXrays, 2.0, 0.2) << "backscatter 0.03 against X-rays 0.015\n" << figures;
}

// ---- Timing of the trigger ----------------------------------------------------------------------

// An event of a list-mode run: its time stamp (us, the CFD's fraction of a tick included), the
// fraction alone, and its energy (keV).
struct Stamp
{
    double us;
    uint32_t fraction;
    double keV;
};

// The trigger settings of a run, on every channel: channels 0..7 with a trigger filter of 0.2 us
// rise, 8..15 of 0.8 us (flat top 0.1 us on all).
struct Trigger
{
    double threshold;
    bool cfd;
    double cfdDelayUs = 0.08;
    int cfdScale = 4; // a fraction of 0.5
};
constexpr double kTriggerRises[2] = {0.2, 0.8};

class TriggerTimingTest : public DetectorResponseTest
{
protected:
    // The same events each time (a fresh system with the test's seed), with these trigger
    // settings: the events of each channel.
    std::vector<std::vector<Stamp>> Record(const Trigger& t)
    {
        QLIB(QuiloSimReset)();
        QLIB(QuiloSimUseVirtualClock)(1);
        QLIB(QuiloSimSetSeed)(kSeed);
        BootSystem({kSlot14b100});
        MatchDecayTimes(0);
        for (int16_t ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(WriteChan("TRIGGER_FLATTOP", 0.1, 0, ch), 0);
            EXPECT_EQ(WriteChan("TRIGGER_RISETIME", kTriggerRises[ch / 8], 0, ch), 0);
            EXPECT_EQ(WriteChan("TRIGGER_THRESHOLD", t.threshold, 0, ch), 0);
            EXPECT_EQ(WriteChan("CFDDelay", t.cfdDelayUs, 0, ch), 0);
            EXPECT_EQ(WriteChan("CFDScale", t.cfdScale, 0, ch), 0);
            const uint32_t csra = uint32_t(ReadChan("CHANNEL_CSRA", 0, ch));
            EXPECT_EQ(WriteChan("CHANNEL_CSRA", double(t.cfd ? csra | (1u << 10) : csra & ~(1u << 10)), 0, ch), 0);
        }
        EXPECT_NEAR(ReadChan("TRIGGER_RISETIME", 0, 15), 0.8, 1e-9);
        const std::string file = qlib::TempDir() + "/timing.bin";
        EXPECT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0) << LogText();
        PollListRun({file}, 2.0, 0.01);
        const EventTable table = LoadEvents(file, 0);
        std::vector<std::vector<Stamp>> stamps(16);
        for (size_t e = 0; e + 68 <= table.info.size(); e += 68) {
            const uint32_t* w = &table.info[e];
            if (w[3] & 1)
                continue; // out of range
            const double ticks = double(uint64_t(w[8]) << 32 | w[7]) + w[5] / 65536.0;
            stamps[w[1] & 15].push_back({ticks / 100.0, w[5], w[9] * kKeVPerBin14b / 2});
        }
        return stamps;
    }
};

// The time stamp differences (ns) of the same events between two runs, on the channels of one
// trigger rise, for events of [lo, hi) keV.
std::vector<double> Differences(const std::vector<std::vector<Stamp>>& a, const std::vector<std::vector<Stamp>>& b,
                                int rise, double lo, double hi)
{
    std::vector<double> d;
    for (size_t ch = size_t(8 * rise); ch < size_t(8 * rise + 8); ++ch) {
        size_t j = 0;
        for (const Stamp& s : a[ch]) {
            while (j < b[ch].size() && b[ch][j].us < s.us - 2.0)
                ++j;
            if (j < b[ch].size() && std::abs(b[ch][j].us - s.us) < 2.0 && std::abs(b[ch][j].keV - s.keV) < 10 &&
                s.keV >= lo && s.keV < hi)
                d.push_back(1000 * (s.us - b[ch][j].us));
        }
    }
    return d;
}

// The middle of a set of time differences and its scatter (half the 16-84 % range: a normal
// one's standard deviation, untouched by the odd event matched to a neighbour).
struct Spread
{
    double median = 0, width = 0;
};
Spread SpreadOf(std::vector<double> d)
{
    if (d.size() < 1000)
        return {1e9, 1e9};
    std::sort(d.begin(), d.end());
    auto at = [&d](double f) { return d[size_t(f * double(d.size() - 1))]; };
    return {at(0.5), (at(0.84) - at(0.16)) / 2};
}

TEST_F(TriggerTimingTest, LeadingEdgesWalkWithThresholdAndFilterRiseWhileTheCfdHoldsItsTime)
{
    // Against a CFD run, which stamps every height alike: the differences show each run's walk
    // (small pulses against large ones) and scatter.
    const auto reference = Record({20, true});
    struct Band
    {
        const char* name;
        double lo, hi;
    };
    const Band small {"200-300 keV", 200, 300}, large {"1100-1400 keV", 1100, 1400};
    struct Case
    {
        std::string name;
        Trigger trigger;
        Spread small[2], large[2]; // by trigger rise
    };
    std::vector<Case> cases = {{"leading edge, threshold 20", {20, false}, {}, {}},
                               {"leading edge, threshold 400", {400, false}, {}, {}},
                               {"CFD, threshold 400", {400, true}, {}, {}},
                               {"CFD, delay 0.16 us", {20, true, 0.16}, {}, {}},
                               {"CFD, fraction 0.25", {20, true, 0.08, 6}, {}, {}}};
    std::string figures;
    for (Case& c : cases) {
        const auto run = Record(c.trigger);
        for (int r = 0; r < 2; ++r) {
            c.small[r] = SpreadOf(Differences(run, reference, r, small.lo, small.hi));
            c.large[r] = SpreadOf(Differences(run, reference, r, large.lo, large.hi));
            figures += c.name + ", rise " + std::to_string(kTriggerRises[r]) + ": " + small.name + " " +
                std::to_string(c.small[r].median) + " +- " + std::to_string(c.small[r].width) + " ns, " + large.name +
                " " + std::to_string(c.large[r].median) + " +- " + std::to_string(c.large[r].width) + " ns;\n";
        }
        // A leading edge is seen at a sample of the trigger filter: no fraction of a tick. A CFD
        // interpolates its zero crossing between samples: fractions all over the tick.
        double fractions = 0, events = 0;
        for (const auto& channel : run)
            for (const Stamp& st : channel) {
                fractions += st.fraction / 65536.0;
                ++events;
            }
        if (c.trigger.cfd)
            EXPECT_NEAR(fractions / events, 0.5, 0.02) << c.name;
        else
            EXPECT_EQ(fractions, 0.0) << c.name;
    }
    RecordProperty("stamp_minus_cfd_ns", figures);
    auto walk = [](const Case& c, int r) { return c.small[r].median - c.large[r].median; };
    const Case &low = cases[0], &high = cases[1], &cfd = cases[2], &delayed = cases[3], &fraction = cases[4];
    for (int r = 0; r < 2; ++r) {
        const std::string rise = " (rise " + std::to_string(kTriggerRises[r]) + " us)\n" + figures;
        // Small pulses reach the threshold later, the more so the higher it is; and they scatter
        // more, their output rising more slowly through the noise.
        EXPECT_GT(walk(low, r), 5) << rise;
        EXPECT_GT(walk(high, r), 4 * walk(low, r)) << rise;
        EXPECT_GT(high.small[r].width, 3 * high.large[r].width) << rise;
        // The higher threshold is reached later on pulses of every height.
        EXPECT_GT(high.large[r].median, low.large[r].median + 20) << rise;
        // The CFD's crossing depends on neither the threshold nor the height; its scatter falls
        // with the height.
        EXPECT_NEAR(cfd.small[r].median, 0, 0.2) << rise;
        EXPECT_NEAR(cfd.large[r].median, 0, 0.2) << rise;
        EXPECT_GT(cfd.small[r].width, 3 * cfd.large[r].width) << rise;
        EXPECT_LT(cfd.small[r].width, 0.25 * high.small[r].width) << rise;
        // A longer delay crosses later, a smaller fraction earlier, at every height alike.
        EXPECT_GT(delayed.large[r].median, 50) << rise;
        EXPECT_LT(fraction.large[r].median, -30) << rise;
        for (const Case* c : {&delayed, &fraction})
            EXPECT_NEAR(walk(*c, r), 0, 0.5) << c->name << rise;
    }
    // A longer trigger filter rises more slowly: more walk.
    EXPECT_GT(walk(high, 1), 2 * walk(high, 0)) << figures;
}

} // namespace
