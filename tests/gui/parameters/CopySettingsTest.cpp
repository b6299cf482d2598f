// The Copy Settings form: its load (grid, items, limits, cleared destinations), the item boxes and
// their mask bits, the destination grid's presses and pictures, and Copy with the real library on
// a booted simulated crate: which channels each parameter group reaches, the read-back and refresh
// of every view, the marks of modules beyond the module count, and every failure message.
#include "ParamFormTestSupport.h"
#include "ControlReadouts.h"
#include "shell/FormNames.h"
#include "TestSupport.h"
#include "parameters/CopySettings.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Utilities.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <Forms.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <Twips.h>
#include <VbText.h>

#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <array>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using psim::Journal;

// Argument `index` of a journal entry (the module of a parameter read: 2).
std::string Argument(const psim::Call& call, size_t index)
{
    // Splits the argument text at ", "; for example "\"TAU\", ptr, 1, 3" gives "\"TAU\"", "ptr",
    // "1", "3", so index 2 is the module. An index past the end gives an empty string.
    std::vector<std::string> parts;
    for (size_t start = 0;;) {
        const size_t end = call.args.find(", ", start);
        parts.push_back(call.args.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 2;
    }
    return index < parts.size() ? parts[index] : std::string();
}

// ---- The messages

QString MessageB(int module)
{
    // qc::StrNum puts a blank before a non-negative number, giving "#  1". MessageC also has a
    // blank before its closing parenthesis; the last test pins both texts.
    return "RetrieveModParFromModule (Module # " + qc::StrNum(module) +
        ") returned unsuccessfully. Please check the log file";
}
QString MessageC(int module)
{
    return "RetrieveChanParFromModule (Module # " + qc::StrNum(module) +
        " ) returned unsuccessfully. Please check the log file";
}
const QString MessageA = "Quilo16CopyDSPParameters returned unsuccessfully. Please check the log file";

// ---- The form on its own (no main window, no system)

using Destination = std::pair<int, int>; // module, channel (or grid row, column)

// Drives an open Copy Settings form.
class CopyFormDriver
{
protected:
    qc::FlexGrid& Grid() { return *copy->CS_DestinationGrid; }

    // The centre of a cell in the grid's client area, as it lies with the grid's current top row;
    // row or col -1 lies beside the cells (below the last row, right of the last column).
    QPoint CellCentre(int row, int col) { return qtest::CellCentre(Grid(), row, col); }

    // One left click at the cell centre, taking the grid's current top row into account.
    void Press(int row, int col)
    {
        QTest::mouseClick(Grid().viewport(), Qt::LeftButton, Qt::NoModifier, CellCentre(row, col));
    }

    // The marked destinations, checked against the grid's pictures on the way.
    std::set<Destination> Marked()
    {
        std::set<Destination> marked;
        // The mask holds 16 entries per module. Every marked entry must be exactly 1, and modules
        // past the grid's rows are still returned.
        for (int m = 0; m < MaxModules; ++m)
            for (int c = 0; c < ChannelsPerModule; ++c)
                if (G().CopyDestinationMask[m * 16 + c] != 0) {
                    EXPECT_EQ(G().CopyDestinationMask[m * 16 + c], 1);
                    marked.insert({m, c});
                }
        qc::FlexGrid& g = Grid();
        const int row = g.Row();
        const int col = g.Col();
        // Grid row r is module r-1 and column c is channel c-1. A body cell has a picture exactly
        // when its destination is marked.
        for (int r = 1; r < g.Rows(); ++r)
            for (int c = 1; c < g.Cols(); ++c) {
                g.SetRow(r);
                g.SetCol(c);
                EXPECT_EQ(!g.CellPicture().isNull(), marked.count({r - 1, c - 1}) == 1) << "cell " << r << ", " << c;
            }
        // Puts the current cell back, since SetRow and SetCol move it and later checks read the
        // grid's current cell.
        g.SetRow(row);
        g.SetCol(col);
        return marked;
    }

    void SetSource(int module, int channel)
    {
        copy->CS_SourceModuleEdit->SetValue(module);
        copy->CS_SourceChannelEdit->SetValue(channel);
    }

    void Copy()
    {
        copy->CopyCommand->click();
        // Lets anything the click queued run before the test looks at the results.
        qtest::Pump();
    }

    // Set by Open or by the crate fixture's SetUp.
    CopySettings* copy = nullptr;
};

class CopyFormTest : public ::testing::Test, protected CopyFormDriver
{
protected:
    void SetUp() override
    {
        // Resets the simulator, the globals, the forms and the captured boxes before registering
        // the form, so no test sees another test's masks or windows.
        QLIB(QuiloSimReset)();
        G().Reset();
        qc::Forms::Reset();
        qtest::ClearBoxes();
        CopySettings::Register();
    }
    void TearDown() override
    {
        qc::Forms::Reset();
        G().Reset();
        qtest::ClearBoxes();
        QLIB(QuiloSimReset)();
    }

    CopySettings& Open(int modules)
    {
        // Set before the load, because the load sizes the grid and the source module limit from
        // the module count.
        G().NumModules = static_cast<int16_t>(modules);
        copy = qc::Forms::LoadAs<CopySettings>(formnames::CopySettings);
        if (!copy) {
            ADD_FAILURE() << "the form did not open";
            // Open returns a reference, so it cannot go on without a form; ADD_FAILURE records the
            // reason first.
            std::abort();
        }
        copy->show();
        qtest::Pump();
        return *copy;
    }
};

// Every channel of module m except `except`; the default of -1 matches no channel, so
// WholeModule(2, 6) gives 15 cells and WholeModule(2) gives 16.
std::set<Destination> WholeModule(int m, int except = -1)
{
    std::set<Destination> cells;
    for (int c = 0; c < 16; ++c)
        if (c != except)
            cells.insert({m, c});
    return cells;
}

TEST_F(CopyFormTest, LoadBuildsTheGridChecksEveryItemAndClearsEveryDestination)
{
    // Preset item bits and marks, including marks in modules 5 and 23 beyond the three shown, so
    // that the load has to reset them.
    G().CopyItemMask = 0x0005;
    for (int i : {5, 2 * 16 + 15, 5 * 16 + 3, 23 * 16 + 15}) // shown and higher modules
        G().CopyDestinationMask[i] = 1;
    CopySettings& f = Open(3);

    EXPECT_EQ(f.windowTitle(), "Copy Settings Between Modules/Channels");
    // 0x1FBF sets bits 0 to 5 and 7 to 12, one for each of the twelve boxes; bit 6 stays clear.
    EXPECT_EQ(G().CopyItemMask, 0x1FBF);
    const std::pair<const char*, const char*> boxes[] = {
        {"FilterCheck", "Filter"},
        {"ASCCheck", "Analog signal conditioning"},
        {"HistogramCheck", "Histogram control"},
        {"DecayTimeCheck", "Decay time"},
        {"PSACheck", "Pulse shape analysis"},
        {"BaselineCheck", "Baseline control"},
        {"ChanCSRACheck", "Channel CSRA register"},
        {"CFDTriggerCheck", "CFD trigger"},
        {"TrigStretchCheck", "Trigger stretch lengths"},
        {"FIFODelaysCheck", "FIFO delays"},
        {"MultiplicityCheck", "Multiplicity"},
        {"QDCCheck", "QDC"},
    };
    for (size_t i = 0; i < std::size(boxes); ++i) { // top to bottom
        auto* box = qtest::FindAs<qc::CheckBox>(QString::fromLatin1(boxes[i].first), &f);
        // ItemChecks lists the boxes in the same top-to-bottom order.
        ASSERT_EQ(box, f.ItemChecks[i]) << boxes[i].first;
        EXPECT_EQ(box->text(), boxes[i].second);
        EXPECT_TRUE(box->Value());
        if (i > 0) {
            EXPECT_GT(box->y(), f.ItemChecks[i - 1]->y());
        }
    }
    for (int16_t entry : G().CopyDestinationMask)
        ASSERT_EQ(entry, 0);

    qc::FlexGrid& g = Grid();
    // One header row plus three modules, and one module column plus 16 channels.
    EXPECT_EQ(g.Rows(), 4);
    EXPECT_EQ(g.Cols(), 17);
    EXPECT_EQ(g.FixedRows(), 1);
    EXPECT_EQ(g.FixedCols(), 1);
    EXPECT_TRUE(g.Redraw());
    EXPECT_EQ(g.TextMatrix(0, 0), "Module");
    // Sizes are held in whole pixels.
    const auto px = [](int twips) { return qc::TwipsToPixels(twips); };
    EXPECT_EQ(px(g.ColWidth(0)), px(600));
    EXPECT_EQ(px(g.RowHeight(0)), px(550));
    for (int c = 1; c <= 16; ++c) {
        EXPECT_EQ(g.TextMatrix(0, c), "Ch " + QString::number(c - 1));
        EXPECT_EQ(px(g.ColWidth(c)), px(500));
    }
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(g.TextMatrix(r, 0), QString::number(r - 1));
        EXPECT_EQ(px(g.RowHeight(r)), px(400));
        g.SetRow(r);
        g.SetCol(0);
        // Each module number cell is yellow.
        EXPECT_EQ(g.CellBackColor(), QColor(255, 255, 0));
    }
    for (int c = 0; c <= 16; ++c)
        EXPECT_EQ(g.ColAlignment(c), qc::flexAlignCenterCenter);
    EXPECT_TRUE(Marked().empty());

    EXPECT_EQ(f.CS_SourceModuleEdit->Minimum(), 0);
    // The source module limit is the module count less one.
    EXPECT_EQ(f.CS_SourceModuleEdit->Maximum(), 2);
    EXPECT_EQ(f.CS_SourceChannelEdit->Minimum(), 0);
    EXPECT_EQ(f.CS_SourceChannelEdit->Maximum(), 15);
}

TEST_F(CopyFormTest, EachLoadFollowsTheModuleCountOfItsTime)
{
    Open(2);
    // Marks module 0 channel 0, which is mask entry 0.
    Press(1, 1);
    copy->CloseCommand->click();
    qtest::Pump();
    EXPECT_FALSE(IsFormLoaded(formnames::CopySettings));
    EXPECT_EQ(G().CopyDestinationMask[0], 1); // the masks outlive the form

    Open(24);
    // Loading again with 24 modules rebuilds the grid with 25 rows, and the load clears the old
    // mark.
    EXPECT_EQ(Grid().Rows(), 25);
    EXPECT_EQ(Grid().TextMatrix(24, 0), "23");
    EXPECT_EQ(copy->CS_SourceModuleEdit->Maximum(), 23);
    EXPECT_TRUE(Marked().empty());
    // Changing the module count while the form is open resizes neither the grid nor the limit.
    G().NumModules = 5; // an open form keeps its grid and limit
    EXPECT_EQ(Grid().Rows(), 25);
    EXPECT_EQ(copy->CS_SourceModuleEdit->Maximum(), 23);
}

TEST_F(CopyFormTest, EachItemBoxOwnsItsBitAndTheAllButtonsLeaveTheDestinations)
{
    CopySettings& f = Open(2);
    // Row 2 column 4 is module 1 channel 3.
    Press(2, 4);
    const std::set<Destination> marked = Marked();
    ASSERT_EQ(marked, (std::set<Destination> {{1, 3}}));

    for (size_t i = 0; i < CopySettings::Items.size(); ++i) {
        const int bit = CopySettings::Items[i].bit;
        // For each box: Clear All, then a click sets only its bit; Select All, then a click clears
        // only its bit.
        f.ClearAllCommand->click();
        ASSERT_EQ(G().CopyItemMask, 0);
        f.ItemChecks[i]->click();
        EXPECT_EQ(G().CopyItemMask, 1 << bit) << CopySettings::Items[i].name;
        f.SelectAllCommand->click();
        ASSERT_EQ(G().CopyItemMask, 0x1FBF);
        f.ItemChecks[i]->click();
        EXPECT_EQ(G().CopyItemMask, 0x1FBF & ~(1 << bit)) << CopySettings::Items[i].name;
    }
    // The item buttons leave the destination marks as they were.
    EXPECT_EQ(Marked(), marked);
}

struct PressCase
{
    const char* name;
    // A row or column of -1 presses beside the cells, as CellCentre lays it out.
    std::vector<Destination> presses; // grid row, column; -1 beside the cells
    std::set<Destination> marked; // module, channel
};

void PrintTo(const PressCase& c, std::ostream* os) { *os << c.name; }

class DestinationPresses : public CopyFormTest, public ::testing::WithParamInterface<PressCase>
{ };

TEST_P(DestinationPresses, MarkExactlyTheirCells)
{
    Open(3);
    for (auto [row, col] : GetParam().presses)
        Press(row, col);
    EXPECT_EQ(Marked(), GetParam().marked);
}

// A press outside the body cells changes nothing, whichever cell is current then.
INSTANTIATE_TEST_SUITE_P(
    CopySettings, DestinationPresses,
    ::testing::Values(PressCase {"ChannelCellMarks", {{2, 5}}, {{1, 4}}},
                      PressCase {"ChannelCellTwiceUnmarks", {{2, 5}, {2, 5}}, {}},
                      PressCase {"ModuleNumberMarksItsRow", {{3, 0}}, WholeModule(2)},
                      PressCase {"ModuleNumberAgainKeepsItsRow", {{3, 0}, {3, 0}}, WholeModule(2)},
                      PressCase {"ModuleNumberOverPartlyMarkedRow", {{1, 4}, {1, 0}}, WholeModule(0)},
                      PressCase {"ChannelOfMarkedRowUnmarksOnlyIt", {{3, 0}, {3, 7}}, WholeModule(2, 6)},
                      PressCase {"HeaderRowNothing", {{1, 4}, {0, 4}}, {{0, 3}}},
                      PressCase {"CornerNothing", {{1, 1}, {0, 0}}, {{0, 0}}},
                      PressCase {"BelowTheRowsNothing", {{2, 2}, {-1, 2}}, {{1, 1}}},
                      PressCase {"ModuleColumnBelowTheRowsNothing", {{2, 2}, {-1, 0}}, {{1, 1}}},
                      PressCase {"RightOfTheColumnsNothing", {{2, 2}, {2, -1}}, {{1, 1}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CopyFormTest, PressesOnAScrolledGridFindTheirModules)
{
    Open(24);
    // With top row 18, CellCentre works out where rows 20 and 22 now lie on screen.
    Grid().SetTopRow(18);
    ASSERT_EQ(Grid().TopRow(), 18);
    Press(20, 0);
    Press(22, 3);
    // Row 20 is module 19, pressed in its number column; row 22 column 3 is module 21 channel 2.
    std::set<Destination> expected = WholeModule(19);
    expected.insert({21, 2});
    EXPECT_EQ(Marked(), expected);
}

TEST_F(CopyFormTest, MarksShowTheShippedPictureOrTheBuiltInOne)
{
    const QString shipped = QUILO_SOURCE_DIR "/software/gui/parameters/checkmark.bmp";
    const QString beside = QUILO_BIN_DIR "/checkmark.bmp";
    QFile a(shipped), b(beside);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    ASSERT_TRUE(b.open(QIODevice::ReadOnly)) << "the build puts the picture beside the executable";
    // The build copies the shipped picture beside the executable unchanged.
    EXPECT_EQ(a.readAll(), b.readAll());

    // An empty folder holds no picture, so marks fall back to the built-in one.
    QTemporaryDir empty;
    const std::pair<std::string, QImage> cases[] = {
        {QUILO_BIN_DIR, QImage(shipped)},
        {empty.path().toStdString(), CopySettings::BuiltInCheckMark().toImage()},
    };
    ASSERT_FALSE(cases[0].second.isNull());
    for (const auto& [folder, picture] : cases) {
        // The startup folder decides where the form looks for the picture.
        G().StartupFolder = folder;
        Open(2);
        Press(1, 3);
        // Row 2 column 0 marks all 16 channels of module 1, so with (1, 3) there are 17 marks.
        Press(2, 0);
        for (auto [row, col] : {Destination {1, 3}, Destination {2, 1}, Destination {2, 16}}) {
            Grid().SetRow(row);
            Grid().SetCol(col);
            EXPECT_EQ(Grid().CellPicture().toImage(), picture) << folder;
            EXPECT_EQ(Grid().CellPictureAlignment(), qc::flexAlignCenterCenter);
        }
        EXPECT_EQ(Marked().size(), 17u);
        // Unloaded so that the next Open loads again and looks in the new folder.
        qc::Forms::Unload(copy);
        qtest::Pump();
    }
}

// Before a boot the library's status alone decides; the source edits hold the sources within the
// modules and channels, and the library gets the whole mask.
TEST_F(CopyFormTest, CopyPassesTheLimitedSourceAndReportsTheLibrarysFailure)
{
    CopySettings& f = Open(3);
    // 7 and 16 are above the limits of 2 and 15, so the edits clamp them.
    for (auto [edit, text] : {std::pair {f.CS_SourceModuleEdit, "7"}, std::pair {f.CS_SourceChannelEdit, "16"}}) {
        edit->setFocus();
        edit->selectAll();
        qtest::Type(edit, QString::fromLatin1(text));
        qtest::Key(edit, Qt::Key_Return);
    }
    EXPECT_EQ(f.CS_SourceModuleEdit->Value(), 2);
    EXPECT_EQ(f.CS_SourceChannelEdit->Value(), 15);
    // Clears the journal so that only calls made by Copy are checked.
    QLIB(QuiloSimJournalClear)();
    f.CopyCommand->click();

    EXPECT_EQ(qtest::ErrorBoxTexts(), std::vector<std::string> {MessageA.toStdString()});
    const std::vector<psim::Call> copies = Journal("Quilo16CopyDSPParameters");
    ASSERT_EQ(copies.size(), 1u);
    // 8127 is 0x1FBF, the whole item mask, followed by the clamped source module and channel; the
    // destination mask pointer follows ", ptr".
    EXPECT_EQ(copies[0].args.substr(0, copies[0].args.find(", ptr")), "8127, 2, 15");
    // After a failed copy nothing is read back, and the button is enabled again.
    EXPECT_TRUE(Journal("Quilo16ReadSglModPar").empty());
    EXPECT_TRUE(f.CopyCommand->isEnabled());
}

// ---- Copy on a booted crate through the main window

// Three booted modules of one variant (copied values arrive unchanged) under the main window, and
// the form opened through the main window's button.
class CopyCrateTest : public ParamFormTest, protected CopyFormDriver
{
protected:
    // Overrides the crate that ParamFormTest boots with these three modules.
    std::vector<QuiloSimModule> Crate() const override
    {
        return {{2, 15, 1602, 14, 250}, {3, 15, 1603, 14, 250}, {4, 15, 1604, 14, 250}};
    }
    void SetUp() override
    {
        ParamFormTest::SetUp();
        // Opens Copy Settings through the main window's button, as a user would.
        window->CopyDSPParameters->click();
        qtest::Pump();
        copy = qc::Forms::FindAs<CopySettings>(formnames::CopySettings);
        ASSERT_NE(copy, nullptr);
    }

    // Opens the parameter form through the main window on module m.
    void OpenParameterForm(int m)
    {
        // Open() loads the parameter form and returns it; setting its module edit reads that
        // module's parameters.
        auto* edit = qtest::FindAs<qc::NumEdit>(QStringLiteral("DAQParSetupModNumEdit"), &Open());
        ASSERT_NE(edit, nullptr);
        edit->SetValue(m);
        qtest::Pump();
        ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }
};

// A parameter of each group and how the source's value is changed.
struct GroupCase
{
    int bit;
    const char* parameter;
    // Numbers are added to the source's value; words have these bits flipped with XOR.
    double change; // added, or for words the bits flipped
    bool word;
};

// One parameter per item bit, in the order of the boxes; bit 6 has no group, as in 0x1FBF.
const GroupCase Groups[] = {
    {0, "TRIGGER_THRESHOLD", 7, false},
    {1, "VOFFSET", 0.1, false},
    {2, "EMIN", 5, false},
    {3, "TAU", -11.5, false},
    {4, "TRACE_LENGTH", 1, false},
    {5, "BASELINE_PERCENT", 7, false},
    {7, "CHANNEL_CSRA", 0x4, true},
    {8, "CFDThresh", 100, false},
    {9, "ExtTrigStretch", 0.2, false},
    {10, "ExternDelayLen", 0.1, false},
    {11, "MultiplicityMaskL", 0xF0, true},
    {12, "QDCLen3", 0.1, false},
};

void PrintTo(const GroupCase& c, std::ostream* os) { *os << c.parameter; }

class CopyGroups : public CopyCrateTest, public ::testing::WithParamInterface<GroupCase>
{ };

// The source's every group differs from all other channels; only the checked group may reach the
// marked channels (the source itself among them), and nothing else changes anywhere.
TEST_P(CopyGroups, ReachExactlyTheMarkedChannels)
{
    const GroupCase group = GetParam();
    // Changes every group of module 1 channel 3 away from its old value, so a copied value can be
    // told apart from what the channel held before.
    for (const GroupCase& g : Groups) {
        const double old = ModuleChan(g.parameter, 1, 3);
        const double value =
            g.word ? static_cast<double>(static_cast<uint32_t>(old) ^ static_cast<uint32_t>(g.change)) : old + g.change;
        SeedChan(g.parameter, 1, 3, value);
    }
    // The snapshot is read back from the module after seeding, so it holds values as the module
    // stores them.
    std::map<std::string, std::array<std::array<double, 16>, 3>> before;
    for (const GroupCase& g : Groups)
        for (int m = 0; m < 3; ++m)
            for (int c = 0; c < 16; ++c)
                before[g.parameter][m][c] = ModuleChan(g.parameter, m, c);

    copy->ClearAllCommand->click();
    for (size_t i = 0; i < CopySettings::Items.size(); ++i)
        if (CopySettings::Items[i].bit == group.bit)
            copy->ItemChecks[i]->click();
    ASSERT_EQ(G().CopyItemMask, 1 << group.bit);
    Press(1, 1); // module 0, channel 0
    Press(2, 4); // the source, module 1 channel 3
    Press(2, 10); // module 1, channel 9
    Press(3, 0); // module 2 ...
    // Column 16 is channel 15; this press unmarks it in the row just marked.
    Press(3, 16); // ... but channel 15
    std::set<Destination> marked = WholeModule(2, 15);
    marked.insert({{0, 0}, {1, 3}, {1, 9}});
    ASSERT_EQ(Marked(), marked);
    SetSource(1, 3);
    Copy();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    for (const GroupCase& g : Groups) {
        const double source = before[g.parameter][1][3];
        for (int m = 0; m < 3; ++m)
            for (int c = 0; c < 16; ++c) {
                // A channel takes the source's value only if its group is the one checked and it
                // is marked.
                const bool reached = g.bit == group.bit && marked.count({m, c});
                if (reached && !(m == 1 && c == 3)) {
                    // Guards against a test that would pass even if nothing were copied: every
                    // channel that was reached, other than the source, must have differed before.
                    ASSERT_NE(before[g.parameter][m][c], source) << g.parameter << " was the same before";
                }
                EXPECT_EQ(ModuleChan(g.parameter, m, c), reached ? source : before[g.parameter][m][c])
                    << g.parameter << " of module " << m << " channel " << c;
            }
    }
}

INSTANTIATE_TEST_SUITE_P(CopySettings, CopyGroups, ::testing::ValuesIn(Groups),
                         [](const auto& info) { return std::string(info.param.parameter); });

// The read-back journal after a Copy: every module's module parameters in module order, then (with
// the parameter form open) the channel parameters of the form's module; the views show them.
TEST_F(CopyCrateTest, EveryModuleIsReadBackAndTheMainWindowRefreshed)
{
    // The main window shows SYNCH_WAIT only after it is refreshed, so its box turning on proves
    // the refresh.
    ASSERT_EQ(QLIB(QuiloSimSeedModWord)(0, "SYNCH_WAIT", 1), 0);
    ASSERT_FALSE(window->SynchStartStopCheckBox->Value());
    QLIB(QuiloSimJournalClear)();
    Copy();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    const std::vector<psim::Call> calls = Journal();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].name, "Quilo16CopyDSPParameters");
    std::vector<std::string> modules;
    for (const psim::Call& call : Journal("Quilo16ReadSglModPar"))
        modules.push_back(Argument(call, 2));
    std::vector<std::string> expected;
    // 13 module-parameter reads per module, for modules 0, 1 and 2 in that order.
    for (const char* m : {"0", "1", "2"})
        expected.insert(expected.end(), 13, m);
    EXPECT_EQ(modules, expected);
    EXPECT_TRUE(Journal("Quilo16ReadSglChanPar").empty()) << "the parameter form is closed";
    EXPECT_EQ(G().SynchWaitValues[0], 1);
    EXPECT_TRUE(window->SynchStartStopCheckBox->Value());
    EXPECT_TRUE(copy->CopyCommand->isEnabled());
}

TEST_F(CopyCrateTest, TheOpenParameterFormIsReadBackAndRefreshedOnItsModule)
{
    OpenParameterForm(1);
    // The copied value is read back from the module after seeding, since the module may store it
    // rounded.
    const double tau = ModuleChan("TAU", 1, 3) - 9.5;
    SeedChan("TAU", 1, 3, tau);
    const double copied = ModuleChan("TAU", 1, 3);
    copy->ClearAllCommand->click();
    // ItemChecks[3] is Decay time (bit 3, TAU); row 2 column 10 is module 1 channel 9.
    copy->ItemChecks[3]->click(); // Decay time
    Press(2, 10);
    SetSource(1, 3);
    QLIB(QuiloSimJournalClear)();
    Copy();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    const std::vector<psim::Call> calls = Journal();
    size_t firstChannelRead = calls.size();
    for (size_t i = 0; i < calls.size(); ++i)
        if (calls[i].name == "Quilo16ReadSglChanPar" && firstChannelRead == calls.size())
            firstChannelRead = i;
    ASSERT_LT(firstChannelRead, calls.size());
    // Every module read comes before the first channel read.
    for (size_t i = firstChannelRead; i < calls.size(); ++i)
        EXPECT_NE(calls[i].name, "Quilo16ReadSglModPar") << "module parameters are read first";
    const std::vector<psim::Call> channelReads = Journal("Quilo16ReadSglChanPar");
    // At least 35 channel reads for each of the 16 channels, all of them on module 1, the form's
    // module.
    EXPECT_GE(channelReads.size(), 35u * 16u);
    for (const psim::Call& call : channelReads)
        EXPECT_EQ(Argument(call, 2), "1") << call.args;
    // 13 module reads for each of the three modules.
    EXPECT_EQ(Journal("Quilo16ReadSglModPar").size(), 3u * 13u);

    EXPECT_EQ(G().TauValues[9], copied);
    auto* grid =
        qtest::FindAs<qc::FlexGrid>(QStringLiteral("DecayTimeGrid"), qc::Forms::Find(formnames::DAQParametersSetup));
    ASSERT_NE(grid, nullptr);
    // Grid row 10 is channel 9, below the header row.
    EXPECT_EQ(grid->TextMatrix(10, 1), qc::Format(copied, "0.000"));
}

// Marks of a module beyond the module count (it shrank while the form was open) never reach the
// library, and only the modules of the system are read back.
TEST_F(CopyCrateTest, MarksOfModulesBeyondTheModuleCountAreNotPassed)
{
    const double value = ModuleChan("TAU", 0, 3) + 4;
    SeedChan("TAU", 0, 3, value);
    const double copied = ModuleChan("TAU", 0, 3);
    const double untouched = ModuleChan("TAU", 2, 5);
    // The untouched value has to differ from the copied one, or the check on module 2 below would
    // prove nothing.
    ASSERT_NE(untouched, copied);
    Press(2, 6); // module 1, channel 5
    Press(3, 6); // module 2, channel 5
    SetSource(0, 3);
    // The count shrinks after the marks are set, with the form still open.
    G().NumModules = 2;
    QLIB(QuiloSimJournalClear)();
    Copy();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    EXPECT_EQ(ModuleChan("TAU", 1, 5), copied);
    EXPECT_EQ(ModuleChan("TAU", 2, 5), untouched);
    // The mark stays in the mask and on screen, but Copy does not pass it.
    EXPECT_EQ(G().CopyDestinationMask[2 * 16 + 5], 1) << "the mark stays shown";
    for (const psim::Call& call : Journal("Quilo16ReadSglModPar"))
        EXPECT_NE(Argument(call, 2), "2");
}

struct FailureCase
{
    const char* name;
    const char* function;
    // Passed to the fault injection; together with function and parameter it chooses the call that
    // fails.
    int module;
    const char* parameter;
    // The status the failing call returns.
    int32_t status;
    // Whether the parameter form is open on module 1, which makes Copy read back channel
    // parameters as well.
    bool parameterForm;
    // The expected error texts, in the order they appear.
    std::vector<std::string> boxes;
    // Whether the main window's synch box turns on, which happens only when its refresh runs.
    bool mainRefreshed;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }

class CopyFailures : public CopyCrateTest, public ::testing::WithParamInterface<FailureCase>
{ };

// Each failure shows its boxes, stops the chain there and enables Copy again; Copy stays disabled
// while a box is open.
TEST_P(CopyFailures, ShowTheirMessagesAndEnableCopyAgain)
{
    const FailureCase& c = GetParam();
    if (c.parameterForm)
        OpenParameterForm(1);
    ASSERT_EQ(QLIB(QuiloSimSeedModWord)(0, "SYNCH_WAIT", 1), 0);
    // One call of the chosen function fails with the case's status.
    ASSERT_EQ(QLIB(QuiloSimInjectFault)(c.function, static_cast<int16_t>(c.module), -1, c.parameter, 1, c.status), 0);
    std::vector<bool> enabledDuringBoxes;
    // Records whether Copy is enabled at the moment each box is shown, and still captures the box.
    qc::SetMessageBoxPresenter([&](const QString& title, const QString& text) {
        enabledDuringBoxes.push_back(copy->CopyCommand->isEnabled());
        qtest::Boxes().push_back({title, text});
    });
    QLIB(QuiloSimJournalClear)();
    Copy();
    // Puts the usual capture back in place of the recording presenter.
    qtest::InstallMessageBoxCapture();

    EXPECT_EQ(qtest::ErrorBoxTexts(), c.boxes);
    EXPECT_EQ(enabledDuringBoxes, std::vector<bool>(c.boxes.size(), false));
    EXPECT_TRUE(copy->CopyCommand->isEnabled());
    // In these cases the main window is refreshed only when every module read-back succeeds.
    EXPECT_EQ(window->SynchStartStopCheckBox->Value(), c.mainRefreshed);
    const std::string failed = c.function;
    if (failed == "Quilo16CopyDSPParameters") {
        EXPECT_TRUE(Journal("Quilo16ReadSglModPar").empty());
    } else if (failed == "Quilo16ReadSglModPar") {
        // Modules after the failed one are not read.
        for (const psim::Call& call : Journal("Quilo16ReadSglModPar"))
            EXPECT_NE(Argument(call, 2), "2") << "the modules after the failed one keep their caches";
    }
}

// The module read failure gives two boxes and no main-window refresh; the channel failure comes
// after the module reads and the refresh, so the window does show SYNCH_WAIT.
INSTANTIATE_TEST_SUITE_P(
    CopySettings, CopyFailures,
    ::testing::Values(
        FailureCase {"LibraryFails", "Quilo16CopyDSPParameters", -1, nullptr, 0, true, {MessageA.toStdString()}, false},
        // -65536 is 0 in 16 bits: the status is tested whole.
        FailureCase {"LibraryStatusBeyond16Bits",
                     "Quilo16CopyDSPParameters",
                     -1,
                     nullptr,
                     -65536,
                     false,
                     {MessageA.toStdString()},
                     false},
        FailureCase {"ModuleReadBackFails",
                     "Quilo16ReadSglModPar",
                     1,
                     "MAX_EVENTS",
                     0,
                     true,
                     {"(RetrieveModParFromModule) failed to read MAX_EVENTS. Please check the log file",
                      MessageB(1).toStdString()},
                     false},
        FailureCase {
            "ChannelReadBackFails",
            "Quilo16ReadSglChanPar",
            1,
            "TAU",
            0,
            true,
            {"(RetrieveChanParFromModule) failed to read TAU. Please check the log file", MessageC(1).toStdString()},
            true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CopySettingsMessages, JoinTheModuleWithTheBlankOfANonNegativeNumber)
{
    // "#  3" and "#  0": StrNum gives the blank that precedes a non-negative number.
    EXPECT_EQ(MessageB(3), "RetrieveModParFromModule (Module #  3) returned unsuccessfully. Please check the log file");
    EXPECT_EQ(MessageC(0),
              "RetrieveChanParFromModule (Module #  0 ) returned unsuccessfully. Please check the log file");
}

} // namespace
