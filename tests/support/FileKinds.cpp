/*
 * Creates the kinds of input the readers' tests feed in, and measures the peak memory of a read
 * from the fields of /proc/self/status. PeakMemoryGrowth resets the peak, takes the resident size,
 * runs the read under an alarm, and reports how far the new peak lies above that size.
 */
#include "FileKinds.h"

#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace qtest {
namespace {

// A value of /proc/self/status in bytes ("VmHWM:    1234 kB").
std::size_t StatusBytes(const char* field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    // Only the first line with the key counts. stoull skips the spaces and stops at " kB": "VmHWM:
    // 1234 kB" gives 1263616 bytes. A missing field gives 0.
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0)
            return std::stoull(line.substr(key.size())) * 1024;
    return 0;
}

} // namespace

const char* KindName(FileKind kind)
{
    switch (kind) {
    case FileKind::Regular:
        return "Regular";
    case FileKind::Folder:
        return "Folder";
    case FileKind::NamedPipe:
        return "NamedPipe";
    case FileKind::Empty:
        return "Empty";
    case FileKind::Huge:
        return "Huge";
    }
    // Reached only for a value outside the enumerators.
    return "";
}

bool MakeFileKind(const std::string& path, FileKind kind, const std::string& regularBytes)
{
    switch (kind) {
    case FileKind::Folder:
        return ::mkdir(path.c_str(), 0755) == 0;
    case FileKind::NamedPipe:
        return ::mkfifo(path.c_str(), 0644) == 0;
    case FileKind::Regular:
    case FileKind::Empty:
    case FileKind::Huge: {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        if (kind == FileKind::Regular)
            out << regularBytes;
        out.close();
        // A Huge file is created empty and then extended by truncate, so no bytes are written. The
        // stream is checked after close, so a failed open or write gives false.
        return out && (kind != FileKind::Huge || ::truncate(path.c_str(), static_cast<off_t>(HugeFileBytes)) == 0);
    }
    }
    return false;
}

std::size_t PeakMemoryGrowth(const std::function<void()>& read, unsigned seconds)
{
    std::ofstream("/proc/self/clear_refs") << "5"; // the peak starts again from the memory in use
    const std::size_t before = StatusBytes("VmRSS");
    ::alarm(seconds);
    read();
    ::alarm(0);
    const std::size_t peak = StatusBytes("VmHWM");
    // A peak not above the starting size gives 0 instead of wrapping around.
    return peak > before ? peak - before : 0;
}

} // namespace qtest
