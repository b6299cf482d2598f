// Fuzz target: the instrument library's parameter file (.set) reader. Each input is tried twice:
// as it is, and with its CRC made right, so that the checks and the loading behind the CRC see the
// fuzzer's bytes too.
#include "ParameterFile.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> WithCrcFixed(std::span<const uint8_t> file)
{
    std::vector<uint8_t> b(file.begin(), file.end());
    if (b.size() < quilo::kSetCrcAt + 4)
        return b;
    std::memset(b.data() + quilo::kSetCrcAt, 0, 4);
    const uint32_t crc = quilo::Crc32(b);
    std::memcpy(b.data() + quilo::kSetCrcAt, &crc, 4);
    return b;
}

void Check(std::span<const uint8_t> bytesIn)
{
    quilo::SetFile file;
    std::string why;
    if (!quilo::ParseSetFile(bytesIn, &file, &why))
        return;
    // A file that is accepted must load into a module without harm and survive a round trip.
    quilo::Module mod(0, 2, quilo::ModuleInfo {15, 1, 14, 250}, false, 0);
    mod.SetBooted(true);
    for (const quilo::SetRecord& r : file.records)
        if (r.holdsParameters)
            quilo::ApplyRecord(r, mod);
    const std::string bytes = quilo::SerializeSetFile(file);
    quilo::SetFile again;
    if (!quilo::ParseSetFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &again, &why))
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Check({data, size});
    Check(WithCrcFixed({data, size}));
    return 0;
}
