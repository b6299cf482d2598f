// The writer of a list-mode data file during a run. A save hands the records of a module's FIFO
// to it and returns: the records are copied into the writer's buffer, and a thread of the writer
// appends them to the file in the order they were handed over, so that the caller (the program's
// window) never waits for the disk while a run goes on. While the run goes on the buffer holds
// kInFlightBytes at most; records that do not fit beside those still to be written are not taken
// (the module's FIFO keeps them and fills up, as with a host slower than its modules). Once the
// module's run has ended, the buffer takes another FIFO's worth (kBufferBytes in all), so that
// the records of the run's end go the same way and the files of the modules are flushed side by
// side. While it writes, the thread has the
// kernel write the data on to the disk a window at a time, waiting for the window before the last,
// so that little unwritten data gathers in the page cache (with gigabytes of it the kernel makes
// every write to the disk wait) and the flush at the run's end has little left to do.
//
// A write that fails stops the writer: the part of its records already written is cut off again,
// so that the file ends with a whole record, the records handed over after them are dropped, and
// Failure() says why from then on. A writer made in another process (the parent of a child of
// fork()) is Inherited(): its thread is not in this process, and nothing of it but the file
// descriptor is touched there.
#pragma once

#include "ZeroPages.h"

#include <sys/types.h>
#include <sys/uio.h>

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>

namespace quilo::lm {

class FileWriter
{
public:
    // Three full FIFOs while the run goes on: about 30 ms of a module's records at its highest
    // rate, 36 MB for a crate; a fourth once the run has ended.
    static constexpr size_t kInFlightBytes = size_t(3) << 19;
    static constexpr size_t kBufferBytes = size_t(2) << 20;

    // Takes over fd, a regular file `path` open for appending (its identity from fstat).
    FileWriter(int fd, std::string path, dev_t device, ino_t inode);
    ~FileWriter(); // Close(true)
    FileWriter(const FileWriter&) = delete;
    FileWriter& operator=(const FileWriter&) = delete;

    const std::string& Path() const { return path_; }
    dev_t Device() const { return device_; }
    ino_t Inode() const { return inode_; }
    bool Inherited() const;

    // Takes the words (whole records) to be written; false when they do not fit beside the bytes
    // in flight (kInFlightBytes, or kBufferBytes once the run has `ended`) or the writer has failed
    // (nothing taken). Never waits for the disk, unless asked to wait for room.
    bool Append(std::span<const uint32_t> words, bool ended = false, bool waitForRoom = false);
    // The message of the write error that stopped the writer; empty while there is none.
    std::string Failure() const;
    // Bytes taken and not yet written.
    uint64_t InFlight() const;
    // Has everything taken so far flushed to the disk once it is written (the run ends: the files
    // of the modules are flushed side by side).
    void FlushSoon();
    // Waits until everything taken is written and a flush asked for is done; false with the
    // failure's message.
    bool Drain(std::string* why);
    // Waits until everything taken is written (or dropped after a failure).
    void WaitWritten();
    // After Drain: writes the words on the calling thread; on failure the part written is cut off
    // again and *why says why.
    bool WriteNow(std::span<const uint32_t> words, std::string* why);
    // Flushes the file's data to the disk (nothing to do when nothing was written since the last
    // flush).
    bool Flush(std::string* why);
    // Writes out what is in flight (flushed when `flush`) and closes the file; an inherited writer
    // only closes its descriptor.
    void Close(bool flush);

    // The writers write at most this many bytes a second (each), to stand for a slow disk in tests;
    // 0: nothing until it changes; < 0 (the default): as fast as the disk takes them.
    static void SetRateForTesting(double bytesPerSecond);
    static bool Throttled();

private:
    struct Shared; // what the caller and the writer's thread share, under its mutex
    void Loop();
    // Writes bytes [from, to) of the stream taken; false with *why (the part written cut off).
    bool WriteRange(uint64_t from, uint64_t to, std::string* why);
    // Writes the parts in full, or cuts off what was written of them and fails with *why.
    bool WriteAll(iovec* part, int count, std::string* why);
    // Has the kernel write the file's data on to the disk a window at a time.
    void StartWriteback();

    int fd_;
    const std::string path_;
    const dev_t device_;
    const ino_t inode_;
    const pid_t owner_; // the process whose thread writes
    ZeroPages<unsigned char> ring_; // kBufferBytes: byte k of the stream taken at k % kBufferBytes
    std::unique_ptr<Shared> shared_;
    std::unique_ptr<std::thread> thread_;
    // Of the writer's thread, and of the calling thread once drained.
    uint64_t fileEnd_ = 0; // offset behind the writer's last write
    uint64_t writebackStarted_ = 0, writebackWaited_ = 0; // offsets
    bool dirty_ = true; // written to since the last flush (or since the file was opened)
};

} // namespace quilo::lm
