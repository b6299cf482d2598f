/*
 * Supplies the two FPGA file rows to the shared per-variant dialog, which builds and runs the
 * form. Register adds it to the form registry.
 */
#include "dlgFPGAFirmwareFiles.h"

#include "DialogForms.h"
#include "FormNames.h"

namespace {

const VariantFilesLayout& Layout()
{
    // Static, so it outlives the constructor call. The two rows sit at 360 and 720 twips inside a
    // 1215-twip frame.
    static const VariantFilesLayout layout {
        formnames::dlgFPGAFirmwareFiles,
        "Select FPGA Firmware Files",
        "_FPGAFirmwareFiles",
        " FPGA Firmware Files",
        1215,
        {
            {"Comm. FPGA", "CommFPGAfile_", "OpenComFPGAfile_", "Select the communication FPGA file",
             &Quilo16_Globals::CommFPGAFiles, 360, 360, 360},
            {"SP. FPGA", "SPFPGAfile_", "OpenSPFPGAfile_", "Select the signal processing FPGA file",
             &Quilo16_Globals::SPFPGAFiles, 720, 720, 720},
        },
        "ReturnfromdlgFPGAFirmwareFiles",
        {3360, 10850, 1335, 495},
        7965,
        11550,
    };
    return layout;
}

} // namespace

dlgFPGAFirmwareFiles::dlgFPGAFirmwareFiles() : VariantFilesDialog(Layout()) { }

void dlgFPGAFirmwareFiles::Register() { RegisterDialogForm<dlgFPGAFirmwareFiles>(formnames::dlgFPGAFirmwareFiles); }
