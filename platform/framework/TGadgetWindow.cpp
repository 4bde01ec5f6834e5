/*
 * Keeps an ordered row of gadgets that the window owns, places them, paints them and passes mouse
 * input to them. The font comes first: its metrics give the gadgets' desired sizes, from which
 * LayoutSession works out the Bounds that painting and hit testing use. Whatever changes the font,
 * the gadgets or the window's size must therefore end in LayoutSession. The message bar adds one
 * text gadget that takes the spare width, and remembers its message while a hint covers it.
 */
#include "platform/framework/TGadgetWindow.h"

#include "platform/framework/TDC.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>

namespace {

// Pixels around the gadgets and between two gadgets.
constexpr int WindowMargin = 2;
// The layout puts this between visible gadgets only; a hidden one leaves no gap.
constexpr int Spacing = 2;

// A negative LOGFONT height gives the height of the characters without the internal leading: 11
// pixels are about 8 points at 96 dots per inch (8 * 96 / 72 = 10.7).
LOGFONT InterfaceFont()
{
    return MakeLogFont("MS Sans Serif", -11);
}

} // namespace

DEFINE_RESPONSE_TABLE1(TGadgetWindow, TWindow)
    EV_WM_SIZE,
    EV_WM_LBUTTONDOWN,
    EV_WM_LBUTTONUP,
    EV_WM_LBUTTONDBLCLK,
    EV_WM_MOUSEMOVE,
END_RESPONSE_TABLE;

// When measuring is put off, FontHandle stays null and the default metrics (height 13, character
// width 6) serve for Attr.H and for layouts until the first Paint.
TGadgetWindow::TGadgetWindow(TWindow* parent, const LOGFONT* font)
    : TWindow(parent), Font(font ? *font : InterfaceFont())
{
    Attr.Style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS;
    SetBkgndColor(GetSysColor(COLOR_BTNFACE));
    if (!MeasureWhenPainted)
        Measure();
    Attr.H = GetDesiredHeight();
}

bool TGadgetWindow::MeasureWhenPainted = false;

// Read only when a gadget window is made; windows that exist already keep the way they started
// with.
void TGadgetWindow::SetMeasureWhenPainted(bool on)
{
    MeasureWhenPainted = on;
}

// The window goes first, while its gadgets and font still exist, then the gadgets, then the font
// they paint with. Gadgets deleted here get no Removed call.
TGadgetWindow::~TGadgetWindow()
{
    Destroy();
    Gadgets.clear();
    if (FontHandle)
        DeleteObject(FontHandle);
}

// Makes the font object anew from Font and reads its metrics. If a step fails, the earlier metrics
// stay in force. Callers must set the height and lay out again afterwards, as this does neither.
void TGadgetWindow::Measure()
{
    // Set even if the font cannot be made, so that Paint does not try again each time.
    Measured = true;
    if (FontHandle)
        DeleteObject(FontHandle);
    FontHandle = CreateFontIndirectA(&Font);
    HDC dc = CreateCompatibleDC(nullptr);
    if (dc && FontHandle) {
        HGDIOBJ old = SelectObject(dc, FontHandle);
        TEXTMETRICA tm{};
        if (GetTextMetricsA(dc, &tm)) {
            // At least 1, so that a font reporting 0 does not make the text vanish from the
            // layout.
            FontHeight = std::max<LONG>(1, tm.tmHeight);
            AveCharWidth = std::max<LONG>(1, tm.tmAveCharWidth);
        }
        // The old font goes back in before the context is deleted, so that FontHandle is not left
        // selected in it.
        SelectObject(dc, old);
    }
    if (dc)
        DeleteDC(dc);
}

// Falls back on the average width when there is no font object yet or measuring fails: 5
// characters of 6 pixels count as 30.
int TGadgetWindow::GetTextWidth(const std::string& text) const
{
    HDC dc = FontHandle ? CreateCompatibleDC(nullptr) : nullptr;
    if (!dc)
        return int(text.size()) * AveCharWidth;
    HGDIOBJ old = SelectObject(dc, FontHandle);
    SIZE extent{};
    const bool measured = GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &extent);
    SelectObject(dc, old);
    DeleteDC(dc);
    return measured ? int(extent.cx) : int(text.size()) * AveCharWidth;
}

// The order matters: the height and the layout both use the metrics that Measure has just renewed.
void TGadgetWindow::SetFont(const LOGFONT& font)
{
    Font = font;
    Measure();
    Attr.H = GetDesiredHeight();
    LayoutSession();
}

// Counts the widest border of all gadgets, hidden ones too, and at least 1. With a font height of
// 13 and one-pixel borders this is 13 + 2 + 4 + 2 = 21; an embossed gadget makes it 23.
int TGadgetWindow::GetDesiredHeight() const
{
    int border = 0;
    for (const auto& g : Gadgets)
        border = std::max(border, g->BorderWidth());
    return FontHeight + 2 * std::max(border, 1) + 2 * WindowMargin + 2;
}

// The gadget must have been made with new and belong to no other window, since the window will
// delete it. A sibling that is not in this window puts the gadget at the end, whatever the
// placement.
void TGadgetWindow::Insert(TGadget& gadget, TPlacement placement, TGadget* sibling)
{
    std::unique_ptr<TGadget> owned(&gadget);
    auto it = Gadgets.end();
    if (sibling) {
        it = std::find_if(Gadgets.begin(), Gadgets.end(), [&](const auto& g) { return g.get() == sibling; });
        if (it != Gadgets.end() && placement == After)
            ++it;
    } else if (placement == Before) {
        it = Gadgets.begin();
    }
    // Window is set before Inserted and the layout, because the gadget asks it for font metrics in
    // GetDesiredSize.
    gadget.Window = this;
    Gadgets.insert(it, std::move(owned));
    gadget.Inserted();
    LayoutSession();
}

// The caller must delete the gadget it gets back. Capture is let go first, so that it does not
// point to a gadget the window no longer owns.
TGadget* TGadgetWindow::Remove(TGadget& gadget)
{
    auto it = std::find_if(Gadgets.begin(), Gadgets.end(), [&](const auto& g) { return g.get() == &gadget; });
    if (it == Gadgets.end())
        return nullptr;
    if (Capture == &gadget)
        GadgetReleaseCapture(gadget);
    TGadget* released = it->release();
    Gadgets.erase(it);
    // The gadget has left the list here but can still reach its window; Window is cleared only
    // after the call.
    released->Removed();
    released->Window = nullptr;
    LayoutSession();
    return released;
}

TGadget* TGadgetWindow::NextGadget(const TGadget& gadget) const
{
    // Comparing i + 1 with the size keeps an empty list from wrapping round below zero. The last
    // gadget and an unknown one both give null.
    for (size_t i = 0; i + 1 < Gadgets.size(); ++i)
        if (Gadgets[i].get() == &gadget)
            return Gadgets[i + 1].get();
    return nullptr;
}

// With several gadgets of one identifier the first in the row is found. Separators have the
// identifier 0.
TGadget* TGadgetWindow::GadgetWithId(int id) const
{
    for (const auto& g : Gadgets)
        if (g->GetId() == id)
            return g.get();
    return nullptr;
}

TGadget* TGadgetWindow::GadgetFromPoint(const POINT& point) const
{
    for (const auto& g : Gadgets)
        if (g->PtIn(point))
            return g.get();
    return nullptr;
}

// Fails when a gadget holds the capture already, even this same one, and before the window exists.
bool TGadgetWindow::GadgetSetCapture(TGadget& gadget)
{
    if (Capture || !IsWindow())
        return false;
    Capture = &gadget;
    SetCapture();
    return true;
}

// Only the holder can let go; a call for another gadget changes nothing.
void TGadgetWindow::GadgetReleaseCapture(TGadget& gadget)
{
    if (Capture != &gadget)
        return;
    Capture = nullptr;
    ReleaseCapture();
}

// Works in two passes: the first adds up the desired widths, the second places the gadgets. In a
// client 300 wide with three gadgets that want 66 each, the first being wide as possible, 300 - 4
// - 4 = 292 is available and 292 - 132 = 160 is spare. They lie at 2 to 162, 164 to 230 and 232 to
// 298.
void TGadgetWindow::LayoutSession()
{
    // Before the window exists the size it is to be made with stands in for the client area.
    const RECT client = IsWindow() ? GetClientRect() : RECT{0, 0, Attr.W, Attr.H};
    const int top = WindowMargin;
    const int bottom = std::max<int>(top, client.bottom - WindowMargin);
    // Desired widths, and what is left for the gadgets that take the rest.
    std::vector<LONG> widths(Gadgets.size(), 0);
    int fixed = 0;
    int wide = 0;
    int shown = 0;
    for (size_t i = 0; i < Gadgets.size(); ++i) {
        TGadget& g = *Gadgets[i];
        if (!g.IsVisible())
            continue;
        ++shown;
        SIZE size{0, 0};
        g.GetDesiredSize(size);
        widths[i] = size.cx;
        if (g.WideAsPossible)
            ++wide;
        else
            fixed += size.cx;
    }
    const int available = std::max(0, int(client.right) - 2 * WindowMargin - Spacing * std::max(0, shown - 1));
    const int spare = std::max(0, available - fixed);
    int wideLeft = wide;
    int spareLeft = spare;
    int x = WindowMargin;
    for (size_t i = 0; i < Gadgets.size(); ++i) {
        TGadget& g = *Gadgets[i];
        if (!g.IsVisible()) {
            // An empty rectangle, so that no old bounds remain; x does not move on.
            g.Bounds = RECT{x, top, x, top};
            continue;
        }
        LONG w = widths[i];
        if (g.WideAsPossible) {
            // Dividing what is left by the gadgets still to come uses up the rounding: 101 spare
            // pixels for two gadgets give 50 and then 51. A gadget that wants more than its share
            // keeps its desired width.
            const int share = wideLeft > 0 ? spareLeft / wideLeft : 0;
            w = std::max<LONG>(w, share);
            spareLeft -= share;
            --wideLeft;
        }
        g.Bounds = RECT{x, top, LONG(x + w), bottom};
        x += int(w) + Spacing;
    }
    if (IsWindow())
        Invalidate(true);
}

void TGadgetWindow::GadgetChangedSize(TGadget&)
{
    LayoutSession();
}

// Laid out once more, as the real client area is known only now.
void TGadgetWindow::SetupWindow()
{
    TWindow::SetupWindow();
    LayoutSession();
}

void TGadgetWindow::EvSize(UINT sizeType, const SIZE& size)
{
    TWindow::EvSize(sizeType, size);
    LayoutSession();
}

void TGadgetWindow::Paint(TDC& dc, bool, RECT& rect)
{
    if (!Measured) {
        // Made while measuring waited for the first paint: measured now, and
        // laid out again as a change of font lays it out.
        Measure();
        Attr.H = GetDesiredHeight();
        LayoutSession();
    }
    for (const auto& g : Gadgets) {
        if (!g->IsVisible())
            continue;
        RECT overlap;
        // The overlap serves as a test only; a gadget touched by the area to repaint paints itself
        // whole.
        if (IntersectRect(&overlap, &g->Bounds, &rect))
            g->Paint(dc);
    }
}

bool TGadgetWindow::IdleAction(long idleCount)
{
    return TWindow::IdleAction(idleCount);
}

// While a gadget holds the capture it gets the mouse input wherever the pointer is, so it also
// sees a release outside its bounds. A disabled gadget gets no input.
void TGadgetWindow::EvLButtonDown(UINT modKeys, const POINT& point)
{
    TGadget* g = Capture ? Capture : GadgetFromPoint(point);
    if (g && g->GetEnabled())
        g->LButtonDown(modKeys, point);
}

void TGadgetWindow::EvLButtonUp(UINT modKeys, const POINT& point)
{
    TGadget* g = Capture ? Capture : GadgetFromPoint(point);
    if (g && g->GetEnabled())
        g->LButtonUp(modKeys, point);
}

void TGadgetWindow::EvLButtonDblClk(UINT modKeys, const POINT& point)
{
    // A quick second click is a press like the first.
    EvLButtonDown(modKeys, point);
}

void TGadgetWindow::EvMouseMove(UINT modKeys, const POINT& point)
{
    TGadget* g = Capture ? Capture : GadgetFromPoint(point);
    if (g && g->GetEnabled())
        g->MouseMove(modKeys, point);
}

// ================================================================ TMessageBar

TMessageBar::TMessageBar(TWindow* parent, const LOGFONT* font) : TGadgetWindow(parent, font)
{
    auto* message = new TTextGadget(IDG_MESSAGE, TGadget::Recessed, TTextGadget::Left, 10, "");
    message->WideAsPossible = true;
    TGadgetWindow::Insert(*message, After, nullptr);
    // The base class worked out the height before there was a gadget; now the message gadget's
    // border counts too.
    Attr.H = GetDesiredHeight();
}

// Null when the message gadget has been removed, or when the first gadget with its identifier is
// not a text gadget; callers must check.
TTextGadget* TMessageBar::GetMessageGadget() const
{
    return dynamic_cast<TTextGadget*>(GadgetWithId(IDG_MESSAGE));
}

void TMessageBar::SetText(const char* text)
{
    // Stored even while a hint is shown, so that clearing the hint brings up the newest message.
    // Unlike a hint, it is passed on unconverted and must be in the gadget's own encoding.
    Message = text ? text : "";
    if (!ShowingHint)
        if (TTextGadget* g = GetMessageGadget())
            g->SetText(Message.c_str());
}

std::string TMessageBar::GetText() const
{
    return Message;
}

// Only null ends the hint; an empty text is a hint too and shows a blank gadget. The converted
// text is a temporary that lasts until SetText returns, which is enough because SetText copies it.
void TMessageBar::SetHintText(const char* text)
{
    TTextGadget* g = GetMessageGadget();
    if (text) {
        ShowingHint = true;
        // Hints are texts of the code page; a message gadget in UTF-8 gets
        // them converted.
        if (g)
            g->SetText(g->IsUtf8() ? AnsiToUtf8(text).c_str() : text);
    } else {
        ShowingHint = false;
        if (g)
            g->SetText(Message.c_str());
    }
}
