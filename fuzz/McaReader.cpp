// Fuzz target: the histogram file (.mca) reader. Any bytes, taken as a whole file, are checked
// without a crash; a channel is only taken from an accepted file, never beyond the caller's
// buffer, and what is read back equals the file's bins.
#include "Histogram.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace quilo::mca;
  const std::span<const uint8_t> file(data, size);
  Header h;
  std::string why;
  if (!ParseHeader(file.first(std::min<size_t>(size, kHeaderBytes)), size, &h, &why)) return 0;
  if (h.FileBytes() != size || h.channels != kChannels || h.bins < 1 || h.bins > kBins) __builtin_trap();
  // The caller's buffer: a size picked by the data, followed by guard words.
  const size_t words = 1 + (size > 200 ? data[200] * 7u : 5u);
  for (uint32_t c = 0; c < kChannels; ++c) {
    std::vector<uint32_t> out(words + 4, 0xFEEDFACEu);
    const auto bins = file.subspan(kHeaderBytes + size_t(c) * h.bins * 4, size_t(h.bins) * 4);
    if (!TakeChannel(h, c, bins, std::span(out).first(words), &why)) continue;
    for (size_t i = words; i < out.size(); ++i)
      if (out[i] != 0xFEEDFACEu) __builtin_trap();
    const size_t n = std::min<size_t>(words, h.bins);
    if (std::memcmp(out.data(), bins.data(), n * 4) != 0) __builtin_trap();
    for (size_t i = n; i < words; ++i)
      if (out[i] != 0) __builtin_trap();
  }
  return 0;
}
