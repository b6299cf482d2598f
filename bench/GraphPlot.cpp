// The graph control with a histogram of 32768 bins, shown at the size of the MCA view's
// single-channel graph, Y auto-scaling as during a run:
//
//   BM_PlotYSamePoints  new values at the same X positions (the run's refresh): the values
//                       written over the plot's points, the fit and the replot with the repaint
//   BM_PlotYNewPoints   other X positions each time: a new container of points, fit and replot
//   BM_FitAfterPlotY    PlotY and the fit alone (no replot): the copy and the ranges
//
// Wall time (UseRealTime).
#include "ProgramWindow.h"

#include <Graph.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int Bins = 32768;

std::vector<double> Histogram(int seed)
{
    std::vector<double> bins(Bins);
    for (int i = 0; i < Bins; ++i)
        bins[static_cast<size_t>(i)] = static_cast<double>((i * 2654435761u + static_cast<unsigned>(seed)) % 1000u);
    return bins;
}

struct ShownGraph
{
    ShownGraph()
    {
        graph.resize(900, 420);
        graph.show();
        graph.Axes(2).SetAutoScale(true);
        graph.Plots(1).PlotY(Histogram(0));
        QCoreApplication::processEvents();
    }
    qc::Graph graph {nullptr, 1, 2};
};

void BM_PlotYSamePoints(benchmark::State& state)
{
    ShownGraph shown;
    const std::vector<double> a = Histogram(1), b = Histogram(2);
    bool flip = false;
    for (auto _ : state) {
        shown.graph.Plots(1).PlotY((flip = !flip) ? a : b);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Bins);
}

void BM_PlotYNewPoints(benchmark::State& state)
{
    ShownGraph shown;
    const std::vector<double> a = Histogram(1);
    bool flip = false;
    for (auto _ : state) {
        shown.graph.Plots(1).PlotY(a, (flip = !flip) ? 0 : 1);
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * Bins);
}

void BM_FitAfterPlotY(benchmark::State& state)
{
    ShownGraph shown;
    const std::vector<double> a = Histogram(1), b = Histogram(2);
    bool flip = false;
    double sum = 0;
    for (auto _ : state) {
        shown.graph.Plots(1).PlotY((flip = !flip) ? a : b);
        sum += shown.graph.Axes(2).Maximum();
    }
    benchmark::DoNotOptimize(sum);
    state.SetItemsProcessed(state.iterations() * Bins);
}

BENCHMARK(BM_PlotYSamePoints)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlotYNewPoints)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FitAfterPlotY)->UseRealTime()->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return benchsim::RunWithToolkit(argc, argv); }
