#include "SignalFFT.h"

#include <fftw3.h>

#include <map>
#include <mutex>

namespace quilo::signal {

namespace {

struct PlanCache
{
    std::mutex mutex; // the FFTW planner is not thread-safe; executing a plan is
    std::map<size_t, fftw_plan> plans;
    ~PlanCache()
    {
        for (auto& [n, plan] : plans)
            fftw_destroy_plan(plan);
    }
    fftw_plan Get(size_t n)
    {
        std::lock_guard lock(mutex);
        auto it = plans.find(n);
        if (it != plans.end())
            return it->second;
        // Planned in place on a scratch buffer; FFTW_UNALIGNED lets it run on any caller's array.
        fftw_complex* scratch = fftw_alloc_complex(n);
        fftw_plan plan = fftw_plan_dft_1d(int(n), scratch, scratch, FFTW_FORWARD, FFTW_ESTIMATE | FFTW_UNALIGNED);
        fftw_free(scratch);
        plans.emplace(n, plan);
        return plan;
    }
};

PlanCache& Cache()
{
    static PlanCache cache;
    return cache;
}

} // namespace

void ComplexFFT(double* data, size_t n)
{
    if (!data || n == 0)
        return;
    auto* c = reinterpret_cast<fftw_complex*>(data);
    fftw_execute_dft(Cache().Get(n), c, c);
}

} // namespace quilo::signal
