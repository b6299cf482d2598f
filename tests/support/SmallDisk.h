// A disk that fills up: a tmpfs of a few pages mounted for one test in a folder of its own.
// Mounting needs root; tests skip themselves when Mounted() is false.
#pragma once
#include <cstddef>
#include <string>

namespace qtest {

class SmallDisk
{
public:
    explicit SmallDisk(std::size_t bytes = 64 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return mounted_; }
    // The mounted folder (no closing "/").
    const std::string& Folder() const { return folder_; }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }
    // Writes a file of the given bytes; false when they did not all fit.
    bool Write(const std::string& name, const std::string& bytes) const;
    // Takes up every free byte with the file "filler" (written until the disk refuses more).
    void Fill() const;
    // The names in the folder, sorted, "filler" left out.
    std::string Names() const;

private:
    std::string folder_;
    bool mounted_ = false;
};

// The whole content of a file, or "<missing>" when it cannot be read.
std::string FileBytes(const std::string& path);

} // namespace qtest
