#include "ParameterReadBack.h"

#include "Quilo16MDIForm.h"
#include "Quilo16_Declarations.h"
#include "Quilo16_Globals.h"
#include "ViewServices.h"

#include <CheckBox.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <VbText.h>

#include <cmath>
#include <stdexcept>

namespace {

// A channel parameter as the library names it, its cache and the code of a failed read.
struct ChanParRead
{
    const char* name;
    PerChannel<double> Quilo16_Globals::*cache;
    int16_t code;
};

using Q = Quilo16_Globals;

// The read order of the channel parameters, each with the code RetrieveChanParFromModule returns
// when its read fails (several parameters share a code).
constexpr ChanParRead ChanParReads[] = {
    {"TRIGGER_RISETIME", &Q::TriggerRiseTimeValues, -1},
    {"TRIGGER_FLATTOP", &Q::TriggerFlatTopValues, -2},
    {"TRIGGER_THRESHOLD", &Q::TriggerThresholdValues, -3},
    {"ENERGY_RISETIME", &Q::EnergyRiseTimeValues, -4},
    {"ENERGY_FLATTOP", &Q::EnergyFlatTopValues, -5},
    {"TAU", &Q::TauValues, -6},
    {"TRACE_LENGTH", &Q::TraceLengthValues, -7},
    {"TRACE_DELAY", &Q::TraceDelayValues, -8},
    {"VOFFSET", &Q::VOffsetValues, -9},
    {"BASELINE_PERCENT", &Q::BaselinePercentValues, -11},
    {"BLCUT", &Q::BLcutValues, -11},
    {"BASELINE_AVERAGE", &Q::BaselineAverageValues, -11},
    {"EMIN", &Q::EMinValues, -12},
    {"BINFACTOR", &Q::BinFactorValues, -13},
    {"CHANNEL_CSRA", &Q::ChanCSRA, -14},
    {"CHANNEL_CSRB", &Q::ChanCSRB, -15},
    {"CFDDelay", &Q::CFDDelayValues, -16},
    {"CFDScale", &Q::CFDScaleValues, -17},
    {"CFDThresh", &Q::CFDThreshValues, -17},
    {"ExtTrigStretch", &Q::ExtTrigStretchValues, -18},
    {"ChanTrigStretch", &Q::ChanTrigStretchValues, -18},
    {"VetoStretch", &Q::VetoStretchValues, -19},
    {"FASTTRIGBACKLEN", &Q::FastTrigBackLenValues, -20},
    {"ExternDelayLen", &Q::ExternDelayLenValues, -21},
    {"FtrigoutDelay", &Q::FtrigoutDelayValues, -22},
    {"MultiplicityMaskL", &Q::MultiplicityMaskLValues, -23},
    {"MultiplicityMaskH", &Q::MultiplicityMaskHValues, -24},
    {"QDCLen0", &Q::QDCLen0Values, -25},
    {"QDCLen1", &Q::QDCLen1Values, -26},
    {"QDCLen2", &Q::QDCLen2Values, -27},
    {"QDCLen3", &Q::QDCLen3Values, -28},
    {"QDCLen4", &Q::QDCLen4Values, -29},
    {"QDCLen5", &Q::QDCLen5Values, -30},
    {"QDCLen6", &Q::QDCLen6Values, -31},
    {"QDCLen7", &Q::QDCLen7Values, -32},
};

struct ModParRead
{
    const char* name;
    PerModule<int32_t> Quilo16_Globals::*cache;
    int16_t code;
};

// The read order of the module parameters, each with the code RetrieveModParFromModule returns
// when its read fails (several parameters share a code).
constexpr ModParRead ModParReads[] = {
    {"MODULE_CSRA", &Q::ModCSRA, -1},
    {"MODULE_CSRB", &Q::ModCSRB, -2},
    {"MAX_EVENTS", &Q::MaxEventsValues, -3},
    {"SYNCH_WAIT", &Q::SynchWaitValues, -4},
    {"IN_SYNCH", &Q::InSynchValues, -5},
    {"HOST_RT_PRESET", &Q::HostRTPresetValues, -5},
    {"SLOW_FILTER_RANGE", &Q::SlowFilterRangeValues, -6},
    {"FAST_FILTER_RANGE", &Q::FastFilterRangeValues, -7},
    {"TrigConfig0", &Q::TrigConfig0Values, -7},
    {"TrigConfig1", &Q::TrigConfig1Values, -7},
    {"TrigConfig2", &Q::TrigConfig2Values, -7},
    {"TrigConfig3", &Q::TrigConfig3Values, -7},
    {"FastTrigBackplaneEna", &Q::FastTrigBackplaneEnaValues, -7},
};

constexpr int GroupsPerModule = 4;
constexpr int ChannelsPerGroup = 4;

// Bit 5 (positive polarity) and bit 14 (high gain) of a channel's CHANNEL_CSRA; false when the
// cached word is no 32-bit integer.
bool DeriveChannelBits(Quilo16_Globals& g, int c)
{
    const std::optional<int32_t> csra = qc::CLng(g.ChanCSRA[c]);
    if (!csra)
        return false;
    const auto word = static_cast<uint32_t>(*csra);
    g.ChanPolarityPositive[c] = qd::APP32_TstBit(5, word) == 1 ? 1 : 0;
    g.ChanGainBit[c] = qd::APP32_TstBit(14, word) == 1 ? 1 : 0;
    return true;
}

// The failures of an XDT step of module m that the procedure named reader runs.
XDTReadFailureTexts XDTTexts(const QString& reader, int16_t m)
{
    return {QStringLiteral("(") + reader + QStringLiteral(") failed to read XDT. Please check the log file"),
            QStringLiteral("Quilo16ReadSglChanPar failed to set XDT in module # ") + qc::StrNum(m)};
}

} // namespace

int16_t RetrieveXDTFromModule(int16_t m, const XDTReadFailureTexts& texts)
{
    Quilo16_Globals& g = G();
    if (m < 0 || m >= MaxModules) {
        qc::ErrorBox(texts.read);
        return -10;
    }
    for (int group = 0; group < GroupsPerModule; ++group) {
        const auto first = static_cast<int16_t>(group * ChannelsPerGroup);
        if (qd::Quilo16ReadSglChanPar("XDT", &g.XDTValues[group], m, first) < 0) {
            qc::ErrorBox(texts.read);
            return -10;
        }
        if (g.XDTValues[group] > 0)
            continue;
        const double smallest = g.ModMinXDT[m] / 100.0;
        for (int k = 0; k < ChannelsPerGroup; ++k) {
            if (qd::Quilo16WriteSglChanPar("XDT", smallest, m, static_cast<int16_t>(first + k)) < 0) {
                qc::ErrorBox(QStringLiteral("Quilo16WriteSglChanPar failed to set XDT in module # ") + qc::StrNum(m));
                return -10;
            }
        }
        if (qd::Quilo16ReadSglChanPar("XDT", &g.XDTValues[group], m, first) < 0) {
            qc::ErrorBox(texts.reread);
            return -10;
        }
    }
    return 0;
}

int16_t RetrieveChanParFromModule(int16_t m)
{
    Quilo16_Globals& g = G();
    const QString convertFailure = QStringLiteral("(RetrieveChanParFromModule) failed to convert ChanCSRA");
    // The repair of the intervals indexes ModMinXDT by m: a module number outside the arrays is a
    // fault of the procedure, reported before anything is read.
    if (m < 0 || m >= MaxModules) {
        qc::ErrorBox(convertFailure);
        return -17;
    }
    for (int c = 0; c < ChannelsPerModule; ++c) {
        for (const ChanParRead& read : ChanParReads) {
            if (qd::Quilo16ReadSglChanPar(read.name, &(g.*read.cache)[c], m, static_cast<int16_t>(c)) < 0) {
                qc::ErrorBox(QStringLiteral("(RetrieveChanParFromModule) failed to read ") + QLatin1String(read.name) +
                             QStringLiteral(". Please check the log file"));
                return read.code;
            }
        }
        if (!DeriveChannelBits(g, c)) {
            qc::ErrorBox(convertFailure);
            return -17;
        }
    }
    return RetrieveXDTFromModule(m, XDTTexts(QStringLiteral("RetrieveChanParFromModule"), m));
}

QString RetrieveChanParFailureText(int16_t m)
{
    return QStringLiteral("RetrieveChanParFromModule (Module # ") + qc::StrNum(m) +
        QStringLiteral(" ) returned unsuccessfully. Please check the log file");
}

int16_t RetrieveModParFromModule(int16_t m)
{
    Quilo16_Globals& g = G();
    if (m < 0 || m >= MaxModules) {
        qc::ErrorBox(QStringLiteral("(RetrieveModParFromModule) module number ") + qc::Digits(m) +
                     QStringLiteral(" lies outside 0 to 23"));
        return -1;
    }
    for (const ModParRead& read : ModParReads) {
        if (qd::Quilo16ReadSglModPar(read.name, &(g.*read.cache)[m], m) < 0) {
            qc::ErrorBox(QStringLiteral("(RetrieveModParFromModule) failed to read ") + QLatin1String(read.name) +
                         QStringLiteral(". Please check the log file"));
            return read.code;
        }
    }
    UpdateFastFilterTimeUnit(m);
    return 0;
}

void UpdateFastFilterTimeUnit(int16_t m)
{
    Quilo16_Globals& g = G();
    // A module whose clock is unknown has no time unit: 0, as for a module never read.
    const int16_t clockMHz = g.ModSampleClockMHz[m];
    g.FastFilterTimeUnit[m] = clockMHz > 0 ? std::ldexp(1.0, g.FastFilterRangeValues[m]) / clockMHz : 0.0;
}

// ---- Snapshot of the read-back caches

ReadBackSnapshot::ReadBackSnapshot(int16_t module) : module_(module)
{
    const Quilo16_Globals& g = G();
    chan_.reserve(std::size(ChanParReads));
    for (const ChanParRead& read : ChanParReads)
        chan_.push_back((g.*read.cache));
    polarity_ = g.ChanPolarityPositive;
    gain_ = g.ChanGainBit;
    xdt_ = g.XDTValues;
    if (module_ < 0 || module_ >= MaxModules)
        return;
    for (const ModParRead& read : ModParReads)
        mod_.push_back((g.*read.cache)[module_]);
    timeUnit_ = g.FastFilterTimeUnit[module_];
}

void ReadBackSnapshot::Restore() const
{
    Quilo16_Globals& g = G();
    for (size_t i = 0; i < chan_.size(); ++i)
        g.*ChanParReads[i].cache = chan_[i];
    g.ChanPolarityPositive = polarity_;
    g.ChanGainBit = gain_;
    g.XDTValues = xdt_;
    for (size_t i = 0; i < mod_.size(); ++i)
        (g.*ModParReads[i].cache)[module_] = mod_[i];
    if (!mod_.empty())
        g.FastFilterTimeUnit[module_] = timeUnit_;
}

int16_t UpdateModParCtrlsOnMainForm(int16_t m)
{
    auto* main = qobject_cast<Quilo16MDIForm*>(qc::Forms::MainWindow());
    if (!main || m < 0 || m >= MaxModules)
        return 0;
    const Quilo16_Globals& g = G();
    main->SynchStartStopCheckBox->SetValue(g.SynchWaitValues[m] == 1);
    main->SynchClocksCheckBox->SetValue(g.InSynchValues[m] == 0);
    main->PresetRunTimeEdit->SetValue(qd::IEEEFloating2Decimal(static_cast<uint32_t>(g.HostRTPresetValues[m])));
    return 0;
}

// ---- Re-read after a change

namespace {

// The module a view's module selector holds (0 when it holds no module number).
int16_t SelectedModule(const std::optional<double>& value) { return value ? qc::CInt(*value).value_or(0) : 0; }

void RefreshOpenViews(const ParameterReRead& what, int16_t m)
{
    using Adc = ParameterReRead::AdcTraceView;
    ViewServices& views = Views();
    const auto lastModule = static_cast<int16_t>(G().NumModules - 1);

    if (what.refreshParameterForm && views.parameterFormModule.value()) {
        // A form on the module just read shows the caches again, on the module it holds once its
        // selector is limited.
        const bool showsModule = views.parameterFormModule.value() == static_cast<double>(m);
        if (what.limitSelectors)
            views.parameterFormModule.setLastModule(lastModule);
        if (showsModule) {
            views.UpdateModParCtrlsOnDAQForm(SelectedModule(views.parameterFormModule.value()));
            views.UpdateChanParCtrlsOnDAQForm();
        }
    }

    if (what.adcTraceView == Adc::NotRefreshed || !views.adcTraceModule.value())
        return;
    if (what.limitSelectors)
        views.adcTraceModule.setLastModule(lastModule);
    const int16_t shown = SelectedModule(views.adcTraceModule.value());
    if (what.adcTraceView == Adc::WhenShowingModule && views.adcTraceModule.value() != static_cast<double>(m))
        return;
    views.FillSampleIntervalCombos(shown);
    // XDTValues hold the intervals of the module just read; the lists write what they select to
    // the module the view shows, so a view on another module first reads that module's own.
    if (shown != m && RetrieveXDTFromModule(shown, XDTTexts(what.xdtReader, shown)) < 0)
        return;
    views.SelectSampleIntervalCombos(shown);
}

} // namespace

bool ReReadParameters(const ParameterReRead& what)
{
    using Run = ParameterReRead::RunParameters;
    for (int k = what.first; k < what.first + what.count; ++k) {
        const auto m = static_cast<int16_t>(k);
        if (RetrieveModParFromModule(m) < 0) {
            qc::ErrorBox(QStringLiteral("RetrieveModParFromModule (Module # ") + qc::StrNum(m) +
                         QStringLiteral(") returned unsuccessfully. Please check the log file"));
            return false;
        }
    }
    if (what.runParameters == Run::AfterModuleReads)
        UpdateModParCtrlsOnMainForm(0);
    if (!what.channelModule)
        return true;
    const int16_t m = *what.channelModule;
    if (RetrieveChanParFromModule(m) < 0) {
        qc::ErrorBox(what.channelFailureText.isEmpty() ? RetrieveChanParFailureText(m) : what.channelFailureText);
        return false;
    }
    if (what.runParameters == Run::AfterChannelReads)
        UpdateModParCtrlsOnMainForm(0);
    RefreshOpenViews(what, m);
    return true;
}
