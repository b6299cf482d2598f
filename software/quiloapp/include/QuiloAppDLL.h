/*
 * QuiloAppDLL.h - the call contract of the Quilo-16 instrument library (libQuiloAppDLL.so).
 *
 * One header shared by the library and the program's binding. Every function is extern "C" with
 * its plain name. Conventions:
 *   - module numbers (ModNum) run from 0 to the number of modules given to Quilo16InitSystem - 1,
 *     channel numbers (ChanNum) from 0 to 15; both are signed 16-bit;
 *   - every function with a status returns a signed 32-bit value: 0 (or a count) on success,
 *     negative on failure; every failure is written to the message log (Quilo16ReadMSGFile) with
 *     the function, its arguments and the reason;
 *   - input texts are NUL-terminated 8-bit strings that the library only reads;
 *   - arrays are pointers to element 0 of a caller-owned array of at least the size documented;
 *     a NULL pointer, a count outside its range or a module or channel out of range fails with a
 *     negative status and writes nothing;
 *   - raw DSP words are 32-bit; a caller that keeps them in signed 32-bit arrays may pass those
 *     arrays (same size and representation).
 * Every call is synchronous. The library is safe to call from one thread at a time (calls from
 * several threads are serialised).
 *
 * Status values used by the library (see QUILO16_E_*); callers should only test the sign.
 */
#ifndef QUILOAPPDLL_H
#define QUILOAPPDLL_H

#include <stdint.h>

#if defined(QUILOAPP_BUILDING)
#define QUILOAPP_API __attribute__((visibility("default")))
#else
#define QUILOAPP_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Status codes (negative = failure) ------------------------------------------------------ */
#define QUILO16_OK 0
#define QUILO16_E_ARGUMENT (-1) /* a pointer, number, count, name or range is invalid       */
#define QUILO16_E_NOT_INITIALIZED (-2) /* Quilo16InitSystem has not succeeded                    */
#define QUILO16_E_NOT_BOOTED (-3) /* the module is not booted                                 */
#define QUILO16_E_FILE (-4) /* a file is missing, unreadable, foreign or corrupted      */
#define QUILO16_E_HARDWARE (-5) /* no module in the slot, or it does not answer              */
#define QUILO16_E_STATE (-6) /* not possible now (for example while a run is active)    */
#define QUILO16_E_TIMEOUT (-7) /* a control task did not finish within the polls allowed  */
#define QUILO16_E_UNAVAILABLE (-8) /* the function is not available in this library build     */
#define QUILO16_E_INTERNAL (-9) /* the call failed inside the library (out of memory)        */
#define QUILO16_E_INJECTED (-99) /* default status of a fault injected by QuiloSim.h         */

/* Sizes the contract fixes. */
#define QUILO16_MAX_MODULES 24
#define QUILO16_CHANNELS 16
#define QUILO16_STATISTICS_WORDS 448 /* Quilo16ReadStatisticsFromModule                   */
#define QUILO16_COPY_MASK_ENTRIES 384 /* Quilo16CopyDSPParameters: 24 modules x 16 channels */
#define QUILO16_EVENT_INFO_WORDS 68 /* Quilo16GetEventsInfo: words per event             */
#define QUILO16_MSG_BUFFER_CHARS 65535 /* Quilo16ReadMSGFile: 65534 characters and a NUL     */
#define QUILO16_DSP_MEMORY_FIRST 0x40000u /* Quilo16IMbufferIO address range, inclusive         */
#define QUILO16_DSP_MEMORY_LAST 0x5FFFFu

/* Item bits of Quilo16CopyDSPParameters (bit 6 is not used). */
#define QUILO16_COPY_FILTER 0x0001 /* trigger and energy filter times, trigger threshold */
#define QUILO16_COPY_ANALOG 0x0002 /* offset, gain bit 14 and polarity bit 5 of CSRA     */
#define QUILO16_COPY_HISTOGRAM 0x0004 /* EMIN, BINFACTOR                                    */
#define QUILO16_COPY_DECAY_TIME 0x0008 /* TAU                                                */
#define QUILO16_COPY_PSA 0x0010 /* TRACE_LENGTH, TRACE_DELAY                          */
#define QUILO16_COPY_BASELINE 0x0020 /* BLCUT, BASELINE_PERCENT, BASELINE_AVERAGE          */
#define QUILO16_COPY_CHANNEL_CSRA 0x0080 /* the whole CHANNEL_CSRA word                        */
#define QUILO16_COPY_CFD 0x0100 /* CFDDelay, CFDScale, CFDThresh                      */
#define QUILO16_COPY_TRIGGER_STRETCH 0x0200 /* ExtTrigStretch, ChanTrigStretch, VetoStretch, FASTTRIGBACKLEN */
#define QUILO16_COPY_FIFO_DELAYS 0x0400 /* ExternDelayLen, FtrigoutDelay                      */
#define QUILO16_COPY_MULTIPLICITY 0x0800 /* MultiplicityMaskL, MultiplicityMaskH               */
#define QUILO16_COPY_QDC 0x1000 /* QDCLen0 .. QDCLen7                                 */

/* Run types and modes. */
#define QUILO16_RUN_MCA 0x301
#define QUILO16_RUN_LIST_MODE 0x100
#define QUILO16_RUN_NEW 1
#define QUILO16_RUN_RESUME 0

/* Boot pattern bits of Quilo16BootModule (0x7F = everything). */
#define QUILO16_BOOT_COMM_FPGA 0x01
#define QUILO16_BOOT_TRIGGER_FPGA 0x02 /* these modules have no trigger FPGA: accepted, ignored */
#define QUILO16_BOOT_SP_FPGA 0x04
#define QUILO16_BOOT_DSP_CODE 0x08
#define QUILO16_BOOT_DSP_PARAMETERS 0x10
#define QUILO16_BOOT_PROGRAM_FILTERS 0x20 /* control task 5 after loading                       */
#define QUILO16_BOOT_SET_DACS 0x40 /* control task 0 after loading                       */

/* ============================================================================================ */
/* System                                                                                        */
/* ============================================================================================ */

/* Sets up a system of NumModules modules (1..24). PXISlotMap points to NumModules slot numbers:
 * the PXI slot (2..25) of each module, or in offline mode (OfflineMode 1) each module's offline
 * variant 1..7 (a value outside 1..7 leaves that module without a variant until
 * Quilo16SetOfflineVariant). OfflineMode is 0 or 1. Releases every module of an earlier system.
 * Fails for an empty slot, a slot used twice or a count out of range. */
QUILOAPP_API int32_t Quilo16InitSystem(int16_t NumModules, const int16_t* PXISlotMap, int16_t OfflineMode);

/* Releases module ModNum of the current system (it is no longer booted). */
QUILOAPP_API int32_t Quilo16ExitSystem(int16_t ModNum);

/* Boots module ModNum. Texts: communication FPGA file, signal-processing FPGA file, trigger FPGA
 * file (not used by these modules, not opened), DSP code file, DSP parameter file (.set), DSP
 * variable file. BootPattern selects the steps (QUILO16_BOOT_*; 0x7F = all). Every file of a
 * selected step must exist and be the simulated file of the module's hardware variant; the DSP
 * variable file must describe this library's memory map (in offline mode it may come from any
 * variant). The parameter file must hold a record for ModNum. Nothing changes on failure. */
QUILOAPP_API int32_t Quilo16BootModule(const char* ComFPGAConfigFile, const char* SPFPGAConfigFile,
                                       const char* TrigFPGAConfigFile, const char* DSPCodeFile, const char* DSPParFile,
                                       const char* DSPVarFile, int16_t ModNum, uint32_t BootPattern);

/* Fills the module's revision code (11, 12, 13 for B, C, D; 15 for F), serial number, ADC bits
 * and ADC rate in MSPS. Needs Quilo16InitSystem; in offline mode the variant must be set. */
QUILOAPP_API int32_t Quilo16ReadModuleInfo(int16_t ModNum, int16_t* ModRev, int32_t* ModSerNum, int16_t* ModADCBits,
                                           int16_t* ModADCMSPS);

/* Offline mode only: module ModNum takes hardware variant OfflineVariant (1..7, the index of the
 * variant table: 1 RevF14b100m .. 7 RevF14b500m). Fails in online mode or for another value. */
QUILOAPP_API int32_t Quilo16SetOfflineVariant(int16_t ModNum, int16_t OfflineVariant);

/* ============================================================================================ */
/* Parameters                                                                                    */
/* ============================================================================================ */

/* Reads channel parameter ChanParName (case-sensitive, see the list below) of a booted module
 * into *ChanParData, in the parameter's unit. */
QUILOAPP_API int32_t Quilo16ReadSglChanPar(const char* ChanParName, double* ChanParData, int16_t ModNum,
                                           int16_t ChanNum);

/* Writes channel parameter ChanParName. The value is limited and quantised to what the module
 * can hold (read it back to see what it kept) and the parameters that depend on it are updated
 * (see below). A value that is not finite or lies outside any 32-bit range is refused.
 *
 * Channel parameters (unit; what a write may also change):
 *   TRIGGER_RISETIME  us, trigger filter clock x 2^FAST_FILTER_RANGE; may shorten TRIGGER_FLATTOP
 *                     and lower TRIGGER_THRESHOLD
 *   TRIGGER_FLATTOP   us, same step; may shorten TRIGGER_RISETIME
 *   TRIGGER_THRESHOLD ADC units, step 1/16
 *   ENERGY_RISETIME   us, energy filter clock x 2^SLOW_FILTER_RANGE; may shorten ENERGY_FLATTOP;
 *                     sets BLCUT
 *   ENERGY_FLATTOP    us, same step; may shorten ENERGY_RISETIME; sets BLCUT
 *   TAU               us (preamplifier decay time); sets BLCUT
 *   TRACE_LENGTH      us, list-mode trace sample (2^FAST_FILTER_RANGE / ADC clock), even samples
 *   TRACE_DELAY       us, same step, at most TRACE_LENGTH
 *   VOFFSET           V, offset DAC (16 bits over -1.5 .. +1.5 V)
 *   BASELINE_PERCENT  %, 1..99           BLCUT  baseline cut, 0..65535
 *   BASELINE_AVERAGE  exponent 0..16     EMIN   0..65535       BINFACTOR  1..6
 *   CHANNEL_CSRA      control word, bits 0..21 (bit 5 positive polarity, bit 14 high gain; a
 *                     change of bit 14 sets BLCUT)
 *   CHANNEL_CSRB      control word, 32 bits (read back unsigned)
 *   CFDDelay          us, filter clock     CFDScale  code 0..7      CFDThresh  1..65535
 *   ExtTrigStretch, ChanTrigStretch, VetoStretch, FASTTRIGBACKLEN  us, filter clock
 *   ExternDelayLen, FtrigoutDelay       us, filter clock
 *   MultiplicityMaskL, MultiplicityMaskH  32-bit words (read back unsigned)
 *   QDCLen0 .. QDCLen7  us, filter clock
 *   XDT               us, ADC trace sample interval, quantised to the ADC clock, at least the
 *                     module's smallest interval (0.06 us, 0.08 us at 250 MSPS) */
QUILOAPP_API int32_t Quilo16WriteSglChanPar(const char* ChanParName, double ChanParData, int16_t ModNum,
                                            int16_t ChanNum);

/* Reads module parameter ModParName into *ModParData (32-bit word, two's complement). */
QUILOAPP_API int32_t Quilo16ReadSglModPar(const char* ModParName, int32_t* ModParData, int16_t ModNum);

/* Writes module parameter ModParName. Module parameters:
 *   MODULE_CSRA, MODULE_CSRB, TrigConfig0 .. TrigConfig3, FastTrigBackplaneEna  32-bit words
 *   MAX_EVENTS 0..65535; SYNCH_WAIT 0/1; IN_SYNCH 0/1
 *   HOST_RT_PRESET  IEEE-754 single-precision bits of the preset run time in seconds (at least 0;
 *                   a NaN or infinite pattern is refused)
 *   SLOW_FILTER_RANGE 1..6, FAST_FILTER_RANGE 0..4: a change re-quantises that module's filter
 *   times (and, for the fast range, its trace lengths and delays) to the new decimation. */
QUILOAPP_API int32_t Quilo16WriteSglModPar(const char* ModParName, int32_t ModParData, int16_t ModNum);

/* Copies the parameter groups of BitMask (QUILO16_COPY_*) of channel SourceChannel of module
 * SourceModule to every channel marked (non-zero) in DestinationMask (384 entries, index
 * module x 16 + channel) of every booted module, re-quantised to each destination's clocks and
 * filter ranges. Marks of modules that are not booted are skipped. */
QUILOAPP_API int32_t Quilo16CopyDSPParameters(int16_t BitMask, int16_t SourceModule, int16_t SourceChannel,
                                              const int16_t* DestinationMask);

/* Loads the parameter file FileName into every booted module (record k into module k). A missing,
 * short, corrupted or foreign file, or one without a record for a booted module, is refused and
 * nothing changes. */
QUILOAPP_API int32_t Quilo16LoadDSPParametersFromFile(const char* FileName);

/* Saves the parameter area of every module of the system (booted ones; others as zero records)
 * to FileName, atomically (the old file stays whole until the new one is complete). */
QUILOAPP_API int32_t Quilo16SaveDSPParametersToFile(const char* FileName);

/* Measures the decay time of each channel of module ModNum: fills Tau[0..15] in microseconds,
 * -1 for a channel where none was found. Does not change TAU. */
QUILOAPP_API int32_t Quilo16TauFinder(int16_t ModNum, double* Tau);

/* Sets the offset DAC of every channel of module ModNum so that its baseline lies at
 * BASELINE_PERCENT of the ADC range; the channel parameters must be read again. */
QUILOAPP_API int32_t Quilo16AdjustOffsets(int16_t ModNum);

/* ============================================================================================ */
/* Runs                                                                                          */
/* ============================================================================================ */

/* Starts an MCA run in modules 0..NumModules-1; mode QUILO16_RUN_NEW (1) or QUILO16_RUN_RESUME (0).
 * The run's preset time is module 0's HOST_RT_PRESET in every module (0 = no preset); every
 * module must be booted and not offline, and no run may be active. */
QUILOAPP_API int32_t Quilo16StartHistogramRun(int16_t NumModules, int16_t mode);

/* Starts a list-mode run of RunType (0x100) in modules 0..NumModules-1; mode, preset time and
 * conditions as above. */
QUILOAPP_API int32_t Quilo16StartListModeRun(int16_t NumModules, int16_t RunType, int16_t mode);

/* 0 when no run is active in the module, 1 while a run is active, negative on failure. After
 * Quilo16EndRun a module may report 1 for two more polls while it finishes. */
QUILOAPP_API int32_t Quilo16CheckRunStatus(int16_t ModNum);

/* Ends the run in modules 0..NumModules-1. */
QUILOAPP_API int32_t Quilo16EndRun(int16_t NumModules);

/* Appends the module's external FIFO contents to list-mode file FileName and stores the number
 * of 32-bit words written in *nFIFOWords. EndOfRunRead: 0 during the run, 1 when ending it. */
QUILOAPP_API int32_t Quilo16SaveExternalFIFODataToFile(const char* FileName, uint32_t* nFIFOWords, int16_t ModNum,
                                                       int16_t EndOfRunRead);

/* Writes the 16 histograms of module ModNum to histogram file FileName (.mca), atomically. */
QUILOAPP_API int32_t Quilo16SaveHistogramToFile(const char* FileName, int16_t ModNum);

/* ============================================================================================ */
/* Statistics (Statistics points to QUILO16_STATISTICS_WORDS words: the module's result area)     */
/* ============================================================================================ */

QUILOAPP_API int32_t Quilo16ReadStatisticsFromModule(uint32_t* Statistics, int16_t ModNum);
/* Events processed by the module in the run. */
QUILOAPP_API double Quilo16ComputeProcessedEvents(const uint32_t* Statistics, int16_t ModNum);
/* Real time of the run in seconds. */
QUILOAPP_API double Quilo16ComputeRealTime(const uint32_t* Statistics, int16_t ModNum);
/* Live time of channel ChanNum in seconds. */
QUILOAPP_API double Quilo16ComputeLiveTime(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum);
/* Input count rate of channel ChanNum in counts per second. */
QUILOAPP_API double Quilo16ComputeInputCountRate(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum);
/* Output count rate of channel ChanNum in counts per second. */
QUILOAPP_API double Quilo16ComputeOutputCountRate(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum);

/* ============================================================================================ */
/* Traces                                                                                        */
/* ============================================================================================ */

/* The module captures a new untriggered ADC trace of each channel. */
QUILOAPP_API int32_t Quilo16AcquireADCTrace(int16_t ModNum);

/* Fills Trace_Buffer[0..Trace_Length-1] (16-bit samples, unsigned values) with the channel's last
 * captured trace; Trace_Length 1..8192. */
QUILOAPP_API int32_t Quilo16ReadSglChanADCTrace(uint16_t* Trace_Buffer, uint32_t Trace_Length, int16_t ModNum,
                                                int16_t ChanNum);

/* The module takes a new set of baselines of all channels. */
QUILOAPP_API int32_t Quilo16AcquireBaselines(int16_t ModNum);

/* Fills Baselines[0..NumBases-1] and TimeStamps[0..NumBases-1] (milliseconds from the start of
 * the acquisition, strictly increasing) with the channel's
 * baselines (ADC units) and their time stamps; NumBases 1..3640. */
QUILOAPP_API int32_t Quilo16ReadSglChanBaselines(double* Baselines, double* TimeStamps, uint32_t NumBases,
                                                 int16_t ModNum, int16_t ChanNum);

/* Replaces length complex points (2 x length doubles, real and imaginary interleaved) by their
 * unnormalised discrete Fourier transform. */
QUILOAPP_API int32_t Quilo16complexFFT(double* data, uint32_t length);

/* ============================================================================================ */
/* Results                                                                                       */
/* ============================================================================================ */

/* Fills Histogram[0..NumWords-1] with the channel's energy histogram from the module
 * (NumWords 1..32768). */
QUILOAPP_API int32_t Quilo16ReadHistogramFromModule(uint32_t* Histogram, uint32_t NumWords, int16_t ModNum,
                                                    int16_t ChanNum);

/* The same from histogram file FileName (.mca) written by Quilo16SaveHistogramToFile. */
QUILOAPP_API int32_t Quilo16ReadHistogramFromFile(const char* FileName, uint32_t* Histogram, uint32_t NumWords,
                                                  int16_t ModNum, int16_t ChanNum);

/* Fills ModuleEvents[0..23] with the number of events of each module in list-mode file FileName. */
QUILOAPP_API int32_t Quilo16GetModuleEvents(const char* FileName, uint32_t* ModuleEvents);

/* Fills QUILO16_EVENT_INFO_WORDS words per event of module ModuleNumber in list-mode file
 * FileName. EventInformation must hold 68 x (the module's count from Quilo16GetModuleEvents)
 * words; the library writes no more than that. Fails when Quilo16GetModuleEvents has not
 * reported counts for this file before. */
QUILOAPP_API int32_t Quilo16GetEventsInfo(const char* FileName, uint32_t* EventInformation, int16_t ModuleNumber);

/* Fills Trace_Data[0..NumWords-1] with the trace samples of the event found at FileLocation in
 * list-mode file FileName; NumWords >= 1. FileLocation is the event's location, word 11 of its
 * record from Quilo16GetEventsInfo: the event's number in the file, counted from 0 over all
 * modules (so files beyond 16 GiB stay addressable). */
QUILOAPP_API int32_t Quilo16ReadListModeTrace(const char* FileName, uint16_t* Trace_Data, int16_t NumWords,
                                              uint32_t FileLocation);

/* Fills RcdTrace (the recorded trace), fastfilter and cfd (RcdTraceLength elements each) with the
 * trigger-filter and CFD responses of the event at FileLocation, computed with the parameters of
 * module ModuleNumber, channel ChannelNumber. */
QUILOAPP_API int32_t Quilo16ComputeFastFiltersOffline(const char* FileName, int16_t ModuleNumber, int16_t ChannelNumber,
                                                      uint32_t FileLocation, int16_t RcdTraceLength, uint16_t* RcdTrace,
                                                      double* fastfilter, double* cfd);

/* The same for the energy filter response (slowfilter). */
QUILOAPP_API int32_t Quilo16ComputeSlowFiltersOffline(const char* FileName, int16_t ModuleNumber, int16_t ChannelNumber,
                                                      uint32_t FileLocation, int16_t RcdTraceLength, uint16_t* RcdTrace,
                                                      double* slowfilter);

/* ============================================================================================ */
/* DSP memory                                                                                    */
/* ============================================================================================ */

/* Transfers NumWords 32-bit words between Buffer and the module's DSP data memory from word
 * address Address: Direction 1 reads into Buffer, 0 writes from Buffer. The whole range
 * Address .. Address + NumWords - 1 must lie within 0x40000 .. 0x5FFFF; NumWords >= 1. The module
 * must be booted, or be an offline module. Words written take effect in the signal processing
 * after control task 5 (filters) or 0 (offset DACs). */
QUILOAPP_API int32_t Quilo16IMbufferIO(uint32_t* Buffer, uint32_t NumWords, uint32_t Address, int16_t Direction,
                                       int16_t ModNum);

/* Runs control task ControlTask of the module, polling at most Max_Poll times (>= 1) for its
 * end: task 0 applies the offset DACs from the DSP words, task 5 re-derives and programs the
 * filter state from the DSP words (every parameter word limited to what the module can hold).
 * Any other task fails. */
QUILOAPP_API int32_t Quilo16ControlTaskRun(int16_t ModNum, uint32_t ControlTask, uint32_t Max_Poll);

/* ============================================================================================ */
/* Values (no status)                                                                            */
/* ============================================================================================ */

/* Value with bit bit (0..31) set; a bit number outside 0..31 returns Value unchanged. */
QUILOAPP_API uint32_t APP32_SetBit(uint16_t bit, uint32_t Value);
/* Value with bit bit (0..31) cleared; a bit number outside 0..31 returns Value unchanged. */
QUILOAPP_API uint32_t APP32_ClrBit(uint16_t bit, uint32_t Value);
/* 1 when bit bit (0..31) of Value is set, else 0 (also for a bit number outside 0..31). */
QUILOAPP_API uint16_t APP32_TstBit(uint16_t bit, uint32_t Value);
/* The IEEE-754 single-precision bit pattern of DecimalNumber (rounded to nearest). */
QUILOAPP_API uint32_t Decimal2IEEEFloating(double DecimalNumber);
/* The value of the IEEE-754 single-precision bit pattern IEEEFloatingNumber. */
QUILOAPP_API double IEEEFloating2Decimal(uint32_t IEEEFloatingNumber);

/* Copies the message log into ReturnMsgStr: at most 65534 characters (the newest entries when
 * the log is longer) followed by a NUL, so the buffer must hold QUILO16_MSG_BUFFER_CHARS bytes.
 * Returns the number of characters written, or a negative status for a NULL buffer. */
QUILOAPP_API int32_t Quilo16ReadMSGFile(char* ReturnMsgStr);

#ifdef __cplusplus
}
#endif

#endif /* QUILOAPPDLL_H */
