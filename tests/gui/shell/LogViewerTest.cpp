// The message-log viewer: "Log" opens it with the library's log, "Refresh" shows the log as it has
// grown, "Close" unloads it.
#include "RunTestSupport.h"
#include "shell/FormNames.h"

#include <QuiloAppDLL.h>

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

namespace {

// The fixture's TextBox looks the viewer's text box up by its object name inside the main window
// on each call. The tests check the result against null before they use it, because the box can be
// found only while the viewer is loaded.
class LogViewerTest : public RunWindowTest
{
protected:
    qc::MultiLineTextBox* TextBox() const
    {
        return qtest::FindAs<qc::MultiLineTextBox>(QStringLiteral("Quilo16MsgTextBox"), window.get());
    }
};

TEST_F(LogViewerTest, LogShowsTheLibrarysLogAndRefreshShowsItsNewEntries)
{
    OpenBooted(1);
    qd::Quilo16ReadSglModPar("NO_SUCH_PARAMETER", nullptr, 0); // a failure the log records
    qtest::Click(window->LoadLogFile);
    QWidget* form = qc::Forms::Find(formnames::Quilo16MsgLogFile);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), "Quilo-16 Log File Content");
    EXPECT_EQ(qc::Forms::WindowOf(form), window->ClientArea->activeSubWindow()) << "brought to the front";
    ASSERT_NE(TextBox(), nullptr);
    const QString first = TextBox()->Text();
    // On opening, the box holds exactly what the library's log read returns at that moment, as a
    // whole.
    EXPECT_EQ(first.toStdString(), qd::Quilo16ReadMSGFile());
    EXPECT_TRUE(first.contains(QStringLiteral("NO_SUCH_PARAMETER")));

    qd::Quilo16ReadSglModPar("ANOTHER_UNKNOWN", nullptr, 0);
    // A second failure grows the log but leaves the box's text as it was. Only the Refresh button
    // reads the log again, so the second text must be longer and contain the new name.
    EXPECT_EQ(TextBox()->Text(), first) << "the text changes only on Refresh";
    qtest::Click(QStringLiteral("RefreshMsgText"), form);
    const QString second = TextBox()->Text();
    EXPECT_GT(second.size(), first.size());
    EXPECT_TRUE(second.contains(QStringLiteral("ANOTHER_UNKNOWN")));

    qtest::Click(QStringLiteral("CloseLogFileForm"), form);
    EXPECT_FALSE(qc::Forms::IsLoaded(formnames::Quilo16MsgLogFile));
    // The whole sequence of open, refresh and close must show no message box.
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

// A long log: the viewer shows what fits in the buffer (at most 65534 characters, the newest).
TEST_F(LogViewerTest, ALongLogShowsAtMostTheBuffersCharacters)
{
    OpenBooted(1);
    // 400 failed reads of a 300-character name give well over 120000 characters of log, far beyond
    // the buffer. The lower bound of 60000 shows that the box got a nearly full buffer, and the
    // upper bound is one below the buffer size.
    const std::string name(300, 'P');
    for (int i = 0; i < 400; ++i)
        qd::Quilo16ReadSglModPar(name.c_str(), nullptr, 0);
    window->LoadLogFile_Click();
    ASSERT_NE(TextBox(), nullptr);
    EXPECT_GT(TextBox()->Text().size(), 60000);
    EXPECT_LE(TextBox()->Text().size(), QUILO16_MSG_BUFFER_CHARS - 1);
}

TEST_F(LogViewerTest, LogWithoutLibraryActivityShowsAnEmptyBox)
{
    // The window is opened on a one-module crate without booting it, and the simulated library is
    // reset before Log is clicked. The box must then be empty and no message box may appear.
    bootsim::SetCrate({{3, 15, 1000, 14, 100}});
    OpenWindow({3});
    QLIB(QuiloSimReset)();
    window->LoadLogFile_Click();
    ASSERT_NE(TextBox(), nullptr);
    EXPECT_EQ(TextBox()->Text(), QString());
    EXPECT_TRUE(qtest::Boxes().empty()) << qtest::BoxesText();
}

} // namespace
