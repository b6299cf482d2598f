// Readable names of the cases of parameterised tests.
#pragma once
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace qtest {

// A part of a test name made of the text: letters and digits as they are, '-' as "Minus", '.' as
// "p", any other run of characters as one '_' (none at either end); "Empty" when nothing is left.
inline std::string NamePart(std::string_view text)
{
    std::string name;
    bool gap = false;
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        std::string part;
        if (std::isalnum(c))
            part = std::string(1, ch);
        else if (ch == '-')
            part = "Minus";
        else if (ch == '.')
            part = "p";
        if (part.empty()) {
            gap = true;
            continue;
        }
        if (gap && !name.empty())
            name += '_';
        gap = false;
        name += part;
    }
    return name.empty() ? "Empty" : name;
}

// Name generator of a suite whose cases print readably (their PrintTo or operator<<).
struct PrintedName
{
    template <class T> std::string operator()(const ::testing::TestParamInfo<T>& info) const
    {
        return NamePart(::testing::PrintToString(info.param));
    }
};

} // namespace qtest
