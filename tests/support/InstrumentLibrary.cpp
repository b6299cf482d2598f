/*
 * Loads libQuiloAppDLL.so from the running executable's folder once, on the first lookup. Exports
 * are then resolved by name, and the process aborts with a message when the library or a function
 * cannot be found.
 */
#include "InstrumentLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace qlib {
namespace {

std::string LibraryFile()
{
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return (self.parent_path() / "libQuiloAppDLL.so").string();
}

void* Handle()
{
    // A function-local static, initialised once even when several threads make their first call
    // together.
    static void* handle = [] {
        const std::string file = LibraryFile();
        void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            std::fprintf(stderr, "cannot load the instrument library %s: %s\n", file.c_str(), dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

} // namespace

void* Sym(const char* name)
{
    void* p = dlsym(Handle(), name);
    if (!p) {
        std::fprintf(stderr, "the instrument library has no function %s\n", name);
        std::abort();
    }
    return p;
}

std::string FirmwareFolder()
{
    char buf[4096];
    const int32_t n = QLIB(QuiloSimFirmwareFolder)(buf, sizeof buf);
    // A count of zero or less gives an empty string; exactly n bytes are taken, so no terminator
    // is needed.
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

int Calls(const char* function) { return QLIB(QuiloSimJournalCountOf)(function); }

} // namespace qlib
