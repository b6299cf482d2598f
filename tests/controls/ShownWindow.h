// A shown, active top-level window for control tests that need real focus changes offscreen.
#pragma once
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

namespace ctest {

class ShownWindow
{
public:
    ShownWindow()
    {
        window.setObjectName("ShownWindow");
        layout = new QVBoxLayout(&window);
        other = new QLineEdit(&window);
        other->setObjectName("OtherControl");
        layout->addWidget(other);
        window.resize(400, 300);
    }

    // Adds a control to the window (the window owns it).
    template <class T> T* Add(T* control)
    {
        layout->addWidget(control);
        return control;
    }

    // Shows and activates the window, so that setFocus moves the focus at once.
    void ShowActive()
    {
        window.show();
        window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    QWidget window;
    QVBoxLayout* layout = nullptr;
    QLineEdit* other = nullptr; // a second control to move the focus to
};

} // namespace ctest
