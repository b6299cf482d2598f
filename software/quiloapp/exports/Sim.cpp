// QuiloSim.h: test controls of the simulated crate.
#include <QuiloSim.h>

#include "Acquisition.h"
#include "Crate.h"
#include "ListModeWriter.h"

#include <dlfcn.h>

#include <cstring>
#include <set>

using quilo::Crate;

namespace {

// The lock is held until the returned object is destroyed. Because the mutex is recursive, code
// that locks the crate again on the same thread does not deadlock.
std::unique_lock<std::recursive_mutex> Lock() { return Crate::Get().Lock(); }

// Copies at most size - 1 characters and always ends the text with '\0'. For example, "abcdef"
// with size 4 gives "abc". A null buffer or a size of 0 or less writes nothing.
void CopyText(const std::string& s, char* buf, int32_t size)
{
    if (!buf || size <= 0)
        return;
    const size_t n = std::min(s.size(), static_cast<size_t>(size - 1));
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
}

// The word behind a parameter of a module, or nullptr.
uint32_t* ParameterWord(quilo::Module& mod, const char* parameter, int channel)
{
    if (!parameter)
        return nullptr;
    // A channel of 0 or more selects a channel parameter. A negative channel selects a module
    // parameter.
    if (channel >= 0) {
        const auto p = quilo::FindChanPar(parameter);
        // An unknown name, or a channel of kChannels or above, gives nullptr.
        if (!p || channel >= quilo::kChannels)
            return nullptr;
        return &mod.ChanWord(quilo::WordOf(*p), channel);
    }
    const auto p = quilo::FindModPar(parameter);
    if (!p)
        return nullptr;
    return &mod.ModWord(quilo::ModWordOf(*p));
}

} // namespace

extern "C" {

QUILOAPP_API int32_t QuiloSimReset(void)
try {
    auto lock = Lock();
    quilo::lm::FileWriter::SetRateForTesting(-1); // before the modules' files are written out and closed
    // ResetAll runs with the crate lock held, after the list-mode rate has been reset.
    Crate::Get().ResetAll();
    // Background run updates are switched back on after the reset.
    quilo::acq::SetRunUpdater(true);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimSetCrate(const QuiloSimModule* modules, int32_t count)
try {
    auto lock = Lock();
    // A count of 0 is accepted even with a null array, and it leaves an empty crate.
    if (count < 0 || count > quilo::kMaxModules || (count > 0 && !modules))
        return QUILO16_E_ARGUMENT;
    std::vector<quilo::SlotModule> hw;
    std::set<int> slots;
    for (int32_t i = 0; i < count; ++i) {
        const QuiloSimModule& m = modules[i];
        // Each slot must lie within kFirstSlot..kLastSlot and may appear only once.
        // insert().second is false for a repeated slot. Any refusal returns before SetHardware, so
        // the crate is left as it was.
        if (m.slot < quilo::kFirstSlot || m.slot > quilo::kLastSlot || !slots.insert(m.slot).second)
            return QUILO16_E_ARGUMENT;
        hw.push_back(quilo::SlotModule {m.slot, quilo::ModuleInfo {m.rev, m.serial, m.bits, m.msps}});
    }
    Crate::Get().SetHardware(std::move(hw));
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimInjectFault(const char* function, int16_t module, int16_t channel, const char* parameter,
                                         int32_t calls, int32_t status)
try {
    // The function name must be non-empty and calls at least 1. A positive status is refused.
    if (!function || !*function || calls < 1 || status > 0)
        return QUILO16_E_ARGUMENT;
    quilo::Fault f;
    f.function = function;
    f.module = module;
    f.channel = channel;
    // A null parameter is stored as an empty string.
    f.parameter = parameter ? parameter : "";
    f.calls = calls;
    // A status of 0 becomes QUILO16_E_INJECTED, and a negative status is kept as given.
    f.status = status < 0 ? status : QUILO16_E_INJECTED;
    quilo::AddFault(std::move(f));
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimClearFaults(void)
try {
    quilo::ClearFaults();
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimJournalCount(void)
try {
    return static_cast<int32_t>(quilo::JournalSize());
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimJournalEntry(int32_t index, char* name, int32_t nameSize, char* args, int32_t argsSize,
                                          int32_t* status)
try {
    // The index is checked against this copy of the journal. Entries added by other threads while
    // the call runs do not move it.
    const auto journal = quilo::JournalSnapshot();
    if (index < 0 || static_cast<size_t>(index) >= journal.size())
        return QUILO16_E_ARGUMENT;
    const quilo::JournalEntry& e = journal[index];
    CopyText(e.function, name, nameSize);
    CopyText(e.args, args, argsSize);
    // status is optional. A null pointer just skips it.
    if (status)
        *status = e.status;
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimJournalCountOf(const char* function)
try {
    const auto journal = quilo::JournalSnapshot();
    // A null function gives the total number of entries, the same as QuiloSimJournalCount.
    if (!function)
        return static_cast<int32_t>(journal.size());
    int32_t n = 0;
    for (const auto& e : journal)
        n += e.function == function;
    return n;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimJournalClear(void)
try {
    quilo::JournalClear();
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimJournalEnable(int32_t on)
try {
    quilo::JournalEnable(on != 0);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimPokeWord(int16_t module, uint32_t address, uint32_t value)
try {
    auto lock = Lock();
    quilo::Module* mod = Crate::Get().Find(module);
    // The address range is half-open, so kDspEnd itself is refused.
    if (!mod || address < quilo::kDspFirst || address >= quilo::kDspEnd)
        return QUILO16_E_ARGUMENT;
    mod->Word(address) = value;
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimPeekWord(int16_t module, uint32_t address, uint32_t* value)
try {
    auto lock = Lock();
    quilo::Module* mod = Crate::Get().Find(module);
    if (!mod || !value || address < quilo::kDspFirst || address >= quilo::kDspEnd)
        return QUILO16_E_ARGUMENT;
    *value = mod->Word(address);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimSeedChanWord(int16_t module, int16_t channel, const char* parameter, uint32_t value)
try {
    auto lock = Lock();
    quilo::Module* mod = Crate::Get().Find(module);
    // Negative channels are refused here, so this call never reaches the module-parameter branch
    // of ParameterWord.
    if (!mod || channel < 0)
        return QUILO16_E_ARGUMENT;
    uint32_t* w = ParameterWord(*mod, parameter, channel);
    if (!w)
        return QUILO16_E_ARGUMENT;
    *w = value;
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimSeedModWord(int16_t module, const char* parameter, uint32_t value)
try {
    auto lock = Lock();
    quilo::Module* mod = Crate::Get().Find(module);
    if (!mod)
        return QUILO16_E_ARGUMENT;
    // The -1 makes ParameterWord look the name up as a module parameter.
    uint32_t* w = ParameterWord(*mod, parameter, -1);
    if (!w)
        return QUILO16_E_ARGUMENT;
    *w = value;
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API uint32_t QuiloSimParameterAddress(const char* parameter, int16_t channel)
try {
    // 0 stands for "no such parameter". It is also what an exception gives, through the catch
    // below.
    if (!parameter)
        return 0;
    if (channel >= 0) {
        const auto p = quilo::FindChanPar(parameter);
        // A channel parameter's address comes from Module::ChanAddress for that word and channel.
        return p && channel < quilo::kChannels ? quilo::Module::ChanAddress(quilo::WordOf(*p), channel) : 0;
    }
    const auto p = quilo::FindModPar(parameter);
    // A module parameter's address is its word offset added to kModArea.
    return p ? quilo::kModArea + quilo::ModWordOf(*p) : 0;
} catch (...) {
    quilo::Caught(__func__);
    return 0;
}

QUILOAPP_API int32_t QuiloSimUseVirtualClock(int32_t on)
try {
    auto lock = Lock();
    Crate::Get().UseVirtualClock(on != 0);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimSetClock(double seconds)
try {
    auto lock = Lock();
    // The test is written as !(seconds >= 0.0) so that NaN is refused as well as negative values.
    if (!(seconds >= 0.0))
        return QUILO16_E_ARGUMENT;
    Crate::Get().SetClock(seconds);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimAdvanceClock(double seconds)
try {
    auto lock = Lock();
    // Only non-negative steps are allowed, so the clock can be moved forward but never back.
    if (!(seconds >= 0.0))
        return QUILO16_E_ARGUMENT;
    Crate::Get().AdvanceClock(seconds);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API double QuiloSimNow(void)
try {
    auto lock = Lock();
    // The catch below turns the status from Caught into a double, so a failure shows up as that
    // negative number.
    return Crate::Get().Now();
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimBackgroundRunUpdates(int32_t on)
try {
    auto lock = Lock();
    quilo::acq::SetRunUpdater(on != 0);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimRunsBehind(double* seconds)
try {
    auto lock = Lock();
    if (!seconds)
        return QUILO16_E_ARGUMENT;
    *seconds = quilo::acq::RunsBehind();
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimThrottleListModeWrites(double bytesPerSecond)
try {
    auto lock = Lock();
    quilo::lm::FileWriter::SetRateForTesting(bytesPerSecond);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimListModeBytesInFlight(int16_t module, uint64_t* bytes)
try {
    auto lock = Lock();
    quilo::Module* mod = Crate::Get().Find(module);
    if (!mod || !bytes)
        return QUILO16_E_ARGUMENT;
    const quilo::acq::ModuleRun* run = mod->FindExt<quilo::acq::ModuleRun>();
    *bytes = run && run->file ? run->file->InFlight() : 0;
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimSetSeed(uint64_t seed)
try {
    auto lock = Lock();
    Crate::Get().SetSeed(seed);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimFirmwareFolder(char* buffer, int32_t size)
try {
    Dl_info info {};
    // dladdr finds the shared object that contains this function. Its folder is where the firmware
    // folder is looked for.
    if (!dladdr(reinterpret_cast<void*>(&QuiloSimFirmwareFolder), &info) || !info.dli_fname)
        return QUILO16_E_STATE;
    std::string path = info.dli_fname;
    const size_t slash = path.rfind('/');
    // Takes the text up to the last slash and adds "/firmware". With no slash at all, the result
    // is "./firmware".
    path = (slash == std::string::npos ? std::string(".") : path.substr(0, slash)) + "/firmware";
    // A buffer too small for the path and its '\0' is refused, and nothing is written. For
    // example, a path of 17 characters needs a size of at least 18.
    if (!buffer || size <= 0 || path.size() + 1 > static_cast<size_t>(size))
        return QUILO16_E_ARGUMENT;
    CopyText(path, buffer, size);
    // On success the length of the path is returned, not counting the '\0'.
    return static_cast<int32_t>(path.size());
} catch (...) {
    return quilo::Caught(__func__);
}

} // extern "C"
