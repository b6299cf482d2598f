// Runs through the real library with the virtual clock and a fixed seed: MCA histograms with
// their peaks, run statistics against the events delivered, preset time, end and resume,
// list-mode runs whose every event reaches the file, FIFO overflow, and the argument checks.
#include "Acquisition.h"
#include "AcquisitionTestSupport.h"
#include "Crate.h"
#include "Signal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <thread>
#include <chrono>

namespace {

using namespace acqtest;
using qlib::LogText;
using quilo::resw::InputCountsHi;
using quilo::resw::InputCountsLo;
using quilo::resw::InRangeHi;
using quilo::resw::InRangeLo;
using quilo::resw::OverflowHi;
using quilo::resw::OverflowLo;
using quilo::resw::PileupHi;
using quilo::resw::PileupLo;
using quilo::resw::StoredCountsHi;
using quilo::resw::StoredCountsLo;
using quilo::resw::UnderflowHi;
using quilo::resw::UnderflowLo;

// Counts in bins [centre - half, centre + half].
uint64_t Around(const std::vector<uint32_t>& h, double centre, int half)
{
    uint64_t s = 0;
    for (long b = std::lround(centre) - half; b <= std::lround(centre) + half; ++b)
        if (b >= 0 && b < long(h.size()))
            s += h[size_t(b)];
    return s;
}

// Mean bin of [centre - half, centre + half], in the units of ExpectedBin14b: with BINFACTOR f
// bin b holds the rounded energies 2^f b to 2^f (b + 1) - 1, so its events lie at b + (2^f - 1)
// / 2^(f + 1) on average.
double Centroid(const std::vector<uint32_t>& h, double centre, int half, int binFactor = 1)
{
    double s = 0, n = 0;
    for (long b = std::lround(centre) - half; b <= std::lround(centre) + half; ++b) {
        s += double(b) * h[size_t(b)];
        n += h[size_t(b)];
    }
    return n > 0 ? s / n + (std::ldexp(1.0, binFactor) - 1) / std::ldexp(1.0, binFactor + 1) : -1;
}

// ---- MCA runs ---------------------------------------------------------------------------------

TEST_F(AcquisitionTest, McaRunHistogramHoldsTheGammaLinesAtTheirBinsWithPoissonCounts)
{
    BootSystem({kSlot14b100});
    MatchDecayTimes(0);
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0) << LogText();
    Advance(10.0); // the default preset time
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 0);
    const auto stats = Stats(0);
    for (int16_t ch : {0, 7, 15}) {
        const auto h = Hist(0, ch);
        const double stored = double(Counter(stats, StoredCountsHi, StoredCountsLo, ch));
        ASSERT_GT(stored, 20000);
        // The lines' shares of the events: 30 % photo peak, intensities 1 : 0.5 : 0.5, less the
        // 4.5 % of the photons the lead shield takes (scattered back or its X-rays) and, of
        // 60Co's, the 2 % summed with the other gamma of the cascade.
        const double direct = 1 - 0.03 - 0.015;
        const struct
        {
            double keV, share;
        } lines[] = {{661.657, 0.15 * direct}, {1173.228, 0.075 * direct * 0.98}, {1332.492, 0.075 * direct * 0.98}};
        for (const auto& l : lines) {
            const double bin = ExpectedBin14b(l.keV);
            const double peak = double(Around(h, bin, 25));
            const double expected = stored * l.share;
            EXPECT_NEAR(peak, expected, 5 * std::sqrt(expected) + 0.03 * expected) << "line " << l.keV << " ch " << ch;
            EXPECT_NEAR(Centroid(h, bin, 25), bin, 0.6) << "line " << l.keV << " ch " << ch;
        }
        // Every histogrammed event is one in range; beyond the top line's peak only sums: of the
        // 60Co cascade's two gammas in one event (half the events are 60Co's, 2 % of them carry
        // the other gamma too, two thirds of those sums lie above 1340 keV: 0.67 %, total / 150)
        // and the few of unresolved pile-up (0.02 % at 3000/s).
        const uint64_t total = std::accumulate(h.begin(), h.end(), uint64_t {0});
        EXPECT_EQ(total, Counter(stats, InRangeHi, InRangeLo, ch));
        EXPECT_EQ(total + Counter(stats, OverflowHi, OverflowLo, ch) + Counter(stats, UnderflowHi, UnderflowLo, ch),
                  uint64_t(stored));
        const double above = double(std::accumulate(h.begin() + long(ExpectedBin14b(1340)), h.end(), uint64_t {0}));
        EXPECT_NEAR(above, 0.0069 * double(total), 0.0015 * double(total)) << "ch " << ch;
    }
}

TEST_F(AcquisitionTest, StatisticsAgreeWithTheEventsCountedAndTheRates)
{
    BootSystem({kSlot14b100});
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0);
    Advance(4.0);
    const auto stats = Stats(0);
    EXPECT_DOUBLE_EQ(QLIB(Quilo16ComputeRealTime)(stats.data(), 0), 4.0);
    double processed = 0;
    for (int16_t ch = 0; ch < 16; ++ch) {
        const double live = QLIB(Quilo16ComputeLiveTime)(stats.data(), 0, ch);
        const double icr = QLIB(Quilo16ComputeInputCountRate)(stats.data(), 0, ch);
        const double ocr = QLIB(Quilo16ComputeOutputCountRate)(stats.data(), 0, ch);
        const double triggers = double(Counter(stats, InputCountsHi, InputCountsLo, ch));
        const double stored = double(Counter(stats, StoredCountsHi, StoredCountsLo, ch));
        const double piled = double(Counter(stats, PileupHi, PileupLo, ch));
        processed += stored;
        EXPECT_NEAR(icr * live, triggers, 1e-6 * triggers);
        EXPECT_NEAR(ocr * 4.0, stored, 1e-6 * stored);
        EXPECT_EQ(triggers, stored + piled) << "ch " << ch;
        // 3000 events/s of which a few fall below the trigger threshold; the dead time of 8.8 us per
        // trigger is what the live time leaves out.
        EXPECT_NEAR(icr, 3000 * 0.985, 3000 * 0.04) << "ch " << ch;
        EXPECT_NEAR(live, 4.0 - triggers * 8.8e-6, 1e-4) << "ch " << ch;
        // Pile-up within 4.8 us of a neighbour, but for those within the trigger filter's 0.3 us
        // after it, which add to it; the dead time covers the window before it in part:
        // 1 - (1 + 4.8 us x rate) exp(-(2 x 4.8 us - 0.3 us) x rate).
        EXPECT_NEAR(piled / triggers, 1 - (1 + 4.8e-6 * icr) * std::exp(-(2 * 4.8e-6 - 0.3e-6) * icr), 0.005)
            << "ch " << ch;
    }
    EXPECT_DOUBLE_EQ(QLIB(Quilo16ComputeProcessedEvents)(stats.data(), 0), processed);
}

TEST_F(AcquisitionTest, PresetTimeEndsTheRunByItselfAndZeroMeansNoPreset)
{
    BootSystem({kSlot14b100, kSlot14b100b});
    ASSERT_EQ(WriteMod("HOST_RT_PRESET", int32_t(QLIB(Decimal2IEEEFloating)(2.5)), 0), 0);
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(2, QUILO16_RUN_NEW), 0);
    Advance(2.49);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 1);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(1), 1); // module 0's preset governs the run
    Advance(0.01);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 0);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(1), 0);
    Advance(5.0);
    EXPECT_DOUBLE_EQ(QLIB(Quilo16ComputeRealTime)(Stats(1).data(), 1), 2.5);

    ASSERT_EQ(WriteMod("HOST_RT_PRESET", 0, 0), 0);
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(2, QUILO16_RUN_NEW), 0);
    Advance(100.0);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 1);
    ASSERT_EQ(QLIB(Quilo16EndRun)(2), 0);
    int polls = 0;
    while (QLIB(Quilo16CheckRunStatus)(1) != 0 && polls < 100)
        ++polls;
    EXPECT_LE(polls, 3);
    EXPECT_DOUBLE_EQ(QLIB(Quilo16ComputeRealTime)(Stats(1).data(), 1), 100.0);
    EXPECT_EQ(QLIB(Quilo16EndRun)(2), 0) << "ending an ended run does nothing";
}

TEST_F(AcquisitionTest, ResumedRunAccumulatesAndNewRunStartsAfresh)
{
    BootSystem({kSlot14b100});
    ASSERT_EQ(WriteMod("HOST_RT_PRESET", int32_t(QLIB(Decimal2IEEEFloating)(3.0)), 0), 0);
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0);
    Advance(3.0);
    const auto first = Stats(0);
    const auto h1 = Hist(0, 2);
    Advance(7.0); // idle: nothing accumulates
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_RESUME), 0);
    Advance(1.5);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 1);
    Advance(1.5); // the preset counts from the resume
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 0);
    const auto second = Stats(0);
    const auto h2 = Hist(0, 2);
    EXPECT_DOUBLE_EQ(QLIB(Quilo16ComputeRealTime)(second.data(), 0), 6.0);
    const double e1 = QLIB(Quilo16ComputeProcessedEvents)(first.data(), 0);
    const double e2 = QLIB(Quilo16ComputeProcessedEvents)(second.data(), 0);
    EXPECT_NEAR(e2, 2 * e1, 6 * std::sqrt(e1));
    for (size_t b = 0; b < h1.size(); ++b)
        ASSERT_GE(h2[b], h1[b]) << "bin " << b;

    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0);
    for (int16_t ch = 0; ch < 16; ++ch) {
        const auto h = Hist(0, ch);
        EXPECT_EQ(std::count(h.begin(), h.end(), 0u), ptrdiff_t(h.size())) << "a new run starts empty, channel " << ch;
    }
    Advance(0.5);
    EXPECT_DOUBLE_EQ(QLIB(Quilo16ComputeRealTime)(Stats(0).data(), 0), 0.5);
    const auto h3 = Hist(0, 2);
    EXPECT_NEAR(double(std::accumulate(h3.begin(), h3.end(), uint64_t {0})),
                double(std::accumulate(h1.begin(), h1.end(), uint64_t {0})) / 6, 2000);
}

TEST_F(AcquisitionTest, ManyShortResumedRunsAtHighRateAccountForEveryTrigger)
{
    // At 1e5 counts/s the last trigger before a run's end is often still busy when the run stops,
    // and the first event of the resumed run falls inside that dead time. Runs end by their preset
    // and by Quilo16EndRun in turn.
    BootSystem({kSlot14b100});
    ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "RATE", 1e5), 0);
    ASSERT_EQ(WriteMod("HOST_RT_PRESET", int32_t(QLIB(Decimal2IEEEFloating)(0.001)), 0), 0);
    constexpr int kCycles = 1000;
    double real = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, cycle == 0 ? QUILO16_RUN_NEW : QUILO16_RUN_RESUME), 0) << LogText();
        if (cycle % 2) {
            Advance(0.002); // the preset ends it
            real += double(float(0.001));
        } else {
            Advance(0.0007);
            ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
            real += 0.0007;
        }
        for (int polls = 0; QLIB(Quilo16CheckRunStatus)(0) != 0; ++polls)
            ASSERT_LT(polls, 10);
    }
    const auto stats = Stats(0);
    EXPECT_NEAR(QLIB(Quilo16ComputeRealTime)(stats.data(), 0), real, 1e-6);
    for (int16_t ch = 0; ch < 16; ++ch) {
        const double triggers = double(Counter(stats, InputCountsHi, InputCountsLo, ch));
        const double stored = double(Counter(stats, StoredCountsHi, StoredCountsLo, ch));
        const double piled = double(Counter(stats, PileupHi, PileupLo, ch));
        EXPECT_EQ(triggers, stored + piled) << "ch " << ch;
        // Non-paralysable dead time of 8.8 us per trigger, none of it beyond the ends of the runs.
        const double live = QLIB(Quilo16ComputeLiveTime)(stats.data(), 0, ch);
        EXPECT_LE(live, real - (triggers - kCycles) * 8.8e-6 + 1e-6) << "ch " << ch;
        EXPECT_GE(live, real - triggers * 8.8e-6 - 1e-6) << "ch " << ch;
        EXPECT_NEAR(triggers / live, 1e5 * 0.985, 1e5 * 0.02) << "ch " << ch;
    }
}

namespace {

// What a run of five modules left: statistics, histograms (MCA) and list-mode files.
struct Outcome
{
    std::vector<std::vector<uint32_t>> stats, hists;
    std::vector<std::string> files;
};

constexpr int16_t kFiveModules = 5;

// How the five modules' run is taken to its end.
enum class Course {
    Together, // the clock moves, then the end catches up every module at once
    PolledInTurn, // every module polled in turn before the end
    InBackground, // the clock moves in steps; after each the background updates catch up
    NoBackground, // the same steps with background updates off
};

} // namespace

class FiveModuleRunTest : public AcquisitionTest
{
protected:
    Outcome RunFiveModules(const std::string& dir, bool listMode, double seconds, Course course);
};

// A run of both kinds on five modules (list mode with traces on two channels), ended after
// `seconds` of run time on the course given.
Outcome FiveModuleRunTest::RunFiveModules(const std::string& dir, bool listMode, double seconds, Course course)
{
    QLIB(QuiloSimReset)();
    QLIB(QuiloSimUseVirtualClock)(1);
    QLIB(QuiloSimSetSeed)(kSeed);
    if (course == Course::Together || course == Course::PolledInTurn || course == Course::NoBackground)
        QLIB(QuiloSimBackgroundRunUpdates)(0); // the end alone catches up
    BootSystem({2, kSlot14b100, 4, 5, kSlot14b100b});
    Outcome o;
    for (int16_t m = 0; m < kFiveModules; ++m)
        for (int16_t ch = 0; ch < 2 && listMode; ++ch)
            EXPECT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(ReadChan("CHANNEL_CSRA", m, ch)) | (1u << 8)), m, ch),
                      0);
    EXPECT_EQ(listMode ? QLIB(Quilo16StartListModeRun)(kFiveModules, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW)
                       : QLIB(Quilo16StartHistogramRun)(kFiveModules, QUILO16_RUN_NEW),
              0)
        << LogText();
    if (course == Course::InBackground || course == Course::NoBackground) {
        // Uneven steps, none a multiple of the others, so that the updates' slices fall elsewhere
        // than the end's; module 0 is polled after each as the program's run timer does.
        const bool followed = course == Course::InBackground;
        double done = 0;
        for (const double share : {0.13, 0.4, 0.07, 0.4}) {
            Advance(share * seconds);
            done += share * seconds;
            double behind = -1;
            for (int wait = 0; wait < 5000; ++wait) {
                EXPECT_EQ(QLIB(QuiloSimRunsBehind)(&behind), 0);
                if (!followed || behind == 0)
                    break;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            if (followed)
                EXPECT_EQ(behind, 0) << "the modules nobody polls reach the clock";
            else
                EXPECT_NEAR(behind, done, 1e-9) << "without background updates the unpolled modules wait";
            EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 1);
        }
        // Caught up, the updates go on while the clock stands: they must not take the runs past it.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
    } else {
        Advance(seconds);
    }
    if (course == Course::PolledInTurn) {
        for (int16_t m = 0; m < kFiveModules; ++m)
            EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(m), 1);
    }
    EXPECT_EQ(QLIB(Quilo16EndRun)(kFiveModules), 0) << LogText();
    for (int16_t m = 0; m < kFiveModules; ++m) {
        o.stats.push_back(Stats(m));
        for (int16_t ch = 0; ch < 16 && !listMode; ++ch)
            o.hists.push_back(Hist(m, ch));
        if (!listMode)
            continue;
        const std::string file = dir + "/end" + std::to_string(int(course)) + "_" + std::to_string(m) + ".bin";
        uint32_t words = 0;
        for (int round = 0; round < 100 && QLIB(Quilo16CheckRunStatus)(m) != 0; ++round)
            EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, m, 1), 0) << LogText();
        EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, m, 1), 0) << LogText();
        o.files.push_back(ReadAll(file));
    }
    return o;
}

// A module that nobody polls during the run has the whole run to catch up when it ends, and the
// end catches up every module at once: each must come out as it does when polled on its own. The
// background updates that keep such modules up to the clock during the run must change nothing
// either, in list mode also once the FIFOs are full.
TEST_F(FiveModuleRunTest, ModulesCaughtUpTogetherAtTheEndGiveWhatEachGivesPolledAlone)
{
    const std::string dir = qlib::TempDir();
    for (const bool listMode : {false, true}) {
        const double seconds = listMode ? 0.5 : 2.0; // long enough for the FIFOs to fill
        const char* kind = listMode ? "list mode" : "MCA";
        const Outcome alone = RunFiveModules(dir, listMode, seconds, Course::PolledInTurn);
        for (int16_t m = 0; m < kFiveModules; ++m) {
            EXPECT_GT(QLIB(Quilo16ComputeProcessedEvents)(alone.stats[m].data(), m), 100) << kind << ", module " << m;
            uint64_t lost = 0;
            for (int16_t ch = 0; ch < 16; ++ch)
                lost += Counter(alone.stats[m], quilo::acq::kLostHi, quilo::acq::kLostLo, ch);
            EXPECT_EQ(lost > 0, listMode) << kind << ", module " << m << ": the FIFO fills in list mode";
        }
        for (const std::string& f : alone.files)
            EXPECT_GT(f.size(), 10000u) << kind;
        for (const Course course : {Course::Together, Course::InBackground, Course::NoBackground}) {
            const Outcome o = RunFiveModules(dir, listMode, seconds, course);
            const std::string how = std::string(kind) + ", course " + std::to_string(int(course));
            for (int16_t m = 0; m < kFiveModules; ++m)
                EXPECT_TRUE(o.stats[m] == alone.stats[m]) << how << ": statistics of module " << m;
            EXPECT_TRUE(o.hists == alone.hists) << how << ": histograms";
            EXPECT_TRUE(o.files == alone.files) << how << ": files";
        }
    }
}

TEST_F(AcquisitionTest, BootDuringARunIsRefusedAndLeavesTheRunAlone)
{
    BootSystem({kSlot14b100, kSlot14b100b});
    ASSERT_EQ(WriteMod("HOST_RT_PRESET", 0, 0), 0);
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(2, QUILO16_RUN_NEW), 0);
    Advance(1.0);
    ASSERT_EQ(WriteChan("ENERGY_RISETIME", 2.0, 1, 3), 0); // written, not yet on the running module
    const double rise = ReadChan("ENERGY_RISETIME", 1, 3);
    const uint64_t before = Counter(Stats(1), StoredCountsHi, StoredCountsLo, 3);
    EXPECT_EQ(Boot(1, "RevF14b100m", qlib::DefaultSet()), QUILO16_E_STATE);
    EXPECT_NE(LogText().find("module 1 (PXI slot 15): a run is active"), std::string::npos) << LogText();
    EXPECT_EQ(Boot(1, "RevF14b100m", qlib::DefaultSet(), QUILO16_BOOT_DSP_PARAMETERS), QUILO16_E_STATE);
    EXPECT_EQ(ReadChan("ENERGY_RISETIME", 1, 3), rise) << "no parameters were loaded";
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(1), 1);
    Advance(1.0);
    EXPECT_GT(Counter(Stats(1), StoredCountsHi, StoredCountsLo, 3), before + 1000) << "the run goes on";
    EXPECT_DOUBLE_EQ(QLIB(Quilo16ComputeRealTime)(Stats(1).data(), 1), 2.0);
    // Still refused while the ended run reports itself active, then possible.
    ASSERT_EQ(QLIB(Quilo16EndRun)(2), 0);
    EXPECT_EQ(Boot(1, "RevF14b100m", qlib::DefaultSet()), QUILO16_E_STATE);
    while (QLIB(Quilo16CheckRunStatus)(1) != 0) { }
    EXPECT_EQ(Boot(1, "RevF14b100m", qlib::DefaultSet()), 0) << LogText();
    EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 1, 3), 4.0, 0.05);
}

TEST_F(AcquisitionTest, GoodChannelAndHistogramBitsActAsTheirCaptionsSay)
{
    BootSystem({kSlot14b100});
    MatchDecayTimes(0);
    const double csra = ReadChan("CHANNEL_CSRA", 0, 0);
    ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(csra) & ~(1u << 2)), 0, 1), 0); // not good
    ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(csra) & ~(1u << 7)), 0, 2), 0); // no histogram
    ASSERT_EQ(WriteChan("EMIN", 20000, 0, 3), 0);
    ASSERT_EQ(WriteChan("BINFACTOR", 2, 0, 4), 0);
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0);
    Advance(10.0); // the default preset time: lines of some 2000 counts place to 0.15 bin

    const auto stats = Stats(0);
    EXPECT_EQ(Counter(stats, InputCountsHi, InputCountsLo, 1), 0u);
    EXPECT_GT(Counter(stats, StoredCountsHi, StoredCountsLo, 2), 1000u);
    const auto h2 = Hist(0, 2);
    EXPECT_EQ(std::accumulate(h2.begin(), h2.end(), uint64_t {0}), 0u);
    // EMIN 20000: the 661 keV line (energy 13551) is an underflow; the 1332 keV line moves down
    // by 20000 / 2 bins.
    const auto h3 = Hist(0, 3);
    EXPECT_GT(Counter(stats, UnderflowHi, UnderflowLo, 3), Counter(stats, InRangeHi, InRangeLo, 3));
    EXPECT_NEAR(Centroid(h3, ExpectedBin14b(1332.492) - 10000, 25), ExpectedBin14b(1332.492) - 10000, 0.6);
    // BINFACTOR 2: half the bin numbers.
    const auto h4 = Hist(0, 4);
    EXPECT_NEAR(Centroid(h4, ExpectedBin14b(661.657) / 2, 15, 2), ExpectedBin14b(661.657) / 2, 0.6);
}

// The trigger sees the part of a pulse inside the ADC's range only. Rows of channels with their
// baselines across the range (the detectors' DC level at 0, so that VOFFSET alone sets them,
// (0.5 + VOFFSET / 2 V) x 16384): the triggers a second (the input counts over the live time)
// against the share of the detector's events whose pulse, from the baseline up by 0.25 mV/keV x
// the gain, reaches the threshold within [0, 16383]; the overflows against the share of those
// triggers that run past the top or start below code 0. A channel that sees nothing has no dead
// time either. Falling pulses (the polarity setting against the detector's) never trigger.
TEST_F(AcquisitionTest, OnlyThePartOfAPulseInsideTheAdcRangeTriggers)
{
    struct Row
    {
        const char* name;
        double voffset;
        bool highGain = true, rising = true;
        double triggers = 0, overflows = 0; // shares of the detector's events
    };
    Row rows[] = {{"baseline at 10 % of the range", -0.8},
                  {"baseline near the top: pulses past 320 keV leave the range", 0.8},
                  {"baseline above the top", 1.5},
                  {"baseline below 0, every pulse short of code 0 (low gain)", -1.5, false},
                  {"baseline below 0, pulses past 800 keV reach code 0", -1.5},
                  {"falling pulses from near the top", 0.8, true, false}};
    constexpr int kRows = 6;
    auto rowOf = [](int16_t ch) { return std::min(ch / 3, kRows - 1); }; // three channels a row, the last one
    BootSystem({kSlot14b100});
    ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, -1, "DC_OFFSET", 0), 0);
    for (int16_t ch = 0; ch < 16; ++ch) {
        const Row& r = rows[rowOf(ch)];
        uint32_t csra = uint32_t(ReadChan("CHANNEL_CSRA", 0, ch));
        csra = r.highGain ? csra | (1u << 14) : csra & ~(1u << 14);
        csra = r.rising ? csra | (1u << 5) : csra & ~(1u << 5);
        ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(csra), 0, ch), 0);
        ASSERT_EQ(WriteChan("VOFFSET", r.voffset, 0, ch), 0);
    }
    // The shares from the detector's own event stream.
    namespace sig = quilo::signal;
    const sig::ChannelSignal detector;
    sig::EventStream stream(kSeed);
    std::vector<sig::Event> events;
    stream.Advance(detector, 1e6 / detector.rate, events);
    const double threshold = ReadChan("TRIGGER_THRESHOLD", 0, 0) / 0.9975; // the trigger filter's gain
    for (int k = 0; k < kRows; ++k) {
        Row& r = rows[k];
        const double base = (0.5 + ReadChan("VOFFSET", 0, int16_t(3 * k)) / 2) * 16384;
        const double adcPerKeV = 0.25 * (r.highGain ? 2.5 : 0.625) * 8.192;
        for (const sig::Event& e : events) {
            const double top = base + e.energyKeV * adcPerKeV;
            if (!r.rising || std::min(top, 16383.0) - std::max(base, 0.0) < threshold)
                continue;
            r.triggers += 1.0 / double(events.size());
            if (top > 16383 || base < 0)
                r.overflows += 1.0 / double(events.size());
        }
    }
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0);
    Advance(10.0); // the default preset time
    const auto stats = Stats(0);
    struct Tally
    {
        double input = 0, live = 0, stored = 0, overflow = 0, histogrammed = 0;
    } tally[kRows];
    for (int16_t ch = 0; ch < 16; ++ch) {
        Tally& t = tally[rowOf(ch)];
        t.input += double(Counter(stats, InputCountsHi, InputCountsLo, ch));
        t.live += QLIB(Quilo16ComputeLiveTime)(stats.data(), 0, ch);
        t.stored += double(Counter(stats, StoredCountsHi, StoredCountsLo, ch));
        t.overflow += double(Counter(stats, OverflowHi, OverflowLo, ch));
        const auto h = Hist(0, ch);
        t.histogrammed += double(std::accumulate(h.begin(), h.end(), uint64_t {0}));
    }
    for (int k = 0; k < kRows; ++k) {
        const Row& r = rows[k];
        const Tally& t = tally[k];
        const double channels = k + 1 < kRows ? 3 : 1, real = 10.0 * channels;
        const std::string what = std::string(r.name) + ": " + std::to_string(t.input / t.live) +
            " triggers/s against " + std::to_string(r.triggers * detector.rate) + ", overflows " +
            std::to_string(t.overflow / std::max(t.stored, 1.0)) + " of the events against " +
            std::to_string(r.overflows / std::max(r.triggers, 1e-9));
        RecordProperty("row" + std::to_string(k), what);
        if (r.triggers == 0) {
            EXPECT_EQ(t.input, 0) << what;
            EXPECT_EQ(t.stored, 0) << what;
            EXPECT_DOUBLE_EQ(t.live, real) << what << ": no dead time";
            continue;
        }
        const double expected = r.triggers * detector.rate;
        EXPECT_NEAR(t.input / t.live, expected, 0.01 * expected + 4 * std::sqrt(expected * t.live) / t.live) << what;
        EXPECT_NEAR(t.overflow / t.stored, r.overflows / r.triggers, 0.01) << what;
        EXPECT_EQ(t.histogrammed, t.stored - t.overflow) << what;
    }
    EXPECT_GT(tally[0].histogrammed, 50000) << "the lines of a normal channel";
    EXPECT_GT(rows[1].overflows, 0.1) << "the case has pulses that leave the range";
    EXPECT_LT(rows[4].triggers, 0.5) << "the case has pulses short of code 0";
}

TEST_F(AcquisitionTest, HistogramReadsDuringTheRunFollowIt)
{
    BootSystem({kSlot14b100});
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0);
    uint64_t last = 0;
    for (int tick = 0; tick < 5; ++tick) {
        Advance(1.0);
        const auto h = Hist(0, 0);
        const uint64_t n = std::accumulate(h.begin(), h.end(), uint64_t {0});
        EXPECT_GT(n, last + 2000);
        last = n;
    }
}

// ---- list-mode runs ---------------------------------------------------------------------------

TEST_F(AcquisitionTest, EveryEventOfAListModeRunReachesTheFileAndReadsBackEventByEvent)
{
    BootSystem({kSlot14b100, kSlot14b100b});
    const std::string dir = qlib::TempDir();
    const std::vector<std::string> files = {dir + "/run0000_mod00.bin", dir + "/run0000_mod01.bin"};
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(2, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0) << LogText();
    const auto words = PollListRun(files, 2.0, 0.005);
    for (int16_t m = 0; m < 2; ++m) {
        const auto stats = Stats(m);
        EXPECT_EQ(uint64_t(std::filesystem::file_size(files[m])), 16 + 4 * words[m]);
        const EventTable t = LoadEvents(files[m], 0);
        ASSERT_EQ(t.counts[0], uint32_t(QLIB(Quilo16ComputeProcessedEvents)(stats.data(), m)));
        for (int k = 1; k < 24; ++k)
            EXPECT_EQ(t.counts[k], 0u) << "a run file holds its module as module 0";
        EXPECT_EQ(words[m], uint64_t(t.counts[0]) * 8) << "records without traces are 8 words";
        // Event by event: channel counts, energies into the histogram, time order, event numbers.
        std::array<uint64_t, 16> perChannel {};
        std::array<std::vector<uint32_t>, 16> rebuilt;
        for (auto& h : rebuilt)
            h.assign(32768, 0);
        double lastTime = -1;
        for (uint32_t e = 0; e < t.counts[0]; ++e) {
            const uint32_t* ev = &t.info[68 * size_t(e)];
            ASSERT_LT(ev[1], 16u);
            EXPECT_EQ(ev[2], uint32_t(m)) << "the module that recorded it";
            EXPECT_EQ(ev[11], e) << "location = the event's number in the file";
            EXPECT_EQ(ev[10], 0u);
            EXPECT_EQ(ev[4], e) << "no event was lost";
            ++perChannel[ev[1]];
            if (!(ev[3] & 1))
                ++rebuilt[ev[1]][ev[9] >> 1];
            const double ts = double(ev[8]) * 4294967296.0 + ev[7];
            EXPECT_GE(ts, lastTime);
            lastTime = ts;
        }
        EXPECT_LE(lastTime, 2.0e8);
        for (int16_t ch = 0; ch < 16; ++ch) {
            EXPECT_EQ(perChannel[ch], Counter(stats, StoredCountsHi, StoredCountsLo, ch)) << "ch " << ch;
            EXPECT_EQ(rebuilt[ch], Hist(m, ch)) << "ch " << ch;
        }
    }
}

// The same run polled at different intervals writes the same file: without traces, and with 5 us
// traces on ten channels (few enough that 10 ms of records stay well within the FIFO), where the
// polls finish the records in batches of a few hundred to a few dozen.
TEST_F(AcquisitionTest, FileContentsDoNotDependOnHowOftenTheRunIsPolled)
{
    const struct
    {
        const char* name;
        int16_t traceChannels;
        double seconds;
        std::vector<double> polls;
        size_t least;
    } cases[] = {{"no traces", 0, 1.0, {0.001, 0.013, 0.25}, 100000},
                 {"traces", 10, 0.3, {0.001, 0.01, 0.0037}, 5'000'000}};
    const std::string dir = qlib::TempDir();
    for (const auto& c : cases) {
        std::vector<std::string> contents;
        for (double poll : c.polls) {
            QLIB(QuiloSimReset)();
            QLIB(QuiloSimUseVirtualClock)(1);
            QLIB(QuiloSimSetSeed)(kSeed);
            BootSystem({kSlot14b100});
            for (int16_t ch = 0; ch < c.traceChannels; ++ch)
                ASSERT_EQ(
                    WriteChan("CHANNEL_CSRA", double(uint32_t(ReadChan("CHANNEL_CSRA", 0, ch)) | (1u << 8)), 0, ch), 0);
            const std::string file = dir + "/poll" + std::to_string(contents.size()) + ".bin";
            ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
            PollListRun({file}, c.seconds, poll);
            contents.push_back(ReadAll(file));
        }
        EXPECT_GT(contents[0].size(), c.least) << c.name;
        for (size_t k = 1; k < contents.size(); ++k)
            EXPECT_TRUE(contents[k] == contents[0]) << c.name << ": polls of " << c.polls[k] << " s";
    }
}

// Each record's clipped flag tells whether its trace touches either end of the ADC range: channel
// 3's baseline sits near the top, where the larger pulses clip; the others' traces stay clear.
TEST_F(AcquisitionTest, ARecordIsFlaggedClippedExactlyWhenItsTraceTouchesAnEndOfTheRange)
{
    BootSystem({kSlot14b100});
    for (int16_t ch = 0; ch < 16; ++ch)
        ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(ReadChan("CHANNEL_CSRA", 0, ch)) | (1u << 8)), 0, ch), 0);
    ASSERT_EQ(WriteChan("VOFFSET", 0.8, 0, 3), 0);
    const std::string file = qlib::TempDir() + "/clipped.bin";
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    PollListRun({file}, 0.1, 0.005);
    const EventTable t = LoadEvents(file, 0);
    int clipped = 0, clear = 0;
    for (uint32_t e = 0; e < t.counts[0]; ++e) {
        const uint32_t* ev = &t.info[68 * size_t(e)];
        std::vector<uint16_t> trace(ev[10]);
        ASSERT_EQ(QLIB(Quilo16ReadListModeTrace)(file.c_str(), trace.data(), int16_t(ev[10]), ev[11]), 0) << LogText();
        const bool ends = std::any_of(trace.begin(), trace.end(), [](uint16_t v) { return v == 0 || v == 16383; });
        ASSERT_EQ((ev[3] & 2) != 0, ends) << "event " << e << ", channel " << ev[1];
        ++(ends ? clipped : clear);
    }
    EXPECT_GT(clipped, 20);
    EXPECT_GT(clear, 1000);
}

TEST_F(AcquisitionTest, TracesOfCapturedEventsShowTheirPulseAndFilterResponses)
{
    BootSystem({kSlot14b100});
    const double csra = ReadChan("CHANNEL_CSRA", 0, 5);
    ASSERT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(csra) | (1u << 8)), 0, 5), 0);
    const uint32_t length = uint32_t(std::lround(ReadChan("TRACE_LENGTH", 0, 5) / 0.01));
    const uint32_t pre = uint32_t(std::lround(ReadChan("TRACE_DELAY", 0, 5) / 0.01));
    ASSERT_EQ(length, 500u);
    const std::string file = qlib::TempDir() + "/traces.bin";
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    PollListRun({file}, 0.2, 0.002);
    const EventTable t = LoadEvents(file, 0);
    std::vector<double> fastRatio, slowRatio;
    for (uint32_t e = 0; e < t.counts[0]; ++e) {
        const uint32_t* ev = &t.info[68 * size_t(e)];
        ASSERT_EQ(ev[10], ev[1] == 5 ? length : 0u) << "only channel 5 captures traces";
        if (ev[1] != 5 || (ev[3] & 3) || fastRatio.size() >= 60)
            continue;
        const int16_t n = int16_t(length);
        const double height = ev[9] / 4.0; // energy / 4 on a 14-bit ADC
        std::vector<uint16_t> trace(length), rcd(length, 0);
        ASSERT_EQ(QLIB(Quilo16ReadListModeTrace)(file.c_str(), trace.data(), n, ev[11]), 0) << LogText();
        // The pulse rises by the event's height around the end of the pre-trigger samples (the
        // trigger fires on its way up, within the trigger filter's length and the pulse's rise), on
        // the baseline and the tails of earlier pulses (which still decay: the level half a
        // microsecond before the trigger counts).
        const double before = std::accumulate(trace.begin() + pre - 55, trace.begin() + pre - 50, 0.0) / 5;
        const double after = *std::max_element(trace.begin() + pre, trace.end());
        EXPECT_NEAR(after - before, height, 0.05 * height + 30) << "event " << e;

        std::vector<double> fast(length), cfd(length), slow(length);
        ASSERT_EQ(
            QLIB(Quilo16ComputeFastFiltersOffline)(file.c_str(), 0, 5, ev[11], n, rcd.data(), fast.data(), cfd.data()),
            0);
        EXPECT_EQ(rcd, trace);
        // CFD: the delayed, unscaled copy (scale code 0) subtracted: it crosses zero after the rise.
        const size_t peak = size_t(std::max_element(fast.begin(), fast.end()) - fast.begin());
        EXPECT_GT(cfd[pre + 2], 0.0);
        EXPECT_LT(cfd[peak + 15], cfd[pre + 2]);
        std::fill(rcd.begin(), rcd.end(), 0);
        ASSERT_EQ(QLIB(Quilo16ComputeSlowFiltersOffline)(file.c_str(), 0, 5, ev[11], n, rcd.data(), slow.data()), 0);
        EXPECT_EQ(rcd, trace);
        fastRatio.push_back(fast[peak] / height);
        slowRatio.push_back(slow.back() / height); // the 4 us energy filter holds the whole pulse
    }
    ASSERT_EQ(fastRatio.size(), 60u);
    auto median = [](std::vector<double> v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    // The trigger filter (0.2 us) is as short as the pulses' rise: it reaches most of the height;
    // the energy filter all of it, with TAU 50 us on pulses of 36..44 us a little less.
    EXPECT_GT(median(fastRatio), 0.8);
    EXPECT_LT(median(fastRatio), 0.97);
    EXPECT_NEAR(median(slowRatio), 0.98, 0.03);
}

TEST_F(AcquisitionTest, FullFifoStopsTakingEventsAndCountsTheLostOnes)
{
    BootSystem({kSlot14b100});
    const std::string file = qlib::TempDir() + "/overflow.bin";
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    Advance(3.0); // nobody reads the FIFO
    ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
    uint32_t words = 0, total = 0;
    ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 1), 0) << LogText();
    total += words;
    ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 1), 0);
    EXPECT_EQ(words, 0u);
    EXPECT_LE(total, 131072u);
    EXPECT_GT(total, 131072u - 8u);
    const auto stats = Stats(0);
    const EventTable t = LoadEvents(file, 0);
    EXPECT_EQ(t.counts[0], total / 8);
    uint64_t stored = 0, lost = 0, histogrammed = 0;
    for (int16_t ch = 0; ch < 16; ++ch) {
        stored += Counter(stats, StoredCountsHi, StoredCountsLo, ch);
        lost += Counter(stats, quilo::acq::kLostHi, quilo::acq::kLostLo, ch);
        const auto h = Hist(0, ch);
        histogrammed += std::accumulate(h.begin(), h.end(), uint64_t {0});
        const double triggers = double(Counter(stats, InputCountsHi, InputCountsLo, ch));
        const double chLost = double(Counter(stats, quilo::acq::kLostHi, quilo::acq::kLostLo, ch));
        // The time the FIFO is full (from about 0.35 s on) is dead time: the live time holds only
        // the time before, and the input rate over it is still the true rate.
        const double live = QLIB(Quilo16ComputeLiveTime)(stats.data(), 0, ch);
        EXPECT_GT(live, 0.2) << "ch " << ch;
        EXPECT_LT(live, 0.5) << "ch " << ch;
        EXPECT_NEAR(QLIB(Quilo16ComputeInputCountRate)(stats.data(), 0, ch), 3000 * 0.985,
                    5 * std::sqrt(triggers) / live + 3000 * 0.01)
            << "ch " << ch;
        // Every trigger of the run is an input count or lost.
        EXPECT_NEAR((triggers + chLost) / 3.0, 3000 * 0.985, 3000 * 0.04) << "ch " << ch;
    }
    EXPECT_EQ(stored, t.counts[0]);
    EXPECT_GT(lost, 100000u);
    // The output rate is that of the events delivered.
    EXPECT_NEAR(QLIB(Quilo16ComputeProcessedEvents)(stats.data(), 0), double(t.counts[0]), 0.5);
    EXPECT_LE(histogrammed, stored);
    // The event numbers of the records run on without gaps until the FIFO was full.
    EXPECT_EQ(t.info[68 * size_t(t.counts[0] - 1) + 4], t.counts[0] - 1);
}

// A list-mode run whose FIFO fills up between the program's saves: the same run brought up to the
// clock only by the saves, or also by statistics reads at many moments in between (each read
// takes the run up to its moment), loses the same events with the same input, pile-up, dead time
// and records, since what happens to an event depends on when the FIFO filled up and when it was
// read, not on where the run was brought up to date in between. Each stretch loses events, and
// they are the triggers that the same run saved often enough to never fill its FIFO counts.
TEST_F(AcquisitionTest, AFullFifoLosesTheSameEventsHoweverOftenTheRunIsBroughtUpToTheClock)
{
    constexpr double kSeconds = 2.0, kSaveEvery = 0.5;
    const std::string dir = qlib::TempDir();
    struct Outcome
    {
        std::vector<std::vector<uint32_t>> stats; // after each save and at the end
        std::string file;
    };
    auto run = [&](double saveEvery, double readEvery) {
        QLIB(QuiloSimReset)();
        QLIB(QuiloSimUseVirtualClock)(1);
        QLIB(QuiloSimSetSeed)(kSeed);
        BootSystem({kSlot14b100});
        for (int16_t ch = 0; ch < 2; ++ch) // traces on two channels: their noise draws follow the records
            EXPECT_EQ(WriteChan("CHANNEL_CSRA", double(uint32_t(ReadChan("CHANNEL_CSRA", 0, ch)) | (1u << 8)), 0, ch),
                      0);
        const std::string file = dir + "/full" + std::to_string(saveEvery) + "_" + std::to_string(readEvery) + ".bin";
        EXPECT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0) << LogText();
        Outcome o;
        uint32_t words = 0;
        const double t0 = QLIB(QuiloSimNow)();
        const long saves = std::lround(kSeconds / saveEvery);
        for (long k = 0; k < saves; ++k) {
            for (double t = readEvery; readEvery > 0 && t < saveEvery; t += readEvery) {
                QLIB(QuiloSimSetClock)(t0 + double(k) * saveEvery + t);
                Stats(0);
            }
            QLIB(QuiloSimSetClock)(t0 + double(k + 1) * saveEvery);
            EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), 0) << LogText();
            o.stats.push_back(Stats(0));
        }
        EXPECT_EQ(QLIB(Quilo16EndRun)(1), 0);
        for (int round = 0; round < 100 && QLIB(Quilo16CheckRunStatus)(0) != 0; ++round)
            EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 1), 0) << LogText();
        EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 1), 0) << LogText();
        o.stats.push_back(Stats(0));
        o.file = ReadAll(file);
        return o;
    };
    const auto lostOf = [](const std::vector<uint32_t>& stats, int16_t ch) {
        return Counter(stats, quilo::acq::kLostHi, quilo::acq::kLostLo, ch);
    };
    const Outcome saves = run(kSaveEvery, 0);
    for (const double readEvery : {0.00137, 0.0093}) {
        const Outcome read = run(kSaveEvery, readEvery);
        for (size_t k = 0; k < saves.stats.size(); ++k)
            for (int16_t ch = 0; ch < 16; ++ch) {
                const auto same = [&](const char* what, uint64_t a, uint64_t b) {
                    EXPECT_EQ(a, b) << what << ", reads every " << readEvery << " s, stretch " << k << ", ch " << ch;
                };
                const auto &r = read.stats[k], &s = saves.stats[k];
                same("input", Counter(r, InputCountsHi, InputCountsLo, ch),
                     Counter(s, InputCountsHi, InputCountsLo, ch));
                same("lost", lostOf(r, ch), lostOf(s, ch));
                same("pile-up", Counter(r, PileupHi, PileupLo, ch), Counter(s, PileupHi, PileupLo, ch));
                same("live time", Counter(r, quilo::resw::LiveTimeHi, quilo::resw::LiveTimeLo, ch),
                     Counter(s, quilo::resw::LiveTimeHi, quilo::resw::LiveTimeLo, ch));
            }
        EXPECT_TRUE(read.stats == saves.stats) << "reads every " << readEvery << " s";
        EXPECT_TRUE(read.file == saves.file) << "reads every " << readEvery << " s";
    }
    uint64_t lostBefore = 0;
    for (size_t k = 0; k + 1 < saves.stats.size(); ++k) {
        uint64_t lost = 0;
        for (int16_t ch = 0; ch < 16; ++ch)
            lost += lostOf(saves.stats[k], ch);
        EXPECT_GT(lost, lostBefore + 10000) << "the FIFO was full in stretch " << k;
        lostBefore = lost;
    }
    // Saved every 10 ms the FIFO never fills: the same events trigger, and the lost triggers of the
    // run above are counted as these inputs (the few whose record found the FIFO full as they
    // finished are both). Live time and output rate agree with the events delivered.
    const Outcome often = run(0.01, 0);
    const auto &full = saves.stats.back(), &never = often.stats.back();
    uint64_t pileUp = 0;
    for (int16_t ch = 0; ch < 16; ++ch) {
        const uint64_t input = Counter(full, InputCountsHi, InputCountsLo, ch);
        const uint64_t all = Counter(never, InputCountsHi, InputCountsLo, ch);
        EXPECT_EQ(lostOf(never, ch), 0u) << "ch " << ch;
        EXPECT_GE(input + lostOf(full, ch), all) << "ch " << ch;
        EXPECT_LE(input + lostOf(full, ch), all + 2 * (saves.stats.size() - 1)) << "ch " << ch;
        const double live = QLIB(Quilo16ComputeLiveTime)(full.data(), 0, ch);
        EXPECT_LT(live, 0.5 * QLIB(Quilo16ComputeLiveTime)(never.data(), 0, ch)) << "ch " << ch;
        EXPECT_NEAR(QLIB(Quilo16ComputeInputCountRate)(full.data(), 0, ch),
                    QLIB(Quilo16ComputeInputCountRate)(never.data(), 0, ch), 5 * std::sqrt(double(input)) / live)
            << "ch " << ch;
        pileUp += Counter(full, PileupHi, PileupLo, ch);
    }
    EXPECT_GT(pileUp, 100u);
    const EventTable t = LoadEvents(dir + "/full" + std::to_string(kSaveEvery) + "_" + std::to_string(0.0) + ".bin", 0);
    EXPECT_NEAR(QLIB(Quilo16ComputeProcessedEvents)(full.data(), 0), double(t.counts[0]), 0.5);
}

TEST_F(AcquisitionTest, NewRunStartsTheFileAnewAndAResumedRunAppends)
{
    BootSystem({kSlot14b100});
    const std::string file = qlib::TempDir() + "/data.bin";
    ASSERT_EQ(WriteFile(file, "left over from an earlier run, much longer than a list-mode header"), true);
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    const uint64_t w1 = PollListRun({file}, 0.3, 0.01)[0];
    EXPECT_EQ(std::filesystem::file_size(file), 16 + 4 * w1);
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_RESUME), 0);
    const uint64_t w2 = PollListRun({file}, 0.3, 0.01)[0];
    EXPECT_EQ(std::filesystem::file_size(file), 16 + 4 * (w1 + w2));
    const EventTable t = LoadEvents(file, 0);
    EXPECT_EQ(t.counts[0], uint32_t(QLIB(Quilo16ComputeProcessedEvents)(Stats(0).data(), 0)));
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    const uint64_t w3 = PollListRun({file}, 0.1, 0.01)[0];
    EXPECT_EQ(std::filesystem::file_size(file), 16 + 4 * w3);
    // Also when the last run's file is still open (no end-of-run save closed it).
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_RESUME), 0);
    Advance(0.05);
    uint32_t words = 0;
    ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), 0);
    ASSERT_GT(words, 0u);
    ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    const uint64_t w4 = PollListRun({file}, 0.1, 0.01)[0];
    EXPECT_EQ(std::filesystem::file_size(file), 16 + 4 * w4);
}

TEST_F(AcquisitionTest, TwoModulesSavingIntoOneFileKeepBothModulesEvents)
{
    BootSystem({kSlot14b100, kSlot14b100b});
    const std::string file = qlib::TempDir() + "/shared.bin";
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(2, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    PollListRun({file, file}, 0.2, 0.01);
    const EventTable t = LoadEvents(file, 1);
    EXPECT_EQ(t.counts[0], uint32_t(QLIB(Quilo16ComputeProcessedEvents)(Stats(0).data(), 0)));
    EXPECT_EQ(t.counts[1], uint32_t(QLIB(Quilo16ComputeProcessedEvents)(Stats(1).data(), 1)));
    for (uint32_t e = 0; e < t.counts[1]; ++e)
        ASSERT_EQ(t.info[68 * size_t(e) + 2], 1u);
}

TEST_F(AcquisitionTest, AppendingToAForeignFileIsRefusedAndTheFileKept)
{
    BootSystem({kSlot14b100});
    const std::string file = qlib::TempDir() + "/foreign.bin";
    const std::string text = "some other program's file, longer than a header";
    ASSERT_TRUE(WriteFile(file, text));
    ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_RESUME), 0);
    Advance(0.01);
    uint32_t words = 99;
    EXPECT_LT(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), 0);
    EXPECT_NE(LogText().find("not a Quilo-16 list-mode data file"), std::string::npos);
    EXPECT_EQ(words, 99u);
    EXPECT_EQ(ReadAll(file), text);
    // The FIFO kept its data: a save to a good file gets it.
    const std::string good = qlib::TempDir() + "/good.bin";
    ASSERT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(good.c_str(), &words, 0, 0), 0);
    EXPECT_GT(words, 0u);
}

// A symbolic link planted under the run's file name: the save refuses to write through it, and
// the file it points to keeps its bytes.
TEST_F(AcquisitionTest, AListModeSaveDoesNotWriteThroughASymbolicLink)
{
    BootSystem({kSlot14b100});
    const std::string victim = qlib::TempDir() + "/someone_elses_file";
    const std::string file = qlib::TempDir() + "/Data0001_mod00.bin";
    ASSERT_TRUE(WriteFile(victim, "not to be touched"));
    std::filesystem::create_symlink(victim, file);
    for (const int16_t mode : {QUILO16_RUN_NEW, QUILO16_RUN_RESUME}) {
        SCOPED_TRACE(mode == QUILO16_RUN_NEW ? "new run" : "resumed run");
        ASSERT_EQ(QLIB(Quilo16StartListModeRun)(1, QUILO16_RUN_LIST_MODE, mode), 0);
        Advance(0.01);
        uint32_t words = 99;
        EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 0), QUILO16_E_FILE);
        EXPECT_NE(LogText().find("is a symbolic link"), std::string::npos) << LogText();
        EXPECT_EQ(words, 99u);
        EXPECT_EQ(ReadAll(victim), "not to be touched");
        EXPECT_TRUE(std::filesystem::is_symlink(file));
        ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
    }
}

// ---- argument and state checks ----------------------------------------------------------------

TEST_F(AcquisitionTest, RunFunctionsRefuseBadArgumentsAndStatesWithALogEntry)
{
    EXPECT_EQ(QLIB(Quilo16StartHistogramRun)(1, 1), QUILO16_E_NOT_INITIALIZED);
    EXPECT_EQ(QLIB(Quilo16EndRun)(1), QUILO16_E_NOT_INITIALIZED);
    const int16_t slots[] = {kSlot14b100, kSlot14b100b};
    ASSERT_EQ(QLIB(Quilo16InitSystem)(2, slots, 0), 0);
    ASSERT_EQ(Boot(0, "RevF14b100m", qlib::DefaultSet()), 0);
    struct Case
    {
        const char* what;
        std::function<int32_t()> call;
        int32_t status;
        const char* log;
    };
    uint32_t words = 0;
    const std::string file = qlib::TempDir() + "/x.bin";
    const Case cases[] = {
        {"module 1 not booted", [] { return QLIB(Quilo16StartHistogramRun)(2, 1); }, QUILO16_E_NOT_BOOTED,
         "module 1 is not booted"},
        {"count 0", [] { return QLIB(Quilo16StartHistogramRun)(0, 1); }, QUILO16_E_ARGUMENT, "out of range 1..2"},
        {"count 3", [] { return QLIB(Quilo16StartListModeRun)(3, 0x100, 1); }, QUILO16_E_ARGUMENT, "out of range 1..2"},
        {"mode 2", [] { return QLIB(Quilo16StartHistogramRun)(1, 2); }, QUILO16_E_ARGUMENT, "mode 2"},
        {"run type 0", [] { return QLIB(Quilo16StartListModeRun)(1, 0, 1); }, QUILO16_E_ARGUMENT, "run type 0 is not"},
        {"run type 0x301", [] { return QLIB(Quilo16StartListModeRun)(1, 0x301, 1); }, QUILO16_E_ARGUMENT,
         "run type 769"},
        {"status module 2", [] { return QLIB(Quilo16CheckRunStatus)(2); }, QUILO16_E_ARGUMENT, "module number 2"},
        {"save NULL name", [&] { return QLIB(Quilo16SaveExternalFIFODataToFile)(nullptr, &words, 0, 0); },
         QUILO16_E_ARGUMENT, "NULL"},
        {"save empty name", [&] { return QLIB(Quilo16SaveExternalFIFODataToFile)("", &words, 0, 0); }, QUILO16_E_FILE,
         "empty"},
        {"save NULL count", [&] { return QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), nullptr, 0, 0); },
         QUILO16_E_ARGUMENT, "nFIFOWords"},
        {"save flag 2", [&] { return QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 0, 2); },
         QUILO16_E_ARGUMENT, "EndOfRunRead 2"},
        {"save unbooted", [&] { return QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, 1, 0); },
         QUILO16_E_NOT_BOOTED, "not booted"},
        {"save into a folder", [&] { return QLIB(Quilo16SaveExternalFIFODataToFile)("/", &words, 0, 0); },
         QUILO16_E_FILE, "cannot open"},
        {"histogram save empty", [] { return QLIB(Quilo16SaveHistogramToFile)("", 0); }, QUILO16_E_FILE, "empty"},
        {"histogram save no folder", [] { return QLIB(Quilo16SaveHistogramToFile)("/no/such/folder/h.mca", 0); },
         QUILO16_E_FILE, ""},
        {"statistics NULL", [] { return QLIB(Quilo16ReadStatisticsFromModule)(nullptr, 0); }, QUILO16_E_ARGUMENT,
         "Statistics is a NULL"},
        {"statistics unbooted",
         [] {
             std::vector<uint32_t> s(448);
             return QLIB(Quilo16ReadStatisticsFromModule)(s.data(), 1);
         },
         QUILO16_E_NOT_BOOTED, ""},
    };
    for (const Case& c : cases) {
        QLIB(QuiloSimJournalClear)();
        EXPECT_EQ(c.call(), c.status) << c.what;
        EXPECT_NE(LogText().find(c.log), std::string::npos) << c.what << "\n" << LogText();
    }
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, 1), 0);
    EXPECT_EQ(QLIB(Quilo16StartListModeRun)(1, 0x100, 1), QUILO16_E_STATE) << "a run is already active";
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 1) << "the refused start left the run alone";
}

TEST_F(AcquisitionTest, OfflineModulesHaveNoRuns)
{
    BootOffline({1});
    EXPECT_EQ(QLIB(Quilo16StartHistogramRun)(1, 1), QUILO16_E_STATE);
    EXPECT_NE(LogText().find("offline"), std::string::npos);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 0);
    EXPECT_EQ(QLIB(Quilo16EndRun)(1), 0);
}

TEST_F(AcquisitionTest, StatisticsAndHistogramReadsCheckTheirArguments)
{
    BootSystem({kSlot14b100});
    std::vector<uint32_t> stats(448, 0), bins(32769, 7);
    EXPECT_LT(QLIB(Quilo16ComputeRealTime)(nullptr, 0), 0);
    EXPECT_LT(QLIB(Quilo16ComputeLiveTime)(stats.data(), 0, 16), 0);
    EXPECT_LT(QLIB(Quilo16ComputeInputCountRate)(stats.data(), 24, 0), 0);
    EXPECT_LT(QLIB(Quilo16ComputeOutputCountRate)(stats.data(), 0, -1), 0);
    EXPECT_LT(QLIB(Quilo16ComputeProcessedEvents)(stats.data(), -1), 0);
    EXPECT_EQ(QLIB(Quilo16ComputeInputCountRate)(stats.data(), 0, 0), 0.0) << "no live time: no rate";
    EXPECT_EQ(QLIB(Quilo16ReadHistogramFromModule)(bins.data(), 0, 0, 0), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16ReadHistogramFromModule)(bins.data(), 32769, 0, 0), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16ReadHistogramFromModule)(bins.data(), 100, 0, 16), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16ReadHistogramFromModule)(nullptr, 100, 0, 0), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16ReadHistogramFromModule)(bins.data(), 100, 1, 0), QUILO16_E_ARGUMENT);
    EXPECT_TRUE(std::all_of(bins.begin(), bins.end(), [](uint32_t b) { return b == 7; })) << "nothing written";
    ASSERT_EQ(QLIB(Quilo16ReadHistogramFromModule)(bins.data(), 100, 0, 0), 0);
    EXPECT_TRUE(std::all_of(bins.begin(), bins.begin() + 100, [](uint32_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(bins.begin() + 100, bins.end(), [](uint32_t b) { return b == 7; }));
}

TEST_F(AcquisitionTest, InjectedFaultsFailTheRunCalls)
{
    BootSystem({kSlot14b100});
    for (const char* f : {"Quilo16StartHistogramRun", "Quilo16EndRun", "Quilo16CheckRunStatus",
                          "Quilo16SaveExternalFIFODataToFile", "Quilo16ReadStatisticsFromModule"}) {
        ASSERT_EQ(QLIB(QuiloSimInjectFault)(f, -1, -1, nullptr, 1, -42), 0);
    }
    uint32_t words = 0;
    std::vector<uint32_t> stats(448);
    EXPECT_EQ(QLIB(Quilo16StartHistogramRun)(1, 1), -42);
    EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), -42);
    EXPECT_EQ(QLIB(Quilo16EndRun)(1), -42);
    EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)("x.bin", &words, 0, 0), -42);
    EXPECT_EQ(QLIB(Quilo16ReadStatisticsFromModule)(stats.data(), 0), -42);
    EXPECT_EQ(QLIB(Quilo16StartHistogramRun)(1, 1), 0) << "one call each";
}

} // namespace
