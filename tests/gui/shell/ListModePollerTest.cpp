// The list-mode poll's share of a tick on its own, with saves of known cost on a counter that moves
// only by them (1 count a nanosecond): which modules each tick saves.
#include "shell/ListModePoll.h"
#include "shell/PerformanceCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;
using Ticks = std::vector<std::vector<int>>;

class ListModePollerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetPerformanceCounterForTesting([this] { return now; }, 1'000'000'000);
        poller.StartRun();
    }
    void TearDown() override { SetPerformanceCounterForTesting({}, 0); }

    // Ticks until `passes` passes over the modules are complete, each save of module k taking
    // costMs[k]; the end checks of a pass take endChecksMs. The modules each tick saved.
    Ticks Run(const std::vector<double>& costMs, int passes, double endChecksMs = 0)
    {
        Ticks ticks;
        while (passes > 0 && ticks.size() < 100) {
            std::vector<int>& saved = ticks.emplace_back();
            const auto turn = poller.SaveTurn(static_cast<int16_t>(costMs.size()), [&](int16_t k) {
                saved.push_back(k);
                now += static_cast<int64_t>(costMs[k] * 1e6);
                return true;
            });
            if (turn == ListModePoller::Turn::PassComplete) {
                now += static_cast<int64_t>(endChecksMs * 1e6);
                poller.PassEndChecked(static_cast<int64_t>(endChecksMs * 1e6));
                --passes;
            }
        }
        return ticks;
    }

    int64_t now = 0;
    ListModePoller poller;
};

TEST_F(ListModePollerTest, ATickSavesTheModulesWhoseExpectedCostFitsItsShare)
{
    // 5 ms a save: the program's 12 ms take two, one a tick at 0, every module a tick at max().
    const struct
    {
        std::chrono::nanoseconds budget;
        Ticks ticks;
    } cases[] = {
        {std::chrono::nanoseconds(-1), {{0, 1}, {2, 3}, {0, 1}, {2, 3}}},
        {std::chrono::nanoseconds(0), {{0}, {1}, {2}, {3}, {0}, {1}, {2}, {3}}},
        {std::chrono::nanoseconds::max(), {{0, 1, 2, 3}, {0, 1, 2, 3}}},
    };
    for (const auto& c : cases) {
        poller = ListModePoller();
        poller.SetBudget(c.budget);
        poller.StartRun();
        EXPECT_EQ(Run({5, 5, 5, 5}, 2), c.ticks) << c.budget.count();
    }
}

TEST_F(ListModePollerTest, AModuleWhoseLastSaveWasCheapCountsAsTheCostliestSaveOfLate)
{
    EXPECT_EQ(Run({1, 1, 1}, 1), (Ticks {{0, 1, 2}}));
    // Module 0 now takes 8 ms: module 1's 1 ms of the last pass does not make it fit into the 4
    // ms left.
    EXPECT_EQ(Run({8, 1, 1}, 1), (Ticks {{0}, {1, 2}}));
}

TEST_F(ListModePollerTest, ThePassEndsInATickWithRoomForItsEndChecks)
{
    // The first pass learns that its end checks take 7 ms: from then on the last module's 3 ms
    // and the checks do not fit beside another save.
    EXPECT_EQ(Run({3, 3}, 2, 7), (Ticks {{0, 1}, {0}, {1}}));
    // Cheaper checks count an eighth less each pass: 7, 6.125, then 5.36 ms, which fits.
    EXPECT_EQ(Run({3, 3}, 3, 0), (Ticks {{0}, {1}, {0}, {1}, {0, 1}}));
}

} // namespace
