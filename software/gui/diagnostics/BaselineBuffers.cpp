/*
 * Keeps the one set of baseline buffers, builds the sixteen named channel buffers, resets
 * everything and gives checked access to one channel's buffer.
 */
#include "BaselineBuffers.h"

namespace {

// BaselinesCh0 .. BaselinesCh15 by name.
std::array<BaselineArray, ChannelsPerModule> ChannelBuffers()
{
    static const char* const names[ChannelsPerModule] = {
        "BaselinesCh0",  "BaselinesCh1",  "BaselinesCh2",  "BaselinesCh3", "BaselinesCh4",  "BaselinesCh5",
        "BaselinesCh6",  "BaselinesCh7",  "BaselinesCh8",  "BaselinesCh9", "BaselinesCh10", "BaselinesCh11",
        "BaselinesCh12", "BaselinesCh13", "BaselinesCh14", "BaselinesCh15"};
    // Expands the index pack 0..15 into sixteen constructor calls, so element k is built with
    // names[k].
    return [&]<std::size_t... k>(std::index_sequence<k...>)
    {
        return std::array<BaselineArray, ChannelsPerModule> {BaselineArray(names[k])...};
    }
    (std::make_index_sequence<ChannelsPerModule> {});
}

} // namespace

BaselineBuffers::BaselineBuffers() : BaselinesChs(ChannelBuffers()) { }

void BaselineBuffers::Reset()
{
    SglChBaselines.fill(0.0);
    for (BaselineArray& buffer : BaselinesChs)
        buffer.fill(0.0);
    BaselineTimeStamps.fill(0.0);
    // The dialog's values go back to unset, so Do It! does nothing until each one is committed
    // again.
    MinBase.reset();
    MaxBase.reset();
    NumIntervals.reset();
}

BaselineArray& BaselineBuffers::BaselinesCh(int channel)
{
    // A channel such as 16 or -1 is reported before any element is touched.
    if (channel < 0 || channel >= ChannelsPerModule)
        ReportIndexOutOfRange("BaselinesCh", channel, ChannelsPerModule);
    return BaselinesChs[static_cast<std::size_t>(channel)];
}

BaselineBuffers& Baselines()
{
    static BaselineBuffers buffers;
    return buffers;
}
