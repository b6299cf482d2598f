// The hexadecimal helpers of the register grids and the DSP views.
#include "shell/Quilo16_Utilities.h"
#include "CaseNames.h"

#include <gtest/gtest.h>

#include <charconv>

#include <cmath>
#include <limits>
#include <ostream>

namespace {

struct HexToValueCase
{
    const char* text;
    double value;
    const char* textAfter; // the caller's variable after the call
};

std::ostream& operator<<(std::ostream& os, const HexToValueCase& c) { return os << '"' << c.text << '"'; }

class HexStringToUnsignedTest : public ::testing::TestWithParam<HexToValueCase>
{ };

TEST_P(HexStringToUnsignedTest, ReadsTheWordAndPadsFourCharacterText)
{
    const HexToValueCase& c = GetParam();
    std::string text = c.text;
    EXPECT_EQ(HexStringToUnsigned(text), c.value) << "text \"" << c.text << "\"";
    EXPECT_EQ(text, c.textAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexStringToUnsignedTest,
    ::testing::Values(
        // blank or unreadable text is 0, never an error
        HexToValueCase {"", 0, ""}, HexToValueCase {"   ", 0, "   "}, HexToValueCase {"xyz", 0, "xyz"},
        HexToValueCase {"-1", 0, "-1"}, HexToValueCase {"0x1F", 0, "00000x1F"},
        // four characters are padded in the caller's variable, value unchanged
        HexToValueCase {"8000", 32768, "00008000"}, HexToValueCase {"FFFF", 65535, "0000FFFF"},
        HexToValueCase {"00FF", 255, "000000FF"}, HexToValueCase {" 1 F", 31, "0000 1 F"},
        // any number of digits up to eight, either case
        HexToValueCase {"8", 8, "8"}, HexToValueCase {"ff", 255, "ff"}, HexToValueCase {"abc", 2748, "abc"},
        HexToValueCase {"000000FF", 255, "000000FF"}, HexToValueCase {"0000A0F1", 41201, "0000A0F1"},
        HexToValueCase {"80000000", 2147483648.0, "80000000"}, HexToValueCase {"FFFFFFFF", 4294967295.0, "FFFFFFFF"},
        HexToValueCase {"ffffffff", 4294967295.0, "ffffffff"},
        // blanks are skipped, reading stops at the first other character
        HexToValueCase {"1 F", 31, "1 F"}, HexToValueCase {"1F.5", 31, "00001F.5"},
        HexToValueCase {"12G4", 18, "000012G4"}, HexToValueCase {" 7f ", 127, "0000 7f "},
        // more digits than a word holds: 0; leading zeros beyond eight still fit
        HexToValueCase {"123456789", 0, "123456789"},
        HexToValueCase {"FFFFFFFFFFFFFFFFFFFF", 0, "FFFFFFFFFFFFFFFFFFFF"},
        HexToValueCase {"0000000FF", 255, "0000000FF"}),
    [](const auto& info) {
        std::string spelled; // blanks count: "   " and "" are two cases
        for (const char ch : std::string(info.param.text))
            spelled += ch == ' ' ? std::string("Blank") : std::string(1, ch);
        return qtest::NamePart(spelled);
    });

struct ValueToHexCase
{
    double value;
    const char* text;
};

std::ostream& operator<<(std::ostream& os, const ValueToHexCase& c) { return os << c.value; }

class UnsignedToHexStringTest : public ::testing::TestWithParam<ValueToHexCase>
{ };

TEST_P(UnsignedToHexStringTest, WritesEightUpperCaseDigitsOrNothing)
{
    const ValueToHexCase& c = GetParam();
    const double value = c.value;
    EXPECT_EQ(UnsignedToHexString(value), c.text) << "value " << c.value;
}

constexpr double Inf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Cases, UnsignedToHexStringTest,
    ::testing::Values(ValueToHexCase {0, "00000000"}, ValueToHexCase {10, "0000000A"},
                      ValueToHexCase {41201, "0000A0F1"}, ValueToHexCase {2147483647.0, "7FFFFFFF"},
                      ValueToHexCase {2147483648.0, "80000000"}, ValueToHexCase {2147483653.0, "80000005"},
                      ValueToHexCase {4294967295.0, "FFFFFFFF"},
                      // signed words give their two's complement digits
                      ValueToHexCase {-1, "FFFFFFFF"}, ValueToHexCase {-2147483648.0, "80000000"},
                      // halves to even
                      ValueToHexCase {2.5, "00000002"}, ValueToHexCase {3.5, "00000004"},
                      ValueToHexCase {2147483647.5, "80000000"},
                      // nothing a 32-bit word can hold
                      ValueToHexCase {4294967296.0, ""}, ValueToHexCase {4294967295.5, ""},
                      ValueToHexCase {-2147483649.0, ""}, ValueToHexCase {1e300, ""}, ValueToHexCase {Inf, ""},
                      ValueToHexCase {-Inf, ""}, ValueToHexCase {std::nan(""), ""}),
    [](const auto& info) {
        // The value's shortest exact text, so that values a few units apart get names of their own.
        char text[64];
        const auto end = std::to_chars(text, text + sizeof text, info.param.value).ptr;
        return qtest::NamePart(std::string(text, end));
    });

TEST(HexHelpers, EveryWordSurvivesTextAndBack)
{
    for (double word : {0.0, 1.0, 15.0, 16.0, 65535.0, 65536.0, 2147483647.0, 2147483648.0, 3735928559.0, 4294967294.0,
                        4294967295.0}) {
        std::string text = UnsignedToHexString(word);
        ASSERT_EQ(text.size(), 8u) << word;
        EXPECT_EQ(HexStringToUnsigned(text), word) << text;
    }
}

} // namespace
