// DSP memory transfers, control tasks, value functions, the message log, fault injection,
// the journal and the virtual clock, through the real library.
#include "QuiloLib.h"

namespace {

using qlib::LibraryTest;
using qlib::LogText;
using SimTest = LibraryTest;

// Each test of this fixture starts after the base set-up, with two modules booted from slots 3 and
// 8; module numbers follow the slot list, so slot 8 is module 1.
class MemoryTest : public LibraryTest
{
protected:
    void SetUp() override
    {
        // The base set-up must run before BootSystem so that the library is ready when the modules
        // are booted.
        LibraryTest::SetUp();
        BootSystem({3, 8});
    }
};

// The 1280-word parameter area from 0x4A000 is read in three pieces: 64 words, then 768 words from
// 0x4A000 + 64 = 0x4A040, then 448 words from 0x4A040 + 768 = 0x4A340. Each word then has to equal
// what the named parameter holds.
TEST_F(MemoryTest, ParameterAreaWordsAreTheNamedParameters)
{
    ASSERT_EQ(WriteChan("CHANNEL_CSRA", 0x1234, 1, 6), 0);
    ASSERT_EQ(WriteChan("TAU", 10.0, 1, 6), 0);
    // The buffer is filled with 0xA5A5A5A5 beforehand, so a word that a transfer failed to fill
    // cannot pass as a parameter value.
    std::vector<uint32_t> area(1280, 0xA5A5A5A5u);
    // Direction 1 reads from module 1 into the host buffer.
    ASSERT_EQ(QLIB(Quilo16IMbufferIO)(area.data(), 64, 0x4A000, 1, 1), 0);
    ASSERT_EQ(QLIB(Quilo16IMbufferIO)(area.data() + 64, 768, 0x4A040, 1, 1), 0);
    ASSERT_EQ(QLIB(Quilo16IMbufferIO)(area.data() + 832, 448, 0x4A340, 1, 1), 0);
    // The address helper gives a word's absolute DSP address, so subtracting 0x4A000 turns it into
    // an index into area.
    const uint32_t csraAddr = QLIB(QuiloSimParameterAddress)("CHANNEL_CSRA", 6);
    const uint32_t tauAddr = QLIB(QuiloSimParameterAddress)("TAU", 6);
    EXPECT_EQ(area[csraAddr - 0x4A000], 0x1234u);
    // TAU is kept as a single-precision bit pattern, not as an integer.
    EXPECT_EQ(area[tauAddr - 0x4A000], QLIB(Decimal2IEEEFloating)(10.0));
    // Channel -1 asks for a module parameter's address; SLOW_FILTER_RANGE holds 3 after boot.
    EXPECT_EQ(area[QLIB(QuiloSimParameterAddress)("SLOW_FILTER_RANGE", -1) - 0x4A000], 3u);
    // Words written and programmed with task 5 are what the parameters read, limited.
    const uint32_t xdtAddr = QLIB(QuiloSimParameterAddress)("XDT", 6);
    area[xdtAddr - 0x4A000] = 40; // 0.16 us at 250 MHz
    // 99 is above the BINFACTOR limit of 6, so the read after task 5 shows whether the limit is
    // applied.
    area[QLIB(QuiloSimParameterAddress)("BINFACTOR", 6) - 0x4A000] = 99;
    // Direction 0 writes the first 832 words back to the module, including the changed XDT and
    // BINFACTOR words.
    ASSERT_EQ(QLIB(Quilo16IMbufferIO)(area.data(), 832, 0x4A000, 0, 1), 0);
    EXPECT_EQ(ReadChan("BINFACTOR", 1, 6), 99); // not yet programmed
    // Running control task 5 applies the written words: XDT becomes 40 samples of 4 ns, and
    // BINFACTOR 99 is cut to 6.
    ASSERT_EQ(QLIB(Quilo16ControlTaskRun)(1, 5, 10000), 0);
    EXPECT_NEAR(ReadChan("XDT", 1, 6), 0.16, 1e-12);
    EXPECT_EQ(ReadChan("BINFACTOR", 1, 6), 6);
    // Task 0 is the other accepted task number.
    EXPECT_EQ(QLIB(Quilo16ControlTaskRun)(1, 0, 10000), 0);
}

// Data memory spans 0x40000 to 0x5FFFF. A transfer must lie wholly inside it, move at least one
// word, use direction 0 or 1, and name a booted module (0 or 1 here).
TEST_F(MemoryTest, TransfersOutsideDataMemoryOrWithBadArgumentsFail)
{
    // The 70000-word buffer is larger than any valid transfer. It holds 7s so that a rejected read
    // can be seen to have written nothing.
    std::vector<uint32_t> buf(70000, 7u);
    struct Case
    {
        uint32_t count, address;
        int16_t direction, module;
    };
    // Cases in order: one word before memory, one word past it, two words running past the last
    // word, zero words, a count whose end wraps a 32-bit address (0x40000 + 0xFFFFFFFF = 0x3FFFF),
    // directions 2 and -1, and modules 2 and -1.
    const Case bad[] = {{1, 0x3FFFF, 1, 0},  {1, 0x60000, 1, 0},          {2, 0x5FFFF, 1, 0},
                        {0, 0x4A000, 1, 0},  {0xFFFFFFFF, 0x40000, 1, 0}, {1, 0x4A000, 2, 0},
                        {1, 0x4A000, -1, 0}, {1, 0x4A000, 1, 2},          {1, 0x4A000, 1, -1}};
    for (const Case& c : bad) {
        EXPECT_LT(QLIB(Quilo16IMbufferIO)(buf.data(), c.count, c.address, c.direction, c.module), 0)
            << c.count << " " << c.address;
    }
    // None of the rejected reads touched the buffer.
    EXPECT_EQ(buf[0], 7u);
    EXPECT_LT(QLIB(Quilo16IMbufferIO)(nullptr, 1, 0x4A000, 1, 0), 0);
    // The two memory blocks are readable whole.
    EXPECT_EQ(QLIB(Quilo16IMbufferIO)(buf.data(), 28288, 0x49180, 1, 0), 0);
    // The first block is 28288 words from 0x49180, ending at 0x4FFFF. The second block is 65536
    // words from 0x50000, ending exactly at 0x5FFFF.
    EXPECT_EQ(QLIB(Quilo16IMbufferIO)(buf.data(), 65536, 0x50000, 1, 0), 0);
    // A single word at the last address is valid, unlike the two-word case above.
    EXPECT_EQ(QLIB(Quilo16IMbufferIO)(buf.data(), 1, 0x5FFFF, 1, 0), 0);
    EXPECT_NE(LogText().find("lie outside DSP data memory"), std::string::npos);
    // A released module serves no memory.
    ASSERT_EQ(QLIB(Quilo16ExitSystem)(0), 0);
    // After ExitSystem the module reports QUILO16_E_NOT_BOOTED rather than a range error.
    EXPECT_EQ(QLIB(Quilo16IMbufferIO)(buf.data(), 1, 0x4A000, 1, 0), QUILO16_E_NOT_BOOTED);
}

TEST_F(MemoryTest, OnlyControlTasksZeroAndFiveRun)
{
    // Task 1 and task 6 are refused, a zero third argument is refused, and module 2 is refused;
    // the log names task 6 as unavailable.
    EXPECT_LT(QLIB(Quilo16ControlTaskRun)(0, 1, 10000), 0);
    EXPECT_LT(QLIB(Quilo16ControlTaskRun)(0, 6, 10000), 0);
    EXPECT_LT(QLIB(Quilo16ControlTaskRun)(0, 5, 0), 0);
    EXPECT_LT(QLIB(Quilo16ControlTaskRun)(2, 5, 10000), 0);
    EXPECT_NE(LogText().find("control task 6 is not available"), std::string::npos);
}

// Bit functions take the bit number first and the word second. 0x4020 has bits 14 and 5 set. Bit
// numbers of 32 and above leave the word unchanged and test as 0. 1e300 overflows single precision
// to the +infinity pattern, and 0.1 returns only as its float rounding.
TEST(Values, BitsAndSinglePrecisionPatterns)
{
    EXPECT_EQ(QLIB(APP32_SetBit)(31, 0), 0x80000000u);
    EXPECT_EQ(QLIB(APP32_ClrBit)(0, 0xFFFFFFFFu), 0xFFFFFFFEu);
    EXPECT_EQ(QLIB(APP32_TstBit)(14, 0x4020), 1);
    EXPECT_EQ(QLIB(APP32_TstBit)(13, 0x4020), 0);
    EXPECT_EQ(QLIB(APP32_SetBit)(32, 5), 5u);
    EXPECT_EQ(QLIB(APP32_TstBit)(40, 0xFFFFFFFFu), 0);
    EXPECT_EQ(QLIB(Decimal2IEEEFloating)(10.0), 0x41200000u);
    EXPECT_EQ(QLIB(Decimal2IEEEFloating)(-2.0), 0xC0000000u);
    EXPECT_EQ(QLIB(Decimal2IEEEFloating)(1e300), 0x7F800000u);
    EXPECT_EQ(QLIB(IEEEFloating2Decimal)(0x41200000u), 10.0);
    EXPECT_EQ(QLIB(IEEEFloating2Decimal)(QLIB(Decimal2IEEEFloating)(0.1)), static_cast<double>(0.1f));
}

// The 2000 init calls write more text than the log holds, so older text must be dropped. The read
// returns between 60000 and 65534 characters plus a terminator, and the exit call on module 99 is
// the last ERROR line.
TEST_F(SimTest, MessageLogIsBoundedTimeStampedAndEndsWithTheNewestEntry)
{
    const int16_t slots[] = {26};
    for (int i = 0; i < 2000; ++i)
        QLIB(Quilo16InitSystem)(1, slots, 0);
    QLIB(Quilo16ExitSystem)(99);
    // The 16 extra '#' characters past the log's size show whether the read wrote beyond it.
    std::vector<char> buf(QUILO16_MSG_BUFFER_CHARS + 16, '#');
    const int32_t n = QLIB(Quilo16ReadMSGFile)(buf.data());
    ASSERT_GT(n, 60000);
    ASSERT_LE(n, 65534);
    EXPECT_EQ(buf[n], '\0');
    EXPECT_EQ(buf[QUILO16_MSG_BUFFER_CHARS], '#'); // nothing beyond the 65535 characters
    const std::string text(buf.data(), n);
    EXPECT_EQ(text.find("ERROR Quilo16ExitSystem(99): "), text.rfind("ERROR "));
    // Every line starts with a time stamp "YYYY-MM-DD hh:mm:ss.mmm".
    EXPECT_EQ(text[4], '-');
    // In "YYYY-MM-DD hh:mm:ss.mmm", offset 4 is the first '-', offset 13 the ':' after the hour,
    // and offset 19 the '.' before the milliseconds; only the first line is checked.
    EXPECT_EQ(text[13], ':');
    EXPECT_EQ(text[19], '.');
    // A null buffer is refused.
    EXPECT_LT(QLIB(Quilo16ReadMSGFile)(nullptr), 0);
}

TEST_F(SimTest, InjectedFaultsMatchFunctionModuleChannelAndParameterForNCalls)
{
    BootSystem({2, 3});
    // The fault matches module 1, any channel (-1) and only TAU, and fails the next 2 matching
    // calls with -42.
    ASSERT_EQ(QLIB(QuiloSimInjectFault)("Quilo16ReadSglChanPar", 1, -1, "TAU", 2, -42), 0);
    double v;
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 0, 3), 0); // other module
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("BLCUT", &v, 1, 3), 0); // other parameter
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 1, 3), -42);
    // Channel 9 matches too because the channel was given as -1. This second match uses up the
    // count of 2.
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 1, 9), -42);
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 1, 9), 0); // used up
    // With a status of 0, the injected boot fault returns QUILO16_E_INJECTED.
    ASSERT_EQ(QLIB(QuiloSimInjectFault)("Quilo16BootModule", -1, -1, nullptr, 1, 0), 0);
    EXPECT_EQ(Boot(0, "RevF16b250m", qlib::DefaultSet()), QUILO16_E_INJECTED);
    EXPECT_NE(LogText().find("injected fault"), std::string::npos);
    // This fault matches any module on channel 4 for 5 calls, with -3.
    ASSERT_EQ(QLIB(QuiloSimInjectFault)("Quilo16WriteSglChanPar", -1, 4, nullptr, 5, -3), 0);
    EXPECT_EQ(WriteChan("TAU", 3.0, 0, 4), -3);
    EXPECT_NEAR(ReadChan("TAU", 0, 4), 50.0, 1e-9); // an injected failure does nothing
    // Clearing drops the 4 unused calls of the write fault.
    QLIB(QuiloSimClearFaults)();
    EXPECT_EQ(WriteChan("TAU", 3.0, 0, 4), 0);
    // A null function name or a call count of 0 is refused.
    EXPECT_LT(QLIB(QuiloSimInjectFault)(nullptr, -1, -1, nullptr, 1, -1), 0);
    EXPECT_LT(QLIB(QuiloSimInjectFault)("Quilo16EndRun", -1, -1, nullptr, 0, -1), 0);
}

// The init, read and write calls give 3 entries, numbered from 0, so entry 1 is the read. The read
// fails as not booted because InitSystem alone boots no module. Pointer arguments are recorded as
// ptr, and index 3 is past the end.
TEST_F(SimTest, JournalRecordsEveryCallWithArgumentsAndStatus)
{
    const int16_t slots[] = {2};
    QLIB(Quilo16InitSystem)(1, slots, 0);
    double v;
    QLIB(Quilo16ReadSglChanPar)("TAU", &v, 0, 3);
    QLIB(Quilo16WriteSglChanPar)("XDT", 0.25, 0, 15);
    QLIB(APP32_SetBit)(1, 0); // value functions are not journaled
    ASSERT_EQ(QLIB(QuiloSimJournalCount)(), 3);
    char name[64], args[256];
    int32_t status = 1;
    ASSERT_EQ(QLIB(QuiloSimJournalEntry)(1, name, sizeof name, args, sizeof args, &status), 0);
    EXPECT_STREQ(name, "Quilo16ReadSglChanPar");
    EXPECT_STREQ(args, "\"TAU\", ptr, 0, 3");
    EXPECT_EQ(status, QUILO16_E_NOT_BOOTED);
    // An 8-byte name buffer keeps 7 characters and the terminator, and a null status pointer is
    // accepted.
    ASSERT_EQ(QLIB(QuiloSimJournalEntry)(2, name, 8, args, sizeof args, nullptr), 0);
    EXPECT_STREQ(name, "Quilo16"); // cut to fit
    EXPECT_STREQ(args, "\"XDT\", 0.25, 0, 15");
    EXPECT_EQ(qlib::Calls("Quilo16InitSystem"), 1);
    EXPECT_LT(QLIB(QuiloSimJournalEntry)(3, name, sizeof name, args, sizeof args, &status), 0);
    // While the journal is disabled, the ExitSystem call adds no entry.
    QLIB(QuiloSimJournalEnable)(0);
    QLIB(Quilo16ExitSystem)(0);
    EXPECT_EQ(QLIB(QuiloSimJournalCount)(), 3);
    QLIB(QuiloSimJournalEnable)(1);
    QLIB(QuiloSimJournalClear)();
    EXPECT_EQ(QLIB(QuiloSimJournalCount)(), 0);
}

// Seeded words bypass the write limits: a write keeps XDT at least 0.06, but a seeded 0 reads as
// 0.0. Channel 9 keeps its own value.
TEST_F(SimTest, SeededWordsReachTheParametersAsTheyAre)
{
    BootSystem({3});
    ASSERT_EQ(QLIB(QuiloSimSeedChanWord)(0, 8, "XDT", 0), 0);
    EXPECT_EQ(ReadChan("XDT", 0, 8), 0.0); // an invalid interval, as a module may report it
    EXPECT_NEAR(ReadChan("XDT", 0, 9), 0.06, 1e-12);
    ASSERT_EQ(QLIB(QuiloSimSeedModWord)(0, "SLOW_FILTER_RANGE", 5), 0);
    EXPECT_EQ(ReadMod("SLOW_FILTER_RANGE", 0), 5);
    uint32_t w = 0;
    ASSERT_EQ(QLIB(QuiloSimPokeWord)(0, 0x50010, 0xCAFE), 0);
    ASSERT_EQ(QLIB(QuiloSimPeekWord)(0, 0x50010, &w), 0);
    EXPECT_EQ(w, 0xCAFEu);
    // Channel 16, module 1 (only one module is booted), an unknown module name, and an address
    // past 0x5FFFF are all refused.
    EXPECT_LT(QLIB(QuiloSimSeedChanWord)(0, 16, "XDT", 0), 0);
    EXPECT_LT(QLIB(QuiloSimSeedChanWord)(1, 0, "XDT", 0), 0);
    EXPECT_LT(QLIB(QuiloSimSeedModWord)(0, "NOPE", 0), 0);
    EXPECT_LT(QLIB(QuiloSimPokeWord)(0, 0x60000, 1), 0);
}

// 0xCAFE is poked into five addresses. The boot with QUILO16_BOOT_SET_DACS keeps them, the boot
// with QUILO16_BOOT_DSP_CODE zeroes them, and then the identity words and parameters are written
// again into the cleared memory.
TEST_F(SimTest, LoadingTheDspCodeClearsEveryWordALaterBootStepKeepsThem)
{
    BootSystem({3});
    // The first and last word, one in each memory block and one of the parameter area.
    const uint32_t addresses[] = {0x40000, 0x49180, 0x4A0C0, 0x50010, 0x5FFFF};
    auto peek = [](uint32_t a) {
        // Starting from all ones means a peek that writes nothing can pass neither as 0xCAFE nor
        // as 0.
        uint32_t w = 0xFFFFFFFFu;
        EXPECT_EQ(QLIB(QuiloSimPeekWord)(0, a, &w), 0);
        return w;
    };
    for (uint32_t a : addresses)
        ASSERT_EQ(QLIB(QuiloSimPokeWord)(0, a, 0xCAFE), 0);
    ASSERT_EQ(Boot(0, "RevF14b100m", qlib::DefaultSet(), QUILO16_BOOT_SET_DACS), 0) << qlib::LogText();
    for (uint32_t a : addresses)
        EXPECT_EQ(peek(a), 0xCAFEu) << std::hex << a;
    ASSERT_EQ(Boot(0, "RevF14b100m", qlib::DefaultSet(), QUILO16_BOOT_DSP_CODE), 0) << qlib::LogText();
    for (uint32_t a : addresses)
        EXPECT_EQ(peek(a), 0u) << std::hex << a;
    // Word 34 of the parameter area holds the slot, 3, right after the code load.
    EXPECT_EQ(peek(0x4A000 + 34), 3u) << "the identity words are written again (slot)";
    ASSERT_EQ(Boot(0, "RevF14b100m", qlib::DefaultSet(), 0x7F), 0) << qlib::LogText();
    EXPECT_NEAR(ReadChan("TRACE_LENGTH", 0, 0), 5.0, 0.05) << "the parameters load into the cleared memory";
}

TEST_F(SimTest, VirtualClockMovesOnlyWhenTold)
{
    // The virtual clock starts at 0 and adds each advance: 1.5 + 0.25 = 1.75, which is exact in
    // binary.
    ASSERT_EQ(QLIB(QuiloSimUseVirtualClock)(1), 0);
    EXPECT_EQ(QLIB(QuiloSimNow)(), 0.0);
    QLIB(QuiloSimAdvanceClock)(1.5);
    QLIB(QuiloSimAdvanceClock)(0.25);
    EXPECT_EQ(QLIB(QuiloSimNow)(), 1.75);
    QLIB(QuiloSimSetClock)(10.0);
    EXPECT_EQ(QLIB(QuiloSimNow)(), 10.0);
    // A negative advance is refused.
    EXPECT_LT(QLIB(QuiloSimAdvanceClock)(-1.0), 0);
    QLIB(QuiloSimUseVirtualClock)(0);
    // With the virtual clock off, the real clock gives a positive time.
    EXPECT_GT(QLIB(QuiloSimNow)(), 0.0);
}

} // namespace
