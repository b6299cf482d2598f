// Work spread over threads: the pool kept between rounds and the per-call form (quiloapp_core).
#include "Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using ForEach = std::function<void(int, const std::function<void(int)>&)>;

// Each item of a call done once, call after call, for counts below, at and above the threads.
void ExpectEveryItemOnce(const ForEach& forEach)
{
    for (int round = 0; round < 3; ++round)
        for (const int n : {0, 1, 2, 5, 9, 1000}) {
            std::vector<std::atomic<int>> done(static_cast<size_t>(n));
            forEach(n, [&](int i) { ++done[size_t(i)]; });
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(done[size_t(i)].load(), 1) << "item " << i << " of " << n << ", round " << round;
        }
}

// Items 3 and 7 of 10 throw: one of them is passed on, every other item is still done, and the
// next call neither throws nor misses an item.
void ExpectFirstFailurePassedOn(const ForEach& forEach)
{
    for (int round = 0; round < 2; ++round) {
        std::vector<std::atomic<int>> done(10);
        try {
            forEach(10, [&](int i) {
                ++done[size_t(i)];
                if (i == 3 || i == 7)
                    throw std::runtime_error("item " + std::to_string(i));
            });
            ADD_FAILURE() << "no exception passed on";
        } catch (const std::runtime_error& e) {
            EXPECT_TRUE(std::string(e.what()) == "item 3" || std::string(e.what()) == "item 7") << e.what();
        }
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(done[size_t(i)].load(), 1) << "item " << i;
        std::atomic<int> after {0};
        EXPECT_NO_THROW(forEach(10, [&](int) { ++after; }));
        EXPECT_EQ(after.load(), 10);
    }
}

TEST(ParallelTest, EveryItemIsDoneOnceOnAPoolOnTheCallersThreadAloneAndPerCall)
{
    quilo::ThreadPool pool(3), alone(0);
    EXPECT_EQ(alone.Helpers(), 0);
    for (quilo::ThreadPool* p : {&pool, &alone}) {
        SCOPED_TRACE(p->Helpers());
        ExpectEveryItemOnce([p](int n, const std::function<void(int)>& work) { p->ForEach(n, work); });
    }
    ExpectEveryItemOnce(quilo::ForEachInParallel);
}

TEST(ParallelTest, TheFirstFailureIsPassedOnAndTheOtherItemsAreStillDone)
{
    quilo::ThreadPool pool(3);
    ExpectFirstFailurePassedOn([&](int n, const std::function<void(int)>& work) { pool.ForEach(n, work); });
    ExpectFirstFailurePassedOn(quilo::ForEachInParallel);
}

// The pool's threads take items side by side with the caller, round after round: each round's
// four items wait (up to 10 s) until all four are in progress at once.
TEST(ParallelTest, APoolWorksItsItemsSideBySideInEveryRound)
{
    quilo::ThreadPool pool(3);
    ASSERT_EQ(pool.Helpers(), 3);
    for (int round = 0; round < 20; ++round) {
        std::mutex m;
        std::condition_variable cv;
        int inProgress = 0;
        std::set<std::thread::id> threads;
        bool together = true;
        pool.ForEach(4, [&](int) {
            std::unique_lock<std::mutex> lock(m);
            ++inProgress;
            threads.insert(std::this_thread::get_id());
            cv.notify_all();
            together = cv.wait_for(lock, std::chrono::seconds(10), [&] { return inProgress >= 4; }) && together;
        });
        ASSERT_TRUE(together) << "round " << round;
        EXPECT_EQ(threads.size(), 4u);
        EXPECT_TRUE(threads.count(std::this_thread::get_id()));
    }
}

} // namespace
