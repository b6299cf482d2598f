// Helpers of the acquisition tests: a fixture on the virtual clock with a fixed seed, statistics
// and histogram reads, a list-mode run polled as the program polls it, event tables of files.
#pragma once

#include "QuiloLib.h"

#include <array>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace acqtest {

inline constexpr uint64_t kSeed = 20240611;
// Default crate: rev F, 14 bits, 100 MSPS modules.
inline constexpr int16_t kSlot14b100 = 3;
inline constexpr int16_t kSlot14b100b = 15;

// Histogram bin of a photo peak on a 14-bit rev F channel with the default parameters: the
// detector gives 0.25 mV/keV, high gain 2.5, 8192 ADC steps a volt; energy = 4 x pulse height
// (16-bit scale of a 14-bit ADC), bin = energy >> BINFACTOR 1.
inline double ExpectedBin14b(double keV) { return keV * 0.25 * 2.5 * 8.192 * 4 / 2; }

inline uint64_t Counter(const std::vector<uint32_t>& s, uint32_t hi, uint32_t lo, int ch = 0)
{
    return uint64_t(s[hi + ch]) << 32 | s[lo + ch];
}

inline std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

inline bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

struct EventTable
{
    std::array<uint32_t, 24> counts {};
    std::vector<uint32_t> info; // 68 words per event of the module asked for
};

// Quilo16GetModuleEvents and Quilo16GetEventsInfo of one module, as the list-mode view loads.
inline EventTable LoadEvents(const std::string& file, int16_t module)
{
    EventTable t;
    EXPECT_EQ(QLIB(Quilo16GetModuleEvents)(file.c_str(), t.counts.data()), 0) << qlib::LogText();
    t.info.assign(68 * size_t(t.counts[module]) + 1, 0xDEADBEEFu);
    EXPECT_EQ(QLIB(Quilo16GetEventsInfo)(file.c_str(), t.info.data(), module), 0) << qlib::LogText();
    EXPECT_EQ(t.info.back(), 0xDEADBEEFu) << "nothing written beyond the events reported";
    t.info.pop_back();
    return t;
}

class AcquisitionTest : public qlib::LibraryTest
{
protected:
    void SetUp() override
    {
        LibraryTest::SetUp();
        QLIB(QuiloSimUseVirtualClock)(1);
        QLIB(QuiloSimSetSeed)(kSeed);
    }
    void Advance(double s) { QLIB(QuiloSimAdvanceClock)(s); }
    // TAU of every channel of module m at its detector's decay time, as Find/Accept Decay Times
    // leaves it (the default TAU of 50 us is off the detectors' 36..44 us).
    void MatchDecayTimes(int16_t m)
    {
        for (int16_t c = 0; c < 16; ++c) {
            double tau = 0;
            ASSERT_EQ(QLIB(QuiloSimGetDetector)(m, c, "TAU", &tau), 0);
            ASSERT_EQ(WriteChan("TAU", tau, m, c), 0);
        }
    }
    std::vector<uint32_t> Stats(int16_t m)
    {
        std::vector<uint32_t> s(448, 0);
        EXPECT_EQ(QLIB(Quilo16ReadStatisticsFromModule)(s.data(), m), 0) << qlib::LogText();
        return s;
    }
    std::vector<uint32_t> Hist(int16_t m, int16_t ch)
    {
        std::vector<uint32_t> h(32768, 0);
        EXPECT_EQ(QLIB(Quilo16ReadHistogramFromModule)(h.data(), 32768, m, ch), 0) << qlib::LogText();
        return h;
    }
    // A started list-mode run of files.size() modules polled as the program does: every `poll`
    // seconds each module's FIFO is saved; after `seconds` the run is ended, drained and saved a
    // last time. Returns the words saved per module.
    std::vector<uint64_t> PollListRun(const std::vector<std::string>& files, double seconds, double poll)
    {
        const auto n = int16_t(files.size());
        std::vector<uint64_t> words(files.size(), 0);
        auto save = [&](int16_t m, int16_t end) {
            uint32_t w = 0;
            EXPECT_EQ(QLIB(Quilo16SaveExternalFIFODataToFile)(files[m].c_str(), &w, m, end), 0) << qlib::LogText();
            words[m] += w;
        };
        const double t0 = QLIB(QuiloSimNow)();
        const long steps = std::lround(std::ceil(seconds / poll - 1e-9));
        for (long k = 1; k <= steps; ++k) {
            QLIB(QuiloSimSetClock)(t0 + std::min(seconds, double(k) * poll));
            for (int16_t m = 0; m < n; ++m)
                save(m, 0);
        }
        QLIB(Quilo16EndRun)(n);
        for (int16_t m = 0; m < n; ++m)
            for (int round = 0; round < 1000 && QLIB(Quilo16CheckRunStatus)(m) != 0; ++round)
                save(m, 1);
        for (int16_t m = 0; m < n; ++m)
            save(m, 1);
        return words;
    }
};

} // namespace acqtest
