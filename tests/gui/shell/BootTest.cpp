// Boot of the modules through the main window's button, with the real library: variants and their
// files, the slot grid's information columns, status texts, clocks and smallest trace intervals,
// the release of the modules of the last complete boot, offline variants and the variable-file
// fallback, every failure of the boot's own steps, and the refresh of open views.
#include "BootTestSupport.h"
#include "shell/FormNames.h"

#include "TestSupport.h"
#include "shell/Quilo16_Globals.h"
#include "shell/RunTimer.h"
#include "shell/StatusPics.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <NumEdit.h>
#include <StatusBar.h>

#include <QPushButton>

#include <ostream>
#include <string>
#include <vector>

namespace {

using bootsim::Calls;
using bootsim::Journal;

// The files a module was booted with, in the order the journal shows its arguments.
std::string VariantFiles(const char* variant, const char* varFileVariant = nullptr)
{
    // Offline boots may take the variable file of another variant (see the fallback cases below);
    // without that argument the module's own variant supplies it.
    const char* var = varFileVariant ? varFileVariant : variant;
    // Six quoted paths joined by ", " in the order the boot call receives them: three variant
    // files, a trigger file named without any folder, the variant's DSP code, the firmware
    // folder's shared default.set and the variable file. The tests append the module number and
    // 127 themselves.
    return "\"" + bootsim::FirmwareFile(variant, "quilo16_comm.bin") + "\", \"" +
        bootsim::FirmwareFile(variant, "quilo16_sp.bin") + "\", \"quilo16trigger.bin\", \"" +
        bootsim::FirmwareFile(variant, "quilo16_dsp.ldr") + "\", \"" + bootsim::FirmwareFolder() +
        "/default.set\", \"" + bootsim::FirmwareFile(var, "quilo16_dsp.var") + "\"";
}

// Pixels are compared through QImage, so two pixmaps built apart count as equal when their pixels
// match.
bool SamePicture(const QPixmap& a, const QPixmap& b) { return a.toImage() == b.toImage(); }

// Module numbers of the journal's calls of a function (the first argument).
std::vector<std::string> FirstArguments(const char* function)
{
    // The text before the first comma of each call; a call whose arguments hold no comma gives its
    // whole argument string, because find returns npos and substr then takes everything.
    std::vector<std::string> firsts;
    for (const bootsim::Call& call : Journal(function))
        firsts.push_back(call.args.substr(0, call.args.find(',')));
    return firsts;
}

// Adds crate layouts, view openers and the not-booted check to the boot window fixture; every test
// sets up its crate and window itself.
class BootTest : public BootWindowTest
{
protected:
    // Modules 0..3: revision B at 100 MSPS, F 14 bits at 250 MSPS, D 16 bits at 250 MSPS (any rate
    // is Rev-B/C/D), F 12 bits at 500 MSPS.
    void MixedCrate()
    {
        // The grid rows checked in the first test show how these fields appear: module 0's
        // revision 11 is shown as "B", its third field 402, then 12 bits, 100 MSPS and slot 2.
        bootsim::SetCrate(
            {{2, 11, 402, 12, 100}, {5, 15, 1605, 14, 250}, {7, 13, 407, 16, 250}, {9, 15, 1609, 12, 500}});
        // The slots are listed in crate order, so module numbers 0..3 follow the slots 2, 5, 7, 9.
        OpenWindow({2, 5, 7, 9});
    }

    // Opens a view through its launcher on a module (its module edit held within 0..23), then
    // forgets the boxes and calls of the opening; null when the view or its edit is missing.
    qc::NumEdit* OpenViewOnModule(void (Quilo16MDIForm::*launcher)(), const char* form, const char* editName,
                                  int module)
    {
        (window.get()->*launcher)();
        // Null when the launcher did not open the view; the edit lookup is then skipped.
        QWidget* view = qc::Forms::Find(QString::fromLatin1(form));
        auto* edit = view ? view->findChild<qc::NumEdit*>(QString::fromLatin1(editName)) : nullptr;
        if (edit) {
            // Before the boot the edit's range may not reach the wanted module, so the range is
            // widened to 0..23 first while keeping the current value.
            edit->SetRangeKeepValue(0, 23);
            edit->SetValue(module);
        }
        // The opening's own boxes and calls are dropped, so later checks see only what the boot
        // does.
        qtest::ClearBoxes();
        bootsim::ClearJournal();
        return edit;
    }

    qc::NumEdit* OpenTraceView(int module)
    {
        return OpenViewOnModule(&Quilo16MDIForm::AcquireADCTraces_Click, formnames::AcquireADCTracesForm,
                                "ADCTracesModNumEdit", module);
    }

    // After a stopped boot nothing counts as booted and the boot button can be clicked again.
    void ExpectNotBooted()
    {
        EXPECT_FALSE(G().ModulesBooted);
        EXPECT_EQ(G().NumModulesBooted, 0);
        EXPECT_TRUE(window->BootQuilo16Modules->isEnabled());
    }
};

TEST_F(BootTest, MixedCrateBootsEveryModuleWithItsVariantsFiles)
{
    MixedCrate();
    // Redraw is switched on before the boot so that the check after it shows the boot leaves
    // redraw on.
    window->SetupPXISlotsGrid->SetRedraw(true);
    BootOk();
    const Quilo16_Globals& g = G();

    const std::vector<bootsim::Call> boots = Journal("Quilo16BootModule");
    ASSERT_EQ(boots.size(), 4u);
    // Revision 13 at 250 MSPS (module 2) gets the same RevBCD files as revision 11 at 100 MSPS,
    // while revision 15 is split by bits and rate.
    EXPECT_EQ(boots[0].args, VariantFiles("RevBCD") + ", 0, 127");
    EXPECT_EQ(boots[1].args, VariantFiles("RevF14b250m") + ", 1, 127");
    EXPECT_EQ(boots[2].args, VariantFiles("RevBCD") + ", 2, 127");
    EXPECT_EQ(boots[3].args, VariantFiles("RevF12b500m") + ", 3, 127");

    // The information columns; the slot column and the module numbers stay.
    const std::vector<std::vector<const char*>> rows = {{"0", "B", "402", "12", "100", "2"},
                                                        {"1", "F", "1605", "14", "250", "5"},
                                                        {"2", "D", "407", "16", "250", "7"},
                                                        {"3", "F", "1609", "12", "500", "9"}};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 6; ++c)
            EXPECT_EQ(SlotCell(r + 1, c).toStdString(), rows[r][c]) << "row " << r + 1 << " col " << c;
    EXPECT_TRUE(window->SetupPXISlotsGrid->Redraw());

    const int16_t clocks[] = {100, 250, 100, 500};
    const int16_t minXDT[] = {6, 8, 6, 6};
    for (int m = 0; m < 4; ++m) {
        EXPECT_EQ(g.ModSampleClockMHz[m], clocks[m]) << m;
        EXPECT_EQ(g.ModMinXDT[m], minXDT[m]) << m;
        // The time unit is 2 to the power of the range value divided by the clock in MHz: a range
        // value of 1 on the 250 MHz module gives 2 / 250 = 0.008.
        EXPECT_DOUBLE_EQ(g.FastFilterTimeUnit[m], (1 << g.FastFilterRangeValues[m]) / double(clocks[m])) << m;
    }

    EXPECT_EQ(InitStatusText(), "Quilo-16 initialized");
    EXPECT_TRUE(SamePicture(window->Quilo16InitStatusBar->Panel(1)->Picture(), StatusPics::Get()->GreenSquare()));
    EXPECT_EQ(g.NumModulesBooted, 4);
    EXPECT_EQ(window->StatisticsModNumEdit->Maximum(), 3);
    EXPECT_TRUE(window->BootQuilo16Modules->isEnabled());

    // Nothing released on the first boot; every module's parameters and module 0's channels read.
    EXPECT_EQ(Calls("Quilo16ExitSystem"), 0);
    EXPECT_EQ(Calls("Quilo16ReadModuleInfo"), 4);
    // Thirteen module parameters are read from each of the four modules.
    EXPECT_EQ(Calls("Quilo16ReadSglModPar"), 4 * 13);
    // Module 0's 35 parameters on each of its 16 channels, plus the four interval reads of the
    // read-back (one per group of channels, see the trace view tests).
    EXPECT_EQ(FirstArguments("Quilo16ReadSglChanPar").size(), 16u * 35 + 4);
    for (const bootsim::Call& call : Journal("Quilo16ReadSglChanPar"))
        EXPECT_NE(call.args.find("ptr, 0, "), std::string::npos) << call.args;
    // Writes happen only for a group without an interval; this crate's groups all had one.
    EXPECT_EQ(Calls("Quilo16WriteSglChanPar"), 0) << "every group already had an interval";
    // Module 0 is the 100 MSPS module, whose smallest interval is 6; the read-back gives 0.06.
    EXPECT_EQ(g.XDTValues[0], 0.06);
}

TEST_F(BootTest, SecondBootReleasesTheModulesOfTheLastCompleteBoot)
{
    bootsim::SetCrate({{2, 11, 402, 12, 100}, {3, 15, 1603, 14, 100}, {4, 15, 1604, 16, 100}});
    OpenWindow({2, 3, 4});
    BootOk();

    window->TotalNumModulesEdit->SetValue(2);
    bootsim::ClearJournal();
    BootOk();
    // The three modules of the first boot are released even though only two are configured now.
    EXPECT_EQ(FirstArguments("Quilo16ExitSystem"), (std::vector<std::string> {"0", "1", "2"}));
    EXPECT_EQ(Journal().front().name, "Quilo16ExitSystem") << "released before the new system is set up";
    EXPECT_EQ(G().NumModulesBooted, 2);

    // A boot that fails leaves NumModulesBooted; a failed release is reported and the boot goes on.
    bootsim::InjectFault("Quilo16InitSystem", -1, -1, nullptr);
    ClickBoot();
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    window->TotalNumModulesEdit->SetValue(3);
    qtest::ClearBoxes();
    bootsim::ClearJournal();
    // The release of module 0 fails once; the boot must still go on.
    bootsim::InjectFault("Quilo16ExitSystem", 0, -1, nullptr);
    ClickBoot();
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, "Quilo16ExitSystem failed in module # 0");
    // Only the two modules of the last complete boot (the one before the failed boot) are
    // released, and module 1 is released after module 0's failure.
    EXPECT_EQ(FirstArguments("Quilo16ExitSystem"), (std::vector<std::string> {"0", "1"}));
    // All three newly configured modules boot despite the failed release.
    EXPECT_EQ(Calls("Quilo16BootModule"), 3);
    EXPECT_EQ(G().NumModulesBooted, 3);
}

// ---- Failures of the boot's steps

struct BootFailure
{
    const char* label;
    const char* function;
    int module;
    const char* parameter;
    std::vector<const char*> messages;
    // Whether the boot got past system set-up; the clock checks of the test follow this flag too.
    bool initialized; // the status bar shows "Quilo-16 initialized"
    // Counts the failing call itself: a failure at module 2 gives calls for modules 0, 1 and 2.
    int bootCalls; // Quilo16BootModule calls made
};

// gtest prints the case by its label instead of by its bytes.
void PrintTo(const BootFailure& c, std::ostream* os) { *os << c.label; }

// Empty: joins the boot fixture with the failure case parameter.
class BootFailureTest : public BootTest, public ::testing::WithParamInterface<BootFailure>
{ };

TEST_P(BootFailureTest, ShowsItsMessageStopsAndEnablesTheButton)
{
    const BootFailure& c = GetParam();
    MixedCrate();
    // Channel -1 lets the fault hit any channel; the parameter name narrows it to the read of that
    // parameter.
    bootsim::InjectFault(c.function, c.module, -1, c.parameter);
    ClickBoot();

    ASSERT_EQ(qtest::Boxes().size(), c.messages.size()) << qtest::BoxesText();
    for (size_t i = 0; i < c.messages.size(); ++i) {
        EXPECT_EQ(qtest::Boxes()[i].title, "Error");
        EXPECT_EQ(qtest::Boxes()[i].text.toStdString(), c.messages[i]);
    }
    ExpectNotBooted();
    EXPECT_EQ(Calls("Quilo16BootModule"), c.bootCalls);
    EXPECT_EQ(InitStatusText(), c.initialized ? "Quilo-16 initialized" : "Quilo-16 not initialized");
    // Module 1 is the 250 MSPS module: its clock of 250 and smallest interval of 8 are stored only
    // once set-up has succeeded; otherwise the start values 100 and 6 stay.
    const bool clocksSet = c.initialized;
    EXPECT_EQ(G().ModSampleClockMHz[1], clocksSet ? 250 : 100);
    EXPECT_EQ(G().ModMinXDT[1], clocksSet ? 8 : 6);
    // The boot's stop leaves the maximum the edit was given when the window opened.
    EXPECT_EQ(window->StatisticsModNumEdit->Maximum(), 3) << "the maximum of start-up stays";
}

// The parameter read failures each give two boxes, the read's own and the step's, while the
// earlier steps give one each.
INSTANTIATE_TEST_SUITE_P(
    Steps, BootFailureTest,
    ::testing::Values(
        BootFailure {"InitSystem",
                     "Quilo16InitSystem",
                     -1,
                     nullptr,
                     {"Quilo16InitSystem returned unsuccessfully. Please check the log file"},
                     false,
                     0},
        BootFailure {"ReadModuleInfo",
                     "Quilo16ReadModuleInfo",
                     2,
                     nullptr,
                     {"Quilo16ReadModuleInfo (Module #  2) returned unsuccessfully. Please check the log file"},
                     false,
                     0},
        BootFailure {"BootModule",
                     "Quilo16BootModule",
                     2,
                     nullptr,
                     {"Quilo16BootModule returned unsuccessfully. Please check the log file"},
                     false,
                     3},
        BootFailure {"ModuleParameters",
                     "Quilo16ReadSglModPar",
                     1,
                     "MAX_EVENTS",
                     {"(RetrieveModParFromModule) failed to read MAX_EVENTS. Please check the log file",
                      "RetrieveModParFromModule (Module #  1) returned unsuccessfully. Please check the log file"},
                     true,
                     4},
        BootFailure {"ChannelParameters",
                     "Quilo16ReadSglChanPar",
                     0,
                     "TAU",
                     {"(RetrieveChanParFromModule) failed to read TAU. Please check the log file",
                      "RetrieveChanParFromModule (Module # 0) returned unsuccessfully. Please check the log file"},
                     true,
                     4}),
    [](const ::testing::TestParamInfo<BootFailure>& info) { return std::string(info.param.label); });

TEST_F(BootTest, FailedReadModuleInfoLeavesTheSlotGridAndKeepsWhatWasRead)
{
    MixedCrate();
    bootsim::InjectFault("Quilo16ReadModuleInfo", 2, -1, nullptr);
    ClickBoot();
    // Module 1's revision 15 was stored before module 2's read failed.
    EXPECT_EQ(G().ModRev[1], 15) << "read before the failure";
    // The grid cells stay empty, since the grid is filled only after every module has been read.
    EXPECT_EQ(SlotCell(1, 1), "");
    EXPECT_EQ(SlotCell(2, 2), "");
}

TEST_F(BootTest, BootModuleFailureLeavesTheModulesBeforeItBooted)
{
    MixedCrate();
    bootsim::InjectFault("Quilo16BootModule", 2, -1, nullptr);
    ClickBoot();
    const std::vector<bootsim::Call> boots = Journal("Quilo16BootModule");
    // Modules 0 and 1 booted, module 2 failed, and module 3 was never tried.
    ASSERT_EQ(boots.size(), 3u);
    EXPECT_GE(boots[0].status, 0);
    EXPECT_GE(boots[1].status, 0);
    EXPECT_LT(boots[2].status, 0);
    // The read-back of parameters happens only after every module has booted.
    EXPECT_EQ(Calls("Quilo16ReadSglModPar"), 0) << "nothing is read back";
}

// A module whose key has no variant stops the boot before any module is booted.
struct UnknownKey
{
    const char* label;
    QuiloSimModule module;
    const char* message;
    // What the slot grid shows for the reported revision: "F" for 15, "X" for 14.
    const char* letter;
};

void PrintTo(const UnknownKey& c, std::ostream* os) { *os << c.label; }

class UnknownVariantTest : public BootTest, public ::testing::WithParamInterface<UnknownKey>
{ };

TEST_P(UnknownVariantTest, StopsTheBootWithAMessageNamingTheModule)
{
    const UnknownKey& c = GetParam();
    // Module 0 is a known variant, so the stop comes from the second module alone.
    bootsim::SetCrate({{2, 15, 1602, 14, 100}, c.module});
    OpenWindow({2, c.module.slot});
    ClickBoot();
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), c.message);
    EXPECT_EQ(Calls("Quilo16BootModule"), 0);
    // Row 2 is module 1; the revision letter is written although the boot stops.
    EXPECT_EQ(SlotCell(2, 1), c.letter) << "the slot grid shows what the module reported";
    EXPECT_EQ(InitStatusText(), "Quilo-16 not initialized");
    // The clock keeps its start value of 100 since no module was set up.
    EXPECT_EQ(G().ModSampleClockMHz[1], 100);
    ExpectNotBooted();
}

// Each key combines a revision, rate and bit count that no variant has, though revision 15 alone
// is known.
INSTANTIATE_TEST_SUITE_P(
    Keys, UnknownVariantTest,
    ::testing::Values(UnknownKey {"F12bit100MSPS",
                                  {6, 15, 1606, 12, 100},
                                  "Quilo16ReadModuleInfo (Module #  1) reported revision 15, 100 MSPS, 12 bits, which "
                                  "match no hardware variant. The module cannot be booted",
                                  "F"},
                      UnknownKey {"F16bit500MSPS",
                                  {6, 15, 1606, 16, 500},
                                  "Quilo16ReadModuleInfo (Module #  1) reported revision 15, 500 MSPS, 16 bits, which "
                                  "match no hardware variant. The module cannot be booted",
                                  "F"},
                      UnknownKey {"Revision14",
                                  {6, 14, 1606, 14, 100},
                                  "Quilo16ReadModuleInfo (Module #  1) reported revision 14, 100 MSPS, 14 bits, which "
                                  "match no hardware variant. The module cannot be booted",
                                  "X"}),
    [](const ::testing::TestParamInfo<UnknownKey>& info) { return std::string(info.param.label); });

TEST_F(BootTest, NoBootWhileARunIsInProgress)
{
    MixedCrate();
    // While the run timer is running, a click on the boot button does nothing, with no call and no
    // box.
    window->DAQRunTimer->SetInterval(100000); // a run's polling interval, the timer enabled
    ClickBoot();
    EXPECT_EQ(bootsim::Journal().size(), 0u);
    EXPECT_TRUE(qtest::Boxes().empty());

    window->DAQRunTimer->SetEnabled(false); // the run has ended
    // With the timer stopped, the same click boots normally.
    BootOk();
}

// ---- Offline analysis

TEST_F(BootTest, OfflineVariantsAreSetAndAVariantOutsideOneToSevenStopsTheBoot)
{
    // The last argument makes the window offline; the slot numbers then act as variant numbers, so
    // module 0 gets variant 3 and module 1 the out-of-range 8.
    OpenWindow({3, 8}, true);
    ClickBoot();
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].text, "Wrong module offline variant set in PXI Slot # for module  1");
    const std::vector<bootsim::Call> set = Journal("Quilo16SetOfflineVariant");
    ASSERT_EQ(set.size(), 1u);
    // Module 0 with variant 3; module 1's invalid variant stops the boot before it is set.
    EXPECT_EQ(set[0].args, "0, 3");
    // The stop comes before any module information is read.
    EXPECT_EQ(Calls("Quilo16ReadModuleInfo"), 0);
    ExpectNotBooted();
}

// Offline, every module boots with the first existing variable file of variants 3, 0, 1, 2, 4..7.
struct VarFileCase
{
    const char* label;
    // Their variable file paths are made to point at a file that does not exist.
    std::vector<int> missing; // variants whose variable file does not exist
    const char* expected; // the variant whose variable file every module gets
};

void PrintTo(const VarFileCase& c, std::ostream* os) { *os << c.label; }

class OfflineVarFileTest : public BootTest, public ::testing::WithParamInterface<VarFileCase>
{ };

TEST_P(OfflineVarFileTest, EveryModuleGetsTheFirstExistingVariableFile)
{
    const VarFileCase& c = GetParam();
    for (int v : c.missing)
        G().DSPVarFiles[v] = bootsim::FirmwareFolder() + "/missing.var";
    // Offline variants 1, 3 and 7 give RevF14b100m, RevF12b250m and RevF14b500m files, but the
    // variable file comes from the fallback.
    OpenWindow({1, 3, 7}, true);
    BootOk();
    const std::vector<bootsim::Call> boots = Journal("Quilo16BootModule");
    ASSERT_EQ(boots.size(), 3u);
    EXPECT_EQ(boots[0].args, VariantFiles("RevF14b100m", c.expected) + ", 0, 127");
    EXPECT_EQ(boots[1].args, VariantFiles("RevF12b250m", c.expected) + ", 1, 127");
    EXPECT_EQ(boots[2].args, VariantFiles("RevF14b500m", c.expected) + ", 2, 127");
    // Module 1 has variant 3, a 250 MSPS variant, so its smallest interval is 8.
    EXPECT_EQ(G().ModMinXDT[1], 8);
    EXPECT_EQ(SlotCell(2, 5), "3") << "the slot column keeps the offline variant";
}

// No file missing gives variant 3's own file; variant 3 missing gives variant 0's; variants 3, 0,
// 1 and 2 missing give variant 4's.
INSTANTIATE_TEST_SUITE_P(Fallback, OfflineVarFileTest,
                         ::testing::Values(VarFileCase {"Variant3First", {}, "RevF12b250m"},
                                           VarFileCase {"ThenVariant0", {3}, "RevBCD"},
                                           VarFileCase {"ThenVariant4", {3, 0, 1, 2}, "RevF14b250m"}),
                         [](const ::testing::TestParamInfo<VarFileCase>& info) {
                             return std::string(info.param.label);
                         });

TEST_F(BootTest, OfflineWithoutAnyVariableFileKeepsTheVariantsOwnAndItsBootFails)
{
    // No variable file exists for any variant, so the fallback finds none.
    for (int v = 0; v < NumHardwareVariants; ++v)
        G().DSPVarFiles[v] = bootsim::FirmwareFolder() + "/none" + std::to_string(v) + ".var";
    OpenWindow({2}, true);
    ClickBoot();
    const std::vector<bootsim::Call> boots = Journal("Quilo16BootModule");
    ASSERT_EQ(boots.size(), 1u);
    // The module then keeps its own variant's path (variant 2), and the library's boot fails on
    // it.
    EXPECT_NE(boots[0].args.find("/none2.var"), std::string::npos) << boots[0].args;
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].text, "Quilo16BootModule returned unsuccessfully. Please check the log file");
}

// ---- Open views

TEST_F(BootTest, ParameterFormOpenReadsItsModulesChannelsAndGetsTheModuleLimit)
{
    MixedCrate();
    // The first boot is done before the form opens, so the form can be put on module 2.
    BootOk(); // the form's module switch reads the module it switches to
    qc::NumEdit* edit = OpenViewOnModule(&Quilo16MDIForm::SetDAQParameters_Click, formnames::DAQParametersSetup,
                                         "DAQParSetupModNumEdit", 2);
    ASSERT_NE(edit, nullptr);
    ASSERT_EQ(edit->Value(), 2);

    BootOk();
    // With the form open, the second boot reads module 2's channels instead of module 0's.
    for (const bootsim::Call& call : Journal("Quilo16ReadSglChanPar"))
        EXPECT_NE(call.args.find("ptr, 2, "), std::string::npos) << call.args;
    // The edit's maximum follows the booted module count, 4 modules giving 3.
    EXPECT_EQ(edit->Maximum(), 3);
    EXPECT_EQ(G().ModRev[2], 13);
    EXPECT_EQ(G().XDTValues[0], 0.06);

    // A failure names the form's module.
    bootsim::InjectFault("Quilo16ReadSglChanPar", 2, 7, "CFDThresh");
    ClickBoot();
    ASSERT_EQ(qtest::Boxes().size(), 2u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].text,
              "(RetrieveChanParFromModule) failed to read CFDThresh. Please check the log file");
    EXPECT_EQ(qtest::Boxes()[1].text,
              "RetrieveChanParFromModule (Module #  2) returned unsuccessfully. Please check the log file");
}

// The trace view's lists are selected from XDTValues and write to the module the view shows: a view
// on another module than the one read gets that module's own intervals first.
TEST_F(BootTest, TraceViewOnAnotherModuleGetsThatModulesIntervals)
{
    MixedCrate();
    // The 250 MSPS module has 0.08 µs; module 0 has 0.06 µs.
    qc::NumEdit* edit = OpenTraceView(1); // a 250 MSPS module: 0.08 us; module 0 has 0.06 us
    ASSERT_NE(edit, nullptr);

    BootOk();
    EXPECT_EQ(edit->Maximum(), 3);
    std::vector<std::string> module1XDTReads;
    for (const bootsim::Call& call : Journal("Quilo16ReadSglChanPar"))
        if (call.args.rfind("\"XDT\", ptr, 1, ", 0) == 0)
            module1XDTReads.push_back(call.args);
    ASSERT_GE(module1XDTReads.size(), 4u);
    // The first read is channel 0 and the fourth is channel 12.
    EXPECT_EQ(module1XDTReads[0], "\"XDT\", ptr, 1, 0");
    EXPECT_EQ(module1XDTReads[3], "\"XDT\", ptr, 1, 12");
    for (int group = 0; group < 4; ++group)
        EXPECT_DOUBLE_EQ(G().XDTValues[group], 0.08) << group;
    // None of the writes carries module 0's interval.
    for (const bootsim::Call& call : Journal("Quilo16WriteSglChanPar"))
        EXPECT_EQ(call.args.find("0.06"), std::string::npos) << "module 0's interval written: " << call.args;
}

TEST_F(BootTest, TraceViewOnTheModuleReadNeedsNoFurtherRead)
{
    MixedCrate();
    ASSERT_NE(OpenTraceView(0), nullptr);
    BootOk();
    // The read-back's four reads; the view's interval lists then write and read back each group.
    int xdtReads = 0;
    // Interval reads are counted until the first interval write; with the view on the module
    // already read, no extra read of the view comes before that write.
    for (const bootsim::Call& call : Journal()) {
        if (call.args.rfind("\"XDT\"", 0) != 0)
            continue;
        if (call.name == "Quilo16WriteSglChanPar")
            break;
        xdtReads += call.name == "Quilo16ReadSglChanPar" ? 1 : 0;
    }
    EXPECT_EQ(xdtReads, 4);
}

TEST_F(BootTest, FailedIntervalReadOfTheTraceViewsModuleStillCompletesTheBoot)
{
    MixedCrate();
    qc::NumEdit* edit = OpenTraceView(3);
    ASSERT_NE(edit, nullptr);
    // Module 3's read of channel 8's interval fails when the view refreshes its lists.
    bootsim::InjectFault("Quilo16ReadSglChanPar", 3, 8, "XDT");
    ClickBoot();
    ASSERT_EQ(qtest::Boxes().size(), 1u) << qtest::BoxesText();
    // One box is shown for the failed read, yet the boot still counts as complete with all four
    // modules booted.
    EXPECT_EQ(qtest::Boxes()[0].text, "(BootQuilo16Modules_Click) failed to read XDT. Please check the log file");
    EXPECT_TRUE(G().ModulesBooted);
    EXPECT_EQ(G().NumModulesBooted, 4);
}

} // namespace
