// Runs, statistics and results families.
// Not available in this library build yet: each entry point logs that and fails.
#include "Crate.h"

namespace {
constexpr const char* kUnavailable = "not available in this library build";
}

extern "C" {

// ---- runs
QUILOAPP_API int32_t Quilo16StartHistogramRun(int16_t NumModules, int16_t mode) {
  quilo::Guard g("Quilo16StartHistogramRun", quilo::Key{}, NumModules, mode);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16StartListModeRun(int16_t NumModules, int16_t RunType, int16_t mode) {
  quilo::Guard g("Quilo16StartListModeRun", quilo::Key{}, NumModules, RunType, mode);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16CheckRunStatus(int16_t ModNum) {
  quilo::Guard g("Quilo16CheckRunStatus", quilo::Key{ModNum}, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16EndRun(int16_t NumModules) {
  quilo::Guard g("Quilo16EndRun", quilo::Key{}, NumModules);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16SaveExternalFIFODataToFile(const char* FileName, uint32_t* nFIFOWords, int16_t ModNum,
                                                       int16_t EndOfRunRead) {
  quilo::Guard g("Quilo16SaveExternalFIFODataToFile", quilo::Key{ModNum}, FileName, nFIFOWords, ModNum,
                 EndOfRunRead);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16SaveHistogramToFile(const char* FileName, int16_t ModNum) {
  quilo::Guard g("Quilo16SaveHistogramToFile", quilo::Key{ModNum}, FileName, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

// ---- statistics
QUILOAPP_API int32_t Quilo16ReadStatisticsFromModule(uint32_t* Statistics, int16_t ModNum) {
  quilo::Guard g("Quilo16ReadStatisticsFromModule", quilo::Key{ModNum}, Statistics, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API double Quilo16ComputeProcessedEvents(const uint32_t* Statistics, int16_t ModNum) {
  quilo::Guard g("Quilo16ComputeProcessedEvents", quilo::Key{ModNum}, Statistics, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API double Quilo16ComputeRealTime(const uint32_t* Statistics, int16_t ModNum) {
  quilo::Guard g("Quilo16ComputeRealTime", quilo::Key{ModNum}, Statistics, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API double Quilo16ComputeLiveTime(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum) {
  quilo::Guard g("Quilo16ComputeLiveTime", quilo::Key{ModNum, ChanNum}, Statistics, ModNum, ChanNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API double Quilo16ComputeInputCountRate(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum) {
  quilo::Guard g("Quilo16ComputeInputCountRate", quilo::Key{ModNum, ChanNum}, Statistics, ModNum, ChanNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API double Quilo16ComputeOutputCountRate(const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum) {
  quilo::Guard g("Quilo16ComputeOutputCountRate", quilo::Key{ModNum, ChanNum}, Statistics, ModNum, ChanNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

// ---- results
QUILOAPP_API int32_t Quilo16ReadHistogramFromModule(uint32_t* Histogram, uint32_t NumWords, int16_t ModNum,
                                                    int16_t ChanNum) {
  quilo::Guard g("Quilo16ReadHistogramFromModule", quilo::Key{ModNum, ChanNum}, Histogram, NumWords, ModNum,
                 ChanNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16ReadHistogramFromFile(const char* FileName, uint32_t* Histogram, uint32_t NumWords,
                                                  int16_t ModNum, int16_t ChanNum) {
  quilo::Guard g("Quilo16ReadHistogramFromFile", quilo::Key{ModNum, ChanNum}, FileName, Histogram, NumWords,
                 ModNum, ChanNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16GetModuleEvents(const char* FileName, uint32_t* ModuleEvents) {
  quilo::Guard g("Quilo16GetModuleEvents", quilo::Key{}, FileName, ModuleEvents);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16GetEventsInfo(const char* FileName, uint32_t* EventInformation, int16_t ModuleNumber) {
  quilo::Guard g("Quilo16GetEventsInfo", quilo::Key{ModuleNumber}, FileName, EventInformation, ModuleNumber);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16ReadListModeTrace(const char* FileName, uint16_t* Trace_Data, int16_t NumWords,
                                              uint32_t FileLocation) {
  quilo::Guard g("Quilo16ReadListModeTrace", quilo::Key{}, FileName, Trace_Data, NumWords, FileLocation);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16ComputeFastFiltersOffline(const char* FileName, int16_t ModuleNumber,
                                                      int16_t ChannelNumber, uint32_t FileLocation,
                                                      int16_t RcdTraceLength, uint16_t* RcdTrace,
                                                      double* fastfilter, double* cfd) {
  quilo::Guard g("Quilo16ComputeFastFiltersOffline", quilo::Key{ModuleNumber, ChannelNumber}, FileName,
                 ModuleNumber, ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, fastfilter, cfd);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16ComputeSlowFiltersOffline(const char* FileName, int16_t ModuleNumber,
                                                      int16_t ChannelNumber, uint32_t FileLocation,
                                                      int16_t RcdTraceLength, uint16_t* RcdTrace,
                                                      double* slowfilter) {
  quilo::Guard g("Quilo16ComputeSlowFiltersOffline", quilo::Key{ModuleNumber, ChannelNumber}, FileName,
                 ModuleNumber, ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, slowfilter);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

}  // extern "C"
