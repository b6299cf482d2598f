// Program-wide state: one object that every window reads and writes, reached through G().
//
// Widths: Integer = int16_t, Long = int32_t, Double = double, counter = int64_t, String = std::string
// (8-bit text as the program keeps it), Boolean = VbBool (16 bits holding -1 or 0). Per-module arrays
// hold 24 entries (module 0..23), per-channel arrays 16 (channel 0..15), per-variant arrays 8 (by
// HardwareVariant).
//
// Element access is checked: an index outside an array's bounds is reported with qCritical, naming
// the array and the index, and throws std::out_of_range; it never reads or writes outside the array.
#pragma once
#include "HardwareVariants.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// The program's version record.
namespace VersionRecord {
inline constexpr const char* CompanyName = "Quilo Instruments";
inline constexpr const char* ProductName = "Quilo16_Desk";
inline constexpr int Major = 2;
inline constexpr int Minor = 3;
inline constexpr int Build = 0;
inline constexpr int Revision = 1;
} // namespace VersionRecord

// A 16-bit Boolean: -1 for true, 0 for false. Reads as bool; any assignment of a bool (or of a
// number: non-zero is true) stores -1 or 0, so the stored word is never 1.
class VbBool
{
public:
    constexpr VbBool() = default;
    constexpr VbBool(bool value) : word_(value ? int16_t(-1) : int16_t(0)) { }
    constexpr operator bool() const { return word_ != 0; }
    constexpr int16_t Word() const { return word_; } // -1 or 0

private:
    int16_t word_ = 0;
};

// Reports an index outside 0..size-1 of the named array and throws std::out_of_range.
[[noreturn]] void ReportIndexOutOfRange(const char* arrayName, std::int64_t index, std::size_t size);

// A fixed-size array with checked element access and its own name for the report.
template <class T, std::size_t N> class CheckedArray
{
public:
    explicit CheckedArray(const char* name, const T& fill = T {}) : name_(name) { items_.fill(fill); }

    T& operator[](std::int64_t index) { return items_[Checked(index)]; }
    const T& operator[](std::int64_t index) const { return items_[Checked(index)]; }

    static constexpr std::size_t size() { return N; }
    // Element 0, for library calls that take an array by the address of its first element.
    T* data() { return items_.data(); }
    const T* data() const { return items_.data(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    void fill(const T& value) { items_.fill(value); }
    const char* name() const { return name_; }

private:
    std::size_t Checked(std::int64_t index) const
    {
        if (index < 0 || index >= static_cast<std::int64_t>(N))
            ReportIndexOutOfRange(name_, index, N);
        return static_cast<std::size_t>(index);
    }

    const char* name_;
    std::array<T, N> items_;
};

inline constexpr int MaxModules = 24;
inline constexpr int ChannelsPerModule = 16;

template <class T> using PerModule = CheckedArray<T, MaxModules>;
template <class T> using PerChannel = CheckedArray<T, ChannelsPerModule>;
template <class T> using PerVariant = CheckedArray<T, NumHardwareVariants>;

struct Quilo16_Globals
{
    Quilo16_Globals();
    // Back to the values at process start (tests call it between cases).
    void Reset();

    // ---- System and boot state
    std::string StartupFolder; // the process's current folder when the state was created or reset
    int16_t NumModules = 0; // 1..24 once the main window has started
    int16_t NumModulesBooted = 0;
    int16_t OfflineAnalysisMode = 0; // 1: no hardware; PXISlotMap then holds offline variants 1..7
    VbBool ModulesBooted;

    // ---- Per-module information
    PerModule<int16_t> PXISlotMap {"PXISlotMap"};
    PerModule<int16_t> ModRev {"ModRev"}; // 11 = B, 12 = C, 13 = D, 15 = F
    PerModule<int32_t> ModSerNum {"ModSerNum"};
    PerModule<int16_t> ModADCBits {"ModADCBits"};
    PerModule<int16_t> ModADCMSPS {"ModADCMSPS"};
    // 100 MHz and 6 (60 ns) for every module until a boot sets the module's variant values, so a
    // module added after start-up never divides by zero.
    PerModule<int16_t> ModSampleClockMHz {"ModSampleClockMHz", 100};
    PerModule<int16_t> ModMinXDT {"ModMinXDT", 6};
    PerModule<double> FastFilterTimeUnit {"FastFilterTimeUnit"}; // microseconds

    // ---- Module parameter caches (ModParValues), by module
    PerModule<int32_t> ModCSRA {"ModCSRA"};
    PerModule<int32_t> ModCSRB {"ModCSRB"};
    PerModule<int32_t> MaxEventsValues {"MaxEventsValues"};
    PerModule<int32_t> SynchWaitValues {"SynchWaitValues"};
    PerModule<int32_t> InSynchValues {"InSynchValues"};
    PerModule<int32_t> HostRTPresetValues {"HostRTPresetValues"}; // IEEE-754 single bits, seconds
    PerModule<int32_t> SlowFilterRangeValues {"SlowFilterRangeValues"};
    PerModule<int32_t> FastFilterRangeValues {"FastFilterRangeValues"};
    PerModule<int32_t> TrigConfig0Values {"TrigConfig0Values"};
    PerModule<int32_t> TrigConfig1Values {"TrigConfig1Values"};
    PerModule<int32_t> TrigConfig2Values {"TrigConfig2Values"};
    PerModule<int32_t> TrigConfig3Values {"TrigConfig3Values"};
    PerModule<int32_t> FastTrigBackplaneEnaValues {"FastTrigBackplaneEnaValues"};

    // ---- Channel parameter caches (ChanParValues): the channels of the module read last
    PerChannel<double> TriggerRiseTimeValues {"TriggerRiseTimeValues"};
    PerChannel<double> TriggerFlatTopValues {"TriggerFlatTopValues"};
    PerChannel<double> TriggerThresholdValues {"TriggerThresholdValues"};
    PerChannel<double> EnergyRiseTimeValues {"EnergyRiseTimeValues"};
    PerChannel<double> EnergyFlatTopValues {"EnergyFlatTopValues"};
    PerChannel<double> TauValues {"TauValues"};
    PerChannel<double> TraceLengthValues {"TraceLengthValues"};
    PerChannel<double> TraceDelayValues {"TraceDelayValues"};
    PerChannel<double> VOffsetValues {"VOffsetValues"};
    PerChannel<double> BaselinePercentValues {"BaselinePercentValues"};
    PerChannel<double> BLcutValues {"BLcutValues"};
    PerChannel<double> BaselineAverageValues {"BaselineAverageValues"};
    PerChannel<double> EMinValues {"EMinValues"};
    PerChannel<double> BinFactorValues {"BinFactorValues"};
    PerChannel<double> ChanCSRA {"ChanCSRA"};
    PerChannel<double> ChanCSRB {"ChanCSRB"};
    PerChannel<double> CFDDelayValues {"CFDDelayValues"};
    PerChannel<double> CFDScaleValues {"CFDScaleValues"};
    PerChannel<double> CFDThreshValues {"CFDThreshValues"};
    PerChannel<double> ExtTrigStretchValues {"ExtTrigStretchValues"};
    PerChannel<double> ChanTrigStretchValues {"ChanTrigStretchValues"};
    PerChannel<double> VetoStretchValues {"VetoStretchValues"};
    PerChannel<double> FastTrigBackLenValues {"FastTrigBackLenValues"};
    PerChannel<double> ExternDelayLenValues {"ExternDelayLenValues"};
    PerChannel<double> FtrigoutDelayValues {"FtrigoutDelayValues"};
    PerChannel<double> MultiplicityMaskLValues {"MultiplicityMaskLValues"}; // unsigned word values
    PerChannel<double> MultiplicityMaskHValues {"MultiplicityMaskHValues"};
    PerChannel<double> QDCLen0Values {"QDCLen0Values"};
    PerChannel<double> QDCLen1Values {"QDCLen1Values"};
    PerChannel<double> QDCLen2Values {"QDCLen2Values"};
    PerChannel<double> QDCLen3Values {"QDCLen3Values"};
    PerChannel<double> QDCLen4Values {"QDCLen4Values"};
    PerChannel<double> QDCLen5Values {"QDCLen5Values"};
    PerChannel<double> QDCLen6Values {"QDCLen6Values"};
    PerChannel<double> QDCLen7Values {"QDCLen7Values"};

    // ---- Derived channel values
    PerChannel<int16_t> ChanPolarityPositive {"ChanPolarityPositive"}; // bit 5 of CHANNEL_CSRA
    PerChannel<int16_t> ChanGainBit {"ChanGainBit"}; // bit 14 of CHANNEL_CSRA
    // Trace sample interval in microseconds of channel groups 0-3, 4-7, 8-11, 12-15.
    CheckedArray<double, 4> XDTValues {"XDTValues", 0.06};
    PerChannel<double> FoundTauValues {"FoundTauValues"}; // -1 = none found

    // ---- Configuration files and folders, by HardwareVariant
    PerVariant<std::string> CommFPGAFiles {"CommFPGAFiles"};
    PerVariant<std::string> SPFPGAFiles {"SPFPGAFiles"};
    PerVariant<std::string> DSPCodeFiles {"DSPCodeFiles"};
    PerVariant<std::string> DSPVarFiles {"DSPVarFiles"};
    PerVariant<std::string> DSPListFiles {"DSPListFiles"};
    std::string DSPParFile;
    std::string ListModeDataPath;
    std::string HistogramDataPath;

    // ---- Run settings and run state
    int16_t RunType = 0; // 769 (0x301) MCA run, 256 (0x100) list-mode run
    double PresetRunTime = 0;
    double RunPollingInterval = 0;
    int32_t NumFIFOFills = 0;
    std::string OutputFileBaseName;
    int32_t RunNumber = 0;
    VbBool AutoIncRunNumber;
    VbBool ResumeRun;
    int64_t CounterFrequency = 0;
    int64_t RunStartCount = 0;
    int64_t RunNowCount = 0;
    double RunElapsedTime = 0;
    PerModule<double> FIFOWordsSaved {"FIFOWordsSaved"};
    PerModule<std::string> ListModeDataFiles {"ListModeDataFiles"};
    PerModule<std::string> HistogramDataFiles {"HistogramDataFiles"};
    std::string RunSettingsFileName;
    CheckedArray<int32_t, 448> ModStatistics {"ModStatistics"};

    // ---- Parameter setup
    int16_t CopyItemMask = 0;
    // Index module x 16 + channel.
    CheckedArray<int16_t, MaxModules * ChannelsPerModule> CopyDestinationMask {"CopyDestinationMask"};
    VbBool EnergyFilterGridBusy;
    VbBool TriggerFilterGridBusy;
    VbBool AnalogGridBusy;
    VbBool HistogramGridBusy;
    VbBool DecayTimeGridBusy;
    VbBool PSAGridBusy;
    VbBool BaselineGridBusy;
    VbBool CFDTriggerGridBusy;
    VbBool TriggerLengthsGridBusy;
    VbBool FIFODelaysGridBusy;
    VbBool MultiplicityGridBusy;
    VbBool TrigConfigGridBusy;
    VbBool FTNNEnaGridBusy;
    VbBool QDCGridBusy;

    // ---- Shared with the views of the diagnostic, result and DSP windows
    // Display modes of the DSP views: true = hexadecimal. True from start-up on.
    VbBool ShowDSPValHexMode {true};
    VbBool DSPMemBlock0HexMode {true};
    VbBool DSPMemBlock1HexMode {true};
    // Events of each module in the loaded list-mode file.
    PerModule<int32_t> ModuleEventCounts {"ModuleEventCounts"};
};

// The one program-wide state object.
Quilo16_Globals& G();
