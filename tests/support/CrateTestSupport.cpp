/*
 * Implements the journal, fault and crate helpers over the simulator's exports, and the crate
 * fixture. SetUp starts a ProgramStateScope, puts the crate into the simulator and the globals,
 * builds and shows the main window, boots through it, and then empties the journal, so a test sees
 * only its own calls. TearDown hands the window to End, which undoes Start. Start points
 * XDG_CONFIG_HOME at the scope's temporary folder. End puts back the saved value, or unsets the
 * variable when it had no value.
 */
#include "CrateTestSupport.h"

#include "ControlReadouts.h"
#include "TestSupport.h"
#include "program/ProgramForms.h"
#include "shell/HardwareVariants.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <Forms.h>

#include <cstdlib>

namespace psim {

std::vector<Call> Journal(const char* function)
{
    std::vector<Call> calls;
    const int32_t n = QLIB(QuiloSimJournalCount)();
    // Entries are read by index into fixed buffers. With function null every entry is kept;
    // otherwise only entries whose name equals it exactly.
    for (int32_t i = 0; i < n; ++i) {
        char name[128] = {};
        char args[4096] = {};
        int32_t status = 0;
        QLIB(QuiloSimJournalEntry)(i, name, sizeof name, args, sizeof args, &status);
        if (!function || std::string(name) == function)
            calls.push_back({name, args, status});
    }
    return calls;
}

std::vector<std::string> ParameterCalls()
{
    std::vector<std::string> lines;
    // rfind(x, 0) == 0 is a prefix test, so every function whose name begins with Quilo16ReadSgl
    // or Quilo16WriteSgl is kept.
    for (const Call& c : Journal())
        if (c.name.rfind("Quilo16ReadSgl", 0) == 0 || c.name.rfind("Quilo16WriteSgl", 0) == 0)
            lines.push_back(c.name + "(" + c.args + ")");
    return lines;
}

int CallsOf(const char* function, const char* parameter)
{
    // The name is matched together with its quotes, so a prefix for "Gain" does not count calls
    // whose arguments begin with "GainX".
    const std::string prefix = std::string("\"") + parameter + "\"";
    int n = 0;
    for (const Call& c : Journal(function))
        if (c.args.rfind(prefix, 0) == 0)
            ++n;
    return n;
}

void ClearJournal() { QLIB(QuiloSimJournalClear)(); }

void InjectFault(const char* function, int module, int channel, const char* parameter, int calls)
{
    // Module and channel are narrowed to int16_t; -1 stays -1 for any.
    ASSERT_EQ(QLIB(QuiloSimInjectFault)(function, static_cast<int16_t>(module), static_cast<int16_t>(channel),
                                        parameter, calls, 0),
              0);
}

void ClearFaults() { QLIB(QuiloSimClearFaults)(); }

std::string FirmwareFile(const char* variant, const char* file)
{
    return FirmwareFolder() + "/" + variant + "/" + file;
}

void SetCrate(const std::vector<QuiloSimModule>& modules)
{
    ASSERT_EQ(QLIB(QuiloSimSetCrate)(modules.data(), static_cast<int32_t>(modules.size())), 0);
}

} // namespace psim

std::vector<QuiloSimModule> CrateTest::Crate() const { return {{2, 15, 1602, 14, 100}, {3, 12, 1203, 12, 100}}; }

bool ProgramStateScope::Start()
{
    // Fails before the environment or any state is touched.
    if (!settingsFolder_.isValid()) {
        ADD_FAILURE() << "no temporary settings folder";
        return false;
    }
    // qgetenv gives a null array when the variable is unset; End uses that to choose between
    // unsetting and restoring.
    oldConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", settingsFolder_.path().toLocal8Bit());
    qtest::InstallMessageBoxCapture();
    qtest::ClearBoxes();
    qc::Forms::Reset();
    RegisterProgramForms();
    QLIB(QuiloSimReset)();

    Quilo16_Globals& g = G();
    g.Reset();
    // Every hardware variant gets its five firmware file names in the simulator's folder, under
    // that variant's subfolder.
    for (const HardwareVariantInfo& v : HardwareVariantTable) {
        g.CommFPGAFiles[v.variant] = psim::FirmwareFile(v.name, "quilo16_comm.bin");
        g.SPFPGAFiles[v.variant] = psim::FirmwareFile(v.name, "quilo16_sp.bin");
        g.DSPCodeFiles[v.variant] = psim::FirmwareFile(v.name, "quilo16_dsp.ldr");
        g.DSPVarFiles[v.variant] = psim::FirmwareFile(v.name, "quilo16_dsp.var");
        g.DSPListFiles[v.variant] = psim::FirmwareFile(v.name, "quilo16_dsp.lst");
    }
    g.DSPParFile = psim::FirmwareFolder() + "/default.set";
    return true;
}

void ProgramStateScope::End(std::unique_ptr<Quilo16MDIForm>& window)
{
    qc::Forms::Reset();
    window.reset();
    QLIB(QuiloSimReset)();
    G().Reset();
    qtest::ClearBoxes();
    // Restores the environment last, after the window and the state that might read settings are
    // gone.
    if (oldConfigHome_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfigHome_);
}

void CrateTest::SetUp()
{
    // A failed Start returns from SetUp before the crate is set or the window is built; TearDown
    // still calls End with the null window.
    ASSERT_TRUE(program_.Start());
    const std::vector<QuiloSimModule> crate = Crate();
    psim::SetCrate(crate);
    Quilo16_Globals& g = G();
    g.NumModules = static_cast<int16_t>(crate.size());
    // Slot map entry i gets module i's slot, so the default crate gives 2 and 3.
    for (size_t i = 0; i < crate.size(); ++i)
        g.PXISlotMap[static_cast<int64_t>(i)] = crate[i].slot;

    window = std::make_unique<Quilo16MDIForm>();
    window->show();
    qtest::Pump();
    qtest::ClearBoxes(); // the missing settings file
    Boot();
    // Cleared after the boot so that the boot's own library calls are not in the test's journal.
    psim::ClearJournal();
}

void CrateTest::TearDown() { program_.End(window); }

void CrateTest::Boot()
{
    // Calls the click handler directly, so no mouse event is needed.
    window->BootQuilo16Modules_Click();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_TRUE(G().ModulesBooted);
}

void CrateTest::SeedChan(const char* parameter, int module, int channel, double value)
{
    ASSERT_GE(qd::Quilo16WriteSglChanPar(parameter, value, static_cast<int16_t>(module), static_cast<int16_t>(channel)),
              0);
}

void CrateTest::SeedMod(const char* parameter, int module, int32_t value)
{
    ASSERT_GE(qd::Quilo16WriteSglModPar(parameter, value, static_cast<int16_t>(module)), 0);
}

double CrateTest::ModuleChan(const char* parameter, int module, int channel)
{
    // The starting value is returned when the call leaves v unwritten. EXPECT rather than ASSERT
    // lets the test go on and compare.
    double v = -12345;
    EXPECT_GE(qd::Quilo16ReadSglChanPar(parameter, &v, static_cast<int16_t>(module), static_cast<int16_t>(channel)), 0);
    return v;
}

int32_t CrateTest::ModuleMod(const char* parameter, int module)
{
    int32_t v = -12345;
    EXPECT_GE(qd::Quilo16ReadSglModPar(parameter, &v, static_cast<int16_t>(module)), 0);
    return v;
}

QString CrateTest::ShowForScreenshots(QSize size)
{
    // Shown normal before the resize, so that the size applies to a window that is not maximised
    // or minimised.
    window->showNormal();
    window->resize(size);
    return qtest::ScreenshotFolder();
}
