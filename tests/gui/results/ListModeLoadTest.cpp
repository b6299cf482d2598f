// Loading a list-mode file into the list-mode view: the four triggers and the one scan of an
// unchanged file, the total, the event selector's limit, the event table, and every failure with
// what it leaves.
#include "ListModeTestSupport.h"
#include "shell/FormNames.h"

#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <Dialogs.h>
#include <FlexGrid.h>
#include <ImageButton.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TextBox.h>
#include <VbText.h>

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

using qtest::Boxes;
using ListModeLoadTest = ListModeViewTest;

const QString ModuleEventsFailed = QStringLiteral("Quilo16GetModuleEvents failed. Please check the log file");
const QString EventsInfoFailed = QStringLiteral("Quilo16GetEventsInfo failed. Please check the log file");

TEST_F(ListModeLoadTest, LoadShowsTheTotalLimitsTheSelectorAndHoldsModule0sTable)
{
    Open();
    const int n = int(ref.counts[0]);
    Load(QString::fromStdString(file));
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();

    EXPECT_EQ(view->TotalNumEventsText->Text(), qc::StrNum(n));
    EXPECT_EQ(view->ListModeEventNumberEdit->Maximum(), n - 1);
    EXPECT_EQ(view->ListModeEventNumberEdit->Minimum(), 0);
    EXPECT_EQ(view->ListModeEventNumberEdit->Value(), 0) << "the value is not touched";
    EXPECT_EQ(G().ModuleEventCounts[0], n);
    ASSERT_EQ(LM().ListModeEventsInfo.size(), 68 * size_t(n) + 1);
    for (size_t w = 0; w < ref.table.size(); ++w)
        ASSERT_EQ(uint32_t(LM().ListModeEventsInfo[w]), ref.table[w]) << "word " << w;
    EXPECT_EQ(LM().ListModeEventsInfo.back(), 0) << "the spare word";

    const std::vector<psim::Call> calls = psim::Journal();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "Quilo16GetModuleEvents");
    EXPECT_EQ(calls[1].name, "Quilo16GetEventsInfo");
    EXPECT_NE(calls[1].args.find(file), std::string::npos) << calls[1].args;
    // No event is shown by a load.
    EXPECT_EQ(Calls("Quilo16ReadListModeTrace"), 0);
    EXPECT_EQ(view->ListModeEventsEnergyGrid->TextMatrix(1, 1), QString());
}

// Every trigger loads the box's file, and any number of triggers for the file as it is scans it
// once: the table already holds it.
TEST_F(ListModeLoadTest, EachTriggerLoadsAndTwoTriggersForTheUnchangedFileScanItOnce)
{
    Open();
    const QString name = QString::fromStdString(file);
    struct Case
    {
        const char* what;
        std::function<void()> act;
        int loads;
    };
    QString browseAnswer;
    QString browseInitial;
    qc::SetBrowsePresenter([&](const qc::BrowseRequest& r) {
        browseInitial = r.initialPath;
        EXPECT_EQ(r.prompt, QStringLiteral("Select the list mode data file"));
        EXPECT_FALSE(r.foldersOnly);
        EXPECT_EQ(r.owner, view);
        return browseAnswer;
    });
    const auto touch = [&] {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(f.fileTime(QFileDevice::FileModificationTime).addSecs(5), QFileDevice::FileModificationTime));
    };
    const Case cases[] = {
        {"Read from file", [&] { view->ReadListModeDataFromFile->click(); }, 1},
        {"Enter in the box", [&] { QTest::keyClick(view->ListModeDataFile, Qt::Key_Return); }, 1},
        {"the box losing the focus", [&] { view->ListModeEventNumberEdit->setFocus(); }, 1},
        {"Enter, then Tab",
         [&] {
             QTest::keyClick(view->ListModeDataFile, Qt::Key_Return);
             view->ListModeEventNumberEdit->setFocus();
         },
         1},
        {"Read from file while the box has the focus", [&] { qtest::Click(view->ReadListModeDataFromFile); }, 1},
        {"Read from file twice",
         [&] {
             view->ReadListModeDataFromFile->click();
             view->ReadListModeDataFromFile->click();
         },
         1},
        {"Read from file, the file written, Read from file",
         [&] {
             view->ReadListModeDataFromFile->click();
             touch();
             view->ReadListModeDataFromFile->click();
         },
         2},
        {"a file chosen by browsing",
         [&] {
             browseAnswer = name;
             view->OpenListModeFile->click();
         },
         1},
        {"browsing cancelled",
         [&] {
             browseAnswer.clear();
             view->OpenListModeFile->click();
         },
         0},
    };
    for (const Case& c : cases) {
        G().ModuleEventCounts[0] = 0; // as the end of a run leaves it: nothing to show
        view->ListModeDataFile->SetText(name);
        view->activateWindow();
        view->ListModeDataFile->setFocus();
        qtest::Pump();
        psim::ClearJournal();
        qtest::ClearBoxes();
        browseInitial = QStringLiteral("(not asked)");
        c.act();
        qtest::Pump();
        EXPECT_EQ(Calls("Quilo16GetModuleEvents"), c.loads) << c.what;
        EXPECT_EQ(Calls("Quilo16GetEventsInfo"), c.loads) << c.what;
        EXPECT_TRUE(Boxes().empty()) << c.what << ": " << qtest::BoxesText();
        EXPECT_EQ(view->ListModeDataFile->Text(), name) << c.what;
        if (c.loads > 0) {
            EXPECT_EQ(G().ModuleEventCounts[0], int32_t(ref.counts[0])) << c.what;
            EXPECT_EQ(view->ListModeStatusText->text(),
                      qc::Digits(int32_t(ref.counts[0])) + QStringLiteral(" events of module 0 read from ") + name)
                << c.what;
        }
    }
    // Browsing opens at the box's text and a chosen path replaces it.
    view->ListModeDataFile->SetText(QStringLiteral("/elsewhere/old.bin"));
    browseAnswer = name;
    view->OpenListModeFile_Click();
    EXPECT_EQ(browseInitial, QStringLiteral("/elsewhere/old.bin"));
    EXPECT_EQ(view->ListModeDataFile->Text(), name);
    EXPECT_EQ(view->TotalNumEventsText->Text(), qc::StrNum(ref.counts[0]));
}

TEST_F(ListModeLoadTest, CancelledBrowsingChangesNeitherTheBoxNorTheData)
{
    Open();
    Load(QString::fromStdString(file));
    const std::vector<int32_t> table = LM().ListModeEventsInfo;
    view->ListModeDataFile->SetText(QStringLiteral("typed.bin"));
    qc::SetBrowsePresenter([](const qc::BrowseRequest&) { return QString(); });
    psim::ClearJournal();
    view->OpenListModeFile_Click();
    EXPECT_EQ(view->ListModeDataFile->Text(), QStringLiteral("typed.bin"));
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_EQ(LM().ListModeEventsInfo, table);
}

TEST_F(ListModeLoadTest, AFileWithoutEventsOfModule0GivesAZeroTotalAndAOneWordTable)
{
    // Events of channel 5 only in module 1's file: module 0's run file holds none when all its
    // detectors are silent.
    for (int16_t ch = 0; ch < 16; ++ch)
        QLIB(QuiloSimSetDetector)(0, ch, "RATE", 0);
    const std::string empty = folder.filePath(QStringLiteral("quiet.bin")).toStdString();
    uint32_t words = 0;
    ASSERT_GE(qd::Quilo16StartListModeRun(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    QLIB(QuiloSimAdvanceClock)(0.05);
    qd::Quilo16EndRun(1);
    for (int round = 0; round < 100 && qd::Quilo16CheckRunStatus(0) != 0; ++round)
        qd::Quilo16SaveExternalFIFODataToFile(empty.c_str(), &words, 0, 1);
    ASSERT_GE(qd::Quilo16SaveExternalFIFODataToFile(empty.c_str(), &words, 0, 1), 0);

    Open();
    Load(QString::fromStdString(file));
    Load(QString::fromStdString(empty));
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(view->TotalNumEventsText->Text(), QStringLiteral(" 0"));
    EXPECT_EQ(view->ListModeEventNumberEdit->Maximum(), 0);
    EXPECT_EQ(LM().ListModeEventsInfo, std::vector<int32_t> {0});
    psim::ClearJournal();
    Show(0);
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_EQ(view->ListModeEventsEnergyGrid->TextMatrix(1, 1), QString());
}

// A load that gets no count changes nothing: the earlier file's count, total, limit and table stay
// together, and its events are still shown, from that file.
TEST_F(ListModeLoadTest, AFailedCountKeepsTheEarlierFilesCountTableAndLimitAndItsEventsShow)
{
    const std::string other = RecordRun("run0002_mod00.bin", 0.05);
    Open();
    Load(QString::fromStdString(file));
    G().NumModules = 2;
    G().ModuleEventCounts[1] = 77; // whatever the library left there
    const std::vector<int32_t> table = LM().ListModeEventsInfo;
    const std::vector<int32_t> counts(G().ModuleEventCounts.begin(), G().ModuleEventCounts.end());
    const QString total = view->TotalNumEventsText->Text();
    const double maximum = view->ListModeEventNumberEdit->Maximum();
    const int traced = FirstEventOf(lmtest::TracedChannel);
    view->SglChListModeTracesChanNumEdit->SetValue(lmtest::TracedChannel);
    struct Case
    {
        const char* what;
        QString box;
        bool inject;
    };
    const Case cases[] = {
        {"an empty box", QString(), false},
        {"a missing file", folder.filePath(QStringLiteral("missing.bin")), false},
        {"a failure of the library", QString::fromStdString(other), true},
    };
    for (const Case& c : cases) {
        if (c.inject)
            psim::InjectFault("Quilo16GetModuleEvents", -1, -1, nullptr);
        psim::ClearJournal();
        qtest::ClearBoxes();
        Load(c.box);
        psim::ClearFaults();
        ASSERT_EQ(Boxes().size(), 1u) << c.what;
        EXPECT_EQ(Boxes()[0].text, ModuleEventsFailed) << c.what;
        EXPECT_EQ(Boxes()[0].title, QStringLiteral("Error"));
        EXPECT_EQ(Calls("Quilo16GetEventsInfo"), 0) << c.what;
        EXPECT_EQ(view->TotalNumEventsText->Text(), total) << c.what;
        EXPECT_EQ(view->ListModeEventNumberEdit->Maximum(), maximum) << c.what;
        EXPECT_EQ(std::vector<int32_t>(G().ModuleEventCounts.begin(), G().ModuleEventCounts.end()), counts) << c.what;
        EXPECT_EQ(LM().ListModeEventsInfo, table) << c.what;
        // The earlier file's events are shown from that file.
        psim::ClearJournal();
        Show(traced);
        const std::vector<psim::Call> reads = psim::Journal("Quilo16ReadListModeTrace");
        ASSERT_EQ(reads.size(), 2u) << c.what;
        EXPECT_NE(reads[0].args.find(file), std::string::npos) << c.what << ": " << reads[0].args;
    }
}

// Enter fails on a box that names no file; leaving the box then does not say it again, while
// "Read from file" asks the library again.
TEST_F(ListModeLoadTest, EnterThenTabOnAMissingFileShowsOneFailureAndReadFromFileTriesAgain)
{
    Open();
    view->ListModeDataFile->SetText(folder.filePath(QStringLiteral("missing.bin")));
    view->activateWindow();
    view->ListModeDataFile->setFocus();
    qtest::Pump();
    qtest::ClearBoxes();
    QTest::keyClick(view->ListModeDataFile, Qt::Key_Return);
    view->ListModeEventNumberEdit->setFocus();
    qtest::Pump();
    ASSERT_EQ(Boxes().size(), 1u) << qtest::BoxesText();
    EXPECT_EQ(Boxes()[0].text, ModuleEventsFailed);
    view->ReadListModeDataFromFile->click();
    ASSERT_EQ(Boxes().size(), 2u) << qtest::BoxesText();
    EXPECT_EQ(Boxes()[1].text, ModuleEventsFailed);
}

// The table read fails after the count: the earlier table is gone (the new one took its memory),
// and nothing is loaded: no count, no total, no limit, no event, never a count over a zeroed table.
TEST_F(ListModeLoadTest, AFailedTableReadLeavesNothingLoaded)
{
    Open();
    Load(QString::fromStdString(file));
    const std::string other = RecordRun("run0002_mod00.bin", 0.05);
    psim::InjectFault("Quilo16GetEventsInfo", -1, -1, nullptr);
    qtest::ClearBoxes();
    Load(QString::fromStdString(other));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, EventsInfoFailed);
    EXPECT_EQ(Boxes()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(G().ModuleEventCounts[0], 0);
    EXPECT_EQ(view->TotalNumEventsText->Text(), QString());
    EXPECT_EQ(view->ListModeEventNumberEdit->Maximum(), 0);
    EXPECT_EQ(view->ListModeStatusText->text(), QString());
    psim::ClearFaults();
    psim::ClearJournal();
    Show(1);
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_EQ(view->ListModeEventsEnergyGrid->TextMatrix(1, 1), QString());

    // The next load of the same file reads it.
    Load(QString::fromStdString(other));
    EXPECT_EQ(Calls("Quilo16GetEventsInfo"), 1);
    EXPECT_EQ(G().ModuleEventCounts[0], int32_t(lmtest::ReadFileEvents(other).counts[0]));
}

// The table a count gets: never one smaller than the 68 words a counted event needs, since the
// library fills the whole count; the words are the library's to write, only the spare one is 0.
TEST(ListModeEventTable, SizedToTheCountOrLeftEmptyWhenItCannotBeHeld)
{
    struct Case
    {
        int32_t events;
        bool held;
        size_t words;
    };
    const Case cases[] = {
        {0, true, 1}, {5, true, 341}, {-1, false, 0}, {MaxListModeTableEvents + 1, false, 0}, {2147483647, false, 0}};
    ListModeViewState state;
    for (const Case& c : cases) {
        state.ListModeEventsInfo.assign(3, 9);
        EXPECT_EQ(state.SizeEventTable(c.events), c.held) << c.events;
        EXPECT_EQ(state.ListModeEventsInfo.size(), c.words) << c.events;
        if (c.held) {
            EXPECT_EQ(state.ListModeEventsInfo.back(), 0) << c.events;
        }
        EXPECT_EQ(state.TableEvents(), c.held ? c.events : 0) << c.events;
    }
}

// While a load runs the window takes no input: the main window's status bar says which file is
// being read (seen at each failure's box, which the load shows before it ends), and is cleared when
// the load ends.
TEST_F(ListModeLoadTest, TheStatusBarNamesTheFileWhileItIsLoadedAndIsClearedAfterwards)
{
    Open();
    qc::StatusPanel* panel = window->OperationModeStatusBar->Panel(1);
    const QString reading =
        QStringLiteral("Reading the events of module 0 from ") + QString::fromStdString(file) + QStringLiteral(" ...");
    QStringList seen;
    {
        struct Capture
        {
            ~Capture() { qtest::InstallMessageBoxCapture(); }
        } restore;
        qc::SetMessageBoxPresenter([&](const QString&, const QString&) { seen << panel->Text(); });
        for (const char* failing : {"Quilo16GetModuleEvents", "Quilo16GetEventsInfo"}) {
            psim::InjectFault(failing, -1, -1, nullptr);
            Load(QString::fromStdString(file));
            psim::ClearFaults();
            EXPECT_EQ(panel->Text().trimmed(), QString()) << failing;
        }
    }
    EXPECT_EQ(seen, QStringList({reading, reading}));

    Load(QString::fromStdString(file));
    ASSERT_TRUE(Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(panel->Text().trimmed(), QString());
    EXPECT_EQ(view->ListModeStatusText->text(),
              qc::Digits(int32_t(ref.counts[0])) + QStringLiteral(" events of module 0 read from ") +
                  QString::fromStdString(file));
}

TEST_F(ListModeLoadTest, TheFileBoxStartsWithModule0sRunFileAndNoEventIsShownBeforeALoad)
{
    struct Case
    {
        const char* what;
        std::string runFile;
    };
    for (const Case& c : {Case {"before any list-mode run", ""}, Case {"after a run", file}}) {
        G().ListModeDataFiles[0] = c.runFile;
        G().ListModeDataFiles[1] = "other module.bin";
        Open();
        EXPECT_EQ(view->ListModeDataFile->Text().toStdString(), c.runFile) << c.what;
        EXPECT_EQ(view->TotalNumEventsText->Text(), QString()) << c.what;
        EXPECT_TRUE(psim::Journal().empty()) << c.what << ": opening reads nothing";
        view->CloseListModeTracesForm->click();
        qtest::Pump();
        EXPECT_FALSE(qc::Forms::IsLoaded(formnames::ReadListModeTracesForm)) << c.what;
    }
}

} // namespace

namespace {

// Closing the view takes the focus from its box without an operator's move: that is no reason
// to load (a stale or empty name would put up a failure box while the window goes).
TEST_F(ListModeLoadTest, ClosingTheViewWhileItsBoxHasTheFocusLoadsNothing)
{
    struct Case
    {
        const char* what;
        std::function<void()> close;
    };
    const Case cases[] = {
        {"unloaded", [&] { qc::Forms::Unload(view); }},
        {"window's close command", [&] { qc::Forms::WindowOf(view)->close(); }},
    };
    for (const Case& c : cases) {
        Open();
        view->ListModeDataFile->SetText(QStringLiteral("no such file.bin"));
        view->activateWindow();
        view->ListModeDataFile->setFocus();
        qtest::Pump();
        ASSERT_TRUE(view->ListModeDataFile->hasFocus()) << c.what;
        psim::ClearJournal();
        qtest::ClearBoxes();
        c.close();
        qtest::Pump();
        EXPECT_FALSE(qc::Forms::IsLoaded(formnames::ReadListModeTracesForm)) << c.what;
        EXPECT_TRUE(psim::Journal().empty()) << c.what;
        EXPECT_TRUE(qtest::Boxes().empty()) << c.what << ": " << qtest::BoxesText();
    }
}

} // namespace
