// The sample-interval lists of the ADC trace view and the two operations that prepare them.
#include "SampleIntervals.h"

#include "AcquireADCTracesForm.h"
#include "AdcTraceBuffers.h"
#include "DiagnosticsServices.h"
#include "graphs/GraphTools.h"

#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <ComboBox.h>
#include <MsgBox.h>
#include <VbText.h>

#include <algorithm>
#include <cmath>

namespace {

const QStringList Series60 = {QStringLiteral("60 ns"),   QStringLiteral("120 ns"),  QStringLiteral("240 ns"),
                              QStringLiteral("480 ns"),  QStringLiteral("960 ns"),  QStringLiteral("1.92 µs"),
                              QStringLiteral("3.84 µs"), QStringLiteral("7.68 µs"), QStringLiteral("15.36 µs")};
const QStringList Series80 = {QStringLiteral("80 ns"),   QStringLiteral("160 ns"),   QStringLiteral("320 ns"),
                              QStringLiteral("640 ns"),  QStringLiteral("1.28 µs"),  QStringLiteral("2.56 µs"),
                              QStringLiteral("5.12 µs"), QStringLiteral("10.24 µs"), QStringLiteral("20.48 µs")};

// Module numbers index ModRev, ModADCMSPS and ModMinXDT, so anything outside 0..MaxModules-1 is
// kept away from those arrays.
bool KnownModule(int16_t m) { return m >= 0 && m < MaxModules; }

} // namespace

QStringList SampleIntervalTexts(int16_t module)
{
    if (!KnownModule(module))
        return Series60;
    const Quilo16_Globals& g = G();
    const int16_t rev = g.ModRev[module];
    // Revisions 11, 12 and 13 get the 60 ns series whatever their rate.
    if (rev == 11 || rev == 12 || rev == 13)
        return Series60;
    return rev == 15 && g.ModADCMSPS[module] == 250 ? Series80 : Series60;
}

// For example, minXDT 6 and index 4 give 6 x 16 / 100 = 0.96 µs, and minXDT 8 and index 8 give
// 20.48 µs.
double SampleIntervalOf(int16_t minXDT, int index) { return minXDT * std::pow(2.0, index) / 100; }

int SampleIntervalIndex(double interval, int16_t minXDT)
{
    if (!(interval > 0) || minXDT <= 0)
        return 0;
    // Rounds on the log scale: 0.96 µs with minXDT 6 gives log2(16) = 4, and 0.7 µs gives
    // log2(11.67) ≈ 3.54, which rounds to 4.
    const double i = qc::RoundHalfEven(std::log2(interval * 100 / minXDT));
    // An interval so large that the ratio overflows gives log2 of infinity, which maps to the last
    // entry.
    if (!std::isfinite(i))
        return i > 0 ? SampleIntervalEntries - 1 : 0;
    return static_cast<int>(std::clamp(i, 0.0, double(SampleIntervalEntries - 1)));
}

void FillSampleIntervalCombos(int16_t module)
{
    AcquireADCTracesForm* view = AcquireADCTracesForm::OpenForm();
    if (!view)
        return;
    const QStringList texts = SampleIntervalTexts(module);
    // While the view loads, the lists are filled without clearing; at any other time they are
    // emptied first, so repeated fills do not add nine more entries each time.
    if (!ADCTraces().ADCTracesFormLoading)
        for (qc::ComboBox* list : view->SampleIntervalCombos)
            list->Clear();
    for (qc::ComboBox* list : view->SampleIntervalCombos)
        for (const QString& text : texts)
            list->AddItem(text);
}

void SelectSampleIntervalCombos(int16_t module)
{
    AcquireADCTracesForm* view = AcquireADCTracesForm::OpenForm();
    if (!view || !KnownModule(module))
        return;
    const int16_t minXDT = G().ModMinXDT[module];
    for (int g = 0; g < 4; ++g) {
        qc::ComboBox* list = view->SampleIntervalCombo(g);
        const int i = SampleIntervalIndex(G().XDTValues[g], minXDT);
        // An index beyond the entries present, for instance while a list is still empty, leaves
        // that list's selection unchanged.
        if (i < list->ListCount())
            list->SetListIndex(i); // its Click runs to its end here
    }
}

void AcquireADCTracesForm::SampleIntervalCombo_Click(int group)
{
    static const char* const suffix[4] = {" channels # 0 to 3", " channels # 4 to 7", " channels # 8 to 11",
                                          " channels # 12 to 15"};
    const int16_t m = ShownModule();
    const int i = SampleIntervalCombo(group)->ListIndex();
    // A list with no selection (index -1) writes nothing.
    if (i < 0 || !KnownModule(m))
        return;
    Quilo16_Globals& g = G();
    const double v = SampleIntervalOf(g.ModMinXDT[m], i);

    // All four channels of the group get the same interval; the first failing write shows its box
    // and stops, and the channels written before it stay changed.
    for (int channel = 4 * group; channel < 4 * group + 4; ++channel) {
        if (qd::Quilo16WriteSglChanPar("XDT", v, m, static_cast<int16_t>(channel)) < 0) {
            qc::ErrorBox(QStringLiteral("Quilo16WriteSglChanPar failed to set XDT in module # ") + qc::StrNum(m) +
                         QStringLiteral(" channel # ") + qc::StrNum(channel));
            return;
        }
    }
    double readBack = 0;
    // Only the group's first channel is read back, and the module's stored value replaces the
    // computed one in XDTValues.
    if (qd::Quilo16ReadSglChanPar("XDT", &readBack, m, static_cast<int16_t>(4 * group)) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16ReadSglChanPar failed to set XDT in module # ") + qc::StrNum(m) +
                     QLatin1String(suffix[group]));
        return;
    }
    g.XDTValues[group] = readBack;

    // Rescales the group's graph; the single-channel graph follows only when its chosen channel
    // lies in this group.
    channels->AutoScale_Click(group);
    if (ChosenGroup() == group)
        SetSingleChannelInterval(readBack);
}
