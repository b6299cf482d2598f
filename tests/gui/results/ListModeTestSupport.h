// The list-mode view on a booted crate with a list-mode file of module 0 recorded in the test: a
// short list-mode run on the virtual clock with events on channel 5 (with traces) and channel 2
// (without), through the library the program binds.
#pragma once
#include "CrateTestSupport.h"
#include "TestSupport.h"

#include "results/ListModeState.h"
#include "results/ReadListModeTracesForm.h"

#include <QTemporaryDir>

#include <array>
#include <string>
#include <vector>

namespace lmtest {

inline constexpr int TracedChannel = 5;
inline constexpr int UntracedChannel = 2;

// What the library reports of a file, asked directly.
struct FileEvents
{
    std::array<uint32_t, 24> counts {};
    std::vector<uint32_t> table; // 68 words per event of module 0
};
FileEvents ReadFileEvents(const std::string& file);

// The samples of the event at the location, asked directly.
std::vector<uint16_t> ReadTraceSamples(const std::string& file, int length, uint32_t location);

} // namespace lmtest

class ListModeViewTest : public CrateTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Records a list-mode run of module 0 into a file of the test's folder.
    std::string RecordRun(const char* name, double seconds);
    // Opens the view through the main window's button.
    ReadListModeTracesForm* Open();
    // Puts the file name into the box and presses "Read from file".
    void Load(const QString& file);
    // The first event of module 0 on the channel from event 1 on (event 0 is the number the
    // selector starts with, so a change cannot choose it), -1 when there is none.
    int FirstEventOf(int channel) const;
    // Changes the event number as the operator does (the edit's committed value).
    void Show(int event);
    // Calls of a library function since the journal was last cleared.
    static int Calls(const char* function);

    QTemporaryDir folder;
    std::string file; // recorded in SetUp
    lmtest::FileEvents ref; // the library's own view of it
    ReadListModeTracesForm* view = nullptr;
};
