// What the three DSP views share besides the images: the choice of module 0's name file, the
// redraw scope of a flex grid and the main window's progress bar.
#pragma once
#include "shell/Quilo16_Globals.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qc {
class FlexGrid;
}

// The name file (DSPVarFiles or DSPListFiles) of the module's hardware variant: by ModRev,
// ModADCMSPS and ModADCBits (empty when they match no variant); in Offline Analysis mode the first
// existing file in the order RevF12b250m, RevBCD, RevF14b100m, RevF16b100m, RevF14b250m, RevF16b250m,
// RevF12b500m, RevF14b500m replaces it. A module outside 0..23 has no variant.
QString DspNameFileOf(const PerVariant<std::string>& files, int16_t module);

// The lines of the module's name file (DspNameFileOf) and its path; when the path names no existing
// file, the message "Quilo16 DSP <kind> File <path> doesn't exist. Please check boot file paths."
// (kind "Var" or "List") is shown and there are no lines.
std::optional<std::vector<QString>> ReadDspNameFile(const PerVariant<std::string>& files, int16_t module,
                                                    const char* kind, QString& path);

// The name file a view last named its rows from, or tried to. A view opened before the boot finds
// no variant for module 0, so its rows get their names at the first Refresh that finds the file.
struct DspNamesSource
{
    QString path; // the file last tried
    bool existed = false; // it could be read
    // True when module 0's name file now is another one, or the one tried has appeared since.
    bool RenameDue(const PerVariant<std::string>& files) const;
};

// Reads `words` DSP words from `address` of the module into the image from element `first` in one
// call (Quilo16IMbufferIO); in Offline Analysis mode those elements become 0 without a call. The
// library's status (0 offline).
int32_t ReadDspWords(CheckedArray<int32_t, 65536>& image, int first, int words, uint32_t address, int16_t module);
// "<who>: Quilo16IMbufferIO for module # <module> failed, retval = <status>".
QString BufferFailureText(const QString& who, int16_t module, int32_t status);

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

// Moves the main window's progress bar through every step of a fill of `rows` rows that takes no
// time of its own (its texts are made as the grid shows them): the bar takes each value in turn,
// and is drawn once afterwards rather than at every step.
void ShowMemoryFillProgress(int rows);
