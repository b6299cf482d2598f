// No exception leaves the library: a call that throws inside it fails with QUILO16_E_INTERNAL, a
// log entry naming the call and its arguments, and a journal entry, and the next call works.
#include "QuiloLib.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <set>

namespace {

using qlib::LibraryTest;
using qlib::LogText;

// One row of the table: the exported function's name as written in the header, paired with a call
// to it.
struct Export
{
    // Matched against the header's declared names and against the name the journal and the log
    // report for the call.
    const char* name;
    std::function<double()> call; // with arguments that a throwing call never looks at
};

// Stringises the function name into Export::name and wraps QLIB(name)(args) in a capture-less
// lambda. The result is converted to double so every return type fits the one
// std::function<double()>.
#define CALL(name, ...)                                                                                                \
    Export                                                                                                             \
    {                                                                                                                  \
#name, [] { return double(QLIB(name)(__VA_ARGS__)); }                                                          \
    }

// Must list each Quilo16 function the header declares, no more and no fewer; the first test below
// compares the two sets.
const Export kExports[] = {
    CALL(Quilo16InitSystem, 1, nullptr, 0),
    CALL(Quilo16ExitSystem, 0),
    CALL(Quilo16BootModule, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0),
    CALL(Quilo16ReadModuleInfo, 0, nullptr, nullptr, nullptr, nullptr),
    CALL(Quilo16SetOfflineVariant, 0, 1),
    CALL(Quilo16ReadSglChanPar, "TAU", nullptr, 0, 0),
    CALL(Quilo16WriteSglChanPar, "TAU", 1.0, 0, 0),
    CALL(Quilo16ReadSglModPar, "MODULE_CSRB", nullptr, 0),
    CALL(Quilo16WriteSglModPar, "MODULE_CSRB", 0, 0),
    CALL(Quilo16CopyDSPParameters, 1, 0, 0, nullptr),
    CALL(Quilo16LoadDSPParametersFromFile, "x.set"),
    CALL(Quilo16SaveDSPParametersToFile, "x.set"),
    CALL(Quilo16TauFinder, 0, nullptr),
    CALL(Quilo16AdjustOffsets, 0),
    CALL(Quilo16StartHistogramRun, 1, 1),
    CALL(Quilo16StartListModeRun, 1, 0x100, 1),
    CALL(Quilo16CheckRunStatus, 0),
    CALL(Quilo16EndRun, 1),
    CALL(Quilo16SaveExternalFIFODataToFile, "x.bin", nullptr, 0, 0),
    CALL(Quilo16SaveHistogramToFile, "x.mca", 0),
    CALL(Quilo16ReadStatisticsFromModule, nullptr, 0),
    CALL(Quilo16ComputeProcessedEvents, nullptr, 0),
    CALL(Quilo16ComputeRealTime, nullptr, 0),
    CALL(Quilo16ComputeLiveTime, nullptr, 0, 0),
    CALL(Quilo16ComputeInputCountRate, nullptr, 0, 0),
    CALL(Quilo16ComputeOutputCountRate, nullptr, 0, 0),
    CALL(Quilo16AcquireADCTrace, 0),
    CALL(Quilo16ReadSglChanADCTrace, nullptr, 1, 0, 0),
    CALL(Quilo16AcquireBaselines, 0),
    CALL(Quilo16ReadSglChanBaselines, nullptr, nullptr, 1, 0, 0),
    CALL(Quilo16complexFFT, nullptr, 1),
    CALL(Quilo16ReadHistogramFromModule, nullptr, 1, 0, 0),
    CALL(Quilo16ReadHistogramFromFile, "x.mca", nullptr, 1, 0, 0),
    CALL(Quilo16GetModuleEvents, "x.bin", nullptr),
    CALL(Quilo16GetEventsInfo, "x.bin", nullptr, 0),
    CALL(Quilo16ReadListModeTrace, "x.bin", nullptr, 1, 0),
    CALL(Quilo16ComputeFastFiltersOffline, "x.bin", 0, 0, 0, 1, nullptr, nullptr, nullptr),
    CALL(Quilo16ComputeSlowFiltersOffline, "x.bin", 0, 0, 0, 1, nullptr, nullptr),
    CALL(Quilo16IMbufferIO, nullptr, 1, 0x4A000, 1, 0),
    CALL(Quilo16ControlTaskRun, 0, 5, 1),
    CALL(Quilo16ReadMSGFile, nullptr),
};

using BoundaryTest = LibraryTest;

// Every Quilo16 function of the call contract's header is in the table above.
TEST_F(BoundaryTest, TheTableHoldsEveryFunctionOfTheHeader)
{
    // If the header cannot be opened, the text stays empty, no declaration is found, and the
    // EXPECT_FALSE below fails instead of passing on two empty sets.
    std::ifstream in(QUILO_SOURCE_DIR "/software/quiloapp/include/QuiloAppDLL.h");
    const std::string header((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> declared, tabled;
    // Captures the name after QUILOAPP_API and a one-word return type, up to the opening
    // parenthesis, e.g. "QUILOAPP_API int32_t Quilo16EndRun(" gives Quilo16EndRun.
    const std::regex declaration(R"(QUILOAPP_API\s+\w+\s+(Quilo16\w+)\s*\()");
    for (auto it = std::sregex_iterator(header.begin(), header.end(), declaration); it != std::sregex_iterator(); ++it)
        declared.insert((*it)[1]);
    for (const Export& e : kExports)
        tabled.insert(e.name);
    EXPECT_FALSE(declared.empty());
    // Set equality catches both a header function missing from the table and a table row naming no
    // declared function.
    EXPECT_EQ(tabled, declared);
}

// Each export is checked in isolation: the simulator is reset before each one, so earlier journal
// entries and faults cannot leak into the counts.
TEST_F(BoundaryTest, EveryExportTurnsAnExceptionIntoAFailedCall)
{
    for (const Export& e : kExports) {
        SCOPED_TRACE(e.name);
        QLIB(QuiloSimReset)();
        // Arms a throwing fault for this export only; the call's arguments are never examined
        // because the fault fires first.
        ASSERT_EQ(QLIB(QuiloSimInjectFault)(e.name, -1, -1, nullptr, 1, QUILOSIM_FAULT_THROW), 0);
        EXPECT_EQ(e.call(), double(QUILO16_E_INTERNAL));
        char name[64] = {};
        int32_t status = 0;
        // Exactly one journal entry: the failed call is recorded once, under its own name and with
        // the internal-error status.
        ASSERT_EQ(QLIB(QuiloSimJournalCount)(), 1);
        ASSERT_EQ(QLIB(QuiloSimJournalEntry)(0, name, sizeof name, nullptr, 0, &status), 0);
        EXPECT_STREQ(name, e.name);
        EXPECT_EQ(status, QUILO16_E_INTERNAL);
        const std::string log = LogText();
        EXPECT_NE(log.find(std::string(" ERROR ") + e.name + "("), std::string::npos) << log;
        // The expected text shows that the injected throw is reported as a std::bad_alloc and that
        // the call is abandoned rather than retried.
        EXPECT_NE(log.find("out of memory (std::bad_alloc); the call was abandoned"), std::string::npos) << log;
    }
}

// A failed call must log its real argument values, and it must not leave the library unusable for
// the identical call that follows.
TEST_F(BoundaryTest, TheLogNamesTheArgumentsAndTheNextCallWorks)
{
    const int16_t slots[] = {5};
    ASSERT_EQ(QLIB(QuiloSimInjectFault)("Quilo16InitSystem", -1, -1, nullptr, 1, QUILOSIM_FAULT_THROW), 0);
    EXPECT_EQ(QLIB(Quilo16InitSystem)(1, slots, 0), QUILO16_E_INTERNAL);
    // Integers are logged as their values and pointers as "ptr", so the arguments (1, slots, 0)
    // appear as "(1, ptr, 0)".
    EXPECT_NE(LogText().find("Quilo16InitSystem(1, ptr, 0): out of memory"), std::string::npos) << LogText();
    // The same arguments now succeed, so the fault fired only once and the throw left no half-made
    // system state that blocks a fresh init.
    EXPECT_EQ(QLIB(Quilo16InitSystem)(1, slots, 0), 0) << LogText();
}

} // namespace
