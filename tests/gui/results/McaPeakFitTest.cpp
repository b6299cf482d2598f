// The Gaussian peak fit of a histogram region: the log-ratio line through real and counted peaks,
// the failures with their statuses, the bounds of the array and data no fit can use.
#include "results/PeakFit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace {

std::vector<double> Counts(int size, const std::function<double(int)>& f)
{
    std::vector<double> counts(static_cast<size_t>(size));
    for (int x = 0; x < size; ++x)
        counts[static_cast<size_t>(x)] = f(x);
    return counts;
}

// amplitude x exp(-(x - centre)^2 / (2 sigma^2)), optionally rounded to whole counts.
std::function<double(int)> Gauss(double amplitude, double centre, double sigma, bool whole = false)
{
    return [=](int x) {
        const double v = amplitude * std::exp(-(x - centre) * (x - centre) / (2 * sigma * sigma));
        return whole ? std::round(v) : v;
    };
}

struct FitCase
{
    std::string name;
    std::vector<double> counts;
    int32_t first;
    int32_t last;
    int16_t status;
    double centroid; // expected when status is 0
    double fwhm;
    double tolerance;
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class PeakFitCases : public ::testing::TestWithParam<FitCase>
{ };

TEST_P(PeakFitCases, StatusCentroidAndWidth)
{
    const FitCase& c = GetParam();
    double centroid = -7;
    double fwhm = -7;
    EXPECT_EQ(FitGaussianPeak(c.counts, c.first, c.last, centroid, fwhm), c.status);
    if (c.status == PeakFitMade) {
        EXPECT_NEAR(centroid, c.centroid, c.tolerance);
        EXPECT_NEAR(fwhm, c.fwhm, c.tolerance);
    } else {
        // A failed fit leaves both outputs at 0, whatever they held.
        EXPECT_EQ(centroid, 0);
        EXPECT_EQ(fwhm, 0);
    }
}

// sigma 4 gives 2 sigma^2 = 32 and a FWHM of 2.355 x 4 = 9.42; the centre of bin m is m + 0.5.
INSTANTIATE_TEST_SUITE_P(
    Regions, PeakFitCases,
    ::testing::Values(
        FitCase {"ExactGaussian", Counts(1024, Gauss(1000, 500, 4)), 490, 510, PeakFitMade, 500.5, 9.42, 1e-9},
        FitCase {"WholeCountsOfALargePeak", Counts(32768, Gauss(1e6, 20000, 12, true)), 19960, 20040, PeakFitMade,
                 20000.5, 2.355 * 12, 0.01},
        FitCase {"PeakBesideTheRegionCentre", Counts(1024, Gauss(5000, 300.25, 6)), 280, 330, PeakFitMade, 300.75,
                 2.355 * 6, 1e-9},
        FitCase {"Flat", Counts(1024, [](int) { return 50.0; }), 100, 200, PeakFitNoPeakShape, 0, 0, 0},
        FitCase {"Valley", Counts(1024, [](int x) { return 100.0 + (x - 500.0) * (x - 500.0); }), 480, 520,
                 PeakFitNoPeakShape, 0, 0, 0},
        FitCase {"Empty", Counts(1024, [](int) { return 0.0; }), 0, 1023, PeakFitTooFewBins, 0, 0, 0},
        // Only bins 500 and 501 have at least 10 counts on both sides.
        FitCase {"TwoUsableBins", Counts(1024, [](int x) { return x >= 499 && x <= 502 ? 100.0 : 9.0; }), 400, 600,
                 PeakFitTooFewBins, 0, 0, 0},
        FitCase {"NeighboursOfNineCounts", Counts(1024, [](int) { return 9.0; }), 10, 900, PeakFitTooFewBins, 0, 0, 0},
        FitCase {"OneBin", Counts(1024, Gauss(1000, 500, 4)), 500, 500, PeakFitSingleBin, 0, 0, 0},
        FitCase {"FirstAfterLast", Counts(1024, Gauss(1000, 500, 4)), 510, 490, PeakFitTooFewBins, 0, 0, 0},
        FitCase {"NotANumberInTheRegion",
                 Counts(1024, [](int x) { return x == 500 ? std::numeric_limits<double>::quiet_NaN() : 50.0; }), 400,
                 600, PeakFitNoPeakShape, 0, 0, 0},
        FitCase {"InfiniteCounts", Counts(1024, [](int) { return std::numeric_limits<double>::infinity(); }), 10, 900,
                 PeakFitTooFewBins, 0, 0, 0}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return info.param.name; });

// A region reaching an end of the array is fitted without the end bin, whose outer neighbour does
// not exist; bounds beyond the array are read no further than its ends.
TEST(PeakFit, RegionAtTheEndsOfTheArray)
{
    struct Case
    {
        const char* name;
        double centre;
        int32_t first, last; // the region passed
        int32_t fittedFirst, fittedLast; // the same fit within the array
    };
    const int size = 64;
    const Case cases[] = {
        {"from bin 0", 6, 0, 20, 1, 20},
        {"to the last bin", 56, 40, size - 1, 40, size - 2},
        {"the whole array", 30, 0, size - 1, 1, size - 2},
        {"beyond both ends", 30, -1000, 5000, 1, size - 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<double> counts = Counts(size, Gauss(4000, c.centre, 3));
        double centroid = 0, fwhm = 0, expectedCentroid = 0, expectedFwhm = 0;
        ASSERT_EQ(FitGaussianPeak(counts, c.first, c.last, centroid, fwhm), PeakFitMade);
        ASSERT_EQ(FitGaussianPeak(counts, c.fittedFirst, c.fittedLast, expectedCentroid, expectedFwhm), PeakFitMade);
        EXPECT_EQ(centroid, expectedCentroid);
        EXPECT_EQ(fwhm, expectedFwhm);
        EXPECT_NEAR(centroid, c.centre + 0.5, 1e-9);
    }
}

// An array whose indexes start elsewhere than 0 is addressed by its own bounds.
TEST(PeakFit, ArrayWithItsOwnLowerBound)
{
    const int lowerBound = 1000;
    const std::vector<double> counts = Counts(200, [](int i) { return Gauss(800, 1080, 5)(i + 1000); });
    double centroid = 0, fwhm = 0;
    ASSERT_EQ(FitGaussianPeak(counts, 1060, 1100, centroid, fwhm, lowerBound), PeakFitMade);
    EXPECT_NEAR(centroid, 1080.5, 1e-9);
    EXPECT_NEAR(fwhm, 2.355 * 5, 1e-9);

    // The region starting at the lower bound loses that bin only.
    double atBound = 0, atBoundWidth = 0, fromNext = 0, fromNextWidth = 0;
    const std::vector<double> edge = Counts(200, [](int i) { return Gauss(800, 1004, 3)(i + 1000); });
    ASSERT_EQ(FitGaussianPeak(edge, 1000, 1020, atBound, atBoundWidth, lowerBound), PeakFitMade);
    ASSERT_EQ(FitGaussianPeak(edge, 1001, 1020, fromNext, fromNextWidth, lowerBound), PeakFitMade);
    EXPECT_EQ(atBound, fromNext);
    EXPECT_EQ(atBoundWidth, fromNextWidth);
}

} // namespace
