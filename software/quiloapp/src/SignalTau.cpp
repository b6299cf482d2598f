// The decay-time finder: the tails between pulses of captured traces, fitted with one decay
// time, one baseline per trace and a free amplitude per tail (variable projection: for a given
// decay time the others follow by linear least squares, so only the decay time is searched).
#include "Signal.h"

#include <algorithm>
#include <cmath>

namespace quilo::signal {

namespace {

constexpr int kEdgeSpan = 4; // samples over which a rising edge is looked for
constexpr double kEdgeSigmas = 8.0; // edge threshold in units of the difference noise
constexpr double kMinEdgeSteps = 3.0; // and at least this many ADC steps
constexpr size_t kMinTail = 8; // shortest usable tail, samples
constexpr size_t kMaxTail = 1024; // longer tails are cut (their ends hold only baseline)
constexpr int kMinPulses = 3;

struct Edges
{
    std::vector<size_t> onset; // last sample before the pulse rises
    std::vector<size_t> settled; // first sample of its tail
};

// Rising edges of the trace x (already turned so that pulses rise). With a decay per sample
// q < 1 the tails are taken out before comparing (x[i + m] against what the decay from x[i] to
// the baseline would give), so small pulses on the steep tails of large ones are found too.
Edges FindEdges(const std::vector<double>& x, double threshold, double q, double baseline)
{
    Edges edges;
    const size_t n = x.size();
    double qm[kEdgeSpan + 1];
    qm[0] = 1;
    for (int m = 1; m <= kEdgeSpan; ++m)
        qm[m] = qm[m - 1] * q;
    size_t i = 0;
    while (i + 1 < n) {
        bool rising = false;
        for (int m = 1; m <= kEdgeSpan && i + m < n; ++m) {
            if (x[i + m] - baseline - (x[i] - baseline) * qm[m] > threshold) {
                rising = true;
                break;
            }
        }
        if (!rising) {
            ++i;
            continue;
        }
        // The pulse came where the trace jumps most above the decay.
        size_t onset = i;
        double jump = -1e300;
        for (size_t j = i; j < i + kEdgeSpan && j + 1 < n; ++j) {
            const double r = x[j + 1] - baseline - (x[j] - baseline) * q;
            if (r > jump) {
                jump = r;
                onset = j;
            }
        }
        // Walk to the top of the pulse: the last maximum before the trace falls again.
        size_t peak = onset + 1;
        for (size_t j = onset + 1; j < n; ++j) {
            if (x[j] > x[peak])
                peak = j;
            if (x[j] < x[peak] - threshold || j - peak > size_t(kEdgeSpan))
                break;
        }
        edges.onset.push_back(std::min(i, onset));
        // The leading edge's own exponential has died away after three times the time to the top.
        edges.settled.push_back(peak + 2 * (peak - onset) + 1);
        i = peak + 1;
    }
    return edges;
}

// Adds to `shares` the share of its height that each clear pulse of a trace still holds
// `lagSamples` after its top.
void SharesAfter(std::span<const uint16_t> trace, size_t lagSamples, int adcMax, std::vector<double>& shares)
{
    const double noise = NoiseOfTrace(trace);
    const double threshold = std::max(kEdgeSigmas * std::sqrt(2.0) * noise, kMinEdgeSteps);
    const double level = EstimateBaseline(trace, noise);
    const auto [lo, hi] = std::minmax_element(trace.begin(), trace.end());
    const bool inverted = level - *lo > *hi - level;
    std::vector<double> x(trace.size());
    for (size_t i = 0; i < trace.size(); ++i)
        x[i] = inverted ? double(adcMax) - trace[i] : double(trace[i]);
    const double base = inverted ? double(adcMax) - level : level;
    const Edges edges = FindEdges(x, threshold, 1.0, base);
    for (size_t k = 0; k < edges.onset.size(); ++k) {
        size_t peak = edges.onset[k];
        for (size_t j = peak; j < std::min(x.size(), edges.onset[k] + 2 * kEdgeSpan); ++j)
            if (x[j] > x[peak])
                peak = j;
        const double height = x[peak] - base;
        const bool clear = k + 1 == edges.onset.size() || edges.onset[k + 1] > peak + lagSamples;
        if (clear && height > 2 * threshold && peak + lagSamples < x.size())
            shares.push_back((x[peak + lagSamples] - base) / height);
    }
}

} // namespace

void TauEstimator::AddTrace(std::span<const uint16_t> trace, double dtUs, int adcMax, const TauFit& guess)
{
    if (trace.size() < 2 * kMinTail || !(dtUs > 0))
        return;
    const double noise = NoiseOfTrace(trace);
    const double threshold = std::max(kEdgeSigmas * std::sqrt(2.0) * noise, kMinEdgeSteps);
    const double q = guess.tauUs > 0 ? std::exp(-dtUs / guess.tauUs) : 1.0;
    std::vector<double> up(trace.begin(), trace.end()), down(trace.size());
    for (size_t i = 0; i < trace.size(); ++i)
        down[i] = double(adcMax) - up[i];
    const double level = guess.tauUs > 0 ? guess.baseline : EstimateBaseline(trace, noise);
    // Pulses rise faster than they decay: the side with clearly more steep edges is theirs. When
    // they decay within a sample or two both sides have as many, and the pulses lie on the side
    // to which the samples are skewed (the mean lies beyond the median there).
    Edges rising = FindEdges(up, threshold, q, level);
    Edges falling = FindEdges(down, threshold, q, double(adcMax) - level);
    const double r = double(rising.onset.size()), f = double(falling.onset.size());
    bool inverted = f > 1.5 * r;
    if (!inverted && r <= 1.5 * f && r + f > 0) {
        std::vector<double> sorted(up);
        std::nth_element(sorted.begin(), sorted.begin() + long(sorted.size() / 2), sorted.end());
        double mean = 0;
        for (double v : up)
            mean += v;
        inverted = mean / double(up.size()) < sorted[sorted.size() / 2];
    }
    const std::vector<double>& x = inverted ? down : up;
    const Edges& edges = inverted ? falling : rising;
    pulses_ += int(edges.onset.size());
    const double reference = inverted ? double(adcMax) - level : level;
    traceInfo_.push_back({reference, inverted, double(adcMax), noise});

    auto addStretch = [&](size_t from, size_t to) {
        // Split at clipped samples: only the unclipped runs follow the exponential.
        size_t start = from;
        for (size_t i = from; i <= to; ++i) {
            const bool clipped = i < to && (trace[i] == 0 || trace[i] >= adcMax);
            if (i == to || clipped) {
                if (i - start >= kMinTail) {
                    Tail t;
                    t.dtUs = dtUs;
                    t.trace = int(traceInfo_.size()) - 1;
                    // Values relative to the trace's baseline keep the sums of squares well conditioned.
                    for (size_t j = start; j < std::min(i, start + kMaxTail); ++j) {
                        t.y.push_back(x[j] - reference);
                        t.sy += t.y.back();
                        t.syy += t.y.back() * t.y.back();
                    }
                    tails_.push_back(std::move(t));
                }
                start = i + 1;
            }
        }
    };
    // The stretch before the first pulse is a tail of earlier pulses; each pulse's tail runs to
    // the next pulse's onset.
    size_t from = 0;
    for (size_t k = 0; k < edges.onset.size(); ++k) {
        if (edges.onset[k] > from)
            addStretch(from, edges.onset[k]);
        from = std::max(from, edges.settled[k]);
    }
    if (from < x.size())
        addStretch(from, x.size());
}

double TauEstimator::TailTimeUs() const
{
    double t = 0;
    for (const auto& tail : tails_)
        t += double(tail.y.size()) * tail.dtUs;
    return t;
}

TauEstimator::Projection TauEstimator::Project(const Tail& tail, double tauUs)
{
    const size_t n = tail.y.size();
    const double lq = -tail.dtUs / tauUs;
    const double q = std::exp(lq);
    Projection p;
    // Sums of the basis q^i over the tail in closed form, and the data's projection on it.
    p.se = std::expm1(double(n) * lq) / std::expm1(lq);
    p.see = std::expm1(2 * double(n) * lq) / std::expm1(2 * lq);
    // Four interleaved sums, each stepping by q^4, keep the multiplications independent.
    const double* y = tail.y.data();
    const double q2 = q * q, q4 = q2 * q2;
    double e0 = 1, e1 = q, e2 = q2, e3 = q2 * q;
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += y[i] * e0;
        s1 += y[i + 1] * e1;
        s2 += y[i + 2] * e2;
        s3 += y[i + 3] * e3;
        e0 *= q4;
        e1 *= q4;
        e2 *= q4;
        e3 *= q4;
    }
    for (; i < n; ++i) {
        s0 += y[i] * e0;
        e0 *= q;
    }
    p.sye = (s0 + s1) + (s2 + s3);
    return p;
}

double TauEstimator::Cost(double tauUs, const std::vector<char>& use, std::vector<double>* traceB) const
{
    // For a given decay time the amplitudes and the baseline of each trace follow by linear least
    // squares: per tail, A = sum((y - B) e) / sum(e e) with e = q^i, which leaves a residual
    // quadratic in B; the baseline minimises the sum of these over the trace's tails.
    double total = 0, c0 = 0, c1 = 0, c2 = 0;
    if (traceB)
        traceB->assign(traceInfo_.size(), 0.0);
    for (size_t k = 0; k < tails_.size(); ++k) {
        const Tail& tail = tails_[k];
        if (use[k]) {
            const Projection p = Project(tail, tauUs);
            c0 += tail.syy - p.sye * p.sye / p.see;
            c1 += tail.sy - p.sye * p.se / p.see;
            c2 += double(tail.y.size()) - p.se * p.se / p.see;
        }
        if (k + 1 == tails_.size() || tails_[k + 1].trace != tail.trace) {
            total += c2 > 0 ? c0 - c1 * c1 / c2 : c0;
            if (traceB && c2 > 0)
                (*traceB)[size_t(tail.trace)] = c1 / c2;
            c0 = c1 = c2 = 0;
        }
    }
    return total;
}

double TauEstimator::Search(double lo, double hi, int grid, const std::vector<char>& use,
                            TauFit::Outcome* outcome) const
{
    // Coarse scan of log(tau), then a golden-section search around the best point.
    int best = 0;
    double bestCost = 0;
    for (int g = 0; g <= grid; ++g) {
        const double c = Cost(std::exp(lo + (hi - lo) * g / grid), use);
        if (g == 0 || c < bestCost) {
            bestCost = c;
            best = g;
        }
    }
    *outcome = best == 0 ? TauFit::kTooFast : best == grid ? TauFit::kTooSlow : TauFit::kFound;
    if (*outcome != TauFit::kFound)
        return -1;
    double a = lo + (hi - lo) * (best - 1) / grid, b = lo + (hi - lo) * (best + 1) / grid;
    const double r = (std::sqrt(5.0) - 1) / 2;
    double c = b - r * (b - a), d = a + r * (b - a);
    double fc = Cost(std::exp(c), use), fd = Cost(std::exp(d), use);
    while (b - a > 1e-5) {
        if (fc < fd) {
            b = d;
            d = c;
            fd = fc;
            c = b - r * (b - a);
            fc = Cost(std::exp(c), use);
        } else {
            a = c;
            c = d;
            fc = fd;
            d = a + r * (b - a);
            fd = Cost(std::exp(d), use);
        }
    }
    return std::exp((a + b) / 2);
}

TauFit TauEstimator::Fit() const
{
    if (pulses_ < kMinPulses || tails_.empty())
        return {};
    double minDt = tails_[0].dtUs, longest = 0;
    for (const auto& t : tails_) {
        minDt = std::min(minDt, t.dtUs);
        longest = std::max(longest, double(t.y.size()) * t.dtUs);
    }
    std::vector<char> use(tails_.size(), 1);
    TauFit fit;
    double tau = Search(std::log(0.3 * minDt), std::log(50 * longest), 48, use, &fit.outcome);
    if (tau < 0)
        return fit;
    std::vector<double> traceB;
    // Tails that the fit does not explain hold a pulse too small to be found (or a clipped
    // stretch): leave them out and fit again, twice at most.
    for (int round = 0; round < 2; ++round) {
        Cost(tau, use, &traceB);
        size_t dropped = 0, kept = 0;
        for (size_t k = 0; k < tails_.size(); ++k) {
            if (!use[k])
                continue;
            const Tail& tail = tails_[k];
            const double n = double(tail.y.size());
            const double b = traceB[size_t(tail.trace)];
            const Projection p = Project(tail, tau);
            const double rss = tail.syy - 2 * b * tail.sy + n * b * b - (p.sye - b * p.se) * (p.sye - b * p.se) / p.see;
            const double var = std::max(traceInfo_[size_t(tail.trace)].noise, 0.3);
            if (rss > var * var * (n + 6 * std::sqrt(2 * n) + 10)) {
                use[k] = 0;
                ++dropped;
            } else {
                ++kept;
            }
        }
        if (dropped == 0 || kept == 0) {
            if (kept == 0)
                std::fill(use.begin(), use.end(), 1);
            break;
        }
        TauFit::Outcome outcome;
        const double refit = Search(std::log(tau / 1.5), std::log(tau * 1.5), 8, use, &outcome);
        if (refit < 0)
            break;
        tau = refit;
    }
    Cost(tau, use, &traceB);
    // The baseline in the traces' own orientation, averaged over the traces.
    double sum = 0;
    for (size_t t = 0; t < traceInfo_.size(); ++t) {
        const TraceInfo& info = traceInfo_[t];
        const double b = info.reference + traceB[t];
        sum += info.inverted ? info.adcMax - b : b;
    }
    fit.tauUs = tau;
    fit.baseline = traceInfo_.empty() ? 0.0 : sum / double(traceInfo_.size());
    return fit;
}

namespace {

double FitDecayTime(const CaptureFn& capture, double minDtUs, int adcMax)
{
    std::vector<uint16_t> trace(kTraceLength);
    constexpr double kMaxDtUs = 32.0;
    constexpr double kSamplesPerTau = 25.0;
    double dt = std::max(minDtUs, 0.5);
    TauFit guess; // the last fit at a matched interval
    bool guessUsable = false; // which then helps to find the pulses
    for (int round = 0; round < 10; ++round) {
        TauEstimator est;
        for (int c = 0; c < 24; ++c) {
            capture(dt, trace);
            est.AddTrace(trace, dt, adcMax, guessUsable ? guess : TauFit {});
            if (est.Pulses() >= 40 && est.Tails() >= 20 && (!guessUsable || est.TailTimeUs() >= 100 * guess.tauUs))
                break;
        }
        const TauFit fit = est.Fit();
        if (fit.outcome != TauFit::kFound) {
            // Few pulses: look at longer stretches; a decay too fast: sample finer; too slow: coarser.
            if (fit.outcome == TauFit::kTooFast) {
                if (dt <= minDtUs)
                    return -1;
                dt = std::max(minDtUs, dt / 8);
            } else {
                if (dt >= kMaxDtUs)
                    return -1;
                dt = std::min(kMaxDtUs, dt * 8);
            }
            guessUsable = false;
            continue;
        }
        const double want = std::clamp(fit.tauUs / kSamplesPerTau, minDtUs, kMaxDtUs);
        const bool matched = dt < 2 * want && want < 2 * dt;
        if (matched && guessUsable)
            return fit.tauUs;
        guess = fit;
        guessUsable = matched;
        dt = want;
    }
    return guessUsable ? guess.tauUs : -1;
}

} // namespace

double FindDecayTime(const CaptureFn& capture, double minDtUs, int adcMax, double minTauUs)
{
    const double tau = FitDecayTime(capture, minDtUs, adcMax);
    if (tau < 0 || minTauUs <= 0)
        return tau;
    if (tau < minTauUs)
        return -1;
    // Pulses that fall within the shortest decay time look, at coarser intervals, like spikes on
    // a noisy baseline whose "tails" fit any decay: look at them finely once more. A pulse that
    // decays with at least minTauUs keeps 1/e of its height for that long after its top, and one
    // that decays with the fitted time about exp(-minTauUs / tau) of it.
    const double dt = std::max(minDtUs, minTauUs / 8);
    const size_t lag = size_t(std::lround(minTauUs / dt));
    std::vector<uint16_t> trace(kTraceLength);
    std::vector<double> shares;
    for (int c = 0; c < 32 && shares.size() < 15; ++c) {
        capture(dt, trace);
        SharesAfter(trace, lag, adcMax, shares);
    }
    if (shares.size() < size_t(kMinPulses))
        return tau; // too few pulses to tell: the fit stands
    std::nth_element(shares.begin(), shares.begin() + long(shares.size() / 2), shares.end());
    // Shorter than minTauUs, or much faster than the fit says (it fitted the noise behind spikes).
    const double share = shares[shares.size() / 2];
    return share < std::exp(-1.0) || share < 0.8 * std::exp(-double(lag) * dt / tau) ? -1 : tau;
}

double FindDecayTime(const ChannelSignal& signal, Rng& rng, double minTauUs)
{
    return FindDecayTime([&](double dtUs, std::span<uint16_t> out) { CaptureTrace(signal, dtUs, rng, out); },
                         1.0 / signal.sampleClockMHz, signal.AdcMax(), minTauUs);
}

} // namespace quilo::signal
