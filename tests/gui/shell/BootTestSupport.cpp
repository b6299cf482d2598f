/*
 * Gives the boot fixture its steps. The scope member starts the program-wide state before each
 * test and ends it with the window afterwards. OpenWindow writes the module count, slot map and
 * offline flag into the globals before it builds and shows the window. The readouts then read the
 * window's status-bar panel and slot grid.
 */
#include "BootTestSupport.h"

#include "TestSupport.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <StatusBar.h>

#include <QPushButton>

// ASSERT_TRUE in SetUp stops the test before its body runs if the program state fails to start.
void BootWindowTest::SetUp() { ASSERT_TRUE(program_.Start()); }

void BootWindowTest::TearDown() { program_.End(window); }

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
    // The box check comes before the booted flag, so a failed boot reports the text of the
    // captured boxes.
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ASSERT_TRUE(G().ModulesBooted);
}

QString BootWindowTest::InitStatusText() const { return window->Quilo16InitStatusBar->Panel(1)->Text(); }

QString BootWindowTest::SlotCell(int row, int col) const { return window->SetupPXISlotsGrid->TextMatrix(row, col); }
