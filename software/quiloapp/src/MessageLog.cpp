// The library's message log: plain text lines with a time stamp, bounded in size.
#include "Crate.h"

#include <chrono>
#include <ctime>
#include <deque>

namespace quilo {
namespace {

// The process-wide log; mutex guards both lines and chars. chars is the total size of all lines,
// kept so that trimming and LogText need not add the sizes up again.
struct MessageLog
{
    std::mutex mutex;
    std::deque<std::string> lines; // each ends with '\n'
    size_t chars = 0;
};

MessageLog& TheLog()
{
    static MessageLog log;
    return log;
}

// Local time to the millisecond, as YYYY-MM-DD HH:MM:SS.mmm; the milliseconds are the remainder of
// the epoch time in milliseconds.
std::string TimeStamp()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm {};
    localtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    char out[48];
    std::snprintf(out, sizeof out, "%s.%03d", buf, static_cast<int>(ms));
    return out;
}

// A long line is cut to kLogMaxChars - 1 characters so that the newline still fits. After
// appending, the oldest lines are dropped until the total is within kLogMaxChars again.
void Append(std::string line)
{
    if (line.size() > kLogMaxChars)
        line.resize(kLogMaxChars - 1);
    if (line.empty() || line.back() != '\n')
        line += '\n';
    MessageLog& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.chars += line.size();
    log.lines.push_back(std::move(line));
    while (log.chars > kLogMaxChars && !log.lines.empty()) {
        log.chars -= log.lines.front().size();
        log.lines.pop_front();
    }
}

} // namespace

void Log(std::string_view function, std::string_view args, std::string_view reason)
{
    std::string line = TimeStamp();
    line += " ERROR ";
    line += function;
    line += '(';
    line += args;
    line += "): ";
    line += reason;
    Append(std::move(line));
}

void LogInfo(std::string_view text)
{
    std::string line = TimeStamp();
    line += " INFO ";
    line += text;
    Append(std::move(line));
}

// The text is joined under the lock, so a concurrent Append never shows up half-written.
std::string LogText()
{
    MessageLog& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    std::string s;
    s.reserve(log.chars);
    for (const auto& l : log.lines)
        s += l;
    return s;
}

void LogClear()
{
    MessageLog& log = TheLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.lines.clear();
    log.chars = 0;
}

} // namespace quilo
