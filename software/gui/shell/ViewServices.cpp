// Do-nothing defaults of the refresh operations that other subsystems provide (ViewServices.h).
// Each default goes when its subsystem defines the operation.
#include "ViewServices.h"

__attribute__((weak)) void FillSampleIntervalCombos(int16_t) {}

__attribute__((weak)) void SelectSampleIntervalCombos(int16_t) {}
