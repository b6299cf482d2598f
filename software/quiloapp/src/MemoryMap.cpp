// The DSP memory map: every named variable of memory blocks 0 and 1, the parameter area among
// them. The DSP variable and list files are generated from this table.
#include "Crate.h"

#include <cassert>

namespace quilo {
namespace {

// One table entry: a variable's name and the number of consecutive words it takes, laid out in
// table order.
struct Spec
{
    const char* name;
    uint32_t words;
};

// Module-area variables in address order from kModArea; Build asserts that their sizes add up
// exactly to kChanArea, so a word added here must be taken from SpareMod.
constexpr Spec kModuleSpecs[] = {
    {"ModIndex", 1},  {"ModCtrlRegA", 1},     {"ModCtrlRegB", 1},      {"ListFormat", 1},   {"RunKind", 1},
    {"HostTask", 1},  {"EventsPerBuffer", 1}, {"CoincMask", 1},        {"CoincWindow", 1},  {"StartWait", 1},
    {"ClockSync", 1}, {"ResumeFlag", 1},      {"EnergyDecim", 1},      {"TriggerDecim", 1}, {"HostChannel", 1},
    {"HostWord", 1},  {"HostArgs", 16},       {"NeighbourTrigEna", 1}, {"CrateNumber", 1},  {"SlotNumber", 1},
    {"BoardId", 1},   {"TriggerConfig", 4},   {"PresetTimeBits", 1},   {"InitDone", 1},     {"VariantCode", 1},
    {"AdcBits", 1},   {"AdcRate", 1},         {"SpareMod", 19},
};

// In the order of ChanVar; 16 words each.
constexpr const char* kChannelArea[] = {
    "ChanCtrlA",      "ChanCtrlB",    "OffsetDac",     "EnergyRise",
    "EnergyGap",      "TrigRise",     "TrigGap",       "PeakSampleAt",
    "PeakSeparation", "CfdThreshold", "TrigThreshold", "ThresholdWidth",
    "PileupWindow",   "TriggerAlign", "ResetHoldoff",  "ChanTrigStretchLen",
    "TraceSamples",   "TraceXdt",     "TrigOutWidth",  "EnergyFloor",
    "BinShift",       "MultMaskLow",  "PsaStart",      "PsaLength",
    "IntegratorMode", "BaselineCut",  "BaselinePct",   "FastOutDelay",
    "BaselineAvgExp", "DecayTime",    "MultMaskHigh",  "BackplaneTrigLen",
    "CfdDelayLen",    "CfdScaleCode", "ExtDelayLen",   "ExtTrigStretchLen",
    "VetoStretchLen", "QdcLen0",      "QdcLen1",       "QdcLen2",
    "QdcLen3",        "QdcLen4",      "QdcLen5",       "QdcLen6",
    "QdcLen7",        "TracePreTrig", "DigitalGain",   "SpareChan",
};
// Keeps the name list and ChanVar the same length, so a name added without a ChanVar (or the
// reverse) fails to compile.
static_assert(std::size(kChannelArea) == static_cast<size_t>(ChanVar::Count));

// Result-area variables after the channel area; Build asserts that they end at kResultArea +
// kResultAreaWords, so a size changed here must be balanced in a spare entry.
constexpr Spec kResultSpecs[] = {
    {"RealTimeHi", 1},      {"RealTimeLo", 1},       {"RunTimeHi", 1},        {"RunTimeLo", 1},
    {"EventsHi", 1},        {"EventsLo", 1},         {"DspError", 1},         {"SyncDone", 1},
    {"BufferHeaderLen", 1}, {"EventHeaderLen", 1},   {"ChannelHeaderLen", 1}, {"OutputBufAddr", 1},
    {"OutputBufLen", 1},    {"FifoWords", 1},        {"HardwareRev", 1},      {"FpgaVariant", 1},
    {"DspRelease", 1},      {"DspBuild", 1},         {"RunActive", 1},        {"SpareResult", 45},
    {"LiveTimeHi", 16},     {"LiveTimeLo", 16},      {"InputCountsHi", 16},   {"InputCountsLo", 16},
    {"StoredCountsHi", 16}, {"StoredCountsLo", 16},  {"PileupHi", 16},        {"PileupLo", 16},
    {"OverflowHi", 16},     {"OverflowLo", 16},      {"UnderflowHi", 16},     {"UnderflowLo", 16},
    {"InRangeHi", 16},      {"InRangeLo", 16},       {"BaselineMean", 16},    {"BaselineNoise", 16},
    {"MeasuredTau", 16},    {"GateCountsHi", 16},    {"GateCountsLo", 16},    {"VetoCountsHi", 16},
    {"VetoCountsLo", 16},   {"SpareChanResult", 48},
};

// parameters holds the parameter area alone (module, channel and result variables). memory holds
// the whole map of both blocks, with the same parameter entries copied in at their addresses.
struct Tables
{
    std::vector<DspVariable> parameters;
    std::vector<DspVariable> memory;
    uint32_t signature = 0;
};

// Lays the variable at addr and moves addr past it, so successive calls place variables end to end
// with no gap.
void Add(std::vector<DspVariable>& v, uint32_t& addr, const char* name, uint32_t words)
{
    v.push_back(DspVariable {name, addr, words});
    addr += words;
}

// A single running address walks through each area, and each assert checks that an area ends
// exactly where the next constant says the following one begins; any table or constant that shifts
// an address trips them in debug builds.
Tables Build()
{
    Tables t;
    uint32_t addr = kModArea;
    for (const Spec& s : kModuleSpecs)
        Add(t.parameters, addr, s.name, s.words);
    assert(addr == kChanArea);
    for (const char* name : kChannelArea)
        Add(t.parameters, addr, name, kChannels);
    assert(addr == kResultArea);
    for (const Spec& s : kResultSpecs)
        Add(t.parameters, addr, s.name, s.words);
    assert(addr == kResultArea + kResultAreaWords);

    // Block 0 opens with two areas below the parameter area; 0xE00 + 0x80 words must bring addr to
    // kModArea, as the next assert checks.
    addr = kBlock0First;
    Add(t.memory, addr, "ScratchIO", 0xE00);
    Add(t.memory, addr, "TaskState", 0x80);
    assert(addr == kModArea);
    // The parameter entries are copied as they are rather than laid out again, so both lists give
    // the same addresses.
    for (const DspVariable& v : t.parameters)
        t.memory.push_back(v);
    // Resumes after the parameter area, since the copy above did not advance addr.
    addr = kResultArea + kResultAreaWords;
    assert(addr == kListBuffer);
    Add(t.memory, addr, "ListBuffer", kListBufferWords);
    Add(t.memory, addr, "EventHeaders", 4096);
    assert(addr == kBaselineRing);
    Add(t.memory, addr, "BaselineRing", kBaselineRingWords);
    // CalibTables takes whatever is left below kBlock1First, so its size follows from the areas
    // before it.
    Add(t.memory, addr, "CalibTables", kBlock1First - addr);
    assert(addr == kTraceBuffer);
    // The trace buffer runs from kTraceBuffer to the end of DSP memory.
    Add(t.memory, addr, "AdcTraceBuffer", kDspEnd - kTraceBuffer);

    // The hash covers each name, address and size in memory order, so a renamed, moved or resized
    // variable changes the signature; parameter files store it and refuse one that differs.
    uint32_t h = 2166136261u; // FNV-1a over names and addresses
    // Feeds a 32-bit value as four bytes, lowest first: 0x4A000 goes in as 0x00, 0xA0, 0x04, 0x00.
    auto mix = [&h](uint32_t x) {
        for (int i = 0; i < 4; ++i) {
            h ^= (x >> (8 * i)) & 0xFFu;
            h *= 16777619u;
        }
    };
    for (const DspVariable& v : t.memory) {
        for (const char* p = v.name; *p; ++p)
            mix(static_cast<unsigned char>(*p));
        mix(v.address);
        mix(v.words);
    }
    t.signature = h;
    return t;
}

const Tables& TheTables()
{
    // Built on the first call; C++ initialises a function-local static once, even when first calls
    // come from several threads.
    static const Tables t = Build();
    return t;
}

} // namespace

// The spans point into the static tables, so they stay valid for the rest of the program.
std::span<const DspVariable> ParameterVariables() { return TheTables().parameters; }
std::span<const DspVariable> MemoryVariables() { return TheTables().memory; }
uint32_t MapSignature() { return TheTables().signature; }

} // namespace quilo
