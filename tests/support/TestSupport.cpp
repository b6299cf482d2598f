/*
 * Captures the program's message boxes and Yes/No questions into process-wide lists, and gives
 * tests helpers to find, click, type into and update widgets. InstallMessageBoxCapture must run
 * before any box appears; its presenters append to Boxes or Questions, and a question returns the
 * shared answer flag. The lists keep growing across tests until ClearBoxes empties them.
 */
#include "TestSupport.h"

#include <MsgBox.h>

#include <QTest>

namespace qtest {

std::vector<CapturedBox>& Boxes()
{
    // A function-local static, so the list lives for the whole process.
    static std::vector<CapturedBox> boxes;
    return boxes;
}

std::vector<CapturedBox>& Questions()
{
    static std::vector<CapturedBox> questions;
    return questions;
}

namespace {
bool& Answer()
{
    // Starts as No; AnswerQuestions changes the reply to questions asked afterwards.
    static bool yes = false;
    return yes;
}
} // namespace

void AnswerQuestions(bool yes) { Answer() = yes; }

void ClearBoxes()
{
    Boxes().clear();
    Questions().clear();
}

std::string BoxesText()
{
    std::string s;
    for (const auto& b : Boxes())
        s += "[" + b.title.toStdString() + "] " + b.text.toStdString() + "\n";
    return s;
}

std::vector<std::string> ErrorBoxTexts()
{
    std::vector<std::string> texts;
    for (const CapturedBox& box : Boxes()) {
        // A non-fatal check: a box with another title records a failure, but its text is still
        // returned.
        EXPECT_EQ(box.title, "Error");
        texts.push_back(box.text.toStdString());
    }
    return texts;
}

void InstallMessageBoxCapture()
{
    qc::SetMessageBoxPresenter([](const QString& title, const QString& text) { Boxes().push_back({title, text}); });
    qc::SetQuestionPresenter([](const QString& title, const QString& text) {
        Questions().push_back({title, text});
        return Answer();
    });
}

QWidget* Find(const QString& objectName, QWidget* root)
{
    if (root) {
        if (root->objectName() == objectName)
            return root;
        // With a root given, top-level widgets are never searched.
        return root->findChild<QWidget*>(objectName);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == objectName)
            return top;
        if (QWidget* w = top->findChild<QWidget*>(objectName))
            return w;
    }
    return nullptr;
}

void Click(QWidget* w, QPoint pos)
{
    if (!w)
        return;
    // A negative x selects the centre, which covers the default argument and any explicit point
    // with negative x.
    if (pos.x() < 0)
        pos = w->rect().center();
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, pos);
}

void Click(const QString& objectName, QWidget* root)
{
    QWidget* w = Find(objectName, root);
    // A non-fatal check: if no control is found, the test is marked failed and Click on null does
    // nothing.
    EXPECT_NE(w, nullptr) << "no control named " << objectName.toStdString();
    Click(w);
}

void Type(QWidget* w, const QString& text)
{
    if (w)
        QTest::keyClicks(w, text);
}

void Key(QWidget* w, int qtKey, Qt::KeyboardModifiers mods)
{
    if (w)
        QTest::keyClick(w, static_cast<Qt::Key>(qtKey), mods);
}

void Pump(int times)
{
    for (int i = 0; i < times; ++i)
        QApplication::processEvents();
}

} // namespace qtest
