// First actions in a fresh process. The operator meets an action for the first time in a program
// whose memory has not been touched yet: every buffer the action allocates is new to the process,
// so each of its pages costs a fault when it is first written. A benchmark that repeats the action
// in one process measures the warm case only. These benchmarks start the benchmark program anew
// for every iteration:
//
//   the parent                            the child (the same program, --fresh-child=<name>:<arg>)
//   starts the child                      prepares what the action needs (not timed)
//                                   <-    "ready"
//   starts the clock, "go"          ->    runs the action once
//                                   <-    "done"
//   stops the clock, waits for its end    checks the outcome: exit status 0 when the action worked
//
// Times are wall times (UseRealTime), each iteration one process; repetitions give min and max.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

extern char** environ;

namespace fresh {

// The child's side of one action: Timed runs the action between "go" and "done" (call it once).
class Child
{
public:
    Child(int in, int out, std::string arg) : in_(in), out_(out), arg_(std::move(arg)) { }
    const std::string& Arg() const { return arg_; }

    // Runs `action` as the timed part; false when the parent did not say go.
    bool Timed(const std::function<void()>& action)
    {
        char c = 'R';
        if (::write(out_, &c, 1) != 1 || ::read(in_, &c, 1) != 1 || c != 'G')
            return false;
        action();
        c = 'D';
        return ::write(out_, &c, 1) == 1;
    }

private:
    int in_, out_;
    std::string arg_;
};

// What a child runs: prepare, child.Timed(action), check; returns the exit status (0 = worked).
using ChildMain = std::function<int(Child&)>;

inline std::map<std::string, ChildMain>& Registry()
{
    static std::map<std::string, ChildMain> r;
    return r;
}

constexpr const char* kChildFlag = "--fresh-child=";
constexpr const char* kFdFlag = "--fresh-fds=";

// True when the command line makes this process a child.
inline bool IsChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], kChildFlag, std::strlen(kChildFlag)) == 0)
            return true;
    return false;
}

// Runs the child that the command line names and returns its exit status.
inline int RunChild(int argc, char** argv)
{
    std::string spec;
    int in = -1, out = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kChildFlag, std::strlen(kChildFlag)) == 0)
            spec = argv[i] + std::strlen(kChildFlag);
        else if (std::strncmp(argv[i], kFdFlag, std::strlen(kFdFlag)) == 0)
            std::sscanf(argv[i] + std::strlen(kFdFlag), "%d,%d", &in, &out);
    }
    const size_t colon = spec.find(':');
    const std::string name = spec.substr(0, colon);
    const auto found = Registry().find(name);
    if (found == Registry().end() || in < 0 || out < 0) {
        std::fprintf(stderr, "no first action \"%s\"\n", name.c_str());
        return 2;
    }
    Child child(in, out, colon == std::string::npos ? std::string() : spec.substr(colon + 1));
    return found->second(child);
}

namespace detail {

inline std::string SelfPath()
{
    std::vector<char> buf(4096);
    const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    return n > 0 ? std::string(buf.data(), size_t(n)) : std::string();
}

// One child process: started ready to run its action, or failed.
class Process
{
public:
    Process(const std::string& name, const std::string& arg)
    {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (::pipe2(fromChild, O_CLOEXEC) != 0) {
            ::close(toChild[0]);
            ::close(toChild[1]);
            return;
        }
        go_ = toChild[1];
        done_ = fromChild[0];
        // The child's ends survive its exec.
        ::fcntl(toChild[0], F_SETFD, 0);
        ::fcntl(fromChild[1], F_SETFD, 0);
        const std::string self = SelfPath();
        std::string a1 = std::string(kChildFlag) + name + ":" + arg;
        std::string a2 = std::string(kFdFlag) + std::to_string(toChild[0]) + "," + std::to_string(fromChild[1]);
        char* args[] = {const_cast<char*>(self.c_str()), a1.data(), a2.data(), nullptr};
        started_ = ::posix_spawn(&pid_, self.c_str(), nullptr, nullptr, args, environ) == 0;
        ::close(toChild[0]);
        ::close(fromChild[1]);
        char c = 0;
        ready_ = started_ && ::read(done_, &c, 1) == 1 && c == 'R';
    }
    ~Process()
    {
        if (go_ >= 0)
            ::close(go_);
        if (done_ >= 0)
            ::close(done_);
        if (started_ && !waited_)
            Wait();
    }
    Process(const Process&) = delete;
    Process& operator=(const Process&) = delete;

    bool Ready() const { return ready_; }
    bool Go()
    {
        const char c = 'G';
        return ::write(go_, &c, 1) == 1;
    }
    bool Done()
    {
        char c = 0;
        return ::read(done_, &c, 1) == 1 && c == 'D';
    }
    // The child's exit status (-1 when it did not end normally).
    int Wait()
    {
        waited_ = true;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0)
            if (errno != EINTR)
                return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    int go_ = -1, done_ = -1;
    bool started_ = false, ready_ = false, waited_ = false;
};

} // namespace detail

// The benchmark body: each iteration the action `name` (with `arg`) in a new child process.
inline void TimeInFreshProcesses(benchmark::State& state, const std::string& name, const std::string& arg)
{
    for (auto _ : state) {
        state.PauseTiming();
        detail::Process child(name, arg);
        if (!child.Ready()) {
            state.ResumeTiming();
            state.SkipWithError("the child did not get ready");
            break;
        }
        state.ResumeTiming();
        const bool done = child.Go() && child.Done();
        state.PauseTiming();
        const int status = child.Wait();
        state.ResumeTiming();
        if (!done || status != 0) {
            state.SkipWithError(("the first action failed (exit status " + std::to_string(status) + ")").c_str());
            break;
        }
    }
}

// Registers a first action: `main` is what the child runs, with the argument that `arg` gives
// when the benchmark runs; the benchmark BM_First<title> runs it in `repetitions` fresh processes
// and reports mean, median, min and max.
inline benchmark::internal::Benchmark* AddFirstAction(const std::string& name, const std::string& title, ChildMain main,
                                                      std::function<std::string()> arg, int repetitions = 6)
{
    Registry()[name] = std::move(main);
    auto* b = benchmark::RegisterBenchmark(("BM_First" + title).c_str(), [name, arg](benchmark::State& state) {
        TimeInFreshProcesses(state, name, arg());
    });
    b->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(repetitions);
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    b->ComputeStatistics("max", [](const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); });
    b->DisplayAggregatesOnly(true);
    return b;
}

// The same with a fixed argument: BM_First<name>, or BM_First<name>/<arg> when there is one.
inline benchmark::internal::Benchmark* AddFirstAction(const std::string& name, ChildMain main,
                                                      const std::string& arg = std::string(), int repetitions = 6)
{
    return AddFirstAction(
        name, arg.empty() ? name : name + "/" + arg, std::move(main), [arg] { return arg; }, repetitions);
}

} // namespace fresh
