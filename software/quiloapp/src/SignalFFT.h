// Discrete Fourier transform of the trace view's spectrum, with FFTW.
#pragma once

#include <cstddef>

namespace quilo::signal {

// Replaces n complex points, interleaved (real, imaginary) doubles, by their unnormalised
// forward discrete Fourier transform: X(k) = sum over j of x(j) * exp(-2 pi i j k / n).
// One plan per length is made at its first use and kept; any alignment of data is accepted.
// n must be at least 1. Safe to call from several threads.
void ComplexFFT(double* data, size_t n);

} // namespace quilo::signal
