// Whole-program benchmarks: the simulated crate's test controls, bound in the same library
// instance that the program's binding calls.
#pragma once

#include "shell/Quilo16_Declarations.h"

#include <QuiloSim.h>

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>

namespace benchsim {

inline void* Sim(const char* name)
{
    static void* handle = dlopen(qd::LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    void* p = handle ? dlsym(handle, name) : nullptr;
    if (!p) {
        std::fprintf(stderr, "cannot bind %s in %s\n", name, qd::LibraryPath().c_str());
        std::abort();
    }
    return p;
}

} // namespace benchsim

#define SIM(name) (reinterpret_cast<decltype(&::name)>(benchsim::Sim(#name)))
