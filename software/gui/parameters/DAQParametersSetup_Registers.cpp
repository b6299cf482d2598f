// The controls of the parameter form that act on a whole module or register word: the
// control-register boxes, the filter-range edits, the module selector, the decay-time finder and
// the "Advanced Settings" buttons.
//
// Built: the Click of the tab's register boxes (each sets or clears its bit in the cached word and
// writes the whole word, as the load and the refresh echo it) and the energy filter range edit's
// change (write, re-read, refresh). The handlers marked STUB do nothing yet; they are built with the
// advanced register forms, the module selector and the decay-time finder.
#include "DAQParametersSetup.h"
#include "ParameterServices.h"

#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <VbText.h>

#include <QPalette>
#include <QStyle>

#include <exception>

namespace {

const QString Error = QStringLiteral("Error");

// Panel 1 of the main window's operation status bar, when the main window is there.
void SetOperationStatus(const QString& text)
{
    QWidget* main = qc::Forms::MainWindow();
    auto* bar = main ? main->findChild<qc::StatusBar*>(QStringLiteral("OperationModeStatusBar")) : nullptr;
    if (bar && bar->PanelCount() >= 1)
        bar->Panel(1)->SetText(text);
}

// The edit greyed (inactive-border colour) and disabled while its handler runs; restored on every
// way out.
class BusyEditScope {
public:
    explicit BusyEditScope(qc::NumEdit* edit) : edit_(edit)
    {
        QPalette palette = edit_->palette();
        palette.setColor(QPalette::Base, edit_->style()->standardPalette().color(QPalette::Mid));
        edit_->setPalette(palette);
        edit_->setEnabled(false);
        SetOperationStatus(QStringLiteral("Adjusting energy filter range in progress ..."));
    }
    ~BusyEditScope()
    {
        SetOperationStatus(QStringLiteral(" "));
        QPalette palette = edit_->palette();
        palette.setColor(QPalette::Base, edit_->style()->standardPalette().color(QPalette::Base));
        edit_->setPalette(palette);
        edit_->setEnabled(true);
    }
    BusyEditScope(const BusyEditScope&) = delete;
    BusyEditScope& operator=(const BusyEditScope&) = delete;

private:
    qc::NumEdit* edit_;
};

} // namespace

// ---- Control-register boxes

void DAQParametersSetup::ModCSRBBox_Click(int bit, qc::CheckBox* box)
{
    try {
        Quilo16_Globals& g = G();
        const int16_t m = ShownModule();
        const auto word = static_cast<uint32_t>(g.ModCSRB[m]);
        const auto b = static_cast<uint16_t>(bit);
        g.ModCSRB[m] = static_cast<int32_t>(box->Value() ? qd::APP32_SetBit(b, word) : qd::APP32_ClrBit(b, word));
        if (qd::Quilo16WriteSglModPar("MODULE_CSRB", g.ModCSRB[m], m) < 0)
            qc::MsgBox(QStringLiteral("Quilo16WriteSglModPar failed to set MODULE_CSRB in module # ") + qc::StrNum(m),
                       Error);
    } catch (const std::exception&) {
        // A module outside the caches: reported by the cache, nothing written.
    }
}

void DAQParametersSetup::ChanCSRABox_Click(int bit, qc::CheckBox* box)
{
    try {
        Quilo16_Globals& g = G();
        const int16_t m = ShownModule();
        const int16_t c = ShownRegisterChannel();
        const auto word = qc::CLng(g.ChanCSRA[c]);
        if (!word)
            return; // no 32-bit word to change; the showing paths report it
        const auto b = static_cast<uint16_t>(bit);
        const auto w = static_cast<uint32_t>(*word);
        g.ChanCSRA[c] = static_cast<double>(
            static_cast<int32_t>(box->Value() ? qd::APP32_SetBit(b, w) : qd::APP32_ClrBit(b, w)));
        if (qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", g.ChanCSRA[c], m, c) < 0)
            qc::MsgBox(QStringLiteral("Quilo16WriteSglChanPar failed to set CHANNEL_CSRA in module # ") + qc::StrNum(m)
                           + QStringLiteral(" channel # ") + qc::StrNum(c),
                       Error);
    } catch (const std::exception&) {
    }
}

// STUB: shows another channel's CHANNEL_CSRA on the boxes.
void DAQParametersSetup::CHANCSRAChanNumEdit_ValueChanged(double) {}

// STUB: opens AdvancedChanCSRABitsForm (7485 x 10050 twips) through the child-window launcher.
void DAQParametersSetup::ChanCSRAAdvancedBits_Button_Click() {}

// STUB: opens AdvancedModCSRBBitsForm (5745 x 10050 twips) through the child-window launcher.
void DAQParametersSetup::ModCSRBAdvancedBits_Button_Click() {}

// ---- Filter ranges

void DAQParametersSetup::SlowFilterRangeEdit_ValueChanged(double value)
{
    BusyEditScope busy(SlowFilterRangeEdit);
    try {
        Quilo16_Globals& g = G();
        const int16_t m = ShownModule();
        const auto range = qc::CLng(value);
        g.SlowFilterRangeValues[m] = range ? *range : 0;
        if (qd::Quilo16WriteSglModPar("SLOW_FILTER_RANGE", g.SlowFilterRangeValues[m], m) < 0) {
            qc::MsgBox(QStringLiteral("Quilo16WriteSglModPar failed to set SLOW_FILTER_RANGE in module # ")
                           + qc::StrNum(m),
                       Error);
            return;
        }
        if (RetrieveChanParFromModule(m) < 0) {
            qc::MsgBox(QStringLiteral("RetrieveChanParFromModule (Module # ") + qc::StrNum(m)
                           + QStringLiteral(" ) returned unsuccessfully. Please check the log file"),
                       Error);
            return;
        }
        UpdateChanParCtrlsOnDAQForm();
    } catch (const std::exception&) {
    }
}

// STUB: writes FAST_FILTER_RANGE, re-reads and refreshes the channel parameters, recomputes
// FastFilterTimeUnit. The edit is hidden from the load on.
void DAQParametersSetup::FastFilterRangeEdit_ValueChanged(double) {}

// ---- Module selector

// STUB: reads the new module's module and channel parameters and refreshes the form.
void DAQParametersSetup::DAQParSetupModNumEdit_ValueChanged(double) {}

// ---- Decay-time finder

// STUB: runs Quilo16TauFinder for the shown module and shows the found values.
void DAQParametersSetup::AutoFindTau_Click() {}

// STUB: writes the found decay times and reads back TAU and BLCUT.
void DAQParametersSetup::AcceptTauValue_Click() {}
