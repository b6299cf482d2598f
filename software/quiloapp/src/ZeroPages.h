// Arrays in memory that the kernel zeroes on first use. Nothing is written when such an array is
// made or cleared, so a large array of which only a part is ever touched costs page faults only
// for that part (a first write to a fresh page is expensive; a zero-fill of a whole new buffer
// pays it for every page at once).
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

namespace quilo {

template <class T>
class ZeroPages {
  static_assert(std::is_trivially_copyable_v<T>, "the elements live in raw pages");

 public:
  ZeroPages() = default;
  // n elements, every one all-zero bits; throws std::bad_alloc when the pages cannot be had.
  explicit ZeroPages(size_t n) : size_(n) {
    if (n == 0) return;
    void* p = ::mmap(nullptr, Bytes(), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    data_ = static_cast<T*>(p);
  }
  ~ZeroPages() { Release(); }
  ZeroPages(ZeroPages&& o) noexcept : data_(std::exchange(o.data_, nullptr)), size_(std::exchange(o.size_, 0)) {}
  ZeroPages& operator=(ZeroPages&& o) noexcept {
    if (this != &o) {
      Release();
      data_ = std::exchange(o.data_, nullptr);
      size_ = std::exchange(o.size_, 0);
    }
    return *this;
  }
  // A copy is a full copy of the elements.
  ZeroPages(const ZeroPages& o) : ZeroPages(o.size_) {
    if (size_) std::memcpy(data_, o.data_, Bytes());
  }
  ZeroPages& operator=(const ZeroPages& o) {
    if (this != &o) *this = ZeroPages(o);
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
  void Clear() {
    if (data_) ::madvise(data_, Bytes(), MADV_DONTNEED);
  }

 private:
  size_t Bytes() const { return size_ * sizeof(T); }
  void Release() {
    if (data_) ::munmap(data_, Bytes());
    data_ = nullptr;
    size_ = 0;
  }
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace quilo
