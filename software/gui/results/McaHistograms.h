// The program-wide histogram buffers of the MCA histogram view. They outlive the view: after it is
// closed and opened again they still hold the last histograms read.
//
//  - SglChMCAHistogram: the shown channel's histogram as last read (module or file); the region of
//    interest and the peak fit work on it.
//  - MCAHistogramCh[k]: channel k's histogram as last read for its group graph.
//  - ROIHistogram: the bins of the last region of interest, lower bin to upper bin.
//
// Only the view's reads write the histogram buffers; the library fills them in place.
#pragma once
#include "shell/Quilo16_Globals.h"

#include <cstdint>
#include <vector>

inline constexpr int McaBins = 32768;

// One histogram: 32768 signed bins, indexes checked.
struct McaHistogram : CheckedArray<int32_t, McaBins>
{
    explicit McaHistogram(const char* name = "MCAHistogramCh") : CheckedArray(name) { }
};

struct McaHistograms
{
    // Every bin back to 0 and the region emptied (tests).
    void Reset();

    McaHistogram SglChMCAHistogram {"SglChMCAHistogram"};
    // Channel 0..15 (an index outside is reported and throws std::out_of_range).
    CheckedArray<McaHistogram, ChannelsPerModule> MCAHistogramCh {"MCAHistogramCh"};

    std::vector<int32_t> ROIHistogram;
};

// The one set of buffers of the program, made at the first call (or by PrepareMCAStep).
McaHistograms& MCA();

// Takes the buffers' memory, as yet unwritten, unless it is held already: the view calls it when
// it is built, so that no later use of the buffers allocates. std::bad_alloc without the memory
// (a large allocation, LargeBuffers.h); a later call tries again.
void TakeMCAMemory();

// Makes the buffers in small steps (64 KB of their 2 MB written a step) before their first use:
// the first writes to memory new to the program cost far more than later ones, so the first MCA()
// would otherwise take milliseconds. True while steps are left; MCA() finishes at once what is.
bool PrepareMCAStep();
