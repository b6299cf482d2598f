// The main window's layout, menus and the wiring of its controls to their handlers.
#include "Quilo16MDIForm.h"

#include "FormNames.h"
#include "RunTimer.h"
#include "ShellServices.h"

#include <CheckBox.h>
#include <ComboBox.h>
#include <FlexGrid.h>
#include <FormLayout.h>
#include <Forms.h>
#include <GridCellEditor.h>
#include <NumEdit.h>
#include <StatusBar.h>
#include <TabControl.h>
#include <TextBox.h>
#include <Twips.h>

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <limits>

namespace {

// Fixed sizes in twips, converted to pixels through Px: the left control bar's width, the bottom
// status strip's height and the window's un-maximized size.
constexpr int ControlBarWidthTwips = 3750;
constexpr int StatusStripHeightTwips = 375;
constexpr int MainWidthTwips = 13935;
constexpr int MainHeightTwips = 11835;

int Px(int twips) { return qc::TwipsToPixels(twips); }

QFont BoldFont(const QWidget* w)
{
    QFont font = w->font();
    font.setBold(true);
    return font;
}

// Every button is at least 375 twips high; bold is used for the main action buttons such as Boot,
// Set DAQ Parameters, Start and Stop.
QPushButton* Button(QWidget* parent, const char* name, const char* caption, bool bold = false)
{
    auto* button = new QPushButton(QString::fromLatin1(caption), parent);
    button->setObjectName(QString::fromLatin1(name));
    if (bold)
        button->setFont(BoldFont(button));
    button->setMinimumHeight(Px(375));
    return button;
}

QLabel* Label(QWidget* parent, const char* name, const char* caption)
{
    auto* label = new QLabel(QString::fromLatin1(caption), parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    return label;
}

qc::CheckBox* Check(QWidget* parent, const char* name, const char* caption)
{
    auto* box = new qc::CheckBox(QString::fromLatin1(caption), parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

// A numeric edit limited to minimum..maximum, stepping by increment, 1000 twips wide unless a
// caller overrides the width afterwards.
qc::NumEdit* Edit(QWidget* parent, const char* name, double minimum, double maximum, double increment = 1)
{
    auto* edit = new qc::NumEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetRange(minimum, maximum);
    edit->SetIncrement(increment);
    edit->setFixedWidth(Px(1000));
    return edit;
}

qc::TextBox* Text(QWidget* parent, const char* name, const char* text)
{
    auto* box = new qc::TextBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->SetText(QString::fromLatin1(text));
    return box;
}

QGroupBox* Frame(QWidget* parent, const char* name, const char* caption)
{
    auto* frame = new QGroupBox(QString::fromLatin1(caption), parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

// A grid as wide as its columns and as high as the given rows, with room for its vertical scroll bar.
void FitGridWidth(qc::FlexGrid* grid, int columnsTwips, int rowsTwips)
{
    // The frame term adds both frame borders plus one pixel. For example, a 3390-twip column area
    // gets Px(3390), plus the scroll bar's hinted width, plus 2*frameWidth+1, so the scroll bar
    // never hides a column.
    const int frame = 2 * grid->frameWidth() + 1;
    grid->setFixedSize(Px(columnsTwips) + grid->verticalScrollBar()->sizeHint().width() + frame, Px(rowsTwips) + frame);
}

// WindowShortcut makes the key sequence act only while this main window is the active top-level
// window.
QAction* Item(QMenu* menu, const char* name, const char* caption, const QKeySequence& shortcut = {})
{
    QAction* action = menu->addAction(QString::fromLatin1(caption));
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WindowShortcut);
    return action;
}

// The window's icon: a pulse on the program's light blue.
QIcon WindowIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(QColor(192, 192, 255));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(30, 40, 140), 3));
    p.drawPolyline(QPolygon({{2, 26}, {9, 26}, {12, 5}, {16, 18}, {21, 23}, {30, 26}}));
    return QIcon(pixmap);
}

} // namespace

// The order of steps matters. BuildWindow creates ClientArea before SetMainWindow receives it, and
// DAQRunTimer exists before ConnectHandlers connects its Timer signal. Form_Initialize runs last,
// once every control is built and wired and the window is registered as the main window.
Quilo16MDIForm::Quilo16MDIForm()
{
    setObjectName(formnames::Quilo16MDIForm);
    setWindowTitle(QStringLiteral("Quilo-16"));
    setWindowIcon(WindowIcon());

    BuildWindow();
    BuildMenus();
    DAQRunTimer = new RunTimer(this);
    DAQRunTimer->setObjectName(QStringLiteral("DAQRunTimer"));
    ConnectHandlers();

    // The forms this window opens are registered under their names by the program
    // (RegisterProgramForms) before the window is built.
    qc::Forms::SetMainWindow(this, ClientArea);

    Form_Initialize();
}

// Null when no main window is registered or the registered one is not a Quilo16MDIForm.
qc::ProgressBar* MainProgressBar()
{
    auto* main = qobject_cast<Quilo16MDIForm*>(qc::Forms::MainWindow());
    return main ? main->Quilo16ProgressBar : nullptr;
}

// Panel 1 of OperationModeStatusBar, or null when there is no such main window or the bar reports
// no panels.
qc::StatusPanel* OperationStatusPanel()
{
    auto* main = qobject_cast<Quilo16MDIForm*>(qc::Forms::MainWindow());
    qc::StatusBar* bar = main ? main->OperationModeStatusBar : nullptr;
    return bar && bar->PanelCount() >= 1 ? bar->Panel(1) : nullptr;
}

// Cutting every child's connections to this window first means no signal emitted while the
// children are torn down runs a handler of a window that is already half gone.
Quilo16MDIForm::~Quilo16MDIForm()
{
    // No event of a half-destroyed window reaches the handlers.
    for (QObject* o : findChildren<QObject*>())
        disconnect(o, nullptr, this, nullptr);
    // Cleared only when this window is still the registered one, so that a main window registered
    // later is left in place.
    if (qc::Forms::MainWindow() == this)
        qc::Forms::SetMainWindow(nullptr, nullptr);
}

// The normal geometry is set before maximizing: a window of MainWidthTwips by MainHeightTwips
// centred on the primary screen, or at the origin when there is no screen. This is the size the
// window has once it is no longer maximized.
void Quilo16MDIForm::ShowAtStart()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize size(Px(MainWidthTwips), Px(MainHeightTwips));
    QRect normal(QPoint(0, 0), size);
    if (screen)
        normal.moveCenter(screen->geometry().center());
    setGeometry(normal);
    showMaximized();
}

// ---- Layout

void Quilo16MDIForm::BuildWindow()
{
    // The central widget holds a row (the fixed-width control bar left of the MDI area, which
    // takes the stretch) above the fixed-height status strip.
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("MDIClientFrame"));
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Must run before the row adds Quilo16ControlBar, which it creates.
    BuildControlBar();
    ClientArea = new QMdiArea(central);
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    // The same light blue as the window icon's background.
    ClientArea->setBackground(QColor(192, 192, 255));
    ClientArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClientArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    row->addWidget(Quilo16ControlBar);
    row->addWidget(ClientArea, 1);
    column->addLayout(row, 1);

    // Must run before the column adds Picture2, which it creates.
    BuildStatusStrip();
    column->addWidget(Picture2);
    setCentralWidget(central);
}

// Builds four menus (File, Run Results, Windows, Advanced) plus an About action placed directly on
// the menu bar; each item has its objectName and, except About, a Ctrl shortcut.
void Quilo16MDIForm::BuildMenus()
{
    QMenuBar* bar = menuBar();
    FilePath = bar->addMenu(QStringLiteral("&File"));
    FilePath->setObjectName(QStringLiteral("FilePath"));
    Exit = Item(FilePath, "Exit", "&Exit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    RunResults = bar->addMenu(QStringLiteral("&Run Results"));
    RunResults->setObjectName(QStringLiteral("RunResults"));
    ListModeTraces = Item(RunResults, "ListModeTraces", "List Mode Traces", QKeySequence(Qt::CTRL | Qt::Key_L));
    MCAHistogram = Item(RunResults, "MCAHistogram", "MCA Histogram", QKeySequence(Qt::CTRL | Qt::Key_H));

    windows = bar->addMenu(QStringLiteral("&Windows"));
    windows->setObjectName(QStringLiteral("windows"));
    // The Windows menu has no fixed items: it is rebuilt from the open child windows each time it
    // is about to open.
    connect(windows, &QMenu::aboutToShow, this, &Quilo16MDIForm::FillWindowsMenu);

    AvancedOptions = bar->addMenu(QStringLiteral("&Advanced"));
    AvancedOptions->setObjectName(QStringLiteral("AvancedOptions"));
    ShowDSPpar = Item(AvancedOptions, "ShowDSPpar", "Show DSP par", QKeySequence(Qt::CTRL | Qt::Key_D));
    DispDSPMemBlock0 =
        Item(AvancedOptions, "DispDSPMemBlock0", "Show DSP Memory Block 0", QKeySequence(Qt::CTRL | Qt::Key_W));
    DispDSPMemBlock1 =
        Item(AvancedOptions, "DispDSPMemBlock1", "Show DSP Memory Block 1", QKeySequence(Qt::CTRL | Qt::Key_O));

    About = bar->addAction(QStringLiteral("Abo&ut"));
    About->setObjectName(QStringLiteral("About"));
}

// The "&Windows" menu: one entry per open child window, the active one checked.
void Quilo16MDIForm::FillWindowsMenu()
{
    // Starts from an empty menu each time, so entries of windows closed since the last opening do
    // not remain.
    windows->clear();
    const QList<QMdiSubWindow*> subs = ClientArea->subWindowList(QMdiArea::CreationOrder);
    int number = 0;
    for (QMdiSubWindow* sub : subs) {
        // Hidden child windows, such as DSP views that were only hidden on Close, get no entry and
        // use no number. With three windows whose second is hidden, the entries are "&1" for the
        // first and "&2" for the third.
        if (!sub->isVisible())
            continue;
        ++number;
        QAction* entry = windows->addAction(QStringLiteral("&%1 %2").arg(number).arg(sub->windowTitle()));
        entry->setCheckable(true);
        entry->setChecked(sub == ClientArea->activeSubWindow());
        // The entry keeps only the pointer; it is compared against the present list without being
        // dereferenced, so clicking an entry whose window has closed since does nothing.
        connect(entry, &QAction::triggered, this, [this, sub] {
            if (ClientArea->subWindowList().contains(sub))
                ClientArea->setActiveSubWindow(sub);
        });
    }
}

// A fixed-width column in an 8-point form font: a four-tab control (Startup, Settings, Run,
// Results, in that tab order) that takes the stretch, with the Log button below it.
void Quilo16MDIForm::BuildControlBar()
{
    Quilo16ControlBar = new QWidget(this);
    Quilo16ControlBar->setObjectName(QStringLiteral("Quilo16ControlBar"));
    Quilo16ControlBar->setFixedWidth(Px(ControlBarWidthTwips));
    Quilo16ControlBar->setAutoFillBackground(true);
    Quilo16ControlBar->setFont(qc::FormFont(8));
    auto* layout = new QVBoxLayout(Quilo16ControlBar);
    layout->setContentsMargins(Px(60), Px(60), Px(60), Px(60));
    layout->setSpacing(Px(90));

    SSTab1 = new qc::TabControl(Quilo16ControlBar, 4);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));
    BuildStartupTab(SSTab1->AddTab(QStringLiteral("Startup")));
    BuildSettingsTab(SSTab1->AddTab(QStringLiteral("Settings")));
    BuildRunTab(SSTab1->AddTab(QStringLiteral("Run")));
    BuildResultsTab(SSTab1->AddTab(QStringLiteral("Results")));
    layout->addWidget(SSTab1, 1);

    LoadLogFile = Button(Quilo16ControlBar, "LoadLogFile", "Log");
    layout->addWidget(LoadLogFile);
}

namespace {
// A page's own layout, below the tab rows.
QVBoxLayout* PageLayout(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(Px(90), Px(150), Px(90), Px(90));
    layout->setSpacing(Px(120));
    return layout;
}
} // namespace

void Quilo16MDIForm::BuildStartupTab(QWidget* page)
{
    auto* layout = PageLayout(page);

    auto* count = new QHBoxLayout;
    NumQuilo16ModulesLabel = Label(page, "NumQuilo16ModulesLabel", "Number of Quilo-16 Modules");
    // 1 to 24 modules; narrowed to 750 twips after Edit's default 1000.
    TotalNumModulesEdit = Edit(page, "TotalNumModulesEdit", 1, 24);
    TotalNumModulesEdit->setFixedWidth(Px(750));
    count->addWidget(NumQuilo16ModulesLabel, 1);
    count->addWidget(TotalNumModulesEdit);
    layout->addLayout(count);

    Label1 = Label(page, "Label1", "Specifiy PXI Slot Numbers");
    layout->addWidget(Label1);
    SetupPXISlotsGrid = new qc::FlexGrid(page);
    SetupPXISlotsGrid->setObjectName(QStringLiteral("SetupPXISlotsGrid"));
    // Nine rows of 300 twips are visible, and horizontal scrolling is turned off because
    // FitGridWidth already makes room for every column.
    FitGridWidth(SetupPXISlotsGrid, 3390, 9 * 300);
    SetupPXISlotsGrid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(SetupPXISlotsGrid, 0, Qt::AlignHCenter);

    // The cell editor over SetupPXISlotsGrid reaches this window's busy and click-outside flags
    // through pointers to its members, and calls back into CommitPXISlotsEdit and
    // ApplyPXISlotCell.
    qc::GridEditorOptions options;
    options.seed = qc::SeedFromKeys(qc::editorkeys::Decimal);
    options.keys = qc::PassKeys(qc::editorkeys::Digits);
    options.busy = &pxiSlotsGridBusy_;
    options.clickOutside = &pxiSlotsGridClickOutside_;
    options.guard = qc::EditorGuard::BusyFlag;
    options.scrollCommits = true;
    options.commit = [this] { CommitPXISlotsEdit(); };
    // The grid's Row and Col are read when apply runs, not when the editor is built, so the cell
    // applied is the current one.
    options.apply = [this] { ApplyPXISlotCell(SetupPXISlotsGrid->Row(), SetupPXISlotsGrid->Col()); };
    txtEditPXISlots = new qc::GridCellEditor(SetupPXISlotsGrid, std::move(options), page);
    txtEditPXISlots->setObjectName(QStringLiteral("txtEditPXISlots"));

    SelectConfigFiles = Button(page, "SelectConfigFiles", "Select Configuration Files");
    layout->addWidget(SelectConfigFiles);
    OfflineAnalysisCheckBox = Check(page, "OfflineAnalysisCheckBox", "Offline Analysis");
    layout->addWidget(OfflineAnalysisCheckBox);
    BootQuilo16Modules = Button(page, "BootQuilo16Modules", "Boot Quilo-16 Modules", true);
    layout->addWidget(BootQuilo16Modules);
    layout->addStretch(1);
}

// Four parameter buttons stacked in order, then the Diagnostic Tools frame with the two
// acquisition buttons below an extra 120-twip gap; the stretch keeps them at the top.
void Quilo16MDIForm::BuildSettingsTab(QWidget* page)
{
    auto* layout = PageLayout(page);
    SetDAQParameters = Button(page, "SetDAQParameters", "Set DAQ Parameters", true);
    CopyDSPParameters = Button(page, "CopyDSPParameters", "Copy Parameters");
    SaveParameters = Button(page, "SaveParameters", "Save Parameters");
    LoadDSPParameters = Button(page, "LoadDSPParameters", "Load Parameters");
    for (QPushButton* b : {SetDAQParameters, CopyDSPParameters, SaveParameters, LoadDSPParameters})
        layout->addWidget(b);

    Frame1 = Frame(page, "Frame1", "Diagnostic Tools");
    auto* tools = new QVBoxLayout(Frame1);
    AcquireADCTraces = Button(Frame1, "AcquireADCTraces", "Acquire ADC Traces");
    AcquireBaselines = Button(Frame1, "AcquireBaselines", "Acquire baselines");
    tools->addWidget(AcquireADCTraces);
    tools->addWidget(AcquireBaselines);
    layout->addSpacing(Px(120));
    layout->addWidget(Frame1);
    layout->addStretch(1);
}

void Quilo16MDIForm::BuildRunTab(QWidget* page)
{
    // The int32 limits as doubles bound the edits that hold 32-bit values (FIFO fills from
    // negative to positive, run number from 0); Unlimited leaves the preset run time unbounded
    // both ways.
    constexpr double LongMin = std::numeric_limits<int32_t>::min();
    constexpr double LongMax = std::numeric_limits<int32_t>::max();
    constexpr double Unlimited = std::numeric_limits<double>::max();
    auto* layout = PageLayout(page);

    Frame4 = Frame(page, "Frame4", "Run Control");
    auto* control = new QGridLayout(Frame4);
    RunTypeCombo = new qc::ComboBox(Frame4);
    RunTypeCombo->setObjectName(QStringLiteral("RunTypeCombo"));
    RunTypeCombo->SetText(QStringLiteral("Select run type"));
    PresetRunTimeEdit = Edit(Frame4, "PresetRunTimeEdit", -Unlimited, Unlimited);
    // Steps of 0.001 s, so the edit can show intervals below one second.
    PollingIntervalEdit = Edit(Frame4, "PollingIntervalEdit", 0, Unlimited, 0.001);
    // It shows the run type's interval; nothing typed into it would change that.
    PollingIntervalEdit->setReadOnly(true);
    PollingIntervalEdit->setButtonSymbols(QAbstractSpinBox::NoButtons);
    NumberOfFIFOFillsEdit = Edit(Frame4, "NumberOfFIFOFillsEdit", LongMin, LongMax);
    ResumeRunCheck = Check(Frame4, "ResumeRunCheck", "Resume run?");
    // Each row has a label in column 0, which takes the spare width through setColumnStretch(0,
    // 1), and its control in column 1; the Resume check spans both columns.
    control->addWidget(Label(Frame4, "Label4", "Run type"), 0, 0);
    RunTypeCombo->setMinimumWidth(Px(1700));
    control->addWidget(RunTypeCombo, 0, 1, Qt::AlignRight);
    control->addWidget(Label(Frame4, "Label5", "Run time / time out [s]"), 1, 0);
    control->addWidget(PresetRunTimeEdit, 1, 1);
    control->addWidget(Label(Frame4, "Label6", "Run polling interval [s]"), 2, 0);
    control->addWidget(PollingIntervalEdit, 2, 1);
    auto* fills = Label(Frame4, "Label7", "Number of FIFO fills in Module 0");
    fills->setWordWrap(true);
    control->addWidget(fills, 3, 0);
    control->addWidget(NumberOfFIFOFillsEdit, 3, 1);
    control->addWidget(ResumeRunCheck, 4, 0, 1, 2);
    control->setColumnStretch(0, 1);
    layout->addWidget(Frame4);

    // The two synchronization check boxes; their Click handlers are connected in ConnectHandlers
    // like every other control's.
    Frame2 = Frame(page, "Frame2", "Synchronization");
    auto* synch = new QVBoxLayout(Frame2);
    SynchStartStopCheckBox = Check(Frame2, "SynchStartStopCheckBox", "Start/stop runs in all modules simultaneously?");
    SynchClocksCheckBox = Check(Frame2, "SynchClocksCheckBox", "Synchronize clocks in all modules?");
    synch->addWidget(SynchStartStopCheckBox);
    synch->addWidget(SynchClocksCheckBox);
    layout->addWidget(Frame2);

    Frame3 = Frame(page, "Frame3", "Output File");
    auto* output = new QGridLayout(Frame3);
    // The base name starts as "Data" and the run number edit allows 0 to the int32 maximum.
    OutFileBaseNameText = Text(Frame3, "OutFileBaseNameText", "Data");
    RunNumEdit = Edit(Frame3, "RunNumEdit", 0, LongMax);
    AutoIncRunNumberCheckBox = Check(Frame3, "AutoIncRunNumberCheckBox", "Auto increment run number");
    output->addWidget(Label(Frame3, "Label2", "Base name"), 0, 0);
    output->addWidget(OutFileBaseNameText, 0, 1);
    output->addWidget(Label(Frame3, "Label3", "Run number"), 1, 0);
    output->addWidget(RunNumEdit, 1, 1);
    output->addWidget(AutoIncRunNumberCheckBox, 2, 0, 1, 2);
    output->setColumnStretch(0, 1);
    layout->addWidget(Frame3);

    auto* buttons = new QHBoxLayout;
    StartRun = Button(page, "StartRun", "Start", true);
    StopRun = Button(page, "StopRun", "Stop", true);
    buttons->addWidget(StartRun);
    buttons->addWidget(StopRun);
    layout->addLayout(buttons);
    layout->addStretch(1);
}

void Quilo16MDIForm::BuildResultsTab(QWidget* page)
{
    auto* layout = PageLayout(page);
    auto* values = new QGridLayout;
    // Module numbers 0..23, one below the 24 the module count allows.
    StatisticsModNumEdit = Edit(page, "StatisticsModNumEdit", 0, 23);
    ProcessedEventsTextBox = Text(page, "ProcessedEventsTextBox", "0");
    RealTimeTextBox = Text(page, "RealTimeTextBox", "0");
    values->addWidget(Label(page, "Label8", "Module Number"), 0, 0);
    values->addWidget(StatisticsModNumEdit, 0, 1);
    values->addWidget(Label(page, "Label9", "Processed events"), 1, 0);
    values->addWidget(ProcessedEventsTextBox, 1, 1);
    values->addWidget(Label(page, "Label10", "Real time [s]"), 2, 0);
    values->addWidget(RealTimeTextBox, 2, 1);
    values->setColumnStretch(0, 1);
    layout->addLayout(values);

    SSTab2 = new qc::TabControl(page, 3);
    SSTab2->setObjectName(QStringLiteral("SSTab2"));
    // One entry per results tab: its caption, its grid's objectName, and the member that receives
    // the grid built for it.
    const struct
    {
        const char* caption;
        const char* name;
        qc::FlexGrid** grid;
    } tabs[] = {
        {"Live Time", "LiveTimeGrid", &LiveTimeGrid}, {"ICR", "ICRGrid", &ICRGrid}, {"OCR", "OCRGrid", &OCRGrid}};
    for (const auto& tab : tabs) {
        QWidget* tabPage = SSTab2->AddTab(QString::fromLatin1(tab.caption));
        auto* tabLayout = new QVBoxLayout(tabPage);
        tabLayout->setContentsMargins(Px(60), Px(60), Px(60), Px(60));
        auto* grid = new qc::FlexGrid(tabPage);
        grid->setObjectName(QString::fromLatin1(tab.name));
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Every grid is 850 + 1750 twips of columns wide and 17 rows of 300 twips high, so all
        // three pages need the same height.
        FitGridWidth(grid, 850 + 1750, 17 * 300);
        tabLayout->addWidget(grid, 0, Qt::AlignHCenter | Qt::AlignTop);
        *tab.grid = grid;
    }
    // The tab control sizes nothing itself: its tab rows, a grid and the page's margins.
    SSTab2->setFixedHeight(SSTab2->TabAreaHeight() + LiveTimeGrid->height() + 2 * Px(60));
    layout->addWidget(SSTab2);
    layout->addStretch(1);

    ShowMCASpectrumButton = Button(page, "ShowMCASpectrumButton", "Show MCA Spectrum");
    ShowListModeTracesButton = Button(page, "ShowListModeTracesButton", "Show List Mode Traces");
    layout->addWidget(ShowMCASpectrumButton);
    layout->addWidget(ShowListModeTracesButton);
}

// A 375-twip strip holding three fixed-width status bars (2055, 1785 and 4175 twips) and a
// 5775-twip progress bar; the trailing stretch takes whatever width is left.
void Quilo16MDIForm::BuildStatusStrip()
{
    Picture2 = new QWidget(this);
    Picture2->setObjectName(QStringLiteral("Picture2"));
    Picture2->setFixedHeight(Px(StatusStripHeightTwips));
    Picture2->setFont(qc::FormFont(8));
    auto* strip = new QHBoxLayout(Picture2);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    const struct
    {
        const char* name;
        int widthTwips;
        qc::StatusBar** bar;
    } bars[] = {{"Quilo16InitStatusBar", 2055, &Quilo16InitStatusBar},
                {"Quilo16RunStatusBar", 1785, &Quilo16RunStatusBar},
                {"OperationModeStatusBar", 4175, &OperationModeStatusBar}};
    // Each bar is created, named, and stored through the entry's member pointer, so the members
    // are set once this loop ends.
    for (const auto& b : bars) {
        auto* bar = new qc::StatusBar(Picture2);
        bar->setObjectName(QString::fromLatin1(b.name));
        bar->setFixedWidth(Px(b.widthTwips));
        *b.bar = bar;
        strip->addWidget(bar);
    }
    // Reached from outside the window through MainProgressBar.
    Quilo16ProgressBar = new qc::ProgressBar(Picture2);
    Quilo16ProgressBar->setObjectName(QStringLiteral("Quilo16ProgressBar"));
    Quilo16ProgressBar->setFixedWidth(Px(5775));
    strip->addWidget(Quilo16ProgressBar);
    strip->addStretch(1);
}

// ---- Wiring

void Quilo16MDIForm::ConnectHandlers()
{
    using W = Quilo16MDIForm;
    // Startup
    connect(TotalNumModulesEdit, &qc::NumEdit::ValueChanged, this, &W::TotalNumModulesEdit_ValueChanged);
    // Check boxes are wired through their Click signal and numeric edits through ValueChanged.
    connect(OfflineAnalysisCheckBox, &qc::CheckBox::Click, this, &W::OfflineAnalysisCheckBox_Click);
    connect(SelectConfigFiles, &QPushButton::clicked, this, &W::SelectConfigFiles_Click);
    connect(BootQuilo16Modules, &QPushButton::clicked, this, &W::BootQuilo16Modules_Click);
    // Settings
    connect(SetDAQParameters, &QPushButton::clicked, this, &W::SetDAQParameters_Click);
    connect(CopyDSPParameters, &QPushButton::clicked, this, &W::CopyDSPParameters_Click);
    connect(SaveParameters, &QPushButton::clicked, this, &W::SaveParameters_Click);
    connect(LoadDSPParameters, &QPushButton::clicked, this, &W::LoadDSPParameters_Click);
    connect(AcquireADCTraces, &QPushButton::clicked, this, &W::AcquireADCTraces_Click);
    connect(AcquireBaselines, &QPushButton::clicked, this, &W::AcquireBaselines_Click);
    // Run
    connect(RunTypeCombo, &qc::ComboBox::Click, this, &W::RunTypeCombo_Click);
    connect(PresetRunTimeEdit, &qc::NumEdit::ValueChanged, this, &W::PresetRunTimeEdit_ValueChanged);
    connect(NumberOfFIFOFillsEdit, &qc::NumEdit::ValueChanged, this, &W::NumberOfFIFOFillsEdit_ValueChanged);
    connect(RunNumEdit, &qc::NumEdit::ValueChanged, this, &W::RunNumEdit_ValueChanged);
    connect(ResumeRunCheck, &qc::CheckBox::Click, this, &W::ResumeRunCheck_Click);
    connect(SynchStartStopCheckBox, &qc::CheckBox::Click, this, &W::SynchStartStopCheckBox_Click);
    connect(SynchClocksCheckBox, &qc::CheckBox::Click, this, &W::SynchClocksCheckBox_Click);
    connect(AutoIncRunNumberCheckBox, &qc::CheckBox::Click, this, &W::AutoIncRunNumberCheckBox_Click);
    // The base-name box has two handlers, one for each key press and one when the box loses focus.
    connect(OutFileBaseNameText, &qc::TextBox::KeyPress, this, &W::OutFileBaseNameText_KeyPress);
    connect(OutFileBaseNameText, &qc::TextBox::LostFocus, this, &W::OutFileBaseNameText_LostFocus);
    connect(StartRun, &QPushButton::clicked, this, &W::StartRun_Click);
    connect(StopRun, &QPushButton::clicked, this, &W::StopRun_Click);
    // The run timer's Timer signal; DAQRunTimer was created in the constructor just before this
    // function runs.
    connect(DAQRunTimer, &RunTimer::Timer, this, &W::DAQRunTimer_Timer);
    // Results
    connect(StatisticsModNumEdit, &qc::NumEdit::ValueChanged, this, &W::StatisticsModNumEdit_ValueChanged);
    connect(ShowMCASpectrumButton, &QPushButton::clicked, this, &W::ShowMCASpectrumButton_Click);
    connect(ShowListModeTracesButton, &QPushButton::clicked, this, &W::ShowListModeTracesButton_Click);
    connect(LoadLogFile, &QPushButton::clicked, this, &W::LoadLogFile_Click);
    // Menus
    connect(Exit, &QAction::triggered, this, &W::Exit_Click);
    connect(ListModeTraces, &QAction::triggered, this, &W::ListModeTraces_Click);
    connect(MCAHistogram, &QAction::triggered, this, &W::MCAHistogram_Click);
    connect(ShowDSPpar, &QAction::triggered, this, &W::ShowDSPpar_Click);
    connect(DispDSPMemBlock0, &QAction::triggered, this, &W::DispDSPMemBlock0_Click);
    connect(DispDSPMemBlock1, &QAction::triggered, this, &W::DispDSPMemBlock1_Click);
    connect(About, &QAction::triggered, this, &W::About_Click);
}
