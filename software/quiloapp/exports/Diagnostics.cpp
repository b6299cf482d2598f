// Diagnostics family: ADC traces, baselines, offset adjustment, decay-time finder, FFT; and the
// QuiloSim controls of the simulated detectors. The work is in src/Diagnostics.cpp on the
// signal model of src/Signal.h; these entry points check every argument first, so a call that
// fails has changed nothing.
#include <QuiloSim.h>

#include "Crate.h"
#include "Diagnostics.h"
#include "SignalFFT.h"
#include "SignalModule.h"

#include <array>

using quilo::Guard;
using quilo::Key;
using quilo::Module;

namespace {

// Upper bound on the length given to Quilo16complexFFT. Count accepts 1 through 1u << 24
// (16777216), so a length of 0 is refused as well.
constexpr uint32_t kMaxFftLength = 1u << 24;

// A module that can acquire: in the system, booted and not in offline mode.
Module* Acquiring(Guard& g, int16_t m)
{
    // When Booted gives nullptr, that nullptr is passed straight back. Every caller then returns
    // g.Status() without adding a message of its own.
    Module* mod = g.Booted(m);
    // A module that is booted but offline is refused with QUILO16_E_STATE. So a non-null result
    // always means a module that can take an acquisition.
    if (mod && mod->Offline()) {
        g.Fail(QUILO16_E_STATE,
               "module " + std::to_string(m) + " is in offline mode: there is no hardware to acquire from");
        return nullptr;
    }
    return mod;
}

// Accepts the inclusive range 1..max, so zero is always refused. For example, Count(g, "length",
// 0, kMaxFftLength) fails with "length 0 is out of range 1..16777216".
bool Count(Guard& g, const char* what, uint32_t value, uint32_t max)
{
    if (value >= 1 && value <= max)
        return true;
    g.Fail(QUILO16_E_ARGUMENT,
           std::string(what) + " " + std::to_string(value) + " is out of range 1.." + std::to_string(max));
    return false;
}

} // namespace

extern "C" {

QUILOAPP_API int32_t Quilo16AcquireADCTrace(int16_t ModNum)
try {
    Guard g("Quilo16AcquireADCTrace", Key {ModNum}, ModNum);
    // An injected fault ends the call here, before any argument is looked at, with the status the
    // guard holds.
    if (g.Injected())
        return g.Status();
    Module* mod = Acquiring(g, ModNum);
    if (!mod)
        return g.Status();
    quilo::diag::CaptureTraces(*mod);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ReadSglChanADCTrace(uint16_t* Trace_Buffer, uint32_t Trace_Length, int16_t ModNum,
                                                int16_t ChanNum)
try {
    Guard g("Quilo16ReadSglChanADCTrace", Key {ModNum, ChanNum}, Trace_Buffer, Trace_Length, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    // The buffer and its length are checked before the module. A null buffer is therefore the
    // error reported even when the module number is also bad.
    if (!g.Pointer(Trace_Buffer, "Trace_Buffer") ||
        !Count(g, "Trace_Length", Trace_Length, quilo::signal::kTraceLength))
        return g.Status();
    Module* mod = Acquiring(g, ModNum);
    if (!mod || !g.Channel(ChanNum))
        return g.Status();
    // Only the first Trace_Length samples of the channel are written. Trace_Length can be at most
    // kTraceLength.
    quilo::diag::ReadTrace(*mod, ChanNum, {Trace_Buffer, Trace_Length});
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16AcquireBaselines(int16_t ModNum)
try {
    Guard g("Quilo16AcquireBaselines", Key {ModNum}, ModNum);
    if (g.Injected())
        return g.Status();
    // Baselines can only be taken from a module that is online, through the same check as the
    // traces.
    Module* mod = Acquiring(g, ModNum);
    if (!mod)
        return g.Status();
    quilo::diag::AcquireBaselines(*mod);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ReadSglChanBaselines(double* Baselines, double* TimeStamps, uint32_t NumBases,
                                                 int16_t ModNum, int16_t ChanNum)
try {
    Guard g("Quilo16ReadSglChanBaselines", Key {ModNum, ChanNum}, Baselines, TimeStamps, NumBases, ModNum, ChanNum);
    if (g.Injected())
        return g.Status();
    // Both output arrays must hold NumBases entries, because each gets exactly NumBases values.
    if (!g.Pointer(Baselines, "Baselines") || !g.Pointer(TimeStamps, "TimeStamps") ||
        !Count(g, "NumBases", NumBases, quilo::signal::kBaselineCount))
        return g.Status();
    Module* mod = Acquiring(g, ModNum);
    if (!mod || !g.Channel(ChanNum))
        return g.Status();
    // A false result here means the module has no baselines to give. It becomes a state error that
    // tells the caller to run Quilo16AcquireBaselines first.
    if (!quilo::diag::ReadBaselines(*mod, ChanNum, {Baselines, NumBases}, {TimeStamps, NumBases}))
        return g.Fail(QUILO16_E_STATE,
                      "no baselines acquired in module " + std::to_string(ModNum) +
                          " since the system was set up (call Quilo16AcquireBaselines first)");
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16AdjustOffsets(int16_t ModNum)
try {
    Guard g("Quilo16AdjustOffsets", Key {ModNum}, ModNum);
    if (g.Injected())
        return g.Status();
    Module* mod = Acquiring(g, ModNum);
    if (!mod)
        return g.Status();
    std::string why;
    // AdjustOffsets fills in why when it fails. That text is passed on unchanged under
    // QUILO16_E_HARDWARE.
    if (!quilo::diag::AdjustOffsets(*mod, &why))
        return g.Fail(QUILO16_E_HARDWARE, why);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16TauFinder(int16_t ModNum, double* Tau)
try {
    Guard g("Quilo16TauFinder", Key {ModNum}, ModNum, Tau);
    if (g.Injected())
        return g.Status();
    // Tau must point to room for kChannels doubles, one decay time per channel.
    if (!g.Pointer(Tau, "Tau"))
        return g.Status();
    Module* mod = Acquiring(g, ModNum);
    if (!mod)
        return g.Status();
    // The results are gathered in a local array and copied into Tau only once FindDecayTimes has
    // returned. If it throws, the caller's buffer is left as it was.
    std::array<double, quilo::kChannels> found;
    quilo::diag::FindDecayTimes(*mod, found);
    std::copy(found.begin(), found.end(), Tau);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16complexFFT(double* data, uint32_t length)
try {
    Guard g("Quilo16complexFFT", Key {}, data, length);
    if (g.Injected())
        return g.Status();
    // The data pointer and a length of 1..16777216 are the only checks, because the call uses no
    // module.
    if (!g.Pointer(data, "data") || !Count(g, "length", length, kMaxFftLength))
        return g.Status();
    quilo::signal::ComplexFFT(data, length);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

// ---- QuiloSim: the simulated detectors --------------------------------------------------------

QUILOAPP_API int32_t QuiloSimSetDetector(int16_t module, int16_t channel, const char* property, double value)
try {
    // The QuiloSim calls do not use a Guard. They hold the crate mutex for the whole call and
    // return bare status codes, with 0 for success.
    std::unique_lock lock(quilo::Crate::Get().Mutex());
    Module* mod = quilo::Crate::Get().Find(module);
    // A channel of -1 means every channel of the module. Any value below -1, or kChannels and
    // above, is refused.
    if (!mod || !property || channel < -1 || channel >= quilo::kChannels)
        return QUILO16_E_ARGUMENT;
    // Works out the span of channels. Channel -1 gives 0..kChannels-1, and channel 3 gives 3..3.
    const int first = channel < 0 ? 0 : channel, last = channel < 0 ? quilo::kChannels - 1 : channel;
    std::string why;
    // The property is first tried on a copy of the first channel's detector. A name or value it
    // rejects leaves every real detector untouched.
    quilo::signal::Detector probe = quilo::signal::DetectorOf(*mod, first);
    if (!quilo::signal::SetDetectorProperty(probe, property, value, &why))
        return QUILO16_E_ARGUMENT;
    // Only after the copy has accepted the value is it written to each real detector in the span.
    for (int ch = first; ch <= last; ++ch)
        quilo::signal::SetDetectorProperty(quilo::signal::MutableDetectorOf(*mod, ch), property, value, &why);
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t QuiloSimGetDetector(int16_t module, int16_t channel, const char* property, double* value)
try {
    std::unique_lock lock(quilo::Crate::Get().Mutex());
    Module* mod = quilo::Crate::Get().Find(module);
    // Unlike the setter, a read needs one real channel, so -1 is refused here.
    if (!mod || !property || !value || channel < 0 || channel >= quilo::kChannels)
        return QUILO16_E_ARGUMENT;
    // An empty result means the property name is not known, and that is reported as an argument
    // error.
    const auto v = quilo::signal::DetectorProperty(quilo::signal::DetectorOf(*mod, channel), property);
    if (!v)
        return QUILO16_E_ARGUMENT;
    *value = *v;
    return 0;
} catch (...) {
    return quilo::Caught(__func__);
}

} // extern "C"
