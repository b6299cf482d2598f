// The generated firmware set and the library's own readers (white box, linked with the core).
#include "QuiloLib.h"

#include "Crate.h"
#include "Firmware.h"

namespace {

namespace fw = quilo::fw;

// Rows of the DSP views: the first line at or beyond a boundary opens the next area.
size_t FirstAtOrAbove(const fw::NameFile& f, uint32_t address)
{
    for (size_t i = 0; i < f.entries.size(); ++i)
        if (f.entries[i].address >= address)
            return i;
    return f.entries.size();
}

TEST(FirmwareFiles, VariableFileLinesUpWithTheThreeAreasOfTheParameterView)
{
    for (int v = 0; v < quilo::kVariants; ++v) {
        std::string text;
        std::string why;
        ASSERT_TRUE(fw::ReadWholeFile(qlib::Firmware(quilo::VariantAt(v).name, "quilo16_dsp.var").c_str(),
                                      fw::kMaxNameFileBytes, &text, &why))
            << why;
        EXPECT_EQ(text, fw::FileText(fw::Kind::DspVar, v));
        fw::NameFile f;
        ASSERT_TRUE(fw::ParseNameFile(text, &f, &why)) << why;
        ASSERT_TRUE(f.hasTrailer);
        EXPECT_EQ(f.variant, v);
        EXPECT_EQ(f.entries.front().address, 0x4A000u);
        EXPECT_EQ(f.entries[FirstAtOrAbove(f, 0x4A040)].address, 0x4A040u); // channel area starts exactly
        EXPECT_EQ(f.entries[FirstAtOrAbove(f, 0x4A340)].address, 0x4A340u); // result area starts exactly
        EXPECT_LT(f.entries.back().address, 0x4A500u);
        // Every line has the fixed layout: address in characters 6..10, name from character 13.
        const std::string first = text.substr(0, text.find('\n'));
        EXPECT_EQ(first.substr(5, 5), "4a000");
        EXPECT_EQ(first.substr(12), "ModIndex");
        // Each channel variable is an array of 16 words, one per channel.
        const size_t ch0 = FirstAtOrAbove(f, 0x4A040), res = FirstAtOrAbove(f, 0x4A340);
        EXPECT_EQ(res - ch0, static_cast<size_t>(quilo::ChanVar::Count));
        for (size_t i = ch0 + 1; i <= res; ++i)
            EXPECT_EQ(f.entries[i].address - f.entries[i - 1].address, 16u);
    }
}

TEST(FirmwareFiles, ListFileCoversBothMemoryBlocks)
{
    fw::NameFile f;
    std::string why;
    ASSERT_TRUE(fw::ParseNameFile(fw::FileText(fw::Kind::DspList, 4), &f, &why)) << why;
    EXPECT_EQ(f.entries.front().address, 0x49180u);
    EXPECT_EQ(f.entries[FirstAtOrAbove(f, 0x50000)].address, 0x50000u); // block 1 starts exactly
    EXPECT_LE(f.entries.back().address, 0x5FFFFu);
    EXPECT_EQ(f.kind, "dsp-list");
}

TEST(FirmwareFiles, NameFileReaderRefusesBrokenLayouts)
{
    const struct
    {
        const char* text;
        const char* why;
    } cases[] = {
        {"", "names no variable"},
        {"mod  4a000  A\nshort\n", "line 2 is shorter than 12 characters"},
        {"mod  4a0x0  A\n", "five-digit hexadecimal address"},
        {"mod  4a001  A\nmod  4a000  B\n", "ascending"},
        {"mod  4a000  A\n\nnot a trailer\n", "not the file's trailer"},
    };
    for (const auto& c : cases) {
        fw::NameFile f;
        std::string why;
        EXPECT_FALSE(fw::ParseNameFile(c.text, &f, &why)) << c.text;
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
    // Lines after the empty line that ends the list are not variables; CR LF line ends are read.
    fw::NameFile f;
    std::string why;
    ASSERT_TRUE(fw::ParseNameFile("mod  4a000  A\r\nmod  4a010  Bee\r\n\r\n", &f, &why)) << why;
    ASSERT_EQ(f.entries.size(), 2u);
    EXPECT_EQ(f.entries[1].name, "Bee");
    EXPECT_FALSE(f.hasTrailer);
}

TEST(FirmwareFiles, CrateFileReader)
{
    std::vector<quilo::SlotModule> mods;
    std::string why;
    ASSERT_TRUE(quilo::ParseCrateFile("# comment\n 2 15 1 14 250\n\n25 11 7 12 100 # B\n", &mods, &why)) << why;
    ASSERT_EQ(mods.size(), 2u);
    EXPECT_EQ(mods[1].slot, 25);
    EXPECT_EQ(mods[1].info.rev, 11);
    const char* bad[] = {"2 15 1 14\n",
                         "1 15 1 14 250\n",
                         "2 15 1 14 250 9\n",
                         "2 15 1 14 250\n2 15 2 14 250\n",
                         "2 15 1 20 250\n",
                         "\n2 15 1 14 250 z\n",
                         "x\n"};
    for (const char* b : bad)
        EXPECT_FALSE(quilo::ParseCrateFile(b, &mods, &why)) << b;
    EXPECT_NE(why.find("line 1"), std::string::npos);
}

} // namespace
