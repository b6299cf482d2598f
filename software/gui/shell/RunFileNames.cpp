/*
 * Derives a run's output file names from the globals and checks the inputs and folders they need.
 * RunFilesOf is the single place names are built: BuildRunFileNames copies its result into the
 * globals, while FirstExistingRunFile and RunFolderWriteProblem both walk its files in the order
 * FilesInOrder gives. The base-name and folder checks report problems as error-box text and never
 * raise.
 */
#include "RunFileNames.h"

#include "FileNames.h"
#include "Quilo16_Globals.h"

#include <VbText.h>

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>
#include <unistd.h>
#include <vector>

const std::string& RunOutputFolder(const Quilo16_Globals& g, int16_t runType)
{
    return runType == McaRunType ? g.HistogramDataPath : g.ListModeDataPath;
}

std::optional<QString> OutputFolderProblem(const std::string& folder)
{
    std::error_code error;
    // The error_code overload never throws; a path whose status cannot be read counts as no
    // folder.
    if (!folder.empty() && std::filesystem::is_directory(std::filesystem::path(folder), error))
        return std::nullopt;
    return QStringLiteral("The output folder \"%1\" does not exist or is not a folder. "
                          "Please choose it with Select Configuration Files")
        .arg(FileNameText(folder));
}

std::optional<QString> BaseNameProblem(const std::string& baseName)
{
    // Bytes of 128 and above pass, so UTF-8 letters in a base name are accepted here.
    const bool refused = std::any_of(baseName.begin(), baseName.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 32 || u == 127;
    });
    if (!refused)
        return std::nullopt;
    return QStringLiteral("The output file base name \"%1\" holds a path separator or a control character. "
                          "Please type the base name again")
        .arg(FileNameText(baseName));
}

bool BaseNameKeyPasses(int keyAscii)
{
    // Backspace and Enter pass so the box can still be edited and confirmed; "/" and "\" never
    // pass.
    return (keyAscii >= 'A' && keyAscii <= 'Z') || (keyAscii >= 'a' && keyAscii <= 'z') ||
        (keyAscii >= '0' && keyAscii <= '9') || keyAscii == '-' || keyAscii == '.' || keyAscii == '_' ||
        keyAscii == ' ' || keyAscii == 8 || keyAscii == 13;
}

std::string RunFileName(const std::string& folder, const std::string& baseName, int32_t runNumber,
                        const std::string& suffix)
{
    // Folder "/data", base "scan", run 7, suffix "_mod03.mca" gives "/data/scan0007_mod03.mca".
    const std::string name = baseName + qc::Format(runNumber, QStringLiteral("0000")).toStdString() + suffix;
    return (std::filesystem::path(folder) / std::filesystem::path(name)).string();
}

RunFiles RunFilesOf(const Quilo16_Globals& g)
{
    RunFiles files;
    files.mca = g.RunType == McaRunType;
    // Clamping keeps a stored count of 0 or 30 from indexing outside the MaxModules-long arrays.
    files.modules = std::clamp<int>(g.NumModules, 1, MaxModules);
    const std::string& folder = RunOutputFolder(g, g.RunType);
    for (int k = 0; k < files.modules; ++k) {
        // Module numbers start at 0: k = 3 gives "_mod03".
        const std::string module = "_mod" + qc::Format(k, QStringLiteral("00")).toStdString();
        files.histogram[k] = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, module + ".mca");
        // For an MCA run the listMode entries stay empty strings.
        if (!files.mca)
            files.listMode[k] = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, module + ".bin");
    }
    files.settings = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, ".set");
    return files;
}

namespace {

// The run's files: the list-mode files by module, then the histogram files by module, then the
// parameter file.
std::vector<const std::string*> FilesInOrder(const RunFiles& files)
{
    std::vector<const std::string*> order;
    if (!files.mca)
        for (int k = 0; k < files.modules; ++k)
            order.push_back(&files.listMode[k]);
    for (int k = 0; k < files.modules; ++k)
        order.push_back(&files.histogram[k]);
    order.push_back(&files.settings);
    return order;
}

} // namespace

std::optional<std::string> FirstExistingRunFile(const RunFiles& files)
{
    // symlink_status does not follow links, so a dangling link counts; a name whose status cannot
    // be read (type none) counts too and stops the search.
    const auto exists = [](const std::string& name) {
        std::error_code error;
        return std::filesystem::symlink_status(std::filesystem::path(name), error).type() !=
            std::filesystem::file_type::not_found;
    };
    for (const std::string* name : FilesInOrder(files))
        if (exists(*name))
            return *name;
    return std::nullopt;
}

void BuildRunFileNames(Quilo16_Globals& g)
{
    // Taking the names from RunFilesOf keeps them identical to those checked before the run.
    const RunFiles files = RunFilesOf(g);
    // Entries of modules beyond the current count keep their old names.
    for (int k = 0; k < files.modules; ++k) {
        g.HistogramDataFiles[k] = files.histogram[k];
        if (!files.mca)
            g.ListModeDataFiles[k] = files.listMode[k];
    }
    g.RunSettingsFileName = files.settings;
}

namespace {

// Why no new file can be made in the folder (the system's text), or nothing when the probe file
// was made (and removed).
std::optional<QString> FolderRefusesNewFile(const std::string& folder)
{
    // Only a name collision (EEXIST) leads to another attempt; any other error ends the loop at
    // once.
    constexpr int Attempts = 16;
    int error = EEXIST;
    for (int attempt = 0; attempt < Attempts && error == EEXIST; ++attempt) {
        // The process id plus a 64-bit random number keeps probes of two programs in one folder
        // apart.
        const std::string name = ".Quilo16_Desk-probe-" + std::to_string(::getpid()) + "-" +
            std::to_string(QRandomGenerator::global()->generate64());
        const std::string probe = (std::filesystem::path(folder) / name).string();
        // The probe needs write and search permission on the folder, exactly what writing a run
        // file needs; mode 0600 keeps it private for its short life.
        const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            ::unlink(probe.c_str());
            return std::nullopt;
        }
        // errno is read straight after open, before close or unlink can change it; after 16
        // collisions the reason is the text for EEXIST.
        error = errno;
    }
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

std::optional<QString> RunFolderWriteProblem(const RunFiles& files)
{
    // At most 49 names (24 list-mode, 24 histogram, 1 parameter file), so a linear search for
    // folders already probed is enough.
    std::vector<std::string> folders;
    for (const std::string* name : FilesInOrder(files)) {
        // A name with no folder part gives an empty folder, and the probe is then made in the
        // current folder.
        const std::string folder = std::filesystem::path(*name).parent_path().string();
        if (std::find(folders.begin(), folders.end(), folder) != folders.end())
            continue;
        folders.push_back(folder);
        if (const std::optional<QString> reason = FolderRefusesNewFile(folder))
            return QStringLiteral("The folder %1 of this run cannot be written: %2").arg(FileNameText(folder), *reason);
    }
    return std::nullopt;
}
