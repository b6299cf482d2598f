// The CRC-32 of the library's files against a bit-at-a-time reference, and a saved histogram file
// byte for byte against its documented layout built from the module's histograms.
#include "AcquisitionTestSupport.h"
#include "ParameterFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace acqtest;

// The reflected CRC-32 of polynomial 0xEDB88320, one bit at a time.
uint32_t ReferenceCrc(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    crc = ~crc;
    for (size_t i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int k = 0; k < 8; ++k)
            crc = crc & 1 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return ~crc;
}

TEST(Crc32Test, AgreesWithTheBitwiseCrcAtEveryLengthAlignmentAndSplit)
{
    const std::string check = "123456789";
    EXPECT_EQ(quilo::Crc32({reinterpret_cast<const uint8_t*>(check.data()), check.size()}), 0xCBF43926u);

    std::vector<uint8_t> bytes(5000);
    uint64_t seed = 1;
    for (uint8_t& b : bytes) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        b = uint8_t(seed >> 56);
    }
    // Lengths around the eight-byte steps, from every start within a word pair.
    for (size_t length : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 1000u, 4097u})
        for (size_t start = 0; start < 8; ++start) {
            const uint8_t* p = bytes.data() + start;
            EXPECT_EQ(quilo::Crc32({p, length}), ReferenceCrc(p, length)) << "length " << length << " start " << start;
        }
    // Continuing a CRC over a second part gives the CRC of the whole.
    for (size_t split : {0u, 3u, 8u, 13u, 4999u}) {
        const uint32_t first = quilo::Crc32({bytes.data(), split});
        EXPECT_EQ(quilo::Crc32({bytes.data() + split, bytes.size() - split}, first),
                  ReferenceCrc(bytes.data(), bytes.size()))
            << "split at " << split;
    }
}

class HistogramLayoutTest : public AcquisitionTest
{ };

TEST_F(HistogramLayoutTest, SavedFileIsTheDocumentedLayoutByteForByte)
{
    BootSystem({kSlot14b100, kSlot14b100b});
    ASSERT_EQ(QLIB(Quilo16StartHistogramRun)(2, QUILO16_RUN_NEW), 0);
    Advance(1.5);
    ASSERT_EQ(QLIB(Quilo16EndRun)(2), 0);
    const std::string file = qlib::TempDir() + "/layout_mod01.mca";
    ASSERT_EQ(QLIB(Quilo16SaveHistogramToFile)(file.c_str(), 1), 0) << qlib::LogText();

    const std::vector<uint32_t> stats = Stats(1);
    const uint64_t ticks = Counter(stats, quilo::resw::RealTimeHi, quilo::resw::RealTimeLo);
    ASSERT_GT(ticks, 0u);
    std::string expected(128, '\0');
    auto put = [&](size_t at, const void* v, size_t n) { std::memcpy(expected.data() + at, v, n); };
    const uint32_t head[] = {1, 128, 1, 16, 32768, 0}; // version, header size, module, channels, bins, reserved
    put(0, "QUILOMCA", 8);
    put(8, head, sizeof head);
    put(32, &ticks, 8);
    for (int16_t ch = 0; ch < 16; ++ch) {
        const std::vector<uint32_t> bins = Hist(1, ch);
        const auto* bytes = reinterpret_cast<const uint8_t*>(bins.data());
        const uint32_t crc = ReferenceCrc(bytes, bins.size() * 4);
        put(40 + 4 * size_t(ch), &crc, 4);
        expected.append(reinterpret_cast<const char*>(bytes), bins.size() * 4);
    }
    const uint32_t headerCrc = ReferenceCrc(reinterpret_cast<const uint8_t*>(expected.data()), 124);
    put(124, &headerCrc, 4);

    const std::string saved = ReadAll(file);
    ASSERT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected) << "first difference at byte "
                                   << std::mismatch(saved.begin(), saved.end(), expected.begin()).first - saved.begin();
}

} // namespace
