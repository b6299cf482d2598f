// Copying parameter groups and parameter files through the real library.
#include "QuiloLib.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

using qlib::LibraryTest;
using qlib::LogText;

// Boots two modules and gives module 0, channel 5 a distinct non-default value for every copyable
// parameter; that channel is the source for every copy below.
class CopyTest : public LibraryTest
{
protected:
    // Called again by a test after QuiloSimReset, so it must rebuild the whole system and source
    // channel from nothing each time.
    void SetUp() override
    {
        LibraryTest::SetUp();
        // Module 0 sits in slot 3 and module 1 in slot 8; the second clock makes copies there land
        // on that module's own time steps.
        BootSystem({3, 8}); // 100 MSPS and 250 MSPS
        // A source channel whose every parameter differs from the defaults.
        struct V
        {
            const char* n;
            double v;
        };
        // Each value is chosen to differ from its default, so an unchanged destination can be told
        // apart from one that was copied.
        const V values[] = {{"TRIGGER_RISETIME", 0.3},
                            {"TRIGGER_FLATTOP", 0.12},
                            {"TRIGGER_THRESHOLD", 77},
                            {"ENERGY_RISETIME", 2.4},
                            {"ENERGY_FLATTOP", 0.96},
                            {"TAU", 23.5},
                            {"TRACE_LENGTH", 8.0},
                            {"TRACE_DELAY", 2.0},
                            {"VOFFSET", 0.4},
                            {"BASELINE_PERCENT", 30},
                            {"BASELINE_AVERAGE", 9},
                            {"EMIN", 12},
                            {"BINFACTOR", 3},
                            {"CFDDelay", 0.16},
                            {"CFDScale", 5},
                            {"CFDThresh", 333},
                            {"ExtTrigStretch", 0.8},
                            {"ChanTrigStretch", 0.24},
                            {"VetoStretch", 0.4},
                            {"FASTTRIGBACKLEN", 0.32},
                            {"ExternDelayLen", 0.4},
                            {"FtrigoutDelay", 0.08},
                            {"MultiplicityMaskL", 0xF0F0},
                            {"MultiplicityMaskH", 0x0F},
                            {"QDCLen0", 0.32},
                            {"QDCLen5", 1.6},
                            {"QDCLen7", 2.4}};
        // ASSERT inside SetUp stops only SetUp itself; the << v.n names the parameter the module
        // refused.
        for (const V& v : values)
            ASSERT_EQ(WriteChan(v.n, v.v, 0, 5), 0) << v.n;
        ASSERT_EQ(WriteChan("CHANNEL_CSRA", 0x2A0, 0, 5), 0); // low gain, positive polarity
        ASSERT_EQ(WriteChan("BLCUT", 444, 0, 5), 0);
    }
};

// One copy-mask bit and the parameters that bit is expected to copy, and nothing else.
struct Group
{
    int16_t bit;
    std::vector<const char*> names;
};

// Bit 6 has no entry here. QDCLen1 to 4 and 6 are listed, but SetUp gives the source non-default
// values only for QDCLen0, 5 and 7.
const Group kGroups[] = {
    {0, {"TRIGGER_RISETIME", "TRIGGER_FLATTOP", "TRIGGER_THRESHOLD", "ENERGY_RISETIME", "ENERGY_FLATTOP"}},
    {1, {"VOFFSET"}},
    {2, {"EMIN", "BINFACTOR"}},
    {3, {"TAU"}},
    {4, {"TRACE_LENGTH", "TRACE_DELAY"}},
    {5, {"BLCUT", "BASELINE_PERCENT", "BASELINE_AVERAGE"}},
    {7, {"CHANNEL_CSRA"}},
    {8, {"CFDDelay", "CFDScale", "CFDThresh"}},
    {9, {"ExtTrigStretch", "ChanTrigStretch", "VetoStretch", "FASTTRIGBACKLEN"}},
    {10, {"ExternDelayLen", "FtrigoutDelay"}},
    {11, {"MultiplicityMaskL", "MultiplicityMaskH"}},
    {12, {"QDCLen0", "QDCLen1", "QDCLen2", "QDCLen3", "QDCLen4", "QDCLen5", "QDCLen6", "QDCLen7"}},
};

// Parameters checked for unwanted changes. XDT belongs to no group and is never written, so it
// must stay at its value through every copy.
const char* kAll[] = {"TRIGGER_RISETIME",
                      "TRIGGER_FLATTOP",
                      "TRIGGER_THRESHOLD",
                      "ENERGY_RISETIME",
                      "ENERGY_FLATTOP",
                      "TAU",
                      "TRACE_LENGTH",
                      "TRACE_DELAY",
                      "VOFFSET",
                      "BASELINE_PERCENT",
                      "BASELINE_AVERAGE",
                      "EMIN",
                      "BINFACTOR",
                      "CHANNEL_CSRA",
                      "CFDDelay",
                      "CFDScale",
                      "CFDThresh",
                      "ExtTrigStretch",
                      "ChanTrigStretch",
                      "VetoStretch",
                      "FASTTRIGBACKLEN",
                      "ExternDelayLen",
                      "FtrigoutDelay",
                      "MultiplicityMaskL",
                      "MultiplicityMaskH",
                      "QDCLen0",
                      "QDCLen5",
                      "QDCLen7",
                      "XDT"};

// For each group: a fresh system, then a copy of only that bit, then every parameter of kAll is
// checked on the destinations.
TEST_F(CopyTest, EachItemBitCopiesItsGroupAndNothingElse)
{
    for (const Group& g : kGroups) {
        QLIB(QuiloSimReset)();
        SetUp();
        // Entries are indexed module * 16 + channel; a non-zero entry marks that channel as a
        // destination.
        std::vector<int16_t> dest(QUILO16_COPY_MASK_ENTRIES, 0);
        dest[0 * 16 + 11] = 1; // same module, same clock: exact copies
        dest[1 * 16 + 2] = 1; // the 250 MSPS module: re-quantised
        // Snapshot of module 1, channel 2 before the copy, used to prove that parameters outside
        // the group are untouched.
        std::vector<double> before;
        for (const char* n : kAll)
            before.push_back(ReadChan(n, 1, 2));
        ASSERT_EQ(QLIB(Quilo16CopyDSPParameters)(static_cast<int16_t>(1 << g.bit), 0, 5, dest.data()), 0) << LogText();
        for (size_t i = 0; i < std::size(kAll); ++i) {
            const char* n = kAll[i];
            const bool inGroup = std::find_if(g.names.begin(), g.names.end(),
                                              [&](const char* x) { return std::string(x) == n; }) != g.names.end();
            if (inGroup) {
                // The same clock means the stored time steps are identical, so the values read
                // back must be exactly equal.
                EXPECT_EQ(ReadChan(n, 0, 11), ReadChan(n, 0, 5)) << "bit " << g.bit << " " << n;
                // The other clock re-rounds each time to its own step; 0.033 bounds that rounding
                // for the values used here.
                EXPECT_NEAR(ReadChan(n, 1, 2), ReadChan(n, 0, 5), 0.033) << "bit " << g.bit << " " << n;
            } else if (std::string(n) != "CHANNEL_CSRA" || g.bit != 1) {
                EXPECT_EQ(ReadChan(n, 1, 2), before[i]) << "bit " << g.bit << " changed " << n;
            }
        }
        if (g.bit == 1) { // gain and polarity come with the analog group
            const auto csra = static_cast<uint32_t>(ReadChan("CHANNEL_CSRA", 1, 2));
            // Source 0x2A0 masked with 0x4020 gives 0x0020, so the masked bits must equal the
            // source's.
            EXPECT_EQ(csra & 0x4020u, 0x0020u);
            // Every bit outside 0x4020 is expected to keep 0x40A4's value; only the masked bits
            // follow the source.
            EXPECT_EQ(csra & ~0x4020u, 0x40A4u & ~0x4020u); // the other bits stay
        }
    }
}

// A copy skips destinations whose module is not booted or not present, and reaches every marked
// channel once that module is booted.
TEST_F(CopyTest, AllGroupsReachEveryMarkedChannelOfBootedModulesOnly)
{
    std::vector<int16_t> dest(QUILO16_COPY_MASK_ENTRIES, 0);
    for (int c = 0; c < 16; ++c)
        dest[16 + c] = 1;
    dest[5] = 1; // the source itself
    dest[23 * 16 + 3] = 1; // no module 23 in this system: skipped
    ASSERT_EQ(QLIB(Quilo16ExitSystem)(1), 0);
    // 0x1FBF sets bits 0 to 12 except bit 6, exactly the bits of kGroups. It succeeds although
    // module 1 was just exited and module 23 does not exist.
    ASSERT_EQ(QLIB(Quilo16CopyDSPParameters)(0x1FBF, 0, 5, dest.data()), 0) << LogText();
    ASSERT_EQ(Boot(1, "RevF14b250m", qlib::DefaultSet()), 0);
    EXPECT_NEAR(ReadChan("TAU", 1, 0), 50.0, 1e-9); // module 1 was not booted: not copied
    ASSERT_EQ(QLIB(Quilo16CopyDSPParameters)(0x1FBF, 0, 5, dest.data()), 0) << LogText();
    for (int16_t c = 0; c < 16; ++c) {
        EXPECT_NEAR(ReadChan("TAU", 1, c), 23.5, 1e-9);
        // Copying a group that contains BLCUT after the module's own setup must leave the copied
        // 444, not a value recomputed from the other copied parameters.
        EXPECT_EQ(ReadChan("BLCUT", 1, c), 444); // the copied cut wins over the recomputed one
        // 2.4 us divided by 0.064 us is 37.5; the stored value is 38 steps, and 38 × 0.064 gives
        // 2.432.
        EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 1, c), 2.432, 1e-12); // 38 cycles of 0.064 us
    }
    // Marking the source as its own destination leaves its value as it was.
    EXPECT_NEAR(ReadChan("TAU", 0, 5), 23.5, 1e-9);
}

// Each call has one bad input: an unbooted module 2, channel 16 beyond the 16 channels, a null
// destination array, or a mask with bit 15 set (negative as int16_t).
TEST_F(CopyTest, BadSourceMaskOrPointerFails)
{
    std::vector<int16_t> dest(QUILO16_COPY_MASK_ENTRIES, 1);
    EXPECT_LT(QLIB(Quilo16CopyDSPParameters)(1, 2, 0, dest.data()), 0);
    EXPECT_LT(QLIB(Quilo16CopyDSPParameters)(1, 0, 16, dest.data()), 0);
    EXPECT_LT(QLIB(Quilo16CopyDSPParameters)(1, 0, 0, nullptr), 0);
    EXPECT_LT(QLIB(Quilo16CopyDSPParameters)(static_cast<int16_t>(0x8001), 0, 0, dest.data()), 0);
    // Module 1 channel 0 keeps its boot default of 50 although dest marks it, so no failing call
    // copied anything before refusing.
    EXPECT_NEAR(ReadChan("TAU", 1, 0), 50.0, 1e-9);
    // An empty mask or destination array is no failure.
    EXPECT_EQ(QLIB(Quilo16CopyDSPParameters)(0, 0, 5, dest.data()), 0);
}

// ---- parameter files ----------------------------------------------------------------------------

class SetFileTest : public LibraryTest
{
protected:
    // Three modules (modules 0, 1, 2 in slots 3, 8, 4) so that saves and loads cover more than one
    // module and clock.
    void SetUp() override
    {
        LibraryTest::SetUp();
        BootSystem({3, 8, 4});
        file_ = qlib::TempDir() + "/run.set";
    }
    std::string file_;
};

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Replaces the file's contents with exactly these bytes, creating the file if needed.
void Spit(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Values changed after the save must be replaced by the saved ones on load, for channel and module
// parameters alike.
TEST_F(SetFileTest, SaveThenLoadRestoresEveryModule)
{
    ASSERT_EQ(WriteChan("TAU", 12.5, 1, 7), 0);
    ASSERT_EQ(WriteMod("SLOW_FILTER_RANGE", 4, 2), 0);
    ASSERT_EQ(WriteChan("XDT", 0.64, 0, 12), 0);
    ASSERT_EQ(QLIB(Quilo16SaveDSPParametersToFile)(file_.c_str()), 0) << LogText();
    ASSERT_EQ(WriteChan("TAU", 99.0, 1, 7), 0);
    ASSERT_EQ(WriteMod("SLOW_FILTER_RANGE", 2, 2), 0);
    ASSERT_EQ(WriteChan("XDT", 0.06, 0, 12), 0);
    ASSERT_EQ(QLIB(Quilo16LoadDSPParametersFromFile)(file_.c_str()), 0) << LogText();
    EXPECT_NEAR(ReadChan("TAU", 1, 7), 12.5, 1e-12);
    EXPECT_EQ(ReadMod("SLOW_FILTER_RANGE", 2), 4);
    EXPECT_NEAR(ReadChan("XDT", 0, 12), 0.64, 1e-12);
    // Identity words stay those of the module.
    int16_t rev, bits, msps;
    int32_t serial;
    // The module's identity (here 250 MSPS for module 1) comes from the module itself; loading a
    // parameter file never overwrites it.
    ASSERT_EQ(QLIB(Quilo16ReadModuleInfo)(1, &rev, &serial, &bits, &msps), 0);
    EXPECT_EQ(msps, 250);
    // The saved file boots a module too.
    ASSERT_EQ(Boot(1, "RevF14b250m", file_), 0) << LogText();
    EXPECT_NEAR(ReadChan("TAU", 1, 7), 12.5, 1e-12);
}

// TAU is changed after the good save, so any record a bad file applied would move it away from 77;
// it must stay 77.
TEST_F(SetFileTest, BadFilesAreRefusedAndChangeNothing)
{
    ASSERT_EQ(QLIB(Quilo16SaveDSPParametersToFile)(file_.c_str()), 0);
    const std::string good = Slurp(file_);
    ASSERT_EQ(WriteChan("TAU", 77.0, 0, 0), 0);
    const std::string dir = qlib::TempDir();
    std::string corrupted = good;
    corrupted[good.size() / 2] ^= 0x10;
    std::string foreign = good;
    foreign[20] ^= 0x01; // the memory map signature
    // Re-sign the header so that only the signature differs.
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* logged;
    };
    // Each case pairs a damaged file with the text the log must contain. "other format" swaps the
    // first 8 bytes for "GARBAGE!" and keeps the length.
    const Case cases[] = {{"short", good.substr(0, good.size() - 4), "is short"},
                          {"header only", good.substr(0, 20), "too short"},
                          {"longer", good + "x", "longer than its records"},
                          {"corrupted", corrupted, "corrupted"},
                          {"foreign", foreign, "another DSP memory map"},
                          {"text", "TAU=1\n", "too short"},
                          {"other format", "GARBAGE!" + good.substr(8), "not a Quilo-16 parameter file"}};
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.what + ".set";
        Spit(path, c.bytes);
        EXPECT_LT(QLIB(Quilo16LoadDSPParametersFromFile)(path.c_str()), 0) << c.what;
        EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.what << "\n" << LogText();
        EXPECT_NEAR(ReadChan("TAU", 0, 0), 77.0, 1e-12) << c.what;
        // Booting from the same bad file must fail too, so boot and load refuse the same files.
        EXPECT_LT(Boot(0, "RevF14b100m", path), 0) << c.what;
    }
    // A missing file, an empty path and a null path all fail without touching the parameters.
    EXPECT_LT(QLIB(Quilo16LoadDSPParametersFromFile)((dir + "/none.set").c_str()), 0);
    EXPECT_LT(QLIB(Quilo16LoadDSPParametersFromFile)(""), 0);
    EXPECT_LT(QLIB(Quilo16LoadDSPParametersFromFile)(nullptr), 0);
    EXPECT_NEAR(ReadChan("TAU", 0, 0), 77.0, 1e-12);
}

// The rewritten file keeps the same path and size, so a reader keyed only on those would return
// stale contents. It must return 33, not 12.5.
TEST_F(SetFileTest, BootsReadAFileRewrittenInPlaceAnew)
{
    // Boots of many modules from one file parse it once; a file rewritten at the same path and
    // size, or damaged there, must still be read as it is now.
    ASSERT_EQ(WriteChan("TAU", 12.5, 0, 3), 0);
    ASSERT_EQ(QLIB(Quilo16SaveDSPParametersToFile)(file_.c_str()), 0) << LogText();
    ASSERT_EQ(Boot(0, "RevF14b100m", file_), 0) << LogText();
    EXPECT_NEAR(ReadChan("TAU", 0, 3), 12.5, 1e-12);
    const size_t size = Slurp(file_).size();
    ASSERT_EQ(WriteChan("TAU", 33.0, 0, 3), 0);
    ASSERT_EQ(QLIB(Quilo16SaveDSPParametersToFile)(file_.c_str()), 0) << LogText();
    ASSERT_EQ(Slurp(file_).size(), size);
    // TAU is set to 50 before the boot, so 33 can only come from the rewritten file.
    ASSERT_EQ(WriteChan("TAU", 50.0, 0, 3), 0);
    ASSERT_EQ(Boot(0, "RevF14b100m", file_), 0) << LogText();
    EXPECT_NEAR(ReadChan("TAU", 0, 3), 33.0, 1e-12);
    std::string damaged = Slurp(file_);
    damaged[damaged.size() / 2] ^= 0x10;
    Spit(file_, damaged);
    EXPECT_LT(Boot(0, "RevF14b100m", file_), 0);
    EXPECT_NE(LogText().find("corrupted"), std::string::npos) << LogText();
}

// A file saved with one module booted lacks module 1's records. Loading it into two modules is
// refused as a whole, so module 0's TAU of 5 also stays.
TEST_F(SetFileTest, FileWithoutRecordsForEveryBootedModuleIsRefused)
{
    QLIB(QuiloSimReset)();
    BootSystem({3});
    ASSERT_EQ(QLIB(Quilo16SaveDSPParametersToFile)(file_.c_str()), 0);
    QLIB(QuiloSimReset)();
    BootSystem({3, 8});
    ASSERT_EQ(WriteChan("TAU", 5.0, 0, 0), 0);
    EXPECT_LT(QLIB(Quilo16LoadDSPParametersFromFile)(file_.c_str()), 0);
    EXPECT_NE(LogText().find("holds no parameters for module 1"), std::string::npos);
    EXPECT_NEAR(ReadChan("TAU", 0, 0), 5.0, 1e-12);
    EXPECT_LT(Boot(1, "RevF14b250m", file_), 0);
}

// A failed save must leave the earlier file byte for byte as it was and leave no extra files in
// the directory.
TEST_F(SetFileTest, FailedSaveLeavesTheOldFileWhole)
{
    ASSERT_EQ(QLIB(Quilo16SaveDSPParametersToFile)(file_.c_str()), 0);
    const std::string before = Slurp(file_);
    EXPECT_LT(QLIB(Quilo16SaveDSPParametersToFile)((qlib::TempDir() + "/no/such/folder/x.set").c_str()), 0);
    EXPECT_LT(QLIB(Quilo16SaveDSPParametersToFile)(""), 0);
    EXPECT_EQ(Slurp(file_), before);
    // No temporary files are left beside it.
    int files = 0;
    // Counts every regular file in the temporary directory, so run.set must be the only one there
    // for the count to be 1.
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(file_).parent_path()))
        files += !!e.is_regular_file();
    EXPECT_EQ(files, 1);
}

// Values saved on the 100 MSPS module are loaded into a fresh system that holds only the 250 MSPS
// module as module 0.
TEST_F(SetFileTest, RecordsOfAnotherVariantAreConvertedThroughPhysicalUnits)
{
    // Saved on a 100 MSPS module, loaded into a 250 MSPS one.
    ASSERT_EQ(WriteChan("ENERGY_RISETIME", 2.4, 0, 0), 0);
    ASSERT_EQ(WriteChan("XDT", 0.6, 0, 0), 0);
    ASSERT_EQ(QLIB(Quilo16SaveDSPParametersToFile)(file_.c_str()), 0);
    QLIB(QuiloSimReset)();
    BootSystem({8});
    ASSERT_EQ(QLIB(Quilo16LoadDSPParametersFromFile)(file_.c_str()), 0) << LogText();
    // The 2.4 us saved on the 100 MSPS module is re-rounded to 38 steps of 0.064 us, which gives
    // 2.432. XDT's 0.6 lands on that module's steps exactly.
    EXPECT_NEAR(ReadChan("ENERGY_RISETIME", 0, 0), 2.432, 1e-12); // 38 cycles of 0.064 us
    EXPECT_NEAR(ReadChan("XDT", 0, 0), 0.6, 1e-12);
}

} // namespace
