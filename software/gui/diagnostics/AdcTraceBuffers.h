// The program-wide buffers of the ADC trace view: they outlive the window, so a view opened again
// shows and exports what the last Refresh left.
//
//  - ADCTraceBuffer: the one array every trace read of a Refresh fills (8192 words of unsigned
//    ADC values held in signed 16-bit words).
//  - SglChADCTrace: the chosen channel's trace of the last Refresh as unsigned values 0 .. 65535;
//    what the single-channel graph, the spectrum and the text export use. All zero at start.
//  - ADCTraceCh(k), k = 0 .. 15: channel k's trace of the last Refresh that read it.
//  - SglChXDT: the X step (microseconds) of the single-channel graph; 0 until the view first loads.
//  - ADCTracesFormLoading: true only while the view's load runs (the list fill then does not
//    empty the lists).
#pragma once
#include "shell/Quilo16_Globals.h"

#include <array>
#include <cstdint>

inline constexpr int ADCTraceLength = 8192;

struct AdcTraceBuffers
{
    using Trace = CheckedArray<int32_t, ADCTraceLength>;

    CheckedArray<int16_t, ADCTraceLength> ADCTraceBuffer {"ADCTraceBuffer"};
    Trace SglChADCTrace {"SglChADCTrace"};
    double SglChXDT = 0;
    VbBool ADCTracesFormLoading;

    // Channel k's trace; a channel outside 0..15 is reported and throws std::out_of_range.
    Trace& ADCTraceCh(int64_t channel);
    const Trace& ADCTraceCh(int64_t channel) const;

    // Everything back to the start of the program (tests).
    void Reset();

private:
    std::array<Trace, ChannelsPerModule> channels_ {
        Trace {"ADCTraceCh0"},  Trace {"ADCTraceCh1"},  Trace {"ADCTraceCh2"},  Trace {"ADCTraceCh3"},
        Trace {"ADCTraceCh4"},  Trace {"ADCTraceCh5"},  Trace {"ADCTraceCh6"},  Trace {"ADCTraceCh7"},
        Trace {"ADCTraceCh8"},  Trace {"ADCTraceCh9"},  Trace {"ADCTraceCh10"}, Trace {"ADCTraceCh11"},
        Trace {"ADCTraceCh12"}, Trace {"ADCTraceCh13"}, Trace {"ADCTraceCh14"}, Trace {"ADCTraceCh15"}};
};

// The one set of buffers of the program.
AdcTraceBuffers& ADCTraces();

// A word read from the module as the unsigned ADC value it holds: w + 65536 for a negative w.
constexpr int32_t UnsignedSample(int16_t word) { return word < 0 ? int32_t(word) + 65536 : int32_t(word); }

// Converts the read buffer into a trace, index for index.
void ConvertTraceBuffer(const CheckedArray<int16_t, ADCTraceLength>& buffer, AdcTraceBuffers::Trace& trace);
