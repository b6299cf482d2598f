/*
 * Helpers the DSP views call around each load and Refresh. A view gets its name file through
 * ReadDspNameFile, which asks DspNameFileOf, and keeps the outcome in a DspNamesSource, whose
 * RenameDue later tells it to read again. ReadDspWords fills an image from a module, or with zeros
 * offline, and BufferFailureText words a failed read. The progress helpers drive the main window's
 * bar in 4096-row steps and do nothing when there is no bar.
 */
#include "DspViewCommon.h"

#include "DspNameFile.h"
#include "shell/FileNames.h"
#include "shell/HardwareVariants.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/ShellServices.h"

#include <FlexGrid.h>
#include <MsgBox.h>
#include <StatusBar.h>
#include <VbText.h>

#include <QAbstractSpinBox>

#include <array>

QString DspNameFileOf(const PerVariant<std::string>& files, int16_t module)
{
    const Quilo16_Globals& g = G();
    QString path;
    // A module outside 0 .. MaxModules - 1, or one whose keys match no variant, leaves the path
    // empty unless the offline search below finds a file.
    if (module >= 0 && module < MaxModules)
        if (const auto variant = VariantOfModuleKey(g.ModRev[module], g.ModADCMSPS[module], g.ModADCBits[module]))
            path = FileNameText(files[*variant]);
    // Offline, the first existing file in the fixed order wins even over the module's own existing
    // file.
    if (g.OfflineAnalysisMode == 1) {
        static constexpr std::array<HardwareVariant, NumHardwareVariants> order {
            RevF12b250m, RevBCD, RevF14b100m, RevF16b100m, RevF14b250m, RevF16b250m, RevF12b500m, RevF14b500m};
        for (HardwareVariant v : order) {
            const QString candidate = FileNameText(files[v]);
            if (dspnames::FileExists(candidate))
                return candidate;
        }
    }
    return path;
}

std::optional<std::vector<QString>> ReadDspNameFile(const PerVariant<std::string>& files, int16_t module,
                                                    const char* kind, QString& path)
{
    path = DspNameFileOf(files, module);
    // A path naming no regular file is not opened, so one error box covers both a missing file and
    // one that ReadLines refuses.
    std::optional<std::vector<QString>> lines = dspnames::FileExists(path) ? dspnames::ReadLines(path) : std::nullopt;
    if (!lines)
        qc::ErrorBox(QStringLiteral("Quilo16 DSP ") + QLatin1String(kind) + QStringLiteral(" File ") + path +
                     QStringLiteral(" doesn't exist. Please check boot file paths."));
    return lines;
}

bool DspNamesSource::RenameDue(const PerVariant<std::string>& files) const
{
    // Module 0 is asked whatever module the view shows, because the rows are always named from
    // module 0's file.
    const QString now = DspNameFileOf(files, 0);
    // A file that was not there before and now exists also counts; a path that existed and is
    // unchanged is not read again, even if the file's contents changed.
    return now != path || (!existed && dspnames::FileExists(now));
}

int32_t ReadDspWords(CheckedArray<int32_t, 65536>& image, int first, int words, uint32_t address, int16_t module)
{
    // Any nonzero Offline Analysis value clears the run and reports status 0 without calling the
    // library.
    if (G().OfflineAnalysisMode != 0) {
        for (int i = 0; i < words; ++i)
            image[first + i] = 0;
        return 0;
    }
    (void)image[first + words - 1]; // the whole run lies in the image (throws otherwise)
    // The image's int32 elements are filled in place through a uint32 pointer to the same storage;
    // the read passes 1 where showDSPval's write passes 0.
    return qd::Quilo16IMbufferIO(reinterpret_cast<uint32_t*>(&image[first]), static_cast<uint32_t>(words), address, 1,
                                 module);
}

QString BufferFailureText(const QString& who, int16_t module, int32_t status)
{
    return who + QStringLiteral(": Quilo16IMbufferIO for module # ") + qc::Digits(module) +
        QStringLiteral(" failed, retval = ") + qc::Digits(status);
}

int16_t ShownModuleNumber(const QAbstractSpinBox* edit, double value)
{
    // The displayed text wins, so the module used is the one the operator sees. If the text is no
    // 16-bit integer, value is used, and a value CInt cannot convert gives 0.
    if (const auto shown = qc::CInt(edit->text()))
        return *shown;
    return qc::CInt(value).value_or(0);
}

// Redraw is switched back on in the destructor, so it returns even when the scope is left by an
// exception.
GridRedrawOff::GridRedrawOff(qc::FlexGrid* grid) : grid_(grid) { grid_->SetRedraw(false); }

GridRedrawOff::~GridRedrawOff() { grid_->SetRedraw(true); }

std::optional<float> MemoryFillProgress(int row, int rows)
{
    // For example, with 28288 rows, r = 4096 gives 8192 / 28288 x 100 ≈ 28.96, and r = 24576 gives
    // 100, since 28672 passes 28288.
    if (row <= 0 || row % 4096 != 0 || rows <= 0)
        return std::nullopt;
    if (row + 4096 > rows)
        return 100.0F;
    return static_cast<float>(static_cast<float>(row + 4096) / static_cast<float>(rows) * 100.0F);
}

void SetMainProgressBar(float value)
{
    if (qc::ProgressBar* bar = MainProgressBar())
        bar->SetValue(value);
}

void ShowMemoryFillProgress(int rows)
{
    qc::ProgressBar* bar = MainProgressBar();
    if (!bar)
        return;
    // The bar's previous update state is put back rather than simply switched on.
    const bool drawing = bar->updatesEnabled();
    bar->setUpdatesEnabled(false); // each step would repaint the bar at once
    // The steps come in the order a row-by-row fill would reach them, ending at the last multiple
    // of 4096 not above rows.
    for (int r = 4096; r <= rows; r += 4096)
        if (const std::optional<float> value = MemoryFillProgress(r, rows))
            bar->SetValue(*value);
    bar->setUpdatesEnabled(drawing);
}
