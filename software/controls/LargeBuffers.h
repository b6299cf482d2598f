// Large buffers made on an operator's action (opening a window, reading histograms, traces or
// list-mode events): the action runs through WithMemory, so that an allocation that fails ends it
// with one "Error" box and leaves the window usable, in place of ending the program.
//
//  - A large allocation (64 KB or more) is marked by a LargeAllocation in its scope, which names
//    its size: the box then says how much was asked for ("Not enough memory to read the histograms
//    (2.1 MB)."); a failure elsewhere in the action gives the box without a size.
//  - std::bad_alloc and std::length_error (a size taken from a file that no buffer can hold) are
//    caught; every other exception passes on unchanged.
//  - Tests make the next marked allocation fail (FailNextLargeAllocation), as the system does
//    without the memory.
//
// Everything here belongs to the user-interface thread.
#pragma once
#include <QString>

#include <cstddef>
#include <functional>

namespace qc {

// Below this size an allocation is no large one: it is neither named in the box nor made to fail.
inline constexpr std::size_t LargeAllocationBytes = std::size_t(64) << 10;

class LargeAllocation
{
public:
    // Throws std::bad_alloc when a test asked the next large allocation to fail.
    explicit LargeAllocation(std::size_t bytes);
    ~LargeAllocation();
    LargeAllocation(const LargeAllocation&) = delete;
    LargeAllocation& operator=(const LargeAllocation&) = delete;

private:
    std::size_t before_;
    int exceptions_;
};

// Runs the action. A failed allocation in it ends it: the box "Not enough memory to <what>
// (<n> MB)." (title "Error"; without the size when no marked allocation failed), unless showBox is
// false, and the result false. The caller leaves its window as the action found it or empty.
bool WithMemory(const QString& what, const std::function<void()>& action, bool showBox = true);

// Tests: the next LargeAllocation throws std::bad_alloc (once); false takes the request back.
void FailNextLargeAllocation(bool fail = true);

} // namespace qc
