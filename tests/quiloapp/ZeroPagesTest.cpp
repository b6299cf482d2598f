// Arrays in pages the kernel zeroes (ZeroPages.h): every way of making one gives all-zero
// elements, populating keeps what was written, clearing gives zeros again (quiloapp_core).
#include "Parallel.h"
#include "ZeroPages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace {

using quilo::ZeroPages;
using Words = ZeroPages<uint32_t>;

constexpr size_t kHugeWords = (size_t(2) << 20) / sizeof(uint32_t);

struct Maker
{
    const char* name;
    std::function<Words(size_t)> make;
    bool huge; // in 2 MB-aligned huge-page mappings
};

const Maker kMakers[] = {
    {"Plain", [](size_t n) { return Words(n); }, false},
    {"InHugePages", [](size_t n) { return Words::InHugePages(n); }, true},
    {"MappedForHugePages", [](size_t n) { return Words::MappedForHugePages(n); }, true},
};

// Sizes below, at and across the 4 KB and 2 MB page sizes.
const size_t kSizes[] = {1, 1023, 1025, kHugeWords - 1, kHugeWords, kHugeWords + 1, 3 * kHugeWords + 7};

uint32_t Pattern(size_t i) { return uint32_t(i * 2654435761u) | 1u; }

bool AllZero(const Words& w, size_t* first)
{
    for (size_t i = 0; i < w.size(); ++i)
        if (w[i] != 0) {
            *first = i;
            return false;
        }
    return true;
}

TEST(ZeroPagesTest, EveryMakerGivesZerosThatPopulatingKeepsWrittenAndClearingZeroesAgain)
{
    for (const Maker& maker : kMakers)
        for (const size_t n : kSizes) {
            SCOPED_TRACE(std::string(maker.name) + ", " + std::to_string(n) + " words");
            Words w = maker.make(n);
            ASSERT_EQ(w.size(), n);
            if (maker.huge) {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(w.data()) % (kHugeWords * sizeof(uint32_t)), 0u);
            }
            size_t at = 0;
            ASSERT_TRUE(AllZero(w, &at)) << "word " << at;
            // The first word of every 4 KB and the last word written: populating changes none.
            for (size_t i = 0; i < n; i += 1024)
                w[i] = Pattern(i);
            w[n - 1] = Pattern(n - 1);
            w.Populate();
            for (size_t i = 0; i < n; i += 1024)
                ASSERT_EQ(w[i], Pattern(i)) << "word " << i;
            EXPECT_EQ(w[n - 1], Pattern(n - 1));
            if (n > 2) {
                EXPECT_EQ(w[1], 0u) << "a word not written";
            }
            const Words copy = w;
            EXPECT_EQ(copy[n - 1], Pattern(n - 1));
            w.ZeroInPlace();
            ASSERT_TRUE(AllZero(w, &at)) << "in place, word " << at;
            w[n / 2] = 7;
            w.Clear();
            ASSERT_TRUE(AllZero(w, &at)) << "cleared, word " << at;
            EXPECT_EQ(copy[0], Pattern(0)) << "the copy is its own";
        }
}

// Arrays mapped on one thread and populated on others, as the modules' histograms at a first
// start: each all zero and its own.
TEST(ZeroPagesTest, ArraysMappedFirstArePopulatedSideBySideEachAllZeroAndItsOwn)
{
    std::vector<Words> arrays;
    for (int i = 0; i < 12; ++i)
        arrays.push_back(Words::MappedForHugePages(kHugeWords));
    quilo::ForEachInParallel(int(arrays.size()), [&](int i) {
        arrays[size_t(i)].Populate();
        arrays[size_t(i)][size_t(i)] = uint32_t(i + 1);
    });
    for (size_t i = 0; i < arrays.size(); ++i)
        for (size_t k = 0; k < kHugeWords; ++k)
            ASSERT_EQ(arrays[i][k], k == i ? uint32_t(i + 1) : 0u) << "array " << i << ", word " << k;
}

} // namespace
