// The load of the parameter form: lays out and fills every grid and control for the shown module.
#include "DAQParametersSetup.h"

#include "ControlRegisterBits.h"

#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Utilities.h"

#include <MsgBox.h>
#include <NumEdit.h>
#include <VbText.h>

#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <exception>

namespace {

// Sets a flag for the lifetime of the scope.
class FlagScope
{
public:
    explicit FlagScope(bool& flag) : flag_(flag), saved_(flag) { flag_ = true; }
    ~FlagScope() { flag_ = saved_; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
    bool saved_;
};

} // namespace

void DAQParametersSetup::Form_Load()
{
    FlagScope loading(loading_);
    Quilo16_Globals& g = G();
    try {
        RemoveCloseMenuItem(this);
        // The value is not changed: a fresh form shows module 0.
        DAQParSetupModNumEdit->SetMaximum(std::max(0, g.NumModules - 1));
        const int16_t m = ShownModule();
        shownModule_ = m;
        shownRegisterChannel_ = ShownRegisterChannel();
        searchedModule_.reset();

        loadStoppedAtReadBack_ = true;
        if (RetrieveChanParFromModule(m) < 0) {
            qc::ErrorBox(RetrieveChanParFailureText(m));
            return;
        }
        loadStoppedAtReadBack_ = false;

        // A cached range that differs from the edit's runs the edit's handler: SLOW_FILTER_RANGE is
        // written and the channel parameters re-read; the grids are laid out only below.
        LayOutFilterRanges();
        SlowFilterRangeEdit->SetValue(g.SlowFilterRangeValues[m]);

        for (GridId id :
             {GridId::EnergyFilter, GridId::TriggerFilter, GridId::Analog, GridId::Histogram, GridId::DecayTime})
            Grid(id).Layout(m);
        LayOutTauFinder(m);
        for (GridId id : {GridId::PSA, GridId::Baseline})
            Grid(id).Layout(m);

        // Each box that turns checked writes its (unchanged) word back through its handler.
        ShowModCSRBBoxes(m);
        ShowChanCSRABoxes();

        for (GridId id : {GridId::CFDTrigger, GridId::TriggerLengths, GridId::FIFODelays, GridId::Multiplicity,
                          GridId::TrigConfig, GridId::FTNNEna, GridId::QDC})
            Grid(id).Layout(m);
    } catch (const std::exception&) {
        qc::ErrorBox(QStringLiteral("While loading DAQParametersSetup form, failed to convert ChanCSRA"));
    }
}

void DAQParametersSetup::LayOutFilterRanges()
{
    SlowFilterRangeEdit->SetMinimum(1);
    SlowFilterRangeEdit->SetMaximum(6);
    SlowFilterRangeEdit->SetIncrement(1);
    FastFilterRangeEdit->hide();
    FastFilterRangeLabel->hide();
}

void DAQParametersSetup::LayOutTauFinder(int16_t module)
{
    autoTau_->Layout(module);
    AcceptTauValue->setEnabled(false);
}

void DAQParametersSetup::FinishStoppedLoad(int16_t module)
{
    if (!loadStoppedAtReadBack_ || loading_)
        return;
    loadStoppedAtReadBack_ = false;
    LayOutFilterRanges();
    LayOutTauFinder(module);
}
