/*
 * The DSP parameter view. Three flex grids show the module, channel and result areas of
 * DSPMemImage0, each row with an index, a name from module 0's var file and a value; the first two
 * grids take cell editors fed from the hexadecimal key set. Loading lays out each grid and names
 * its rows from NameParameterAreas, and Refresh reads each area from the chosen module into the
 * image and writes its texts. Apply parses every module and channel value, stores the 832 words in
 * the image and the module, then starts two control tasks and re-reads the module's parameters.
 * laidOut_ and refreshed_ gate Apply.
 */
#include "showDSPval.h"

#include "DspMemoryImages.h"
#include "DspNameFile.h"
#include "DspViewCommon.h"
#include "shell/DialogForms.h"
#include "shell/FormNames.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"
#include "shell/ViewServices.h"

#include <FlexGrid.h>
#include <FormClick.h>
#include <FormLayout.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <Twips.h>
#include <VbText.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace {

// The module area's first word, where Apply's single write begins.
constexpr uint32_t ParameterAreaBase = 0x4A000;
constexpr int ImageBase = 0x40000; // DSPMemImage0 element 0
constexpr int EditorWidthTwips = 1455;
constexpr int EditorHeightTwips = 495;

// For example, 0x4A000 maps to element 0xA000.
int ImageIndex(uint32_t address) { return static_cast<int>(address) - ImageBase; }

} // namespace

// Each area begins where the previous one ends: 0x4A000 + 64 = 0x4A040, and 0x4A040 + 768 =
// 0x4A340. The third value numbers the Index column on from the previous area (0, 64, 832).
const std::array<showDSPval::Area, 3> showDSPval::Areas {{
    {0x4A000, 64, 0, {600, 1705, 1310}},
    {0x4A040, 768, 64, {600, 1645, 1310}},
    {0x4A340, 448, 832, {600, 1400, 1400}},
}};

showDSPval::showDSPval()
{
    setObjectName(formnames::showDSPval);
    setWindowTitle(QStringLiteral("Show DSP Parameter Values"));
    BuildControls();
}

showDSPval::~showDSPval() { DisconnectFormControls(this); }

void showDSPval::BuildControls()
{
    constexpr qc::ControlFont bold {.points = 8.25, .bold = true};
    constexpr qc::ControlFont regular {.points = 8.25};
    setFont(qc::FormFont(8.25));
    ModuleParameters = qc::AddLabel(this, "ModuleParameters", QStringLiteral("Module Parameters"), 1100, 120, 1935, 255,
                                    bold, Qt::AlignCenter);
    ChannelParameters = qc::AddLabel(this, "ChannelParameters", QStringLiteral("Channel Parameters"), 4950, 120, 1935,
                                     255, bold, Qt::AlignCenter);
    Results = qc::AddLabel(this, "Results", QStringLiteral("Results"), 9160, 120, 1935, 255, bold, Qt::AlignCenter);

    const int gridPlaces[3][2] = {{200, 3950}, {4230, 3900}, {8200, 3735}};
    const char* gridNames[3] = {"MSFlexGrid1", "MSFlexGrid2", "MSFlexGrid3"};
    std::array<qc::FlexGrid*, 3> grids {};
    for (int i = 0; i < 3; ++i) {
        grids[static_cast<size_t>(i)] = new qc::FlexGrid(this);
        qc::FlexGrid* grid = grids[static_cast<size_t>(i)];
        grid->setObjectName(QString::fromLatin1(gridNames[i]));
        grid->setFont(qc::FormFont(8.25));
        qc::PlaceTwips(grid, gridPlaces[i][0], 480, gridPlaces[i][1], 8175);
    }
    MSFlexGrid1 = grids[0];
    MSFlexGrid2 = grids[1];
    MSFlexGrid3 = grids[2];
    // Only the module and channel grids get editors; the result grid has none.
    txtEdit1 = BuildEditor(MSFlexGrid1, &MSFlexGrid1Busy, &MSFlexGrid1ClickOutside);
    txtEdit1->setObjectName(QStringLiteral("txtEdit1"));
    txtEdit2 = BuildEditor(MSFlexGrid2, &MSFlexGrid2Busy, &MSFlexGrid2ClickOutside);
    txtEdit2->setObjectName(QStringLiteral("txtEdit2"));

    ShowDSPValModNumLabel = qc::AddLabel(this, "ShowDSPValModNumLabel", QStringLiteral("Module Number"), 240, 9120,
                                         1575, 375, {.points = 9.75});
    ShowDSPValModNumEdit = new qc::NumEdit(this);
    ShowDSPValModNumEdit->setObjectName(QStringLiteral("ShowDSPValModNumEdit"));
    ShowDSPValModNumEdit->SetMinimum(0);
    qc::PlaceTwips(ShowDSPValModNumEdit, 1800, 9000, 735, 495);

    ConvertDataType =
        qc::AddButton(this, "ConvertDataType", QStringLiteral("Hexadecimal"), 5280, 9000, 1215, 375, regular);
    RefreshDSPVal = qc::AddButton(this, "RefreshDSPVal", QStringLiteral("Refresh"), 6720, 8760, 1455, 615, bold);
    ApplyDSPParameters =
        qc::AddButton(this, "ApplyDSPParameters", QStringLiteral("Apply"), 8400, 8760, 1455, 615, regular);
    CloseShowDSPVal = qc::AddButton(this, "CloseShowDSPVal", QStringLiteral("Close"), 10080, 8760, 1455, 615, regular);
    for (QPushButton* b : {ConvertDataType, RefreshDSPVal, ApplyDSPParameters, CloseShowDSPVal})
        b->setAutoDefault(false);

    const std::vector<QWidget*> tabOrder {
        MSFlexGrid1, MSFlexGrid2, MSFlexGrid3,        RefreshDSPVal,   CloseShowDSPVal,
        txtEdit1,    txtEdit2,    ApplyDSPParameters, ConvertDataType, ShowDSPValModNumEdit};
    for (size_t i = 1; i < tabOrder.size(); ++i)
        setTabOrder(tabOrder[i - 1], tabOrder[i]);

    connect(ConvertDataType, &QPushButton::clicked, this, &showDSPval::ConvertDataType_Click);
    connect(RefreshDSPVal, &QPushButton::clicked, this, &showDSPval::RefreshDSPVal_Click);
    connect(ApplyDSPParameters, &QPushButton::clicked, this, &showDSPval::ApplyDSPParameters_Click);
    connect(CloseShowDSPVal, &QPushButton::clicked, this, &showDSPval::CloseShowDSPVal_Click);
    connect(ShowDSPValModNumEdit, &qc::NumEdit::ValueChanged, this, &showDSPval::ShowDSPValModNumEdit_ValueChanged);
    // A FormClick's Click reaches Form_Click, which commits any open edit.
    connect(new qc::FormClick(this), &qc::FormClick::Click, this, &showDSPval::Form_Click);
}

qc::GridCellEditor* showDSPval::BuildEditor(qc::FlexGrid* grid, bool* busy, bool* clickOutside)
{
    qc::GridEditorOptions options;
    // Each editor takes its keys from the hexadecimal key set, is guarded by its grid's busy flag
    // and commits when the grid scrolls; its commit goes through CommitCellEdits, which commits
    // both editors.
    options.seed = qc::SeedFromKeys(qc::editorkeys::Hex);
    options.keys = qc::PassKeys(qc::editorkeys::Hex);
    options.busy = busy;
    options.clickOutside = clickOutside;
    options.guard = qc::EditorGuard::BusyFlag;
    options.scrollCommits = true;
    options.commit = [this] { CommitCellEdits(); };
    auto* editor = new qc::GridCellEditor(grid, std::move(options), this);
    editor->resize(qc::TwipsToPixels(EditorWidthTwips), qc::TwipsToPixels(EditorHeightTwips));
    return editor;
}

qc::FlexGrid* showDSPval::GridOf(int area) const
{
    const std::array<qc::FlexGrid*, 3> grids {MSFlexGrid1, MSFlexGrid2, MSFlexGrid3};
    // at() throws for an area outside 0 .. 2 rather than reading past the array.
    return grids.at(static_cast<size_t>(area));
}

// ---- Load

void showDSPval::Form_Load()
{
    ShowDSPValModNumEdit->SetMaximum(G().NumModules - 1);
    LoadDSPVarNames(0);
    ShowCaption();
    MSFlexGrid1->setFocus(Qt::OtherFocusReason);
}

void showDSPval::ShowCaption()
{
    ConvertDataType->setText(G().ShowDSPValHexMode ? QStringLiteral("Hexadecimal") : QStringLiteral("Decimal"));
}

void showDSPval::ShapeGrid(int area)
{
    static const QString headers[3] = {QStringLiteral("Index"), QStringLiteral("DSP PAR"), QStringLiteral("DSP VAL")};
    const Area& a = Areas[static_cast<size_t>(area)];
    qc::FlexGrid* grid = GridOf(area);
    // Row 0 holds the headers, and columns 0 and 1 (index and name) are fixed, so column 2 is the
    // only non-fixed column.
    grid->SetCols(3);
    grid->SetRows(a.words + 1);
    grid->SetFixedRows(1);
    grid->SetFixedCols(2);
    for (int c = 0; c < 3; ++c) {
        grid->SetColWidth(c, a.widths[static_cast<size_t>(c)]);
        grid->SetTextMatrix(0, c, headers[c]);
        grid->SetColAlignment(c, qc::flexAlignRightCenter);
    }
    for (int r = 1; r <= a.words; ++r)
        grid->SetTextMatrix(r, 1, QString()); // names of an earlier file
    // An area counts as laid out as soon as it is shaped, even when LoadDSPVarNames then finds no
    // names for it.
    laidOut_[static_cast<size_t>(area)] = true;
}

void showDSPval::FitColumns(int area)
{
    const Area& a = Areas[static_cast<size_t>(area)];
    qc::FlexGrid* grid = GridOf(area);
    const QFontMetrics metrics(grid->font());
    // A cell's text has 5 pixels of margin and the grid line beside it.
    const auto twipsFor = [&](const QString& text) {
        // ceil rounds up, so a width in twips never falls short of the text's pixels.
        return static_cast<int>(std::ceil(qc::PixelsToTwips(metrics.horizontalAdvance(text) + 8)));
    };
    int names = 0;
    int values = 0;
    for (int r = 0; r < grid->Rows(); ++r) {
        names = std::max(names, twipsFor(grid->TextMatrix(r, 1)));
        values = std::max(values, twipsFor(grid->TextMatrix(r, 2)));
    }
    const int designed = a.widths[1];
    grid->SetColWidth(1, std::max(names, designed));
    // While the names fit the designed width, both columns keep their designed widths.
    if (names <= designed) {
        grid->SetColWidth(2, a.widths[2]);
        return;
    }
    // The value column gives up the room it can spare, down to its widest text (past that the
    // grid scrolls sideways rather than cut a word).
    const int room =
        static_cast<int>(qc::PixelsToTwips(grid->width() - 2 * grid->frameWidth() -
                                           grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid)));
    // Example with widths {600, 1645, 1310} and names 2000: a room of 4500 gives min(1310, 1900) =
    // 1310, while a room of 3500 gives 900, raised to the widest value text if that is wider.
    grid->SetColWidth(2, std::max(values, std::min(a.widths[2], room - a.widths[0] - names)));
}

void showDSPval::SetUpEditor(qc::GridCellEditor* editor, qc::FlexGrid* grid)
{
    editor->setFont(grid->font());
    QPalette palette = editor->palette();
    palette.setColor(QPalette::Base, editor->style()->standardPalette().color(QPalette::Midlight));
    editor->setPalette(palette);
    editor->clear();
}

void showDSPval::LoadDSPVarNames(int16_t module)
{
    QString path;
    const std::optional<std::vector<QString>> read = ReadDspNameFile(G().DSPVarFiles, module, "Var", path);
    // The path is kept even when unread, so RenameDue can notice the file appearing later.
    namesSource_ = {path, read.has_value()};
    if (!read)
        return;
    const std::vector<QString>& lines = *read;
    static const char* const missing[3] = {" doesn't contain valid module parameters",
                                           " doesn't contain valid channel parameters",
                                           " doesn't contain valid result parameters"};
    const std::vector<std::vector<QString>> names =
        dspnames::NameParameterAreas(lines, {Areas[0].words, Areas[1].words, Areas[2].words});
    for (int area = 0; area < 3; ++area) {
        const Area& a = Areas[static_cast<size_t>(area)];
        qc::FlexGrid* grid = GridOf(area);
        // Redraw stays off for the whole refill of this area, including the early return below.
        GridRedrawOff redraw(grid);
        ShapeGrid(area);
        // The first area without names is shaped with empty names before the error; later areas
        // keep what they had.
        if (static_cast<size_t>(area) >= names.size()) {
            qc::ErrorBox(QStringLiteral("DSP var file ") + path + QLatin1String(missing[area]));
            return;
        }
        const std::vector<QString>& rows = names[static_cast<size_t>(area)];
        for (int r = 1; r <= a.words; ++r) {
            grid->SetTextMatrix(r, 1, rows[static_cast<size_t>(r - 1)]);
            // Index numbering continues across areas: area 1's row 1 shows 64 and area 2's row 1
            // shows 832.
            grid->SetTextMatrix(r, 0, qc::Digits(a.indexBase + r - 1));
        }
        FitColumns(area);
        // The result grid has no editor, so only the first two grids get a current cell and a
        // reset editor.
        if (area == 2)
            break;
        // The current cell starts on row 1's value column, the only non-fixed column.
        grid->SetRow(1);
        grid->SetCol(2);
        if (area == 0) {
            SetUpEditor(txtEdit1, MSFlexGrid1);
            // The busy flag is cleared after the editor is reset, since the editor is guarded by
            // it.
            MSFlexGrid1Busy = false;
        } else {
            SetUpEditor(txtEdit2, MSFlexGrid2);
            MSFlexGrid2Busy = false;
        }
    }
}

// ---- Values

void showDSPval::ShowAreaValues(int area)
{
    if (!LaidOut(area))
        return; // no rows to show the words in
    const Area& a = Areas[static_cast<size_t>(area)];
    qc::FlexGrid* grid = GridOf(area);
    const bool hex = G().ShowDSPValHexMode;
    // Values come from the image as last read or applied, not from the grid's edited texts.
    const auto& image = DspImages().DSPMemImage0;
    GridRedrawOff redraw(grid);
    // Area 0's row 1 reads element 0xA000.
    const int first = ImageIndex(a.firstAddress);
    for (int r = 1; r <= a.words; ++r)
        grid->SetTextMatrix(r, 2, DspWordText(image[first + r - 1], hex));
    FitColumns(area);
}

// Unlike Refresh in the memory-block views, this uses the edit's value rather than its displayed
// text; a value CInt cannot convert gives module 0.
int16_t showDSPval::ModuleNumber() const { return qc::CInt(ShowDSPValModNumEdit->Value()).value_or(0); }

void showDSPval::RefreshDSPVal_Click()
{
    // The grids are refilled from the module: an open edit would land on a refreshed value.
    DiscardCellEdits();
    // A renamed file, or one that has appeared, names the rows before the values are read.
    if (namesSource_.RenameDue(G().DSPVarFiles))
        LoadDSPVarNames(0);
    const int16_t m = ModuleNumber();
    auto& image = DspImages().DSPMemImage0;
    for (int area = 0; area < 3; ++area) {
        const Area& a = Areas[static_cast<size_t>(area)];
        const int first = ImageIndex(a.firstAddress);
        // Each area is read in its own call; a failure stops before the later areas, which keep
        // their earlier words.
        const int32_t status = ReadDspWords(image, first, a.words, a.firstAddress, m);
        if (status < 0) {
            qc::ErrorBox(BufferFailureText(QStringLiteral("RefreshDSPVal"), m, status));
            return;
        }
        ShowAreaValues(area);
        // Apply writes only the module and channel words, so a read of these two is enough for it;
        // a failed result-area read after this still leaves Apply allowed. Offline, the zero fill
        // sets it too.
        if (area == 1)
            refreshed_ = true; // the module and channel words came from a module
    }
}

void showDSPval::ConvertDataType_Click()
{
    Quilo16_Globals& g = G();
    // Open edits are dropped rather than converted, since their text was typed in the old mode.
    DiscardCellEdits();
    g.ShowDSPValHexMode = !g.ShowDSPValHexMode;
    ShowCaption();
    // Areas that were never laid out are passed over by ShowAreaValues.
    for (int area = 0; area < 3; ++area)
        ShowAreaValues(area);
}

void showDSPval::ApplyDSPParameters_Click()
{
    // What the operator typed last is part of what is applied.
    CommitCellEdits();
    // Nothing is stored unless every module and channel cell converts.
    const std::optional<std::vector<int32_t>> words = ParseParameterWords();
    if (!words)
        return;
    const int16_t m = ModuleNumber();
    // The module is re-read only after a write that reached it.
    if (WriteParameterWords(*words, m))
        ReReadAppliedModule(m);
}

std::optional<std::vector<int32_t>> showDSPval::ParseParameterWords() const
{
    const Quilo16_Globals& g = G();
    if (!LaidOut(0) || !LaidOut(1)) {
        qc::ErrorBox(
            QStringLiteral("ApplyDSPParameters: the module and channel grids were not laid out from a DSP var file. "
                           "Nothing was applied"));
        return std::nullopt;
    }
    // Offline, Apply needs no earlier Refresh, because nothing is written to a module.
    if (g.OfflineAnalysisMode == 0 && !refreshed_) {
        qc::ErrorBox(
            QStringLiteral("ApplyDSPParameters: no DSP values have been read yet. Please press Refresh first"));
        return std::nullopt;
    }

    // Every cell converts, or nothing is stored.
    const bool hex = g.ShowDSPValHexMode;
    std::vector<int32_t> words;
    // 832 is the 64 module rows plus the 768 channel rows; the result area is never applied.
    words.reserve(832);
    for (int area = 0; area < 2; ++area) {
        const Area& a = Areas[static_cast<size_t>(area)];
        qc::FlexGrid* grid = GridOf(area);
        for (int r = 1; r <= a.words; ++r) {
            // In hexadecimal mode every cell converts (an unreadable one as 0), so the error below
            // can arise only in decimal mode, which is why its text speaks of decimal numbers.
            const std::optional<int32_t> word = DspTextWord(grid->TextMatrix(r, 2), hex);
            if (!word) {
                qc::ErrorBox(QStringLiteral("ApplyDSPParameters: the value \"") + grid->TextMatrix(r, 2) +
                             QStringLiteral("\" of Index ") + qc::Digits(a.indexBase + r - 1) +
                             QStringLiteral(" is not a decimal number from 0 to 4294967295. Nothing was applied"));
                return std::nullopt;
            }
            words.push_back(*word);
        }
    }
    return words;
}

bool showDSPval::WriteParameterWords(const std::vector<int32_t>& words, int16_t m)
{
    auto& image = DspImages().DSPMemImage0;
    // The words reach the image first, so the image matches the grids even when the module write
    // then fails or is skipped offline.
    const int first = ImageIndex(ParameterAreaBase);
    for (size_t i = 0; i < words.size(); ++i)
        image[first + static_cast<int64_t>(i)] = words[i];
    // Offline, false means no module is re-read.
    if (G().OfflineAnalysisMode != 0)
        return false;

    // One call writes all 832 words from 0x4A000, passing 0 where ReadDspWords passes 1.
    const int32_t status = qd::Quilo16IMbufferIO(reinterpret_cast<uint32_t*>(&image[first]),
                                                 static_cast<uint32_t>(words.size()), ParameterAreaBase, 0, m);
    if (status < 0) {
        qc::ErrorBox(BufferFailureText(QStringLiteral("ApplyDSPParameters"), m, status));
        return false;
    }
    return true;
}

void showDSPval::ReReadAppliedModule(int16_t m)
{
    // The channel caches belong to the parameter form's module: when the form shows another
    // module, the read-back of m below (which the trace view's lists of m use) must not leave m's
    // values under the form's grids, so they are put back on every way out.
    const std::optional<double> formModule = Views().parameterFormModule.value();
    std::optional<ReadBackSnapshot> formCaches;
    // A snapshot is made only when the parameter form shows a module other than m; with no form
    // module, or the same one, m's read-back stays in the caches.
    if (formModule && *formModule != static_cast<double>(m))
        formCaches.emplace(qc::CInt(*formModule).value_or(0));
    // The destructor restores the form's caches as the function returns, including when an
    // exception unwinds the re-read.
    const struct RestoreFormCaches
    {
        const std::optional<ReadBackSnapshot>& caches;
        ~RestoreFormCaches()
        {
            if (caches)
                caches->Restore();
        }
    } restore {formCaches};

    // A failed task start shows its box, and the following steps still run.
    if (qd::Quilo16ControlTaskRun(m, 0, 10000) < 0)
        qc::ErrorBox(QStringLiteral("SetDACs started unsuccessfully"));
    if (qd::Quilo16ControlTaskRun(m, 5, 10000) < 0)
        qc::ErrorBox(QStringLiteral("ProgramVatch started unsuccessfully"));
    // The re-read covers module m alone and loads m's channel values, with the trace-view option
    // WhenShowingModule.
    ParameterReRead reRead;
    reRead.first = m;
    reRead.count = 1;
    reRead.channelModule = m;
    reRead.adcTraceView = ParameterReRead::AdcTraceView::WhenShowingModule;
    ReReadParameters(reRead);
}

// Hiding keeps the form and its grids for the next opening.
void showDSPval::CloseShowDSPVal_Click() { qc::Forms::WindowOf(this)->hide(); }

// ---- Editing

void showDSPval::CommitCellEdits()
{
    // Both editors are committed, since either may hold an open edit.
    txtEdit1->CommitToCurrentCell();
    txtEdit2->CommitToCurrentCell();
}

void showDSPval::DiscardCellEdits()
{
    txtEdit1->Discard();
    txtEdit2->Discard();
}

// Changing the module drops open edits, since their cells belong to the module shown before.
void showDSPval::ShowDSPValModNumEdit_ValueChanged(double /*value*/) { DiscardCellEdits(); }

void showDSPval::Form_Click() { CommitCellEdits(); }
