// Whole-program benchmarks: the main window over the simulated default crate (24 modules of every
// variant in slots 2..25) with the generated firmware set, as the operator finds it after start-up.
#pragma once
#include "InstrumentLibrary.h"

#include "program/ProgramForms.h"
#include "shell/HardwareVariants.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/RunTimer.h"

#include <ComboBox.h>
#include <MsgBox.h>
#include <NumEdit.h>

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <memory>
#include <string>

namespace benchsim {

// Message boxes shown since the last reset of the count.
inline int boxes = 0;

// Settings in the folder, message boxes counted (and printed when asked), questions answered Yes,
// the simulated crate and the program-wide state back to their start with the firmware set of
// every variant.
inline void PrepareProgram(const QTemporaryDir& settings, bool printBoxes)
{
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    if (printBoxes)
        qc::SetMessageBoxPresenter([](const QString&, const QString& text) {
            ++boxes;
            std::fprintf(stderr, "box: %s\n", qPrintable(text));
        });
    else
        qc::SetMessageBoxPresenter([](const QString&, const QString&) { ++boxes; });
    // A benchmark repeats the same run into the same files: the question before overwriting them
    // is answered Yes.
    qc::SetQuestionPresenter([](const QString&, const QString&) { return true; });
    QLIB(QuiloSimReset)();
    char folder[4096];
    QLIB(QuiloSimFirmwareFolder)(folder, sizeof folder);
    Quilo16_Globals& g = G();
    g.Reset();
    for (const HardwareVariantInfo& v : HardwareVariantTable) {
        const std::string dir = std::string(folder) + "/" + v.name + "/";
        g.CommFPGAFiles[v.variant] = dir + "quilo16_comm.bin";
        g.SPFPGAFiles[v.variant] = dir + "quilo16_sp.bin";
        g.DSPCodeFiles[v.variant] = dir + "quilo16_dsp.ldr";
        g.DSPVarFiles[v.variant] = dir + "quilo16_dsp.var";
        g.DSPListFiles[v.variant] = dir + "quilo16_dsp.lst";
    }
    g.DSPParFile = std::string(folder) + "/default.set";
    g.NumModules = MaxModules;
    for (int m = 0; m < MaxModules; ++m)
        g.PXISlotMap[m] = static_cast<int16_t>(m + 2);
}

// The main window, shown; booted through its Boot button when asked (the box count starts at 0
// before the boot: the missing settings file's box is not counted).
inline std::unique_ptr<Quilo16MDIForm> MakeMainWindow(bool boot)
{
    RegisterProgramForms();
    auto w = std::make_unique<Quilo16MDIForm>();
    w->show();
    boxes = 0;
    if (boot)
        w->BootQuilo16Modules_Click();
    return w;
}

// The booted main window, or null after a line on stderr when the boot failed or showed a box.
inline std::unique_ptr<Quilo16MDIForm> BootedMainWindow()
{
    std::unique_ptr<Quilo16MDIForm> w = MakeMainWindow(true);
    if (boxes != 0 || !G().ModulesBooted) {
        std::fprintf(stderr, "the boot failed\n");
        return nullptr;
    }
    return w;
}

// The offscreen platform, unless the environment asks for another.
inline void UseOffscreenPlatform()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// Runs the benchmarks the command line selects.
inline int RunBenchmarks(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The whole main of a benchmark that makes its windows itself: the offscreen application, then the
// benchmarks.
inline int RunWithToolkit(int argc, char** argv)
{
    UseOffscreenPlatform();
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    return RunBenchmarks(argc, argv);
}

// Every channel of the booted modules captures a trace with each event (CHANNEL_CSRA bit 8).
inline void CaptureTracesOnEveryChannel()
{
    for (int16_t m = 0; m < MaxModules; ++m)
        for (int16_t c = 0; c < ChannelsPerModule; ++c) {
            double csra = 0;
            qd::Quilo16ReadSglChanPar("CHANNEL_CSRA", &csra, m, c);
            qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", double(uint32_t(csra) | (1u << 8)), m, c);
        }
}

// The booted main window ready for an endless list-mode run (no preset time, no FIFO-fill limit)
// with a trace on every channel, its files in `output` under the base name; null after a line on
// stderr when the boot failed.
inline std::unique_ptr<Quilo16MDIForm> WindowForTracedListModeRun(const QTemporaryDir& settings,
                                                                  const QTemporaryDir& output, const char* baseName)
{
    PrepareProgram(settings, true);
    Quilo16_Globals& g = G();
    g.ListModeDataPath = output.path().toStdString();
    g.OutputFileBaseName = baseName;
    std::unique_ptr<Quilo16MDIForm> w = BootedMainWindow();
    if (!w)
        return nullptr;
    CaptureTracesOnEveryChannel();
    w->RunTypeCombo->SetListIndex(1);
    w->PresetRunTimeEdit->SetValue(1e5);
    w->NumberOfFIFOFillsEdit->SetValue(1e6);
    return w;
}

// A benchmark that ticks the run itself (to time each tick) keeps the run timer from ticking on its
// own inside the event processing between the ticks: its interval becomes too long to fall due,
// and the run still counts as in progress. The window's repaint after Start is done before the
// first tick, as it is in the program (it belongs to the click, not to a tick).
inline void TickRunByHand(Quilo16MDIForm& w)
{
    w.DAQRunTimer->SetInterval(std::numeric_limits<int>::max());
    QCoreApplication::processEvents();
}

// A polling interval as it passes with the real clock: the library's clock moves on by `seconds`,
// and the program's event loop runs for as long in wall time while the library's background
// updates bring the runs up to the clock.
inline void PassAsWithTheRealClock(double seconds)
{
    QLIB(QuiloSimAdvanceClock)(seconds);
    QEventLoop loop;
    QTimer::singleShot(std::chrono::milliseconds(std::llround(seconds * 1e3)), &loop, &QEventLoop::quit);
    loop.exec();
}

// The whole main of a benchmark of the booted program: the offscreen application, settings in a
// temporary folder, the booted default crate under the main window, which `ready` gets to open
// its views (false ends the program with 1), then the benchmarks.
inline int RunOnBootedProgram(int argc, char** argv, const std::function<bool(Quilo16MDIForm&)>& ready)
{
    UseOffscreenPlatform();
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QTemporaryDir settings;
    PrepareProgram(settings, true);
    std::unique_ptr<Quilo16MDIForm> window = BootedMainWindow();
    if (!window || !ready(*window))
        return 1;
    return RunBenchmarks(argc, argv);
}

} // namespace benchsim
