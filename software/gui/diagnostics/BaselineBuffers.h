// The program-wide baseline buffers of the baseline view, and the values of its histogram dialog.
//
// The buffers (all 0.0 at start) are written only by the baseline view's Refresh, which the library
// fills in place; they outlive the view. BaselineTimeStamps is ONE array that every read of a
// Refresh overwrites: it holds the time stamps of the channel read last, and its last element is
// the X maximum of the Autoscale buttons.
//
// The histogram dialog's MinBase, MaxBase and NumIntervals are unset at start and keep the value
// last committed while the program runs, also while the dialog is closed.
#pragma once
#include "shell/Quilo16_Globals.h"

#include <array>
#include <optional>

inline constexpr int BaselineCount = 3640; // baselines (and time stamps) of one read

using BaselineArray = CheckedArray<double, BaselineCount>;

struct BaselineBuffers
{
    BaselineBuffers();
    // Back to the state at start: every buffer 0.0, the dialog's values unset.
    void Reset();

    // The buffer of channel k (0..15); std::out_of_range (after a report) for other channels.
    BaselineArray& BaselinesCh(int channel);

    BaselineArray SglChBaselines {"SglChBaselines"};
    std::array<BaselineArray, ChannelsPerModule> BaselinesChs; // BaselinesCh0 .. BaselinesCh15
    BaselineArray BaselineTimeStamps {"BaselineTimeStamps"};

    std::optional<double> MinBase;
    std::optional<double> MaxBase;
    std::optional<int32_t> NumIntervals;
};

// The one set of baseline buffers.
BaselineBuffers& Baselines();
