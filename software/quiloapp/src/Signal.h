// The simulated detector signal of one channel: events, pulses, traces, baselines and the
// energy filter's response. Pure code: every function works on plain structs and an explicit
// random generator, so the diagnostics and the acquisition functions share one model and a
// test with a fixed seed knows exactly what a channel produces.
//
// Model, from the detector to the ADC:
// - Events arrive as a Poisson stream (`Detector::rate` per second). Each event picks a gamma
//   line by relative intensity; with probability `Detector::continuum` it deposits only part of
//   the line's energy, drawn from the Klein-Nishina spectrum of the Compton electron (a
//   continuum from 0 to the Compton edge), otherwise the full line energy (the photo peak).
//   A line of a cascade (GammaLine::cascade) comes with the other gamma of its decay, which
//   deposits energy in the same event with probability `Detector::coincidence` (its own photo
//   peak or Compton continuum, drawn alike): the event holds their sum (true coincidence).
//   The source sits in a lead shield: with probability `Detector::backscatter` the event's
//   photon went into the shield and comes back scattered at 120 to 180 degrees, depositing
//   E / (1 + E / 511 keV x (1 - cos angle)) (a peak from E / (1 + 2 E / 511 keV) up, at 184 keV
//   for 662 keV); with probability `Detector::xrays` it is a K X-ray of the lead instead
//   (K-alpha 72.80 / 74.97 keV, K-beta 84.94 / 87.30 keV, as 0.6 : 1 : 0.35 : 0.1).
//   The detector collects the charge of a deposit in full but for a fraction `Detector::tail`
//   of the events, whose carriers are partly trapped: they lose an exponentially distributed
//   share of mean `Detector::tailLoss` (the peaks' low-energy tail). The event holds the charge
//   collected, in keV.
//   Each of these draws of an event comes from a generator of its own for that event, so that
//   turning one of them on or off leaves the events and every other draw as they were.
// - An event of energy E at time te gives the pulse A * k * (exp(-t/tau) - exp(-t/tr)), t =
//   time - te >= 0, with A = E * `ChannelSignal::adcPerKeV` ADC steps, tr = rise time / 2.2 (the
//   10-90 % rise time of the leading edge) and k = tau / (tau - tr): the decaying step of the
//   collected charge seen through the rise, so that A is the height a filter that removes the
//   decay measures. Pulses add up (pile-up), so the tails of earlier events reach into every
//   later sample.
// - The front end (the module's analog settings, see SignalModule.h) amplifies, turns the pulse
//   around when the channel's polarity setting disagrees with the detector's, adds the baseline
//   that the offset DAC sets and white noise, and rounds to ADC steps, clipping at 0 and
//   2^bits - 1.
//
// Units: times of events in seconds; decay time, rise time, sample intervals and filter times
// in microseconds; amplitudes, baselines and noise in ADC steps of the channel's ADC; energies
// in keV.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <span>
#include <vector>

namespace quilo::signal {

// ---------------------------------------------------------------------------------------------
// Random numbers: the standard 64-bit Mersenne Twister (its sequence is fixed by the standard)
// with our own uniform, normal and exponential draws (the standard distributions may differ
// between libraries), so a seed gives the same numbers with every compiler.
class Rng
{
public:
    explicit Rng(uint64_t seed = 0) : engine_(seed) { }
    uint64_t Next() { return engine_(); }
    double Uniform(); // [0, 1)
    double Normal(); // mean 0, standard deviation 1
    double Exponential(double mean); // mean > 0
private:
    std::mt19937_64 engine_;
};

// Normal numbers in bulk, for the noise of every sample of a trace: xoshiro256++ picks two of
// the 4096 quantiles of the normal distribution at (k + 0.5) / 4096 (a table small enough to
// stay in the processor's nearest cache) and each number is their sum over sqrt(2): values in
// 2^24 fine steps out to 5.2 standard deviations, variance 1. Far cheaper per number than
// Rng::Normal, and as fixed by the seed.
class FastNormals
{
public:
    explicit FastNormals(uint64_t seed);
    // The next four numbers.
    void Next4(float out[4])
    {
        for (int h = 0; h < 2; ++h) {
            const uint64_t bits = NextBits();
            out[2 * h] = FromBits(uint32_t(bits));
            out[2 * h + 1] = FromBits(uint32_t(bits >> 32));
        }
    }
    // The next 64 bits, each half of them one number (FromBits): the low half first.
    uint64_t NextBits()
    {
        const uint64_t sum = s_[0] + s_[3];
        const uint64_t result = ((sum << 23) | (sum >> 41)) + s_[0];
        const uint64_t t = s_[1] << 17;
        s_[2] ^= s_[0];
        s_[3] ^= s_[1];
        s_[1] ^= s_[2];
        s_[0] ^= s_[3];
        s_[2] ^= t;
        s_[3] = (s_[3] << 45) | (s_[3] >> 19);
        return result;
    }
    // The number of 32 bits: the quantiles that its two 16-bit halves pick, added.
    static float FromBits(uint32_t bits) { return table_[bits & 0xFFFu] + table_[(bits >> 16) & 0xFFFu]; }
    static constexpr int kTableSize = 4096;
    // The quantiles, each over sqrt(2).
    static const float* Table() { return table_; }

private:
    uint64_t s_[4];
    static const float* const table_;
};

// A seed for one purpose of one channel: mixes the crate seed with the module, channel, a
// stream number and a count (the how-manieth use), so every channel, purpose and use gets its
// own independent sequence.
uint64_t SeedFor(uint64_t crateSeed, int module, int channel, uint32_t stream, uint64_t count = 0);

// Stream numbers used with SeedFor.
enum Stream : uint32_t {
    kStreamDetector = 1, // the detector's own properties (DefaultDetector)
    kStreamRun = 2, // the event stream of runs
    kStreamTrace = 3, // untriggered ADC trace captures
    kStreamBaselines = 4, // baseline measurements
    kStreamTauFinder = 5, // the decay-time finder's captures
    kStreamOffsets = 6, // the offset adjustment's captures
    kStreamEnergy = 7, // the energy filter's resolution (measured energies of events)
};

// ---------------------------------------------------------------------------------------------
// The detector and the channel's front end.

struct GammaLine
{
    double energyKeV;
    double intensity; // relative; the lines of a detector need not sum to 1
    int cascade = -1; // index of the line the source emits with this one in the same decay
};

// What a detector's events are and how their pulses look: the part of the detector that its
// channel's signal takes over as it is. Detector and ChannelSignal both build on it.
struct DetectorEvents
{
    double rate = 3000.0; // events per second
    std::vector<GammaLine> lines = DefaultLines();
    double continuum = 0.7; // fraction of events in the Compton continuum (1 - peak-to-total)
    // Chance that the other gamma of a cascade deposits energy in the same event too (the
    // detector's total efficiency for it): true-coincidence sums.
    double coincidence = 0.02;
    // The lead shield around the source: the fractions of the events that are photons scattered
    // back from it and that are its K X-rays (0 and 0: no shield).
    double backscatter = 0.03;
    double xrays = 0.015;
    // Charge trapping: the fraction of the events that lose part of their charge, and the mean
    // share lost.
    double tail = 0.02;
    double tailLoss = 0.005;
    double tauUs = 40.0; // decay time of the pulses
    double riseUs = 0.2; // 10-90 % rise time

    static std::vector<GammaLine> DefaultLines();
};

// What the simulated detector on a channel is (nothing of it is a module parameter): its events
// and, at its output before the channel's analog gain, the height, polarity and level of its
// pulses and its preamplifier's noise.
struct Detector : DetectorEvents
{
    double mVPerKeV = 0.25; // pulse height
    bool positive = true; // polarity of the pulses
    double dcOffsetMv = 0.0; // DC level of the output, which the offset DAC has to compensate
    // The preamplifier's own noise, in keV of deposited energy: the series (voltage) noise, white
    // up to the preamplifier's bandwidth, as the rms of its average over 1 us; and the parallel
    // noise of the leakage current, random charge steps that decay with the pulses, as the rms of
    // their sum over 1 us. The series noise dominates short filters, the parallel noise long ones.
    static constexpr double kSeriesNoiseKeV = 0.18, kParallelNoiseKeV = 0.09;
    double seriesNoiseKeV = kSeriesNoiseKeV;
    double parallelNoiseKeV = kParallelNoiseKeV;
};

// A channel's detector as the crate has it at power-up: the defaults, with the decay time and
// the DC level varying from channel to channel (decay time 36 to 44 us, DC level within
// +-10 mV), fixed by the seed.
Detector DefaultDetector(uint64_t crateSeed, int module, int channel);

// The signal of one channel as its ADC digitises it: the input of every rendering function. Its
// detector's events as they are, and what the front end makes of the rest (SignalOf).
struct ChannelSignal : DetectorEvents
{
    double adcPerKeV = 4.096; // pulse height per keV, ADC steps
    double sign = 1.0; // +1: pulses rise in the trace, -1: they fall
    double baseline = 1638.4; // ADC steps, set by the offset DAC; may lie outside the ADC range
                              // (the trace then clips)
    double noise = 2.048; // ADC steps RMS of each sample (front end and ADC, with its steps)
    // The preamplifier's series and parallel noise (Detector) in ADC steps.
    double seriesNoise = Detector::kSeriesNoiseKeV * adcPerKeV;
    double parallelNoise = Detector::kParallelNoiseKeV * adcPerKeV;
    int adcBits = 14;
    double sampleClockMHz = 100.0;

    int AdcMax() const { return (1 << adcBits) - 1; }
    double Range() const { return double(1 << adcBits); }
};

// ---------------------------------------------------------------------------------------------
// Events.

struct Event
{
    double time; // seconds
    double energyKeV; // charge collected from the energy deposited in the detector, keV
    // Index of the gamma line whose full energy the event deposited (charge trapped or not); -1
    // for a Compton electron, a cascade's sum or a photon from the shield.
    int16_t line;
    bool Photopeak() const;
};

// The Poisson stream of a channel's events. Advancing it over an interval gives the events of
// that interval in time order; cutting the same total time into other intervals gives the
// same events (the next event is drawn ahead and kept), so a run's events do not depend on how
// often it is polled. A change of the rate redraws the pending event from the current time.
class EventStream
{
public:
    explicit EventStream(uint64_t seed = 0, double start = 0.0);
    void Advance(const ChannelSignal& signal, double seconds, std::vector<Event>& out);
    // Jumps over an interval whose events nobody needs (cheaper than drawing them).
    void Skip(double seconds);
    double Now() const { return now_; }

private:
    void DrawNext(const ChannelSignal& signal, double from);
    Rng rng_;
    uint64_t seed_; // of the draws of each event apart from its line and deposit
    uint64_t count_ = 0; // events drawn
    double now_;
    bool pending_ = false;
    double pendingRate_ = 0.0;
    Event next_ {};
};

// ---------------------------------------------------------------------------------------------
// Traces.

constexpr int kTraceLength = 8192;

// Pulse height in ADC steps (without sign) of an event on this channel.
double Amplitude(const ChannelSignal& signal, double energyKeV);

// Noise-free signal above the baseline (sign applied) at time t (seconds) from the events.
double PulseSum(const ChannelSignal& signal, std::span<const Event> events, double t);

// The noise in a channel's samples taken dtUs apart, three independent parts (ADC steps):
// - white: the front end's and the ADC's own noise with its steps (ChannelSignal::noise);
// - series: the preamplifier's series noise, white up to the preamplifier's bandwidth (one
//   pole of 10 ns; a trace at a coarser interval than the ADC's, which averages its samples,
//   at least half that interval);
// - parallel: the preamplifier's parallel noise, random charge steps that decay with the pulses.
// The energy filter and the baseline measurements see the same noise (EnergyShaper).
struct SampleNoise
{
    double white = 0; // rms of a sample
    double series = 0; // rms of a sample
    double seriesRho = 0; // correlation of successive samples
    double parallel = 0; // rms of a sample
    double parallelRho = 0; // correlation of successive samples
    double Variance() const { return white * white + series * series + parallel * parallel; }
};
SampleNoise SampleNoiseOf(const ChannelSignal& signal, double dtUs);

// Renders out.size() ADC samples at t0 + i * dtUs of the channel: the pulses of the events
// (sorted by time; events before t0 contribute their tails), baseline, noise (SampleNoise, a
// stretch of it drawn afresh from one number of `noise`) and clipping. True when a sample lies
// at either end of the ADC range.
bool RenderTrace(const ChannelSignal& signal, std::span<const Event> events, double t0, double dtUs, Rng& noise,
                 std::span<uint16_t> out);

// RenderTrace for many traces of one channel at one sample interval: the pulses' shape, the
// baseline, the range and the noise's recursions are worked out once. Traces come out the same
// as RenderTrace's, sample for sample.
class TraceRenderer
{
public:
    TraceRenderer() = default;
    TraceRenderer(const ChannelSignal& signal, double dtUs);
    bool Render(std::span<const Event> events, double t0, Rng& noise, std::span<uint16_t> out) const;
    // The same n samples two to a 32-bit word, the earlier in the low half, and 0 in the high half
    // of the last word when n is odd: (n + 1) / 2 words at out (a list-mode record's trace).
    bool RenderPacked(std::span<const Event> events, double t0, Rng& noise, size_t n, uint32_t* out) const;
    // Four samples at a time in the processor's 256-bit vectors where it has them (the default),
    // else in plain code; the samples are the same either way.
    void UseWideVectors(bool use) { wide_ = use && WideVectorsAvailable(); }
    static bool WideVectorsAvailable();

private:
    template <class Quad> friend struct TraceKernel;
    bool RenderBytes(std::span<const Event> events, double t0, Rng& noise, size_t n, unsigned char* out) const;
    // The pulses: decay and rise constants, the factor k, their factors per sample and their
    // powers 0 to 4; where older events no longer matter; height per keV.
    double tau_ = 1, tr_ = 0, k_ = 1, qd_ = 0, qr_ = 0, horizonUs_ = 0, adcPerKeV_ = 0;
    double qdPow_[5] {}, qrPow_[5] {};
    double secondsPerSample_ = 0, base_ = 0.5, sign_ = 1, top_ = 0;
    // The noise's recursions (see the constructor), their factors' powers 1 to 4, and the
    // spreads of the first sample's state.
    double rho_ = 0, theta_ = 0, sigmaE_ = 0, rhoP_ = 0, stepP_ = 0, startZ_ = 0, startX_ = 0;
    double rhoPow_[4] {}, rhoPPow_[4] {};
    bool wide_ = false;
};

// An untriggered capture at a random moment: draws the events of the window and of the
// stretch before it whose tails still reach into it, and renders them.
void CaptureTrace(const ChannelSignal& signal, double dtUs, Rng& rng, std::span<uint16_t> out);

// Mean and standard deviation (n - 1 in the denominator) of a set of values.
struct Moments
{
    double mean = 0;
    double deviation = 0;
};
Moments MomentsOf(std::span<const double> values);

// The noise of one sample of a trace, ADC steps RMS, from the spread of successive differences
// (robust against pulses).
double NoiseOfTrace(std::span<const uint16_t> trace);

// The baseline level of a captured trace, in ADC steps: the centre of the densest stretch of
// sample values (pulses only ever raise or lower the trace to one side of it), refined by the
// mean of the samples near it. Robust against pulses and their tails.
double EstimateBaseline(std::span<const uint16_t> trace);
// The same with the trace's noise (NoiseOfTrace) already known.
double EstimateBaseline(std::span<const uint16_t> trace, double noise);

// ---------------------------------------------------------------------------------------------
// The energy filter.

// Rise time (sum length) and flat top (gap) of the trapezoidal energy filter, microseconds.
struct EnergyFilter
{
    double riseUs = 4.0;
    double flatUs = 1.0;
};

// Events closer than this pile up in the energy filter: neither gets a valid energy.
double PileUpWindowUs(const EnergyFilter& filter);
// Time the energy filter is busy with one event (its full length): the dead time per event.
double DeadTimeUs(const EnergyFilter& filter);

// The energy filter as the DSP runs it on a channel's samples: two sums of one rise time L
// (integrals over microseconds) with the flat top G between them, and the gap's own sum, each
// weighted for the exponential decay of the channel's TAU setting T: with b = exp(-L / T) the
// earlier sum weighs -b / (T (1 - b)), the gap 1 / T and the later sum 1 / (T (1 - b)). A pulse
// that decays with T gives its height wherever it begins in the gap, and the tails of earlier
// pulses give nothing; pulses that decay otherwise leave an undershoot or overshoot of every
// earlier pulse in the output. A constant level gives level x (L + G) / T, which the DSP takes
// away with its running baseline. Times relative to the start of the gap, heights in ADC steps.
class EnergyShaper
{
public:
    EnergyShaper() = default;
    EnergyShaper(const ChannelSignal& signal, const EnergyFilter& filter, double tauSetUs);
    // Output for a pulse of height 1 that begins startUs after the gap begins (negative: before);
    // within the gap interpolated in a table, to 1e-5 where the rise is still under way at the
    // gap's end and far better elsewhere.
    double Pulse(double startUs) const;
    // Output for the decay parts of earlier pulses that together are 1 where the earlier sum
    // begins.
    double Tail() const { return tail_; }
    // Output for a constant level of 1.
    double Level() const { return level_; }
    // A baseline measurement (MeasureBaselines) on such tails: 0 when TAU matches the pulses.
    double BaselineTail() const { return baselineTail_; }
    // A baseline measurement's answer to a pulse of height 1 that begins startUs after its
    // earlier sum begins (negative: before). A pulse within the measurement raises it by up to
    // about 1 / (1 - exp(-(L + G) / T)) of its height: measured over time, the pulses that do not
    // trigger add their mean level (their rate x height x decay time) to the baseline.
    double Baseline(double startUs) const;
    // Length of one baseline measurement: both sums and the gap.
    double BaselineUs() const { return 2 * rise_ + flat_; }
    // Variance of one baseline measurement from the noise of the samples.
    double BaselineVariance() const { return baselineVar_; }
    // Variance of the output for a pulse of this height: the statistics of the charge carriers,
    // the white noise of the samples (the ADC's, with its steps: less of it the more samples a sum
    // has) and the preamplifier's series noise through the filter's weights, and its parallel
    // noise through the filter's response to a step. A flat top shorter than the pulses' rise
    // loses the same share of every pulse (they all rise alike, Pulse): it lowers the line but
    // does not widen it.
    double Variance(double heightAdc) const { return var0_ + heightAdc * varPerAdc_; }
    double RiseUs() const { return rise_; }
    double FlatUs() const { return flat_; }
    // The decay part of a pulse of height 1 (the rest is the rise, which decays with RiseUs / ln 9).
    double DecayPart() const { return k_; }

private:
    double tau_ = 1, tr_ = 0, k_ = 1; // pulse shape
    double rise_ = 1, flat_ = 0;
    double c0_ = 0, cg_ = 0, c1_ = 0; // weights of the earlier sum, the gap and the later sum
    double decayL_ = 0, riseL_ = 0; // the pulse's two parts after one rise time
    double tail_ = 0, level_ = 0, baselineTail_ = 0, baselineVar_ = 0;
    double q_ = 0; // the baseline measurement's weight of its earlier sum
    double var0_ = 0, varPerAdc_ = 0;
    static constexpr int kGapSteps = 128;
    std::array<double, kGapSteps + 2> gap_ {}; // Pulse() at kGapSteps + 1 points across the gap
    double PulseExact(double startUs) const;
};

// Full width at half maximum of a photo peak at this energy, keV, with TAU at the pulses' decay
// (EnergyShaper::Variance): the series noise falls with the filter's rise time, the parallel
// noise grows with it, so a rise time between resolves best.
double ResolutionFwhmKeV(const ChannelSignal& signal, const EnergyFilter& filter, double energyKeV);
// The energy the filter reports for a lone deposit, spread by that resolution.
double MeasuredEnergyKeV(const ChannelSignal& signal, const EnergyFilter& filter, double energyKeV, Rng& rng);

// ---------------------------------------------------------------------------------------------
// Baselines.

constexpr int kBaselineCount = 3640;

// One set of baseline measurements as the DSP takes them between pulses: each value is the
// baseline the energy filter's two sums of one rise time (separated by the flat top) give after
// removing an exponential tail of decay time `tauSetUs` (the channel's TAU setting), in ADC
// steps. The DSP starts one measurement each millisecond; one with a pulse rising in its window
// is dropped and taken again right after it. The values scatter with the noise and the filter
// length, and more when TAU does not match the pulses. Time stamps are the start of each
// measurement in milliseconds from the start of the acquisition, strictly increasing (about
// k ms for measurement k).
void MeasureBaselines(const ChannelSignal& signal, const EnergyFilter& filter, double tauSetUs, Rng& rng,
                      std::span<double> values, std::span<double> timesMs);

// ---------------------------------------------------------------------------------------------
// The decay-time finder.

// Collects the clean tails between pulses of captured traces and fits one decay time to all
// of them, each tail with its own amplitude (so tails of earlier pulses, which decay alike, do
// no harm) on the baseline of its trace. Falling pulses (a polarity setting that disagrees with the
// detector) are found as well as rising ones; clipped samples are left out.
struct TauFit
{
    enum Outcome { kFound, kFewPulses, kTooFast, kTooSlow };
    double tauUs = -1; // decay time, microseconds; -1 = none
    double baseline = 0; // baseline of the traces, ADC steps
    Outcome outcome = kFewPulses; // why there is none: too few pulses, or a decay too fast or
                                  // too slow for the sample interval of the traces
};

class TauEstimator
{
public:
    // A fit of earlier traces of the same channel (decay time and baseline) helps to find small
    // pulses on the tails of large ones.
    void AddTrace(std::span<const uint16_t> trace, double dtUs, int adcMax, const TauFit& guess = {});
    int Pulses() const { return pulses_; }
    int Tails() const { return int(tails_.size()); }
    double TailTimeUs() const; // total length of the tails collected
    // The decay time (-1 when there are too few pulses) and the baseline it fits with.
    TauFit Fit() const;
    double Estimate() const { return Fit().tauUs; }

private:
    struct Tail
    {
        std::vector<double> y; // samples relative to the trace's reference level
        double dtUs = 0;
        int trace = 0;
        double sy = 0, syy = 0;
    };
    struct TraceInfo
    {
        double reference; // level the samples are taken relative to (in the turned trace)
        bool inverted; // pulses fell: the trace was turned over
        double adcMax;
        double noise; // ADC steps RMS
    };
    struct Projection
    {
        double se = 0, see = 0, sye = 0; // sums of e, e * e and y * e with e = exp(-t / tau)
    };
    static Projection Project(const Tail& tail, double tauUs);
    // Residual sum of squares of the tails in use; traceB receives each trace's baseline
    // (relative to its reference).
    double Cost(double tauUs, const std::vector<char>& use, std::vector<double>* traceB = nullptr) const;
    // The best decay time between exp(lo) and exp(hi); at either end the outcome says which.
    double Search(double lo, double hi, int grid, const std::vector<char>& use, TauFit::Outcome* outcome) const;
    std::vector<Tail> tails_;
    std::vector<TraceInfo> traceInfo_;
    int pulses_ = 0;
};

// The decay time of the pulses in traces that `capture` takes at a sample interval of its
// choice (never below minDtUs), microseconds; -1 when there is none: too few pulses, or a decay
// outside what the intervals resolve, or one shorter than minTauUs (the trigger filter's rise
// time: the module cannot tell such a decay from the pulses' rise).
using CaptureFn = std::function<void(double dtUs, std::span<uint16_t> out)>;
double FindDecayTime(const CaptureFn& capture, double minDtUs, int adcMax, double minTauUs = 0);

// The finder on a channel's signal, capturing with CaptureTrace.
double FindDecayTime(const ChannelSignal& signal, Rng& rng, double minTauUs = 0);

// ---------------------------------------------------------------------------------------------
// The trigger's timing.

// When the trigger filter (the sum of the last riseUs less the sum of riseUs before it, flatUs
// earlier, over riseUs) of a pulse that begins at time 0 fires, and how much that time scatters:
// - leading edge: when the filter's output reaches the threshold. A small pulse reaches it
//   later than a large one (the walk), the more so the higher the threshold and the longer the
//   filter's rise;
// - constant fraction (CFD): when scale x output - output delayUs earlier changes sign, at the
//   same time for pulses of every height (scale 1 - code / 8 of the CFD scale code).
// The noise on the filter's output (the samples' white noise and the preamplifier's series
// noise through the filter's weights) over the output's slope there is the jitter.
class TriggerTiming
{
public:
    TriggerTiming() = default;
    // cfdDelayUs <= 0: leading edge.
    TriggerTiming(const ChannelSignal& signal, double riseUs, double flatUs, double cfdDelayUs, double cfdScale);
    // Time after the pulse begins at which a pulse of this height (ADC steps) above the threshold
    // (in the units the filter's output has) fires, microseconds.
    double DelayUs(double height, double threshold) const;
    // The firing time of one pulse: the delay with its scatter (the jitter), `normal` a standard
    // normal draw.
    double FiringUs(double height, double threshold, double normal) const;
    // The filter's highest output for a pulse of height 1: a pulse triggers when height x Peak()
    // reaches the threshold.
    double Peak() const { return double(output_[size_t(peak_)]); }
    bool Cfd() const { return cfd_; }

private:
    // Linearly interpolated: a fine step of a smooth output (small, as a run reads it for every
    // trigger of every channel).
    static constexpr int kSteps = 128;
    double step_ = 0; // us between table points
    double rise_ = 0; // the filter's rise time
    std::array<float, kSteps + 1> output_ {}; // the filter's output for a pulse of height 1
    int peak_ = 0; // index of its top
    bool cfd_ = false;
    double cfdAt_ = 0, cfdSlope_ = 0; // zero crossing of the CFD for height 1, and the slope there
    double noise_ = 0, cfdNoise_ = 0; // rms of the filter's and of the CFD's output
    double SlopeAt(double tUs) const;
    // The rms of the firing time's scatter for a pulse of this height that fires delayUs after it
    // begins.
    double JitterAt(double height, double delayUs) const;
};

} // namespace quilo::signal
