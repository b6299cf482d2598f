// The names of the program's forms, each written once: a form's objectName and its name among the
// loaded forms (qc::Forms), for the form itself, its launcher and every view that asks after it.
// The splash is a window of its own, never among the loaded forms.
#pragma once

namespace formnames {

inline constexpr char Quilo16MDIForm[] = "Quilo16MDIForm";
inline constexpr char frmSplash[] = "frmSplash";
inline constexpr char StatusPics[] = "StatusPics";
inline constexpr char frmAbout[] = "frmAbout";
inline constexpr char Quilo16MsgLogFile[] = "Quilo16MsgLogFile";
inline constexpr char SaveSettingsForm[] = "SaveSettingsForm";
inline constexpr char dlgConfigFilesDataPaths[] = "dlgConfigFilesDataPaths";
inline constexpr char dlgFPGAFirmwareFiles[] = "dlgFPGAFirmwareFiles";
inline constexpr char dlgDSPCodeFiles[] = "dlgDSPCodeFiles";

inline constexpr char DAQParametersSetup[] = "DAQParametersSetup";
inline constexpr char AdvancedModCSRBBitsForm[] = "AdvancedModCSRBBitsForm";
inline constexpr char AdvancedChanCSRABitsForm[] = "AdvancedChanCSRABitsForm";
inline constexpr char CopySettings[] = "CopySettings";

inline constexpr char AcquireADCTracesForm[] = "AcquireADCTracesForm";
inline constexpr char AcquireBaselinesForm[] = "AcquireBaselinesForm";
inline constexpr char HistogramBaselines[] = "HistogramBaselines";

inline constexpr char ReadMCAHistogramsForm[] = "ReadMCAHistogramsForm";
inline constexpr char ReadListModeTracesForm[] = "ReadListModeTracesForm";

inline constexpr char showDSPval[] = "showDSPval";
// The DSP memory views of blocks 0 and 1.
inline constexpr const char* showDSPMemBlock[2] = {"showDSPMemBlock0", "showDSPMemBlock1"};

} // namespace formnames
