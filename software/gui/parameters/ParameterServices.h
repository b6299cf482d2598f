// What the parameter-setup subsystem offers the rest of the program.
//
//  - The form DAQParametersSetup, registered under its name. Its registration installs the form's
//    view services (shell/ViewServices.h), through which the shell and the other views refresh it
//    and reach its module selector DAQParSetupModNumEdit.
//  - The grid busy flags (EnergyFilterGridBusy .. QDCGridBusy) of the program-wide state are set
//    by this subsystem while it moves a grid's current cell.
#pragma once
#include <cstdint>

// Registers the parameter forms' factories (a form registered earlier under the same name is
// replaced): the parameter form, its advanced register forms and Copy Settings.
void RegisterParameterForms();

// The refresh operations of the open parameter form (nothing, result 0, while it is closed).
// Refills every grid and the channel control-register boxes of the parameter form (and of the
// advanced channel-register form when it is open) from the channel caches. Boxes whose value
// changes write CHANNEL_CSRA back to the module the form shows. 0, or -1 after its own message.
int16_t UpdateChanParCtrlsOnDAQForm();
// Shows the cached SLOW_FILTER_RANGE of the module and sets the module control-register boxes from
// the cached MODULE_CSRB of the module the form shows. Always 0.
int16_t UpdateModParCtrlsOnDAQForm(int16_t module);
