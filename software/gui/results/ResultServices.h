// What the run results views offer the rest of the program.
//
// Their registration installs their view services (see shell/ViewServices.h). The shell also clears
// the program-wide ModuleEventCounts (Quilo16_Globals) at the end of a list-mode run.
#pragma once

// The views' registration under their names.
void RegisterReadMCAHistogramsForm();
void RegisterReadListModeTracesForm();

// ---- MCA histograms (ReadMCAHistogramsForm)

// Refreshes the open view during an MCA run (nothing while it is closed): reads the histogram of
// the view's single channel from the view's module and plots it, then each channel ticked on the
// group graphs. The first failed read shows its "Error" box and ends the refresh; the run goes on.
void UpdateMCAHistogramsDuringRun();
