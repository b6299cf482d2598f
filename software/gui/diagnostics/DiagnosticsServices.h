// What the diagnostic acquisition views offer the rest of the program.
//
//  - The views' registration under their names. It installs their view services
//    (shell/ViewServices.h), through which the shell and the other views reach the ADC trace view's
//    sample-interval lists and the views' module selectors.
//  - The ADC trace view's sample-interval operations (nothing while the view is closed).
// The graph tools they share with the run results views are in graphs/GraphTools.h.
#pragma once
#include <cstdint>

void RegisterAcquireADCTracesForm();
void RegisterAcquireBaselinesForm();

// Fills the four sample-interval lists of the ADC-trace view with the nine intervals of the module's
// series (80 ns steps for a revision-F module at 250 MSPS, else 60 ns), leaving them unselected.
void FillSampleIntervalCombos(int16_t module);

// Selects in each list the entry nearest to XDTValues(group) on the doubling scale of
// ModMinXDT(module); each selection writes its interval to the four channels of its group of the
// module the view shows and reads it back into XDTValues.
void SelectSampleIntervalCombos(int16_t module);
