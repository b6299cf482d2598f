// Fuzz target: the DSP views' reading of DSP variable and list files (the parameter view's three
// areas and both memory blocks' names). Whatever the lines, every area has exactly its rows.
#include "dsp/DspNameFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::vector<QString> lines = dspnames::SplitLines(bytes);
    const std::vector<int> rows{64, 768, 448};
    const auto areas = dspnames::NameParameterAreas(lines, rows);
    if (areas.size() > rows.size())
        __builtin_trap();
    for (size_t i = 0; i < areas.size(); ++i)
        if (areas[i].size() != static_cast<size_t>(rows[i]))
            __builtin_trap();
    const int blockRows[2] = {28288, 65536};
    for (int block = 0; block < 2; ++block)
        if (const auto names = dspnames::NameMemoryBlock(lines, block, blockRows[block]))
            if (names->size() != static_cast<size_t>(blockRows[block]))
                __builtin_trap();
    return 0;
}
