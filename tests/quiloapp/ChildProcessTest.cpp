// The library in child processes of fork(): a run start that runs out of memory (a child under an
// address-space limit), and children forked after a run and during one (background updates
// active) that start and end runs of their own.
#include "AcquisitionTestSupport.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace acqtest;
using qlib::LogText;

// What a child reports: "" when every check passed, else the first check that failed.
using ChildBody = std::function<std::string()>;

std::string Failed(const char* what, double value, double expected)
{
    return std::string(what) + ": " + std::to_string(value) + ", expected " + std::to_string(expected) + "\n" +
        LogText();
}

// In a child's body: ends it with the failed check when the values differ.
#define CHILD_EXPECT_EQ(value, expected)                                                                               \
    do {                                                                                                               \
        const auto v_ = (value);                                                                                       \
        const auto e_ = (expected);                                                                                    \
        if (!(v_ == e_))                                                                                               \
            return Failed(#value, double(v_), double(e_));                                                             \
    } while (false)

// Runs body in a child of fork() and returns its report, or why it gave none: killed by a signal,
// or still running after timeoutS (a hang; it is killed then). The child leaves by _exit, past the
// parent's exit handlers.
std::string InChild(const ChildBody& body, double timeoutS)
{
    int fds[2];
    if (::pipe(fds) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(fds[0]);
        std::string report;
        try {
            report = body();
        } catch (...) {
            report = "the child's checks threw";
        }
        if (!report.empty() && ::write(fds[1], report.data(), report.size()) < 0)
            ::_exit(2);
        ::_exit(report.empty() ? 0 : 1);
    }
    ::close(fds[1]);
    std::string report;
    bool ended = false; // the child closed the pipe: it has exited or died
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutS);
    while (!ended) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p {fds[0], POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            continue;
        char buf[4096];
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n > 0)
            report.append(buf, size_t(n));
        else
            ended = true;
    }
    ::close(fds[0]);
    if (!ended)
        ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (!ended)
        return "the child still ran after " + std::to_string(timeoutS) + " s: it hangs";
    if (WIFSIGNALED(status))
        return "the child was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
            ::strsignal(WTERMSIG(status)) + ")";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return report.empty() ? "the child failed with status " + std::to_string(status) : report;
    return report;
}

// In a child: a run of the first n modules of 0.05 s of the clock, ended and (list mode) saved as
// the program saves it; every module must have taken events.
std::string RunAndEnd(int16_t n, bool listMode, const std::string& dir)
{
    CHILD_EXPECT_EQ(listMode ? QLIB(Quilo16StartListModeRun)(n, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW)
                             : QLIB(Quilo16StartHistogramRun)(n, QUILO16_RUN_NEW),
                    0);
    QLIB(QuiloSimAdvanceClock)(0.05);
    CHILD_EXPECT_EQ(QLIB(Quilo16EndRun)(n), 0);
    for (int16_t m = 0; m < n; ++m) {
        const std::string file = dir + "/child_mod" + std::to_string(m) + ".bin";
        uint64_t words = 0;
        for (int round = 0; round < 100 && (round == 0 || QLIB(Quilo16CheckRunStatus)(m) != 0); ++round) {
            uint32_t w = 0;
            if (listMode)
                CHILD_EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &w, m, 1), 0);
            words += w;
        }
        CHILD_EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(m), 0);
        std::vector<uint32_t> stats(448, 0);
        CHILD_EXPECT_EQ(QLIB(Quilo16ReadStatisticsFromModule)(stats.data(), m), 0);
        CHILD_EXPECT_EQ(QLIB(Quilo16ComputeProcessedEvents)(stats.data(), m) > 100, true);
        if (listMode)
            CHILD_EXPECT_EQ(words > 1000, true);
    }
    return "";
}

class ChildProcessTest : public AcquisitionTest
{ };

// A run start that runs out of memory starts no module: the modules it would have started stay
// idle, their status, FIFO saves and the end work as after any run, and a start once memory is
// there again succeeds. In a child under an address-space limit that leaves room for the calls but
// not for a new 2 MB block of FIFOs (four FIFOs to a block): module 0 has its FIFO from an earlier
// run and the next modules take the FIFOs left free (the others of its block), so the modules of
// the first start that fails would start well up to the last, which finds no FIFO.
TEST_F(ChildProcessTest, ARunStartOutOfMemoryStartsNoModuleAndALaterStartWorks)
{
    constexpr int16_t kModules = 24; // FIFOs that earlier tests gave back may wait in the block's place
    std::vector<int16_t> slots;
    for (int16_t m = 0; m < kModules; ++m)
        slots.push_back(int16_t(2 + m));
    BootSystem(slots);
    const std::string dir = qlib::TempDir();
    ASSERT_EQ(RunAndEnd(kModules, false, dir), "") << "each module has its histograms and run state";
    ASSERT_EQ(RunAndEnd(1, true, dir), "") << "module 0 has its FIFO";

    const std::string report = InChild(
        [&]() -> std::string {
            rlimit old {};
            CHILD_EXPECT_EQ(::getrlimit(RLIMIT_AS, &old), 0);
            size_t pages = 0;
            std::ifstream("/proc/self/statm") >> pages;
            // 3 MB more: a new block of FIFOs maps 4 MB (to align it), threads under the address
            // sanitizer take some.
            rlimit tight = old;
            tight.rlim_cur = rlim_t(pages * size_t(::sysconf(_SC_PAGESIZE)) + (size_t(3) << 20));
            CHILD_EXPECT_EQ(::setrlimit(RLIMIT_AS, &tight), 0);
            int16_t n = 1;
            int32_t status = 0;
            for (; n <= kModules; ++n) {
                status = QLIB(Quilo16StartListModeRun)(n, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW);
                if (status != 0)
                    break;
                CHILD_EXPECT_EQ(QLIB(Quilo16EndRun)(n), 0);
                for (int16_t m = 0; m < n; ++m)
                    for (int round = 0; round < 10 && QLIB(Quilo16CheckRunStatus)(m) != 0; ++round) { }
            }
            CHILD_EXPECT_EQ(status, QUILO16_E_INTERNAL);
            QLIB(QuiloSimAdvanceClock)(0.05);
            for (int16_t m = int16_t(n - 1); m >= 0; --m) // the module without a FIFO first
                CHILD_EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(m), 0);
            // The save makes the file's writer (its buffer and thread): with the memory back.
            CHILD_EXPECT_EQ(::setrlimit(RLIMIT_AS, &old), 0);
            uint32_t words = 7;
            const std::string file = dir + "/failed.bin";
            CHILD_EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(file.c_str(), &words, int16_t(n - 1), 1), 0);
            CHILD_EXPECT_EQ(words, 0u);
            CHILD_EXPECT_EQ(QLIB(Quilo16EndRun)(n), 0);
            return RunAndEnd(n, true, dir);
        },
        60);
    EXPECT_EQ(report, "");
}

// A child forked after a run, and one forked during a run while the background updates bring it
// up to the clock, start and end an MCA and a list-mode run of their own. The parent's run goes on
// with its background updates after the fork.
TEST_F(ChildProcessTest, AChildForkedAfterOrDuringARunStartsAndEndsRuns)
{
    BootSystem({kSlot14b100});
    const std::string dir = qlib::TempDir();
    for (const bool during : {false, true}) {
        SCOPED_TRACE(during ? "during a run" : "after a run");
        ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(1, QUILO16_RUN_NEW), 0) << LogText();
        QLIB(QuiloSimAdvanceClock)(during ? 2.0 : 0.05); // 2 s: the updates are busy catching up
        if (!during) {
            ASSERT_EQ(QLIB(Quilo16EndRun)(1), 0);
            while (QLIB(Quilo16CheckRunStatus)(0) != 0) { }
        }
        const std::string report = InChild(
            [&]() -> std::string {
                if (during) {
                    CHILD_EXPECT_EQ(QLIB(Quilo16EndRun)(1), 0);
                    while (QLIB(Quilo16CheckRunStatus)(0) != 0) { }
                }
                if (std::string r = RunAndEnd(1, false, dir); !r.empty())
                    return r;
                return RunAndEnd(1, true, dir);
            },
            30);
        EXPECT_EQ(report, "");
        if (!during)
            continue;
        double behind = -1;
        for (int wait = 0; wait < 5000 && behind != 0; ++wait) {
            EXPECT_EQ(QLIB(QuiloSimRunsBehind)(&behind), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(behind, 0) << "the parent's background updates go on after the fork";
        EXPECT_EQ(QLIB(Quilo16CheckRunStatus)(0), 1);
        EXPECT_EQ(QLIB(Quilo16EndRun)(1), 0);
        while (QLIB(Quilo16CheckRunStatus)(0) != 0) { }
        EXPECT_GT(QLIB(Quilo16ComputeProcessedEvents)(Stats(0).data(), 0), 50000);
    }
}

} // namespace
