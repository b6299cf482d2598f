// The library's tests: the firmware files and log of the loaded library, and a fixture that resets
// the simulated crate and boots systems with the generated firmware set.
#pragma once

#include "InstrumentLibrary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qlib {

// Path of a generated firmware file of a variant ("RevBCD", "quilo16_comm.bin").
std::string Firmware(const std::string& variant, const std::string& file);
std::string DefaultSet();
std::string LogText();

// A fresh temporary folder for the test (removed at the end of the process).
std::string TempDir();

struct Booted
{
    std::vector<int16_t> rev, bits, msps;
    std::vector<int32_t> serial;
};

class LibraryTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // InitSystem with the slots, ReadModuleInfo and BootModule of every module with its
    // variant's files and the default parameter file; asserts success.
    void BootSystem(const std::vector<int16_t>& slots);
    // Offline: InitSystem(offline), SetOfflineVariant, boot with the variant's files.
    void BootOffline(const std::vector<int16_t>& variants);
    // Boots one module with its variant's files (variant name) and a parameter file.
    int32_t Boot(int16_t module, const std::string& variant, const std::string& setFile, uint32_t pattern = 0x7F);

    double ReadChan(const char* name, int16_t m, int16_t c);
    int32_t WriteChan(const char* name, double v, int16_t m, int16_t c);
    int32_t ReadMod(const char* name, int16_t m);
    int32_t WriteMod(const char* name, int32_t v, int16_t m);
};

// The variant name of a module key (as the program chooses it), or "" when none.
std::string VariantName(int16_t rev, int16_t msps, int16_t bits);

} // namespace qlib
