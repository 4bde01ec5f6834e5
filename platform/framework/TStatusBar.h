// The status bar: a message bar for the frame's bottom edge. Gadgets
// inserted into it take the bar's border style; its mode indicators (the
// lock and mode keys named in the constructor) stay at its right end and
// show greyed while their key is off.
#pragma once

#include "platform/framework/TGadgetWindow.h"

class TStatusBar : public TMessageBar {
public:
    enum TModeIndicator {
        ExtendSelection = 0x01,
        CapsLock = 0x02,
        NumLock = 0x04,
        ScrollLock = 0x08,
        Overtype = 0x10,
        RecordingMacro = 0x20,
    };

    TStatusBar(TWindow* parent = nullptr, TGadget::TBorderStyle borderStyle = TGadget::Recessed,
               UINT modeIndicators = 0, const LOGFONT* font = nullptr);

    // Inserts before the mode indicators when placed at the end.
    void Insert(TGadget& gadget, TPlacement placement = After, TGadget* sibling = nullptr) override;

    TGadget::TBorderStyle GetBorderStyle() const { return BorderStyle; }
    UINT GetModeIndicators() const { return ModeIndicators; }
    // Sets a mode indicator on or off (the ones the keys do not tell).
    void SetModeIndicator(TModeIndicator indicator, bool on);
    bool GetModeIndicator(TModeIndicator indicator) const;

    bool IdleAction(long idleCount) override;

private:
    TGadget* FirstIndicator() const;

    TGadget::TBorderStyle BorderStyle;
    UINT ModeIndicators;
    UINT ModeStates = 0;
};
