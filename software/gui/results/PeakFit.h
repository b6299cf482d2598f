// The Gaussian peak fit of a histogram region.
//
// For a Gaussian peak of width s centred at m, the logarithm of the ratio of a bin's left and right
// neighbours, ln(counts(x - 1) / counts(x + 1)), is the straight line 2 (x - m) / s^2 in x. The fit
// is the weighted least-squares line through these logarithms over the region, each bin weighted by
// 1 / (1/L + 1/R) (the inverse variance of the logarithm of counted L and R); a bin is used only
// when both neighbours hold at least 10 counts. Positions are on the scale where bin x covers x to
// x + 1, so a peak centred on bin m is reported at m + 0.5.
#pragma once
#include <cstdint>
#include <span>

enum PeakFitStatus : int16_t {
    PeakFitMade = 0,
    PeakFitSingleBin = 1, // first bin equals last bin
    PeakFitTooFewBins = 2, // fewer than 3 bins usable
    PeakFitSingular = 3, // the normal equations have no solution
    PeakFitNoPeakShape = 4, // the fitted slope is 0 or negative
};

// Fits the bins first .. last of counts, whose indexes run from lowerBound (element 0 of the span)
// to lowerBound + size - 1. centroid and fwhm are set to 0 first and written only by a fit made
// (status 0). A first bin at the lower bound is fitted from the next bin, a last bin at the upper
// bound up to the one before (their outer neighbours do not exist); bins beyond the bounds are
// never read. Nothing but the two outputs changes.
int16_t FitGaussianPeak(std::span<const double> counts, int32_t first, int32_t last, double& centroid, double& fwhm,
                        int32_t lowerBound = 0);
