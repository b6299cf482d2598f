// The message boxes of the parameter form outside the grid commits (whose texts the column table
// of ParameterCommitTest checks): the register boxes, the energy and trigger filter ranges and
// the gain switch's baseline-cut read, each with an injected failure.
#include "ParamFormTestSupport.h"

#include "TestSupport.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <NumEdit.h>
#include <StatusBar.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Names the simulated call that is made to fail: the function, module, channel and parameter that
// psim::InjectFault receives; the module-level writes pass channel -1.
struct Fault
{
    const char* function;
    int module;
    int channel;
    const char* parameter;
};

struct MessageCase
{
    // Becomes the test-name suffix through the generator at the end of the file, so it must stay a
    // valid gtest name with no spaces.
    const char* label;
    Fault fault;
    // Runs on the opened form after the fault is injected; it must reach the faulted call, or no
    // box appears.
    std::function<void(DAQParametersSetup&)> action;
    // The boxes' texts in the order they are captured; each reread case expects the failed read's
    // box followed by the summary box from RetrieveChanParFromModule.
    std::vector<QString> texts;
};

// Flips the named check box rather than setting it, so its value changes whatever state the form
// opened with.
void Toggle(DAQParametersSetup& f, const char* box)
{
    auto* b = f.findChild<qc::CheckBox*>(box);
    b->SetValue(!b->Value());
}

// Energy and trigger ranges appear twice each: once failing the module range write, once failing
// the channel reread that follows it. The slow range swaps between 3 and 4 so it always changes.
const std::vector<MessageCase> MessageCases = {
    {"ModuleRegisterBox",
     {"Quilo16WriteSglModPar", 0, -1, "MODULE_CSRB"},
     [](DAQParametersSetup& f) { Toggle(f, "CrateMasterCheck"); },
     {"Quilo16WriteSglModPar failed to set MODULE_CSRB in module #  0"}},
    {"ChannelRegisterBox",
     {"Quilo16WriteSglChanPar", 0, 0, "CHANNEL_CSRA"},
     [](DAQParametersSetup& f) { Toggle(f, "InversePileupControlCheck"); },
     {"Quilo16WriteSglChanPar failed to set CHANNEL_CSRA in module #  0 channel #  0"}},
    {"EnergyFilterRangeWrite",
     {"Quilo16WriteSglModPar", 0, -1, "SLOW_FILTER_RANGE"},
     [](DAQParametersSetup& f) { f.SlowFilterRangeEdit->SetValue(f.SlowFilterRangeEdit->Value() == 3 ? 4 : 3); },
     {"Quilo16WriteSglModPar failed to set SLOW_FILTER_RANGE in module #  0"}},
    {"EnergyFilterRangeReread",
     {"Quilo16ReadSglChanPar", 0, 0, "TAU"},
     [](DAQParametersSetup& f) { f.SlowFilterRangeEdit->SetValue(f.SlowFilterRangeEdit->Value() == 3 ? 4 : 3); },
     {"(RetrieveChanParFromModule) failed to read TAU. Please check the log file",
      "RetrieveChanParFromModule (Module #  0 ) returned unsuccessfully. Please check the log file"}},
    {"TriggerFilterRangeWrite",
     {"Quilo16WriteSglModPar", 0, -1, "FAST_FILTER_RANGE"},
     [](DAQParametersSetup& f) { f.FastFilterRangeEdit_ValueChanged(3); },
     {"Quilo16WriteSglModPar failed to set FAST_FILTER_RANGE in module #  0"}},
    {"TriggerFilterRangeReread",
     {"Quilo16ReadSglChanPar", 0, 3, "TRACE_DELAY"},
     [](DAQParametersSetup& f) { f.FastFilterRangeEdit_ValueChanged(3); },
     {"(RetrieveChanParFromModule) failed to read TRACE_DELAY. Please check the log file",
      "RetrieveChanParFromModule (Module #  0 ) returned unsuccessfully. Please check the log file"}},
    {"GainSwitchBaselineCut",
     {"Quilo16ReadSglChanPar", 0, 2, "BLCUT"},
     [](DAQParametersSetup& f) {
         // Holds the grid busy while its current cell is moved, then the mouse-down on row 3,
         // column 1 reads BLCUT for channel 2, since data row r maps to channel r - 1.
         ParameterGrid::BusyScope busy(f.Grid(GridId::Analog));
         f.AnalogGrid->SetRow(3);
         f.AnalogGrid->SetCol(1);
         f.AnalogGrid_MouseDown(1, 0, 0, 0);
     },
     {"Quilo16ReadSglChanPar failed to read BLCUT from module #  0 channel #  2"}},
};

// Makes gtest print only the label of a failing case.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.label; }

class FormMessageTest : public ParamFormTest, public ::testing::WithParamInterface<MessageCase>
{ };

TEST_P(FormMessageTest, ShowsItsErrorBoxesAndReturnsTheControlsToIdle)
{
    const MessageCase& c = GetParam();
    DAQParametersSetup& f = Open();
    // Boxes are cleared after Open and the fault is injected only then, so opening reads succeed
    // and only the action's boxes are compared.
    qtest::ClearBoxes();
    psim::InjectFault(c.fault.function, c.fault.module, c.fault.channel, c.fault.parameter);
    c.action(f);
    std::vector<QString> texts;
    // Every box must be titled Error. The texts are compared as an ordered list, so an extra,
    // missing or reordered box fails.
    for (const qtest::CapturedBox& box : qtest::Boxes()) {
        EXPECT_EQ(box.title, "Error");
        texts.push_back(box.text);
    }
    EXPECT_EQ(texts, c.texts);
    // Both range edits must end enabled even when their write or reread failed.
    EXPECT_TRUE(f.SlowFilterRangeEdit->isEnabled());
    EXPECT_TRUE(f.FastFilterRangeEdit->isEnabled());
    // Only the energy cases expect the status bar's second panel back to a single space.
    if (QString(c.label).startsWith("Energy")) {
        EXPECT_EQ(window->OperationModeStatusBar->Panel(1)->Text(), " ");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, FormMessageTest, ::testing::ValuesIn(MessageCases),
                         [](const ::testing::TestParamInfo<MessageCase>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
