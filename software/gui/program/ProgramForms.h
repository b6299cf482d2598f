// The program's forms and dialogs, registered under their names (a form registered earlier under
// the same name is replaced). The program calls it once before it builds the main window; every
// window opened by name is found here. The registration of the views installs their view services
// (shell/ViewServices.h).
#pragma once

void RegisterProgramForms();
