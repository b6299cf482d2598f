// The mean and standard deviation of a list of values, by the library's own moments (for the
// library's tests, which link its core).
#pragma once
#include "Signal.h"

#include <vector>

namespace qtest {

inline double Mean(const std::vector<double>& v) { return quilo::signal::MomentsOf(v).mean; }
inline double StdDev(const std::vector<double>& v) { return quilo::signal::MomentsOf(v).deviation; }

} // namespace qtest
