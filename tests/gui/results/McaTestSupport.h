// Test support of the MCA histogram view: the booted two-module crate after a short MCA run on the
// library's virtual clock (so every channel holds a histogram), the view opened through the main
// window's launcher, the journal's histogram reads and the library's own histograms to compare with.
#pragma once
#include "CrateTestSupport.h"
#include "ControlReadouts.h"
#include "shell/FormNames.h"
#include "TestSupport.h"

#include "results/McaHistograms.h"
#include "results/ReadMCAHistogramsForm.h"
#include "shell/PerformanceCounter.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/RunTimer.h"

#include <Dialogs.h>
#include <Forms.h>
#include <Graph.h>

#include <QTemporaryDir>

#include <string>
#include <utility>
#include <vector>

namespace mcatest {

inline constexpr uint64_t Seed = 4101;

// Module and channel of a histogram read: the last two arguments of its journal entry.
inline std::pair<int, int> ModuleAndChannel(const std::string& args)
{
    const size_t last = args.rfind(',');
    const size_t before = args.rfind(',', last - 1);
    return {std::stoi(args.substr(before + 1, last - before - 1)), std::stoi(args.substr(last + 1))};
}

// The (module, channel) of every call of the function in the journal, oldest first.
inline std::vector<std::pair<int, int>> Reads(const char* function)
{
    std::vector<std::pair<int, int>> reads;
    for (const psim::Call& call : psim::Journal(function))
        reads.push_back(ModuleAndChannel(call.args));
    return reads;
}

inline std::vector<int32_t> Bins(const McaHistogram& h) { return {h.begin(), h.end()}; }

} // namespace mcatest

class McaViewTest : public CrateTest
{
protected:
    void SetUp() override
    {
        CrateTest::SetUp();
        MCA().Reset();
        ASSERT_TRUE(folder_.isValid());
        QLIB(QuiloSimUseVirtualClock)(1);
        QLIB(QuiloSimSetSeed)(mcatest::Seed);
        ASSERT_GE(qd::Quilo16StartHistogramRun(2, 1), 0);
        QLIB(QuiloSimAdvanceClock)(2.0);
        ASSERT_GE(qd::Quilo16EndRun(2), 0);
        psim::ClearJournal();
    }

    void TearDown() override
    {
        if (window)
            window->DAQRunTimer->SetEnabled(false);
        SetPerformanceCounterForTesting({}, 0);
        qc::SetBrowsePresenter({});
        MCA().Reset();
        CrateTest::TearDown();
    }

    // Opens the view through the "Show MCA Spectrum" button.
    ReadMCAHistogramsForm& Open()
    {
        window->ShowMCASpectrumButton_Click();
        qtest::Pump();
        auto* view = qc::Forms::FindAs<ReadMCAHistogramsForm>(formnames::ReadMCAHistogramsForm);
        if (!view) {
            ADD_FAILURE() << "the view did not open";
            std::abort();
        }
        return *view;
    }

    // The channel's histogram as the library holds it, read outside the view (a journal entry).
    static std::vector<int32_t> ModuleBins(int module, int channel)
    {
        std::vector<int32_t> bins(McaBins);
        EXPECT_GE(qd::Quilo16ReadHistogramFromModule(reinterpret_cast<uint32_t*>(bins.data()), McaBins,
                                                     static_cast<int16_t>(module), static_cast<int16_t>(channel)),
                  0);
        return bins;
    }

    // Module's histograms saved to a file of the test's folder.
    std::string SaveModule(int module)
    {
        const std::string path = (folder_.path() + QStringLiteral("/Run_mod%1.mca").arg(module)).toStdString();
        EXPECT_GE(qd::Quilo16SaveHistogramToFile(path.c_str(), static_cast<int16_t>(module)), 0);
        return path;
    }

    QString Folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
};
