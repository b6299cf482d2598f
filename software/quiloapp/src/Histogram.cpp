// Histogram files (.mca).
#include "Histogram.h"

#include "Firmware.h"
#include "ParameterFile.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>

namespace quilo::mca {

// With this, memcpy of native integers writes and reads the files' little-endian fields directly.
static_assert(std::endian::native == std::endian::little, "the file formats are little-endian");

namespace {

// Callers size s beforehand; these write into it and never grow it.
void Put32(std::string& s, size_t at, uint32_t v) { std::memcpy(s.data() + at, &v, 4); }
void Put64(std::string& s, size_t at, uint64_t v) { std::memcpy(s.data() + at, &v, 8); }
uint32_t Get32(const uint8_t* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// Reads exactly n bytes at offset; false with *why.
bool ReadAt(int fd, uint64_t offset, uint8_t* out, size_t n, const char* path, std::string* why)
{
    size_t done = 0;
    // pread can return fewer bytes than asked, so the loop resumes where it stopped. It retries on
    // EINTR and treats a return of 0 as the file ending early.
    while (done < n) {
        const ssize_t r = ::pread(fd, out + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            *why = std::string("cannot read \"") + path +
                "\": " + (r < 0 ? std::strerror(errno) : "unexpected end of file");
            return false;
        }
        done += size_t(r);
    }
    return true;
}

} // namespace

// Magic at 0, version at 8, header size at 12, module at 16, channel count at 20, bins at 24, real
// time at 32, channel CRCs at 40..103, and the header CRC at 124 over bytes 0..123; all other
// bytes stay zero. The header CRC is computed last, so it also covers the channel CRCs.
std::string HeaderOf(uint32_t module, uint64_t realTimeTicks, const Channels& bins)
{
    std::string s(kHeaderBytes, '\0');
    std::memcpy(s.data(), kMagic, sizeof kMagic);
    Put32(s, 8, kVersion);
    Put32(s, 12, kHeaderBytes);
    Put32(s, 16, module);
    Put32(s, 20, kChannels);
    Put32(s, 24, kBins);
    Put64(s, 32, realTimeTicks);
    for (uint32_t c = 0; c < kChannels; ++c)
        Put32(s, kChannelCrcAt + 4 * c,
              Crc32({reinterpret_cast<const uint8_t*>(bins[c].data()), bins[c].size_bytes()}));
    Put32(s, kHeaderCrcAt, Crc32({reinterpret_cast<const uint8_t*>(s.data()), kHeaderCrcAt}));
    return s;
}

// Only full channels of kBins bins are saved, so every saved file is 128 + 16 x 32768 x 4 =
// 2097280 bytes. The bins are written straight from the caller's spans.
bool Save(const std::string& path, uint32_t module, uint64_t realTimeTicks, const Channels& bins, std::string* why)
{
    for (uint32_t c = 0; c < kChannels; ++c)
        if (bins[c].size() != kBins) {
            *why = "channel " + std::to_string(c) + " has " + std::to_string(bins[c].size()) + " bins, not " +
                std::to_string(kBins);
            return false;
        }
    const std::string header = HeaderOf(module, realTimeTicks, bins);
    std::array<std::string_view, 1 + kChannels> parts;
    parts[0] = header;
    for (uint32_t c = 0; c < kChannels; ++c)
        parts[1 + c] = {reinterpret_cast<const char*>(bins[c].data()), bins[c].size_bytes()};
    return fw::WriteFileAtomic(path, parts, why);
}

// Checks go from size to magic, version and header size, then the header CRC, then the counts and
// the exact file length, so no field is trusted before the CRC matches. *out is written only on
// success.
bool ParseHeader(std::span<const uint8_t> b, uint64_t fileBytes, Header* out, std::string* why)
{
    if (fileBytes == 0) {
        *why = "the file is empty";
        return false;
    }
    if (b.size() < kHeaderBytes || fileBytes < kHeaderBytes) {
        *why = "the file is too short for a histogram file (" + std::to_string(fileBytes) + " bytes)";
        return false;
    }
    if (std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) {
        *why = "the file is not a Quilo-16 histogram file";
        return false;
    }
    if (Get32(b.data() + 8) != kVersion || Get32(b.data() + 12) != kHeaderBytes) {
        *why = "the histogram file has an unknown format (version " + std::to_string(Get32(b.data() + 8)) + ")";
        return false;
    }
    if (Crc32(b.first(kHeaderCrcAt)) != Get32(b.data() + kHeaderCrcAt)) {
        *why = "the histogram file's header is corrupted (checksum mismatch)";
        return false;
    }
    Header h;
    h.module = Get32(b.data() + 16);
    h.channels = Get32(b.data() + 20);
    h.bins = Get32(b.data() + 24);
    std::memcpy(&h.realTimeTicks, b.data() + 32, 8);
    // Files with fewer bins are accepted: 1000 bins gives FileBytes 128 + 16 x 1000 x 4 = 64128.
    if (h.channels != kChannels || h.bins < 1 || h.bins > kBins) {
        *why = "the histogram file gives " + std::to_string(h.channels) + " channels of " + std::to_string(h.bins) +
            " bins (16 channels of 1..32768 expected)";
        return false;
    }
    for (uint32_t c = 0; c < kChannels; ++c)
        h.crc[c] = Get32(b.data() + kChannelCrcAt + 4 * c);
    if (fileBytes != h.FileBytes()) {
        *why = std::string("the histogram file is ") +
            (fileBytes < h.FileBytes() ? "truncated" : "longer than its bins") + " (" + std::to_string(fileBytes) +
            " bytes, " + std::to_string(h.FileBytes()) + " expected)";
        return false;
    }
    *out = h;
    return true;
}

// Nothing is written to out until both checks pass.
bool TakeChannel(const Header& h, uint32_t channel, std::span<const uint8_t> bytes, std::span<uint32_t> out,
                 std::string* why)
{
    if (channel >= h.channels || bytes.size() != size_t(h.bins) * 4) {
        *why = "channel " + std::to_string(channel) + " is not in the histogram file";
        return false;
    }
    if (Crc32(bytes) != h.crc[channel]) {
        *why = "the bins of channel " + std::to_string(channel) + " are corrupted (checksum mismatch)";
        return false;
    }
    // An out of 32768 bins reading a 1000-bin file gets 1000 bins copied and 31768 zeroed; a
    // shorter out takes only its first out.size() bins.
    const size_t n = std::min<size_t>(out.size(), h.bins);
    if (n)
        std::memcpy(out.data(), bytes.data(), n * 4);
    std::fill(out.begin() + long(n), out.end(), 0u);
    return true;
}

// closer closes the descriptor on every return below.
bool ReadChannel(const char* path, uint32_t channel, std::span<uint32_t> out, std::string* why)
{
    struct stat st
    { };
    const int fd = fw::OpenRegular(path, &st, why);
    if (fd < 0)
        return false;
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer {fd};
    const uint64_t size = uint64_t(st.st_size);
    uint8_t head[kHeaderBytes] = {};
    Header h;
    std::string reason;
    // A file shorter than a header is not read; an empty span is passed instead, so ParseHeader
    // reports the file as empty or too short.
    if (size >= kHeaderBytes && !ReadAt(fd, 0, head, kHeaderBytes, path, why))
        return false;
    // reason stays empty only when the header parsed but the channel is past its count.
    if (!ParseHeader({head, size >= kHeaderBytes ? kHeaderBytes : 0u}, size, &h, &reason) || channel >= h.channels) {
        *why = std::string("histogram file \"") + path +
            "\": " + (reason.empty() ? "channel " + std::to_string(channel) + " is not in the file" : reason);
        return false;
    }
    std::vector<uint8_t> bins(size_t(h.bins) * 4);
    // Channel c's bins start after the header and the c channels before it: with 1000 bins,
    // channel 3 is at 128 + 3 x 1000 x 4 = 12128. The uint64_t cast keeps the product from
    // wrapping in 32 bits.
    if (!ReadAt(fd, kHeaderBytes + uint64_t(channel) * h.bins * 4, bins.data(), bins.size(), path, why))
        return false;
    if (!TakeChannel(h, channel, bins, out, &reason)) {
        *why = std::string("histogram file \"") + path + "\": " + reason;
        return false;
    }
    return true;
}

} // namespace quilo::mca
