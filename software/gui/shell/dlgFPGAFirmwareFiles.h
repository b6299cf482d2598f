// The dialog dlgFPGAFirmwareFiles "Select FPGA Firmware Files": the communication FPGA file
// (CommFPGAfile_<variant>) and the signal-processing FPGA file (SPFPGAfile_<variant>) of each of the
// eight hardware variants, each with its browse image (OpenComFPGAfile_<variant>,
// OpenSPFPGAfile_<variant>). The boxes edit CommFPGAFiles and SPFPGAFiles directly.
#pragma once
#include "VariantFilesDialog.h"

class dlgFPGAFirmwareFiles : public VariantFilesDialog
{
    Q_OBJECT
public:
    dlgFPGAFirmwareFiles();

    // The images' shared browse routine: index 2 x variant + 0 (communication) or + 1
    // (signal-processing), 0 .. 15.
    void BrowseFPGAFile(int index) { BrowseFile(index); }

    // Registers the form under its name.
    static void Register();
};
