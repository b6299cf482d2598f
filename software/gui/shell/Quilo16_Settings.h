// The application settings file Quilo16_Desk_Settings.txt: module count and slots, the files of the
// eight hardware variants, the parameter file, the output folders, offline analysis and the run
// settings, in fixed sections.
//
// Format: every line ends with CR LF (the reader takes CR LF and LF); each section is its header
// line, its value lines and one empty line. Integers are written with a blank in the place of the
// sign (" 4", "-1"), reals in the general number form with that blank (" .001", " 1E-05"), flags as
// "1" or "0", texts as they are. Numbers always use ".", whatever the locale.
#pragma once
#include <optional>
#include <string>

struct Quilo16_Globals;

// <config folder>/Quilo Instruments/Quilo16_Desk/Quilo16_Desk_Settings.txt, where the config folder
// is XDG_CONFIG_HOME when that is an absolute folder, else ~/.config. The writer always writes here.
std::string SettingsFilePath();

// StartupFolder/Quilo16_Desk_Settings.txt: where the reader looks when SettingsFilePath() has none.
std::string StartupSettingsFilePath();
// The same in the given start-up folder.
std::string StartupSettingsFilePath(const std::string& startupFolder);

// The file the reader takes: path when a file is there, else fallbackPath when one is there (an
// empty fallbackPath names none); nothing when neither holds a file.
std::optional<std::string> SettingsFileFound(const std::string& path, const std::string& fallbackPath);

// Reads the settings into G(). Takes path, or fallbackPath when no file exists at path (an empty
// fallbackPath means none). When neither exists: an "Error" box
//   "Quilo16 Settings File <last path tried> doesn't exist."
// and nothing changes; a file that exists but cannot be opened gives the box
//   "Quilo16 Settings File <path> could not be read."
// Returns true when a file was read.
//
// Lines at the top level that are no section header are skipped; sections may stand in any order
// and a later one wins. A value that is no number or out of range for its variable keeps the
// previous value, and its line is consumed. The module count is brought into 1..24: 0 or a
// negative count gives 1 module, a count above 24 gives 24, whose slots are read (the slot lines
// beyond them are skipped at the top level). The end of the file inside a section stops reading and
// keeps what was read. A real in an integer field is rounded, halves to even.
//
// The main window's check boxes ResumeRunCheck and AutoIncRunNumberCheckBox are set from
// ResumeRun and AutoIncRunNumber by the caller afterwards.
bool LoadDeskSettingsFromFile(const std::string& path, const std::string& fallbackPath = {});
// The same with SettingsFilePath() and StartupSettingsFilePath().
bool LoadDeskSettingsFromFile();

// Writes the whole file from G() at path, atomically (qc::SaveWholeFile), creating its folder. On any
// failure, a full disk included, an "Error" box "Quilo16 Settings File <path> could not be written."
// and false; an earlier file stays as it was and no partial file is left.
bool SaveDeskSettingsToFile(const std::string& path);
// The same at SettingsFilePath().
bool SaveDeskSettingsToFile();

// The file's bytes for a state, and the reading of bytes into a state (no boxes): what the two
// file functions above do between opening and closing.
std::string DeskSettingsText(const Quilo16_Globals& g);
void ReadDeskSettingsText(const std::string& text, Quilo16_Globals& g);
