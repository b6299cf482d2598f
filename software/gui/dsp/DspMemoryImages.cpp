#include "DspMemoryImages.h"

#include "shell/Quilo16_Utilities.h"

#include <VbText.h>

#include <string>

DspMemoryImages& DspImages()
{
    static DspMemoryImages images;
    return images;
}

void DspMemoryImages::Reset()
{
    DSPMemImage0.fill(0);
    DSPMemImage1.fill(0);
}

QString DspWordText(int32_t word, bool hex)
{
    const auto u = static_cast<uint32_t>(word); // a negative word + 4294967296
    return hex ? qc::Hex8(u) : qc::Digits(static_cast<int64_t>(u));
}

std::optional<int32_t> DspTextWord(const QString& text, bool hex)
{
    double v = 0;
    if (hex) {
        std::string digits = text.toStdString();
        v = HexStringToUnsigned(digits);
    } else if (!qc::TryParseDouble(text, v) || v < 0 || v > 4294967295.0) {
        return std::nullopt;
    }
    // Rounded before the shift: the same word as shifting first wherever that fits 32 bits, and
    // also for a fraction just above 2147483647 (which shifted first would round past -2147483648).
    v = qc::RoundHalfEven(v);
    if (v > 2147483647.0)
        v -= 4294967296.0;
    return qc::CLng(v);
}
