/*
 * The memory-block dump form. The constructor builds the controls for block 0 or 1. Form_Load, and
 * a Refresh that finds a changed file, read module 0's list file into row names and addresses.
 * Refresh then reads the block from the chosen module into the shared image and gives the grid a
 * value callback. The grid asks for each row's address, name and value text as it shows the row,
 * so a fill only installs callbacks and moves the progress bar. The hexadecimal flag lives in the
 * program-wide state and is read when values are installed, so the toggle installs them again.
 */
#include "showDSPMemBlock.h"

#include "DspMemoryImages.h"
#include "DspNameFile.h"
#include "DspViewCommon.h"
#include "shell/DialogForms.h"
#include "shell/FormNames.h"
#include "shell/Quilo16_Globals.h"

#include <FormLayout.h>
#include <Forms.h>
#include <LargeBuffers.h>
#include <ListGrid.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <VbText.h>

#include <QLabel>
#include <QPushButton>

#include <stdexcept>

namespace {

constexpr int ColAddr = 1;
constexpr int ColVal = 2; // the names, under "DSP Val"
constexpr int ColPar = 3; // the values, under "DSP Par"

CheckedArray<int32_t, DSPMemImageWords>& ImageOf(int block)
{
    // Any block number other than 0 maps to DSPMemImage1.
    return block == 0 ? DspImages().DSPMemImage0 : DspImages().DSPMemImage1;
}

// Switches the grid's painting off for the lifetime of the scope.
class PaintingOff
{
public:
    explicit PaintingOff(qc::ListGrid* grid) : grid_(grid) { grid_->SetPainting(false); }
    ~PaintingOff() { grid_->SetPainting(true); }
    PaintingOff(const PaintingOff&) = delete;
    PaintingOff& operator=(const PaintingOff&) = delete;

private:
    qc::ListGrid* grid_;
};

} // namespace

// Block 0 starts 0x9180 words into DSPMemImage0 and its 28288 words are 0x50000 - 0x49180.
const showDSPMemBlock::Block showDSPMemBlock::Blocks[2] = {
    {0, 0x49180, 28288, 0x40000, Qt::AlignHCenter},
    {1, 0x50000, 65536, 0x50000, Qt::AlignRight},
};

// block_ is initialised from a clamped index before the check, so an invalid block number never
// reads past Blocks before the throw refuses it.
showDSPMemBlock::showDSPMemBlock(int block) : block_(Blocks[block == 0 ? 0 : 1])
{
    if (block != 0 && block != 1)
        throw std::out_of_range("no DSP memory block " + std::to_string(block));
    setObjectName(formnames::showDSPMemBlock[block_.number]);
    setWindowTitle(block_.number == 0 ? QStringLiteral("Show DSP Memory Block 0 (0x00049180 - 0x0004FFFF)")
                                      : QStringLiteral("Show DSP Memory Block 1 (0x00050000 - 0x0005FFFF)"));
    BuildControls();
}

showDSPMemBlock::~showDSPMemBlock() { DisconnectFormControls(this); }

void showDSPMemBlock::BuildControls()
{
    const QString n = QString::number(block_.number);
    const QFont regular = qc::FormFont(8.25, false);
    setFont(regular);

    DSPMemGrid = new qc::ListGrid(this);
    DSPMemGrid->setObjectName(QStringLiteral("DSPMemGrid"));
    DSPMemGrid->setFont(regular);
    qc::PlaceTwips(DSPMemGrid, 360, 240, 7095, 7935);

    ModNumLabel = qc::AddLabel(this, QStringLiteral("ShowDSPMemBlock") + n + QStringLiteral("ModNumLabel"),
                               QStringLiteral("Module Number"), 120, 8760, 1575, 375, {.points = 9.75});

    ModNumEdit = new qc::NumEdit(this);
    ModNumEdit->setObjectName(QStringLiteral("showDSPMemBlock") + n + QStringLiteral("ModNumEdit"));
    ModNumEdit->SetMinimum(0);
    qc::PlaceTwips(ModNumEdit, 1680, 8640, 735, 495);

    ConvertDataType = qc::AddButton(this, "ConvertDataType", QStringLiteral("Hexadecimal"), 2880, 8760, 1215, 375);
    RefreshButton = qc::AddButton(this, QStringLiteral("RefreshDSPMemBlock") + n, QStringLiteral("Refresh"), 4320, 8520,
                                  1575, 615, {.points = 8.25, .bold = true});
    CloseButton =
        qc::AddButton(this, QStringLiteral("CloseDSPMemBlock") + n, QStringLiteral("Close"), 6120, 8520, 1575, 615);

    // With auto-default off, none of the buttons becomes the default button when it takes focus.
    for (QPushButton* b : {ConvertDataType, RefreshButton, CloseButton})
        b->setAutoDefault(false);
    connect(RefreshButton, &QPushButton::clicked, this, &showDSPMemBlock::Refresh_Click);
    connect(ConvertDataType, &QPushButton::clicked, this, &showDSPMemBlock::ConvertDataType_Click);
    connect(CloseButton, &QPushButton::clicked, this, &showDSPMemBlock::Close_Click);
}

bool showDSPMemBlock::HexMode() const
{
    const Quilo16_Globals& g = G();
    // Each block has its own flag, so toggling one view leaves the other's mode alone.
    return block_.number == 0 ? bool(g.DSPMemBlock0HexMode) : bool(g.DSPMemBlock1HexMode);
}

void showDSPMemBlock::ToggleHexMode()
{
    Quilo16_Globals& g = G();
    VbBool& flag = block_.number == 0 ? g.DSPMemBlock0HexMode : g.DSPMemBlock1HexMode;
    flag = !flag;
}

void showDSPMemBlock::ShowCaption()
{
    // The caption names the mode the values are shown in now, not the one a press would switch to.
    ConvertDataType->setText(HexMode() ? QStringLiteral("Hexadecimal") : QStringLiteral("Decimal"));
}

// ---- Load

void showDSPMemBlock::Form_Load()
{
    ModNumEdit->SetMaximum(G().NumModules - 1);
    // Names always come from module 0's file, whatever module the edit later shows.
    LoadDSPListNames(0);
    SetMainProgressBar(0.0F);
}

void showDSPMemBlock::LoadDSPListNames(int16_t module)
{
    QString path;
    const std::optional<std::vector<QString>> read = ReadDspNameFile(G().DSPListFiles, module, "List", path);
    // The path is kept even when it could not be read, so RenameDue can notice the file appearing
    // later.
    namesSource_ = {path, read.has_value()};
    // Without a file the grid stays as it was: no columns on a first load, or the earlier names on
    // a later one.
    if (!read)
        return;
    const std::vector<QString>& lines = *read;
    PaintingOff painting(DSPMemGrid);
    // Columns are added once and reused by every later load.
    if (DSPMemGrid->Cols() == 0) {
        DSPMemGrid->AddColumn(QStringLiteral("colAddr"), QStringLiteral("Address"), block_.headerAlignment, 100);
        DSPMemGrid->AddColumn(QStringLiteral("colVal"), QStringLiteral("DSP Val"), block_.headerAlignment, 200);
        DSPMemGrid->AddColumn(QStringLiteral("colPar"), QStringLiteral("DSP Par"), block_.headerAlignment, 150);
    }
    DSPMemGrid->SetRows(block_.words);

    // Names and addresses are made for the rows the grid shows, when it shows them.
    std::optional<dspnames::RowNames> names = dspnames::MemoryBlockNames(lines, block_.number);
    // When no variable begins in the block, the name column is emptied and the address column is
    // not set here.
    if (!names) {
        DSPMemGrid->SetColumnTexts(ColVal, nullptr); // no names of an earlier file
        qc::ErrorBox(QStringLiteral("DSP list file ") + path + QStringLiteral(" doesn't contain valid parameters"));
        return;
    }
    // The callback owns its RowNames, so the names stay valid for as long as the grid keeps the
    // callback.
    DSPMemGrid->SetColumnTexts(ColVal, [names = std::move(*names)](int row) { return names.Row(row); });
    // Row r shows firstAddress + r - 1, so block 0 runs from 0x49180 at row 1 to 0x4FFFF at row
    // 28288.
    DSPMemGrid->SetColumnTexts(ColAddr, [first = block_.firstAddress](int row) {
        return QStringLiteral("0x") + qc::Hex8(first + static_cast<uint32_t>(row - 1));
    });
    // The bar steps as a row-by-row fill would, although no text has been made yet.
    ShowMemoryFillProgress(DSPMemGrid->Rows());
}

// ---- Values

bool showDSPMemBlock::ShowValues()
{
    return qc::WithMemory(QStringLiteral("show the DSP memory block"), [this] { ShowValuesInMemory(); });
}

void showDSPMemBlock::ShowValuesInMemory()
{
    // The words as they are now, shown in the present mode as the grid shows their rows.
    const auto& image = ImageOf(block_.number);
    // The image index of row 1 is 0x9180 for block 0 and 0 for block 1.
    const int first = static_cast<int>(block_.firstAddress - block_.imageAddress);
    const auto rows = static_cast<size_t>(DSPMemGrid->Rows());
    // The words are copied out of the image, so the callback keeps showing them as they were at
    // this fill even after a later read changes the image. rows x 4 bytes (262144 for block 1) is
    // the size handed to LargeAllocation for the copy.
    const qc::LargeAllocation large(rows * sizeof(int32_t));
    std::vector<int32_t> words(rows);
    for (size_t r = 0; r < words.size(); ++r)
        words[r] = image[first + static_cast<int>(r)];
    {
        PaintingOff painting(DSPMemGrid);
        if (DSPMemGrid->Cols() >= ColPar) { // laid out (a list file was read)
            // The mode is captured now, so changing it means installing the callback again.
            DSPMemGrid->SetColumnTexts(ColPar, [words = std::move(words), hex = HexMode()](int row) {
                return DspWordText(words[static_cast<size_t>(row - 1)], hex);
            });
        }
        // The bar walks its steps while painting is off, then goes back to 0 after painting
        // resumes.
        ShowMemoryFillProgress(DSPMemGrid->Rows());
    }
    SetMainProgressBar(0.0F);
}

void showDSPMemBlock::Refresh_Click()
{
    // A renamed file, or one that has appeared, names the rows before the values are read.
    if (namesSource_.RenameDue(G().DSPListFiles))
        LoadDSPListNames(0);
    // The module in the edit's text is used even when the edit has not yet taken it as its value.
    const int16_t m = ShownModuleNumber(ModNumEdit, ModNumEdit->Value());
    const int first = static_cast<int>(block_.firstAddress - block_.imageAddress);
    // The read goes straight into the shared image, where block 0 overlaps the parameter view's
    // area.
    const int32_t status = ReadDspWords(ImageOf(block_.number), first, block_.words, block_.firstAddress, m);
    // On a failed read, the grid keeps the values copied at its last fill.
    if (status < 0) {
        qc::ErrorBox(
            BufferFailureText(QStringLiteral("RefreshDSPMemBlock") + QString::number(block_.number), m, status));
        return;
    }
    ShowValues();
}

void showDSPMemBlock::ConvertDataType_Click()
{
    // The flag is switched before the fill because ShowValuesInMemory reads it; switching it back
    // on a memory failure keeps flag, caption and shown values in agreement.
    ToggleHexMode();
    ShowCaption();
    if (!ShowValues())
        ToggleHexMode(); // the values stay in the mode they are shown in
    ShowCaption();
}

// Hiding keeps the form, its names and its values for the next opening.
void showDSPMemBlock::Close_Click() { qc::Forms::WindowOf(this)->hide(); }
