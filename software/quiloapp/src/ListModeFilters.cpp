// Offline filter responses of a recorded list-mode trace: the trigger filter, its CFD and the
// energy filter, as the module's FPGA computes them, in ADC units.
#include "ListMode.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace quilo::lm {
namespace {

int Samples(double us, double dtUs, int least)
{
    const double n = dtUs > 0 ? std::round(us / dtUs) : 0.0;
    return std::max(least, int(std::clamp(n, 0.0, 1e6)));
}

// Trapezoidal filter of v (values before v[0] taken as `before`): the sum of the last `rise`
// values minus the sum of the `rise` values that end `gap` values earlier, over `rise`.
void Trapezoid(std::span<const double> v, double before, int rise, int gap, std::span<double> out)
{
    std::vector<double> prefix(v.size() + 1, 0.0);
    for (size_t i = 0; i < v.size(); ++i)
        prefix[i + 1] = prefix[i] + v[i];
    // Sum of v over [a, b), with v[j] = before for j < 0.
    auto sum = [&](long a, long b) {
        double s = 0;
        if (a < 0) {
            s += before * double(std::min(b, 0L) - a);
            a = 0;
        }
        if (b > a)
            s += prefix[size_t(b)] - prefix[size_t(a)];
        return s;
    };
    for (size_t i = 0; i < out.size() && i < v.size(); ++i) {
        const long end = long(i) + 1, lagEnd = end - rise - gap;
        out[i] = (sum(end - rise, end) - sum(lagEnd - rise, lagEnd)) / rise;
    }
}

} // namespace

void FastFilter(std::span<const uint16_t> trace, double dtUs, const FilterSettings& f, std::span<double> fast,
                std::span<double> cfd)
{
    if (trace.empty())
        return;
    std::vector<double> x(trace.begin(), trace.end());
    const int rise = Samples(f.triggerRiseUs, dtUs, 1), gap = Samples(f.triggerFlatUs, dtUs, 0);
    Trapezoid(x, x[0], rise, gap, fast);
    const int delay = Samples(f.cfdDelayUs, dtUs, 0);
    const double w = 1.0 - std::clamp(f.cfdScale, 0, 7) / 8.0;
    const size_t n = std::min(fast.size(), cfd.size());
    for (size_t i = 0; i < n; ++i)
        cfd[i] = fast[i] * w - fast[i >= size_t(delay) ? i - size_t(delay) : 0];
}

void SlowFilter(std::span<const uint16_t> trace, double dtUs, int preTrigger, const FilterSettings& f,
                std::span<double> slow)
{
    if (trace.empty())
        return;
    const size_t pre = std::clamp<size_t>(size_t(std::max(preTrigger, 0)), 1, trace.size());
    double baseline = 0;
    for (size_t i = 0; i < pre; ++i)
        baseline += trace[i];
    baseline /= double(pre);
    // Removing the decay turns each pulse A exp(-t / tau) into a step of height A:
    // u[i] = y[i] + (1 - q) * sum of y[j] for j < i, q = exp(-dt / tau).
    const double c = f.tauUs > 0 && dtUs > 0 ? -std::expm1(-dtUs / f.tauUs) : 0.0;
    std::vector<double> u(trace.size());
    double past = 0;
    for (size_t i = 0; i < trace.size(); ++i) {
        const double y = trace[i] - baseline;
        u[i] = y + c * past;
        past += y;
    }
    Trapezoid(u, 0.0, Samples(f.energyRiseUs, dtUs, 1), Samples(f.energyFlatUs, dtUs, 0), slow);
}

} // namespace quilo::lm
