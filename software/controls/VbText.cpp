/*
 * Converts between doubles and text without reading any locale. CStrNum, StrNum and Format build
 * their digits from a 15-significant-digit scientific rendering made by std::to_chars.
 * TryParseDouble and Val scan the text themselves into ASCII, which std::from_chars then reads.
 * Decompose splits that rendering into a digit string and a decimal exponent; CStrNum places these
 * in plain or exponent notation, and ScaledDigits rounds them at a chosen decimal for Format.
 * RoundHalfEven comes before the range checks of CInt and CLng.
 */
#include "VbText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace qc {
namespace {

// A positive finite magnitude at 15 significant digits: value = d[0].d[1]...d[14] x 10^exp.
// std::to_chars is locale-independent and rounds the exact binary value correctly.
struct SigDigits
{
    std::string d;
    int exp = 0;
};

SigDigits Decompose(double magnitude)
{
    char buf[64];
    // Precision 14 after the point gives exactly 15 significant digits: 1234.5 becomes
    // 1.23450000000000e+03, so d is 123450000000000 and exp is 3.
    const auto res = std::to_chars(buf, buf + sizeof buf, magnitude, std::chars_format::scientific, 14);
    char* e = std::find(buf, res.ptr, 'e');
    SigDigits s;
    s.d.reserve(15);
    s.d += buf[0];
    s.d.append(buf + 2, e); // the 14 digits after the point
    const char* expText = e + 1;
    // A positive exponent is written with "+", which from_chars does not accept for integers, so
    // it is stepped over.
    if (*expText == '+')
        ++expText;
    std::from_chars(expText, res.ptr, s.exp);
    return s;
}

QString NonFiniteText(double value)
{
    if (std::isnan(value))
        return QStringLiteral("NaN");
    return value < 0 ? QStringLiteral("-Inf") : QStringLiteral("Inf");
}

// round(magnitude x 10^decimals), halves away from zero, taken from the 15-digit decimal form;
// as decimal digits without leading zeros ("0" for zero).
std::string ScaledDigits(double magnitude, int decimals)
{
    if (magnitude == 0)
        return "0";
    const SigDigits s = Decompose(magnitude);
    // For 12.3456 at 2 decimals: exp = 1, kept = 1 + 1 + 2 = 4, n = 1234, and the next digit 5
    // rounds it up to 1235.
    const long kept = static_cast<long>(s.exp) + 1 + decimals; // digits of s.d that stay
    // Below zero the first digit lies too far right and the value rounds to 0; at zero only that
    // digit decides: 0.006 at 2 decimals gives 1, and 0.0006 gives 0.
    if (kept < 0)
        return "0";
    if (kept == 0)
        return s.d[0] >= '5' ? "1" : "0";
    const long all = static_cast<long>(s.d.size());
    // Only large values or many decimals get here: 1e15 at 3 decimals has kept 19, so the 15
    // digits are followed by four zeros.
    if (kept >= all)
        return s.d + std::string(static_cast<size_t>(kept - all), '0');
    std::string n = s.d.substr(0, static_cast<size_t>(kept));
    if (s.d[static_cast<size_t>(kept)] >= '5') {
        // Carry from the right: 1299 rounded up becomes 1300, and 999 becomes 1000 through the
        // inserted 1.
        auto it = n.rbegin();
        for (; it != n.rend() && *it == '9'; ++it)
            *it = '0';
        if (it == n.rend())
            n.insert(n.begin(), '1');
        else
            ++*it;
    }
    return n;
}

struct DigitPattern
{
    int intMin = 0; // "0"s before the point
    int decMin = 0; // decimals up to the last "0" after the point
    int decMax = 0; // "0"s and "#"s after the point
};

// Gives no pattern for an empty text, a second point or any character besides "0", "#" and ".",
// which sends Format to CStrNum; a "#" before the point counts for nothing.
std::optional<DigitPattern> ParsePattern(const QString& pattern)
{
    if (pattern.isEmpty())
        return std::nullopt;
    DigitPattern p;
    bool point = false;
    for (const QChar c : pattern) {
        if (c == u'.') {
            if (point)
                return std::nullopt;
            point = true;
        } else if (c == u'0') {
            if (point)
                p.decMin = ++p.decMax;
            else
                ++p.intMin;
        } else if (c == u'#') {
            if (point)
                ++p.decMax;
        } else {
            return std::nullopt;
        }
    }
    return p;
}

bool IsAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

bool IsStrictBlank(QChar c) { return c == u' ' || c == u'\t'; }

bool IsValBlank(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool NeverSkip(QChar) { return false; }

// Reads [sign] digits [. digits] [exponent] starting at pos, ignoring the characters for which
// skip() is true wherever they stand. Returns the number as ASCII text for std::from_chars, or an
// empty text when the mantissa has no digit; pos ends after the last character used. An exponent
// letter without digits after it is not used.
template <class Skip> std::string ScanNumber(const QString& text, qsizetype& pos, Skip skip, bool letterD)
{
    const qsizetype n = text.size();
    // With IsValBlank, "1 000" is read as 1000; with NeverSkip, next returns its argument
    // unchanged.
    auto next = [&](qsizetype from) {
        while (from < n && skip(text[from]))
            ++from;
        return from;
    };
    std::string out;
    qsizetype i = next(pos);
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-')
            out += '-';
        i = next(i + 1);
    }
    bool point = false;
    bool digits = false;
    for (; i < n; i = next(i + 1)) {
        const QChar c = text[i];
        if (IsAsciiDigit(c)) {
            out += static_cast<char>(c.unicode());
            digits = true;
        } else if (c == u'.' && !point) {
            out += '.';
            point = true;
        } else {
            break;
        }
    }
    // A sign or point with no digit is no number, and pos stays where the caller put it.
    if (!digits)
        return {};
    pos = i;
    if (i < n && (text[i] == u'e' || text[i] == u'E' || (letterD && (text[i] == u'd' || text[i] == u'D')))) {
        std::string exponent = "e";
        qsizetype j = next(i + 1);
        if (j < n && (text[j] == u'+' || text[j] == u'-')) {
            exponent += static_cast<char>(text[j].unicode());
            j = next(j + 1);
        }
        bool expDigits = false;
        for (; j < n && IsAsciiDigit(text[j]); j = next(j + 1)) {
            exponent += static_cast<char>(text[j].unicode());
            expDigits = true;
        }
        // An exponent without digits is left unread: "5e" gives "5", and pos stops at the "e".
        if (expDigits) {
            out += exponent;
            pos = j;
        }
    }
    return out;
}

bool ToDouble(const std::string& ascii, double& value)
{
    double v = 0;
    const char* end = ascii.data() + ascii.size();
    const auto res = std::from_chars(ascii.data(), end, v);
    // A from_chars error, or characters it did not use, refuse the number and leave value
    // untouched.
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    value = v;
    return true;
}

template <class Int> std::optional<Int> ToInteger(double value)
{
    if (!std::isfinite(value))
        return std::nullopt;
    // Rounding comes before the range test: 32767.4 fits int16_t, while 32767.5 rounds to 32768
    // and fails.
    const double r = RoundHalfEven(value);
    if (r < static_cast<double>(std::numeric_limits<Int>::min()) ||
        r > static_cast<double>(std::numeric_limits<Int>::max()))
        return std::nullopt;
    return static_cast<Int>(r);
}

} // namespace

QString CStrNum(double value)
{
    if (!std::isfinite(value))
        return NonFiniteText(value);
    if (value == 0)
        return QStringLiteral("0");
    const SigDigits s = Decompose(std::fabs(value));
    std::string digits = s.d;
    digits.erase(digits.find_last_not_of('0') + 1); // the first digit is never 0
    std::string out = value < 0 ? "-" : "";
    // 123456 takes the plain branch with intLen 6; 1.5e-7 takes this one, and its exponent 7 is
    // padded to "E-07".
    if (s.exp < -4 || s.exp >= 15) {
        out += digits[0];
        if (digits.size() > 1)
            out += '.' + digits.substr(1);
        const int a = std::abs(s.exp);
        out += s.exp < 0 ? "E-" : "E+";
        if (a < 10)
            out += '0';
        out += std::to_string(a);
    } else if (s.exp >= 0) {
        const size_t intLen = static_cast<size_t>(s.exp) + 1;
        if (digits.size() <= intLen)
            out += digits + std::string(intLen - digits.size(), '0');
        else
            out += digits.substr(0, intLen) + '.' + digits.substr(intLen);
    } else {
        // Exponents -1 to -4 get -exp - 1 zeros after "0.": 0.0025 has exp -3 and becomes "0." +
        // "00" + "25".
        out += "0." + std::string(static_cast<size_t>(-s.exp - 1), '0') + digits;
    }
    return QString::fromLatin1(out);
}

QString StrNum(double value)
{
    QString t = CStrNum(value);
    if (t.startsWith(QLatin1String("0.")))
        t.remove(0, 1);
    else if (t.startsWith(QLatin1String("-0.")))
        t.remove(1, 1);
    if (!t.startsWith(u'-'))
        t.prepend(u' ');
    return t;
}

QString Digits(int64_t value) { return QString::number(static_cast<qlonglong>(value)); }

QString Format(double value, const QString& pattern)
{
    const std::optional<DigitPattern> p = ParsePattern(pattern);
    if (!p)
        return CStrNum(value);
    if (!std::isfinite(value))
        return NonFiniteText(value);
    // n is the value times 10^decMax, rounded: 12.3456 with "0.000" gives 12346.
    std::string n = ScaledDigits(std::fabs(value), p->decMax);
    const bool zero = n.find_first_not_of('0') == std::string::npos;
    const size_t decMax = static_cast<size_t>(p->decMax);
    // Padding leaves at least one integer digit before the split: 0.5 with "0.##" gives 50, padded
    // to 050, so ip is "0" and fp is "50".
    if (n.size() < decMax + 1)
        n.insert(0, decMax + 1 - n.size(), '0');
    std::string ip = n.substr(0, n.size() - decMax);
    std::string fp = n.substr(n.size() - decMax);
    // intMin puts back only the zeros the pattern asks for, so "#.##" of 0.5 leaves ip empty and
    // gives ".5".
    ip.erase(0, ip.find_first_not_of('0'));
    if (ip.size() < static_cast<size_t>(p->intMin))
        ip.insert(0, static_cast<size_t>(p->intMin) - ip.size(), '0');
    while (fp.size() > static_cast<size_t>(p->decMin) && fp.back() == '0')
        fp.pop_back();
    // zero is judged after rounding: -0.0004 with "0.000" scales to 0, so it prints "0.000"
    // without a sign.
    std::string out = (value < 0 && !zero) ? "-" : "";
    out += ip;
    if (!fp.empty())
        out += '.' + fp;
    return QString::fromLatin1(out);
}

bool TryParseDouble(const QString& text, double& value)
{
    qsizetype pos = 0;
    // Only spaces and tabs around the number; NeverSkip refuses blanks inside it, and false
    // refuses the D exponent letter.
    while (pos < text.size() && IsStrictBlank(text[pos]))
        ++pos;
    const std::string ascii = ScanNumber(text, pos, NeverSkip, false);
    if (ascii.empty())
        return false;
    while (pos < text.size() && IsStrictBlank(text[pos]))
        ++pos;
    if (pos != text.size())
        return false;
    return ToDouble(ascii, value);
}

double Val(const QString& text)
{
    qsizetype pos = 0;
    // Val skips blanks even between digits, takes a D exponent, and ignores whatever follows the
    // number.
    const std::string ascii = ScanNumber(text, pos, IsValBlank, true);
    double v = 0;
    if (ascii.empty() || !ToDouble(ascii, v))
        return 0;
    return v;
}

double RoundHalfEven(double value)
{
    if (!std::isfinite(value))
        return value;
    const double a = std::fabs(value);
    const double f = std::floor(a);
    const double frac = a - f; // exact: f and a are within a factor of two, or f is 0
    double r = f;
    // 2.5 has f = 2, which is even, and stays 2; 3.5 has f = 3, which is odd, and becomes 4;
    // copysign restores the sign, so -0.4 gives -0.
    if (frac > 0.5 || (frac == 0.5 && std::fmod(f, 2.0) != 0))
        r = f + 1;
    return std::copysign(r, value);
}

std::optional<int16_t> CInt(double value) { return ToInteger<int16_t>(value); }

std::optional<int32_t> CLng(double value) { return ToInteger<int32_t>(value); }

std::optional<int16_t> CInt(const QString& text)
{
    double v = 0;
    if (!TryParseDouble(text, v))
        return std::nullopt;
    return CInt(v);
}

std::optional<int32_t> CLng(const QString& text)
{
    double v = 0;
    if (!TryParseDouble(text, v))
        return std::nullopt;
    return CLng(v);
}

QString Hex8(uint32_t value)
{
    // One allocation, digits written from the right: the address column of a 65536-row grid and
    // every hexadecimal word shown go through here.
    static constexpr char Digit[] = "0123456789ABCDEF";
    QString text(8, Qt::Uninitialized);
    QChar* out = text.data();
    // Each pass takes the lowest four bits for the rightmost unfilled place: 10 puts "A" in place
    // 7 and zeros in the rest.
    for (int i = 7; i >= 0; --i, value >>= 4)
        out[i] = QLatin1Char(Digit[value & 15u]);
    return text;
}

} // namespace qc
