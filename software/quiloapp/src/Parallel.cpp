/*
 * Runs work(i) for each index of a range on helper threads plus the calling thread. ForEach
 * publishes a round under mutex_ and bumps round_, and each helper in Help wakes on start_ when it
 * sees the new round. The helpers and the caller then draw indices from the atomic next_ in
 * TakeItems, so each index is run once. The last helper to finish drops busy_ to 0 and wakes the
 * caller on done_, which then rethrows the round's first exception. The destructor sets stop_ and
 * joins the helpers; ForEachInParallel builds a fresh pool for each call.
 */
#include "Parallel.h"

#include <algorithm>
#include <utility>

namespace quilo {

ThreadPool::ThreadPool(int helpers)
{
    for (int t = 0; t < helpers; ++t) {
        try {
            threads_.emplace_back([this] { Help(); });
        } catch (...) { // no more threads, or no memory for one: the others do the work
            break;
        }
    }
}

ThreadPool::~ThreadPool()
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    start_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

void ThreadPool::ForEach(int n, const std::function<void(int)>& work)
{
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        work_ = &work;
        n_ = n;
        next_ = 0;
        failure_ = nullptr;
        // Only helpers are counted: the caller runs its share in TakeItems before it waits, so it
        // never needs to signal itself.
        busy_ = int(threads_.size());
        ++round_;
    }
    if (!threads_.empty())
        start_.notify_all();
    TakeItems();
    std::unique_lock<std::mutex> lock(mutex_);
    done_.wait(lock, [this] { return busy_ == 0; });
    work_ = nullptr;
    if (std::exception_ptr failure = std::exchange(failure_, nullptr))
        std::rethrow_exception(failure);
}

// Every thread of a round takes the next item not taken yet until none is left.
void ThreadPool::TakeItems()
{
    // next_++ is atomic, so two threads never get the same index; once next_ passes n_, each
    // thread leaves on its next draw.
    for (int i = next_++; i < n_; i = next_++) {
        try {
            (*work_)(i);
        } catch (...) {
            const std::lock_guard<std::mutex> lock(failureLock_);
            if (!failure_)
                failure_ = std::current_exception();
        }
    }
}

void ThreadPool::Help()
{
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        // seen remembers the last round this helper worked, so a spurious wake or a late notify
        // never makes it run a finished round again.
        start_.wait(lock, [&] { return stop_ || round_ != seen; });
        if (stop_)
            return;
        seen = round_;
        lock.unlock();
        TakeItems();
        lock.lock();
        if (--busy_ == 0)
            done_.notify_all();
    }
}

void ForEachInParallel(int n, const std::function<void(int)>& work)
{
    if (n <= 1) {
        if (n == 1)
            work(0);
        return;
    }
    // hardware_concurrency may report 0; the clamp lifts that to 1, which means no helpers. With 8
    // cores and n = 3 there are 3 threads: 2 helpers and the caller.
    const int threads = std::clamp(int(std::thread::hardware_concurrency()), 1, n);
    ThreadPool pool(threads - 1);
    pool.ForEach(n, work);
}

} // namespace quilo
