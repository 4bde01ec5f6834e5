/*
 * Sizes and draws the small parts of a gadget window. A gadget reaches its window through Window,
 * which the window sets on insertion, and lies in Bounds, which the window's layout writes. A
 * setter first compares with the present value, then either repaints, when only the look changes,
 * or has the window lay out all its gadgets again, when the room needed changes. Painting comes
 * from the window to Paint, which draws the border and hands the room inside it to PaintContent.
 */
#include "platform/framework/TGadget.h"

#include "platform/framework/TDC.h"
#include "platform/framework/TGadgetWindow.h"
#include "platform/framework/WindowApi.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>

namespace {

// A one-pixel line of a system colour.
void Line(TDC& dc, int left, int top, int right, int bottom, int colourIndex)
{
    // The brush lives for this one fill only. FillRect leaves out the right and bottom edges, so a
    // line needs right = left + 1 or bottom = top + 1 to be one pixel thick.
    HBRUSH brush = CreateSolidBrush(GetSysColor(colourIndex));
    const RECT r{left, top, right, bottom};
    dc.FillRect(r, brush);
    DeleteObject(brush);
}

// Draws a one-pixel frame in two colours, lit from the top left. The bottom and right lines come
// last, so the top right and bottom left corners take the bottomRight colour.
void Edge(TDC& dc, const RECT& r, int topLeft, int bottomRight)
{
    Line(dc, r.left, r.top, r.right, r.top + 1, topLeft);
    Line(dc, r.left, r.top, r.left + 1, r.bottom, topLeft);
    Line(dc, r.left, r.bottom - 1, r.right, r.bottom, bottomRight);
    Line(dc, r.right - 1, r.top, r.right, r.bottom, bottomRight);
}

} // namespace

// ================================================================ TGadget

TGadget::TGadget(int id, TBorderStyle borderStyle) : Id(id), BorderStyle(borderStyle) {}

TGadget::~TGadget() = default;

void TGadget::SetEnabled(bool enabled)
{
    if (Enabled == enabled)
        return;
    // The enabled state changes the colours and not the size, so a repaint is enough.
    Enabled = enabled;
    Invalidate();
}

// Showing or hiding a gadget moves its neighbours, so the whole window is laid out again, which
// also repaints it. Without a window only the flag changes, and the layout done on insertion takes
// it into account.
void TGadget::SetVisible(bool visible)
{
    if (Visible == visible)
        return;
    Visible = visible;
    if (Window)
        Window->GadgetChangedSize(*this);
}

void TGadget::SetBorderStyle(TBorderStyle style)
{
    if (BorderStyle == style)
        return;
    // The border's width is part of the desired size, so a new style needs a new layout and not
    // just a repaint.
    BorderStyle = style;
    if (Window)
        Window->GadgetChangedSize(*this);
}

int TGadget::BorderWidth() const
{
    switch (BorderStyle) {
    case None:
        return 0;
    case Embossed:
        return 2;
    default:
        return 1;
    }
}

// Gives the room around the content only; derived gadgets add their content to it. With a
// one-pixel border and the margin of 2 that is 2 * 1 + 2 * 2 = 6 wide and 2 high.
void TGadget::GetDesiredSize(SIZE& size)
{
    size.cx = 2 * BorderWidth() + 2 * HorizontalMargin;
    size.cy = 2 * BorderWidth();
}

void TGadget::Paint(TDC& dc)
{
    const RECT& r = Bounds;
    switch (BorderStyle) {
    case Plain: {
        HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_WINDOWTEXT));
        dc.FrameRect(r, brush);
        DeleteObject(brush);
        break;
    }
    case Raised:
        Edge(dc, r, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        break;
    case Recessed:
        Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        break;
    // Two frames with swapped colours, one inside the other, look like a groove. They take two
    // pixels on each side, which must agree with BorderWidth.
    case Embossed: {
        Edge(dc, r, COLOR_BTNSHADOW, COLOR_BTNHIGHLIGHT);
        RECT inner = r;
        InflateRect(&inner, -1, -1);
        Edge(dc, inner, COLOR_BTNHIGHLIGHT, COLOR_BTNSHADOW);
        break;
    }
    case None:
        break;
    }
    // The content gets what the border leaves. A gadget too small for its border has no room
    // inside, and PaintContent is not called.
    RECT inner = r;
    InflateRect(&inner, -BorderWidth(), -BorderWidth());
    if (inner.right > inner.left && inner.bottom > inner.top)
        PaintContent(dc, inner);
}

void TGadget::PaintContent(TDC&, const RECT&) {}

void TGadget::LButtonDown(UINT, const POINT&) {}

void TGadget::LButtonUp(UINT, const POINT&) {}

void TGadget::MouseMove(UINT, const POINT&) {}

// Does nothing until the window exists; the first paint shows the state the gadget has by then.
void TGadget::Invalidate()
{
    if (Window && Window->IsWindow())
        Window->InvalidateRect(Bounds, true);
}

// ================================================================ TTextGadget

TTextGadget::TTextGadget(int id, TBorderStyle borderStyle, TAlign align, UINT numChars, const char* text)
    : TGadget(id, borderStyle), Text(text ? text : ""), Align(align), NumChars(numChars)
{
}

void TTextGadget::SetText(const char* text)
{
    // The copy is made before Text is assigned, so text may point into this gadget's own Text.
    // Null counts as an empty text. The desired width does not depend on Text, so no new layout is
    // needed.
    const std::string now = text ? text : "";
    if (now == Text)
        return;
    Text = now;
    Invalidate();
}

void TTextGadget::SetUtf8(bool utf8)
{
    if (utf8 == Utf8)
        return;
    Utf8 = utf8;
    Invalidate();
}

void TTextGadget::SetNumChars(UINT numChars)
{
    if (numChars == NumChars)
        return;
    NumChars = numChars;
    if (Window)
        Window->GadgetChangedSize(*this);
}

void TTextGadget::SetWidestText(const std::string& text)
{
    if (text == WidestText)
        return;
    WidestText = text;
    if (Window)
        Window->GadgetChangedSize(*this);
}

// Adds one line of text to the base's size. For 10 characters of 6 pixels in a recessed border the
// width is 6 + 60 = 66, and the height is 2 + 13 = 15. Without a window the sizes 6 and 13 stand
// in, the same ones a gadget window starts with before it has measured its font.
void TTextGadget::GetDesiredSize(SIZE& size)
{
    TGadget::GetDesiredSize(size);
    const int charWidth = Window ? Window->GetAverageCharWidth() : 6;
    const int fontHeight = Window ? Window->GetFontHeight() : 13;
    LONG width = LONG(NumChars) * charWidth;
    if (Window && !WidestText.empty())
        width = std::max<LONG>(width, Window->GetTextWidth(WidestText) + 2 * HorizontalMargin);
    size.cx += width;
    size.cy += fontHeight;
}

void TTextGadget::PaintContent(TDC& dc, const RECT& inner)
{
    if (Text.empty() || !Window)
        return;
    // The font, colour and background mode set below are undone by RestoreDC, so the next gadget
    // painted with this dc does not inherit them.
    const int saved = dc.SaveDC();
    if (HFONT font = Window->GetFontHandle())
        dc.SelectObject(font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(Enabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT));
    // UTF-8 text is converted once and then both measured and drawn with the wide functions, so
    // that the alignment fits what is drawn.
    const std::u16string wide = Utf8 ? Utf8ToWide(Text) : std::u16string();
    SIZE extent{};
    if (Utf8)
        GetTextExtentPoint32W(dc, wide.c_str(), int(wide.size()), &extent);
    else
        extent = dc.GetTextExtent(Text.c_str(), int(Text.size()));
    // With inner from 2 to 102 and a text 40 wide, Left starts at 4, Center at 2 + (100 - 40) / 2
    // = 32 and Right at 102 - 2 - 40 = 60. A text wider than inner may start left of it;
    // ETO_CLIPPED cuts it at the edges.
    int x = inner.left + HorizontalMargin;
    if (Align == Center)
        x = inner.left + (inner.right - inner.left - extent.cx) / 2;
    else if (Align == Right)
        x = inner.right - HorizontalMargin - extent.cx;
    const int y = inner.top + (inner.bottom - inner.top - Window->GetFontHeight()) / 2;
    if (Utf8)
        ExtTextOutW(dc, x, y, ETO_CLIPPED, &inner, wide.c_str(), UINT(wide.size()),
                    nullptr);
    else
        ExtTextOutA(dc, x, y, ETO_CLIPPED, &inner, Text.c_str(), UINT(Text.size()), nullptr);
    dc.RestoreDC(saved);
}

// ================================================================ TSeparatorGadget

TSeparatorGadget::TSeparatorGadget(int size) : TGadget(0, None), Size(std::max(0, size)) {}

// Leaves out the base's border and margin, so Size is the whole width. The height of 0 does no
// harm, as the window's layout gives each visible gadget the height of the row.
void TSeparatorGadget::GetDesiredSize(SIZE& size)
{
    size.cx = Size;
    size.cy = 0;
}
