// The signal model of a module's channels: the simulated detector on each channel and what the
// module's applied settings (analog gain, polarity, offset DAC, noise, ADC, energy filter) make
// of it. Everything that simulates signals (traces, baselines, offsets, decay times, runs)
// builds its ChannelSignal here, so they all agree.
#pragma once

#include "Crate.h"
#include "Signal.h"

#include <optional>
#include <string_view>

namespace quilo::signal {

// The detector on a channel: its defaults (DefaultDetector with the crate's seed) until a test
// changes it; kept with the module until the system is set up again.
const Detector& DetectorOf(Module& mod, int ch);
Detector& MutableDetectorOf(Module& mod, int ch);

// A detector property by name (kProperties in SignalModule.cpp: the names of QuiloSimSetDetector,
// their fields and ranges); false for an unknown name or a value out of its range (*why says which).
bool SetDetectorProperty(Detector& d, std::string_view name, double value, std::string* why);
std::optional<double> DetectorProperty(const Detector& d, std::string_view name);

// The channel's signal with the module's applied analog settings.
ChannelSignal SignalOf(Module& mod, int ch);

// The channel's applied energy filter (rise time and flat top, microseconds).
EnergyFilter EnergyFilterOf(const Module& mod, int ch);

// The channel's applied trace sample interval XDT, microseconds (never below one ADC sample).
double TraceIntervalUs(const Module& mod, int ch);

// A seed for one purpose (and its count-th use) of a channel of the module, from the crate's
// current seed.
uint64_t ChannelSeed(const Module& mod, int ch, Stream stream, uint64_t count = 0);

} // namespace quilo::signal
