// Shared procedures of the program.
#pragma once
#include <string>

// Hexadecimal text to the unsigned value of a 32-bit word, as a Double (0 .. 4294967295).
// Blank or unreadable text gives 0, never an error. A text of exactly four characters first gets
// "0000" put in front of it, in the caller's variable. Blanks are ignored, digits may be upper or
// lower case, and reading stops at the first other character ("1F.5" gives 31). Digits that spell a
// value above FFFFFFFF give 0.
double HexStringToUnsigned(std::string& text);

// The eight upper-case hexadecimal digits of a 32-bit word ("0000000A"), from its unsigned value
// (0 .. 4294967295) or its signed one (-2147483648 .. -1 gives the two's complement digits). The
// value is rounded to a whole number first, halves to even. Any other value gives the empty text.
std::string UnsignedToHexString(const double& value);

class QWidget;
class QString;

// True when a loaded form (the main window included) has exactly this name; case matters. Asking
// never loads a form.
bool IsFormLoaded(const QString& formName);

// Takes the Close command from the window: its close button and close command do nothing; only
// the program closes it.
void RemoveCloseMenuItem(QWidget* form);

// Centres the child window in the main window while the main window is in its normal state:
// Top = (main height - child height) \ 2, Left = (main width - child width) \ 2 in twips of the
// outer sizes, the child's size unchanged. Nothing happens while the main window is minimised or
// maximised.
void CenterChildForm(QWidget* mainWindow, QWidget* child);
