// Fuzz target: the instrument library's parameter file (.set) reader.
#include "ParameterFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quilo::SetFile file;
  std::string why;
  if (quilo::ParseSetFile({data, size}, &file, &why)) {
    // A file that is accepted must load into a module without harm and survive a round trip.
    quilo::Module mod(0, 2, quilo::ModuleInfo{15, 1, 14, 250}, false, 0);
    mod.SetBooted(true);
    for (const quilo::SetRecord& r : file.records)
      if (r.holdsParameters) quilo::ApplyRecord(r, mod);
    const std::string bytes = quilo::SerializeSetFile(file);
    quilo::SetFile again;
    if (!quilo::ParseSetFile({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, &again, &why))
      __builtin_trap();
  }
  return 0;
}
