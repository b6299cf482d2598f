// The disk's sequential write speed, the reference of the recording benchmarks: 512 MB a pass in
// writes of 512 KB into a file under /tmp, then a flush, as the list-mode saves write. Register it
// with UseRealTime: the flush waits for the disk, which the process's CPU time does not show.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace diskref {

inline constexpr int Blocks = 1024;
inline constexpr size_t BlockBytes = 512 << 10;

// One pass into the file at path; false when a write or the flush failed.
inline bool WritePass(const char* path)
{
    static const std::vector<char> block(BlockBytes, 'x');
    const int fd = ::open(path, O_WRONLY | O_TRUNC);
    bool ok = fd >= 0;
    for (int i = 0; ok && i < Blocks; ++i)
        ok = ::write(fd, block.data(), block.size()) == ssize_t(block.size());
    ok = ok && ::fdatasync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    return ok;
}

inline void SequentialWrite(benchmark::State& state)
{
    char path[] = "/tmp/quilo_disk_XXXXXX";
    const int probe = ::mkstemp(path);
    if (probe < 0) {
        state.SkipWithError("mkstemp");
        return;
    }
    ::close(probe);
    for (auto _ : state) {
        if (!WritePass(path)) {
            state.SkipWithError("write");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Blocks * int64_t(BlockBytes));
    std::remove(path);
}

// The same speed in MB/s from one pass, for a benchmark that sets its figures beside it (0 when the
// pass failed).
inline double SequentialWriteMBps()
{
    char path[] = "/tmp/quilo_disk_XXXXXX";
    const int probe = ::mkstemp(path);
    if (probe < 0)
        return 0;
    ::close(probe);
    const auto start = std::chrono::steady_clock::now();
    const bool ok = WritePass(path);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::remove(path);
    return ok ? double(Blocks) * double(BlockBytes) / 1e6 / seconds : 0;
}

} // namespace diskref
