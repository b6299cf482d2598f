// The launchers of the main window: every child window they open, its caption and size, the
// centring rule in the main window's normal and maximised states, and the form test by name.
#include "MainWindowTestSupport.h"

#include <Forms.h>

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <cstdlib>

namespace {

using shelltest::MainWindowTest;

struct LauncherCase
{
    const char* control; // button or menu item of the main window
    const char* form;
    const char* caption;
    int heightTwips;
    int widthTwips;
};

const LauncherCase Launchers[] = {
    {"SetDAQParameters", "DAQParametersSetup", "Set DAQ Parameters", 10965, 10260},
    {"CopyDSPParameters", "CopySettings", "Copy Settings Between Modules/Channels", 7425, 13590},
    {"SaveParameters", "SaveSettingsForm", "Save Settings", 3705, 6960},
    {"SelectConfigFiles", "dlgConfigFilesDataPaths", "Configuration Files & Output Data Paths", 7185, 8085},
    {"AcquireADCTraces", "AcquireADCTracesForm", "Acquire ADC Traces", 11115, 12135},
    {"AcquireBaselines", "AcquireBaselinesForm", "Acquire Baselines", 10620, 11565},
    {"ShowMCASpectrumButton", "ReadMCAHistogramsForm", "Read Histograms", 11235, 11565},
    {"MCAHistogram", "ReadMCAHistogramsForm", "Read Histograms", 11235, 11565},
    {"ShowListModeTracesButton", "ReadListModeTracesForm", "Read List Mode Traces", 11070, 14925},
    {"ListModeTraces", "ReadListModeTracesForm", "Read List Mode Traces", 11070, 14925},
    {"ShowDSPpar", "showDSPval", "Show DSP Parameter Values", 10125, 12200},
    {"DispDSPMemBlock0", "showDSPMemBlock0", "Show DSP Memory Block 0 (0x00049180 - 0x0004FFFF)", 9975, 7935},
    {"DispDSPMemBlock1", "showDSPMemBlock1", "Show DSP Memory Block 1 (0x00050000 - 0x0005FFFF)", 9975, 7935},
    {"About", "frmAbout", "", 4680, 9780},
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

QSize TwipsSize(int heightTwips, int widthTwips)
{
    return {qc::TwipsToPixels(widthTwips), qc::TwipsToPixels(heightTwips)};
}

// The window's position when centred on the main window's outer size with the given child size.
QPoint Centred(const QWidget& mainWindow, QSize child)
{
    const auto half = [](int mainPx, int childPx) {
        const long long diff = std::llround(qc::PixelsToTwips(mainPx) - qc::PixelsToTwips(childPx));
        return qc::TwipsToPixels(static_cast<double>(diff / 2));
    };
    const QSize outer = mainWindow.frameGeometry().size();
    return {half(outer.width(), child.width()), half(outer.height(), child.height())};
}

class LauncherTable : public MainWindowTest, public ::testing::WithParamInterface<LauncherCase>
{};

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
    EXPECT_EQ(window->frameGeometry().size(), TwipsSize(c.heightTwips, c.widthTwips));
    EXPECT_EQ(w.ClientArea->activeSubWindow(), window);

    // Again after the operator moved, resized and covered it: back to its size, in front, not reloaded.
    window->setGeometry(3, 4, 200, 150);
    w.ClientArea->addSubWindow(new QWidget)->show();
    Trigger(w, c.control);
    EXPECT_EQ(qc::Forms::Find(c.form), form);
    EXPECT_EQ(window->frameGeometry().size(), TwipsSize(c.heightTwips, c.widthTwips));
    EXPECT_EQ(w.ClientArea->activeSubWindow(), window);
}

INSTANTIATE_TEST_SUITE_P(Table, LauncherTable, ::testing::ValuesIn(Launchers),
                         [](const ::testing::TestParamInfo<LauncherCase>& info) {
                             return std::string(info.param.control);
                         });

TEST_F(MainWindowTest, MaximisedMainWindowLeavesTheChildWhereItIs)
{
    Quilo16MDIForm& w = BuildShown(true);
    ASSERT_TRUE(w.isMaximized());
    w.AcquireBaselines->click();
    QWidget* window = qc::Forms::WindowOf(qc::Forms::Find("AcquireBaselinesForm"));
    window->move(17, 23);
    w.AcquireBaselines->click();
    EXPECT_EQ(window->pos(), QPoint(17, 23));
    EXPECT_EQ(window->frameGeometry().size(), TwipsSize(10620, 11565));
}

TEST_F(MainWindowTest, NormalMainWindowCentresTheChildWithItsSizeBeforeResizing)
{
    Quilo16MDIForm& w = BuildShown(false);
    w.resize(qc::TwipsToPixels(13935), qc::TwipsToPixels(11835));
    qtest::Pump();
    ASSERT_FALSE(w.isMaximized());
    w.SaveParameters->click();
    QWidget* window = qc::Forms::WindowOf(qc::Forms::Find("SaveSettingsForm"));
    const QSize before(300, 200);
    window->resize(before);
    w.SaveParameters->click();
    EXPECT_EQ(window->pos(), Centred(w, before));
    EXPECT_EQ(window->frameGeometry().size(), TwipsSize(3705, 6960));
    // The focus ends on the dialog's parameter-file check box.
    EXPECT_EQ(QApplication::focusWidget(), window->findChild<QWidget*>("DSPSettingsCheckBox"));

    // A larger child than the main window gets a negative position.
    window->resize(w.frameGeometry().size() + QSize(100, 60));
    w.SaveParameters->click();
    EXPECT_LT(window->pos().x(), 0);
    EXPECT_LT(window->pos().y(), 0);
}

TEST_F(MainWindowTest, MinimisedChildIsRestoredCentredResizedAndRaised)
{
    Quilo16MDIForm& w = BuildShown(false);
    w.SetDAQParameters->click();
    QWidget* form = qc::Forms::Find("DAQParametersSetup");
    auto* window = qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(form));
    window->showMinimized();
    qtest::Pump();
    ASSERT_TRUE(window->isMinimized());
    w.CopyDSPParameters->click();
    w.SetDAQParameters->click();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(qc::Forms::Find("DAQParametersSetup"), form);
    EXPECT_EQ(window->frameGeometry().size(), TwipsSize(10965, 10260));
    EXPECT_EQ(w.ClientArea->activeSubWindow(), window);
}

TEST_F(MainWindowTest, DSPViewClosedWithItsCloseButtonComesBack)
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

TEST_F(MainWindowTest, IsFormLoadedComparesExactNamesAndNeverLoads)
{
    Quilo16MDIForm& w = BuildShown();
    EXPECT_FALSE(IsFormLoaded("DAQParametersSetup"));
    EXPECT_FALSE(IsFormLoaded("DAQParametersSetup")); // asking did not load it
    w.SetDAQParameters->click();
    const std::pair<const char*, bool> names[] = {
        {"DAQParametersSetup", true}, {"daqparameterssetup", false}, {"DAQParametersSetup ", false},
        {"Quilo16MDIForm", true},     {"quilo16mdiform", false},      {"", false},
        {"StatusPics", true},         {"CopySettings", false},
    };
    for (auto [name, loaded] : names)
        EXPECT_EQ(IsFormLoaded(name), loaded) << "'" << name << "'";
}

} // namespace
