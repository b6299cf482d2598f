// Runs of a module: the MCA and list-mode acquisition as the module's DSP performs it, on the
// event stream of the signal model (SignalModule.h).
//
// What a run does, channel by channel, with the settings applied when the run (or its resume)
// starts:
// - Events come from the channel's Poisson stream. An event triggers when the part of its pulse
//   inside the ADC's range reaches TRIGGER_THRESHOLD in the trigger filter: a channel whose
//   baseline lies above the range, or so far below it that a pulse does not reach code 0, sees
//   nothing of it (no trigger, no dead time). Pulses that fall in the trace (the polarity bit
//   disagrees with the detector) never trigger; CHANNEL_CSRA bit 2 (good channel) clear: the
//   channel takes nothing.
// - The trigger fires when the trigger filter's output crosses the threshold (leading edge), or,
//   with CHANNEL_CSRA bit 10 set, when its CFD (the output x (1 - CFDScale / 8) less the output
//   CFDDelay earlier) changes sign (signal::TriggerTiming). The time stamp is that moment: a
//   leading edge fires later on small pulses than on large ones (walk), the more so the higher
//   the threshold and the longer the filter, and at the first sample of the trigger filter past
//   the crossing (no fraction of a tick); the CFD fires at one delay for every height and gives
//   the fraction of a tick. Either scatters with the noise on the filter over the slope of its
//   output (jitter), more on small pulses.
// - A trigger keeps the channel busy for the energy filter's dead time (DeadTimeUs); triggers
//   during that time are not counted (non-paralysable dead time), so input rate = counted
//   triggers / live time estimates the true rate. An event within the trigger filter's length
//   after a trigger is not resolved from it: its energy adds to the trigger's (sum peaks). An
//   event closer than the pile-up window (PileUpWindowUs) before or after a trigger spoils its
//   energy: the event is rejected as piled up. A later event within the dead time comes after
//   the energy is complete: it is lost to the dead time alone.
// - An accepted event gets its energy from the energy filter (signal::EnergyShaper, built on the
//   channel's TAU): its own pulse, every other pulse within the filter's sums (those below the
//   threshold too), the residue that the tails of all older pulses leave when TAU is off their
//   decay, less the DSP's running baseline (each new measurement weighted 2^-BASELINE_AVERAGE,
//   itself moved by those tails and raised by the pulses below the threshold that fall in the
//   measurements: the higher the rate and the threshold, the lower and wider the lines), spread
//   by one normal draw for the charge statistics and the noise through the filter. It is a
//   16-bit value: the pulse height in units of the ADC range / 65536, so full scale is 65535 at
//   every ADC resolution. A pulse that leaves the ADC range, one that triggers from a baseline
//   below the range (clipped), or an energy beyond 16 bits, is an overflow (65535, flagged, not
//   histogrammed).
// - CHANNEL_CSRA bit 7 (histogram energies): the event's bin is (energy - EMIN) >> BINFACTOR in
//   32768 bins; energies below EMIN count as underflows.
// - List-mode runs put a record of each accepted event into the module's external FIFO (131072
//   words), with a trace of TRACE_LENGTH (TRACE_DELAY before the trigger) when CHANNEL_CSRA
//   bit 8 (capture trace) is set. A record that no longer fits is lost: the FIFO stops taking
//   events until it is read, and the lost ones are counted per channel. Only events that reach
//   the FIFO are histogrammed and counted as stored. The time the FIFO is full is dead time of
//   every channel: triggers then count as lost, not as input, so that input rate and live time
//   still measure the true rate and the output rate is that of the events delivered. A lost
//   trigger otherwise takes its course (dead time, unresolved followers, pile-up, time stamp), so
//   the outcome depends on when the FIFO filled up and when it was read, never on how often the
//   run was brought up to the clock in between.
// - Records enter the FIFO in the order of the time at which the DSP has finished each event
//   (its time stamp plus the longest of dead time, pile-up window and trace), so the FIFO's
//   contents do not depend on how often the program polls.
// Runs advance with Crate::Now() (the wall clock, or the virtual clock of tests): each call
// that touches a module first brings its run up to now, and the run updater keeps the running
// runs close to it in the background (RunUpdater.cpp). The preset time of a run is module 0's
// HOST_RT_PRESET, counted from the start (or resume) of the run; 0 runs until Quilo16EndRun.
// A new run clears histograms, statistics and the FIFO and draws a fresh event sequence; a
// resumed run continues all of them. After Quilo16EndRun a module reports its run as active for
// kEndingPolls more status polls while it finishes (a preset end stops at once).
//
// Statistics live in the module's result area (resw in Crate.h), 64-bit counters as high and
// low words, times in ticks of the 100 MHz system clock. Time stamps of records count the same
// ticks from the start of the new run (a resume continues them).
#pragma once

#include "Crate.h"
#include "Signal.h"
#include "ZeroPages.h"

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace quilo::lm {
class FileWriter;
}

namespace quilo::acq {

inline constexpr uint32_t kBins = 32768;
inline constexpr int kEndingPolls = 2;
// Per-channel counters of events lost because the FIFO was full (spare result words).
inline constexpr uint32_t kLostHi = resw::SpareChanResult;
inline constexpr uint32_t kLostLo = resw::SpareChanResult + 16;
// Stream numbers of the noise of list-mode traces and of the trigger's timing (SeedFor).
inline constexpr uint32_t kStreamListTrace = 8;
inline constexpr uint32_t kStreamTriggerTime = 9;

enum class RunKind { None, Mca, ListMode };

// A channel's settings as the run took them at its start.
struct ChannelSetup
{
    signal::ChannelSignal signal;
    signal::EnergyFilter filter;
    signal::EnergyShaper shaper; // the energy filter with the channel's TAU
    double leadS = 0; // the energy filter's gap begins this long before the trigger
    double sampleS = 0; // and its output is taken this long after the gap begins
    double recentS = 0; // pulses younger than this are followed one by one, older ones as a tail
    double riseGoneS = 0; // a pulse's rise has died away this long after it began
    double baselineS = 0; // the baseline measurement before a trigger begins this long before it
    double ownPulse = 0; // the energy filter's output for the trigger's own pulse of height 1
    double decayS = 1; // decay time of the pulses
    double forgetS = 1; // tails older than this are left out
    bool tails = true; // TAU is off the pulses' decay: their tails matter
    double baselineWeight = 1; // of each new baseline measurement in the running average
    double baselineVar = 0; // variance of the output from the running average's noise
    bool good = true, histogram = true, trace = false;
    double threshold = 0; // ADC units of pulse height
    // The heights (ADC steps) at which a rising pulse reaches code 0 and the ADC's top: the part
    // of it between them is inside the range.
    double heightToZero = 0, heightToTop = 0;
    double triggerGain = 1; // trigger filter response to a pulse of height 1
    signal::TriggerTiming timing; // when the trigger fires after a pulse begins (CSRA bit 10: CFD)
    double triggerStepS = 1e-8; // the trigger filter's sample interval
    double resolveS = 0; // trigger filter length: closer events are not resolved
    double pileUpS = 0, deadS = 0, finishS = 0;
    uint32_t traceLength = 0, preTrigger = 0;
    double traceDtUs = 0.01;
    signal::TraceRenderer traceRenderer; // the channel's traces at traceDtUs
    uint32_t emin = 0, binShift = 1;
    double energyPerAdc = 4; // energy units per ADC step of pulse height
};

// A trigger the DSP is still working on.
struct Pending
{
    double time; // seconds of run time at which the pulse begins
    double keV; // deposited energy, including unresolved followers
    bool pileUp;
    bool dead = false; // triggered while the external FIFO was full
    bool overflow = false; // set when the energy is measured
    uint16_t energy = 0;
    double gapStart = 0; // run time at which the energy filter's gap begins
    double filtered = 0; // energy filter output so far (ADC steps), baseline taken away
    double stamp = 0; // run time at which the trigger fired: the record's time stamp
    double normal = 0; // standard normal draw of the energy's noise
};

// A pulse of the channel, height in ADC steps.
struct RecentPulse
{
    double time, height;
};

struct ChannelRun
{
    signal::EventStream stream {0, 0.0};
    signal::Rng energyRng {0}, traceRng {0}, timingRng {0};
    std::vector<signal::Event> history; // recent events, for the tails in traces
    std::deque<Pending> pending;
    // The signal the energy filter sees: the recent pulses (a ring of recentCount from
    // recentFirst on, kept in place so that a poll of many channels reads no memory elsewhere; at
    // rates that fill it, the oldest goes to the tail early), and the decay parts of all older
    // ones, tailSum at run time tailTime; the DSP's running baseline, relative to the true one.
    static constexpr uint32_t kRecent = 16;
    std::array<RecentPulse, kRecent> recent {};
    uint32_t recentFirst = 0, recentCount = 0;
    double tailSum = 0, tailTime = 0, baselineOffset = 0;
    double quietLast = -1e300; // the latest pulse below the trigger threshold (see quiet)
    double openUntil = -1e300; // the last energy filter still open takes pulses until then
    double busyUntil = -1e300, lastTrigger = -1e300;
    double deadS = 0; // dead time of the finished triggers within the run
    uint64_t input = 0, stored = 0, pileUp = 0, overflow = 0, underflow = 0, inRange = 0, lost = 0;
    std::span<uint32_t> histogram; // the channel's kBins bins in the module's block
    // The latest pulses below the trigger threshold (a ring, quietCount of them written in all;
    // after the fields every event uses): the DSP cannot tell them from the baseline, so they sit
    // in its measurements.
    static constexpr uint32_t kQuiet = 8;
    uint32_t quietCount = 0;
    std::array<RecentPulse, kQuiet> quiet {};
};

// The channels of a module's run: their settings as the run took them and their state.
struct RunChannels
{
    std::array<ChannelSetup, kChannels> setup;
    std::array<ChannelRun, kChannels> runs;
};

// The run state of a module (Module::Ext<ModuleRun>()).
class ModuleRun
{
public:
    ModuleRun();
    ~ModuleRun();
    ModuleRun(const ModuleRun&) = delete;
    ModuleRun& operator=(const ModuleRun&) = delete;

    bool Running() const { return state_ == State::Running; }
    bool Idle() const { return state_ == State::Idle; }
    RunKind Kind() const { return kind_; }
    // Starts (resume false) or resumes a run in two steps, so that a start is all or nothing, also
    // for the modules of one start together: Prepare makes what the start can fail on (memory: the
    // histograms' block, the FIFO, the channels' settings) and leaves the run as it was, when it
    // throws as when no Begin follows; Begin (after Prepare, with the same kind and resume) starts
    // the run and cannot fail. presetS <= 0: no preset time.
    void Prepare(Module& mod, RunKind kind, bool resume);
    void Begin(Module& mod, RunKind kind, bool resume, double presetS, uint64_t serial) noexcept;
    // Makes the histograms' block, not yet in memory, unless the module has one (Prepare makes it
    // otherwise): before the starts of several modules run side by side, whose first runs then
    // bring their blocks into memory without waiting for one another.
    void MapBins();
    // Brings the run up to Crate::Now(); ends it at its preset time.
    void Update(Module& mod);
    // Run time the run is behind Crate::Now() (0 when it is not running).
    double Lag() const;
    // For the run updater, which holds Mutex() and not the crate lock: brings a running run
    // towards `now` (Crate::Now()) in short slices for about budgetS of wall time, up to its
    // preset end at most (which, like the results, is left to the next call that touches the
    // module). The outcome does not depend on how the run's time is split. True when the run is
    // still behind `now`.
    bool StepInBackground(double now, double budgetS);
    // Held by every call that touches the run (RunOf) and by the run updater's steps.
    std::mutex& Mutex() { return mutex_; }
    // Ends an active run now.
    void End(Module& mod);
    // 1 while running or finishing, else 0; each call while finishing uses up one poll.
    int32_t PollStatus(Module& mod);

    // kBins bins; all zero before the module's first run.
    std::span<const uint32_t> Histogram(int ch) const;
    std::span<const uint32_t> Fifo() const { return {fifo_, fifoWords_}; }
    // The program has read the FIFO: it is empty and takes events again.
    void FifoRead();
    void WriteResults(Module& mod) const;

    // The list-mode file the FIFO is saved to (kept open between saves of a run), under the name
    // fdPath; modules that save into the same file share its writer.
    std::shared_ptr<lm::FileWriter> file;
    std::string fdPath;
    bool truncatePending = false; // the first save of a new list-mode run starts the file anew
    // Lets go of the file: the last module to hold it writes out what is in flight (flushed to
    // the disk when `sync`) and closes it.
    void CloseFile(bool sync);

private:
    enum class State { Idle, Running, Ending };
    // The channels' settings for a run of this kind (read only while the run is running).
    void Setup(Module& mod, RunKind kind);
    static void SetUpTrigger(const Module& mod, int ch, ChannelSetup& s, uint32_t csra, double rise, double flat);
    // Run time the run reaches at Crate::Now() = now: up to the preset end at most.
    double TargetAt(double now) const;
    void AdvanceTo(double runTime, bool final);
    // The energy filter's output for a new trigger from the pulses so far, and the DSP's baseline.
    void OpenEnergy(ChannelRun& c, const ChannelSetup& s, Pending& p);
    // What the pulses below the threshold add to the baseline measurement that begins at start.
    static double QuietInBaseline(const ChannelRun& c, const ChannelSetup& s, double start);
    void Measure(int ch, Pending& p);
    // The time stamp of a trigger on a pulse of this height beginning at pulseTime.
    static double TriggerStamp(ChannelRun& c, const ChannelSetup& s, double pulseTime, double height);
    // Run time at which the DSP has finished a trigger.
    static double DoneAt(const ChannelSetup& s, const Pending& p);
    bool CountIfLost(ChannelRun& c, Pending& p);
    void Finish(int ch, Pending& p, double at);
    double LiveTimeS(int ch) const;

    struct Done
    { // a finished trigger
        double at; // when the DSP has finished it
        int ch;
        Pending p;
    };
    struct DoneKey
    {
        double at;
        uint32_t ch, index; // index into done_
    };
    std::vector<Done> done_; // scratch lists of AdvanceTo
    std::vector<DoneKey> order_;
    std::vector<signal::Event> fresh_;
    std::mutex mutex_;
    int module_ = 0; // the module's number, for the records
    uint8_t fastRange_ = 0; // of the records
    uint16_t adcMsps_ = 0;
    State state_ = State::Idle;
    bool seeded_ = false; // the event streams of a first run are drawn
    RunKind kind_ = RunKind::None;
    int endingPolls_ = 0;
    double segmentNow_ = 0; // Crate::Now() at the start of this segment
    double segmentRunTime_ = 0; // run time at the start of this segment
    double runTime_ = 0; // run time reached (seconds)
    double presetS_ = 0;
    uint32_t eventNumber_ = 0;
    double fullSince_ = -1; // run time at which the external FIFO filled up; < 0: not full
    double fullS_ = 0; // run time of the earlier full stretches
    // In huge pages shared by the modules' runs (about 200 KB each, every page of which a run's
    // start writes).
    RunChannels& channelState_;
    std::array<ChannelSetup, kChannels>& setup_ = channelState_.setup;
    std::array<ChannelRun, kChannels>& channels_ = channelState_.runs;
    // The histograms of all channels, kBins each, one block kept across runs (made at the first).
    ZeroPages<uint32_t> bins_;
    uint32_t* fifo_ = nullptr; // lm::kFifoWords words, from the module's first list-mode run on
    size_t fifoWords_ = 0;
};

// The module's run, held for the call in progress (Guard::HoldForCall): the run updater leaves it
// alone until the call returns.
ModuleRun& RunOf(Module& mod);

// Keeps every running module's run up to the clock in the background, on the machine's cores, so
// that a module nobody polls during its run has nothing left to catch up when the run ends and a
// list-mode save finds its records made. Called when runs start: the first call starts the
// updater (threads of the library, stopped when it is unloaded).
void KeepRunsUpToDate();
// Switches the updater on (the default, and after a reset) or off (runs then advance only when a
// call touches their module). Tests compare the two.
void SetRunUpdater(bool on);
// The longest run time a running module of the system is behind the clock (call under the crate
// lock outside any call; brings nothing up to date).
double RunsBehind();

// The preset time in seconds that module 0's HOST_RT_PRESET gives (0 = none).
double PresetSeconds(const Module& mod0);

} // namespace quilo::acq
