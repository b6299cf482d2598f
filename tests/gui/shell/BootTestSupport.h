// Test support of the boot and read-back tests: the simulated crate's test controls in the library
// the binding loads, and a fixture that builds the main window over a crate with the generated
// firmware set and a temporary settings folder.
#pragma once
#include "CrateTestSupport.h"
#include "shell/Quilo16MDIForm.h"

#include <QuiloSim.h>

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// The simulated crate's test controls (the shared ones of the crate fixture).
namespace bootsim = psim;

// The main window over a simulated crate: the program-wide state starts afresh with the firmware
// files of every variant and the generated parameter file; message boxes are captured.
class BootWindowTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the module count and slots (or offline variants), then builds and shows the window.
    void OpenWindow(const std::vector<int16_t>& slotMap, bool offline = false);
    // Clicks "Boot Quilo-16 Modules" (through the button).
    void ClickBoot();
    // Boots through the button and expects no box.
    void BootOk();

    QString InitStatusText() const;
    QString SlotCell(int row, int col) const;

    std::unique_ptr<Quilo16MDIForm> window;

private:
    ProgramStateScope program_;
};
