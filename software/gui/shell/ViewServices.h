// The refresh operations that the parameter form and the ADC-trace view offer to the shell. The
// shell calls them only after IsFormLoaded has found the form open; they do not test it themselves.
#pragma once
#include <cstdint>

// ---- Parameter setup (DAQParametersSetup)

// Refills every grid and the channel control-register boxes of the parameter form (and of the
// advanced channel-register form when it is open) from the channel caches. Boxes whose value
// changes write CHANNEL_CSRA back to the module the form shows. 0, or -1 after its own message.
int16_t UpdateChanParCtrlsOnDAQForm();

// Shows the cached SLOW_FILTER_RANGE of the module and sets the module control-register boxes from
// the cached MODULE_CSRB of the module the form shows. Always 0.
int16_t UpdateModParCtrlsOnDAQForm(int16_t module);

// ---- Diagnostic acquisition views (AcquireADCTracesForm)

// Fills the four sample-interval lists of the ADC-trace view with the nine intervals of the module's
// series (80 ns steps for a revision-F module at 250 MSPS, else 60 ns), leaving them unselected.
void FillSampleIntervalCombos(int16_t module);

// Selects in each list the entry nearest to XDTValues(group) on the doubling scale of
// ModMinXDT(module); each selection writes its interval to the four channels of its group of the
// module the view shows and reads it back into XDTValues.
void SelectSampleIntervalCombos(int16_t module);
