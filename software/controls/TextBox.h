// Text boxes and their events.
//
// TextBox (single line):
//  - Change whenever the text changes, by typing or by code; setting the text it already has
//    raises nothing, and setting it by code raises Change only (no key events).
//  - One key event raises KeyDown(keyCode, shift), then, for a key that types a character,
//    KeyPress(keyAscii). Key codes (KeyCodeOf): 13 Enter, 27 Esc, 8 Backspace,
//    9 Tab, 37..40 Left/Up/Right/Down, 46 Delete, 65..90 letters, 48..57 digits, 112.. F1...;
//    shift: 1 Shift, 2 Ctrl, 4 Alt. Character codes: 13 Enter, 27 Esc, 8 Backspace, 1..26
//    Ctrl+letter, else the typed character. A KeyPress handler may swallow the character by
//    setting the code to 0, or replace it by another one. A KeyDown handler that sets the key
//    code to 0 cancels the box's own action of a key that types no character (arrows, Delete).
//    Keys never travel on to the parent widget.
//  - GotFocus and LostFocus on every focus change between controls, whether the text changed or
//    not (not Qt's editingFinished, which skips unchanged text). A switch to another window or a
//    popup (a message box, a menu) takes the keyboard away without a focus event.
//  - Locked (read-only) and Border (off gives the borderless box of the grid cell editors).
//  - Text set by code (SetText or setText through a TextBox) that is longer than the box shows its
//    start, unless the operator is typing in the box (it has the focus and holds typed text): then
//    the cursor stays at the end as Qt puts it.
// MultiLineTextBox: a multi-line box with both scroll bars (lines do not wrap), Change as above,
// Locked; the log viewer's text box.
#pragma once
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QString>

class QKeyEvent;

namespace qc {

// The key code of a key event (the list above), 0 for a key without one.
int KeyCodeOf(const QKeyEvent* event);

// Sets the text of a line edit by code (raising what setText raises) and shows its start, unless
// the operator is typing in the box (it has the focus and holds typed text).
void SetTextShowingStart(QLineEdit* box, const QString& text);

class TextBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget* parent = nullptr);

    QString Text() const { return text(); }
    void SetText(const QString& text) { SetTextShowingStart(this, text); }
    // Hides QLineEdit's setText, so that the program's every text shows its start.
    void setText(const QString& text) { SetTextShowingStart(this, text); }

    bool Locked() const { return isReadOnly(); }
    void SetLocked(bool locked) { setReadOnly(locked); }
    bool Border() const { return hasFrame(); }
    void SetBorder(bool on) { setFrame(on); }

signals:
    void Change();
    void KeyDown(int& keyCode, int shift);
    void KeyPress(int& keyAscii);
    void GotFocus();
    void LostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

class MultiLineTextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit MultiLineTextBox(QWidget* parent = nullptr);

    QString Text() const { return toPlainText(); }
    // Raises Change only when the text differs.
    void SetText(const QString& text);

    bool Locked() const { return isReadOnly(); }
    void SetLocked(bool locked) { setReadOnly(locked); }

signals:
    void Change();
};

} // namespace qc
