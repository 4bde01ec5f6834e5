// The align dialog of the label view: one horizontal and one vertical
// alignment for the selected objects and whether they align to the label.
// OK writes the choice as one flags word (TLabel::AlignSelection reads it)
// to the caller's word and keeps it as the preset for the next time
// (preferences "AlignDirection").
//
// Flags: 0x10 left edges, 0x20 centres, 0x40 right edges, 0x80 spread
// across; 0x1 tops, 0x2 middles, 0x4 bottoms, 0x8 spread down; 0x1000
// relative to the label.
#pragma once

#include "platform/framework/TDialog.h"

#include <cstdint>

class TCheckBox;
class TModule;
class TRadioButton;

// One check state per control, in control order.
struct TAlignXfer {
    uint16_t State[11] = {};
};

class TAlignDialog : public TDialog {
public:
    static constexpr int ResourceId = 10;
    // Controls in creation order (the order of the transfer record).
    static constexpr int ControlIds[11] = {112, 110, 109, 108, 111, 113, 107, 106, 104, 105, 114};
    // The group boxes of the horizontal and the vertical choices.
    static constexpr int HorizontalGroupId = 115;
    static constexpr int VerticalGroupId = 116;

    // flags: the caller's word, written on OK.
    TAlignDialog(TWindow* parent, int32_t* flags, int resId = ResourceId, TModule* module = nullptr);

    // The control of an identifier (check box 112 or a radio button).
    TCheckBox* GetControl(int id) const;
    // The flags word of a transfer record.
    static int32_t FlagsFromXfer(const TAlignXfer& xfer);
    // The transfer record a preset gives.
    static TAlignXfer XferFromFlags(int32_t preset);

    bool CanClose() override;

protected:
    void SetupWindow() override;

private:
    int32_t* Flags;
    TAlignXfer Xfer;
    TCheckBox* Controls[11] = {};
};
