/*
 * Converts between hexadecimal text and a 32-bit word carried in a double, and forwards form
 * helpers to qc.
 */
#include "Quilo16_Utilities.h"

#include <VbText.h>

#include <cstdint>

namespace {
bool IsBlank(char c) { return c == ' ' || c == '\t'; }

int HexDigitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
} // namespace

double HexStringToUnsigned(std::string& text)
{
    // An empty or all-blank text returns before padding, so "    " is left unchanged in the
    // caller's variable.
    if (text.find_first_not_of(" \t") == std::string::npos)
        return 0;
    // The padding changes only the text, not its value: "ABCD" becomes "0000ABCD", still 43981.
    if (text.size() == 4)
        text.insert(0, "0000");
    std::uint64_t value = 0;
    for (const char c : text) {
        if (IsBlank(c))
            continue;
        const int digit = HexDigitValue(c);
        if (digit < 0)
            break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the 64-bit value never overflows; "100000000" reaches
        // 4294967296 and gives 0.
        if (value > 0xFFFFFFFFull)
            return 0;
    }
    return static_cast<double>(value);
}

std::string UnsignedToHexString(const double& value)
{
    const double whole = qc::RoundHalfEven(value);
    if (!(whole >= -2147483648.0 && whole <= 4294967295.0)) // NaN fails both tests
        return {};
    // Negative words wrap to two's complement: -1 becomes 4294967295, "FFFFFFFF".
    const double word = whole < 0 ? whole + 4294967296.0 : whole;
    return qc::Hex8(static_cast<std::uint32_t>(word)).toStdString();
}

// ---- Forms

#include <Forms.h>

bool IsFormLoaded(const QString& formName) { return qc::Forms::IsLoaded(formName); }

void RemoveCloseMenuItem(QWidget* form) { qc::RemoveCloseMenuItem(form); }

void CenterChildForm(QWidget* mainWindow, QWidget* child) { qc::CenterChildForm(mainWindow, child); }
