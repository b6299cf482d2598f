/*
 * Turns Qt key and focus events into the KeyDown, KeyPress, GotFocus and LostFocus signals of
 * TextBox, and sets line-edit text so that it shows its start. KeyCodeOf maps an event to a key
 * code, trying the keypad table first and the punctuation table last. keyPressEvent emits KeyDown
 * with that code, then KeyPress with the character from KeyAsciiOf. The handlers' changes to those
 * by-reference codes decide what QLineEdit does with the key. MultiLineTextBox only sets its wrap
 * and scroll-bar modes and forwards textChanged as Change.
 */
#include "TextBox.h"

#include "FlexGrid.h" // KeyAsciiOf, ShiftCode

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPointer>

namespace qc {

namespace {

// Shifted characters of the US keyboard map to the code of their key.
int PunctuationCode(int key)
{
    switch (key) {
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 222;
    case Qt::Key_Exclam:
        return '1';
    case Qt::Key_At:
        return '2';
    case Qt::Key_NumberSign:
        return '3';
    case Qt::Key_Dollar:
        return '4';
    case Qt::Key_Percent:
        return '5';
    case Qt::Key_AsciiCircum:
        return '6';
    case Qt::Key_Ampersand:
        return '7';
    case Qt::Key_Asterisk:
        return '8';
    case Qt::Key_ParenLeft:
        return '9';
    case Qt::Key_ParenRight:
        return '0';
    default:
        return 0;
    }
}

int KeypadCode(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return 96 + (key - Qt::Key_0);
    switch (key) {
    case Qt::Key_Asterisk:
        return 106;
    case Qt::Key_Plus:
        return 107;
    case Qt::Key_Minus:
        return 109;
    case Qt::Key_Period:
    case Qt::Key_Comma:
        return 110;
    case Qt::Key_Slash:
        return 111;
    case Qt::Key_Enter:
        return 13;
    default:
        return 0;
    }
}

// A focus change that is no change between controls: the window or a popup took the keyboard.
bool WindowSwitch(const QFocusEvent* e)
{
    return e->reason() == Qt::ActiveWindowFocusReason || e->reason() == Qt::PopupFocusReason;
}

} // namespace

int KeyCodeOf(const QKeyEvent* e)
{
    const int key = e->key();
    // Keypad keys get their own codes first; a keypad key without an entry, such as an arrow,
    // returns 0 there and falls through to the general mapping.
    if (e->modifiers().testFlag(Qt::KeypadModifier))
        if (const int code = KeypadCode(key))
            return code;
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9))
        return key; // Qt's codes of letters and digits are their upper-case characters
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return 112 + (key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Clear:
        return 12;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Print:
        return 44;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_Help:
        return 47;
    case Qt::Key_Menu:
        return 93;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    default:
        // Keys not listed, such as a shifted "!", go to PunctuationCode, which gives 0 for a key
        // it does not know.
        return PunctuationCode(key);
    }
}

void SetTextShowingStart(QLineEdit* box, const QString& text)
{
    // Read before setText, because setText clears the modified flag; afterwards the box could no
    // longer tell that the operator was typing.
    const bool typing = box->hasFocus() && box->isModified();
    // Qualified so that TextBox::setText, which hides this one and calls back into this function,
    // does not recurse.
    box->QLineEdit::setText(text); // the cursor goes to the end, so the box shows the end
    if (!typing)
        box->setCursorPosition(0);
}

TextBox::TextBox(QWidget* parent) : QLineEdit(parent)
{
    // Every textChanged, from typing or from code, is forwarded as Change without its text
    // argument.
    connect(this, &QLineEdit::textChanged, this, [this] { emit Change(); });
}

void TextBox::keyPressEvent(QKeyEvent* event)
{
    event->accept(); // whatever happens, the key stays with the box
    // A KeyDown or KeyPress handler may delete the box; the guarded pointer then becomes null, and
    // the method stops before touching this again.
    QPointer<TextBox> self(this);
    const int code = KeyCodeOf(event);
    // keyCode is the copy handed to KeyDown by reference; code keeps the original, so a handler's
    // change can be seen afterwards.
    int keyCode = code;
    if (code != 0) {
        emit KeyDown(keyCode, ShiftCode(event->modifiers()));
        if (!self)
            return;
    }
    const int ascii = KeyAsciiOf(event);
    // Tab (9) is handled like a key without a character: it never reaches KeyPress and goes to
    // QLineEdit's own handling.
    if (ascii == 0 || ascii == 9) {
        // No character: the key's own action, unless KeyDown cancelled it.
        if (keyCode != 0 || code == 0)
            QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    int keyAscii = ascii;
    emit KeyPress(keyAscii);
    if (!self || keyAscii == 0)
        return;
    // An unchanged character goes through QLineEdit; a replacement is applied here: 8 deletes one
    // character back, 32 and above is inserted, and other replacements below 32 do nothing.
    if (keyAscii == ascii) {
        QLineEdit::keyPressEvent(event);
        event->accept();
    } else if (keyAscii == 8) {
        backspace();
    } else if (keyAscii >= 32) {
        insert(QString(QChar(keyAscii)));
    }
}

void TextBox::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    if (!WindowSwitch(event))
        emit GotFocus();
}

void TextBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (!WindowSwitch(event))
        emit LostFocus();
}

MultiLineTextBox::MultiLineTextBox(QWidget* parent) : QPlainTextEdit(parent)
{
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    connect(this, &QPlainTextEdit::textChanged, this, [this] { emit Change(); });
}

void MultiLineTextBox::SetText(const QString& text)
{
    // Skipping identical text keeps setPlainText from resetting the document and raising Change
    // for nothing.
    if (text != toPlainText())
        setPlainText(text);
}

} // namespace qc
