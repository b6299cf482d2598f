// The noise in a channel's samples against the energy filter's and the baseline measurement's
// model of it: the energy filter run over rendered samples scatters as EnergyShaper::Variance
// says, the baseline measurement as EnergyShaper::BaselineVariance and MeasureBaselines say, for
// each kind of noise alone and all together. And the bulk normal numbers behind the samples.
#include "Signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace sig = quilo::signal;

namespace {

double Variance(const std::vector<double>& v)
{
    const double sd = sig::MomentsOf(v).deviation;
    return sd * sd;
}

TEST(SignalFastNormals, HaveTheMomentsAndTailsOfTheNormalDistributionAndFollowTheSeed)
{
    sig::FastNormals a(7), b(7), c(8);
    std::vector<double> x;
    float fa[4], fb[4], fc[4];
    bool differ = false;
    for (int i = 0; i < 250000; ++i) {
        a.Next4(fa);
        b.Next4(fb);
        c.Next4(fc);
        for (int j = 0; j < 4; ++j) {
            ASSERT_EQ(fa[j], fb[j]);
            differ |= fa[j] != fc[j];
            x.push_back(fa[j]);
        }
    }
    EXPECT_TRUE(differ);
    double m1 = 0, m2 = 0, m4 = 0, beyond2 = 0, beyond4 = 0;
    for (double v : x) {
        m1 += v;
        m2 += v * v;
        m4 += v * v * v * v;
        beyond2 += std::abs(v) > 2;
        beyond4 += std::abs(v) > 4;
    }
    const double n = double(x.size());
    EXPECT_NEAR(m1 / n, 0.0, 0.005);
    EXPECT_NEAR(m2 / n, 1.0, 0.005);
    EXPECT_NEAR(m4 / n, 3.0, 0.05); // the normal distribution's kurtosis
    EXPECT_NEAR(beyond2 / n, 0.0455, 0.001);
    EXPECT_GT(beyond4, 0.3 * 6.3e-5 * n); // tails beyond 4 standard deviations are there
    // Successive numbers are independent.
    double lag = 0;
    for (size_t i = 1; i < x.size(); ++i)
        lag += x[i] * x[i - 1];
    EXPECT_NEAR(lag / n, 0.0, 0.005);
}

struct NoiseCase
{
    const char* name;
    double white, series, parallel; // ADC steps (series and parallel as in ChannelSignal)
};

void PrintTo(const NoiseCase& c, std::ostream* os)
{
    *os << c.name << ": white " << c.white << ", series " << c.series << ", parallel " << c.parallel << " ADC steps";
}

class SampleNoiseModel : public ::testing::TestWithParam<NoiseCase>
{ };

TEST_P(SampleNoiseModel, FiltersOverRenderedSamplesScatterAsTheEnergyModelSays)
{
    const NoiseCase c = GetParam();
    sig::ChannelSignal s; // 14 bits, 100 MHz, tau 40 us
    s.rate = 0;
    s.baseline = 8000;
    s.noise = c.white;
    s.seriesNoise = c.series;
    s.parallelNoise = c.parallel;
    const double dt = 1.0 / s.sampleClockMHz;
    const sig::EnergyFilter f {2.0, 1.0};
    const sig::EnergyShaper shaper(s, f, s.tauUs);
    const size_t L = 200, G = 100; // samples of the sums and of the gap

    // One long stretch of samples: the rendering's rounding to steps adds 1/12 step^2.
    std::vector<uint16_t> trace(size_t(1) << 21);
    sig::Rng rng(3);
    sig::RenderTrace(s, {}, 0.0, dt, rng, trace);
    std::vector<double> samples(trace.begin(), trace.end());
    const sig::SampleNoise sn = sig::SampleNoiseOf(s, dt);
    // The parallel noise wanders with the decay time: the stretch holds fewer independent values of it.
    const double wanders = std::sqrt(2 * s.tauUs / (double(trace.size()) * dt));
    const double total = sn.Variance() + 1.0 / 12, slow = sn.parallel * sn.parallel;
    EXPECT_NEAR(sig::MomentsOf(samples).mean, s.baseline, 0.05 + 4 * sn.parallel * wanders);
    EXPECT_NEAR(Variance(samples), total, 0.04 * total + 4 * wanders * slow);

    // The energy filter's weights and the baseline measurement over the same samples, in
    // windows one after the other.
    std::vector<double> energies, baselines;
    const double q = std::exp(-double(L + G) * dt / s.tauUs);
    const double level = s.baseline * shaper.Level();
    for (size_t at = 0; at + 2 * L + G <= trace.size(); at += 2 * L + G) {
        double s0 = 0, sg = 0, s1 = 0;
        for (size_t i = 0; i < L; ++i)
            s0 += samples[at + i];
        for (size_t i = 0; i < G; ++i)
            sg += samples[at + L + i];
        for (size_t i = 0; i < L; ++i)
            s1 += samples[at + L + G + i];
        // The weights of the pole-zero corrected trapezoid with TAU at the decay (see EnergyShaper).
        const double b = std::exp(-f.riseUs / s.tauUs), T = s.tauUs;
        const double out = (-b / (T * (1 - b)) * s0 + sg / T + s1 / (T * (1 - b))) * dt;
        energies.push_back(out - level);
        baselines.push_back((s1 - q * s0) / (double(L) * (1 - q)));
    }
    sig::ChannelSignal rounded = s; // the model with the rendering's steps in the white noise
    rounded.noise = std::sqrt(c.white * c.white + 1.0 / 12);
    const sig::EnergyShaper withSteps(rounded, f, s.tauUs);
    const double n = double(energies.size()); // about 7000 windows: variances within 2 sqrt(2 / n)
    const double tolerance = 3 * std::sqrt(2 / n) + 0.02;
    EXPECT_NEAR(Variance(energies) / withSteps.Variance(0), 1.0, tolerance) << n << " windows";
    EXPECT_NEAR(Variance(baselines) / withSteps.BaselineVariance(), 1.0, tolerance) << n << " windows";

    // The baseline diagnostics draw their values from the same model.
    std::vector<double> measured(sig::kBaselineCount), times(sig::kBaselineCount);
    sig::MeasureBaselines(s, f, s.tauUs, rng, measured, times);
    EXPECT_NEAR(Variance(measured) / shaper.BaselineVariance(), 1.0, 3 * std::sqrt(2.0 / sig::kBaselineCount) + 0.02);
    EXPECT_NEAR(sig::MomentsOf(measured).mean, s.baseline,
                4 * std::sqrt(shaper.BaselineVariance() / sig::kBaselineCount));
}

INSTANTIATE_TEST_SUITE_P(Kinds, SampleNoiseModel,
                         ::testing::Values(NoiseCase {"white", 3.0, 0, 0}, NoiseCase {"series", 0.3, 2.0, 0},
                                           NoiseCase {"parallel", 0.3, 0, 0.8}, NoiseCase {"all", 2.0, 0.74, 0.37}),
                         [](const ::testing::TestParamInfo<NoiseCase>& info) { return std::string(info.param.name); });

} // namespace
