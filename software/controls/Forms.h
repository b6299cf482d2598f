// The program's forms: a registry of loaded forms by exact name, load on first use, unload, and
// the child-window launcher.
//
// A form is a QWidget whose objectName is its name. It counts as loaded from its first use until
// it is unloaded; names are compared exactly (case matters). Each form name has a factory: the
// first use (Forms::Load) builds the form, registers it, puts a child window into the main
// window's client area, runs the form's load handler and then shows a child window. Asking
// (IsLoaded, Find) never loads.
//
// Child windows are QMdiSubWindows in the main window's QMdiArea (SetMainWindow): child
// windows live inside the frame's client area, their Height and Width are outer sizes (title
// bar included), positions are relative to the client area, and the frame's Windows menu lists
// them; sub-windows give all of that inside one top-level window, which behaves the same under the
// offscreen platform as on a desktop. Without a client area a child form is a top-level window of
// its own (tests of a single form).
//
// The window's close command (title-bar button, system menu, Ctrl+F4, Alt+F4) of a form
//  - whose close command was removed (RemoveCloseMenuItem) does nothing;
//  - that is hide-only (the DSP views) hides it: it stays loaded;
//  - of every other form unloads it.
// Unload takes the form out of the registry at once, hides it and destroys it when control returns
// to the event loop (so a form may unload itself from its own Close button's handler).
//
// Sizes and positions are in twips (Twips.h). Unknown form names throw std::out_of_range.
#pragma once
#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

class QMdiArea;

namespace qc {

struct FormSpec
{
    // Builds the form's widget with its controls; no load handling here.
    std::function<QWidget*()> create;
    // The form's load handler: runs at every loading, while the form already counts as loaded.
    std::function<void(QWidget*)> load;
    // A child window of the main window, shown when loaded; false for hidden helper forms (a form
    // that holds pictures) and windows of their own (the splash), which code shows if it wants.
    bool child = true;
    // The window's close command only hides the form.
    bool hideOnClose = false;
};

class Forms
{
public:
    // Gives a form name its factory (replacing an earlier one; a loaded form stays as it is).
    static void Register(const QString& name, FormSpec spec);

    // The main window and its client area for the child windows; the main window counts as a
    // loaded form under its objectName from now on. The caller keeps owning it.
    static void SetMainWindow(QWidget* mainWindow, QMdiArea* clientArea);
    static QWidget* MainWindow();
    static QMdiArea* ClientArea();

    static bool IsLoaded(const QString& name);
    // The loaded form, or null; never loads.
    static QWidget* Find(const QString& name);
    template <class T> static T* FindAs(const QString& name) { return qobject_cast<T*>(Find(name)); }
    // Touches the form: loads it when it is not loaded. Null only when its own load handler
    // unloaded it again. An exception from building or loading the form passes on, the form
    // unloaded.
    static QWidget* Load(const QString& name);
    template <class T> static T* LoadAs(const QString& name) { return qobject_cast<T*>(Load(name)); }
    // Every loaded form in the order of loading (the main window included).
    static std::vector<QWidget*> Loaded();

    // Unloads the form (nothing when it is not loaded).
    static void Unload(const QString& name);
    static void Unload(QWidget* form);

    // The window that carries the form on the screen: its sub-window, or the form itself.
    static QWidget* WindowOf(QWidget* form);

    // Tests: unloads every form, forgets the main window (without destroying it) and every factory,
    // and destroys the unloaded forms at once.
    static void Reset();
};

// Removes the window's close command: the close button is gone and the window's close command
// does nothing; only the program closes it (Forms::Unload).
void RemoveCloseMenuItem(QWidget* form);

// Centres the child window in the main window's client area while the main window is in its
// normal state (neither minimised nor maximised); otherwise nothing happens. Top = (main outer
// height - child outer height) \ 2 and Left likewise, each difference rounded to whole twips first
// and \ truncating toward zero; a child larger than the main window gets a negative position.
// The child's size is not changed.
void CenterChildForm(QWidget* mainWindow, QWidget* child);

// Centres the child window on the main window, whatever the main window's state: the centres of
// their outer sizes meet (on the screen), the child's size is not changed.
void CentreOnMainWindow(QWidget* mainWindow, QWidget* child);

// Moves a child window that sticks out of the main window's client area back in, without changing
// its size: its right and bottom edges to those of the client area, then its left and top edges to
// 0 at least, so a child larger than the area shows its title bar and top-left part (the area's
// scroll bars reach the rest). A top-level child is kept on its screen's available area likewise.
void MoveIntoClientArea(QWidget* child);

// Sets a form's outer size in twips: height first, then width.
void SetFormSizeTwips(QWidget* form, int heightTwips, int widthTwips);

struct LaunchOptions
{
    // Show the form before touching it (the hide-only DSP views).
    bool showFirst = false;
    // Raise and activate the form; false opens it where it lies in the z-order, and a form opened
    // for the first time goes behind the active child window, which keeps the focus.
    bool bringToFront = true;
    // A dialog: centred on the main window in every state of it (CentreOnMainWindow), not only
    // while the main window is normal.
    bool dialog = false;
};

// The child-window launcher: (show first,) touch the form, restore its normal state, give it its
// fixed size, centre it in the main window with that size (CenterChildForm; a dialog
// CentreOnMainWindow), move it into the client area where it sticks out, bring it to the front.
// Returns the form (null when its load handler unloaded it). Without the memory to build or load
// the form: the "Error" box "Not enough memory to open the window (<n> MB)." (LargeBuffers.h), no
// form, null.
QWidget* LaunchChildForm(const QString& name, int heightTwips, int widthTwips, LaunchOptions options = {});

} // namespace qc
