// The parameter form on a booted crate of 24 simulated modules: opening it through the main
// window's button and its first paint (the whole load: channel read-back, 15 grids laid out and filled, register boxes
// and their echo writes), and switching the module it shows (module and channel read-back of the
// new module, then both refresh operations with the per-module grids rebuilt, the echo writes and the repaint).
#include "parameters/DAQParametersSetup.h"
#include "parameters/ParameterServices.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16MDIForm.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <QuiloSim.h>

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include "ProgramSim.h"
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {


int boxes = 0;
Quilo16MDIForm* mainWindow = nullptr;

// The main window over the default crate (24 modules of every variant), booted.
std::unique_ptr<Quilo16MDIForm> MakeBootedWindow(const QTemporaryDir& settings)
{
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qc::SetMessageBoxPresenter([](const QString&, const QString& text) {
        ++boxes;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    });
    SIM(QuiloSimReset)();
    char folder[4096];
    SIM(QuiloSimFirmwareFolder)(folder, sizeof folder);
    Quilo16_Globals& g = G();
    g.Reset();
    for (const HardwareVariantInfo& v : HardwareVariantTable) {
        const std::string dir = std::string(folder) + "/" + v.name + "/";
        g.CommFPGAFiles[v.variant] = dir + "quilo16_comm.bin";
        g.SPFPGAFiles[v.variant] = dir + "quilo16_sp.bin";
        g.DSPCodeFiles[v.variant] = dir + "quilo16_dsp.ldr";
        g.DSPVarFiles[v.variant] = dir + "quilo16_dsp.var";
    }
    g.DSPParFile = std::string(folder) + "/default.set";
    g.NumModules = MaxModules;
    for (int m = 0; m < MaxModules; ++m)
        g.PXISlotMap[m] = static_cast<int16_t>(m + 2);
    auto w = std::make_unique<Quilo16MDIForm>();
    w->show();
    boxes = 0; // the missing settings file
    w->BootQuilo16Modules_Click();
    return w;
}

void CloseForm()
{
    qc::Forms::Unload(QStringLiteral("DAQParametersSetup"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void BM_OpenParameterForm(benchmark::State& state)
{
    boxes = 0;
    SIM(QuiloSimJournalEnable)(0);
    for (auto _ : state) {
        mainWindow->SetDAQParameters_Click();
        QCoreApplication::processEvents(); // its first paint
        state.PauseTiming();
        CloseForm();
        state.ResumeTiming();
    }
    SIM(QuiloSimJournalEnable)(1);
    if (boxes != 0 || !G().ModulesBooted)
        state.SkipWithError("the load showed a message");
}

// The module selector's sequence: read the new module, then refresh the form for it.
void BM_SwitchParameterFormModule(benchmark::State& state)
{
    boxes = 0;
    mainWindow->SetDAQParameters_Click();
    auto* form = qc::Forms::FindAs<DAQParametersSetup>(QStringLiteral("DAQParametersSetup"));
    SIM(QuiloSimJournalEnable)(0);
    int16_t m = 0;
    for (auto _ : state) {
        m = static_cast<int16_t>((m + 7) % MaxModules);
        form->DAQParSetupModNumEdit->SetValue(m);
        if (RetrieveModParFromModule(m) < 0 || RetrieveChanParFromModule(m) < 0) {
            state.SkipWithError("read-back failed");
            break;
        }
        UpdateModParCtrlsOnDAQForm(m);
        UpdateChanParCtrlsOnDAQForm();
        QCoreApplication::processEvents(); // the repaint
    }
    SIM(QuiloSimJournalEnable)(1);
    CloseForm();
    if (boxes != 0)
        state.SkipWithError("the switch showed a message");
}

BENCHMARK(BM_OpenParameterForm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwitchParameterFormModule)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int toolkitArgc = 1;
    QApplication app(toolkitArgc, argv);
    QTemporaryDir settings;
    std::unique_ptr<Quilo16MDIForm> window = MakeBootedWindow(settings);
    mainWindow = window.get();
    if (boxes != 0 || !G().ModulesBooted) {
        std::fprintf(stderr, "the boot failed\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
