// Text boxes: KeyDown then KeyPress from one key event (KeyPress may swallow or replace the
// character, KeyDown may cancel a key without a character), LostFocus on every focus loss,
// Change from code only when the text differs.
#include <TextBox.h>

#include "ShownWindow.h"
#include "TestSupport.h"

#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Records a box's events as text, in order.
struct Journal
{
    explicit Journal(qc::TextBox& box)
    {
        QObject::connect(&box, &qc::TextBox::KeyDown, [this](int& code, int shift) {
            log.push_back("KeyDown " + std::to_string(code) + " " + std::to_string(shift));
        });
        QObject::connect(&box, &qc::TextBox::KeyPress,
                         [this](int& ascii) { log.push_back("KeyPress " + std::to_string(ascii)); });
        QObject::connect(&box, &qc::TextBox::Change, [this] { log.push_back("Change"); });
        QObject::connect(&box, &qc::TextBox::GotFocus, [this] { log.push_back("GotFocus"); });
        QObject::connect(&box, &qc::TextBox::LostFocus, [this] { log.push_back("LostFocus"); });
    }
    std::vector<std::string> log;
};

// Catches keys that escape to the parent.
class KeySink : public QWidget
{
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Counts Qt's own focus-out events.
class FocusEvents : public QObject
{
public:
    int outs = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        outs += e->type() == QEvent::FocusOut;
        return false;
    }
};

class TextBoxKeys : public ::testing::Test
{
protected:
    void SetUp() override
    {
        parent = win.Add(new KeySink);
        auto* lay = new QVBoxLayout(parent);
        box = new qc::TextBox(parent);
        lay->addWidget(box);
        win.ShowActive();
        box->setFocus();
        journal = std::make_unique<Journal>(*box);
    }
    ctest::ShownWindow win;
    KeySink* parent = nullptr;
    qc::TextBox* box = nullptr;
    std::unique_ptr<Journal> journal;
};

struct KeyCase
{
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* text; // what the keyboard types with it
    std::vector<std::string> events;
};
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

class TextBoxKeyOrder : public TextBoxKeys, public ::testing::WithParamInterface<KeyCase>
{ };

TEST_P(TextBoxKeyOrder, KeyDownThenKeyPress)
{
    const KeyCase& c = GetParam();
    // One key event as the keyboard delivers it (QTest would add presses of the modifier keys).
    QKeyEvent press(QEvent::KeyPress, c.key, c.mods, QString::fromLatin1(c.text));
    QApplication::sendEvent(box, &press);
    EXPECT_EQ(journal->log, c.events);
    EXPECT_EQ(parent->keys, 0) << "the key escaped to the parent";
}

INSTANTIATE_TEST_SUITE_P(
    Table, TextBoxKeyOrder,
    ::testing::Values(
        KeyCase {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", {"KeyDown 13 0", "KeyPress 13"}},
        KeyCase {"KeypadEnter", Qt::Key_Enter, Qt::KeypadModifier, "\r", {"KeyDown 13 0", "KeyPress 13"}},
        KeyCase {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", {"KeyDown 27 0", "KeyPress 27"}},
        KeyCase {"Up", Qt::Key_Up, Qt::NoModifier, "", {"KeyDown 38 0"}},
        KeyCase {"Down", Qt::Key_Down, Qt::NoModifier, "", {"KeyDown 40 0"}},
        KeyCase {"F1", Qt::Key_F1, Qt::NoModifier, "", {"KeyDown 112 0"}},
        KeyCase {"Letter", Qt::Key_A, Qt::NoModifier, "a", {"KeyDown 65 0", "KeyPress 97", "Change"}},
        KeyCase {"ShiftLetter", Qt::Key_A, Qt::ShiftModifier, "A", {"KeyDown 65 1", "KeyPress 65", "Change"}},
        KeyCase {"CtrlLetter", Qt::Key_B, Qt::ControlModifier, "\x02", {"KeyDown 66 2", "KeyPress 2"}},
        KeyCase {"Digit", Qt::Key_7, Qt::NoModifier, "7", {"KeyDown 55 0", "KeyPress 55", "Change"}},
        KeyCase {"KeypadDigit", Qt::Key_7, Qt::KeypadModifier, "7", {"KeyDown 103 0", "KeyPress 55", "Change"}},
        KeyCase {"Period", Qt::Key_Period, Qt::NoModifier, ".", {"KeyDown 190 0", "KeyPress 46", "Change"}},
        KeyCase {"ShiftedDigit", Qt::Key_Exclam, Qt::ShiftModifier, "!", {"KeyDown 49 1", "KeyPress 33", "Change"}},
        KeyCase {"BackspaceOnEmpty", Qt::Key_Backspace, Qt::NoModifier, "\b", {"KeyDown 8 0", "KeyPress 8"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextBoxKeys, KeyPressSwallowsOrReplacesCharacters)
{
    QObject::connect(box, &qc::TextBox::KeyPress, [](int& ascii) {
        if (ascii >= '0' && ascii <= '9')
            ascii = 0; // swallow digits
        else if (ascii >= 'a' && ascii <= 'z')
            ascii -= 32; // upper case
    });
    QTest::keyClicks(box, "a1b2.");
    EXPECT_EQ(box->Text().toStdString(), "AB.");
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(box->Text().toStdString(), "AB");
}

TEST_F(TextBoxKeys, KeyPressSwallowingEnterStopsReturnPressed)
{
    int returns = 0;
    QObject::connect(box, &QLineEdit::returnPressed, [&] { ++returns; });
    QTest::keyClick(box, Qt::Key_Return);
    QObject::connect(box, &qc::TextBox::KeyPress, [](int& ascii) { ascii = ascii == 13 ? 0 : ascii; });
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

TEST_F(TextBoxKeys, KeyDownCancelsAKeyWithoutCharacterOnly)
{
    box->SetText("abc");
    box->setCursorPosition(0);
    bool cancel = true;
    QObject::connect(box, &qc::TextBox::KeyDown, [&](int& code, int) {
        if (cancel)
            code = 0;
    });
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->Text().toStdString(), "abc");
    QTest::keyClick(box, Qt::Key_X); // a character still goes through KeyPress
    EXPECT_EQ(box->Text().toStdString(), "xabc");
    cancel = false;
    QTest::keyClick(box, Qt::Key_Delete);
    EXPECT_EQ(box->Text().toStdString(), "xbc");
}

TEST_F(TextBoxKeys, KeyHandlerThatDeletesTheBoxEndsTheKeyQuietly)
{
    QObject::connect(box, &qc::TextBox::KeyDown, [this](int&, int) { delete box; });
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_EQ(parent->findChild<qc::TextBox*>(), nullptr);
}

TEST(TextBox, SetTextRaisesChangeOnlyWhenTheTextDiffers)
{
    qc::TextBox box;
    Journal j(box);
    box.SetText("Data");
    box.SetText("Data");
    box.SetText("");
    EXPECT_EQ(j.log, (std::vector<std::string> {"Change", "Change"}));
}

TEST(TextBox, LockedAndBorder)
{
    qc::TextBox box;
    box.SetLocked(true);
    box.SetBorder(false);
    EXPECT_TRUE(box.isReadOnly());
    EXPECT_FALSE(box.hasFrame());
    EXPECT_TRUE(box.Locked());
    EXPECT_FALSE(box.Border());
}

TEST(TextBoxFocus, LostFocusOnEveryFocusLossAlsoWithUnchangedText)
{
    ctest::ShownWindow win;
    auto* box = win.Add(new qc::TextBox);
    box->SetText("C:/data/");
    win.ShowActive();
    Journal j(*box);
    int finished = 0;
    QObject::connect(box, &QLineEdit::editingFinished, [&] { ++finished; });
    for (int i = 0; i < 3; ++i) {
        box->setFocus(Qt::MouseFocusReason);
        win.other->setFocus(Qt::TabFocusReason);
    }
    EXPECT_EQ(j.log,
              (std::vector<std::string> {"GotFocus", "LostFocus", "GotFocus", "LostFocus", "GotFocus", "LostFocus"}));
    EXPECT_LT(finished, 3) << "LostFocus is raised on every focus change, unlike editingFinished";
}

TEST(TextBoxFocus, AnotherWindowTakingTheKeyboardIsNoFocusLoss)
{
    ctest::ShownWindow win;
    auto* box = win.Add(new qc::TextBox);
    win.ShowActive();
    box->setFocus();
    Journal j(*box);
    FocusEvents qtEvents;
    box->installEventFilter(&qtEvents);
    QWidget popup; // stands for a message box
    popup.show();
    popup.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&popup));
    popup.hide();
    win.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&win.window));
    EXPECT_TRUE(box->hasFocus());
    EXPECT_EQ(qtEvents.outs, 1) << "Qt did not take the focus away: the test shows nothing";
    EXPECT_TRUE(j.log.empty()) << j.log.front();
}

// Whether a line edit shows the start of its text once painted (its cursor at the start, at the
// left edge).
bool ShowsStart(QLineEdit* box)
{
    box->grab();
    return box->cursorPosition() == 0 &&
        box->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() < box->width() / 4;
}

// A text set by code that is longer than the box shows its start ("2.99947338", not "9947338"),
// whether the box is out of focus or has the focus without typed text (a locked read-out), and also
// when the same text is set again; text the operator is typing keeps the cursor at its end. Change
// is raised as before: once per differing text.
TEST(TextBoxFocus, TextSetByCodeShowsItsStartUnlessTheOperatorIsTyping)
{
    ctest::ShownWindow win;
    auto* box = win.Add(new qc::TextBox);
    box->setFixedWidth(40);
    win.ShowActive();
    Journal j(*box);

    box->SetText("2.99947338");
    EXPECT_TRUE(ShowsStart(box));
    box->SetText("2.99947338"); // the same again: Qt moves the cursor to the end without textChanged
    EXPECT_TRUE(ShowsStart(box));
    box->setText("1.23456789012"); // Qt's own name, through the box
    EXPECT_TRUE(ShowsStart(box));
    box->SetLocked(true);
    box->setFocus();
    box->SetText("0.00012345678");
    EXPECT_TRUE(ShowsStart(box)) << "focus in a locked read-out is no typing";

    box->SetLocked(false);
    box->selectAll();
    qtest::Type(box, "12345678901234");
    box->SetText("98765432109876"); // the program answers while the operator types
    EXPECT_EQ(box->cursorPosition(), 14);
    EXPECT_FALSE(ShowsStart(box));
    win.other->setFocus();
    box->SetText("2.99947338");
    EXPECT_TRUE(ShowsStart(box)) << "out of focus the typed text no longer counts";

    std::vector<std::string> changes;
    std::copy_if(j.log.begin(), j.log.end(), std::back_inserter(changes),
                 [](const std::string& e) { return e == "Change"; });
    EXPECT_EQ(changes.size(), 5u + 14u) << "one Change per differing text set, one per typed key";
}

TEST(MultiLineTextBox, ScrollBarsNoWrapAndChangeOnlyOnDifference)
{
    qc::MultiLineTextBox box;
    int changes = 0;
    QObject::connect(&box, &qc::MultiLineTextBox::Change, [&] { ++changes; });
    box.SetLocked(true);
    const QString log = QString("line one\n").repeated(2000) + QString(500, QChar('x'));
    box.SetText(log);
    box.SetText(log);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(box.Text(), log);
    EXPECT_TRUE(box.Locked());
    EXPECT_EQ(box.lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(box.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(box.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

} // namespace
