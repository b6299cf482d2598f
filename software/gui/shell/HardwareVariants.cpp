/*
 * Looks up the shared variant table in three ways. By index, with a range check that logs and
 * throws. By module key, where revisions 11 to 13 map straight to RevBCD. By an exact match of a
 * settings-file marker line.
 */
#include "HardwareVariants.h"

#include <QtGlobal>
#include <stdexcept>
#include <string>

const HardwareVariantInfo& VariantInfo(int variant)
{
    if (variant < 0 || variant >= NumHardwareVariants) {
        const std::string what = "HardwareVariant(" + std::to_string(variant) + "): index outside 0..7";
        qCritical("%s", what.c_str());
        throw std::out_of_range(what);
    }
    return HardwareVariantTable[static_cast<std::size_t>(variant)];
}

std::optional<HardwareVariant> VariantOfModuleKey(int16_t revision, int16_t adcMSPS, int16_t adcBits)
{
    if (revision >= 11 && revision <= 13)
        return RevBCD;
    if (revision != 15)
        return std::nullopt;
    // RevBCD's row has revision 0, so this loop only matches revision-F rows; for example, 15,
    // 250, 14 gives RevF14b250m.
    for (const HardwareVariantInfo& v : HardwareVariantTable) {
        if (v.revision == 15 && v.adcMSPS == adcMSPS && v.adcBits == adcBits)
            return v.variant;
    }
    return std::nullopt;
}

std::optional<HardwareVariant> VariantOfSettingsMarker(std::string_view line)
{
    for (const HardwareVariantInfo& v : HardwareVariantTable) {
        if (line == v.settingsMarker)
            return v.variant;
    }
    return std::nullopt;
}
