// System family: set-up, release, boot and identification of the modules.
#include "Acquisition.h"
#include "Crate.h"
#include "Firmware.h"
#include "ParameterFile.h"

using quilo::Crate;
using quilo::Guard;
using quilo::Key;
using quilo::Module;
namespace fw = quilo::fw;

namespace {

// Checks one path argument. A NULL pointer fails as an argument error and an empty string fails as
// a file error. On failure the status is already stored in the Guard, so callers only return
// g.Status().
bool Text(Guard& g, const char* s, const char* what)
{
    if (!s) {
        g.Fail(QUILO16_E_ARGUMENT, std::string(what) + " is a NULL pointer");
        return false;
    }
    if (!*s) {
        g.Fail(QUILO16_E_FILE, std::string(what) + " is empty");
        return false;
    }
    return true;
}

// Builds the module's name for log messages, for example "module 3 (PXI slot 5)" online. An
// offline module gets no slot part, since its map entry is not a slot.
std::string ModuleText(const Module& m)
{
    std::string s = "module " + std::to_string(m.Index());
    if (!m.Offline())
        s += " (PXI slot " + std::to_string(m.Slot()) + ")";
    return s;
}

} // namespace

extern "C" {

QUILOAPP_API int32_t Quilo16InitSystem(int16_t NumModules, const int16_t* PXISlotMap, int16_t OfflineMode)
try {
    Guard g("Quilo16InitSystem", Key {}, NumModules, PXISlotMap, OfflineMode);
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(PXISlotMap, "PXISlotMap"))
        return g.Status();
    // OfflineMode must be exactly 0 or 1, so the comparison with 1 in the next call maps it to a
    // bool without losing values such as 2.
    if (OfflineMode != 0 && OfflineMode != 1)
        return g.Fail(QUILO16_E_ARGUMENT, "OfflineMode " + std::to_string(OfflineMode) + " is neither 0 nor 1");
    std::string why;
    // The failure code depends on the count. NumModules 0 or 25 gives QUILO16_E_ARGUMENT, while a
    // count in range that Init still refuses (an empty or repeated slot) gives QUILO16_E_HARDWARE.
    if (!Crate::Get().Init(NumModules, PXISlotMap, OfflineMode == 1, &why))
        return g.Fail(NumModules < 1 || NumModules > quilo::kMaxModules ? QUILO16_E_ARGUMENT : QUILO16_E_HARDWARE, why);
    quilo::LogInfo("system of " + std::to_string(NumModules) + " module(s) set up" +
                   (OfflineMode ? " for offline analysis" : ""));
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

// Releasing only clears the booted flag. The module stays in the system, so a later
// Quilo16BootModule can boot it again without Quilo16InitSystem.
QUILOAPP_API int32_t Quilo16ExitSystem(int16_t ModNum)
try {
    Guard g("Quilo16ExitSystem", Key {ModNum}, ModNum);
    if (g.Injected())
        return g.Status();
    Module* mod = g.InSystem(ModNum);
    if (!mod)
        return g.Status();
    mod->SetBooted(false);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16SetOfflineVariant(int16_t ModNum, int16_t OfflineVariant)
try {
    Guard g("Quilo16SetOfflineVariant", Key {ModNum}, ModNum, OfflineVariant);
    if (g.Injected())
        return g.Status();
    Module* mod = g.InSystem(ModNum);
    if (!mod)
        return g.Status();
    // The variant can only be set here for offline modules; online modules have theirs from the
    // hardware.
    if (!mod->Offline())
        return g.Fail(QUILO16_E_STATE, "the system is not in offline mode");
    if (OfflineVariant < 1 || OfflineVariant > 7)
        return g.Fail(QUILO16_E_ARGUMENT,
                      "offline variant " + std::to_string(OfflineVariant) + " is out of range 1..7");
    // Setting the same variant again keeps the boot state. A different variant clears it, so the
    // module must be booted again for the new variant.
    if (mod->VariantIndex() != OfflineVariant) {
        mod->SetVariant(OfflineVariant);
        mod->SetBooted(false);
    }
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ReadModuleInfo(int16_t ModNum, int16_t* ModRev, int32_t* ModSerNum, int16_t* ModADCBits,
                                           int16_t* ModADCMSPS)
try {
    Guard g("Quilo16ReadModuleInfo", Key {ModNum}, ModNum, ModRev, ModSerNum, ModADCBits, ModADCMSPS);
    if (g.Injected())
        return g.Status();
    // All four output pointers are checked before the module lookup, so a NULL pointer fails
    // without writing any output.
    if (!g.Pointer(ModRev, "ModRev") || !g.Pointer(ModSerNum, "ModSerNum") || !g.Pointer(ModADCBits, "ModADCBits") ||
        !g.Pointer(ModADCMSPS, "ModADCMSPS"))
        return g.Status();
    Module* mod = g.InSystem(ModNum);
    if (!mod)
        return g.Status();
    // Without a variant an offline module has no info to report, so this fails before Info() is
    // read.
    if (mod->Offline() && !mod->HasVariant())
        return g.Fail(QUILO16_E_STATE, "offline module " + std::to_string(ModNum) + " has no variant set");
    const quilo::ModuleInfo& info = mod->Info();
    *ModRev = info.rev;
    *ModSerNum = info.serial;
    *ModADCBits = info.adcBits;
    *ModADCMSPS = info.adcMsps;
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16BootModule(const char* ComFPGAConfigFile, const char* SPFPGAConfigFile,
                                       const char* TrigFPGAConfigFile, const char* DSPCodeFile, const char* DSPParFile,
                                       const char* DSPVarFile, int16_t ModNum, uint32_t BootPattern)
try {
    Guard g("Quilo16BootModule", Key {ModNum}, ComFPGAConfigFile, SPFPGAConfigFile, TrigFPGAConfigFile, DSPCodeFile,
            DSPParFile, DSPVarFile, ModNum, BootPattern);
    if (g.Injected())
        return g.Status();
    Module* mod = g.InSystem(ModNum);
    if (!mod)
        return g.Status();
    // 0x7F is the union of the seven QUILO16_BOOT_* bits 0x01..0x40. A pattern such as 0x80 or
    // 0x81 is refused.
    if (BootPattern > 0x7Fu)
        return g.Fail(QUILO16_E_ARGUMENT,
                      "boot pattern " + std::to_string(BootPattern) + " has unknown bits (0x7F is all)");
    // An online module without a variant reported a revision, rate and resolution that match no
    // variant table entry, so the message lists those three values.
    if (!mod->HasVariant())
        return g.Fail(QUILO16_E_HARDWARE,
                      ModuleText(*mod) + ": " +
                          (mod->Offline() ? std::string("no offline variant set")
                                          : "revision " + std::to_string(mod->Info().rev) + ", " +
                                   std::to_string(mod->Info().adcMsps) + " MSPS, " +
                                   std::to_string(mod->Info().adcBits) + " bits matches no hardware variant"));
    // Loading code or memory under a running acquisition would pull its settings away: the run
    // (or its last status polls after Quilo16EndRun) has to be over first.
    if (mod->FindExt<quilo::acq::ModuleRun>()) {
        quilo::acq::ModuleRun& run = quilo::acq::RunOf(*mod);
        // The run state is updated before it is tested, so the polls that follow Quilo16EndRun
        // advance it toward idle.
        run.Update(*mod);
        if (!run.Idle())
            return g.Fail(QUILO16_E_STATE,
                          ModuleText(*mod) + ": a run is active (end it and wait until it has stopped)");
    }
    const int variant = mod->VariantIndex();
    std::string why;

    // Check every file of the selected steps before anything changes.
    struct Step
    {
        uint32_t bit;
        const char* path;
        fw::Kind kind;
        const char* what;
    };
    // There is no step for the trigger FPGA, so its bit 0x02 passes the range check and selects
    // nothing.
    const Step steps[] = {{QUILO16_BOOT_COMM_FPGA, ComFPGAConfigFile, fw::Kind::CommFpga, "communication FPGA file"},
                          {QUILO16_BOOT_SP_FPGA, SPFPGAConfigFile, fw::Kind::SpFpga, "signal-processing FPGA file"},
                          {QUILO16_BOOT_DSP_CODE, DSPCodeFile, fw::Kind::DspCode, "DSP code file"}};
    for (const Step& s : steps) {
        // Paths of unselected steps are not looked at, so they may be NULL.
        if (!(BootPattern & s.bit))
            continue;
        if (!Text(g, s.path, s.what))
            return g.Status();
        if (!fw::CheckFirmwareFile(s.path, s.kind, variant, &why))
            return g.Fail(QUILO16_E_FILE, s.what + (": " + why));
    }
    // The trigger FPGA file is not used by these modules: it is neither opened nor looked for.
    if (!Text(g, DSPVarFile, "DSP variable file"))
        return g.Status();
    // Offline analysis may name the variable file of any variant: they all describe one memory map.
    if (!fw::CheckVarFile(DSPVarFile, mod->Offline() ? -1 : variant, &why))
        return g.Fail(QUILO16_E_FILE, why);
    const quilo::SetFile* params = nullptr;
    // The parameter file is read and checked here, and only applied after every check has passed.
    if (BootPattern & QUILO16_BOOT_DSP_PARAMETERS) {
        if (!Text(g, DSPParFile, "DSP parameter file"))
            return g.Status();
        params = quilo::ReadSetFileForBoot(DSPParFile, &why);
        if (!params)
            return g.Fail(QUILO16_E_FILE, why);
        // The file must hold record ModNum and that record must carry parameters. For example, a
        // file whose record 3 is a zero record fails for module 3.
        if (static_cast<size_t>(ModNum) >= params->records.size() || !params->records[ModNum].holdsParameters)
            return g.Fail(QUILO16_E_FILE,
                          std::string("parameter file \"") + DSPParFile + "\" holds no parameters for module " +
                              std::to_string(ModNum));
    }
    // Loading parameters, programming filters or setting DACs needs DSP code. Without the code bit
    // in this call the module must already be booted; pattern 0x10 on an unbooted module fails
    // here.
    if (!(BootPattern & QUILO16_BOOT_DSP_CODE) && !mod->Booted() &&
        (BootPattern & (QUILO16_BOOT_DSP_PARAMETERS | QUILO16_BOOT_PROGRAM_FILTERS | QUILO16_BOOT_SET_DACS)))
        return g.Fail(QUILO16_E_STATE, ModuleText(*mod) + ": the DSP has no code loaded");

    // Boot.
    if (BootPattern & QUILO16_BOOT_DSP_CODE)
        mod->ClearMemory();
    if (params)
        quilo::ApplyRecord(params->records[ModNum], *mod);
    if (BootPattern & QUILO16_BOOT_PROGRAM_FILTERS)
        quilo::SanitizeParameters(*mod);
    if (BootPattern & QUILO16_BOOT_SET_DACS)
        mod->ApplyOffsetDacs();
    const uint32_t all = QUILO16_BOOT_COMM_FPGA | QUILO16_BOOT_SP_FPGA | QUILO16_BOOT_DSP_CODE;
    // The module becomes booted only when the pattern loads both FPGAs and the DSP code, or it was
    // booted before. For example, 0x7F boots it, while 0x1C on an unbooted module clears and loads
    // memory but leaves it unbooted.
    if ((BootPattern & all) == all || mod->Booted()) {
        mod->SetBooted(true);
        quilo::LogInfo(ModuleText(*mod) + " booted as " + mod->Var().name + (mod->Offline() ? " (offline)" : ""));
    }
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

} // extern "C"
