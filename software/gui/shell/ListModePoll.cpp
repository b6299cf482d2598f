/*
 * ListModePoller spreads one pass of FIFO saves over several run-timer ticks. SaveTurn saves
 * modules from next_ onward and times each save with the run counter. Saved records those costs.
 * Fits predicts whether the next save, plus the pass-end checks for the last module, stays within
 * the tick's budget. PassComplete starts the next pass, and the caller reports the cost of the end
 * checks through PassEndChecked.
 */
#include "ListModePoll.h"

#include "PerformanceCounter.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace {

int64_t BudgetCounts(std::chrono::nanoseconds budget)
{
    // Clamping keeps a huge budget such as nanoseconds::max from overflowing; for example, 12 ms
    // at 10,000,000 counts a second gives 120,000.
    const double seconds = std::chrono::duration<double>(budget).count();
    const double counts = seconds * static_cast<double>(QueryPerformanceFrequency());
    return counts >= static_cast<double>(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                              : static_cast<int64_t>(counts);
}

} // namespace

void ListModePoller::StartRun()
{
    next_ = 0;
    costliestOfPass_ = 0;
}

ListModePoller::Turn ListModePoller::SaveTurn(int16_t modules, const std::function<bool(int16_t)>& save)
{
    // A pass restarts at module 0 when the module count has dropped to where the last tick stopped
    // or below.
    if (next_ >= modules)
        next_ = 0;
    const int64_t budget = BudgetCounts(budget_);
    const int64_t start = QueryPerformanceCounter();
    int64_t at = start;
    // The do-while saves one module before any budget test, so every turn makes progress even with
    // a zero budget.
    do {
        const auto k = static_cast<int16_t>(next_);
        if (!save(k))
            return Turn::Failed;
        const int64_t now = QueryPerformanceCounter();
        Saved(k, now - at);
        at = now;
        ++next_;
    } while (next_ < modules && Fits(next_, modules, budget - (at - start)));
    if (next_ < modules)
        return Turn::PassGoesOn;
    PassComplete();
    return Turn::PassComplete;
}

// Example: with passEnd_ at 800 and a cost of 300, the new value is max(300, 700) = 700.
void ListModePoller::PassEndChecked(int64_t cost) { passEnd_ = std::max(cost, passEnd_ - passEnd_ / 8); }

void ListModePoller::SetBudget(std::chrono::nanoseconds budget)
{
    budget_ = budget < std::chrono::nanoseconds::zero() ? DefaultBudget : budget;
}

bool ListModePoller::Fits(int k, int modules, int64_t left) const
{
    if (budget_ == std::chrono::nanoseconds::max())
        return true;
    const int64_t cost = std::max(lastCost_[k], costliest_) + (k == modules - 1 ? passEnd_ : 0);
    return timed_ && cost < left;
}

void ListModePoller::Saved(int k, int64_t cost)
{
    lastCost_[k] = cost;
    timed_ = true;
    costliest_ = std::max(costliest_, cost);
    costliestOfPass_ = std::max(costliestOfPass_, cost);
}

void ListModePoller::PassComplete()
{
    next_ = 0;
    costliest_ = std::exchange(costliestOfPass_, 0);
}

ListModePoller& ProgramListModePoll()
{
    static ListModePoller poll;
    return poll;
}

void SetListModePollBudgetForTesting(std::chrono::nanoseconds budget) { ProgramListModePoll().SetBudget(budget); }
