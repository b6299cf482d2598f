// The file-dialog and browse-dialog seams: filters as one "description|patterns" text, canned answers for
// tests, and the real dialogs driven while they are open.
#include <Dialogs.h>

#include "TestSupport.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <functional>
#include <string>

namespace {

// Converts to std::string so that a failing EXPECT_EQ prints the text itself.
std::string S(const QString& s) { return s.toStdString(); }

// One row of the filter table: a name that becomes the test name, the "description|patterns" text
// passed to QtNameFilters, and the Qt filter list expected back.
struct FilterCase
{
    const char* name;
    const char* runtime;
    QStringList qt;
};
// Prints only the input text, so a failing case shows which filter string went wrong.
void PrintTo(const FilterCase& c, std::ostream* os) { *os << '"' << c.runtime << '"'; }

class NameFilters : public ::testing::TestWithParam<FilterCase>
{ };

TEST_P(NameFilters, RuntimeFormToQt)
{
    // Worked example from the table: "Data|*.bin;*.mca" yields "Data (*.bin *.mca)". Patterns
    // split on ';' are joined with spaces and put in parentheses after the description, and "*.*"
    // comes back as "*".
    EXPECT_EQ(qc::QtNameFilters(QString::fromLatin1(GetParam().runtime)), GetParam().qt);
}

// The rows cover description and pattern pairs, two patterns in one pair, a description alone
// (pattern "*"), patterns alone (the pattern is also used as the description), and empty text,
// which gives no filters at all.
INSTANTIATE_TEST_SUITE_P(
    Table, NameFilters,
    ::testing::Values(
        FilterCase {
            "TextAndAll", "Text files (*.txt)|*.txt|All files (*.*)|*.*", {"Text files (*.txt)", "All files (*)"}},
        FilterCase {"BinaryAndAll", "Binary Files (*.set)|*.set|All|*.*", {"Binary Files (*.set)", "All (*)"}},
        FilterCase {"TwoPatterns", "Data|*.bin;*.mca", {"Data (*.bin *.mca)"}},
        FilterCase {"DescriptionOnly", "Lonely description", {"Lonely description (*)"}},
        FilterCase {"PatternOnly", "|*.txt", {"*.txt (*.txt)"}}, FilterCase {"Empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Answers the next modal dialog while it is open; gives up (rejecting it) after two seconds.
void WhenModalOpens(std::function<void(QWidget*)> answer)
{
    // The timer has no parent and is never deleted directly. Whichever branch ends the polling
    // calls deleteLater, so the timer removes itself.
    auto* timer = new QTimer;
    // Shared so that every copy of the lambda counts the same ticks. Polling stops after 200 ticks
    // of 10 ms, about two seconds.
    auto tries = std::make_shared<int>(0);
    // The timer fires inside the modal dialog's own event loop. That is why it must be started
    // before the blocking Show call that opens the dialog.
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal) {
            // Stopped before answering, because the answer may close the dialog and return control
            // to the caller. A later tick must not answer a second dialog.
            timer->stop();
            timer->deleteLater();
            answer(modal);
        } else if (++*tries > 200) {
            timer->stop();
            timer->deleteLater();
            ADD_FAILURE() << "no modal dialog opened";
        }
    });
    // Polls every 10 ms until a modal widget becomes active.
    timer->start(10);
}

// Each test gets a fresh temporary folder holding "a.txt", "run0001.set" and a subfolder "sub".
// The folder is removed together with the QTemporaryDir.
class RealDialogs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        for (const char* name : {"a.txt", "run0001.set"}) {
            QFile f(dir.filePath(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // A one-byte body, so the files exist on disk with content.
            f.write("x");
        }
        ASSERT_TRUE(QDir(dir.path()).mkdir("sub"));
    }
    QTemporaryDir dir;
};

TEST_F(RealDialogs, OpenDialogShowsFiltersFolderAndFileAndReturnsTheChoice)
{
    qc::FileDialogRequest r;
    r.filter = "Binary Files (*.set)|*.set|All|*.*";
    r.initialFolder = dir.path();
    r.fileName = "run0001.set";
    // These checks run while ShowFileDialog is blocked on the open dialog. With no filterIndex
    // set, the first filter is expected to be selected.
    WhenModalOpens([&](QWidget* w) {
        auto* d = qobject_cast<QFileDialog*>(w);
        ASSERT_NE(d, nullptr);
        // The Qt dialog rather than a native one, which is what makes the modal widget a
        // QFileDialog the answer can inspect.
        EXPECT_TRUE(d->testOption(QFileDialog::DontUseNativeDialog));
        EXPECT_EQ(d->nameFilters(), (QStringList {"Binary Files (*.set)", "All (*)"}));
        EXPECT_EQ(S(d->selectedNameFilter()), "Binary Files (*.set)");
        // Canonical paths are compared because the temporary folder path may pass through symbolic
        // links.
        EXPECT_EQ(S(QDir(d->directory()).canonicalPath()), S(QDir(dir.path()).canonicalPath()));
        EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptOpen);
        static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept, as the Open button
    });
    // ShowFileDialog returns the accepted path. The pre-filled file name is what gets chosen.
    EXPECT_EQ(S(QFileInfo(qc::ShowFileDialog(r)).canonicalFilePath()),
              S(QFileInfo(dir.filePath("run0001.set")).canonicalFilePath()));
}

TEST_F(RealDialogs, CancelledFileDialogGivesEmptyText)
{
    qc::FileDialogRequest r;
    r.initialFolder = dir.path();
    // A rejected dialog must come back as a null QString, not a path.
    WhenModalOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(qc::ShowFileDialog(r), QString());
}

TEST_F(RealDialogs, SaveDialogTakesANewNameAndAnExistingOneWithoutAQuestion)
{
    // One name that does not exist yet and one that does. Both must come back unchanged.
    for (const char* name : {"trace.txt", "a.txt"}) {
        qc::FileDialogRequest r;
        r.mode = qc::FileDialogRequest::Mode::Save;
        r.filter = "Text files (*.txt)|*.txt|All files (*.*)|*.*";
        // filterIndex counts from 1: index 2 selects the second filter, "All files (*)".
        r.filterIndex = 2;
        r.initialFolder = dir.path();
        r.fileName = name;
        WhenModalOpens([](QWidget* w) {
            auto* d = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->acceptMode(), QFileDialog::AcceptSave);
            // Without this option, accepting the existing "a.txt" would open an overwrite question
            // that nothing here answers.
            EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
            EXPECT_EQ(S(d->selectedNameFilter()), "All files (*)");
            static_cast<QDialog*>(d)->accept(); // QFileDialog's own accept, as the Open button
        });
        const QString chosen = qc::ShowFileDialog(r);
        EXPECT_EQ(S(QFileInfo(chosen).fileName()), name);
        EXPECT_EQ(S(QFileInfo(chosen).absoluteDir().canonicalPath()), S(QDir(dir.path()).canonicalPath()));
    }
}

TEST_F(RealDialogs, FolderBrowseOpensAtTheInitialPathWithTheStatusLine)
{
    // Fields are parent, prompt, initial path, and folders only. This is the folder form, which
    // shows a status line.
    qc::BrowseDialog d({nullptr, "Select the list mode data file path", dir.path(), true});
    // The selection is reported cleaned and with native separators.
    const QString path = QDir::toNativeSeparators(QDir::cleanPath(dir.path()));
    EXPECT_EQ(S(d.SelectedPath()), S(path));
    EXPECT_TRUE(d.HasStatusLine());
    EXPECT_EQ(S(d.StatusText()), S(path));
    // Selecting another folder updates the status line to that folder's path.
    d.Select(dir.filePath("sub"));
    EXPECT_EQ(S(d.StatusText()), S(dir.filePath("sub")));
    d.Select(dir.filePath("a.txt")); // files are not in the folder tree
    EXPECT_EQ(S(d.SelectedPath()), S(dir.filePath("sub")));
    EXPECT_EQ(S(qtest::FindAs<QLabel>("Prompt", &d)->text()), "Select the list mode data file path");
}

TEST_F(RealDialogs, FileBrowseSelectsFilesAndFoldersWithoutStatusLine)
{
    // The file form starts on a file and has no status line.
    qc::BrowseDialog d({nullptr, "Select the DSP code file", dir.filePath("a.txt"), false});
    EXPECT_EQ(S(d.SelectedPath()), S(dir.filePath("a.txt")));
    EXPECT_FALSE(d.HasStatusLine());
    d.Select(dir.filePath("sub"));
    EXPECT_EQ(S(d.SelectedPath()), S(dir.filePath("sub")));
    d.Select(QDir::rootPath());
    EXPECT_EQ(S(d.SelectedPath()), "/"); // the root keeps its separator
}

TEST_F(RealDialogs, MissingOrEmptyInitialPathSelectsNothing)
{
    // An empty start path and a path that does not exist both leave nothing selected.
    for (const QString& start : {QString(), dir.filePath("no/such/folder")}) {
        qc::BrowseDialog d({nullptr, "Select", start, true});
        EXPECT_EQ(d.SelectedPath(), QString());
        // With nothing selected, OK stays disabled, so the dialog cannot be accepted with an empty
        // path.
        EXPECT_FALSE(d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->isEnabled());
    }
}

// The program's data lives under ~/.local/share and ~/.config: hidden folders (and, in the file form,
// hidden files) are in the tree and can be clicked.
TEST_F(RealDialogs, BrowseTreeShowsHiddenFoldersAndFilesToClick)
{
    // Creates the hidden folder ".local" with a child inside it.
    ASSERT_TRUE(QDir(dir.path()).mkpath(".local/share"));
    QFile hiddenFile(dir.filePath(".settings.set"));
    ASSERT_TRUE(hiddenFile.open(QIODevice::WriteOnly));
    hiddenFile.close();
    for (const bool foldersOnly : {true, false}) {
        SCOPED_TRACE(foldersOnly ? "folders" : "files and folders");
        qc::BrowseDialog d({nullptr, "Select", dir.path(), foldersOnly});
        d.show();
        auto* tree = qtest::FindAs<QTreeView>("Tree", &d);
        ASSERT_NE(tree, nullptr);
        // The tree's current index is the initial folder, whose children are listed below.
        const QModelIndex top = tree->currentIndex();
        tree->expand(top);
        QStringList names;
        for (int wait = 0; wait < 200; ++wait) { // the folder loads in the background
            QCoreApplication::processEvents();
            names.clear();
            for (int r = 0; r < tree->model()->rowCount(top); ++r)
                names << tree->model()->index(r, 0, top).data().toString();
            // "sub" is a regular entry, so seeing it means the listing has arrived and the hidden
            // entries can be checked.
            if (names.contains("sub"))
                break;
            QThread::msleep(10);
        }
        EXPECT_TRUE(names.contains(".local")) << S(names.join(' '));
        // The hidden file is listed only in the file form. The folder form lists no files.
        EXPECT_EQ(names.contains(".settings.set"), !foldersOnly) << S(names.join(' '));
        // indexOf returns a qsizetype, so it is cast for index(). A missing ".local" gives -1 and
        // an invalid index, which the next assert catches.
        const QModelIndex local = tree->model()->index(static_cast<int>(names.indexOf(".local")), 0, top);
        ASSERT_TRUE(local.isValid());
        // Scrolled into view so visualRect gives an on-screen point to click.
        tree->scrollTo(local);
        qtest::Click(tree->viewport(), tree->visualRect(local).center());
        EXPECT_EQ(S(d.SelectedPath()), S(dir.filePath(".local")));
    }
}

TEST_F(RealDialogs, ShowBrowseDialogReturnsTheChoiceOrEmptyOnCancel)
{
    // Accepting without choosing returns the initial path, already selected when the dialog
    // opened.
    WhenModalOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->accept(); });
    EXPECT_EQ(S(qc::ShowBrowseDialog({nullptr, "Select", dir.filePath("sub"), true})), S(dir.filePath("sub")));
    WhenModalOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(qc::ShowBrowseDialog({nullptr, "Select", dir.filePath("sub"), true}), QString());
}

TEST(DialogSeams, PresentersReplaceTheDialogsAndGetTheRequest)
{
    qc::FileDialogRequest seenFile;
    // The presenter gets the whole request and its return value becomes ShowFileDialog's result,
    // so no window opens.
    qc::SetFileDialogPresenter([&](const qc::FileDialogRequest& r) {
        seenFile = r;
        return QString("/data/run0001.set");
    });
    qc::FileDialogRequest r;
    r.filter = "Binary Files (*.set)|*.set|All|*.*";
    EXPECT_EQ(S(qc::ShowFileDialog(r)), "/data/run0001.set");
    EXPECT_EQ(S(seenFile.filter), "Binary Files (*.set)|*.set|All|*.*");
    // A request that does not set mode defaults to Open.
    EXPECT_EQ(seenFile.mode, qc::FileDialogRequest::Mode::Open);

    qc::BrowseRequest seenBrowse;
    qc::SetBrowsePresenter([&](const qc::BrowseRequest& b) {
        seenBrowse = b;
        return QString(); // cancelled
    });
    EXPECT_EQ(qc::ShowBrowseDialog({nullptr, "Select the DSP var file", "/old/var.txt", false}), QString());
    EXPECT_EQ(S(seenBrowse.prompt), "Select the DSP var file");
    EXPECT_EQ(S(seenBrowse.initialPath), "/old/var.txt");
    EXPECT_FALSE(seenBrowse.foldersOnly);

    // An empty function removes each presenter, and the real dialogs are used again.
    qc::SetFileDialogPresenter({});
    qc::SetBrowsePresenter({});
    WhenModalOpens([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }); // the real one is back
    EXPECT_EQ(qc::ShowFileDialog(r), QString());
}

} // namespace
