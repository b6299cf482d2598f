#include "RunFileNames.h"

#include "FileNames.h"
#include "Quilo16_Globals.h"

#include <VbText.h>

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <vector>

const std::string& RunOutputFolder(const Quilo16_Globals& g, int16_t runType)
{
    return runType == McaRunType ? g.HistogramDataPath : g.ListModeDataPath;
}

std::optional<QString> OutputFolderProblem(const std::string& folder)
{
    std::error_code error;
    if (!folder.empty() && std::filesystem::is_directory(std::filesystem::path(folder), error))
        return std::nullopt;
    return QStringLiteral("The output folder \"%1\" does not exist or is not a folder. "
                          "Please choose it with Select Configuration Files")
        .arg(FileNameText(folder));
}

std::optional<QString> BaseNameProblem(const std::string& baseName)
{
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
    return (keyAscii >= 'A' && keyAscii <= 'Z') || (keyAscii >= 'a' && keyAscii <= 'z') ||
        (keyAscii >= '0' && keyAscii <= '9') || keyAscii == '-' || keyAscii == '.' || keyAscii == '_' ||
        keyAscii == ' ' || keyAscii == 8 || keyAscii == 13;
}

std::string RunFileName(const std::string& folder, const std::string& baseName, int32_t runNumber,
                        const std::string& suffix)
{
    const std::string name = baseName + qc::Format(runNumber, QStringLiteral("0000")).toStdString() + suffix;
    return (std::filesystem::path(folder) / std::filesystem::path(name)).string();
}

RunFiles RunFilesOf(const Quilo16_Globals& g)
{
    RunFiles files;
    files.mca = g.RunType == McaRunType;
    files.modules = std::clamp<int>(g.NumModules, 1, MaxModules);
    const std::string& folder = RunOutputFolder(g, g.RunType);
    for (int k = 0; k < files.modules; ++k) {
        const std::string module = "_mod" + qc::Format(k, QStringLiteral("00")).toStdString();
        files.histogram[k] = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, module + ".mca");
        if (!files.mca)
            files.listMode[k] = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, module + ".bin");
    }
    files.settings = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, ".set");
    return files;
}

std::optional<std::string> FirstExistingRunFile(const RunFiles& files)
{
    const auto exists = [](const std::string& name) {
        std::error_code error;
        return std::filesystem::symlink_status(std::filesystem::path(name), error).type() !=
            std::filesystem::file_type::not_found;
    };
    std::vector<const std::string*> order;
    if (!files.mca)
        for (int k = 0; k < files.modules; ++k)
            order.push_back(&files.listMode[k]);
    for (int k = 0; k < files.modules; ++k)
        order.push_back(&files.histogram[k]);
    order.push_back(&files.settings);
    for (const std::string* name : order)
        if (exists(*name))
            return *name;
    return std::nullopt;
}

void BuildRunFileNames(Quilo16_Globals& g)
{
    const RunFiles files = RunFilesOf(g);
    for (int k = 0; k < files.modules; ++k) {
        g.HistogramDataFiles[k] = files.histogram[k];
        if (!files.mca)
            g.ListModeDataFiles[k] = files.listMode[k];
    }
    g.RunSettingsFileName = files.settings;
}
