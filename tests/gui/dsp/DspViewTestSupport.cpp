/*
 * Implements the DSP view fixture. SetUp and TearDown clear the shared DSP images around the crate
 * fixture's own steps, so each test starts and leaves with empty images. The two Open helpers
 * click the main window's menu commands and look the form up by its registered name. The other
 * helpers write name files into the fixture's temporary folder, poke and peek module words through
 * the simulated library, and collect the journal's buffer I/O calls.
 */
#include "DspViewTestSupport.h"

#include "shell/FormNames.h"
#include "TestSupport.h"
#include "dsp/DspMemoryImages.h"
#include "dsp/showDSPMemBlock.h"
#include "dsp/showDSPval.h"

#include <Forms.h>

#include <QFile>

#include <cstdlib>

void DspViewTest::SetUp()
{
    // The images are cleared before the crate fixture starts and again after it stops, so nothing
    // the crate does in either step works on another test's words.
    DspImages().Reset();
    CrateTest::SetUp();
}

void DspViewTest::TearDown()
{
    CrateTest::TearDown();
    DspImages().Reset();
}

showDSPval& DspViewTest::OpenParameterView()
{
    window->ShowDSPpar_Click();
    auto* view = qc::Forms::FindAs<showDSPval>(formnames::showDSPval);
    if (!view) {
        ADD_FAILURE() << "showDSPval did not open";
        // A reference must be returned, so a missing view ends the run here instead of handing
        // back a null form.
        std::abort();
    }
    return *view;
}

showDSPMemBlock& DspViewTest::OpenBlock(int block)
{
    if (block == 0)
        window->DispDSPMemBlock0_Click();
    else
        window->DispDSPMemBlock1_Click();
    auto* view = qc::Forms::FindAs<showDSPMemBlock>(formnames::showDSPMemBlock[block]);
    if (!view) {
        ADD_FAILURE() << "showDSPMemBlock" << block << " did not open";
        std::abort();
    }
    return *view;
}

std::string DspViewTest::WriteFile(const char* name, const std::vector<std::string>& lines)
{
    // The folder lives as long as the fixture, so every file written here is gone after the test.
    const QString path = files_.filePath(QString::fromLatin1(name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    for (const std::string& line : lines) {
        file.write(line.data(), static_cast<qint64>(line.size()));
        file.write("\n");
    }
    return path.toStdString();
}

void DspViewTest::Poke(int module, uint32_t address, uint32_t value)
{
    ASSERT_EQ(QLIB(QuiloSimPokeWord)(static_cast<int16_t>(module), address, value), 0);
}

uint32_t DspViewTest::Peek(int module, uint32_t address)
{
    // Starts from a known word so the result is defined even when the peek reports failure.
    uint32_t value = 0xDEADBEEF;
    EXPECT_EQ(QLIB(QuiloSimPeekWord)(static_cast<int16_t>(module), address, &value), 0);
    return value;
}

std::vector<std::string> DspViewTest::BufferCalls()
{
    std::vector<std::string> calls;
    // Only the calls named Quilo16IMbufferIO are kept; tests clear the journal first when they
    // count the calls of one action.
    for (const psim::Call& c : psim::Journal("Quilo16IMbufferIO"))
        calls.push_back(c.args);
    return calls;
}
