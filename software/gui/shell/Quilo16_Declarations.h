// The program's binding of the instrument library libQuiloAppDLL.so.
//
// The program never links the library: it calls the functions of namespace `qd`, one for every
// function of the call contract QuiloAppDLL.h, with the same name and the same signature (the
// declarations below take their types from the contract, so they cannot drift from it; the
// argument lists and their meaning are documented in QuiloAppDLL.h). Always call them qualified,
// `qd::Quilo16BootModule(...)`: an unqualified call names the library's own symbol, which the
// program does not link.
//
// Loading and binding:
//   - the library is loaded on the first call that needs it, from the absolute path
//     <folder of the executable>/libQuiloAppDLL.so (never through the current folder or a search
//     path), with every symbol resolved at once and kept local to the library;
//   - each function is looked up by name at its first call and the pointer is kept.
// Failures:
//   - a library that cannot be loaded is reported once in an "Error" box naming the file and the
//     loader's reason; a function the library does not export is reported once per function, in
//     the same way. Nothing is retried afterwards.
//   - such a call counts as failed: a status function returns QUILO16_E_UNAVAILABLE (negative), a
//     statistics function returning a Double returns 0, Quilo16complexFFT fails and leaves the
//     data, Quilo16ReadMSGFile writes an empty string. The value functions (APP32_SetBit,
//     APP32_ClrBit, APP32_TstBit, Decimal2IEEEFloating, IEEEFloating2Decimal) compute their result
//     themselves, with the same results as the library.
// All calls are made from the user-interface thread. A call made while a failure box is open (a
// timer tick, say) fails quietly without a second box.
#pragma once

#include <QuiloAppDLL.h>

#include <QString>

#include <string>

namespace qd {

// ---- System
decltype(::Quilo16InitSystem) Quilo16InitSystem;
decltype(::Quilo16ExitSystem) Quilo16ExitSystem;
decltype(::Quilo16BootModule) Quilo16BootModule;
decltype(::Quilo16ReadModuleInfo) Quilo16ReadModuleInfo;
decltype(::Quilo16SetOfflineVariant) Quilo16SetOfflineVariant;

// ---- Parameters
decltype(::Quilo16ReadSglChanPar) Quilo16ReadSglChanPar;
decltype(::Quilo16WriteSglChanPar) Quilo16WriteSglChanPar;
decltype(::Quilo16ReadSglModPar) Quilo16ReadSglModPar;
decltype(::Quilo16WriteSglModPar) Quilo16WriteSglModPar;
decltype(::Quilo16CopyDSPParameters) Quilo16CopyDSPParameters;
decltype(::Quilo16LoadDSPParametersFromFile) Quilo16LoadDSPParametersFromFile;
decltype(::Quilo16SaveDSPParametersToFile) Quilo16SaveDSPParametersToFile;
decltype(::Quilo16TauFinder) Quilo16TauFinder;
decltype(::Quilo16AdjustOffsets) Quilo16AdjustOffsets;

// ---- Runs
decltype(::Quilo16StartHistogramRun) Quilo16StartHistogramRun;
decltype(::Quilo16StartListModeRun) Quilo16StartListModeRun;
decltype(::Quilo16CheckRunStatus) Quilo16CheckRunStatus;
decltype(::Quilo16EndRun) Quilo16EndRun;
decltype(::Quilo16SaveExternalFIFODataToFile) Quilo16SaveExternalFIFODataToFile;
decltype(::Quilo16SaveHistogramToFile) Quilo16SaveHistogramToFile;

// ---- Statistics
decltype(::Quilo16ReadStatisticsFromModule) Quilo16ReadStatisticsFromModule;
decltype(::Quilo16ComputeProcessedEvents) Quilo16ComputeProcessedEvents;
decltype(::Quilo16ComputeRealTime) Quilo16ComputeRealTime;
decltype(::Quilo16ComputeLiveTime) Quilo16ComputeLiveTime;
decltype(::Quilo16ComputeInputCountRate) Quilo16ComputeInputCountRate;
decltype(::Quilo16ComputeOutputCountRate) Quilo16ComputeOutputCountRate;

// ---- Traces
decltype(::Quilo16AcquireADCTrace) Quilo16AcquireADCTrace;
decltype(::Quilo16ReadSglChanADCTrace) Quilo16ReadSglChanADCTrace;
decltype(::Quilo16AcquireBaselines) Quilo16AcquireBaselines;
decltype(::Quilo16ReadSglChanBaselines) Quilo16ReadSglChanBaselines;
decltype(::Quilo16complexFFT) Quilo16complexFFT;

// ---- Results
decltype(::Quilo16ReadHistogramFromModule) Quilo16ReadHistogramFromModule;
decltype(::Quilo16ReadHistogramFromFile) Quilo16ReadHistogramFromFile;
decltype(::Quilo16GetModuleEvents) Quilo16GetModuleEvents;
decltype(::Quilo16GetEventsInfo) Quilo16GetEventsInfo;
decltype(::Quilo16ReadListModeTrace) Quilo16ReadListModeTrace;
decltype(::Quilo16ComputeFastFiltersOffline) Quilo16ComputeFastFiltersOffline;
decltype(::Quilo16ComputeSlowFiltersOffline) Quilo16ComputeSlowFiltersOffline;

// ---- DSP memory
decltype(::Quilo16IMbufferIO) Quilo16IMbufferIO;
decltype(::Quilo16ControlTaskRun) Quilo16ControlTaskRun;

// ---- Values
decltype(::APP32_SetBit) APP32_SetBit;
decltype(::APP32_ClrBit) APP32_ClrBit;
decltype(::APP32_TstBit) APP32_TstBit;
decltype(::Decimal2IEEEFloating) Decimal2IEEEFloating;
decltype(::IEEEFloating2Decimal) IEEEFloating2Decimal;
decltype(::Quilo16ReadMSGFile) Quilo16ReadMSGFile;

// The whole message log as text (empty when the call fails). Supplies the 65535-byte buffer the
// plain form needs and never reads past it.
std::string Quilo16ReadMSGFile();

// The absolute path of the library the binding loads (or would load).
std::string LibraryPath();

// ---- Test seam (tests only; the program never calls these)
// Points the binding at another library file (an empty path restores the default) and resets it.
void SetLibraryPathForTesting(const std::string& path);
// Forgets the loaded library, every bound function and every failure already reported, so the
// next call loads and binds again (and reports again). A library once loaded stays in memory.
void ResetBinding();

} // namespace qd

// The endings of a failed call's "Error" box, both sending the operator to the library's message log:
// after the name of the call (and its module), and after a sentence that already says what failed.
inline const QString ReturnedUnsuccessfullyCheckLog =
    QStringLiteral(" returned unsuccessfully. Please check the log file");
inline const QString PleaseCheckLog = QStringLiteral(" Please check the log file");
