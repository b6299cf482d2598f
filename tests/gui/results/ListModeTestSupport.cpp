/*
 * Implements the list-mode fixture and two helpers that ask the library directly, without the
 * view. SetUp records a fresh module 0 file, reads its counts and event table into ref, and
 * requires both test channels to have an event. The other helpers drive the view through its own
 * controls: Open uses the main window's button, Load uses the box and "Read from file", and Show
 * uses the event edit. SetUp clears the journal last, so a test's Calls counts only that test's
 * library calls.
 */
#include "ListModeTestSupport.h"

#include "shell/FormNames.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <Dialogs.h>
#include <FlexGrid.h>
#include <ImageButton.h>
#include <Forms.h>
#include <NumEdit.h>
#include <TextBox.h>

#include <QuiloAppDLL.h>

#include <QPushButton>

namespace lmtest {

FileEvents ReadFileEvents(const std::string& file)
{
    FileEvents e;
    EXPECT_GE(qd::Quilo16GetModuleEvents(file.c_str(), e.counts.data()), 0);
    // This allows 68 words per counted event plus one spare word, as the view's table does.
    // pop_back then drops the spare word, so a count of 5 asks for 341 words and keeps 340.
    e.table.assign(68 * size_t(e.counts[0]) + 1, 0);
    EXPECT_GE(qd::Quilo16GetEventsInfo(file.c_str(), e.table.data(), 0), 0);
    e.table.pop_back();
    return e;
}

std::vector<uint16_t> ReadTraceSamples(const std::string& file, int length, uint32_t location)
{
    std::vector<uint16_t> samples(size_t(length), 0);
    // The length is narrowed to int16_t for the library. Samples the library does not write stay
    // 0.
    EXPECT_GE(qd::Quilo16ReadListModeTrace(file.c_str(), samples.data(), int16_t(length), location), 0);
    return samples;
}

} // namespace lmtest

void ListModeViewTest::SetUp()
{
    CrateTest::SetUp();
    if (HasFatalFailure())
        return;
    LM().Reset();
    ASSERT_TRUE(folder.isValid());
    file = RecordRun("run0001_mod00.bin", 0.1);
    ref = lmtest::ReadFileEvents(file);
    // Tests find events through FirstEventOf, so a file without either channel from event 1 on
    // fails here instead of giving -1 later.
    ASSERT_GT(FirstEventOf(lmtest::TracedChannel), -1);
    ASSERT_GT(FirstEventOf(lmtest::UntracedChannel), -1);
    psim::ClearJournal();
}

void ListModeViewTest::TearDown()
{
    qc::SetBrowsePresenter({});
    LM().Reset();
    CrateTest::TearDown();
}

std::string ListModeViewTest::RecordRun(const char* name, double seconds)
{
    const std::string path = folder.filePath(QString::fromLatin1(name)).toStdString();
    QLIB(QuiloSimUseVirtualClock)(1);
    QLIB(QuiloSimSetSeed)(20261215);
    for (int16_t m = 0; m < 2; ++m)
        EXPECT_EQ(QLIB(QuiloSimSetDetector)(m, -1, "RATE", 0), 0);
    EXPECT_EQ(QLIB(QuiloSimSetDetector)(0, lmtest::TracedChannel, "RATE", 400), 0);
    EXPECT_EQ(QLIB(QuiloSimSetDetector)(0, lmtest::UntracedChannel, "RATE", 300), 0);
    const double csra = ModuleChan("CHANNEL_CSRA", 0, lmtest::TracedChannel);
    // Bit 8 of CHANNEL_CSRA is set on the traced channel and cleared on the untraced one. The
    // other bits keep their read-back values.
    SeedChan("CHANNEL_CSRA", 0, lmtest::TracedChannel, double(uint32_t(csra) | (1u << 8)));
    const double untraced = ModuleChan("CHANNEL_CSRA", 0, lmtest::UntracedChannel);
    SeedChan("CHANNEL_CSRA", 0, lmtest::UntracedChannel, double(uint32_t(untraced) & ~(1u << 8)));

    EXPECT_GE(qd::Quilo16StartListModeRun(1, QUILO16_RUN_LIST_MODE, QUILO16_RUN_NEW), 0);
    uint32_t words = 0;
    const double t0 = QLIB(QuiloSimNow)();
    // The clock moves in ten equal steps over the duration, with a save after each step: 0.1
    // seconds gives steps of 0.01.
    for (int k = 1; k <= 10; ++k) {
        QLIB(QuiloSimSetClock)(t0 + seconds * k / 10);
        EXPECT_GE(qd::Quilo16SaveExternalFIFODataToFile(path.c_str(), &words, 0, 0), 0);
    }
    qd::Quilo16EndRun(1);
    // After the end, saves with last argument 1 repeat while CheckRunStatus(0) is nonzero, for at
    // most 100 rounds. One more save always follows.
    for (int round = 0; round < 100 && qd::Quilo16CheckRunStatus(0) != 0; ++round)
        EXPECT_GE(qd::Quilo16SaveExternalFIFODataToFile(path.c_str(), &words, 0, 1), 0);
    EXPECT_GE(qd::Quilo16SaveExternalFIFODataToFile(path.c_str(), &words, 0, 1), 0);
    return path;
}

ReadListModeTracesForm* ListModeViewTest::Open()
{
    window->ShowListModeTracesButton_Click();
    qtest::Pump();
    view = qc::Forms::FindAs<ReadListModeTracesForm>(formnames::ReadListModeTracesForm);
    EXPECT_NE(view, nullptr);
    return view;
}

void ListModeViewTest::Load(const QString& name)
{
    view->ListModeDataFile->SetText(name);
    view->ReadListModeDataFromFile->click();
}

int ListModeViewTest::FirstEventOf(int channel) const
{
    // The channel is the word at offset 1 of each 68-word record: event 3's channel is
    // ref.table[205].
    for (size_t e = 1; e < ref.counts[0]; ++e)
        if (int(ref.table[68 * e + 1]) == channel)
            return int(e);
    return -1;
}

void ListModeViewTest::Show(int event)
{
    // Setting the value the edit already has raises nothing: the handler runs as the change would.
    if (view->ListModeEventNumberEdit->Value() == event)
        view->ListModeEventNumberEdit_ValueChanged(event);
    else
        view->ListModeEventNumberEdit->SetValue(event);
}

int ListModeViewTest::Calls(const char* function) { return int(psim::Journal(function).size()); }
