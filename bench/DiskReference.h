// The disk's sequential write speed, the reference of the recording benchmarks: 512 MB a pass in
// writes of 512 KB into a file under /tmp, then a flush, as the list-mode saves write. Register it
// with UseRealTime: the flush waits for the disk, which the process's CPU time does not show.
#pragma once

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace diskref {

inline void SequentialWrite(benchmark::State& state)
{
    char path[] = "/tmp/quilo_disk_XXXXXX";
    const int probe = ::mkstemp(path);
    if (probe < 0) {
        state.SkipWithError("mkstemp");
        return;
    }
    ::close(probe);
    std::vector<char> block(512 << 10, 'x');
    constexpr int Blocks = 1024;
    for (auto _ : state) {
        const int fd = ::open(path, O_WRONLY | O_TRUNC);
        bool ok = fd >= 0;
        for (int i = 0; ok && i < Blocks; ++i)
            ok = ::write(fd, block.data(), block.size()) == ssize_t(block.size());
        ok = ok && ::fdatasync(fd) == 0;
        if (fd >= 0)
            ::close(fd);
        if (!ok) {
            state.SkipWithError("write");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * Blocks * int64_t(block.size()));
    std::remove(path);
}

} // namespace diskref
