// Diagnostics family (ADC traces, baselines, offset adjustment, decay-time finder, FFT).
// Not available in this library build yet: each entry point logs that and fails.
#include "Crate.h"

namespace {
constexpr const char* kUnavailable = "not available in this library build";
}

extern "C" {

QUILOAPP_API int32_t Quilo16AcquireADCTrace(int16_t ModNum) {
  quilo::Guard g("Quilo16AcquireADCTrace", quilo::Key{ModNum}, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16ReadSglChanADCTrace(uint16_t* Trace_Buffer, uint32_t Trace_Length, int16_t ModNum,
                                                int16_t ChanNum) {
  quilo::Guard g("Quilo16ReadSglChanADCTrace", quilo::Key{ModNum, ChanNum}, Trace_Buffer, Trace_Length, ModNum,
                 ChanNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16AcquireBaselines(int16_t ModNum) {
  quilo::Guard g("Quilo16AcquireBaselines", quilo::Key{ModNum}, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16ReadSglChanBaselines(double* Baselines, double* TimeStamps, uint32_t NumBases,
                                                 int16_t ModNum, int16_t ChanNum) {
  quilo::Guard g("Quilo16ReadSglChanBaselines", quilo::Key{ModNum, ChanNum}, Baselines, TimeStamps, NumBases,
                 ModNum, ChanNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16AdjustOffsets(int16_t ModNum) {
  quilo::Guard g("Quilo16AdjustOffsets", quilo::Key{ModNum}, ModNum);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16TauFinder(int16_t ModNum, double* Tau) {
  quilo::Guard g("Quilo16TauFinder", quilo::Key{ModNum}, ModNum, Tau);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);
}

QUILOAPP_API int32_t Quilo16complexFFT(double* data, uint32_t length) {
  quilo::Guard g("Quilo16complexFFT", quilo::Key{}, data, length);
  return g.Fail(QUILO16_E_UNAVAILABLE, kUnavailable);  // the data are left as they are
}

}  // extern "C"
