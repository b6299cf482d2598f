/*
 * Holds the four fixed bit lists of the control-register boxes and ShowWordOnBoxes, which sets a
 * list's boxes from a register word. Each list is a function-local static vector, built on its
 * first call and returned by reference. The tab lists serve the parameter form's Control Registers
 * tab, and the advanced lists serve the advanced register forms. The two lists of one register
 * share no bit, so each box stands for exactly one bit of its word. Each entry pairs a bit number
 * with a box object name, a caption that begins with the bit in brackets and, for some ModCSRB tab
 * bits, a note label's name and text.
 */
#include "ControlRegisterBits.h"

#include "shell/Quilo16_Declarations.h"

#include <CheckBox.h>

#include <QString>

// Four of the five entries carry a note label; bit 11 has null note fields, so no note is shown
// beside its box.
const std::vector<RegisterBit>& ModCSRBTabBits()
{
    // A local static is initialised once, on first use, and lives until the program ends, so the
    // references the callers keep never dangle.
    static const std::vector<RegisterBit> bits = {
        {0, "ModulePullUpsCheck", "[0] Enable pullups for backplane bus lines", "ModCSRB_0_note",
         "(Enable for only one module per chassis)"},
        {4, "DirectorModuleCheck", "[4] Send triggers to trigger card and local backplane", "ModCSRB_4_note",
         "(Enable for only one module among all chassis)"},
        {6, "CrateMasterCheck", "[6] Chassis master module", "ModCSRB_6_note",
         "(Enable for only one module per chassis)"},
        {10, "EnableRunInhibitCheck", "[10] Enable run inhibit signal input", "Label2",
         "(Enable for only one module among all chassis)"},
        {11, "MultipleCratesCheck", "[11] Synchronize runs and distribute triggers among multiple chassis", nullptr,
         nullptr},
    };
    return bits;
}

// Entries must stay in ascending bit order, as the form builds its boxes top to bottom in list
// order.
const std::vector<RegisterBit>& ModCSRBAdvancedBits()
{
    static const std::vector<RegisterBit> bits = {
        {7, "ModuleGFTSELCheck",
         "[7] Select global fast trigger source (either external validation trigger (checked) or external fast "
         "trigger (unchecked), in case they are swapped at the front panel)",
         nullptr, nullptr},
        {8, "ModuleETSELCheck",
         "[8] Select external validation trigger source (either external fast trigger (checked) or external "
         "validation trigger (unchecked), in case they are swapped at the front panel)",
         nullptr, nullptr},
        {12, "ModuleSortEventsCheck",
         "[12] Sort events based on timestamps (all channels should have same settings to use this feature)", nullptr,
         nullptr},
        {13, "ModuleSendFTBackplaneCheck",
         "[13] Enable sending fast triggers to backplane (only one module can enable this option in each PCI bus "
         "segment of a chassis)",
         nullptr, nullptr},
    };
    return bits;
}

// Bits 5 and 14 are skipped here because other columns handle them; adding a box for either would
// give a second writer of the same bit.
const std::vector<RegisterBit>& ChanCSRATabBits()
{
    static const std::vector<RegisterBit> bits = {
        {2, "GoodCheck", "[2] Good channel", nullptr, nullptr},
        {7, "HistogrammingCheck", "[7] Histogram energies", nullptr, nullptr},
        {8, "TraceCaptureCheck", "[8] Capture trace", nullptr, nullptr},
        {9, "QDCCaptureCheck", "[9] Capture QDC sums", nullptr, nullptr},
        {10, "CFDTRigCheck", "[10] Enable CFD trigger", nullptr, nullptr},
        {11, "GlobalExternalTrigCheck", "[11] Require global external trigger for validation", nullptr, nullptr},
        {12, "CaptureESumsCheck", "[12] Capture raw energy sums and baseline", nullptr, nullptr},
        {13, "ChanTrigCheck", "[13] Require channel external trigger for validation", nullptr, nullptr},
        {15, "NormalPileupControlCheck", "[15] Normal pileup rejection control", nullptr, nullptr},
        {16, "InversePileupControlCheck", "[16] Inverse pileup rejection control", nullptr, nullptr},
    };
    return bits;
}

// Bit 4's box name has no Check suffix; code looks boxes up by these exact strings, so a renamed
// box would be skipped silently by ShowWordOnBoxes.
const std::vector<RegisterBit>& ChanCSRAAdvancedBits()
{
    static const std::vector<RegisterBit> bits = {
        {0, "ChanFTRIGSELCheck",
         "[0] Fast trigger selection (external fast trigger (checked) or selected group trigger (unchecked))", nullptr,
         nullptr},
        {1, "ModuleETRIGSELCheck",
         "[1] Module validation trigger selection (module veto input (checked) or module validation trigger "
         "(unchecked))",
         nullptr, nullptr},
        {3, "ChanETRIGSELCheck",
         "[3] Channel validation trigger selection (channel veto input (checked) or channel validation trigger "
         "(unchecked))",
         nullptr, nullptr},
        {4, "ChanSyncDataAcq", "[4] Block data acquisition if trace or header buffers are full", nullptr, nullptr},
        {6, "ChanEnableVetoCheck", "[6] Enable channel trigger veto", nullptr, nullptr},
        {17, "ChanEnableEnergyCutCheck", "[17] Enable \"no traces for large pulses\" feature", nullptr, nullptr},
        {18, "ChanGroupTrigSelCheck",
         "[18] Group trigger selection (external group trigger (checked) or local fast trigger (unchecked))", nullptr,
         nullptr},
        {19, "ChanVetoSelCheck",
         "[19] Channel veto selection (channel validation trigger (checked) or front panel channel veto (unchecked))",
         nullptr, nullptr},
        {20, "ModVetoSelCheck",
         "[20] Module veto selection (module validation trigger (checked) or front panel module veto (unchecked))",
         nullptr, nullptr},
        {21, "EnaRecordExtTSCheck",
         "[21] Enable (checked) or disable (unchecked) recording of external clock timestamps in event header", nullptr,
         nullptr},
    };
    return bits;
}

// A null root changes nothing. Example: word 0x1001 on the ModCSRB advanced list checks
// ModuleSortEventsCheck (bit 12) and clears the bit 7, 8 and 13 boxes; bit 0 has no box in that
// list.
void ShowWordOnBoxes(QWidget* root, const std::vector<RegisterBit>& bits, uint32_t word)
{
    if (!root)
        return;
    for (const RegisterBit& b : bits) {
        // findChild searches the whole tree below root by default, so boxes nested in frames are
        // found.
        auto* box = root->findChild<qc::CheckBox*>(QString::fromLatin1(b.box));
        if (!box)
            continue;
        // The bit number is narrowed to the library's 16-bit argument, and only a return of
        // exactly 1 checks the box; any other value clears it.
        box->SetValue(qd::APP32_TstBit(static_cast<uint16_t>(b.bit), word) == 1);
        // Repaint draws the box at once instead of waiting for the event loop, so the new state
        // shows even while a longer job keeps the loop busy.
        box->repaint();
    }
}
