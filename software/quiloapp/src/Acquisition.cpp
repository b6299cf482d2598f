// Runs of a module: triggers, dead time, pile-up, energies, histograms, the external FIFO and
// the run statistics (see Acquisition.h).
#include "Acquisition.h"

#include "ListMode.h"
#include "ListModeWriter.h"
#include "SignalModule.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <mutex>
#include <new>

namespace quilo::acq {
namespace {

constexpr double kUs = 1e-6;
constexpr double kTicksPerSecond = kSystemClockMHz * 1e6;
constexpr double kTailTaus = 12.0; // tails older than this no longer show in a trace
constexpr double kSliceS = 0.01; // runs advance in slices of this much run time at most
constexpr double kForgetTaus = 40.0; // a tail older than this many decay times is gone
constexpr uint32_t kCsraGood = 1u << 2, kCsraHistogram = 1u << 7, kCsraTrace = 1u << 8, kCsraCfd = 1u << 10;

uint32_t AppliedWord(const Module& mod, uint32_t address) { return mod.AppliedArea()[address - kModArea]; }

void Put64(Module& mod, uint32_t hi, uint32_t lo, uint64_t v, int ch = 0)
{
    mod.ResultWord(hi + ch) = uint32_t(v >> 32);
    mod.ResultWord(lo + ch) = uint32_t(v & 0xFFFFFFFFu);
}

uint64_t Ticks(double seconds) { return seconds > 0 ? uint64_t(std::llround(seconds * kTicksPerSecond)) : 0u; }

// A seed for one purpose of one channel in the run with this serial number.
uint64_t RunSeed(const Module& mod, int ch, uint32_t stream, uint64_t serial)
{
    return signal::SeedFor(Crate::Get().Seed() ^ (serial * 0x9E3779B97F4A7C15ull), mod.Index(), ch, stream);
}

} // namespace

ModuleRun& RunOf(Module& mod)
{
    ModuleRun& run = mod.Ext<ModuleRun>();
    Guard::HoldForCall(mod.ShareExt<ModuleRun>(), run.Mutex());
    return run;
}

namespace {

// Pieces of memory of one size that the modules share huge pages for (2 MB each, as many pieces
// as fit), made when a piece is first needed and brought into memory at once: a page fault for
// every 4 KB of a piece would make the first use of each far slower than the later ones. Kept for
// the library's lifetime; a piece given back holds what its last user left in it.
class SharedPages
{
public:
    explicit SharedPages(size_t pieceBytes) : piece_((pieceBytes + 63) / 64 * 64) { }
    void* Take()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        if (free_.empty()) {
            constexpr size_t kHuge = size_t(2) << 20;
            const size_t perBlock = std::max<size_t>(1, kHuge / piece_);
            blocks_.push_back(ZeroPages<unsigned char>::InHugePages(perBlock * piece_));
            for (size_t i = 0; i < perBlock; ++i)
                free_.push_back(blocks_.back().data() + i * piece_);
        }
        void* piece = free_.back();
        free_.pop_back();
        return piece;
    }
    void Give(void* piece)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        free_.push_back(piece);
    }

private:
    const size_t piece_;
    std::mutex mutex_;
    std::vector<ZeroPages<unsigned char>> blocks_;
    std::vector<void*> free_;
};

// The modules' FIFOs, four to each 2 MB (never destroyed: modules give theirs back at exit).
SharedPages& Fifos()
{
    static SharedPages* pages = new SharedPages(lm::kFifoWords * sizeof(uint32_t));
    return *pages;
}

// The channels of the modules' runs, about 200 KB each, nine to each 2 MB.
SharedPages& ChannelPages()
{
    static_assert(alignof(RunChannels) <= 64, "pieces are 64-byte aligned");
    static SharedPages* pages = new SharedPages(sizeof(RunChannels));
    return *pages;
}

RunChannels& NewChannels()
{
    void* piece = ChannelPages().Take();
    try {
        return *new (piece) RunChannels;
    } catch (...) {
        ChannelPages().Give(piece);
        throw;
    }
}

} // namespace

double PresetSeconds(const Module& mod0)
{
    const float f = std::bit_cast<float>(mod0.ModWord(modw::PresetTimeBits));
    return std::isfinite(f) && f > 0 ? double(f) : 0.0;
}

ModuleRun::ModuleRun() : channelState_(NewChannels()) { }

ModuleRun::~ModuleRun()
{
    CloseFile(true);
    if (fifo_)
        Fifos().Give(fifo_);
    channelState_.~RunChannels();
    ChannelPages().Give(&channelState_);
}

void ModuleRun::CloseFile(bool sync)
{
    if (!file)
        return;
    if (file.use_count() == 1)
        file->Close(sync);
    file.reset();
    fdPath.clear();
}

void ModuleRun::Setup(Module& mod, RunKind kind)
{
    const double trigStep = TriggerStepUs(mod);
    fastRange_ = uint8_t(AppliedWord(mod, kModArea + modw::TriggerDecim));
    adcMsps_ = uint16_t(std::lround(mod.SampleClockMHz()));
    for (int ch = 0; ch < kChannels; ++ch) {
        ChannelSetup& s = setup_[ch];
        s.signal = signal::SignalOf(mod, ch);
        s.filter = signal::EnergyFilterOf(mod, ch);
        const uint32_t csra = uint32_t(AppliedChanPar(mod, ChanPar::CHANNEL_CSRA, ch));
        s.good = csra & kCsraGood;
        s.histogram = csra & kCsraHistogram;
        s.trace = (csra & kCsraTrace) && kind == RunKind::ListMode;
        s.threshold = AppliedChanPar(mod, ChanPar::TRIGGER_THRESHOLD, ch);
        s.heightToZero = std::max(0.0, -s.signal.baseline);
        s.heightToTop = s.signal.AdcMax() - s.signal.baseline;
        const double rise = std::max(AppliedChanPar(mod, ChanPar::TRIGGER_RISETIME, ch), trigStep);
        const double flat = AppliedChanPar(mod, ChanPar::TRIGGER_FLATTOP, ch);
        SetUpTrigger(mod, ch, s, csra, rise, flat);
        s.resolveS = (rise + flat) * kUs;
        s.pileUpS = signal::PileUpWindowUs(s.filter) * kUs;
        s.deadS = signal::DeadTimeUs(s.filter) * kUs;
        s.shaper = signal::EnergyShaper(s.signal, s.filter, AppliedChanPar(mod, ChanPar::TAU, ch));
        // The gap begins half a trigger rise time before the trigger, so that the rise of a pulse
        // well above the threshold lies in it (when the flat top is long enough).
        s.leadS = 0.5 * rise * kUs;
        s.sampleS = (s.shaper.FlatUs() + s.shaper.RiseUs()) * kUs;
        // Older pulses reach the earlier sum with their decay part only (the rise has died away).
        const double riseConstantUs = s.signal.riseUs / std::log(9.0);
        s.riseGoneS = 12 * riseConstantUs * kUs;
        s.recentS = s.leadS + s.shaper.RiseUs() * kUs + s.riseGoneS;
        s.baselineS = s.leadS + (s.shaper.RiseUs() + s.shaper.BaselineUs()) * kUs;
        s.ownPulse = s.shaper.Pulse(s.leadS / kUs);
        s.decayS = std::max(s.signal.tauUs, 1e-3) * kUs;
        s.forgetS = kForgetTaus * s.decayS;
        // With TAU at the pulses' decay their tails leave nothing in the energy or the baseline.
        s.tails = std::abs(s.shaper.Tail()) > 1e-12 || std::abs(s.shaper.BaselineTail()) > 1e-12;
        const int average = int(AppliedChanPar(mod, ChanPar::BASELINE_AVERAGE, ch));
        s.baselineWeight = std::ldexp(1.0, -std::clamp(average, 0, 16));
        s.baselineVar = s.shaper.Level() * s.shaper.Level() * s.shaper.BaselineVariance() * s.baselineWeight;
        const uint32_t fastRange = AppliedWord(mod, kModArea + modw::TriggerDecim);
        s.traceDtUs = std::ldexp(1.0, int(fastRange)) / mod.SampleClockMHz();
        s.traceRenderer = signal::TraceRenderer(s.signal, s.traceDtUs);
        s.traceLength = s.trace ? AppliedWord(mod, Module::ChanAddress(ChanVar::TraceSamples, ch)) : 0u;
        s.traceLength = std::min<uint32_t>(s.traceLength, 0xFFFFu);
        s.preTrigger = std::min(AppliedWord(mod, Module::ChanAddress(ChanVar::TracePreTrig, ch)), s.traceLength);
        const double postTraceS = (double(s.traceLength) - double(s.preTrigger)) * s.traceDtUs * kUs;
        s.finishS = std::max({s.deadS, s.pileUpS, postTraceS}) + 1e-9;
        s.emin = uint32_t(AppliedChanPar(mod, ChanPar::EMIN, ch));
        s.binShift = std::clamp(uint32_t(AppliedChanPar(mod, ChanPar::BINFACTOR, ch)), 1u, 6u);
        s.energyPerAdc = std::ldexp(1.0, 16 - s.signal.adcBits);
    }
}

// The trigger filter (rise and flat top, microseconds) on the channel's pulses, with its CFD
// when CHANNEL_CSRA bit 10 is set.
void ModuleRun::SetUpTrigger(const Module& mod, int ch, ChannelSetup& s, uint32_t csra, double rise, double flat)
{
    const bool cfd = csra & kCsraCfd;
    const double delay = cfd ? AppliedChanPar(mod, ChanPar::CFDDelay, ch) : 0.0;
    const double scale = 1.0 - std::clamp(AppliedChanPar(mod, ChanPar::CFDScale, ch), 0.0, 7.0) / 8.0;
    s.timing = signal::TriggerTiming(s.signal, rise, flat, delay, scale);
    // The trigger filter fires on rising pulses only: pulses that the polarity setting leaves
    // falling drive it negative and never reach the threshold.
    const double tau = std::max(s.signal.tauUs, 1e-3);
    s.triggerGain = s.signal.sign > 0 ? tau / rise * -std::expm1(-rise / tau) : 0.0;
    s.triggerStepS = TriggerStepUs(mod) * kUs;
}

// Never before the pulse begins (the noise does not fire the trigger on a pulse still to come).
double ModuleRun::TriggerStamp(ChannelRun& c, const ChannelSetup& s, double pulseTime, double height)
{
    const double firing = std::max(0.0, s.timing.FiringUs(height, s.threshold, c.timingRng.Normal()));
    const double at = pulseTime + firing * kUs;
    if (s.timing.Cfd())
        return at;
    // The leading edge is seen at the first sample of the trigger filter at or above the threshold.
    return std::ceil(at / s.triggerStepS) * s.triggerStepS;
}

double ModuleRun::DoneAt(const ChannelSetup& s, const Pending& p) { return p.stamp + s.finishS; }

namespace {

// A channel of a new run before its event streams are drawn. Its lists are empty, so that a copy
// of it into a channel allocates nothing and the run's begin cannot fail.
const ChannelRun& BlankChannel()
{
    static const ChannelRun blank {};
    return blank;
}

} // namespace

// The histograms of a new run are all zero: at the module's first run its block is brought into
// memory here (a page fault for every 4 KB of it would cost more than the start's other work; no
// run has written to it, so it keeps its zeros when no run begins), later runs clear it in place
// when they begin.
void ModuleRun::Prepare(Module& mod, RunKind kind, bool resume)
{
    if (!resume || !seeded_) {
        MapBins();
        if (!seeded_)
            bins_.Populate();
        BlankChannel();
    }
    if (kind == RunKind::ListMode && !fifo_)
        fifo_ = static_cast<uint32_t*>(Fifos().Take());
    Setup(mod, kind);
}

void ModuleRun::Begin(Module& mod, RunKind kind, bool resume, double presetS, uint64_t serial) noexcept
{
    if (!resume || !seeded_) {
        if (seeded_)
            bins_.ZeroInPlace();
        seeded_ = true;
        for (int ch = 0; ch < kChannels; ++ch) {
            ChannelRun& c = channels_[ch];
            c = BlankChannel();
            c.histogram = bins_.Span().subspan(size_t(ch) * kBins, kBins);
            c.stream = signal::EventStream(RunSeed(mod, ch, signal::kStreamRun, serial), 0.0);
            c.energyRng = signal::Rng(RunSeed(mod, ch, signal::kStreamEnergy, serial));
            c.traceRng = signal::Rng(RunSeed(mod, ch, kStreamListTrace, serial));
            c.timingRng = signal::Rng(RunSeed(mod, ch, kStreamTriggerTime, serial));
        }
        fifoWords_ = 0;
        fullSince_ = -1;
        fullS_ = 0;
        runTime_ = 0;
        eventNumber_ = 0;
    }
    kind_ = kind;
    module_ = mod.Index();
    state_ = State::Running;
    endingPolls_ = 0;
    segmentNow_ = Crate::Get().Now();
    segmentRunTime_ = runTime_;
    presetS_ = presetS;
    mod.ModWord(modw::RunKind) = kind == RunKind::Mca ? QUILO16_RUN_MCA : QUILO16_RUN_LIST_MODE;
    mod.ModWord(modw::ResumeFlag) = resume ? 1u : 0u;
    WriteResults(mod);
}

// The module's block of histograms (2 MB), in one huge page where the kernel gives one.
void ModuleRun::MapBins()
{
    if (bins_.size() == 0)
        bins_ = ZeroPages<uint32_t>::MappedForHugePages(size_t(kChannels) * kBins);
}

std::span<const uint32_t> ModuleRun::Histogram(int ch) const
{
    static const std::array<uint32_t, kBins> kNoCounts {};
    if (bins_.size() == 0)
        return kNoCounts;
    return bins_.Span().subspan(size_t(ch) * kBins, kBins);
}

double ModuleRun::TargetAt(double now) const
{
    const double target = segmentRunTime_ + std::max(0.0, now - segmentNow_);
    return presetS_ > 0 ? std::min(target, segmentRunTime_ + presetS_) : target;
}

double ModuleRun::Lag() const
{
    return state_ == State::Running ? std::max(0.0, TargetAt(Crate::Get().Now()) - runTime_) : 0.0;
}

bool ModuleRun::StepInBackground(double now, double budgetS)
{
    if (state_ != State::Running)
        return false;
    const double target = TargetAt(now);
    // A list-mode slice of 1 ms holds about 50 records a channel.
    const double slice = kind_ == RunKind::ListMode ? kSliceS / 10 : kSliceS;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(budgetS);
    while (runTime_ < target && std::chrono::steady_clock::now() < until)
        AdvanceTo(std::min(target, runTime_ + slice), false);
    return runTime_ < target;
}

void ModuleRun::Update(Module& mod)
{
    if (state_ != State::Running)
        return;
    if (!mod.Booted()) { // released or switched off: the run is gone
        AdvanceTo(runTime_, true);
        state_ = State::Idle;
        WriteResults(mod);
        return;
    }
    const double target = TargetAt(Crate::Get().Now());
    const bool presetReached = presetS_ > 0 && target >= segmentRunTime_ + presetS_;
    // In slices, so that a long stretch does not hold all its events at once (the result does
    // not depend on the slicing).
    while (runTime_ + kSliceS < target)
        AdvanceTo(runTime_ + kSliceS, false);
    AdvanceTo(std::max(target, runTime_), presetReached);
    if (presetReached)
        state_ = State::Idle;
    WriteResults(mod);
}

void ModuleRun::End(Module& mod)
{
    Update(mod);
    if (state_ != State::Running)
        return;
    AdvanceTo(runTime_, true);
    state_ = State::Ending;
    endingPolls_ = kEndingPolls;
    WriteResults(mod);
}

int32_t ModuleRun::PollStatus(Module& mod)
{
    Update(mod);
    if (state_ == State::Ending) {
        if (endingPolls_-- > 0)
            return 1;
        state_ = State::Idle;
        WriteResults(mod);
    }
    return state_ == State::Running ? 1 : 0;
}

// Draws the events up to runTime, turns them into triggers and finishes every trigger whose
// processing is complete by then (all of them when the run ends), in the order of the times at
// which they are complete.
void ModuleRun::AdvanceTo(double runTime, bool final)
{
    std::vector<Done>& done = done_;
    std::vector<signal::Event>& fresh = fresh_;
    done.clear();
    for (int ch = 0; ch < kChannels; ++ch) {
        ChannelRun& c = channels_[ch];
        const ChannelSetup& s = setup_[ch];
        if (!s.good)
            continue;
        fresh.clear();
        c.stream.Advance(s.signal, runTime - c.stream.Now(), fresh);
        for (const signal::Event& e : fresh) {
            // The noise of the energy: one draw for every event, in the stream's order, whether it
            // triggers or not, so that an event that triggers where it did not before (or no
            // longer does) leaves every other event's energy as it was.
            const double energyNormal = c.energyRng.Normal();
            if (s.trace)
                c.history.push_back(e);
            const double height = signal::Amplitude(s.signal, e.energyKeV);
            // Every pulse, triggering or not, adds to the energy filter of the triggers whose
            // output is still to be taken.
            if (e.time < c.openUntil)
                for (Pending& p : c.pending)
                    if (!p.pileUp && !p.dead && e.time < p.gapStart + s.sampleS)
                        p.filtered += height * s.shaper.Pulse((e.time - p.gapStart) / kUs);
            while (c.recentCount > 0 &&
                   (c.recentCount == ChannelRun::kRecent || c.recent[c.recentFirst].time < e.time - s.recentS)) {
                const RecentPulse& r = c.recent[c.recentFirst];
                c.recentFirst = (c.recentFirst + 1) % ChannelRun::kRecent;
                --c.recentCount;
                if (!s.tails)
                    continue;
                const double age = r.time - c.tailTime;
                // A tail older than kForgetTaus decay times is below any ADC's resolution.
                c.tailSum =
                    (age < s.forgetS ? c.tailSum * std::exp(-age / s.decayS) : 0.0) + r.height * s.shaper.DecayPart();
                c.tailTime = r.time;
            }
            c.recent[(c.recentFirst + c.recentCount++) % ChannelRun::kRecent] = RecentPulse {e.time, height};
            // The trigger filter sees the part of the pulse inside the ADC's range only.
            const double seen = std::max(0.0, std::min(height, s.heightToTop) - s.heightToZero);
            if (seen * s.triggerGain < s.threshold) {
                c.quiet[c.quietCount++ % ChannelRun::kQuiet] = RecentPulse {e.time, height};
                c.quietLast = e.time;
                continue;
            }
            // Within the dead time: a pulse the trigger filter does not resolve adds to the
            // trigger's energy, one in the pile-up window spoils it, a later one is lost to the dead
            // time alone (the trigger's energy is complete by then).
            // A trigger while the FIFO is full takes its course like any other (its dead time, its
            // followers, its time stamp's draw, the baseline measured before it), only its event is
            // lost: so what happens to the events does not depend on when the run is brought up to
            // the clock, only on when the FIFO filled up and when it was read.
            if (e.time < c.busyUntil && !c.pending.empty()) {
                Pending& cur = c.pending.back();
                if (e.time - cur.time <= s.resolveS)
                    cur.keV += e.energyKeV;
                else if (e.time - cur.time <= s.pileUpS)
                    cur.pileUp = true;
                c.lastTrigger = e.time;
                continue;
            }
            Pending& p = c.pending.emplace_back(Pending {e.time, e.energyKeV, e.time - c.lastTrigger <= s.pileUpS});
            p.stamp = TriggerStamp(c, s, e.time, height);
            p.normal = energyNormal;
            if (!p.pileUp) {
                OpenEnergy(c, s, p);
                c.openUntil = p.gapStart + s.sampleS;
            }
            ++c.input;
            CountIfLost(c, p);
            c.busyUntil = e.time + s.deadS;
            c.lastTrigger = e.time;
        }
        // A trigger is complete once the run has passed its finishing time; the following trigger
        // can still mark it as piled up until then.
        while (!c.pending.empty() && (final || DoneAt(s, c.pending.front()) <= runTime)) {
            done.push_back(Done {DoneAt(s, c.pending.front()), ch, c.pending.front()});
            c.pending.pop_front();
        }
        if (final) {
            // The DSP finishes its work when the run stops: the dead time beyond the end belongs to
            // no run time, and a resumed run starts on an idle channel (its first event triggers).
            c.busyUntil = std::min(c.busyUntil, runTime);
            c.lastTrigger = -1e300;
        }
    }
    runTime_ = runTime;
    // Energies first (each channel's in the order of its triggers), fetching the histogram bins
    // they fall into, then the records and counts.
    for (Done& d : done)
        if (!d.p.dead)
            Measure(d.ch, d.p);
    if (kind_ != RunKind::ListMode) { // histograms need no order
        for (Done& d : done)
            Finish(d.ch, d.p, std::min(d.at, runTime));
    } else { // the FIFO's order, sorting small keys
        order_.clear();
        for (uint32_t i = 0; i < done.size(); ++i)
            order_.push_back(DoneKey {done[i].at, uint32_t(done[i].ch), i});
        std::sort(order_.begin(), order_.end(),
                  [](const DoneKey& a, const DoneKey& b) { return a.at != b.at ? a.at < b.at : a.ch < b.ch; });
        for (const DoneKey& k : order_)
            Finish(int(k.ch), done[k.index].p, std::min(k.at, runTime));
        // The triggers still in work that came after the FIFO filled up in this stretch are lost.
        if (fullSince_ >= 0)
            for (ChannelRun& c : channels_)
                for (Pending& p : c.pending)
                    CountIfLost(c, p);
    }
    for (int ch = 0; ch < kChannels; ++ch) { // keep only the events whose tails still matter
        ChannelRun& c = channels_[ch];
        if (c.history.empty())
            continue;
        const ChannelSetup& s = setup_[ch];
        const double keep = runTime - s.finishS - (s.preTrigger * s.traceDtUs + kTailTaus * s.signal.tauUs) * kUs;
        auto first = std::lower_bound(c.history.begin(), c.history.end(), keep,
                                      [](const signal::Event& e, double t) { return e.time < t; });
        if (first - c.history.begin() > 1024 || first == c.history.end())
            c.history.erase(c.history.begin(), first);
    }
}

void ModuleRun::OpenEnergy(ChannelRun& c, const ChannelSetup& s, Pending& p)
{
    p.gapStart = p.time - s.leadS;
    // The trigger's own pulse is the latest.
    double out = c.recent[(c.recentFirst + c.recentCount - 1) % ChannelRun::kRecent].height * s.ownPulse;
    for (uint32_t i = 0; i + 1 < c.recentCount; ++i) {
        const RecentPulse& r = c.recent[(c.recentFirst + i) % ChannelRun::kRecent];
        out += r.height * s.shaper.Pulse((r.time - p.gapStart) / kUs);
    }
    double tail = 0;
    if (s.tails) {
        const double age = p.gapStart - s.shaper.RiseUs() * kUs - c.tailTime;
        tail = age < s.forgetS ? c.tailSum * std::exp(-age / s.decayS) : 0.0;
    }
    // The DSP takes away its running baseline, which the pulses below the threshold raise and the
    // tails move when TAU is off the decay, and measures a new one before the pulse. Each
    // trigger's measurement stands for the DSP's last one in the stretch before it, ending where
    // the energy filter's earlier sum begins.
    p.filtered = out + tail * s.shaper.Tail() - s.shaper.Level() * c.baselineOffset;
    double measured = tail * s.shaper.BaselineTail();
    const double start = p.time - s.baselineS;
    if (c.quietLast > start - s.riseGoneS)
        measured += QuietInBaseline(c, s, start);
    c.baselineOffset += (measured - c.baselineOffset) * s.baselineWeight;
}

double ModuleRun::QuietInBaseline(const ChannelRun& c, const ChannelSetup& s, double start)
{
    // Those within it, or rising just before it (the latest first).
    const double from = start - s.riseGoneS, to = start + s.shaper.BaselineUs() * kUs;
    double value = 0;
    for (uint32_t i = 0; i < std::min(c.quietCount, ChannelRun::kQuiet); ++i) {
        const RecentPulse& q = c.quiet[(c.quietCount - 1 - i) % ChannelRun::kQuiet];
        if (q.time <= from)
            break;
        if (q.time < to)
            value += q.height * s.shaper.Baseline((q.time - start) / kUs);
    }
    return value;
}

void ModuleRun::Measure(int ch, Pending& p)
{
    if (p.pileUp)
        return;
    ChannelRun& c = channels_[ch];
    const ChannelSetup& s = setup_[ch];
    const double height = signal::Amplitude(s.signal, p.keV);
    const double measured = p.filtered + std::sqrt(s.shaper.Variance(height) + s.baselineVar) * p.normal;
    const double energy = std::max(0.0, std::round(measured * s.energyPerAdc));
    // Out of range: a pulse that leaves the ADC range, and any pulse on a baseline that the ADC
    // clips (the filter sees the rail, not the pulse's start).
    const double base = s.signal.baseline, top = base + s.signal.sign * height;
    p.overflow = energy > 65535.0 || top > s.signal.AdcMax() || top < 0 || base < 0 || base > s.signal.AdcMax();
    p.energy = p.overflow ? uint16_t(65535) : uint16_t(energy);
    if (s.histogram && p.energy >= s.emin)
        __builtin_prefetch(&c.histogram[(p.energy - s.emin) >> s.binShift], 1);
}

// A trigger at or after the moment the FIFO filled up: lost, not input. Counted once, as soon as
// the trigger or the FIFO's filling is known.
bool ModuleRun::CountIfLost(ChannelRun& c, Pending& p)
{
    if (!p.dead && fullSince_ >= 0 && p.time >= fullSince_) {
        p.dead = true;
        --c.input;
        ++c.lost;
    }
    return p.dead;
}

void ModuleRun::Finish(int ch, Pending& p, double at)
{
    ChannelRun& c = channels_[ch];
    const ChannelSetup& s = setup_[ch];
    if (CountIfLost(c, p))
        return;
    // Its dead time, up to the end of the run and to the moment the FIFO filled up (from then on
    // the whole module is dead).
    double deadEnd = std::min(p.time + s.deadS, runTime_);
    if (fullSince_ >= 0)
        deadEnd = std::min(deadEnd, fullSince_);
    c.deadS += std::max(0.0, deadEnd - p.time);
    if (p.pileUp) {
        ++c.pileUp;
        return;
    }
    const uint32_t number = eventNumber_++;
    const bool overflow = p.overflow;
    uint16_t flags = overflow ? lm::kFlagEnergyOverflow : 0;
    const uint16_t word = p.energy;

    if (kind_ == RunKind::ListMode) {
        lm::Record r;
        r.traceLength = uint16_t(s.traceLength);
        if (fullSince_ >= 0 || fifoWords_ + r.Words() > lm::kFifoWords) {
            if (fullSince_ < 0)
                fullSince_ = at;
            ++c.lost;
            return;
        }
        r.channel = uint8_t(ch);
        r.module = uint8_t(module_);
        r.fastRange = fastRange_;
        r.adcBits = uint8_t(s.signal.adcBits);
        r.adcMsps = adcMsps_;
        const double ticks = std::max(p.stamp, 0.0) * kTicksPerSecond;
        if (s.timing.Cfd()) {
            r.timestamp = uint64_t(ticks) & 0xFFFFFFFFFFFFull;
            r.cfdFraction = uint16_t(std::min(65535.0, (ticks - std::floor(ticks)) * 65536.0));
        } else { // a sample of the trigger filter: whole ticks
            r.timestamp = uint64_t(std::llround(ticks)) & 0xFFFFFFFFFFFFull;
        }
        r.energy = word;
        r.eventNumber = number;
        r.preTrigger = uint16_t(s.preTrigger);
        uint32_t* const words = fifo_ + fifoWords_;
        if (r.traceLength) { // rendered straight into the record's words
            const double t0 = p.stamp - s.preTrigger * s.traceDtUs * kUs;
            // Only the events whose tails still reach into the trace.
            const double from = t0 - kTailTaus * s.signal.tauUs * kUs;
            auto first = std::lower_bound(c.history.begin(), c.history.end(), from,
                                          [](const signal::Event& e, double t) { return e.time < t; });
            if (s.traceRenderer.RenderPacked(std::span(first, c.history.end()), t0, c.traceRng, r.traceLength,
                                             words + lm::kHeaderWords))
                flags |= lm::kFlagTraceClipped;
        }
        r.flags = flags;
        lm::EncodeHeader(r, words);
        fifoWords_ += r.Words();
    }
    ++c.stored;
    if (overflow) {
        ++c.overflow;
        return;
    }
    if (!s.histogram)
        return;
    if (word < s.emin) {
        ++c.underflow;
        return;
    }
    ++c.inRange;
    ++c.histogram[std::min<uint32_t>((word - s.emin) >> s.binShift, kBins - 1)];
}

void ModuleRun::FifoRead()
{
    fifoWords_ = 0;
    if (fullSince_ < 0)
        return;
    fullS_ += runTime_ - fullSince_;
    for (ChannelRun& c : channels_) {
        for (Pending& p : c.pending)
            CountIfLost(c, p);
        // A lost trigger still keeps its channel busy for the rest of its dead time.
        if (!c.pending.empty() && c.pending.back().dead && c.busyUntil > runTime_)
            c.deadS += c.busyUntil - runTime_;
    }
    fullSince_ = -1;
}

double ModuleRun::LiveTimeS(int ch) const
{
    const ChannelRun& c = channels_[ch];
    const double fullNow = fullSince_ >= 0 ? runTime_ - fullSince_ : 0.0;
    const double limit = fullSince_ >= 0 ? fullSince_ : runTime_;
    double busy = 0; // dead time so far of the triggers still in work
    for (const Pending& p : c.pending)
        if (!p.dead && p.time < limit)
            busy += std::min(p.time + setup_[ch].deadS, limit) - p.time;
    return std::max(0.0, runTime_ - c.deadS - busy - fullS_ - fullNow);
}

void ModuleRun::WriteResults(Module& mod) const
{
    uint64_t events = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        const ChannelRun& c = channels_[ch];
        events += c.stored;
        Put64(mod, resw::LiveTimeHi, resw::LiveTimeLo, Ticks(LiveTimeS(ch)), ch);
        Put64(mod, resw::InputCountsHi, resw::InputCountsLo, c.input, ch);
        Put64(mod, resw::StoredCountsHi, resw::StoredCountsLo, c.stored, ch);
        Put64(mod, resw::PileupHi, resw::PileupLo, c.pileUp, ch);
        Put64(mod, resw::OverflowHi, resw::OverflowLo, c.overflow, ch);
        Put64(mod, resw::UnderflowHi, resw::UnderflowLo, c.underflow, ch);
        Put64(mod, resw::InRangeHi, resw::InRangeLo, c.inRange, ch);
        Put64(mod, kLostHi, kLostLo, c.lost, ch);
    }
    Put64(mod, resw::RealTimeHi, resw::RealTimeLo, Ticks(runTime_));
    Put64(mod, resw::RunTimeHi, resw::RunTimeLo, Ticks(runTime_ - segmentRunTime_));
    Put64(mod, resw::EventsHi, resw::EventsLo, events);
    mod.ResultWord(resw::RunActive) = state_ == State::Idle ? 0u : 1u;
    mod.ResultWord(resw::FifoWords) = uint32_t(fifoWords_);
    mod.ResultWord(resw::SyncDone) = 1;
    mod.ResultWord(resw::EventHeaderLen) = lm::kHeaderWords;
}

} // namespace quilo::acq
