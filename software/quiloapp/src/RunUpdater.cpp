// The run updater: a thread of the library that brings the MCA runs of all running modules
// towards the clock in small steps while the program polls only some of them (see Acquisition.h).
// List-mode runs are left to the program's polls, which read every module's FIFO.
//
// Each step advances one module by at most kStepS of run time under the crate lock, the lock
// every export takes, so a call waits at most one step; and when a call is waiting for the lock
// the updater lets it go first. A run's results do not depend on how its time is split into
// steps, and the updater never goes past Crate::Now(), so runs on the virtual clock give the same
// histograms, statistics and files with it as without it.
#include "Acquisition.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace quilo::acq {
namespace {

constexpr double kStepS = 0.05; // run time a module advances per step (about 0.5 ms of work)
constexpr auto kRestInterval = std::chrono::milliseconds(20); // between rounds once caught up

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

private:
    void Loop()
    {
        for (;;) {
            {
                const std::lock_guard<std::mutex> lock(mutex_);
                if (stop_)
                    return;
                woken_ = false;
            }
            bool running = false, behind = false;
            for (int m = 0; enabled_.load(); ++m) {
                while (Crate::Get().CallsWaiting() && !Stopping())
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                const auto lock = Crate::Get().Lock();
                Crate& crate = Crate::Get();
                if (Stopping() || m >= crate.NumModules())
                    break;
                Module* mod = crate.Find(m);
                ModuleRun* run = mod ? mod->FindExt<ModuleRun>() : nullptr;
                if (!run || !run->Running() || run->Kind() != RunKind::Mca)
                    continue;
                try {
                    run->Update(*mod, kStepS);
                    behind = behind || run->Lag() > kStepS;
                } catch (...) { // no memory for the step: the next call that touches the module meets
                                // the same and reports it; until then the updater rests
                }
                running = running || run->Running();
            }
            if (behind)
                continue;
            std::unique_lock<std::mutex> lock(mutex_);
            if (running) // follow the clock
                wake_.wait_for(lock, kRestInterval, [this] { return stop_ || woken_; });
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

public:
    std::atomic<bool> enabled_ {true};

private:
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
        if (const ModuleRun* run = crate.Find(m)->FindExt<ModuleRun>())
            behind = std::max(behind, run->Lag());
    return behind;
}

} // namespace quilo::acq
