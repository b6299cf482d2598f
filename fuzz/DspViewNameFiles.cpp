// Fuzz target: the DSP views' reading of DSP variable and list files (the parameter view's three
// areas and both memory blocks' names). Whatever the lines, every area has exactly its rows. The
// first byte picks the row counts (small ones keep the runs fast; the views' own counts follow the
// same paths, with the same addresses).
#include "dsp/DspNameFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int scale = data[0] % 16; // 0: the views' counts
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const std::vector<QString> lines = dspnames::SplitLines(bytes);
    const std::vector<int> rows = scale == 0 ? std::vector<int> {64, 768, 448} : std::vector<int> {scale, 3 * scale, 2};
    const auto areas = dspnames::NameParameterAreas(lines, rows);
    if (areas.size() > rows.size())
        __builtin_trap();
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].size() != static_cast<size_t>(rows[i]))
            __builtin_trap();
    const int blockRows[2] = {scale == 0 ? 28288 : 7 * scale, scale == 0 ? 65536 : 5 * scale};
    for (int block = 0; block < 2; ++block)
        if (const auto names = dspnames::NameMemoryBlock(lines, block, blockRows[block]))
            if (names->size() != static_cast<size_t>(blockRows[block]))
                __builtin_trap();
    return 0;
}
