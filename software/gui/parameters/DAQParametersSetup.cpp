// Layout of the parameter form, its Close, its background click and the commit of the open editors.
#include "DAQParametersSetup.h"

#include "AdvancedRegisterForms.h"
#include "ControlRegisterBits.h"
#include "CopySettings.h"
#include "ParameterServices.h"

#include "shell/DialogForms.h"
#include "shell/FormNames.h"
#include "shell/Quilo16_Utilities.h"
#include "shell/ViewServices.h"

#include <CheckBox.h>
#include <FlexGrid.h>
#include <FormLayout.h>
#include <FormClick.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <MsgBox.h>
#include <NumEdit.h>
#include <TabControl.h>
#include <TextBox.h>
#include <Twips.h>
#include <VbText.h>

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTextDocument>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <stdexcept>

namespace {

// The form's size in twips; the constructor converts both to pixels with qc::TwipsToPixels as its
// last step.
constexpr int FormWidthTwips = 10260;
constexpr int FormHeightTwips = 10965;
// With the 12 captions below, four tabs per row gives the three rows of tabs.
constexpr int TabsPerRow = 4;

// A caption's position is its page index for SSTab1->Page(n): 0 Filter, 2 Histogram Control, 3
// Decay Time, 5 Baseline Control, 6 Control Registers, 7 CFD Trigger, 10 Multiplicity. The Build
// functions rely on these indices, so reordering the captions moves their controls to other tabs.
const char* const TabCaptions[] = {
    "Filter",
    "Analog Signal Conditioning",
    "Histogram Control",
    "Decay Time",
    "Pulse Shape Analysis",
    "Baseline Control",
    "Control Registers",
    "CFD Trigger",
    "Trigger Stretch Lengths",
    "FIFO Delays",
    "Multiplicity",
    "QDC",
};

// A command button whose caption wraps onto several lines where it is wider than the button.
class WrappingButton : public QPushButton
{
public:
    using QPushButton::QPushButton;

protected:
    // The style draws the button with its text cleared, so it paints no single-line caption. The
    // caption is then drawn by hand, word-wrapped and centred in the button less a 4 by 2 pixel
    // inset. The pen takes the Disabled button-text colour when the button is disabled, so a
    // disabled caption still looks disabled.
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton option;
        initStyleOption(&option);
        option.text.clear();
        p.drawControl(QStyle::CE_PushButton, option);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
        p.drawText(rect().adjusted(4, 2, -4, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
    }
};

// Used for the two decay-time buttons, whose captions are wider than their 2175-twip width.
QPushButton* AddWrappingButton(QWidget* parent, const char* name, const QString& caption, int left, int top, int width,
                               int height)
{
    auto* button = qc::Named(new WrappingButton(caption, parent), name);
    qc::PlaceTwips(button, left, top, width, height);
    return button;
}

// Joins the lines into one text; an empty QString in the list becomes a blank line.
qc::MultiLineTextBox* AddLegend(QWidget* parent, const char* name, const QStringList& lines, int left, int top,
                                int width, int height)
{
    auto* box = qc::Named(new qc::MultiLineTextBox(parent), name);
    box->setFont(qc::FormFont(9.75, false));
    // A plain multi-line box: no scroll bars, the text from its top left corner.
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->document()->setDocumentMargin(2);
    box->SetText(lines.join(QLatin1Char('\n')));
    qc::PlaceTwips(box, left, top, width, height);
    return box;
}

using W = DAQParametersSetup;

// The form's members of each grid and editor, in the table's order.
struct GridMembers
{
    // Pointers to members, so BuildGrids can fill the form's named grid and editor members from a
    // GridId.
    qc::FlexGrid* W::*grid;
    qc::GridCellEditor* W::*editor;
};
// BuildGrids reads entry static_cast<int>(id) for the grid with that GridId, so entry i must name
// the members of grid i. AutoTauFinderGrid has no entry because it is built apart from the table.
const GridMembers Members[ParameterGridCount] = {
    {&W::EnergyFilterGrid, &W::txtEditEF},
    {&W::TriggerFilterGrid, &W::txtEditTF},
    {&W::AnalogGrid, &W::txtEditASC},
    {&W::HistogramGrid, &W::txtEditHC},
    {&W::DecayTimeGrid, &W::txtEditTau},
    {&W::PSAGrid, &W::txtEditPSA},
    {&W::BaselineGrid, &W::txtEditBaseline},
    {&W::CFDTriggerGrid, &W::txtEditCFDTrigger},
    {&W::TriggerLengthsGrid, &W::txtEditTrigLen},
    {&W::FIFODelaysGrid, &W::txtEditFIFODelays},
    {&W::MultiplicityGrid, &W::txtEditMultiplicity},
    {&W::TrigConfigGrid, &W::txtEditTrigConfig},
    {&W::FTNNEnaGrid, &W::txtEditFTNNEna},
    {&W::QDCGrid, &W::txtEditQDC},
};

} // namespace

// The construction order matters. The tab pages must exist before the tabs are built. FindTauFrame
// must exist before BuildGrids places the found-values grid in it. The register boxes and
// AnalogGrid must exist before ConnectHandlers looks them up and connects them.
DAQParametersSetup::DAQParametersSetup()
{
    setObjectName(formnames::DAQParametersSetup);
    setWindowTitle(QStringLiteral("Set DAQ Parameters"));
    setFont(qc::FormFont(8.25, false));

    SSTab1 = qc::Named(new qc::TabControl(this, TabsPerRow), "SSTab1");
    for (const char* caption : TabCaptions)
        SSTab1->AddTab(QString::fromLatin1(caption));
    qc::PlaceTwips(SSTab1, 120, 240, 9930, 8895);

    SetDAQParModNumLabel = qc::AddLabel(this, "SetDAQParModNumLabel", QStringLiteral("Module Number"), 1200, 9675, 1815,
                                        375, {.points = 12});
    DAQParSetupModNumEdit = qc::AddNumEdit(this, "DAQParSetupModNumEdit", 6, 3120, 9600, 735, 495);
    CloseDAQParSetupCommand = qc::AddButton(this, "CloseDAQParSetupCommand", QStringLiteral("Close"), 7920, 9720, 1935,
                                            615, {.points = 9.75});

    BuildFilterTab(SSTab1->Page(0));
    BuildDecayTimeTab(SSTab1->Page(3));
    BuildControlRegistersTab(SSTab1->Page(6));
    BuildGrids();
    BuildLegends();
    ConnectHandlers();
    resize(qc::TwipsToPixels(FormWidthTwips), qc::TwipsToPixels(FormHeightTwips));
}

// grids_ and autoTau_ are destroyed after this body, and the child widgets only later in ~QWidget.
// Their connections are therefore cut here, while everything still exists.
DAQParametersSetup::~DAQParametersSetup()
{
    // No event of a half-destroyed form reaches the editors or the handlers.
    for (auto& g : grids_)
        if (g)
            QObject::disconnect(g->Grid(), nullptr, nullptr, nullptr);
    for (QObject* o : findChildren<QObject*>())
        disconnect(o, nullptr, this, nullptr);
}

void DAQParametersSetup::BuildFilterTab(QWidget* page)
{
    constexpr qc::ControlFont bold {.points = 8.25, .bold = true};
    EnergyFilterLabel =
        qc::AddLabel(page, "EnergyFilterLabel", QStringLiteral("Energy Filter"), 1200, 1260, 1935, 255, bold);
    TriggerFilterLabel =
        qc::AddLabel(page, "TriggerFilterLabel", QStringLiteral("Trigger Filter"), 5880, 1260, 1935, 255, bold);

    SlowFilterRangeLabel =
        qc::AddLabel(page, "SlowFilterRangeLabel", QStringLiteral("Energy Filter Range"), 960, 8220, 1545, 255);
    SlowFilterRangeEdit = qc::Named(new qc::NumEdit(page), "SlowFilterRangeEdit");
    // The energy filter range starts at 2; the load later sets its limits.
    SlowFilterRangeEdit->SetValue(2);
    qc::PlaceTwips(SlowFilterRangeEdit, 2520, 8100, 735, 495);
    FastFilterRangeLabel =
        qc::AddLabel(page, "FastFilterRangeLabel", QStringLiteral("Trigger Filter Range"), 5280, 8220, 1545, 255);
    FastFilterRangeEdit = qc::Named(new qc::NumEdit(page), "FastFilterRangeEdit");
    qc::PlaceTwips(FastFilterRangeEdit, 6840, 8100, 735, 495);
}

void DAQParametersSetup::BuildDecayTimeTab(QWidget* page)
{
    FindTauFrame = qc::AddFrame(page, "FindTauFrame", QStringLiteral("Auto Tau_Finder"), 3960, 1140, 5175, 6855);
    AutoFindTau =
        AddWrappingButton(FindTauFrame, "AutoFindTau", QStringLiteral("Find Decay Times (Tau) for All 16 Channels"),
                          2760, 2160, 2175, 855);
    AcceptTauValue = AddWrappingButton(FindTauFrame, "AcceptTauValue", QStringLiteral("Accept Found Decay Times"), 2760,
                                       3360, 2175, 855);
    AutoTauFinderText = qc::AddLabel(FindTauFrame, "AutoTauFinderText",
                                     QStringLiteral("Empty rows mean Auto \nTau_Finder did not find decay \ntime for "
                                                    "such channels \nsuccessfully"),
                                     2760, 4560, 2175, 975, {}, Qt::AlignLeft | Qt::AlignTop);
}

void DAQParametersSetup::BuildControlRegistersTab(QWidget* page)
{
    constexpr qc::ControlFont frameFont {.points = 12, .bold = true};
    constexpr qc::ControlFont regular {.points = 8.25};
    const QFont boxFont = qc::FormFont(8.25, false);

    EditModCSRBFrame = qc::AddFrame(page, "EditModCSRBFrame", QStringLiteral("Module Control Register B"), 360, 1100,
                                    8895, 2925, frameFont);
    int top = 420;
    // One row per bit, 360 twips apart: the first at 420, the second at 780, the third at 1140.
    for (const RegisterBit& b : ModCSRBTabBits()) {
        // The box's objectName b.box is how ConnectHandlers finds it again.
        auto* box = qc::Named(new qc::CheckBox(QString::fromLatin1(b.caption), EditModCSRBFrame), b.box);
        box->setFont(boxFont);
        // A bit with a note gets a narrower box (4935 rather than 8400), so the note label at 5220
        // sits beside it.
        qc::PlaceTwips(box, 240, top, b.noteName ? 4935 : 8400, 315);
        if (b.noteName) {
            qc::AddLabel(EditModCSRBFrame, b.noteName, QString::fromLatin1(b.note), 5220, top + 30, 3555, 255, regular);
        }
        top += 360;
    }
    ModCSRBAdvancedBits_Button = qc::AddButton(EditModCSRBFrame, "ModCSRBAdvancedBits_Button",
                                               QStringLiteral("Advanced Settings"), 600, 2350, 1575, 375, regular);

    EditChanCSRAFrame = qc::AddFrame(page, "EditChanCSRAFrame", QStringLiteral("Channel Control Register A"), 360, 4185,
                                     8895, 4575, frameFont);
    top = 420;
    // Channel register rows are 345 twips apart and carry no notes.
    for (const RegisterBit& b : ChanCSRATabBits()) {
        auto* box = qc::Named(new qc::CheckBox(QString::fromLatin1(b.caption), EditChanCSRAFrame), b.box);
        box->setFont(boxFont);
        qc::PlaceTwips(box, 240, top, 5175, 315);
        top += 345;
    }
    ChanCSRALabel = qc::AddLabel(EditChanCSRAFrame, "ChanCSRALabel", QStringLiteral("Channel Number"), 5880, 780, 1455,
                                 255, regular);
    CHANCSRAChanNumEdit = qc::AddNumEdit(EditChanCSRAFrame, "CHANCSRAChanNumEdit", 15, 7440, 660, 735, 495, regular);
    ChanCSRAAdvancedBits_Button = qc::AddButton(EditChanCSRAFrame, "ChanCSRAAdvancedBits_Button",
                                                QStringLiteral("Advanced Settings"), 600, 3960, 1575, 375, regular);
}

void DAQParametersSetup::BuildGrids()
{
    for (const GridDesc& desc : ParameterGridTable()) {
        const GridId id = desc.id;
        // The first callback commits every open editor and the second commits this grid's cell. id
        // is captured by value, so each grid commits its own GridId.
        auto grid = std::make_unique<ParameterGrid>(
            desc, SSTab1->Page(desc.tab), [this] { CommitAllCellEdits(); }, [this, id] { CommitGridCell(id); });
        const GridMembers& m = Members[static_cast<int>(id)];
        // Fills the named member, such as AnalogGrid, through the table entry for this id.
        this->*m.grid = grid->Grid();
        this->*m.editor = grid->Editor();
        // grids_ is indexed by GridId; Grid() throws for an id whose slot stays empty.
        grids_[static_cast<size_t>(id)] = std::move(grid);
    }
    // Built with no callbacks and kept outside grids_, so CommitAllCellEdits never touches its
    // editor.
    autoTau_ = std::make_unique<ParameterGrid>(AutoTauFinderGridDesc(), FindTauFrame, nullptr, nullptr);
    AutoTauFinderGrid = autoTau_->Grid();
}

void DAQParametersSetup::BuildLegends()
{
    QStringList binning = {QStringLiteral("Valid Binning Factor values:"), QString()};
    // Factor n combines 2^n bins: n = 3 gives "3 -> combinning every 8 bins".
    for (int n = 1; n <= 6; ++n)
        binning << QStringLiteral("%1 -> combinning every %2 bins").arg(n).arg(1 << n);
    BaselineControlTextBox = AddLegend(SSTab1->Page(2), "BaselineControlTextBox", binning, 5160, 2400, 3255, 2175);

    QStringList averaging = {QStringLiteral("Baseline averaging:"), QString(), QStringLiteral("0 -> no averaging")};
    // Lines for n = 1 to 4 give 2, 4, 8 and 16 baselines, followed by the general rule for n up to
    // 16.
    for (int n = 1; n <= 4; ++n)
        averaging << QStringLiteral("%1 -> averaging every %2 baselines").arg(n).arg(1 << n);
    averaging << QStringLiteral("   .") << QStringLiteral("   .") << QStringLiteral("   .")
              << QStringLiteral("n -> averaging every 2^n baselines") << QString() << QStringLiteral("n <= 16");
    Text1 = AddLegend(SSTab1->Page(5), "Text1", averaging, 6000, 2400, 3255, 3255);

    QStringList cfd = {QStringLiteral("Valid CFD Scale values and "),
                       QStringLiteral("corresponding CFD scaling factors:")};
    const char* const factors[] = {"1.0", "0.875", "0.75", "0.625", "0.5", "0.375", "0.25", "0.125"};
    // Scale n is shown with factors[n]: 3 gives "3    ->    w = 0.625".
    for (int n = 0; n < 8; ++n)
        cfd << QStringLiteral("%1    ->    w = %2").arg(n).arg(QString::fromLatin1(factors[n]));
    CFDTextBox = AddLegend(SSTab1->Page(7), "CFDTextBox", cfd, 5880, 2400, 3255, 2655);

    // A centred label, though named as a text box.
    MultiplicityTextBox = qc::AddLabel(SSTab1->Page(10), "MultiplicityTextBox",
                                       QStringLiteral("(All entries in the above tables are hexadecimal numbers)"),
                                       2520, 8400, 4815, 315, {}, Qt::AlignCenter);
}

void DAQParametersSetup::ConnectHandlers()
{
    connect(CloseDAQParSetupCommand, &QPushButton::clicked, this, &W::CloseDAQParSetupCommand_Click);
    // Only a press on the form's own background counts, not one on the tab control or a control.
    connect(new qc::FormClick(this), &qc::FormClick::Click, this, &W::Form_Click);
    connect(AnalogGrid, &qc::FlexGrid::MouseDown, this, &W::AnalogGrid_MouseDown);
    for (const RegisterBit& b : ModCSRBTabBits()) {
        // Looked up by the objectName given in BuildControlRegistersTab. The lambda captures the
        // bit value and the box, so one handler serves every box.
        auto* box = EditModCSRBFrame->findChild<qc::CheckBox*>(QString::fromLatin1(b.box));
        connect(box, &qc::CheckBox::Click, this, [this, box, bit = b.bit] { ModCSRBBox_Click(bit, box); });
    }
    for (const RegisterBit& b : ChanCSRATabBits()) {
        auto* box = EditChanCSRAFrame->findChild<qc::CheckBox*>(QString::fromLatin1(b.box));
        connect(box, &qc::CheckBox::Click, this, [this, box, bit = b.bit] { ChanCSRABox_Click(bit, box); });
    }
    connect(CHANCSRAChanNumEdit, &qc::NumEdit::ValueChanged, this, &W::CHANCSRAChanNumEdit_ValueChanged);
    connect(SlowFilterRangeEdit, &qc::NumEdit::ValueChanged, this, &W::SlowFilterRangeEdit_ValueChanged);
    connect(FastFilterRangeEdit, &qc::NumEdit::ValueChanged, this, &W::FastFilterRangeEdit_ValueChanged);
    connect(DAQParSetupModNumEdit, &qc::NumEdit::ValueChanged, this, &W::DAQParSetupModNumEdit_ValueChanged);
    connect(AutoFindTau, &QPushButton::clicked, this, &W::AutoFindTau_Click);
    connect(AcceptTauValue, &QPushButton::clicked, this, &W::AcceptTauValue_Click);
    connect(ChanCSRAAdvancedBits_Button, &QPushButton::clicked, this, &W::ChanCSRAAdvancedBits_Button_Click);
    connect(ModCSRBAdvancedBits_Button, &QPushButton::clicked, this, &W::ModCSRBAdvancedBits_Button_Click);
}

// ---- Grids

ParameterGrid& DAQParametersSetup::Grid(GridId id)
{
    // Throws for an id past the table or a grid that was never built, naming the index.
    const auto index = static_cast<size_t>(id);
    if (index >= grids_.size() || !grids_[index])
        throw std::out_of_range("DAQParametersSetup: no parameter grid " + std::to_string(index));
    return *grids_[index];
}

int16_t DAQParametersSetup::ShownModule() const
{
    // Reads the edit itself, not shownModule_; throws when the value does not convert to a 16-bit
    // integer.
    const auto m = qc::CInt(DAQParSetupModNumEdit->Value());
    if (!m)
        throw std::out_of_range("DAQParSetupModNumEdit does not hold a module number");
    return *m;
}

int16_t DAQParametersSetup::ShownRegisterChannel() const
{
    const auto c = qc::CInt(CHANCSRAChanNumEdit->Value());
    if (!c)
        throw std::out_of_range("CHANCSRAChanNumEdit does not hold a channel number");
    return *c;
}

void DAQParametersSetup::CommitAllCellEdits()
{
    // Skips empty slots and grids without an editor.
    for (auto& g : grids_)
        if (g && g->Editor())
            g->Editor()->CommitToOpenedCell();
}

// ---- Form events

void DAQParametersSetup::Form_Click() { CommitAllCellEdits(); }

void DAQParametersSetup::CloseDAQParSetupCommand_Click()
{
    // Close is refused while either advanced register form is loaded; the form stays open.
    if (IsFormLoaded(formnames::AdvancedModCSRBBitsForm) || IsFormLoaded(formnames::AdvancedChanCSRABitsForm)) {
        qc::MsgBox(QStringLiteral("Please close the Advanced ChanCSRA Bits Setup form and the Advanced ModCSRB Bits "
                                  "Setup form first"),
                   QStringLiteral("Info"));
        return;
    }
    qc::Forms::Unload(this);
}

DAQParametersSetup* DAQParametersSetup::OpenForm()
{
    // Null when no form of that name is open.
    return qc::Forms::FindAs<DAQParametersSetup>(formnames::DAQParametersSetup);
}

void DAQParametersSetup::Register()
{
    // Also installs the form's update functions and its module selector in ViewServices, so other
    // views reach this form through Views().
    RegisterDialogForm<DAQParametersSetup>(formnames::DAQParametersSetup);

    ViewServices& views = Views();
    views.UpdateChanParCtrlsOnDAQForm = &::UpdateChanParCtrlsOnDAQForm;
    views.UpdateModParCtrlsOnDAQForm = &::UpdateModParCtrlsOnDAQForm;
    views.parameterFormModule = ModuleSelectorOf<DAQParametersSetup, &DAQParametersSetup::OpenForm,
                                                 &DAQParametersSetup::DAQParSetupModNumEdit>();
}

void RegisterParameterForms()
{
    // Registers the parameter form, then the two advanced register forms, then CopySettings.
    DAQParametersSetup::Register();
    RegisterAdvancedRegisterForms();
    CopySettings::Register();
}
