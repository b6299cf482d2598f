// Run control, run timer and statistics.
//
// A run is in progress from a successful Start until the tick or Stop that ends it. Meanwhile the
// run timer is enabled with the run type's polling interval (at least 1 ms), Start, Boot and the
// run type list are disabled, and the run type taken at Start stays the run's type. Before the
// first run the timer is enabled with the interval 0: it never fires, and no run is in progress.
// The preset-time and FIFO-fill edits ignore their changes only while a run is in progress (they
// show its countdowns); before the first run they set their variables as after a run.
//
// Every ending of a run, successful or failed, disables the timer and resets the run controls;
// only a successful one saves the run's histogram and parameter files and opens the result view
// of its run type.
#include "Quilo16MDIForm.h"

#include "FileNames.h"
#include "ListModePoll.h"
#include "PerformanceCounter.h"
#include "Quilo16_Declarations.h"
#include "Quilo16_Globals.h"
#include "Quilo16_Utilities.h"
#include "RunFileNames.h"
#include "RunTimer.h"
#include "StatusPics.h"
#include "ViewServices.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <FlexGrid.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TextBox.h>
#include <VbText.h>

#include <QPushButton>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

// A FIFO fill: the external FIFO's size in 32-bit words.
constexpr double FIFOFillWords = 131072;
// Rounds of the drain of each module's FIFO at the end of a list-mode run: by the timer, by Stop.
constexpr int TimerDrainRounds = 1000;
constexpr int StopDrainRounds = 10;
constexpr int32_t LongMax = std::numeric_limits<int32_t>::max();

bool IsMcaRun() { return G().RunType == McaRunType; }

int NumModulesInRange() { return std::clamp<int>(G().NumModules, 1, MaxModules); }

// A numeric edit's value as a module number; a value that is no 16-bit number gives 0.
int16_t ModuleOf(const qc::NumEdit* edit) { return edit ? qc::CInt(edit->Value()).value_or(0) : 0; }

// Writes one of module 0's run parameters; a failure is reported in its "Error" box.
bool WriteModule0(const char* name, int32_t value)
{
    if (qd::Quilo16WriteSglModPar(name, value, 0) >= 0)
        return true;
    qc::ErrorBox(QStringLiteral("(Quilo16WriteSglModPar) failed to write %1.").arg(QString::fromLatin1(name)) +
                 PleaseCheckLog);
    return false;
}

int32_t PresetBits(double seconds) { return static_cast<int32_t>(qd::Decimal2IEEEFloating(seconds)); }

// The run type and polling interval of the chosen item; nothing changes while none is chosen.
void TakeRunType(Quilo16MDIForm& w)
{
    Quilo16_Globals& g = G();
    switch (w.RunTypeCombo->ListIndex()) {
    case 0:
        g.RunType = McaRunType;
        g.RunPollingInterval = 1.0;
        break;
    case 1:
        g.RunType = 256;
        g.RunPollingInterval = 0.001;
        break;
    default:
        return;
    }
    w.PollingIntervalEdit->SetValue(g.RunPollingInterval);
}

// The timer's interval for the polling interval: whole milliseconds, never below 1 (an interval of
// 0 would never fire and the run would never end).
int TimerIntervalMs(double pollingIntervalSeconds)
{
    const double ms = pollingIntervalSeconds * 1000.0;
    if (!(ms >= 1.0))
        return 1;
    if (ms >= LongMax)
        return LongMax;
    return qc::CLng(ms).value_or(1);
}

void SetRunStatus(Quilo16MDIForm& w, bool running)
{
    StatusPics* pics = StatusPics::Get();
    qc::StatusPanel* panel = w.Quilo16RunStatusBar->Panel(1);
    panel->SetPicture(running ? pics->GreenSquare() : pics->RedSquare());
    panel->SetText(running ? QStringLiteral("Run in progress") : QStringLiteral("No run in progress"));
}

// The controls that must not change while a run is in progress.
void EnableIdleControls(Quilo16MDIForm& w, bool enabled)
{
    w.StartRun->setEnabled(enabled);
    w.RunTypeCombo->setEnabled(enabled);
    w.BootQuilo16Modules->setEnabled(enabled);
}

// Puts module 0's file of the run into the file box of the open result view of the run type (the
// services do nothing while their view is closed).
void ShowRunFileInResultView()
{
    const Quilo16_Globals& g = G();
    if (IsMcaRun())
        Views().setHistogramDataFile(FileNameText(g.HistogramDataFiles[0]));
    else
        Views().setListModeDataFile(FileNameText(g.ListModeDataFiles[0]));
}

// Appends module k's FIFO contents to its list-mode file and counts the words.
bool SaveFIFO(int16_t k, int16_t endOfRunRead)
{
    Quilo16_Globals& g = G();
    uint32_t words = 0;
    if (qd::Quilo16SaveExternalFIFODataToFile(g.ListModeDataFiles[k].c_str(), &words, k, endOfRunRead) < 0)
        return false;
    g.FIFOWordsSaved[k] += words;
    return true;
}

const QString SaveFIFOFailed = QStringLiteral("Quilo16SaveExternalFIFODataToFile failed.") + PleaseCheckLog;
const QString EndRunFailed = QStringLiteral("Quilo16EndRun failed.") + PleaseCheckLog;

// Saves the FIFOs of this tick's share of the list-mode pass (ListModePoll.h). A failed save ends
// the run with its box (the modules stop taking data before the controls go back to idle).
ListModePoller::Turn SaveListModeTurn(Quilo16MDIForm& w, int16_t modules)
{
    const ListModePoller::Turn turn = ProgramListModePoll().SaveTurn(modules, [](int16_t k) { return SaveFIFO(k, 0); });
    if (turn == ListModePoller::Turn::Failed) {
        w.DAQRunTimer->SetEnabled(false);
        qc::ErrorBox(SaveFIFOFailed);
        qd::Quilo16EndRun(modules);
        w.ResetRunCtrlsOnMainForm();
    }
    return turn;
}

} // namespace

// ---- State

bool Quilo16MDIForm::RunInProgress() const { return DAQRunTimer->Enabled() && DAQRunTimer->Interval() > 0; }

// ---- Run settings

void Quilo16MDIForm::RunTypeCombo_Click()
{
    // The run keeps the type it was started with.
    if (RunInProgress())
        return;
    TakeRunType(*this);
}

void Quilo16MDIForm::PresetRunTimeEdit_ValueChanged(double value)
{
    if (RunInProgress())
        return;
    Quilo16_Globals& g = G();
    g.PresetRunTime = value;
    if (!g.ModulesBooted)
        return;
    g.HostRTPresetValues[0] = PresetBits(value);
    WriteModule0("HOST_RT_PRESET", g.HostRTPresetValues[0]);
}

void Quilo16MDIForm::NumberOfFIFOFillsEdit_ValueChanged(double value)
{
    if (RunInProgress())
        return;
    Quilo16_Globals& g = G();
    g.NumFIFOFills = qc::CLng(value).value_or(g.NumFIFOFills);
}

void Quilo16MDIForm::SynchStartStopCheckBox_Click()
{
    Quilo16_Globals& g = G();
    g.SynchWaitValues[0] = SynchStartStopCheckBox->Value() ? 1 : 0;
    WriteModule0("SYNCH_WAIT", g.SynchWaitValues[0]);
}

void Quilo16MDIForm::SynchClocksCheckBox_Click()
{
    Quilo16_Globals& g = G();
    g.InSynchValues[0] = SynchClocksCheckBox->Value() ? 0 : 1;
    WriteModule0("IN_SYNCH", g.InSynchValues[0]);
}

void Quilo16MDIForm::ResumeRunCheck_Click() { G().ResumeRun = ResumeRunCheck->Value(); }

void Quilo16MDIForm::AutoIncRunNumberCheckBox_Click() { G().AutoIncRunNumber = AutoIncRunNumberCheckBox->Value(); }

void Quilo16MDIForm::RunNumEdit_ValueChanged(double value)
{
    Quilo16_Globals& g = G();
    g.RunNumber = qc::CLng(value).value_or(g.RunNumber);
}

void Quilo16MDIForm::OutFileBaseNameText_KeyPress(int& keyAscii)
{
    if (!BaseNameKeyPasses(keyAscii)) {
        keyAscii = 0;
        return;
    }
    if (keyAscii == 13)
        G().OutputFileBaseName = FileNameBytes(OutFileBaseNameText->Text());
}

void Quilo16MDIForm::OutFileBaseNameText_LostFocus()
{
    G().OutputFileBaseName = FileNameBytes(OutFileBaseNameText->Text());
}

// ---- Start

void Quilo16MDIForm::StartRun_Click()
{
    Quilo16_Globals& g = G();
    TakeRunType(*this);

    // The run's files: a folder that exists, a base name that stays inside it.
    const std::string& folder = RunOutputFolder(g, g.RunType);
    if (const std::optional<QString> problem = OutputFolderProblem(folder)) {
        qc::ErrorBox(*problem);
        return;
    }
    if (const std::optional<QString> problem = BaseNameProblem(g.OutputFileBaseName)) {
        qc::ErrorBox(*problem);
        return;
    }
    // A run number used before must not silently overwrite that run's data (a resumed run adds
    // to its files): "No" starts no run and changes nothing.
    const RunFiles files = RunFilesOf(g);
    if (!ResumeRunCheck->Value()) {
        if (const std::optional<std::string> existing = FirstExistingRunFile(files)) {
            const QString question = QStringLiteral("The file %1 of this run already exists. "
                                                    "Overwrite it and the run's other files?")
                                         .arg(FileNameText(*existing));
            if (!qc::MsgBoxYesNo(question, QStringLiteral("Quilo-16")))
                return;
        }
    }
    BuildRunFileNames(g);
    // A folder that takes no new file would lose the run's files at its end (or its list-mode data
    // at the first tick): nothing starts.
    if (const std::optional<QString> problem = RunFolderWriteProblem(files)) {
        qc::ErrorBox(*problem);
        return;
    }
    ShowRunFileInResultView();

    g.PresetRunTime = PresetRunTimeEdit->Value();
    g.NumFIFOFills = qc::CLng(NumberOfFIFOFillsEdit->Value()).value_or(g.NumFIFOFills);
    g.FIFOWordsSaved.fill(0.0);

    g.SynchWaitValues[0] = SynchStartStopCheckBox->Value() ? 1 : 0;
    if (!WriteModule0("SYNCH_WAIT", g.SynchWaitValues[0]))
        return;
    g.InSynchValues[0] = SynchClocksCheckBox->Value() ? 0 : 1;
    if (!WriteModule0("IN_SYNCH", g.InSynchValues[0]))
        return;
    g.HostRTPresetValues[0] = PresetBits(PresetRunTimeEdit->Value());
    if (!WriteModule0("HOST_RT_PRESET", g.HostRTPresetValues[0]))
        return;

    const bool resume = ResumeRunCheck->Value();
    const int16_t mode = resume ? QUILO16_RUN_RESUME : QUILO16_RUN_NEW;
    const int16_t modules = static_cast<int16_t>(NumModulesInRange());
    const bool mca = IsMcaRun();
    const int32_t status =
        mca ? qd::Quilo16StartHistogramRun(modules, mode) : qd::Quilo16StartListModeRun(modules, g.RunType, mode);
    if (status < 0) {
        qc::ErrorBox(
            QStringLiteral("%1 (%2) failed.")
                .arg(mca ? QStringLiteral("Quilo16StartHistogramRun") : QStringLiteral("Quilo16StartListModeRun"),
                     resume ? QStringLiteral("RESUME_RUN") : QStringLiteral("NEW_RUN")) +
            PleaseCheckLog);
        return;
    }

    SetRunStatus(*this, true);
    g.CounterFrequency = QueryPerformanceFrequency();
    g.RunStartCount = QueryPerformanceCounter();
    ProgramListModePoll().StartRun();
    DAQRunTimer->SetInterval(TimerIntervalMs(g.RunPollingInterval));
    DAQRunTimer->SetEnabled(true);
    EnableIdleControls(*this, false);
}

// ---- Run timer

namespace {

// Ends the run with a failure: the timer stops, the box tells why, the controls go back to idle.
void FailRun(Quilo16MDIForm& w, const QString& text)
{
    w.DAQRunTimer->SetEnabled(false);
    qc::ErrorBox(text);
    w.ResetRunCtrlsOnMainForm();
}

// The end of a list-mode run after Quilo16EndRun: each module's FIFO is saved until the module
// reports its run as ended (at most `rounds` saves), then once more. A failed save, or a module
// still running after its rounds, ends the run with its box; false then.
bool DrainListModeFIFOs(Quilo16MDIForm& w, int rounds)
{
    const int modules = NumModulesInRange();
    for (int16_t k = 0; k < modules; ++k) {
        bool ended = false;
        for (int round = 0; round < rounds && !ended; ++round) {
            if (qd::Quilo16CheckRunStatus(k) == 0)
                ended = true;
            else if (!SaveFIFO(k, 1)) {
                FailRun(w, SaveFIFOFailed);
                return false;
            }
        }
        if (!ended) {
            FailRun(w, EndRunFailed);
            return false;
        }
    }
    for (int16_t k = 0; k < modules; ++k) {
        if (!SaveFIFO(k, 1)) {
            FailRun(w, SaveFIFOFailed);
            return false;
        }
    }
    return true;
}

// The successful end of a run: the timer stops, the files are saved, the controls go back to idle.
void FinishRun(Quilo16MDIForm& w)
{
    w.DAQRunTimer->SetEnabled(false);
    w.SaveRunOutputFiles();
    w.ResetRunCtrlsOnMainForm();
}

void McaTick(Quilo16MDIForm& w)
{
    const Quilo16_Globals& g = G();
    const int32_t status = qd::Quilo16CheckRunStatus(0);
    if (status != 0 && g.RunElapsedTime < g.PresetRunTime) {
        w.UpdateRunStatisticsOnMainForm(ModuleOf(w.StatisticsModNumEdit));
        Views().UpdateMCAHistogramsDuringRun();
        return;
    }
    if (qd::Quilo16EndRun(static_cast<int16_t>(NumModulesInRange())) < 0) {
        FailRun(w, EndRunFailed);
        return;
    }
    FinishRun(w);
}

void ListModeTick(Quilo16MDIForm& w)
{
    const Quilo16_Globals& g = G();
    const int16_t modules = static_cast<int16_t>(NumModulesInRange());
    if (SaveListModeTurn(w, modules) != ListModePoller::Turn::PassComplete)
        return;
    const int64_t checksStart = QueryPerformanceCounter();
    const double countdown = g.NumFIFOFills - qc::RoundHalfEven(g.FIFOWordsSaved[0] / FIFOFillWords);
    w.NumberOfFIFOFillsEdit->SetValue(countdown);
    const int32_t status0 = qd::Quilo16CheckRunStatus(0);
    ProgramListModePoll().PassEndChecked(QueryPerformanceCounter() - checksStart);
    // The countdown may step over 0 (a save of more than one fill, or halves rounding to even).
    if (countdown > 0 && !(g.RunElapsedTime > g.PresetRunTime) && status0 != 0)
        return;

    qd::Quilo16EndRun(modules);
    if (DrainListModeFIFOs(w, TimerDrainRounds))
        FinishRun(w);
}

} // namespace

void Quilo16MDIForm::DAQRunTimer_Timer()
{
    if (!RunInProgress())
        return;
    Quilo16_Globals& g = G();
    g.RunNowCount = QueryPerformanceCounter();
    g.RunElapsedTime =
        g.CounterFrequency > 0 ? static_cast<double>(g.RunNowCount - g.RunStartCount) / g.CounterFrequency : 0.0;
    PresetRunTimeEdit->SetValue(g.PresetRunTime - g.RunElapsedTime);
    if (IsMcaRun())
        McaTick(*this);
    else
        ListModeTick(*this);
}

// ---- Stop

void Quilo16MDIForm::StopRun_Click()
{
    const bool running = RunInProgress();
    DAQRunTimer->SetEnabled(false);
    // Without a run there is nothing to end: the last run's files stay as they are.
    if (!running)
        return;
    if (qd::Quilo16EndRun(static_cast<int16_t>(NumModulesInRange())) < 0)
        qc::ErrorBox(EndRunFailed);
    if (!IsMcaRun() && !DrainListModeFIFOs(*this, StopDrainRounds))
        return;
    SaveRunOutputFiles();
    ResetRunCtrlsOnMainForm();
}

// ---- End of a run

void Quilo16MDIForm::SaveRunOutputFiles()
{
    Quilo16_Globals& g = G();
    const int modules = NumModulesInRange();
    for (int16_t k = 0; k < modules; ++k) {
        if (qd::Quilo16SaveHistogramToFile(g.HistogramDataFiles[k].c_str(), k) < 0) {
            qc::ErrorBox(QStringLiteral("Quilo16SaveHistogramToFile failed.") + PleaseCheckLog);
            return;
        }
    }
    if (qd::Quilo16SaveDSPParametersToFile(g.RunSettingsFileName.c_str()) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16SaveDSPParametersToFile failed.") + PleaseCheckLog);
        return;
    }
    UpdateRunStatisticsOnMainForm(ModuleOf(StatisticsModNumEdit));

    if (IsMcaRun()) {
        LaunchMcaView(false);
    } else {
        for (int k = 0; k < modules; ++k)
            g.ModuleEventCounts[k] = 0;
        LaunchListModeView();
    }
}

void Quilo16MDIForm::ResetRunCtrlsOnMainForm()
{
    Quilo16_Globals& g = G();
    EnableIdleControls(*this, true);
    PresetRunTimeEdit->SetValue(g.PresetRunTime);
    NumberOfFIFOFillsEdit->SetValue(g.NumFIFOFills);
    if (g.AutoIncRunNumber && g.RunNumber < LongMax) {
        g.RunNumber += 1;
        RunNumEdit->SetValue(g.RunNumber);
    }
    SetRunStatus(*this, false);
}

// ---- Statistics

void Quilo16MDIForm::UpdateRunStatisticsOnMainForm(int16_t m)
{
    Quilo16_Globals& g = G();
    // The library fills the block as unsigned words; the cache keeps the same bits as signed ones.
    auto* words = reinterpret_cast<uint32_t*>(g.ModStatistics.data());
    if (qd::Quilo16ReadStatisticsFromModule(words, m) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16ReadStatisticsFromModule failed.") + PleaseCheckLog);
        return;
    }
    ProcessedEventsTextBox->SetText(qc::StrNum(qd::Quilo16ComputeProcessedEvents(words, m)));
    RealTimeTextBox->SetText(qc::Format(qd::Quilo16ComputeRealTime(words, m), QStringLiteral("0.000")));
    const struct
    {
        qc::FlexGrid* grid;
        decltype(&qd::Quilo16ComputeLiveTime) compute;
    } columns[] = {{LiveTimeGrid, &qd::Quilo16ComputeLiveTime},
                   {ICRGrid, &qd::Quilo16ComputeInputCountRate},
                   {OCRGrid, &qd::Quilo16ComputeOutputCountRate}};
    for (const auto& column : columns)
        for (int16_t c = 0; c < ChannelsPerModule; ++c)
            column.grid->SetTextMatrix(c + 1, 1, qc::Format(column.compute(words, m, c), QStringLiteral("0.000")));
}

void Quilo16MDIForm::StatisticsModNumEdit_ValueChanged(double value)
{
    UpdateRunStatisticsOnMainForm(qc::CInt(value).value_or(0));
}
