// The forms' text forms of numbers, exact and locale-independent: "." is always the decimal
// separator, whatever the process locale or QLocale default. Nothing here reads a locale.
//
//   StrNum(3) = " 3"     StrNum(-2.5) = "-2.5"    StrNum(0.001) = " .001"   StrNum(1e-5) = " 1E-05"
//   CStrNum(3) = "3"     CStrNum(0.001) = "0.001"  CStrNum(1e16) = "1E+16"   CStrNum(1e-5) = "1E-05"
//   Format(12.3456, "0.000") = "12.346"   Format(7, "0000") = "0007"   Format(0.5, "0.##") = "0.5"
//   Digits(-7) = "-7"    Hex8(10) = "0000000A"
//   CInt(2.5) = 2, CInt(3.5) = 4, CInt(32767.5) = overflow (no value)
#pragma once
#include <QString>
#include <cstdint>
#include <optional>

namespace qc {

// The general number form: at most 15 significant digits, no trailing zeros, integers without a
// decimal point, a leading "0" before the point of a value between -1 and 1 ("0.5", "-0.001"), and
// the exponent form "1E+15" / "1.5E-07" (at least two exponent digits) for a value whose decimal
// exponent, after rounding to 15 digits, is 15 or more or below -4. Negative zero gives "0".
// Infinities and NaN give "Inf", "-Inf" and "NaN".
QString CStrNum(double value);

// The number-to-text form: the general form with one blank in the place of the sign of a value that
// is not negative, a "-" for a negative one, and no "0" before the decimal point (" .5", "-.5").
QString StrNum(double value);

// Plain decimal digits, a "-" when negative, no blank ("42", "-7", "4294967295").
QString Digits(int64_t value);

// Format with a digit pattern of "0" and "#" and at most one ".": "0.000", "0.0", "0000", "00",
// "0.##", "0.####". The "0"s before the point give the least number of integer digits, the digits
// after it the most decimals and its "0"s the least (trailing zeros are dropped down to that count).
// The value is taken at 15 significant digits, as the general form shows it, and rounded half away
// from zero at the last decimal (2.0005 -> "2.001", -0.125 with "0.00" -> "-0.13").
// A value that rounds to zero is shown without a minus sign ("0.000", never "-0.000").
// A text without decimals shows no decimal point ("0.##" of 3 gives "3", not "3.").
// An empty or unsupported pattern gives the general number form (CStrNum).
QString Format(double value, const QString& pattern);

// Strict text-to-number: blanks (spaces, tabs) around the number, an optional sign, decimal digits
// with at most one "." (at least one digit: "5", ".5", "5." are numbers), an optional exponent
// "E"/"e" with optional sign and at least one digit. Refuses the empty text, blanks only, "." alone,
// a second point, trailing junk, "," as decimal separator, hexadecimal prefixes, "inf"/"nan",
// and a number beyond the range of a Double (overflow or underflow to zero). On refusal, value is
// left unchanged.
bool TryParseDouble(const QString& text, double& value);

// Val: the number at the start of the text, 0 when there is none. Blanks, tabs and
// line feeds are skipped everywhere ("1 000" is 1000); then an optional sign, digits with at most
// one ".", and an optional exponent "E"/"e"/"D"/"d" with sign; reading stops at the first other
// character ("1.2.3" is 1.2, "12abc" is 12). A number beyond the range of a Double gives 0.
// Hexadecimal "&H" text is not read here (it gives 0).
double Val(const QString& text);

// Round to the nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
// Infinities and NaN come back unchanged.
double RoundHalfEven(double value);

// Conversion to a 16-bit / 32-bit integer with halves to even; no value on overflow (the rounded
// number outside the type's range) or for NaN / infinity.
std::optional<int16_t> CInt(double value);
std::optional<int32_t> CLng(double value);

// The same from text: the text is read by TryParseDouble; a text that is not a number gives no value.
std::optional<int16_t> CInt(const QString& text);
std::optional<int32_t> CLng(const QString& text);

// Eight upper-case hexadecimal digits with leading zeros and no prefix ("0000A0F1").
QString Hex8(uint32_t value);

} // namespace qc
