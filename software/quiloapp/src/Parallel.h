// Work spread over the machine's cores.
#pragma once

#include <functional>

namespace quilo {

// work(i) for every i in [0, n), on as many threads as the machine has cores (fewer when no
// more can be started); returns once all have finished, passing on the first exception.
void ForEachInParallel(int n, const std::function<void(int)>& work);

} // namespace quilo
