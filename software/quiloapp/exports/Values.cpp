// Value functions and the message log. The value functions only compute (nothing in them can
// throw); the log reader ends in the catch-all of every export.
#include "Crate.h"

#include <cmath>
#include <cstring>
#include <limits>

extern "C" {

QUILOAPP_API uint32_t APP32_SetBit(uint16_t bit, uint32_t Value) { return bit < 32 ? Value | (1u << bit) : Value; }

QUILOAPP_API uint32_t APP32_ClrBit(uint16_t bit, uint32_t Value) { return bit < 32 ? Value & ~(1u << bit) : Value; }

QUILOAPP_API uint16_t APP32_TstBit(uint16_t bit, uint32_t Value) { return bit < 32 ? (Value >> bit) & 1u : 0; }

QUILOAPP_API uint32_t Decimal2IEEEFloating(double DecimalNumber)
{
    // Beyond the single-precision range the pattern is that of an infinity of the same sign.
    const double limit = std::numeric_limits<float>::max();
    const float f = std::isnan(DecimalNumber) ? std::numeric_limits<float>::quiet_NaN()
        : DecimalNumber > limit               ? std::numeric_limits<float>::infinity()
        : DecimalNumber < -limit              ? -std::numeric_limits<float>::infinity()
                                              : static_cast<float>(DecimalNumber);
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

QUILOAPP_API double IEEEFloating2Decimal(uint32_t IEEEFloatingNumber)
{
    float f;
    std::memcpy(&f, &IEEEFloatingNumber, sizeof f);
    return f;
}

QUILOAPP_API int32_t Quilo16ReadMSGFile(char* ReturnMsgStr)
try {
    quilo::Guard g("Quilo16ReadMSGFile", quilo::Key {}, static_cast<const void*>(ReturnMsgStr));
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(ReturnMsgStr, "ReturnMsgStr"))
        return g.Status();
    std::string text = quilo::LogText();
    if (text.size() > quilo::kLogMaxChars)
        text.erase(0, text.size() - quilo::kLogMaxChars);
    std::memcpy(ReturnMsgStr, text.data(), text.size());
    ReturnMsgStr[text.size()] = '\0';
    return g.Return(static_cast<int32_t>(text.size()));
} catch (...) {
    return quilo::Caught(__func__);
}

} // extern "C"
