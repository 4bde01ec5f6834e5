/*
 * Builds a message bar whose mode indicators are disabled text gadgets, one for each requested bit
 * in a static table. The constructor appends them through the base class, while later insertions
 * at the end are redirected to stand before them. On idle, every requested indicator is enabled or
 * disabled from its current state: lock keys are read from the keyboard, other modes from bits the
 * program sets.
 */
#include "platform/framework/TStatusBar.h"

#include "platform/framework/KeyboardInput.h"

namespace {

struct TIndicator {
    UINT mode;
    int id;
    const char* text;
};

// The order here is the order of the indicators on the bar.
constexpr TIndicator Indicators[] = {
    {TStatusBar::ExtendSelection, IDG_STATUS_EXT, "EXT"}, {TStatusBar::CapsLock, IDG_STATUS_CAPS, "CAPS"},
    {TStatusBar::NumLock, IDG_STATUS_NUM, "NUM"},         {TStatusBar::ScrollLock, IDG_STATUS_SCRL, "SCRL"},
    {TStatusBar::Overtype, IDG_STATUS_OVR, "OVR"},        {TStatusBar::RecordingMacro, IDG_STATUS_REC, "REC"},
};

} // namespace

TStatusBar::TStatusBar(TWindow* parent, TGadget::TBorderStyle borderStyle, UINT modeIndicators, const LOGFONT* font)
    : TMessageBar(parent, font), BorderStyle(borderStyle), ModeIndicators(modeIndicators)
{
    if (TTextGadget* message = GetMessageGadget())
        message->SetBorderStyle(borderStyle);
    for (const TIndicator& ind : Indicators) {
        if (!(modeIndicators & ind.mode))
            continue;
        // The width is one character more than the text: "CAPS" gets 5.
        auto* g = new TTextGadget(ind.id, borderStyle, TTextGadget::Center, UINT(std::string(ind.text).size()) + 1,
                                  ind.text);
        g->SetEnabled(false);
        // The base version is called on purpose: this class's Insert would put each new indicator
        // before the first one and upset the table's order.
        TGadgetWindow::Insert(*g, After, nullptr);
    }
    Attr.H = GetDesiredHeight();
}

TGadget* TStatusBar::FirstIndicator() const
{
    for (const auto& g : Gadgets)
        for (const TIndicator& ind : Indicators)
            if (g->GetId() == ind.id)
                return g.get();
    return nullptr;
}

void TStatusBar::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling)
{
    gadget.SetBorderStyle(BorderStyle);
    if (placement == After && !sibling)
        if (TGadget* first = FirstIndicator()) {
            TGadgetWindow::Insert(gadget, Before, first);
            return;
        }
    TGadgetWindow::Insert(gadget, placement, sibling);
}

void TStatusBar::SetModeIndicator(TModeIndicator indicator, bool on)
{
    // For the three lock keys the stored bit has no effect, since GetModeIndicator asks the
    // keyboard.
    if (on)
        ModeStates |= indicator;
    else
        ModeStates &= ~UINT(indicator);
}

bool TStatusBar::GetModeIndicator(TModeIndicator indicator) const
{
    switch (indicator) {
    case CapsLock:
        return (GetKeyState(VK_CAPITAL) & 1) != 0;
    case NumLock:
        return (GetKeyState(VK_NUMLOCK) & 1) != 0;
    case ScrollLock:
        return (GetKeyState(VK_SCROLL) & 1) != 0;
    default:
        return (ModeStates & indicator) != 0;
    }
}

bool TStatusBar::IdleAction(long idleCount)
{
    // Once per idle period is enough, so later counts skip the refresh.
    if (idleCount == 0)
        for (const TIndicator& ind : Indicators)
            if (ModeIndicators & ind.mode)
                if (TGadget* g = GadgetWithId(ind.id))
                    g->SetEnabled(GetModeIndicator(TModeIndicator(ind.mode)));
    return TMessageBar::IdleAction(idleCount);
}
