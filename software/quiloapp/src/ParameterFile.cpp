// Parameter files (.set).
#include "ParameterFile.h"

#include "Firmware.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quilo {
namespace {

constexpr char kMagic[8] = {'Q', 'U', 'I', 'L', 'O', 'S', 'E', 'T'};

void Put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t Get32(std::span<const uint8_t> b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

constexpr size_t kCrcOffset = 24;

}  // namespace

uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc) {
  const auto& t = CrcTable();
  crc = ~crc;
  for (uint8_t b : bytes) crc = t[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::string SerializeSetFile(const SetFile& file) {
  std::string s(kMagic, sizeof kMagic);
  Put32(s, kSetVersion);
  Put32(s, static_cast<uint32_t>(file.records.size()));
  Put32(s, kParAreaWords);
  Put32(s, MapSignature());
  Put32(s, 0);  // CRC, filled in below
  Put32(s, 0);
  for (const SetRecord& r : file.records) {
    Put32(s, r.variant);
    Put32(s, r.serial);
    Put32(s, r.slot);
    Put32(s, r.holdsParameters ? 1u : 0u);
    for (uint32_t i = 0; i < kParAreaWords; ++i) Put32(s, i < r.words.size() ? r.words[i] : 0u);
  }
  const uint32_t crc = Crc32({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
  for (int i = 0; i < 4; ++i) s[kCrcOffset + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
  return s;
}

bool ParseSetFile(std::span<const uint8_t> b, SetFile* out, std::string* why) {
  if (b.size() < kSetHeaderBytes) {
    *why = "the file is too short for a parameter file (" + std::to_string(b.size()) + " bytes)";
    return false;
  }
  if (std::memcmp(b.data(), kMagic, sizeof kMagic) != 0) {
    *why = "the file is not a Quilo-16 parameter file";
    return false;
  }
  const uint32_t version = Get32(b, 8), count = Get32(b, 12), words = Get32(b, 16), signature = Get32(b, 20);
  if (version != kSetVersion || words != kParAreaWords) {
    *why = "the parameter file has an unknown format (version " + std::to_string(version) + ")";
    return false;
  }
  if (count < 1 || count > static_cast<uint32_t>(kMaxModules)) {
    *why = "the parameter file gives " + std::to_string(count) + " modules (1..24 expected)";
    return false;
  }
  if (signature != MapSignature()) {
    *why = "the parameter file was saved for another DSP memory map";
    return false;
  }
  const size_t expected = kSetHeaderBytes + static_cast<size_t>(count) * kSetRecordBytes;
  if (b.size() != expected) {
    *why = std::string("the parameter file is ") + (b.size() < expected ? "short" : "longer than its records") +
           " (" + std::to_string(b.size()) + " bytes, " + std::to_string(expected) + " expected)";
    return false;
  }
  std::vector<uint8_t> copy(b.begin(), b.end());
  std::memset(copy.data() + kCrcOffset, 0, 4);
  if (Crc32(copy) != Get32(b, kCrcOffset)) {
    *why = "the parameter file is corrupted (checksum mismatch)";
    return false;
  }
  SetFile f;
  size_t at = kSetHeaderBytes;
  for (uint32_t k = 0; k < count; ++k) {
    SetRecord r;
    r.variant = Get32(b, at);
    r.serial = Get32(b, at + 4);
    r.slot = Get32(b, at + 8);
    r.holdsParameters = Get32(b, at + 12) & 1u;
    if (r.variant != kSetNoVariant && r.variant >= static_cast<uint32_t>(kVariants)) {
      *why = "record " + std::to_string(k) + " of the parameter file names an unknown variant";
      return false;
    }
    if (r.holdsParameters && r.variant == kSetNoVariant) {
      *why = "record " + std::to_string(k) + " of the parameter file holds parameters of no variant";
      return false;
    }
    at += 16;
    for (uint32_t i = 0; i < kParAreaWords; ++i, at += 4) r.words[i] = Get32(b, at);
    f.records.push_back(std::move(r));
  }
  *out = std::move(f);
  return true;
}

bool ReadSetFile(const char* path, SetFile* out, std::string* why) {
  std::string bytes, reason;
  if (!fw::ReadWholeFile(path, &bytes, why)) return false;
  if (!ParseSetFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out, &reason)) {
    *why = std::string("parameter file \"") + path + "\": " + reason;
    return false;
  }
  return true;
}

SetRecord RecordOf(const Module& mod) {
  SetRecord r;
  r.variant = mod.HasVariant() ? static_cast<uint32_t>(mod.VariantIndex()) : kSetNoVariant;
  r.serial = static_cast<uint32_t>(mod.Info().serial);
  r.slot = static_cast<uint32_t>(mod.Slot());
  r.holdsParameters = mod.Booted() && mod.HasVariant();
  if (r.holdsParameters)
    for (uint32_t i = 0; i < kParAreaWords; ++i) r.words[i] = mod.Word(kModArea + i);
  return r;
}

void ApplyRecord(const SetRecord& record, Module& mod) {
  if (static_cast<int>(record.variant) == mod.VariantIndex()) {
    static constexpr uint32_t kIdentity[] = {modw::ModIndex, modw::CrateNumber, modw::SlotNumber, modw::BoardId,
                                             modw::VariantCode, modw::AdcBits, modw::AdcRate};
    for (uint32_t i = 0; i < kModAreaWords + kChanAreaWords; ++i) {
      if (i < kModAreaWords && std::find(std::begin(kIdentity), std::end(kIdentity), i) != std::end(kIdentity))
        continue;
      mod.Word(kModArea + i) = record.words[i];
    }
    SanitizeParameters(mod);
    return;
  }
  // A record of another variant: rebuild that module, then copy through physical units.
  const Variant& v = VariantAt(static_cast<int>(record.variant));
  ModuleInfo info;
  info.rev = v.index == 0 ? 13 : 15;
  info.adcMsps = v.index == 0 ? 100 : v.msps;
  info.adcBits = v.index == 0 ? static_cast<int16_t>(record.words[modw::AdcBits]) : v.bits;
  if (info.adcBits < 8 || info.adcBits > 16) info.adcBits = 14;
  Module source(mod.Index(), 0, info, false, 0);
  for (uint32_t i = 0; i < kModAreaWords + kChanAreaWords; ++i) source.Word(kModArea + i) = record.words[i];
  source.WriteIdentity();
  SanitizeParameters(source);
  CopyAllParameters(source, mod);
}

}  // namespace quilo
