// The parameter form's controls that act on a whole module: the module selector, the trigger
// filter range and the decay-time finder with its Accept.
#include "ParamFormTestSupport.h"

#include "TestSupport.h"
#include "parameters/ParameterGrids.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <NumEdit.h>
#include <VbText.h>

#include <QLabel>
#include <QPushButton>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Formats a double with 15 significant digits, the form the expected journal entries use for the
// written decay times.
std::string Number(double v)
{
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return buf;
}

// Each test starts with the form open and with no boxes and no journal entries, so only its own
// calls are checked.
class ModuleControlsTest : public ParamFormTest
{
protected:
    void SetUp() override
    {
        ParamFormTest::SetUp();
        Open();
        qtest::ClearBoxes();
        psim::ClearJournal();
    }

    // The argument texts of one function's journal entries, in the order they were called.
    std::vector<std::string> Calls(const char* function)
    {
        std::vector<std::string> args;
        for (const psim::Call& c : psim::Journal(function))
            args.push_back(c.args);
        return args;
    }
};

// ---- Module selector

TEST_F(ModuleControlsTest, ModuleSwitchReadsTheModuleAndShowsItEverywhere)
{
    // The seeded range differs from the one the edit shows (4 if it shows 3, otherwise 3).
    // Switching modules must then change the edit's value and run its handler.
    SeedChan("TAU", 1, 4, 17.25);
    SeedMod("MODULE_CSRB", 1, 1 << 6);
    SeedMod("SLOW_FILTER_RANGE", 1, form->SlowFilterRangeEdit->Value() == 3 ? 4 : 3);
    const int32_t range = ModuleMod("SLOW_FILTER_RANGE", 1);
    psim::ClearJournal();

    // Setting the selector's value is what starts the switch to module 1.
    form->DAQParSetupModNumEdit->SetValue(1);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_TRUE(form->DAQParSetupModNumEdit->isEnabled());
    // Module parameters first, then the channels; every call addresses module 1.
    const std::vector<psim::Call> journal = psim::Journal();
    ASSERT_FALSE(journal.empty());
    EXPECT_EQ(journal.front().name, "Quilo16ReadSglModPar");
    EXPECT_EQ(journal.front().args, "\"MODULE_CSRA\", ptr, 1");
    // Channel calls name the module before the channel, so they must contain "ptr, 1, ". For
    // module calls, the test only asks that ", 1" appears somewhere in the arguments.
    for (const psim::Call& c : journal)
        if (c.name.find("SglChanPar") != std::string::npos || c.name.find("SglModPar") != std::string::npos) {
            EXPECT_NE(c.args.find(c.name.find("Chan") != std::string::npos ? "ptr, 1, " : ", 1"), std::string::npos)
                << c.name << " " << c.args;
        }
    // 17.25 seeded for channel 4 of module 1 shows in row 5 with three decimals.
    EXPECT_EQ(Cell(GridId::DecayTime, 5, 1), "17.250");
    // The MODULE_CSRB bit seeded for module 1 must show as a ticked CrateMasterCheck.
    EXPECT_TRUE(form->findChild<qc::CheckBox*>("CrateMasterCheck")->Value());
    // The new module's range is shown, and written back through the edit's own handler.
    EXPECT_EQ(form->SlowFilterRangeEdit->Value(), range);
    EXPECT_EQ(Calls("Quilo16WriteSglModPar").front(), "\"SLOW_FILTER_RANGE\", " + std::to_string(range) + ", 1");

    // Later edits go to module 1.
    psim::ClearJournal();
    // Row 3 is channel 2, so the write names module 1 and channel 2.
    Type(GridId::DecayTime, 3, 1, "21.5");
    Commit(GridId::DecayTime);
    EXPECT_EQ(Calls("Quilo16WriteSglChanPar").front(), "\"TAU\", 21.5, 1, 2");
}

// A read-back that fails part-way: the fault and the box the selector shows after the procedure's own.
struct SwitchFailure
{
    const char* label;
    const char* function;
    // The channel is -1 for a module parameter and a channel number for a channel parameter.
    int channel;
    const char* parameter;
    const char* box;
};

// One fault hits the module-parameter read-back and one hits the channel read-back. The selector's
// box names the procedure that failed in each case.
const SwitchFailure SwitchFailures[] = {
    {"ModuleParameters", "Quilo16ReadSglModPar", -1, "FAST_FILTER_RANGE",
     "RetrieveModParFromModule (Module #  1) returned unsuccessfully. Please check the log file"},
    {"ChannelParameters", "Quilo16ReadSglChanPar", 9, "CFDDelay",
     "RetrieveChanParFromModule (Module #  1 ) returned unsuccessfully. Please check the log file"},
};

void PrintTo(const SwitchFailure& f, std::ostream* os) { *os << f.label; }

class SwitchFailureTest : public ModuleControlsTest, public ::testing::WithParamInterface<SwitchFailure>
{ };

// Module 1 is seeded to differ from module 0, so any cache overwritten by the partial read-back
// would show. `before` is a full copy of the globals, taken before the switch.
TEST_P(SwitchFailureTest, PutsTheSelectorBackAndKeepsTheShownModulesCaches)
{
    const SwitchFailure& f = GetParam();
    SeedChan("TAU", 1, 2, 33.5); // module 1 differs from module 0
    SeedChan("CHANNEL_CSRA", 1, 0, 1 << 12);
    SeedMod("MODULE_CSRB", 1, 1 << 11);
    const Quilo16_Globals before = G();
    psim::ClearJournal();
    psim::InjectFault(f.function, 1, f.channel, f.parameter);

    form->DAQParSetupModNumEdit->SetValue(1);
    ASSERT_EQ(qtest::Boxes().size(), 2u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[1].text, f.box);
    // The selector goes back to 0, the module whose values the caches still hold.
    EXPECT_EQ(form->DAQParSetupModNumEdit->Value(), 0);
    EXPECT_TRUE(form->DAQParSetupModNumEdit->isEnabled());
    const Quilo16_Globals& g = G();
    EXPECT_EQ(g.TauValues[2], before.TauValues[2]);
    EXPECT_EQ(g.ChanCSRA[0], before.ChanCSRA[0]);
    EXPECT_EQ(g.ModCSRB[1], before.ModCSRB[1]);
    EXPECT_EQ(g.FastFilterRangeValues[1], before.FastFilterRangeValues[1]);
    EXPECT_EQ(g.XDTValues[0], before.XDTValues[0]);
    // Nothing written on the way back, and the form still writes module 0.
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglChanPar").empty());
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglModPar").empty());
    psim::ClearJournal();
    // Flipping this box must write CHANNEL_CSRA for module 0, channel 0. The expected word is the
    // snapshot's value with bit 10 flipped, which also proves the cache was kept.
    auto* box = form->findChild<qc::CheckBox*>("CFDTRigCheck");
    box->SetValue(!box->Value());
    const auto csra = static_cast<int32_t>(before.ChanCSRA[0]) ^ (1 << 10);
    EXPECT_EQ(Calls("Quilo16WriteSglChanPar"),
              std::vector<std::string> {"\"CHANNEL_CSRA\", " + std::to_string(csra) + ", 0, 0"});
}

INSTANTIATE_TEST_SUITE_P(Steps, SwitchFailureTest, ::testing::ValuesIn(SwitchFailures),
                         [](const ::testing::TestParamInfo<SwitchFailure>& info) {
                             return std::string(info.param.label);
                         });

// ---- Trigger filter range

TEST_F(ModuleControlsTest, TriggerFilterRangeIsHiddenWritesRereadsAndSetsTheTimeUnit)
{
    EXPECT_TRUE(form->FastFilterRangeEdit->isHidden());
    EXPECT_TRUE(form->FastFilterRangeLabel->isHidden());
    // A range different from the cached one (3 if the cache holds 2, otherwise 2), so the handler
    // has a change to write. The handler is called directly because the edit is hidden.
    const int range = G().FastFilterRangeValues[0] == 2 ? 3 : 2;
    form->FastFilterRangeEdit_ValueChanged(range);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(Calls("Quilo16WriteSglModPar"),
              std::vector<std::string> {"\"FAST_FILTER_RANGE\", " + std::to_string(range) + ", 0"});
    EXPECT_EQ(ModuleMod("FAST_FILTER_RANGE", 0), range);
    // After the range changes, TRIGGER_RISETIME is read again for all 16 channels.
    EXPECT_EQ(psim::CallsOf("Quilo16ReadSglChanPar", "TRIGGER_RISETIME"), 16);
    // The time unit is 2^range divided by the sample clock in MHz: range 2 at 100 MHz gives 4/100
    // = 0.04.
    EXPECT_DOUBLE_EQ(G().FastFilterTimeUnit[0], std::ldexp(1.0, range) / G().ModSampleClockMHz[0]);
    EXPECT_TRUE(form->FastFilterRangeEdit->isEnabled());
}

// ---- Decay-time finder

class DecayTimeFinderTest : public ModuleControlsTest
{
protected:
    // A different decay time for each channel: 12.5 for channel 0 up to 12.5 + 1.75*15 = 38.75 for
    // channel 15.
    static double Tau(int channel) { return 12.5 + 1.75 * channel; }
    static constexpr int Silent = 5; // no pulses: nothing to find

    // Sets the simulated detector of every channel of module 0 to its Tau, and the Silent
    // channel's rate to zero.
    void SetUp() override
    {
        ModuleControlsTest::SetUp();
        for (int c = 0; c < 16; ++c)
            ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, static_cast<int16_t>(c), "TAU", Tau(c)), 0);
        ASSERT_EQ(QLIB(QuiloSimSetDetector)(0, Silent, "RATE", 0), 0);
    }

    void Find()
    {
        form->AutoFindTau->click();
        ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }
    // Row channel+1, column 1 of the finder grid.
    QString Found(int channel) { return form->AutoTauFinderGrid->TextMatrix(channel + 1, 1); }
};

TEST_F(DecayTimeFinderTest, FindsTheDetectorsDecayTimesAndAcceptWritesThemExactly)
{
    EXPECT_FALSE(form->AcceptTauValue->isEnabled());
    Find();
    EXPECT_TRUE(form->AcceptTauValue->isEnabled());
    EXPECT_TRUE(form->AutoFindTau->isEnabled());
    EXPECT_TRUE(form->AutoTauFinderGrid->Redraw());
    const Quilo16_Globals& g = G();
    for (int c = 0; c < 16; ++c) {
        // A channel with no pulses gets -1 in the cache and an empty cell.
        if (c == Silent) {
            EXPECT_EQ(g.FoundTauValues[c], -1);
            EXPECT_EQ(Found(c), "");
            continue;
        }
        // A found value must be within 1% of the detector's Tau, and its cell shows it with three
        // decimals.
        EXPECT_NEAR(g.FoundTauValues[c], Tau(c), 0.01 * Tau(c)) << c;
        EXPECT_EQ(Found(c), qc::Format(g.FoundTauValues[c], "0.000")) << c;
    }

    // Snapshot of the silent channel, used to show that Accept leaves it alone.
    const double silentTau = ModuleChan("TAU", 0, Silent);
    const QString silentCell = Cell(GridId::DecayTime, Silent + 1, 1);
    psim::ClearJournal();
    form->AcceptTauValue->click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // One exact write per found channel, each followed by the reads of TAU and BLCUT; the cell
    // moves write nothing of their own.
    std::vector<std::string> expected;
    for (int c = 0; c < 16; ++c) {
        if (c == Silent)
            continue;
        const std::string ch = std::to_string(c);
        expected.push_back("Quilo16WriteSglChanPar(\"TAU\", " + Number(g.FoundTauValues[c]) + ", 0, " + ch + ")");
        expected.push_back("Quilo16ReadSglChanPar(\"TAU\", ptr, 0, " + ch + ")");
        expected.push_back("Quilo16ReadSglChanPar(\"BLCUT\", ptr, 0, " + ch + ")");
    }
    EXPECT_EQ(psim::ParameterCalls(), expected);
    for (int c = 0; c < 16; ++c) {
        if (c == Silent)
            continue;
        // The module value is checked only near the found value. The cache and the cell must then
        // match the module value exactly.
        EXPECT_NEAR(ModuleChan("TAU", 0, c), g.FoundTauValues[c], 1e-5 * Tau(c)) << c;
        EXPECT_EQ(g.TauValues[c], ModuleChan("TAU", 0, c)) << c;
        EXPECT_EQ(Cell(GridId::DecayTime, c + 1, 1), qc::Format(g.TauValues[c], "0.000")) << c;
        EXPECT_EQ(Cell(GridId::Baseline, c + 1, 1), qc::CStrNum(g.BLcutValues[c])) << c;
    }
    EXPECT_EQ(ModuleChan("TAU", 0, Silent), silentTau);
    EXPECT_EQ(Cell(GridId::DecayTime, Silent + 1, 1), silentCell);
    EXPECT_TRUE(form->AcceptTauValue->isEnabled());
    EXPECT_TRUE(form->DecayTimeGrid->Redraw());

    // Pressed again: the same values once more.
    psim::ClearJournal();
    // A second press gives the same calls, so the found values are still there after the first
    // Accept.
    form->AcceptTauValue->click();
    EXPECT_EQ(psim::ParameterCalls(), expected);
}

TEST_F(DecayTimeFinderTest, FoundValuesBelongToTheSearchedModule)
{
    Find();
    // Another module: the found values are forgotten and cannot be written anywhere.
    form->DAQParSetupModNumEdit->SetValue(1);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_FALSE(form->AcceptTauValue->isEnabled());
    for (int c = 0; c < 16; ++c)
        EXPECT_EQ(Found(c), "") << c;
    psim::ClearJournal();
    // The handler is called directly, around the disabled button. It must still write nothing once
    // the found values are gone.
    form->AcceptTauValue_Click();
    EXPECT_TRUE(psim::Journal().empty());

    // A failed search keeps the grid and Accept as they were.
    form->DAQParSetupModNumEdit->SetValue(0);
    Find();
    const QString shown = Found(3);
    const double found = G().FoundTauValues[3];
    // The finder fault names no parameter, so nullptr is passed.
    psim::InjectFault("Quilo16TauFinder", 0, -1, nullptr);
    form->AutoFindTau->click();
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, "(Quilo16TauFinder) failed to find Tau value. Please check the log file");
    EXPECT_EQ(Found(3), shown);
    EXPECT_EQ(G().FoundTauValues[3], found);
    EXPECT_TRUE(form->AcceptTauValue->isEnabled());
    EXPECT_TRUE(form->AutoFindTau->isEnabled());

    // A failed switch to another module keeps them too.
    qtest::ClearBoxes();
    psim::InjectFault("Quilo16ReadSglModPar", 1, -1, "MODULE_CSRA");
    form->DAQParSetupModNumEdit->SetValue(1);
    // Two boxes: one from the failing read-back and one from the selector.
    EXPECT_EQ(qtest::Boxes().size(), 2u);
    EXPECT_EQ(Found(3), shown);
    EXPECT_TRUE(form->AcceptTauValue->isEnabled());
}

// Accept stops at the failing call of channel k: the channels before are complete, the later ones
// untouched, and the controls come back.
struct AcceptFailure
{
    const char* label;
    const char* function;
    const char* parameter;
    const char* box;
};

// Every case fails at channel 7 of module 0, at a different step: the write, the TAU read-back or
// the BLCUT read-back.
const AcceptFailure AcceptFailures[] = {
    {"Write", "Quilo16WriteSglChanPar", "TAU", "Quilo16WriteSglChanPar failed to set TAU in module #  0 channel #  7"},
    {"ReadTau", "Quilo16ReadSglChanPar", "TAU",
     "Quilo16ReadSglChanPar failed to read TAU from module #  0 channel #  7"},
    {"ReadBaselineCut", "Quilo16ReadSglChanPar", "BLCUT",
     "Quilo16ReadSglChanPar failed to read BLCUT from module #  0 channel #  7"},
};

void PrintTo(const AcceptFailure& f, std::ostream* os) { *os << f.label; }

class AcceptFailureTest : public DecayTimeFinderTest, public ::testing::WithParamInterface<AcceptFailure>
{ };

// Channel 6 must be fully written and channel 8 untouched. In all three cases the count includes
// channel 7's write: in the Write case it is the call that fails, in the read cases it succeeds
// before a read-back fails.
TEST_P(AcceptFailureTest, StopsAtTheFailingChannel)
{
    const AcceptFailure& f = GetParam();
    Find();
    const double later = ModuleChan("TAU", 0, 8);
    psim::InjectFault(f.function, 0, 7, f.parameter);
    psim::ClearJournal();
    form->AcceptTauValue->click();
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, f.box);
    EXPECT_NEAR(ModuleChan("TAU", 0, 6), G().FoundTauValues[6], 1e-4);
    EXPECT_EQ(ModuleChan("TAU", 0, 8), later);
    EXPECT_EQ(psim::CallsOf("Quilo16WriteSglChanPar", "TAU"), 7); // channels 0..7 but the silent one
    EXPECT_TRUE(form->AcceptTauValue->isEnabled());
    EXPECT_TRUE(form->DecayTimeGrid->Redraw());
}

INSTANTIATE_TEST_SUITE_P(Calls, AcceptFailureTest, ::testing::ValuesIn(AcceptFailures),
                         [](const ::testing::TestParamInfo<AcceptFailure>& info) {
                             return std::string(info.param.label);
                         });

} // namespace
