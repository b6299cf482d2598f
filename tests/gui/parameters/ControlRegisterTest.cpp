// The control-register boxes of the parameter form and the two advanced register forms: each box
// sets or clears its own bit of the shown module's MODULE_CSRB or the shown channel's CHANNEL_CSRA
// and writes the whole word; the channel switch; the advanced forms' load, echo, follow-up of the
// parameter form and Close.
#include "ParamFormTestSupport.h"
#include "shell/FormNames.h"

#include "TestSupport.h"
#include "parameters/AdvancedRegisterForms.h"
#include "parameters/ControlRegisterBits.h"
#include "shell/ParameterReadBack.h"
#include "shell/Quilo16_Globals.h"
#include "shell/Quilo16_Utilities.h"

#include <CheckBox.h>
#include <Forms.h>
#include <NumEdit.h>
#include <Twips.h>

#include <QGroupBox>
#include <QPushButton>

#include <string>
#include <vector>

namespace {

// Bits without a box, which every write must carry unchanged.
constexpr int32_t CsrbWithoutBoxes = (1 << 1) | (1 << 3) | (1 << 9) | (1 << 14);
// Bits 5 and 14 are the analog grid's polarity and gain switches, so no register box owns them;
// the box tests seed them so that a write which drops or changes a bit it does not own shows up in
// the journalled word.
constexpr int32_t CsraWithoutBoxes = (1 << 5) | (1 << 14);

// Builds the argument text the simulator journals for a Quilo16WriteSglModPar call (name, word,
// module); for example ModWrite(8, 1) gives "\"MODULE_CSRB\", 8, 1".
std::string ModWrite(int32_t word, int module)
{
    return "\"MODULE_CSRB\", " + std::to_string(word) + ", " + std::to_string(module);
}
// Same as ModWrite with the channel last, in journal order; for example ChanWrite(32, 0, 6) gives
// "\"CHANNEL_CSRA\", 32, 0, 6".
std::string ChanWrite(int32_t word, int module, int channel)
{
    return "\"CHANNEL_CSRA\", " + std::to_string(word) + ", " + std::to_string(module) + ", " + std::to_string(channel);
}
// The argument text of every journalled call of one function, in call order, so a single EXPECT_EQ
// checks both the words written and how many writes there were.
std::vector<std::string> Args(const char* function)
{
    std::vector<std::string> args;
    for (const psim::Call& c : psim::Journal(function))
        args.push_back(c.args);
    return args;
}

// The tests treat a null result as the form not having loaded.
AdvancedRegisterBitsForm* AdvancedForm(const char* name)
{
    return qc::Forms::FindAs<AdvancedRegisterBitsForm>(QString::fromLatin1(name));
}

class ControlRegisterTest : public ParamFormTest
{
protected:
    void SetUp() override
    {
        ParamFormTest::SetUp();
        Open();
        // Each test then sees only the message boxes it caused itself.
        qtest::ClearBoxes();
    }

    qc::CheckBox* TabBox(const char* name) { return form->findChild<qc::CheckBox*>(QString::fromLatin1(name)); }

    AdvancedRegisterBitsForm* OpenModForm()
    {
        // A click while the form is already open does not load it again, as the advanced-form test
        // below checks.
        form->ModCSRBAdvancedBits_Button->click();
        return AdvancedForm(formnames::AdvancedModCSRBBitsForm);
    }
    AdvancedRegisterBitsForm* OpenChanForm()
    {
        form->ChanCSRAAdvancedBits_Button->click();
        return AdvancedForm(formnames::AdvancedChanCSRABitsForm);
    }

    // Shows module m and register channel c on the form (through their selectors).
    void Show(int m, int c)
    {
        // The module is chosen before the channel. An ASSERT failing inside this helper returns
        // only from the helper, so the calling test goes on and reports its own failures as well.
        form->DAQParSetupModNumEdit->SetValue(m);
        form->CHANCSRAChanNumEdit->SetValue(c);
        ASSERT_EQ(form->ShownModule(), m);
        ASSERT_EQ(form->ShownRegisterChannel(), c);
        // No box means both selector reads succeeded, so the boxes hold this module's and
        // channel's words.
        ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    }
};

// ---- One case per box

struct BoxCase
{
    RegisterBit bit;
    // Picks the function and the word: Quilo16WriteSglModPar with MODULE_CSRB, or
    // Quilo16WriteSglChanPar with CHANNEL_CSRA.
    bool module; // MODULE_CSRB, else CHANNEL_CSRA
    bool advanced; // on an advanced form, else on the tab
};

// One case per box from the four bit lists. The instantiation below names each case after its box,
// so box names have to be unique and usable as test names.
std::vector<BoxCase> AllBoxes()
{
    std::vector<BoxCase> cases;
    for (const RegisterBit& b : ModCSRBTabBits())
        cases.push_back({b, true, false});
    for (const RegisterBit& b : ModCSRBAdvancedBits())
        cases.push_back({b, true, true});
    for (const RegisterBit& b : ChanCSRATabBits())
        cases.push_back({b, false, false});
    for (const RegisterBit& b : ChanCSRAAdvancedBits())
        cases.push_back({b, false, true});
    return cases;
}

// Lets gtest print the box name rather than the raw bytes of a failing case.
void PrintTo(const BoxCase& c, std::ostream* os) { *os << c.bit.box; }

class RegisterBoxTest : public ControlRegisterTest, public ::testing::WithParamInterface<BoxCase>
{ };

TEST_P(RegisterBoxTest, TickAndClearWriteTheWholeWordWithOnlyItsBitChanged)
{
    const BoxCase& c = GetParam();
    const int module = 1, channel = 5;
    // Only the boxless bits are set, so every box starts cleared. Any bit a box adds other than
    // its own would show in the written word.
    const int32_t word = c.module ? CsrbWithoutBoxes : CsraWithoutBoxes;
    if (c.module)
        SeedMod("MODULE_CSRB", module, word);
    else
        SeedChan("CHANNEL_CSRA", module, channel, word);
    // Module 1 channel 5 instead of the form's starting module and channel, so a write addressed
    // to the wrong module or channel fails to match.
    Show(module, channel);

    QWidget* owner = form;
    if (c.advanced)
        owner = c.module ? static_cast<QWidget*>(OpenModForm()) : OpenChanForm();
    ASSERT_NE(owner, nullptr);
    auto* box = owner->findChild<qc::CheckBox*>(QString::fromLatin1(c.bit.box));
    ASSERT_NE(box, nullptr) << c.bit.box;
    EXPECT_EQ(box->text(), QString::fromLatin1(c.bit.caption));
    EXPECT_FALSE(box->Value());

    // Clears the journal so writes made while loading an advanced form are not counted.
    psim::ClearJournal();
    // For a channel box of bit 8: 16416 | 256 = 16672 (bits 5, 8 and 14).
    const int32_t ticked = word | (1 << c.bit.bit);
    box->SetValue(true);
    // Tick then clear must give two whole-word writes, the ticked word and then the seeded word
    // again, which shows that clearing removes only this box's bit.
    box->SetValue(false);
    const char* function = c.module ? "Quilo16WriteSglModPar" : "Quilo16WriteSglChanPar";
    const std::vector<std::string> expected = c.module
        ? std::vector<std::string> {ModWrite(ticked, module), ModWrite(word, module)}
        : std::vector<std::string> {ChanWrite(ticked, module, channel), ChanWrite(word, module, channel)};
    EXPECT_EQ(Args(function), expected);
    // A module box never writes the channel register, and a channel box never writes the module
    // register.
    EXPECT_TRUE(psim::Journal(c.module ? "Quilo16WriteSglChanPar" : "Quilo16WriteSglModPar").empty());
    EXPECT_TRUE(psim::Journal("Quilo16ReadSglChanPar").empty()); // nothing read back
    // The simulated module ends up holding the seeded word, so both writes reached it.
    if (c.module) {
        EXPECT_EQ(ModuleMod("MODULE_CSRB", module), word);
    } else {
        EXPECT_EQ(ModuleChan("CHANNEL_CSRA", module, channel), word);
    }
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

INSTANTIATE_TEST_SUITE_P(Boxes, RegisterBoxTest, ::testing::ValuesIn(AllBoxes()),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.bit.box); });

// ---- Channel switch

TEST_F(ControlRegisterTest, ChannelSwitchReadsTheWordAndWritesOncePerBoxThatChanges)
{
    const int32_t shown = (1 << 2) | (1 << 7) | (1 << 15);
    SeedChan("CHANNEL_CSRA", 0, 3, shown);
    SeedChan("CHANNEL_CSRA", 0, 4, shown | CsraWithoutBoxes); // same boxes
    SeedChan("CHANNEL_CSRA", 0, 6, shown ^ (1 << 8)); // one box differs
    // Shows channel 3 first, so the boxes hold the bits of `shown`.
    form->CHANCSRAChanNumEdit->SetValue(3);

    psim::ClearJournal();
    // Channel 4 differs from channel 3 only in the boxless bits 5 and 14. The word is read and
    // cached, no box changes, and so nothing is written.
    form->CHANCSRAChanNumEdit->SetValue(4);
    EXPECT_EQ(Args("Quilo16ReadSglChanPar"), std::vector<std::string> {"\"CHANNEL_CSRA\", ptr, 0, 4"});
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglChanPar").empty());
    EXPECT_EQ(G().ChanCSRA[4], shown | CsraWithoutBoxes);

    psim::ClearJournal();
    // Channel 6 differs in bit 8 only (TraceCaptureCheck). The one box that changes writes once,
    // and its word equals the word just read.
    form->CHANCSRAChanNumEdit->SetValue(6);
    EXPECT_EQ(Args("Quilo16WriteSglChanPar"), std::vector<std::string> {ChanWrite(shown ^ (1 << 8), 0, 6)});
    EXPECT_TRUE(TabBox("TraceCaptureCheck")->Value());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(ControlRegisterTest, FailedChannelReadPutsTheChannelBackAndKeepsBoxesAndCache)
{
    // Bit 16 is the bit of InversePileupControlCheck, as the last check of this test shows.
    SeedChan("CHANNEL_CSRA", 0, 7, 1 << 16);
    const double cached = G().ChanCSRA[7];
    const bool pileup = TabBox("InversePileupControlCheck")->Value();
    // The fault hits only the CHANNEL_CSRA read of module 0 channel 7.
    psim::InjectFault("Quilo16ReadSglChanPar", 0, 7, "CHANNEL_CSRA");
    psim::ClearJournal();
    form->CHANCSRAChanNumEdit->SetValue(7);
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, "(Quilo16ReadSglChanPar) failed to read CHANNEL_CSRA. Please check the log file");
    // The selector goes back to channel 0, the channel the form showed before the switch.
    EXPECT_EQ(form->CHANCSRAChanNumEdit->Value(), 0);
    EXPECT_EQ(G().ChanCSRA[7], cached);
    EXPECT_EQ(TabBox("InversePileupControlCheck")->Value(), pileup);
    // Putting the channel back does not read channel 0 again, and the boxes keep the values they
    // had.
    EXPECT_EQ(psim::Journal("Quilo16ReadSglChanPar").size(), 1u); // not read again on the way back
    EXPECT_TRUE(psim::Journal("Quilo16WriteSglChanPar").empty());

    // A box now still acts on channel 0, the channel shown.
    psim::ClearJournal();
    TabBox("InversePileupControlCheck")->SetValue(!pileup);
    const std::vector<psim::Call> writes = psim::Journal("Quilo16WriteSglChanPar");
    ASSERT_EQ(writes.size(), 1u);
    // The write is addressed to module 0 channel 0, not to the channel whose read failed.
    EXPECT_NE(writes[0].args.find(", 0, 0"), std::string::npos) << writes[0].args;

    // The next switch goes through.
    qtest::ClearBoxes();
    form->CHANCSRAChanNumEdit->SetValue(7);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    // This time the read succeeds and the box shows bit 16 of channel 7's word.
    EXPECT_TRUE(TabBox("InversePileupControlCheck")->Value());
}

TEST_F(ControlRegisterTest, CachedWordOutsideThirtyTwoBitsIsNeitherChangedNorWritten)
{
    // 5e9 is larger than both the int32 and the uint32 maximum, so the cached word cannot be
    // treated as a 32-bit register.
    G().ChanCSRA[0] = 5e9;
    psim::ClearJournal();
    TabBox("GoodCheck")->SetValue(!TabBox("GoodCheck")->Value());
    AdvancedRegisterBitsForm* chan = OpenChanForm();
    ASSERT_NE(chan, nullptr);
    for (const RegisterBit& b : ChanCSRAAdvancedBits())
        EXPECT_FALSE(chan->Box(b.bit)->Value()) << b.box;
    chan->Box(4)->SetValue(true);
    // Neither the tab box nor the advanced box writes anything, and the cache keeps 5e9.
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_EQ(G().ChanCSRA[0], 5e9);
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

// ---- Advanced forms

TEST_F(ControlRegisterTest, AdvancedFormsOpenAsSizedChildWindowsWithTheirBitsAndEchoOnlyTheSetOnes)
{
    SeedMod("MODULE_CSRB", 0, (1 << 8) | (1 << 12) | CsrbWithoutBoxes);
    SeedChan("CHANNEL_CSRA", 0, 0, (1 << 1) | (1 << 19));
    // Fills the caches that the advanced forms load their boxes from.
    ASSERT_EQ(RetrieveModParFromModule(0), 0);
    ASSERT_EQ(RetrieveChanParFromModule(0), 0);
    // Clears the journal so that only writes made while the forms load are counted.
    psim::ClearJournal();

    AdvancedRegisterBitsForm* mod = OpenModForm();
    ASSERT_NE(mod, nullptr);
    EXPECT_EQ(mod->windowTitle(), "Advanced ModCSRB Bits Setup");
    EXPECT_EQ(mod->Frame->objectName(), "EditModCSRBAdvancedFrame");
    EXPECT_EQ(mod->Frame->title(), "Module Control Register B (Advanced)");
    EXPECT_EQ(mod->CloseAdvancedModCSRBSetupCommand->text(), "Close");
    // The sizes are given in twips and compared after conversion to pixels.
    EXPECT_EQ(qc::Forms::WindowOf(mod)->height(), qc::TwipsToPixels(5745));
    EXPECT_EQ(qc::Forms::WindowOf(mod)->width(), qc::TwipsToPixels(10050));
    for (const RegisterBit& b : ModCSRBAdvancedBits())
        EXPECT_EQ(mod->Box(b.bit)->Value(), b.bit == 8 || b.bit == 12) << b.box;
    const int32_t csrb = (1 << 8) | (1 << 12) | CsrbWithoutBoxes;
    // One write for each set box as it is ticked on load (bits 8 and 12), and none for cleared
    // boxes. Each write carries the unchanged word, so the module's register stays the same.
    EXPECT_EQ(Args("Quilo16WriteSglModPar"), (std::vector<std::string> {ModWrite(csrb, 0), ModWrite(csrb, 0)}));

    psim::ClearJournal();
    AdvancedRegisterBitsForm* chan = OpenChanForm();
    ASSERT_NE(chan, nullptr);
    EXPECT_EQ(chan->windowTitle(), "Advanced ChanCSRA Bits Setup");
    EXPECT_EQ(chan->Frame->objectName(), "EditChanCSRAFrame");
    EXPECT_EQ(chan->Frame->title(), "Channel Control Register A (Advanced)");
    EXPECT_EQ(qc::Forms::WindowOf(chan)->height(), qc::TwipsToPixels(7485));
    for (const RegisterBit& b : ChanCSRAAdvancedBits())
        EXPECT_EQ(chan->Box(b.bit)->Value(), b.bit == 1 || b.bit == 19) << b.box;
    const int32_t csra = (1 << 1) | (1 << 19);
    EXPECT_EQ(Args("Quilo16WriteSglChanPar"),
              (std::vector<std::string> {ChanWrite(csra, 0, 0), ChanWrite(csra, 0, 0)}));

    // A second press acts on the open window: no new load, no writes.
    psim::ClearJournal();
    form->ChanCSRAAdvancedBits_Button->click();
    form->ModCSRBAdvancedBits_Button->click();
    // The second clicks neither load again nor write.
    EXPECT_TRUE(psim::Journal().empty());

    // Close unloads and writes nothing.
    mod->CloseAdvancedModCSRBSetupCommand->click();
    // Both forms are AdvancedRegisterBitsForm, so the channel form's Close button is the same
    // member.
    chan->CloseAdvancedModCSRBSetupCommand->click();
    EXPECT_FALSE(IsFormLoaded(formnames::AdvancedModCSRBBitsForm));
    EXPECT_FALSE(IsFormLoaded(formnames::AdvancedChanCSRABitsForm));
    EXPECT_TRUE(psim::Journal().empty());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

TEST_F(ControlRegisterTest, TabAndAdvancedFormShareOneWord)
{
    AdvancedRegisterBitsForm* chan = OpenChanForm();
    AdvancedRegisterBitsForm* mod = OpenModForm();
    // The channel cache holds doubles and the module cache integers, hence the cast for CSRA only.
    const int32_t csra = static_cast<int32_t>(G().ChanCSRA[0]);
    const int32_t csrb = G().ModCSRB[0];
    psim::ClearJournal();
    // Alternates advanced and tab boxes on each word. The second write of each word has to carry
    // both toggles, so neither view writes from a stale copy.
    chan->Box(18)->SetValue(!chan->Box(18)->Value());
    TabBox("QDCCaptureCheck")->SetValue(!TabBox("QDCCaptureCheck")->Value());
    mod->Box(13)->SetValue(!mod->Box(13)->Value());
    TabBox("MultipleCratesCheck")->SetValue(!TabBox("MultipleCratesCheck")->Value());
    const std::vector<std::string> chanWrites = Args("Quilo16WriteSglChanPar");
    const std::vector<std::string> modWrites = Args("Quilo16WriteSglModPar");
    ASSERT_EQ(chanWrites.size(), 2u);
    ASSERT_EQ(modWrites.size(), 2u);
    // QDCCaptureCheck is bit 9 and MultipleCratesCheck is bit 11, per the words expected here.
    EXPECT_EQ(chanWrites[1], ChanWrite(csra ^ (1 << 18) ^ (1 << 9), 0, 0));
    EXPECT_EQ(modWrites[1], ModWrite(csrb ^ (1 << 13) ^ (1 << 11), 0));
}

TEST_F(ControlRegisterTest, AdvancedFormsFollowTheModuleAndChannelTheParameterFormShows)
{
    SeedMod("MODULE_CSRB", 1, 1 << 7);
    SeedChan("CHANNEL_CSRA", 1, 9, (1 << 0) | (1 << 20));
    SeedChan("CHANNEL_CSRA", 1, 10, 1 << 6);
    // Channel 9 is chosen while module 0 is shown; the module switch below keeps that channel
    // number.
    form->CHANCSRAChanNumEdit->SetValue(9);
    AdvancedRegisterBitsForm* chan = OpenChanForm();
    AdvancedRegisterBitsForm* mod = OpenModForm();

    // Another module keeps the channel number: the forms show channel 9 of module 1.
    psim::ClearJournal();
    form->DAQParSetupModNumEdit->SetValue(1);
    ASSERT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
    for (const RegisterBit& b : ModCSRBAdvancedBits())
        EXPECT_EQ(mod->Box(b.bit)->Value(), b.bit == 7) << b.box;
    for (const RegisterBit& b : ChanCSRAAdvancedBits())
        EXPECT_EQ(chan->Box(b.bit)->Value(), b.bit == 0 || b.bit == 20) << b.box;
    // Every CSRB write made during the module switch carries module 1's seeded word unchanged.
    int csrbWrites = 0;
    for (const std::string& w : Args("Quilo16WriteSglModPar"))
        if (w.find("MODULE_CSRB") != std::string::npos) {
            EXPECT_EQ(w, ModWrite(1 << 7, 1));
            ++csrbWrites;
        }
    // The advanced box of bit 7 is ticked by the switch, so at least one write happens.
    EXPECT_GE(csrbWrites, 1); // at least the advanced box of bit 7

    // Another channel.
    form->CHANCSRAChanNumEdit->SetValue(10);
    for (const RegisterBit& b : ChanCSRAAdvancedBits())
        EXPECT_EQ(chan->Box(b.bit)->Value(), b.bit == 6) << b.box;
    // The switch between channels left each channel's word in the module exactly as seeded.
    EXPECT_EQ(ModuleChan("CHANNEL_CSRA", 1, 10), 1 << 6);
    EXPECT_EQ(ModuleChan("CHANNEL_CSRA", 1, 9), (1 << 0) | (1 << 20));
}

} // namespace
