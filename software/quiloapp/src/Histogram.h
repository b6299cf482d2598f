// Histogram files (.mca): the 16 energy histograms of one module, as FILE_FORMATS.md describes.
// A file holds one module, which readers address as module 0 whatever module saved it, so the
// result views read every "_modKK" file alike. A reader of one channel reads the header and that
// channel's bins only; each channel carries its own CRC-32.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace quilo::mca {

inline constexpr char kMagic[8] = {'Q', 'U', 'I', 'L', 'O', 'M', 'C', 'A'};
inline constexpr uint32_t kVersion = 1;
inline constexpr uint32_t kHeaderBytes = 128;
inline constexpr uint32_t kChannels = 16;
inline constexpr uint32_t kBins = 32768;
inline constexpr size_t kChannelCrcAt = 40; // the 16 channels' CRCs, of their bins
inline constexpr size_t kHeaderCrcAt = 124; // the header's CRC, of its bytes 0..123

struct Header
{
    uint32_t module = 0; // module of the system that saved the file
    uint32_t channels = kChannels;
    uint32_t bins = kBins; // per channel
    uint64_t realTimeTicks = 0; // run real time at the save, 100 MHz ticks
    std::array<uint32_t, kChannels> crc {};
    uint64_t FileBytes() const { return kHeaderBytes + uint64_t(channels) * bins * 4u; }
};

// The bins of the 16 channels of a file, kBins each.
using Channels = std::array<std::span<const uint32_t>, kChannels>;

// The kHeaderBytes bytes of the header of a file of these bins, with their CRCs.
std::string HeaderOf(uint32_t module, uint64_t realTimeTicks, const Channels& bins);
// Writes a file atomically: the header, then the bins from where they lie (no copy is made);
// false with *why.
bool Save(const std::string& path, uint32_t module, uint64_t realTimeTicks, const Channels& bins, std::string* why);

// Checks the first kHeaderBytes bytes of a file of fileBytes bytes; false with *why.
bool ParseHeader(std::span<const uint8_t> header, uint64_t fileBytes, Header* out, std::string* why);
// Checks one channel's bytes (bins x 4 of them) against the header's CRC and fills out with
// its first out.size() bins, zeros beyond the file's bins; false with *why (out untouched).
bool TakeChannel(const Header& h, uint32_t channel, std::span<const uint8_t> bytes, std::span<uint32_t> out,
                 std::string* why);
// Both steps on a file on disk, reading only the header and the channel's bins.
bool ReadChannel(const char* path, uint32_t channel, std::span<uint32_t> out, std::string* why);

} // namespace quilo::mca
