// Every reader of outside files against what it may be given instead of its file: a folder, a
// named pipe that nobody writes to, an empty file and a file far larger than its format allows.
// Each returns at once with its failure (no wait on the pipe, no read of the huge file) and reads
// its own file as before.
#include "QuiloLib.h"

#include "FileKinds.h"
#include "Histogram.h"
#include "ListMode.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

using qlib::LogText;
using qtest::FileKind;

constexpr int16_t kSlot = 3; // a 14-bit 100 MSPS module of the built-in crate
const char* const kVariant = "RevF14b100m";

std::string Bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string McaFile()
{
    const std::vector<uint32_t> bins(quilo::mca::kBins, 7u);
    quilo::mca::Channels channels;
    channels.fill(bins);
    std::string file = quilo::mca::HeaderOf(0, 100, channels);
    for (const auto& c : channels)
        file.append(reinterpret_cast<const char*>(c.data()), c.size_bytes());
    return file;
}

std::string ListModeFile()
{
    std::vector<uint32_t> words;
    quilo::lm::Record r;
    for (uint16_t e = 0; e < 10; ++e) {
        r.energy = e;
        quilo::lm::AppendRecord(words, r, {});
    }
    return quilo::lm::FileHeader() + std::string(reinterpret_cast<const char*>(words.data()), words.size() * 4);
}

int32_t BootWith(const std::string& comm, const std::string& var)
{
    return QLIB(Quilo16BootModule)(comm.c_str(), qlib::Firmware(kVariant, "quilo16_sp.bin").c_str(), "",
                                   qlib::Firmware(kVariant, "quilo16_dsp.ldr").c_str(), qlib::DefaultSet().c_str(),
                                   var.c_str(), 0, 0x7F);
}

struct Reader
{
    const char* name;
    std::string (*file)(); // the reader's own file
    bool (*read)(const std::string&); // true when the reader took the file
    bool takesEmpty = false;
};

const Reader kReaders[] = {
    {"Histogram", McaFile,
     [](const std::string& p) {
         std::vector<uint32_t> bins(16);
         return QLIB(Quilo16ReadHistogramFromFile)(p.c_str(), bins.data(), 16, 0, 0) == 0;
     }},
    {"ListMode", ListModeFile,
     [](const std::string& p) {
         std::vector<uint32_t> counts(24);
         return QLIB(Quilo16GetModuleEvents)(p.c_str(), counts.data()) == 0;
     }},
    {"ParameterFile", [] { return Bytes(qlib::DefaultSet()); },
     [](const std::string& p) { return QLIB(Quilo16LoadDSPParametersFromFile)(p.c_str()) == 0; }},
    {"FpgaFile", [] { return Bytes(qlib::Firmware(kVariant, "quilo16_comm.bin")); },
     [](const std::string& p) { return BootWith(p, qlib::Firmware(kVariant, "quilo16_dsp.var")) == 0; }},
    {"DspVariableFile", [] { return Bytes(qlib::Firmware(kVariant, "quilo16_dsp.var")); },
     [](const std::string& p) { return BootWith(qlib::Firmware(kVariant, "quilo16_comm.bin"), p) == 0; }},
    // The crate file is read at every reset; a refused one leaves the built-in crate (slot 25 too).
    {"CrateFile", [] { return std::string("3 15 1000 14 100\n"); },
     [](const std::string& p) {
         ::setenv("QUILO16_SIM_CRATE", p.c_str(), 1);
         QLIB(QuiloSimReset)();
         ::unsetenv("QUILO16_SIM_CRATE");
         const int16_t slot25[] = {25};
         return QLIB(Quilo16InitSystem)(1, slot25, 0) < 0;
     },
     true},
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
    for (const Reader& r : kReaders)
        for (FileKind k : qtest::AllFileKinds)
            cases.push_back({&r, k});
    return cases;
}

class FileReadersTest : public qlib::LibraryTest, public ::testing::WithParamInterface<Case>
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        BootSystem({kSlot});
    }
};

TEST_P(FileReadersTest, RefusesWhatIsNotItsFileAtOnce)
{
    const Reader& reader = *GetParam().reader;
    const FileKind kind = GetParam().kind;
    const std::string path = qlib::TempDir() + "/" + reader.name + qtest::KindName(kind);
    ASSERT_TRUE(qtest::MakeFileKind(path, kind, reader.file()));
    bool took = false;
    const size_t growth = qtest::PeakMemoryGrowth([&] { took = reader.read(path); });
    EXPECT_EQ(took, kind == FileKind::Regular || (kind == FileKind::Empty && reader.takesEmpty)) << LogText();
    EXPECT_LT(growth, qtest::ReaderMemoryBound);
}

INSTANTIATE_TEST_SUITE_P(Kinds, FileReadersTest, ::testing::ValuesIn(AllCases()), [](const auto& info) {
    return std::string(info.param.reader->name) + qtest::KindName(info.param.kind);
});

} // namespace
