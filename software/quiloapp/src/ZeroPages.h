// Arrays in memory that the kernel zeroes on first use. Nothing is written when such an array is
// made or cleared, so a large array of which only a part is ever touched costs page faults only
// for that part (a first write to a fresh page is expensive; a zero-fill of a whole new buffer
// pays it for every page at once).
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace quilo {

// Brings the pages of [p, p + bytes) into memory now, contents unchanged, so that their first
// writes take no page faults. The kernel does this in one call where it can
// (MADV_POPULATE_WRITE, far cheaper than a fault a page); on kernels without it each page is
// written once.
inline void PopulatePages(void* p, size_t bytes)
{
#ifdef MADV_POPULATE_WRITE
    if (::madvise(p, bytes, MADV_POPULATE_WRITE) == 0)
        return;
#endif
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    volatile unsigned char* b = static_cast<unsigned char*>(p);
    for (size_t i = 0; i < bytes; i += page)
        b[i] = b[i];
}

template <class T> class ZeroPages
{
    static_assert(std::is_trivially_copyable_v<T>, "the elements live in raw pages");

public:
    ZeroPages() = default;
    // n elements, every one all-zero bits; throws std::bad_alloc when the pages cannot be had.
    explicit ZeroPages(size_t n) : size_(n), mapped_(n * sizeof(T))
    {
        if (n == 0)
            return;
        void* p = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (p == MAP_FAILED)
            throw std::bad_alloc();
        data_ = static_cast<T*>(p);
    }
    // n elements, all-zero bits, all in memory at once: in transparent huge pages (2 MB, aligned)
    // where the kernel has them, so that an array every page of which is soon written costs one
    // page fault for each 2 MB instead of one for each 4 KB (on a virtual machine each of those is
    // slow, even after the kernel has populated the page). Without huge pages: small pages,
    // populated.
    static ZeroPages InHugePages(size_t n)
    {
        ZeroPages z = MappedForHugePages(n);
        z.Populate();
        return z;
    }
    // The same, not yet in memory: Populate() brings it in later. Mapping memory waits for every
    // thread of the process that is bringing pages in, and they for it; arrays made here first and
    // populated afterwards on several threads are populated side by side.
    static ZeroPages MappedForHugePages(size_t n)
    {
        ZeroPages z;
        if (n == 0)
            return z;
        if (n > (size_t(-1) - 2 * kHuge) / sizeof(T))
            throw std::bad_alloc();
        const size_t bytes = (n * sizeof(T) + kHuge - 1) / kHuge * kHuge;
        void* raw = ::mmap(nullptr, bytes + kHuge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        // Only the aligned part is kept.
        unsigned char* const first = static_cast<unsigned char*>(raw);
        const size_t head = (kHuge - reinterpret_cast<uintptr_t>(first) % kHuge) % kHuge;
        unsigned char* const aligned = first + head;
        if (head > 0)
            ::munmap(first, head);
        ::munmap(aligned + bytes, kHuge - head);
        ::madvise(aligned, bytes, MADV_HUGEPAGE); // a hint; refused where the kernel has none
        z.data_ = reinterpret_cast<T*>(aligned);
        z.size_ = n;
        z.mapped_ = bytes;
        return z;
    }
    ~ZeroPages() { Release(); }
    ZeroPages(ZeroPages&& o) noexcept
        : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)), mapped_(std::exchange(o.mapped_, 0))
    { }
    ZeroPages& operator=(ZeroPages&& o) noexcept
    {
        if (this != &o) {
            Release();
            data_ = std::exchange(o.data_, nullptr);
            size_ = std::exchange(o.size_, 0);
            mapped_ = std::exchange(o.mapped_, 0);
        }
        return *this;
    }
    // A copy is a full copy of the elements.
    ZeroPages(const ZeroPages& o) : ZeroPages(o.size_)
    {
        if (size_)
            std::memcpy(data_, o.data_, Bytes());
    }
    ZeroPages& operator=(const ZeroPages& o)
    {
        if (this != &o)
            *this = ZeroPages(o);
        return *this;
    }

    size_t size() const { return size_; }
    T* data() { return data_; }
    const T* data() const { return data_; }
    T& operator[](size_t i) { return data_[i]; }
    const T& operator[](size_t i) const { return data_[i]; }
    std::span<T> Span() { return {data_, size_}; }
    std::span<const T> Span() const { return {data_, size_}; }

    // Every element all-zero bits again: the pages go back to the kernel, which zeroes them when
    // they are next used.
    void Clear()
    {
        if (data_)
            ::madvise(data_, Bytes(), MADV_DONTNEED);
    }

    // Every element all-zero bits again, written in place: the pages stay in memory, so that an
    // array all of whose pages will be used again soon takes no page faults for them.
    void ZeroInPlace()
    {
        if (data_)
            std::memset(data_, 0, Bytes());
    }

    // Brings every page into memory now, contents unchanged. A write to each 2 MB first gives the
    // huge pages where the kernel has them (a page fault locks only this array's mapping, so that
    // threads populating their own arrays do not wait for one another); PopulatePages does the
    // rest.
    void Populate()
    {
        if (!data_)
            return;
        unsigned char* const bytes = reinterpret_cast<unsigned char*>(data_);
        for (size_t i = 0; i < Bytes(); i += kHuge)
            __atomic_fetch_or(bytes + i, 0, __ATOMIC_RELAXED);
        PopulatePages(data_, Bytes());
    }

private:
    static constexpr size_t kHuge = size_t(2) << 20;
    size_t Bytes() const { return size_ * sizeof(T); }
    void Release()
    {
        if (data_)
            ::munmap(data_, mapped_);
        data_ = nullptr;
        size_ = 0;
        mapped_ = 0;
    }
    T* data_ = nullptr;
    size_t size_ = 0;
    size_t mapped_ = 0; // bytes of the mapping
};

} // namespace quilo
