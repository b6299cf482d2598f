#include "RunFileNames.h"

#include "Quilo16_Globals.h"

#include <VbText.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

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
        .arg(QString::fromStdString(folder));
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
        .arg(QString::fromStdString(baseName));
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

void BuildRunFileNames(Quilo16_Globals& g)
{
    const bool mca = g.RunType == McaRunType;
    const std::string& folder = RunOutputFolder(g, g.RunType);
    const int modules = std::clamp<int>(g.NumModules, 1, MaxModules);
    for (int k = 0; k < modules; ++k) {
        const std::string module = "_mod" + qc::Format(k, QStringLiteral("00")).toStdString();
        g.HistogramDataFiles[k] = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, module + ".mca");
        if (!mca)
            g.ListModeDataFiles[k] = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, module + ".bin");
    }
    g.RunSettingsFileName = RunFileName(folder, g.OutputFileBaseName, g.RunNumber, ".set");
}
