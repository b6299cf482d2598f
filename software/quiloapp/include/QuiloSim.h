/*
 * QuiloSim.h - test controls of the simulated crate inside libQuiloAppDLL.so.
 *
 * Only tests call these functions; the program never does. They are exported with the prefix
 * QuiloSim and take the same lock as the Quilo16 functions. None of them is written to the
 * journal. Every function with a status returns 0 on success, negative on bad input.
 */
#ifndef QUILOSIM_H
#define QUILOSIM_H

#include <stdint.h>

#include "QuiloAppDLL.h"

#ifdef __cplusplus
extern "C" {
#endif

/* One module of a crate set-up. */
typedef struct QuiloSimModule
{
    int16_t slot; /* PXI slot 2..25 */
    int16_t rev; /* revision code: 11, 12, 13, 15 (others are accepted and match no variant) */
    int32_t serial;
    int16_t bits; /* ADC bits */
    int16_t msps; /* ADC rate */
} QuiloSimModule;

/* Back to the state at load: default crate, no system, empty message log, journal and faults,
 * the wall clock, the default seed. */
QUILOAPP_API int32_t QuiloSimReset(void);

/* Replaces the crate's hardware by count modules (0..24, distinct slots 2..25); releases any
 * system. */
QUILOAPP_API int32_t QuiloSimSetCrate(const QuiloSimModule* modules, int32_t count);

/* The next calls calls of function (a Quilo16... or other exported name) fail with status
 * (negative; 0 gives QUILO16_E_INJECTED) without doing anything. module, channel: -1 for any;
 * parameter: NULL or "" for any, else the parameter name the call passes. Faults add up; the
 * first matching one is used. status QUILOSIM_FAULT_THROW makes the call throw std::bad_alloc
 * inside the library instead (it then fails with QUILO16_E_INTERNAL). */
#define QUILOSIM_FAULT_THROW (-1000)
QUILOAPP_API int32_t QuiloSimInjectFault(const char* function, int16_t module, int16_t channel, const char* parameter,
                                         int32_t calls, int32_t status);
QUILOAPP_API int32_t QuiloSimClearFaults(void);

/* The journal: every Quilo16 call (the value functions APP32_* and *IEEE* excepted) with its
 * arguments and final status, oldest first, at most 100000 entries (the oldest dropped). */
QUILOAPP_API int32_t QuiloSimJournalCount(void);
/* Copies entry index (0 = oldest): its function name into name (nameSize bytes incl. NUL), its
 * arguments as text into args ("\"TAU\", ptr, 0, 3"), its status into *status. NULL buffers are
 * skipped. Texts are cut to fit. */
QUILOAPP_API int32_t QuiloSimJournalEntry(int32_t index, char* name, int32_t nameSize, char* args, int32_t argsSize,
                                          int32_t* status);
/* Number of journal entries of function (all entries when function is NULL). */
QUILOAPP_API int32_t QuiloSimJournalCountOf(const char* function);
QUILOAPP_API int32_t QuiloSimJournalClear(void);
/* on = 0 stops recording (for benchmarks), 1 records again. */
QUILOAPP_API int32_t QuiloSimJournalEnable(int32_t on);

/* Raw DSP words of module module of the current system (any state, booted or not). */
QUILOAPP_API int32_t QuiloSimPokeWord(int16_t module, uint32_t address, uint32_t value);
QUILOAPP_API int32_t QuiloSimPeekWord(int16_t module, uint32_t address, uint32_t* value);
/* The raw word behind channel parameter parameter (for example "XDT" 0: an invalid interval)
 * of one channel, written as it is: no limit, no dependent word, not applied. */
QUILOAPP_API int32_t QuiloSimSeedChanWord(int16_t module, int16_t channel, const char* parameter, uint32_t value);
/* The same for a module parameter. */
QUILOAPP_API int32_t QuiloSimSeedModWord(int16_t module, const char* parameter, uint32_t value);
/* Address of the word behind a channel parameter (channel 0..15) or module parameter (channel
 * -1); 0 for an unknown name. */
QUILOAPP_API uint32_t QuiloSimParameterAddress(const char* parameter, int16_t channel);

/* Clock. on = 1: the library's clock stops at 0 s and moves only by QuiloSimSetClock /
 * QuiloSimAdvanceClock; on = 0: the wall clock again. */
QUILOAPP_API int32_t QuiloSimUseVirtualClock(int32_t on);
QUILOAPP_API int32_t QuiloSimSetClock(double seconds);
QUILOAPP_API int32_t QuiloSimAdvanceClock(double seconds);
QUILOAPP_API double QuiloSimNow(void);

/* Background run updates. The library keeps the runs of modules that no call touches up to the
 * clock in the background, on the machine's cores; on = 0 switches that off (runs then advance only
 * when a call touches their module), on = 1 (the default, also after QuiloSimReset) on again. QuiloSimRunsBehind
 * gives the longest run time in seconds that a running module is behind the clock, without
 * bringing any run up to date. */
QUILOAPP_API int32_t QuiloSimBackgroundRunUpdates(int32_t on);
QUILOAPP_API int32_t QuiloSimRunsBehind(double* seconds);

/* List-mode files. The library writes the records a save takes from a thread of its own, with at
 * most a few FIFOs' worth of them in flight for each file. QuiloSimThrottleListModeWrites makes
 * those writes as slow as a disk that takes bytesPerSecond bytes a second for each file (0: none
 * at all until the next change; < 0, the default, also after QuiloSimReset: as fast as the disk).
 * On the virtual clock, where no time passes while a call waits, a save waits for room in the
 * writer instead, unless the writes are throttled. QuiloSimListModeBytesInFlight gives the bytes that module `module`
 * has saved into its open file and that are not yet written (0 when it has none open). */
QUILOAPP_API int32_t QuiloSimThrottleListModeWrites(double bytesPerSecond);
QUILOAPP_API int32_t QuiloSimListModeBytesInFlight(int16_t module, uint64_t* bytes);

/* Seed of every module's random generator (also reseeds the modules of the current system). */
QUILOAPP_API int32_t QuiloSimSetSeed(uint64_t seed);

/* Folder of the firmware set generated beside the library ("<folder of the .so>/firmware"),
 * copied into buffer (size bytes incl. NUL). Returns the length, negative when it does not fit. */
QUILOAPP_API int32_t QuiloSimFirmwareFolder(char* buffer, int32_t size);

/* The simulated detector on a channel of module `module` of the current system (channel 0..15,
 * or -1 for all 16 channels of the module). Properties (case-sensitive):
 *   "RATE"        events per second, >= 0 (0: no pulses)
 *   "TAU"         decay time of the pulses, microseconds, > 0
 *   "RISE"        10-90 % rise time of the pulses, microseconds, >= 0
 *   "MV_PER_KEV"  pulse height at the detector output, mV per keV, >= 0
 *   "POSITIVE"    polarity of the pulses: 1 positive, 0 negative
 *   "DC_OFFSET"   DC level of the detector output, mV (the offset DAC compensates it)
 *   "CONTINUUM"   fraction of events in the Compton continuum, 0..1
 *   "COINCIDENCE" chance that the other gamma of a cascade deposits energy in the same event, 0..1
 *   "BACKSCATTER" fraction of events that are photons scattered back from the source's lead shield, 0..1
 *   "XRAYS"       fraction of events that are K X-rays of the lead shield, 0..1
 *   "TAIL"        fraction of events that lose part of their charge to trapping, 0..1
 *   "TAIL_LOSS"   mean share of the charge those events lose, 0..0.5
 * Defaults: those of Detector and DefaultDetector in software/quiloapp/src/Signal.h, the decay
 * time and the DC level varying by channel (fixed by the seed). The settings last until the
 * system is set up again (Quilo16InitSystem) or QuiloSimReset. */
QUILOAPP_API int32_t QuiloSimSetDetector(int16_t module, int16_t channel, const char* property, double value);
QUILOAPP_API int32_t QuiloSimGetDetector(int16_t module, int16_t channel, const char* property, double* value);

#ifdef __cplusplus
}
#endif

#endif /* QUILOSIM_H */
