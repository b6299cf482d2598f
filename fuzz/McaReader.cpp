// Fuzz target: the histogram file (.mca) reader. Any bytes, taken as a whole file, are checked
// without a crash; a channel is only taken from an accepted file, never beyond the caller's
// buffer, and what is read back equals the file's bins. Each input is tried twice: as it is, and
// with every CRC the header gives (its channels' and its own) made right, so that the checks
// behind the CRCs see the fuzzer's bytes too.
#include "Histogram.h"
#include "ParameterFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

using namespace quilo::mca;

void PutCrc(std::vector<uint8_t>& b, size_t at, uint32_t crc) { std::memcpy(b.data() + at, &crc, 4); }

// The file with the CRCs its header describes written in: a channel's CRC over the bins the
// header's bin count places (where the file holds them), then the header's own.
std::vector<uint8_t> WithCrcsFixed(std::span<const uint8_t> file)
{
    std::vector<uint8_t> b(file.begin(), file.end());
    if (b.size() < kHeaderBytes)
        return b;
    uint32_t bins = 0;
    std::memcpy(&bins, b.data() + 24, 4);
    for (uint32_t c = 0; c < kChannels && bins <= kBins; ++c) {
        const size_t at = kHeaderBytes + size_t(c) * bins * 4;
        if (at + size_t(bins) * 4 > b.size())
            break;
        PutCrc(b, kChannelCrcAt + 4 * c, quilo::Crc32({b.data() + at, size_t(bins) * 4}));
    }
    PutCrc(b, kHeaderCrcAt, quilo::Crc32({b.data(), kHeaderCrcAt}));
    return b;
}

void Check(std::span<const uint8_t> file)
{
    const size_t size = file.size();
    Header h;
    std::string why;
    if (!ParseHeader(file.first(std::min<size_t>(size, kHeaderBytes)), size, &h, &why))
        return;
    if (h.FileBytes() != size || h.channels != kChannels || h.bins < 1 || h.bins > kBins)
        __builtin_trap();
    // The caller's buffer: a size picked by the data, followed by guard words.
    const size_t words = 1 + (size > 200 ? file[200] * 7u : 5u);
    for (uint32_t c = 0; c < kChannels; ++c) {
        std::vector<uint32_t> out(words + 4, 0xFEEDFACEu);
        const auto bins = file.subspan(kHeaderBytes + size_t(c) * h.bins * 4, size_t(h.bins) * 4);
        if (!TakeChannel(h, c, bins, std::span(out).first(words), &why))
            continue;
        for (size_t i = words; i < out.size(); ++i)
            if (out[i] != 0xFEEDFACEu)
                __builtin_trap();
        const size_t n = std::min<size_t>(words, h.bins);
        if (std::memcmp(out.data(), bins.data(), n * 4) != 0)
            __builtin_trap();
        for (size_t i = n; i < words; ++i)
            if (out[i] != 0)
                __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check({data, size});
    const std::vector<uint8_t> fixed = WithCrcsFixed({data, size});
    Check(fixed);
    return 0;
}
