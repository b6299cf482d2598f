// The two advanced register forms, child windows of the main window opened from the parameter
// form's "Advanced Settings" buttons:
//  - AdvancedModCSRBBitsForm "Advanced ModCSRB Bits Setup": MODULE_CSRB bits 7, 8, 12, 13 of the
//    module the parameter form shows;
//  - AdvancedChanCSRABitsForm "Advanced ChanCSRA Bits Setup": CHANNEL_CSRA bits 0, 1, 3, 4, 6,
//    17 .. 21 of the channel the parameter form's CHANCSRAChanNumEdit shows.
// They show the same cached words as the parameter form's register tab (its refreshes and channel
// switch set their boxes while they are open) and write through the same box handlers, so a bit
// set on one form survives a change of another bit on the other. The load shows the cached word
// (each box that turns checked writes the unchanged word back); Close unloads the form, writing
// nothing. Without the parameter form the boxes show and write nothing.
#pragma once
#include "ControlRegisterBits.h"

#include <QWidget>

class QGroupBox;
class QPushButton;

namespace qc {
class CheckBox;
}

class AdvancedRegisterBitsForm : public QWidget
{
    Q_OBJECT
public:
    enum class Word { ModCSRB, ChanCSRA };
    explicit AdvancedRegisterBitsForm(Word word);
    ~AdvancedRegisterBitsForm() override;

    void Form_Load();
    void CloseAdvancedModCSRBSetupCommand_Click();

    Word Shows() const { return word_; }
    // The box of a bit, or null when this form has no box for it.
    qc::CheckBox* Box(int bit) const;

    QGroupBox* Frame = nullptr; // EditModCSRBAdvancedFrame or EditChanCSRAFrame
    QPushButton* CloseAdvancedModCSRBSetupCommand = nullptr;

private:
    void Box_Click(int bit, qc::CheckBox* box);
    const std::vector<RegisterBit>& Bits() const;

    Word word_;
};

// Registers both forms under their names.
void RegisterAdvancedRegisterForms();
