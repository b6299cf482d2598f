// What a reader of outside files may be given instead of its file, and a bound on what reading it
// may cost: the tables of the readers' tests run every reader over every kind.
#pragma once
#include <cstddef>
#include <functional>
#include <string>

namespace qtest {

enum class FileKind { Regular, Folder, NamedPipe, Empty, Huge };
inline constexpr FileKind AllFileKinds[] = {FileKind::Regular, FileKind::Folder, FileKind::NamedPipe, FileKind::Empty,
                                            FileKind::Huge};
const char* KindName(FileKind kind);

// Size of a Huge file: far beyond any format, sparse (it takes no disk space).
inline constexpr unsigned long long HugeFileBytes = 5ull << 30;

// Puts a thing of the kind at path: a file of regularBytes, a folder, a named pipe that nobody
// writes to, an empty file, or a sparse file of HugeFileBytes zeros. False when it cannot.
bool MakeFileKind(const std::string& path, FileKind kind, const std::string& regularBytes);

// Runs read and returns by how many bytes the process's peak memory grew meanwhile. A read that
// has not returned after `seconds` ends the test program (SIGALRM): a hang fails instead of
// stopping the suite.
std::size_t PeakMemoryGrowth(const std::function<void()>& read, unsigned seconds = 30);

// More than any reader may take for one file.
inline constexpr std::size_t ReaderMemoryBound = 256u << 20;

} // namespace qtest
