// What the parameter-setup subsystem offers the rest of the program.
//
//  - The refresh operations UpdateChanParCtrlsOnDAQForm and UpdateModParCtrlsOnDAQForm, declared
//    with the shell's view services (shell/ViewServices.h) and defined here
//    (DAQParametersSetup_Refresh.cpp). Callers test IsFormLoaded("DAQParametersSetup") first.
//  - The form DAQParametersSetup, registered under its name; the shell reaches its module selector
//    DAQParSetupModNumEdit by name behind IsFormLoaded.
//  - The grid busy flags (EnergyFilterGridBusy .. QDCGridBusy) of the program-wide state are set
//    by this subsystem while it moves a grid's current cell.
#pragma once
#include "shell/ViewServices.h"

// Registers the parameter forms' factories (the main window calls it once it is built; a form
// registered earlier under the same name is replaced): the parameter form, its advanced
// register forms and Copy Settings.
void RegisterParameterForms();
