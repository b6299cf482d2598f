// Test support of the DSP views: the crate fixture with the DSP images cleared, the views opened
// through the main window's menu, name files of the test's own, and the module's raw DSP words.
#pragma once
#include "CrateTestSupport.h"

#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

class showDSPval;
class showDSPMemBlock;

class DspViewTest : public CrateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    showDSPval& OpenParameterView();
    showDSPMemBlock& OpenBlock(int block);

    // A file of the given lines (each ended by a line feed) in the test's folder; its path.
    std::string WriteFile(const char* name, const std::vector<std::string>& lines);

    void Poke(int module, uint32_t address, uint32_t value);
    uint32_t Peek(int module, uint32_t address);
    // The journal's Quilo16IMbufferIO argument texts, oldest first.
    std::vector<std::string> BufferCalls();

private:
    QTemporaryDir files_;
};
