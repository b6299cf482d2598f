// The controls of the parameter form that act on a whole module or register word: the
// control-register boxes and the channel of their CHANNEL_CSRA, the "Advanced Settings" buttons,
// the filter-range edits, the module selector and the decay-time finder.
//
// A module or register channel switch whose read fails leaves everything as it was: the selector
// goes back to the module or channel shown before (without running its handler again) and the
// caches keep that module's values. The decay times found belong to the module searched: a module
// change forgets them (empty found-values grid, Accept disabled), and Accept writes each found
// value exactly into that module.
#include "DAQParametersSetup.h"
#include "EnableOnExit.h"
#include "ParameterServices.h"

#include "shell/FormNames.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/ShellServices.h"

#include <CheckBox.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <VbText.h>

#include <FlexGrid.h>

#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include <array>
#include <exception>
#include <stdexcept>

namespace {

// Panel 1 of the main window's operation status bar, when the main window is there.
void SetOperationStatus(const QString& text)
{
    if (qc::StatusPanel* panel = OperationStatusPanel())
        panel->SetText(text);
}

// The edit greyed (inactive-border colour) and disabled while its handler runs; restored on every
// way out.
class BusyEditScope
{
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

// Sets module m's cached filter range to the edit's value (a whole number), writes it, re-reads
// the module's channel parameters and refreshes the form's channel controls; false after the box
// of a failure.
bool WriteFilterRange(const char* parameter, PerModule<int32_t> Quilo16_Globals::*cache, int16_t m, double value)
{
    Quilo16_Globals& g = G();
    const auto range = qc::CLng(value);
    (g.*cache)[m] = range ? *range : 0;
    if (qd::Quilo16WriteSglModPar(parameter, (g.*cache)[m], m) < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16WriteSglModPar failed to set ") + QLatin1String(parameter) +
                     QStringLiteral(" in module # ") + qc::StrNum(m));
        return false;
    }
    // Not ReReadParameters: its form refresh also sets the module controls; this shows the channel controls only.
    if (RetrieveChanParFromModule(m) < 0) {
        qc::ErrorBox(RetrieveChanParFailureText(m));
        return false;
    }
    UpdateChanParCtrlsOnDAQForm();
    return true;
}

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
            qc::ErrorBox(QStringLiteral("Quilo16WriteSglModPar failed to set MODULE_CSRB in module # ") +
                         qc::StrNum(m));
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
        g.ChanCSRA[c] =
            static_cast<double>(static_cast<int32_t>(box->Value() ? qd::APP32_SetBit(b, w) : qd::APP32_ClrBit(b, w)));
        if (qd::Quilo16WriteSglChanPar("CHANNEL_CSRA", g.ChanCSRA[c], m, c) < 0)
            qc::ErrorBox(QStringLiteral("Quilo16WriteSglChanPar failed to set CHANNEL_CSRA in module # ") +
                         qc::StrNum(m) + QStringLiteral(" channel # ") + qc::StrNum(c));
    } catch (const std::exception&) { }
}

void DAQParametersSetup::CHANCSRAChanNumEdit_ValueChanged(double)
{
    if (restoringSelector_)
        return;
    const int16_t previous = shownRegisterChannel_;
    try {
        Quilo16_Globals& g = G();
        const int16_t c = ShownRegisterChannel();
        const int16_t m = ShownModule();
        // Read into a scratch word: a failed read leaves the cache of that channel as it was.
        double word = 0;
        if (qd::Quilo16ReadSglChanPar("CHANNEL_CSRA", &word, m, c) < 0) {
            qc::ErrorBox(
                QStringLiteral("(Quilo16ReadSglChanPar) failed to read CHANNEL_CSRA. Please check the log file"));
            RestoreSelector(CHANCSRAChanNumEdit, previous);
            return;
        }
        if (!qc::CLng(word))
            throw std::range_error("CHANNEL_CSRA read is no 32-bit word");
        g.ChanCSRA[c] = word;
        shownRegisterChannel_ = c;
        // Each box whose state changes writes the new channel's (unchanged) word back.
        ShowChanCSRABoxes();
    } catch (const std::exception&) {
        qc::ErrorBox(QStringLiteral("(CHANCSRAChanNumEdit_ValueChanged) failed to convert ChanCSRA"));
        if (shownRegisterChannel_ == previous)
            RestoreSelector(CHANCSRAChanNumEdit, previous);
    }
}

void DAQParametersSetup::ChanCSRAAdvancedBits_Button_Click()
{
    qc::LaunchChildForm(formnames::AdvancedChanCSRABitsForm, 7485, 10050);
}

void DAQParametersSetup::ModCSRBAdvancedBits_Button_Click()
{
    qc::LaunchChildForm(formnames::AdvancedModCSRBBitsForm, 5745, 10050);
}

void DAQParametersSetup::RestoreSelector(qc::NumEdit* edit, int16_t value)
{
    restoringSelector_ = true;
    edit->SetValue(value);
    restoringSelector_ = false;
}

// ---- Filter ranges

void DAQParametersSetup::SlowFilterRangeEdit_ValueChanged(double value)
{
    BusyEditScope busy(SlowFilterRangeEdit);
    try {
        WriteFilterRange("SLOW_FILTER_RANGE", &Quilo16_Globals::SlowFilterRangeValues, ShownModule(), value);
    } catch (const std::exception&) { }
}

void DAQParametersSetup::FastFilterRangeEdit_ValueChanged(double value)
{
    EnableOnExit enable(FastFilterRangeEdit);
    FastFilterRangeEdit->setEnabled(false);
    try {
        const int16_t m = ShownModule();
        if (WriteFilterRange("FAST_FILTER_RANGE", &Quilo16_Globals::FastFilterRangeValues, m, value))
            UpdateFastFilterTimeUnit(m);
    } catch (const std::exception&) { }
}

// ---- Module selector

void DAQParametersSetup::DAQParSetupModNumEdit_ValueChanged(double)
{
    if (restoringSelector_)
        return;
    EnableOnExit enable(DAQParSetupModNumEdit);
    DAQParSetupModNumEdit->setEnabled(false);
    const int16_t previous = shownModule_;
    try {
        const int16_t m = ShownModule();
        // A read-back that fails part-way leaves the caches of the module shown so far, and the
        // selector goes back to it: the form never writes one module's words into another.
        const ReadBackSnapshot before(m);
        ParameterReRead reRead;
        reRead.first = m;
        reRead.count = 1;
        reRead.channelModule = m;
        reRead.refreshParameterForm = false; // below, once the form has taken the module
        if (!ReReadParameters(reRead)) {
            before.Restore();
            RestoreSelector(DAQParSetupModNumEdit, previous);
            return;
        }
        shownModule_ = m;
        if (m != previous)
            ForgetFoundDecayTimes();
        UpdateModParCtrlsOnDAQForm(m);
        UpdateChanParCtrlsOnDAQForm();
    } catch (const std::exception&) {
        // A selector value outside the caches: nothing read, the previous module stays shown.
        RestoreSelector(DAQParSetupModNumEdit, previous);
    }
}

// ---- Decay-time finder

void DAQParametersSetup::ForgetFoundDecayTimes()
{
    searchedModule_.reset();
    AcceptTauValue->setEnabled(false);
    if (!autoTau_->LaidOut())
        return;
    RedrawOffScope redraw(AutoTauFinderGrid);
    for (int k = 0; k < ChannelsPerModule; ++k)
        autoTau_->Show(k + 1, 1, QString());
}

void DAQParametersSetup::AutoFindTau_Click()
{
    EnableOnExit enable(AutoFindTau);
    AutoFindTau->setEnabled(false);
    try {
        Quilo16_Globals& g = G();
        const int16_t m = ShownModule();
        // The search fills a scratch table: a failed search leaves the values found before, which
        // the grid still shows and Accept may still write.
        std::array<double, ChannelsPerModule> found {};
        if (qd::Quilo16TauFinder(m, found.data()) < 0) {
            qc::ErrorBox(QStringLiteral("(Quilo16TauFinder) failed to find Tau value. Please check the log file"));
            return;
        }
        {
            RedrawOffScope redraw(AutoTauFinderGrid);
            for (int k = 0; k < ChannelsPerModule; ++k) {
                g.FoundTauValues[k] = found[static_cast<size_t>(k)];
                autoTau_->Show(k + 1, 1,
                               found[static_cast<size_t>(k)] != -1
                                   ? qc::Format(found[static_cast<size_t>(k)], QStringLiteral("0.000"))
                                   : QString());
            }
        }
        searchedModule_ = m;
        AcceptTauValue->setEnabled(true);
    } catch (const std::exception&) { }
}

void DAQParametersSetup::AcceptTauValue_Click()
{
    EnableOnExit enable(AcceptTauValue);
    AcceptTauValue->setEnabled(false);
    // The found values are written only into the module that was searched (a module change in
    // between forgets them).
    if (!searchedModule_)
        return;
    const int16_t m = *searchedModule_;
    RedrawOffScope redraw(DecayTimeGrid);
    try {
        Quilo16_Globals& g = G();
        ParameterGrid& decay = Grid(GridId::DecayTime);
        ParameterGrid& baseline = Grid(GridId::Baseline);
        for (int k = 0; k < ChannelsPerModule; ++k) {
            if (g.FoundTauValues[k] == -1)
                continue;
            const auto c = static_cast<int16_t>(k);
            // Moving the current cell commits the cell left as an operator's move would; a cell
            // that still shows the program's text writes nothing, so the exact values go out.
            DecayTimeGrid->SetRow(k + 1);
            DecayTimeGrid->SetCol(1);
            g.TauValues[k] = g.FoundTauValues[k];
            if (qd::Quilo16WriteSglChanPar("TAU", g.TauValues[k], m, c) < 0) {
                qc::ErrorBox(QStringLiteral("Quilo16WriteSglChanPar failed to set TAU in module # ") + qc::StrNum(m) +
                             QStringLiteral(" channel # ") + qc::StrNum(c));
                return;
            }
            if (qd::Quilo16ReadSglChanPar("TAU", &g.TauValues[k], m, c) < 0) {
                qc::ErrorBox(QStringLiteral("Quilo16ReadSglChanPar failed to read TAU from module # ") + qc::StrNum(m) +
                             QStringLiteral(" channel # ") + qc::StrNum(c));
                return;
            }
            decay.ShowCache(k + 1, 1, m);
            if (qd::Quilo16ReadSglChanPar("BLCUT", &g.BLcutValues[k], m, c) < 0) {
                qc::ErrorBox(QStringLiteral("Quilo16ReadSglChanPar failed to read BLCUT from module # ") +
                             qc::StrNum(m) + QStringLiteral(" channel # ") + qc::StrNum(c));
                return;
            }
            baseline.ShowCache(k + 1, 1, m);
        }
    } catch (const std::exception&) { }
}
