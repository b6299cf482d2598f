// What the DSP inspection views offer the rest of the program: their registration under their
// names showDSPval, showDSPMemBlock0 and showDSPMemBlock1.
#pragma once

void RegisterDspViews();
