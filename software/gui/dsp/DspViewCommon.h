// What the three DSP views share besides the images: the choice of module 0's name file, the
// redraw scope of a flex grid and the main window's progress bar.
#pragma once
#include "shell/Quilo16_Globals.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace qc {
class FlexGrid;
}

// The name file (DSPVarFiles or DSPListFiles) of the module's hardware variant: by ModRev,
// ModADCMSPS and ModADCBits (empty when they match no variant); in Offline Analysis mode the first
// existing file in the order RevF12b250m, RevBCD, RevF14b100m, RevF16b100m, RevF14b250m, RevF16b250m,
// RevF12b500m, RevF14b500m replaces it. A module outside 0..23 has no variant.
QString DspNameFileOf(const PerVariant<std::string>& files, int16_t module);

// The module number a Refresh takes from its edit: the displayed text as a 16-bit integer, or the
// edit's value when the text is no such number.
class QAbstractSpinBox;
int16_t ShownModuleNumber(const QAbstractSpinBox* edit, double value);

// Switches a flex grid's redraw off for the lifetime of the scope.
class GridRedrawOff
{
public:
    explicit GridRedrawOff(qc::FlexGrid* grid);
    ~GridRedrawOff();
    GridRedrawOff(const GridRedrawOff&) = delete;
    GridRedrawOff& operator=(const GridRedrawOff&) = delete;

private:
    qc::FlexGrid* grid_;
};

// The progress step of a memory-block fill at row r of `rows`: only at a multiple of 4096, 100 when
// r + 4096 passes the row count, else (r + 4096) / rows x 100 in single precision.
std::optional<float> MemoryFillProgress(int row, int rows);

// Writes the main window's progress bar Quilo16ProgressBar (nothing while the main window is not loaded).
void SetMainProgressBar(float value);
