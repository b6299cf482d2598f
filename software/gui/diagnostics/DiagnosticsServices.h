// What the diagnostic acquisition views offer the rest of the program.
//
//  - The ADC trace view's sample-interval operations FillSampleIntervalCombos and
//    SelectSampleIntervalCombos, declared with the shell's view services (shell/ViewServices.h).
//  - The views' registration under their names (the main window calls it once it is built).
// The graph tools they share with the run results views are in graphs/GraphTools.h.
#pragma once
#include "shell/ViewServices.h"

void RegisterAcquireADCTracesForm();
void RegisterAcquireBaselinesForm();
