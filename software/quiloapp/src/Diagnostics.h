// The diagnostics of a module: untriggered ADC traces, baseline measurements, offset
// adjustment and the decay-time finder, on the signal model of SignalModule.h. The exports in
// exports/Diagnostics.cpp check the arguments and call these.
#pragma once

#include "Crate.h"

#include <span>
#include <string>

namespace quilo::diag {

// Captures an untriggered trace of kTraceLength samples of every channel, each at its
// channel's sample interval XDT, into the module's trace buffer: DSP words kTraceBuffer +
// 4096 * channel + i / 2, sample 2j in the low and 2j + 1 in the high half of word j.
void CaptureTraces(Module& mod);
// The first out.size() (at most kTraceLength) samples of a channel's trace buffer.
void ReadTrace(const Module& mod, int ch, std::span<uint16_t> out);

// Takes kBaselineCount baselines of every channel (values in ADC steps, time stamps in
// milliseconds from the start of the acquisition) and puts each channel's mean and standard
// deviation into the result words BaselineMean and BaselineNoise.
void AcquireBaselines(Module& mod);
// False when no baselines were taken since the system was set up.
bool ReadBaselines(Module& mod, int ch, std::span<double> values, std::span<double> timesMs);

// Moves every channel's baseline to BASELINE_PERCENT of its ADC range: measures the baseline
// in a long captured trace (one sample a microsecond), corrects the offset DAC by the difference and repeats until it
// lies within kOffsetTolerance of the range. Returns false with *why naming the channels whose target the offset DAC
// cannot reach (their offset stays at the nearest end of its range); the other channels are adjusted all the same.
inline constexpr double kOffsetTolerance = 0.002;
bool AdjustOffsets(Module& mod, std::string* why);

// The decay time of every channel's pulses in microseconds, -1 for a channel without pulses;
// also kept in the result words MeasuredTau.
void FindDecayTimes(Module& mod, std::span<double, kChannels> tauUs);

} // namespace quilo::diag
