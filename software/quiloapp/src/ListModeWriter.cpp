// The writer of a list-mode data file during a run (see ListModeWriter.h).
#include "ListModeWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <vector>

namespace quilo::lm {
namespace {

// A write of the thread: whole hand-overs, up to a FIFO's worth (at least one).
constexpr uint64_t kBatchBytes = uint64_t(512) << 10;
// The kernel is told to write each window of the file on to the disk once the window is written,
// and the thread waits for the window before it: about 2 MB of a file's data sit in the page
// cache unwritten at most.
constexpr uint64_t kWritebackWindow = uint64_t(1) << 20;

std::atomic<double> g_rate {-1.0};

// The writers' buffers, kept for the next run's writers once given back: a buffer new to the
// process costs page faults at its first writes, on the thread of the save that makes the writer.
// Used only by the library's calls (under the crate lock).
struct Rings
{
    std::mutex mutex;
    std::vector<ZeroPages<unsigned char>> free;
};

Rings& RingPool()
{
    static Rings* rings = new Rings; // never destroyed: writers closed at exit give theirs back
    return *rings;
}

ZeroPages<unsigned char> TakeRing()
{
    Rings& rings = RingPool();
    {
        const std::lock_guard<std::mutex> lock(rings.mutex);
        if (!rings.free.empty()) {
            ZeroPages<unsigned char> ring = std::move(rings.free.back());
            rings.free.pop_back();
            return ring;
        }
    }
    return ZeroPages<unsigned char>::InHugePages(FileWriter::kBufferBytes);
}

void GiveRing(ZeroPages<unsigned char>&& ring)
{
    if (ring.size() == 0)
        return;
    Rings& rings = RingPool();
    const std::lock_guard<std::mutex> lock(rings.mutex);
    rings.free.push_back(std::move(ring));
}

std::string CannotWrite(const std::string& path, const std::string& reason)
{
    return "cannot write \"" + path + "\": " + reason;
}

} // namespace

struct FileWriter::Shared
{
    std::mutex mutex;
    std::condition_variable work, done;
    uint64_t taken = 0, written = 0; // bytes of the stream handed over, and written of them
    std::deque<uint64_t> ends; // where the hand-overs not yet written end in the stream
    bool flushWanted = false, flushing = false;
    bool stop = false;
    std::atomic<bool> closing {false}; // the thread no longer keeps to the test's rate
    std::string failure;
};

FileWriter::FileWriter(int fd, std::string path, dev_t device, ino_t inode)
    : fd_(fd), path_(std::move(path)), device_(device), inode_(inode), owner_(::getpid())
{
    try {
        struct stat sb
        { };
        if (::fstat(fd_, &sb) == 0)
            fileEnd_ = uint64_t(sb.st_size);
        writebackStarted_ = writebackWaited_ = fileEnd_;
        ring_ = TakeRing();
        shared_ = std::make_unique<Shared>();
        thread_ = std::make_unique<std::thread>([this] { Loop(); });
    } catch (...) {
        ::close(fd_);
        GiveRing(std::move(ring_));
        throw;
    }
}

FileWriter::~FileWriter()
{
    Close(true);
    if (!Inherited())
        GiveRing(std::move(ring_));
}

bool FileWriter::Inherited() const { return ::getpid() != owner_; }

void FileWriter::SetRateForTesting(double bytesPerSecond) { g_rate = bytesPerSecond; }

bool FileWriter::Throttled() { return g_rate >= 0; }

bool FileWriter::Append(std::span<const uint32_t> words, bool ended, bool waitForRoom)
{
    if (words.empty())
        return true;
    Shared& s = *shared_;
    const uint64_t n = words.size_bytes();
    uint64_t at = 0;
    {
        std::unique_lock<std::mutex> lock(s.mutex);
        const auto room = [&] { return s.taken - s.written + n <= (ended ? kBufferBytes : kInFlightBytes); };
        if (waitForRoom)
            s.done.wait(lock, [&] { return !s.failure.empty() || room(); });
        if (!s.failure.empty() || !room())
            return false;
        at = s.taken;
    }
    // Free room of the buffer: the thread reads only what was handed over before.
    const auto* bytes = reinterpret_cast<const unsigned char*>(words.data());
    const size_t start = size_t(at % kBufferBytes);
    const size_t first = std::min<size_t>(size_t(n), kBufferBytes - start);
    std::memcpy(ring_.data() + start, bytes, first);
    std::memcpy(ring_.data(), bytes + first, size_t(n) - first);
    {
        const std::lock_guard<std::mutex> lock(s.mutex);
        s.taken = at + n;
        s.ends.push_back(s.taken);
    }
    s.work.notify_one();
    return true;
}

std::string FileWriter::Failure() const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->failure;
}

uint64_t FileWriter::InFlight() const
{
    const std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->taken - shared_->written;
}

void FileWriter::FlushSoon()
{
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->flushWanted = true;
    }
    shared_->work.notify_one();
}

bool FileWriter::Drain(std::string* why)
{
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.done.wait(lock, [&] { return s.taken == s.written && !s.flushWanted && !s.flushing; });
    if (s.failure.empty())
        return true;
    *why = s.failure;
    return false;
}

void FileWriter::WaitWritten()
{
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    s.done.wait(lock, [&] { return s.taken == s.written; });
}

void FileWriter::Loop()
{
    Shared& s = *shared_;
    std::unique_lock<std::mutex> lock(s.mutex);
    for (;;) {
        s.work.wait(lock, [&] { return s.stop || s.taken > s.written || s.flushWanted; });
        if (s.taken > s.written) {
            const uint64_t from = s.written;
            uint64_t to = s.ends.front();
            s.ends.pop_front();
            while (!s.ends.empty() && s.ends.front() - from <= kBatchBytes) {
                to = s.ends.front();
                s.ends.pop_front();
            }
            lock.unlock();
            for (double rate = g_rate.load(); rate >= 0 && !s.closing; rate = g_rate.load()) {
                if (rate > 0) {
                    std::this_thread::sleep_for(std::chrono::duration<double>(double(to - from) / rate));
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            std::string why;
            const bool ok = WriteRange(from, to, &why);
            lock.lock();
            if (ok) {
                s.written = to;
            } else { // the hand-overs after the failed one are dropped
                s.failure = why + " (the last " + std::to_string((s.taken - from) / 4) + " words saved are lost)";
                s.written = s.taken;
                s.ends.clear();
            }
            s.done.notify_all();
        } else if (s.flushWanted) { // a flush asked for meanwhile comes after this one
            s.flushWanted = false;
            s.flushing = true;
            lock.unlock();
            std::string why;
            const bool ok = Flush(&why);
            lock.lock();
            s.flushing = false;
            if (!ok && s.failure.empty())
                s.failure = why;
            s.done.notify_all();
        } else if (s.stop) {
            return;
        }
    }
}

bool FileWriter::WriteRange(uint64_t from, uint64_t to, std::string* why)
{
    const size_t n = size_t(to - from);
    const size_t start = size_t(from % kBufferBytes);
    const size_t first = std::min(n, kBufferBytes - start);
    iovec parts[2] = {{ring_.data() + start, first}, {ring_.data(), n - first}};
    if (!WriteAll(parts, n > first ? 2 : 1, why))
        return false;
    StartWriteback();
    return true;
}

bool FileWriter::WriteAll(iovec* part, int count, std::string* why)
{
    size_t done = 0;
    for (;;) {
        while (count > 0 && part->iov_len == 0) {
            ++part;
            --count;
        }
        if (count == 0)
            break;
        const ssize_t k = ::writev(fd_, part, count);
        if (k < 0 && errno == EINTR)
            continue;
        if (k <= 0) {
            const std::string reason = k < 0 ? std::strerror(errno) : "nothing written";
            struct stat sb
            { };
            if (done && ::fstat(fd_, &sb) == 0 && ::ftruncate(fd_, sb.st_size - off_t(done)) != 0) {
                // The partial record stays; readers resynchronise past it.
            }
            *why = CannotWrite(path_, reason);
            return false;
        }
        done += size_t(k);
        for (size_t left = size_t(k); left > 0;) {
            const size_t used = std::min(left, part->iov_len);
            part->iov_base = static_cast<unsigned char*>(part->iov_base) + used;
            part->iov_len -= used;
            left -= used;
            if (part->iov_len == 0) {
                ++part;
                --count;
            }
        }
    }
    fileEnd_ += done;
    dirty_ = dirty_ || done > 0;
    return true;
}

void FileWriter::StartWriteback()
{
    if (fileEnd_ - writebackStarted_ < kWritebackWindow)
        return;
    ::sync_file_range(fd_, off_t(writebackStarted_), off_t(fileEnd_ - writebackStarted_), SYNC_FILE_RANGE_WRITE);
    if (writebackStarted_ > writebackWaited_)
        ::sync_file_range(fd_, off_t(writebackWaited_), off_t(writebackStarted_ - writebackWaited_),
                          SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    writebackWaited_ = writebackStarted_;
    writebackStarted_ = fileEnd_;
}

bool FileWriter::WriteNow(std::span<const uint32_t> words, std::string* why)
{
    iovec all {const_cast<uint32_t*>(words.data()), words.size_bytes()};
    return WriteAll(&all, 1, why);
}

bool FileWriter::Flush(std::string* why)
{
    if (!dirty_)
        return true;
    if (::fdatasync(fd_) != 0) {
        *why = CannotWrite(path_, std::strerror(errno));
        return false;
    }
    dirty_ = false;
    return true;
}

void FileWriter::Close(bool flush)
{
    if (fd_ < 0)
        return;
    if (Inherited()) { // the parent's thread and state: left as they are
        (void)thread_.release();
        (void)shared_.release();
        ::close(fd_);
        fd_ = -1;
        return;
    }
    {
        const std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
        shared_->closing = true;
    }
    shared_->work.notify_one();
    thread_->join();
    thread_.reset();
    std::string ignored;
    if (flush)
        Flush(&ignored);
    ::close(fd_);
    fd_ = -1;
}

} // namespace quilo::lm
