// What the DSP inspection views offer the rest of the program: their registration under their
// names showDSPval, showDSPMemBlock0 and showDSPMemBlock1 (the main window calls it once it is
// built).
#pragma once

void RegisterDspViews();
