// Test support of the baseline view and its histogram dialog: a booted crate with the view open
// through its launcher, the library's own baselines for comparison, and plot read-outs.
#pragma once
#include "ControlReadouts.h"
#include "CrateTestSupport.h"
#include "TestSupport.h"

#include "diagnostics/AcquireBaselinesForm.h"
#include "diagnostics/BaselineBuffers.h"
#include "graphs/GraphTools.h"

#include <CheckBox.h>
#include <Forms.h>
#include <Graph.h>
#include <NumEdit.h>

#include <QPushButton>

#include <array>
#include <utility>
#include <vector>

using qtest::PlotValues;
using qtest::Range;
using qtest::XRange;
using qtest::YRange;

std::vector<double> Values(const BaselineArray& buffer);
std::vector<double> Zeros();
// The plot holds the values at X = 0, 1, 2, ...
void ExpectDrawnAgainstIndex(const qc::GraphPlot& plot, const std::vector<double>& values);

struct LibraryRead
{
    std::vector<double> baselines;
    std::vector<double> timeStamps;
};
// The channel's baselines of the module's last acquisition, read outside the view.
LibraryRead ReadFromLibrary(int module, int channel);

// What the view shows and holds: the single-channel buffer and plot, each channel's buffer and plot.
struct ViewSnapshot
{
    std::vector<double> single;
    std::vector<double> singlePlot;
    std::array<std::vector<double>, 16> channels;
    std::array<std::vector<double>, 16> plots;
};

class BaselineViewTest : public CrateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    AcquireBaselinesForm& View();
    // Opens the view again through the main window's launcher.
    AcquireBaselinesForm& Reopen();
    // Ticks exactly the channels given.
    void SetTicked(const std::vector<int>& channels);
    // The channels of the journal's baseline reads of the module, in call order.
    static std::vector<int> ReadChannels(int module);
    ViewSnapshot Snapshot();

    AcquireBaselinesForm* view = nullptr;
};
