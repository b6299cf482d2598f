#include "Diagnostics.h"

#include "Parallel.h"
#include "SignalModule.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <vector>

namespace quilo::diag {

using signal::kBaselineCount;
using signal::kTraceLength;

namespace {

static_assert(kTraceLength == 2 * kTraceWordsPerChannel);

// The offset adjustment measures in traces of 8192 us: long enough to see the baseline between
// the pulses and their tails whatever the trace interval of the channel.
constexpr double kOffsetSampleUs = 1.0;

// Per-module state: how often each kind of acquisition ran (every run draws new numbers) and
// the last baselines.
struct DiagState
{
    uint64_t traceCaptures = 0;
    uint64_t baselineSets = 0;
    uint64_t offsetRuns = 0;
    uint64_t tauRuns = 0;
    bool haveBaselines = false;
    std::vector<double> baselines; // kChannels x kBaselineCount
    std::vector<double> times; // kChannels x kBaselineCount, milliseconds
};

uint32_t FloatBits(double v) { return std::bit_cast<uint32_t>(static_cast<float>(v)); }

void StoreTrace(Module& mod, int ch, std::span<const uint16_t> samples)
{
    const uint32_t first = kTraceBuffer + kTraceWordsPerChannel * uint32_t(ch);
    for (uint32_t j = 0; j < kTraceWordsPerChannel; ++j)
        mod.Word(first + j) = uint32_t(samples[2 * j]) | (uint32_t(samples[2 * j + 1]) << 16);
}

} // namespace

void CaptureTraces(Module& mod)
{
    DiagState& st = mod.Ext<DiagState>();
    const uint64_t count = st.traceCaptures++;
    std::array<uint16_t, kTraceLength> samples;
    for (int ch = 0; ch < kChannels; ++ch) {
        signal::Rng rng(signal::ChannelSeed(mod, ch, signal::kStreamTrace, count));
        signal::CaptureTrace(signal::SignalOf(mod, ch), signal::TraceIntervalUs(mod, ch), rng, samples);
        StoreTrace(mod, ch, samples);
    }
}

void ReadTrace(const Module& mod, int ch, std::span<uint16_t> out)
{
    const uint32_t first = kTraceBuffer + kTraceWordsPerChannel * uint32_t(ch);
    const size_t n = std::min(out.size(), size_t(kTraceLength));
    for (size_t i = 0; i < n; ++i) {
        const uint32_t w = mod.Word(first + uint32_t(i / 2));
        out[i] = uint16_t(i % 2 ? w >> 16 : w & 0xFFFFu);
    }
}

void AcquireBaselines(Module& mod)
{
    DiagState& st = mod.Ext<DiagState>();
    const uint64_t count = st.baselineSets++;
    st.baselines.resize(size_t(kChannels) * kBaselineCount);
    st.times.resize(size_t(kChannels) * kBaselineCount);
    for (int ch = 0; ch < kChannels; ++ch) {
        std::span<double> values(st.baselines.data() + size_t(ch) * kBaselineCount, kBaselineCount);
        std::span<double> times(st.times.data() + size_t(ch) * kBaselineCount, kBaselineCount);
        signal::Rng rng(signal::ChannelSeed(mod, ch, signal::kStreamBaselines, count));
        signal::MeasureBaselines(signal::SignalOf(mod, ch), signal::EnergyFilterOf(mod, ch),
                                 AppliedChanPar(mod, ChanPar::TAU, ch), rng, values, times);
        const signal::Moments m = signal::MomentsOf(values);
        mod.ResultWord(resw::BaselineMean + uint32_t(ch)) = FloatBits(m.mean);
        mod.ResultWord(resw::BaselineNoise + uint32_t(ch)) = FloatBits(m.deviation);
    }
    st.haveBaselines = true;
}

bool ReadBaselines(Module& mod, int ch, std::span<double> values, std::span<double> timesMs)
{
    const DiagState& st = mod.Ext<DiagState>();
    if (!st.haveBaselines)
        return false;
    const size_t n = std::min({values.size(), timesMs.size(), size_t(kBaselineCount)});
    const size_t first = size_t(ch) * kBaselineCount;
    std::copy_n(st.baselines.begin() + long(first), n, values.begin());
    std::copy_n(st.times.begin() + long(first), n, timesMs.begin());
    return true;
}

bool AdjustOffsets(Module& mod, std::string* why)
{
    DiagState& st = mod.Ext<DiagState>();
    const uint64_t count = st.offsetRuns++;
    constexpr int kMaxSteps = 12;
    const double range = mod.AdcMax() + 1;
    std::array<uint16_t, kTraceLength> samples;
    std::string unreached;
    for (int ch = 0; ch < kChannels; ++ch) {
        const double target = ReadChanPar(mod, ChanPar::BASELINE_PERCENT, ch) / 100.0 * range;
        signal::Rng rng(signal::ChannelSeed(mod, ch, signal::kStreamOffsets, count));
        bool reached = false;
        for (int step = 0; step < kMaxSteps && !reached; ++step) {
            signal::CaptureTrace(signal::SignalOf(mod, ch), kOffsetSampleUs, rng, samples);
            const double error = target - signal::EstimateBaseline(samples);
            if (std::abs(error) <= kOffsetTolerance * range) {
                reached = true;
                break;
            }
            // Correct by the nominal slope of the offset DAC; the detector's own DC level and the
            // clipping of a baseline outside the range are what the next measurement sees.
            const double now = AnalogOffsetVolts(mod, ch);
            const double wanted = AnalogOffsetForBaseline(mod, AnalogBaselineAdc(mod, now) + error);
            std::string ignored;
            WriteChanPar(mod, ChanPar::VOFFSET, ch, wanted, &ignored);
            if (AnalogOffsetVolts(mod, ch) == now)
                break; // the DAC is at the end of its range
        }
        if (!reached)
            unreached += (unreached.empty() ? "" : ", ") + std::to_string(ch);
    }
    if (unreached.empty())
        return true;
    *why = "the offset DAC cannot bring the baseline to BASELINE_PERCENT in channel(s) " + unreached;
    return false;
}

void FindDecayTimes(Module& mod, std::span<double, kChannels> tauUs)
{
    DiagState& st = mod.Ext<DiagState>();
    const uint64_t count = st.tauRuns++;
    struct Search
    {
        signal::ChannelSignal signal;
        uint64_t seed;
        double minTauUs; // the trigger filter's rise time
    };
    std::array<Search, kChannels> searches;
    for (int ch = 0; ch < kChannels; ++ch)
        searches[ch] = {signal::SignalOf(mod, ch), signal::ChannelSeed(mod, ch, signal::kStreamTauFinder, count),
                        std::max(AppliedChanPar(mod, ChanPar::TRIGGER_RISETIME, ch), TriggerStepUs(mod))};
    // Each channel's search depends only on its signal and its own random sequence: the channels
    // are searched side by side, with the results of one after the other.
    ForEachInParallel(kChannels, [&](int ch) {
        signal::Rng rng(searches[ch].seed);
        tauUs[ch] = signal::FindDecayTime(searches[ch].signal, rng, searches[ch].minTauUs);
    });
    for (int ch = 0; ch < kChannels; ++ch)
        mod.ResultWord(resw::MeasuredTau + uint32_t(ch)) = FloatBits(tauUs[ch]);
}

} // namespace quilo::diag
