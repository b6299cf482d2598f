// The DSP memory-block views on a booted crate: the first opening (caption, grid columns, rows,
// addresses and names of module 0's list file), Refresh of the chosen module with the display
// toggle and the progress bar, the failure and offline paths, list files that are missing, empty,
// without a block-1 part or laid out by the test, the image shared with the parameter view, and
// hiding and showing again.
#include "DspViewTestSupport.h"
#include "shell/FormNames.h"

#include "TestSupport.h"
#include "dsp/DspMemoryImages.h"
#include "dsp/showDSPMemBlock.h"
#include "dsp/showDSPval.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <LargeBuffers.h>
#include <ListGrid.h>
#include <NumEdit.h>
#include <StatusBar.h>

#include <QPushButton>

#include <algorithm>
#include <functional>
#include <string>
#include <QTest>

namespace {

// Parameterised by the block number, 0 or 1; every helper derives its addresses and image slots
// from showDSPMemBlock::Blocks for that block.
class MemBlockViewTest : public DspViewTest, public ::testing::WithParamInterface<int>
{
protected:
    int Block() const { return GetParam(); }
    const showDSPMemBlock::Block& Desc() const { return showDSPMemBlock::Blocks[Block()]; }
    uint32_t First() const { return Desc().firstAddress; }
    // Inclusive last address: for block 0, 0x49180 + 28288 - 1 = 0x4FFFF, and for block 1, 0x50000
    // + 65536 - 1 = 0x5FFFF, the ends shown in the captions.
    uint32_t Last() const { return First() + static_cast<uint32_t>(Desc().words) - 1; }
    showDSPMemBlock& Open()
    {
        view = &OpenBlock(Block());
        return *view;
    }
    // Rows and columns are 1-based here: row 1 is the first word, and columns 1 to 3 are address,
    // name and value.
    QString Cell(int row, int col) { return view->DSPMemGrid->CellText(row, col); }
    void Refresh() { QTest::mouseClick(view->RefreshButton, Qt::LeftButton); }
    qc::ProgressBar* Bar() { return window->Quilo16ProgressBar; }
    // Each block has its own image array; block 0's array is also the one the parameter view
    // fills.
    CheckedArray<int32_t, DSPMemImageWords>& Image()
    {
        return Block() == 0 ? DspImages().DSPMemImage0 : DspImages().DSPMemImage1;
    }
    // The offset is counted from the block's imageAddress, not from its first address, so the
    // index of First() need not be 0.
    int ImageIndex(uint32_t address) const { return static_cast<int>(address - Desc().imageAddress); }

    showDSPMemBlock* view = nullptr;
};

// The first opening lays out one named row per word, reads nothing from the module and leaves the
// bar at zero.
TEST_P(MemBlockViewTest, FirstOpeningAddressesAndNamesEveryRow)
{
    Open();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const QString n = QString::number(Block());
    EXPECT_EQ(view->objectName(), formnames::showDSPMemBlock[Block()]);
    EXPECT_EQ(view->windowTitle(),
              Block() == 0 ? "Show DSP Memory Block 0 (0x00049180 - 0x0004FFFF)"
                           : "Show DSP Memory Block 1 (0x00050000 - 0x0005FFFF)");
    for (const QString& name :
         {"RefreshDSPMemBlock" + n, "CloseDSPMemBlock" + n, "showDSPMemBlock" + n + "ModNumEdit",
          "ShowDSPMemBlock" + n + "ModNumLabel", QStringLiteral("ConvertDataType"), QStringLiteral("DSPMemGrid")})
        EXPECT_TRUE(qtest::Find(name, view)) << name.toStdString();
    EXPECT_EQ(view->ModNumEdit->Maximum(), 1);
    EXPECT_EQ(view->ConvertDataType->text(), "Hexadecimal");

    qc::ListGrid* grid = view->DSPMemGrid;
    ASSERT_EQ(grid->Cols(), 3);
    const char* keys[3] = {"colAddr", "colVal", "colPar"};
    const char* headers[3] = {"Address", "DSP Val", "DSP Par"};
    const int widths[3] = {100, 200, 150};
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(grid->ColumnKey(c), keys[c - 1]);
        EXPECT_EQ(grid->Model()->headerData(c - 1, Qt::Horizontal, Qt::DisplayRole).toString(), headers[c - 1]);
        const auto align =
            grid->Model()->headerData(c - 1, Qt::Horizontal, Qt::TextAlignmentRole).value<Qt::Alignment>();
        // Block 0 centres its headers and block 1 right-aligns them, so only the bit of the
        // block's own alignment is checked.
        EXPECT_TRUE(align & (Block() == 0 ? Qt::AlignHCenter : Qt::AlignRight)) << c;
        EXPECT_EQ(grid->ColumnWidth(c), widths[c - 1]);
    }
    ASSERT_EQ(grid->Rows(), Desc().words);
    EXPECT_EQ(Cell(1, 1), Block() == 0 ? "0x00049180" : "0x00050000");
    EXPECT_EQ(Cell(grid->Rows(), 1), Block() == 0 ? "0x0004FFFF" : "0x0005FFFF");
    EXPECT_FALSE(Cell(1, 2).isEmpty());
    // The last variable of the list runs on to the block's final word, so even the last row
    // carries an element label.
    EXPECT_FALSE(Cell(grid->Rows(), 2).isEmpty()) << "the last variable runs to the block's end";
    EXPECT_EQ(Cell(1, 3), "");
    EXPECT_EQ(Bar()->Value(), 0.0F);
    EXPECT_TRUE(psim::Journal().empty());
}

// The words are poked into module 1 before opening, and the view is switched from its default
// module 0, so the values shown can only come from the chosen module.
TEST_P(MemBlockViewTest, RefreshShowsTheChosenModulesBlockInEitherModeAndMovesTheProgressBar)
{
    Poke(1, First(), 0xFFFFFFFF);
    Poke(1, First() + 1, 42);
    Poke(1, Last(), 0x80000000);
    Open();
    view->ModNumEdit->SetValue(1);
    std::vector<int> progress;
    // Records every value the bar takes during the fill, so the test can check that it reached its
    // maximum and went back to zero.
    QObject::connect(Bar(), &QProgressBar::valueChanged, [&](int v) { progress.push_back(v); });
    Refresh();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const auto calls = BufferCalls();
    ASSERT_EQ(calls.size(), 1U);
    // A single buffer read covers the whole block, and its arguments carry the block's word count.
    EXPECT_NE(calls[0].find(std::to_string(Desc().words)), std::string::npos) << calls[0];

    EXPECT_EQ(Cell(1, 3), "FFFFFFFF");
    EXPECT_EQ(Cell(2, 3), "0000002A");
    EXPECT_EQ(Cell(Desc().words, 3), "80000000");
    // The 0xFFFFFFFF word is stored as the signed value -1 at its image index.
    EXPECT_EQ(Image()[ImageIndex(First())], -1);
    EXPECT_EQ(Bar()->Value(), 0.0F);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 0);
    EXPECT_EQ(*std::max_element(progress.begin(), progress.end()), Bar()->maximum());
    EXPECT_TRUE(Bar()->updatesEnabled()) << "the bar is drawn again after the fill";

    // Cleared so the check below sees only what the toggle itself calls.
    psim::ClearJournal();
    QTest::mouseClick(view->ConvertDataType, Qt::LeftButton);
    EXPECT_EQ(view->ConvertDataType->text(), "Decimal");
    EXPECT_FALSE(Block() == 0 ? G().DSPMemBlock0HexMode : G().DSPMemBlock1HexMode);
    EXPECT_EQ(Cell(1, 3), "4294967295");
    EXPECT_EQ(Cell(2, 3), "42");
    // 0x80000000 is shown unsigned in decimal, 2147483648, and not as a negative number.
    EXPECT_EQ(Cell(Desc().words, 3), "2147483648");
    EXPECT_TRUE(psim::Journal().empty()) << "the toggle reads nothing";

    // Hidden and shown again: values, mode and module number stay, nothing is read.
    QTest::mouseClick(view->CloseButton, Qt::LeftButton);
    // Close only hides the window: the next Open finds the same form with its grid, mode and
    // module number.
    EXPECT_FALSE(qc::Forms::WindowOf(view)->isVisible());
    showDSPMemBlock* before = view;
    Open();
    EXPECT_EQ(view, before);
    EXPECT_EQ(Cell(1, 3), "4294967295");
    EXPECT_EQ(view->ConvertDataType->text(), "Decimal");
    EXPECT_EQ(view->ModNumEdit->Value(), 1);
    EXPECT_TRUE(psim::Journal().empty());
}

// Without the memory for the words of the block, the toggle shows one "Error" box and leaves the
// grid and the mode as they were; the next toggle shows the words in the other mode.
TEST_P(MemBlockViewTest, AToggleWithoutMemoryShowsOneBoxAndKeepsTheGridInItsMode)
{
    Poke(0, First(), 42);
    Open();
    Refresh();
    ASSERT_EQ(Cell(1, 3), "0000002A");
    const QString button = view->ConvertDataType->text();

    // The next large allocation fails, and the toggle needs one to rebuild the block's texts.
    qc::FailNextLargeAllocation();
    QTest::mouseClick(view->ConvertDataType, Qt::LeftButton);
    // These figures match 4 bytes per word in units of 2^20 bytes: 28288 × 4 = 113152 bytes ≈
    // 0.11, and 65536 × 4 = 262144 = 0.25.
    const std::string size = Block() == 0 ? "0.11" : "0.25";
    EXPECT_EQ(qtest::ErrorBoxTexts(),
              std::vector<std::string> {"Not enough memory to show the DSP memory block (" + size + " MB)."});
    EXPECT_EQ(Cell(1, 3), "0000002A");
    EXPECT_EQ(view->ConvertDataType->text(), button);
    // The failed toggle leaves the global mode at hexadecimal as well as the button text.
    EXPECT_TRUE(Block() == 0 ? G().DSPMemBlock0HexMode : G().DSPMemBlock1HexMode);

    qtest::ClearBoxes();
    QTest::mouseClick(view->ConvertDataType, Qt::LeftButton);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // The next toggle succeeds and goes to decimal, so 0x0000002A is shown as 42.
    EXPECT_EQ(Cell(1, 3), "42");
}

TEST_P(MemBlockViewTest, AFailedReadKeepsTheGridAndTheBarAndOfflineShowsZerosWithoutTheLibrary)
{
    Open();
    Refresh();
    const QString shown = Cell(3, 3);
    // A value set by hand, so the test can see that a failed read leaves the bar alone.
    Bar()->SetValue(55);
    psim::ClearJournal();
    // Makes one Quilo16IMbufferIO call fail; the expected message uses whatever status the journal
    // recorded for it.
    psim::InjectFault("Quilo16IMbufferIO", -1, -1, nullptr, 1);
    Refresh();
    const auto failed = psim::Journal("Quilo16IMbufferIO");
    ASSERT_EQ(failed.size(), 1U);
    ASSERT_EQ(qtest::Boxes().size(), 1U);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(),
              "RefreshDSPMemBlock" + std::to_string(Block()) +
                  ": Quilo16IMbufferIO for module # 0 failed, retval = " + std::to_string(failed[0].status));
    EXPECT_EQ(Cell(3, 3), shown);
    EXPECT_EQ(Bar()->Value(), 55.0F);

    qtest::ClearBoxes();
    psim::ClearJournal();
    // Offline, Refresh calls no library function and fills the block with zeros. The display is
    // toggled to decimal first, so each zero is shown as "0".
    G().OfflineAnalysisMode = 1;
    QTest::mouseClick(view->ConvertDataType, Qt::LeftButton); // decimal
    Refresh();
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    for (int r = 1; r <= Desc().words; ++r)
        ASSERT_EQ(Cell(r, 3), "0") << r;
}

TEST_P(MemBlockViewTest, ListFilesThatAreMissingEmptyOrWithoutTheBlocksPart)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> lines; // empty: no file
        bool block0Valid, block1Valid;
    };
    const std::vector<Case> cases {
        {"missing", {}, false, false},
        {"empty", {""}, false, false},
        {"no line inside block 1", {"mem  49180  A", "mem  4a000  B", "mem  60000  C"}, true, false},
    };
    for (const Case& c : cases) {
        // The previous case's view is unloaded, so the next Open loads a new one that reads the
        // list file again; on the first case view is still null.
        qc::Forms::Unload(view ? static_cast<QWidget*>(view) : nullptr);
        qtest::Pump();
        qtest::ClearBoxes();
        // An empty lines vector means no file at all, so a path that cannot exist is used.
        const std::string path = c.lines.empty() ? std::string("/nonexistent/dsp.lst") : WriteFile("test.lst", c.lines);
        // Module 0's variant here is RevF14b100m, so this is the list file both views read for it.
        G().DSPListFiles[RevF14b100m] = path;
        Open();
        // In the third case the lines at 0x49180 and 0x4A000 lie in block 0, while 0x60000 lies
        // past block 1's last word 0x5FFFF, so only block 1 lacks a variable.
        const bool valid = Block() == 0 ? c.block0Valid : c.block1Valid;
        if (valid) {
            EXPECT_TRUE(qtest::Boxes().empty()) << c.what << ": " << qtest::BoxesText();
            continue;
        }
        ASSERT_EQ(qtest::Boxes().size(), 1U) << c.what;
        if (c.lines.empty()) {
            EXPECT_EQ(qtest::Boxes()[0].text.toStdString(),
                      "Quilo16 DSP List File " + path + " doesn't exist. Please check boot file paths.");
            // A missing file leaves the grid with no columns or rows; a file without the block's
            // part still lays out every row, but with no address or name.
            EXPECT_EQ(view->DSPMemGrid->Cols(), 0);
            EXPECT_EQ(view->DSPMemGrid->Rows(), 0);
        } else {
            EXPECT_EQ(qtest::Boxes()[0].text.toStdString(),
                      "DSP list file " + path + " doesn't contain valid parameters");
            EXPECT_EQ(view->DSPMemGrid->Cols(), 3);
            EXPECT_EQ(view->DSPMemGrid->Rows(), Desc().words);
            EXPECT_EQ(Cell(1, 1), "") << "no address either";
            EXPECT_EQ(Cell(1, 2), "");
        }
        // Refresh still reads the module.
        qtest::ClearBoxes();
        psim::ClearJournal();
        // Naming and reading are separate: whatever the list file holds, Refresh makes its one
        // buffer read.
        Refresh();
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        EXPECT_EQ(BufferCalls().size(), 1U) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Blocks, MemBlockViewTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             // The test names end in Block0 and Block1.
                             return "Block" + std::to_string(info.param);
                         });

// An unparameterised fixture for tests that open both blocks, or a block together with the
// parameter view.
class MemBlockNamesTest : public DspViewTest
{ };

TEST_F(MemBlockNamesTest, EachBlockTakesItsPartOfTheListFile)
{
    // The empty line ends the list, so the "Ignored" line at 0x50070 names nothing, and F keeps
    // running to block 1's end.
    G().DSPListFiles[RevF14b100m] = WriteFile("names.lst",
                                              {"mem  49180  A", "mem  49181  B", "mem  49184  C", "mem  49185  D",
                                               "mem  50000  E", "mem  50065  F", "", "mem  50070  Ignored"});
    showDSPMemBlock& block0 = OpenBlock(0);
    showDSPMemBlock& block1 = OpenBlock(1);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const QString expected0[] = {"A", "B[00]", "[01]", "[02]", "C", "D[00]"};
    for (int r = 1; r <= 6; ++r)
        EXPECT_EQ(block0.DSPMemGrid->CellText(r, 2), expected0[r - 1]) << r;
    // D at 0x49185 runs to the block's last row, 28288, whose label is D's element 0x4FFFF -
    // 0x49185 = 0x6E7A.
    EXPECT_EQ(block0.DSPMemGrid->CellText(28288, 2), QStringLiteral("[%1]").arg(0x4FFFF - 0x49185));
    EXPECT_EQ(block1.DSPMemGrid->CellText(1, 2), "E[00]");
    // E starts at 0x50000 and F at 0x50065, so E covers 0x65 = 101 rows: row 101 is E's element
    // [100] and row 102 begins F.
    EXPECT_EQ(block1.DSPMemGrid->CellText(101, 2), "[100]");
    EXPECT_EQ(block1.DSPMemGrid->CellText(102, 2), "F[00]");
    EXPECT_EQ(block1.DSPMemGrid->CellText(65536, 2), QStringLiteral("[%1]").arg(0x5FFFF - 0x50065));
}

// Before the boot module 0 has no variant and so no name file: each view opens without names, says
// so once, and names its rows at the first Refresh after the boot (not again while the file stays).
TEST_F(MemBlockNamesTest, ViewsOpenedBeforeTheBootNameTheirRowsAtTheNextRefreshAfterIt)
{
    // Clearing the revision leaves module 0 without a variant, so each of the three views reports
    // the missing names once, which makes three boxes.
    const int16_t revision = G().ModRev[0];
    G().ModRev[0] = 0;
    showDSPval& par = OpenParameterView();
    showDSPMemBlock& block0 = OpenBlock(0);
    showDSPMemBlock& block1 = OpenBlock(1);
    ASSERT_EQ(qtest::Boxes().size(), 3U) << qtest::BoxesText();
    // The parameter grid's row 0 is its header, so it needs more than one row before row 1 can be
    // read; the block grids need only one.
    const std::function<QString()> firstName[3] = {
        [&] { return par.MSFlexGrid1->Rows() > 1 ? par.MSFlexGrid1->TextMatrix(1, 1) : QString(); },
        [&] { return block0.DSPMemGrid->Rows() > 0 ? block0.DSPMemGrid->CellText(1, 2) : QString(); },
        [&] { return block1.DSPMemGrid->Rows() > 0 ? block1.DSPMemGrid->CellText(1, 2) : QString(); }};
    const std::function<void()> refresh[3] = {[&] { QTest::mouseClick(par.RefreshDSPVal, Qt::LeftButton); },
                                              [&] { QTest::mouseClick(block0.RefreshButton, Qt::LeftButton); },
                                              [&] { QTest::mouseClick(block1.RefreshButton, Qt::LeftButton); }};
    const QString names[3] = {"ModIndex", "ScratchIO[00]", "AdcTraceBuffer[00]"};
    // Before the boot each Refresh shows no further box and still names nothing.
    for (int v = 0; v < 3; ++v) {
        qtest::ClearBoxes();
        refresh[v]();
        EXPECT_TRUE(qtest::Boxes().empty()) << v << ": " << qtest::BoxesText();
        EXPECT_EQ(firstName[v](), QString()) << v;
    }
    // With the revision back, each view finds its name file at its next Refresh and also reads the
    // words.
    G().ModRev[0] = revision; // as the boot reads it
    for (int v = 0; v < 3; ++v) {
        qtest::ClearBoxes();
        psim::ClearJournal();
        refresh[v]();
        EXPECT_TRUE(qtest::Boxes().empty()) << v << ": " << qtest::BoxesText();
        EXPECT_EQ(firstName[v](), names[v]) << v;
        EXPECT_FALSE(BufferCalls().empty()) << v << ": the words are read too";
    }
    // The parameter view's first value cell shows module 0's word at 0x4A000 in hexadecimal.
    EXPECT_EQ(par.MSFlexGrid1->TextMatrix(1, 2), DspWordText(int32_t(Peek(0, 0x4A000)), true));
}

TEST_F(MemBlockNamesTest, Block0AndTheParameterViewShowWhatTheOtherReadLast)
{
    Poke(1, 0x4A000, 0x11111111);
    Poke(0, 0x4A000, 0x22222222);
    showDSPval& par = OpenParameterView();
    par.ShowDSPValModNumEdit->SetValue(1);
    QTest::mouseClick(par.RefreshDSPVal, Qt::LeftButton);
    showDSPMemBlock& block0 = OpenBlock(0);
    // 0x4A000 - 0x49180 = 0xE80 = 3712, so address 0x4A000 is row 3713 of block 0.
    const int row = 0x4A000 - 0x49180 + 1;
    // Block 0 has not read anything yet, so the toggle shows the shared image that the parameter
    // view filled from module 1: 0x11111111 in decimal.
    QTest::mouseClick(block0.ConvertDataType, Qt::LeftButton); // toggle before any Refresh
    EXPECT_EQ(block0.DSPMemGrid->CellText(row, 3), QString::number(0x11111111));

    // Block 0's Refresh reads module 0 into the same image, so the parameter view's next toggle
    // shows 0x22222222 without reading anything itself.
    QTest::mouseClick(block0.RefreshButton, Qt::LeftButton); // module 0
    QTest::mouseClick(par.ConvertDataType, Qt::LeftButton);
    EXPECT_EQ(par.MSFlexGrid1->TextMatrix(1, 2), QString::number(0x22222222));
}

} // namespace
