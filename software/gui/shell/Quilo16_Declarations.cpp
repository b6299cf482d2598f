// The binding of libQuiloAppDLL.so: load by absolute path, bind by name at the first call, report
// a missing library or function once, fall back for a call that cannot be made.
#include "Quilo16_Declarations.h"

#include <MsgBox.h>

#include <QString>

#include <dlfcn.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>
#include <type_traits>

namespace {

constexpr const char* kLibraryFile = "libQuiloAppDLL.so";

struct LibraryState
{
    std::string pathOverride; // set by the test seam only
    void* handle = nullptr;
    bool openTried = false;
    unsigned generation = 1; // every bound pointer belongs to one generation; a reset starts the next
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

std::string DefaultLibraryPath()
{
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute())
        return {};
    return (exe.parent_path() / kLibraryFile).string();
}

QString Local(const char* text) { return QString::fromLocal8Bit(text ? text : "unknown reason"); }

// The library's handle, loading it on first need; null when it cannot be loaded. The attempt is
// marked before the box is shown, so a call made while the box is open fails without a second box.
void* Library()
{
    LibraryState& s = State();
    if (s.openTried)
        return s.handle;
    s.openTried = true;
    const std::string path = qd::LibraryPath();
    QString reason;
    if (path.empty()) {
        reason = QStringLiteral("the folder of the program could not be determined");
    } else if (path.front() != '/') {
        reason = QStringLiteral("the path is not absolute"); // a bare name would go through the search path
    } else {
        s.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (s.handle)
            return s.handle;
        reason = Local(dlerror());
    }
    qc::ErrorBox(QStringLiteral("The instrument library %1 could not be loaded: %2")
                     .arg(QString::fromLocal8Bit(path.empty() ? kLibraryFile : path.c_str()), reason));
    return nullptr;
}

// The address of function name in the library; null (after a box) when it is missing.
void* Lookup(const char* name)
{
    void* lib = Library();
    if (!lib)
        return nullptr;
    dlerror(); // clear an older message
    if (void* symbol = dlsym(lib, name))
        return symbol;
    qc::ErrorBox(
        QStringLiteral("The function %1 was not found in the instrument library %2: %3")
            .arg(QString::fromLatin1(name), QString::fromLocal8Bit(qd::LibraryPath().c_str()), Local(dlerror())));
    return nullptr;
}

// The cached pointer of the function Tag names (Tag::Fn is decltype(&::Name)); bound on the first
// call of each generation.
template <class Tag> typename Tag::Fn Bound()
{
    static typename Tag::Fn fn = nullptr;
    static unsigned boundIn = 0;
    const unsigned generation = State().generation;
    if (boundIn != generation) {
        // Marked before the lookup, and without the pointer of an earlier generation: a call made
        // while the lookup's box is open takes the fallback and shows no second box.
        boundIn = generation;
        fn = nullptr;
        fn = reinterpret_cast<typename Tag::Fn>(Lookup(Tag::name));
    }
    return fn;
}

template <class Fn> struct Signature;
template <class R, class... A> struct Signature<R (*)(A...)>
{
    using Result = R;
    // The result of a call that could not be made: a negative status, or 0 for a Double result.
    static R Failed(A...)
    {
        if constexpr (std::is_same_v<R, double>) {
            return 0.0;
        } else {
            static_assert(std::is_same_v<R, int32_t>, "a value function needs its own fallback");
            return QUILO16_E_UNAVAILABLE;
        }
    }
};

// Fallbacks of the value functions and of the message log: the library's own results.
namespace fallback {
uint32_t SetBit(uint16_t bit, uint32_t value) { return bit < 32 ? value | (1u << bit) : value; }
uint32_t ClrBit(uint16_t bit, uint32_t value) { return bit < 32 ? value & ~(1u << bit) : value; }
uint16_t TstBit(uint16_t bit, uint32_t value) { return bit < 32 ? (value >> bit) & 1u : 0; }
// The conversion to float rounds to nearest (ties to even) and gives infinity beyond the range.
uint32_t ToIEEE(double value) { return std::bit_cast<uint32_t>(static_cast<float>(value)); }
double FromIEEE(uint32_t bits) { return static_cast<double>(std::bit_cast<float>(bits)); }
int32_t ReadMSGFile(char* text)
{
    if (text)
        text[0] = '\0';
    return QUILO16_E_UNAVAILABLE;
}
} // namespace fallback

} // namespace

static_assert(std::numeric_limits<float>::is_iec559, "the value fallbacks need IEEE-754 floats");

// One wrapper: qd::Name with the contract's own signature (the qualified definition must match
// the declaration in Quilo16_Declarations.h, which takes its type from QuiloAppDLL.h).
#define QD_BIND_WITH(Name, Fallback, Params, Args)                                                                     \
    namespace {                                                                                                        \
    struct Name##Tag                                                                                                   \
    {                                                                                                                  \
        using Fn = decltype(&::Name);                                                                                  \
        static constexpr const char* name = #Name;                                                                     \
    };                                                                                                                 \
    }                                                                                                                  \
    Signature<decltype(&::Name)>::Result qd::Name Params                                                               \
    {                                                                                                                  \
        if (const auto fn = Bound<Name##Tag>())                                                                        \
            return fn Args;                                                                                            \
        return Fallback Args;                                                                                          \
    }
#define QD_BIND(Name, Params, Args) QD_BIND_WITH(Name, Signature<decltype(&::Name)>::Failed, Params, Args)

// ---- System
QD_BIND(Quilo16InitSystem, (int16_t NumModules, const int16_t* PXISlotMap, int16_t OfflineMode),
        (NumModules, PXISlotMap, OfflineMode))
QD_BIND(Quilo16ExitSystem, (int16_t ModNum), (ModNum))
QD_BIND(Quilo16BootModule,
        (const char* ComFPGAConfigFile, const char* SPFPGAConfigFile, const char* TrigFPGAConfigFile,
         const char* DSPCodeFile, const char* DSPParFile, const char* DSPVarFile, int16_t ModNum, uint32_t BootPattern),
        (ComFPGAConfigFile, SPFPGAConfigFile, TrigFPGAConfigFile, DSPCodeFile, DSPParFile, DSPVarFile, ModNum,
         BootPattern))
QD_BIND(Quilo16ReadModuleInfo,
        (int16_t ModNum, int16_t* ModRev, int32_t* ModSerNum, int16_t* ModADCBits, int16_t* ModADCMSPS),
        (ModNum, ModRev, ModSerNum, ModADCBits, ModADCMSPS))
QD_BIND(Quilo16SetOfflineVariant, (int16_t ModNum, int16_t OfflineVariant), (ModNum, OfflineVariant))

// ---- Parameters
QD_BIND(Quilo16ReadSglChanPar, (const char* ChanParName, double* ChanParData, int16_t ModNum, int16_t ChanNum),
        (ChanParName, ChanParData, ModNum, ChanNum))
QD_BIND(Quilo16WriteSglChanPar, (const char* ChanParName, double ChanParData, int16_t ModNum, int16_t ChanNum),
        (ChanParName, ChanParData, ModNum, ChanNum))
QD_BIND(Quilo16ReadSglModPar, (const char* ModParName, int32_t* ModParData, int16_t ModNum),
        (ModParName, ModParData, ModNum))
QD_BIND(Quilo16WriteSglModPar, (const char* ModParName, int32_t ModParData, int16_t ModNum),
        (ModParName, ModParData, ModNum))
QD_BIND(Quilo16CopyDSPParameters,
        (int16_t BitMask, int16_t SourceModule, int16_t SourceChannel, const int16_t* DestinationMask),
        (BitMask, SourceModule, SourceChannel, DestinationMask))
QD_BIND(Quilo16LoadDSPParametersFromFile, (const char* FileName), (FileName))
QD_BIND(Quilo16SaveDSPParametersToFile, (const char* FileName), (FileName))
QD_BIND(Quilo16TauFinder, (int16_t ModNum, double* Tau), (ModNum, Tau))
QD_BIND(Quilo16AdjustOffsets, (int16_t ModNum), (ModNum))

// ---- Runs
QD_BIND(Quilo16StartHistogramRun, (int16_t NumModules, int16_t mode), (NumModules, mode))
QD_BIND(Quilo16StartListModeRun, (int16_t NumModules, int16_t RunType, int16_t mode), (NumModules, RunType, mode))
QD_BIND(Quilo16CheckRunStatus, (int16_t ModNum), (ModNum))
QD_BIND(Quilo16EndRun, (int16_t NumModules), (NumModules))
QD_BIND(Quilo16SaveExternalFIFODataToFile,
        (const char* FileName, uint32_t* nFIFOWords, int16_t ModNum, int16_t EndOfRunRead),
        (FileName, nFIFOWords, ModNum, EndOfRunRead))
QD_BIND(Quilo16SaveHistogramToFile, (const char* FileName, int16_t ModNum), (FileName, ModNum))

// ---- Statistics
QD_BIND(Quilo16ReadStatisticsFromModule, (uint32_t * Statistics, int16_t ModNum), (Statistics, ModNum))
QD_BIND(Quilo16ComputeProcessedEvents, (const uint32_t* Statistics, int16_t ModNum), (Statistics, ModNum))
QD_BIND(Quilo16ComputeRealTime, (const uint32_t* Statistics, int16_t ModNum), (Statistics, ModNum))
QD_BIND(Quilo16ComputeLiveTime, (const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum),
        (Statistics, ModNum, ChanNum))
QD_BIND(Quilo16ComputeInputCountRate, (const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum),
        (Statistics, ModNum, ChanNum))
QD_BIND(Quilo16ComputeOutputCountRate, (const uint32_t* Statistics, int16_t ModNum, int16_t ChanNum),
        (Statistics, ModNum, ChanNum))

// ---- Traces
QD_BIND(Quilo16AcquireADCTrace, (int16_t ModNum), (ModNum))
QD_BIND(Quilo16ReadSglChanADCTrace, (uint16_t * Trace_Buffer, uint32_t Trace_Length, int16_t ModNum, int16_t ChanNum),
        (Trace_Buffer, Trace_Length, ModNum, ChanNum))
QD_BIND(Quilo16AcquireBaselines, (int16_t ModNum), (ModNum))
QD_BIND(Quilo16ReadSglChanBaselines,
        (double* Baselines, double* TimeStamps, uint32_t NumBases, int16_t ModNum, int16_t ChanNum),
        (Baselines, TimeStamps, NumBases, ModNum, ChanNum))
QD_BIND(Quilo16complexFFT, (double* data, uint32_t length), (data, length))

// ---- Results
QD_BIND(Quilo16ReadHistogramFromModule, (uint32_t * Histogram, uint32_t NumWords, int16_t ModNum, int16_t ChanNum),
        (Histogram, NumWords, ModNum, ChanNum))
QD_BIND(Quilo16ReadHistogramFromFile,
        (const char* FileName, uint32_t* Histogram, uint32_t NumWords, int16_t ModNum, int16_t ChanNum),
        (FileName, Histogram, NumWords, ModNum, ChanNum))
QD_BIND(Quilo16GetModuleEvents, (const char* FileName, uint32_t* ModuleEvents), (FileName, ModuleEvents))
QD_BIND(Quilo16GetEventsInfo, (const char* FileName, uint32_t* EventInformation, int16_t ModuleNumber),
        (FileName, EventInformation, ModuleNumber))
QD_BIND(Quilo16ReadListModeTrace, (const char* FileName, uint16_t* Trace_Data, int16_t NumWords, uint32_t FileLocation),
        (FileName, Trace_Data, NumWords, FileLocation))
QD_BIND(Quilo16ComputeFastFiltersOffline,
        (const char* FileName, int16_t ModuleNumber, int16_t ChannelNumber, uint32_t FileLocation,
         int16_t RcdTraceLength, uint16_t* RcdTrace, double* fastfilter, double* cfd),
        (FileName, ModuleNumber, ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, fastfilter, cfd))
QD_BIND(Quilo16ComputeSlowFiltersOffline,
        (const char* FileName, int16_t ModuleNumber, int16_t ChannelNumber, uint32_t FileLocation,
         int16_t RcdTraceLength, uint16_t* RcdTrace, double* slowfilter),
        (FileName, ModuleNumber, ChannelNumber, FileLocation, RcdTraceLength, RcdTrace, slowfilter))

// ---- DSP memory
QD_BIND(Quilo16IMbufferIO, (uint32_t * Buffer, uint32_t NumWords, uint32_t Address, int16_t Direction, int16_t ModNum),
        (Buffer, NumWords, Address, Direction, ModNum))
QD_BIND(Quilo16ControlTaskRun, (int16_t ModNum, uint32_t ControlTask, uint32_t Max_Poll),
        (ModNum, ControlTask, Max_Poll))

// ---- Values
QD_BIND_WITH(APP32_SetBit, fallback::SetBit, (uint16_t bit, uint32_t Value), (bit, Value))
QD_BIND_WITH(APP32_ClrBit, fallback::ClrBit, (uint16_t bit, uint32_t Value), (bit, Value))
QD_BIND_WITH(APP32_TstBit, fallback::TstBit, (uint16_t bit, uint32_t Value), (bit, Value))
QD_BIND_WITH(Decimal2IEEEFloating, fallback::ToIEEE, (double DecimalNumber), (DecimalNumber))
QD_BIND_WITH(IEEEFloating2Decimal, fallback::FromIEEE, (uint32_t IEEEFloatingNumber), (IEEEFloatingNumber))
QD_BIND_WITH(Quilo16ReadMSGFile, fallback::ReadMSGFile, (char* ReturnMsgStr), (ReturnMsgStr))

#undef QD_BIND
#undef QD_BIND_WITH

namespace qd {

std::string Quilo16ReadMSGFile()
{
    std::string text(QUILO16_MSG_BUFFER_CHARS, '\0');
    if (qd::Quilo16ReadMSGFile(text.data()) < 0)
        return {};
    // The library ends the text with a NUL within the buffer; never read past it even if it did not.
    text.resize(strnlen(text.data(), QUILO16_MSG_BUFFER_CHARS - 1));
    return text;
}

std::string LibraryPath()
{
    const LibraryState& s = State();
    return s.pathOverride.empty() ? DefaultLibraryPath() : s.pathOverride;
}

void SetLibraryPathForTesting(const std::string& path)
{
    State().pathOverride = path;
    ResetBinding();
}

void ResetBinding()
{
    LibraryState& s = State();
    s.handle = nullptr;
    s.openTried = false;
    ++s.generation;
}

} // namespace qd
