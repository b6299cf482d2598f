// Read-back of a module's parameters into the program-wide caches, of module 0's run parameters
// onto the main window, and the one re-read after the modules' parameters changed (ReReadParameters).
//
// Every read goes straight into its cache cell, so a cell holds whatever the library left in it,
// also after a failed call. A failure is shown at once in an "Error" box and ends the procedure with
// its negative code (several steps share a code; callers only test the sign); what was read before
// stays in the caches.
#pragma once
#include "Quilo16_Globals.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Reads the channel parameters of the 16 channels of module m (channel by channel, in the order of
// ChanParReads in ParameterReadBack.cpp) into the channel caches, derives ChanPolarityPositive
// (bit 5) and ChanGainBit (bit 14) of each channel's CHANNEL_CSRA, then reads the trace sample
// interval of each group of four channels into XDTValues, repairing a group whose interval is not
// positive (RetrieveXDTFromModule).
// Result: 0, or the failing step's code: a parameter's read code in ChanParReads (see there), -10
// any XDT step; -17 also for a CHANNEL_CSRA that is no 32-bit word or a module number outside 0..23
// ("(RetrieveChanParFromModule) failed to convert ChanCSRA").
// A failed read shows "(RetrieveChanParFromModule) failed to read <name>. Please check the log file".
int16_t RetrieveChanParFromModule(int16_t m);
// What a caller shows after RetrieveChanParFromModule(m) failed (after the procedure's own box):
// "RetrieveChanParFromModule (Module # " m " ) returned unsuccessfully. Please check the log file".
QString RetrieveChanParFailureText(int16_t m);

// Reads the module parameters of module m (in the order of ModParReads in ParameterReadBack.cpp)
// into the module caches, then sets FastFilterTimeUnit(m) = 2^FAST_FILTER_RANGE /
// ModSampleClockMHz(m) microseconds (0 while the clock is not positive).
// Result: 0, or the failed parameter's read code in ModParReads (see there).
// A failed read shows "(RetrieveModParFromModule) failed to read <name>. Please check the log file";
// a module number outside 0..23 is reported and gives -1.
int16_t RetrieveModParFromModule(int16_t m);

// FastFilterTimeUnit(m) from the cached FAST_FILTER_RANGE and ModSampleClockMHz of module m, in
// microseconds (0 while the clock is not positive).
void UpdateFastFilterTimeUnit(int16_t m);

// The caches a read-back of module m fills (every channel cache with the derived polarity, gain
// and trace intervals, and the module caches of m), taken at construction and put back by Restore:
// a read-back that fails part-way then leaves the caches as they were, so no later write mixes the
// words of two modules. A module outside 0..23 keeps only the channel caches.
class ReadBackSnapshot
{
public:
    explicit ReadBackSnapshot(int16_t module);
    void Restore() const;

private:
    int16_t module_;
    std::vector<PerChannel<double>> chan_;
    PerChannel<int16_t> polarity_ {"ChanPolarityPositive"};
    PerChannel<int16_t> gain_ {"ChanGainBit"};
    CheckedArray<double, 4> xdt_ {"XDTValues"};
    std::vector<int32_t> mod_;
    double timeUnit_ = 0;
};

// Shows module m's run parameters on the main window (when it exists): SynchStartStopCheckBox
// checked when SYNCH_WAIT is 1, SynchClocksCheckBox checked when IN_SYNCH is 0, PresetRunTimeEdit =
// the single-precision value of HOST_RT_PRESET. The controls raise their change events. Always 0;
// nothing happens for a module number outside 0..23.
int16_t UpdateModParCtrlsOnMainForm(int16_t m);

// The texts of the two read failures of RetrieveXDTFromModule, which name its caller.
struct XDTReadFailureTexts
{
    QString read; // the first read of a group's interval fails
    QString reread; // the read after a repair fails
};

// Reads XDT of channels 0, 4, 8 and 12 of module m into XDTValues(0..3). A group whose interval is
// not positive gets XDT = ModMinXDT(m) / 100 written to its four channels in order and is read
// again. A failed write shows "Quilo16WriteSglChanPar failed to set XDT in module # " + m (with the
// blank of a number that is not negative). Result 0, or -10 after the first failure's box; the
// groups before it keep their new values. A module number outside 0..23 counts as a failed read.
int16_t RetrieveXDTFromModule(int16_t m, const XDTReadFailureTexts& texts);

// A re-read of the modules' parameters after something changed them in the modules, and the
// refresh of the open views that show them.
struct ParameterReRead
{
    // The module parameters of modules first .. first + count - 1 (RetrieveModParFromModule).
    int16_t first = 0;
    int count = 0;
    // The module whose channel parameters are read next (RetrieveChanParFromModule); none when
    // empty.
    std::optional<int16_t> channelModule;
    // The box of a failed channel read (empty: RetrieveChanParFailureText).
    QString channelFailureText;
    // When module 0's run parameters go onto the main window (UpdateModParCtrlsOnMainForm).
    enum class RunParameters { NotShown, AfterModuleReads, AfterChannelReads };
    RunParameters runParameters = RunParameters::NotShown;
    // The open views' module selectors limited to the module count before their refresh.
    bool limitSelectors = false;
    // The parameter form, when it shows the channel module, shows the caches again.
    bool refreshParameterForm = true;
    // The ADC-trace view's sample-interval lists refilled and selected: not at all, when the view
    // shows the channel module, or for whatever module it shows (that module's own intervals read
    // first when it is another one; their failed read, whose box names xdtReader, leaves the lists
    // unselected).
    enum class AdcTraceView { NotRefreshed, WhenShowingModule, Always };
    AdcTraceView adcTraceView = AdcTraceView::NotRefreshed;
    QString xdtReader;
};

// The re-read in its order: the module reads, the channel read, the run parameters where asked,
// then the open views. The first failed module or channel read shows its "Error" box and ends the
// re-read: false; what was read before stays in the caches.
bool ReReadParameters(const ParameterReRead& what);
