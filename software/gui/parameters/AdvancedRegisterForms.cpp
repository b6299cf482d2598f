/*
 * Builds both advanced register forms from one class, choosing a layout (form name, captions,
 * height, box pitch) and a bit set from ControlRegisterBits by Word. The constructor stacks one
 * check box per bit in a frame. Each box's Click goes to Box_Click, which passes the bit and the
 * box to the parameter form's ModCSRB or ChanCSRA box handler, so every write goes through that
 * form. Form_Load shows the cached word of the module or channel the parameter form shows. With no
 * parameter form found, both the load and the clicks do nothing. RegisterAdvancedRegisterForms
 * registers both variants with their create and load steps.
 */
#include "AdvancedRegisterForms.h"

#include "DAQParametersSetup.h"

#include "shell/DialogForms.h"
#include "shell/FormNames.h"
#include "shell/Quilo16_Globals.h"

#include <CheckBox.h>
#include <FormLayout.h>
#include <Forms.h>
#include <Twips.h>
#include <VbText.h>

#include <QGroupBox>
#include <QPushButton>

#include <exception>

namespace {

constexpr int FormWidthTwips = 10050;
constexpr int BoxLeftTwips = 240;
constexpr int BoxWidthTwips = 9120;
constexpr int BoxHeightTwips = 495;
constexpr int FirstBoxTopTwips = 420;

// The fixed look of one variant: heightTwips is the whole form's height, and boxPitchTwips is the
// distance from one box's top to the next box's top.
struct Layout
{
    const char* formName;
    const char* caption;
    const char* frameName;
    const char* frameCaption;
    int heightTwips;
    int boxPitchTwips; // the boxes share the frame's height
};

// Returns one of two function-local static layouts, so the returned reference stays valid; ModCSRB
// gets mod, and any other word gets the ChanCSRA layout.
const Layout& LayoutOf(AdvancedRegisterBitsForm::Word word)
{
    static const Layout mod {formnames::AdvancedModCSRBBitsForm,
                             "Advanced ModCSRB Bits Setup",
                             "EditModCSRBAdvancedFrame",
                             "Module Control Register B (Advanced)",
                             5745,
                             840};
    static const Layout chan {formnames::AdvancedChanCSRABitsForm,
                              "Advanced ChanCSRA Bits Setup",
                              "EditChanCSRAFrame",
                              "Channel Control Register A (Advanced)",
                              7485,
                              540};
    return word == AdvancedRegisterBitsForm::Word::ModCSRB ? mod : chan;
}

// Every caller treats a null result as having no parameter form and returns without showing or
// writing anything.
DAQParametersSetup* ParameterForm() { return qc::Forms::FindAs<DAQParametersSetup>(formnames::DAQParametersSetup); }

} // namespace

AdvancedRegisterBitsForm::AdvancedRegisterBitsForm(Word word) : word_(word)
{
    const Layout& layout = LayoutOf(word);
    setObjectName(QString::fromLatin1(layout.formName));
    setWindowTitle(QString::fromLatin1(layout.caption));
    setFont(qc::FormFont(8.25, false));

    const int boxes = static_cast<int>(Bits().size());
    // The frame grows with the bit count. ModCSRB has 4 bits at an 840 pitch: 420 + 3360 + 120 =
    // 3900 twips. ChanCSRA has 10 bits at a 540 pitch: 420 + 5400 + 120 = 5940 twips.
    const int frameHeight = FirstBoxTopTwips + boxes * layout.boxPitchTwips + 120;
    Frame = qc::AddFrame(this, QString::fromLatin1(layout.frameName), QString::fromLatin1(layout.frameCaption), 240,
                         120, BoxWidthTwips + 2 * BoxLeftTwips, frameHeight, {.points = 12, .bold = true});
    int top = FirstBoxTopTwips;
    for (const RegisterBit& b : Bits()) {
        auto* box = new qc::CheckBox(QString::fromLatin1(b.caption), Frame);
        box->setObjectName(QString::fromLatin1(b.box));
        box->setFont(qc::FormFont(8.25, false));
        qc::PlaceTwips(box, BoxLeftTwips, top, BoxWidthTwips, BoxHeightTwips);
        // The bit is captured by value, so each box's handler keeps its own bit; the box pointer
        // lets the parameter form's handler read the box's new state.
        connect(box, &qc::CheckBox::Click, this, [this, box, bit = b.bit] { Box_Click(bit, box); });
        top += layout.boxPitchTwips;
    }

    // Close sits 240 twips below the frame's bottom (frame top 120 plus its height), nearly
    // centred: (10050 − 1575) / 2 − 60 = 4177 twips from the left.
    CloseAdvancedModCSRBSetupCommand =
        qc::AddButton(this, "CloseAdvancedModCSRBSetupCommand", QStringLiteral("Close"),
                      (FormWidthTwips - 1575) / 2 - 60, 120 + frameHeight + 240, 1575, 495, {.points = 9.75});
    connect(CloseAdvancedModCSRBSetupCommand, &QPushButton::clicked, this,
            &AdvancedRegisterBitsForm::CloseAdvancedModCSRBSetupCommand_Click);

    resize(qc::TwipsToPixels(FormWidthTwips), qc::TwipsToPixels(layout.heightTwips));
}

AdvancedRegisterBitsForm::~AdvancedRegisterBitsForm() { DisconnectFormControls(this); }

const std::vector<RegisterBit>& AdvancedRegisterBitsForm::Bits() const
{
    return word_ == Word::ModCSRB ? ModCSRBAdvancedBits() : ChanCSRAAdvancedBits();
}

// Searches this form's bit set in order, then looks for the box by its object name below Frame; a
// bit outside the set gives null.
qc::CheckBox* AdvancedRegisterBitsForm::Box(int bit) const
{
    for (const RegisterBit& b : Bits())
        if (b.bit == bit)
            return Frame->findChild<qc::CheckBox*>(QString::fromLatin1(b.box));
    return nullptr;
}

// Needs the parameter form to pick the module or channel. Without it, the boxes keep whatever
// state they had.
void AdvancedRegisterBitsForm::Form_Load()
{
    DAQParametersSetup* form = ParameterForm();
    if (!form)
        return;
    try {
        const Quilo16_Globals& g = G();
        if (word_ == Word::ModCSRB) {
            // The ModCSRB cache is indexed by the parameter form's shown module, and the cached
            // value is taken as a 32-bit word as it stands.
            ShowWordOnBoxes(Frame, Bits(), static_cast<uint32_t>(g.ModCSRB[form->ShownModule()]));
            return;
        }
        // A cached value that is no 32-bit word leaves the boxes clear and writes nothing.
        if (const auto word = qc::CLng(g.ChanCSRA[form->ShownRegisterChannel()]))
            ShowWordOnBoxes(Frame, Bits(), static_cast<uint32_t>(*word));
    } catch (const std::exception&) {
        // A module or channel outside the caches: nothing shown.
    }
}

// Routes the click to the parameter form's handler for this form's register, which keeps the two
// forms and the register tab on one word.
void AdvancedRegisterBitsForm::Box_Click(int bit, qc::CheckBox* box)
{
    DAQParametersSetup* form = ParameterForm();
    if (!form)
        return;
    if (word_ == Word::ModCSRB)
        form->ModCSRBBox_Click(bit, box);
    else
        form->ChanCSRABox_Click(bit, box);
}

// Unloading goes through the form registry rather than closing the widget directly.
void AdvancedRegisterBitsForm::CloseAdvancedModCSRBSetupCommand_Click() { qc::Forms::Unload(this); }

// Each variant's create lambda captures its word, and load casts the widget back to call
// Form_Load.
void RegisterAdvancedRegisterForms()
{
    for (auto word : {AdvancedRegisterBitsForm::Word::ModCSRB, AdvancedRegisterBitsForm::Word::ChanCSRA}) {
        qc::FormSpec spec;
        spec.create = [word] { return new AdvancedRegisterBitsForm(word); };
        spec.load = [](QWidget* form) { static_cast<AdvancedRegisterBitsForm*>(form)->Form_Load(); };
        qc::Forms::Register(QString::fromLatin1(LayoutOf(word).formName), std::move(spec));
    }
}
