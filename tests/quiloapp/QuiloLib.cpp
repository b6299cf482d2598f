/*
 * Helpers and a fixture for the library's tests: paths to firmware files under FirmwareFolder, the
 * library's message log, numbered temporary folders, and boot routines. Each test starts and ends
 * with a reset of the simulated crate. BootSystem inits the crate, reads each module's info to
 * choose its variant by name, then boots it with that variant's files and default.set. BootOffline
 * sets each module's variant itself before booting.
 */
#include "QuiloLib.h"

#include "Crate.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace qlib {

std::string Firmware(const std::string& variant, const std::string& file)
{
    return FirmwareFolder() + "/" + variant + "/" + file;
}

std::string DefaultSet() { return FirmwareFolder() + "/default.set"; }

std::string LogText()
{
    // Zero-filled, so the returned string stops at the first null even when the library writes
    // nothing.
    std::vector<char> buf(QUILO16_MSG_BUFFER_CHARS, '\0');
    QLIB(Quilo16ReadMSGFile)(buf.data());
    return buf.data();
}

std::string TempDir()
{
    // Never destroyed, so that the clean-up at exit still finds the name.
    static const std::string* root = [] {
        // mkdtemp replaces the trailing XXXXXX in place and aborts the run when no folder can be
        // made.
        std::string t = (std::filesystem::temp_directory_path() / "quiloapp_tests_XXXXXX").string();
        if (!mkdtemp(t.data()))
            std::abort();
        auto* r = new std::string(t);
        // At exit the whole tree goes; errors are kept in ec rather than thrown.
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*root, ec);
        });
        return r;
    }();
    static int n = 0;
    // Each call gets the next number: root/1, then root/2.
    const std::string dir = *root + "/" + std::to_string(++n);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string VariantName(int16_t rev, int16_t msps, int16_t bits)
{
    const int v = quilo::FindVariant(rev, msps, bits);
    // FindVariant's negative index means no variant; the empty name lets BootSystem assert on it.
    return v < 0 ? std::string() : quilo::VariantAt(v).name;
}

void LibraryTest::SetUp() { QLIB(QuiloSimReset)(); }
void LibraryTest::TearDown() { QLIB(QuiloSimReset)(); }

int32_t LibraryTest::Boot(int16_t module, const std::string& v, const std::string& setFile, uint32_t pattern)
{
    return QLIB(Quilo16BootModule)(Firmware(v, "quilo16_comm.bin").c_str(), Firmware(v, "quilo16_sp.bin").c_str(),
                                   "quilo16trigger.bin", Firmware(v, "quilo16_dsp.ldr").c_str(), setFile.c_str(),
                                   Firmware(v, "quilo16_dsp.var").c_str(), module, pattern);
}

void LibraryTest::BootSystem(const std::vector<int16_t>& slots)
{
    // Third argument 0 here, 1 in BootOffline: the offline choice.
    ASSERT_EQ(QLIB(Quilo16InitSystem)(static_cast<int16_t>(slots.size()), slots.data(), 0), 0) << LogText();
    for (size_t i = 0; i < slots.size(); ++i) {
        int16_t rev = 0, bits = 0, msps = 0;
        int32_t serial = 0;
        // Modules are addressed by index i, not by their slot number.
        ASSERT_EQ(QLIB(Quilo16ReadModuleInfo)(static_cast<int16_t>(i), &rev, &serial, &bits, &msps), 0);
        const std::string v = VariantName(rev, msps, bits);
        ASSERT_FALSE(v.empty());
        ASSERT_EQ(Boot(static_cast<int16_t>(i), v, DefaultSet()), 0) << LogText();
    }
}

void LibraryTest::BootOffline(const std::vector<int16_t>& variants)
{
    ASSERT_EQ(QLIB(Quilo16InitSystem)(static_cast<int16_t>(variants.size()), variants.data(), 1), 0) << LogText();
    for (size_t i = 0; i < variants.size(); ++i) {
        ASSERT_EQ(QLIB(Quilo16SetOfflineVariant)(static_cast<int16_t>(i), variants[i]), 0) << LogText();
        ASSERT_EQ(Boot(static_cast<int16_t>(i), quilo::VariantAt(variants[i]).name, DefaultSet()), 0) << LogText();
    }
}

double LibraryTest::ReadChan(const char* name, int16_t m, int16_t c)
{
    // Returned unchanged when the read fails, beside the failed expectation and the log.
    double v = -12345.0;
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)(name, &v, m, c), 0) << name << "\n" << LogText();
    return v;
}

int32_t LibraryTest::WriteChan(const char* name, double v, int16_t m, int16_t c)
{
    return QLIB(Quilo16WriteSglChanPar)(name, v, m, c);
}

int32_t LibraryTest::ReadMod(const char* name, int16_t m)
{
    int32_t v = -12345;
    EXPECT_EQ(QLIB(Quilo16ReadSglModPar)(name, &v, m), 0) << name << "\n" << LogText();
    return v;
}

int32_t LibraryTest::WriteMod(const char* name, int32_t v, int16_t m)
{
    return QLIB(Quilo16WriteSglModPar)(name, v, m);
}

} // namespace qlib
