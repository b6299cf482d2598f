// The list-mode view ReadListModeTracesForm "Read List Mode Traces": loads the event table of
// module 0 of a list-mode data file and shows one event at a time, its trace on the single-channel
// graph and on its channel's four-channel graph, its energy and time stamp in the energies grid
// and, while "Compute Filter Responses" is ticked, the offline fast, CFD and slow filter responses
// of its trace.
//
// The file is reached only through the library: a load asks for the event counts of the file's
// modules and the 68-word records of module 0's events (the event table, LM()); each event shown
// reads its trace (and its filter responses) from the file named in ListModeDataFile at that
// moment. Loading never shows an event: only the operator's change of the event number does.
//
// Loads: Enter in the file box, the box losing the focus, "Read from file", and a path chosen with
// the browse image. The view remembers the file its table came from (path, size and modification
// time): a trigger for that file unchanged reads nothing again, every trace and filter response
// is read from it whatever the box names now (the status line says so when the box names another
// file), and an event of a file changed since is not shown. The count, the total, the selector's
// limit and the table change together, on a load that read both: a failed or refused count keeps
// the earlier file's, a failed table leaves nothing loaded. The box losing the focus does not load
// a file whose load has just failed unchanged, nor when the focus goes to "Read from file", whose
// Click loads. A record with a channel outside 0..15 or a negative trace length is not drawn; the
// status line names it. A trace longer than the library's 32767 samples is drawn up to there.
//
// The X step of the traces is module 0's FastFilterTimeUnit; before module 0's parameters were
// read, the interval the record names, else the sample number. Every graph's Y axis fits the data
// of each event drawn, unless the operator has zoomed or panned it (until its Autoscale).
#pragma once
#include <QString>
#include <QWidget>

#include "ListModeState.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class SingleGraphTools;
class ChannelGraphs;

namespace qc {
class CheckBox;
class FlexGrid;
class Graph;
class ImageButton;
class NumEdit;
class TabControl;
class TextBox;
} // namespace qc

class ReadListModeTracesForm : public QWidget
{
    Q_OBJECT
public:
    ReadListModeTracesForm();
    ~ReadListModeTracesForm() override;

    // The form's Load: graph tools, energies grid, the file box from ListModeDataFiles(0).
    void Form_Load();

    // Registers the form under its name "ReadListModeTracesForm".
    static void Register();

    // Loads the event table of module 0 of the file.
    void LoadListModeFile(const QString& fileName);
    // Shows event n of the loaded table (nothing when n is not below module 0's count). Without the
    // memory for its traces: "Not enough memory to show the traces of event <n> (<m> MB).", the
    // traces and energies emptied.
    void ShowListModeEvent(int32_t eventNumber);

    // ---- Handlers (public for tests)
    void OpenListModeFile_Click();
    void ListModeDataFile_KeyPress(int& keyAscii);
    void ListModeDataFile_LostFocus();
    void ReadListModeDataFromFile_Click();
    void ListModeEventNumberEdit_ValueChanged(double value);
    void ComputeFilterResponsesCheckBox_Click();
    void LMTraceFastFilterAutoScale_Click();
    void LMTraceSlowFilterAutoScale_Click();
    void CloseListModeTracesForm_Click();

    // ---- Controls
    qc::TabControl* ListModeTabs = nullptr;
    qc::Graph* ListModeTracesGraph = nullptr;
    qc::NumEdit* SglChListModeTracesChanNumEdit = nullptr;
    std::unique_ptr<SingleGraphTools> singleTools;
    std::unique_ptr<ChannelGraphs> channelGraphs;
    qc::Graph* LMTraceFastFilterGraph = nullptr;
    qc::Graph* LMTraceSlowFilterGraph = nullptr;
    QPushButton* LMTraceFastFilterAutoScale = nullptr;
    QPushButton* LMTraceSlowFilterAutoScale = nullptr;
    qc::TextBox* EventChanNumberText = nullptr;
    std::array<qc::TextBox*, 3> fastLegends {}; // TextFFTrace, TextFFFilter, TextFFCFD
    std::array<qc::TextBox*, 2> slowLegends {}; // TextSFTrace, TextSFFilter

    qc::FlexGrid* ListModeEventsEnergyGrid = nullptr;
    qc::CheckBox* ComputeFilterResponsesCheckBox = nullptr;

    QLabel* ListModeFileLabel = nullptr;
    qc::TextBox* ListModeDataFile = nullptr;
    qc::ImageButton* OpenListModeFile = nullptr;
    QPushButton* ReadListModeDataFromFile = nullptr;
    QLabel* TotalListModeNumEventsLabel = nullptr;
    qc::TextBox* TotalNumEventsText = nullptr;
    QLabel* SelectEventNumLabel = nullptr;
    qc::NumEdit* ListModeEventNumberEdit = nullptr;
    QPushButton* CloseListModeTracesForm = nullptr;
    // The view's status line: what is being read, what is loaded, and notes on the event shown.
    QLabel* ListModeStatusText = nullptr;

    // The caption of the graphs' X axes while the traces are drawn in microseconds.
    static QString TimeAxisCaption();

private:
    void BuildControls();
    void BuildSingleChannelPage(QWidget* page);
    void BuildFilterPage(QWidget* page);
    void BuildSideAndFileControls();
    void ConnectHandlers();
    void LayOutEnergyGrid();

    void ShowListModeEventInMemory(int32_t eventNumber);
    // Steps of ShowListModeEvent; false after a failure's message.
    bool ReadTrace(const QString& fileName, int16_t length, uint32_t location, int channel);
    bool ShowFilterResponses(const QString& fileName, int channel, int16_t length, uint32_t location, double u);
    // The X step of the event's samples, and the X axis caption that goes with it.
    double SampleStep(const ListModeEvent& event, QString& xCaption) const;
    void SetTimeCaption(const QString& caption);
    // The seven graphs: single channel, fast and slow filter responses, the four groups.
    std::vector<qc::Graph*> AllGraphs() const;
    // Every trace plot emptied and the energies grid blank (a record that cannot be shown).
    void ClearEvent();

    void LoadFailed(const ListModeFileStamp& stamp, const QString& message);
    void ShowNothingLoaded();
    void ShowStatus(const QString& text);
    // "<N> events of module 0 read from <file>", or nothing while no table is held.
    void ShowLoadedStatus();

    // The file of the last load that failed, as it was then.
    std::optional<ListModeFileStamp> lastFailure_;
};
