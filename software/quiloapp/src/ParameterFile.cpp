// Parameter files (.set).
#include "ParameterFile.h"

#include "Firmware.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quilo {
namespace {

// Crc32 copies bytes into native uint32_t words and treats the first byte as the lowest, which
// matches the byte order only on little-endian hosts.
static_assert(std::endian::native == std::endian::little, "the CRC reads little-endian words");

constexpr char kMagic[8] = {'Q', 'U', 'I', 'L', 'O', 'S', 'E', 'T'};

// Writes four bytes, lowest first, the order Get32 reads back.
void Put32(std::string& s, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Reads four bytes at `at`, lowest first; callers check the span's size before reading.
uint32_t Get32(std::span<const uint8_t> b, size_t at)
{
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
        static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Tables of the CRC eight bytes at a time: t[0] is the byte-wise table, t[k][b] the CRC of byte b
// followed by k zero bytes.
const std::array<std::array<uint32_t, 256>, 8>& CrcTables()
{
    // t[0] runs eight shift-and-xor steps per byte value. Each t[k] extends t[k-1] by one more
    // zero byte, so the eight-byte loop in Crc32 can look up all eight bytes at once and xor the
    // results.
    static const auto tables = [] {
        std::array<std::array<uint32_t, 256>, 8> t {};
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[0][i] = c;
        }
        for (uint32_t i = 0; i < 256; ++i)
            for (size_t k = 1; k < 8; ++k)
                t[k][i] = t[0][t[k - 1][i] & 0xFF] ^ (t[k - 1][i] >> 8);
        return t;
    }();
    return tables;
}

#if defined(__x86_64__)
// x folded 16 bytes forward (by the constants in k) onto the next 16 bytes.
__attribute__((target("pclmul,sse4.1"))) __m128i Fold(__m128i x, __m128i k, __m128i next)
{
    // Multiplies the low and high halves of x by the matching halves of k and xors both products
    // into next, which moves x's contribution forward onto next.
    return _mm_xor_si128(_mm_xor_si128(_mm_clmulepi64_si128(x, k, 0x00), _mm_clmulepi64_si128(x, k, 0x11)), next);
}

// The CRC register over n bytes (n >= 64, a multiple of 16) by carry-less multiplication: four
// 16-byte lanes folded forward 64 bytes at a time, folded into one, then reduced to 32 bits
// (Barrett). The constants are powers of x modulo the CRC polynomial, bit-reflected.
__attribute__((target("pclmul,sse4.1"))) uint32_t CrcByFolding(const uint8_t* p, size_t n, uint32_t crc)
{
    alignas(16) static constexpr uint64_t kFold4[2] = {0x0154442bd4, 0x01c6e41596}; // folding 64 bytes ahead
    alignas(16) static constexpr uint64_t kFold1[2] = {0x01751997d0, 0x00ccaa009e}; // folding 16 bytes ahead
    alignas(16) static constexpr uint64_t kFold64[2] = {0x0163cd6124, 0};
    alignas(16) static constexpr uint64_t kBarrett[2] = {0x01db710641, 0x01f7011641}; // P(x), floor(x^64 / P(x))
    auto load = [](const uint8_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); };
    // The incoming register is xored into the first four bytes, just as the table loop xors it
    // into the first word.
    __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(int(crc)));
    __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
    p += 64;
    n -= 64;
    __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold4));
    // Four independent lanes, each folded 64 bytes ahead, so the multiplies of one block do not
    // wait on each other.
    for (; n >= 64; n -= 64, p += 64) {
        x1 = Fold(x1, k, load(p));
        x2 = Fold(x2, k, load(p + 16));
        x3 = Fold(x3, k, load(p + 32));
        x4 = Fold(x4, k, load(p + 48));
    }
    // The lanes are merged by folding each 16 bytes forward into the next; the loop after that
    // takes any 16-byte blocks left beyond the last whole 64.
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kFold1));
    x1 = Fold(x1, k, x2);
    x1 = Fold(x1, k, x3);
    x1 = Fold(x1, k, x4);
    for (; n >= 16; n -= 16, p += 16)
        x1 = Fold(x1, k, load(p));
    // 128 bits to 64, then to 32.
    const __m128i low32 = _mm_setr_epi32(~0, 0, ~0, 0);
    x2 = _mm_clmulepi64_si128(x1, k, 0x10);
    x1 = _mm_xor_si128(_mm_srli_si128(x1, 8), x2);
    k = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(kFold64));
    x2 = _mm_srli_si128(x1, 4);
    x1 = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x00), x2);
    k = _mm_load_si128(reinterpret_cast<const __m128i*>(kBarrett));
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x1, low32), k, 0x10);
    x2 = _mm_clmulepi64_si128(_mm_and_si128(x2, low32), k, 0x00);
    // Returns the register before the final inversion, which Crc32 applies.
    return uint32_t(_mm_extract_epi32(_mm_xor_si128(x1, x2), 1));
}

bool HasCarrylessMultiply()
{
    // Checked once and cached, since Crc32 runs this test on each call of 64 bytes or more.
    static const bool has = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
    return has;
}
#endif

// A file of a full crate: a larger file is refused before it is read.
constexpr uint64_t kMaxSetFileBytes = kSetHeaderBytes + uint64_t(kMaxModules) * kSetRecordBytes;

} // namespace

// The crc argument is a previous result, because it is inverted on entry and again on exit;
// Crc32(b, Crc32(a)) therefore equals the CRC of a followed by b. For 100 bytes with carry-less
// multiply, 96 bytes are folded and the last 4 go through the byte loop.
uint32_t Crc32(std::span<const uint8_t> bytes, uint32_t crc)
{
    const auto& t = CrcTables();
    crc = ~crc;
    const uint8_t* p = bytes.data();
    size_t n = bytes.size();
#if defined(__x86_64__)
    if (n >= 64 && HasCarrylessMultiply()) { // whole 16-byte blocks folded, the rest by table
        const size_t folded = n & ~size_t(15);
        crc = CrcByFolding(p, folded, crc);
        p += folded;
        n -= folded;
    }
#endif
    // lo takes the register, since the register lines up with the first four bytes; hi follows it
    // untouched.
    for (; n >= 8; n -= 8, p += 8) { // little-endian words: the first byte is the lowest
        uint32_t lo, hi;
        std::memcpy(&lo, p, 4);
        std::memcpy(&hi, p + 4, 4);
        lo ^= crc;
        crc = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
            t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
    }
    for (; n > 0; --n, ++p)
        crc = t[0][(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string SerializeSetFile(const SetFile& file)
{
    // Header offsets: magic 0..7, version 8, count 12, words 16, signature 20, CRC 24 (kSetCrcAt),
    // reserved 28.
    std::string s(kMagic, sizeof kMagic);
    Put32(s, kSetVersion);
    Put32(s, static_cast<uint32_t>(file.records.size()));
    Put32(s, kParAreaWords);
    Put32(s, MapSignature());
    // Written as 0 so that the CRC below is computed the way ParseSetFile recomputes it.
    Put32(s, 0); // CRC, filled in below
    Put32(s, 0);
    for (const SetRecord& r : file.records) {
        Put32(s, r.variant);
        Put32(s, r.serial);
        Put32(s, r.slot);
        Put32(s, r.holdsParameters ? 1u : 0u);
        // A record with fewer than kParAreaWords words is padded with zeros; words beyond that
        // count are not written.
        for (uint32_t i = 0; i < kParAreaWords; ++i)
            Put32(s, i < r.words.size() ? r.words[i] : 0u);
    }
    // Covers the whole file, header and records, with the CRC word still 0; the result then goes
    // into bytes kSetCrcAt..kSetCrcAt+3, lowest first.
    const uint32_t crc = Crc32({reinterpret_cast<const uint8_t*>(s.data()), s.size()});
    for (int i = 0; i < 4; ++i)
        s[kSetCrcAt + i] = static_cast<char>((crc >> (8 * i)) & 0xFF);
    return s;
}

bool ParseSetFile(std::span<const uint8_t> b, SetFile* out, std::string* why)
{
    // The header size is checked before any header word is read, and the record count before the
    // expected size is computed. The exact size is checked before the CRC and the records are
    // read, so each Get32 below stays in bounds.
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
    // The CRC of the file with its CRC word as 0.
    static constexpr uint8_t kZeroWord[4] = {};
    // Chains three spans, with four zero bytes in place of the stored CRC, so the file is checked
    // as it was written without copying it.
    const uint32_t crc = Crc32(b.subspan(kSetCrcAt + 4), Crc32(kZeroWord, Crc32(b.first(kSetCrcAt))));
    if (crc != Get32(b, kSetCrcAt)) {
        *why = "the parameter file is corrupted (checksum mismatch)";
        return false;
    }
    // Built in a local so that *out stays untouched when a later record is refused.
    SetFile f;
    size_t at = kSetHeaderBytes;
    for (uint32_t k = 0; k < count; ++k) {
        SetRecord r;
        r.variant = Get32(b, at);
        r.serial = Get32(b, at + 4);
        r.slot = Get32(b, at + 8);
        // Only bit 0 of the flags is read.
        r.holdsParameters = Get32(b, at + 12) & 1u;
        // A record's variant must be either kSetNoVariant or an index below kVariants.
        if (r.variant != kSetNoVariant && r.variant >= static_cast<uint32_t>(kVariants)) {
            *why = "record " + std::to_string(k) + " of the parameter file names an unknown variant";
            return false;
        }
        if (r.holdsParameters && r.variant == kSetNoVariant) {
            *why = "record " + std::to_string(k) + " of the parameter file holds parameters of no variant";
            return false;
        }
        at += 16;
        for (uint32_t i = 0; i < kParAreaWords; ++i, at += 4)
            r.words[i] = Get32(b, at);
        f.records.push_back(std::move(r));
    }
    *out = std::move(f);
    return true;
}

bool ReadSetFile(const char* path, SetFile* out, std::string* why)
{
    std::string bytes, reason;
    // A read failure passes ReadWholeFile's reason on unchanged; only a refused parse is prefixed
    // with the path.
    if (!fw::ReadWholeFile(path, kMaxSetFileBytes, &bytes, why))
        return false;
    if (!ParseSetFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, out, &reason)) {
        *why = std::string("parameter file \"") + path + "\": " + reason;
        return false;
    }
    return true;
}

// The returned pointer is to the static `last`, so a later call overwrites what an earlier caller
// holds.
const SetFile* ReadSetFileForBoot(const char* path, std::string* why)
{
    // Kept between calls, so that a boot of many modules reads into the same memory.
    static std::string bytes, lastBytes;
    static SetFile last;
    static bool valid = false;
    if (!fw::ReadWholeFile(path, kMaxSetFileBytes, &bytes, why))
        return nullptr;
    // The bytes are compared rather than file times, so a changed file is parsed again even when
    // it has the same size.
    if (valid && bytes == lastBytes)
        return &last;
    // Cleared before parsing, so a refused file leaves no earlier parse counted as current.
    valid = false;
    std::string reason;
    if (!ParseSetFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &last, &reason)) {
        *why = std::string("parameter file \"") + path + "\": " + reason;
        return nullptr;
    }
    lastBytes.assign(bytes);
    valid = true;
    return &last;
}

SetRecord RecordOf(const Module& mod)
{
    SetRecord r;
    r.variant = mod.HasVariant() ? static_cast<uint32_t>(mod.VariantIndex()) : kSetNoVariant;
    r.serial = static_cast<uint32_t>(mod.Info().serial);
    r.slot = static_cast<uint32_t>(mod.Slot());
    // Only a booted module with a variant carries words; otherwise words keep the zeros SetRecord
    // starts with.
    r.holdsParameters = mod.Booted() && mod.HasVariant();
    if (r.holdsParameters)
        for (uint32_t i = 0; i < kParAreaWords; ++i)
            r.words[i] = mod.Word(kModArea + i);
    return r;
}

void ApplyRecord(const SetRecord& record, Module& mod)
{
    // Same variant: module and channel words are copied word for word except the identity words,
    // and the result area is not touched.
    if (static_cast<int>(record.variant) == mod.VariantIndex()) {
        static constexpr uint32_t kIdentity[] = {modw::ModIndex,    modw::CrateNumber, modw::SlotNumber, modw::BoardId,
                                                 modw::VariantCode, modw::AdcBits,     modw::AdcRate};
        for (uint32_t i = 0; i < kModAreaWords + kChanAreaWords; ++i) {
            // i is also the module-area offset, because the module area opens the parameter area,
            // so it can be matched directly against the modw identity offsets.
            if (i < kModAreaWords && std::find(std::begin(kIdentity), std::end(kIdentity), i) != std::end(kIdentity))
                continue;
            mod.Word(kModArea + i) = record.words[i];
        }
        // The file's words may be out of range or break the couplings, so they are clamped and the
        // derived words are rebuilt.
        SanitizeParameters(mod);
        return;
    }
    // A record of another variant: rebuild that module, then copy through physical units.
    const Variant& v = VariantAt(static_cast<int>(record.variant));
    ModuleInfo info;
    // The temporary module gets the record variant's revision and clocks, so its words are read
    // back in that variant's units; variant 0 takes its ADC bits from the record and falls back to
    // 14 when they are outside 8..16.
    info.rev = v.index == 0 ? 13 : 15;
    info.adcMsps = v.index == 0 ? 100 : v.msps;
    info.adcBits = v.index == 0 ? static_cast<int16_t>(record.words[modw::AdcBits]) : v.bits;
    if (info.adcBits < 8 || info.adcBits > 16)
        info.adcBits = 14;
    Module source(mod.Index(), 0, info, false, 0);
    for (uint32_t i = 0; i < kModAreaWords + kChanAreaWords; ++i)
        source.Word(kModArea + i) = record.words[i];
    // Runs after the copy, so the identity words the loop took from the record are written again
    // by WriteIdentity.
    source.WriteIdentity();
    SanitizeParameters(source);
    // Copies through physical units, so mod's own clocks quantise each value.
    CopyAllParameters(source, mod);
}

} // namespace quilo
