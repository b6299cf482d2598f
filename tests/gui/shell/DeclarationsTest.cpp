// The binding of the instrument library: loading by absolute path, binding by name, one report per
// missing library or function, the results of calls that cannot be made, and the value functions.
#include "shell/Quilo16_Declarations.h"

#include "TestSupport.h"

#include <MsgBox.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

namespace {

namespace fs = std::filesystem;

const std::string kRealLibrary = QUILO_BIN_DIR "/libQuiloAppDLL.so";
const std::string kPartialLibrary = QUILO_BIN_DIR "/libQuiloPartialForTests.so";

// Every test starts with a fresh binding and no boxes, and leaves the default binding behind.
class DeclarationsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qd::SetLibraryPathForTesting({});
        qtest::ClearBoxes();
    }
    void TearDown() override
    {
        qtest::InstallMessageBoxCapture();
        qd::SetLibraryPathForTesting({});
        qtest::ClearBoxes();
    }

    static bool BoxSays(size_t i, const std::string& part)
    {
        return i < qtest::Boxes().size() && qtest::Boxes()[i].text.toStdString().find(part) != std::string::npos;
    }
};

// Changes the current folder for one scope.
class CurrentFolder
{
public:
    explicit CurrentFolder(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }
    ~CurrentFolder() { fs::current_path(old_); }

private:
    fs::path old_;
};

// Calls of every kind of result: all must count as failed, without a box of their own.
void ExpectEveryKindOfCallFails()
{
    const int16_t slotMap[1] = {2};
    EXPECT_EQ(qd::Quilo16InitSystem(1, slotMap, 0), QUILO16_E_UNAVAILABLE);
    EXPECT_LT(qd::Quilo16BootModule("a", "b", "c", "d", "e", "f", 0, 0x7F), 0);
    double value = 12.5;
    EXPECT_LT(qd::Quilo16ReadSglChanPar("TAU", &value, 0, 0), 0);
    EXPECT_EQ(value, 12.5) << "a failed read leaves the caller's variable alone";
    uint32_t stats[QUILO16_STATISTICS_WORDS] = {};
    EXPECT_EQ(qd::Quilo16ComputeRealTime(stats, 0), 0.0);
    EXPECT_EQ(qd::Quilo16ComputeOutputCountRate(stats, 0, 3), 0.0);
    double fft[4] = {1, 2, 3, 4};
    EXPECT_LT(qd::Quilo16complexFFT(fft, 2), 0);
    EXPECT_EQ(fft[0], 1.0);
    EXPECT_EQ(fft[3], 4.0);
    char log[8] = "garbage";
    EXPECT_LT(qd::Quilo16ReadMSGFile(log), 0);
    EXPECT_STREQ(log, "");
    EXPECT_EQ(qd::Quilo16ReadMSGFile(), "");
    EXPECT_LT(qd::Quilo16ReadMSGFile(nullptr), 0);
    // The value functions still give their results.
    EXPECT_EQ(qd::APP32_SetBit(14, 0x20u), 0x4020u);
    EXPECT_EQ(qd::APP32_TstBit(5, 0x20u), 1);
    EXPECT_EQ(qd::Decimal2IEEEFloating(1.0), 0x3F800000u);
}

TEST_F(DeclarationsTest, DefaultPathIsTheLibraryBesideTheExecutable)
{
    const std::string path = qd::LibraryPath();
    ASSERT_FALSE(path.empty());
    EXPECT_TRUE(fs::path(path).is_absolute()) << path;
    EXPECT_EQ(fs::path(path).filename(), "libQuiloAppDLL.so");
    EXPECT_TRUE(fs::equivalent(path, kRealLibrary)) << path;
}

// The real library binds: no box, and the calls give the library's answers. The current folder
// holds a file of the library's name that is no library: the binding must not look there.
TEST_F(DeclarationsTest, RealLibraryBindsWhateverTheCurrentFolder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::ofstream(fs::path(dir.path().toStdString()) / "libQuiloAppDLL.so") << "not a library\n";
    CurrentFolder cd(dir.path().toStdString());

    EXPECT_EQ(qd::APP32_SetBit(3, 0u), 8u);
    EXPECT_EQ(qd::APP32_ClrBit(3, 0xFFu), 0xF7u);
    EXPECT_EQ(qd::Decimal2IEEEFloating(-2.5), 0xC0200000u);
    EXPECT_EQ(qd::IEEEFloating2Decimal(0x3F800000u), 1.0);
    std::string log(QUILO16_MSG_BUFFER_CHARS, 'x');
    const int32_t n = qd::Quilo16ReadMSGFile(log.data());
    EXPECT_GE(n, 0);
    EXPECT_LE(n, QUILO16_MSG_BUFFER_CHARS - 1);
    EXPECT_EQ(log[static_cast<size_t>(std::max(n, 0))], '\0');
    EXPECT_LT(qd::Quilo16ReadMSGFile(nullptr), 0) << "the library refuses a NULL buffer";
    // A call the library refuses is the library's own status, not the binding's.
    double value = 0;
    const int32_t status = qd::Quilo16ReadSglChanPar("NO_SUCH_PARAMETER", &value, 99, 0);
    EXPECT_LT(status, 0);
    EXPECT_NE(status, QUILO16_E_UNAVAILABLE);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

struct BadLibrary
{
    const char* label;
    std::string (*make)(const QTemporaryDir& dir); // gives the path to set
    const char* reason; // part of the box text
};

const BadLibrary kBadLibraries[] = {
    {"Missing", [](const QTemporaryDir& d) { return d.filePath("nowhere/libQuiloAppDLL.so").toStdString(); },
     "No such file or directory"},
    {"NotALibrary",
     [](const QTemporaryDir& d) {
         const std::string path = d.filePath("libQuiloAppDLL.so").toStdString();
         std::ofstream(path) << std::string(256, '#') << "\nthis is a text file, not a shared library\n";
         return path;
     },
     "invalid ELF header"},
    // A relative path would be found through the current folder: refused even though a real
    // library of that name lies there.
    {"RelativePath",
     [](const QTemporaryDir& d) {
         fs::copy_file(kRealLibrary, d.filePath("libQuiloAppDLL.so").toStdString());
         return std::string("./libQuiloAppDLL.so");
     },
     "not absolute"},
    {"BareName", [](const QTemporaryDir&) { return std::string("libQuiloAppDLL.so"); }, "not absolute"},
};

void PrintTo(const BadLibrary& b, std::ostream* os) { *os << b.label; }

class MissingLibraryTest : public DeclarationsTest, public ::testing::WithParamInterface<BadLibrary>
{ };

TEST_P(MissingLibraryTest, ReportedOnceAndEveryCallFails)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    CurrentFolder cd(dir.path().toStdString());
    const std::string path = GetParam().make(dir);
    qd::SetLibraryPathForTesting(path);

    EXPECT_EQ(qd::Quilo16ExitSystem(0), QUILO16_E_UNAVAILABLE);
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_TRUE(BoxSays(0, path)) << qtest::BoxesText();
    EXPECT_TRUE(BoxSays(0, GetParam().reason)) << qtest::BoxesText();

    // Further calls, of the same or other functions, fail without another box.
    EXPECT_EQ(qd::Quilo16ExitSystem(0), QUILO16_E_UNAVAILABLE);
    ExpectEveryKindOfCallFails();
    EXPECT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();

    // A reset of the binding tries again (and reports again).
    qd::ResetBinding();
    EXPECT_EQ(qd::Quilo16ExitSystem(0), QUILO16_E_UNAVAILABLE);
    EXPECT_EQ(qtest::Boxes().size(), 2u) << qtest::BoxesText();
}

INSTANTIATE_TEST_SUITE_P(Binding, MissingLibraryTest, ::testing::ValuesIn(kBadLibraries),
                         [](const auto& info) { return std::string(info.param.label); });

// A library that exports only a few functions: those work, each missing one is reported once.
TEST_F(DeclarationsTest, MissingFunctionReportedOncePerFunction)
{
    qd::SetLibraryPathForTesting(kPartialLibrary);

    EXPECT_EQ(qd::Quilo16ExitSystem(3), 1003) << "answered by the partial library";
    EXPECT_EQ(qd::APP32_SetBit(31, 1u), 0x80000001u);
    EXPECT_EQ(qd::Quilo16ReadMSGFile(), "partial library log");
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    EXPECT_EQ(qd::Quilo16BootModule("a", "b", "c", "d", "e", "f", 0, 0x7F), QUILO16_E_UNAVAILABLE);
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_TRUE(BoxSays(0, "Quilo16BootModule")) << qtest::BoxesText();
    EXPECT_TRUE(BoxSays(0, kPartialLibrary)) << qtest::BoxesText();
    EXPECT_TRUE(BoxSays(0, "undefined symbol")) << qtest::BoxesText();
    EXPECT_EQ(qd::Quilo16BootModule("a", "b", "c", "d", "e", "f", 0, 0x7F), QUILO16_E_UNAVAILABLE);
    EXPECT_EQ(qtest::Boxes().size(), 1u) << "the same function is reported once";

    // Another missing function gets its own single box; a missing value function still computes.
    uint32_t stats[QUILO16_STATISTICS_WORDS] = {};
    EXPECT_EQ(qd::Quilo16ComputeLiveTime(stats, 0, 0), 0.0);
    EXPECT_EQ(qd::Quilo16ComputeLiveTime(stats, 0, 1), 0.0);
    EXPECT_EQ(qd::Decimal2IEEEFloating(0.1), 0x3DCCCCCDu);
    EXPECT_EQ(qd::Decimal2IEEEFloating(0.1), 0x3DCCCCCDu);
    ASSERT_EQ(qtest::Boxes().size(), 3u) << qtest::BoxesText();
    EXPECT_TRUE(BoxSays(1, "Quilo16ComputeLiveTime")) << qtest::BoxesText();
    EXPECT_TRUE(BoxSays(2, "Decimal2IEEEFloating")) << qtest::BoxesText();

    // The functions that are there keep working.
    EXPECT_EQ(qd::Quilo16ExitSystem(0), 1000);
    EXPECT_EQ(qtest::Boxes().size(), 3u);
}

// A call made while a failure box is open (a timer tick inside the modal box) must not open a
// second box, and must fail rather than reach the pointer bound before the reset.
TEST_F(DeclarationsTest, CallWhileTheBoxIsOpenFailsQuietly)
{
    const auto readTau = [] {
        double value = 0;
        return qd::Quilo16ReadSglChanPar("TAU", &value, 99, 0);
    };
    struct Case
    {
        std::string path;
        const char* named; // what the box names
    };
    for (const Case& c : {Case {QUILO_BIN_DIR "/no-such-folder/libQuiloAppDLL.so", "no-such-folder"},
                          Case {kPartialLibrary, "Quilo16ReadSglChanPar"}}) {
        SCOPED_TRACE(c.path);
        qd::SetLibraryPathForTesting(kRealLibrary);
        const int32_t real = readTau();
        ASSERT_LT(real, 0) << "module 99 does not exist";
        ASSERT_NE(real, QUILO16_E_UNAVAILABLE) << "the real library's own status";
        qd::SetLibraryPathForTesting(c.path);
        qtest::ClearBoxes();
        int32_t inner = 0;
        qc::SetMessageBoxPresenter([&](const QString& title, const QString& text) {
            qtest::Boxes().push_back({title, text});
            if (qtest::Boxes().size() == 1)
                inner = readTau();
        });
        EXPECT_EQ(readTau(), QUILO16_E_UNAVAILABLE);
        EXPECT_EQ(inner, QUILO16_E_UNAVAILABLE);
        EXPECT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
        EXPECT_TRUE(BoxSays(0, c.named)) << qtest::BoxesText();
        qtest::InstallMessageBoxCapture();
    }
}

// ---- The value functions: the binding's own arithmetic (library missing) and the library's give
// the same results.

enum class Source { OwnArithmetic, RealLibrary };
void PrintTo(Source s, std::ostream* os) { *os << (s == Source::OwnArithmetic ? "own arithmetic" : "real library"); }

class ValueFunctionsTest : public DeclarationsTest, public ::testing::WithParamInterface<Source>
{
protected:
    void SetUp() override
    {
        DeclarationsTest::SetUp();
        if (GetParam() == Source::OwnArithmetic)
            qd::SetLibraryPathForTesting(QUILO_BIN_DIR "/missing/libQuiloAppDLL.so");
    }
    // The only box allowed is the one for the missing library.
    void ExpectBoxes()
    {
        EXPECT_EQ(qtest::Boxes().size(), GetParam() == Source::OwnArithmetic ? 1u : 0u) << qtest::BoxesText();
    }
};

TEST_P(ValueFunctionsTest, BitFunctions)
{
    struct Case
    {
        uint16_t bit;
        uint32_t value, set, cleared;
        uint16_t test;
    };
    const Case cases[] = {
        {0, 0u, 1u, 0u, 0},
        {0, 1u, 1u, 0u, 1},
        {5, 0x20u, 0x20u, 0u, 1},
        {14, 0x1234u, 0x5234u, 0x1234u, 0},
        {31, 0u, 0x80000000u, 0u, 0},
        {31, 0xFFFFFFFFu, 0xFFFFFFFFu, 0x7FFFFFFFu, 1},
        // Bit numbers outside 0..31 leave the value (they do not wrap round to bit n mod 32).
        {32, 0xA4u, 0xA4u, 0xA4u, 0},
        {33, 0x2u, 0x2u, 0x2u, 0},
        {0xFFFF, 0x7FFFFFFFu, 0x7FFFFFFFu, 0x7FFFFFFFu, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "bit " << c.bit << " of 0x" << std::hex << c.value);
        EXPECT_EQ(qd::APP32_SetBit(c.bit, c.value), c.set);
        EXPECT_EQ(qd::APP32_ClrBit(c.bit, c.value), c.cleared);
        EXPECT_EQ(qd::APP32_TstBit(c.bit, c.value), c.test);
    }
    ExpectBoxes();
}

TEST_P(ValueFunctionsTest, SinglePrecisionConversions)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double fltMax = std::numeric_limits<float>::max();
    const double denormMin = std::numeric_limits<float>::denorm_min();
    struct ToBits
    {
        double value;
        uint32_t bits;
    };
    const ToBits toBits[] = {
        {0.0, 0x00000000u},        {-0.0, 0x80000000u},      {1.0, 0x3F800000u},
        {-2.5, 0xC0200000u},       {0.1, 0x3DCCCCCDu}, // rounded to nearest
        {16777217.0, 0x4B800000u}, // halfway: to even (down)
        {16777219.0, 0x4B800002u}, // halfway: to even (up)
        {fltMax, 0x7F7FFFFFu},     {1e39, 0x7F800000u}, // beyond the range
        {-inf, 0xFF800000u},       {denormMin, 0x00000001u}, {1e-50, 0x00000000u},
    };
    for (const ToBits& c : toBits)
        EXPECT_EQ(qd::Decimal2IEEEFloating(c.value), c.bits) << c.value;

    const ToBits fromBits[] = {
        {1.0, 0x3F800000u},       {0.100000001490116119384765625, 0x3DCCCCCDu},
        {-0.0, 0x80000000u},      {fltMax, 0x7F7FFFFFu},
        {denormMin, 0x00000001u}, {-inf, 0xFF800000u},
        {3600.0, 0x45610000u}, // a preset run time of one hour
    };
    for (const ToBits& c : fromBits) {
        const double got = qd::IEEEFloating2Decimal(c.bits);
        EXPECT_EQ(got, c.value) << std::hex << c.bits;
        EXPECT_EQ(std::signbit(got), std::signbit(c.value)) << std::hex << c.bits;
    }
    EXPECT_TRUE(std::isnan(qd::IEEEFloating2Decimal(0x7FC00000u)));
    ExpectBoxes();
}

INSTANTIATE_TEST_SUITE_P(Binding, ValueFunctionsTest, ::testing::Values(Source::OwnArithmetic, Source::RealLibrary),
                         [](const auto& info) {
                             return info.param == Source::OwnArithmetic ? "OwnArithmetic" : "RealLibrary";
                         });

} // namespace
