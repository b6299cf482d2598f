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
// the browse image. A load that got a count but no table the view can hold (a count beyond what
// the table can index, or no memory for it) leaves an empty table; an event number is shown only
// when the table holds its record, so the count and the table never disagree on what is shown.
#pragma once
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>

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
    // Shows event n of the loaded table (nothing when n is not below module 0's count).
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
    std::array<qc::TextBox*, 3> fastLegends{}; // TextFFTrace, TextFFFilter, TextFFCFD
    std::array<qc::TextBox*, 2> slowLegends{}; // TextSFTrace, TextSFFilter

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

private:
    void BuildControls();
    void BuildSingleChannelPage(QWidget* page);
    void BuildFilterPage(QWidget* page);
    void BuildSideAndFileControls();
    void ConnectHandlers();
    void LayOutEnergyGrid();

    // Steps of ShowListModeEvent; false after a failure's message.
    bool ReadTrace(const QString& fileName, int16_t length, uint32_t location, int channel);
    bool ShowFilterResponses(const QString& fileName, int channel, int16_t length, uint32_t location);
};
