// The refresh operations of the parameter form: show the caches after a re-read.
#include "DAQParametersSetup.h"
#include "ParameterServices.h"

#include "ControlRegisterBits.h"

#include "shell/FormNames.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Utilities.h"

#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <VbText.h>

#include <QGroupBox>

#include <exception>
#include <stdexcept>

int16_t UpdateChanParCtrlsOnDAQForm()
{
    DAQParametersSetup* form = DAQParametersSetup::OpenForm();
    return form ? form->RefreshChannelControls() : 0;
}

int16_t UpdateModParCtrlsOnDAQForm(int16_t module)
{
    DAQParametersSetup* form = DAQParametersSetup::OpenForm();
    return form ? form->RefreshModuleControls(module) : 0;
}

// ---- The form's part

void DAQParametersSetup::RefreshGrid(GridId id, int16_t module)
{
    ParameterGrid& grid = Grid(id);
    // A typed text not yet written is replaced by the caches; its editor goes first, so it can
    // never put that text into a cell later.
    grid.DiscardEditor();
    if (grid.LaidOut())
        grid.Refill(module);
    else if (!loading_)
        grid.Layout(module); // a load that stopped early left it unbuilt
}

void DAQParametersSetup::RebuildGrid(GridId id, int16_t module)
{
    ParameterGrid& grid = Grid(id);
    grid.DiscardEditor();
    if (grid.LaidOut() || !loading_)
        grid.Layout(module);
}

int16_t DAQParametersSetup::RefreshChannelControls()
{
    try {
        const int16_t m = ShownModule();
        FinishStoppedLoad(m);
        for (GridId id : {GridId::EnergyFilter, GridId::TriggerFilter, GridId::Analog, GridId::Histogram,
                          GridId::DecayTime, GridId::PSA, GridId::Baseline})
            RefreshGrid(id, m);
        ShowChanCSRABoxes();
        for (GridId id : {GridId::CFDTrigger, GridId::TriggerLengths, GridId::FIFODelays, GridId::Multiplicity})
            RefreshGrid(id, m);
        // The module count may have changed since the load.
        RebuildGrid(GridId::TrigConfig, m);
        RebuildGrid(GridId::FTNNEna, m);
        RefreshGrid(GridId::QDC, m);
        return 0;
    } catch (const std::exception&) {
        qc::ErrorBox(QStringLiteral("(UpdateChanParCtrlsOnDAQForm) failed to convert ChanCSRA"));
        return -1;
    }
}

int16_t DAQParametersSetup::RefreshModuleControls(int16_t module)
{
    try {
        FinishStoppedLoad(ShownModule());
        // A changed value runs the edit's handler: SLOW_FILTER_RANGE is written back, the channel
        // parameters re-read and the channel controls refreshed.
        SlowFilterRangeEdit->SetValue(G().SlowFilterRangeValues[module]);
        ShowModCSRBBoxes(ShownModule());
        return 0;
    } catch (const std::out_of_range&) {
        return -1; // a module outside the caches, reported by the cache itself
    }
}

void DAQParametersSetup::ShowModCSRBBoxes(int16_t m)
{
    const auto word = static_cast<uint32_t>(G().ModCSRB[m]);
    ShowWordOnBoxes(EditModCSRBFrame, ModCSRBTabBits(), word);
    if (IsFormLoaded(formnames::AdvancedModCSRBBitsForm))
        ShowWordOnBoxes(qc::Forms::Find(formnames::AdvancedModCSRBBitsForm), ModCSRBAdvancedBits(), word);
}

void DAQParametersSetup::ShowChanCSRABoxes()
{
    const int16_t c = ShownRegisterChannel();
    const auto word = qc::CLng(G().ChanCSRA[c]);
    if (!word)
        throw std::range_error("ChanCSRA of the shown channel is no 32-bit word");
    const auto bits = static_cast<uint32_t>(*word);
    ShowWordOnBoxes(EditChanCSRAFrame, ChanCSRATabBits(), bits);
    if (IsFormLoaded(formnames::AdvancedChanCSRABitsForm))
        ShowWordOnBoxes(qc::Forms::Find(formnames::AdvancedChanCSRABitsForm), ChanCSRAAdvancedBits(), bits);
}
