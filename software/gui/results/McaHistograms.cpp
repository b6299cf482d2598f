#include "McaHistograms.h"

#include <LargeBuffers.h>

#include <algorithm>
#include <cstring>
#include <new>

void McaHistograms::Reset()
{
    SglChMCAHistogram.fill(0);
    for (McaHistogram& h : MCAHistogramCh)
        h.fill(0);
    ROIHistogram.clear();
}

namespace {

// The buffers' memory (it lives to the end of the process), the bytes of it written so far, and
// the buffers once made in it.
struct Buffers
{
    unsigned char* memory = static_cast<unsigned char*>(::operator new(sizeof(McaHistograms)));
    size_t written = 0;
    McaHistograms* made = nullptr;
};

Buffers& TheBuffers()
{
    // A failed allocation leaves the buffers unmade: the next call tries again.
    static Buffers* buffers = [] {
        const qc::LargeAllocation large(sizeof(McaHistograms));
        return new Buffers;
    }();
    return *buffers;
}

} // namespace

void TakeMCAMemory() { TheBuffers(); }

McaHistograms& MCA()
{
    Buffers& b = TheBuffers();
    if (!b.made)
        b.made = new (b.memory) McaHistograms;
    return *b.made;
}

bool PrepareMCAStep()
{
    constexpr size_t StepBytes = 64 << 10;
    Buffers& b = TheBuffers();
    if (b.made)
        return false;
    const size_t n = std::min(StepBytes, sizeof(McaHistograms) - b.written);
    std::memset(b.memory + b.written, 0, n);
    b.written += n;
    if (b.written < sizeof(McaHistograms))
        return true;
    MCA();
    return false;
}
