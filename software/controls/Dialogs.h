// The program's file dialogs and the shell's browse dialog, each behind one seam that tests
// replace with a function giving a canned answer.
//
// File dialog (open or save): filters as one text, pairs of description and patterns
// joined by "|" ("Text files (*.txt)|*.txt|All files (*.*)|*.*"; several patterns of one filter
// joined by ";"), an initial folder and file name. The answer is the chosen path, or the empty text
// when the operator cancels. The real dialog is Qt's own (not the platform's), modal; saving over
// an existing file is not questioned (the caller asks where it must).
//
// Browse dialog: a modal tree of the file system from its root with a prompt above it, for files
// and folders or for folders only, hidden ones (".name") included; it opens with the initial path selected (an empty or
// missing path leaves nothing selected), and the folder form shows the selected path in a status line under the tree.
// The answer is the file-system path of the chosen item, without a trailing separator (except for the root itself), or
// the empty text when the operator cancels.
#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QDialogButtonBox;
class QFileSystemModel;
class QLabel;
class QTreeView;

namespace qc {

struct FileDialogRequest
{
    enum class Mode { Open, Save };
    Mode mode = Mode::Open;
    QWidget* owner = nullptr; // null: the active window
    QString title; // empty: Qt's own title
    QString filter; // "description|patterns|..."
    int filterIndex = 1; // the filter shown first, counted from 1
    QString initialFolder; // empty: the process's current folder
    QString fileName; // preset file name (may hold a folder too)
};
using FileDialogPresenter = std::function<QString(const FileDialogRequest&)>;

// Shows the file dialog (or asks the presenter that replaces it).
QString ShowFileDialog(const FileDialogRequest& request);
// Replaces the file dialog; an empty function restores the real one.
void SetFileDialogPresenter(FileDialogPresenter presenter);
// A filter text as Qt name filters: "Text files (*.txt)" and "All files (*)" for the
// example above ("*.*" stands for every file); a description without patterns gets "*".
QStringList QtNameFilters(const QString& filter);

struct BrowseRequest
{
    QWidget* owner = nullptr; // null: the active window
    QString prompt; // the text above the tree
    QString initialPath;
    bool foldersOnly = false;
};
using BrowsePresenter = std::function<QString(const BrowseRequest&)>;

// Shows the browse dialog (or asks the presenter that replaces it).
QString ShowBrowseDialog(const BrowseRequest& request);
// Replaces the browse dialog; an empty function restores the real one.
void SetBrowsePresenter(BrowsePresenter presenter);

// The real browse dialog.
class BrowseDialog : public QDialog
{
    Q_OBJECT
public:
    explicit BrowseDialog(const BrowseRequest& request);

    // The path of the selected item, empty when nothing is selected.
    QString SelectedPath() const;
    // Selects a path (nothing when it does not exist, or is a file in the folder form).
    void Select(const QString& path);
    // The status line: the selected path, in the folder form only.
    QString StatusText() const;
    bool HasStatusLine() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SelectionChanged();
    void KeepSelectionInView();

    bool foldersOnly_;
    QFileSystemModel* model_;
    QTreeView* tree_;
    QLabel* status_;
    QDialogButtonBox* buttons_;
};

} // namespace qc
