// Crate.h - the internal API of the simulated Quilo-16 crate, for everyone who builds an export.
//
// How an exported function is built (see exports/System.cpp for many examples):
//
//   extern "C" QUILOAPP_API int32_t Quilo16AcquireADCTrace(int16_t ModNum) try {
//     quilo::Guard g("Quilo16AcquireADCTrace", quilo::Key{ModNum}, ModNum);  // journal, lock,
//     if (g.Injected()) return g.Status();                                  // injected fault
//     quilo::Module* mod = g.Booted(ModNum);     // range, initialised and booted checks, logged
//     if (!mod) return g.Status();
//     if (something_wrong) return g.Fail(QUILO16_E_ARGUMENT, "why it failed");  // logged
//     ... work on *mod ...
//     return g.Return(QUILO16_OK);                                          // journal status
//   } catch (...) {
//     return quilo::Caught(__func__);  // no exception leaves the library: logged, journalled
//   }
//
// Guard: the first statement of every export. It takes the crate lock for the whole call,
//   matches the fault injections of QuiloSim.h (function, optionally module, channel and
//   parameter name), writes the call with its arguments and final status into the journal, and
//   offers the module checks (InSystem(), Booted(), BootedOrOffline(), Channel()) that log
//   their own failure. Fail(status, reason) writes "function(args): reason" into the message log.
//   Key{module, channel, "PARAM"} names what fault injection may match; -1 / nullptr = none.
//
// Crate::Get(): the one crate. Hardware() is the set of modules in the PXI slots (default crate,
//   QUILO16_SIM_CRATE file or QuiloSim set-up); Init() builds the system of Quilo16InitSystem;
//   Find(m) gives module m of the system (nullptr when out of range). Now() is the clock in
//   seconds: the wall clock since the library was loaded, or the virtual clock of QuiloSim.h
//   that tests drive. Seed() is the seed of every module's random generator (fixed by tests).
//   AddResetHook() lets another part clear its own crate-wide state on reset.
//
// Module: one module of the system. Its state is its DSP data memory 0x40000..0x5FFFF (32-bit
//   words, Word(address)); the named parameters are views of those words (Parameters below), so
//   the DSP memory views and the parameter form always agree. Offsets of the module, channel and
//   result areas are in namespaces modw, ChanVar and resw. Ext<T>() gives per-module state of
//   other parts (run state, trace buffers, histograms), created on first use and dropped when the
//   system is set up again. Rng() is the module's own random generator.
//
// Parameters: ChanPar / ModPar enumerate every parameter name in the read order of the program.
//   ReadChanPar / WriteChanPar convert between words and physical units, limit and quantise as the
//   hardware holds values and update the dependent words. Applied*() give what the signal
//   processing currently uses (words written with Quilo16IMbufferIO take effect after control
//   task 5 or 0).
//
// Analog model (Analog*): gain, polarity, offset-to-baseline and noise of a channel, shared by
//   everything that simulates signals so that offset adjustment, traces and baselines agree.
//
// Memory map (DSP variable and list files are generated from it): ParameterVariables(),
//   MemoryVariables(), MapSignature(). Block 1 (kTraceBuffer) and the list and baseline buffers of
//   block 0 are free for the trace and run functions to fill; the result area (resw) holds the run
//   statistics that Quilo16ReadStatisticsFromModule returns. Run state, FIFO contents and
//   histograms can live in Module::Ext<T>(); the run words the program writes are
//   modw::StartWait (SYNCH_WAIT), modw::ClockSync (IN_SYNCH), modw::PresetTimeBits
//   (HOST_RT_PRESET, float bits of seconds) and modw::RunKind.
// Files: Firmware.h (firmware and DSP name files, atomic writes: fw::WriteFileAtomic),
//   ParameterFile.h (.set files).
// Message log: Log(function, args, reason), LogInfo(text); bounded, oldest entries dropped.
#pragma once

#include <QuiloAppDLL.h>

#include "ZeroPages.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace quilo {

// ------------------------------------------------------------------------------------------------
// Memory map
// ------------------------------------------------------------------------------------------------
inline constexpr int kChannels = 16;
inline constexpr int kMaxModules = 24;
inline constexpr int kFirstSlot = 2;
inline constexpr int kLastSlot = 25;

inline constexpr uint32_t kDspFirst = 0x40000; // first word of DSP data memory
inline constexpr uint32_t kDspEnd = 0x60000; // one past the last word
inline constexpr uint32_t kDspWords = kDspEnd - kDspFirst;
inline constexpr uint32_t kBlock0First = 0x49180; // memory block 0: 0x49180 .. 0x4FFFF
inline constexpr uint32_t kBlock1First = 0x50000; // memory block 1: 0x50000 .. 0x5FFFF
inline constexpr uint32_t kModArea = 0x4A000; // module parameters, 64 words
inline constexpr uint32_t kModAreaWords = 64;
inline constexpr uint32_t kChanArea = 0x4A040; // channel parameters, 48 variables x 16 channels
inline constexpr uint32_t kChanAreaWords = 768;
inline constexpr uint32_t kResultArea = 0x4A340; // run statistics, 448 words
inline constexpr uint32_t kResultAreaWords = 448;
inline constexpr uint32_t kParAreaWords = kModAreaWords + kChanAreaWords + kResultAreaWords; // 1280
inline constexpr uint32_t kTraceBuffer = 0x50000; // ADC traces: 16 channels x 4096 words, 2 samples a word
inline constexpr uint32_t kTraceWordsPerChannel = 4096;
inline constexpr uint32_t kListBuffer = 0x4A500; // list-mode output buffer, 8192 words
inline constexpr uint32_t kListBufferWords = 8192;
inline constexpr uint32_t kBaselineRing = 0x4D500; // baseline ring, 8192 words
inline constexpr uint32_t kBaselineRingWords = 8192;

// Word offsets in the module area (address = kModArea + offset).
namespace modw {
enum : uint32_t {
    ModIndex = 0, // module number in the system (identity)
    CtrlRegA = 1, // MODULE_CSRA
    CtrlRegB = 2, // MODULE_CSRB
    ListFormat = 3,
    RunKind = 4, // run type of the current run
    HostTask = 5, // last control task run
    EventsPerBuffer = 6, // MAX_EVENTS
    CoincMask = 7,
    CoincWindow = 8,
    StartWait = 9, // SYNCH_WAIT
    ClockSync = 10, // IN_SYNCH
    ResumeFlag = 11,
    EnergyDecim = 12, // SLOW_FILTER_RANGE
    TriggerDecim = 13, // FAST_FILTER_RANGE
    HostChannel = 14,
    HostWord = 15,
    HostArgs = 16, // 16 words
    NeighbourTrigEna = 32, // FastTrigBackplaneEna
    CrateNumber = 33, // identity
    SlotNumber = 34, // identity
    BoardId = 35, // identity: serial number
    TriggerConfig = 36, // 4 words: TrigConfig0..3
    PresetTimeBits = 40, // HOST_RT_PRESET
    InitDone = 41,
    VariantCode = 42, // identity: hardware variant index
    AdcBits = 43, // identity
    AdcRate = 44, // identity
    SpareMod = 45, // 19 words
};
} // namespace modw

// Channel variables: 16 consecutive words each (address = kChanArea + 16 * variable + channel).
enum class ChanVar : uint32_t {
    CtrlA = 0, // CHANNEL_CSRA
    CtrlB, // CHANNEL_CSRB
    OffsetDac, // VOFFSET as DAC steps
    EnergyRise, // ENERGY_RISETIME, energy filter cycles
    EnergyGap, // ENERGY_FLATTOP, energy filter cycles
    TrigRise, // TRIGGER_RISETIME, trigger filter cycles
    TrigGap, // TRIGGER_FLATTOP, trigger filter cycles
    PeakSampleAt, // derived: where the energy filter is sampled
    PeakSeparation, // derived: pile-up inspection window
    CfdThreshold, // CFDThresh
    TrigThreshold, // TRIGGER_THRESHOLD in 1/16 ADC units
    ThresholdWidth, // derived
    PileupWindow, // derived
    TriggerAlign, // derived: trigger delay in filter cycles
    ResetHoldoff,
    ChanTrigStretchLen, // ChanTrigStretch, filter cycles
    TraceSamples, // TRACE_LENGTH in trace samples
    TraceXdt, // XDT in ADC clock cycles
    TrigOutWidth, // derived
    EnergyFloor, // EMIN
    BinShift, // BINFACTOR
    MultMaskLow, // MultiplicityMaskL
    PsaStart, // derived
    PsaLength, // derived
    IntegratorMode,
    BaselineCut, // BLCUT
    BaselinePct, // BASELINE_PERCENT
    FastOutDelay, // FtrigoutDelay, filter cycles
    BaselineAvgExp, // BASELINE_AVERAGE
    DecayTime, // TAU, float bits in microseconds
    MultMaskHigh, // MultiplicityMaskH
    BackplaneTrigLen, // FASTTRIGBACKLEN, filter cycles
    CfdDelayLen, // CFDDelay, filter cycles
    CfdScaleCode, // CFDScale
    ExtDelayLen, // ExternDelayLen, filter cycles
    ExtTrigStretchLen, // ExtTrigStretch, filter cycles
    VetoStretchLen, // VetoStretch, filter cycles
    QdcLen0, // QDCLen0 .. QDCLen7 (8 variables), filter cycles
    QdcLen7 = QdcLen0 + 7,
    TracePreTrig, // TRACE_DELAY in trace samples
    DigitalGain,
    SpareChan,
    Count // 48
};
static_assert(static_cast<uint32_t>(ChanVar::Count) * kChannels == kChanAreaWords);

// Word offsets in the result area (address = kResultArea + offset). 64-bit counters are split
// in a high and a low word. Times count ticks of the 100 MHz system clock (kSystemClockMHz).
inline constexpr double kSystemClockMHz = 100.0;
namespace resw {
enum : uint32_t {
    RealTimeHi = 0,
    RealTimeLo = 1, // time since the run started
    RunTimeHi = 2,
    RunTimeLo = 3, // time the module was acquiring
    EventsHi = 4,
    EventsLo = 5, // events processed
    DspError = 6,
    SyncDone = 7,
    BufferHeaderLen = 8,
    EventHeaderLen = 9,
    ChannelHeaderLen = 10,
    OutputBufAddr = 11,
    OutputBufLen = 12,
    FifoWords = 13,
    HardwareRev = 14,
    FpgaVariant = 15,
    DspRelease = 16,
    DspBuild = 17,
    RunActive = 18,
    SpareResult = 19, // 45 words
    // Per-channel arrays of 16 words from offset 64:
    LiveTimeHi = 64,
    LiveTimeLo = 80,
    InputCountsHi = 96,
    InputCountsLo = 112, // triggers seen (input count rate)
    StoredCountsHi = 128,
    StoredCountsLo = 144, // events kept (output count rate)
    PileupHi = 160,
    PileupLo = 176,
    OverflowHi = 192,
    OverflowLo = 208,
    UnderflowHi = 224,
    UnderflowLo = 240,
    InRangeHi = 256,
    InRangeLo = 272,
    BaselineMean = 288, // float bits, ADC units
    BaselineNoise = 304, // float bits, ADC units
    MeasuredTau = 320, // float bits, microseconds
    GateCountsHi = 336,
    GateCountsLo = 352,
    VetoCountsHi = 368,
    VetoCountsLo = 384,
    SpareChanResult = 400, // 3 x 16 words
};
} // namespace resw

// One named DSP variable of the DSP variable / list files.
struct DspVariable
{
    const char* name;
    uint32_t address;
    uint32_t words;
};
// The parameter area 0x4A000 .. 0x4A4FF in address order (the DSP variable file).
std::span<const DspVariable> ParameterVariables();
// Blocks 0 and 1, 0x49180 .. 0x5FFFF in address order (the DSP list file).
std::span<const DspVariable> MemoryVariables();
// A 32-bit signature of the memory map, written into every simulated firmware file.
uint32_t MapSignature();

// ------------------------------------------------------------------------------------------------
// Hardware variants
// ------------------------------------------------------------------------------------------------
struct Variant
{
    int index;
    const char* name; // "RevBCD", "RevF14b100m", ...
    int16_t msps; // 0 = any (RevBCD)
    int16_t bits; // 0 = any (RevBCD)
    double sampleClockMHz; // ADC clock
    double filterClockMHz; // clock of the FPGA filters (two or five samples a cycle above 100 MSPS)
    int minXdt10ns; // smallest ADC trace interval in units of 10 ns
};
inline constexpr int kVariants = 8;
const Variant& VariantAt(int index); // index 0..7
// The variant of a module key, or -1 when it matches none.
int FindVariant(int16_t rev, int16_t msps, int16_t bits);
// Index of a variant name, or -1.
int FindVariantByName(std::string_view name);

// ------------------------------------------------------------------------------------------------
// Modules and the crate
// ------------------------------------------------------------------------------------------------
struct ModuleInfo
{
    int16_t rev = 0;
    int32_t serial = 0;
    int16_t adcBits = 0;
    int16_t adcMsps = 0;
};

class Module
{
public:
    Module(int index, int slot, const ModuleInfo& info, bool offline, uint64_t seed);

    int Index() const { return index_; }
    int Slot() const { return slot_; }
    bool Offline() const { return offline_; }
    const ModuleInfo& Info() const { return info_; }
    int VariantIndex() const { return variant_; } // -1 = none
    bool HasVariant() const { return variant_ >= 0; }
    const Variant& Var() const; // only when HasVariant()
    bool Booted() const { return booted_; }

    double SampleClockMHz() const; // ADC clock; 100 when the module has no variant
    double FilterClockMHz() const;
    int AdcBits() const; // from the module information (12, 14 or 16)
    double AdcMax() const; // 2^bits - 1
    int MinXdtCycles() const; // smallest XDT in ADC clock cycles

    // DSP data memory. Addresses must lie in kDspFirst .. kDspEnd - 1.
    uint32_t& Word(uint32_t address)
    {
        pristine_ = false;
        return mem_[address - kDspFirst];
    }
    uint32_t Word(uint32_t address) const { return mem_[address - kDspFirst]; }
    uint32_t& ModWord(uint32_t offset) { return Word(kModArea + offset); }
    uint32_t ModWord(uint32_t offset) const { return Word(kModArea + offset); }
    uint32_t& ChanWord(ChanVar var, int ch) { return Word(ChanAddress(var, ch)); }
    uint32_t ChanWord(ChanVar var, int ch) const { return Word(ChanAddress(var, ch)); }
    uint32_t& ResultWord(uint32_t offset) { return Word(kResultArea + offset); }
    uint32_t ResultWord(uint32_t offset) const { return Word(kResultArea + offset); }
    static uint32_t ChanAddress(ChanVar var, int ch) { return kChanArea + 16u * static_cast<uint32_t>(var) + ch; }
    std::span<uint32_t> Memory()
    {
        pristine_ = false;
        return mem_.Span();
    }
    std::span<const uint32_t> Memory() const { return mem_.Span(); }

    // What the signal processing uses now (see ApplyFilters / ApplyOffsetDacs).
    const std::vector<uint32_t>& AppliedArea() const { return applied_; } // module + channel areas

    std::mt19937_64& Rng() { return rng_; }
    void Reseed(uint64_t seed);

    // Per-module state of other parts, created on first use (T must be default-constructible).
    template <class T> T& Ext()
    {
        auto& slot = ext_[std::type_index(typeid(T))];
        if (!slot)
            slot = std::make_shared<T>();
        return *static_cast<T*>(slot.get());
    }
    // The state of that kind when some part has created it, else nullptr (creates nothing).
    template <class T> T* FindExt()
    {
        auto it = ext_.find(std::type_index(typeid(T)));
        return it == ext_.end() ? nullptr : static_cast<T*>(it->second.get());
    }
    // The same as a share in it, which keeps it alive after the module is gone.
    template <class T> std::shared_ptr<T> ShareExt()
    {
        auto it = ext_.find(std::type_index(typeid(T)));
        return it == ext_.end() ? nullptr : std::static_pointer_cast<T>(it->second);
    }

    // Used by the system functions.
    void SetVariant(int variant);
    void SetBooted(bool booted) { booted_ = booted; }
    void ClearMemory(); // all words 0, then the identity words
    void WriteIdentity(); // module number, slot, serial, variant, ADC words
    void ApplyFilters(); // copies the module and channel areas into the applied state
    void ApplyOffsetDacs(); // copies only the offset DAC words

private:
    int index_;
    int slot_;
    ModuleInfo info_;
    bool offline_;
    int variant_ = -1;
    bool booted_ = false;
    ZeroPages<uint32_t> mem_; // only the pages a module uses are ever touched
    bool pristine_ = true; // no word but the identity words was reached for writing since set-up
    std::vector<uint32_t> applied_;
    std::mt19937_64 rng_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> ext_;
};

// A module in a slot of the simulated crate.
struct SlotModule
{
    int16_t slot;
    ModuleInfo info;
};

class Crate
{
public:
    static Crate& Get();
    std::recursive_mutex& Mutex() { return mutex_; }
    // The crate lock as the exports take it: a call that has to wait for it is counted, so that
    // background work (the run updater) can step aside between its slices.
    std::unique_lock<std::recursive_mutex> Lock();
    bool CallsWaiting() const { return waiting_.load(std::memory_order_relaxed) > 0; }
    // In the child of fork(), whose forking thread held the crate lock across the fork: the lock
    // free and no call waiting for it (the threads that waited were the parent's).
    void ResetLockInChild();

    // The modules in the slots. Default: the built-in crate, or the file named in QUILO16_SIM_CRATE.
    const std::vector<SlotModule>& Hardware() const { return hardware_; }
    void SetHardware(std::vector<SlotModule> modules);
    static std::vector<SlotModule> DefaultHardware();

    // The system of Quilo16InitSystem.
    bool Initialized() const { return initialized_; }
    bool Offline() const { return offline_; }
    int NumModules() const { return static_cast<int>(modules_.size()); }
    Module* Find(int m); // nullptr when m is out of range or the system is not initialised
    // Builds the system; false with *why on bad input (nothing changes then).
    bool Init(int numModules, const int16_t* slots, bool offline, std::string* why);
    void Release(); // no system

    // Clock in seconds (wall clock since load, or the virtual clock).
    double Now() const;
    void UseVirtualClock(bool on);
    bool VirtualClock() const { return virtualClock_; }
    void SetClock(double seconds);
    void AdvanceClock(double seconds);

    uint64_t Seed() const { return seed_; }
    void SetSeed(uint64_t seed); // also reseeds every module
    uint64_t ModuleSeed(int index) const;

    // Back to the state at load: default hardware, no system, real clock, default seed, empty log,
    // journal and faults; the reset hooks run.
    void ResetAll();
    void AddResetHook(std::function<void()> hook);

private:
    Crate();
    std::recursive_mutex mutex_;
    std::atomic<int> waiting_ {0};
    std::vector<SlotModule> hardware_;
    std::vector<std::unique_ptr<Module>> modules_;
    bool initialized_ = false;
    bool offline_ = false;
    // Set under the crate lock; read without it too (the run updater's threads follow the clock).
    std::atomic<bool> virtualClock_ {false};
    std::atomic<double> virtualNow_ {0.0};
    uint64_t seed_;
    std::vector<std::function<void()>> resetHooks_;
};

// Parses a crate file: one module a line "slot revision serial bits msps", '#' starts a comment.
// Returns false with *why (naming the line) on a malformed file.
bool ParseCrateFile(std::string_view text, std::vector<SlotModule>* out, std::string* why);

// ------------------------------------------------------------------------------------------------
// Parameters (Parameters.cpp)
// ------------------------------------------------------------------------------------------------
enum class ChanPar : int {
    TRIGGER_RISETIME,
    TRIGGER_FLATTOP,
    TRIGGER_THRESHOLD,
    ENERGY_RISETIME,
    ENERGY_FLATTOP,
    TAU,
    TRACE_LENGTH,
    TRACE_DELAY,
    VOFFSET,
    BASELINE_PERCENT,
    BLCUT,
    BASELINE_AVERAGE,
    EMIN,
    BINFACTOR,
    CHANNEL_CSRA,
    CHANNEL_CSRB,
    CFDDelay,
    CFDScale,
    CFDThresh,
    ExtTrigStretch,
    ChanTrigStretch,
    VetoStretch,
    FASTTRIGBACKLEN,
    ExternDelayLen,
    FtrigoutDelay,
    MultiplicityMaskL,
    MultiplicityMaskH,
    QDCLen0,
    QDCLen1,
    QDCLen2,
    QDCLen3,
    QDCLen4,
    QDCLen5,
    QDCLen6,
    QDCLen7,
    XDT,
    Count
};
enum class ModPar : int {
    MODULE_CSRA,
    MODULE_CSRB,
    MAX_EVENTS,
    SYNCH_WAIT,
    IN_SYNCH,
    HOST_RT_PRESET,
    SLOW_FILTER_RANGE,
    FAST_FILTER_RANGE,
    TrigConfig0,
    TrigConfig1,
    TrigConfig2,
    TrigConfig3,
    FastTrigBackplaneEna,
    Count
};
inline constexpr int kChanParCount = static_cast<int>(ChanPar::Count); // 36 (35 + XDT)
inline constexpr int kModParCount = static_cast<int>(ModPar::Count); // 13

const char* Name(ChanPar p);
const char* Name(ModPar p);
std::optional<ChanPar> FindChanPar(std::string_view name); // case-sensitive
std::optional<ModPar> FindModPar(std::string_view name);
ChanVar WordOf(ChanPar p); // the channel variable that holds the parameter
uint32_t ModWordOf(ModPar p); // offset in the module area of the word that holds it

// Physical value of a channel parameter from the module's words (or from the applied state).
double ReadChanPar(const Module& mod, ChanPar p, int ch);
double AppliedChanPar(const Module& mod, ChanPar p, int ch);
// Writes a physical value: limited and quantised, dependents updated, applied at once.
// Returns false (with *why) only for a value of the wrong kind (not finite, beyond 32 bits).
bool WriteChanPar(Module& mod, ChanPar p, int ch, double value, std::string* why);
int32_t ReadModPar(const Module& mod, ModPar p);
bool WriteModPar(Module& mod, ModPar p, int32_t value, std::string* why);

// Default parameters of a freshly booted module (the values of the default parameter file).
void LoadDefaultParameters(Module& mod);
// Limits every parameter word to what the module can hold and re-derives the derived words
// (control task 5 and file loads), then applies the filters.
void SanitizeParameters(Module& mod);
// Copies the parameter groups of an item mask (QUILO16_COPY_*) from one channel to another,
// through physical units so that the destination's clocks and ranges quantise them.
void CopyChannelGroups(const Module& src, int srcCh, Module& dst, int dstCh, uint32_t itemMask);
// Copies every parameter of src into dst (module words and, through physical units, every
// channel parameter including XDT; the baseline cut is computed anew for dst's noise); used
// when a record of another variant is loaded.
void CopyAllParameters(const Module& src, Module& dst);
// Recomputes the baseline cut of a channel from its energy filter, decay time and gain.
void UpdateBaselineCut(Module& mod, int ch);

// Time steps in microseconds.
double TriggerStepUs(const Module& mod); // 2^FAST_FILTER_RANGE / filter clock

// ------------------------------------------------------------------------------------------------
// Analog model of a channel
// ------------------------------------------------------------------------------------------------
inline constexpr double kAdcRangeVolts = 2.0; // ADC input range, peak to peak
inline constexpr double kOffsetDacVolts = 1.5; // offset DAC spans -1.5 .. +1.5 V
inline constexpr double kInputNoiseVolts = 1.0e-4; // input-referred noise, volts rms at 100 MSPS
                                                   // (its band follows the sampling rate)

double AnalogGain(const Module& mod, int ch); // V/V: 2.5 / 0.625 (rev F), 4.0 / 0.9 (others)
bool AnalogPositive(const Module& mod, int ch); // bit 5 of CHANNEL_CSRA (applied)
double AnalogOffsetVolts(const Module& mod, int ch); // applied offset DAC in volts
// Baseline position in ADC units for an offset in volts (may lie outside the ADC range).
double AnalogBaselineAdc(const Module& mod, double offsetVolts);
// Offset in volts that puts the baseline at adc (not limited).
double AnalogOffsetForBaseline(const Module& mod, double adc);
double AnalogNoiseAdc(const Module& mod, int ch); // noise rms in ADC units
// The ADC's own noise floor (thermal noise and clock jitter of the converter) in ADC steps rms,
// apart from its steps: from the converter's signal-to-noise ratio for a full-scale sine, 71.5,
// 75 and 78.5 dB at 12, 14 and 16 bits and 100 MSPS, 3 dB less for each doubling of the sampling
// rate (the same noise density over a wider band).
double AdcNoiseFloor(int bits, double sampleClockMHz);
double AnalogCountsPerVolt(const Module& mod); // ADC counts per volt at the ADC input

// ------------------------------------------------------------------------------------------------
// Message log (MessageLog.cpp)
// ------------------------------------------------------------------------------------------------
inline constexpr size_t kLogMaxChars = 65534;
// Appends "time stamp function(args): reason".
void Log(std::string_view function, std::string_view args, std::string_view reason);
void LogInfo(std::string_view text);
std::string LogText();
void LogClear();

// ------------------------------------------------------------------------------------------------
// Journal, fault injection and the call guard (Guard.cpp)
// ------------------------------------------------------------------------------------------------
struct JournalEntry
{
    std::string function;
    std::string args;
    int32_t status = 0;
};
inline constexpr size_t kJournalMax = 100000;

struct Fault
{
    std::string function;
    int module = -1; // -1 = any
    int channel = -1; // -1 = any
    std::string parameter; // empty = any
    int calls = 1; // how many matching calls fail
    int32_t status = QUILO16_E_INJECTED;
};

void AddFault(Fault f);
void ClearFaults();
void JournalEnable(bool on);
void JournalClear();
std::vector<JournalEntry> JournalSnapshot();
size_t JournalSize();

// What fault injection can match in a call.
struct Key
{
    int module = -1;
    int channel = -1;
    const char* parameter = nullptr;
};

// Argument text of the journal and the log: texts quoted, numbers in decimal, pointers as
// "ptr" or "NULL".
std::string FormatArg(const char* s);
std::string FormatArg(char* s);
std::string FormatArg(double v);
std::string FormatArg(float v);
template <class T> std::string FormatArg(const T& v)
{
    if constexpr (std::is_pointer_v<T>) {
        return v ? "ptr" : "NULL";
    } else if constexpr (std::is_same_v<T, bool>) {
        return v ? "1" : "0";
    } else {
        return std::to_string(v);
    }
}
template <class... A> std::string FormatArgs(const A&... a)
{
    std::string s;
    ((s += (s.empty() ? "" : ", ") + FormatArg(a)), ...);
    return s;
}

class Guard
{
public:
    template <class... A>
    Guard(const char* function, Key key, const A&... args) : Guard(function, key, FormatArgs(args...), 0)
    { }
    ~Guard();
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;

    // Non-zero (the injected status) when an injected fault matches this call; it is logged.
    int32_t Injected() const { return injected_; }
    int32_t Status() const { return status_; }
    const std::string& Args() const { return args_; }
    const char* Function() const { return function_; }

    int32_t Return(int32_t status)
    {
        status_ = status;
        return status;
    }
    // Logs "function(args): reason" and returns status.
    int32_t Fail(int32_t status, std::string_view reason);

    // Module checks; each logs its failure and sets Status(), returning nullptr.
    Module* InSystem(int m); // system initialised, m in range
    Module* Booted(int m); // and booted
    Module* BootedOrOffline(int m); // booted, or an offline module
    bool Channel(int ch); // 0..15
    bool Pointer(const void* p, const char* what);

    // Locks `m` (once per call, however often asked) until the outermost call in progress on this
    // thread returns, keeping `owner` alive until then: for state that other threads of the
    // library work on outside the crate lock (a module's run). Throws std::logic_error outside a
    // call.
    static void HoldForCall(std::shared_ptr<void> owner, std::mutex& m);

private:
    Guard(const char* function, Key key, std::string args, int);
    void ReleaseHeld();
    std::unique_lock<std::recursive_mutex> lock_;
    // What HoldForCall locked, in that order (outermost call only).
    std::vector<std::pair<std::shared_ptr<void>, std::unique_lock<std::mutex>>> held_;
    const char* function_;
    std::string args_;
    int32_t injected_ = 0;
    int32_t status_ = 0;
    int uncaught_; // exceptions in flight when the call began: more at the end = the call threw
};

// Resets faults, journal and log (part of Crate::ResetAll).
void ResetGuardState();

// The catch-all of every export, called in the handler of its function-try-block: logs the
// exception that ended the call (with the call's arguments when its Guard was made), journals the
// call with QUILO16_E_INTERNAL and returns that status. An export whose result is no status
// returns what its callers take for a failure.
int32_t Caught(const char* function) noexcept;

} // namespace quilo
