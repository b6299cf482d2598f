// Parameters family: named channel and module parameters, copying, parameter files.
#include "Crate.h"
#include "Firmware.h"
#include "ParameterFile.h"

using quilo::Crate;
using quilo::Guard;
using quilo::Key;
using quilo::Module;

namespace {

// A null parameter name is refused with QUILO16_E_ARGUMENT. The caller then returns g.Status().
bool Name(Guard& g, const char* name)
{
    if (!name) {
        g.Fail(QUILO16_E_ARGUMENT, "parameter name is a NULL pointer");
        return false;
    }
    return true;
}

std::string Where(int m, int ch) { return "module " + std::to_string(m) + " channel " + std::to_string(ch); }

} // namespace

extern "C" {

QUILOAPP_API int32_t Quilo16ReadSglChanPar(const char* ChanParName, double* ChanParData, int16_t ModNum,
                                           int16_t ChanNum)
try {
    // The name is part of the key, next to the module and channel.
    Guard g("Quilo16ReadSglChanPar", Key {ModNum, ChanNum, ChanParName}, ChanParName, ChanParData, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    // Checks run in a fixed order: name, output pointer, name lookup, booted module, then channel.
    // The first one that fails sets the status that is returned.
    if (!Name(g, ChanParName) || !g.Pointer(ChanParData, "ChanParData"))
        return g.Status();
    // An unknown name is refused before the module is looked up, so a misspelt name is reported
    // even for a module that is not booted.
    const auto par = quilo::FindChanPar(ChanParName);
    if (!par)
        return g.Fail(QUILO16_E_ARGUMENT,
                      std::string("unknown channel parameter name ") + quilo::FormatArg(ChanParName));
    Module* mod = g.Booted(ModNum);
    if (!mod || !g.Channel(ChanNum))
        return g.Status();
    *ChanParData = quilo::ReadChanPar(*mod, *par, ChanNum);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16WriteSglChanPar(const char* ChanParName, double ChanParData, int16_t ModNum,
                                            int16_t ChanNum)
try {
    Guard g("Quilo16WriteSglChanPar", Key {ModNum, ChanNum, ChanParName}, ChanParName, ChanParData, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    // ChanParData is passed by value, so only the name needs a pointer check.
    if (!Name(g, ChanParName))
        return g.Status();
    const auto par = quilo::FindChanPar(ChanParName);
    if (!par)
        return g.Fail(QUILO16_E_ARGUMENT,
                      std::string("unknown channel parameter name ") + quilo::FormatArg(ChanParName));
    Module* mod = g.Booted(ModNum);
    if (!mod || !g.Channel(ChanNum))
        return g.Status();
    std::string why;
    // When the value is refused, WriteChanPar gives a reason. The reason is reported with the
    // parameter name and the module and channel, under QUILO16_E_ARGUMENT.
    if (!quilo::WriteChanPar(*mod, *par, ChanNum, ChanParData, &why))
        return g.Fail(QUILO16_E_ARGUMENT,
                      std::string(ChanParName) + " of " + Where(ModNum, ChanNum) + " refused: " + why);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ReadSglModPar(const char* ModParName, int32_t* ModParData, int16_t ModNum)
try {
    // Module parameters have no channel, so the key uses -1 in that place.
    Guard g("Quilo16ReadSglModPar", Key {ModNum, -1, ModParName}, ModParName, ModParData, ModNum);
    if (g.Injected())
        return g.Status();
    if (!Name(g, ModParName) || !g.Pointer(ModParData, "ModParData"))
        return g.Status();
    const auto par = quilo::FindModPar(ModParName);
    if (!par)
        return g.Fail(QUILO16_E_ARGUMENT, std::string("unknown module parameter name ") + quilo::FormatArg(ModParName));
    Module* mod = g.Booted(ModNum);
    if (!mod)
        return g.Status();
    *ModParData = quilo::ReadModPar(*mod, *par);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16WriteSglModPar(const char* ModParName, int32_t ModParData, int16_t ModNum)
try {
    Guard g("Quilo16WriteSglModPar", Key {ModNum, -1, ModParName}, ModParName, ModParData, ModNum);
    if (g.Injected())
        return g.Status();
    if (!Name(g, ModParName))
        return g.Status();
    const auto par = quilo::FindModPar(ModParName);
    if (!par)
        return g.Fail(QUILO16_E_ARGUMENT, std::string("unknown module parameter name ") + quilo::FormatArg(ModParName));
    Module* mod = g.Booted(ModNum);
    if (!mod)
        return g.Status();
    std::string why;
    // Refusals work as they do for channel parameters, with the reason from WriteModPar added to
    // the message.
    if (!quilo::WriteModPar(*mod, *par, ModParData, &why))
        return g.Fail(QUILO16_E_ARGUMENT,
                      std::string(ModParName) + " of module " + std::to_string(ModNum) + " refused: " + why);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16CopyDSPParameters(int16_t BitMask, int16_t SourceModule, int16_t SourceChannel,
                                              const int16_t* DestinationMask)
try {
    Guard g("Quilo16CopyDSPParameters", Key {SourceModule, SourceChannel}, BitMask, SourceModule, SourceChannel,
            DestinationMask);
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(DestinationMask, "DestinationMask"))
        return g.Status();
    // BitMask is widened through uint16_t, so a negative value is not sign-extended. For example,
    // -1 becomes 0xFFFF, which fails the next check.
    const uint32_t mask = static_cast<uint16_t>(BitMask);
    // Bits 13 to 15 are refused, which leaves item masks of 0 through 0x1FFF.
    if (mask & 0xE000u)
        return g.Fail(QUILO16_E_ARGUMENT, "item mask " + std::to_string(mask) + " has bits beyond bit 12");
    Module* src = g.Booted(SourceModule);
    if (!src || !g.Channel(SourceChannel))
        return g.Status();
    // The source's values are taken before any destination changes (the source may be marked).
    Module snapshot = *src;
    Crate& crate = Crate::Get();
    int copied = 0;
    // DestinationMask holds kMaxModules * kChannels flags, with module m's channels at m *
    // kChannels onwards.
    for (int m = 0; m < quilo::kMaxModules; ++m) {
        Module* dst = crate.Find(m);
        for (int ch = 0; ch < quilo::kChannels; ++ch) {
            if (!DestinationMask[m * quilo::kChannels + ch])
                continue;
            // Channels that are flagged but belong to a missing or unbooted module are skipped
            // quietly and are not counted.
            if (!dst || !dst->Booted())
                continue;
            quilo::CopyChannelGroups(snapshot, SourceChannel, *dst, ch, mask);
            // copied counts only the channels actually written. That number is what the log line
            // reports.
            ++copied;
        }
    }
    quilo::LogInfo("copied item mask " + std::to_string(mask) + " from " + Where(SourceModule, SourceChannel) + " to " +
                   std::to_string(copied) + " channel(s)");
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16LoadDSPParametersFromFile(const char* FileName)
try {
    Guard g("Quilo16LoadDSPParametersFromFile", Key {}, FileName);
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(FileName, "FileName"))
        return g.Status();
    // An empty name is refused as a file error before the crate is checked.
    if (!*FileName)
        return g.Fail(QUILO16_E_FILE, "file name is empty");
    Crate& crate = Crate::Get();
    if (!crate.Initialized())
        return g.Fail(QUILO16_E_NOT_INITIALIZED, "the system is not initialized");
    quilo::SetFile file;
    std::string why;
    // The file is read in full before any module is checked. So a file that cannot be read is
    // reported even when no module is booted.
    if (!quilo::ReadSetFile(FileName, &file, &why))
        return g.Fail(QUILO16_E_FILE, why);
    int booted = 0;
    // First pass, which only validates. Each booted module must have a record in the file at its
    // own index, and that record must hold parameters. The first failure returns before anything
    // is applied, so either all booted modules are loaded or none is.
    for (int m = 0; m < crate.NumModules(); ++m) {
        const Module* mod = crate.Find(m);
        if (!mod->Booted())
            continue;
        ++booted;
        if (static_cast<size_t>(m) >= file.records.size() || !file.records[m].holdsParameters)
            return g.Fail(QUILO16_E_FILE,
                          std::string("parameter file \"") + FileName + "\" holds no parameters for module " +
                              std::to_string(m) + "; nothing was loaded");
    }
    // No booted module is reported only after the file has been read without error.
    if (!booted)
        return g.Fail(QUILO16_E_NOT_BOOTED, "no module is booted");
    // Second pass. Indexing file.records[m] is within range here, because the first pass checked
    // it for every booted module.
    for (int m = 0; m < crate.NumModules(); ++m)
        if (Module* mod = crate.Find(m); mod->Booted())
            quilo::ApplyRecord(file.records[m], *mod);
    quilo::LogInfo(std::string("parameters of ") + std::to_string(booted) + " module(s) loaded from \"" + FileName +
                   "\"");
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16SaveDSPParametersToFile(const char* FileName)
try {
    Guard g("Quilo16SaveDSPParametersToFile", Key {}, FileName);
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(FileName, "FileName"))
        return g.Status();
    if (!*FileName)
        return g.Fail(QUILO16_E_FILE, "file name is empty");
    Crate& crate = Crate::Get();
    if (!crate.Initialized())
        return g.Fail(QUILO16_E_NOT_INITIALIZED, "the system is not initialized");
    quilo::SetFile file;
    bool any = false;
    // Records are added for every module in module order, booted or not, so a record's index is
    // its module number. This matches what the loader expects.
    for (int m = 0; m < crate.NumModules(); ++m) {
        file.records.push_back(quilo::RecordOf(*crate.Find(m)));
        any = any || file.records.back().holdsParameters;
    }
    // At least one record must hold parameters, or nothing is written.
    if (!any)
        return g.Fail(QUILO16_E_NOT_BOOTED, "no module is booted");
    std::string why;
    // The serialized file is handed to WriteFileAtomic. Any failure comes back as a reason under
    // QUILO16_E_FILE.
    if (!quilo::fw::WriteFileAtomic(FileName, quilo::SerializeSetFile(file), &why))
        return g.Fail(QUILO16_E_FILE, why);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

} // extern "C"
