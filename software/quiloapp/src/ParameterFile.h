// Parameter files (.set): the parameter areas of all modules of a system.
//
// Layout, little-endian 32-bit words:
//   header, 8 words:  "QUILOSET" (8 bytes), format version 1, record count N (1..24),
//                     words per record 1280, DSP memory map signature, CRC-32 of the whole file
//                     computed with this word as 0, a reserved 0
//   N records:        variant (0..7, 0xFFFFFFFF none), serial number, PXI slot, flags (bit 0: the
//                     module was booted, so the record holds its parameters), then the 1280 words
//                     of the module's parameter area 0x4A000..0x4A4FF
// Record k belongs to module k. A reader refuses a file that is short, longer than its records,
// of another format or memory map, or whose CRC does not match.
#pragma once

#include "Crate.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace quilo {

inline constexpr uint32_t kSetVersion = 1;
inline constexpr uint32_t kSetHeaderBytes = 32;
inline constexpr uint32_t kSetRecordBytes = 16 + kParAreaWords * 4;
inline constexpr uint32_t kSetNoVariant = 0xFFFFFFFFu;
inline constexpr size_t kSetCrcAt = 24; // the CRC of the whole file with this word as 0

struct SetRecord
{
    uint32_t variant = kSetNoVariant;
    uint32_t serial = 0;
    uint32_t slot = 0;
    bool holdsParameters = false;
    std::vector<uint32_t> words = std::vector<uint32_t>(kParAreaWords, 0u);
};

struct SetFile
{
    std::vector<SetRecord> records;
};

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc = 0);

// The bytes of a parameter file.
std::string SerializeSetFile(const SetFile& file);
// Parses a parameter file; false with *why when it is refused.
bool ParseSetFile(std::span<const uint8_t> bytes, SetFile* out, std::string* why);
bool ReadSetFile(const char* path, SetFile* out, std::string* why);
// ReadSetFile for a boot, which reads the same file for every module: the file is read each time,
// and parsed again only when its bytes differ from the last file read here. The result stays
// valid until the next call; null with *why when the file is refused.
const SetFile* ReadSetFileForBoot(const char* path, std::string* why);

// The record of a module (holdsParameters when it is booted).
SetRecord RecordOf(const Module& mod);
// Puts a record's parameters into a module: word for word when the record is of the module's
// own variant, else through physical units. Identity words and the result area stay.
void ApplyRecord(const SetRecord& record, Module& mod);

} // namespace quilo
