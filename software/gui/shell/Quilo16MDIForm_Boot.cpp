// Boot of the modules (Click of BootQuilo16Modules): release the system booted before, set up the
// system, identify every module, boot each with the files of its hardware variant, derive clocks and
// smallest trace intervals, read every parameter back and refresh the windows that show them.
//
// Every failure shows its "Error" box and ends the boot; nothing is undone. ModulesBooted and
// NumModulesBooted change only when the whole boot has run.
#include "Quilo16MDIForm.h"

#include "HardwareVariants.h"
#include "ParameterReadBack.h"
#include "Quilo16_Declarations.h"
#include "Quilo16_Globals.h"
#include "Quilo16_Utilities.h"
#include "StatusPics.h"
#include "ViewServices.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <VbText.h>

#include <QPushButton>

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace {

// "(Module # " + the module with the blank of a number that is not negative + ")".
QString ModuleTag(int module) { return QStringLiteral("(Module # ") + qc::StrNum(module) + QStringLiteral(")"); }

// The trigger FPGA file passed with every module (these modules have none; the name is not opened).
constexpr const char* TriggerFPGAFile = "quilo16trigger.bin";
constexpr uint32_t BootPattern = 0x7F;
// In offline analysis the variable file is the first of these variants' files that exists.
constexpr HardwareVariant OfflineVarFileOrder[] = {RevF12b250m, RevBCD,      RevF14b100m, RevF16b100m,
                                                   RevF14b250m, RevF16b250m, RevF12b500m, RevF14b500m};

const char* RevisionLetter(int16_t revision)
{
    switch (revision) {
    case 11:
        return "B";
    case 12:
        return "C";
    case 13:
        return "D";
    case 15:
        return "F";
    default:
        return "X";
    }
}

void SetInitStatus(Quilo16MDIForm& form, bool initialized)
{
    StatusPics* pics = StatusPics::Get();
    qc::StatusPanel* panel = form.Quilo16InitStatusBar->Panel(1);
    panel->SetPicture(initialized ? pics->GreenSquare() : pics->RedSquare());
    panel->SetText(initialized ? QStringLiteral("Quilo-16 initialized") : QStringLiteral("Quilo-16 not initialized"));
}

// Revision letter, serial number, ADC bits and rate of every module row; the slot column stays.
void UpdateSlotGridModuleInfo(Quilo16MDIForm& form)
{
    const Quilo16_Globals& g = G();
    qc::FlexGrid* grid = form.SetupPXISlotsGrid;
    grid->SetRedraw(false);
    for (int row = 1; row < grid->Rows() && row <= MaxModules; ++row) {
        const int m = row - 1;
        grid->SetTextMatrix(row, 1, QString::fromLatin1(RevisionLetter(g.ModRev[m])));
        grid->SetTextMatrix(row, 2, qc::Digits(g.ModSerNum[m]));
        grid->SetTextMatrix(row, 3, qc::Digits(g.ModADCBits[m]));
        grid->SetTextMatrix(row, 4, qc::Digits(g.ModADCMSPS[m]));
    }
    grid->SetRedraw(true);
}

std::optional<HardwareVariant> VariantOfModule(int m)
{
    const Quilo16_Globals& g = G();
    return VariantOfModuleKey(g.ModRev[m], g.ModADCMSPS[m], g.ModADCBits[m]);
}

// Sampling clock of every module whose key has a variant; the others keep theirs.
void SetModuleSampleClocks()
{
    Quilo16_Globals& g = G();
    for (int m = 0; m < g.NumModules; ++m)
        if (const auto variant = VariantOfModule(m))
            g.ModSampleClockMHz[m] = VariantInfo(*variant).sampleClockMHz;
}

// Smallest trace sample interval of every module whose key has a variant; the others keep theirs.
void SetModuleMinXDT()
{
    Quilo16_Globals& g = G();
    for (int m = 0; m < g.NumModules; ++m)
        if (const auto variant = VariantOfModule(m))
            g.ModMinXDT[m] = VariantInfo(*variant).minXDT;
}

// The boot stops before any module is booted when one of them matches no hardware variant: such a
// module has no files, clock or smallest interval of its own.
bool EveryModuleHasVariant()
{
    const Quilo16_Globals& g = G();
    for (int m = 0; m < g.NumModules; ++m) {
        if (VariantOfModule(m))
            continue;
        qc::ErrorBox(QStringLiteral("Quilo16ReadModuleInfo ") + ModuleTag(m) + QStringLiteral(" reported revision ") +
                     qc::Digits(g.ModRev[m]) + QStringLiteral(", ") + qc::Digits(g.ModADCMSPS[m]) +
                     QStringLiteral(" MSPS, ") + qc::Digits(g.ModADCBits[m]) +
                     QStringLiteral(" bits, which match no hardware variant. The module cannot be booted"));
        return false;
    }
    return true;
}

struct BootFiles
{
    std::string commFPGA;
    std::string spFPGA;
    std::string dspCode;
    std::string dspVar;
};

bool IsFile(const std::string& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_regular_file(std::filesystem::path(path), error);
}

BootFiles FilesOfVariant(HardwareVariant v)
{
    const Quilo16_Globals& g = G();
    BootFiles files {g.CommFPGAFiles[v], g.SPFPGAFiles[v], g.DSPCodeFiles[v], g.DSPVarFiles[v]};
    if (g.OfflineAnalysisMode == 1) {
        for (HardwareVariant candidate : OfflineVarFileOrder) {
            if (IsFile(g.DSPVarFiles[candidate])) {
                files.dspVar = g.DSPVarFiles[candidate];
                break;
            }
        }
    }
    return files;
}

// Steps up to the booted modules: release, set-up, offline variants, identification, boot.
bool BootEveryModule(Quilo16MDIForm& form)
{
    Quilo16_Globals& g = G();

    if (g.ModulesBooted) {
        for (int k = 0; k < g.NumModulesBooted; ++k)
            if (qd::Quilo16ExitSystem(static_cast<int16_t>(k)) < 0)
                qc::ErrorBox(QStringLiteral("Quilo16ExitSystem failed in module # ") + qc::Digits(k));
    }

    if (qd::Quilo16InitSystem(g.NumModules, g.PXISlotMap.data(), g.OfflineAnalysisMode) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16InitSystem") + ReturnedUnsuccessfullyCheckLog);
        return false;
    }

    if (g.OfflineAnalysisMode == 1) {
        for (int i = 0; i < g.NumModules; ++i) {
            const int16_t variant = g.PXISlotMap[i];
            if (variant < 1 || variant > 7) {
                qc::ErrorBox(QStringLiteral("Wrong module offline variant set in PXI Slot # for module ") +
                             qc::StrNum(i));
                return false;
            }
            qd::Quilo16SetOfflineVariant(static_cast<int16_t>(i), variant);
        }
    }

    for (int i = 0; i < g.NumModules; ++i) {
        if (qd::Quilo16ReadModuleInfo(static_cast<int16_t>(i), &g.ModRev[i], &g.ModSerNum[i], &g.ModADCBits[i],
                                      &g.ModADCMSPS[i]) < 0) {
            qc::ErrorBox(QStringLiteral("Quilo16ReadModuleInfo ") + ModuleTag(i) + ReturnedUnsuccessfullyCheckLog);
            return false;
        }
    }

    UpdateSlotGridModuleInfo(form);

    if (!EveryModuleHasVariant())
        return false;

    for (int i = 0; i < g.NumModules; ++i) {
        const BootFiles files = FilesOfVariant(*VariantOfModule(i));
        if (qd::Quilo16BootModule(files.commFPGA.c_str(), files.spFPGA.c_str(), TriggerFPGAFile, files.dspCode.c_str(),
                                  g.DSPParFile.c_str(), files.dspVar.c_str(), static_cast<int16_t>(i),
                                  BootPattern) < 0) {
            qc::ErrorBox(QStringLiteral("Quilo16BootModule") + ReturnedUnsuccessfullyCheckLog);
            return false;
        }
    }
    return true;
}

// Reads every module's parameters and the channel parameters of the parameter form's module
// (module 0 while that form is closed), shows module 0's run parameters, then the parameter form
// and the ADC-trace view, when open, show the caches read by the boot.
bool ReadBackParameters()
{
    ParameterReRead reRead;
    reRead.count = G().NumModules;
    const std::optional<double> formModule = Views().parameterFormModule.value();
    reRead.channelModule = formModule ? qc::CInt(*formModule).value_or(0) : 0;
    reRead.channelFailureText = formModule
        ? QStringLiteral("RetrieveChanParFromModule ") + ModuleTag(*reRead.channelModule)
        : QStringLiteral("RetrieveChanParFromModule (Module # 0)");
    reRead.channelFailureText += ReturnedUnsuccessfullyCheckLog;
    reRead.runParameters = ParameterReRead::RunParameters::AfterChannelReads;
    reRead.limitSelectors = true;
    reRead.adcTraceView = ParameterReRead::AdcTraceView::Always;
    reRead.xdtReader = QStringLiteral("BootQuilo16Modules_Click");
    return ReReadParameters(reRead);
}

} // namespace

void Quilo16MDIForm::BootQuilo16Modules_Click()
{
    // The button is disabled during a run; a boot would release the modules under the run.
    if (RunInProgress())
        return;

    BootQuilo16Modules->setEnabled(false);
    SetInitStatus(*this, false);

    if (BootEveryModule(*this)) {
        SetInitStatus(*this, true);
        SetModuleSampleClocks();
        SetModuleMinXDT();
        if (ReadBackParameters()) {
            Quilo16_Globals& g = G();
            g.NumModulesBooted = g.NumModules;
            g.ModulesBooted = true;
            StatisticsModNumEdit->SetMaximum(g.NumModules - 1);
        }
    }

    BootQuilo16Modules->setEnabled(true);
}
