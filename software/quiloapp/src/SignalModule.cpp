/*
 * Attaches to each module a bank of simulated detectors, one per channel, built on first access,
 * and reads or writes their properties by name through a table of member pointers and inclusive
 * ranges. SignalOf then merges a channel's detector with the module's applied analog settings into
 * the ChannelSignal that signal simulation works from. The remaining functions read applied
 * channel settings or derive seeds from the crate's current seed.
 */
#include "SignalModule.h"

#include <array>
#include <cmath>

namespace quilo::signal {

namespace {

// The detectors of a module's channels; created with the defaults of the seed in force.
struct DetectorBank
{
    // The crate seed in force when the bank was built; later seed changes do not rebuild the
    // detectors.
    uint64_t seed = 0;
    bool made = false;
    std::array<Detector, kChannels> detectors;
};

DetectorBank& Bank(Module& mod)
{
    // The same bank comes back on every call for this module, so edits made through
    // MutableDetectorOf persist.
    DetectorBank& bank = mod.Ext<DetectorBank>();
    // Only the first access fills the defaults, so a changed detector is never reset here.
    if (!bank.made) {
        bank.seed = Crate::Get().Seed();
        for (int ch = 0; ch < kChannels; ++ch)
            bank.detectors[ch] = DefaultDetector(bank.seed, mod.Index(), ch);
        bank.made = true;
    }
    return bank;
}

struct Property
{
    const char* name;
    // A member pointer into Detector; POSITIVE has none because its field is a bool.
    double Detector::*field; // nullptr: the polarity flag
    // Inclusive bounds checked by SetDetectorProperty.
    double min, max;
};

constexpr Property kProperties[] = {
    {"RATE", &Detector::rate, 0.0, 1e7},
    {"TAU", &Detector::tauUs, 0.01, 1e5},
    {"RISE", &Detector::riseUs, 0.0, 100.0},
    {"MV_PER_KEV", &Detector::mVPerKeV, 0.0, 100.0},
    {"POSITIVE", nullptr, 0.0, 1.0},
    {"DC_OFFSET", &Detector::dcOffsetMv, -5000.0, 5000.0},
    {"CONTINUUM", &Detector::continuum, 0.0, 1.0},
    {"COINCIDENCE", &Detector::coincidence, 0.0, 1.0},
    {"BACKSCATTER", &Detector::backscatter, 0.0, 1.0},
    {"XRAYS", &Detector::xrays, 0.0, 1.0},
    {"TAIL", &Detector::tail, 0.0, 1.0},
    {"TAIL_LOSS", &Detector::tailLoss, 0.0, 0.5},
};

// A linear scan with exact, case-sensitive matching; an unknown name gives nullptr.
const Property* FindProperty(std::string_view name)
{
    for (const Property& p : kProperties)
        if (name == p.name)
            return &p;
    return nullptr;
}

} // namespace

const Detector& DetectorOf(Module& mod, int ch) { return Bank(mod).detectors[ch]; }
Detector& MutableDetectorOf(Module& mod, int ch) { return Bank(mod).detectors[ch]; }

// why is written on each failure, so it must point to a string whenever the call can fail.
bool SetDetectorProperty(Detector& d, std::string_view name, double value, std::string* why)
{
    const Property* p = FindProperty(name);
    if (!p) {
        *why = "unknown detector property \"" + std::string(name) + "\"";
        return false;
    }
    // NaN and infinities fail here; both bounds are accepted, e.g. TAIL_LOSS 0.5 passes and 0.51
    // fails.
    if (!std::isfinite(value) || value < p->min || value > p->max) {
        *why = "detector property " + std::string(name) + " value " + FormatArg(value) + " is out of range " +
            FormatArg(p->min) + ".." + FormatArg(p->max);
        return false;
    }
    // For POSITIVE any nonzero value in range, e.g. 0.5, sets the flag true.
    if (p->field)
        d.*(p->field) = value;
    else
        d.positive = value != 0;
    return true;
}

std::optional<double> DetectorProperty(const Detector& d, std::string_view name)
{
    const Property* p = FindProperty(name);
    if (!p)
        return std::nullopt;
    // The flag reads back as exactly 1.0 or 0.0.
    return p->field ? d.*(p->field) : (d.positive ? 1.0 : 0.0);
}

ChannelSignal SignalOf(Module& mod, int ch)
{
    const Detector& d = DetectorOf(mod, ch);
    ChannelSignal s;
    s.adcBits = mod.AdcBits();
    s.sampleClockMHz = mod.SampleClockMHz();
    const double gain = AnalogGain(mod, ch);
    const double countsPerMv = AnalogCountsPerVolt(mod) / 1000.0;
    // Copies only the DetectorEvents part of the detector into the signal.
    static_cast<DetectorEvents&>(s) = d; // the events as they are; the front end makes the rest
    // Converts keV to ADC counts; e.g. 1 mV/keV with gain 2 and 8 counts per mV gives 16 counts
    // per keV.
    s.adcPerKeV = d.mVPerKeV * gain * countsPerMv;
    // Pulses keep their direction (+1) when the detector polarity matches the channel's analog
    // polarity, otherwise they are flipped (-1).
    s.sign = d.positive == AnalogPositive(mod, ch) ? 1.0 : -1.0;
    // The detector's DC level passes the gain stage with the signal; the offset DAC comes after.
    s.baseline = AnalogBaselineAdc(mod, AnalogOffsetVolts(mod, ch)) + s.sign * d.dcOffsetMv * gain * countsPerMv;
    s.noise = AnalogNoiseAdc(mod, ch);
    // The detector's noise widths, given in keV, are scaled to ADC counts with the same factor as
    // the pulses.
    s.seriesNoise = d.seriesNoiseKeV * s.adcPerKeV;
    s.parallelNoise = d.parallelNoiseKeV * s.adcPerKeV;
    return s;
}

EnergyFilter EnergyFilterOf(const Module& mod, int ch)
{
    return {AppliedChanPar(mod, ChanPar::ENERGY_RISETIME, ch), AppliedChanPar(mod, ChanPar::ENERGY_FLATTOP, ch)};
}

double TraceIntervalUs(const Module& mod, int ch)
{
    const double xdt = AppliedChanPar(mod, ChanPar::XDT, ch);
    const double sample = 1.0 / mod.SampleClockMHz();
    // With a 100 MHz clock the floor is 0.01 us, so an XDT of 0.005, zero or NaN yields 0.01.
    return std::isfinite(xdt) && xdt > sample ? xdt : sample;
}

uint64_t ChannelSeed(const Module& mod, int ch, Stream stream, uint64_t count)
{
    // Uses the crate's seed at call time, not the seed stored in the detector bank.
    return SeedFor(Crate::Get().Seed(), mod.Index(), ch, stream, count);
}

} // namespace quilo::signal
