/*
 * Converts between one packed flags word and the check states of eleven controls. The constructor
 * builds the controls in record order and hands the base class the record as its transfer buffer.
 * SetupWindow fills that record from the stored preset before the base set-up runs. CanClose reads
 * the controls back into it, packs them and writes the word to the caller and to the preset. Both
 * conversions are static and work on a record alone, without a window.
 */
#include "designer/ui/view/TAlignDialog.h"

#include "designer/ui/frame/DialogTexts.h"
#include "designer/model/services/TDeskTop.h"

namespace {

// Control index in the record, and the flag bit it chooses.
struct TChoice {
    int index;
    int32_t bit;
};
// The first match wins, in this order, for each group.
constexpr TChoice Horizontal[] = {{2, 0x10}, {1, 0x20}, {4, 0x40}, {5, 0x80}};
// The order decides when a preset holds several bits of a group: 0x3 selects index 9 (bit 0x1),
// and bit 0x2 is dropped.
constexpr TChoice Vertical[] = {{9, 0x1}, {7, 0x2}, {6, 0x4}, {10, 0x8}};
constexpr int HorizontalNone = 3;
constexpr int VerticalNone = 8;
constexpr int RelativeIndex = 0;

const char* const Captions[11] = {"Relative to the label", "Centres", "Left edges",  "No change", "Right edges",
                                  "Space evenly",          "Bottoms", "Middles",     "No change", "Tops",
                                  "Space evenly"};

} // namespace

TAlignDialog::TAlignDialog(TWindow* parent, int32_t* flags, int resId, TModule*)
    : TDialog(parent, resId), Flags(flags)
{
    SetWindowText(DialogText(resId, "Title", "Align").c_str());
    Controls[0] = new TCheckBox(this, ControlIds[0], DialogText(resId, ControlIds[0], Captions[0]).c_str());
    // One index serves ControlIds, Captions, Controls and the record's State, so a new control
    // must be entered at the same place in each.
    for (int i = 1; i < 11; ++i) {
        // Each direction's choices stand in a group of their own, so that
        // its "No change" and "Space evenly" tell themselves apart.
        if (i == 1)
            new TGroupBox(this, HorizontalGroupId, DialogText(resId, HorizontalGroupId, "Horizontal").c_str());
        else if (i == 6)
            new TGroupBox(this, VerticalGroupId, DialogText(resId, VerticalGroupId, "Vertical").c_str());
        auto* radio = new TRadioButton(this, ControlIds[i], DialogText(resId, ControlIds[i], Captions[i]).c_str());
        // Each group starts a new run of radio buttons.
        if (i == 1 || i == 6)
            radio->Attr.Style |= WS_GROUP;
        Controls[i] = radio;
    }
    new TButton(this, IDOK, DialogText(resId, IDOK, "OK").c_str(), 0, 0, 0, 0, true);
    new TButton(this, IDCANCEL, DialogText(resId, IDCANCEL, "Cancel").c_str());
    SetTransferBuffer(&Xfer);
}

TCheckBox* TAlignDialog::GetControl(int id) const
{
    for (int i = 0; i < 11; ++i)
        if (ControlIds[i] == id)
            return Controls[i];
    return nullptr;
}

TAlignXfer TAlignDialog::XferFromFlags(int32_t preset)
{
    // The record starts with all states zero, so just the chosen entries need setting. A preset of
    // 0x1021 checks index 0 (0x1000), index 1 (0x20) and index 9 (0x1).
    TAlignXfer xfer;
    xfer.State[RelativeIndex] = (preset & 0x1000) ? BF_CHECKED : BF_UNCHECKED;
    int horizontal = HorizontalNone;
    for (const TChoice& c : Horizontal)
        if (preset & c.bit) {
            horizontal = c.index;
            break;
        }
    int vertical = VerticalNone;
    for (const TChoice& c : Vertical)
        if (preset & c.bit) {
            vertical = c.index;
            break;
        }
    xfer.State[horizontal] = BF_CHECKED;
    xfer.State[vertical] = BF_CHECKED;
    return xfer;
}

int32_t TAlignDialog::FlagsFromXfer(const TAlignXfer& xfer)
{
    // A group left on "No change" matches none of its choices and adds no bit, so both groups on
    // it give 0, or 0x1000 with the check box set.
    int32_t flags = xfer.State[RelativeIndex] == BF_CHECKED ? 0x1000 : 0;
    for (const TChoice& c : Horizontal)
        if (xfer.State[c.index] == BF_CHECKED) {
            flags |= c.bit;
            break;
        }
    for (const TChoice& c : Vertical)
        if (xfer.State[c.index] == BF_CHECKED) {
            flags |= c.bit;
            break;
        }
    return flags;
}

void TAlignDialog::SetupWindow()
{
    // The preset of the last OK chooses the buttons.
    Xfer = XferFromFlags(DeskTop.AlignDirection);
    TDialog::SetupWindow();
}

bool TAlignDialog::CanClose()
{
    const bool result = TDialog::CanClose();
    // The record must be refreshed from the controls before it is packed, or it would still hold
    // the preset.
    TransferData(tdGetData);
    const int32_t flags = FlagsFromXfer(Xfer);
    // The caller may pass null; the choice is then kept as the preset alone.
    if (Flags)
        *Flags = flags;
    DeskTop.AlignDirection = flags;
    return result;
}
