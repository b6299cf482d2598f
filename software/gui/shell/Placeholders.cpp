#include "Placeholders.h"

#include "diagnostics/DiagnosticsServices.h"
#include "dsp/DspServices.h"
#include "parameters/CopySettings.h"
#include "results/ResultServices.h"

#include <Forms.h>
#include <NumEdit.h>
#include <Twips.h>

#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

const std::vector<PlaceholderView>& PlaceholderViews()
{
    // Each entry is name, caption, height, width (twips), module-edit objectName or nullptr,
    // hide-on-close; only the three acquisition and histogram views get a module edit, only the
    // DSP views only hide.
    static const std::vector<PlaceholderView> views = {
        {"AcquireADCTracesForm", "Acquire ADC Traces", 11115, 12135, "ADCTracesModNumEdit", false},
        {"AcquireBaselinesForm", "Acquire Baselines", 10620, 11565, "BaselinesModNumEdit", false},
        {"ReadMCAHistogramsForm", "Read Histograms", 11235, 11565, "ReadMCAHistogramsModNumEdit", false},
        {"ReadListModeTracesForm", "Read List Mode Traces", 11070, 14925, nullptr, false},
        {"showDSPval", "Show DSP Parameter Values", 10125, 12200, nullptr, true},
        {"showDSPMemBlock0", "Show DSP Memory Block 0 (0x00049180 - 0x0004FFFF)", 9975, 7935, nullptr, true},
        {"showDSPMemBlock1", "Show DSP Memory Block 1 (0x00050000 - 0x0005FFFF)", 9975, 7935, nullptr, true},
    };
    return views;
}

namespace {

QWidget* CreatePlaceholder(const PlaceholderView& view)
{
    auto* form = new QWidget;
    form->setObjectName(QString::fromLatin1(view.name));
    form->setWindowTitle(QString::fromLatin1(view.caption));
    auto* layout = new QVBoxLayout(form);
    if (view.moduleNumEdit) {
        auto* row = new QFormLayout;
        auto* edit = new qc::NumEdit(form);
        edit->setObjectName(QString::fromLatin1(view.moduleNumEdit));
        // Module numbers 0..23, the same range the main window's module edits use.
        edit->SetRange(0, 23);
        edit->setFixedWidth(qc::TwipsToPixels(900));
        row->addRow(QStringLiteral("Module"), edit);
        layout->addLayout(row);
    }
    auto* note = new QLabel(QString::fromLatin1(view.caption), form);
    note->setAlignment(Qt::AlignCenter);
    note->setEnabled(false);
    layout->addWidget(note, 1);
    // Width and height are taken from the entry's own fields, so a table row lists height before
    // width.
    form->resize(qc::TwipsToPixels(view.widthTwips), qc::TwipsToPixels(view.heightTwips));
    return form;
}

} // namespace

void RegisterPlaceholderForms()
{
    for (const PlaceholderView& view : PlaceholderViews()) {
        qc::FormSpec spec;
        // The lambda holds a copy of the entry, so the factory does not depend on the loop
        // variable after this function returns.
        spec.create = [view] { return CreatePlaceholder(view); };
        spec.hideOnClose = view.hideOnClose;
        qc::Forms::Register(QString::fromLatin1(view.name), std::move(spec));
    }
    // The real forms in place of their stand-ins.
    CopySettings::Register();
    RegisterAcquireADCTracesForm();
    RegisterAcquireBaselinesForm();
    RegisterReadMCAHistogramsForm();
    RegisterReadListModeTracesForm();
    RegisterDspViews();
}
