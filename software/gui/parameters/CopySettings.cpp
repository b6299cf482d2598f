/*
 * Copies DSP parameters from one source module and channel to chosen destination channels. The
 * item boxes keep the global CopyItemMask in step through ItemCheck_Click. The destination grid
 * keeps the global CopyDestinationMask, one entry per module and channel, in step with its
 * check-mark pictures through SetCurrentMark. Form_Load must run before a copy: it bounds the
 * source module edit, ticks every item and rebuilds the grid for the current module count. Copy
 * passes both masks to Quilo16CopyDSPParameters and, on success, has every module read its
 * parameters back.
 */
#include "CopySettings.h"

#include "DAQParametersSetup.h"
#include "EnableOnExit.h"

#include "shell/DialogForms.h"
#include "shell/FileNames.h"
#include "shell/FormNames.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Declarations.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <FormLayout.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <Twips.h>
#include <VbText.h>

#include <QDir>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <cmath>

// Each entry gives a box's bit in CopyItemMask. No entry uses bit 6, so the boxes never change
// that bit.
const std::array<CopySettings::Item, 12> CopySettings::Items = {{
    {0, "FilterCheck", "Filter"},
    {1, "ASCCheck", "Analog signal conditioning"},
    {2, "HistogramCheck", "Histogram control"},
    {3, "DecayTimeCheck", "Decay time"},
    {4, "PSACheck", "Pulse shape analysis"},
    {5, "BaselineCheck", "Baseline control"},
    {7, "ChanCSRACheck", "Channel CSRA register"},
    {8, "CFDTriggerCheck", "CFD trigger"},
    {9, "TrigStretchCheck", "Trigger stretch lengths"},
    {10, "FIFODelaysCheck", "FIFO delays"},
    {11, "MultiplicityCheck", "Multiplicity"},
    {12, "QDCCheck", "QDC"},
}};

namespace {

constexpr int ChannelCols = ChannelsPerModule; // columns 1..16
constexpr int ModuleColTwips = 600;
constexpr int ChannelColTwips = 500;
constexpr int HeaderRowTwips = 550;
constexpr int ModuleRowTwips = 400;
// The captions, boxes and buttons in 9.75 pt, a label's caption narrowed to fit it; the frames in 12 pt.
constexpr qc::ControlFont Regular {.points = 9.75};
constexpr qc::ControlFont FittedLabel {.points = 9.75, .fitted = true};
constexpr qc::ControlFont FrameFont {.points = 12};

// The module count the form works with: NumModules within 0..24.
int ShownModuleCount() { return std::clamp<int>(G().NumModules, 0, MaxModules); }

// Grid row r is module r − 1, and column c is channel c − 1, with 16 channels a module. Example:
// row 2, column 5 gives 1 × 16 + 4 = 20.
int MaskIndex(int row, int col) { return (row - 1) * ChannelsPerModule + (col - 1); }

// Sets one bit of CopyItemMask through the library's bit functions; the result is kept as a
// 16-bit word.
void ChangeItemBit(int bit, bool set)
{
    // Taken by reference, so the global mask is changed in place.
    int16_t& mask = G().CopyItemMask;
    // Widening through uint16_t keeps a negative mask (bit 15 set) from spreading sign bits into
    // the upper half of the 32-bit value.
    const auto value = static_cast<uint32_t>(static_cast<uint16_t>(mask));
    const uint32_t result =
        set ? qd::APP32_SetBit(static_cast<uint16_t>(bit), value) : qd::APP32_ClrBit(static_cast<uint16_t>(bit), value);
    // Only the low 16 bits are kept, so the mask keeps just bits 0 to 15 whatever the library
    // returns above them.
    mask = static_cast<int16_t>(static_cast<uint16_t>(result & 0xFFFFu));
}

} // namespace

// The controls must exist before ConnectHandlers runs, since it connects their pointers.
CopySettings::CopySettings()
{
    setObjectName(formnames::CopySettings);
    setWindowTitle(QStringLiteral("Copy Settings Between Modules/Channels"));
    BuildControls();
    ConnectHandlers();
    resize(qc::TwipsToPixels(13590), qc::TwipsToPixels(7425));
}

CopySettings::~CopySettings() { DisconnectFormControls(this); }

void CopySettings::BuildControls()
{
    qc::AddLabel(this, {}, QStringLiteral("Source Module"), 240, 360, 1455, 375, FittedLabel);
    // The maximum here only serves until load; Form_Load narrows it to the modules the system has.
    CS_SourceModuleEdit = qc::AddNumEdit(this, "CS_SourceModuleEdit", MaxModules - 1, 1680, 240, 735, 495, Regular);
    qc::AddLabel(this, {}, QStringLiteral("Source Channel"), 2760, 360, 1455, 375, FittedLabel);
    CS_SourceChannelEdit =
        qc::AddNumEdit(this, "CS_SourceChannelEdit", ChannelsPerModule - 1, 4320, 240, 735, 495, Regular);

    CS_CopyItemsFrame =
        qc::AddFrame(this, "CS_CopyItemsFrame", QStringLiteral("Items to Copy"), 240, 960, 3135, 4935, FrameFont);
    // Boxes sit 360 twips apart from 480, so the twelfth box's top lies at 480 + 11 × 360 = 4440
    // twips, inside the 4935-twip frame.
    for (size_t i = 0; i < Items.size(); ++i) {
        auto* box = new qc::CheckBox(QString::fromLatin1(Items[i].caption), CS_CopyItemsFrame);
        box->setObjectName(QString::fromLatin1(Items[i].name));
        qc::PlaceTwips(box, 240, 480 + 360 * static_cast<int>(i), 2775, 300);
        // Room for the box's square and its spacing beside the caption.
        box->setFont(qc::NarrowedToFit(qc::FormFont(9.75), {box->text()}, box->width() - qc::TwipsToPixels(360)));
        ItemChecks[i] = box;
    }
    SelectAllCommand =
        qc::AddButton(this, "SelectAllCommand", QStringLiteral("Select all"), 360, 6200, 1095, 375, Regular);
    ClearAllCommand =
        qc::AddButton(this, "ClearAllCommand", QStringLiteral("Clear all"), 1920, 6200, 1095, 375, Regular);

    CS_DestinationFrame = qc::AddFrame(this, "CS_DestinationFrame", QStringLiteral("Destination Modules and Channels"),
                                       3480, 1080, 9855, 4095, FrameFont);
    CS_DestinationGrid = new qc::FlexGrid(CS_DestinationFrame);
    CS_DestinationGrid->setObjectName(QStringLiteral("CS_DestinationGrid"));
    // The font is narrowed until "Ch 15" and "Module" fit a 500-twip channel column, less 4
    // pixels.
    CS_DestinationGrid->setFont(qc::NarrowedToFit(qc::FormFont(8.25),
                                                  {QStringLiteral("Ch 15"), QStringLiteral("Module")},
                                                  qc::TwipsToPixels(ChannelColTwips) - 4));
    qc::PlaceTwips(CS_DestinationGrid, 120, 360, 9585, 3615);

    CopyCommand = qc::AddButton(this, "CopyCommand", QStringLiteral("Copy"), 4680, 5760, 1455, 735, Regular);
    CloseCommand = qc::AddButton(this, "CloseCommand", QStringLiteral("Close"), 7440, 5760, 1575, 735, Regular);
}

void CopySettings::ConnectHandlers()
{
    // The index is captured by value, so each box reports its own item.
    for (size_t i = 0; i < ItemChecks.size(); ++i)
        connect(ItemChecks[i], &qc::CheckBox::Click, this, [this, i] { ItemCheck_Click(static_cast<int>(i)); });
    connect(SelectAllCommand, &QPushButton::clicked, this, &CopySettings::SelectAllCommand_Click);
    connect(ClearAllCommand, &QPushButton::clicked, this, &CopySettings::ClearAllCommand_Click);
    connect(CS_DestinationGrid, &qc::FlexGrid::MouseDown, this, &CopySettings::CS_DestinationGrid_MouseDown);
    connect(CopyCommand, &QPushButton::clicked, this, &CopySettings::CopyCommand_Click);
    connect(CloseCommand, &QPushButton::clicked, this, &CopySettings::CloseCommand_Click);
}

void CopySettings::Register() { RegisterDialogForm<CopySettings>(formnames::CopySettings); }

// ---- Load

void CopySettings::Form_Load()
{
    const int modules = ShownModuleCount();
    // With no modules, max keeps the maximum at 0 instead of −1.
    CS_SourceModuleEdit->SetMaximum(std::max(0, modules - 1));

    // Every box set by code runs its Click, which sets the same bit.
    for (size_t i = 0; i < Items.size(); ++i) {
        ItemChecks[i]->SetValue(true);
        // The bit is set directly as well, so the mask holds every item bit whether or not the
        // box's Click ran.
        ChangeItemBit(Items[i].bit, true);
    }

    BuildDestinationGrid(modules);
}

// The grid has one header row plus a row per module, and one module column plus 16 channel
// columns. Every channel cell starts unmarked, and its mask entry starts at 0.
void CopySettings::BuildDestinationGrid(int modules)
{
    qc::FlexGrid* grid = CS_DestinationGrid;
    // Redrawing stays off while hundreds of cells change and comes back on at the end, so the grid
    // is drawn once.
    grid->SetRedraw(false);
    grid->SetRows(modules + 1);
    grid->SetCols(ChannelCols + 1);
    grid->SetFixedRows(1);
    grid->SetFixedCols(1);
    grid->SetColWidth(0, ModuleColTwips);
    for (int c = 1; c <= ChannelCols; ++c)
        grid->SetColWidth(c, ChannelColTwips);
    grid->SetRowHeight(0, HeaderRowTwips);
    for (int r = 1; r <= modules; ++r)
        grid->SetRowHeight(r, ModuleRowTwips);

    grid->SetTextMatrix(0, 0, QStringLiteral("Module"));
    for (int c = 1; c <= ChannelCols; ++c)
        grid->SetTextMatrix(0, c, QStringLiteral("Ch ") + qc::Digits(c - 1));
    for (int c = 0; c <= ChannelCols; ++c)
        grid->SetColAlignment(c, qc::flexAlignCenterCenter);

    Quilo16_Globals& g = G();
    for (int r = 1; r <= modules; ++r) {
        grid->SetTextMatrix(r, 0, qc::Digits(r - 1));
        grid->SetRow(r);
        grid->SetCol(0);
        // The current cell is set before each colour or mark, because these calls act on the
        // current cell only.
        grid->SetCellBackColor(QColor(255, 255, 0));
        for (int c = 1; c <= ChannelCols; ++c) {
            grid->SetCol(c);
            // Clearing needs no picture, so an empty pixmap is passed.
            SetCurrentMark(false, {});
        }
    }
    // Marks of modules the grid does not show are cleared as well: none can reach the library.
    for (int i = modules * ChannelsPerModule; i < static_cast<int>(g.CopyDestinationMask.size()); ++i)
        g.CopyDestinationMask[i] = 0;

    // With no module rows, only the header remains, and the current cell is left where it was.
    if (modules > 0) {
        grid->SetRow(1);
        grid->SetCol(1);
    }
    grid->SetRedraw(true);
}

// ---- Items

void CopySettings::ItemCheck_Click(int index)
{
    // at() throws on an index outside the twelve items instead of reading past the array.
    const qc::CheckBox* box = ItemChecks.at(static_cast<size_t>(index));
    switch (box->checkState()) {
    case Qt::Unchecked:
        ChangeItemBit(Items.at(static_cast<size_t>(index)).bit, false);
        break;
    case Qt::Checked:
        ChangeItemBit(Items.at(static_cast<size_t>(index)).bit, true);
        break;
    case Qt::PartiallyChecked: // the grey state changes nothing
        break;
    }
}

// The mask is not written here, unlike Form_Load: it changes only through each box's Click
// handler. Values are set on all boxes first, then all boxes are redrawn.
void CopySettings::SetAllItems(bool checked)
{
    for (qc::CheckBox* box : ItemChecks)
        box->SetValue(checked);
    for (qc::CheckBox* box : ItemChecks)
        box->update();
}

void CopySettings::SelectAllCommand_Click() { SetAllItems(true); }

void CopySettings::ClearAllCommand_Click() { SetAllItems(false); }

// ---- Destinations

QString CopySettings::CheckMarkPath()
{
    // The file is looked for in the start-up folder.
    return QDir(FileNameText(G().StartupFolder)).filePath(QStringLiteral("checkmark.bmp"));
}

// Used when checkmark.bmp is missing or cannot be read, so a mark is always drawn.
QPixmap CopySettings::BuiltInCheckMark()
{
    // The shape of the shipped checkmark.bmp: a black tick on white, 16 x 16 pixels.
    QPixmap mark(16, 16);
    mark.fill(Qt::white);
    QPainter p(&mark);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({{3.0, 8.5}, {6.5, 12.0}, {13.0, 3.5}}));
    return mark;
}

QPixmap CopySettings::CheckMarkPicture()
{
    // A QPixmap built from a missing or unreadable file is null, which chooses the drawn mark.
    QPixmap picture(CheckMarkPath());
    return picture.isNull() ? BuiltInCheckMark() : picture;
}

// Acts on the grid's current cell, so callers set Row and Col first. Row and column must be at
// least 1, or MaskIndex would point outside the module and channel entries.
void CopySettings::SetCurrentMark(bool marked, const QPixmap& picture)
{
    qc::FlexGrid* grid = CS_DestinationGrid;
    if (marked) {
        grid->SetCellPicture(picture);
        grid->SetCellPictureAlignment(qc::flexAlignCenterCenter);
    } else {
        grid->SetCellPicture(QPixmap());
    }
    G().CopyDestinationMask[MaskIndex(grid->Row(), grid->Col())] = marked ? 1 : 0;
}

// x and y arrive in twips. Example: at 15 twips a pixel, x = 1500 becomes pixel 100.
void CopySettings::CS_DestinationGrid_MouseDown(int /*button*/, int /*shift*/, double x, double y)
{
    qc::FlexGrid* grid = CS_DestinationGrid;
    // The press in pixels, and the current cell the press has made current (or left as it was,
    // when it was beside the cells or on the header row).
    const QPoint press(static_cast<int>(std::lround(x / qc::TwipsPerPixel())),
                       static_cast<int>(std::lround(y / qc::TwipsPerPixel())));
    const QRect cell = grid->CurrentCellRectPx();
    // Presses on the header row, or outside the current row's height, do nothing.
    const bool onCurrentRow = grid->Row() >= 1 && press.y() >= cell.top() && press.y() <= cell.bottom();
    if (!onCurrentRow)
        return;

    // A press in the module column marks all 16 channels and leaves column 16 current. The picture
    // is loaded once for all of them.
    if (press.x() >= 0 && press.x() < qc::TwipsToPixels(grid->ColWidth(0))) {
        // A module number: mark every channel of the module; it never clears.
        const QPixmap picture = CheckMarkPicture();
        for (int c = 1; c <= ChannelCols; ++c) {
            grid->SetCol(c);
            SetCurrentMark(true, picture);
        }
        return;
    }
    // A press inside a channel cell toggles it. An entry of 1 is cleared with an empty picture; an
    // entry of 0 is marked with the check mark.
    if (grid->Col() >= 1 && cell.contains(press)) {
        const bool marked = G().CopyDestinationMask[MaskIndex(grid->Row(), grid->Col())] != 0;
        SetCurrentMark(!marked, marked ? QPixmap() : CheckMarkPicture());
    }
}

// ---- Copy and Close

void CopySettings::CopyCommand_Click()
{
    // Copy stays disabled while the copy and the read-back run, so a second press cannot start
    // another copy. EnableOnExit enables it again on every way out, the error return included.
    CopyCommand->setEnabled(false);
    const EnableOnExit enable(CopyCommand);
    CopyAndReadBack();
}

void CopySettings::CopyAndReadBack()
{
    Quilo16_Globals& g = G();
    // An edit value that does not convert to a 16-bit integer is passed to the library as −1.
    const int16_t sourceModule = qc::CInt(CS_SourceModuleEdit->Value()).value_or(-1);
    const int16_t sourceChannel = qc::CInt(CS_SourceChannelEdit->Value()).value_or(-1);

    // Only the marks of the modules of the system reach the library.
    const int modules = ShownModuleCount();
    // Entries past the shown modules stay 0. Example: with 3 modules, 48 marks are copied and the
    // rest of the array is zero.
    std::array<int16_t, MaxModules * ChannelsPerModule> destinations {};
    std::copy_n(g.CopyDestinationMask.data(), modules * ChannelsPerModule, destinations.begin());

    const int32_t status =
        qd::Quilo16CopyDSPParameters(g.CopyItemMask, sourceModule, sourceChannel, destinations.data());
    // A negative status shows an error box and skips the read-back.
    if (status < 0) {
        qc::ErrorBox(QStringLiteral("Quilo16CopyDSPParameters returned unsuccessfully. Please check the log file"));
        return;
    }

    // Every module reads its parameters back; the parameter form, when open, its module's channels.
    ParameterReRead reRead;
    // channelModule is left unset when the parameter form is not open, and is −1 when that form's
    // module edit holds no integer.
    reRead.count = modules;
    reRead.runParameters = ParameterReRead::RunParameters::AfterModuleReads;
    if (const DAQParametersSetup* form = DAQParametersSetup::OpenForm())
        reRead.channelModule = qc::CInt(form->DAQParSetupModNumEdit->Value()).value_or(-1);
    ReReadParameters(reRead);
}

// Closing copies nothing; the masks keep their values until the next load.
void CopySettings::CloseCommand_Click() { qc::Forms::Unload(this); }
