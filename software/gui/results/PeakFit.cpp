/*
 * Fits a Gaussian to a stretch of histogram bins by drawing a weighted straight line through the
 * log ratios of each bin's two neighbours. The width comes from the line's slope and the centre
 * from where it crosses zero. Any region that cannot be fitted returns early with a status, and
 * both outputs stay at 0.
 */
#include "PeakFit.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double MinNeighbourCounts = 10;
constexpr double FwhmPerSigma = 2.355;

} // namespace

int16_t FitGaussianPeak(std::span<const double> counts, int32_t first, int32_t last, double& centroid, double& fwhm,
                        int32_t lowerBound)
{
    centroid = 0;
    fwhm = 0;
    if (first == last)
        return PeakFitSingleBin;

    // Every used bin needs both neighbours inside the array.
    const int64_t lower = lowerBound;
    const int64_t upper = lower + static_cast<int64_t>(counts.size()) - 1;
    const int64_t from = std::max<int64_t>(first, lower + 1);
    const int64_t to = std::min<int64_t>(last, upper - 1);

    double s = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    int n = 0;
    for (int64_t x = from; x <= to; ++x) {
        const double left = counts[static_cast<size_t>(x - 1 - lower)];
        const double right = counts[static_cast<size_t>(x + 1 - lower)];
        // The negated comparison also drops NaN neighbours, because NaN fails every comparison.
        if (!(left >= MinNeighbourCounts && right >= MinNeighbourCounts) || !std::isfinite(left) ||
            !std::isfinite(right))
            continue;
        const double y = std::log(left / right);
        const double X = static_cast<double>(x) + 0.5;
        const double w = 1.0 / (1.0 / left + 1.0 / right);
        s += w;
        sx += X * w;
        sy += y * w;
        sxx += X * X * w;
        sxy += X * y * w;
        ++n;
    }
    if (n < 3)
        return PeakFitTooFewBins;

    // d is the determinant of the weighted normal equations. It is 0 when every used X is the
    // same.
    const double d = s * sxx - sx * sx;
    if (d == 0 || !std::isfinite(d))
        return PeakFitSingular;
    const double a = (sy * sxx - sxy * sx) / d;
    const double b = (sxy * s - sx * sy) / d;
    if (!(b > 0))
        return PeakFitNoPeakShape;

    // The slope b equals 2 / s^2, so s = sqrt(2 / b). For example, b = 0.02 gives s = 10 and a
    // fwhm of 23.55.
    const double width = std::sqrt(2.0 / b) * FwhmPerSigma;
    // The line a + b X is zero at X = -a / b, which is the centroid on the half-bin-shifted scale.
    const double centre = -a / b;
    if (!std::isfinite(width) || !std::isfinite(centre))
        return PeakFitSingular;
    fwhm = width;
    centroid = centre;
    return PeakFitMade;
}
