// The trace sample intervals of a module's channel groups: the nine entries of the interval lists
// of the ADC trace view, ModMinXDT x 2^i / 100 microseconds for i = 0 .. 8, and their texts.
//
// The texts follow the module's revision and rate: a revision-F module (15) at 250 MSPS gets the
// 80 ns series "80 ns" .. "20.48 µs", every other module (revisions B, C, D, other rates, a module
// never booted) the 60 ns series "60 ns" .. "15.36 µs". The interval written is always computed
// from the entry's index and ModMinXDT, never from its text.
#pragma once
#include <QStringList>

#include <cstdint>

inline constexpr int SampleIntervalEntries = 9;

// The nine texts of module m's series (the 60 ns series for a module outside 0..23).
QStringList SampleIntervalTexts(int16_t module);

// The interval of entry i with the module's smallest interval minXDT (units of 10 ns), in
// microseconds.
double SampleIntervalOf(int16_t minXDT, int index);

// The entry nearest to the interval on the doubling scale of minXDT: log2(interval x 100 /
// minXDT) rounded half to even, kept within 0 .. 8; an interval or minXDT that is not positive
// gives 0.
int SampleIntervalIndex(double interval, int16_t minXDT);
