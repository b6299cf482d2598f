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

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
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
        if (thread_ && Owned())
            thread_->join();
        else // a child of fork() has no updater: the parent's thread object stays untouched
            (void)thread_.release();
    }

    void Wake()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            woken_ = true;
            if (thread_ && !Owned()) { // forked: the thread is the parent's
                (void)thread_.release();
            }
            if (!thread_) {
                owner_ = ::getpid();
                thread_ = std::make_unique<std::thread>([this] { Loop(); });
            }
        }
        wake_.notify_all();
    }

    std::atomic<bool> enabled_ {true};

private:
    void Loop()
    {
        ThreadPool pool(std::max(1, int(std::thread::hardware_concurrency())) - 1);
        std::vector<std::shared_ptr<ModuleRun>> runs;
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (stop_)
                    return;
                woken_ = false;
            }
            bool listMode = false;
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
                    listMode = listMode || run->Kind() == RunKind::ListMode;
                    runs.push_back(std::move(run));
                }
            }
            std::atomic<bool> behind {false};
            if (!runs.empty())
                pool.ForEach(int(runs.size()), [&](int i) {
                    ModuleRun& run = *runs[size_t(i)];
                    std::unique_lock<std::mutex> lock(run.Mutex(), std::try_to_lock);
                    if (!lock.owns_lock()) // a call has it and brings it up to date
                        return;
                    try {
                        if (run.StepInBackground(Crate::Get().Now(), kStepBudgetS))
                            behind = true;
                    } catch (...) { // no memory for the step: the next call that touches the module meets
                                    // the same and reports it
                    }
                });
            const bool running = !runs.empty();
            runs.clear(); // the last share of a run whose module is gone ends it here
            if (behind || Stopping())
                continue;
            std::unique_lock<std::mutex> lock(mutex_);
            if (running) // follow the clock
                wake_.wait_for(lock, listMode ? kListModeRest : kMcaRest, [this] { return stop_ || woken_; });
            else // nothing runs: sleep until a run starts
                wake_.wait(lock, [this] { return stop_ || woken_; });
        }
    }

    bool Owned() const { return owner_ == ::getpid(); }

    bool Stopping()
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        return stop_;
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false, woken_ = false;
    std::unique_ptr<std::thread> thread_;
    pid_t owner_ = 0; // the process that started the thread
};

RunUpdater& Updater()
{
    // Made after the crate (runs start through it), so destroyed before it at unload.
    static RunUpdater updater;
    return updater;
}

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
