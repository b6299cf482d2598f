// The refresh operations: unchanged caches write nothing, the per-module grids are rebuilt for a
// new module count without a commit, the echo writes of changed register boxes and a changed
// energy filter range, and every error path leaving each grid drawing and its busy flag down.
#include "ParamFormTestSupport.h"

#include "TestSupport.h"
#include "parameters/ControlRegisterBits.h"
#include "parameters/ParameterServices.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <Forms.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <Twips.h>
#include <VbText.h>

#include <QSignalBlocker>

#include <string>
#include <vector>

namespace {

class RefreshTest : public ParamFormTest
{
protected:
    // Every test starts with the form open and with the journal and boxes cleared, so only the
    // refresh's own calls and boxes are counted.
    void SetUp() override
    {
        ParamFormTest::SetUp();
        Open();
        psim::ClearJournal();
        qtest::ClearBoxes();
    }

    // Gathers every cell text of every parameter grid, row by row, for comparing before and after
    // a refresh.
    std::vector<QString> Texts()
    {
        std::vector<QString> texts;
        for (const GridDesc& d : ParameterGridTable()) {
            qc::FlexGrid* g = form->Grid(d.id).Grid();
            for (int r = 0; r < g->Rows(); ++r)
                for (int c = 0; c < g->Cols(); ++c)
                    texts.push_back(g->TextMatrix(r, c));
        }
        return texts;
    }

    // After any refresh, failing ones included, each grid must draw, and both its own busy state
    // and the global flag that d.busy points to must be down.
    void ExpectEveryGridDrawingAndIdle()
    {
        const Quilo16_Globals& g = G();
        for (const GridDesc& d : ParameterGridTable()) {
            EXPECT_TRUE(form->Grid(d.id).Grid()->Redraw()) << d.name;
            EXPECT_FALSE(form->Grid(d.id).Busy()) << d.name;
            EXPECT_FALSE(g.*d.busy) << d.name;
        }
    }

    // Counts module and channel writes of the named parameter together.
    int Writes(const char* parameter)
    {
        return psim::CallsOf("Quilo16WriteSglModPar", parameter) + psim::CallsOf("Quilo16WriteSglChanPar", parameter);
    }
};

int Held(int twips) { return static_cast<int>(qc::PixelsToTwips(qc::TwipsToPixels(twips)) + 0.5); }

TEST_F(RefreshTest, RefreshesOfUnchangedCachesRewriteTheSameTextsAndWriteNothing)
{
    const std::vector<QString> before = Texts();
    // Two rounds are run, so a refresh over the previous refresh's result must also write nothing.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(UpdateModParCtrlsOnDAQForm(0), 0);
        EXPECT_EQ(UpdateChanParCtrlsOnDAQForm(), 0);
    }
    EXPECT_EQ(Texts(), before);
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    ExpectEveryGridDrawingAndIdle();
}

TEST_F(RefreshTest, ModuleGridsAreRebuiltForTheModuleCountWithoutACommit)
{
    struct CountCase
    {
        int modules;
        int word;
        int last;
    };
    // word is the expected width of the TrigConfig word columns and last that of the final column.
    // The count rises to 24 and then drops back to 2, so the rebuild is checked shrinking as well
    // as growing.
    for (const CountCase& c :
         {CountCase {8, 1040, 1045}, CountCase {9, 975, 980}, CountCase {24, 975, 980}, CountCase {2, 1040, 1045}}) {
        SCOPED_TRACE(c.modules);
        G().NumModules = static_cast<int16_t>(c.modules);
        // Setting the last module's TrigConfig2 to -1 must show FFFFFFFF in the new last row,
        // which shows that added rows are filled from the caches.
        G().TrigConfig2Values[c.modules - 1] = -1;
        // The channel refresh alone rebuilds the module grids; the empty journal at the end shows
        // nothing was committed.
        ASSERT_EQ(UpdateChanParCtrlsOnDAQForm(), 0);
        for (qc::FlexGrid* g : {form->TrigConfigGrid, form->FTNNEnaGrid}) {
            EXPECT_EQ(g->Rows(), c.modules + 1);
            EXPECT_EQ(g->TextMatrix(c.modules, 0), QString::number(c.modules - 1));
            EXPECT_EQ(g->RowHeight(c.modules), Held(350));
        }
        qc::FlexGrid* t = form->TrigConfigGrid;
        EXPECT_EQ(t->ColWidth(1), Held(c.word));
        EXPECT_EQ(t->ColWidth(3), Held(c.word));
        EXPECT_EQ(t->ColWidth(4), Held(c.last));
        EXPECT_EQ(t->TextMatrix(c.modules, 3), "FFFFFFFF");
        EXPECT_EQ(t->TextMatrix(0, 4), "TrigConfig3");
        // Beyond 8 modules the rows need the scroll bar: the column gives up the bar's width.
        qc::FlexGrid* n = form->FTNNEnaGrid;
        if (c.modules <= 8) {
            EXPECT_EQ(n->ColWidth(1), Held(4150));
        } else {
            EXPECT_LT(n->ClientWidthBesideRows(), Held(800) + Held(4150));
            EXPECT_EQ(n->ColWidth(0) + n->ColWidth(1), n->ClientWidthBesideRows());
        }
    }
    EXPECT_TRUE(psim::Journal().empty());
    ExpectEveryGridDrawingAndIdle();
}

TEST_F(RefreshTest, ChangedRegisterWordsWriteOncePerBoxThatChanges)
{
    Quilo16_Globals& g = G();
    // Flipping bits 4 and 10 changes two tab boxes, so there are two writes, each carrying the
    // whole new word.
    const int32_t csrb = g.ModCSRB[0] ^ ((1 << 4) | (1 << 10));
    g.ModCSRB[0] = csrb;
    EXPECT_EQ(UpdateModParCtrlsOnDAQForm(0), 0);
    std::vector<psim::Call> writes = psim::Journal("Quilo16WriteSglModPar");
    ASSERT_EQ(writes.size(), 2u);
    for (const psim::Call& c : writes)
        EXPECT_EQ(c.args, "\"MODULE_CSRB\", " + std::to_string(csrb) + ", 0");

    psim::ClearJournal();
    // Bits 7, 8, 15 and 14 are flipped; three of them carry boxes, which gives three writes.
    const auto csra = static_cast<int32_t>(g.ChanCSRA[0]) ^ ((1 << 7) | (1 << 8) | (1 << 15) | (1 << 14));
    g.ChanCSRA[0] = csra;
    EXPECT_EQ(UpdateChanParCtrlsOnDAQForm(), 0);
    writes = psim::Journal("Quilo16WriteSglChanPar");
    ASSERT_EQ(writes.size(), 3u); // bit 14 has no box
    for (const psim::Call& c : writes)
        EXPECT_EQ(c.args, "\"CHANNEL_CSRA\", " + std::to_string(csra) + ", 0, 0");
    // The module's register ends up holding the new word.
    EXPECT_EQ(ModuleChan("CHANNEL_CSRA", 0, 0), csra);
}

TEST_F(RefreshTest, ADifferentEnergyFilterRangeIsWrittenBackAndTheChannelsReread)
{
    // A range that differs from the edit's current value is chosen, so the refresh has to change
    // it.
    const int range = form->SlowFilterRangeEdit->Value() == 4 ? 5 : 4;
    SeedMod("SLOW_FILTER_RANGE", 0, range);
    ASSERT_EQ(RetrieveModParFromModule(0), 0);
    psim::ClearJournal();
    EXPECT_EQ(UpdateModParCtrlsOnDAQForm(0), 0);
    EXPECT_EQ(psim::Journal("Quilo16WriteSglModPar").size(), 1u);
    EXPECT_EQ(psim::Journal("Quilo16WriteSglModPar").at(0).args,
              "\"SLOW_FILTER_RANGE\", " + std::to_string(range) + ", 0");
    EXPECT_EQ(psim::CallsOf("Quilo16ReadSglChanPar", "TAU"), 16);
    EXPECT_EQ(form->SlowFilterRangeEdit->Value(), range);
    EXPECT_TRUE(form->SlowFilterRangeEdit->isEnabled());
    // After the re-read, panel 1 of the status bar holds a single space.
    EXPECT_EQ(window->OperationModeStatusBar->Panel(1)->Text(), " ");
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(RefreshTest, ChannelWordOutsideThirtyTwoBitsStopsAfterTheFirstGridsWithOneBox)
{
    Quilo16_Globals& g = G();
    // 2147483648 does not fit a signed 32-bit word. The refresh fails after the first grids:
    // EnergyFilter shows the new 7.700, CFDTrigger keeps its old text and QDC never gets 8.800.
    g.ChanCSRA[0] = 2147483648.0;
    g.EnergyRiseTimeValues[0] = 7.7;
    g.CFDDelayValues[0] = 9.9;
    g.QDCLen0Values[0] = 8.8;
    const QString cfdBefore = Cell(GridId::CFDTrigger, 1, 1);
    EXPECT_EQ(UpdateChanParCtrlsOnDAQForm(), -1);
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, "(UpdateChanParCtrlsOnDAQForm) failed to convert ChanCSRA");
    EXPECT_EQ(Cell(GridId::EnergyFilter, 1, 1), "7.700");
    EXPECT_EQ(Cell(GridId::CFDTrigger, 1, 1), cfdBefore);
    EXPECT_NE(Cell(GridId::QDC, 1, 1), "8.800");
    EXPECT_TRUE(psim::Journal().empty());
    ExpectEveryGridDrawingAndIdle();
}

TEST_F(RefreshTest, AFailureInsideAGridLeavesItDrawingAndIdle)
{
    // A module number beyond the caches fails the gain texts in the middle of AnalogGrid.
    form->DAQParSetupModNumEdit->SetRangeKeepValue(0, 30);
    {
        // Past the selector's own handler, which refuses a module outside the caches.
        const QSignalBlocker block(form->DAQParSetupModNumEdit);
        form->DAQParSetupModNumEdit->SetValue(30);
    }
    EXPECT_EQ(UpdateChanParCtrlsOnDAQForm(), -1);
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    ExpectEveryGridDrawingAndIdle();

    // The grid procedure fails in the same place: busy flag and redraw come back as well.
    ParameterGrid& analog = form->Grid(GridId::Analog);
    // Layout throws out_of_range for module 30, yet it still clears both busy states and turns
    // redraw back on.
    EXPECT_THROW(analog.Layout(30), std::out_of_range);
    EXPECT_FALSE(analog.Busy());
    EXPECT_FALSE(G().AnalogGridBusy);
    EXPECT_TRUE(analog.Grid()->Redraw());
    // This failure adds no box, so the count stays at the one from above.
    EXPECT_EQ(UpdateModParCtrlsOnDAQForm(30), -1); // a module outside the caches, no box of its own
    EXPECT_EQ(qtest::Boxes().size(), 1u);
}

} // namespace
