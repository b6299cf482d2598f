// What the shell offers the views besides its dialogs and helpers: the main window's progress bar
// Quilo16ProgressBar and panel 1 of its operation status bar OperationModeStatusBar, while the main
// window is there (null otherwise).
#pragma once

namespace qc {
class ProgressBar;
class StatusPanel;
} // namespace qc

qc::ProgressBar* MainProgressBar();
qc::StatusPanel* OperationStatusPanel();
