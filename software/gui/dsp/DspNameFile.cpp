#include "DspNameFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dspnames {

std::optional<std::vector<QString>> ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return SplitLines(file.readAll());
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
    const QFileInfo info(path);
    return !path.isEmpty() && info.exists() && info.isFile();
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

namespace {

// Names a variable at address a covering n words (n <= 1: one word, no element labels).
void NameVariable(std::vector<QString>& rows, uint32_t base, int64_t a, int64_t n, const QString& name)
{
    const int64_t count = static_cast<int64_t>(rows.size());
    const int64_t first = a - static_cast<int64_t>(base); // index of the variable's first row
    if (n <= 1) {
        if (first >= 0 && first < count)
            rows[static_cast<size_t>(first)] = name;
        return;
    }
    if (first >= 0 && first < count)
        rows[static_cast<size_t>(first)] = name + QStringLiteral("[00]");
    const int64_t kFrom = std::max<int64_t>(1, -first);
    const int64_t kTo = std::min<int64_t>(n - 1, count - 1 - first);
    for (int64_t k = kFrom; k <= kTo; ++k)
        rows[static_cast<size_t>(first + k)] = ElementLabel(static_cast<int>(k));
}

} // namespace

AreaNames NameArea(const std::vector<QString>& lines, size_t first, uint32_t base, int rows,
                   std::optional<uint32_t> stopAt, uint32_t lastEnd)
{
    AreaNames area;
    area.rows.resize(static_cast<size_t>(std::max(rows, 0)));
    if (EndOfList(lines, first))
        return area;
    size_t current = first;
    int64_t a = LineAddress(lines[current]);
    for (;;) {
        const size_t next = current + 1;
        const QString name = LineName(lines[current]);
        if (EndOfList(lines, next)) {
            NameVariable(area.rows, base, a, static_cast<int64_t>(lastEnd) - a, name);
            return area;
        }
        const int64_t b = LineAddress(lines[next]);
        NameVariable(area.rows, base, a, b - a, name);
        current = next;
        a = b;
        if (stopAt && b >= static_cast<int64_t>(*stopAt)) {
            area.next = next;
            return area;
        }
    }
}

std::vector<std::vector<QString>> NameParameterAreas(const std::vector<QString>& lines, const std::vector<int>& rows)
{
    std::vector<std::vector<QString>> areas;
    std::optional<size_t> first = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (!first || EndOfList(lines, *first))
            break;
        const uint32_t base = LineAddress(lines[*first]);
        const uint32_t end = base + static_cast<uint32_t>(std::max(rows[i], 0));
        const bool last = i + 1 == rows.size();
        AreaNames names = NameArea(lines, *first, base, rows[i], last ? std::nullopt : std::optional<uint32_t>(end), end);
        areas.push_back(std::move(names.rows));
        first = names.next;
    }
    return areas;
}

std::optional<std::vector<QString>> NameMemoryBlock(const std::vector<QString>& lines, int block, int rows)
{
    constexpr uint32_t Block1 = 0x50000;
    if (block == 0) {
        if (EndOfList(lines, 0))
            return std::nullopt;
        return NameArea(lines, 0, LineAddress(lines[0]), rows, Block1, Block1).rows;
    }
    for (size_t i = 0; i < lines.size(); ++i)
        if (!lines[i].isEmpty() && LineAddress(lines[i]) == Block1)
            return NameArea(lines, i, Block1, rows, std::nullopt, 0x60000).rows;
    return std::nullopt;
}

} // namespace dspnames
