// The list-mode run's poll spread over several ticks: the run timer saves the modules' FIFOs in
// turn, one module a tick when its share of a tick is 0, and the end checks follow each complete
// pass. The calls, the files and the counts are those of a run whose every tick saves all modules.
//
// Every channel captures traces, so that a FIFO fills up well within a pass's 50 ms of run time
// (about 48000 events a second a module, each record about 258 words): what each save finds then
// depends on the run time at which the module is read, and a pass that read a module at another
// time would write other records.
#include "RunTestSupport.h"

#include "program/ProgramForms.h"
#include "shell/ListModePoll.h"

#include <array>
#include <fstream>
#include <iterator>

namespace {

using runtest::CallsStartingWith;
using runtest::Exists;

constexpr int Modules = 3;
constexpr double PassSeconds = 0.05;

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Every Quilo16 call of the journal with its arguments and status, oldest first.
std::vector<std::string> AllCalls()
{
    std::vector<std::string> calls;
    for (const bootsim::Call& call : bootsim::Journal())
        calls.push_back(call.name + "(" + call.args + ") = " + std::to_string(call.status));
    return calls;
}

struct Recorded
{
    std::vector<std::string> calls;
    std::array<std::string, Modules> files;
    int ticks = 0, passes = 0;
};

} // namespace

class ListModePollTest : public RunWindowTest
{
protected:
    void TearDown() override
    {
        SetListModePollBudgetForTesting(std::chrono::nanoseconds(-1));
        RunWindowTest::TearDown();
    }

    // A fresh crate and window (the run draws the same events as any first run after a reset),
    // booted, every channel capturing traces, and a list-mode run of 3 FIFO fills of module 0
    // started into `folder`.
    void StartTracedRun(const std::string& folder)
    {
        qc::Forms::Reset();
        RegisterProgramForms();
        window.reset();
        QLIB(QuiloSimReset)();
        QLIB(QuiloSimUseVirtualClock)(1);
        QLIB(QuiloSimSetSeed)(runtest::Seed);
        OpenBooted(Modules);
        for (int16_t m = 0; m < Modules; ++m)
            for (int16_t c = 0; c < ChannelsPerModule; ++c) {
                double csra = 0;
                ASSERT_EQ(qd::Quilo16ReadSglChanPar("CHANNEL_CSRA", &csra, m, c), 0);
                ASSERT_EQ(qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", double(uint32_t(csra) | (1u << 8)), m, c), 0);
            }
        G().ListModeDataPath = folder;
        Settings(1, 1000.0, 3);
        bootsim::ClearJournal();
        ClickStart();
        ASSERT_TRUE(window->RunInProgress());
    }

    // Ticks the run to its end, the virtual clock moving on by PassSeconds only once a pass over
    // the modules is complete (module 0's status is asked after each).
    Recorded RunToEnd()
    {
        Recorded r;
        int checks = -1;
        while (window->RunInProgress() && r.ticks < 1000) {
            if (checks != bootsim::Calls("Quilo16CheckRunStatus")) {
                checks = bootsim::Calls("Quilo16CheckRunStatus");
                QLIB(QuiloSimAdvanceClock)(PassSeconds);
                ++r.passes;
            }
            window->DAQRunTimer_Timer();
            ++r.ticks;
        }
        r.calls = AllCalls();
        for (int k = 0; k < Modules; ++k)
            r.files[k] = Bytes(G().ListModeDataFiles[k]);
        return r;
    }

    // Every event each module processed is in its file once.
    void ExpectEveryEventOnce()
    {
        for (int16_t k = 0; k < Modules; ++k) {
            const std::string& file = G().ListModeDataFiles[k];
            std::array<uint32_t, 24> events {};
            ASSERT_EQ(qd::Quilo16GetModuleEvents(file.c_str(), events.data()), 0);
            std::vector<uint32_t> stats(448, 0);
            ASSERT_EQ(qd::Quilo16ReadStatisticsFromModule(stats.data(), k), 0);
            EXPECT_GT(events[0], 0u);
            EXPECT_EQ(events[0], static_cast<uint32_t>(qd::Quilo16ComputeProcessedEvents(stats.data(), k))) << k;
        }
    }
};

TEST_F(ListModePollTest, OneModuleATickWritesTheFilesAndCallsOfOnePassATick)
{
    // The run counter follows the virtual clock, which stands still within a tick: with the
    // program's share every tick saves all modules.
    StartTracedRun(ListFolder);
    const Recorded whole = RunToEnd();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_FALSE(window->RunInProgress());
    EXPECT_EQ(whole.ticks, whole.passes);

    const std::string split = ListFolder + "/split";
    ASSERT_TRUE(std::filesystem::create_directory(split));
    SetListModePollBudgetForTesting(std::chrono::nanoseconds(0));
    StartTracedRun(split);
    const Recorded turns = RunToEnd();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_FALSE(window->RunInProgress());

    EXPECT_GE(whole.passes, 3);
    EXPECT_EQ(turns.passes, whole.passes);
    EXPECT_EQ(turns.ticks, Modules * turns.passes) << "one module a tick";
    ASSERT_EQ(turns.calls.size(), whole.calls.size());
    for (size_t i = 0; i < whole.calls.size(); ++i) {
        std::string expected = whole.calls[i];
        // The same calls but on the other folder's files.
        for (size_t at; (at = expected.find(ListFolder + "/Data")) != std::string::npos;)
            expected.replace(at, ListFolder.size(), split);
        ASSERT_EQ(turns.calls[i], expected) << "call " << i;
    }
    for (int k = 0; k < Modules; ++k) {
        // Each pass found the FIFO full: short of a whole one by less than a record.
        EXPECT_GT(whole.files[k].size(), 4u * (131072u - 300u) * static_cast<size_t>(whole.passes)) << "module " << k;
        EXPECT_TRUE(turns.files[k] == whole.files[k]) << "module " << k << ": the file differs";
    }
    ExpectEveryEventOnce();
}

// Stop between two ticks of a pass ends the run for every module, those the pass has not reached
// yet too; the next run's first tick begins with module 0.
TEST_F(ListModePollTest, StopWithinAPassDrainsEveryModuleAndTheNextRunBeginsWithModule0)
{
    SetListModePollBudgetForTesting(std::chrono::nanoseconds(0));
    StartTracedRun(ListFolder);
    TickAt(PassSeconds);
    TickAt(PassSeconds);
    const Quilo16_Globals& g = G();
    ASSERT_EQ(CallsStartingWith("Quilo16SaveExternalFIFODataToFile", "\"" + g.ListModeDataFiles[1] + "\""), 1);
    ASSERT_EQ(CallsStartingWith("Quilo16SaveExternalFIFODataToFile", "\"" + g.ListModeDataFiles[2] + "\""), 0);
    QLIB(QuiloSimAdvanceClock)(PassSeconds);
    ClickStop();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_FALSE(window->RunInProgress());
    for (int k = 0; k < Modules; ++k)
        EXPECT_GE(CallsStartingWith("Quilo16SaveExternalFIFODataToFile",
                                    "\"" + g.ListModeDataFiles[k] + "\", ptr, " + std::to_string(k) + ", 1"),
                  1)
            << k;
    ExpectEveryEventOnce();

    bootsim::ClearJournal();
    Settings(1, 1000.0, 3, 8);
    ClickStart();
    ASSERT_TRUE(window->RunInProgress());
    TickAt(QLIB(QuiloSimNow)() + PassSeconds);
    const std::vector<bootsim::Call> saves = bootsim::Journal("Quilo16SaveExternalFIFODataToFile");
    ASSERT_EQ(saves.size(), 1u);
    EXPECT_EQ(saves[0].args, "\"" + g.ListModeDataFiles[0] + "\", ptr, 0, 0");
}
