// The form registry (loaded from first use until unloaded, exact names, load handler once per
// loading, hide-only forms), the close command, and the launcher's geometry in the main window.
#include <Forms.h>
#include <Twips.h>

#include "ControlReadouts.h"
#include "TestSupport.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A main window with an MDI client area, and a few registered forms that log their loads.
class FormsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qc::Forms::Reset();
        // The registry lists the main window under this object name, so IsLoaded("Quilo16MDIForm")
        // is true from the start and Loaded() begins with it.
        main.setObjectName("Quilo16MDIForm");
        // This title is the first caption read back in LoadedFormsInLoadOrderWithCaptions.
        main.setWindowTitle("Quilo-16");
        area = new QMdiArea;
        main.setCentralWidget(area);
        // The 900 by 700 size fixes the client area that the launcher tests centre in and clamp
        // to.
        main.resize(900, 700);
        qc::Forms::SetMainWindow(&main, area);
        Define("DAQParametersSetup", "Set DAQ Parameters");
        Define("CopySettings", "Copy Settings Between Modules/Channels");
        // Only this form is hide-only, so closing its window hides it instead of unloading it.
        Define("showDSPval", "Show DSP Parameter Values", /*hideOnClose=*/true);
    }
    // Without this reset, forms registered here would stay registered for later tests that have no
    // fixture.
    void TearDown() override { qc::Forms::Reset(); }

    void Define(const QString& name, const QString& caption, bool hideOnClose = false)
    {
        qc::FormSpec spec;
        // The caption is captured by value because Define's reference argument is gone by the time
        // Load calls create.
        spec.create = [caption] {
            auto* w = new QWidget;
            w->setWindowTitle(caption);
            w->resize(300, 200);
            return w;
        };
        // Each load appends one entry to each of the three vectors, so index i describes the i-th
        // loading. Tests compare them to check that the handler runs once per loading, that it
        // sees its form already loaded, and that the form is still hidden while it runs.
        spec.load = [this, name](QWidget* form) {
            loads.push_back(name.toStdString());
            loadedDuringLoad.push_back(qc::Forms::IsLoaded(name));
            // WindowOf gives the window that holds the form, which is the sub-window inside an MDI
            // area, so visibility is read on that outer window.
            visibleDuringLoad.push_back(!qc::Forms::WindowOf(form)->isHidden());
        };
        spec.hideOnClose = hideOnClose;
        qc::Forms::Register(name, spec);
    }
    // Unload takes the form out of the registry at once but leaves its widget for deferred
    // deletion. Sending the posted DeferredDelete events destroys it now, so QPointer checks can
    // see it go and nothing outlives the test.
    static void DestroyDeferred() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
    // The result is null when the form has no QMdiSubWindow, for example a hidden helper form or a
    // top-level child.
    QMdiSubWindow* Sub(QWidget* form) { return qobject_cast<QMdiSubWindow*>(qc::Forms::WindowOf(form)); }

    QMainWindow main;
    // The area is owned by main through setCentralWidget, so this raw pointer is never deleted on
    // its own.
    QMdiArea* area = nullptr;
    std::vector<std::string> loads;
    std::vector<bool> loadedDuringLoad;
    std::vector<bool> visibleDuringLoad;
};

TEST_F(FormsFixture, LoadedFromFirstUseUntilUnloaded)
{
    EXPECT_TRUE(qc::Forms::IsLoaded("Quilo16MDIForm")); // the main window counts too
    EXPECT_FALSE(qc::Forms::IsLoaded("DAQParametersSetup"));
    // Asking with Find returns null for a form that is not loaded and does not create it; loads
    // stays empty to prove that.
    EXPECT_EQ(qc::Forms::Find("DAQParametersSetup"), nullptr); // asking never loads
    EXPECT_TRUE(loads.empty());

    QWidget* form = qc::Forms::Load("DAQParametersSetup");
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->objectName().toStdString(), "DAQParametersSetup");
    EXPECT_TRUE(qc::Forms::IsLoaded("DAQParametersSetup"));
    // Names are case-sensitive, so a lowercase spelling of a loaded form does not match.
    EXPECT_FALSE(qc::Forms::IsLoaded("daqparameterssetup")); // exact names only
    EXPECT_EQ(qc::Forms::Load("DAQParametersSetup"), form); // a second touch does not load again
    EXPECT_EQ(loads, (std::vector<std::string> {"DAQParametersSetup"}));
    EXPECT_EQ(loadedDuringLoad, (std::vector<bool> {true})); // the load handler sees its form loaded
    EXPECT_EQ(visibleDuringLoad, (std::vector<bool> {false})); // and shows it only after the load
    EXPECT_FALSE(qc::Forms::WindowOf(form)->isHidden());
    ASSERT_NE(Sub(form), nullptr);
    EXPECT_EQ(Sub(form)->mdiArea(), area);

    // The QPointer turns null only when the widget is really destroyed, which lets the test tell
    // unloading apart from destruction.
    QPointer<QWidget> alive(form);
    qc::Forms::Unload("DAQParametersSetup");
    EXPECT_FALSE(qc::Forms::IsLoaded("DAQParametersSetup")); // at once, before the widget goes
    EXPECT_TRUE(area->subWindowList().isEmpty());
    // Only after the deferred deletions run is the widget gone.
    DestroyDeferred();
    EXPECT_TRUE(alive.isNull());

    // The next use loads it afresh.
    QWidget* again = qc::Forms::Load("DAQParametersSetup");
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(loads, (std::vector<std::string> {"DAQParametersSetup", "DAQParametersSetup"}));
}

// Loaded() gives the main window first and then the forms in the order they were loaded, not the
// order they were registered (DAQ, Copy, show).
TEST_F(FormsFixture, LoadedFormsInLoadOrderWithCaptions)
{
    qc::Forms::Load("CopySettings");
    qc::Forms::Load("showDSPval");
    qc::Forms::Load("DAQParametersSetup");
    std::vector<std::string> names, captions;
    for (QWidget* f : qc::Forms::Loaded()) {
        names.push_back(f->objectName().toStdString());
        captions.push_back(qc::Forms::WindowOf(f)->windowTitle().toStdString());
    }
    EXPECT_EQ(names, (std::vector<std::string> {"Quilo16MDIForm", "CopySettings", "showDSPval", "DAQParametersSetup"}));
    EXPECT_EQ(captions,
              (std::vector<std::string> {"Quilo-16", "Copy Settings Between Modules/Channels",
                                         "Show DSP Parameter Values", "Set DAQ Parameters"}));
}

TEST_F(FormsFixture, UnknownFormThrows)
{
    // An unregistered name throws std::out_of_range, and the failed load leaves nothing registered
    // under that name.
    EXPECT_THROW(qc::Forms::Load("NoSuchForm"), std::out_of_range);
    EXPECT_FALSE(qc::Forms::IsLoaded("NoSuchForm"));
}

TEST_F(FormsFixture, FormDestroyedElsewhereIsNoLongerLoaded)
{
    QWidget* form = qc::Forms::Load("CopySettings");
    // Deleting the window directly, without Unload, still drops the form from the registry. The
    // count of 1 is the main window alone.
    delete qc::Forms::WindowOf(form);
    EXPECT_FALSE(qc::Forms::IsLoaded("CopySettings"));
    EXPECT_EQ(qc::Forms::Loaded().size(), 1u);
}

TEST_F(FormsFixture, FormMayUnloadItselfFromItsOwnHandler)
{
    QWidget* form = qc::Forms::Load("CopySettings");
    auto* close = new QPushButton("Close", form);
    // Because destruction is deferred, the button whose clicked signal calls Unload is still alive
    // when that signal returns. DestroyDeferred then removes the form so it does not leak into the
    // next test.
    QObject::connect(close, &QPushButton::clicked, [form] { qc::Forms::Unload(form); });
    main.show();
    qtest::Click(close);
    EXPECT_FALSE(qc::Forms::IsLoaded("CopySettings"));
    DestroyDeferred();
}

TEST_F(FormsFixture, LoadHandlerThatUnloadsItsFormGivesNull)
{
    qc::FormSpec spec;
    spec.create = [] { return new QWidget; };
    // Load returns null when the load handler unloads its own form, so callers must check the
    // result.
    spec.load = [](QWidget* f) { qc::Forms::Unload(f); };
    qc::Forms::Register("frmSplash", spec);
    EXPECT_EQ(qc::Forms::Load("frmSplash"), nullptr);
    EXPECT_FALSE(qc::Forms::IsLoaded("frmSplash"));
}

TEST_F(FormsFixture, HiddenHelperFormIsLoadedButNeverShown)
{
    qc::FormSpec spec;
    spec.create = [] { return new QWidget; };
    // With child false the form is loaded but not placed in the area and not shown, so the area
    // gets no sub-window.
    spec.child = false;
    qc::Forms::Register("StatusPics", spec);
    QWidget* pics = qc::Forms::Load("StatusPics");
    EXPECT_TRUE(qc::Forms::IsLoaded("StatusPics"));
    EXPECT_FALSE(pics->isVisible());
    EXPECT_TRUE(area->subWindowList().isEmpty());
}

// The window's close command, by kind of form.
struct CloseCase
{
    const char* name;
    // Each row holds the registered form to close, whether its close command is removed first, and
    // whether the form is still loaded and visible after close().
    const char* form;
    bool removeClose;
    bool loadedAfter;
    bool visibleAfter;
};
// With this, gtest prints the case name in failure messages instead of the struct's raw bytes.
void PrintTo(const CloseCase& c, std::ostream* os) { *os << c.name; }

class FormsClose : public FormsFixture, public ::testing::WithParamInterface<CloseCase>
{ };

TEST_P(FormsClose, WindowCloseCommand)
{
    const CloseCase& c = GetParam();
    main.show();
    QWidget* form = qc::Forms::Load(c.form);
    if (c.removeClose)
        qc::RemoveCloseMenuItem(form);
    QWidget* window = qc::Forms::WindowOf(form);
    ASSERT_TRUE(window->isVisible());
    window->close(); // the title-bar button, the system menu's Close and Ctrl+F4 all come here
    EXPECT_EQ(qc::Forms::IsLoaded(c.form), c.loadedAfter);
    // Visibility is only meaningful for a form that stayed loaded.
    if (c.loadedAfter) {
        EXPECT_EQ(window->isVisible(), c.visibleAfter);
    }
    if (c.removeClose) {
        // Removing the close command clears the title-bar close hint and takes "&Close" out of the
        // sub-window's system menu.
        EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
        for (QAction* a : Sub(form)->systemMenu()->actions())
            EXPECT_NE(a->text().toStdString(), "&Close") << "the system menu still offers Close";
    }
    DestroyDeferred();
}

// Row one: an ordinary form is unloaded. Row two: a hide-only form stays loaded but hidden. Row
// three: a form with its close command removed ignores close and stays visible. The lambda uses
// each row's name as the test suffix.
INSTANTIATE_TEST_SUITE_P(Table, FormsClose,
                         ::testing::Values(CloseCase {"UnloadsAnOrdinaryForm", "CopySettings", false, false, false},
                                           CloseCase {"OnlyHidesAHideOnlyForm", "showDSPval", false, true, false},
                                           CloseCase {"IgnoredWhenRemoved", "DAQParametersSetup", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormsFixture, MainWindowCloseIgnoredWhenRemoved)
{
    qc::RemoveCloseMenuItem(&main);
    main.show();
    // close() returns false when the close is ignored, and the main window stays shown and loaded.
    EXPECT_FALSE(main.close());
    EXPECT_TRUE(main.isVisible());
    EXPECT_TRUE(qc::Forms::IsLoaded("Quilo16MDIForm"));
}

TEST_F(FormsFixture, CloseRemovedBeforeTheFormIsPlacedStillHolds)
{
    qc::FormSpec spec;
    spec.create = [] {
        auto* w = new QWidget;
        // The close command is removed before the form has its sub-window, and the check below
        // shows the removal still applies to the sub-window made later.
        qc::RemoveCloseMenuItem(w); // while it is built, before it has its sub-window
        return w;
    };
    qc::Forms::Register("AdvancedChanCSRABitsForm", spec);
    main.show();
    QWidget* form = qc::Forms::Load("AdvancedChanCSRABitsForm");
    EXPECT_FALSE(qc::Forms::WindowOf(form)->close());
    EXPECT_TRUE(qc::Forms::IsLoaded("AdvancedChanCSRABitsForm"));
    EXPECT_FALSE(qc::Forms::WindowOf(form)->windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(FormsFixture, HideOnlyFormShownAgainByTheLauncherWithoutReload)
{
    main.show();
    // The sizes are in twips, height first: 10125 is the height and 12200 is the width.
    QWidget* view = qc::LaunchChildForm("showDSPval", 10125, 12200, {.showFirst = true});
    qc::Forms::WindowOf(view)->close();
    EXPECT_FALSE(qc::Forms::WindowOf(view)->isVisible());
    EXPECT_EQ(qc::LaunchChildForm("showDSPval", 10125, 12200, {.showFirst = true}), view);
    EXPECT_TRUE(qc::Forms::WindowOf(view)->isVisible());
    // One entry in loads shows that the second launch showed the same hidden form again without
    // loading it anew.
    EXPECT_EQ(loads, (std::vector<std::string> {"showDSPval"}));
}

// Launcher geometry: size in twips (outer size, height then width), centred on the main window's
// outer size with the child's real size only while the main window is normal, and always inside
// the client area; dialogs centred on the main window in every state.
class FormsLauncher : public FormsFixture
{
protected:
    // The main window is shown and exposed first so that frame geometry and the viewport size are
    // real before any child is positioned.
    void SetUp() override
    {
        FormsFixture::SetUp();
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    // Sub-window positions are relative to the viewport, so this size is the area that children
    // are centred in and kept inside.
    QSize Area() const { return area->viewport()->size(); }
};

TEST_F(FormsLauncher, FirstOpeningCentresWithItsRealSize)
{
    QWidget* form = qc::Forms::Load("CopySettings");
    QMdiSubWindow* sub = Sub(form);
    qc::LaunchChildForm("CopySettings", 3705, 6960);
    // The argument order is height then width, so the sub-window is 6960 twips wide and 3705 twips
    // high.
    EXPECT_EQ(sub->size(), qtest::TwipsSize(3705, 6960));
    EXPECT_EQ(sub->pos(), qtest::CentredOn(main, qtest::TwipsSize(3705, 6960)));
    // A launch after the operator moved and resized it: the same place again.
    sub->setGeometry(3, 4, 200, 150);
    qc::LaunchChildForm("CopySettings", 3705, 6960);
    EXPECT_EQ(sub->geometry(),
              QRect(qtest::CentredOn(main, qtest::TwipsSize(3705, 6960)), qtest::TwipsSize(3705, 6960)));
}

TEST_F(FormsLauncher, ChildLargerThanTheClientAreaShowsItsTopLeft)
{
    QWidget* form = qc::Forms::Load("CopySettings");
    qc::LaunchChildForm("CopySettings", 14000, 16000);
    ASSERT_GT(Sub(form)->width(), Area().width());
    ASSERT_GT(Sub(form)->height(), Area().height());
    // A child larger than the area on both axes is placed at the area's top-left corner instead of
    // at a negative offset.
    EXPECT_EQ(Sub(form)->pos(), QPoint(0, 0));
    // Wider only: at the left edge, centred in height.
    qc::LaunchChildForm("CopySettings", 3705, 16000);
    EXPECT_EQ(Sub(form)->pos(), QPoint(0, qtest::CentredOn(main, Sub(form)->size()).y()));
}

TEST_F(FormsLauncher, MainWindowMaximisedLeavesTheChildWhereItIsInsideTheClientArea)
{
    // While the main window is maximised, the launcher does not re-centre the child. It only
    // resizes it, activates it and keeps it inside the area.
    main.showMaximized();
    ASSERT_TRUE(main.windowState() & Qt::WindowMaximized);
    qtest::Pump();
    QWidget* form = qc::Forms::Load("CopySettings");
    Sub(form)->move(17, 23);
    qc::LaunchChildForm("CopySettings", 3705, 6960);
    EXPECT_EQ(Sub(form)->pos(), QPoint(17, 23));
    EXPECT_EQ(Sub(form)->size(), qtest::TwipsSize(3705, 6960));
    EXPECT_EQ(area->activeSubWindow(), Sub(form));

    // Moved half out of the area: back in, its right and bottom edges on the area's.
    Sub(form)->move(Area().width() - 100, Area().height() - 50);
    qc::LaunchChildForm("CopySettings", 3705, 6960);
    EXPECT_EQ(Sub(form)->geometry().bottomRight(), QPoint(Area().width() - 1, Area().height() - 1));
    // A negative position is clamped to the area's origin.
    Sub(form)->move(-300, -80);
    qc::LaunchChildForm("CopySettings", 3705, 6960);
    EXPECT_EQ(Sub(form)->pos(), QPoint(0, 0));
}

class FormsLauncherDialog : public FormsLauncher, public ::testing::WithParamInterface<bool>
{ };

TEST_P(FormsLauncherDialog, IsCentredOnTheMainWindowInsideTheClientArea)
{
    // The parameter picks a maximised main window (true) or a normal one at a fixed geometry
    // (false). A dialog is centred on the main window's frame in both states.
    if (GetParam()) {
        main.showMaximized();
        ASSERT_TRUE(main.windowState() & Qt::WindowMaximized);
    } else {
        main.setGeometry(120, 90, 900, 700);
    }
    qtest::Pump();
    QWidget* dialog = qc::LaunchChildForm("CopySettings", 3705, 6960, {.dialog = true});
    QMdiSubWindow* sub = Sub(dialog);
    const QPoint centre = sub->mapToGlobal(QPoint(sub->width() / 2, sub->height() / 2));
    const QPoint mainCentre = main.frameGeometry().center();
    // A tolerance of two pixels allows for rounding when twips are converted to pixels and sizes
    // are halved.
    EXPECT_LE((centre - mainCentre).manhattanLength(), 2) << "centre " << centre.x() << "," << centre.y();
    EXPECT_TRUE(QRect(QPoint(0, 0), Area()).contains(sub->geometry()));
    EXPECT_EQ(area->activeSubWindow(), sub);

    // Moved away and launched again: back in the middle.
    sub->move(1, 1);
    qc::LaunchChildForm("CopySettings", 3705, 6960, {.dialog = true});
    EXPECT_EQ(sub->mapToGlobal(QPoint(sub->width() / 2, sub->height() / 2)), centre);
}

INSTANTIATE_TEST_SUITE_P(MainWindow, FormsLauncherDialog, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Maximised" : "Normal"; });

TEST_F(FormsLauncher, MainWindowMinimisedLeavesTheChildWhereItIs)
{
    QWidget* form = qc::Forms::Load("CopySettings");
    Sub(form)->move(5, 9);
    main.setWindowState(Qt::WindowMinimized);
    // While the main window is minimised, centring leaves the child where it is.
    qc::CenterChildForm(&main, form);
    EXPECT_EQ(Sub(form)->pos(), QPoint(5, 9));
}

TEST_F(FormsLauncher, MinimisedChildIsRestoredMovedResizedAndRaisedWithoutReload)
{
    QWidget* form = qc::LaunchChildForm("CopySettings", 3705, 6960);
    QMdiSubWindow* sub = Sub(form);
    sub->showMinimized();
    ASSERT_TRUE(sub->isMinimized());
    // A second window is opened in front so that raising CopySettings again can actually be seen.
    qc::LaunchChildForm("DAQParametersSetup", 10965, 10260); // another window in front
    qc::LaunchChildForm("CopySettings", 3705, 6960);
    EXPECT_FALSE(sub->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized));
    EXPECT_EQ(sub->size(), QSize(qc::TwipsToPixels(6960), qc::TwipsToPixels(3705)));
    EXPECT_EQ(sub->pos(), qtest::CentredOn(main, sub->size()));
    EXPECT_EQ(area->activeSubWindow(), sub);
    // StackingOrder lists windows from back to front, so the last one is the topmost.
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), sub);
    // No second CopySettings entry in loads shows that restoring it did not reload it.
    EXPECT_EQ(loads, (std::vector<std::string> {"CopySettings", "DAQParametersSetup"}));
}

TEST_F(FormsLauncher, MaximisedChildIsRestored)
{
    QWidget* form = qc::LaunchChildForm("CopySettings", 3705, 6960);
    Sub(form)->showMaximized();
    qc::LaunchChildForm("CopySettings", 3705, 6960);
    EXPECT_FALSE(Sub(form)->isMaximized());
    // A maximised child is restored to the normal state at the launch size.
    EXPECT_EQ(Sub(form)->size(), QSize(qc::TwipsToPixels(6960), qc::TwipsToPixels(3705)));
}

TEST_F(FormsLauncher, FirstOpeningWithoutBringingToTheFrontGoesBehindTheActiveWindow)
{
    QWidget* front = qc::LaunchChildForm("DAQParametersSetup", 10965, 10260);
    auto* button = new QPushButton("inside", front);
    button->show();
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    // A first opening without bringing to the front shows the window but puts it behind the active
    // one, and it leaves keyboard focus on the button inside the front window.
    QWidget* opened = qc::LaunchChildForm("CopySettings", 3705, 6960, {.bringToFront = false});
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(Sub(opened)->isVisible());
    EXPECT_EQ(area->activeSubWindow(), Sub(front));
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(stack.size(), 2);
    EXPECT_EQ(stack.last(), Sub(front));
    EXPECT_EQ(QApplication::focusWidget(), button);
    EXPECT_EQ(Sub(opened)->size(), qtest::TwipsSize(3705, 6960));
}

TEST_F(FormsLauncher, FirstOpeningWithoutBringingToTheFrontKeepsTheMainWindowsFocus)
{
    auto* button = new QPushButton("bar", &main);
    // Focus is on a widget of the main window outside the area, so no sub-window is active before
    // or after the launch.
    main.setMenuWidget(button);
    button->show();
    button->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), button);
    QWidget* opened = qc::LaunchChildForm("CopySettings", 3705, 6960, {.bringToFront = false});
    EXPECT_TRUE(Sub(opened)->isVisible());
    EXPECT_EQ(area->activeSubWindow(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), button);
}

TEST_F(FormsLauncher, OpenWithoutBringingToTheFront)
{
    QWidget* histograms = qc::LaunchChildForm("CopySettings", 3705, 6960);
    QWidget* front = qc::LaunchChildForm("DAQParametersSetup", 10965, 10260);
    // An already loaded window launched without bringing to the front is still resized, but it is
    // neither raised nor activated.
    qc::LaunchChildForm("CopySettings", 3705, 6960, {.bringToFront = false});
    EXPECT_EQ(area->activeSubWindow(), Sub(front));
    EXPECT_EQ(area->subWindowList(QMdiArea::StackingOrder).last(), Sub(front));
    EXPECT_EQ(Sub(histograms)->size(), QSize(qc::TwipsToPixels(6960), qc::TwipsToPixels(3705)));
}

TEST(FormsWithoutClientArea, ChildIsATopLevelWindowCentredOnTheMainWindow)
{
    qc::Forms::Reset();
    QWidget main;
    main.setObjectName("Quilo16MDIForm");
    main.setGeometry(50, 40, 700, 500);
    main.show();
    // With no client area, children become top-level windows placed relative to the main window.
    qc::Forms::SetMainWindow(&main, nullptr);
    qc::FormSpec spec;
    spec.create = [] {
        auto* w = new QWidget;
        w->resize(200, 100);
        return w;
    };
    qc::Forms::Register("frmAbout", spec);
    QWidget* about = qc::LaunchChildForm("frmAbout", 4680, 9780);
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isWindow());
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->frameGeometry().size(), QSize(qc::TwipsToPixels(9780), qc::TwipsToPixels(4680)));
    // Centred with its real size: the differences of the outer sizes in twips, halved.
    const auto half = [](int mainPx, int twips) {
        // Each offset is the main window's outer size in twips minus the child's size in twips,
        // cut to a whole number, halved by integer division, and converted back to pixels. For
        // example, a main window 10500 twips wide and a child 9780 twips wide give an offset of
        // 360 twips; a difference of 721 also gives 360.
        return qc::TwipsToPixels(static_cast<double>(static_cast<long long>(qc::PixelsToTwips(mainPx) - twips) / 2));
    };
    const QSize outer = main.frameGeometry().size();
    // The offsets are added to the main window's client origin mapped to global coordinates.
    EXPECT_EQ(about->frameGeometry().topLeft(),
              main.mapToGlobal(QPoint(half(outer.width(), 9780), half(outer.height(), 4680))));
    // A top-level child pushed off the screen comes back onto it (here no centring: maximised).
    main.showMaximized();
    qtest::Pump();
    about->move(-500, -400);
    qc::LaunchChildForm("frmAbout", 4680, 9780);
    EXPECT_TRUE(about->screen()->availableGeometry().contains(about->frameGeometry()));
    // This test has no fixture, so it resets the static registry itself to leave no forms behind.
    qc::Forms::Reset();
}

} // namespace
