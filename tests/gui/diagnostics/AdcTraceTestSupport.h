// The ADC trace view on a booted simulated crate: opening it through the main window's launcher,
// its controls, and the library calls it made.
#pragma once
#include "CrateTestSupport.h"
#include "ControlReadouts.h"
#include "shell/FormNames.h"
#include "TestSupport.h"
#include "diagnostics/AcquireADCTracesForm.h"
#include "diagnostics/AdcTraceBuffers.h"
#include "graphs/GraphTools.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <ComboBox.h>
#include <Forms.h>
#include <Graph.h>
#include <NumEdit.h>

#include <string>
#include <vector>

namespace adctest {

// The arguments of every journal entry of a function, oldest first.
inline std::vector<std::string> ArgsOf(const char* function)
{
    std::vector<std::string> args;
    for (const psim::Call& c : psim::Journal(function))
        args.push_back(c.args);
    return args;
}

// The channels of the trace reads in the journal, in call order.
inline std::vector<int> TraceReadChannels()
{
    std::vector<int> channels;
    for (const std::string& a : ArgsOf("Quilo16ReadSglChanADCTrace"))
        channels.push_back(std::stoi(a.substr(a.rfind(", ") + 2)));
    return channels;
}

// "\"XDT\", <value>, <module>, <channel>" as the journal writes a parameter write.
inline std::string XdtWrite(const char* value, int module, int channel)
{
    return std::string("\"XDT\", ") + value + ", " + std::to_string(module) + ", " + std::to_string(channel);
}

inline std::vector<std::string> XdtWrites()
{
    std::vector<std::string> writes;
    for (const std::string& a : ArgsOf("Quilo16WriteSglChanPar"))
        if (a.rfind("\"XDT\"", 0) == 0)
            writes.push_back(a);
    return writes;
}

inline std::vector<int32_t> Values(const AdcTraceBuffers::Trace& t) { return {t.begin(), t.end()}; }

class AdcTraceTest : public CrateTest
{
protected:
    void SetUp() override
    {
        ADCTraces().Reset();
        CrateTest::SetUp();
    }
    void TearDown() override
    {
        CrateTest::TearDown();
        ADCTraces().Reset();
    }

    // Opens the view through the main window's launcher; the journal is cleared afterwards unless
    // keepJournal.
    AcquireADCTracesForm* Open(bool keepJournal = false)
    {
        window->AcquireADCTraces_Click();
        qtest::Pump();
        auto* form = qc::Forms::FindAs<AcquireADCTracesForm>(formnames::AcquireADCTracesForm);
        EXPECT_NE(form, nullptr);
        if (!keepJournal)
            psim::ClearJournal();
        return form;
    }

    // The trace the module holds for a channel of its last capture, read directly.
    std::vector<int32_t> ModuleTrace(int module, int channel)
    {
        std::vector<uint16_t> words(ADCTraceLength);
        EXPECT_GE(qd::Quilo16ReadSglChanADCTrace(words.data(), ADCTraceLength, static_cast<int16_t>(module),
                                                 static_cast<int16_t>(channel)),
                  0);
        return {words.begin(), words.end()};
    }
};

} // namespace adctest
