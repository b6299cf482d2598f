// The DSP parameter view on a booted crate: the first opening (names of module 0's variant, Index
// labels, empty values, caption), hiding and showing again; Refresh of each area with the
// display toggle; Apply's conversions, its write, control tasks, read-back and the refresh of the
// parameter form only when it shows the same module; every failure message and what stands after
// it; the variable file's failures and offline choice; and the value grids' editing.
#include "DspViewTestSupport.h"
#include "shell/FormNames.h"

#include "TestSupport.h"
#include "dsp/DspMemoryImages.h"
#include "dsp/showDSPval.h"
#include "parameters/DAQParametersSetup.h"
#include "parameters/ParameterGrids.h"
#include "shell/Quilo16_Globals.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <NumEdit.h>
#include <Twips.h>

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QFontMetrics>
#include <QScrollBar>
#include <QTest>

#include <cctype>
#include <string>

namespace {

// Image index of address 0x4A000 in DSPMemImage0; the tests below use the address minus 0x40000 as
// the index, for example 0x4A33F at 0xA33F.
constexpr int ImageOf4A000 = 0xA000;

// The parameter view's fixture; Cell addresses a grid's 0-based cells, where row 0 is the header,
// column 0 the Index, column 1 the name and column 2 the value.
class ShowDSPValTest : public DspViewTest
{
protected:
    showDSPval& Open()
    {
        view = &OpenParameterView();
        return *view;
    }
    QString Cell(int area, int row, int col) { return view->GridOf(area)->TextMatrix(row, col); }
    void SetModule(int m) { view->ShowDSPValModNumEdit->SetValue(m); }
    showDSPval* view = nullptr;
};

TEST_F(ShowDSPValTest, FirstOpeningNamesTheRowsAndLeavesTheValuesEmpty)
{
    Open();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(view->windowTitle(), "Show DSP Parameter Values");
    EXPECT_EQ(view->ConvertDataType->text(), "Hexadecimal");
    EXPECT_EQ(view->ShowDSPValModNumEdit->Maximum(), 1);

    struct Shape
    {
        int rows, firstIndex, lastIndex, col1Twips;
    };
    // Rows are the area's words plus the header: 64 + 1, 768 + 1 and 448 + 1. The Index runs on
    // across the areas: 0 to 63, 64 to 831 (64 + 768 = 832) and 832 to 1279.
    const Shape shapes[3] = {{65, 0, 63, 1705}, {769, 64, 831, 1645}, {449, 832, 1279, 1400}};
    for (int area = 0; area < 3; ++area) {
        qc::FlexGrid* g = view->GridOf(area);
        const Shape& s = shapes[area];
        ASSERT_EQ(g->Rows(), s.rows) << area;
        EXPECT_EQ(g->Cols(), 3);
        EXPECT_EQ(g->FixedCols(), 2);
        EXPECT_EQ(g->FixedRows(), 1);
        // Allows up to 15 twips below the design width for rounding when pixels are turned back
        // into twips.
        EXPECT_GE(g->ColWidth(1), s.col1Twips - 15) << "at least as designed";
        EXPECT_EQ(Cell(area, 0, 0), "Index");
        EXPECT_EQ(Cell(area, 0, 1), "DSP PAR");
        EXPECT_EQ(Cell(area, 0, 2), "DSP VAL");
        EXPECT_EQ(Cell(area, 1, 0), QString::number(s.firstIndex));
        EXPECT_EQ(Cell(area, s.rows - 1, 0), QString::number(s.lastIndex));
        EXPECT_EQ(g->ColAlignment(0), qc::flexAlignRightCenter);
        for (int r = 1; r < s.rows; ++r)
            ASSERT_EQ(Cell(area, r, 2), "") << area << " row " << r;
    }
    // The names of the variant's file (module 0: revision F, 14 bits, 100 MSPS).
    EXPECT_EQ(Cell(0, 1, 1), "ModIndex");
    EXPECT_FALSE(Cell(1, 1, 1).isEmpty());
    EXPECT_FALSE(Cell(2, 1, 1).isEmpty());
    // The current cell starts on the first value, ready for editing, with no editor open.
    EXPECT_EQ(view->MSFlexGrid1->Row(), 1);
    EXPECT_EQ(view->MSFlexGrid1->Col(), 2);
    EXPECT_FALSE(view->txtEdit1->IsOpen());
    EXPECT_TRUE(psim::Journal().empty()) << "nothing is read at load";

    // Close hides; the next opening shows the same view without loading it again.
    Cell(0, 1, 2);
    view->MSFlexGrid1->SetTextMatrix(3, 2, "kept");
    // A different variable file is set before reopening; row 1 still showing "ModIndex" proves the
    // second Open did not load the view again.
    G().DSPVarFiles[RevF14b100m] = WriteFile("other.var", {"mod  4a000  Other"});
    QTest::mouseClick(view->CloseShowDSPVal, Qt::LeftButton);
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::showDSPval));
    EXPECT_FALSE(qc::Forms::WindowOf(view)->isVisible());
    showDSPval* before = view;
    Open();
    EXPECT_EQ(view, before);
    EXPECT_TRUE(qc::Forms::WindowOf(view)->isVisible());
    EXPECT_EQ(Cell(0, 3, 2), "kept");
    EXPECT_EQ(Cell(0, 1, 1), "ModIndex");

    // The window's own close command hides it too.
    qc::Forms::WindowOf(view)->close();
    qtest::Pump();
    EXPECT_TRUE(qc::Forms::IsLoaded(formnames::showDSPval));
    EXPECT_EQ(qc::Forms::Find(formnames::showDSPval), before);
}

TEST_F(ShowDSPValTest, RefreshShowsEachAreaOfTheChosenModuleInEitherMode)
{
    Poke(1, 0x4A000, 0xFFFFFFFF);
    Poke(1, 0x4A040, 42);
    // 0x4A4FF is the result area's last word, since 0x4A340 + 448 = 0x4A500; it is row 448 of grid
    // 2.
    Poke(1, 0x4A4FF, 0x80000000);
    Open();
    SetModule(1);
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const std::vector<std::string> calls = BufferCalls();
    // There is one buffer read per area, and the first read carries the module area's 64 words.
    ASSERT_EQ(calls.size(), 3U);
    EXPECT_NE(calls[0].find("64"), std::string::npos) << calls[0];

    EXPECT_EQ(Cell(0, 1, 2), "FFFFFFFF");
    EXPECT_EQ(Cell(1, 1, 2), "0000002A");
    EXPECT_EQ(Cell(2, 448, 2), "80000000");
    // The shared image holds the words of the module last read, here module 1, at index 0xA000.
    EXPECT_EQ(DspImages().DSPMemImage0[ImageOf4A000], -1);
    for (int area = 0; area < 3; ++area)
        for (int r = 1; r < view->GridOf(area)->Rows(); ++r)
            ASSERT_EQ(Cell(area, r, 2), DspWordText(Peek(1, showDSPval::Areas[area].firstAddress + r - 1), true))
                << area << " row " << r;

    // The toggle shows the image in decimal, twice back to the image's hexadecimal texts over an
    // unapplied edit.
    view->MSFlexGrid1->SetTextMatrix(2, 2, "EDITED");
    psim::ClearJournal();
    QTest::mouseClick(view->ConvertDataType, Qt::LeftButton);
    EXPECT_EQ(view->ConvertDataType->text(), "Decimal");
    EXPECT_FALSE(G().ShowDSPValHexMode);
    EXPECT_EQ(Cell(0, 1, 2), "4294967295");
    EXPECT_EQ(Cell(1, 1, 2), "42");
    EXPECT_EQ(Cell(2, 448, 2), "2147483648");
    QTest::mouseClick(view->ConvertDataType, Qt::LeftButton);
    EXPECT_EQ(view->ConvertDataType->text(), "Hexadecimal");
    EXPECT_EQ(Cell(0, 2, 2), DspWordText(DspImages().DSPMemImage0[ImageOf4A000 + 1], true));
    EXPECT_TRUE(psim::Journal().empty()) << "the toggle reads nothing";
}

// One cell of each editable grid converted by Apply in either mode (offline: only the image).
struct Conversion
{
    bool hex;
    const char* text;
    int32_t word;
};
// Gives gtest a readable form of each parameter in failure messages.
void PrintTo(const Conversion& c, std::ostream* os) { *os << (c.hex ? "hex " : "decimal ") << '"' << c.text << '"'; }

class ApplyConversionTest : public ShowDSPValTest, public ::testing::WithParamInterface<Conversion>
{ };

// Row 5 of grid 1 is address 0x4A004, image index 0xA004; row 768 of grid 2 is 0x4A040 + 767 =
// 0x4A33F, index 0xA33F.
TEST_P(ApplyConversionTest, StoresTheWordAtTheRowsImageIndex)
{
    const Conversion c = GetParam();
    Open();
    // Offline, Apply only stores into the image, which is why the journal must stay empty.
    G().OfflineAnalysisMode = 1;
    // The mode is set directly before the Refresh, so the texts are laid out and parsed in the
    // case's mode.
    G().ShowDSPValHexMode = c.hex;
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    view->MSFlexGrid1->SetTextMatrix(5, 2, QString::fromLatin1(c.text));
    view->MSFlexGrid2->SetTextMatrix(768, 2, QString::fromLatin1(c.text));
    psim::ClearJournal();
    QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_EQ(DspImages().DSPMemImage0[ImageOf4A000 + 4], c.word);
    EXPECT_EQ(DspImages().DSPMemImage0[0xA33F], c.word);
    EXPECT_EQ(Cell(0, 5, 2), QString::fromLatin1(c.text)) << "the grid keeps the applied text";
}

// Decimal halves round to the even neighbour (2.5 gives 2, 3.5 gives 4), and a blank hexadecimal
// cell gives 0.
INSTANTIATE_TEST_SUITE_P(Words, ApplyConversionTest,
                         ::testing::Values(Conversion {true, "FFFFFFFF", -1}, Conversion {false, "4294967295", -1},
                                           Conversion {false, "2147483648", INT32_MIN}, Conversion {false, "2.5", 2},
                                           Conversion {false, "3.5", 4}, Conversion {true, "", 0},
                                           Conversion {true, "ABCD", 0xABCD}, Conversion {false, "17", 17}),
                         [](const ::testing::TestParamInfo<Conversion>& info) {
                             // Test names keep letters and digits and turn every other character
                             // into '_': "2.5" gives Decimal_2_5, and an empty text gives
                             // Hex_Blank.
                             std::string name = info.param.hex ? "Hex_" : "Decimal_";
                             const std::string text = info.param.text;
                             if (text.empty())
                                 return name + "Blank";
                             for (char ch : text)
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST_F(ShowDSPValTest, ApplyWritesTheModuleAndChannelWordsRunsTheTasksAndReadsTheModuleBack)
{
    Open();
    SetModule(1);
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    // Row 64 of grid 1 holds this address, and its image index is 0x4A03F - 0x40000 = 0xA03F.
    const uint32_t spare = 0x4A03F; // the module area's last word
    view->MSFlexGrid1->SetTextMatrix(64, 2, "0000ABCD");
    psim::ClearJournal();
    QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();

    const std::vector<psim::Call> journal = psim::Journal();
    // The order checked: one buffer write of 832 words, which is the module and channel areas (64
    // + 768), then the control tasks with arguments "1, 0, 10000" and "1, 5, 10000", then the
    // module's read-back.
    ASSERT_GE(journal.size(), 4U);
    EXPECT_EQ(journal[0].name, "Quilo16IMbufferIO");
    EXPECT_NE(journal[0].args.find("832"), std::string::npos) << journal[0].args;
    EXPECT_EQ(journal[1].name, "Quilo16ControlTaskRun");
    EXPECT_EQ(journal[1].args, "1, 0, 10000");
    EXPECT_EQ(journal[2].name, "Quilo16ControlTaskRun");
    EXPECT_EQ(journal[2].args, "1, 5, 10000");
    EXPECT_EQ(journal[3].name, "Quilo16ReadSglModPar");
    // The channel read-back makes more than 16 × 30 = 480 single-parameter reads.
    EXPECT_GT(psim::Journal("Quilo16ReadSglChanPar").size(), 16U * 30U);
    EXPECT_EQ(DspImages().DSPMemImage0[spare - 0x40000], 0xABCD);
}

TEST_F(ShowDSPValTest, ApplyRefreshesTheParameterFormOnlyWhenItShowsTheAppliedModule)
{
    struct Case
    {
        int formModule;
        int appliedModule;
        bool refreshed;
    };
    // The form shows the applied module in the first case and another module in the second.
    for (const Case c : {Case {1, 1, true}, Case {0, 1, false}}) {
        window->SetDAQParameters_Click();
        auto* form = qc::Forms::FindAs<DAQParametersSetup>(formnames::DAQParametersSetup);
        ASSERT_TRUE(form);
        form->DAQParSetupModNumEdit->SetValue(c.formModule);
        Open();
        SetModule(c.appliedModule);
        QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
        // The module's decay time changes behind the form's back; Apply writes the words read
        // before, which hold the new decay time, and reads the module back.
        SeedChan("TAU", c.appliedModule, 0, 12.5);
        QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
        const QString before = form->Grid(GridId::DecayTime).Grid()->TextMatrix(1, 1);
        // The form's own values in the caches beforehand (its module's other channels, its time
        // step and sample intervals).
        const double formTau = G().TauValues[1];
        const double formXdt = G().XDTValues[1];
        QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        // The caches hold the form's module: the applied module when it is the form's, else the
        // form's own values, untouched by the read-back of the applied module.
        EXPECT_DOUBLE_EQ(G().TauValues[0], ModuleChan("TAU", c.formModule, 0)) << c.formModule;
        if (!c.refreshed) {
            EXPECT_DOUBLE_EQ(G().TauValues[1], formTau);
            EXPECT_DOUBLE_EQ(G().XDTValues[1], formXdt);
        }
        const QString after = form->Grid(GridId::DecayTime).Grid()->TextMatrix(1, 1);
        if (c.refreshed)
            EXPECT_EQ(after, "12.500");
        else
            EXPECT_EQ(after, before);
        // The form is unloaded so the next case opens it fresh on its own module.
        qc::Forms::Unload(formnames::DAQParametersSetup);
        qtest::Pump();
    }
}

TEST_F(ShowDSPValTest, ApplyRefillsTheTraceViewsIntervalListsOnlyWhenItShowsTheAppliedModule)
{
    struct Case
    {
        bool traceViewOpen;
        int traceModule;
        int xdtWrites; // the four lists' selections write the interval of each of the 16 channels
    };
    Open();
    SetModule(1);
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    // Only an open trace view on the applied module refills its lists, which writes XDT once for
    // each of the 16 channels; the other two cases write none.
    for (const Case c : {Case {true, 1, 16}, Case {true, 0, 0}, Case {false, 1, 0}}) {
        if (c.traceViewOpen) {
            window->AcquireADCTraces_Click();
            auto* edit =
                qtest::FindAs<qc::NumEdit>("ADCTracesModNumEdit", qc::Forms::Find(formnames::AcquireADCTracesForm));
            ASSERT_TRUE(edit);
            edit->SetValue(c.traceModule);
        }
        qtest::ClearBoxes();
        psim::ClearJournal();
        QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
        EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
        EXPECT_EQ(psim::CallsOf("Quilo16WriteSglChanPar", "XDT"), c.xdtWrites)
            << c.traceViewOpen << " module " << c.traceModule;
        qc::Forms::Unload(formnames::AcquireADCTracesForm);
        qtest::Pump();
    }
}

TEST_F(ShowDSPValTest, ApplyFailuresStopWhereTheyShouldAndTheTaskFailuresGoOn)
{
    struct Case
    {
        const char* what;
        const char* function;
        const char* parameter;
        int calls;
        std::vector<std::string> messages; // "%s" stands for the injected status
        bool readsChannels;
    };
    const std::vector<Case> cases {
        {"write",
         "Quilo16IMbufferIO",
         nullptr,
         1,
         {"ApplyDSPParameters: Quilo16IMbufferIO for module # 1 failed, retval = %s"},
         false},
        {"DAC task", "Quilo16ControlTaskRun", nullptr, 1, {"SetDACs started unsuccessfully"}, true},
        {"both tasks",
         "Quilo16ControlTaskRun",
         nullptr,
         2,
         {"SetDACs started unsuccessfully", "ProgramVatch started unsuccessfully"},
         true},
        {"module read-back",
         "Quilo16ReadSglModPar",
         nullptr,
         1,
         {"(RetrieveModParFromModule) failed to read MODULE_CSRA. Please check the log file",
          "RetrieveModParFromModule (Module #  1) returned unsuccessfully. Please check the log file"},
         false},
        {"channel read-back",
         "Quilo16ReadSglChanPar",
         nullptr,
         1,
         {"(RetrieveChanParFromModule) failed to read TRIGGER_RISETIME. Please check the log file",
          "RetrieveChanParFromModule (Module #  1 ) returned unsuccessfully. Please check the log file"},
         true},
    };
    Open();
    SetModule(1);
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    // Set once before the loop; each case zeroes the image slot first, so the check after Apply
    // shows that the cell was converted again.
    view->MSFlexGrid1->SetTextMatrix(64, 2, "00001234");
    for (const Case& c : cases) {
        qtest::ClearBoxes();
        psim::ClearJournal();
        psim::ClearFaults();
        DspImages().DSPMemImage0[0xA03F] = 0;
        psim::InjectFault(c.function, -1, -1, c.parameter, c.calls);
        QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
        std::vector<std::string> expected = c.messages;
        for (std::string& m : expected)
            if (const auto at = m.find("%s"); at != std::string::npos) {
                const auto failed = psim::Journal(c.function);
                ASSERT_FALSE(failed.empty());
                m.replace(at, 2, std::to_string(failed.front().status));
            }
        EXPECT_EQ(qtest::ErrorBoxTexts(), expected) << c.what;
        // The words are converted and stored before anything is written, so even a failed write
        // leaves 0x1234 in the image.
        EXPECT_EQ(DspImages().DSPMemImage0[0xA03F], 0x1234) << c.what << ": the image holds the converted words";
        // The tasks run only after a successful write, and a failing task does not stop the second
        // one or the read-back.
        const bool wrote = std::string(c.function) != "Quilo16IMbufferIO";
        EXPECT_EQ(psim::Journal("Quilo16ControlTaskRun").size(), wrote ? 2U : 0U) << c.what;
        // A failed module read-back stops before the channels; a failed write stops before both.
        EXPECT_EQ(!psim::Journal("Quilo16ReadSglChanPar").empty(), c.readsChannels) << c.what;
    }
}

TEST_F(ShowDSPValTest, ApplyWritesNothingBeforeARefreshOrWithACellThatDoesNotConvert)
{
    Open();
    // Apply refuses before any values have been read: one box and no library call.
    QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
    ASSERT_EQ(qtest::Boxes().size(), 1U);
    EXPECT_EQ(qtest::Boxes()[0].text,
              "ApplyDSPParameters: no DSP values have been read yet. Please press Refresh first");
    EXPECT_TRUE(psim::Journal().empty());

    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    // In decimal mode, row 3 of grid 2 is Index 64 + 2 = 66.
    QTest::mouseClick(view->ConvertDataType, Qt::LeftButton); // decimal
    const int32_t kept = DspImages().DSPMemImage0[0xA000];
    // A valid edit in another cell; since the bad cell stops everything, this 5 must not reach the
    // image either.
    view->MSFlexGrid1->SetTextMatrix(1, 2, "5");
    // A blank cell, non-digits and 4294967296 (2^32, one past the largest word) are each refused
    // in decimal mode.
    for (const char* bad : {"", "12AB", "4294967296"}) {
        qtest::ClearBoxes();
        psim::ClearJournal();
        view->MSFlexGrid2->SetTextMatrix(3, 2, QString::fromLatin1(bad));
        QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
        ASSERT_EQ(qtest::Boxes().size(), 1U) << bad;
        EXPECT_EQ(qtest::Boxes()[0].text,
                  QStringLiteral("ApplyDSPParameters: the value \"%1\" of Index 66 is not a decimal "
                                 "number from 0 to 4294967295. Nothing was applied")
                      .arg(QString::fromLatin1(bad)));
        EXPECT_TRUE(psim::Journal().empty()) << bad;
        EXPECT_EQ(DspImages().DSPMemImage0[0xA000], kept) << "nothing stored";
    }
}

TEST_F(ShowDSPValTest, RefreshFailureKeepsTheTextsAndOfflineRefreshShowsZerosWithoutTheLibrary)
{
    Open();
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    const QString shown = Cell(0, 1, 2);
    // A failed read leaves the grids' texts, including this unapplied one.
    view->MSFlexGrid2->SetTextMatrix(1, 2, "OLD");
    psim::ClearJournal();
    psim::InjectFault("Quilo16IMbufferIO", -1, -1, nullptr, 1);
    DspImages().DSPMemImage0[0xA000] = 77;
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    const auto failed = psim::Journal("Quilo16IMbufferIO");
    ASSERT_EQ(failed.size(), 1U);
    ASSERT_EQ(qtest::Boxes().size(), 1U);
    EXPECT_EQ(qtest::Boxes()[0].text.toStdString(),
              "RefreshDSPVal: Quilo16IMbufferIO for module # 0 failed, retval = " + std::to_string(failed[0].status));
    EXPECT_EQ(Cell(0, 1, 2), shown);
    EXPECT_EQ(Cell(1, 1, 2), "OLD");

    qtest::ClearBoxes();
    psim::ClearJournal();
    // Offline, Refresh calls nothing and fills every value cell with zeros, here in hexadecimal.
    G().OfflineAnalysisMode = 1;
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    for (int area = 0; area < 3; ++area)
        for (int r = 1; r < view->GridOf(area)->Rows(); ++r)
            ASSERT_EQ(Cell(area, r, 2), "00000000") << area << " row " << r;
}

TEST_F(ShowDSPValTest, VariableFileFailuresLayOutTheGridsUpToTheMissingArea)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> lines; // empty: no file at all
        const char* message; // after "DSP var file <path>"
        std::array<int, 3> rows; // rows of each grid afterwards
        std::array<bool, 3> named;
    };
    // A grid that is not laid out keeps 2 rows. The message names the first area in which no
    // variable begins, and the grids after it stay unlaid. The empty line ends the list, so the
    // lines after it are ignored.
    const std::vector<Case> cases {
        {"missing", {}, nullptr, {2, 2, 2}, {false, false, false}},
        {"empty", {""}, " doesn't contain valid module parameters", {65, 2, 2}, {false, false, false}},
        {"module area only",
         {"mod  4a000  A", "mod  4a001  B"},
         " doesn't contain valid channel parameters",
         {65, 769, 2},
         {true, false, false}},
        {"empty line in the module area",
         {"mod  4a000  A", "", "chan 4a040  C", "res  4a340  R"},
         " doesn't contain valid channel parameters",
         {65, 769, 2},
         {true, false, false}},
        {"no result area",
         {"mod  4a000  A", "chan 4a040  C"},
         " doesn't contain valid result parameters",
         {65, 769, 449},
         {true, true, false}},
    };
    for (const Case& c : cases) {
        qc::Forms::Unload(formnames::showDSPval);
        qtest::Pump();
        qtest::ClearBoxes();
        const std::string path = c.lines.empty() ? std::string("/nonexistent/dsp.var") : WriteFile("test.var", c.lines);
        G().DSPVarFiles[RevF14b100m] = path;
        Open();
        ASSERT_EQ(qtest::Boxes().size(), 1U) << c.what;
        const std::string expected = c.message
            ? "DSP var file " + path + c.message
            : "Quilo16 DSP Var File " + path + " doesn't exist. Please check boot file paths.";
        EXPECT_EQ(qtest::Boxes()[0].text.toStdString(), expected) << c.what;
        for (int area = 0; area < 3; ++area) {
            EXPECT_EQ(view->GridOf(area)->Rows(), c.rows[area]) << c.what << " grid " << area;
            // Names are checked only in grids that were laid out.
            if (c.rows[area] > 2) {
                EXPECT_EQ(!Cell(area, 1, 1).isEmpty(), c.named[area]) << c.what << " grid " << area;
            }
        }
        // Refresh and Apply keep running on whatever was laid out.
        qtest::ClearBoxes();
        QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
        EXPECT_TRUE(qtest::Boxes().empty()) << c.what << ": " << qtest::BoxesText();
        // When the channel grid was never laid out, Apply shows one box and runs no task.
        if (c.rows[1] == 2) {
            QTest::mouseClick(view->ApplyDSPParameters, Qt::LeftButton);
            EXPECT_EQ(qtest::Boxes().size(), 1U) << c.what;
            EXPECT_TRUE(psim::Journal("Quilo16ControlTaskRun").empty());
        }
    }
}

TEST_F(ShowDSPValTest, NamesFollowModule0sVariantAndOfflineTheFirstExistingFile)
{
    // Offline with no variant of module 0, the first variable file that exists is used; this
    // file's three lines fill all three areas.
    G().DSPVarFiles[RevF12b250m] =
        WriteFile("first.var", {"mod  4a000  OfflineFirst", "chan 4a040  C", "res  4a340  R"});
    G().OfflineAnalysisMode = 1;
    G().ModRev[0] = 0; // no variant of its own
    Open();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(Cell(0, 1, 1), "OfflineFirst[00]");
    EXPECT_EQ(Cell(0, 2, 1), "[01]");
    // R at 0x4A340 runs to the result area's end, so its last row is element [447].
    EXPECT_EQ(Cell(2, 448, 1), "[447]");
}

// The longest names ("BufferHeaderLen", "EventHeaderLen", "ChannelHeaderLen" in the result grid)
// are wider than the name columns' design: every name column is as wide as its longest name, and
// no value is cut, in either mode (hexadecimal words still fit the grids whole).
TEST_F(ShowDSPValTest, EveryNameAndValueIsShownWhole)
{
    // The last result word becomes the longest decimal text, "4294967295".
    Poke(0, 0x4A4FF, 0xFFFFFFFF);
    Open();
    bool sawLongName = false;
    for (const bool hex : {true, false}) {
        // Toggled only when the current mode differs; the global is read as a truth value.
        if (bool(G().ShowDSPValHexMode) != hex)
            view->ConvertDataType_Click();
        view->RefreshDSPVal_Click();
        qtest::Pump();
        for (int area = 0; area < 3; ++area) {
            qc::FlexGrid* g = view->GridOf(area);
            const QFontMetrics metrics(g->font());
            for (int col : {1, 2}) {
                const int width = qc::TwipsToPixels(g->ColWidth(col));
                for (int r = 0; r < g->Rows(); ++r) {
                    sawLongName = sawLongName || Cell(area, r, col) == "ChannelHeaderLen";
                    // Each text plus a 5-pixel margin must fit in the column's width converted
                    // from twips to pixels.
                    ASSERT_LE(metrics.horizontalAdvance(Cell(area, r, col)) + 5, width)
                        << "hex " << hex << " grid " << area << " row " << r << " column " << col;
                }
            }
            // In hexadecimal mode no grid needs a horizontal scroll bar.
            if (hex) {
                EXPECT_FALSE(g->horizontalScrollBar()->isVisible()) << area;
            }
        }
    }
    EXPECT_TRUE(sawLongName);
    EXPECT_EQ(Cell(2, 448, 2), "4294967295");
}

// ---- Editing

class DspGridEditingTest : public ShowDSPValTest
{
protected:
    // Key and focus events need an active window, so the main window and the view's subwindow are
    // activated; the Refresh gives the value cells text to edit.
    void SetUp() override
    {
        ShowDSPValTest::SetUp();
        Open();
        window->showNormal();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        if (auto* sub = qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(view)))
            window->ClientArea->setActiveSubWindow(sub);
        QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
        qtest::Pump();
    }

    QPoint Centre(qc::FlexGrid* g, int row, int col)
    {
        // Raising the grid's busy flag while the current cell is moved lets the test find a cell's
        // centre without the grid acting on the move; the old row and column are put back
        // afterwards.
        bool& busy = g == view->MSFlexGrid1 ? view->MSFlexGrid1Busy : view->MSFlexGrid2Busy;
        busy = true; // looking, not moving
        const int oldRow = g->Row(), oldCol = g->Col();
        g->ShowCell(row, col);
        g->SetRow(row);
        g->SetCol(col);
        const QPoint p = g->CurrentCellRectPx().center();
        g->SetRow(oldRow);
        g->SetCol(oldCol);
        busy = false;
        return p;
    }
    void ClickCell(qc::FlexGrid* g, int row, int col)
    {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, Centre(g, row, col));
        qtest::Pump(1);
    }
};

TEST_F(DspGridEditingTest, ClickOpensOverTheCellAndEnterUpDownStoreTheText)
{
    const QString original = Cell(0, 3, 2);
    ClickCell(view->MSFlexGrid1, 3, 2);
    ASSERT_TRUE(view->txtEdit1->IsOpen());
    EXPECT_EQ(view->txtEdit1->text(), original);
    // The editor opens with its text selected, so typing replaces it.
    EXPECT_EQ(view->txtEdit1->selectedText(), original);
    // 'b' and '-' are refused while a digit is kept, so "1b-" leaves "1".
    QTest::keyClicks(view->txtEdit1, "1b-");
    EXPECT_EQ(view->txtEdit1->text(), "1");
    QTest::keyClick(view->txtEdit1, Qt::Key_Return);
    qtest::Pump();
    EXPECT_FALSE(view->txtEdit1->IsOpen());
    EXPECT_EQ(Cell(0, 3, 2), "1");

    struct Move
    {
        int row;
        Qt::Key key;
        int rowAfter;
    };
    // Down and Up store the text and move one row; the moves stay within rows 1 and 64.
    for (const Move m :
         {Move {5, Qt::Key_Down, 6}, Move {5, Qt::Key_Up, 4}, Move {1, Qt::Key_Up, 1}, Move {64, Qt::Key_Down, 64}}) {
        ClickCell(view->MSFlexGrid1, m.row, 2);
        ASSERT_TRUE(view->txtEdit1->IsOpen()) << m.row;
        view->txtEdit1->setText("ABC");
        QTest::keyClick(view->txtEdit1, m.key);
        qtest::Pump();
        EXPECT_EQ(Cell(0, m.row, 2), "ABC") << m.row;
        EXPECT_EQ(view->MSFlexGrid1->Row(), m.rowAfter) << m.row;
        EXPECT_FALSE(view->txtEdit1->IsOpen());
        EXPECT_FALSE(view->MSFlexGrid1Busy);
    }

    ClickCell(view->MSFlexGrid1, 7, 2);
    const QString seven = Cell(0, 7, 2);
    view->txtEdit1->setText("999");
    // Escape closes the editor without storing its text.
    QTest::keyClick(view->txtEdit1, Qt::Key_Escape);
    qtest::Pump();
    EXPECT_FALSE(view->txtEdit1->IsOpen());
    EXPECT_EQ(Cell(0, 7, 2), seven);
}

TEST_F(DspGridEditingTest, KeysOnTheGridSeedTheEditor)
{
    struct Seed
    {
        char key;
        const char* text;
    };
    // Digits, hex letters and '.' seed the editor with themselves, while other keys such as 'b'
    // and '-' seed it with "0".
    for (const Seed s : {Seed {'7', "7"}, Seed {'C', "C"}, Seed {'.', "."}, Seed {'b', "0"}, Seed {'-', "0"}}) {
        view->MSFlexGrid2->setFocus();
        qtest::Pump(1);
        QTest::keyClick(view->MSFlexGrid2, s.key);
        ASSERT_TRUE(view->txtEdit2->IsOpen()) << s.key;
        EXPECT_EQ(view->txtEdit2->text(), s.text) << s.key;
        QTest::keyClick(view->txtEdit2, Qt::Key_Escape);
        qtest::Pump();
    }
}

TEST_F(DspGridEditingTest, PressesOutsideTheValuesOpenNothingAndEveryCommitEventStoresTheOpenEdit)
{
    // The header row, the Index column and below the last visible row open no editor.
    ClickCell(view->MSFlexGrid1, 2, 0);
    EXPECT_FALSE(view->txtEdit1->IsOpen());
    // Clicks 2 pixels from the top, in the header row; the grid records this as a click outside.
    QTest::mouseClick(view->MSFlexGrid1->viewport(), Qt::LeftButton, Qt::NoModifier,
                      QPoint(Centre(view->MSFlexGrid1, 1, 2).x(), 2));
    qtest::Pump(1);
    EXPECT_FALSE(view->txtEdit1->IsOpen());
    EXPECT_TRUE(view->MSFlexGrid1ClickOutside);
    ClickCell(view->MSFlexGrid1, 2, 1); // the name column is not outside
    EXPECT_TRUE(view->txtEdit1->IsOpen());
    QTest::keyClick(view->txtEdit1, Qt::Key_Escape);
    qtest::Pump();

    // Opening the channel grid's editor commits the module grid's edit.
    ClickCell(view->MSFlexGrid1, 4, 2);
    view->txtEdit1->setText("4444");
    // Opening the channel grid's editor stores the module grid's open edit first.
    ClickCell(view->MSFlexGrid2, 10, 2);
    EXPECT_FALSE(view->txtEdit1->IsOpen());
    EXPECT_EQ(Cell(0, 4, 2), "4444");
    ASSERT_TRUE(view->txtEdit2->IsOpen());

    // Scrolling commits into the current cell.
    view->txtEdit2->setText("5555");
    // Scrolling stores the edit into the cell it was opened on, row 10, even though that row has
    // moved.
    view->MSFlexGrid2->verticalScrollBar()->setValue(view->MSFlexGrid2->verticalScrollBar()->value() + 5);
    qtest::Pump();
    EXPECT_FALSE(view->txtEdit2->IsOpen());
    EXPECT_EQ(Cell(1, 10, 2), "5555");

    // A click on the form's background commits.
    ClickCell(view->MSFlexGrid1, 6, 2);
    view->txtEdit1->setText("6666");
    // A point near the form's bottom-right corner, outside both grids.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(view->width() - 5, view->height() - 5));
    qtest::Pump();
    EXPECT_FALSE(view->txtEdit1->IsOpen());
    EXPECT_EQ(Cell(0, 6, 2), "6666");
}

// An edit still open when the operator presses Apply is part of what is applied; Refresh, the
// display toggle and another module number show other words in the cell, so the edit is dropped
// there and no later commit puts it over them.
TEST_F(DspGridEditingTest, AnOpenEditIsAppliedByApplyAndDroppedWhenTheGridShowsOtherWords)
{
    Poke(0, 0x4A007, 0x77);
    QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
    struct Case
    {
        const char* what;
        QPushButton* button; // null: the module number changes
        QString cellAfter; // the cell of row 8 afterwards
        int32_t wordAfter; // the module's word 0x4A007 afterwards
    };
    const Case cases[] = {
        {"Apply", view->ApplyDSPParameters, "0000ABCD", 0xABCD},
        {"Refresh", view->RefreshDSPVal, "00000077", 0x77},
        {"the display toggle", view->ConvertDataType, "119", 0x77},
        {"another module", nullptr, "00000077", 0x77},
    };
    for (const Case& c : cases) {
        Poke(0, 0x4A007, 0x77);
        // A non-zero value puts each case in hexadecimal mode, so the toggle case always goes to
        // decimal.
        G().ShowDSPValHexMode = -1;
        SetModule(0);
        QTest::mouseClick(view->RefreshDSPVal, Qt::LeftButton);
        ClickCell(view->MSFlexGrid1, 8, 2);
        ASSERT_TRUE(view->txtEdit1->IsOpen()) << c.what;
        view->txtEdit1->setText("0000ABCD");
        qtest::ClearBoxes();
        if (c.button)
            QTest::mouseClick(c.button, Qt::LeftButton);
        else
            SetModule(1);
        qtest::Pump();
        EXPECT_TRUE(qtest::Boxes().empty()) << c.what << ": " << qtest::BoxesText();
        EXPECT_FALSE(view->txtEdit1->IsOpen()) << c.what;
        EXPECT_EQ(Cell(0, 8, 2), c.cellAfter) << c.what;
        // A commit event afterwards finds no edit to store.
        view->Form_Click();
        EXPECT_EQ(Cell(0, 8, 2), c.cellAfter) << c.what;
        EXPECT_EQ(Peek(0, 0x4A007), uint32_t(c.wordAfter)) << c.what;
    }
}

// Refresh and Apply take their module from the edit's committed value, so the words applied go to
// the module they were read from even while other digits stand typed in the edit.
TEST_F(DspGridEditingTest, RefreshAndApplyTakeTheCommittedModuleNumber)
{
    SetModule(1);
    auto* typed = view->ShowDSPValModNumEdit->findChild<QLineEdit*>();
    ASSERT_TRUE(typed);
    // The line edit shows 0 but its value stays 1 until committed.
    typed->setText("0"); // typed, not committed
    psim::ClearJournal();
    view->RefreshDSPVal_Click();
    view->ApplyDSPParameters_Click();
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    const std::vector<std::string> calls = BufferCalls();
    // Three reads for Refresh and one write for Apply.
    ASSERT_EQ(calls.size(), 4U);
    for (const std::string& call : calls)
        EXPECT_EQ(call.substr(call.rfind(", ") + 2), "1") << call;
}

} // namespace
