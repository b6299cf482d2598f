/*
 * Registers the three DSP views with the form registry. Each entry pairs a factory that builds the
 * widget with a loader that runs its Form_Load, and marks the form to be hidden rather than
 * destroyed on close.
 */
#include "DspServices.h"
#include "shell/FormNames.h"

#include "showDSPMemBlock.h"
#include "showDSPval.h"

#include <Forms.h>

namespace {

template <class Make, class Load> void RegisterDspView(const char* name, Make make, Load load)
{
    qc::FormSpec spec;
    spec.create = make;
    spec.load = load;
    spec.hideOnClose = true; // the DSP views keep their contents until the program ends
    qc::Forms::Register(QString::fromLatin1(name), std::move(spec));
}

} // namespace

void RegisterDspViews()
{
    RegisterDspView(
        formnames::showDSPval, [] { return new showDSPval; },
        [](QWidget* form) { static_cast<showDSPval*>(form)->Form_Load(); });
    // The block number is captured by value, so each factory builds its own block.
    for (int block = 0; block < 2; ++block)
        RegisterDspView(
            formnames::showDSPMemBlock[block], [block] { return new showDSPMemBlock(block); },
            [](QWidget* form) { static_cast<showDSPMemBlock*>(form)->Form_Load(); });
}
