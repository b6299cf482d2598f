#include "DspNameFile.h"

#include "shell/FileNames.h"

#include <ReadFile.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace dspnames {

std::optional<std::vector<QString>> ReadLines(const QString& path)
{
    QByteArray bytes;
    if (!qc::ReadWholeFile(FileNameBytes(path), MaxNameFileBytes, &bytes))
        return std::nullopt;
    return SplitLines(bytes);
}

std::vector<QString> SplitLines(const QByteArray& bytes)
{
    std::vector<QString> lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            end = bytes.size();
        qsizetype stop = end;
        if (stop > start && bytes[stop - 1] == '\r')
            --stop;
        lines.push_back(QString::fromLatin1(bytes.constData() + start, stop - start));
        start = end + 1;
    }
    return lines;
}

bool FileExists(const QString& path)
{
    std::error_code error;
    return !path.isEmpty() && std::filesystem::is_regular_file(std::filesystem::path(FileNameBytes(path)), error);
}

uint32_t LineAddress(const QString& line)
{
    uint32_t address = 0;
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

QString ElementLabel(int k) { return QLatin1Char('[') + QString::number(k).rightJustified(2, QLatin1Char('0')) + QLatin1Char(']'); }

bool EndOfList(const std::vector<QString>& lines, size_t i) { return i >= lines.size() || lines[i].isEmpty(); }

std::vector<Variable> ListVariables(const std::vector<QString>& lines, size_t first)
{
    std::vector<Variable> variables;
    for (size_t i = first; !EndOfList(lines, i); ++i)
        variables.push_back({LineAddress(lines[i]), LineName(lines[i])});
    std::stable_sort(variables.begin(), variables.end(),
                     [](const Variable& a, const Variable& b) { return a.address < b.address; });
    return variables;
}

std::vector<QString> NameRows(const std::vector<Variable>& variables, uint32_t base, int rows, uint32_t end)
{
    std::vector<QString> names(static_cast<size_t>(std::max(rows, 0)));
    const int64_t first = base;
    const int64_t last = first + static_cast<int64_t>(names.size()); // one past the last row's word
    for (size_t v = 0; v < variables.size(); ++v) {
        const int64_t a = variables[v].address;
        const int64_t b = v + 1 < variables.size() ? int64_t(variables[v + 1].address) : int64_t(end);
        const int64_t words = std::max<int64_t>(b - a, 1);
        // Words a .. a + words - 1 that the rows show.
        const int64_t from = std::max(a, first);
        const int64_t to = std::min(a + words, last);
        for (int64_t w = from; w < to; ++w) {
            QString& row = names[static_cast<size_t>(w - first)];
            if (w > a)
                row = ElementLabel(static_cast<int>(w - a));
            else
                row = words > 1 ? variables[v].name + QStringLiteral("[00]") : variables[v].name;
        }
    }
    return names;
}

namespace {

bool BeginsWithin(const std::vector<Variable>& variables, int64_t from, int64_t to)
{
    return std::any_of(variables.begin(), variables.end(),
                       [&](const Variable& v) { return int64_t(v.address) >= from && int64_t(v.address) < to; });
}

} // namespace

std::vector<std::vector<QString>> NameParameterAreas(const std::vector<QString>& lines, const std::vector<int>& rows,
                                                     uint32_t base)
{
    const std::vector<Variable> variables = ListVariables(lines);
    int64_t end = base;
    for (int r : rows)
        end += std::max(r, 0);
    std::vector<std::vector<QString>> areas;
    int64_t areaBase = base;
    for (int r : rows) {
        const int count = std::max(r, 0);
        if (!BeginsWithin(variables, areaBase, areaBase + count))
            break;
        areas.push_back(NameRows(variables, static_cast<uint32_t>(areaBase), count, static_cast<uint32_t>(end)));
        areaBase += count;
    }
    return areas;
}

std::optional<std::vector<QString>> NameMemoryBlock(const std::vector<QString>& lines, int block, int rows)
{
    constexpr uint32_t Block0 = 0x49180, Block1 = 0x50000, Block1End = 0x60000;
    const uint32_t base = block == 0 ? Block0 : Block1;
    const uint32_t end = block == 0 ? Block1 : Block1End;
    size_t first = 0;
    if (block != 0) {
        while (first < lines.size()
               && (lines[first].isEmpty() || LineAddress(lines[first]) < Block1 || LineAddress(lines[first]) >= Block1End))
            ++first;
    }
    const std::vector<Variable> variables = ListVariables(lines, first);
    if (!BeginsWithin(variables, base, end))
        return std::nullopt;
    return NameRows(variables, base, rows, end);
}

} // namespace dspnames
