// The DSP views' program-wide images of DSP data memory and the shared rules of their texts.
//
// DSPMemImage0 holds the DSP words 0x40000 .. 0x4FFFF (element i = word 0x40000 + i) and serves the
// DSP parameter view (elements 0xA000 .. 0xA4FF) and the memory-block-0 view (0x9180 .. 0xFFFF),
// so each shows what the other read last. DSPMemImage1 holds the words 0x50000 .. 0x5FFFF of the
// memory-block-1 view. Both live for the whole run; the views' hexadecimal flags stay in the
// program-wide state (ShowDSPValHexMode, DSPMemBlock0HexMode, DSPMemBlock1HexMode).
#pragma once
#include "shell/Quilo16_Globals.h"

#include <QString>

#include <cstdint>
#include <optional>

inline constexpr int DSPMemImageWords = 65536;

struct DspMemoryImages
{
    CheckedArray<int32_t, DSPMemImageWords> DSPMemImage0 {"DSPMemImage0"};
    CheckedArray<int32_t, DSPMemImageWords> DSPMemImage1 {"DSPMemImage1"};

    // Every word 0 (the state at program start; for tests).
    void Reset();
};

DspMemoryImages& DspImages();

// A word as the views show it: its unsigned value (a negative word + 4294967296) as eight
// upper-case hexadecimal digits, or as plain decimal digits.
QString DspWordText(int32_t word, bool hex);

// An edited text as a word: hexadecimal through HexStringToUnsigned (an empty or unreadable text
// gives 0); decimal only for a decimal number from 0 to 4294967295, else no value. A value above
// 2147483647 is stored less 4294967296, rounded to the nearest whole number, halves to even.
std::optional<int32_t> DspTextWord(const QString& text, bool hex);
