// The operations that the run results views offer to the shell. The shell calls them only after
// IsFormLoaded has found the view open; they do not test it themselves.
//
// The shell also reaches, behind IsFormLoaded, the views' file boxes HistogramDataFile (of
// ReadMCAHistogramsForm) and ListModeDataFile (of ReadListModeTracesForm), and the program-wide
// ModuleEventCounts (Quilo16_Globals), which the end of a list-mode run clears.
#pragma once

// The views' registration under their names (the main window calls it once it is built).
void RegisterReadMCAHistogramsForm();
void RegisterReadListModeTracesForm();

// ---- MCA histograms (ReadMCAHistogramsForm)

// Refreshes the view during an MCA run: reads the histogram of the view's single channel from the
// view's module and plots it, then each channel ticked on the group graphs. The first failed read
// shows its "Error" box and ends the refresh; the run goes on.
void UpdateMCAHistogramsDuringRun();
