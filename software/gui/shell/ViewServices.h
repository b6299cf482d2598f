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

    // See UpdateChanParCtrlsOnDAQForm in parameters/ParameterServices.h; installed by
    // DAQParametersSetup::Register, parameters/DAQParametersSetup.cpp.
    int16_t (*UpdateChanParCtrlsOnDAQForm)() = [] { return int16_t {0}; };
    // See UpdateModParCtrlsOnDAQForm in parameters/ParameterServices.h; installed by
    // DAQParametersSetup::Register, parameters/DAQParametersSetup.cpp.
    int16_t (*UpdateModParCtrlsOnDAQForm)(int16_t module) = [](int16_t) { return int16_t {0}; };
    // DAQParSetupModNumEdit; installed by DAQParametersSetup::Register,
    // parameters/DAQParametersSetup.cpp.
    ModuleSelectorService parameterFormModule;

    // ---- Diagnostic acquisition views (AcquireADCTracesForm, AcquireBaselinesForm)

    // See FillSampleIntervalCombos in diagnostics/DiagnosticsServices.h; installed by
    // AcquireADCTracesForm::Register, diagnostics/AcquireADCTracesForm.cpp.
    void (*FillSampleIntervalCombos)(int16_t module) = [](int16_t) {};
    // See SelectSampleIntervalCombos in diagnostics/DiagnosticsServices.h; installed by
    // AcquireADCTracesForm::Register, diagnostics/AcquireADCTracesForm.cpp.
    void (*SelectSampleIntervalCombos)(int16_t module) = [](int16_t) {};
    // ADCTracesModNumEdit; installed by AcquireADCTracesForm::Register,
    // diagnostics/AcquireADCTracesForm.cpp.
    ModuleSelectorService adcTraceModule;
    // BaselinesModNumEdit; installed by AcquireBaselinesForm::Register,
    // diagnostics/AcquireBaselinesForm.cpp.
    ModuleSelectorService baselineModule;

    // ---- Run results views (ReadMCAHistogramsForm, ReadListModeTracesForm)

    // See UpdateMCAHistogramsDuringRun in results/ResultServices.h; installed by
    // ReadMCAHistogramsForm::Register, results/ReadMCAHistogramsForm.cpp.
    void (*UpdateMCAHistogramsDuringRun)() = [] {};
    // ReadMCAHistogramsModNumEdit; installed by ReadMCAHistogramsForm::Register,
    // results/ReadMCAHistogramsForm.cpp.
    ModuleSelectorService histogramModule;
    // The text of the MCA view's file box HistogramDataFile; installed by
    // ReadMCAHistogramsForm::Register, results/ReadMCAHistogramsForm.cpp.
    void (*setHistogramDataFile)(const QString& text) = [](const QString&) {};
    // The text of the list-mode view's file box ListModeDataFile; installed by
    // ReadListModeTracesForm::Register, results/ReadListModeTracesForm.cpp.
    void (*setListModeDataFile)(const QString& text) = [](const QString&) {};
};

// The program's one table of view services.
ViewServices& Views();
