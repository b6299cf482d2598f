/*
 * Routes each file and browse request through a replaceable function; while that function is empty
 * the real Qt dialog is built, run modally and its answer returned, with an empty text when the
 * operator cancels. QtNameFilters turns the "|"-separated filter text into the name filters the
 * file dialog takes. BrowseDialog shows a QFileSystemModel as a one-column tree, selects the
 * initial path, keeps the selection in view while folders load in the background, and enables OK
 * only while an item is selected.
 */
#include "Dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace qc {

namespace {

// A function-local static, so the presenter exists on first use whatever the order of static
// initialisation; it starts empty, which selects the real dialog.
FileDialogPresenter& FilePresenter()
{
    static FileDialogPresenter p;
    return p;
}

BrowsePresenter& BrowserPresenter()
{
    static BrowsePresenter p;
    return p;
}

// The fallback to the active window may itself be null, and the dialog then has no owner.
QWidget* OwnerOf(QWidget* owner) { return owner ? owner : QApplication::activeWindow(); }

QString RealFileDialog(const FileDialogRequest& r)
{
    QFileDialog dialog(OwnerOf(r.owner), r.title, r.initialFolder);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    const QStringList filters = QtNameFilters(r.filter);
    if (!filters.isEmpty()) {
        dialog.setNameFilters(filters);
        // filterIndex counts from 1; an index out of range, such as 0, or 3 with two filters,
        // falls back to the first filter.
        const int i = r.filterIndex >= 1 && r.filterIndex <= filters.size() ? r.filterIndex - 1 : 0;
        dialog.selectNameFilter(filters.at(i));
    }
    if (r.mode == FileDialogRequest::Mode::Save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        // Any name may be typed when saving, and an existing file is accepted without a question.
        dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    } else {
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (!r.fileName.isEmpty())
        dialog.selectFile(r.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    // value(0) yields an empty text when no file is selected.
    return dialog.selectedFiles().value(0);
}

QString RealBrowseDialog(const BrowseRequest& r)
{
    BrowseDialog dialog(r);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.SelectedPath();
}

} // namespace

QStringList QtNameFilters(const QString& filter)
{
    // Matches a trailing parenthesised pattern list, so "Text files (*.txt)" loses it before the
    // patterns from the next part are appended; without this the patterns would appear twice.
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    QStringList result;
    if (filter.isEmpty())
        return result;
    const QStringList parts = filter.split(u'|');
    // Even parts are descriptions and odd parts their patterns: for "Text files (*.txt)|*.txt|All
    // files (*.*)|*.*", i=0 gives "Text files (*.txt)" and i=2 turns "*.*" into "*" for "All files
    // (*)"; a last description with no pattern part gets "*".
    for (qsizetype i = 0; i < parts.size(); i += 2) {
        QStringList patterns;
        if (i + 1 < parts.size())
            for (const QString& p : parts.at(i + 1).split(u';', Qt::SkipEmptyParts)) {
                const QString t = p.trimmed();
                patterns << (t == QStringLiteral("*.*") ? QStringLiteral("*") : t);
            }
        if (patterns.isEmpty())
            patterns << QStringLiteral("*");
        QString description = parts.at(i).trimmed();
        description.remove(trailingPatterns);
        // A description that was only a pattern list is replaced by the patterns themselves, e.g.
        // "(*.txt)|*.txt" gives "*.txt (*.txt)".
        if (description.isEmpty())
            description = patterns.join(u' ');
        result << description + QStringLiteral(" (") + patterns.join(u' ') + u')';
    }
    return result;
}

QString ShowFileDialog(const FileDialogRequest& request)
{
    // The presenter is looked up on each call, so a test can set or clear it between calls.
    if (FilePresenter())
        return FilePresenter()(request);
    return RealFileDialog(request);
}

void SetFileDialogPresenter(FileDialogPresenter presenter) { FilePresenter() = std::move(presenter); }

QString ShowBrowseDialog(const BrowseRequest& request)
{
    if (BrowserPresenter())
        return BrowserPresenter()(request);
    return RealBrowseDialog(request);
}

void SetBrowsePresenter(BrowsePresenter presenter) { BrowserPresenter() = std::move(presenter); }

BrowseDialog::BrowseDialog(const BrowseRequest& request)
    : QDialog(OwnerOf(request.owner)), foldersOnly_(request.foldersOnly), model_(new QFileSystemModel(this)),
      tree_(new QTreeView(this)), status_(new QLabel(this)),
      buttons_(new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this))
{
    setObjectName("BrowseDialog");
    setWindowTitle(request.foldersOnly ? tr("Browse for Folder") : tr("Browse"));
    setModal(true);
    auto* prompt = new QLabel(request.prompt, this);
    prompt->setObjectName("Prompt");
    prompt->setWordWrap(true);
    status_->setObjectName("StatusText");
    status_->setVisible(request.foldersOnly);
    tree_->setObjectName("Tree");

    // Hidden folders too: the program's own data lives under ~/.local/share and ~/.config.
    QDir::Filters filters = QDir::AllDirs | QDir::Drives | QDir::NoDotAndDotDot | QDir::Hidden;
    if (!request.foldersOnly)
        filters |= QDir::Files;
    model_->setFilter(filters);
    // Loading starts from the root and runs in the background, so rows appear after the
    // constructor returns.
    model_->setRootPath(QDir::rootPath());
    tree_->setModel(model_);
    // Only the name column stays shown.
    for (int c = 1; c < model_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->header()->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(tree_, 1);
    layout->addWidget(status_);
    layout->addWidget(buttons_);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, &BrowseDialog::SelectionChanged);
    // The folders load in the background: keep the selected item in view as they arrive.
    connect(model_, &QFileSystemModel::directoryLoaded, this, &BrowseDialog::KeepSelectionInView);
    resize(360, 420);
    // Selecting before SelectionChanged makes the status line and OK button match the initial
    // path; with nothing selected OK starts disabled.
    Select(request.initialPath);
    SelectionChanged();
}

void BrowseDialog::Select(const QString& path)
{
    const QFileInfo info(path);
    // Empty or missing paths, and files in the folder form, leave the current selection as it is.
    if (path.isEmpty() || !info.exists() || (foldersOnly_ && !info.isDir()))
        return;
    const QModelIndex index = model_->index(info.absoluteFilePath());
    if (!index.isValid())
        return;
    // Expands each ancestor so the selected item is reachable in the tree.
    for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
        tree_->expand(p);
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
}

QString BrowseDialog::SelectedPath() const
{
    const QModelIndex index = tree_->currentIndex();
    if (!index.isValid())
        return {};
    // cleanPath drops a trailing separator (the root keeps its own) and toNativeSeparators gives
    // the platform's separators.
    return QDir::toNativeSeparators(QDir::cleanPath(model_->filePath(index)));
}

void BrowseDialog::KeepSelectionInView()
{
    // Deferred to the event loop, so the scroll runs after the tree has taken in the rows that
    // were just loaded.
    QTimer::singleShot(0, this, [this] { tree_->scrollTo(tree_->currentIndex()); });
}

void BrowseDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Also on show, since only then does the tree have its real size.
    KeepSelectionInView();
}

QString BrowseDialog::StatusText() const { return status_->text(); }

bool BrowseDialog::HasStatusLine() const { return !status_->isHidden(); }

void BrowseDialog::SelectionChanged()
{
    const QString path = SelectedPath();
    // An empty path keeps the last status text but disables OK.
    if (!path.isEmpty())
        status_->setText(path);
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(!path.isEmpty());
}

} // namespace qc
