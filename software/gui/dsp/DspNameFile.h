// The DSP variable and list files as the DSP views read them, and the naming of grid rows from them.
//
// One line per variable, in ascending address order: characters 6 to 10 (counted from 1) hold the
// variable's first word address in hexadecimal (reading stops at the first character that is not
// a hexadecimal digit; a field without digits reads as 0), characters 13 to the end of the line its
// name (empty for a line of 12 characters or fewer); the other characters are not read. An empty
// line, like the end of the file, ends the list. A line may end in CR LF.
//
// A variable occupies the words from its address to one word before the next line's address; the
// last one of an area runs to the area's end. Its first row shows the name, with "[00]" after it
// when it covers two words or more; its further rows show "[01]", "[02]" ... "[99]", "[100]" only.
// Rows outside the grid are never named, whatever the addresses of the lines.
#pragma once
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace dspnames {

// The lines of a file (Latin-1), or no value when it cannot be opened.
std::optional<std::vector<QString>> ReadLines(const QString& path);
std::vector<QString> SplitLines(const QByteArray& bytes);
// True when the path names an existing regular file.
bool FileExists(const QString& path);

uint32_t LineAddress(const QString& line);
QString LineName(const QString& line);
// "[" k "]" with at least two digits.
QString ElementLabel(int k);

// True when line i is past the end of the list (end of the file or an empty line).
bool EndOfList(const std::vector<QString>& lines, size_t i);

// The names of one area: rows 1 .. N in elements 0 .. N - 1 (empty where no name falls).
struct AreaNames
{
    std::vector<QString> rows;
    // The line that ended the area (its address reached stopAt), which opens the next area; no
    // value when the area used up the list.
    std::optional<size_t> next;
};

// Names an area of `rows` rows whose row 1 is the word at `base`, from line `first` on (which must
// not be past the end of the list). The area ends at the first following line whose address is
// stopAt or more (no stopAt: it runs to the end of the list); its last variable runs to the word
// before lastEnd.
AreaNames NameArea(const std::vector<QString>& lines, size_t first, uint32_t base, int rows,
                   std::optional<uint32_t> stopAt, uint32_t lastEnd);

// The DSP parameter view's areas, one after the other from the first line: each area's base is the
// address of the line that opens it, the module and channel areas end at the first line at base +
// rows or beyond, the result area runs to the end of the list. Names of the areas named; fewer
// than rows.size() when the list ran out before the next area (which is then the first missing).
std::vector<std::vector<QString>> NameParameterAreas(const std::vector<QString>& lines, const std::vector<int>& rows);

// A memory block's names: block 0 from the first line (its address is row 1) up to the first line
// at 0x50000 or more, its last variable running to 0x4FFFF; block 1 from the first line at exactly
// 0x50000 to the end of the list, its last variable running to 0x5FFFF. No value when the list
// holds no such part (block 0: an empty list; block 1: no line at 0x50000).
std::optional<std::vector<QString>> NameMemoryBlock(const std::vector<QString>& lines, int block, int rows);

} // namespace dspnames
