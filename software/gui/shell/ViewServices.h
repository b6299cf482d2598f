// The services that the views offer to the shell and to one another, so that the shell includes no
// view folder and no view folder includes another. Each view installs its services when it is
// registered (its Register); until then every service does nothing and reports nothing. The
// services of a view act on its open form only: while the form is closed they do nothing (a value
// is empty, a result 0).
#pragma once
#include <QString>

#include <cstdint>
#include <optional>

namespace qc {
class NumEdit;
} // namespace qc

// A view's module selector: the value it holds (empty while the view is closed) and the setting of
// the last module it offers.
struct ModuleSelectorService
{
    std::optional<double> (*value)() = [] { return std::optional<double>(); };
    void (*setLastModule)(int16_t lastModule) = [](int16_t) {};
};

// The selector service of a view whose open form openForm finds (null while it is closed), on the
// form's module edit.
template <class Form, Form* (*openForm)(), qc::NumEdit* Form::*edit> ModuleSelectorService ModuleSelectorOf()
{
    return {[]() -> std::optional<double> {
                const Form* form = openForm();
                return form ? std::optional<double>((form->*edit)->Value()) : std::nullopt;
            },
            [](int16_t lastModule) {
                if (Form* form = openForm())
                    (form->*edit)->SetMaximum(lastModule);
            }};
}

struct ViewServices
{
    // ---- Parameter setup (DAQParametersSetup)

    // Refills every grid and the channel control-register boxes of the parameter form (and of the
    // advanced channel-register form when it is open) from the channel caches. Boxes whose value
    // changes write CHANNEL_CSRA back to the module the form shows. 0, or -1 after its own message.
    int16_t (*UpdateChanParCtrlsOnDAQForm)() = [] { return int16_t {0}; };
    // Shows the cached SLOW_FILTER_RANGE of the module and sets the module control-register boxes
    // from the cached MODULE_CSRB of the module the form shows. Always 0.
    int16_t (*UpdateModParCtrlsOnDAQForm)(int16_t module) = [](int16_t) { return int16_t {0}; };
    // DAQParSetupModNumEdit.
    ModuleSelectorService parameterFormModule;

    // ---- Diagnostic acquisition views (AcquireADCTracesForm, AcquireBaselinesForm)

    // Fills the four sample-interval lists of the ADC-trace view with the nine intervals of the
    // module's series (80 ns steps for a revision-F module at 250 MSPS, else 60 ns), leaving them
    // unselected.
    void (*FillSampleIntervalCombos)(int16_t module) = [](int16_t) {};
    // Selects in each list the entry nearest to XDTValues(group) on the doubling scale of
    // ModMinXDT(module); each selection writes its interval to the four channels of its group of
    // the module the view shows and reads it back into XDTValues.
    void (*SelectSampleIntervalCombos)(int16_t module) = [](int16_t) {};
    // ADCTracesModNumEdit and BaselinesModNumEdit.
    ModuleSelectorService adcTraceModule;
    ModuleSelectorService baselineModule;

    // ---- Run results views (ReadMCAHistogramsForm, ReadListModeTracesForm)

    // Refreshes the MCA view during an MCA run: reads the histogram of the view's single channel
    // from the view's module and plots it, then each channel ticked on the group graphs. The first
    // failed read shows its "Error" box and ends the refresh; the run goes on.
    void (*UpdateMCAHistogramsDuringRun)() = [] {};
    // ReadMCAHistogramsModNumEdit.
    ModuleSelectorService histogramModule;
    // The text of the views' file boxes HistogramDataFile and ListModeDataFile.
    void (*setHistogramDataFile)(const QString& text) = [](const QString&) {};
    void (*setListModeDataFile)(const QString& text) = [](const QString&) {};
};

// The program's one table of view services.
ViewServices& Views();
