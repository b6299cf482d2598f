// Histogram files through the real library: a module's 16 histograms saved and read back as
// module 0 of the file, partial reads, and files that are missing, short, foreign or corrupted.
#include "AcquisitionTestSupport.h"

#include <algorithm>
#include <filesystem>
#include <numeric>

namespace {

using namespace acqtest;
using qlib::LogText;

constexpr uint32_t kSentinel = 0xA5A5A5A5u;

// Returns s with byte `at` XORed by mask, or s unchanged when `at` is past its end. For example,
// Flip(s, 20, 1) toggles the low bit of byte 20.
std::string Flip(std::string s, size_t at, char mask)
{
    if (at < s.size())
        s[at] = char(s[at] ^ mask);
    return s;
}

class HistogramFileTest : public AcquisitionTest
{
protected:
    // Two modules after a short MCA run; module 1's histograms saved to `file`.
    void RunAndSave()
    {
        // Two modules are booted so that module 1, not module 0, is saved; the reads below then
        // show that the file numbers its one module 0.
        BootSystem({kSlot14b100, kSlot14b100b});
        ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(2, QUILO16_RUN_NEW), 0);
        Advance(1.0);
        ASSERT_EQ(QLIB(Quilo16EndRun)(2), 0);
        file = qlib::TempDir() + "/run0007_mod01.mca";
        ASSERT_EQ(QLIB(Quilo16SaveHistogramToFile)(file.c_str(), 1), 0) << LogText();
    }
    // The buffer has one slot more than the 32768 bins asked for, so a reader that writes past
    // NumWords changes the last sentinel.
    int32_t Read(const std::string& path, std::vector<uint32_t>& bins, int16_t module, int16_t ch)
    {
        bins.assign(32769, kSentinel);
        return QLIB(Quilo16ReadHistogramFromFile)(path.c_str(), bins.data(), 32768, module, ch);
    }
    std::string file;
};

TEST_F(HistogramFileTest, SavedModuleReadsBackAsModuleZeroOfItsFile)
{
    RunAndSave();
    // A 128-byte header plus 16 channels of 32768 four-byte bins: 128 + 2,097,152 = 2,097,280
    // bytes.
    EXPECT_EQ(std::filesystem::file_size(file), 128u + 16u * 32768u * 4u);
    std::vector<uint32_t> bins;
    for (int16_t ch = 0; ch < 16; ++ch) {
        ASSERT_EQ(Read(file, bins, 0, ch), 0) << LogText();
        EXPECT_EQ(bins.back(), kSentinel) << "nothing beyond NumWords";
        bins.pop_back();
        const auto module = Hist(1, ch);
        EXPECT_EQ(bins, module) << "ch " << ch;
        EXPECT_GT(std::accumulate(module.begin(), module.end(), uint64_t {0}), 1000u);
    }
    // Module 1 is refused even though the data came from module 1, because the file holds one
    // module.
    EXPECT_EQ(Read(file, bins, 1, 0), QUILO16_E_ARGUMENT);
    EXPECT_NE(LogText().find("holds one module"), std::string::npos);
    // A partial read fills only the bins asked for.
    std::vector<uint32_t> few(200, kSentinel);
    // Only 100 of the 200 slots are asked for, so slots 100 to 199 must keep the sentinel.
    ASSERT_EQ(QLIB(Quilo16ReadHistogramFromFile)(file.c_str(), few.data(), 100, 0, 4), 0);
    EXPECT_TRUE(std::equal(few.begin(), few.begin() + 100, Hist(1, 4).begin()));
    EXPECT_TRUE(std::all_of(few.begin() + 100, few.end(), [](uint32_t b) { return b == kSentinel; }));
    // Saving again replaces the file whole.
    Advance(1.0);
    // Module 0 is saved over the same path, and channel 9 must then match module 0; a file left
    // partly from module 1 would fail this.
    ASSERT_EQ(QLIB(Quilo16SaveHistogramToFile)(file.c_str(), 0), 0);
    ASSERT_EQ(Read(file, bins, 0, 9), 0);
    bins.pop_back();
    EXPECT_EQ(bins, Hist(0, 9));
}

TEST_F(HistogramFileTest, DamagedFilesFailWithALogEntryAndWriteNothing)
{
    RunAndSave();
    const std::string good = ReadAll(file);
    const std::string dir = qlib::TempDir();
    struct Case
    {
        const char* name;
        std::function<std::string(std::string)> damage;
        const char* log;
        // A channel index here means only that channel's bins are damaged, so the other channels
        // must still be readable.
        int16_t badChannel; // -1: every channel fails
    };
    const Case cases[] = {
        {"empty", [](std::string) { return std::string(); }, "empty", -1},
        {"short header", [](std::string s) { return s.substr(0, 60); }, "too short", -1},
        {"truncated bins", [](std::string s) { return s.substr(0, s.size() - 1); }, "truncated", -1},
        {"longer", [](std::string s) { return s + "x"; }, "longer than its bins", -1},
        {"foreign", [](std::string s) { return Flip(s, 0, 0x20); }, "not a Quilo-16 histogram file", -1},
        {"other version", [](std::string s) { return Flip(s, 8, 3); }, "unknown format", -1},
        {"header bit flip", [](std::string s) { return Flip(s, 20, 1); }, "header is corrupted", -1},
        {"bins of channel 3", [](std::string s) { return Flip(s, 128 + 3 * 131072 + 5000, 0x10); },
         "channel 3 are corrupted", 3},
    };
    for (const Case& c : cases) {
        const std::string path = dir + "/" + c.name + ".mca";
        ASSERT_TRUE(WriteFile(path, c.damage(good)));
        std::vector<uint32_t> bins;
        EXPECT_EQ(Read(path, bins, 0, 3), QUILO16_E_FILE) << c.name;
        EXPECT_NE(LogText().find(c.log), std::string::npos) << c.name << "\n" << LogText();
        // Read prefilled every slot with the sentinel, so any bin written on a failed read shows
        // up here.
        EXPECT_TRUE(std::all_of(bins.begin(), bins.end(), [](uint32_t b) { return b == kSentinel; })) << c.name;
        if (c.badChannel >= 0) {
            // Channel 2 of a file whose channel 3 is damaged still reads, so each channel is
            // checked on its own.
            EXPECT_EQ(Read(path, bins, 0, 2), 0) << "a channel is read on its own";
        }
    }
    std::vector<uint32_t> bins;
    EXPECT_EQ(Read(dir + "/missing.mca", bins, 0, 0), QUILO16_E_FILE);
    EXPECT_NE(LogText().find("cannot open"), std::string::npos);
    // An empty path, then a folder, each fail as a file error rather than an argument error.
    EXPECT_EQ(Read("", bins, 0, 0), QUILO16_E_FILE);
    EXPECT_EQ(Read(dir, bins, 0, 0), QUILO16_E_FILE) << "a folder";
    EXPECT_EQ(Read(file, bins, 0, 16), QUILO16_E_ARGUMENT);
    // 32769 bins is one more than a channel holds, so the count itself is refused.
    EXPECT_EQ(QLIB(Quilo16ReadHistogramFromFile)(file.c_str(), bins.data(), 32769, 0, 0), QUILO16_E_ARGUMENT);
    EXPECT_EQ(QLIB(Quilo16ReadHistogramFromFile)(file.c_str(), nullptr, 10, 0, 0), QUILO16_E_ARGUMENT);
}

} // namespace
