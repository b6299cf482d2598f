#include "BootTestSupport.h"

#include "TestSupport.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <StatusBar.h>

#include <QPushButton>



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
