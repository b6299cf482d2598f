// The launchers of the main window: every child window they open, its caption and size, its place
// in the client area in the main window's normal and maximised states (views centred while the
// main window is normal, dialogs always), and the form test by name.
#include "ControlReadouts.h"
#include "MainWindowTestSupport.h"
#include "shell/FormNames.h"

#include <Forms.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>
#include <tuple>

namespace {

using shelltest::MainWindowTest;
using LauncherTest = MainWindowTest;

struct LauncherCase
{
    const char* control; // button or menu item of the main window
    const char* form;
    const char* caption;
    int heightTwips;
    int widthTwips;
};
void PrintTo(const LauncherCase& c, std::ostream* os) { *os << c.control; }

const LauncherCase Launchers[] = {
    {"SetDAQParameters", formnames::DAQParametersSetup, "Set DAQ Parameters", 10965, 10260},
    {"CopyDSPParameters", formnames::CopySettings, "Copy Settings Between Modules/Channels", 7425, 13590},
    {"SaveParameters", formnames::SaveSettingsForm, "Save Settings", 3705, 6960},
    {"SelectConfigFiles", formnames::dlgConfigFilesDataPaths, "Configuration Files & Output Data Paths", 7185, 8085},
    {"AcquireADCTraces", formnames::AcquireADCTracesForm, "Acquire ADC Traces", 11115, 12135},
    {"AcquireBaselines", formnames::AcquireBaselinesForm, "Acquire Baselines", 10620, 11565},
    {"ShowMCASpectrumButton", formnames::ReadMCAHistogramsForm, "Read Histograms", 11235, 11565},
    {"MCAHistogram", formnames::ReadMCAHistogramsForm, "Read Histograms", 11235, 11565},
    {"ShowListModeTracesButton", formnames::ReadListModeTracesForm, "Read List Mode Traces", 11070, 14925},
    {"ListModeTraces", formnames::ReadListModeTracesForm, "Read List Mode Traces", 11070, 14925},
    {"ShowDSPpar", formnames::showDSPval, "Show DSP Parameter Values", 10125, 12200},
    {"DispDSPMemBlock0", formnames::showDSPMemBlock[0], "Show DSP Memory Block 0 (0x00049180 - 0x0004FFFF)", 9975,
     7935},
    {"DispDSPMemBlock1", formnames::showDSPMemBlock[1], "Show DSP Memory Block 1 (0x00050000 - 0x0005FFFF)", 9975,
     7935},
    {"About", formnames::frmAbout, "", 4680, 9780},
};

// Presses a button or chooses a menu item of the main window by its name.
void Trigger(Quilo16MDIForm& w, const char* control)
{
    if (auto* button = w.findChild<QPushButton*>(QString::fromLatin1(control)))
        button->click();
    else if (auto* action = w.findChild<QAction*>(QString::fromLatin1(control)))
        action->trigger();
    else
        ADD_FAILURE() << "no control " << control;
    qtest::Pump();
}

class LauncherTable : public MainWindowTest, public ::testing::WithParamInterface<LauncherCase>
{ };

TEST_P(LauncherTable, OpensItsChildWindowAtItsSizeInFront)
{
    const LauncherCase c = GetParam();
    Quilo16MDIForm& w = BuildShown();
    EXPECT_FALSE(IsFormLoaded(c.form));
    Trigger(w, c.control);
    ASSERT_TRUE(IsFormLoaded(c.form));
    QWidget* form = qc::Forms::Find(c.form);
    EXPECT_EQ(form->windowTitle(), c.caption);
    auto* window = qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(form));
    ASSERT_NE(window, nullptr) << "a child window of the main window";
    EXPECT_EQ(window->mdiArea(), w.ClientArea);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->frameGeometry().size(), qtest::TwipsSize(c.heightTwips, c.widthTwips));
    EXPECT_EQ(w.ClientArea->activeSubWindow(), window);

    // Again after the operator moved, resized and covered it: back to its size, in front, not reloaded.
    window->setGeometry(3, 4, 200, 150);
    w.ClientArea->addSubWindow(new QWidget)->show();
    Trigger(w, c.control);
    EXPECT_EQ(qc::Forms::Find(c.form), form);
    EXPECT_EQ(window->frameGeometry().size(), qtest::TwipsSize(c.heightTwips, c.widthTwips));
    EXPECT_EQ(w.ClientArea->activeSubWindow(), window);
}

INSTANTIATE_TEST_SUITE_P(Table, LauncherTable, ::testing::ValuesIn(Launchers),
                         [](const ::testing::TestParamInfo<LauncherCase>& info) {
                             return std::string(info.param.control);
                         });

// ---- Placement, with a result view open, in a maximised and in a normal main window: every child
// window lies in the client area (at its left or top edge where it is larger than the area), a view
// is centred on the main window's outer size with its real size while the main window is normal,
// a dialog is centred on the main window in both states, with its buttons in view.

bool IsDialog(const LauncherCase& c)
{
    const std::string control = c.control;
    return control == "SaveParameters" || control == "SelectConfigFiles" || control == "About";
}

// p brought into [0, area - size], or 0 where the size is larger than the area.
int Clamped(int p, int size, int area) { return size > area ? 0 : std::clamp(p, 0, area - size); }
QPoint Clamped(QPoint p, QSize size, QSize area)
{
    return {Clamped(p.x(), size.width(), area.width()), Clamped(p.y(), size.height(), area.height())};
}

class LauncherPlacement : public MainWindowTest, public ::testing::WithParamInterface<std::tuple<bool, LauncherCase>>
{ };

TEST_P(LauncherPlacement, ChildLiesInTheClientAreaDialogsCentredWithTheirButtonsInView)
{
    const auto [maximised, c] = GetParam();
    Quilo16MDIForm& w = BuildShown(maximised);
    if (!maximised) {
        w.resize(qtest::TwipsSize(11835, 13935));
        qtest::Pump();
    }
    ASSERT_EQ(w.isMaximized(), maximised);
    Trigger(w, "ShowMCASpectrumButton"); // a result view is open
    Trigger(w, c.control);
    QWidget* form = qc::Forms::Find(c.form);
    ASSERT_NE(form, nullptr);
    QWidget* window = qc::Forms::WindowOf(form);
    const QWidget* viewport = w.ClientArea->viewport();
    const QSize area = viewport->size();
    const QSize size = window->frameGeometry().size();
    EXPECT_EQ(size, qtest::TwipsSize(c.heightTwips, c.widthTwips));
    const QPoint pos = window->pos();
    EXPECT_EQ(pos, Clamped(pos, size, area)) << "in the client area " << area.width() << " x " << area.height();

    if (IsDialog(c)) {
        const QPoint centred =
            viewport->mapFromGlobal(w.frameGeometry().center() - QPoint(size.width() / 2, size.height() / 2));
        EXPECT_EQ(pos, Clamped(centred, size, area));
        if (size.width() <= area.width() && size.height() <= area.height())
            for (const QPushButton* b : form->findChildren<QPushButton*>()) {
                const QRect inArea(b->mapTo(viewport, QPoint(0, 0)), b->size());
                EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(inArea)) << b->objectName().toStdString();
            }
    } else if (!maximised) {
        EXPECT_EQ(pos, Clamped(qtest::CentredOn(w, size), size, area));
    }
    if (std::string(c.control) == "SaveParameters") { // the focus ends on its parameter-file box
        EXPECT_EQ(QApplication::focusWidget(), window->findChild<QWidget*>("DSPSettingsCheckBox"));
    }
}

INSTANTIATE_TEST_SUITE_P(Table, LauncherPlacement,
                         ::testing::Combine(::testing::Bool(), ::testing::ValuesIn(Launchers)), [](const auto& info) {
                             return std::string(std::get<0>(info.param) ? "Maximised_" : "Normal_") +
                                 std::get<1>(info.param).control;
                         });

TEST_F(LauncherTest, MaximisedMainWindowLeavesTheChildWhereItIsInsideTheClientArea)
{
    Quilo16MDIForm& w = BuildShown(true);
    ASSERT_TRUE(w.isMaximized());
    w.AcquireBaselines->click();
    QWidget* view = qc::Forms::WindowOf(qc::Forms::Find(formnames::AcquireBaselinesForm));
    const QSize area = w.ClientArea->viewport()->size();
    view->resize(200, 150);
    view->move(17, 23);
    w.ShowMCASpectrumButton->click();
    EXPECT_EQ(view->pos(), QPoint(17, 23)); // another launcher leaves it alone
    w.AcquireBaselines->click();
    EXPECT_EQ(view->frameGeometry().size(), qtest::TwipsSize(10620, 11565));
    EXPECT_EQ(view->pos(), Clamped(QPoint(17, 23), view->size(), area));
}

TEST_F(LauncherTest, NormalMainWindowCentresTheChildWithItsRealSize)
{
    Quilo16MDIForm& w = BuildShown(false);
    w.resize(qc::TwipsToPixels(13935), qc::TwipsToPixels(11835));
    qtest::Pump();
    ASSERT_FALSE(w.isMaximized());
    w.CopyDSPParameters->click();
    QWidget* window = qc::Forms::WindowOf(qc::Forms::Find(formnames::CopySettings));
    window->setGeometry(1, 2, 300, 200);
    w.CopyDSPParameters->click();
    const QSize size = qtest::TwipsSize(7425, 13590);
    EXPECT_EQ(window->frameGeometry().size(), size);
    EXPECT_EQ(window->pos(), Clamped(qtest::CentredOn(w, size), size, w.ClientArea->viewport()->size()));
}

TEST_F(LauncherTest, MinimisedChildIsRestoredCentredResizedAndRaised)
{
    Quilo16MDIForm& w = BuildShown(false);
    w.SetDAQParameters->click();
    QWidget* form = qc::Forms::Find(formnames::DAQParametersSetup);
    auto* window = qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(form));
    window->showMinimized();
    qtest::Pump();
    ASSERT_TRUE(window->isMinimized());
    w.CopyDSPParameters->click();
    w.SetDAQParameters->click();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(qc::Forms::Find(formnames::DAQParametersSetup), form);
    EXPECT_EQ(window->frameGeometry().size(), qtest::TwipsSize(10965, 10260));
    EXPECT_EQ(w.ClientArea->activeSubWindow(), window);
}

TEST_F(LauncherTest, DSPViewClosedWithItsCloseButtonComesBack)
{
    Quilo16MDIForm& w = BuildShown();
    for (QAction* item : {w.ShowDSPpar, w.DispDSPMemBlock0, w.DispDSPMemBlock1}) {
        item->trigger();
        QWidget* form = nullptr;
        for (QWidget* f : qc::Forms::Loaded())
            if (f != &w && !f->isHidden() && qc::Forms::WindowOf(f) == w.ClientArea->activeSubWindow())
                form = f;
        ASSERT_NE(form, nullptr) << item->objectName().toStdString();
        qc::Forms::WindowOf(form)->close(); // hides only
        EXPECT_TRUE(IsFormLoaded(form->objectName()));
        EXPECT_FALSE(qc::Forms::WindowOf(form)->isVisible());
        item->trigger();
        EXPECT_TRUE(qc::Forms::WindowOf(form)->isVisible());
        EXPECT_EQ(w.ClientArea->activeSubWindow(), qc::Forms::WindowOf(form));
    }
}

TEST_F(LauncherTest, IsFormLoadedComparesExactNamesAndNeverLoads)
{
    Quilo16MDIForm& w = BuildShown();
    EXPECT_FALSE(IsFormLoaded(formnames::DAQParametersSetup));
    EXPECT_FALSE(IsFormLoaded(formnames::DAQParametersSetup)); // asking did not load it
    w.SetDAQParameters->click();
    const std::pair<const char*, bool> names[] = {
        {formnames::DAQParametersSetup, true}, {"daqparameterssetup", false},    {"DAQParametersSetup ", false},
        {formnames::Quilo16MDIForm, true},     {"quilo16mdiform", false},        {"", false},
        {formnames::StatusPics, true},         {formnames::CopySettings, false},
    };
    for (auto [name, loaded] : names)
        EXPECT_EQ(IsFormLoaded(name), loaded) << "'" << name << "'";
}

} // namespace
