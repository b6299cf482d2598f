// The run updater: threads of the library that bring the runs of all running modules towards the
// clock in short steps while the program polls only some of them (see Acquisition.h).
//
// A round takes the crate lock only to list the running modules' runs (waiting while a call
// waits for the lock), then steps them side by side on the machine's cores outside it. A step
// holds its run's own lock (ModuleRun::Mutex), which every call that touches the run holds for
// the whole call (RunOf), so a run is worked on by one thread at a time and a call waits for at
// most one step of the module it touches (a run whose lock a call holds is left to that call).
// A step is about a millisecond of work. A run's results do not depend on how its time is split
// into steps, and the updater never goes past Crate::Now(), so runs on the virtual clock give the
// same histograms, statistics and files with it as without it.
#include "Acquisition.h"
#include "Parallel.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace quilo::acq {
namespace {

constexpr double kStepBudgetS = 0.001; // wall time of one module's step
constexpr auto kMcaRest = std::chrono::milliseconds(20); // between rounds once caught up
constexpr auto kListModeRest = std::chrono::milliseconds(1); // the same while a list-mode run goes on

class RunUpdater
{
public:
    ~RunUpdater()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        if (thread_)
            thread_->join();
    }

    void Wake()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
            if (!thread_) {
                try {
                    thread_ = std::make_unique<std::thread>([this] { Loop(); });
                } catch (...) { // no thread, or no memory for one: calls that touch the runs bring them
                                // up to date, and the next start tries again
                }
            }
        }
        wake_.notify_all();
    }

    // Before fork(): the round in progress ends and no other begins until Resume (in the parent).
    void Pause()
    {
        std::unique_lock<std::mutex> lock(mutex_);
        ++pauses_;
        wake_.wait(lock, [this] { return !inRound_; });
    }
    void Resume()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            --pauses_;
        }
        wake_.notify_all();
    }
    // In the child of fork(): the updater's threads are the parent's, and so may be the state of
    // its lock and condition variable. A fresh updater, whose thread the child's first run starts.
    void ResetInChild()
    {
        new (&mutex_) std::mutex;
        new (&wake_) std::condition_variable;
        (void)thread_.release(); // the parent's thread: nothing to join here
        woken_ = inRound_ = false;
        pauses_ = 0;
    }

    std::atomic<bool> enabled_ {true};

private:
    void Loop()
    {
        ThreadPool pool(std::max(1, int(std::thread::hardware_concurrency())) - 1);
        std::vector<std::shared_ptr<ModuleRun>> runs;
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [this] { return stop_ || pauses_ == 0; });
                if (stop_)
                    return;
                woken_ = false;
                inRound_ = true;
            }
            bool listMode = false;
            std::atomic<bool> behind {false};
            try {
                Round(pool, runs, &listMode, &behind);
            } catch (...) { // no memory for the round: the calls that touch the modules bring them up
                            // to date
            }
            const bool running = !runs.empty();
            runs.clear(); // the last share of a run whose module is gone ends it here
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                inRound_ = false;
            }
            wake_.notify_all(); // a fork waiting for the round's end
            if (behind || Stopping())
                continue;
            std::unique_lock<std::mutex> lock(mutex_);
            if (running) // follow the clock
                wake_.wait_for(lock, listMode ? kListModeRest : kMcaRest, [this] { return stop_ || woken_; });
            else // nothing runs: sleep until a run starts
                wake_.wait(lock, [this] { return stop_ || woken_; });
        }
    }

    // Lists the running modules' runs under the crate lock and steps them.
    void Round(ThreadPool& pool, std::vector<std::shared_ptr<ModuleRun>>& runs, bool* listMode,
               std::atomic<bool>* behind)
    {
        if (enabled_.load()) {
            while (Crate::Get().CallsWaiting() && !Stopping())
                std::this_thread::sleep_for(std::chrono::microseconds(50));
            const auto lock = Crate::Get().Lock();
            Crate& crate = Crate::Get();
            for (int m = 0; m < crate.NumModules(); ++m) {
                Module* mod = crate.Find(m);
                std::shared_ptr<ModuleRun> run = mod ? mod->ShareExt<ModuleRun>() : nullptr;
                if (!run || !run->Running())
                    continue;
                *listMode = *listMode || run->Kind() == RunKind::ListMode;
                runs.push_back(std::move(run));
            }
        }
        if (!runs.empty())
            pool.ForEach(int(runs.size()), [&](int i) {
                ModuleRun& run = *runs[size_t(i)];
                std::unique_lock<std::mutex> lock(run.Mutex(), std::try_to_lock);
                if (!lock.owns_lock()) // a call has it and brings it up to date
                    return;
                try {
                    if (run.StepInBackground(Crate::Get().Now(), kStepBudgetS))
                        *behind = true;
                } catch (...) { // no memory for the step: the next call that touches the module meets
                                // the same and reports it
                }
            });
    }

    bool Stopping()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stop_;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, woken_ = false;
    bool inRound_ = false; // a round is listing or stepping runs
    int pauses_ = 0; // forks waiting for the round's end or in progress
    std::unique_ptr<std::thread> thread_;
};

RunUpdater& Updater()
{
    // Made after the crate (runs start through it), so destroyed before it at unload.
    static RunUpdater updater;
    return updater;
}

// fork() while the library is in use: the child must find no lock held by a thread it does not
// have. Before the fork the run updater ends its round and waits (no run's lock is held by it
// then), and the forking thread takes the crate lock (no call is in progress then, so no run's
// lock is held by one either); after it the parent goes on, and the child frees the crate lock
// and has a fresh updater.
void BeforeFork()
{
    Crate& crate = Crate::Get(); // before the updater is made (see Updater)
    Updater().Pause();
    crate.Mutex().lock();
}

void AfterForkInParent()
{
    Crate::Get().Mutex().unlock();
    Updater().Resume();
}

void AfterForkInChild()
{
    Crate::Get().ResetLockInChild();
    Updater().ResetInChild();
}

[[maybe_unused]] const bool kForkHandlers = ::pthread_atfork(BeforeFork, AfterForkInParent, AfterForkInChild) == 0;

} // namespace

void KeepRunsUpToDate() { Updater().Wake(); }

void SetRunUpdater(bool on)
{
    Updater().enabled_ = on;
    if (on)
        Updater().Wake();
}

double RunsBehind()
{
    Crate& crate = Crate::Get();
    double behind = 0;
    for (int m = 0; m < crate.NumModules(); ++m)
        if (ModuleRun* run = crate.Find(m)->FindExt<ModuleRun>()) {
            const std::lock_guard<std::mutex> lock(run->Mutex());
            behind = std::max(behind, run->Lag());
        }
    return behind;
}

} // namespace quilo::acq
