/*
 * Holds the one set of ADC trace buffers, gives checked access to each channel's trace, and
 * converts a read buffer into unsigned trace values.
 */
#include "AdcTraceBuffers.h"

AdcTraceBuffers& ADCTraces()
{
    static AdcTraceBuffers buffers;
    return buffers;
}

AdcTraceBuffers::Trace& AdcTraceBuffers::ADCTraceCh(int64_t channel)
{
    if (channel < 0 || channel >= ChannelsPerModule)
        ReportIndexOutOfRange("ADCTraceCh", channel, ChannelsPerModule);
    return channels_[static_cast<size_t>(channel)];
}

const AdcTraceBuffers::Trace& AdcTraceBuffers::ADCTraceCh(int64_t channel) const
{
    // Goes through the non-const lookup, so a channel outside 0..15 is reported and rejected the
    // same way in both overloads.
    return const_cast<AdcTraceBuffers*>(this)->ADCTraceCh(channel);
}

void AdcTraceBuffers::Reset()
{
    ADCTraceBuffer.fill(0);
    SglChADCTrace.fill(0);
    for (Trace& t : channels_)
        t.fill(0);
    SglChXDT = 0;
    ADCTracesFormLoading = false;
}

void ConvertTraceBuffer(const CheckedArray<int16_t, ADCTraceLength>& buffer, AdcTraceBuffers::Trace& trace)
{
    const int16_t* in = buffer.data();
    int32_t* out = trace.data();
    // A word of -2 becomes 65534, and 1000 stays 1000.
    for (int i = 0; i < ADCTraceLength; ++i)
        out[i] = UnsignedSample(in[i]);
}
