// The check boxes of the two control registers, one box per bit: the MODULE_CSRB word of the module
// the parameter form shows and the CHANNEL_CSRA word of the channel its CHANCSRAChanNumEdit shows.
// Each set lists its boxes in ascending bit order, the order in which they are shown and set.
//
// Bits without a box (MODULE_CSRB 1, 2, 3, 5, 9, 14-31; CHANNEL_CSRA 5, 14, 22-31) are carried
// unchanged by every write; bits 5 and 14 of CHANNEL_CSRA are the polarity and gain columns of
// AnalogGrid.
#pragma once
#include <cstdint>
#include <vector>

class QWidget;

namespace qc {
class CheckBox;
}

struct RegisterBit
{
    int bit;
    const char* box; // objectName of the check box
    const char* caption;
    const char* noteName; // note label beside the box, or null
    const char* note;
};

// On the "Control Registers" tab of the parameter form.
const std::vector<RegisterBit>& ModCSRBTabBits(); // 0, 4, 6, 10, 11
const std::vector<RegisterBit>& ChanCSRATabBits(); // 2, 7, 8, 9, 10, 11, 12, 13, 15, 16
// On the advanced register forms AdvancedModCSRBBitsForm and AdvancedChanCSRABitsForm.
const std::vector<RegisterBit>& ModCSRBAdvancedBits(); // 7, 8, 12, 13
const std::vector<RegisterBit>& ChanCSRAAdvancedBits(); // 0, 1, 3, 4, 6, 17, 18, 19, 20, 21

// Shows a word on the boxes of a set found below root by name: each box is checked when
// APP32_TstBit(bit, word) is 1, else cleared, and repainted at once. Setting a box raises its Click
// when its state changes (the echo write of its handler). A box that root does not hold is skipped.
void ShowWordOnBoxes(QWidget* root, const std::vector<RegisterBit>& bits, uint32_t word);
