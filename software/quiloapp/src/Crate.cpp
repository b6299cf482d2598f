// The simulated crate: hardware variants, modules with their DSP memory, the system of
// Quilo16InitSystem, the clock and the seed.
#include "Crate.h"
#include "Firmware.h"

#include <chrono>
#include <cstdlib>
#include <new>
#include <set>
#include <sstream>

namespace quilo {
namespace {

// Rows are picked by position. FindVariant looks for a match from row 1 on by ADC rate and bits,
// so a match is only unambiguous while no two of those rows share both values, which holds here.
// Row 0 is reached only through revisions 11 to 13, and as VariantAt's fallback for an index out
// of range.
constexpr Variant kVariantTable[kVariants] = {
    {0, "RevBCD", 0, 0, 100.0, 100.0, 6},         {1, "RevF14b100m", 100, 14, 100.0, 100.0, 6},
    {2, "RevF16b100m", 100, 16, 100.0, 100.0, 6}, {3, "RevF12b250m", 250, 12, 250.0, 125.0, 8},
    {4, "RevF14b250m", 250, 14, 250.0, 125.0, 8}, {5, "RevF16b250m", 250, 16, 250.0, 125.0, 8},
    {6, "RevF12b500m", 500, 12, 500.0, 100.0, 6}, {7, "RevF14b500m", 500, 14, 500.0, 100.0, 6},
};

// The crate's seed after construction and after ResetAll; every module's seed is derived from it
// by ModuleSeed.
constexpr uint64_t kDefaultSeed = 0x5155494C4F313621ull;

// Fixed once at static initialisation, so the wall clock of Now() counts seconds since the library
// was loaded and starts near 0.
const auto kLoadTime = std::chrono::steady_clock::now();

} // namespace

// ---- variants -----------------------------------------------------------------------------------

const Variant& VariantAt(int index) { return kVariantTable[index < 0 || index >= kVariants ? 0 : index]; }

// Returns a row index, or -1 when nothing fits: revisions 11, 12 and 13 give row 0 whatever their
// ADC, revision 15 needs an exact rate and bits match, and any other revision (say 14) gives -1.
int FindVariant(int16_t rev, int16_t msps, int16_t bits)
{
    if (rev == 11 || rev == 12 || rev == 13)
        return 0;
    if (rev != 15)
        return -1;
    for (int v = 1; v < kVariants; ++v)
        if (kVariantTable[v].msps == msps && kVariantTable[v].bits == bits)
            return v;
    return -1;
}

int FindVariantByName(std::string_view name)
{
    for (int v = 0; v < kVariants; ++v)
        if (name == kVariantTable[v].name)
            return v;
    return -1;
}

// ---- module -------------------------------------------------------------------------------------

Module::Module(int index, int slot, const ModuleInfo& info, bool offline, uint64_t seed)
    : index_(index), slot_(slot), info_(info), offline_(offline), mem_(kDspWords),
      applied_(kModAreaWords + kChanAreaWords, 0u), rng_(seed)
{
    // An online module whose hardware matches no row keeps -1 here, so HasVariant is false and
    // WriteIdentity reports all ones as its variant code.
    if (!offline_)
        variant_ = FindVariant(info.rev, info.adcMsps, info.adcBits);
    WriteIdentity();
}

const Variant& Module::Var() const { return VariantAt(variant_); }

// Without a variant both clocks fall back to 100 MHz.
double Module::SampleClockMHz() const { return HasVariant() ? Var().sampleClockMHz : 100.0; }
double Module::FilterClockMHz() const { return HasVariant() ? Var().filterClockMHz : 100.0; }
// Bits outside 8..16 are taken as 14, which keeps the shift below within range: 14 bits gives
// AdcMax 16383, 16 bits gives 65535.
int Module::AdcBits() const { return info_.adcBits >= 8 && info_.adcBits <= 16 ? info_.adcBits : 14; }
double Module::AdcMax() const { return static_cast<double>((1u << AdcBits()) - 1u); }
// Converts the minimum in 10 ns units to sample-clock cycles, rounded to nearest: 8 at 250 MHz
// gives 20 cycles, 6 at 500 MHz gives 30.
int Module::MinXdtCycles() const
{
    const int min10ns = HasVariant() ? Var().minXdt10ns : 6;
    return static_cast<int>(min10ns * SampleClockMHz() / 100.0 + 0.5);
}

void Module::Reseed(uint64_t seed) { rng_.seed(seed); }

// variant_ is stored even when out of range (VariantAt then reads row 0). Only an offline module
// given 1..7 takes that row's rate and bits as revision 15 with serial 0, so its identity words
// agree with the variant.
void Module::SetVariant(int variant)
{
    variant_ = variant;
    if (offline_ && variant >= 1 && variant < kVariants) {
        info_.rev = 15;
        info_.adcMsps = kVariantTable[variant].msps;
        info_.adcBits = kVariantTable[variant].bits;
        info_.serial = 0;
    }
    WriteIdentity();
}

// pristine_ is set before WriteIdentity runs, and WriteIdentity keeps it, so a module cleared
// twice does the full clear only once. The applied snapshot is zeroed in every case.
void Module::ClearMemory()
{
    if (!pristine_)
        mem_.Clear(); // a module just set up holds nothing to clear
    pristine_ = true;
    std::fill(applied_.begin(), applied_.end(), 0u);
    WriteIdentity();
}

void Module::WriteIdentity()
{
    // The writes below go through ModWord and ResultWord; restoring the saved flag at the end
    // leaves pristine_ as it was before them.
    const bool pristine = pristine_; // identity words alone leave the memory as set up
    ModWord(modw::ModIndex) = static_cast<uint32_t>(index_);
    ModWord(modw::CrateNumber) = 0;
    ModWord(modw::SlotNumber) = static_cast<uint32_t>(offline_ ? 0 : slot_);
    ModWord(modw::BoardId) = static_cast<uint32_t>(info_.serial);
    // All ones when the module has no variant; FpgaVariant repeats this word.
    ModWord(modw::VariantCode) = static_cast<uint32_t>(variant_ < 0 ? 0xFFFFFFFFu : variant_);
    ModWord(modw::AdcBits) = static_cast<uint32_t>(info_.adcBits);
    ModWord(modw::AdcRate) = static_cast<uint32_t>(info_.adcMsps);
    ResultWord(resw::HardwareRev) = static_cast<uint32_t>(info_.rev);
    ResultWord(resw::FpgaVariant) = ModWord(modw::VariantCode);
    ResultWord(resw::DspRelease) = 0x0230;
    ResultWord(resw::DspBuild) = MapSignature();
    pristine_ = pristine;
}

// Snapshots applied_.size() words from the start of the module area, i.e. the module and channel
// areas, as the settings in effect until the next apply.
void Module::ApplyFilters() { std::copy(&Word(kModArea), &Word(kModArea) + applied_.size(), applied_.begin()); }

// Copies only each channel's OffsetDac word. This relies on a variable's words for channels
// 0..kChannels-1 being consecutive from channel 0's address.
void Module::ApplyOffsetDacs()
{
    const uint32_t first = Module::ChanAddress(ChanVar::OffsetDac, 0) - kModArea;
    for (int ch = 0; ch < kChannels; ++ch)
        applied_[first + ch] = Word(kModArea + first + ch);
}

// ---- crate --------------------------------------------------------------------------------------

// A crate file names at most 24 modules: a few comment lines more are all it can hold.
constexpr uint64_t kMaxCrateFileBytes = 64u << 10;

// A function-local static, so it is made on first use and its construction is thread-safe.
Crate& Crate::Get()
{
    static Crate crate;
    return crate;
}

// QUILO16_SIM_CRATE is read here at construction, and again at each ResetAll.
Crate::Crate() : seed_(kDefaultSeed) { hardware_ = DefaultHardware(); }

// A crate file that cannot be read or is refused is logged, and the built-in crate is used
// instead. A file that parses but names no modules gives an empty crate.
std::vector<SlotModule> Crate::DefaultHardware()
{
    if (const char* path = std::getenv("QUILO16_SIM_CRATE"); path && *path) {
        std::vector<SlotModule> modules;
        std::string text, why;
        if (!fw::ReadWholeFile(path, kMaxCrateFileBytes, &text, &why)) {
            LogInfo(std::string("crate file ") + path + " (QUILO16_SIM_CRATE) cannot be read (" + why +
                    "); using the built-in crate");
        } else {
            if (ParseCrateFile(text, &modules, &why))
                return modules;
            LogInfo(std::string("crate file ") + path + " (QUILO16_SIM_CRATE) refused: " + why +
                    "; using the built-in crate");
        }
    }
    // A mix of the eight hardware variants in slots 2..25.
    struct Row
    {
        int16_t rev, bits, msps;
    };
    static constexpr Row kMix[] = {{15, 16, 250}, {15, 14, 100}, {13, 14, 100}, {15, 12, 500},
                                   {15, 16, 100}, {15, 12, 250}, {15, 14, 250}, {15, 14, 500},
                                   {11, 12, 100}, {12, 12, 100}, {15, 14, 250}, {15, 16, 250}};
    std::vector<SlotModule> modules;
    for (int slot = kFirstSlot; slot <= kLastSlot; ++slot) {
        // The 12 rows repeat across the slots: slot 2 takes row 0, slot 14 takes row 0 again.
        const Row& r = kMix[(slot - kFirstSlot) % std::size(kMix)];
        // Revision 15 boards get 1600 plus the slot, others 400 plus the slot, so slot 2 (revision
        // 15) has serial 1602.
        const int32_t serial = (r.rev == 15 ? 1600 : 400) + slot;
        modules.push_back(SlotModule {static_cast<int16_t>(slot), ModuleInfo {r.rev, serial, r.bits, r.msps}});
    }
    return modules;
}

// The system is released because its modules were built from the previous hardware list.
void Crate::SetHardware(std::vector<SlotModule> modules)
{
    hardware_ = std::move(modules);
    Release();
}

// Null before Init succeeds, after Release, or for an index out of range.
Module* Crate::Find(int m)
{
    if (!initialized_ || m < 0 || m >= NumModules())
        return nullptr;
    return modules_[m].get();
}

// The factor is index + 1, so module 0 also gets a seed that differs from the bare crate seed.
uint64_t Crate::ModuleSeed(int index) const { return seed_ ^ (0x9E3779B97F4A7C15ull * (index + 1)); }

// Modules are built in a local vector and replace modules_ only on success, so a failed Init keeps
// the previous system. Offline, slots[i] is read as a variant number, and values outside 1..7 set
// none.
bool Crate::Init(int numModules, const int16_t* slots, bool offline, std::string* why)
{
    if (numModules < 1 || numModules > kMaxModules) {
        *why = "number of modules " + std::to_string(numModules) + " is out of range 1..24";
        return false;
    }
    std::vector<std::unique_ptr<Module>> modules;
    if (offline) {
        for (int i = 0; i < numModules; ++i) {
            auto mod = std::make_unique<Module>(i, 0, ModuleInfo {}, true, ModuleSeed(i));
            if (slots[i] >= 1 && slots[i] < kVariants)
                mod->SetVariant(slots[i]);
            modules.push_back(std::move(mod));
        }
    } else {
        std::set<int> used;
        for (int i = 0; i < numModules; ++i) {
            const int slot = slots[i];
            const SlotModule* hw = nullptr;
            // If the hardware list names a slot more than once, the last entry is used.
            for (const SlotModule& s : hardware_)
                if (s.slot == slot)
                    hw = &s;
            if (!hw) {
                *why = "PXI slot " + std::to_string(slot) + " (module " + std::to_string(i) + ") holds no module";
                return false;
            }
            if (!used.insert(slot).second) {
                *why = "PXI slot " + std::to_string(slot) + " is given for more than one module (module " +
                    std::to_string(i) + ")";
                return false;
            }
            modules.push_back(std::make_unique<Module>(i, slot, hw->info, false, ModuleSeed(i)));
        }
    }
    modules_ = std::move(modules);
    initialized_ = true;
    offline_ = offline;
    return true;
}

void Crate::Release()
{
    modules_.clear();
    initialized_ = false;
    offline_ = false;
}

// Tries the lock first, so an uncontended call never touches waiting_. waiting_ counts the threads
// currently blocked on the crate lock.
std::unique_lock<std::recursive_mutex> Crate::Lock()
{
    std::unique_lock<std::recursive_mutex> lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock()) {
        waiting_.fetch_add(1, std::memory_order_relaxed);
        lock.lock();
        waiting_.fetch_sub(1, std::memory_order_relaxed);
    }
    return lock;
}

// Builds a fresh, unlocked mutex in place over the old one without destroying it.
void Crate::ResetLockInChild()
{
    // Locked by the forking thread under the thread id it had in the parent: an unlock here would
    // be refused.
    new (&mutex_) std::recursive_mutex;
    waiting_.store(0, std::memory_order_relaxed);
}

double Crate::Now() const
{
    if (virtualClock_)
        return virtualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - kLoadTime).count();
}

// Time is reset to 0 only when switching from the wall clock. Switching on while already on keeps
// the virtual time.
void Crate::UseVirtualClock(bool on)
{
    if (on && !virtualClock_)
        virtualNow_ = 0.0;
    virtualClock_ = on;
}

void Crate::SetClock(double seconds) { virtualNow_ = seconds; }
void Crate::AdvanceClock(double seconds) { virtualNow_ = virtualNow_ + seconds; }

// Modules that already exist are reseeded at once; modules made later get the new seed through
// ModuleSeed in Init.
void Crate::SetSeed(uint64_t seed)
{
    seed_ = seed;
    for (size_t i = 0; i < modules_.size(); ++i)
        modules_[i]->Reseed(ModuleSeed(static_cast<int>(i)));
}

// Modules are released before the guard state is reset. The hooks run last, so they see the
// crate's defaults already restored.
void Crate::ResetAll()
{
    Release();
    ResetGuardState();
    hardware_ = DefaultHardware();
    virtualClock_ = false;
    virtualNow_ = 0.0;
    seed_ = kDefaultSeed;
    for (auto& hook : resetHooks_)
        hook();
}

// Hooks are kept for the crate's lifetime and run in the order they were added at every ResetAll.
void Crate::AddResetHook(std::function<void()> hook) { resetHooks_.push_back(std::move(hook)); }

// ---- crate file ---------------------------------------------------------------------------------

bool ParseCrateFile(std::string_view text, std::vector<SlotModule>* out, std::string* why)
{
    // Modules and slots build up locally; *out is written only when every line passes, so a
    // refused file leaves it untouched.
    std::vector<SlotModule> modules;
    std::set<int> slots;
    size_t lineNo = 0;
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        std::string line(text.substr(0, nl));
        // A last line without a newline is still read; afterwards text is empty and the loop ends.
        text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
        ++lineNo;
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue; // empty or comment line
        std::istringstream in(line);
        long slot, rev, serial, bits, msps;
        std::string rest;
        // Exactly five integers are allowed: a sixth token such as in "2 15 1602 16 250 x" makes
        // the line fail.
        if (!(in >> slot >> rev >> serial >> bits >> msps) || (in >> rest)) {
            *why = "line " + std::to_string(lineNo) + ": expected \"slot revision serial bits msps\"";
            return false;
        }
        if (slot < kFirstSlot || slot > kLastSlot || rev < 0 || rev > 255 || serial < 0 || serial > 0x7FFFFFFF ||
            bits < 8 || bits > 16 || msps < 1 || msps > 10000) {
            *why = "line " + std::to_string(lineNo) + ": value out of range (slot 2..25, bits 8..16)";
            return false;
        }
        // A slot that appears twice refuses the whole file rather than letting one line override
        // the other.
        if (!slots.insert(static_cast<int>(slot)).second) {
            *why = "line " + std::to_string(lineNo) + ": slot " + std::to_string(slot) + " given twice";
            return false;
        }
        modules.push_back(SlotModule {static_cast<int16_t>(slot),
                                      ModuleInfo {static_cast<int16_t>(rev), static_cast<int32_t>(serial),
                                                  static_cast<int16_t>(bits), static_cast<int16_t>(msps)}});
    }
    *out = std::move(modules);
    return true;
}

} // namespace quilo
