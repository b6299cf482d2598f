// The gain and polarity switches of AnalogGrid: mouse presses on the gain and polarity cells write
// CHANNEL_CSRA with bit 14 or 5 changed, the gain switch reads the baseline cut back, presses
// outside the cells switch nothing, and a refused write leaves cache, bits and cell as the module
// holds them, so the refused bit does not go out with the next write of the word.
#include "ParamFormTestSupport.h"

#include "TestSupport.h"
#include "shell/ParameterReadBack.h"
#include "parameters/ParameterServices.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <VbText.h>

#include <QTest>

namespace {

class AnalogSwitchTest : public ParamFormTest
{
protected:
    void SetUp() override
    {
        ParamFormTest::SetUp();
        SeedChan("CHANNEL_CSRA", 0, 2, (1 << 14) | (1 << 5) | (1 << 2));
        SeedChan("CHANNEL_CSRA", 1, 2, (1 << 14) | (1 << 5));
        Open();
        form->SSTab1->SetTab(1);
        qtest::Pump();
        psim::ClearJournal();
        qtest::ClearBoxes();
    }

    // A press of the button on the cell (row, col) of AnalogGrid.
    void Press(int row, int col, Qt::MouseButton button = Qt::LeftButton)
    {
        qc::FlexGrid* g = form->AnalogGrid;
        const QPoint p = CellCentre(GridId::Analog, row, col);
        QTest::mousePress(g->viewport(), button, Qt::NoModifier, p);
        QTest::mouseRelease(g->viewport(), button, Qt::NoModifier, p);
    }

    std::vector<std::string> CsraWrites()
    {
        std::vector<std::string> args;
        for (const psim::Call& c : psim::Journal("Quilo16WriteSglChanPar"))
            args.push_back(c.args);
        return args;
    }

    static std::string Csra(int word, int channel, int module = 0)
    {
        return "\"CHANNEL_CSRA\", " + std::to_string(word) + ", " + std::to_string(module) + ", " +
            std::to_string(channel);
    }
};

TEST_F(AnalogSwitchTest, GainAlternatesOnRevisionFWithBit14AndReadsTheBaselineCutBack)
{
    const int word = (1 << 14) | (1 << 5) | (1 << 2);
    ASSERT_EQ(Cell(GridId::Analog, 3, 1), "2.5");
    Press(3, 1);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    EXPECT_EQ(Cell(GridId::Analog, 3, 1), "0.625");
    EXPECT_EQ(psim::ParameterCalls(),
              (std::vector<std::string> {"Quilo16WriteSglChanPar(" + Csra(word & ~(1 << 14), 2) + ")",
                                         "Quilo16ReadSglChanPar(\"BLCUT\", ptr, 0, 2)"}));
    EXPECT_EQ(G().ChanGainBit[2], 0);
    EXPECT_EQ(G().ChanCSRA[2], word & ~(1 << 14));
    EXPECT_EQ(ModuleChan("CHANNEL_CSRA", 0, 2), word & ~(1 << 14));
    EXPECT_EQ(Cell(GridId::Baseline, 3, 1), qc::CStrNum(ModuleChan("BLCUT", 0, 2)));
    EXPECT_FALSE(form->txtEditASC->IsOpen()); // no editor over a gain cell

    psim::ClearJournal();
    Press(3, 1, Qt::RightButton); // any button switches
    EXPECT_EQ(Cell(GridId::Analog, 3, 1), "2.5");
    EXPECT_EQ(CsraWrites(), std::vector<std::string> {Csra(word, 2)});
    EXPECT_EQ(G().ChanGainBit[2], 1);
}

TEST_F(AnalogSwitchTest, GainOnOtherRevisionsAlternatesFourAndPointNine)
{
    form->DAQParSetupModNumEdit->SetValue(1);
    ASSERT_EQ(RetrieveChanParFromModule(1), 0);
    UpdateChanParCtrlsOnDAQForm();
    ASSERT_EQ(Cell(GridId::Analog, 3, 1), "4.0");
    psim::ClearJournal();
    Press(3, 1);
    EXPECT_EQ(Cell(GridId::Analog, 3, 1), "0.9");
    EXPECT_EQ(CsraWrites(), std::vector<std::string> {Csra(1 << 5, 2, 1)});
    Press(3, 1);
    EXPECT_EQ(Cell(GridId::Analog, 3, 1), "4.0");
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(AnalogSwitchTest, PolarityAlternatesWithBit5AndReadsNothingBack)
{
    const int word = (1 << 14) | (1 << 5) | (1 << 2);
    ASSERT_EQ(Cell(GridId::Analog, 3, 3), "(+) Positive");
    Press(3, 3);
    EXPECT_EQ(Cell(GridId::Analog, 3, 3), "(-) Negative");
    EXPECT_EQ(psim::ParameterCalls(),
              std::vector<std::string> {"Quilo16WriteSglChanPar(" + Csra(word & ~(1 << 5), 2) + ")"});
    EXPECT_EQ(G().ChanPolarityPositive[2], 0);
    Press(3, 3);
    EXPECT_EQ(Cell(GridId::Analog, 3, 3), "(+) Positive");
    EXPECT_EQ(G().ChanPolarityPositive[2], 1);
    EXPECT_EQ(ModuleChan("CHANNEL_CSRA", 0, 2), word);
}

TEST_F(AnalogSwitchTest, PressesOnTheHeaderTheNumberColumnAndTheOffsetSwitchNothing)
{
    qc::FlexGrid* g = form->AnalogGrid;
    QTest::mousePress(g->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(g->viewport()->width() / 2, 3));
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(g->viewport()->width() / 2, 3));
    Press(3, 0);
    Press(3, 2); // the offset column opens its editor instead
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglChanPar").empty());
    EXPECT_EQ(Cell(GridId::Analog, 3, 1), "2.5");
    EXPECT_TRUE(form->txtEditASC->IsOpen());
}

TEST_F(AnalogSwitchTest, SwitchesWriteAlsoBeforeABoot)
{
    G().ModulesBooted = false;
    Press(3, 3);
    EXPECT_EQ(Cell(GridId::Analog, 3, 3), "(-) Negative");
    EXPECT_EQ(CsraWrites().size(), 1u);
}

TEST_F(AnalogSwitchTest, RefusedSwitchKeepsCellBitsAndWordAndDoesNotRideAlongTheNextWrite)
{
    const int word = (1 << 14) | (1 << 5) | (1 << 2);
    psim::InjectFault("Quilo16WriteSglChanPar", 0, 2, "CHANNEL_CSRA");
    Press(3, 1);
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, "Quilo16WriteSglChanPar failed to set CHANNEL_CSRA in module #  0 channel #  2");
    EXPECT_EQ(Cell(GridId::Analog, 3, 1), "2.5");
    EXPECT_EQ(G().ChanGainBit[2], 1);
    EXPECT_EQ(G().ChanCSRA[2], word);
    EXPECT_TRUE(psim::Journal("Quilo16ReadSglChanPar").empty()); // no baseline cut read after a refusal

    psim::InjectFault("Quilo16WriteSglChanPar", 0, 2, "CHANNEL_CSRA");
    Press(3, 3);
    EXPECT_EQ(Cell(GridId::Analog, 3, 3), "(+) Positive");
    EXPECT_EQ(G().ChanPolarityPositive[2], 1);
    EXPECT_EQ(G().ChanCSRA[2], word);
    ASSERT_EQ(qtest::Boxes().size(), 2u);

    // The next write of the word (a register box of channel 2) carries only its own change.
    form->CHANCSRAChanNumEdit->SetValue(2); // reads the module's word of channel 2 and shows it
    psim::ClearJournal();
    auto* box = form->findChild<qc::CheckBox*>("TraceCaptureCheck");
    box->SetValue(!box->Value());
    EXPECT_EQ(CsraWrites(), std::vector<std::string> {Csra(box->Value() ? word | (1 << 8) : word, 2)});
}

} // namespace
