// Generates the simulated firmware set from the library's memory map: for each of the eight
// hardware variants a folder with the communication FPGA, signal-processing FPGA, DSP code, DSP
// variable and DSP list files, and a default parameter file for 24 modules.
//
//   quilo16_firmware_gen <output folder>
#include "Crate.h"
#include "Firmware.h"
#include "ParameterFile.h"

#include <cstdio>
#include <filesystem>

namespace {

bool Write(const std::filesystem::path& path, const std::string& bytes)
{
    std::string why;
    if (!quilo::fw::WriteFileAtomic(path.string(), bytes, &why)) {
        std::fprintf(stderr, "quilo16_firmware_gen: %s\n", why.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quilo16_firmware_gen <output folder>\n");
        return 2;
    }
    const std::filesystem::path out = argv[1];
    std::error_code ec;
    for (int v = 0; v < quilo::kVariants; ++v) {
        const std::filesystem::path dir = out / quilo::VariantAt(v).name;
        std::filesystem::create_directories(dir, ec);
        for (quilo::fw::Kind kind : quilo::fw::kAllKinds)
            if (!Write(dir / quilo::fw::FileName(kind), quilo::fw::FileText(kind, v)))
                return 1;
    }
    // Default parameters, one record per module, in the words of a 100 MHz module; a module of
    // another variant takes them through physical units when it boots.
    quilo::SetFile set;
    for (int m = 0; m < quilo::kMaxModules; ++m) {
        quilo::Module mod(m, 0, quilo::ModuleInfo {13, 0, 14, 100}, false, 0);
        quilo::LoadDefaultParameters(mod);
        std::string why;
        if (m == 0) // pull-ups, trigger director and chassis master: one module per chassis
            quilo::WriteModPar(mod, quilo::ModPar::MODULE_CSRB, 0x51, &why);
        mod.SetBooted(true);
        set.records.push_back(quilo::RecordOf(mod));
    }
    if (!Write(out / quilo::fw::kDefaultParameterFile, quilo::SerializeSetFile(set)))
        return 1;
    return 0;
}
