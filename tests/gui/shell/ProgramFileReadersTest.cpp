// The program's readers of outside files, the settings file and the DSP views' name files, against
// what they may be given instead: a folder, a named pipe that nobody writes to, an empty file and a
// file far larger than its format allows. Each returns at once; the settings reader says why.
#include "dsp/DspNameFile.h"
#include "shell/FileNames.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Settings.h"

#include "FileKinds.h"
#include "TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using qtest::FileKind;

struct Reader
{
    const char* name;
    const char* file; // its own file
    bool (*read)(const std::string&); // true when the reader took the file
};

const Reader Readers[] = {
    {"Settings", "[Number of Quilo-16 modules]\r\n 2\r\n\r\n",
     [](const std::string& path) { return LoadDeskSettingsFromFile(path); }},
    {"DspNameFile", "mod  4a000  MODNUM\r\n",
     [](const std::string& path) { return dspnames::ReadLines(FileNameText(path)).has_value(); }},
};

struct Case
{
    const Reader* reader;
    FileKind kind;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.reader->name << " " << qtest::KindName(c.kind); }

std::vector<Case> AllCases()
{
    std::vector<Case> cases;
    for (const Reader& r : Readers)
        for (FileKind k : qtest::AllFileKinds)
            cases.push_back({&r, k});
    return cases;
}

class ProgramFileReadersTest : public ::testing::TestWithParam<Case>
{
protected:
    void SetUp() override
    {
        G().Reset();
        qtest::ClearBoxes();
    }
    void TearDown() override
    {
        G().Reset();
        qtest::ClearBoxes();
    }
    QTemporaryDir dir;
};

TEST_P(ProgramFileReadersTest, RefusesWhatIsNotItsFileAtOnce)
{
    const Reader& reader = *GetParam().reader;
    const FileKind kind = GetParam().kind;
    const std::string path = dir.filePath(QString::fromLatin1(qtest::KindName(kind))).toStdString();
    ASSERT_TRUE(qtest::MakeFileKind(path, kind, reader.file));
    const int16_t modulesBefore = G().NumModules;
    bool took = false;
    const std::size_t growth = qtest::PeakMemoryGrowth([&] { took = reader.read(path); });
    EXPECT_EQ(took, kind == FileKind::Regular || kind == FileKind::Empty);
    EXPECT_LT(growth, qtest::ReaderMemoryBound);
    if (std::string(reader.name) != "Settings")
        return;
    const std::string reason = kind == FileKind::Folder || kind == FileKind::NamedPipe ? " doesn't exist."
        : kind == FileKind::Huge                                                       ? " could not be read."
                                                                                       : "";
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              reason.empty() ? std::vector<std::string> {}
                             : std::vector<std::string> {"Quilo16 Settings File " + path + reason});
    EXPECT_EQ(G().NumModules, kind == FileKind::Regular ? 2 : modulesBefore);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ProgramFileReadersTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(info.param.reader->name) + qtest::KindName(info.param.kind);
});

} // namespace
