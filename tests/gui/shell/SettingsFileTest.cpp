// The application settings file: exact format, byte-for-byte round trip, the reader's tolerance,
// the fallback to the start-up folder and the writer's failures.
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Settings.h"

#include "SmallDisk.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <functional>
#include <string>
#include <vector>

namespace {

// Ends every line, the last one included, with CR LF, so a trailing "" in the list yields the
// closing blank line the writer puts after its last section; an empty list gives an empty string.
std::string CrLfLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines)
        text += l + "\r\n";
    return text;
}

// A file that cannot be opened yields a marker text naming the path instead of bytes, so a byte
// comparison fails with that path in its message; without the Text flag, CR LF and any other bytes
// come back unchanged.
std::string ReadBytes(const std::string& path)
{
    QFile f(QString::fromStdString(path));
    if (!f.open(QIODevice::ReadOnly))
        return "<cannot open " + path + ">";
    return f.readAll().toStdString();
}

// Creates the missing parent folders first, so a test can place a file in a subfolder such as
// "startup/" of the fresh temporary folder.
void WriteBytes(const std::string& path, const std::string& bytes)
{
    QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path;
    // Without the Text flag, the bytes reach the disk as given, including CR, LF, NUL and bytes
    // above 0x7F.
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Gives each test its own temporary folder and starts and ends it with reset global settings and
// an empty record of message boxes.
class SettingsFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A temporary folder that could not be made ends the test before any file is touched.
        ASSERT_TRUE(dir_.isValid());
        G().Reset();
        qtest::ClearBoxes();
    }
    void TearDown() override
    {
        // Resetting again after the test keeps values one test leaves in the shared global state
        // from reaching the next.
        G().Reset();
        qtest::ClearBoxes();
    }

    // Only joins the name onto the temporary folder; subfolders in the name are created later by
    // WriteBytes or by the writer itself.
    std::string Path(const char* name) const { return dir_.filePath(name).toStdString(); }

    QTemporaryDir dir_;
};

// A demo crate: two modules, files for two variants, list-mode settings.
void FillDemoState(Quilo16_Globals& g)
{
    // Two modules means exactly two slot lines are written, whatever the later slot entries hold.
    g.NumModules = 2;
    g.PXISlotMap[0] = 2;
    g.PXISlotMap[1] = 3;
    g.PXISlotMap[2] = 9; // beyond the module count: not written
    // Only two variants get firmware files; each of the others is still written, as its marker
    // line and two empty lines.
    g.CommFPGAFiles[RevBCD] = "/demo/fw/bcd_comm.bin";
    g.SPFPGAFiles[RevBCD] = "/demo/fw/bcd_sp.bin";
    g.CommFPGAFiles[RevF12b250m] = "/demo/fw/f250_comm.bin";
    g.SPFPGAFiles[RevF12b250m] = "/demo/fw/f250_sp.bin";
    g.DSPCodeFiles[RevBCD] = "/demo/dsp/bcd.ldr";
    g.DSPVarFiles[RevBCD] = "/demo/dsp/bcd.var";
    g.DSPListFiles[RevBCD] = "/demo/dsp/bcd.lst";
    g.DSPParFile = "/demo/default.set";
    g.ListModeDataPath = "/demo/lm/";
    g.HistogramDataPath = "/demo/mca/";
    g.OfflineAnalysisMode = 0;
    g.RunType = 256;
    g.PresetRunTime = 60;
    // Checked by the writer test as " .001": the writer drops the zero before the point.
    g.RunPollingInterval = 0.001;
    g.NumFIFOFills = 10;
    g.OutputFileBaseName = "Data";
    // Written as "-1", with the sign where the positive integers carry a blank.
    g.RunNumber = -1;
    // True is written as "1" and false as "0", with no leading blank.
    g.AutoIncRunNumber = true;
    g.ResumeRun = false;
}

TEST_F(SettingsFileTest, WriterWritesTheExactSectionsAndNumberForms)
{
    FillDemoState(G());
    const std::string path = Path("Quilo16_Desk_Settings.txt");
    ASSERT_TRUE(SaveDeskSettingsToFile(path));
    // Every section is its bracketed header, its value lines and one empty line. Each of the eight
    // variant markers is followed by two firmware lines or three DSP lines, empty when unset, and
    // each variant section ends with one more empty line.
    const std::string expected = CrLfLines({
        "[Number of Quilo-16 modules]",
        " 2",
        "",
        "[Module PXI slot number]",
        " 2",
        " 3",
        "",
        "[FPGA Firmware files]",
        "*** Rev-B/C/D ***",
        "/demo/fw/bcd_comm.bin",
        "/demo/fw/bcd_sp.bin",
        "*** Rev-F-14Bit-100MSPS ***",
        "",
        "",
        "*** Rev-F-16Bit-100MSPS ***",
        "",
        "",
        "*** Rev-F-12Bit-250MSPS ***",
        "/demo/fw/f250_comm.bin",
        "/demo/fw/f250_sp.bin",
        "*** Rev-F-14Bit-250MSPS ***",
        "",
        "",
        "*** Rev-F-16Bit-250MSPS ***",
        "",
        "",
        "*** Rev-F-12Bit-500MSPS ***",
        "",
        "",
        "*** Rev-F-14Bit-500MSPS ***",
        "",
        "",
        "",
        "[DSP Code files]",
        "*** Rev-B/C/D ***",
        "/demo/dsp/bcd.ldr",
        "/demo/dsp/bcd.var",
        "/demo/dsp/bcd.lst",
        "*** Rev-F-14Bit-100MSPS ***",
        "",
        "",
        "",
        "*** Rev-F-16Bit-100MSPS ***",
        "",
        "",
        "",
        "*** Rev-F-12Bit-250MSPS ***",
        "",
        "",
        "",
        "*** Rev-F-14Bit-250MSPS ***",
        "",
        "",
        "",
        "*** Rev-F-16Bit-250MSPS ***",
        "",
        "",
        "",
        "*** Rev-F-12Bit-500MSPS ***",
        "",
        "",
        "",
        "*** Rev-F-14Bit-500MSPS ***",
        "",
        "",
        "",
        "",
        "[DSP parameters file]",
        "/demo/default.set",
        "",
        "[Output data file paths]",
        "/demo/lm/",
        "/demo/mca/",
        "",
        "[Offline analysis mode]",
        "0",
        "",
        "[Run type]",
        " 256",
        "",
        "[Run time [s]]",
        " 60",
        "",
        "[Run status polling interval [s]]",
        " .001",
        "",
        "[Number of FIFO fills for Module #0]",
        " 10",
        "",
        "[Output file base name]",
        "Data",
        "",
        "[Run number]",
        "-1",
        "",
        "[Auto increment run number]",
        "1",
        "",
        "[Resume run]",
        "0",
        "",
    });
    // The whole file is compared, so any change of spacing, number form, line end or section order
    // fails here.
    EXPECT_EQ(ReadBytes(path), expected);
    // A successful save shows no message box.
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(SettingsFileTest, RoundTripIsByteForByteWhateverTheLocale)
{
    // Keeps the default locale so it can be restored once the files are written.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // "," would be its separator
    Quilo16_Globals& g = G();
    FillDemoState(g);
    // Twenty-four modules is the largest count the reader keeps, as the count table below shows.
    g.NumModules = 24;
    for (int m = 0; m < 24; ++m)
        g.PXISlotMap[m] = static_cast<int16_t>(m % 2 ? -m : m + 2);
    for (int v = 0; v < NumHardwareVariants; ++v) {
        const std::string n = std::to_string(v);
        g.CommFPGAFiles[v] = "/fw/" + n + " comm.bin";
        // The value keeps its leading blank after the round trip, so the reader does not trim text
        // values.
        g.SPFPGAFiles[v] = " leading blank " + n;
        g.DSPCodeFiles[v] = "/dsp/" + n + ".ldr";
        g.DSPVarFiles[v] = "[Run type]"; // a text that looks like a header stays a value
        g.DSPListFiles[v] = "*** Rev-B/C/D ***";
    }
    // The non-ASCII folder name has to come back unchanged through the save and the load.
    g.DSPParFile = "/Ünïcode folder/p.set";
    g.OfflineAnalysisMode = 1;
    // The smallest int16 value, the extreme the run-type field can hold; the other integers below
    // use the int32 extremes.
    g.RunType = -32768;
    // Fifteen significant digits that the written text must carry back to the same double.
    g.PresetRunTime = 123456.789012345;
    g.RunPollingInterval = 1e-5;
    g.NumFIFOFills = 2147483647;
    g.OutputFileBaseName = "trailing blank ";
    g.RunNumber = -2147483647 - 1;
    g.ResumeRun = true;
    // A copy of the state as written, since g itself is reset and then refilled by the load.
    const Quilo16_Globals written = g;

    const std::string first = Path("a/Quilo16_Desk_Settings.txt");
    const std::string second = Path("b/Quilo16_Desk_Settings.txt");
    // Save, reset, load and save again. Equal bytes in the two files show that reading the
    // writer's own output reproduces it exactly.
    ASSERT_TRUE(SaveDeskSettingsToFile(first));
    g.Reset();
    ASSERT_TRUE(LoadDeskSettingsFromFile(first));
    ASSERT_TRUE(SaveDeskSettingsToFile(second));
    QLocale::setDefault(before);

    EXPECT_EQ(ReadBytes(first), ReadBytes(second));
    // The small real is written as " 1E-05": capital E and a two-digit exponent, with no comma
    // from the German default locale.
    EXPECT_NE(ReadBytes(first).find("\r\n 1E-05\r\n"), std::string::npos) << ReadBytes(first);
    EXPECT_EQ(g.NumModules, 24);
    for (int m = 0; m < 24; ++m)
        EXPECT_EQ(g.PXISlotMap[m], written.PXISlotMap[m]) << m;
    for (int v = 0; v < NumHardwareVariants; ++v) {
        EXPECT_EQ(g.CommFPGAFiles[v], written.CommFPGAFiles[v]);
        EXPECT_EQ(g.SPFPGAFiles[v], written.SPFPGAFiles[v]);
        EXPECT_EQ(g.DSPCodeFiles[v], written.DSPCodeFiles[v]);
        EXPECT_EQ(g.DSPVarFiles[v], written.DSPVarFiles[v]);
        EXPECT_EQ(g.DSPListFiles[v], written.DSPListFiles[v]);
    }
    EXPECT_EQ(g.DSPParFile, written.DSPParFile);
    EXPECT_EQ(g.ListModeDataPath, written.ListModeDataPath);
    EXPECT_EQ(g.HistogramDataPath, written.HistogramDataPath);
    EXPECT_EQ(g.OfflineAnalysisMode, 1);
    EXPECT_EQ(g.RunType, -32768);
    EXPECT_DOUBLE_EQ(g.PresetRunTime, 123456.789012345);
    EXPECT_DOUBLE_EQ(g.RunPollingInterval, 1e-5);
    EXPECT_EQ(g.NumFIFOFills, 2147483647);
    EXPECT_EQ(g.OutputFileBaseName, "trailing blank ");
    EXPECT_EQ(g.RunNumber, -2147483647 - 1);
    // A flag read back as true holds the word -1, not 1.
    EXPECT_EQ(g.AutoIncRunNumber.Word(), -1);
    EXPECT_EQ(g.ResumeRun.Word(), -1);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

// ---- The reader's tolerance. Every case starts from the same earlier values, so "kept" shows.

void FillEarlierValues(Quilo16_Globals& g)
{
    // Three modules makes the reader take three slot lines when a file gives no count. Slot 0 = 7
    // is the earlier value the count table expects, while the other slots stay at the reset value
    // 0.
    g.NumModules = 3;
    g.PXISlotMap[0] = 7;
    g.RunType = 769;
    g.PresetRunTime = 5;
    g.RunPollingInterval = 1;
    g.NumFIFOFills = 4;
    g.RunNumber = 9;
    g.OfflineAnalysisMode = 1;
    g.AutoIncRunNumber = true;
    g.ListModeDataPath = "/old/lm/";
    g.HistogramDataPath = "/old/mca/";
    g.CommFPGAFiles[RevBCD] = "/old/comm";
    g.DSPCodeFiles[RevBCD] = "/old/code";
    g.OutputFileBaseName = "Old";
}

// One reader case: name becomes the test name and what operator<< prints, text is the file's exact
// bytes, and check inspects the globals after the load.
struct ToleranceCase
{
    const char* name;
    std::string text;
    std::function<void(const Quilo16_Globals&)> check;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
std::ostream& operator<<(std::ostream& os, const ToleranceCase& c) { return os << c.name; }

class SettingsReaderTolerance : public SettingsFileTest, public ::testing::WithParamInterface<ToleranceCase>
{ };

// Every case must load successfully and show no message box: the reader skips or keeps what it
// cannot use without reporting it.
TEST_P(SettingsReaderTolerance, ReadsWhatItCanAndKeepsTheRest)
{
    FillEarlierValues(G());
    const std::string path = Path("Quilo16_Desk_Settings.txt");
    WriteBytes(path, GetParam().text);
    EXPECT_TRUE(LoadDeskSettingsFromFile(path));
    GetParam().check(G());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

const ToleranceCase ToleranceCases[] = {
    {"EmptyFileChangesNothing", "",
     [](const Quilo16_Globals& g) {
         // An empty file still counts as a successful load.
         EXPECT_EQ(g.NumModules, 3);
         EXPECT_EQ(g.RunType, 769);
     }},
    {"LfOnly", "[Output data file paths]\n/lm/\n/mca/\n\n[Run type]\n 256\n",
     [](const Quilo16_Globals& g) {
         // Lone LF line ends are read like CR LF.
         EXPECT_EQ(g.ListModeDataPath, "/lm/");
         EXPECT_EQ(g.HistogramDataPath, "/mca/");
         EXPECT_EQ(g.RunType, 256);
     }},
    {"CrLf", "[Output data file paths]\r\n/lm/\r\n/mca/\r\n\r\n[Run type]\r\n 256\r\n",
     [](const Quilo16_Globals& g) {
         // The CR is not part of the value, so the paths come back without it.
         EXPECT_EQ(g.ListModeDataPath, "/lm/");
         EXPECT_EQ(g.HistogramDataPath, "/mca/");
         EXPECT_EQ(g.RunType, 256);
     }},
    {"LastLineWithoutLineEnd", "[Output file base name]\r\nRun",
     [](const Quilo16_Globals& g) { EXPECT_EQ(g.OutputFileBaseName, "Run"); }},
    {"NoNumberKeepsTheValueAndConsumesItsLine",
     "[Run type]\nabc\n[Run time [s]]\n1,5\n[Number of FIFO fills for Module #0]\n\n[Run number]\n 12\n",
     [](const Quilo16_Globals& g) {
         // "abc" is no number, and "1,5" is none either, whatever the locale. The empty FIFO line
         // leaves 4, and each unreadable value line is still used up, so the run-number section
         // after them is found.
         EXPECT_EQ(g.RunType, 769);
         EXPECT_EQ(g.PresetRunTime, 5);
         EXPECT_EQ(g.NumFIFOFills, 4);
         EXPECT_EQ(g.RunNumber, 12);
     }},
    {"AHeaderTakenAsAValueIsConsumed", "[Run type]\n[Run number]\n 12\n",
     [](const Quilo16_Globals& g) {
         // The run-number header was read as the run type's value, which is no number, so 769 is
         // kept; " 12" then stands alone at the top level and is skipped.
         EXPECT_EQ(g.RunType, 769);
         EXPECT_EQ(g.RunNumber, 9); // its header was the run type's value line
     }},
    {"OutOfRangeKeepsTheValue",
     "[Run type]\n 40000\n[Run number]\n 3000000000\n[Run time [s]]\n 1E+400\n"
     "[Run status polling interval [s]]\n inf\n",
     [](const Quilo16_Globals& g) {
         // 40000 is beyond int16, 3000000000 is beyond int32, 1E+400 is beyond any double and
         // "inf" is not taken, so all four earlier values are kept.
         EXPECT_EQ(g.RunType, 769);
         EXPECT_EQ(g.RunNumber, 9);
         EXPECT_EQ(g.PresetRunTime, 5);
         EXPECT_EQ(g.RunPollingInterval, 1);
     }},
    {"ModuleCount24ReadsTwentyFourSlots",
     [] {
         // Twenty-five slot lines for a count of 24; the extra line is left at the top level,
         // where it is skipped.
         std::string text = "[Number of Quilo-16 modules]\n 24\n[Module PXI slot number]\n";
         for (int m = 0; m < 25; ++m)
             text += " " + std::to_string(m + 2) + "\n";
         return text;
     }(),
     [](const Quilo16_Globals& g) {
         EXPECT_EQ(g.NumModules, 24);
         EXPECT_EQ(g.PXISlotMap[0], 2);
         // Slot m gets m + 2, so slot 23 gets 25.
         EXPECT_EQ(g.PXISlotMap[23], 25);
     }},
    {"SlotsBeforeTheCountAreSkipped", "[Module PXI slot number]\n 4\n[Number of Quilo-16 modules]\n 1\n",
     [](const Quilo16_Globals& g) {
         // read with the earlier count 3: " 4", the count header and " 1" become slot lines
         EXPECT_EQ(g.PXISlotMap[0], 4);
         // The third slot line is " 1", taken from the count's own value line.
         EXPECT_EQ(g.PXISlotMap[2], 1);
         // The count header was used up as a slot line, so the count is never read.
         EXPECT_EQ(g.NumModules, 3);
     }},
    {"RealInAnIntegerFieldRoundsHalvesToEven",
     "[Run type]\n 256.5\n[Number of FIFO fills for Module #0]\n 7.5\n[Run number]\n 1e3\n",
     [](const Quilo16_Globals& g) {
         // 256.5 rounds to the even 256 and 7.5 to the even 8, while 1e3 shows that an exponent
         // form is read in an integer field.
         EXPECT_EQ(g.RunType, 256);
         EXPECT_EQ(g.NumFIFOFills, 8);
         EXPECT_EQ(g.RunNumber, 1000);
     }},
    {"BlanksAroundNumbersAreRead", "[Run number]\n\t 42  \n[Run time [s]]\n  .25 \n",
     [](const Quilo16_Globals& g) {
         // Tabs and blanks on both sides of a number are ignored.
         EXPECT_EQ(g.RunNumber, 42);
         EXPECT_EQ(g.PresetRunTime, 0.25);
     }},
    {"HeaderWithTrailingBlankIsNoHeader", "[Run number] \n 42\n",
     [](const Quilo16_Globals& g) { EXPECT_EQ(g.RunNumber, 9); }},
    {"OfflineTwoIsZero", "[Offline analysis mode]\n2\n",
     [](const Quilo16_Globals& g) { EXPECT_EQ(g.OfflineAnalysisMode, 0); }},
    {"OfflineBlankOneIsOne", "[Offline analysis mode]\n 1\n[Auto increment run number]\n0\n[Resume run]\n 1 \n",
     [](const Quilo16_Globals& g) {
         // Blanks around a flag's digit are accepted, and 1 gives the word -1 while 0 gives 0.
         EXPECT_EQ(g.OfflineAnalysisMode, 1);
         EXPECT_EQ(g.AutoIncRunNumber.Word(), 0);
         EXPECT_EQ(g.ResumeRun.Word(), -1);
     }},
    {"FlagThatIsNoNumberIsKept", "[Offline analysis mode]\nyes\n[Auto increment run number]\n\n",
     [](const Quilo16_Globals& g) {
         // "yes" and an empty line are no numbers, so both flags keep their earlier values.
         EXPECT_EQ(g.OfflineAnalysisMode, 1);
         EXPECT_TRUE(g.AutoIncRunNumber);
     }},
    {"EndOfFileInsideASectionKeepsWhatWasRead", "[Output data file paths]\n/new/lm/",
     [](const Quilo16_Globals& g) {
         // The end of the file after the first path still leaves the load successful; the second
         // path keeps its earlier value.
         EXPECT_EQ(g.ListModeDataPath, "/new/lm/");
         EXPECT_EQ(g.HistogramDataPath, "/old/mca/");
     }},
    {"EndOfFileInsideAVariantBlock", "[FPGA Firmware files]\n*** Rev-B/C/D ***\n/new/comm\n",
     [](const Quilo16_Globals& g) {
         EXPECT_EQ(g.CommFPGAFiles[RevBCD], "/new/comm");
         // Never set by FillEarlierValues, so the empty string here is the reset value, left
         // untouched.
         EXPECT_EQ(g.SPFPGAFiles[RevBCD], "");
     }},
    {"ShortVariantSectionSwallowsTheNextHeader",
     "[FPGA Firmware files]\n*** Rev-B/C/D ***\n/c\n/s\n\n[DSP Code files]\n*** Rev-B/C/D ***\n/code\n/var\n/lst\n",
     [](const Quilo16_Globals& g) {
         // The remaining rounds consume the empty line and the DSP header; the DSP block's marker
         // then starts another FPGA block, and the DSP section is never read.
         EXPECT_EQ(g.CommFPGAFiles[RevBCD], "/code");
         // The lines after the second Rev-B/C/D marker fill the firmware fields, not the DSP ones.
         EXPECT_EQ(g.SPFPGAFiles[RevBCD], "/var");
         // The DSP code field keeps its earlier value.
         EXPECT_EQ(g.DSPCodeFiles[RevBCD], "/old/code");
     }},
    {"MarkersInAnyOrder",
     "[DSP Code files]\n*** Rev-F-14Bit-500MSPS ***\n/c7\n/v7\n/l7\n*** Rev-B/C/D ***\n/c0\n/v0\n/l0\n",
     [](const Quilo16_Globals& g) {
         // Each block goes to the variant its marker names, in whatever order the markers come.
         EXPECT_EQ(g.DSPCodeFiles[RevF14b500m], "/c7");
         EXPECT_EQ(g.DSPListFiles[RevF14b500m], "/l7");
         EXPECT_EQ(g.DSPVarFiles[RevBCD], "/v0");
     }},
    {"ALaterSectionWins", "[Run number]\n 1\n\n[Run number]\n 2\n",
     [](const Quilo16_Globals& g) { EXPECT_EQ(g.RunNumber, 2); }},
    {"BinaryJunkIsSkipped", std::string("\0\xff\r\r\n[Run type\n\x80[Run type]\n", 24) + " 256\n",
     [](const Quilo16_Globals& g) { EXPECT_EQ(g.RunType, 769); }},
};

// Each case's name becomes the test's name; gtest needs these to be unique and made of letters and
// digits, as all the names in the table are.
INSTANTIATE_TEST_SUITE_P(Cases, SettingsReaderTolerance, ::testing::ValuesIn(ToleranceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- The module count is brought into 1..24, and the slots of that many modules are read.

struct CountCase
{
    const char* name;
    const char* line; // the count's value line
    int modules; // NumModules afterwards (the earlier value is 3)
};

std::ostream& operator<<(std::ostream& os, const CountCase& c) { return os << c.name; }

class ModuleCountTable : public SettingsFileTest, public ::testing::WithParamInterface<CountCase>
{ };

TEST_P(ModuleCountTable, CountIsClampedAndItsSlotsRead)
{
    // A copy, so the case's fields can be read without calling GetParam again.
    const CountCase c = GetParam();
    FillEarlierValues(G());
    // 30 slot lines (slots 2..31), then a section that must still be found.
    std::string text = std::string("[Number of Quilo-16 modules]\n") + c.line + "\n[Module PXI slot number]\n";
    // Thirty slot lines is more than any clamped count takes, so the lines left over must be
    // skipped.
    for (int m = 0; m < 30; ++m)
        text += " " + std::to_string(m + 2) + "\n";
    // The run-number section after the slots is found only if the lines beyond the count are
    // skipped at the top level.
    text += "\n[Run number]\n 12\n";
    const std::string path = Path("Quilo16_Desk_Settings.txt");
    WriteBytes(path, text);
    ASSERT_TRUE(LoadDeskSettingsFromFile(path));

    Quilo16_Globals& g = G();
    EXPECT_EQ(g.NumModules, c.modules);
    for (int m = 0; m < MaxModules; ++m) {
        // Slot 0 was 7 before the load; every other slot holds the reset value 0.
        const int earlier = m == 0 ? 7 : 0;
        // Exactly the first NumModules slots are read, with slot m getting m + 2; for the Junk
        // case the earlier count 3 gives slots 2, 3 and 4.
        EXPECT_EQ(g.PXISlotMap[m], m < c.modules ? m + 2 : earlier) << "module " << m;
    }
    EXPECT_EQ(g.RunNumber, 12); // the slot lines beyond the count are skipped at the top level
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    // A later Save keeps the modules and slots that were read.
    std::string written =
        "[Number of Quilo-16 modules]\r\n " + std::to_string(c.modules) + "\r\n\r\n" + "[Module PXI slot number]\r\n";
    for (int m = 0; m < c.modules; ++m)
        written += " " + std::to_string(m + 2) + "\r\n";
    // DeskSettingsText gives the text a save would write, without a file, and its opening part is
    // compared with the expected count and slot lines.
    EXPECT_EQ(DeskSettingsText(g).substr(0, written.size()), written);
}

// Counts are clamped into 1..24: 0 and -1 give 1, 25, 30 and 70000 give 24, and 2.5 rounds to the
// even 2. Text that is no number, an empty line, or 1E+400, which no double holds, keeps the
// earlier 3.
const CountCase CountCases[] = {
    {"Zero", " 0", 1},
    {"One", " 1", 1},
    {"TwentyFour", " 24", 24},
    {"TwentyFive", " 25", 24},
    {"Thirty", " 30", 24},
    {"MinusOne", "-1", 1},
    {"Junk", "lots", 3},
    {"Empty", "", 3},
    {"BeyondInt16", " 70000", 24},
    {"RealRoundsHalvesToEven", " 2.5", 2},
    {"BeyondEveryNumber", " 1E+400", 3},
};

INSTANTIATE_TEST_SUITE_P(Cases, ModuleCountTable, ::testing::ValuesIn(CountCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A state whose count was never set (0 modules, before the main window starts) is written with
// the count the reader will take, so the file reads back to the same bytes.
TEST_F(SettingsFileTest, UnsetModuleCountIsWrittenAsOneModuleAndReadsBackTheSame)
{
    Quilo16_Globals& g = G();
    // Zero modules: the writer must still write a count the reader keeps, and one slot line.
    g.NumModules = 0;
    g.PXISlotMap[0] = 5;
    const std::string first = DeskSettingsText(g);
    // Sixty-eight characters is the length of the expected count section plus the slot section
    // with its closing blank line.
    EXPECT_EQ(first.substr(0, 68), "[Number of Quilo-16 modules]\r\n 1\r\n\r\n[Module PXI slot number]\r\n 5\r\n\r\n");
    const std::string path = Path("Quilo16_Desk_Settings.txt");
    WriteBytes(path, first);
    ASSERT_TRUE(LoadDeskSettingsFromFile(path));
    EXPECT_EQ(g.NumModules, 1);
    // After reading the count 1, the text comes out the same as the first text.
    EXPECT_EQ(DeskSettingsText(g), first);
}

TEST_F(SettingsFileTest, MissingFileIsReportedAndChangesNothing)
{
    G().RunType = 256;
    const std::string primary = Path("config/Quilo16_Desk_Settings.txt");
    const std::string fallback = Path("startup/Quilo16_Desk_Settings.txt");
    // Neither file exists, so the load fails with exactly one error box.
    EXPECT_FALSE(LoadDeskSettingsFromFile(primary, fallback));
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    // The path named is the start-up folder's, the one tried last.
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), "Quilo16 Settings File " + fallback + " doesn't exist.");
    // A failed load leaves the settings as they were.
    EXPECT_EQ(G().RunType, 256);

    qtest::ClearBoxes();
    // A folder at the settings path is reported as a missing file.
    QDir().mkpath(QString::fromStdString(primary)); // a folder of that name is no settings file
    // With only one path given, the message names that path.
    EXPECT_FALSE(LoadDeskSettingsFromFile(primary));
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), "Quilo16 Settings File " + primary + " doesn't exist.");
}

TEST_F(SettingsFileTest, StartupFolderFileIsReadWhenTheConfigFolderHasNone)
{
    const std::string primary = Path("config/Quilo16_Desk_Settings.txt");
    const std::string fallback = Path("startup/Quilo16_Desk_Settings.txt");
    WriteBytes(fallback, "[Run number]\r\n 5\r\n");
    // A missing config-folder file is no error when the start-up folder's file exists: the load
    // succeeds and shows no box.
    EXPECT_TRUE(LoadDeskSettingsFromFile(primary, fallback));
    EXPECT_EQ(G().RunNumber, 5);

    WriteBytes(primary, "[Run number]\r\n 6\r\n"); // both exist: the config folder's wins
    EXPECT_TRUE(LoadDeskSettingsFromFile(primary, fallback));
    EXPECT_EQ(G().RunNumber, 6);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(SettingsFileTest, WriterCreatesItsFolderAndReplacesTheFile)
{
    const std::string path = Path("Quilo Instruments/Quilo16_Desk/Quilo16_Desk_Settings.txt");
    // Ten thousand bytes, far more than the new text, so any part of the old file that survived
    // would show as a leftover 'x'.
    WriteBytes(path, std::string(10000, 'x'));
    G().NumModules = 1;
    ASSERT_TRUE(SaveDeskSettingsToFile(path));
    const std::string bytes = ReadBytes(path);
    // rfind(text, 0) == 0 tests that the file starts with text.
    EXPECT_EQ(bytes.rfind("[Number of Quilo-16 modules]\r\n 1\r\n\r\n", 0), 0u) << bytes.substr(0, 60);
    EXPECT_EQ(bytes.find('x'), std::string::npos);

    const std::string fresh = Path("new/deeper/Quilo16_Desk_Settings.txt");
    // Two levels of missing folders are created by the writer.
    EXPECT_TRUE(SaveDeskSettingsToFile(fresh));
    // The state is unchanged, so the fresh file has the same bytes.
    EXPECT_EQ(ReadBytes(fresh), bytes);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(SettingsFileTest, WriterFailureIsReported)
{
    // A plain file stands where the writer needs a folder, so the settings file cannot be created.
    WriteBytes(Path("plainfile"), "not a folder");
    const std::string path = Path("plainfile/Quilo16_Desk_Settings.txt");
    EXPECT_FALSE(SaveDeskSettingsToFile(path));
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), "Quilo16 Settings File " + path + " could not be written.");
    // The plain file in the way is left as it was.
    EXPECT_EQ(ReadBytes(Path("plainfile")), "not a folder");
}

// A full disk: the settings text is small enough to sit in a write buffer until the file is
// closed, so only a checked flush finds that it never reached the disk.
TEST_F(SettingsFileTest, WriterOnAFullDiskReportsTheFailureAndKeepsTheOldFile)
{
    // A small tmpfs that can be filled; without root it cannot be mounted and the test is skipped.
    qtest::SmallDisk disk;
    if (!disk.Mounted())
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const std::string path = disk.Path("Quilo16_Desk_Settings.txt");
    // An earlier settings file that must survive the failed save.
    ASSERT_TRUE(disk.Write("Quilo16_Desk_Settings.txt", "[Number of Quilo-16 modules]\r\n 3\r\n\r\n"));
    disk.Fill();
    G().NumModules = 1;
    EXPECT_FALSE(SaveDeskSettingsToFile(path));
    // Exactly one error box, with the write message.
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"Quilo16 Settings File " + path + " could not be written."});
    EXPECT_EQ(ReadBytes(path), "[Number of Quilo-16 modules]\r\n 3\r\n\r\n");
    // Only the settings file is in the folder, so no other file is left beside it.
    EXPECT_EQ(disk.Names(), "Quilo16_Desk_Settings.txt");
}

// ---- Where the file lives

class EnvironmentGuard
{
public:
    // Records whether the variable was set and its value, so the destructor can put the
    // environment back as it was.
    explicit EnvironmentGuard(const char* name)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), value_(qgetenv(name))
    { }
    // Restores a variable that was set, even to an empty value, and removes one that was not.
    ~EnvironmentGuard()
    {
        if (had_)
            qputenv(name_, value_);
        else
            qunsetenv(name_);
    }

private:
    // Not copied: the caller's string must outlive the guard, as the string literals used here do.
    const char* name_;
    // Needed because qgetenv returns an empty array both for an unset variable and for an empty
    // one.
    bool had_;
    QByteArray value_;
};

TEST_F(SettingsFileTest, PathIsInTheUsersConfigFolder)
{
    // The guards come before any change, so both variables are restored when the test ends.
    EnvironmentGuard xdg("XDG_CONFIG_HOME");
    EnvironmentGuard home("HOME");
    qputenv("HOME", "/home/operator");

    qputenv("XDG_CONFIG_HOME", "/cfg");
    // An absolute XDG_CONFIG_HOME is used as the config folder, with the vendor and application
    // folders below it.
    EXPECT_EQ(SettingsFilePath(), "/cfg/Quilo Instruments/Quilo16_Desk/Quilo16_Desk_Settings.txt");
    qunsetenv("XDG_CONFIG_HOME");
    // With XDG_CONFIG_HOME unset, the config folder is .config under HOME.
    EXPECT_EQ(SettingsFilePath(), "/home/operator/.config/Quilo Instruments/Quilo16_Desk/Quilo16_Desk_Settings.txt");
    qputenv("XDG_CONFIG_HOME", "relative/cfg"); // not absolute: ignored
    EXPECT_EQ(SettingsFilePath(), "/home/operator/.config/Quilo Instruments/Quilo16_Desk/Quilo16_Desk_Settings.txt");

    G().StartupFolder = "/opt/run";
    // The start-up path is the start-up folder plus the file name, with no subfolders.
    EXPECT_EQ(StartupSettingsFilePath(), "/opt/run/Quilo16_Desk_Settings.txt");
}

TEST_F(SettingsFileTest, TheRealPathsAreUsedWithoutArguments)
{
    EnvironmentGuard xdg("XDG_CONFIG_HOME");
    // Points the config folder into the temporary folder, so the user's own settings file is never
    // read or written.
    qputenv("XDG_CONFIG_HOME", dir_.filePath("cfg").toUtf8());
    G().StartupFolder = dir_.filePath("start").toStdString();
    // Only the start-up folder's file exists, so the load with no arguments has to fall back to
    // it.
    WriteBytes(StartupSettingsFilePath(), "[Run type]\r\n 769\r\n");

    EXPECT_TRUE(LoadDeskSettingsFromFile());
    EXPECT_EQ(G().RunType, 769);
    // Save writes to the config folder, never to the start-up folder.
    G().RunType = 256;
    ASSERT_TRUE(SaveDeskSettingsToFile());
    // The start-up file still holds the text written before the save.
    EXPECT_EQ(ReadBytes(StartupSettingsFilePath()), "[Run type]\r\n 769\r\n");
    EXPECT_TRUE(QFileInfo(QString::fromStdString(SettingsFilePath())).isFile());
    // The saved file lies under the temporary config folder.
    EXPECT_EQ(SettingsFilePath().rfind(dir_.filePath("cfg").toStdString(), 0), 0u);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

} // namespace
