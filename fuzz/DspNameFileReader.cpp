// Fuzz target: the instrument library's reader of DSP variable and list files, and of crate files.
#include "Crate.h"
#include "Firmware.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    quilo::fw::NameFile names;
    std::string why;
    if (quilo::fw::ParseNameFile(text, &names, &why)) {
        for (size_t i = 1; i < names.entries.size(); ++i)
            if (names.entries[i].address <= names.entries[i - 1].address)
                __builtin_trap();
    }
    std::vector<quilo::SlotModule> crate;
    quilo::ParseCrateFile(text, &crate, &why);
    return 0;
}
