/*
 * Reads a DSP name file into Latin-1 lines, turns the list part of those lines into variables
 * sorted by address, and names grid rows by looking up each row's word address among them.
 * ReadLines feeds SplitLines. ListVariables parses each line through LineAddress and LineName
 * until EndOfList. RowNames keeps the sorted list together with the named range's base and end,
 * and answers one row at a time by binary search. NameParameterAreas and MemoryBlockNames choose
 * the base, end and first line for the two views, and refuse an area or block in which no variable
 * begins.
 */
#include "DspNameFile.h"

#include "shell/FileNames.h"

#include <ReadFile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dspnames {

std::optional<std::vector<QString>> ReadLines(const QString& path)
{
    // A false result from ReadWholeFile becomes no value; the size cap MaxNameFileBytes is handed
    // to it together with the path's bytes.
    QByteArray bytes;
    if (!qc::ReadWholeFile(FileNameBytes(path), MaxNameFileBytes, &bytes))
        return std::nullopt;
    return SplitLines(bytes);
}

std::vector<QString> SplitLines(const QByteArray& bytes)
{
    std::vector<QString> lines;
    qsizetype start = 0;
    // Each '\n' ends a line, and one CR just before it is dropped; a final '\n' starts no extra
    // line. So "A\r\nB\n" gives "A" and "B", while "A\n\nB" gives "A", "" and "B", and that empty
    // line later ends the list. Empty input gives no lines.
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        // Latin-1 maps each byte to one character, so no byte sequence fails to convert.
        lines.push_back(QString::fromLatin1(bytes.constData() + start, stop - start));
        start = end + 1;
    }
    return lines;
}

bool FileExists(const QString& path)
{
    std::error_code error;
    // An empty path is refused before the filesystem is asked; the error_code overload makes a
    // failing query give false instead of throwing.
    return !path.isEmpty() && std::filesystem::is_regular_file(std::filesystem::path(FileNameBytes(path)), error);
}

uint32_t LineAddress(const QString& line)
{
    uint32_t address = 0;
    // Indices 5 to 9 are characters 6 to 10, and a shorter line reads only what it has. For
    // example, "     1A2F3 name" gives 0x1A2F3, and "     4A0 x" stops at the space and gives
    // 0x4A0. Five digits at most, so the value always fits.
    for (qsizetype i = 5; i < 10 && i < line.size(); ++i) {
        const QChar c = line[i];
        int digit = -1;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digit = c.unicode() - '0';
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
            digit = c.unicode() - 'a' + 10;
        else if (c >= QLatin1Char('A') && c <= QLatin1Char('F'))
            digit = c.unicode() - 'A' + 10;
        if (digit < 0)
            break;
        address = address * 16 + static_cast<uint32_t>(digit);
    }
    return address;
}

QString LineName(const QString& line) { return line.size() > 12 ? line.mid(12) : QString(); }

QString ElementLabel(int k)
{
    // rightJustified pads but does not truncate: k = 3 gives "[03]" and k = 120 gives "[120]".
    return QLatin1Char('[') + QString::number(k).rightJustified(2, QLatin1Char('0')) + QLatin1Char(']');
}

bool EndOfList(const std::vector<QString>& lines, size_t i) { return i >= lines.size() || lines[i].isEmpty(); }

std::vector<Variable> ListVariables(const std::vector<QString>& lines, size_t first)
{
    std::vector<Variable> variables;
    // Reading stops at the first empty line or the end, so lines after a blank line are never
    // variables.
    for (size_t i = first; !EndOfList(lines, i); ++i)
        variables.push_back({LineAddress(lines[i]), LineName(lines[i])});
    // stable_sort keeps file order among equal addresses, which is why Row's upper_bound picks the
    // later line of a shared address.
    std::stable_sort(variables.begin(), variables.end(),
                     [](const Variable& a, const Variable& b) { return a.address < b.address; });
    return variables;
}

// The variables must already be in address order, because Row finds a word's variable by binary
// search.
RowNames::RowNames(std::vector<Variable> variables, uint32_t base, uint32_t end)
    : variables_(std::move(variables)), base_(base), end_(end)
{ }

QString RowNames::Row(int row) const
{
    const int64_t w = int64_t(base_) + row - 1; // the word the row shows
    // The variable that begins last at or before the word (of several at one address, the later
    // line), and the next one's address, where its words end.
    const auto next = std::upper_bound(variables_.begin(), variables_.end(), w,
                                       [](int64_t word, const Variable& v) { return word < int64_t(v.address); });
    // No variable begins at or before the word, so rows above the first variable stay unnamed.
    if (next == variables_.begin())
        return {};
    const Variable& v = *(next - 1);
    const int64_t a = v.address;
    const int64_t b = next != variables_.end() ? int64_t(next->address) : int64_t(end_);
    // Only the last variable can give b <= a, namely when it starts at or past end_; the floor of
    // 1 still names its own first word. Example: base 0x4A000, "mod" at 0x4A000, "x" at 0x4A004,
    // end 0x4A040. Row 3 (w = 0x4A002) gives "[02]", row 1 gives "mod[00]", and row 5 gives
    // "x[00]" since x spans 0x3C words.
    const int64_t words = std::max<int64_t>(b - a, 1);
    // With a following variable, w is always below its address, so only the last variable's range
    // can be passed here.
    if (w >= a + words)
        return {};
    if (w > a)
        return ElementLabel(static_cast<int>(w - a));
    return words > 1 ? v.name + QStringLiteral("[00]") : v.name;
}

std::vector<QString> RowNames::Rows(int rows) const
{
    // A negative row count gives an empty list.
    std::vector<QString> names(static_cast<size_t>(std::max(rows, 0)));
    for (size_t r = 0; r < names.size(); ++r)
        names[r] = Row(static_cast<int>(r) + 1);
    return names;
}

std::vector<QString> NameRows(const std::vector<Variable>& variables, uint32_t base, int rows, uint32_t end)
{
    // The variables are copied into a temporary RowNames, which then names every row at once.
    return RowNames(variables, base, end).Rows(rows);
}

namespace {

bool BeginsWithin(const std::vector<Variable>& variables, int64_t from, int64_t to)
{
    // True when any variable's first word lies in [from, to); an empty range never matches.
    return std::any_of(variables.begin(), variables.end(),
                       [&](const Variable& v) { return int64_t(v.address) >= from && int64_t(v.address) < to; });
}

} // namespace

std::vector<std::vector<QString>> NameParameterAreas(const std::vector<QString>& lines, const std::vector<int>& rows,
                                                     uint32_t base)
{
    const std::vector<Variable> variables = ListVariables(lines);
    // All areas share one end, base plus every row count (0x4A500 for the view's 64, 768 and 448
    // rows from 0x4A000). So a variable near the end of one area keeps naming the next area's rows
    // until the next address.
    int64_t end = base;
    for (int r : rows)
        end += std::max(r, 0);
    std::vector<std::vector<QString>> areas;
    int64_t areaBase = base;
    for (int r : rows) {
        // A negative count is taken as 0; an area of 0 rows can hold no variable start, so it
        // stops the naming.
        const int count = std::max(r, 0);
        // The first area without a variable start ends the result, and later areas are not named
        // even when variables begin in them.
        if (!BeginsWithin(variables, areaBase, areaBase + count))
            break;
        areas.push_back(NameRows(variables, static_cast<uint32_t>(areaBase), count, static_cast<uint32_t>(end)));
        areaBase += count;
    }
    return areas;
}

std::optional<std::vector<QString>> NameMemoryBlock(const std::vector<QString>& lines, int block, int rows)
{
    const std::optional<RowNames> names = MemoryBlockNames(lines, block);
    if (!names)
        return std::nullopt;
    return names->Rows(rows);
}

std::optional<RowNames> MemoryBlockNames(const std::vector<QString>& lines, int block)
{
    constexpr uint32_t Block0 = 0x49180, Block1 = 0x50000, Block1End = 0x60000;
    const uint32_t base = block == 0 ? Block0 : Block1;
    const uint32_t end = block == 0 ? Block1 : Block1End;
    // Block 0 starts at the first line. Block 1 passes over empty lines and lines whose address
    // lies outside 0x50000 .. 0x5FFFF, so its list runs from its first in-block line to the next
    // empty line after it.
    size_t first = 0;
    if (block != 0) {
        while (first < lines.size() &&
               (lines[first].isEmpty() || LineAddress(lines[first]) < Block1 || LineAddress(lines[first]) >= Block1End))
            ++first;
    }
    std::vector<Variable> variables = ListVariables(lines, first);
    // Block 0's list may hold variables below 0x49180; one of them can still cover the block's
    // first rows as element labels until the next address.
    if (!BeginsWithin(variables, base, end))
        return std::nullopt;
    return RowNames(std::move(variables), base, end);
}

} // namespace dspnames
