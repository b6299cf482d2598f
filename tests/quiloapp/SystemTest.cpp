// System functions of the real library: set-up, identification, boot and release.
#include "QuiloLib.h"

#include <fstream>

namespace {

using qlib::LogText;
using SystemTest = qlib::LibraryTest;

// Module numbers follow the order of the slot list passed to BootSystem, so module m lines up with
// rows[m]. The 250 MSPS variants expect a smallest XDT of 0.08 and the rest 0.06.
TEST_F(SystemTest, MixedCrateBootsEveryVariantWithItsClockAndSmallestInterval)
{
    // Slots 2..9 of the built-in crate hold the eight hardware variants.
    struct Row
    {
        int16_t slot;
        const char* variant;
        double minXdt;
    };
    const Row rows[] = {{2, "RevF16b250m", 0.08}, {3, "RevF14b100m", 0.06}, {4, "RevBCD", 0.06},
                        {5, "RevF12b500m", 0.06}, {6, "RevF16b100m", 0.06}, {7, "RevF12b250m", 0.08},
                        {8, "RevF14b250m", 0.08}, {9, "RevF14b500m", 0.06}};
    std::vector<int16_t> slots;
    for (const Row& r : rows)
        slots.push_back(r.slot);
    BootSystem(slots);
    // Eight passes, one for each row. ReadModuleInfo has to succeed first, because VariantName
    // builds the name from the revision, sampling rate and bit count that it returns.
    for (int16_t m = 0; m < 8; ++m) {
        int16_t rev, bits, msps;
        int32_t serial;
        ASSERT_EQ(QLIB(Quilo16ReadModuleInfo)(m, &rev, &serial, &bits, &msps), 0);
        EXPECT_EQ(qlib::VariantName(rev, msps, bits), rows[m].variant);
        EXPECT_GT(serial, 0);
        // The default parameter file gives every channel a working set: the smallest trace interval
        // of the module's clock, a trigger threshold, an energy filter and a decay time.
        for (int16_t c = 0; c < 16; c += 5) {
            // Sampling channels 0, 5, 10 and 15 covers both ends of the 16 channels without
            // reading every one. The streamed variant name shows which row failed.
            EXPECT_NEAR(ReadChan("XDT", m, c), rows[m].minXdt, 1e-12) << rows[m].variant;
            EXPECT_NEAR(ReadChan("TAU", m, c), 50.0, 1e-9);
            EXPECT_NEAR(ReadChan("ENERGY_RISETIME", m, c), 4.0, 0.05);
            EXPECT_GT(ReadChan("BLCUT", m, c), 0.0);
            EXPECT_NEAR(ReadChan("TRIGGER_THRESHOLD", m, c), 50.0, 1e-9);
        }
        EXPECT_EQ(ReadMod("SLOW_FILTER_RANGE", m), 3);
    }
    // The last slot in the list is 9, so it becomes module 7. The log message names both numbers.
    EXPECT_NE(LogText().find("module 7 (PXI slot 9) booted as RevF14b500m"), std::string::npos);
}

// Each call breaks exactly one rule: a slot with no module, a duplicate slot, a count of 0 or 25,
// a null list, or a third argument of 2, which lies outside the 0 and 1 the other tests use.
TEST_F(SystemTest, InitSystemRefusesEmptySlotsAndBadArguments)
{
    const int16_t empty[] = {2, 26};
    EXPECT_LT(QLIB(Quilo16InitSystem)(2, empty, 0), 0);
    // The message gives the slot's position in the list (module 1) as well as its PXI slot.
    EXPECT_NE(LogText().find("PXI slot 26 (module 1) holds no module"), std::string::npos);
    const int16_t twice[] = {3, 3};
    EXPECT_LT(QLIB(Quilo16InitSystem)(2, twice, 0), 0);
    const int16_t one[] = {2};
    EXPECT_LT(QLIB(Quilo16InitSystem)(0, one, 0), 0);
    EXPECT_LT(QLIB(Quilo16InitSystem)(25, one, 0), 0);
    EXPECT_LT(QLIB(Quilo16InitSystem)(1, nullptr, 0), 0);
    EXPECT_LT(QLIB(Quilo16InitSystem)(1, one, 2), 0);
    // Nothing was set up.
    int16_t rev, bits, msps;
    int32_t serial;
    // NOT_INITIALIZED after all the refusals shows that no failed call left a partly set-up system
    // behind.
    EXPECT_EQ(QLIB(Quilo16ReadModuleInfo)(0, &rev, &serial, &bits, &msps), QUILO16_E_NOT_INITIALIZED);
}

TEST_F(SystemTest, BootRefusesMissingForeignAndEmptyFilesAndChangesNothing)
{
    const int16_t slots[] = {4}; // RevBCD
    ASSERT_EQ(QLIB(Quilo16InitSystem)(1, slots, 0), 0);
    const std::string dir = qlib::TempDir();
    const std::string notFirmware = dir + "/text.bin";
    std::ofstream(notFirmware) << "hello\n";
    const std::string v = "RevBCD";
    struct Case
    {
        const char* what;
        std::string comm, sp, dsp, set, var;
        const char* logged;
    };
    const std::string c = qlib::Firmware(v, "quilo16_comm.bin"), s = qlib::Firmware(v, "quilo16_sp.bin"),
                      d = qlib::Firmware(v, "quilo16_dsp.ldr"), r = qlib::Firmware(v, "quilo16_dsp.var");
    // Each case swaps one good file for a bad one: a missing path, another variant's FPGA, comm
    // and sp exchanged, a text file in place of the DSP code, a list file or another variant's var
    // file, and an empty or non-set parameter file. The expected log fragment pins down which
    // check fired.
    const Case cases[] = {
        {"missing FPGA", dir + "/none.bin", s, d, qlib::DefaultSet(), r, "does not exist"},
        {"other variant", qlib::Firmware("RevF14b250m", "quilo16_comm.bin"), s, d, qlib::DefaultSet(), r,
         "is for RevF14b250m, the module is RevBCD"},
        {"swapped kinds", s, c, d, qlib::DefaultSet(), r, "is a sp-fpga file, not a comm-fpga file"},
        {"not firmware", c, s, notFirmware, qlib::DefaultSet(), r, "is not a Quilo-16 firmware file"},
        {"list for var", c, s, d, qlib::DefaultSet(), qlib::Firmware(v, "quilo16_dsp.lst"),
         "not a Quilo-16 DSP variable file"},
        {"var of other variant", c, s, d, qlib::DefaultSet(), qlib::Firmware("RevF12b500m", "quilo16_dsp.var"),
         "is for RevF12b500m"},
        {"empty parameter file name", c, s, d, "", r, "DSP parameter file is empty"},
        {"parameter file not a set", c, s, d, notFirmware, r, "too short for a parameter file"},
    };
    for (const Case& k : cases) {
        // The journal is cleared so that the find below sees only this case's messages.
        QLIB(QuiloSimJournalClear)();
        // 0x7F is the pattern that succeeds in the final boot. The third argument, 0, is the
        // module number.
        EXPECT_LT(QLIB(Quilo16BootModule)(k.comm.c_str(), k.sp.c_str(), "quilo16trigger.bin", k.dsp.c_str(),
                                          k.set.c_str(), k.var.c_str(), 0, 0x7F),
                  0)
            << k.what;
        EXPECT_NE(LogText().find(k.logged), std::string::npos) << k.what << "\n" << LogText();
        double tau;
        // NOT_BOOTED after every refusal shows that a failed boot leaves the module unbooted and
        // never half-loaded.
        EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("TAU", &tau, 0, 0), QUILO16_E_NOT_BOOTED) << k.what;
    }
    // A null trigger name or parameter file name is refused as well, not treated as empty.
    EXPECT_LT(QLIB(Quilo16BootModule)(c.c_str(), s.c_str(), nullptr, d.c_str(), nullptr, r.c_str(), 0, 0x7F), 0);
    // Bit 0x80 lies above the seven bits of 0x7F and is refused.
    EXPECT_LT(Boot(0, v, qlib::DefaultSet(), 0x80), 0); // unknown pattern bit
    EXPECT_LT(Boot(1, v, qlib::DefaultSet()), 0); // no module 1
    // The bare trigger FPGA name is not looked for: boot succeeds from any current folder.
    EXPECT_EQ(Boot(0, v, qlib::DefaultSet()), 0) << LogText();
}

TEST_F(SystemTest, ModuleMatchingNoVariantIsNotBooted)
{
    // The fields follow the crate file's column order: slot, rev, serial, bits, msps.
    const QuiloSimModule crate[] = {{2, 15, 77, 12, 100}}; // revision F, 100 MSPS, 12 bits: no variant
    ASSERT_EQ(QLIB(QuiloSimSetCrate)(crate, 1), 0);
    const int16_t slots[] = {2};
    // Init and identification still succeed. Only boot checks the combination against the known
    // variants.
    ASSERT_EQ(QLIB(Quilo16InitSystem)(1, slots, 0), 0);
    int16_t rev, bits, msps;
    int32_t serial;
    ASSERT_EQ(QLIB(Quilo16ReadModuleInfo)(0, &rev, &serial, &bits, &msps), 0);
    EXPECT_EQ(rev, 15);
    EXPECT_EQ(serial, 77);
    EXPECT_EQ(bits, 12);
    EXPECT_EQ(msps, 100);
    EXPECT_LT(Boot(0, "RevF14b100m", qlib::DefaultSet()), 0);
    EXPECT_NE(LogText().find("matches no hardware variant"), std::string::npos);
}

TEST_F(SystemTest, OfflineModulesTakeTheirVariantAndAcceptAnyVariablesFile)
{
    const int16_t variants[] = {3, 7};
    // The third argument of 1 selects offline mode, as the online refusal in
    // SetOfflineVariantFailsOnline shows.
    ASSERT_EQ(QLIB(Quilo16InitSystem)(2, variants, 1), 0);
    ASSERT_EQ(QLIB(Quilo16SetOfflineVariant)(0, 3), 0);
    ASSERT_EQ(QLIB(Quilo16SetOfflineVariant)(1, 7), 0);
    int16_t rev, bits, msps;
    int32_t serial;
    // Module 1 was given variant 7, and ReadModuleInfo reports it as rev 15, 500 MSPS, 14 bits.
    ASSERT_EQ(QLIB(Quilo16ReadModuleInfo)(1, &rev, &serial, &bits, &msps), 0);
    EXPECT_EQ(rev, 15);
    EXPECT_EQ(msps, 500);
    EXPECT_EQ(bits, 14);
    // The program boots every offline module with the first variables file that exists.
    const std::string v = "RevF14b500m";
    // The var file belongs to RevF12b250m, yet boot succeeds. XDT still comes out at 0.06, the
    // value for module 1's own variant.
    EXPECT_EQ(QLIB(Quilo16BootModule)(qlib::Firmware(v, "quilo16_comm.bin").c_str(),
                                      qlib::Firmware(v, "quilo16_sp.bin").c_str(), "quilo16trigger.bin",
                                      qlib::Firmware(v, "quilo16_dsp.ldr").c_str(), qlib::DefaultSet().c_str(),
                                      qlib::Firmware("RevF12b250m", "quilo16_dsp.var").c_str(), 1, 0x7F),
              0)
        << LogText();
    EXPECT_NEAR(ReadChan("XDT", 1, 0), 0.06, 1e-12);
    // The offline module serves DSP memory before it is booted.
    uint32_t word = 1;
    // Writes one word at DSP address 0x4A000 on module 0, which has a variant but was never
    // booted.
    EXPECT_EQ(QLIB(Quilo16IMbufferIO)(&word, 1, 0x4A000, 1, 0), 0);
    // Variants 0 and 8 are refused, and so is module 2 of a two-module system.
    EXPECT_LT(QLIB(Quilo16SetOfflineVariant)(0, 0), 0);
    EXPECT_LT(QLIB(Quilo16SetOfflineVariant)(0, 8), 0);
    EXPECT_LT(QLIB(Quilo16SetOfflineVariant)(2, 3), 0);
    // An offline module without a variant cannot be identified.
    const int16_t none[] = {9};
    // Re-initialising replaces the previous system, so the variant set for module 0 earlier no
    // longer applies.
    ASSERT_EQ(QLIB(Quilo16InitSystem)(1, none, 1), 0);
    EXPECT_LT(QLIB(Quilo16ReadModuleInfo)(0, &rev, &serial, &bits, &msps), 0);
}

TEST_F(SystemTest, SetOfflineVariantFailsOnline)
{
    const int16_t slots[] = {2};
    ASSERT_EQ(QLIB(Quilo16InitSystem)(1, slots, 0), 0);
    EXPECT_LT(QLIB(Quilo16SetOfflineVariant)(0, 3), 0);
    EXPECT_NE(LogText().find("not in offline mode"), std::string::npos);
}

TEST_F(SystemTest, ExitSystemReleasesOneModule)
{
    BootSystem({2, 3});
    // Releasing module 0 must leave module 1 booted. The TAU reads below check both modules.
    EXPECT_EQ(QLIB(Quilo16ExitSystem)(0), 0);
    double v;
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 0, 0), QUILO16_E_NOT_BOOTED);
    EXPECT_EQ(QLIB(Quilo16ReadSglChanPar)("TAU", &v, 1, 0), 0);
    // Module 2 does not exist in a two-module system, and -1 is negative; both are refused.
    EXPECT_LT(QLIB(Quilo16ExitSystem)(2), 0);
    EXPECT_LT(QLIB(Quilo16ExitSystem)(-1), 0);
}

TEST_F(SystemTest, CrateFileNamedInTheEnvironmentReplacesTheBuiltInCrate)
{
    const std::string file = qlib::TempDir() + "/crate.txt";
    // The file mixes a comment line, a blank line and a trailing comment, so the parser must skip
    // all three.
    std::ofstream(file) << "# slot rev serial bits msps\n5 12 321 12 100\n\n7 15 999 16 250  # F\n";
    setenv("QUILO16_SIM_CRATE", file.c_str(), 1);
    // The variable is read during reset, which is why unsetting it straight afterwards leaves the
    // file's crate in place.
    QLIB(QuiloSimReset)();
    unsetenv("QUILO16_SIM_CRATE");
    // Slot 7 is listed first, so module 0 reports slot 7's serial, 999, and its rate, 250.
    const int16_t slots[] = {7, 5};
    ASSERT_EQ(QLIB(Quilo16InitSystem)(2, slots, 0), 0) << LogText();
    int16_t rev, bits, msps;
    int32_t serial;
    ASSERT_EQ(QLIB(Quilo16ReadModuleInfo)(0, &rev, &serial, &bits, &msps), 0);
    EXPECT_EQ(serial, 999);
    EXPECT_EQ(msps, 250);
    const int16_t gone[] = {2};
    // Slot 2 was in the built-in crate but not in the file, so the file's crate replaces the
    // built-in one rather than adding to it.
    EXPECT_LT(QLIB(Quilo16InitSystem)(1, gone, 0), 0);
}

} // namespace
