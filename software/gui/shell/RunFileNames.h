// The file names of a run and the checks of what they are built from.
//
// Names, for modules k = 0 .. NumModules - 1, with run4 the run number in at least four digits
// ("0007", "12345") and kk the module in two ("03"):
//   MCA run (RunType 769):  HistogramDataFiles(k) = HistogramDataPath / base run4 "_mod" kk ".mca"
//                           RunSettingsFileName   = HistogramDataPath / base run4 ".set"
//   list-mode run (other):  HistogramDataFiles(k) = ListModeDataPath / base run4 "_mod" kk ".mca"
//                           ListModeDataFiles(k)  = ListModeDataPath / base run4 "_mod" kk ".bin"
//                           RunSettingsFileName   = ListModeDataPath / base run4 ".set"
// The folder and the name are joined as paths: a folder with or without its closing separator
// gives the same name. An MCA run leaves ListModeDataFiles as they are.
#pragma once
#include "Quilo16_Globals.h"

#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

inline constexpr int16_t McaRunType = 769; // 0x301; every other run type is a list-mode run

// The output folder of a run of this type: HistogramDataPath for an MCA run, else ListModeDataPath.
const std::string& RunOutputFolder(const Quilo16_Globals& g, int16_t runType);

// The text of the "Error" box when the folder does not exist or is no folder (an empty folder
// names none), else nothing.
std::optional<QString> OutputFolderProblem(const std::string& folder);

// The text of the "Error" box when the base name holds a path separator ("/" or "\") or a control
// character (below 32, or 127), else nothing. The base name box's key filter keeps them out of
// typed names; a name from the settings file can still hold them.
std::optional<QString> BaseNameProblem(const std::string& baseName);

// True for the characters the base name box lets through: letters A-Z and a-z, digits, "-", ".",
// "_", space, Backspace (8) and Enter (13).
bool BaseNameKeyPasses(int keyAscii);

// folder / base run4 suffix, for example suffix "_mod03.mca" or ".set".
std::string RunFileName(const std::string& folder, const std::string& baseName, int32_t runNumber,
                        const std::string& suffix);

// The output files of a run of the current RunType, RunNumber, OutputFileBaseName and NumModules
// (brought to 1..24): histogram files and, for a list-mode run, list-mode files of modules
// 0 .. modules - 1, and the run's parameter file.
struct RunFiles
{
    bool mca = true;
    int modules = 1;
    std::array<std::string, MaxModules> histogram;
    std::array<std::string, MaxModules> listMode; // list-mode runs only
    std::string settings;
};
RunFiles RunFilesOf(const Quilo16_Globals& g);

// The first of the run's files that exists already (anything under its name, a symbolic link
// too): the list-mode files by module, then the histogram files by module, then the parameter
// file. Nothing when none exists.
std::optional<std::string> FirstExistingRunFile(const RunFiles& files);

// Fills HistogramDataFiles, ListModeDataFiles (list-mode runs) and RunSettingsFileName with
// RunFilesOf(g).
void BuildRunFileNames(Quilo16_Globals& g);

// Whether the folder of each of the run's files (each folder once) can take a new file: a probe
// file is created there and removed again at once. Its name is a dot name with the process id and
// a random number, created only where no file has that name (another name is tried when one does),
// so no file of the folder is touched. For the first folder that refuses, the text of the "Error"
// box "The folder <folder> of this run cannot be written: <reason>", the reason as the system
// gives it ("Read-only file system", "No such file or directory", "Permission denied"); else
// nothing.
std::optional<QString> RunFolderWriteProblem(const RunFiles& files);
