#include "McaHistograms.h"

void McaHistograms::Reset()
{
    SglChMCAHistogram.fill(0);
    for (McaHistogram& h : MCAHistogramCh)
        h.fill(0);
    ROIHistogram.clear();
}

McaHistograms& MCA()
{
    static McaHistograms* buffers = new McaHistograms; // lives to the end of the process
    return *buffers;
}
