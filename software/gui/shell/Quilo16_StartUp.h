// The program's start procedure: the splash, its pause, the main window.
#pragma once
#include <QWidget>

class Quilo16MDIForm;

// Moves a top-level window so that it is centred on its screen: Left = (screen width - form width)
// / 2 and Top = (screen height - form height) / 2, in twips, in single precision.
void CenterFormOnScreen(QWidget* form);

// Shows the splash, pauses 150 times 1 ms while processing events (a key or a click closes the
// splash early), shows the main window and closes the splash. Returns the main window, which
// lives until File/Exit.
Quilo16MDIForm* Main();
