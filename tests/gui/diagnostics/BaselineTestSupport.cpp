/*
 * Helpers shared by the baseline view tests. SetUp resets the shared baseline buffers, loads the
 * view through the main window's launcher and clears the simulator's journal, so each test sees
 * only its own library calls. TearDown resets the buffers again after the crate is torn down.
 * View() reloads the view whenever it has been closed, so tests may keep calling it afterwards.
 * ReadChannels and Snapshot read back the journal's baseline reads and the view's buffers and
 * plots.
 */
#include "BaselineTestSupport.h"

#include "shell/FormNames.h"
#include "shell/Quilo16_Declarations.h"

#include <QStringList>

std::vector<double> Values(const BaselineArray& buffer) { return {buffer.begin(), buffer.end()}; }

std::vector<double> Zeros() { return std::vector<double>(BaselineCount, 0.0); }

void ExpectDrawnAgainstIndex(const qc::GraphPlot& plot, const std::vector<double>& values)
{
    // A failed ASSERT returns from this helper only, so the first mismatched point ends the
    // comparison without further reports.
    ASSERT_EQ(plot.PointCount(), static_cast<int>(values.size()));
    for (int i = 0; i < plot.PointCount(); ++i) {
        ASSERT_EQ(plot.X(i), i);
        ASSERT_EQ(plot.Y(i), values[static_cast<size_t>(i)]) << "point " << i;
    }
}

LibraryRead ReadFromLibrary(int module, int channel)
{
    LibraryRead r {std::vector<double>(BaselineCount), std::vector<double>(BaselineCount)};
    // A negative return from the library read counts as a failure.
    EXPECT_GE(qd::Quilo16ReadSglChanBaselines(r.baselines.data(), r.timeStamps.data(), BaselineCount,
                                              static_cast<int16_t>(module), static_cast<int16_t>(channel)),
              0);
    return r;
}

void BaselineViewTest::SetUp()
{
    CrateTest::SetUp();
    Baselines().Reset();
    View();
    psim::ClearJournal();
}

void BaselineViewTest::TearDown()
{
    view = nullptr;
    CrateTest::TearDown();
    Baselines().Reset();
}

AcquireBaselinesForm& BaselineViewTest::View()
{
    if (!view || !qc::Forms::IsLoaded(formnames::AcquireBaselinesForm))
        return Reopen();
    return *view;
}

AcquireBaselinesForm& BaselineViewTest::Reopen()
{
    window->AcquireBaselines_Click();
    view = qc::Forms::FindAs<AcquireBaselinesForm>(formnames::AcquireBaselinesForm);
    if (!view) {
        ADD_FAILURE() << "the baseline view did not open";
        std::abort();
    }
    return *view;
}

void BaselineViewTest::SetTicked(const std::vector<int>& channels)
{
    for (int k = 0; k < 16; ++k)
        View().Channels->boxes[static_cast<size_t>(k)]->SetValue(std::count(channels.begin(), channels.end(), k) > 0);
}

std::vector<int> BaselineViewTest::ReadChannels(int module)
{
    // Arguments: baselines, time stamps, count, module, channel.
    std::vector<int> channels;
    for (const psim::Call& call : psim::Journal("Quilo16ReadSglChanBaselines")) {
        // The journal records the arguments as one string joined by ", ". A call that does not
        // have five arguments fails the test and is skipped.
        const QStringList args = QString::fromStdString(call.args).split(QStringLiteral(", "));
        EXPECT_EQ(args.size(), 5) << call.args;
        if (args.size() != 5)
            continue;
        EXPECT_EQ(args[2], "3640") << call.args;
        EXPECT_EQ(args[3].toInt(), module) << call.args;
        channels.push_back(args[4].toInt());
    }
    return channels;
}

ViewSnapshot BaselineViewTest::Snapshot()
{
    AcquireBaselinesForm& v = View();
    ViewSnapshot s;
    s.single = Values(Baselines().SglChBaselines);
    s.singlePlot = PlotValues(v.BaselinesGraph->Plots(1));
    for (int k = 0; k < 16; ++k) {
        s.channels[static_cast<size_t>(k)] = Values(Baselines().BaselinesCh(k));
        s.plots[static_cast<size_t>(k)] = PlotValues(v.Channels->PlotOf(k));
    }
    return s;
}
