// The dialog dlgDSPCodeFiles "Select DSP Code Files": the DSP code file (DSPcodefile_<variant>),
// the DSP variable file (DSPvarfile_<variant>) and the DSP list file (DSPlistfile_<variant>) of each
// of the eight hardware variants, each with its browse image (OpenDSPcodefile_<variant>,
// OpenDSPvarfile_<variant>, OpenDSPlistfile_<variant>). The boxes edit DSPCodeFiles, DSPVarFiles and
// DSPListFiles directly.
#pragma once
#include "VariantFilesDialog.h"

class dlgDSPCodeFiles : public VariantFilesDialog
{
    Q_OBJECT
public:
    dlgDSPCodeFiles();

    // The images' shared browse routine: index 3 x variant + 0 (code), + 1 (var) or + 2 (list),
    // 0 .. 23.
    void BrowseDSPFile(int index) { BrowseFile(index); }

    // Registers the form under its name.
    static void Register();
};
