// The instrument library as the tests and benchmarks call it outside the program: the file beside
// the running program (the one the program's binding loads, so the same instance and the same
// simulated crate), its exports looked up by name. A library or function that is missing ends the
// process with its name, as no test can go on without it.
#pragma once

#include <QuiloAppDLL.h>
#include <QuiloSim.h>

#include <string>

namespace qlib {

// Address of an exported function.
void* Sym(const char* name);

template <class F> F Fn(const char* name) { return reinterpret_cast<F>(Sym(name)); }

// The simulated firmware set beside the library.
std::string FirmwareFolder();
// Number of journal entries of a function.
int Calls(const char* function);

} // namespace qlib

// Calls an export of the loaded library by its name: QLIB(Quilo16InitSystem)(1, slots, 0).
#define QLIB(name) (::qlib::Fn<decltype(&::name)>(#name))
