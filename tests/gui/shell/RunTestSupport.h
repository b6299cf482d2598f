// Test support of the run, log viewer, Load Parameters and Exit tests: the main window over a
// booted simulated crate on the library's virtual clock, with the program's run counter following
// that clock, output folders of its own, and helpers to tick the run timer, read the journal and
// find the run's files.
#pragma once
#include "BootTestSupport.h"

#include "TestSupport.h"
#include "shell/PerformanceCounter.h"
#include "shell/ProgramEnd.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/RunTimer.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <FlexGrid.h>
#include <Forms.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TabControl.h>
#include <TextBox.h>

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace runtest {

inline constexpr uint64_t Seed = 20241215;

// Journal entries of a function whose arguments start with the given text.
inline int CallsStartingWith(const char* function, const std::string& argsPrefix)
{
    int n = 0;
    for (const bootsim::Call& call : bootsim::Journal(function))
        if (call.args.rfind(argsPrefix, 0) == 0)
            ++n;
    return n;
}

// The names of the journal's calls, oldest first, of the functions given.
inline std::vector<std::string> CallNames(const std::vector<std::string>& functions)
{
    std::vector<std::string> names;
    for (const bootsim::Call& call : bootsim::Journal())
        for (const std::string& f : functions)
            if (call.name == f)
                names.push_back(call.name + "(" + call.args + ")");
    return names;
}

inline bool Exists(const std::string& path) { return std::filesystem::exists(std::filesystem::path(path)); }

inline void InjectFaultWithStatus(const char* function, int module, const char* parameter, int calls)
{
    ASSERT_EQ(QLIB(QuiloSimInjectFault)(function, static_cast<int16_t>(module), -1, parameter, calls, 0), 0);
}

} // namespace runtest

// The main window over a booted crate of rev-F 14-bit 100 MSPS modules (about 3000 counts per second
// per channel); MCA and list-mode output folders of their own.
class RunWindowTest : public BootWindowTest
{
protected:
    void SetUp() override
    {
        BootWindowTest::SetUp();
        ASSERT_TRUE(output_.isValid());
        QLIB(QuiloSimUseVirtualClock)(1);
        QLIB(QuiloSimSetSeed)(runtest::Seed);
        SetPerformanceCounterForTesting([] { return static_cast<int64_t>(std::llround(QLIB(QuiloSimNow)() * 1e9)); },
                                        1'000'000'000);
        SetProgramEndForTesting([this] { ++programEnds; });
        McaFolder = (output_.path() + QStringLiteral("/mca")).toStdString();
        ListFolder = (output_.path() + QStringLiteral("/list")).toStdString();
        QDir().mkpath(QString::fromStdString(McaFolder));
        QDir().mkpath(QString::fromStdString(ListFolder));
        Quilo16_Globals& g = G();
        g.HistogramDataPath = McaFolder;
        g.ListModeDataPath = ListFolder;
        g.OutputFileBaseName = "Data";
    }

    void TearDown() override
    {
        if (window)
            window->DAQRunTimer->SetEnabled(false);
        SetPerformanceCounterForTesting({}, 0);
        SetProgramEndForTesting({});
        BootWindowTest::TearDown();
    }

    // Opens the window over `modules` modules and boots them (no box).
    void OpenBooted(int modules = 2)
    {
        std::vector<QuiloSimModule> crate;
        std::vector<int16_t> slotMap;
        for (int m = 0; m < modules; ++m) {
            const auto pxiSlot = static_cast<int16_t>(3 + m);
            crate.push_back({pxiSlot, 15, 1000 + m, 14, 100});
            slotMap.push_back(pxiSlot);
        }
        bootsim::SetCrate(crate);
        OpenWindow(slotMap);
        BootOk();
        window->SSTab1->SetTab(2); // the Run tab: its controls can be clicked
        qtest::Pump();
        bootsim::ClearJournal();
        qtest::ClearBoxes();
    }

    // Chooses the run type (0 MCA, 1 list mode), the preset time, the FIFO fills and the run number.
    void Settings(int runTypeItem, double presetSeconds, double fifoFills = 3, int32_t runNumber = 7)
    {
        window->RunTypeCombo->SetListIndex(runTypeItem);
        window->PresetRunTimeEdit->SetValue(presetSeconds);
        window->NumberOfFIFOFillsEdit->SetValue(fifoFills);
        window->RunNumEdit->SetValue(runNumber);
    }

    void ClickStart() { qtest::Click(window->StartRun); }
    void ClickStop() { qtest::Click(window->StopRun); }

    // One tick of the run timer at `seconds` of the virtual clock.
    void TickAt(double seconds)
    {
        QLIB(QuiloSimSetClock)(seconds);
        window->DAQRunTimer_Timer();
    }

    // Ticks every `step` seconds until the run has ended (at most `limit` ticks); the ticks made.
    int TickUntilEnd(double step, int limit = 2000)
    {
        int ticks = 0;
        while (window->RunInProgress() && ticks < limit) {
            ++ticks;
            TickAt(QLIB(QuiloSimNow)() + step);
        }
        return ticks;
    }

    QString RunStatusText() const { return window->Quilo16RunStatusBar->Panel(1)->Text(); }

    std::string McaFolder;
    std::string ListFolder;
    int programEnds = 0;

private:
    QTemporaryDir output_;
};
