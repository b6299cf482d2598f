// What the DSP inspection views offer the rest of the program: their registration under their
// names showDSPval, showDSPMemBlock0 and showDSPMemBlock1 (the main window calls it once it is
// built; the stand-ins registered earlier under the same names are replaced).
#pragma once

void RegisterDspViews();
