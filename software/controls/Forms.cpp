/*
 * Keeps one registry of form factories and loaded forms for the whole program. Load builds a form
 * from its registered spec, puts it in the MDI client area, or makes it a top-level window owned
 * by the main window, runs its load handler and then shows it. Entries hold QPointers, so a
 * destroyed form drops out at the next lookup. Every close of a registered or marked window passes
 * through one event filter, which refuses it and then hides or unloads the form itself.
 * LaunchChildForm adds sizing, centring and clamping to loading, and can put a newly opened window
 * back behind the one that was active.
 */
#include "Forms.h"

#include "LargeBuffers.h"
#include "Twips.h"
#include "VbText.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <map>
#include <stdexcept>

namespace qc {

namespace {

// A dynamic property set by RemoveCloseMenuItem; the guard refuses every close of a widget that
// carries it.
constexpr const char* kCloseRemoved = "qcCloseRemoved";

struct Entry
{
    QString name;
    QPointer<QWidget> form;
    bool hideOnClose = false;
    bool owned = true; // false for the main window: the registry never destroys it
};

// Handles the window's close command of every registered form and of every window whose close
// command was removed.
class CloseGuard : public QObject
{
public:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The single instance comes from R(). specs is keyed by form name, so registering a name again
// replaces its spec.
struct Registry
{
    std::map<QString, FormSpec> specs;
    std::vector<Entry> loaded; // in the order of loading
    QPointer<QWidget> mainWindow;
    QPointer<QMdiArea> clientArea;
    CloseGuard guard;

    // Drops the entries whose form has been destroyed. Both lookups call it first, so they never
    // return a dead entry.
    void Purge()
    {
        loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [](const Entry& e) { return e.form.isNull(); }),
                     loaded.end());
    }
    // The pointer returned points into loaded, and any later erase or push_back invalidates it, so
    // callers use it at once.
    Entry* ByName(const QString& name)
    {
        Purge();
        for (Entry& e : loaded)
            if (e.name == name)
                return &e;
        return nullptr;
    }
    Entry* ByForm(const QObject* form)
    {
        Purge();
        for (Entry& e : loaded)
            if (e.form == form)
                return &e;
        return nullptr;
    }
};

Registry& R()
{
    static Registry r;
    return r;
}

// A form added to the client area has a QMdiSubWindow as its parent; any other parent, or none,
// gives null.
QMdiSubWindow* SubWindowOf(QWidget* form)
{
    return form ? qobject_cast<QMdiSubWindow*>(form->parentWidget()) : nullptr;
}

// Takes the close button off the window that carries a form whose close command was removed.
void HideCloseButton(QWidget* window)
{
    if (!window)
        return;
    // In a sub-window, the Ctrl+F4 entry of the system menu is the close command, so that entry is
    // removed.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window)) {
        if (QMenu* menu = sub->systemMenu())
            for (QAction* a : menu->actions())
                if (a->shortcut() == QKeySequence(Qt::CTRL | Qt::Key_F4))
                    menu->removeAction(a);
    }
    const Qt::WindowFlags flags = window->windowFlags();
    // The window already lacks a close button under a customized frame, so there is nothing to
    // change.
    if (!(flags & Qt::WindowCloseButtonHint) && (flags & Qt::CustomizeWindowHint))
        return;
    // setWindowFlags hides a visible window, so the window is shown again afterwards.
    const bool visible = window->isVisible();
    window->setWindowFlags((flags | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint) &
                           ~Qt::WindowCloseButtonHint);
    if (visible)
        window->show();
}

// Takes the entry by value because the caller's pointer points into loaded, which the erase below
// changes.
void DoUnload(Entry entry)
{
    QWidget* form = entry.form;
    auto& loaded = R().loaded;
    loaded.erase(std::remove_if(loaded.begin(), loaded.end(), [form](const Entry& e) { return e.form == form; }),
                 loaded.end());
    // The main window (owned false) is only dropped from the list, never hidden or deleted.
    if (!form || !entry.owned)
        return;
    QWidget* window = Forms::WindowOf(form);
    window->hide();
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && sub->mdiArea())
        sub->mdiArea()->removeSubWindow(sub);
    // Deleted later rather than at once, because this can run inside the window's own close event
    // through the guard.
    window->deleteLater();
}

bool CloseGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close)
        return false;
    // A marked window refuses every close, whether it is registered or not.
    if (watched->property(kCloseRemoved).toBool()) {
        event->ignore();
        return true;
    }
    Entry* entry = R().ByForm(watched);
    if (!entry || !entry->owned)
        return false; // the main window and unregistered windows close as Qt closes them
    // Qt's close is always refused here; the guard hides or unloads the form itself, so Qt's close
    // handling never acts on an owned form.
    event->ignore();
    if (entry->hideOnClose)
        Forms::WindowOf(entry->form)->hide();
    else
        DoUnload(*entry);
    return true;
}

// Puts a window that came up in front back behind the window that was active before, gives that
// one its activation back (none: no child window is active) and the focus to where it was.
void StepBack(QWidget* window, QMdiSubWindow* wasActive, QWidget* hadFocus)
{
    auto* sub = qobject_cast<QMdiSubWindow*>(window);
    if (!sub || !sub->mdiArea())
        return;
    QMdiArea* area = sub->mdiArea();
    // Stacks the new window under the one that was active and reactivates that one. When nothing
    // was active, or the new window was the active one, no sub-window is left active.
    if (wasActive && wasActive != sub) {
        sub->stackUnder(wasActive);
        area->setActiveSubWindow(wasActive);
    } else {
        area->setActiveSubWindow(nullptr);
    }
    // Focus is restored only to a visible widget in the client area's own top-level window.
    if (hadFocus && hadFocus->isVisible() && hadFocus->window() == area->window())
        hadFocus->setFocus(Qt::OtherFocusReason);
}

} // namespace

// Forms that are already loaded are not touched.
void Forms::Register(const QString& name, FormSpec spec) { R().specs[name] = std::move(spec); }

// Drops any earlier main window's entry and puts the new one first in loaded, unowned and not
// hidden on close. The guard is installed so that a removed close command is still honoured; other
// closes pass through.
void Forms::SetMainWindow(QWidget* mainWindow, QMdiArea* clientArea)
{
    Registry& r = R();
    if (r.mainWindow) {
        QWidget* old = r.mainWindow;
        r.loaded.erase(
            std::remove_if(r.loaded.begin(), r.loaded.end(), [old](const Entry& e) { return e.form == old; }),
            r.loaded.end());
    }
    r.mainWindow = mainWindow;
    r.clientArea = clientArea;
    if (mainWindow) {
        mainWindow->installEventFilter(&r.guard);
        r.loaded.insert(r.loaded.begin(), Entry {mainWindow->objectName(), mainWindow, false, false});
    }
}

QWidget* Forms::MainWindow() { return R().mainWindow; }

QMdiArea* Forms::ClientArea() { return R().clientArea; }

bool Forms::IsLoaded(const QString& name) { return R().ByName(name) != nullptr; }

QWidget* Forms::Find(const QString& name)
{
    Entry* e = R().ByName(name);
    return e ? e->form.data() : nullptr;
}

// A name that is already loaded returns the existing form, without running its factory or load
// handler again.
QWidget* Forms::Load(const QString& name)
{
    Registry& r = R();
    if (Entry* e = r.ByName(name))
        return e->form;
    const auto spec = r.specs.find(name);
    if (spec == r.specs.end() || !spec->second.create)
        throw std::out_of_range("Forms: no form named '" + name.toStdString() + "'");
    const FormSpec fs = spec->second; // the load handler may register again
    QWidget* form = fs.create();
    if (!form)
        throw std::out_of_range("Forms: the factory of '" + name.toStdString() + "' built nothing");
    // The registered name replaces whatever object name the factory gave.
    form->setObjectName(name);
    QPointer<QWidget> alive(form);
    // A failure while the form is placed or loaded (no memory for its buffers) leaves no form.
    try {
        // The entry is pushed before the load handler runs, so the handler can find the form by
        // name and may unload it.
        r.loaded.push_back(Entry {name, form, fs.hideOnClose, true});
        form->installEventFilter(&r.guard);
        if (fs.child) {
            if (r.clientArea) {
                QMdiSubWindow* sub = r.clientArea->addSubWindow(form);
                // The sub-window survives its closes because every close goes through the guard,
                // which hides or unloads instead.
                sub->setAttribute(Qt::WA_DeleteOnClose, false);
                // Hidden until the load handler has run; it is shown at the end.
                sub->hide();
            } else {
                // Without a client area, a child form becomes a top-level window owned by the main
                // window.
                form->setParent(r.mainWindow, Qt::Window);
            }
        }
        if (form->property(kCloseRemoved).toBool())
            HideCloseButton(WindowOf(form));
        if (fs.load)
            fs.load(form);
    } catch (...) {
        // On failure, a registered form is unloaded; a form that got no entry is deleted only when
        // nothing parents it.
        if (Entry* e = r.ByForm(form))
            DoUnload(*e);
        else if (alive && !alive->parent())
            delete form;
        throw;
    }
    // The load handler may have unloaded or destroyed the form, and then Load returns null instead
    // of the form.
    if (!alive || !r.ByForm(form))
        return nullptr;
    if (fs.child)
        WindowOf(form)->show();
    return form;
}

// The main window comes first when it is set, then the other forms in the order they were loaded.
std::vector<QWidget*> Forms::Loaded()
{
    R().Purge();
    std::vector<QWidget*> forms;
    for (const Entry& e : R().loaded)
        forms.push_back(e.form);
    return forms;
}

void Forms::Unload(const QString& name)
{
    if (Entry* e = R().ByName(name))
        DoUnload(*e);
}

void Forms::Unload(QWidget* form)
{
    if (Entry* e = R().ByForm(form))
        DoUnload(*e);
}

QWidget* Forms::WindowOf(QWidget* form)
{
    if (QMdiSubWindow* sub = SubWindowOf(form))
        return sub;
    return form;
}

// Unloads from the last loaded form back to the first; the main window's entry is only dropped.
// Deferred deletions are then flushed, so the windows are gone on return.
void Forms::Reset()
{
    Registry& r = R();
    r.Purge();
    while (!r.loaded.empty()) {
        // Copied because DoUnload erases that form's entry, and each pass shortens the list.
        Entry e = r.loaded.back();
        DoUnload(e);
    }
    r.specs.clear();
    r.mainWindow = nullptr;
    r.clientArea = nullptr;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// The guard is installed here too, so even an unregistered form refuses its closes.
void RemoveCloseMenuItem(QWidget* form)
{
    if (!form)
        return;
    form->setProperty(kCloseRemoved, true);
    form->installEventFilter(&R().guard);
    HideCloseButton(Forms::WindowOf(form));
}

void CenterChildForm(QWidget* mainWindow, QWidget* child)
{
    if (!mainWindow || !child)
        return;
    // Left where it is while the main window is minimized, maximized or full screen.
    if (mainWindow->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        return;
    QWidget* window = Forms::WindowOf(child);
    const QSize outer = mainWindow->frameGeometry().size();
    const QSize inner = window->frameGeometry().size();
    // Rounds the size difference to whole twips, half to even, then halves it with truncation, so
    // a difference of 1001 twips gives 500 and -1001 gives -500.
    const auto half = [](int mainPx, int childPx) {
        const double diff = RoundHalfEven(PixelsToTwips(mainPx) - PixelsToTwips(childPx));
        return static_cast<long long>(diff) / 2; // truncation toward zero
    };
    const int left = TwipsToPixels(static_cast<double>(half(outer.width(), inner.width())));
    const int top = TwipsToPixels(static_cast<double>(half(outer.height(), inner.height())));
    if (window->isWindow()) {
        // A top-level child: relative to the main window's client area on the screen.
        const QPoint origin = mainWindow->mapToGlobal(QPoint(0, 0));
        window->move(origin + QPoint(left, top));
    } else {
        window->move(left, top);
    }
}

// Centres the child's frame on the main window's frame in screen coordinates. For example, a
// centre at (500, 400) and a frame of 201 by 101 give a top-left of (400, 350).
void CentreOnMainWindow(QWidget* mainWindow, QWidget* child)
{
    if (!mainWindow || !child)
        return;
    QWidget* window = Forms::WindowOf(child);
    const QRect main = mainWindow->frameGeometry(); // on the screen: the main window is top-level
    const QSize size = window->frameGeometry().size();
    const QPoint topLeft = main.center() - QPoint(size.width() / 2, size.height() / 2);
    if (window->isWindow()) {
        // A top-level window's position is its frame's, its geometry lies inside the frame.
        window->move(topLeft);
    } else {
        const QWidget* parent = window->parentWidget();
        window->move(parent ? parent->mapFromGlobal(topLeft) : topLeft);
    }
}

void MoveIntoClientArea(QWidget* child)
{
    if (!child)
        return;
    QWidget* window = Forms::WindowOf(child);
    QRect area;
    QRect frame = window->frameGeometry();
    if (window->isWindow()) {
        const QScreen* screen = window->screen();
        if (!screen)
            return;
        area = screen->availableGeometry();
    } else if (const QWidget* parent = window->parentWidget()) {
        area = parent->rect(); // the client area's viewport: the sub-window's coordinates
    } else {
        return;
    }
    QPoint to = frame.topLeft();
    // Clamps so the frame ends inside the area. The max is taken last, so a frame wider than the
    // area is pinned to the area's left edge: for an area 800 wide and a frame 900 wide, min gives
    // -100 and max gives 0.
    to.setX(std::max(area.left(), std::min(to.x(), area.right() + 1 - frame.width())));
    to.setY(std::max(area.top(), std::min(to.y(), area.bottom() + 1 - frame.height())));
    if (to != frame.topLeft())
        window->move(to);
}

void SetFormSizeTwips(QWidget* form, int heightTwips, int widthTwips)
{
    QWidget* window = Forms::WindowOf(form);
    if (!window)
        return;
    // A top-level window's frame lies outside its geometry; a sub-window's inside.
    const QSize frame = window->frameGeometry().size() - window->geometry().size();
    // The twips give the outer size, so the frame is subtracted. Each resize keeps the other
    // dimension as it stands at that moment.
    window->resize(window->width(), TwipsToPixels(heightTwips) - frame.height());
    window->resize(TwipsToPixels(widthTwips) - frame.width(), window->height());
}

QWidget* LaunchChildForm(const QString& name, int heightTwips, int widthTwips, LaunchOptions options)
{
    // showFirst affects only a form that is already loaded.
    if (options.showFirst)
        if (QWidget* loaded = Forms::Find(name))
            Forms::WindowOf(loaded)->show();
    // A window opened for the first time comes up active and in front; one that is not to be
    // brought there goes back behind the window that was active, which keeps the focus.
    const bool firstOpening = !Forms::IsLoaded(name);
    QMdiArea* area = Forms::ClientArea();
    // Read before Load, which can activate the new sub-window. The QPointers turn null if the
    // window or widget is destroyed during loading.
    const QPointer<QMdiSubWindow> wasActive = area ? area->activeSubWindow() : nullptr;
    const QPointer<QWidget> hadFocus = QApplication::focusWidget();
    QWidget* form = nullptr;
    // A false result from WithMemory, or no form, returns null, and nothing is sized or placed.
    if (!WithMemory(QStringLiteral("open the window"), [&] { form = Forms::Load(name); }) || !form)
        return nullptr;
    QWidget* window = Forms::WindowOf(form);
    // Only a first opening steps back; a form that was already loaded keeps its place in the
    // stacking order.
    if (!options.bringToFront && firstOpening)
        StepBack(window, wasActive, hadFocus);
    // Restored to the normal state first, so that the size and position set below apply.
    if (window->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen))
        window->showNormal();
    SetFormSizeTwips(form, heightTwips, widthTwips);
    if (options.dialog)
        CentreOnMainWindow(Forms::MainWindow(), form);
    else
        CenterChildForm(Forms::MainWindow(), form);
    // After centring, the window is pushed back inside its screen's available area or its parent.
    MoveIntoClientArea(form);
    if (options.bringToFront) {
        window->raise();
        // A sub-window is activated within its area; any other window is activated through the
        // window system.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(window); sub && sub->mdiArea())
            sub->mdiArea()->setActiveSubWindow(sub);
        else
            window->activateWindow();
    }
    return form;
}

} // namespace qc
