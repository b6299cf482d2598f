/*
 * Makes a temporary folder and, only when running as root, mounts a tmpfs limited to the given
 * bytes on it. The destructor detaches the mount and removes the folder in either case. Write and
 * Fill use raw POSIX writes, so a short or refused write is seen at once.
 */
#include "SmallDisk.h"

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>

namespace qtest {

SmallDisk::SmallDisk(std::size_t bytes)
{
    char folder[] = "/tmp/quilo-small-disk-XXXXXX";
    // On failure folder_ stays empty and mounted_ false, so the destructor does nothing.
    if (!::mkdtemp(folder))
        return;
    folder_ = folder;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    // Without root the folder exists but lies on the ordinary disk, and mounted_ stays false.
    mounted_ = ::geteuid() == 0 && ::mount("tmpfs", folder, "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (mounted_)
        ::umount2(folder_.c_str(), MNT_DETACH);
    if (!folder_.empty()) {
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
    }
}

bool SmallDisk::Write(const std::string& name, const std::string& bytes) const
{
    const int fd = ::open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A write of zero bytes or an error ends the loop; done then falls short and the result is
        // false.
        if (n <= 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

void SmallDisk::Fill() const
{
    const int fd = ::open(Path("filler").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    const std::vector<char> block(4096, 'f');
    // After each refusal the size is halved, 4096, 2048, ... 1, so even space smaller than a block
    // gets filled.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) { }
    }
    ::close(fd);
}

std::string SmallDisk::Names() const
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder_, error)) {
        const std::string name = entry.path().filename().string();
        if (name != "filler")
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : " ") + name;
    return text;
}

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace qtest
