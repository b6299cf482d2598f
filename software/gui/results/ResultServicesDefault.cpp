// Do-nothing defaults of the operations that the run results views provide (ResultServices.h).
// Each default goes when its view defines the operation.
#include "ResultServices.h"

__attribute__((weak)) void UpdateMCAHistogramsDuringRun() {}
