/*
 * Supplies the DSP code, var and list rows to the shared per-variant dialog, which builds and runs
 * the form. Register adds it to the form registry under its name.
 */
#include "dlgDSPCodeFiles.h"

#include "DialogForms.h"
#include "FormNames.h"

namespace {

const VariantFilesLayout& Layout()
{
    // Built once and kept, because the base constructor takes it by reference. Label tops of 360,
    // 620 and 880 twips fit the three rows inside the 1250-twip frame.
    static const VariantFilesLayout layout {
        formnames::dlgDSPCodeFiles,
        "Select DSP Code Files",
        "_DSPCodeFiles",
        " DSP Code Files",
        1250,
        {
            {"DSP code", "DSPcodefile_", "OpenDSPcodefile_", "Select the DSP code file", &Quilo16_Globals::DSPCodeFiles,
             360, 360, 360},
            {"DSP var file", "DSPvarfile_", "OpenDSPvarfile_", "Select the DSP var file", &Quilo16_Globals::DSPVarFiles,
             620, 630, 620},
            {"DSP list file", "DSPlistfile_", "OpenDSPlistfile_", "Select the DSP list file",
             &Quilo16_Globals::DSPListFiles, 880, 900, 880},
        },
        "ReturnfromdlgDSPCodeFiles",
        {3120, 10900, 1695, 495},
        7965,
        11550,
    };
    return layout;
}

} // namespace

dlgDSPCodeFiles::dlgDSPCodeFiles() : VariantFilesDialog(Layout()) { }

void dlgDSPCodeFiles::Register() { RegisterDialogForm<dlgDSPCodeFiles>(formnames::dlgDSPCodeFiles); }
