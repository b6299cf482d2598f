// The eight hardware variants of a Quilo-16 module: the one table that the boot, the settings file,
// the configuration-file dialogs and the trace and DSP views share, in this order.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// Index of the per-variant file lists (CommFPGAFiles ... DSPListFiles).
enum HardwareVariant : int16_t {
    RevBCD = 0,
    RevF14b100m,
    RevF16b100m,
    RevF12b250m,
    RevF14b250m,
    RevF16b250m,
    RevF12b500m,
    RevF14b500m,
};

inline constexpr int NumHardwareVariants = 8;

struct HardwareVariantInfo
{
    HardwareVariant variant;
    const char* name; // suffix of the dialog controls: "CommFPGAfile_" + name
    int16_t revision; // 15 for the revision-F variants; 0 for RevBCD (revisions 11, 12, 13)
    int16_t adcMSPS; // 0 for RevBCD: any rate
    int16_t adcBits; // 0 for RevBCD: any resolution
    int16_t sampleClockMHz; // ModSampleClockMHz of such a module
    int16_t minXDT; // ModMinXDT: smallest trace sample interval, units of 10 ns
    const char* dialogLabel; // "Rev-F-14bit-100MSPS"; frames add " FPGA Firmware Files" / " DSP Code Files"
    const char* settingsMarker; // marker line of the settings file ("Bit" where the dialogs write "bit")
};

inline constexpr std::array<HardwareVariantInfo, NumHardwareVariants> HardwareVariantTable {{
    {RevBCD, "RevBCD", 0, 0, 0, 100, 6, "Rev-B/C/D", "*** Rev-B/C/D ***"},
    {RevF14b100m, "RevF14b100m", 15, 100, 14, 100, 6, "Rev-F-14bit-100MSPS", "*** Rev-F-14Bit-100MSPS ***"},
    {RevF16b100m, "RevF16b100m", 15, 100, 16, 100, 6, "Rev-F-16bit-100MSPS", "*** Rev-F-16Bit-100MSPS ***"},
    {RevF12b250m, "RevF12b250m", 15, 250, 12, 250, 8, "Rev-F-12bit-250MSPS", "*** Rev-F-12Bit-250MSPS ***"},
    {RevF14b250m, "RevF14b250m", 15, 250, 14, 250, 8, "Rev-F-14bit-250MSPS", "*** Rev-F-14Bit-250MSPS ***"},
    {RevF16b250m, "RevF16b250m", 15, 250, 16, 250, 8, "Rev-F-16bit-250MSPS", "*** Rev-F-16Bit-250MSPS ***"},
    {RevF12b500m, "RevF12b500m", 15, 500, 12, 500, 6, "Rev-F-12bit-500MSPS", "*** Rev-F-12Bit-500MSPS ***"},
    {RevF14b500m, "RevF14b500m", 15, 500, 14, 500, 6, "Rev-F-14bit-500MSPS", "*** Rev-F-14Bit-500MSPS ***"},
}};

// The row of a variant. An index outside 0..7 is reported and throws std::out_of_range.
const HardwareVariantInfo& VariantInfo(int variant);

// The variant of a module key as Quilo16ReadModuleInfo reports it. The revision is tested first:
// 11, 12 and 13 are RevBCD whatever the rate and bits; 15 goes on to the rate and bits; every other
// key (for example revision 15 at 100 MSPS with 12 bits) has no variant.
std::optional<HardwareVariant> VariantOfModuleKey(int16_t revision, int16_t adcMSPS, int16_t adcBits);

// The variant whose settings-file marker is exactly this line (case-sensitive), if any.
std::optional<HardwareVariant> VariantOfSettingsMarker(std::string_view line);
