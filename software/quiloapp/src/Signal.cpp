// The detector signal model: random numbers, detector and front end, events, traces, the
// energy filter and baselines. The decay-time finder is in SignalTau.cpp.
#include "Signal.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <numeric>

namespace quilo::signal {

namespace {

uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

constexpr double kElectronMassKeV = 510.999;
constexpr double kFano = 0.1; // Fano factor of the detector material
constexpr double kPairKeV = 2.96e-3; // energy per charge-carrier pair
constexpr double kFwhmPerSigma = 2.3548200450309493;
constexpr double kTailHistoryTaus = 12.0; // tails older than this are below the ADC's step
constexpr double kUsPerSecond = 1e6;
// Time constant of the preamplifier's bandwidth (about 16 MHz), which limits its series noise.
// The pulses rise more slowly: their rise is the charge collection in the detector.
constexpr double kPreampPoleUs = 0.01;
constexpr double kBaselineIntervalUs = 1000.0; // the DSP starts a baseline measurement each ms

// Rise constant of the leading edge (10-90 % rise time / ln 9).
double RiseConstant(const ChannelSignal& s) { return s.riseUs > 0 ? s.riseUs / std::log(9.0) : 0.0; }
double DecayConstant(const ChannelSignal& s) { return std::max(s.tauUs, 1e-3); }

// The pulse of height 1: k (exp(-t / tau) - exp(-t / tr)). A rise constant equal to the decay
// constant is moved off it by a hair (the shape then is t / tau exp(-t / tau), to 1e-12).
struct Shape
{
    double tau, tr, k;
};
Shape ShapeOf(const ChannelSignal& s)
{
    const double tau = DecayConstant(s);
    double tr = RiseConstant(s);
    if (tr > 0 && std::abs(tau - tr) < 1e-4 * tau)
        tr = tau * (1 - 1e-4);
    return {tau, tr, tr > 0 ? tau / (tau - tr) : 1.0};
}

// Integral over [a, b] (microseconds after the event, 0 <= a <= b) of one pulse of height 1.
double PulseIntegral(const Shape& p, double a, double b)
{
    double v = p.tau * (std::exp(-a / p.tau) - std::exp(-b / p.tau));
    if (p.tr > 0)
        v -= p.tr * (std::exp(-a / p.tr) - std::exp(-b / p.tr));
    return p.k * v;
}

// Integral over [from, to] of one pulse of height 1 that begins at start (times on one scale).
double PulseIntegralFrom(const Shape& p, double start, double from, double to)
{
    return to > start ? PulseIntegral(p, std::max(from - start, 0.0), to - start) : 0.0;
}

// A baseline measurement, (later sum - q x earlier sum) / (L (1 - q)) with sums of L us
// separated by G, answering a step of 1 that begins u us after the earlier sum begins and
// decays with tau (a charge step of the parallel noise).
double BaselineStepResponse(double tau, double L, double G, double q, double u)
{
    auto integral = [tau, u](double a, double b) {
        a = std::max(a, u);
        return b > a ? tau * (std::exp(-(a - u) / tau) - std::exp(-(b - u) / tau)) : 0.0;
    };
    return (integral(L + G, 2 * L + G) - q * integral(0, L)) / (L * (1 - q));
}

// Variance of a baseline measurement from the parallel noise's steps (variance p2 per us):
// those within its sums, and with `before` those before them.
double BaselineParallelVariance(double p2, double tau, double L, double G, double q, bool before)
{
    if (!(p2 > 0))
        return 0;
    constexpr int kSteps = 64; // per stretch: the earlier sum, the gap, the later sum
    double sum = 0;
    for (const auto& [from, length] : {std::pair {0.0, L}, std::pair {L, G}, std::pair {L + G, L}}) {
        const double h = length / kSteps;
        for (int i = 0; i < kSteps; ++i) {
            const double f = BaselineStepResponse(tau, L, G, q, from + (i + 0.5) * h);
            sum += f * f * h;
        }
    }
    if (before) {
        const double f0 = BaselineStepResponse(tau, L, G, q, 0);
        sum += f0 * f0 * tau / 2;
    }
    return p2 * sum;
}

// Compton electron energy for a line, from the Klein-Nishina spectrum by rejection.
template <class Generator> double ComptonEnergy(double lineKeV, Generator& rng)
{
    const double alpha = lineKeV / kElectronMassKeV;
    const double sMax = 2 * alpha / (1 + 2 * alpha);
    auto shape = [alpha](double s) {
        const double r = s / (1 - s);
        return 2 + r * r / (alpha * alpha) + r * (s - 2 / alpha);
    };
    // The spectrum falls from 2 at zero energy and rises to its maximum at the edge.
    const double bound = std::max(2.0, shape(sMax)) * 1.0001;
    for (;;) {
        const double s = sMax * rng.Uniform();
        if (rng.Uniform() * bound <= shape(s))
            return s * lineKeV;
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------

double Rng::Uniform() { return double(Next() >> 11) * 0x1.0p-53; }

namespace {

// Tables of the ziggurat method for the normal distribution (Marsaglia and Tsang, 128 layers).
struct Ziggurat
{
    static constexpr double kR = 3.442619855899; // start of the tail
    uint32_t k[128];
    double w[128], f[128];
    Ziggurat()
    {
        constexpr double m = 2147483648.0, v = 9.91256303526217e-3;
        double d = kR, t = kR;
        const double q = v / std::exp(-0.5 * d * d);
        k[0] = uint32_t(d / q * m);
        k[1] = 0;
        w[0] = q / m;
        w[127] = d / m;
        f[0] = 1.0;
        f[127] = std::exp(-0.5 * d * d);
        for (int i = 126; i >= 1; --i) {
            d = std::sqrt(-2 * std::log(v / d + std::exp(-0.5 * d * d)));
            k[i + 1] = uint32_t(d / t * m);
            t = d;
            f[i] = std::exp(-0.5 * d * d);
            w[i] = d / m;
        }
    }
};

const Ziggurat& ZigguratTables()
{
    static const Ziggurat z;
    return z;
}

} // namespace

double Rng::Normal()
{
    const Ziggurat& z = ZigguratTables();
    for (;;) {
        const uint64_t bits = Next();
        const int32_t h = int32_t(uint32_t(bits >> 32)); // value, from the upper half
        const int i = int(bits & 127); // layer, from independent bits
        const double x = h * z.w[i];
        if (uint32_t(std::abs(int64_t(h))) < z.k[i])
            return x; // inside the layer's rectangle
        if (i == 0) {
            // The tail beyond kR.
            double a, b;
            do {
                a = -std::log1p(-Uniform()) / Ziggurat::kR;
                b = -std::log1p(-Uniform());
            } while (b + b < a * a);
            return h > 0 ? Ziggurat::kR + a : -Ziggurat::kR - a;
        }
        if (z.f[i] + Uniform() * (z.f[i - 1] - z.f[i]) < std::exp(-0.5 * x * x))
            return x;
    }
}

double Rng::Exponential(double mean) { return -mean * std::log1p(-Uniform()); }

uint64_t SeedFor(uint64_t crateSeed, int module, int channel, uint32_t stream, uint64_t count)
{
    uint64_t state = crateSeed;
    uint64_t h = SplitMix(state);
    for (uint64_t part : {uint64_t(uint32_t(module)), uint64_t(uint32_t(channel)), uint64_t(stream), count}) {
        state = h ^ (part * 0xD6E8FEB86659FD93ull);
        h = SplitMix(state);
    }
    return h;
}

// ---------------------------------------------------------------------------------------------

std::vector<GammaLine> DetectorEvents::DefaultLines()
{
    // A 137Cs and 60Co calibration source; the two lines of 60Co come in cascade.
    return {{661.657, 1.0}, {1173.228, 0.5, 2}, {1332.492, 0.5, 1}};
}

Detector DefaultDetector(uint64_t crateSeed, int module, int channel)
{
    Rng rng(SeedFor(crateSeed, module, channel, kStreamDetector));
    Detector d;
    d.tauUs = 36.0 + 8.0 * rng.Uniform();
    d.dcOffsetMv = 10.0 * (2 * rng.Uniform() - 1);
    return d;
}

// ---------------------------------------------------------------------------------------------

bool Event::Photopeak() const { return line >= 0; }

namespace {

// Full energy (the photo peak) or, with the continuum's probability, a Compton electron's.
template <class Generator> double Deposit(const ChannelSignal& signal, double lineKeV, Generator& rng, bool& full)
{
    full = !(rng.Uniform() < signal.continuum);
    return full ? lineKeV : ComptonEnergy(lineKeV, rng);
}

// The line an event picks by the intensities (index), and its deposit.
double DrawLine(const ChannelSignal& signal, Rng& rng, int16_t& line, size_t& k)
{
    double total = 0;
    for (const auto& l : signal.lines)
        total += std::max(l.intensity, 0.0);
    line = -1;
    k = signal.lines.size();
    if (total <= 0)
        return 0.0;
    double pick = rng.Uniform() * total;
    for (k = 0; k + 1 < signal.lines.size(); ++k) {
        pick -= std::max(signal.lines[k].intensity, 0.0);
        if (pick < 0)
            break;
    }
    bool full = false;
    const double e = Deposit(signal, signal.lines[k].energyKeV, rng, full);
    if (full)
        line = int16_t(k);
    return e;
}

// The draws of one event for one purpose: SplitMix64 from the stream's seed, the event's number
// and the purpose, so that each purpose's draws leave every other's as they are.
class EventDraws
{
public:
    enum Purpose : uint64_t { kCascade = 1, kShield = 2, kCollection = 3 };
    EventDraws(uint64_t seed, uint64_t event, Purpose purpose)
        : state_(seed ^ (event * 0xD1B54A32D192ED03ull) ^ (uint64_t(purpose) * 0x8CB92BA72F3D8DD7ull))
    { }
    double Uniform() { return double(SplitMix(state_) >> 11) * 0x1.0p-53; }
    double Exponential(double mean) { return -mean * std::log1p(-Uniform()); }

private:
    uint64_t state_;
};

// Lead's K X-rays (K-alpha2, K-alpha1, K-beta1 with beta3, K-beta2) and their relative intensities.
constexpr GammaLine kLeadKXrays[] = {{72.80, 0.60}, {74.97, 1.0}, {84.94, 0.35}, {87.30, 0.10}};
constexpr double kBackscatterCosMax = -0.5; // the shield scatters back at 120 to 180 degrees

// The photon of a line of energy lineKeV went into the shield: what comes back is the photon
// scattered back (uniform in the cosine of the angle: the Klein-Nishina cross-section is about
// flat over these angles) or a K X-ray of the lead, each absorbed in full. False: the photon
// reached the detector directly.
bool FromTheShield(const ChannelSignal& signal, double lineKeV, EventDraws draws, double& keV)
{
    const double u = draws.Uniform();
    if (!(u < signal.backscatter + signal.xrays))
        return false;
    if (u < signal.backscatter) {
        const double cosAngle = -1 + (1 + kBackscatterCosMax) * draws.Uniform();
        keV = lineKeV / (1 + lineKeV / kElectronMassKeV * (1 - cosAngle));
        return true;
    }
    double pick = draws.Uniform() *
        std::accumulate(std::begin(kLeadKXrays), std::end(kLeadKXrays), 0.0,
                        [](double sum, const GammaLine& l) { return sum + l.intensity; });
    for (const GammaLine& x : kLeadKXrays) {
        keV = x.energyKeV;
        if ((pick -= x.intensity) < 0)
            break;
    }
    return true;
}

// The charge the detector collects of a deposit: all of it, but for the trapped share of the
// events that the tail takes.
double Collected(const ChannelSignal& signal, double keV, EventDraws draws)
{
    if (!(signal.tail > 0) || !(draws.Uniform() < signal.tail))
        return keV;
    return keV * (1 - std::min(draws.Exponential(std::max(signal.tailLoss, 0.0)), 1.0));
}

} // namespace

EventStream::EventStream(uint64_t seed, double start) : rng_(seed), seed_(seed ^ 0x6A09E667F3BCC909ull), now_(start) { }

void EventStream::DrawNext(const ChannelSignal& signal, double from)
{
    next_.time = from + rng_.Exponential(1.0 / signal.rate);
    size_t k = 0;
    next_.energyKeV = DrawLine(signal, rng_, next_.line, k);
    const uint64_t event = count_++;
    if (k < signal.lines.size()) {
        const GammaLine& line = signal.lines[k];
        if (FromTheShield(signal, line.energyKeV, EventDraws(seed_, event, EventDraws::kShield), next_.energyKeV))
            next_.line = -1;
        EventDraws partner(seed_, event, EventDraws::kCascade);
        if (line.cascade >= 0 && size_t(line.cascade) < signal.lines.size() && partner.Uniform() < signal.coincidence) {
            bool full = false;
            next_.energyKeV += Deposit(signal, signal.lines[size_t(line.cascade)].energyKeV, partner, full);
            next_.line = -1; // a sum, in no single line's photo peak
        }
    }
    next_.energyKeV = Collected(signal, next_.energyKeV, EventDraws(seed_, event, EventDraws::kCollection));
    pending_ = true;
    pendingRate_ = signal.rate;
}

void EventStream::Skip(double seconds)
{
    if (seconds <= 0)
        return;
    now_ += seconds;
    pending_ = false; // the stream has no memory: the next event is drawn from the new time
}

void EventStream::Advance(const ChannelSignal& signal, double seconds, std::vector<Event>& out)
{
    const double end = now_ + std::max(seconds, 0.0);
    if (!(signal.rate > 0)) {
        pending_ = false;
        now_ = end;
        return;
    }
    if (!pending_ || pendingRate_ != signal.rate)
        DrawNext(signal, now_);
    while (next_.time < end) {
        out.push_back(next_);
        DrawNext(signal, next_.time);
    }
    now_ = end;
}

// ---------------------------------------------------------------------------------------------

double Amplitude(const ChannelSignal& signal, double energyKeV) { return energyKeV * signal.adcPerKeV; }

double PulseSum(const ChannelSignal& signal, std::span<const Event> events, double t)
{
    const auto [tau, tr, k] = ShapeOf(signal);
    double v = 0;
    for (const auto& e : events) {
        if (e.time > t)
            break;
        const double age = (t - e.time) * kUsPerSecond;
        double p = std::exp(-age / tau);
        if (tr > 0)
            p -= std::exp(-age / tr);
        v += Amplitude(signal, e.energyKeV) * k * p;
    }
    return signal.sign * v;
}

SampleNoise SampleNoiseOf(const ChannelSignal& signal, double dtUs)
{
    SampleNoise n;
    const double dt = std::max(dtUs, 1e-9);
    n.white = std::max(signal.noise, 0.0);
    // The series noise's density (ADC steps squared x us: the variance of its 1 us average)
    // through the preamplifier's bandwidth, one pole: variance density / (2 x time constant).
    const double pole = std::max(kPreampPoleUs, 0.5 * dt);
    n.series = std::max(signal.seriesNoise, 0.0) / std::sqrt(2 * pole);
    n.seriesRho = std::exp(-dt / pole);
    // Steps whose sum over 1 us has the variance parallelNoise^2, each decaying with tau.
    const double tau = DecayConstant(signal);
    n.parallel = std::max(signal.parallelNoise, 0.0) * std::sqrt(tau / 2);
    n.parallelRho = std::exp(-dt / tau);
    return n;
}

FastNormals::FastNormals(uint64_t seed)
{
    for (uint64_t& w : s_)
        w = SplitMix(seed);
}

namespace {

// The standard normal distribution's quantile (inverse distribution function), 0 < p < 1: a
// rational approximation (relative error about 1e-9) refined by one Halley step.
double NormalQuantile(double p)
{
    static constexpr double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                                   1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
    static constexpr double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                                   6.680131188771972e+01, -1.328068155288572e+01};
    static constexpr double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                                   -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
    static constexpr double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                                   3.754408661907416e+00};
    constexpr double kLow = 0.02425;
    double x;
    if (p < kLow || p > 1 - kLow) {
        const double q = std::sqrt(-2 * std::log(p < kLow ? p : 1 - p));
        x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
            ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
        if (p > 1 - kLow)
            x = -x;
    } else {
        const double q = p - 0.5, r = q * q;
        x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
            (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
    }
    const double e = 0.5 * std::erfc(-x / std::sqrt(2.0)) - p;
    const double u = e * std::sqrt(2 * std::numbers::pi) * std::exp(0.5 * x * x);
    return x - u / (1 + 0.5 * x * u);
}

// The first of n samples at t0 + i x secondsPerSample at or after time t (seconds); n if none.
size_t FirstSampleAfter(double t, double t0, double secondsPerSample, size_t n)
{
    const double at = (t - t0) / secondsPerSample;
    if (!(at > 0))
        return 0;
    if (at >= double(n))
        return n;
    size_t i = size_t(std::ceil(at));
    while (i > 0 && t0 + double(i - 1) * secondsPerSample >= t)
        --i;
    while (i < n && t0 + double(i) * secondsPerSample < t)
        ++i;
    return i;
}

std::vector<float> NormalPairTable()
{
    constexpr int kSize = FastNormals::kTableSize;
    std::vector<double> q(kSize);
    for (int k = 0; k < kSize / 2; ++k) { // symmetric: the mean is exactly 0
        q[size_t(k)] = NormalQuantile((k + 0.5) / kSize);
        q[size_t(kSize - 1 - k)] = -q[size_t(k)];
    }
    double squares = 0;
    for (double v : q)
        squares += v * v;
    // Variance 1/2 each, so that a sum of two has variance 1.
    const double scale = 1 / std::sqrt(2 * squares / kSize);
    std::vector<float> t(kSize);
    for (int k = 0; k < kSize; ++k)
        t[size_t(k)] = float(q[size_t(k)] * scale);
    return t;
}

const std::vector<float> kNormalPairTable = NormalPairTable();

} // namespace

const float* const FastNormals::table_ = kNormalPairTable.data();

TraceRenderer::TraceRenderer(const ChannelSignal& signal, double dtUs)
{
    const Shape shape = ShapeOf(signal);
    tau_ = shape.tau;
    tr_ = shape.tr;
    k_ = shape.k;
    qd_ = std::exp(-dtUs / tau_);
    qr_ = tr_ > 0 ? std::exp(-dtUs / tr_) : 0.0;
    horizonUs_ = 3 * kTailHistoryTaus * std::max(tau_, tr_);
    adcPerKeV_ = signal.adcPerKeV;
    top_ = signal.AdcMax();
    secondsPerSample_ = dtUs / kUsPerSecond;
    base_ = signal.baseline + 0.5;
    sign_ = signal.sign;

    // The white and the series noise together are one ARMA(1, 1) process of a single sequence of
    // normal numbers e: z[i] = rho z[i - 1] + s (e[i] + theta e[i - 1]), which has their variance
    // and correlations (z[i] - rho z[i - 1] is a moving average of one step). The parallel noise
    // is a second, slow AR(1) process.
    const SampleNoise sn = SampleNoiseOf(signal, dtUs);
    const double rho = sn.seriesRho, w2 = sn.white * sn.white, y2 = sn.series * sn.series;
    const double varU = y2 * (1 - rho * rho) + w2 * (1 + rho * rho), covU = -rho * w2;
    const double c = varU > 0 ? covU / varU : 0.0;
    rho_ = rho;
    theta_ = std::abs(c) > 1e-15 ? (1 - std::sqrt(1 - 4 * c * c)) / (2 * c) : 0.0;
    sigmaE_ = std::sqrt(varU / (1 + theta_ * theta_));
    rhoP_ = sn.parallelRho;
    stepP_ = sn.parallel * std::sqrt(1 - rhoP_ * rhoP_);
    // A stationary start: (z, e) of the sample before the first with their joint distribution.
    startZ_ = std::sqrt(std::max(w2 + y2 - sigmaE_ * sigmaE_, 0.0));
    startX_ = sn.parallel;
    for (int m = 0; m < 4; ++m) {
        rhoPow_[m] = std::pow(rho_, m + 1);
        rhoPPow_[m] = std::pow(rhoP_, m + 1);
    }
    for (int m = 0; m <= 4; ++m) {
        qdPow_[m] = std::pow(qd_, m);
        qrPow_[m] = std::pow(qr_, m);
    }
    wide_ = WideVectorsAvailable();
}

namespace {

// Four doubles side by side: the samples of one step of TraceKernel. The same arithmetic in
// each lane as one double after the other, so every kind gives the same samples.
struct PlainQuad
{
    double v[4];
    static PlainQuad Load(const double* p) { return {{p[0], p[1], p[2], p[3]}}; }
    static PlainQuad Set(double a, double b, double c, double d) { return {{a, b, c, d}}; }
    static PlainQuad Splat(double a) { return {{a, a, a, a}}; }
    template <class Op> static PlainQuad Each(const PlainQuad& a, const PlainQuad& b, Op op)
    {
        return {{op(a.v[0], b.v[0]), op(a.v[1], b.v[1]), op(a.v[2], b.v[2]), op(a.v[3], b.v[3])}};
    }
    friend PlainQuad operator+(const PlainQuad& a, const PlainQuad& b)
    {
        return Each(a, b, [](double x, double y) { return x + y; });
    }
    friend PlainQuad operator-(const PlainQuad& a, const PlainQuad& b)
    {
        return Each(a, b, [](double x, double y) { return x - y; });
    }
    friend PlainQuad operator*(const PlainQuad& a, const PlainQuad& b)
    {
        return Each(a, b, [](double x, double y) { return x * y; });
    }
    static PlainQuad Min(const PlainQuad& a, const PlainQuad& b)
    {
        return Each(a, b, [](double x, double y) { return x < y ? x : y; });
    }
    static PlainQuad Max(const PlainQuad& a, const PlainQuad& b)
    {
        return Each(a, b, [](double x, double y) { return x > y ? x : y; });
    }
    double Last() const { return v[3]; }
    double Lowest() const { return std::min({v[0], v[1], v[2], v[3]}); }
    double Highest() const { return std::max({v[0], v[1], v[2], v[3]}); }
    // Each lane (within 0 and 2^31) cut to an integer, its low 16 bits to out[0..7].
    void StoreSamples(unsigned char* out) const
    {
        for (int m = 0; m < 4; ++m) {
            const uint16_t r = uint16_t(int(v[m]));
            std::memcpy(out + 2 * m, &r, 2);
        }
    }
};

#if defined(__x86_64__)
#define QUILO_WIDE __attribute__((target("avx")))
struct WideQuad
{
    __m256d v;
    QUILO_WIDE static WideQuad Load(const double* p) { return {_mm256_loadu_pd(p)}; }
    QUILO_WIDE static WideQuad Set(double a, double b, double c, double d) { return {_mm256_setr_pd(a, b, c, d)}; }
    QUILO_WIDE static WideQuad Splat(double a) { return {_mm256_set1_pd(a)}; }
    QUILO_WIDE friend WideQuad operator+(WideQuad a, WideQuad b) { return {_mm256_add_pd(a.v, b.v)}; }
    QUILO_WIDE friend WideQuad operator-(WideQuad a, WideQuad b) { return {_mm256_sub_pd(a.v, b.v)}; }
    QUILO_WIDE friend WideQuad operator*(WideQuad a, WideQuad b) { return {_mm256_mul_pd(a.v, b.v)}; }
    // As PlainQuad's: the first operand where it is lower (higher), else the second.
    QUILO_WIDE static WideQuad Min(WideQuad a, WideQuad b) { return {_mm256_min_pd(a.v, b.v)}; }
    QUILO_WIDE static WideQuad Max(WideQuad a, WideQuad b) { return {_mm256_max_pd(a.v, b.v)}; }
    QUILO_WIDE double Last() const
    {
        return _mm_cvtsd_f64(_mm_unpackhi_pd(_mm256_extractf128_pd(v, 1), _mm256_extractf128_pd(v, 1)));
    }
    QUILO_WIDE double Lowest() const
    {
        const __m128d m = _mm_min_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
        return _mm_cvtsd_f64(_mm_min_sd(m, _mm_unpackhi_pd(m, m)));
    }
    QUILO_WIDE double Highest() const
    {
        const __m128d m = _mm_max_pd(_mm256_castpd256_pd128(v), _mm256_extractf128_pd(v, 1));
        return _mm_cvtsd_f64(_mm_max_sd(m, _mm_unpackhi_pd(m, m)));
    }
    QUILO_WIDE void StoreSamples(unsigned char* out) const
    {
        // Cut to integers; their low 16 bits, sign-extended, packed without saturating.
        const __m128i r = _mm256_cvttpd_epi32(v);
        const __m128i low = _mm_srai_epi32(_mm_slli_epi32(r, 16), 16);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out), _mm_packs_epi32(low, low));
    }
};
#endif

} // namespace

// The samples of a trace, four a step: the recursions carry from one step to the next through
// their fourth powers, so that the four samples of a step are computed side by side. A step
// begins at the first sample, at each pulse and every 128 samples; the samples of a stretch that
// the steps leave over are computed one after the other.
template <class Quad> struct TraceKernel
{
    __attribute__((always_inline)) static bool Run(const TraceRenderer& r, std::span<const Event> events, double t0,
                                                   Rng& noise, size_t n, unsigned char* out)
    {
        const double tau = r.tau_, tr = r.tr_, k = r.k_, qd = r.qd_, qr = r.qr_, top = r.top_;
        const double rho = r.rho_, theta = r.theta_, sigmaE = r.sigmaE_, rhoP = r.rhoP_, stepP = r.stepP_;
        const double secondsPerSample = r.secondsPerSample_;
        FastNormals normals(noise.Next());
        // The state of the sample before the first: two numbers for the series noise, one for
        // the parallel noise (the fourth of the two words is not used).
        const uint64_t first = normals.NextBits(), second = normals.NextBits();
        double ePrev = sigmaE * FastNormals::FromBits(uint32_t(first));
        double z = ePrev + r.startZ_ * FastNormals::FromBits(uint32_t(first >> 32));
        double x = r.startX_ * FastNormals::FromBits(uint32_t(second));

        double decay = 0, rise = 0; // the two exponential components of all pulses so far
        size_t next = 0;
        while (next < events.size() && (t0 - events[next].time) * kUsPerSecond > r.horizonUs_)
            ++next;
        size_t nextAt = next < events.size() ? FirstSampleAfter(events[next].time, t0, secondsPerSample, n) : n;
        const Quad rhoPow = Quad::Load(r.rhoPow_), rhoPPow = Quad::Load(r.rhoPPow_);
        const Quad qdPow = Quad::Load(r.qdPow_), qrPow = Quad::Load(r.qrPow_);
        const Quad zero = Quad::Splat(0.0), topQ = Quad::Splat(top), base = Quad::Splat(r.base_);
        const Quad sign = Quad::Splat(r.sign_);
        Quad lowest = topQ, highest = zero;
        double lo = top, hi = 0;
        constexpr size_t kBlock = 128;
        for (size_t i = 0; i < n;) {
            for (; nextAt <= i; ++next) { // the pulses that begin by this sample
                nextAt =
                    next + 1 < events.size() ? FirstSampleAfter(events[next + 1].time, t0, secondsPerSample, n) : n;
                const double age = (t0 + double(i) * secondsPerSample - events[next].time) * kUsPerSecond;
                const double a = events[next].energyKeV * r.adcPerKeV_ * k;
                decay += a * std::exp(-age / tau);
                if (tr > 0)
                    rise += a * std::exp(-age / tr);
            }
            const size_t stop = std::min({n, nextAt, (i / kBlock + 1) * kBlock});
            for (; i + 4 <= stop; i += 4) {
                // Each sample's two numbers: the series noise's and the parallel noise's. The
                // step's own part of each recursion, one sample after the other.
                double zw[4], xw[4];
                double zc = 0, xc = 0;
#pragma GCC unroll 4
                for (int m = 0; m < 4; ++m) {
                    const uint64_t bits = normals.NextBits();
                    const double e = sigmaE * FastNormals::FromBits(uint32_t(bits));
                    zc = rho * zc + e + theta * ePrev;
                    ePrev = e;
                    xc = rhoP * xc + stepP * FastNormals::FromBits(uint32_t(bits >> 32));
                    zw[m] = zc;
                    xw[m] = xc;
                }
                const Quad zs = rhoPow * Quad::Splat(z) + Quad::Set(zw[0], zw[1], zw[2], zw[3]);
                const Quad xs = rhoPPow * Quad::Splat(x) + Quad::Set(xw[0], xw[1], xw[2], xw[3]);
                z = zs.Last();
                x = xs.Last();
                // Rounded to the nearest step: v + 0.5 held within the range, then cut to an integer.
                const Quad v = Quad::Min(
                    Quad::Max(base + sign * (Quad::Splat(decay) * qdPow - Quad::Splat(rise) * qrPow) + zs + xs, zero),
                    topQ);
                v.StoreSamples(out + 2 * i);
                lowest = Quad::Min(lowest, v);
                highest = Quad::Max(highest, v);
                decay *= r.qdPow_[4];
                rise *= r.qrPow_[4];
            }
            for (; i < stop; ++i) {
                const uint64_t bits = normals.NextBits();
                const double e = sigmaE * FastNormals::FromBits(uint32_t(bits));
                z = rho * z + e + theta * ePrev;
                ePrev = e;
                x = rhoP * x + stepP * FastNormals::FromBits(uint32_t(bits >> 32));
                const double v = std::clamp(r.base_ + r.sign_ * (decay - rise) + z + x, 0.0, top);
                const uint16_t sample = uint16_t(int(v));
                std::memcpy(out + 2 * i, &sample, 2);
                lo = std::min(lo, v);
                hi = std::max(hi, v);
                decay *= qd;
                rise *= qr;
            }
        }
        // A sample cut to 0 lay below 1; one at the top was the top.
        lo = std::min(lo, lowest.Lowest());
        hi = std::max(hi, highest.Highest());
        return n > 0 && (lo < 1 || hi >= top);
    }
};

namespace {

bool RenderPlain(const TraceRenderer& r, std::span<const Event> events, double t0, Rng& noise, size_t n,
                 unsigned char* out)
{
    return TraceKernel<PlainQuad>::Run(r, events, t0, noise, n, out);
}

#if defined(__x86_64__)
QUILO_WIDE bool RenderWide(const TraceRenderer& r, std::span<const Event> events, double t0, Rng& noise, size_t n,
                           unsigned char* out)
{
    return TraceKernel<WideQuad>::Run(r, events, t0, noise, n, out);
}
#endif

} // namespace

bool TraceRenderer::WideVectorsAvailable()
{
#if defined(__x86_64__)
    static const bool has = __builtin_cpu_supports("avx");
    return has;
#else
    return false;
#endif
}

bool TraceRenderer::RenderBytes(std::span<const Event> events, double t0, Rng& noise, size_t n,
                                unsigned char* out) const
{
#if defined(__x86_64__)
    if (wide_)
        return RenderWide(*this, events, t0, noise, n, out);
#endif
    return RenderPlain(*this, events, t0, noise, n, out);
}

bool TraceRenderer::Render(std::span<const Event> events, double t0, Rng& noise, std::span<uint16_t> out) const
{
    return RenderBytes(events, t0, noise, out.size(), reinterpret_cast<unsigned char*>(out.data()));
}

bool TraceRenderer::RenderPacked(std::span<const Event> events, double t0, Rng& noise, size_t n, uint32_t* out) const
{
    static_assert(std::endian::native == std::endian::little, "two samples of a word lie in it as in an array");
    if (n % 2)
        out[n / 2] = 0; // the high half of the last word
    return RenderBytes(events, t0, noise, n, reinterpret_cast<unsigned char*>(out));
}

bool RenderTrace(const ChannelSignal& signal, std::span<const Event> events, double t0, double dtUs, Rng& noise,
                 std::span<uint16_t> out)
{
    return TraceRenderer(signal, dtUs).Render(events, t0, noise, out);
}

void CaptureTrace(const ChannelSignal& signal, double dtUs, Rng& rng, std::span<uint16_t> out)
{
    const double historyUs = kTailHistoryTaus * DecayConstant(signal) + 5 * signal.riseUs;
    const double windowUs = double(out.size()) * dtUs;
    EventStream stream(rng.Next(), -historyUs / kUsPerSecond);
    std::vector<Event> events;
    stream.Advance(signal, (historyUs + windowUs) / kUsPerSecond, events);
    RenderTrace(signal, events, 0.0, dtUs, rng, out);
}

Moments MomentsOf(std::span<const double> values)
{
    Moments m;
    if (values.empty())
        return m;
    for (double v : values)
        m.mean += v;
    m.mean /= double(values.size());
    if (values.size() < 2)
        return m;
    double squares = 0;
    for (double v : values)
        squares += (v - m.mean) * (v - m.mean);
    m.deviation = std::sqrt(squares / double(values.size() - 1));
    return m;
}

namespace {

// The value at position v.size() / 2 of the sorted integers v (as Median gives it). The values
// of a trace's differences lie mostly near 0: those are counted in a window, and only a middle
// value outside it is found by selection.
int32_t MedianOfIntegers(std::vector<int32_t>& v)
{
    constexpr int32_t kHalf = 512;
    std::array<uint32_t, 2 * kHalf> counts {};
    size_t below = 0;
    for (const int32_t x : v) {
        if (x < -kHalf)
            ++below;
        else if (x < kHalf)
            ++counts[size_t(x + kHalf)];
    }
    const size_t rank = v.size() / 2;
    if (rank >= below) {
        size_t seen = below;
        for (size_t k = 0; k < counts.size(); ++k) {
            seen += counts[k];
            if (seen > rank)
                return int32_t(k) - kHalf;
        }
    }
    const auto mid = v.begin() + long(rank);
    std::nth_element(v.begin(), mid, v.end());
    return *mid;
}

} // namespace

double NoiseOfTrace(std::span<const uint16_t> trace)
{
    if (trace.size() < 3)
        return 0;
    std::vector<int32_t> d(trace.size() - 1);
    for (size_t i = 0; i + 1 < trace.size(); ++i)
        d[i] = int32_t(trace[i + 1]) - int32_t(trace[i]);
    const int32_t med = MedianOfIntegers(d);
    for (auto& x : d)
        x = std::abs(x - med);
    // Median absolute deviation of the differences, scaled to the noise of one sample.
    return 1.4826 * double(MedianOfIntegers(d)) / std::sqrt(2.0);
}

double EstimateBaseline(std::span<const uint16_t> trace) { return EstimateBaseline(trace, NoiseOfTrace(trace)); }

double EstimateBaseline(std::span<const uint16_t> trace, double noise)
{
    if (trace.empty())
        return 0;
    // The samples counted by value: counts[k] of them have the value lo + k.
    const auto [lowest, highest] = std::minmax_element(trace.begin(), trace.end());
    const uint32_t lo = *lowest;
    std::vector<uint32_t> counts(size_t(*highest - lo) + 1, 0u);
    for (const uint16_t x : trace)
        ++counts[x - lo];
    const double sigma = std::max(noise, 0.5);
    // Densest stretch of width 4 sigma: the lowest sample value with the most samples from it to
    // 4 sigma above it.
    const size_t width = size_t(4 * sigma);
    size_t best = 0, bestCount = 0, below = 0, bestBelow = 0, inWindow = 0, windowEnd = 0;
    for (size_t k = 0; k < counts.size(); ++k) {
        while (windowEnd < counts.size() && windowEnd <= k + width)
            inWindow += counts[windowEnd++];
        if (counts[k] > 0 && inWindow > bestCount) {
            bestCount = inWindow;
            best = k;
            bestBelow = below;
        }
        inWindow -= counts[k];
        below += counts[k];
    }
    // Its middle sample, and the mean of the samples within 2 sigma of that.
    size_t centre = best;
    for (size_t rank = bestBelow + counts[best]; rank <= bestBelow + bestCount / 2;)
        rank += counts[++centre];
    const size_t reach = size_t(2 * sigma);
    double sum = 0;
    size_t n = 0;
    for (size_t k = centre > reach ? centre - reach : 0; k <= std::min(centre + reach, counts.size() - 1); ++k) {
        sum += double(counts[k]) * double(lo + k);
        n += counts[k];
    }
    return sum / double(n);
}

// ---------------------------------------------------------------------------------------------

double PileUpWindowUs(const EnergyFilter& filter) { return filter.riseUs + filter.flatUs; }

double DeadTimeUs(const EnergyFilter& filter) { return 2 * filter.riseUs + filter.flatUs; }

EnergyShaper::EnergyShaper(const ChannelSignal& signal, const EnergyFilter& filter, double tauSetUs)
{
    const Shape shape = ShapeOf(signal);
    tau_ = shape.tau;
    tr_ = shape.tr;
    k_ = shape.k;
    const double dt = 1.0 / signal.sampleClockMHz;
    const double L = std::max(filter.riseUs, dt), G = std::max(filter.flatUs, 0.0);
    rise_ = L;
    flat_ = G;
    const bool corrected = tauSetUs > 0 && std::isfinite(tauSetUs);
    if (corrected) {
        const double oneMinusB = -std::expm1(-L / tauSetUs);
        c0_ = -(1 - oneMinusB) / (tauSetUs * oneMinusB);
        cg_ = 1 / tauSetUs;
        c1_ = 1 / (tauSetUs * oneMinusB);
    } else { // no decay to remove: the plain trapezoid
        c0_ = -1 / L;
        cg_ = 0;
        c1_ = 1 / L;
    }
    decayL_ = std::exp(-L / tau_);
    riseL_ = tr_ > 0 ? std::exp(-L / tr_) : 0.0;
    // A decay part of 1 at the start of the earlier sum, through the three sums.
    const double atGap = decayL_, atLater = decayL_ * std::exp(-G / tau_);
    tail_ = tau_ * (c0_ * (1 - atGap) + cg_ * (atGap - atLater) + c1_ * atLater * (1 - decayL_));
    level_ = (c0_ + c1_) * L + cg_ * G;
    // The baseline measurement: (later sum - q x earlier sum) / (L (1 - q)), q = exp(-(L + G) / T).
    const double q = corrected ? std::exp(-(L + G) / tauSetUs) : 0.0;
    q_ = q;
    baselineTail_ = tau_ * (1 - decayL_) * (atLater - q) / (L * (1 - q));
    // White noise as the variance of its integral over 1 us: the samples' own, and the series noise.
    const double white = signal.noise * signal.noise * dt + signal.seriesNoise * signal.seriesNoise;
    baselineVar_ = white * (1 + q * q) / (L * (1 - q) * (1 - q)) +
        BaselineParallelVariance(signal.parallelNoise * signal.parallelNoise, tau_, L, G, q, true);
    var0_ = white * ((c0_ * c0_ + c1_ * c1_) * L + cg_ * cg_ * G);
    // Steps of the parallel noise: the filter's response to each, squared, over all start times
    // (before the earlier sum only the decay part is left, Tail() of it at the sum's start).
    if (signal.parallelNoise > 0) {
        constexpr int kSteps = 256;
        const double from = -L, to = G + L, h = (to - from) / kSteps;
        double sum = 0;
        for (int i = 0; i < kSteps; ++i) {
            const double p = PulseExact(from + (i + 0.5) * h);
            sum += p * p;
        }
        const double older = tail_ * tail_ * tau_ / 2;
        var0_ += signal.parallelNoise * signal.parallelNoise * (sum * h + older);
    }
    varPerAdc_ = signal.adcPerKeV > 0 ? kFano * kPairKeV * signal.adcPerKeV : 0.0;
    for (int i = 0; i <= kGapSteps; ++i)
        gap_[i] = PulseExact(G * i / kGapSteps);
    gap_[kGapSteps + 1] = gap_[kGapSteps];
}

double EnergyShaper::Pulse(double startUs) const
{
    if (startUs >= 0 && startUs < flat_) {
        const double x = startUs / flat_ * kGapSteps;
        const int i = int(x);
        return gap_[i] + (x - i) * (gap_[i + 1] - gap_[i]);
    }
    return PulseExact(startUs);
}

double EnergyShaper::PulseExact(double startUs) const
{
    const double L = rise_, G = flat_;
    if (startUs >= 0 && startUs <= G) { // in the gap: the usual case, with two exponentials
        const double v = G - startUs;
        const double dv = std::exp(-v / tau_), rv = tr_ > 0 ? std::exp(-v / tr_) : 0.0;
        const double gap = tau_ * (1 - dv) - tr_ * (1 - rv);
        const double later = tau_ * dv * (1 - decayL_) - tr_ * rv * (1 - riseL_);
        return k_ * (cg_ * gap + c1_ * later);
    }
    const Shape shape {tau_, tr_, k_};
    auto sum = [&](double from, double to) { return PulseIntegralFrom(shape, startUs, from, to); };
    return c0_ * sum(-L, 0) + cg_ * sum(0, G) + c1_ * sum(G, G + L);
}

double EnergyShaper::Baseline(double startUs) const
{
    const double L = rise_, G = flat_;
    const Shape shape {tau_, tr_, k_};
    auto sum = [&](double from, double to) { return PulseIntegralFrom(shape, startUs, from, to); };
    return (sum(L + G, 2 * L + G) - q_ * sum(0, L)) / (L * (1 - q_));
}

double ResolutionFwhmKeV(const ChannelSignal& signal, const EnergyFilter& filter, double energyKeV)
{
    const double e = std::max(energyKeV, 0.0);
    if (!(signal.adcPerKeV > 0)) { // no pulses to measure: the charge statistics alone
        ChannelSignal unit = signal;
        unit.adcPerKeV = 1;
        unit.noise = 0;
        return ResolutionFwhmKeV(unit, filter, e);
    }
    const EnergyShaper shaper(signal, filter, signal.tauUs);
    return kFwhmPerSigma * std::sqrt(shaper.Variance(Amplitude(signal, e))) / signal.adcPerKeV;
}

double MeasuredEnergyKeV(const ChannelSignal& signal, const EnergyFilter& filter, double energyKeV, Rng& rng)
{
    return energyKeV + ResolutionFwhmKeV(signal, filter, energyKeV) / kFwhmPerSigma * rng.Normal();
}

// ---------------------------------------------------------------------------------------------

void MeasureBaselines(const ChannelSignal& signal, const EnergyFilter& filter, double tauSetUs, Rng& rng,
                      std::span<double> values, std::span<double> timesMs)
{
    const size_t count = std::min(values.size(), timesMs.size());
    const double fs = signal.sampleClockMHz;
    const double rise = std::max(filter.riseUs, 1.0 / fs), flat = std::max(filter.flatUs, 0.0);
    const double samples = std::max(1.0, std::round(rise * fs));
    const double slotUs = 2 * rise + flat;
    const Shape shape = ShapeOf(signal);
    // Plain copies, not a structured binding: the lambdas below capture them.
    const double tau = shape.tau, tr = shape.tr, k = shape.k;
    const double historyUs = kTailHistoryTaus * tau;
    const double edgeUs = 2 * signal.riseUs; // a pulse rising this long before spoils the window
    // Tail removal with the channel's decay-time setting: exact for pulses that decay with it.
    const double q = tauSetUs > 0 ? std::exp(-(rise + flat) / tauSetUs) : 0.0;
    const double top = signal.AdcMax();
    // Noise of each sum: the samples' white noise and the preamplifier's series noise (density
    // seriesNoise^2 per us); the parallel noise's steps before the sums as a slow process that
    // decays like the pulses' tails, those within them through the measurement's response.
    const double sumNoise =
        std::sqrt(samples * (signal.noise * signal.noise + signal.seriesNoise * signal.seriesNoise * fs));
    const double p2 = signal.parallelNoise * signal.parallelNoise;
    const double parallelState = std::sqrt(p2 * tau / 2); // its rms
    const double parallelWithin = std::sqrt(BaselineParallelVariance(p2, tau, samples / fs, flat, q, false));
    double parallel = parallelState * rng.Normal(), parallelUs = 0;
    // Window sums of one pulse of height 1 that started before the window, relative to its
    // decay and rise components at the window's start.
    const double w1Decay = tau * -std::expm1(-rise / tau);
    const double w1Rise = tr > 0 ? tr * -std::expm1(-rise / tr) : 0.0;
    const double w2Decay = w1Decay * std::exp(-(rise + flat) / tau);
    const double w2Rise = tr > 0 ? w1Rise * std::exp(-(rise + flat) / tr) : 0.0;

    // The tails of all earlier pulses as two exponential components at time stateUs. Only the
    // stretch before each window that its tails reach matters; the stream jumps over the rest.
    EventStream stream(rng.Next(), -historyUs / kUsPerSecond);
    std::vector<Event> events; // drawn, not yet folded into the components
    double decay = 0, rise0 = 0, stateUs = -historyUs, lastEventUs = -1e300;
    auto advanceTo = [&](double tUs) {
        decay *= std::exp(-(tUs - stateUs) / tau);
        rise0 = tr > 0 ? rise0 * std::exp(-(tUs - stateUs) / tr) : 0.0;
        stateUs = tUs;
    };
    size_t next = 0;
    auto foldUntil = [&](double tUs) { // folds in the events before tUs and moves the state there
        for (; next < events.size() && events[next].time * kUsPerSecond <= tUs; ++next) {
            const double te = events[next].time * kUsPerSecond;
            advanceTo(te);
            const double a = Amplitude(signal, events[next].energyKeV) * k;
            decay += a;
            rise0 += a;
            lastEventUs = te;
        }
        advanceTo(tUs);
    };
    auto draw = [&](double untilUs) {
        const double now = stream.Now() * kUsPerSecond;
        if (untilUs > now)
            stream.Advance(signal, (untilUs - now) / kUsPerSecond, events);
    };

    constexpr int kMaxRetries = 20; // at absurd rates every window holds a pulse: take it then
    double tUs = 0;
    int retries = 0;
    for (size_t k = 0; k < count;) {
        const double endUs = tUs + slotUs;
        if (tUs - historyUs > stateUs) {
            // Nothing older than the history reaches this window: start afresh there.
            events.clear();
            next = 0;
            decay = rise0 = 0;
            stateUs = tUs - historyUs;
            stream.Skip(stateUs / kUsPerSecond - stream.Now());
        }
        draw(endUs);
        foldUntil(tUs);
        if (next > 4096) { // keep only what is still to be folded in
            events.erase(events.begin(), events.begin() + long(next));
            next = 0;
        }
        const bool pulseInWindow =
            lastEventUs > tUs - edgeUs || (next < events.size() && events[next].time * kUsPerSecond < endUs);
        if (pulseInWindow && retries < kMaxRetries) {
            ++retries;
            tUs = endUs; // try again right after the spoiled window
            continue;
        }
        const double kept = std::exp(-(tUs - parallelUs) / tau);
        parallel =
            parallel * kept + parallelState * std::sqrt(-std::expm1(-2 * (tUs - parallelUs) / tau)) * rng.Normal();
        parallelUs = tUs;
        double s1 = fs * ((decay + parallel) * w1Decay - rise0 * w1Rise);
        double s2 = fs * ((decay + parallel) * w2Decay - rise0 * w2Rise);
        for (size_t e = next; e < events.size() && events[e].time * kUsPerSecond < endUs; ++e) {
            const double te = events[e].time * kUsPerSecond;
            const double a = Amplitude(signal, events[e].energyKeV) * fs;
            s1 += a * PulseIntegral(shape, std::max(tUs - te, 0.0), std::max(tUs + rise - te, 0.0));
            s2 += a * PulseIntegral(shape, std::max(tUs + rise + flat - te, 0.0), std::max(endUs - te, 0.0));
        }
        s1 = samples * signal.baseline + signal.sign * s1 + sumNoise * rng.Normal();
        s2 = samples * signal.baseline + signal.sign * s2 + sumNoise * rng.Normal();
        values[k] = std::clamp((s2 - q * s1) / (samples * (1 - q)) + parallelWithin * rng.Normal(), 0.0, top);
        timesMs[k] = tUs / 1000.0;
        ++k;
        retries = 0;
        tUs = std::max(endUs, kBaselineIntervalUs * double(k));
    }
}

// ---------------------------------------------------------------------------------------------

TriggerTiming::TriggerTiming(const ChannelSignal& signal, double riseUs, double flatUs, double cfdDelayUs,
                             double cfdScale)
{
    const Shape shape = ShapeOf(signal);
    const double R = std::max(riseUs, 1e-3), F = std::max(flatUs, 0.0);
    const double delay = std::max(cfdDelayUs, 0.0);
    // Up to where the output of the slowest rising pulse is over.
    const double end = 2 * R + F + delay + 3 * std::max(signal.riseUs, 0.0);
    step_ = end / kSteps;
    rise_ = R;
    auto integral = [&shape](double t) { return t > 0 ? PulseIntegral(shape, 0, t) : 0.0; };
    auto output = [&](double t) {
        return (integral(t) - integral(t - R) - integral(t - R - F) + integral(t - 2 * R - F)) / R;
    };
    for (int i = 0; i <= kSteps; ++i)
        output_[size_t(i)] = output(i * step_);
    for (int i = 1; i <= kSteps; ++i)
        if (output_[size_t(i)] > output_[size_t(peak_)])
            peak_ = i;
    // White noise of density N (variance x us) through weights of 1/R over two sums: N x 2 / R.
    const double dt = 1.0 / signal.sampleClockMHz;
    const double density = signal.noise * signal.noise * dt + signal.seriesNoise * signal.seriesNoise;
    noise_ = std::sqrt(density * 2 / R);
    cfd_ = delay > 0;
    if (!cfd_)
        return;
    // The CFD's weights: scale x the filter's less the filter's delayed; their squares' integral.
    auto weight = [R, F](double ago) {
        return ago < 0 ? 0.0 : ago < R ? 1 / R : ago >= R + F && ago < 2 * R + F ? -1 / R : 0.0;
    };
    double squares = 0;
    const int n = 4 * kSteps;
    const double h = (2 * R + F + delay) / n;
    for (int i = 0; i < n; ++i) {
        const double ago = (i + 0.5) * h;
        const double w = cfdScale * weight(ago) - weight(ago - delay);
        squares += w * w * h;
    }
    cfdNoise_ = std::sqrt(density * squares);
    // The first sign change after the prompt output has begun to rise.
    auto cfd = [&](double t) { return cfdScale * output(t) - output(t - delay); };
    double lo = step_, flo = cfd(lo);
    for (int i = 2; i <= kSteps; ++i) {
        const double t = i * step_, f = cfd(t);
        if (flo > 0 && f <= 0) {
            double a = t - step_, b = t;
            for (int k = 0; k < 40; ++k) {
                const double m = 0.5 * (a + b);
                (cfd(m) > 0 ? a : b) = m;
            }
            cfdAt_ = 0.5 * (a + b);
            cfdSlope_ = std::abs(cfd(cfdAt_ + 1e-4) - cfd(cfdAt_ - 1e-4)) / 2e-4;
            return;
        }
        lo = t;
        flo = f;
    }
    cfd_ = false; // no crossing (a scale of 0 or a delay beyond the pulse): the leading edge
}

double TriggerTiming::SlopeAt(double tUs) const
{
    const int i = std::clamp(int(tUs / step_), 0, kSteps - 1);
    return (output_[size_t(i) + 1] - output_[size_t(i)]) / step_;
}

double TriggerTiming::DelayUs(double height, double threshold) const
{
    if (cfd_)
        return cfdAt_;
    if (!(height > 0) || step_ <= 0)
        return 0;
    const double level = threshold / height; // on the output for height 1
    if (level >= output_[size_t(peak_)])
        return peak_ * step_;
    // The rising part up to the top only.
    const auto first = output_.begin(), top = output_.begin() + peak_ + 1;
    const auto at = std::lower_bound(first, top, float(level));
    if (at == first)
        return 0;
    const double y1 = *at, y0 = *(at - 1);
    const double i = double(at - first) - 1 + (y1 > y0 ? (level - y0) / (y1 - y0) : 0.0);
    return i * step_;
}

double TriggerTiming::JitterAt(double height, double delayUs) const
{
    if (!(height > 0))
        return 0;
    if (cfd_)
        return cfdSlope_ > 0 ? cfdNoise_ / (height * cfdSlope_) : 0.0;
    const double slope = SlopeAt(delayUs) * height;
    // Where the output barely rises the noise decides: at most the filter's rise time.
    return slope > 0 ? std::min(noise_ / slope, rise_) : rise_;
}

double TriggerTiming::FiringUs(double height, double threshold, double normal) const
{
    const double delay = DelayUs(height, threshold);
    return delay + JitterAt(height, delay) * normal;
}

} // namespace quilo::signal
