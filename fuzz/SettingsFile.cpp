// Fuzzes the settings file reader: any bytes are read without a crash, and whatever state they
// leave is written so that reading and writing it again gives the same bytes.
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Settings.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {
std::string TempPath(const char* tag)
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp && *tmp ? tmp : "/tmp") + "/quilo_fuzz_settings_" + std::to_string(::getpid()) + "_" + tag;
}

std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string input = TempPath("in");
    static const std::string first = TempPath("first");
    static const std::string second = TempPath("second");
    {
        std::ofstream out(input, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    G().Reset();
    if (!LoadDeskSettingsFromFile(input))
        std::abort();
    if (!SaveDeskSettingsToFile(first))
        std::abort();
    G().Reset();
    if (!LoadDeskSettingsFromFile(first) || !SaveDeskSettingsToFile(second))
        std::abort();
    if (Slurp(first) != Slurp(second)) {
        std::fprintf(stderr, "settings round trip differs\n");
        std::abort();
    }
    return 0;
}
