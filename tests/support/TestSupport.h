// Helpers shared by the test programs.
#pragma once
#include <QApplication>
#include <QString>
#include <QWidget>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace qtest {

struct CapturedBox
{
    QString title;
    QString text;
};

// Routes every message box of the program into a list (and dismisses it at once), and every Yes/No
// question into another (answered at once, No unless AnswerQuestions said otherwise).
void InstallMessageBoxCapture();
std::vector<CapturedBox>& Boxes();
std::vector<CapturedBox>& Questions();
// The answer of the questions asked from now on in the running test (each test starts with No).
void AnswerQuestions(bool yes);
// Empties both lists.
void ClearBoxes();
// The texts of the captured boxes, one per line, for readable assertion output.
std::string BoxesText();
// The texts of the captured boxes in order, each box expected to carry the title "Error".
std::vector<std::string> ErrorBoxTexts();

// Finds a widget by object name below root (or among all top-level widgets when root is null).
QWidget* Find(const QString& objectName, QWidget* root = nullptr);
template <class T> T* FindAs(const QString& objectName, QWidget* root = nullptr)
{
    return qobject_cast<T*>(Find(objectName, root));
}

// Clicks a control found by name (left button, at its centre).
void Click(const QString& objectName, QWidget* root = nullptr);
void Click(QWidget* w, QPoint pos = QPoint(-1, -1));
// Types text into the widget that has, or is given, the focus.
void Type(QWidget* w, const QString& text);
void Key(QWidget* w, int qtKey, Qt::KeyboardModifiers mods = Qt::NoModifier);
// Lets queued events run.
void Pump(int times = 3);

} // namespace qtest
