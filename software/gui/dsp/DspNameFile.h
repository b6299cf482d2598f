// The DSP variable and list files as the DSP views read them, and the naming of grid rows from them.
//
// One line per variable, in ascending address order: characters 6 to 10 (counted from 1) hold the
// variable's first word address in hexadecimal (reading stops at the first character that is not
// a hexadecimal digit; a field without digits reads as 0), characters 13 to the end of the line its
// name (empty for a line of 12 characters or fewer); the other characters are not read. An empty
// line, like the end of the file, ends the list. A line may end in CR LF.
//
// A variable occupies the words from its address to one word before the next variable's address;
// the last one runs to the end of what is named. Its first row shows the name, with "[00]" after it
// when it covers two words or more; its further rows show "[01]", "[02]" ... "[99]", "[100]" only.
// Every row is named from the address it shows, never from the order of the lines; rows outside
// the grid are never named.
#pragma once
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace dspnames {

// A name for every word of DSP data memory: a larger file is no name file and is not read.
inline constexpr qint64 MaxNameFileBytes = 4 << 20;

// The lines of a file (Latin-1), or no value when it cannot be opened, is no regular file or is
// larger than MaxNameFileBytes.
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

// A variable of a name file: the address of its first word and its name.
struct Variable
{
    uint32_t address = 0;
    QString name;
};

// The variables of lines `first` .. the end of the list, in address order (lines of one address in
// the order of the file, so the later one names the word).
std::vector<Variable> ListVariables(const std::vector<QString>& lines, size_t first = 0);

// The names of `rows` rows whose row 1 is the word at `base` (element r - 1 for row r, empty where
// no variable lies): each variable covers the words from its address up to the next variable's
// address, the last one up to the word before `end`. A row is named by the address it shows, so a
// variable whose line is missing, out of order or beyond the rows moves no other name.
std::vector<QString> NameRows(const std::vector<Variable>& variables, uint32_t base, int rows, uint32_t end);

// The same names asked one row at a time, for a grid that shows a few of its rows at once: a row's
// name is found among the variables by its address, without naming the other rows.
class RowNames
{
public:
    // `variables` in address order, as ListVariables gives them.
    RowNames(std::vector<Variable> variables, uint32_t base, uint32_t end);
    // The name of row `row` (from 1; empty where no variable lies).
    QString Row(int row) const;
    // Rows 1 .. rows.
    std::vector<QString> Rows(int rows) const;

private:
    std::vector<Variable> variables_;
    uint32_t base_;
    uint32_t end_;
};

// The DSP parameter view's areas, laid one after the other from `base` (module 0x4A000, channel
// 0x4A040, result 0x4A340 for the view's 64, 768 and 448 rows), named from the whole list; the
// last variable runs to the end of the last area. Names of the areas named: the naming stops
// before the first area in which no variable begins (fewer than rows.size() areas then).
std::vector<std::vector<QString>> NameParameterAreas(const std::vector<QString>& lines, const std::vector<int>& rows,
                                                     uint32_t base = 0x4A000);

// A memory block's names by address: block 0 (row 1 = 0x49180) from the list's first line, its last
// variable running to 0x4FFFF; block 1 (row 1 = 0x50000) from the first line whose address lies in
// 0x50000 .. 0x5FFFF (lines before it are passed over, empty ones too) to the end of the list, its
// last variable running to 0x5FFFF. No value when no variable begins in the block.
std::optional<std::vector<QString>> NameMemoryBlock(const std::vector<QString>& lines, int block, int rows);
// The same names row by row.
std::optional<RowNames> MemoryBlockNames(const std::vector<QString>& lines, int block);

} // namespace dspnames
