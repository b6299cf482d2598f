// DSP memory family: word transfers and control tasks.
#include "Crate.h"

#include <algorithm>

using quilo::Guard;
using quilo::Key;
using quilo::Module;

extern "C" {

QUILOAPP_API int32_t Quilo16IMbufferIO(uint32_t* Buffer, uint32_t NumWords, uint32_t Address, int16_t Direction,
                                       int16_t ModNum)
try {
    Guard g("Quilo16IMbufferIO", Key {ModNum}, Buffer, NumWords, Address, Direction, ModNum);
    if (g.Injected())
        return g.Status();
    if (!g.Pointer(Buffer, "Buffer"))
        return g.Status();
    // Direction 1 copies from module memory into Buffer, and 0 copies from Buffer into the module.
    if (Direction != 0 && Direction != 1)
        return g.Fail(QUILO16_E_ARGUMENT,
                      "direction " + std::to_string(Direction) + " is neither 1 (read) nor 0 (write)");
    if (NumWords == 0)
        return g.Fail(QUILO16_E_ARGUMENT, "word count is 0");
    // The end is worked out in 64 bits so that Address + NumWords cannot wrap. For example,
    // Address 0xFFFFFFFF with 2 words gives an end of 0x100000001, which is refused. The range
    // checked is half-open, [kDspFirst, kDspEnd).
    const uint64_t end = static_cast<uint64_t>(Address) + NumWords;
    if (Address < quilo::kDspFirst || end > quilo::kDspEnd)
        return g.Fail(QUILO16_E_ARGUMENT,
                      "words " + std::to_string(Address) + " .. " + std::to_string(end - 1) +
                          " lie outside DSP data memory 0x40000..0x5FFFF");
    // Offline modules are accepted here, unlike the acquisition calls, so their memory image can
    // still be read and written.
    Module* mod = g.BootedOrOffline(ModNum);
    if (!mod)
        return g.Status();
    // The whole range is reached through one pointer, taken from the word at Address.
    uint32_t* words = &mod->Word(Address);
    if (Direction == 1)
        std::copy(words, words + NumWords, Buffer);
    else
        std::copy(Buffer, Buffer + NumWords, words);
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

QUILOAPP_API int32_t Quilo16ControlTaskRun(int16_t ModNum, uint32_t ControlTask, uint32_t Max_Poll)
try {
    Guard g("Quilo16ControlTaskRun", Key {ModNum}, ModNum, ControlTask, Max_Poll);
    if (g.Injected())
        return g.Status();
    // Only control tasks 0 and 5 exist. Any other number is refused before the module is looked
    // up.
    if (ControlTask != 0 && ControlTask != 5)
        return g.Fail(QUILO16_E_ARGUMENT,
                      "control task " + std::to_string(ControlTask) + " is not available (0 and 5 are)");
    Module* mod = g.Booted(ModNum);
    if (!mod)
        return g.Status();
    // No polling takes place. A Max_Poll of 0 gives a timeout, and any positive value lets the
    // task finish at once.
    if (Max_Poll < 1)
        return g.Fail(QUILO16_E_TIMEOUT, "control task did not finish within 0 polls");
    // Task 0 applies the offset DACs, and task 5 sanitizes the module's parameters.
    if (ControlTask == 0)
        mod->ApplyOffsetDacs();
    else
        quilo::SanitizeParameters(*mod);
    // The task number is stored in the HostTask word only after its work is done.
    mod->ModWord(quilo::modw::HostTask) = ControlTask;
    return g.Return(QUILO16_OK);
} catch (...) {
    return quilo::Caught(__func__);
}

} // extern "C"
