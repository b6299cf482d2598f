// The forms' text forms of numbers. Every table runs twice: under the C locale and under a
// German locale (QLocale default and, where the system has it, the C library locale), where the
// decimal separator is ",": the forms must still use ".".
#include <VbText.h>

#include <QLocale>
#include <clocale>
#include <cmath>
#include <iostream>
#include <limits>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Switches the process to a German locale for one test and back afterwards.
class ProcessLocale
{
public:
    explicit ProcessLocale(bool german) : savedQt_(QLocale())
    {
        if (const char* c = std::setlocale(LC_ALL, nullptr))
            savedC_ = c;
        if (!german)
            return;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German"}) {
            if (std::setlocale(LC_ALL, name)) {
                cLocale_ = true;
                break;
            }
        }
        if (!cLocale_)
            std::cout << "[   NOTE   ] no German C library locale on this system; QLocale default only\n";
    }
    ~ProcessLocale()
    {
        std::setlocale(LC_ALL, savedC_.c_str());
        QLocale::setDefault(savedQt_);
    }
    bool CLocaleActive() const { return cLocale_; }

private:
    QLocale savedQt_;
    std::string savedC_ = "C";
    bool cLocale_ = false;
};

class VbText : public ::testing::TestWithParam<bool>
{
protected:
    void SetUp() override
    {
        locale_.emplace(GetParam());
        if (!GetParam())
            return;
        ASSERT_EQ(QLocale().decimalPoint(), QStringLiteral(","));
        if (locale_->CLocaleActive()) {
            ASSERT_STREQ(std::localeconv()->decimal_point, ",");
        }
    }
    void TearDown() override { locale_.reset(); }

private:
    std::optional<ProcessLocale> locale_;
};

INSTANTIATE_TEST_SUITE_P(Locale, VbText, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "German" : "C"; });

// ---- general number form (CStr) and number-to-text form (Str) ----

struct GeneralCase
{
    double value;
    const char* cstr;
    const char* str;
};

const GeneralCase kGeneral[] = {
    {3, "3", " 3"},
    {769, "769", " 769"},
    {-1, "-1", "-1"},
    {-2.5, "-2.5", "-2.5"},
    {0, "0", " 0"},
    {-0.0, "0", " 0"},
    {0.5, "0.5", " .5"},
    {-0.5, "-0.5", "-.5"},
    {0.001, "0.001", " .001"},
    {-0.001, "-0.001", "-.001"},
    {12.3456, "12.3456", " 12.3456"},
    {0.1 + 0.2, "0.3", " .3"}, // 15 digits hide the binary tail
    {1.0 / 3, "0.333333333333333", " .333333333333333"},
    {2.0 / 3, "0.666666666666667", " .666666666666667"}, // the 15th digit rounds
    {4294967295.0, "4294967295", " 4294967295"},
    {-2147483648.0, "-2147483648", "-2147483648"},
    {123456789012345.0, "123456789012345", " 123456789012345"}, // 15 digits: still fixed
    {1e15, "1E+15", " 1E+15"},
    {1e16, "1E+16", " 1E+16"},
    {-1e16, "-1E+16", "-1E+16"},
    {1234567890123456.0, "1.23456789012346E+15", " 1.23456789012346E+15"},
    {999999999999999.9, "1E+15", " 1E+15"}, // rounding to 15 digits reaches 1E+15
    {0.0001, "0.0001", " .0001"},
    {0.00001, "1E-05", " 1E-05"},
    {-0.000015, "-1.5E-05", "-1.5E-05"},
    {9.999999999999999e-05, "0.0001", " .0001"}, // rounds up into the fixed range
    {1.5e-7, "1.5E-07", " 1.5E-07"},
    {1e100, "1E+100", " 1E+100"},
    {1e-100, "1E-100", " 1E-100"},
    {std::numeric_limits<double>::max(), "1.79769313486232E+308", " 1.79769313486232E+308"},
    {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324", " 4.94065645841247E-324"},
    {kNaN, "NaN", " NaN"},
    {kInf, "Inf", " Inf"},
    {-kInf, "-Inf", "-Inf"},
};

TEST_P(VbText, GeneralAndNumberToTextForms)
{
    for (const GeneralCase& c : kGeneral) {
        SCOPED_TRACE(c.cstr);
        EXPECT_EQ(S(qc::CStrNum(c.value)), c.cstr);
        EXPECT_EQ(S(qc::StrNum(c.value)), c.str);
    }
}

TEST_P(VbText, GeneralFormReadsBackToTheSameText)
{
    // What the settings file and the grids write must read back to a number that writes the same.
    const double largest = std::numeric_limits<double>::max();
    for (const GeneralCase& c : kGeneral) {
        if (!std::isfinite(c.value) || c.value == largest)
            continue;
        SCOPED_TRACE(c.cstr);
        for (const QString& text : {qc::CStrNum(c.value), qc::StrNum(c.value)}) {
            double back = 0;
            EXPECT_TRUE(qc::TryParseDouble(text, back)) << S(text);
            EXPECT_EQ(S(qc::CStrNum(back)), c.cstr);
        }
    }
    // The one exception: the largest Double rounds up at 15 digits, beyond the range of a Double.
    double back = 0;
    EXPECT_FALSE(qc::TryParseDouble(qc::CStrNum(largest), back));
}

// ---- plain digits ----

TEST_P(VbText, PlainDigits)
{
    const struct
    {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {42, "42"},
        {-7, "-7"},
        {4294967295LL, "4294967295"},
        {1234567, "1234567"}, // no group separator, even in German
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(qc::Digits(c.value)), c.text) << c.value;
}

// ---- Format ----

struct FormatCase
{
    double value;
    const char* pattern;
    const char* text;
};

const FormatCase kFormat[] = {
    // "0.000": exactly three decimals, at least one integer digit
    {0.1, "0.000", "0.100"},
    {12.3456, "0.000", "12.346"},
    {0.5, "0.000", "0.500"},
    {0, "0.000", "0.000"},
    {-0.25, "0.000", "-0.250"},
    {0.625, "0.000", "0.625"},
    {2.0005, "0.000", "2.001"}, // half away from zero on the 15-digit decimal (binary is 2.000499...)
    {-2.0005, "0.000", "-2.001"},
    {0.0005, "0.000", "0.001"},
    {-0.0005, "0.000", "-0.001"},
    {0.00049999, "0.000", "0.000"},
    {-0.0004, "0.000", "0.000"}, // rounds to zero: no minus sign
    {-0.0, "0.000", "0.000"},
    {9.9995, "0.000", "10.000"}, // carry into a new integer digit
    {999.9996, "0.000", "1000.000"},
    {1234567.891, "0.000", "1234567.891"}, // no group separator
    {1e20, "0.000", "100000000000000000000.000"},
    {1e-20, "0.000", "0.000"},
    {123456789.12345678, "0.000", "123456789.123"},
    // "0.0"
    {2.5, "0.0", "2.5"},
    {4, "0.0", "4.0"},
    {0.9, "0.0", "0.9"},
    {0.25, "0.0", "0.3"}, // half away from zero, not to even
    {-0.25, "0.0", "-0.3"},
    {0.35, "0.0", "0.4"}, // binary 0.34999..., decimal 0.35
    {0.04, "0.0", "0.0"},
    // "0000" and "00"
    {7, "0000", "0007"},
    {0, "0000", "0000"},
    {12345, "0000", "12345"},
    {7.5, "0000", "0008"},
    {6.5, "0000", "0007"}, // half away from zero, not to even
    {-7, "0000", "-0007"},
    {3, "00", "03"},
    {23, "00", "23"},
    {123, "00", "123"},
    // "0.##" and "0.####": at most two / four decimals, trailing zeros and a bare point dropped
    {3, "0.##", "3"},
    {0, "0.##", "0"},
    {0.5, "0.##", "0.5"},
    {12.3, "0.##", "12.3"},
    {1.005, "0.##", "1.01"},
    {2.345, "0.##", "2.35"},
    {-0.001, "0.##", "0"},
    {-1.999, "0.##", "-2"},
    {0.12345, "0.####", "0.1235"},
    {1.23456789, "0.####", "1.2346"},
    {2, "0.####", "2"},
    {0.00005, "0.####", "0.0001"},
    {0.00004, "0.####", "0"},
    {1234.5, "0.####", "1234.5"},
    {-8191.00004, "0.####", "-8191"},
    // the general mechanism
    {0.5, "#.##", ".5"},
    {0, "#", ""},
    {1, "0.0#", "1.0"},
    {1.255, "0.0#", "1.26"},
    {42, "0.", "42"},
    // patterns that are not digit patterns give the general form
    {1234.5, "", "1234.5"},
    {1234.5, "0,000", "1234.5"},
    {1234.5, "0.0.0", "1234.5"},
    {0.001, "0.00%", "0.001"},
    // not a number
    {kNaN, "0.000", "NaN"},
    {-kInf, "0000", "-Inf"},
};

TEST_P(VbText, FormatPatterns)
{
    for (const FormatCase& c : kFormat)
        EXPECT_EQ(S(qc::Format(c.value, QString::fromLatin1(c.pattern))), c.text)
            << "Format(" << qc::CStrNum(c.value).toStdString() << ", \"" << c.pattern << "\")";
}

TEST_P(VbText, FormatTextReadsBackRoundedToItsDecimals)
{
    // The cursor read-outs format "0.####" and read the text back as a number.
    const struct
    {
        double value;
        double back;
    } cases[] = {{1.23456789, 1.2346}, {0.00004, 0}, {-3.99996, -4}, {12.5, 12.5}};
    for (const auto& c : cases) {
        double back = -1;
        ASSERT_TRUE(qc::TryParseDouble(qc::Format(c.value, QStringLiteral("0.####")), back)) << c.value;
        EXPECT_EQ(back, c.back) << c.value;
    }
}

// ---- strict text-to-number ----

struct ParseCase
{
    const char* text;
    bool ok;
    double value;
};

const ParseCase kParse[] = {
    {"5", true, 5},
    {" 5 ", true, 5},
    {"\t5\t", true, 5},
    {"-2.5", true, -2.5},
    {"+2.5", true, 2.5},
    {".5", true, 0.5},
    {"5.", true, 5},
    {"-.5", true, -0.5},
    {" .001", true, 0.001},
    {" 769", true, 769},
    {"1.50", true, 1.5},
    {"007", true, 7},
    {"1e5", true, 1e5},
    {"1E+05", true, 1e5},
    {"1.5e-3", true, 1.5e-3},
    {" 1E-05", true, 1e-5},
    {"-0", true, 0},
    {"123456789012345678901234567890", true, 123456789012345678901234567890.0},
    {"4.94065645841247E-324", true, std::numeric_limits<double>::denorm_min()},
    {"", false, 0},
    {"   ", false, 0},
    {".", false, 0},
    {"-", false, 0},
    {"+", false, 0},
    {"-.", false, 0},
    {"1.2.3", false, 0},
    {"..5", false, 0},
    {"1e", false, 0},
    {"1e+", false, 0},
    {"e5", false, 0},
    {"12abc", false, 0},
    {"abc", false, 0},
    {"1,5", false, 0},
    {"1,000", false, 0},
    {"1 000", false, 0},
    {"&H10", false, 0},
    {"0x10", false, 0},
    {"--5", false, 0},
    {"+-5", false, 0},
    {"- 5", false, 0},
    {"5-", false, 0},
    {"1d5", false, 0},
    {"inf", false, 0},
    {"nan", false, 0},
    {"Infinity", false, 0},
    {"1e400", false, 0}, // beyond a Double
    {"-1e400", false, 0},
    {"1e-400", false, 0}, // underflows to zero
    {"5\n", false, 0},
};

TEST_P(VbText, StrictTextToNumber)
{
    for (const ParseCase& c : kParse) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        double v = -12345;
        ASSERT_EQ(qc::TryParseDouble(QString::fromLatin1(c.text), v), c.ok);
        EXPECT_EQ(v, c.ok ? c.value : -12345); // refused: the variable keeps its value
    }
}

TEST_P(VbText, StrictTextToNumberRefusesNonAsciiDigits)
{
    double v = 0;
    EXPECT_FALSE(qc::TryParseDouble(QString(QChar(0x0663)), v)); // ARABIC-INDIC DIGIT THREE
    EXPECT_FALSE(qc::TryParseDouble(QString(QChar(0xFF11)), v)); // FULLWIDTH DIGIT ONE
    EXPECT_FALSE(qc::TryParseDouble(QStringLiteral("1") + QChar(0x00A0), v)); // no-break space
}

// ---- Val ----

TEST_P(VbText, ValReadsTheLeadingNumber)
{
    const struct
    {
        const char* text;
        double value;
    } cases[] = {
        {"", 0},     {"abc", 0},   {"12abc", 12}, {" 1 2 3", 123}, {"1.2.3", 1.2}, {"-5", -5},      {"- 5", -5},
        {"+3", 3},   {"--5", 0},   {".5", 0.5},   {"1e3", 1000},   {"1D3", 1000},  {"1 e 3", 1000}, {"1e", 1},
        {"2e+x", 2}, {"\t7\n", 7}, {"1,5", 1},    {"&H10", 0},     {"1e400", 0},   {".", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qc::Val(QString::fromLatin1(c.text)), c.value) << '"' << c.text << '"';
}

// ---- banker's rounding and integer conversions ----

struct IntCase
{
    double value;
    std::optional<int16_t> cint;
    std::optional<int32_t> clng;
};

const std::nullopt_t kOverflow = std::nullopt;

const IntCase kInt[] = {
    {0, 0, 0},
    {2.5, 2, 2},
    {3.5, 4, 4},
    {-2.5, -2, -2},
    {-3.5, -4, -4},
    {0.5, 0, 0},
    {-0.5, 0, 0},
    {1.5, 2, 2},
    {2.4999999, 2, 2},
    {2.5000001, 3, 3},
    {0.49999999999999994, 0, 0}, // the classic floor(x + 0.5) fault
    {-7.6, -8, -8},
    {32766.5, 32766, 32766},
    {32767.4, 32767, 32767},
    {32767.5, kOverflow, 32768}, // rounds to the even 32768
    {32768, kOverflow, 32768},
    {-32768.5, -32768, -32768}, // rounds to the even -32768
    {-32768.6, kOverflow, -32769},
    {-32769, kOverflow, -32769},
    {2147483646.5, kOverflow, 2147483646},
    {2147483647.4, kOverflow, 2147483647},
    {2147483647.5, kOverflow, kOverflow},
    {-2147483648.5, kOverflow, -2147483648},
    {-2147483648.6, kOverflow, kOverflow},
    {4503599627370497.0, kOverflow, kOverflow},
    {kNaN, kOverflow, kOverflow},
    {kInf, kOverflow, kOverflow},
    {-kInf, kOverflow, kOverflow},
};

TEST_P(VbText, IntegerConversionsRoundHalfToEvenAndReportOverflow)
{
    for (const IntCase& c : kInt) {
        SCOPED_TRACE(qc::CStrNum(c.value).toStdString());
        EXPECT_EQ(qc::CInt(c.value), c.cint);
        EXPECT_EQ(qc::CLng(c.value), c.clng);
    }
}

TEST_P(VbText, RoundHalfEvenBeyondThe32BitRange)
{
    EXPECT_EQ(qc::RoundHalfEven(4294967294.5), 4294967294.0);
    EXPECT_EQ(qc::RoundHalfEven(4294967295.5), 4294967296.0);
    EXPECT_EQ(qc::RoundHalfEven(-4294967295.5), -4294967296.0);
    EXPECT_EQ(qc::RoundHalfEven(4503599627370497.0), 4503599627370497.0);
    EXPECT_EQ(qc::RoundHalfEven(1e300), 1e300);
    EXPECT_EQ(qc::RoundHalfEven(-0.4), 0.0);
    EXPECT_TRUE(std::isnan(qc::RoundHalfEven(kNaN)));
    EXPECT_EQ(qc::RoundHalfEven(-kInf), -kInf);
}

TEST_P(VbText, IntegerConversionsFromText)
{
    const struct
    {
        const char* text;
        std::optional<int16_t> cint;
        std::optional<int32_t> clng;
    } cases[] = {
        {"2.5", 2, 2},
        {" 7 ", 7, 7},
        {" 4", 4, 4},
        {"-1", -1, -1},
        {"1e4", 10000, 10000},
        {"-32768", -32768, -32768},
        {"32767.5", kOverflow, 32768},
        {"40000", kOverflow, 40000},
        {"2147483647", kOverflow, 2147483647},
        {"2147483648", kOverflow, kOverflow},
        {"", kOverflow, kOverflow},
        {"abc", kOverflow, kOverflow},
        {"1,5", kOverflow, kOverflow},
        {"12abc", kOverflow, kOverflow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text \"") + c.text + "\"");
        EXPECT_EQ(qc::CInt(QString::fromLatin1(c.text)), c.cint);
        EXPECT_EQ(qc::CLng(QString::fromLatin1(c.text)), c.clng);
    }
}

// ---- hexadecimal ----

TEST_P(VbText, EightUpperCaseHexDigits)
{
    const struct
    {
        uint32_t value;
        const char* text;
    } cases[] = {
        {0, "00000000"},           {10, "0000000A"},          {0xA0F1, "0000A0F1"},      {0x7FFFFFFF, "7FFFFFFF"},
        {0x80000000u, "80000000"}, {0xDEADBEEFu, "DEADBEEF"}, {0xFFFFFFFFu, "FFFFFFFF"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(S(qc::Hex8(c.value)), c.text) << c.value;
}

} // namespace
