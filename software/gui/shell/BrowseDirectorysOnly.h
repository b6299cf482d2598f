// The shell's browse dialog for the configuration dialogs and the result views: a modal tree of the
// file system, owned by a window, titled with a prompt and opening with an initial path selected.
//
// Both functions return the file-system path of the chosen item as the dialog gives it (no trailing
// separator, except for the root folder "/" itself), or the empty text when the operator cancels.
// The arguments are left unchanged; an empty or missing initial path leaves nothing selected. They
// report no failure.
#pragma once
#include <QString>

class QWidget;

// Files and folders: the chosen item may be either.
QString BrowseForFile(QWidget* owner, const QString& prompt, const QString& initialPath);

// File-system folders only; the dialog's status line shows the selected folder.
QString BrowseForFolder(QWidget* owner, const QString& prompt, const QString& initialPath);
