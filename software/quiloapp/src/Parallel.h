// Work spread over the machine's cores.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quilo {

// Threads kept between calls of ForEach, for work that comes again and again in short rounds.
class ThreadPool
{
public:
    // Starts up to `helpers` threads (fewer when no more can be started).
    explicit ThreadPool(int helpers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // work(i) for every i in [0, n), on the pool's threads and the calling thread; returns once
    // all have finished, passing on the first exception (the other items are still done). One
    // caller at a time.
    void ForEach(int n, const std::function<void(int)>& work);

    int Helpers() const { return int(threads_.size()); }

private:
    void Help();
    void TakeItems();

    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable start_, done_;
    // The round in progress.
    const std::function<void(int)>* work_ = nullptr;
    int n_ = 0;
    std::atomic<int> next_ {0};
    std::mutex failureLock_;
    std::exception_ptr failure_;
    int busy_ = 0; // helpers not done with the round yet
    uint64_t round_ = 0;
    bool stop_ = false;
};

// work(i) for every i in [0, n), on as many threads as the machine has cores (fewer when no
// more can be started), started for the call; returns once all have finished, passing on the
// first exception. No thread is started for fewer than two items: the caller does them.
void ForEachInParallel(int n, const std::function<void(int)>& work);

} // namespace quilo
