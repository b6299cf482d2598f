#include "BootTestSupport.h"

#include "TestSupport.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <StatusBar.h>

#include <QPushButton>

#include <dlfcn.h>

namespace bootsim {

void* Symbol(const char* name)
{
    static void* handle = dlopen(qd::LibraryPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        ADD_FAILURE() << "cannot load " << qd::LibraryPath() << ": " << dlerror();
        std::abort();
    }
    void* p = dlsym(handle, name);
    if (!p) {
        ADD_FAILURE() << "the library has no " << name;
        std::abort();
    }
    return p;
}

std::vector<Call> Journal(const char* function)
{
    std::vector<Call> calls;
    const int32_t n = SIM(QuiloSimJournalCount)();
    for (int32_t i = 0; i < n; ++i) {
        char name[128] = {};
        char args[4096] = {};
        int32_t status = 0;
        SIM(QuiloSimJournalEntry)(i, name, sizeof name, args, sizeof args, &status);
        if (!function || std::string(name) == function)
            calls.push_back({name, args, status});
    }
    return calls;
}

int Calls(const char* function) { return SIM(QuiloSimJournalCountOf)(function); }

void ClearJournal() { SIM(QuiloSimJournalClear)(); }

void InjectFault(const char* function, int module, int channel, const char* parameter, int calls)
{
    ASSERT_EQ(SIM(QuiloSimInjectFault)(function, static_cast<int16_t>(module), static_cast<int16_t>(channel),
                                       parameter, calls, 0),
              0);
}

std::string FirmwareFolder()
{
    char buffer[4096];
    const int32_t n = SIM(QuiloSimFirmwareFolder)(buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n)) : std::string();
}

std::string FirmwareFile(const char* variant, const char* file) { return FirmwareFolder() + "/" + variant + "/" + file; }

void SetCrate(const std::vector<QuiloSimModule>& modules)
{
    ASSERT_EQ(SIM(QuiloSimSetCrate)(modules.data(), static_cast<int32_t>(modules.size())), 0);
}

} // namespace bootsim

void BootWindowTest::SetUp()
{
    ASSERT_TRUE(settingsFolder_.isValid());
    oldConfigHome_ = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", settingsFolder_.path().toLocal8Bit());
    qtest::InstallMessageBoxCapture();
    qtest::ClearBoxes();
    SIM(QuiloSimReset)();

    Quilo16_Globals& g = G();
    g.Reset();
    for (const HardwareVariantInfo& v : HardwareVariantTable) {
        g.CommFPGAFiles[v.variant] = bootsim::FirmwareFile(v.name, "quilo16_comm.bin");
        g.SPFPGAFiles[v.variant] = bootsim::FirmwareFile(v.name, "quilo16_sp.bin");
        g.DSPCodeFiles[v.variant] = bootsim::FirmwareFile(v.name, "quilo16_dsp.ldr");
        g.DSPVarFiles[v.variant] = bootsim::FirmwareFile(v.name, "quilo16_dsp.var");
        g.DSPListFiles[v.variant] = bootsim::FirmwareFile(v.name, "quilo16_dsp.lst");
    }
    g.DSPParFile = bootsim::FirmwareFolder() + "/default.set";
}

void BootWindowTest::TearDown()
{
    qc::Forms::Reset();
    window.reset();
    SIM(QuiloSimReset)();
    G().Reset();
    qtest::ClearBoxes();
    if (oldConfigHome_.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", oldConfigHome_);
}

void BootWindowTest::OpenWindow(const std::vector<int16_t>& slotMap, bool offline)
{
    Quilo16_Globals& g = G();
    g.NumModules = static_cast<int16_t>(slotMap.size());
    for (size_t i = 0; i < slotMap.size(); ++i)
        g.PXISlotMap[static_cast<int64_t>(i)] = slotMap[i];
    g.OfflineAnalysisMode = offline ? 1 : 0;
    window = std::make_unique<Quilo16MDIForm>();
    window->show();
    qtest::Pump();
    qtest::ClearBoxes(); // the missing settings file
    bootsim::ClearJournal();
}

void BootWindowTest::ClickBoot() { qtest::Click(window->BootQuilo16Modules); }

void BootWindowTest::BootOk()
{
    ClickBoot();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_TRUE(G().ModulesBooted);
}

QString BootWindowTest::InitStatusText() const { return window->Quilo16InitStatusBar->Panel(1)->Text(); }

QString BootWindowTest::SlotCell(int row, int col) const { return window->SetupPXISlotsGrid->TextMatrix(row, col); }
