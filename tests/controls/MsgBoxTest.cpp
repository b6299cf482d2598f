/*
 * Checks the two message helpers. With the capture installed, MsgBox records its title and text in
 * qtest::Boxes. With the question presenter cleared, MsgBoxYesNo opens a real modal QMessageBox,
 * and a polling timer answers it. The question test ends by installing the capture again, so the
 * tests after it see captured boxes.
 */
#include <MsgBox.h>

#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <functional>

TEST(MsgBox, CaptureRecordsTitleAndText)
{
    qtest::ClearBoxes();
    qc::MsgBox("Quilo16BootModule returned unsuccessfully. Please check the log file", "Error");
    ASSERT_EQ(qtest::Boxes().size(), 1u);
    EXPECT_EQ(qtest::Boxes()[0].title, "Error");
    EXPECT_EQ(qtest::Boxes()[0].text, "Quilo16BootModule returned unsuccessfully. Please check the log file");
}

// The real question box: No is the default, so Enter and Esc answer No; only Yes answers Yes.
TEST(MsgBox, QuestionBoxDefaultsToNo)
{
    // An empty presenter makes MsgBoxYesNo open the real QMessageBox that the cases below answer.
    qc::SetQuestionPresenter({});
    const struct
    {
        const char* name;
        std::function<void(QMessageBox*)> answer;
        bool yes;
    } cases[] = {
        {"Enter", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Return); }, false},
        {"Esc", [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, false},
        {"Yes", [](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString title;
        QTimer poll;
        // MsgBoxYesNo blocks in the box's own event loop, so the answer has to come from this
        // timer. It polls every 10 ms for the active modal box, then stops first so each box is
        // answered only once.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                poll.stop();
                title = box->windowTitle();
                c.answer(box);
            }
        });
        poll.start(10);
        EXPECT_EQ(qc::MsgBoxYesNo("The file run0007.set of this run already exists.", "Quilo-16"), c.yes);
        EXPECT_EQ(title, "Quilo-16");
    }
    qtest::InstallMessageBoxCapture();
}
