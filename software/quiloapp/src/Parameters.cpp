// Named parameters: views of a module's DSP words in physical units, with the limits, the
// quantisation and the couplings of the hardware.
#include "Crate.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace quilo {
namespace {

// ---- names --------------------------------------------------------------------------------------

// A table keyed by a parameter enumeration: the index of the first row that does not stand at the
// place of its key, or the table's size when every row does.
template <class Row, size_t N> constexpr size_t FirstRowOutOfPlace(const Row (&rows)[N])
{
    // constexpr, so the static_asserts below check the tables while compiling; with rows 3 and 4
    // swapped it returns 3.
    for (size_t i = 0; i < N; ++i)
        if (static_cast<size_t>(rows[i].par) != i)
            return i;
    return N;
}

// The key is kept in each row so that FirstRowOutOfPlace can prove the row order, which Name
// relies on when it indexes by enum value.
template <class Par> struct ParName
{
    Par par;
    const char* name;
};

// clang-format off
constexpr ParName<ChanPar> kChanNames[] = {
    {ChanPar::TRIGGER_RISETIME,  "TRIGGER_RISETIME"},
    {ChanPar::TRIGGER_FLATTOP,   "TRIGGER_FLATTOP"},
    {ChanPar::TRIGGER_THRESHOLD, "TRIGGER_THRESHOLD"},
    {ChanPar::ENERGY_RISETIME,   "ENERGY_RISETIME"},
    {ChanPar::ENERGY_FLATTOP,    "ENERGY_FLATTOP"},
    {ChanPar::TAU,               "TAU"},
    {ChanPar::TRACE_LENGTH,      "TRACE_LENGTH"},
    {ChanPar::TRACE_DELAY,       "TRACE_DELAY"},
    {ChanPar::VOFFSET,           "VOFFSET"},
    {ChanPar::BASELINE_PERCENT,  "BASELINE_PERCENT"},
    {ChanPar::BLCUT,             "BLCUT"},
    {ChanPar::BASELINE_AVERAGE,  "BASELINE_AVERAGE"},
    {ChanPar::EMIN,              "EMIN"},
    {ChanPar::BINFACTOR,         "BINFACTOR"},
    {ChanPar::CHANNEL_CSRA,      "CHANNEL_CSRA"},
    {ChanPar::CHANNEL_CSRB,      "CHANNEL_CSRB"},
    {ChanPar::CFDDelay,          "CFDDelay"},
    {ChanPar::CFDScale,          "CFDScale"},
    {ChanPar::CFDThresh,         "CFDThresh"},
    {ChanPar::ExtTrigStretch,    "ExtTrigStretch"},
    {ChanPar::ChanTrigStretch,   "ChanTrigStretch"},
    {ChanPar::VetoStretch,       "VetoStretch"},
    {ChanPar::FASTTRIGBACKLEN,   "FASTTRIGBACKLEN"},
    {ChanPar::ExternDelayLen,    "ExternDelayLen"},
    {ChanPar::FtrigoutDelay,     "FtrigoutDelay"},
    {ChanPar::MultiplicityMaskL, "MultiplicityMaskL"},
    {ChanPar::MultiplicityMaskH, "MultiplicityMaskH"},
    {ChanPar::QDCLen0,           "QDCLen0"},
    {ChanPar::QDCLen1,           "QDCLen1"},
    {ChanPar::QDCLen2,           "QDCLen2"},
    {ChanPar::QDCLen3,           "QDCLen3"},
    {ChanPar::QDCLen4,           "QDCLen4"},
    {ChanPar::QDCLen5,           "QDCLen5"},
    {ChanPar::QDCLen6,           "QDCLen6"},
    {ChanPar::QDCLen7,           "QDCLen7"},
    // XDT: lo rises to the module's smallest interval (EnforceXdt)
    {ChanPar::XDT,               "XDT"},
};
// Must follow ModPar order; Name(ModPar) indexes this table directly.
constexpr ParName<ModPar> kModNames[] = {
    {ModPar::MODULE_CSRA,          "MODULE_CSRA"},
    {ModPar::MODULE_CSRB,          "MODULE_CSRB"},
    {ModPar::MAX_EVENTS,           "MAX_EVENTS"},
    {ModPar::SYNCH_WAIT,           "SYNCH_WAIT"},
    {ModPar::IN_SYNCH,             "IN_SYNCH"},
    {ModPar::HOST_RT_PRESET,       "HOST_RT_PRESET"},
    {ModPar::SLOW_FILTER_RANGE,    "SLOW_FILTER_RANGE"},
    {ModPar::FAST_FILTER_RANGE,    "FAST_FILTER_RANGE"},
    {ModPar::TrigConfig0,          "TrigConfig0"},
    {ModPar::TrigConfig1,          "TrigConfig1"},
    {ModPar::TrigConfig2,          "TrigConfig2"},
    {ModPar::TrigConfig3,          "TrigConfig3"},
    {ModPar::FastTrigBackplaneEna, "FastTrigBackplaneEna"},
};
// clang-format on
static_assert(std::size(kChanNames) == kChanParCount);
// Without this check, a row out of order would make Name and FindChanPar quietly return the wrong
// parameter.
static_assert(FirstRowOutOfPlace(kChanNames) == kChanParCount, "a row of kChanNames out of the place of its ChanPar");
static_assert(std::size(kModNames) == kModParCount);
static_assert(FirstRowOutOfPlace(kModNames) == kModParCount, "a row of kModNames out of the place of its ModPar");

// ---- how each channel parameter lives in its word -----------------------------------------------

enum class Kind {
    Scaled, // value = word x step (time steps, plain integers, 1/16 ADC units)
    Word32, // 32-bit word, read back unsigned
    Csra, // control word, bits 0..21
    Tau, // float bits in microseconds
    Offset, // offset DAC steps <-> volts
};
// The unit of one word step of a Scaled parameter; StepOf turns it into a value, in microseconds
// for the time steps.
enum class Step { One, Sixteenth, Energy, Trigger, Trace, FilterClock, AdcClock };

// How one ChanPar lives in its word. lo and hi are word limits used by Scaled rows only; Offset
// rows are bounded by kDacMax, and Tau, Csra and Word32 rows carry 0, 0.
struct ChanDef
{
    ChanPar par;
    ChanVar var;
    Kind kind;
    Step step;
    uint32_t lo, hi; // word limits
    // Set for the trace words, whose counts Quantise rounds to even numbers.
    bool even = false;
};

constexpr uint32_t kCsraMask = 0x003FFFFFu; // bits 0..21
// Rise plus flat top may not pass 127 cycles; with rise at least 2 and gap at least 3, rise may
// reach 124 and gap 125.
constexpr uint32_t kEnergySumMax = 127, kEnergyRiseMin = 2, kEnergyGapMin = 3;
constexpr uint32_t kEnergyRiseMax = kEnergySumMax - kEnergyGapMin, kEnergyGapMax = kEnergySumMax - kEnergyRiseMin;
constexpr uint32_t kTrigSumMax = 127, kTrigRiseMin = 2, kTrigGapMin = 0;
constexpr uint32_t kTrigRiseMax = kTrigSumMax - kTrigGapMin, kTrigGapMax = kTrigSumMax - kTrigRiseMin;
constexpr uint32_t kTraceMax = 16384, kTraceDelayMax = 4096;
constexpr uint32_t kThresholdSumMax = 65535; // trigger rise cycles x threshold (ADC units)
// 65535 * 16 / 2 = 524280 sixteenths, the largest threshold allowed at the shortest trigger rise;
// ThresholdMax lowers it for longer rises.
constexpr uint32_t kThresholdMax = kThresholdSumMax * 16 / kTrigRiseMin; // 1/16 ADC units, at the shortest rise
constexpr uint32_t kXdtMaxCycles = 65535;
constexpr uint32_t kDacMax = 65535;
constexpr float kTauMin = 0.01f, kTauMax = 65535.0f;

// Assumes the eight QDC lengths are consecutive in ChanVar, starting at QdcLen0.
constexpr ChanVar QdcLen(uint32_t i) { return static_cast<ChanVar>(static_cast<uint32_t>(ChanVar::QdcLen0) + i); }

// clang-format off
constexpr ChanDef kChanDefs[] = {
    {ChanPar::TRIGGER_RISETIME,  ChanVar::TrigRise,           Kind::Scaled, Step::Trigger,     kTrigRiseMin,   kTrigRiseMax},
    {ChanPar::TRIGGER_FLATTOP,   ChanVar::TrigGap,            Kind::Scaled, Step::Trigger,     kTrigGapMin,    kTrigGapMax},
    {ChanPar::TRIGGER_THRESHOLD, ChanVar::TrigThreshold,      Kind::Scaled, Step::Sixteenth,   0,              kThresholdMax},
    {ChanPar::ENERGY_RISETIME,   ChanVar::EnergyRise,         Kind::Scaled, Step::Energy,      kEnergyRiseMin, kEnergyRiseMax},
    {ChanPar::ENERGY_FLATTOP,    ChanVar::EnergyGap,          Kind::Scaled, Step::Energy,      kEnergyGapMin,  kEnergyGapMax},
    {ChanPar::TAU,               ChanVar::DecayTime,          Kind::Tau,    Step::One,         0,              0},
    {ChanPar::TRACE_LENGTH,      ChanVar::TraceSamples,       Kind::Scaled, Step::Trace,       0,              kTraceMax, true},
    {ChanPar::TRACE_DELAY,       ChanVar::TracePreTrig,       Kind::Scaled, Step::Trace,       0,              kTraceDelayMax, true},
    {ChanPar::VOFFSET,           ChanVar::OffsetDac,          Kind::Offset, Step::One,         0,              kDacMax},
    {ChanPar::BASELINE_PERCENT,  ChanVar::BaselinePct,        Kind::Scaled, Step::One,         1,              99},
    {ChanPar::BLCUT,             ChanVar::BaselineCut,        Kind::Scaled, Step::One,         0,              65535},
    {ChanPar::BASELINE_AVERAGE,  ChanVar::BaselineAvgExp,     Kind::Scaled, Step::One,         0,              16},
    {ChanPar::EMIN,              ChanVar::EnergyFloor,        Kind::Scaled, Step::One,         0,              65535},
    {ChanPar::BINFACTOR,         ChanVar::BinShift,           Kind::Scaled, Step::One,         1,              6},
    {ChanPar::CHANNEL_CSRA,      ChanVar::CtrlA,              Kind::Csra,   Step::One,         0,              0},
    {ChanPar::CHANNEL_CSRB,      ChanVar::CtrlB,              Kind::Word32, Step::One,         0,              0},
    {ChanPar::CFDDelay,          ChanVar::CfdDelayLen,        Kind::Scaled, Step::FilterClock, 1,              63},
    {ChanPar::CFDScale,          ChanVar::CfdScaleCode,       Kind::Scaled, Step::One,         0,              7},
    {ChanPar::CFDThresh,         ChanVar::CfdThreshold,       Kind::Scaled, Step::One,         1,              65535},
    {ChanPar::ExtTrigStretch,    ChanVar::ExtTrigStretchLen,  Kind::Scaled, Step::FilterClock, 1,              4095},
    {ChanPar::ChanTrigStretch,   ChanVar::ChanTrigStretchLen, Kind::Scaled, Step::FilterClock, 1,              4095},
    {ChanPar::VetoStretch,       ChanVar::VetoStretchLen,     Kind::Scaled, Step::FilterClock, 1,              4095},
    {ChanPar::FASTTRIGBACKLEN,   ChanVar::BackplaneTrigLen,   Kind::Scaled, Step::FilterClock, 1,              4095},
    {ChanPar::ExternDelayLen,    ChanVar::ExtDelayLen,        Kind::Scaled, Step::FilterClock, 0,              255},
    {ChanPar::FtrigoutDelay,     ChanVar::FastOutDelay,       Kind::Scaled, Step::FilterClock, 0,              255},
    {ChanPar::MultiplicityMaskL, ChanVar::MultMaskLow,        Kind::Word32, Step::One,         0,              0},
    {ChanPar::MultiplicityMaskH, ChanVar::MultMaskHigh,       Kind::Word32, Step::One,         0,              0},
    {ChanPar::QDCLen0,           QdcLen(0),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    {ChanPar::QDCLen1,           QdcLen(1),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    {ChanPar::QDCLen2,           QdcLen(2),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    {ChanPar::QDCLen3,           QdcLen(3),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    {ChanPar::QDCLen4,           QdcLen(4),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    {ChanPar::QDCLen5,           QdcLen(5),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    {ChanPar::QDCLen6,           QdcLen(6),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    {ChanPar::QDCLen7,           QdcLen(7),                   Kind::Scaled, Step::FilterClock, 1,              32767},
    // XDT: lo rises to the module's smallest interval (EnforceXdt)
    {ChanPar::XDT,               ChanVar::TraceXdt,           Kind::Scaled, Step::AdcClock,    1,              kXdtMaxCycles},
};
// clang-format on
static_assert(std::size(kChanDefs) == kChanParCount);
static_assert(FirstRowOutOfPlace(kChanDefs) == kChanParCount, "a row of kChanDefs out of the place of its ChanPar");

// Indexes by enum value, which the static_assert above holds in place.
const ChanDef& Def(ChanPar p) { return kChanDefs[static_cast<int>(p)]; }

// ---- word sources -------------------------------------------------------------------------------

// Reads the words of the module or of its applied state.
struct Words
{
    const Module& mod;
    bool applied;
    // Applied words are indexed by their offset from kModArea; live words come from the module's
    // own memory.
    uint32_t Mod(uint32_t offset) const { return applied ? mod.AppliedArea()[offset] : mod.ModWord(offset); }
    uint32_t Chan(ChanVar v, int ch) const
    {
        const uint32_t a = Module::ChanAddress(v, ch);
        // ChanAddress gives an absolute DSP address, so kModArea is subtracted to index the
        // applied area.
        return applied ? mod.AppliedArea()[a - kModArea] : mod.Word(a);
    }
};

float FloatOf(uint32_t bits)
{
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}
uint32_t BitsOf(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// The double nearest the shortest decimal text of a float (47.3f reads back as 47.3).
double ShortestDouble(float f)
{
    // Non-finite values read as 0. to_chars gives the shortest text that round-trips the float, so
    // 47.3f reads back as 47.3 rather than 47.299999237060547.
    if (!std::isfinite(f))
        return 0.0;
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, f);
    if (ec != std::errc())
        return f;
    double d = f;
    std::from_chars(buf, end, d);
    return d;
}

uint32_t RangeOf(const Words& w, uint32_t offset, uint32_t lo, uint32_t hi)
{
    // Clamped so that a stray decimation word can never give a shift outside the hardware range.
    return std::clamp(w.Mod(offset), lo, hi);
}
constexpr uint32_t kSlowRangeMin = 1, kSlowRangeMax = 6, kFastRangeMin = 0, kFastRangeMax = 4;

// Microseconds, or value units, per word step. Energy steps are 2^EnergyDecim filter cycles: at
// decimation 3 with a 100 MHz filter clock that is 8 / 100 = 0.08 us. Trace steps scale sample
// clock cycles by the trigger decimation.
double StepOf(const Words& w, Step s)
{
    const Module& m = w.mod;
    switch (s) {
    case Step::One:
        return 1.0;
    case Step::Sixteenth:
        return 1.0 / 16.0;
    case Step::Energy:
        return std::ldexp(1.0, static_cast<int>(RangeOf(w, modw::EnergyDecim, kSlowRangeMin, kSlowRangeMax))) /
            m.FilterClockMHz();
    case Step::Trigger:
        return std::ldexp(1.0, static_cast<int>(RangeOf(w, modw::TriggerDecim, kFastRangeMin, kFastRangeMax))) /
            m.FilterClockMHz();
    case Step::Trace:
        return std::ldexp(1.0, static_cast<int>(RangeOf(w, modw::TriggerDecim, kFastRangeMin, kFastRangeMax))) /
            m.SampleClockMHz();
    case Step::FilterClock:
        return 1.0 / m.FilterClockMHz();
    case Step::AdcClock:
        return 1.0 / m.SampleClockMHz();
    }
    // Reached only for a Step outside the enumeration; it keeps every path returning.
    return 1.0;
}

double ReadFrom(const Words& w, ChanPar p, int ch)
{
    const ChanDef& d = Def(p);
    const uint32_t word = w.Chan(d.var, ch);
    switch (d.kind) {
    case Kind::Scaled:
        return word * StepOf(w, d.step);
    case Kind::Word32:
        return static_cast<double>(word);
    case Kind::Csra:
        return static_cast<double>(word & kCsraMask);
    case Kind::Tau:
        return ShortestDouble(FloatOf(word));
    case Kind::Offset:
        // Words map linearly onto -kOffsetDacVolts..+kOffsetDacVolts: 0 gives the negative end,
        // kDacMax the positive one. Larger words read as kDacMax.
        return std::min(word, kDacMax) * (2.0 * kOffsetDacVolts / kDacMax) - kOffsetDacVolts;
    }
    return 0.0;
}

// A value of the right kind: finite and within what any 32-bit word could mean.
bool Acceptable(double v, std::string* why)
{
    // Checked before any kind-specific conversion, so NaN, infinity and values beyond 2^32 - 1
    // never reach Quantise or the casts.
    if (!std::isfinite(v)) {
        *why = "value is not a finite number";
        return false;
    }
    if (std::fabs(v) > 4294967295.0) {
        *why = "value " + FormatArg(v) + " lies outside any 32-bit range";
        return false;
    }
    return true;
}

// A 32-bit word from a value given as unsigned (0..2^32-1) or two's complement (-2^31..-1).
bool WordFromValue(double v, uint32_t* word, std::string* why)
{
    // Rounded to the nearest integer first; negative values wrap to two's complement, so -1
    // becomes 0xFFFFFFFF, as does 4294967295.
    const double r = std::nearbyint(v);
    if (r < -2147483648.0 || r > 4294967295.0) {
        *why = "value " + FormatArg(v) + " does not fit a 32-bit word";
        return false;
    }
    *word = r < 0 ? static_cast<uint32_t>(static_cast<int64_t>(r) + 4294967296LL) : static_cast<uint32_t>(r);
    return true;
}

uint32_t Quantise(double value, double step, uint32_t lo, uint32_t hi, bool even)
{
    double c = value / step;
    // With even set, half the count is rounded and then doubled: c = 7.4 gives 3.7, then 4, then
    // 8. For example, 4.0 us at a 0.08 us step gives c = 50.
    c = even ? 2.0 * std::nearbyint(c / 2.0) : std::nearbyint(c);
    // Limits apply after rounding, so negative or huge values land on lo or hi rather than being
    // refused.
    if (c < lo)
        return lo;
    if (c > hi)
        return hi;
    return static_cast<uint32_t>(c);
}

// ---- couplings ----------------------------------------------------------------------------------

uint32_t ThresholdMax(uint32_t trigRise) { return kThresholdSumMax * 16u / std::max(trigRise, kTrigRiseMin); }

// Derived words of a channel: where the energy filter is sampled, pile-up window, trigger
// alignment, trace pre-trigger in filter cycles.
void Derive(Module& m, int ch)
{
    // Reads the raw words and writes only derived ones. With sl = 50, sg = 10 and EnergyDecim 3:
    // PeakSampleAt 58, PeakSeparation 65, PileupWindow 60, TriggerAlign 60 * 8 = 480.
    const uint32_t sl = m.ChanWord(ChanVar::EnergyRise, ch), sg = m.ChanWord(ChanVar::EnergyGap, ch);
    const uint32_t fl = m.ChanWord(ChanVar::TrigRise, ch), fg = m.ChanWord(ChanVar::TrigGap, ch);
    // Guards the unsigned subtraction for sums below 2.
    m.ChanWord(ChanVar::PeakSampleAt, ch) = sl + sg >= 2 ? sl + sg - 2 : 0;
    m.ChanWord(ChanVar::PeakSeparation, ch) = sl + sg + 5;
    m.ChanWord(ChanVar::PileupWindow, ch) = sl + sg;
    m.ChanWord(ChanVar::ThresholdWidth, ch) = fl;
    m.ChanWord(ChanVar::TrigOutWidth, ch) = fl + fg;
    // Clamped the same way StepOf reads the decimation, so the alignment agrees with the step used
    // for the energy times.
    const uint32_t slowDecim = 1u << std::clamp(m.ModWord(modw::EnergyDecim), kSlowRangeMin, kSlowRangeMax);
    m.ChanWord(ChanVar::TriggerAlign, ch) = (sl + sg) * slowDecim;
    m.ChanWord(ChanVar::PsaStart, ch) = m.ChanWord(ChanVar::TracePreTrig, ch);
    m.ChanWord(ChanVar::PsaLength, ch) = m.ChanWord(ChanVar::TraceSamples, ch);
}

// Limits the coupled words of a channel after one of them was set. `first` names the word that
// was written and keeps its value; the other one gives way.
void EnforceEnergySum(Module& m, int ch, bool riseWritten)
{
    // References, so the clamps and the trim write straight into the module.
    uint32_t& sl = m.ChanWord(ChanVar::EnergyRise, ch);
    uint32_t& sg = m.ChanWord(ChanVar::EnergyGap, ch);
    sl = std::clamp(sl, kEnergyRiseMin, kEnergyRiseMax);
    sg = std::clamp(sg, kEnergyGapMin, kEnergyGapMax);
    // The written word keeps its value and the other takes the rest: rise 100 written against gap
    // 40 gives gap 27, while gap 40 written against rise 100 gives rise 87. Each word's own
    // maximum leaves at least the other's minimum.
    if (sl + sg > kEnergySumMax)
        (riseWritten ? sg : sl) = kEnergySumMax - (riseWritten ? sl : sg);
}

void EnforceTriggerSum(Module& m, int ch, bool riseWritten)
{
    uint32_t& fl = m.ChanWord(ChanVar::TrigRise, ch);
    uint32_t& fg = m.ChanWord(ChanVar::TrigGap, ch);
    fl = std::clamp(fl, kTrigRiseMin, kTrigRiseMax);
    fg = std::clamp(fg, kTrigGapMin, kTrigGapMax);
    if (fl + fg > kTrigSumMax)
        (riseWritten ? fg : fl) = kTrigSumMax - (riseWritten ? fl : fg);
    uint32_t& thr = m.ChanWord(ChanVar::TrigThreshold, ch);
    // The threshold follows the rise just set: a rise of 10 cycles caps it at 65535 * 16 / 10 =
    // 104856 sixteenths.
    thr = std::min(thr, ThresholdMax(fl));
}

void EnforceTrace(Module& m, int ch, bool lengthWritten)
{
    uint32_t& len = m.ChanWord(ChanVar::TraceSamples, ch);
    uint32_t& del = m.ChanWord(ChanVar::TracePreTrig, ch);
    // Bit 0 is cleared so both stay even, then each is capped.
    len = std::min(len & ~1u, kTraceMax);
    del = std::min(del & ~1u, kTraceDelayMax);
    // If the delay is longer than the length, writing the length raises it to the delay, and
    // writing the delay lowers it to the length: delay 200 written with length 100 gives delay
    // 100.
    if (del > len)
        (lengthWritten ? len : del) = lengthWritten ? std::min(del, kTraceMax) : len;
}

void EnforceXdt(Module& m, int ch)
{
    uint32_t& x = m.ChanWord(ChanVar::TraceXdt, ch);
    // The lower limit comes from the module's MinXdtCycles, which is why the XDT rows give 1 as
    // lo.
    x = std::clamp(x, static_cast<uint32_t>(m.MinXdtCycles()), kXdtMaxCycles);
}

double NoiseAdcFor(const Module& m, uint32_t csra)
{
    // Bit 14 of the control word picks the high or low gain; the gain values depend on the board
    // revision.
    const bool high = (csra >> 14) & 1u;
    const double gain = m.Info().rev == 15 ? (high ? 2.5 : 0.625) : (high ? 4.0 : 0.9);
    const double frontEnd = kInputNoiseVolts * std::sqrt(m.SampleClockMHz() / 100.0) * gain * AnalogCountsPerVolt(m);
    const double adc = AdcNoiseFloor(m.AdcBits(), m.SampleClockMHz());
    // Adds front-end noise, ADC noise and the quantisation step's 1/12 in quadrature, giving rms
    // noise in ADC units.
    return std::sqrt(frontEnd * frontEnd + adc * adc + 1.0 / 12.0);
}

// Re-quantises the times of one filter to a new decimation, keeping them as near as can be.
uint32_t Rescale(uint32_t cycles, int oldRange, int newRange)
{
    // Keeps cycles * 2^range about constant: 50 cycles at range 3 become 25 at range 4 and 100 at
    // range 2.
    return static_cast<uint32_t>(std::nearbyint(std::ldexp(static_cast<double>(cycles), oldRange - newRange)));
}

void RequantiseEnergy(Module& m, int oldRange, int newRange)
{
    for (int ch = 0; ch < kChannels; ++ch) {
        uint32_t& sl = m.ChanWord(ChanVar::EnergyRise, ch);
        uint32_t& sg = m.ChanWord(ChanVar::EnergyGap, ch);
        // Clamped before rescaling so that stray words give sane results, then EnforceEnergySum
        // brings the pair within limits again: 100 cycles from range 3 to 1 rescale to 400, then
        // clamp to 124.
        sl = Rescale(std::clamp(sl, kEnergyRiseMin, kEnergySumMax), oldRange, newRange);
        sg = Rescale(std::clamp(sg, kEnergyGapMin, kEnergySumMax), oldRange, newRange);
        EnforceEnergySum(m, ch, true);
        // The cut depends on the energy times in cycles and the decimation, so it is recomputed
        // for the new range.
        UpdateBaselineCut(m, ch);
        Derive(m, ch);
    }
}

void RequantiseTrigger(Module& m, int oldRange, int newRange)
{
    for (int ch = 0; ch < kChannels; ++ch) {
        uint32_t& fl = m.ChanWord(ChanVar::TrigRise, ch);
        uint32_t& fg = m.ChanWord(ChanVar::TrigGap, ch);
        fl = Rescale(std::clamp(fl, kTrigRiseMin, kTrigSumMax), oldRange, newRange);
        fg = Rescale(std::min(fg, kTrigSumMax), oldRange, newRange);
        EnforceTriggerSum(m, ch, true);
        uint32_t& len = m.ChanWord(ChanVar::TraceSamples, ch);
        uint32_t& del = m.ChanWord(ChanVar::TracePreTrig, ch);
        // The trace step also scales with the trigger decimation, so the trace words are rescaled
        // here too; they are halved before and doubled after so they stay even.
        len = 2u * Rescale(std::min(len, kTraceMax) / 2u, oldRange, newRange);
        del = 2u * Rescale(std::min(del, kTraceDelayMax) / 2u, oldRange, newRange);
        EnforceTrace(m, ch, true);
        Derive(m, ch);
    }
}

} // namespace

// ---- names --------------------------------------------------------------------------------------

const char* Name(ChanPar p) { return kChanNames[static_cast<int>(p)].name; }
// Indexes by enum value, kept in order by the static_assert on kModNames.
const char* Name(ModPar p) { return kModNames[static_cast<int>(p)].name; }

// Exact, case-sensitive match over the table; an unknown name gives nullopt.
std::optional<ChanPar> FindChanPar(std::string_view name)
{
    for (int i = 0; i < kChanParCount; ++i)
        if (name == kChanNames[i].name)
            return static_cast<ChanPar>(i);
    return std::nullopt;
}

std::optional<ModPar> FindModPar(std::string_view name)
{
    for (int i = 0; i < kModParCount; ++i)
        if (name == kModNames[i].name)
            return static_cast<ModPar>(i);
    return std::nullopt;
}

ChanVar WordOf(ChanPar p) { return Def(p).var; }

// Read from the live words, so a changed FAST_FILTER_RANGE is seen at once.
double TriggerStepUs(const Module& mod) { return StepOf(Words {mod, false}, Step::Trigger); }

// ---- channel parameters -------------------------------------------------------------------------

double ReadChanPar(const Module& mod, ChanPar p, int ch) { return ReadFrom(Words {mod, false}, p, ch); }
// Reads what was last applied to the hardware rather than the words now in the module.
double AppliedChanPar(const Module& mod, ChanPar p, int ch) { return ReadFrom(Words {mod, true}, p, ch); }

// Converts the value per its Kind, enforces the couplings of the parameter, rebuilds the derived
// words and applies the filters. It fails only for a non-finite or non-32-bit value, leaving the
// word untouched; out-of-range values are clamped silently and still return true.
bool WriteChanPar(Module& mod, ChanPar p, int ch, double value, std::string* why)
{
    if (!Acceptable(value, why))
        return false;
    const ChanDef& d = Def(p);
    uint32_t& word = mod.ChanWord(d.var, ch);
    const Words w {mod, false};
    switch (d.kind) {
    case Kind::Scaled:
        // StepOf reads the live decimations, so a time is quantised with the module's current
        // filter ranges.
        word = Quantise(value, StepOf(w, d.step), d.lo, d.hi, d.even);
        break;
    case Kind::Word32:
        if (!WordFromValue(value, &word, why))
            return false;
        break;
    case Kind::Csra: {
        uint32_t v;
        if (!WordFromValue(value, &v, why))
            return false;
        // Compares the new word with the old one, so the cut is recomputed only when bit 14
        // actually flips.
        const bool gainChanged = ((v ^ word) >> 14) & 1u;
        word = v & kCsraMask;
        if (gainChanged)
            UpdateBaselineCut(mod, ch);
        break;
    }
    case Kind::Tau:
        // Clamped as a float before its bits are stored: 1e6 becomes 65535.
        word = BitsOf(std::clamp(static_cast<float>(value), kTauMin, kTauMax));
        break;
    case Kind::Offset:
        // Shifted so that -kOffsetDacVolts maps to word 0 and +kOffsetDacVolts to kDacMax.
        word = Quantise(value + kOffsetDacVolts, 2.0 * kOffsetDacVolts / kDacMax, 0, kDacMax, false);
        break;
    }
    switch (p) {
    case ChanPar::ENERGY_RISETIME:
    case ChanPar::ENERGY_FLATTOP:
        EnforceEnergySum(mod, ch, p == ChanPar::ENERGY_RISETIME);
        UpdateBaselineCut(mod, ch);
        break;
    case ChanPar::TAU:
        UpdateBaselineCut(mod, ch);
        break;
    case ChanPar::TRIGGER_RISETIME:
    case ChanPar::TRIGGER_FLATTOP:
    case ChanPar::TRIGGER_THRESHOLD:
        // A threshold write counts as a rise write, so the rise stays and only the threshold is
        // capped.
        EnforceTriggerSum(mod, ch, p != ChanPar::TRIGGER_FLATTOP);
        break;
    case ChanPar::TRACE_LENGTH:
    case ChanPar::TRACE_DELAY:
        EnforceTrace(mod, ch, p == ChanPar::TRACE_LENGTH);
        break;
    case ChanPar::XDT:
        EnforceXdt(mod, ch);
        break;
    default:
        break;
    }
    // Runs after every write, since the derived words depend on several parameters at once.
    Derive(mod, ch);
    mod.ApplyFilters();
    return true;
}

// ---- module parameters --------------------------------------------------------------------------

uint32_t ModWordOf(ModPar p)
{
    // Gives the module-area offset; Count, or any value outside the enumeration, maps to SpareMod.
    switch (p) {
    case ModPar::MODULE_CSRA:
        return modw::CtrlRegA;
    case ModPar::MODULE_CSRB:
        return modw::CtrlRegB;
    case ModPar::MAX_EVENTS:
        return modw::EventsPerBuffer;
    case ModPar::SYNCH_WAIT:
        return modw::StartWait;
    case ModPar::IN_SYNCH:
        return modw::ClockSync;
    case ModPar::HOST_RT_PRESET:
        return modw::PresetTimeBits;
    case ModPar::SLOW_FILTER_RANGE:
        return modw::EnergyDecim;
    case ModPar::FAST_FILTER_RANGE:
        return modw::TriggerDecim;
    case ModPar::TrigConfig0:
        return modw::TriggerConfig;
    case ModPar::TrigConfig1:
        return modw::TriggerConfig + 1;
    case ModPar::TrigConfig2:
        return modw::TriggerConfig + 2;
    case ModPar::TrigConfig3:
        return modw::TriggerConfig + 3;
    case ModPar::FastTrigBackplaneEna:
        return modw::NeighbourTrigEna;
    case ModPar::Count:
        break;
    }
    return modw::SpareMod;
}

// The word is returned as signed, the same way WriteModPar takes it.
int32_t ReadModPar(const Module& mod, ModPar p) { return static_cast<int32_t>(mod.ModWord(ModWordOf(p))); }

// Returns false only for a preset that is not a finite float; every other value is clamped,
// reduced to 0 or 1, or stored as given.
bool WriteModPar(Module& mod, ModPar p, int32_t value, std::string* why)
{
    uint32_t& word = mod.ModWord(ModWordOf(p));
    switch (p) {
    case ModPar::MAX_EVENTS:
        word = static_cast<uint32_t>(std::clamp(value, 0, 65535));
        break;
    case ModPar::SYNCH_WAIT:
    case ModPar::IN_SYNCH:
        word = value > 0 ? 1u : 0u;
        break;
    case ModPar::HOST_RT_PRESET: {
        const float f = FloatOf(static_cast<uint32_t>(value));
        if (!std::isfinite(f)) {
            *why = "preset run time bit pattern is not a finite single-precision number";
            return false;
        }
        // The value is the float's bit pattern; zero or negative presets are stored as 0.
        word = f > 0.0f ? static_cast<uint32_t>(value) : 0u;
        break;
    }
    case ModPar::SLOW_FILTER_RANGE: {
        // The old range is clamped the way StepOf read it, so rescaling starts from the decimation
        // actually in effect.
        const int oldRange = static_cast<int>(std::clamp(word, kSlowRangeMin, kSlowRangeMax));
        word = static_cast<uint32_t>(std::clamp<int32_t>(value, kSlowRangeMin, kSlowRangeMax));
        // Requantised so that the energy times keep about the same microseconds under the new
        // decimation.
        RequantiseEnergy(mod, oldRange, static_cast<int>(word));
        break;
    }
    case ModPar::FAST_FILTER_RANGE: {
        const int oldRange = static_cast<int>(std::min(word, kFastRangeMax));
        word = static_cast<uint32_t>(std::clamp<int32_t>(value, kFastRangeMin, kFastRangeMax));
        RequantiseTrigger(mod, oldRange, static_cast<int>(word));
        break;
    }
    default:
        // Other module parameters keep the value's bit pattern unchanged.
        word = static_cast<uint32_t>(value);
        break;
    }
    mod.ApplyFilters();
    return true;
}

// ---- baseline cut -------------------------------------------------------------------------------

void UpdateBaselineCut(Module& m, int ch)
{
    // cut = 4 sigma sqrt(n (1 + b^2)) / decim, where n is ADC samples per filter sum and b the
    // pulse's decay over rise plus gap. With rise plus gap of 60 cycles, decimation 8, a 100 MHz
    // filter clock and tau 50 us, b = exp(-0.096), about 0.908.
    const Words w {m, false};
    const int range = static_cast<int>(RangeOf(w, modw::EnergyDecim, kSlowRangeMin, kSlowRangeMax));
    const double decim = std::ldexp(1.0, range);
    const uint32_t sl = std::clamp(m.ChanWord(ChanVar::EnergyRise, ch), kEnergyRiseMin, kEnergySumMax);
    const uint32_t sg = std::clamp(m.ChanWord(ChanVar::EnergyGap, ch), kEnergyGapMin, kEnergySumMax);
    const double samplesPerCycle = m.SampleClockMHz() / m.FilterClockMHz();
    const double n = sl * decim * samplesPerCycle; // ADC samples in each sum of the filter
    double tau = FloatOf(m.ChanWord(ChanVar::DecayTime, ch));
    if (!std::isfinite(tau) || tau < kTauMin)
        tau = kTauMin;
    const double b = std::exp(-static_cast<double>(sl + sg) * decim / m.FilterClockMHz() / tau);
    const double sigma = NoiseAdcFor(m, m.ChanWord(ChanVar::CtrlA, ch));
    const double cut = 4.0 * sigma * std::sqrt(n * (1.0 + b * b)) / decim;
    // Rounded and kept within 1..65535, the range of the word.
    m.ChanWord(ChanVar::BaselineCut, ch) = static_cast<uint32_t>(std::clamp(std::nearbyint(cut), 1.0, 65535.0));
}

// ---- defaults, sanitising, copying --------------------------------------------------------------

void LoadDefaultParameters(Module& m)
{
    // Failure reasons are ignored, since the default values are all in range. The decimations are
    // set directly, without WriteModPar, so that channel words not yet set are not requantised.
    // The channel defaults follow, so they are quantised with these decimations.
    std::string why;
    WriteModPar(m, ModPar::MODULE_CSRA, 0, &why);
    WriteModPar(m, ModPar::MODULE_CSRB, 0, &why);
    WriteModPar(m, ModPar::MAX_EVENTS, 0, &why);
    WriteModPar(m, ModPar::SYNCH_WAIT, 0, &why);
    WriteModPar(m, ModPar::IN_SYNCH, 1, &why);
    // HOST_RT_PRESET takes a float's bit pattern, so 10.0f is passed as its bits.
    WriteModPar(m, ModPar::HOST_RT_PRESET, static_cast<int32_t>(BitsOf(10.0f)), &why);
    m.ModWord(modw::EnergyDecim) = 3;
    m.ModWord(modw::TriggerDecim) = 0;
    for (ModPar p : {ModPar::TrigConfig0, ModPar::TrigConfig1, ModPar::TrigConfig2, ModPar::TrigConfig3,
                     ModPar::FastTrigBackplaneEna})
        WriteModPar(m, p, 0, &why);
    m.ModWord(modw::ListFormat) = 0;
    m.ModWord(modw::CoincWindow) = 1;
    m.ModWord(modw::InitDone) = 1;
    struct Value
    {
        ChanPar p;
        double v;
    };
    // Order matters: the control word comes before TAU and the energy times, so each baseline-cut
    // update sees the final gain. XDT 0.0 quantises to 1, and EnforceXdt then lifts it to the
    // module's smallest interval.
    static constexpr Value kDefaults[] = {
        {ChanPar::CHANNEL_CSRA, 0x40A4}, // good channel, positive, histogramming, high gain
        {ChanPar::CHANNEL_CSRB, 0},
        {ChanPar::TAU, 50.0},
        {ChanPar::ENERGY_RISETIME, 4.0},
        {ChanPar::ENERGY_FLATTOP, 0.8},
        {ChanPar::TRIGGER_RISETIME, 0.2},
        {ChanPar::TRIGGER_FLATTOP, 0.1},
        {ChanPar::TRIGGER_THRESHOLD, 50},
        {ChanPar::TRACE_LENGTH, 5.0},
        {ChanPar::TRACE_DELAY, 1.0},
        {ChanPar::VOFFSET, -0.8},
        {ChanPar::BASELINE_PERCENT, 10},
        {ChanPar::BASELINE_AVERAGE, 4},
        {ChanPar::EMIN, 0},
        {ChanPar::BINFACTOR, 1},
        {ChanPar::CFDDelay, 0.08},
        {ChanPar::CFDScale, 0},
        {ChanPar::CFDThresh, 120},
        {ChanPar::ExtTrigStretch, 1.5},
        {ChanPar::ChanTrigStretch, 0.1},
        {ChanPar::VetoStretch, 0.3},
        {ChanPar::FASTTRIGBACKLEN, 0.1},
        {ChanPar::ExternDelayLen, 0.1},
        {ChanPar::FtrigoutDelay, 0.0},
        {ChanPar::MultiplicityMaskL, 0},
        {ChanPar::MultiplicityMaskH, 0},
        {ChanPar::QDCLen0, 0.1},
        {ChanPar::QDCLen1, 0.2},
        {ChanPar::QDCLen2, 0.3},
        {ChanPar::QDCLen3, 0.4},
        {ChanPar::QDCLen4, 0.5},
        {ChanPar::QDCLen5, 0.6},
        {ChanPar::QDCLen6, 0.7},
        {ChanPar::QDCLen7, 0.8},
        {ChanPar::XDT, 0.0}, // the module's smallest interval
    };
    for (int ch = 0; ch < kChannels; ++ch) {
        for (const Value& v : kDefaults)
            WriteChanPar(m, v.p, ch, v.v, &why);
        m.ChanWord(ChanVar::DigitalGain, ch) = 0x8000; // unity
        m.ChanWord(ChanVar::ResetHoldoff, ch) = 100;
    }
    m.ApplyFilters();
}

// Clamps the module words, then each channel word by its Kind. It then enforces the couplings with
// the rise and length kept, rebuilds the derived words and applies the filters. The baseline cut
// is only clamped here, not recomputed.
void SanitizeParameters(Module& m)
{
    m.ModWord(modw::EnergyDecim) = std::clamp(m.ModWord(modw::EnergyDecim), kSlowRangeMin, kSlowRangeMax);
    m.ModWord(modw::TriggerDecim) = std::min(m.ModWord(modw::TriggerDecim), kFastRangeMax);
    m.ModWord(modw::StartWait) = m.ModWord(modw::StartWait) ? 1u : 0u;
    m.ModWord(modw::ClockSync) = m.ModWord(modw::ClockSync) ? 1u : 0u;
    m.ModWord(modw::EventsPerBuffer) = std::min(m.ModWord(modw::EventsPerBuffer), 65535u);
    const float preset = FloatOf(m.ModWord(modw::PresetTimeBits));
    if (!std::isfinite(preset) || preset < 0.0f)
        m.ModWord(modw::PresetTimeBits) = 0;
    for (int ch = 0; ch < kChannels; ++ch) {
        for (int i = 0; i < kChanParCount; ++i) {
            const ChanDef& d = kChanDefs[i];
            uint32_t& word = m.ChanWord(d.var, ch);
            switch (d.kind) {
            case Kind::Scaled:
                word = std::clamp(word, d.lo, d.hi);
                break;
            case Kind::Csra:
                word &= kCsraMask;
                break;
            case Kind::Tau: {
                const float t = FloatOf(word);
                word = BitsOf(std::isfinite(t) ? std::clamp(t, kTauMin, kTauMax) : kTauMin);
                break;
            }
            case Kind::Offset:
                word = std::min(word, kDacMax);
                break;
            case Kind::Word32:
                break;
            }
        }
        // The rises are passed as written, so where a sum is too large the flat top gives way.
        EnforceEnergySum(m, ch, true);
        EnforceTriggerSum(m, ch, true);
        EnforceTrace(m, ch, true);
        EnforceXdt(m, ch);
        Derive(m, ch);
    }
    m.ApplyFilters();
}

namespace {
// Goes through physical units, so the destination's own clocks quantise the value; failure reasons
// are ignored.
void Copy(const Module& src, int sc, Module& dst, int dc, ChanPar p)
{
    std::string why;
    WriteChanPar(dst, p, dc, ReadChanPar(src, p, sc), &why);
}
void CopyList(const Module& src, int sc, Module& dst, int dc, std::initializer_list<ChanPar> list)
{
    for (ChanPar p : list)
        Copy(src, sc, dst, dc, p);
}
} // namespace

// Each mask bit selects a group, copied in a fixed order that decides how the couplings settle.
void CopyChannelGroups(const Module& src, int sc, Module& dst, int dc, uint32_t mask)
{
    std::string why;
    // The whole control word first, the baseline group last: both set the baseline cut.
    if (mask & QUILO16_COPY_CHANNEL_CSRA)
        Copy(src, sc, dst, dc, ChanPar::CHANNEL_CSRA);
    if (mask & QUILO16_COPY_FILTER) {
        // Shortest flat tops first, so that the rise times are not limited by the old flat tops.
        WriteChanPar(dst, ChanPar::ENERGY_FLATTOP, dc, 0.0, &why);
        WriteChanPar(dst, ChanPar::TRIGGER_FLATTOP, dc, 0.0, &why);
        CopyList(src, sc, dst, dc,
                 {ChanPar::ENERGY_RISETIME, ChanPar::ENERGY_FLATTOP, ChanPar::TRIGGER_RISETIME,
                  ChanPar::TRIGGER_FLATTOP, ChanPar::TRIGGER_THRESHOLD});
    }
    if (mask & QUILO16_COPY_ANALOG) {
        Copy(src, sc, dst, dc, ChanPar::VOFFSET);
        constexpr uint32_t kBits = (1u << 5) | (1u << 14); // polarity and gain
        // Only the polarity and gain bits come from the source; the rest of the destination's
        // control word stays. Writing through WriteChanPar recomputes the cut if the gain flips.
        const uint32_t word = (dst.ChanWord(ChanVar::CtrlA, dc) & ~kBits) | (src.ChanWord(ChanVar::CtrlA, sc) & kBits);
        WriteChanPar(dst, ChanPar::CHANNEL_CSRA, dc, word, &why);
    }
    if (mask & QUILO16_COPY_HISTOGRAM)
        CopyList(src, sc, dst, dc, {ChanPar::EMIN, ChanPar::BINFACTOR});
    if (mask & QUILO16_COPY_DECAY_TIME)
        Copy(src, sc, dst, dc, ChanPar::TAU);
    if (mask & QUILO16_COPY_PSA) {
        // Zeroing the delay first keeps the copied length from being raised to an old, longer
        // delay. A copied delay beyond the new length is then lowered to it.
        WriteChanPar(dst, ChanPar::TRACE_DELAY, dc, 0.0, &why);
        CopyList(src, sc, dst, dc, {ChanPar::TRACE_LENGTH, ChanPar::TRACE_DELAY});
    }
    if (mask & QUILO16_COPY_CFD)
        CopyList(src, sc, dst, dc, {ChanPar::CFDDelay, ChanPar::CFDScale, ChanPar::CFDThresh});
    if (mask & QUILO16_COPY_TRIGGER_STRETCH)
        CopyList(src, sc, dst, dc,
                 {ChanPar::ExtTrigStretch, ChanPar::ChanTrigStretch, ChanPar::VetoStretch, ChanPar::FASTTRIGBACKLEN});
    if (mask & QUILO16_COPY_FIFO_DELAYS)
        CopyList(src, sc, dst, dc, {ChanPar::ExternDelayLen, ChanPar::FtrigoutDelay});
    if (mask & QUILO16_COPY_MULTIPLICITY)
        CopyList(src, sc, dst, dc, {ChanPar::MultiplicityMaskL, ChanPar::MultiplicityMaskH});
    if (mask & QUILO16_COPY_QDC)
        CopyList(src, sc, dst, dc,
                 {ChanPar::QDCLen0, ChanPar::QDCLen1, ChanPar::QDCLen2, ChanPar::QDCLen3, ChanPar::QDCLen4,
                  ChanPar::QDCLen5, ChanPar::QDCLen6, ChanPar::QDCLen7});
    if (mask & QUILO16_COPY_BASELINE)
        CopyList(src, sc, dst, dc, {ChanPar::BLCUT, ChanPar::BASELINE_PERCENT, ChanPar::BASELINE_AVERAGE});
}

void CopyAllParameters(const Module& src, Module& dst)
{
    // Every word of the module and channel areas but the identity words, then every channel
    // parameter again through physical units, so that the destination's clocks quantise them.
    static constexpr uint32_t kIdentity[] = {modw::ModIndex,    modw::CrateNumber, modw::SlotNumber, modw::BoardId,
                                             modw::VariantCode, modw::AdcBits,     modw::AdcRate};
    // The same identity words are skipped as in ApplyRecord; result-area words are not copied.
    for (uint32_t i = 0; i < kModAreaWords + kChanAreaWords; ++i) {
        if (i < kModAreaWords && std::find(std::begin(kIdentity), std::end(kIdentity), i) != std::end(kIdentity))
            continue;
        dst.Word(kModArea + i) = src.Word(kModArea + i);
    }
    // The raw copy may break the destination's limits, since the minimum XDT and the clocks differ
    // between modules; it is clamped before the per-channel pass.
    SanitizeParameters(dst);
    std::string why;
    for (int ch = 0; ch < kChannels; ++ch) {
        // 0x1FBFu is the group mask passed for every channel; the control word B and XDT follow
        // separately.
        CopyChannelGroups(src, ch, dst, ch, 0x1FBFu);
        Copy(src, ch, dst, ch, ChanPar::CHANNEL_CSRB);
        Copy(src, ch, dst, ch, ChanPar::XDT);
        // The cut follows the destination's own noise (ADC bits, clock), not the source module's.
        UpdateBaselineCut(dst, ch);
        Derive(dst, ch);
    }
    dst.ApplyFilters();
}

// ---- analog model -------------------------------------------------------------------------------

double AnalogCountsPerVolt(const Module& m) { return std::ldexp(1.0, m.AdcBits()) / kAdcRangeVolts; }

double AnalogGain(const Module& m, int ch)
{
    // Reads the applied control word, so it reports the gain the hardware was last given rather
    // than one still pending.
    const bool high = (m.AppliedArea()[Module::ChanAddress(ChanVar::CtrlA, ch) - kModArea] >> 14) & 1u;
    return m.Info().rev == 15 ? (high ? 2.5 : 0.625) : (high ? 4.0 : 0.9);
}

bool AnalogPositive(const Module& m, int ch)
{
    return (m.AppliedArea()[Module::ChanAddress(ChanVar::CtrlA, ch) - kModArea] >> 5) & 1u;
}

double AnalogOffsetVolts(const Module& m, int ch) { return AppliedChanPar(m, ChanPar::VOFFSET, ch); }

double AnalogBaselineAdc(const Module& m, double offsetVolts)
{
    // Offset 0 V puts the baseline at mid-scale: 8192 for a 14-bit ADC. An offset of
    // +kAdcRangeVolts/2 reaches full scale.
    return (0.5 + offsetVolts / kAdcRangeVolts) * std::ldexp(1.0, m.AdcBits());
}

double AnalogOffsetForBaseline(const Module& m, double adc)
{
    // The inverse of AnalogBaselineAdc: mid-scale gives 0 V.
    return (adc / std::ldexp(1.0, m.AdcBits()) - 0.5) * kAdcRangeVolts;
}

double AdcNoiseFloor(int bits, double sampleClockMHz)
{
    // Signal-to-noise in dB: 71.5 at 12 bits and 100 MHz, plus 1.75 per extra bit, minus 10
    // log10(clock / 100). 14 bits at 100 MHz gives 75 dB. Clocks below 1 MHz count as 1 MHz.
    const double snrDb = 71.5 + 1.75 * (bits - 12) - 10 * std::log10(std::max(sampleClockMHz, 1.0) / 100.0);
    // Noise of a full-scale sine's rms (the range / 2 sqrt 2) at that ratio, less the steps' own.
    const double total = std::ldexp(1.0, bits) / (2 * std::sqrt(2.0)) * std::pow(10.0, -snrDb / 20);
    // For 14 bits at 100 MHz, total is about 1.03 counts, which gives sqrt(1.061 - 0.083), about
    // 0.99; the max keeps the root real when total is below the step noise.
    return std::sqrt(std::max(total * total - 1.0 / 12.0, 0.0));
}

double AnalogNoiseAdc(const Module& m, int ch)
{
    // Uses the applied control word, like AnalogGain.
    return NoiseAdcFor(m, m.AppliedArea()[Module::ChanAddress(ChanVar::CtrlA, ch) - kModArea]);
}

} // namespace quilo
