// The load of the parameter form over a booted crate: the fresh form, the layout of every grid,
// the display formats from the caches, the echo writes of the register boxes and the energy filter
// range (counted in the journal), a failed read-back, Close and the background click.
#include "ParamFormTestSupport.h"
#include "shell/FormNames.h"

#include "TestSupport.h"
#include "parameters/ControlRegisterBits.h"
#include "parameters/ParameterServices.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Utilities.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <Twips.h>
#include <VbText.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <string>
#include <vector>

namespace {

using ParameterFormLoadTest = ParamFormTest;

// A width or height as the grid keeps it (whole pixels).
int Held(int twips) { return static_cast<int>(qc::PixelsToTwips(qc::TwipsToPixels(twips)) + 0.5); }

// Returns the header texts of row 0, left to right, so that a layout case can compare all the
// headers in one expectation.
std::vector<QString> Row0(qc::FlexGrid* g)
{
    std::vector<QString> headers;
    for (int c = 0; c < g->Cols(); ++c)
        headers.push_back(g->TextMatrix(0, c));
    return headers;
}

// Returns each column's width as the grid reports it, in twips after the grid's own pixel
// rounding.
std::vector<int> Widths(qc::FlexGrid* g)
{
    std::vector<int> widths;
    for (int c = 0; c < g->Cols(); ++c)
        widths.push_back(g->ColWidth(c));
    return widths;
}

// One expected grid layout: the object name found with findChild, the row count including the
// header row, the header texts and the designed widths in twips before rounding.
struct LayoutCase
{
    const char* grid;
    int rows;
    std::vector<QString> headers;
    std::vector<int> widths;
};

// The micro sign is built from code point U+00B5 rather than written as a literal.
const QString Mu = QString(QChar(0x00B5));
// Appends the microsecond unit, so Us("Tau") gives "Tau [µs]".
QString Us(const char* before)
{
    return QString::fromLatin1(before) + QStringLiteral(" [") + Mu + QStringLiteral("s]");
}

// Per-channel grids have 17 rows, a header plus channels 0 to 15. The per-module TrigConfigGrid
// and FTNNEnaGrid have 3 rows, a header plus the two modules of the fixture's crate.
const std::vector<LayoutCase> Layouts = {
    {"EnergyFilterGrid", 17, {"Chan #", Us("Rise Time"), Us("Flat Top")}, {635, 1350, 1350}},
    {"TriggerFilterGrid",
     17,
     {"Chan #", Us("Rise Time"), Us("Flat Top"), "Threshold [ADC units]"},
     {635, 1350, 1350, 1650}},
    {"AnalogGrid", 17, {"Chan #", "Gain [V/V]", "Offset [V]", "Polarity"}, {635, 1350, 1350, 1650}},
    {"HistogramGrid", 17, {"Chan #", "Emin", "Binning Factor"}, {635, 1350, 1350}},
    {"DecayTimeGrid", 17, {"Chan #", Us("Decay Time")}, {635, 1350}},
    {"AutoTauFinderGrid", 17, {"Chan #", Us("Tau")}, {635, 1350}},
    {"PSAGrid", 17, {"Chan #", Us("Trace Length"), Us("Trace Delay")}, {635, 1350, 1350}},
    {"BaselineGrid",
     17,
     {"Chan #", "Baseline Cut", "Baseline Percent [%]", "Baseline Average"},
     {635, 1350, 1600, 1500}},
    {"CFDTriggerGrid", 17, {"Chan #", Us("CFD Delay"), "CFD Scale", "CFD Threshold"}, {635, 1350, 1350, 1350}},
    {"TriggerLengthsGrid",
     17,
     {"Chan #", Us("External Trigger Stretch"), Us("Channel Trigger Stretch"), Us("Veto Stretch"),
      Us("Fast Trigger Backplane Length")},
     {635, 2100, 2100, 1400, 2800}},
    {"FIFODelaysGrid",
     17,
     {"Chan #", Us("External Delay Length"), Us("Fast Trigger Backplane Delay")},
     {635, 2000, 2600}},
    {"MultiplicityGrid", 17, {"Chan #", "Multiplicity Mask Low", "Multiplicity Mask High"}, {665, 1675, 1680}},
    {"TrigConfigGrid",
     3,
     {"Module #", "TrigConfig0", "TrigConfig1", "TrigConfig2", "TrigConfig3"},
     {800, 1040, 1040, 1040, 1045}},
    {"FTNNEnaGrid", 3, {"Module #", "Fast trigger nearest neighbor enable"}, {800, 4150}},
    {"QDCGrid",
     17,
     {"Chan #", Us("QDCLen0"), Us("QDCLen1"), Us("QDCLen2"), Us("QDCLen3"), Us("QDCLen4"), Us("QDCLen5"), Us("QDCLen6"),
      Us("QDCLen7")},
     {635, 1095, 1095, 1095, 1095, 1095, 1095, 1095, 1095}},
};

// The form as first opened: no message box, both selectors at 0, the module selector capped at 1
// for the fixture's two modules, twelve tabs in three rows showing Filter, only the energy filter
// range edit visible with limits 1..6, and the decay-time finder listing channels 0..15 with empty
// results and its accept button disabled.
TEST_F(ParameterFormLoadTest, FreshFormShowsModuleZeroRegisterChannelZeroAndTheFilterTab)
{
    DAQParametersSetup& f = Open();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(f.windowTitle(), "Set DAQ Parameters");
    EXPECT_EQ(f.DAQParSetupModNumEdit->Value(), 0);
    EXPECT_EQ(f.DAQParSetupModNumEdit->Maximum(), 1);
    EXPECT_EQ(f.CHANCSRAChanNumEdit->Value(), 0);
    // Asserted so that TabCaption(11) below is only read once twelve tabs are known to exist.
    ASSERT_EQ(f.SSTab1->TabCount(), 12);
    EXPECT_EQ(f.SSTab1->Rows(), 3);
    EXPECT_EQ(f.SSTab1->Tab(), 0);
    EXPECT_EQ(f.SSTab1->TabCaption(0), "Filter");
    EXPECT_EQ(f.SSTab1->TabCaption(11), "QDC");
    EXPECT_TRUE(f.FastFilterRangeEdit->isHidden());
    EXPECT_TRUE(f.FastFilterRangeLabel->isHidden());
    EXPECT_FALSE(f.SlowFilterRangeEdit->isHidden());
    EXPECT_EQ(f.SlowFilterRangeEdit->Minimum(), 1);
    EXPECT_EQ(f.SlowFilterRangeEdit->Maximum(), 6);
    EXPECT_FALSE(f.AcceptTauValue->isEnabled());
    // Row r of the finder lists channel r-1, and column 1 stays empty because no decay time has
    // been found yet.
    for (int r = 1; r <= 16; ++r) {
        EXPECT_EQ(f.AutoTauFinderGrid->TextMatrix(r, 0), QString::number(r - 1));
        EXPECT_EQ(f.AutoTauFinderGrid->TextMatrix(r, 1), QString());
    }
    // The load leaves every busy flag down and every grid drawing.
    const Quilo16_Globals& g = G();
    // The globals hold one busy flag per parameter grid, and AutoTauFinderGrid has none; the load
    // must leave every one of them down.
    for (VbBool flag :
         {g.EnergyFilterGridBusy, g.TriggerFilterGridBusy, g.AnalogGridBusy, g.HistogramGridBusy, g.DecayTimeGridBusy,
          g.PSAGridBusy, g.BaselineGridBusy, g.CFDTriggerGridBusy, g.TriggerLengthsGridBusy, g.FIFODelaysGridBusy,
          g.MultiplicityGridBusy, g.TrigConfigGridBusy, g.FTNNEnaGridBusy, g.QDCGridBusy})
        EXPECT_FALSE(flag);
    // Each entry of ParameterGridTable must be idle and drawing, with its in-place editor closed
    // and carrying the object name the table gives.
    for (const GridDesc& d : ParameterGridTable()) {
        EXPECT_FALSE(f.Grid(d.id).Busy()) << d.name;
        EXPECT_TRUE(f.Grid(d.id).Grid()->Redraw()) << d.name;
        EXPECT_FALSE(f.Grid(d.id).Editor()->IsOpen()) << d.name;
        EXPECT_EQ(f.Grid(d.id).Editor()->objectName().toStdString(), d.editor);
    }
}

// Walks every Layouts case and then checks that moving the current cell through the grids journals
// no parameter call.
TEST_F(ParameterFormLoadTest, EveryGridHasItsHeadersWidthsHeightsNumbersAndCentredCells)
{
    DAQParametersSetup& f = Open();
    // The journal is cleared after the load, so only calls made while the loop runs are counted.
    psim::ClearJournal();
    for (const LayoutCase& c : Layouts) {
        SCOPED_TRACE(c.grid);
        auto* g = f.findChild<qc::FlexGrid*>(QString::fromLatin1(c.grid));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->Rows(), c.rows);
        EXPECT_EQ(g->FixedRows(), 1);
        EXPECT_EQ(g->FixedCols(), 1);
        // Headers are compared as one whole vector, so an extra or a missing column also fails
        // here.
        EXPECT_EQ(Row0(g), c.headers);
        std::vector<int> held;
        // The grid keeps widths after a twips-to-pixels-to-twips round trip, so the designed
        // widths go through Held as well.
        for (int w : c.widths)
            held.push_back(Held(w));
        EXPECT_EQ(Widths(g), held);
        // The header row is 500 twips and body rows are 350, each after the same rounding.
        EXPECT_EQ(g->RowHeight(0), Held(500));
        for (int r = 1; r < g->Rows(); ++r) {
            EXPECT_EQ(g->RowHeight(r), Held(350));
            EXPECT_EQ(g->TextMatrix(r, 0), QString::number(r - 1));
        }
        // The current cell is the last body row in the last column; every cell is centred.
        EXPECT_EQ(g->Row(), g->Rows() - 1);
        EXPECT_EQ(g->Col(), g->Cols() - 1);
        // For each column, right to left, the current cell is set on the last body row and then on
        // the header row, because CellAlignment reads the alignment of the current cell only.
        for (int col = g->Cols() - 1; col >= 0; --col) {
            g->SetCol(col);
            for (int r : {g->Rows() - 1, 0}) {
                g->SetRow(r);
                EXPECT_EQ(g->CellAlignment(), qc::flexAlignCenterCenter) << r << "," << col;
            }
        }
    }
    // The streamed message is built only when the expectation fails, so front() is read only while
    // the vector holds at least one call.
    const std::vector<std::string> calls = psim::ParameterCalls();
    EXPECT_TRUE(calls.empty()) << calls.front(); // moving through unedited cells writes nothing
}

// Seeded caches set each column's format: decay times get three decimals, histogram values whole
// numbers, mask and register words eight upper-case hex digits, and the analog gain and polarity
// come from channel bits and the module revision.
TEST_F(ParameterFormLoadTest, CellsShowTheCachesInTheirColumnsFormats)
{
    SeedChan("TAU", 0, 0, 12.3456);
    SeedChan("TAU", 0, 1, 0.1);
    SeedChan("EMIN", 0, 0, 0);
    SeedChan("BINFACTOR", 0, 0, 3);
    SeedChan("MultiplicityMaskL", 0, 2, 5);
    // 4294967295 is the largest unsigned 32-bit word and shows as FFFFFFFF.
    SeedChan("MultiplicityMaskH", 0, 2, 4294967295.0);
    // Channel 0 gets bits 14 and 5 set and channel 1 gets both clear; below, bit 14 picks the gain
    // text and bit 5 the polarity.
    SeedChan("CHANNEL_CSRA", 0, 0, (1 << 14) | (1 << 5));
    SeedChan("CHANNEL_CSRA", 0, 1, 0);
    // -1 in module 1's TrigConfig0 shows as FFFFFFFF in row 2, the row of module 1.
    SeedMod("TrigConfig0", 1, -1);
    // Only the top bit is set, passed as a signed word, and it shows as 80000000 in column 4
    // (TrigConfig3) of module 0's row.
    SeedMod("TrigConfig3", 0, static_cast<int32_t>(0x80000000u));
    SeedMod("FastTrigBackplaneEna", 1, 0x1F);
    // Module parameters of both modules are read into the caches before opening, so the form's
    // load shows the seeded module words.
    ASSERT_EQ(RetrieveModParFromModule(0), 0);
    ASSERT_EQ(RetrieveModParFromModule(1), 0);
    Open();
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    // 12.3456 rounds to 12.346 and 0.1 pads to 0.100.
    EXPECT_EQ(Cell(GridId::DecayTime, 1, 1), "12.346");
    EXPECT_EQ(Cell(GridId::DecayTime, 2, 1), "0.100");
    EXPECT_EQ(Cell(GridId::Histogram, 1, 1), "0");
    EXPECT_EQ(Cell(GridId::Histogram, 1, 2), "3");
    // Channel 2's masks sit in row 3.
    EXPECT_EQ(Cell(GridId::Multiplicity, 3, 1), "00000005");
    EXPECT_EQ(Cell(GridId::Multiplicity, 3, 2), "FFFFFFFF");
    EXPECT_EQ(Cell(GridId::TrigConfig, 2, 1), "FFFFFFFF");
    EXPECT_EQ(Cell(GridId::TrigConfig, 1, 4), "80000000");
    EXPECT_EQ(Cell(GridId::FTNNEna, 2, 1), "0000001F");
    // Module 0 is revision F: gain 2.5 for a set gain bit, 0.625 for a clear one.
    EXPECT_EQ(Cell(GridId::Analog, 1, 1), "2.5");
    EXPECT_EQ(Cell(GridId::Analog, 2, 1), "0.625");
    EXPECT_EQ(Cell(GridId::Analog, 1, 3), "(+) Positive");
    EXPECT_EQ(Cell(GridId::Analog, 2, 3), "(-) Negative");
    // The baseline cut is compared with module 0's own BLCUT for channel 0 in CStrNum form, not
    // with a fixed text.
    EXPECT_EQ(Cell(GridId::Baseline, 1, 1), qc::CStrNum(ModuleChan("BLCUT", 0, 0)));

    // Module 1 (revision C) shows 4.0 and 0.9.
    SeedChan("CHANNEL_CSRA", 1, 0, 1 << 14);
    SeedChan("CHANNEL_CSRA", 1, 1, 0);
    // The selector moves to module 1, then module 1's channel parameters are read and the channel
    // controls refreshed, so the analog grid shows module 1's gain bits.
    form->DAQParSetupModNumEdit->SetValue(1);
    ASSERT_EQ(RetrieveChanParFromModule(1), 0);
    EXPECT_EQ(UpdateChanParCtrlsOnDAQForm(), 0);
    EXPECT_EQ(Cell(GridId::Analog, 1, 1), "4.0");
    EXPECT_EQ(Cell(GridId::Analog, 2, 1), "0.9");
}

// Echo writes of the load: one MODULE_CSRB or CHANNEL_CSRA write of the unchanged word for each
// box that turns checked, one SLOW_FILTER_RANGE write (and a channel re-read) for a range other
// than the edit's initial 2. No box is shown, none of the refresh that runs before the grids exist.
struct EchoCase
{
    // label names the instance; csrb, slowRange and csra (channel 0) are seeded into module 0; the
    // last three fields are the expected counts of MODULE_CSRB, CHANNEL_CSRA and SLOW_FILTER_RANGE
    // writes made by the load.
    const char* label;
    int32_t csrb;
    int32_t csra;
    int32_t slowRange;
    int csrbWrites;
    int csraWrites;
    int rangeWrites;
};
// gtest calls PrintTo to show a parameter in failure output, so only the label is printed.
void PrintTo(const EchoCase& c, std::ostream* os) { *os << c.label; }

// The counts follow the set bits that carry tab boxes. For example, 0x0C51 sets bits 0, 4, 6, 10
// and 11, which gives five CSRB writes, and 0x1BF84 sets ten bits, which gives ten CSRA writes.
// The bits of GainAndPolarityOnly and BitsWithoutBoxes turn no box checked, so they write nothing.
const std::vector<EchoCase> EchoCases = {
    {"Bits0And6And2And7", (1 << 0) | (1 << 6), (1 << 2) | (1 << 7), 2, 2, 2, 0},
    {"GainAndPolarityOnly", 0, (1 << 14) | (1 << 5), 2, 0, 0, 0},
    {"BitsWithoutBoxes", (1 << 1) | (1 << 9), (1 << 0) | (1 << 21), 2, 0, 0, 0},
    {"EveryTabBit", 0x0C51, 0x1BF84, 2, 5, 10, 0},
    {"OtherFilterRange", 0, 0, 3, 0, 0, 1},
    {"RangeAndBits", 1 << 11, 1 << 16, 5, 1, 1, 1},
};

// Takes its setup from ParamFormTest and its case from EchoCases.
class LoadEchoTest : public ParamFormTest, public ::testing::WithParamInterface<EchoCase>
{ };

TEST_P(LoadEchoTest, WritesEachCheckedBoxsWordOnceAndTheRangeWhenItDiffers)
{
    const EchoCase& c = GetParam();
    SeedMod("MODULE_CSRB", 0, c.csrb);
    SeedMod("SLOW_FILTER_RANGE", 0, c.slowRange);
    SeedChan("CHANNEL_CSRA", 0, 0, c.csra);
    // Only module parameters are retrieved here; the load itself reads module 0's channel
    // parameters, as the TAU count below shows, and that read picks up the seeded CSRA word.
    ASSERT_EQ(RetrieveModParFromModule(0), 0);
    // The journal is cleared so that only the load's calls are counted.
    psim::ClearJournal();
    Open();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    // Each expected write repeats the seeded word unchanged for module 0, and for channel 0 in the
    // CSRA case, so the echo leaves the registers as they were.
    const std::string csrbArgs = "\"MODULE_CSRB\", " + std::to_string(c.csrb) + ", 0";
    const std::string csraArgs = "\"CHANNEL_CSRA\", " + std::to_string(c.csra) + ", 0, 0";
    int csrb = 0, csra = 0;
    // rfind(prefix, 0) == 0 is a starts-with test; it keeps the SLOW_FILTER_RANGE writes out of
    // the CSRB count.
    for (const psim::Call& call : psim::Journal("Quilo16WriteSglModPar"))
        if (call.args.rfind("\"MODULE_CSRB\"", 0) == 0) {
            EXPECT_EQ(call.args, csrbArgs);
            ++csrb;
        }
    for (const psim::Call& call : psim::Journal("Quilo16WriteSglChanPar"))
        if (call.args.rfind("\"CHANNEL_CSRA\"", 0) == 0) {
            EXPECT_EQ(call.args, csraArgs);
            ++csra;
        }
    EXPECT_EQ(csrb, c.csrbWrites);
    EXPECT_EQ(csra, c.csraWrites);
    EXPECT_EQ(psim::CallsOf("Quilo16WriteSglModPar", "SLOW_FILTER_RANGE"), c.rangeWrites);
    // The load's read plus one re-read per range write.
    EXPECT_EQ(psim::CallsOf("Quilo16ReadSglChanPar", "TAU"), 16 * (1 + c.rangeWrites));
    // Every channel write of the load must be a CSRA echo; no other channel parameter is written.
    EXPECT_EQ(psim::Journal("Quilo16WriteSglChanPar").size(), static_cast<size_t>(c.csraWrites));
    EXPECT_EQ(form->SlowFilterRangeEdit->Value(), c.slowRange);
    // After the echoes, the module's register still holds the seeded word.
    EXPECT_EQ(ModuleMod("MODULE_CSRB", 0), c.csrb);

    // Each tab box shows its own bit of the seeded word, whether or not it was written.
    for (const RegisterBit& b : ModCSRBTabBits())
        EXPECT_EQ(form->findChild<qc::CheckBox*>(b.box)->Value(), ((c.csrb >> b.bit) & 1) == 1) << b.box;
    for (const RegisterBit& b : ChanCSRATabBits())
        EXPECT_EQ(form->findChild<qc::CheckBox*>(b.box)->Value(), ((c.csra >> b.bit) & 1) == 1) << b.box;
    // The grids are built in full even though echo writes ran during the load.
    EXPECT_EQ(form->EnergyFilterGrid->Rows(), 17);
    EXPECT_TRUE(form->SlowFilterRangeEdit->isEnabled());
}

// The name generator turns each case's label into the suffix of its test name.
INSTANTIATE_TEST_SUITE_P(Cases, LoadEchoTest, ::testing::ValuesIn(EchoCases),
                         [](const ::testing::TestParamInfo<EchoCase>& info) { return std::string(info.param.label); });

// A stand-in advanced register form holding the boxes of its bits.
void RegisterAdvancedForm(const char* name, const std::vector<RegisterBit>& bits, int* clicks)
{
    // The create function runs each time Forms::Load loads the registered name. It builds a widget
    // with one CheckBox per bit, named after b.box, and each Click raises *clicks, so the test can
    // count the clicks the parameter form makes on those boxes.
    qc::FormSpec spec;
    spec.create = [name, &bits, clicks] {
        auto* w = new QWidget;
        w->setObjectName(QString::fromLatin1(name));
        for (const RegisterBit& b : bits) {
            auto* box = new qc::CheckBox(QString::fromLatin1(b.caption), w);
            box->setObjectName(QString::fromLatin1(b.box));
            QObject::connect(box, &qc::CheckBox::Click, [clicks] { ++*clicks; });
        }
        return w;
    };
    qc::Forms::Register(QString::fromLatin1(name), std::move(spec));
}

TEST_F(ParameterFormLoadTest, OpenAdvancedFormsGetTheirBitsAndCloseIsRefusedUntilTheyAreClosed)
{
    int modClicks = 0, chanClicks = 0;
    RegisterAdvancedForm(formnames::AdvancedModCSRBBitsForm, ModCSRBAdvancedBits(), &modClicks);
    RegisterAdvancedForm(formnames::AdvancedChanCSRABitsForm, ChanCSRAAdvancedBits(), &chanClicks);
    // Bits 7 and 13 of CSRB and bits 3 and 21 of CSRA are expected checked on the advanced forms;
    // bits 0 and 2 are expected to stay unchecked there.
    SeedMod("MODULE_CSRB", 0, (1 << 7) | (1 << 13) | (1 << 0));
    SeedChan("CHANNEL_CSRA", 0, 0, (1 << 3) | (1 << 21) | (1 << 2));
    ASSERT_EQ(RetrieveModParFromModule(0), 0);
    // Both advanced forms are loaded before the parameter form, so its load finds them open and
    // sets their boxes.
    QWidget* mod = qc::Forms::Load(formnames::AdvancedModCSRBBitsForm);
    QWidget* chan = qc::Forms::Load(formnames::AdvancedChanCSRABitsForm);
    DAQParametersSetup& f = Open();
    // The load clicks each advanced box whose bit is set, once each: two boxes per form here.
    EXPECT_EQ(modClicks, 2);
    EXPECT_EQ(chanClicks, 2);
    for (const RegisterBit& b : ModCSRBAdvancedBits())
        EXPECT_EQ(mod->findChild<qc::CheckBox*>(b.box)->Value(), b.bit == 7 || b.bit == 13) << b.box;
    for (const RegisterBit& b : ChanCSRAAdvancedBits())
        EXPECT_EQ(chan->findChild<qc::CheckBox*>(b.box)->Value(), b.bit == 3 || b.bit == 21) << b.box;

    // While both advanced forms are open, Close shows one Info box that names both forms, and the
    // parameter form stays loaded.
    const QString refusal =
        "Please close the Advanced ChanCSRA Bits Setup form and the Advanced ModCSRB Bits Setup form first";
    qtest::ClearBoxes();
    f.CloseDAQParSetupCommand->click();
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Info");
    EXPECT_EQ(qtest::Boxes()[0].text, refusal);
    qc::Forms::Unload(formnames::AdvancedModCSRBBitsForm);
    // With one advanced form still open, Close is refused again with a second box.
    f.CloseDAQParSetupCommand->click();
    EXPECT_TRUE(IsFormLoaded(formnames::DAQParametersSetup));
    EXPECT_EQ(qtest::Boxes().size(), 2u);
    qc::Forms::Unload(formnames::AdvancedChanCSRABitsForm);
    // Once both advanced forms are unloaded, Close unloads the parameter form without showing a
    // box.
    f.CloseDAQParSetupCommand->click();
    EXPECT_FALSE(IsFormLoaded(formnames::DAQParametersSetup));
    EXPECT_EQ(qtest::Boxes().size(), 2u);
    // The form has been unloaded, so the fixture's pointer to it is cleared.
    form = nullptr;
}

TEST_F(ParameterFormLoadTest, ReopenedFormStartsAgainOnModuleZeroChannelZeroAndTheFilterTab)
{
    DAQParametersSetup& f = Open();
    // The tab and channel are moved away from their defaults, so the reopened form has to reset
    // them.
    f.SSTab1->SetTab(5);
    f.CHANCSRAChanNumEdit->SetValue(4);
    f.CloseDAQParSetupCommand->click();
    qtest::Pump();
    ASSERT_FALSE(IsFormLoaded(formnames::DAQParametersSetup));
    psim::ClearJournal();
    DAQParametersSetup& again = Open();
    EXPECT_EQ(again.SSTab1->Tab(), 0);
    EXPECT_EQ(again.CHANCSRAChanNumEdit->Value(), 0);
    EXPECT_EQ(again.DAQParSetupModNumEdit->Value(), 0);
    // Module 0 read again, and once more after the range echo when its range is not the edit's 2.
    const int echo = G().SlowFilterRangeValues[0] != 2 ? 1 : 0;
    EXPECT_EQ(psim::CallsOf("Quilo16ReadSglChanPar", "TAU"), 16 * (1 + echo));
    EXPECT_EQ(psim::CallsOf("Quilo16WriteSglModPar", "SLOW_FILTER_RANGE"), echo);
}

TEST_F(ParameterFormLoadTest, FailedReadBackShowsBothMessagesAndLeavesTheFormAsCreated)
{
    // A failure is injected on the channel-parameter read of CFDDelay, so the load's read-back of
    // module 0 fails.
    psim::InjectFault("Quilo16ReadSglChanPar", 0, 5, "CFDDelay");
    DAQParametersSetup& f = Open();
    // The read's own message comes first, then the caller's Error box naming module 0.
    ASSERT_EQ(qtest::Boxes().size(), 2u) << qtest::BoxesText();
    EXPECT_EQ(qtest::Boxes()[0].text, "(RetrieveChanParFromModule) failed to read CFDDelay. Please check the log file");
    EXPECT_EQ(qtest::Boxes()[1].title, "Error");
    EXPECT_EQ(qtest::Boxes()[1].text,
              "RetrieveChanParFromModule (Module #  0 ) returned unsuccessfully. Please check the log file");
    // The load stops at the read-back. Every grid keeps its created 2x2 shape with an empty body
    // cell, the fast range edit stays visible, the slow range stays at 2 and AcceptTauValue stays
    // enabled.
    for (const GridDesc& d : ParameterGridTable()) {
        qc::FlexGrid* g = f.Grid(d.id).Grid();
        EXPECT_EQ(g->Rows(), 2) << d.name;
        EXPECT_EQ(g->Cols(), 2) << d.name;
        EXPECT_EQ(g->TextMatrix(1, 1), QString()) << d.name;
    }
    EXPECT_FALSE(f.FastFilterRangeEdit->isHidden());
    EXPECT_EQ(f.SlowFilterRangeEdit->Value(), 2);
    EXPECT_TRUE(f.AcceptTauValue->isEnabled());
    for (const RegisterBit& b : ModCSRBTabBits())
        EXPECT_FALSE(f.findChild<qc::CheckBox*>(b.box)->Value());
    // A load stopped before the refresh makes no echo write.
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglModPar").empty());
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglChanPar").empty());

    // A later boot's refresh builds the grids instead of failing on them.
    qtest::ClearBoxes();
    // The boot's refresh fills the still-open form: channel grids get 17 rows, module grids 3, and
    // decay times appear in "0.000" format.
    Boot();
    EXPECT_EQ(f.EnergyFilterGrid->Rows(), 17);
    EXPECT_EQ(f.TrigConfigGrid->Rows(), 3);
    EXPECT_EQ(Cell(GridId::DecayTime, 1, 1), qc::Format(G().TauValues[0], "0.000"));
}

// What the operator sees of the form beside the register boxes: the filter-range edits, the found
// decay times and every grid's shape and cells.
std::string FormPicture(DAQParametersSetup& f)
{
    // Each visibility or enabled flag prints as 1 or 0 through to_string of a bool.
    std::string s = "FastFilterRange hidden " + std::to_string(f.FastFilterRangeEdit->isHidden()) + " label " +
        std::to_string(f.FastFilterRangeLabel->isHidden()) + "\nSlowFilterRange " +
        qc::CStrNum(f.SlowFilterRangeEdit->Value()).toStdString() + " in " +
        qc::CStrNum(f.SlowFilterRangeEdit->Minimum()).toStdString() + ".." +
        qc::CStrNum(f.SlowFilterRangeEdit->Maximum()).toStdString() + " step " +
        qc::CStrNum(f.SlowFilterRangeEdit->Increment()).toStdString() + "\nAcceptTauValue enabled " +
        std::to_string(f.AcceptTauValue->isEnabled()) + "\n";
    // AutoTauFinderGrid comes first and then the table's grids, each with its name, shape and
    // every cell row by row. Two pictures match only when every shape and every text matches.
    std::vector<qc::FlexGrid*> grids {f.AutoTauFinderGrid};
    for (const GridDesc& d : ParameterGridTable())
        grids.push_back(f.Grid(d.id).Grid());
    for (qc::FlexGrid* g : grids) {
        s += g->objectName().toStdString() + " " + std::to_string(g->Rows()) + "x" + std::to_string(g->Cols()) + ":";
        for (int r = 0; r < g->Rows(); ++r)
            for (int c = 0; c < g->Cols(); ++c)
                s += " " + g->TextMatrix(r, c).toStdString();
        s += "\n";
    }
    return s;
}

// The form opened before the boot, when the modules cannot be read yet (its load stops at the
// read-back), is after the boot as a form opened after it: the trigger filter range hidden, the
// energy filter range's limits set, the found decay times laid out and AcceptTauValue disabled.
TEST_F(ParameterFormLoadTest, FormOpenedBeforeTheBootIsAfterTheBootAsAFormOpenedThen)
{
    psim::SetCrate(Crate()); // the crate released, as at start-up: nothing can be read before a boot
    G().ModulesBooted = false;
    DAQParametersSetup& f = Open();
    // Two boxes show that the load stopped at the read-back.
    ASSERT_EQ(qtest::Boxes().size(), 2u) << qtest::BoxesText();
    ASSERT_FALSE(f.FastFilterRangeEdit->isHidden()) << "the load did not stop: the test shows nothing";
    qtest::ClearBoxes();
    Boot();
    // This picture of the form opened before the boot is compared with a fresh form opened after
    // it.
    const std::string afterBoot = FormPicture(f);
    EXPECT_TRUE(f.FastFilterRangeEdit->isHidden());
    EXPECT_TRUE(f.FastFilterRangeLabel->isHidden());
    EXPECT_FALSE(f.AcceptTauValue->isEnabled());

    f.CloseDAQParSetupCommand->click();
    qtest::Pump();
    ASSERT_FALSE(IsFormLoaded(formnames::DAQParametersSetup));
    EXPECT_EQ(afterBoot, FormPicture(Open()));
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(ParameterFormLoadTest, BackgroundClickPutsTheEditorsTextIntoItsCellAndWritesNothing)
{
    DAQParametersSetup& f = Open();
    // Type opens the energy filter editor on row 3, column 1 (channel 2's rise time) and types
    // text; "1.2.3" is not a number, yet the background click only copies it into the cell.
    Type(GridId::EnergyFilter, 3, 1, QStringLiteral("1.2.3"));
    psim::ClearJournal();
    // Point (3,3) on the form itself lies outside its controls.
    QTest::mouseClick(&f, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    EXPECT_FALSE(f.txtEditEF->IsOpen());
    EXPECT_EQ(Cell(GridId::EnergyFilter, 3, 1), "1.2.3");
    EXPECT_TRUE(psim::Journal().empty());
    // Channel 2's cached rise time still equals the module's own value, so nothing was committed.
    EXPECT_EQ(G().EnergyRiseTimeValues[2], ModuleChan("ENERGY_RISETIME", 0, 2));

    // A click on a control (the tab control) is no click on the background.
    Type(GridId::EnergyFilter, 4, 1, QStringLiteral("7"));
    // A point 3 pixels in from the tab control's lower-right corner lies inside that control, so
    // the editor stays open.
    QTest::mouseClick(f.SSTab1, Qt::LeftButton, Qt::NoModifier, QPoint(f.SSTab1->width() - 3, f.SSTab1->height() - 3));
    EXPECT_TRUE(f.txtEditEF->IsOpen());
}

// A crate of n modules of one variant.
class ModuleCountLoadTest : public ParamFormTest, public ::testing::WithParamInterface<int>
{
protected:
    // Modules differ only in the first and third fields, which step by one per module; the other
    // fields are shared.
    std::vector<QuiloSimModule> Crate() const override
    {
        std::vector<QuiloSimModule> crate;
        for (int m = 0; m < GetParam(); ++m)
            crate.push_back({static_cast<int16_t>(2 + m), 15, 1600 + m, 14, 250});
        return crate;
    }
};

// The per-module grids grow with the crate: once their rows need the vertical scroll bar, every
// column still lies whole in the client area beside it, the last one only narrowed as needed.
TEST_P(ModuleCountLoadTest, ModuleGridsKeepEveryColumnBesideTheirScrollBar)
{
    DAQParametersSetup& f = Open();
    for (qc::FlexGrid* g : {f.TrigConfigGrid, f.FTNNEnaGrid}) {
        SCOPED_TRACE(g->objectName().toStdString());
        // One row per module, plus the header row.
        ASSERT_EQ(g->Rows(), GetParam() + 1);
        // The sum of the column widths must fit within the client width left beside the vertical
        // scroll bar.
        int total = 0;
        for (int width : Widths(g))
            total += width;
        EXPECT_LE(total, g->ClientWidthBesideRows());
    }
    const int wanted = GetParam() > 8 ? 975 : 1040; // the grid's own widths hold where they fit
    EXPECT_EQ(f.TrigConfigGrid->ColWidth(1), Held(wanted));
    // Above 8 modules FTNNEnaGrid's column is narrowed to fit beside the bar, so its width is only
    // checked exactly below that.
    if (GetParam() <= 8) {
        EXPECT_EQ(f.FTNNEnaGrid->ColWidth(1), Held(4150));
    }
}

// 2, 7 and 8 modules fit without the scroll bar, and 9 and 24 need it, per the 8-module limit used
// above.
INSTANTIATE_TEST_SUITE_P(Crates, ModuleCountLoadTest, ::testing::Values(2, 7, 8, 9, 24),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Modules";
                         });

} // namespace
