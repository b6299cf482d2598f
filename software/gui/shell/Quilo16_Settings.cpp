/*
 * Saves and loads the program's settings as a text file of bracketed section headers, each
 * followed by its value lines, read into and written from the shared state G(). A table of
 * sections pairs each header with a writer and a reader. Saving writes every section in table
 * order, with an empty line after each. Loading scans the lines for known headers and hands the
 * lines after each header to that section's reader; it stops at the first reader that runs out of
 * lines and keeps what was read so far. The file is looked for in the user's configuration folder
 * first, then in the startup folder.
 */
#include "Quilo16_Settings.h"

#include "FileNames.h"
#include "Quilo16_Globals.h"

#include <MsgBox.h>
#include <ReadFile.h>
#include <SaveFile.h>
#include <VbText.h>

#include <QDir>
#include <QFileInfo>
#include <QString>

#include <algorithm>
#include <filesystem>
#include <optional>

namespace {

// One name, used both in the configuration folder and in the startup folder.
constexpr const char* SettingsFileName = "Quilo16_Desk_Settings.txt";

// About 60 paths of at most 4096 bytes and a few dozen short lines: a larger file is no settings
// file and is not read.
constexpr qint64 MaxSettingsFileBytes = 1 << 20;

// ---- Lines of the file

class LineReader
{
public:
    // Holds a reference, not a copy: the text must outlive the reader.
    explicit LineReader(const std::string& text) : text_(text) { }

    // The next line without its LF or CR LF; false at the end of the text.
    bool Next(std::string& line)
    {
        // A text ending in a line break yields no empty last line: "a\n" gives only "a".
        if (pos_ >= text_.size())
            return false;
        std::size_t end = text_.find('\n', pos_);
        // The start of the next line is taken before the end is moved back over a CR.
        const std::size_t next = end == std::string::npos ? text_.size() : end + 1;
        if (end == std::string::npos)
            end = text_.size();
        // The end > pos_ test keeps an empty line from looking before its own start; only one CR
        // is dropped, so "a\r\r\n" reads as "a\r".
        if (end > pos_ && text_[end - 1] == '\r')
            --end;
        line.assign(text_, pos_, end - pos_);
        pos_ = next;
        return true;
    }

private:
    const std::string& text_;
    std::size_t pos_ = 0;
};

class LineWriter
{
public:
    // Lines are written with CR LF; the reader accepts both CR LF and LF.
    void Line(const std::string& text) { out_ += text + "\r\n"; }
    void Line(const QString& text) { Line(text.toStdString()); }
    std::string Take() { return std::move(out_); }

private:
    std::string out_;
};

// ---- Number forms

QString IntegerText(std::int64_t value) { return qc::StrNum(static_cast<double>(value)); }
const char* FlagText(bool value) { return value ? "1" : "0"; }

std::optional<int16_t> ToInt16(const std::string& line) { return qc::CInt(QString::fromStdString(line)); }
std::optional<int32_t> ToInt32(const std::string& line) { return qc::CLng(QString::fromStdString(line)); }
std::optional<double> ToDouble(const std::string& line)
{
    double value = 0;
    if (!qc::TryParseDouble(QString::fromStdString(line), value))
        return std::nullopt;
    return value;
}

// A module count: any number, rounded halves to even and brought into 1..24, so that a count above
// the crate's 24 modules keeps the slots of the first 24 (and a later Save keeps them too).
std::optional<int16_t> ToModuleCount(const std::string& line)
{
    // Examples: "30" gives 24, "2.5" rounds to 2, "0" and "-3" give 1, and a line that is no
    // number leaves the count as it was.
    const auto value = ToDouble(line);
    if (!value)
        return std::nullopt;
    return static_cast<int16_t>(std::clamp<double>(qc::RoundHalfEven(*value), 1, MaxModules));
}

// ---- Value readers: each consumes one line; false when the file has ended.

template <class T, class Convert> bool ReadNumber(LineReader& in, T& target, Convert convert)
{
    std::string line;
    if (!in.Next(line))
        return false;
    // A line that does not convert is still consumed, and the target keeps its value; only the end
    // of the text returns false.
    if (const auto value = convert(line))
        target = *value;
    return true;
}

// The line is taken as it stands, so an empty line sets an empty path.
bool ReadText(LineReader& in, std::string& target) { return in.Next(target); }

// "1" (read as an integer) is true, any other number false; no number keeps the flag.
template <class Flag> bool ReadFlag(LineReader& in, Flag& target, Flag onValue, Flag offValue)
{
    std::string line;
    if (!in.Next(line))
        return false;
    // Examples: "1" gives onValue, "2" or "0" gives offValue, and "yes" keeps the flag.
    if (const auto value = ToInt16(line))
        target = *value == 1 ? onValue : offValue;
    return true;
}

// ---- Sections, in file order

using Globals = Quilo16_Globals;

struct Section
{
    const char* header;
    void (*write)(LineWriter& out, const Globals& g);
    // The reader is called with the reader positioned just after the header line.
    bool (*read)(LineReader& in, Globals& g); // false when the file ended inside the section
};

// One block per variant: marker, then pathCount paths of the variant.
template <std::size_t PathCount> using VariantPaths = std::array<PerVariant<std::string> Globals::*, PathCount>;

// Blocks follow the order of HardwareVariantTable, with the paths in the order of the member list.
template <std::size_t PathCount>
void WriteVariantBlocks(LineWriter& out, const Globals& g, const VariantPaths<PathCount>& paths)
{
    for (const HardwareVariantInfo& v : HardwareVariantTable) {
        out.Line(std::string(v.settingsMarker));
        for (const auto member : paths)
            out.Line((g.*member)[v.variant]);
    }
}

// Eight rounds; a round that reads a marker takes the variant's paths from the lines after it, any
// other line (an empty line, the next header) is consumed and the round still counts.
template <std::size_t PathCount>
bool ReadVariantBlocks(LineReader& in, Globals& g, const VariantPaths<PathCount>& paths)
{
    for (int round = 0; round < NumHardwareVariants; ++round) {
        std::string line;
        if (!in.Next(line))
            return false;
        // The variant comes from the marker, not from the round, so the blocks may appear in any
        // order.
        const auto variant = VariantOfSettingsMarker(line);
        if (!variant)
            continue;
        for (const auto member : paths) {
            if (!ReadText(in, (g.*member)[*variant]))
                return false;
        }
    }
    return true;
}

// The member order here is the line order inside each block; reordering it changes the file
// format.
const VariantPaths<2> FPGAPaths {&Globals::CommFPGAFiles, &Globals::SPFPGAFiles};
const VariantPaths<3> DSPPaths {&Globals::DSPCodeFiles, &Globals::DSPVarFiles, &Globals::DSPListFiles};

// The module count as written: in 1..24 like every count the reader takes, so that a state saved
// before the count was ever set (0 modules) reads back as it is written.
int SavedModuleCount(const Globals& g) { return std::clamp<int>(g.NumModules, 1, MaxModules); }

// Reading finds sections by their header text, but the module count must come before the slot
// section, because the slot reader reads as many lines as g.NumModules holds at that moment.
const Section Sections[] = {
    {"[Number of Quilo-16 modules]",
     [](LineWriter& out, const Globals& g) { out.Line(IntegerText(SavedModuleCount(g))); },
     [](LineReader& in, Globals& g) { return ReadNumber(in, g.NumModules, ToModuleCount); }},
    {"[Module PXI slot number]",
     [](LineWriter& out, const Globals& g) {
         // With NumModules 0 this writes the count line "1" and one slot, which reads back as one
         // module with one slot.
         for (int m = 0; m < SavedModuleCount(g); ++m)
             out.Line(IntegerText(g.PXISlotMap[m]));
     },
     [](LineReader& in, Globals& g) {
         // A file without the count section reads as many slots as the current count holds.
         for (int m = 0; m < g.NumModules; ++m) {
             if (!ReadNumber(in, g.PXISlotMap[m], ToInt16))
                 return false;
         }
         return true;
     }},
    {"[FPGA Firmware files]", [](LineWriter& out, const Globals& g) { WriteVariantBlocks(out, g, FPGAPaths); },
     [](LineReader& in, Globals& g) { return ReadVariantBlocks(in, g, FPGAPaths); }},
    {"[DSP Code files]", [](LineWriter& out, const Globals& g) { WriteVariantBlocks(out, g, DSPPaths); },
     [](LineReader& in, Globals& g) { return ReadVariantBlocks(in, g, DSPPaths); }},
    {"[DSP parameters file]", [](LineWriter& out, const Globals& g) { out.Line(g.DSPParFile); },
     [](LineReader& in, Globals& g) { return ReadText(in, g.DSPParFile); }},
    {"[Output data file paths]",
     [](LineWriter& out, const Globals& g) {
         out.Line(g.ListModeDataPath);
         out.Line(g.HistogramDataPath);
     },
     [](LineReader& in, Globals& g) { return ReadText(in, g.ListModeDataPath) && ReadText(in, g.HistogramDataPath); }},
    {"[Offline analysis mode]",
     [](LineWriter& out, const Globals& g) { out.Line(std::string(FlagText(g.OfflineAnalysisMode == 1))); },
     [](LineReader& in, Globals& g) { return ReadFlag<int16_t>(in, g.OfflineAnalysisMode, 1, 0); }},
    {"[Run type]", [](LineWriter& out, const Globals& g) { out.Line(IntegerText(g.RunType)); },
     [](LineReader& in, Globals& g) { return ReadNumber(in, g.RunType, ToInt16); }},
    {"[Run time [s]]", [](LineWriter& out, const Globals& g) { out.Line(qc::StrNum(g.PresetRunTime)); },
     [](LineReader& in, Globals& g) { return ReadNumber(in, g.PresetRunTime, ToDouble); }},
    {"[Run status polling interval [s]]",
     [](LineWriter& out, const Globals& g) { out.Line(qc::StrNum(g.RunPollingInterval)); },
     [](LineReader& in, Globals& g) { return ReadNumber(in, g.RunPollingInterval, ToDouble); }},
    {"[Number of FIFO fills for Module #0]",
     [](LineWriter& out, const Globals& g) { out.Line(IntegerText(g.NumFIFOFills)); },
     [](LineReader& in, Globals& g) { return ReadNumber(in, g.NumFIFOFills, ToInt32); }},
    {"[Output file base name]", [](LineWriter& out, const Globals& g) { out.Line(g.OutputFileBaseName); },
     [](LineReader& in, Globals& g) { return ReadText(in, g.OutputFileBaseName); }},
    {"[Run number]", [](LineWriter& out, const Globals& g) { out.Line(IntegerText(g.RunNumber)); },
     [](LineReader& in, Globals& g) { return ReadNumber(in, g.RunNumber, ToInt32); }},
    {"[Auto increment run number]",
     [](LineWriter& out, const Globals& g) { out.Line(std::string(FlagText(g.AutoIncRunNumber))); },
     [](LineReader& in, Globals& g) { return ReadFlag<VbBool>(in, g.AutoIncRunNumber, true, false); }},
    {"[Resume run]", [](LineWriter& out, const Globals& g) { out.Line(std::string(FlagText(g.ResumeRun))); },
     [](LineReader& in, Globals& g) { return ReadFlag<VbBool>(in, g.ResumeRun, true, false); }},
};

// The match is exact, so a header with trailing spaces is not recognized and its lines are skipped
// as unknown.
const Section* SectionOfHeader(const std::string& line)
{
    for (const Section& s : Sections) {
        if (line == s.header)
            return &s;
    }
    return nullptr;
}

void ShowSettingsFileError(const QString& path, const char* what)
{
    // The path is followed directly by the ending, which begins with a space.
    qc::ErrorBox(QStringLiteral("Quilo16 Settings File ") + path + QString::fromLatin1(what));
}

} // namespace

std::string SettingsFilePath()
{
    // An empty or relative XDG_CONFIG_HOME is ignored in favour of ~/.config under the home
    // folder; the file then lies in the company and product folders named by VersionRecord.
    QString configFolder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (configFolder.isEmpty() || QDir::isRelativePath(configFolder))
        configFolder = QDir::homePath() + QStringLiteral("/.config");
    return FileNameBytes(QDir::cleanPath(configFolder + "/" + VersionRecord::CompanyName + "/" +
                                         VersionRecord::ProductName + "/" + SettingsFileName));
}

// Uses the folder recorded when the state was created or last reset, not the current folder at the
// time of the call.
std::string StartupSettingsFilePath() { return StartupSettingsFilePath(G().StartupFolder); }

std::string StartupSettingsFilePath(const std::string& startupFolder)
{
    return FileNameBytes(QDir(FileNameText(startupFolder)).filePath(SettingsFileName));
}

std::optional<std::string> SettingsFileFound(const std::string& path, const std::string& fallbackPath)
{
    // The error_code overload keeps a missing or inaccessible path from throwing; such a path, an
    // empty name and a folder all count as not found.
    const auto isFile = [](const std::string& name) {
        std::error_code error;
        return !name.empty() && std::filesystem::is_regular_file(std::filesystem::path(name), error);
    };
    if (isFile(path))
        return path;
    if (isFile(fallbackPath))
        return fallbackPath;
    return std::nullopt;
}

// The text always holds every section, each with its current values.
std::string DeskSettingsText(const Quilo16_Globals& g)
{
    LineWriter out;
    for (const Section& s : Sections) {
        out.Line(std::string(s.header));
        s.write(out, g);
        out.Line(std::string());
    }
    return out.Take();
}

// Lines outside known sections are skipped; a header that appears twice is read twice, and the
// later values win.
void ReadDeskSettingsText(const std::string& text, Quilo16_Globals& g)
{
    LineReader in(text);
    std::string line;
    while (in.Next(line)) {
        if (const Section* s = SectionOfHeader(line)) {
            if (!s->read(in, g))
                return;
        }
    }
}

bool LoadDeskSettingsFromFile(const std::string& path, const std::string& fallbackPath)
{
    const std::optional<std::string> taken = SettingsFileFound(path, fallbackPath);
    if (!taken) {
        // The path tried last.
        ShowSettingsFileError(FileNameText(fallbackPath.empty() ? path : fallbackPath), " doesn't exist.");
        return false;
    }
    QByteArray bytes;
    // Passes the size cap, so an oversized file is reported in the same box as one that could not
    // be read.
    if (!qc::ReadWholeFile(*taken, MaxSettingsFileBytes, &bytes)) {
        ShowSettingsFileError(FileNameText(*taken), " could not be read.");
        return false;
    }
    // Reads into the live state without resetting it first, so sections missing from the file keep
    // their current values.
    ReadDeskSettingsText(bytes.toStdString(), G());
    return true;
}

bool LoadDeskSettingsFromFile() { return LoadDeskSettingsFromFile(SettingsFilePath(), StartupSettingsFilePath()); }

bool SaveDeskSettingsToFile(const std::string& path)
{
    const QString target = FileNameText(path);
    const std::string text = DeskSettingsText(G());
    // The parent folders are created first; if that fails, no write is attempted.
    const bool written = QDir().mkpath(QFileInfo(target).absolutePath()) &&
        qc::SaveWholeFile(target, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
    if (!written)
        ShowSettingsFileError(target, " could not be written.");
    return written;
}

// Always saves to the configuration folder, even when the settings were loaded from the startup
// folder.
bool SaveDeskSettingsToFile() { return SaveDeskSettingsToFile(SettingsFilePath()); }
