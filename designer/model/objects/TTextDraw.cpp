// Drawing a text object with the layout RecalcSize made: every line at the
// text's angle, with its offset and its per-character advances, right to
// left where asked, inverse texts on their band and mirrored texts through
// an off-screen bitmap, a printer-resident font shown in its screen face.
#include "designer/model/objects/TText.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TDeskTop.h"
#include "platform/framework/TDC.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double Pi = 3.141592653589793;

// A printer dot value in the units of another scale (through label units).
int32_t Rescale(const TXY& from, const TXY& to, int32_t value, bool horizontal)
{
    return LogicalToDevice(to, DeviceToLogical(from, value, horizontal), horizontal);
}

} // namespace

class TTextDrawer {
public:
    TTextDrawer(TText& text, TDC& target, const TDrawPass& pass)
        : t(text), dc(target), pass(pass), label(*text.Label), scale(*label.Output().CurrentScale)
    {
    }
    void Run();

private:
    // A label point in device units of the output (relative to the frame's
    // corner in the off-screen bitmap).
    POINT ToDevice(int32_t x, int32_t y) const
    {
        POINT p = LogicalToDevicePoint(scale, x, y);
        p.x -= origin.x;
        p.y -= origin.y;
        return p;
    }

    bool ChooseFont();
    bool OpenTarget();
    bool SelectFallbackFont(HFONT* fallbackFont);
    void DrawMidLine();
    void DrawLines();
    void PlaceFirstLine(double s, double c, int lines, double* x, double* y, double* dx, double* dy) const;
    RECT LineClip(int i, int lines) const;
    std::vector<INT> DeviceAdvances(int i, bool upright, int32_t* freeWidth, int* gapsLeft) const;
    void OutputLine(int i, POINT at, const RECT& clip, const std::vector<INT>& deviceAdvances, int32_t freeWidth,
                    int gapsLeft, const TObjectFeatures& features);
    void CopyOffscreen();
    void DrawEditFrame();

    TText& t;
    TDC& dc;
    const TDrawPass& pass;
    TLabelContext& label;
    const TXY& scale;
    POINT origin{};

    bool onPrinter = false;
    int quadrant = 0;
    LOGFONT font{};
    LOGFONT primary{};
    LOGFONT fallback{};
    POINT drawOrigin{};
    RECT deviceFrame{};
    int frameW = 0;
    int frameH = 0;
    bool offscreen = false;
    HDC target = nullptr;
    HDC memory = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    RECT clipFrame{};
    COLORREF drawColor = 0;
};

void TTextDrawer::Run()
{
    onPrinter = label.Output().IsAtPrinterScale();
    if (!ChooseFont())
        return;
    if (!OpenTarget())
        return;

    HFONT primaryFont = CreateFontIndirect(&primary);
    HFONT fallbackFont = nullptr;
    HGDIOBJ oldFont = primaryFont ? SelectObject(target, primaryFont) : nullptr;
    const bool asLine = SelectFallbackFont(&fallbackFont);

    drawColor = t.GetDrawColor().GetValue() & 0xFFFFFF;
    const COLORREF oldText = SetTextColor(target, drawColor);
    const int oldMode = SetBkMode(target, TRANSPARENT);
    const UINT align = (t.RightToLeft || t.Font.lfCharSet == 177 || t.Font.lfCharSet == 178) ? 0x108 : 8;
    const UINT oldAlign = SetTextAlign(target, align);

    if (asLine)
        DrawMidLine();
    else
        DrawLines();

    SetTextAlign(target, oldAlign);
    SetBkMode(target, oldMode);
    SetTextColor(target, oldText);
    if (oldFont)
        SelectObject(target, oldFont);
    if (primaryFont)
        DeleteObject(primaryFont);
    if (fallbackFont)
        DeleteObject(fallbackFont);

    if (offscreen)
        CopyOffscreen();
    if (t.EditState == EditInPlace)
        DrawEditFrame();
}

// The font for this output: a printer font's listed size, or the object's
// size at the output's scale; on the screen in the face that shows it.
// False where a printer font lists no height.
bool TTextDrawer::ChooseFont()
{
    const TXY printer = t.PrinterScaleOf();
    font = t.Font;
    quadrant = t.GetTextQuadrant();
    if (t.FontKind == FontKindPrinterList) {
        const auto& widths = t.ResizeData.HorizontalAxis.Steps;
        const auto& heights = t.ResizeData.VerticalAxis.Steps;
        if (heights.empty())
            return false;
        const size_t hi = size_t(std::clamp<int32_t>(t.GetHeightListIndex(), 0, int32_t(heights.size() - 1)));
        const size_t wi = widths.empty()
                              ? 0
                              : size_t(std::clamp<int32_t>(t.GetWidthListIndex(), 0, int32_t(widths.size() - 1)));
        font.lfEscapement = font.lfOrientation = quadrant * 900;
        int32_t height = heights[hi];
        int32_t width = (t.ResizeData.KeepAspect || widths.empty()) ? 0 : widths[wi];
        if (!onPrinter) {
            height = Rescale(printer, scale, height, false) + 1;
            width = width ? Rescale(printer, scale, width, true) + 1 : 0;
            const int32_t magnification = heights.front() > 0 ? heights[hi] / heights.front() : 1;
            height -= Rescale(printer, scale, t.HeightCorrection, false) * magnification;
        }
        font.lfHeight = -height;
        font.lfWidth = width;
    } else {
        const int tenths = t.FontKind == FontKindTrueType && t.RotationMode == RotationFree ? t.Rotation * 10
                                                                                             : quadrant * 900;
        font.lfEscapement = font.lfOrientation = ((tenths % 3600) + 3600) % 3600;
        font.lfHeight = -LogicalToDevice(scale, DeviceToLogical(TenthsOfPointScale(), t.FontHeight, false), false);
        font.lfWidth = t.FontWidth ? LogicalToDevice(scale, DeviceToLogical(TenthsOfPointScale(), t.FontWidth, true), true) : 0;
    }
    primary = font;
    fallback = font;
    if (!onPrinter) {
        primary.lfOutPrecision = 4;
        primary.lfQuality = 1;
        if (t.ScreenFace[0])
            SetLogFontFace(&primary, t.ScreenFace);
        fallback.lfFaceName[0] = 0;
    }
    const bool arabic = t.DisplayText.is_wide() && CompareNoCase(font.lfFaceName, ArabicPrinterFace) == 0 &&
                        HasArabicLetters(t.DisplayText.wstr());
    if (arabic) {
        SetLogFontFace(&primary, ArabicScreenFace);
    }
    return true;
}

// The target: straight, or an off-screen bitmap for mirrored texts and
// inverse texts that need bands. False where the bitmap cannot be made.
bool TTextDrawer::OpenTarget()
{
    const RECT frame = LogicalToDeviceRect(scale, t.Rect.left, t.Rect.top, t.Rect.right, t.Rect.bottom);
    drawOrigin = label.Output().GetDrawOrigin();
    deviceFrame = RECT{frame.left - drawOrigin.x, frame.top - drawOrigin.y, frame.right - drawOrigin.x,
                       frame.bottom - drawOrigin.y};
    frameW = int(frame.right - frame.left);
    frameH = int(frame.bottom - frame.top);
    offscreen = (t.Mirror || (t.Inverse && (t.LineCount > 1 || t.Var))) && frameW > 0 && frameH > 0;
    target = dc;
    if (offscreen) {
        memory = CreateCompatibleDC(dc);
        bitmap = memory ? CreateCompatibleBitmap(dc, frameW, frameH) : nullptr;
        if (!bitmap) {
            if (memory)
                DeleteDC(memory);
            return false;
        }
        oldBitmap = SelectObject(memory, bitmap);
        PatBlt(memory, 0, 0, frameW, frameH, WHITENESS);
        target = memory;
        origin = POINT{frame.left, frame.top};
    } else {
        origin = drawOrigin;
    }
    clipFrame = offscreen ? RECT{0, 0, frameW, frameH} : deviceFrame;
    return true;
}

// On the screen, a face that shows taller than asked gives way to the
// default face; true where that one is too tall as well.
bool TTextDrawer::SelectFallbackFont(HFONT* fallbackFont)
{
    if (onPrinter)
        return false;
    TEXTMETRIC tm{};
    GetTextMetrics(target, &tm);
    const int asked = std::abs(int(primary.lfHeight));
    if (asked >= tm.tmHeight - tm.tmInternalLeading)
        return false;
    *fallbackFont = CreateFontIndirect(&fallback);
    if (*fallbackFont)
        SelectObject(target, *fallbackFont);
    GetTextMetrics(target, &tm);
    return asked < tm.tmHeight - tm.tmInternalLeading;
}

// The face shows too large: a line across the middle of the frame.
void TTextDrawer::DrawMidLine()
{
    const int32_t midY = t.Rect.top + (t.Rect.bottom - t.Rect.top) / 2;
    const POINT a = ToDevice(t.Rect.left, midY);
    const POINT b = ToDevice(t.Rect.right, midY);
    MoveToEx(target, a.x, a.y, nullptr);
    LineTo(target, b.x, b.y);
}

void TTextDrawer::DrawLines()
{
    const int escapement = int(font.lfEscapement);
    const double angle = double((escapement / 10) % 90) * Pi / 180.0;
    const double s = std::sin(angle), c = std::cos(angle);
    const int lines = std::max(1, t.LineCount);
    double x = 0, y = 0, dx = 0, dy = 0;
    PlaceFirstLine(s, c, lines, &x, &y, &dx, &dy);
    const bool upright = quadrant % 2 == 0;
    const TObjectFeatures features = label.GetSVisor().GetObjectFeatures();
    for (int i = 0; i < std::min(t.LineCount, TextMaxLines); ++i, x += dx, y += dy) {
        const int count = t.LineTable[size_t(LineChars + i)];
        if (count <= 0)
            continue;
        const double o = t.LineTable[size_t(LineOffset + i)];
        double px = x, py = y;
        if (escapement < 900) {
            px += o * c;
            py -= o * s;
        } else if (escapement < 1800) {
            px -= o * s;
            py -= o * c;
        } else if (escapement < 2700) {
            px -= o * c;
            py += o * s;
        } else {
            px += o * s;
            py += o * c;
        }
        const POINT at = ToDevice(int32_t(px), int32_t(py));
        const RECT clip = LineClip(i, lines);
        int32_t freeWidth = 0;
        int gapsLeft = 0;
        const std::vector<INT> deviceAdvances = DeviceAdvances(i, upright, &freeWidth, &gapsLeft);
        OutputLine(i, at, clip, deviceAdvances, freeWidth, gapsLeft, features);
    }
}

// Where the first line starts and how far each next line moves, in label
// units, for the text's angle and its fixed-frame shift.
void TTextDrawer::PlaceFirstLine(double s, double c, int lines, double* x, double* y, double* dx, double* dy) const
{
    const int escapement = int(font.lfEscapement);
    const double h = double(t.BlockHeight - (lines - 1) * t.LineSpacing) / lines;
    const double d = h + t.LineSpacing;
    const double W = t.BlockWidth;
    const double P = t.LineTable[LeadingOffsetEntry];
    const double L = t.Rect.left, T = t.Rect.top, R = t.Rect.right, B = t.Rect.bottom;
    if (escapement < 900) {
        *x = L + h * s + P * c;
        *y = T + h * c + (W - P) * s;
        *dx = d * s;
        *dy = d * c;
    } else if (escapement < 1800) {
        *x = L + h * c + (W - P) * s;
        *y = B - h * s - P * c;
        *dx = d * c;
        *dy = -d * s;
    } else if (escapement < 2700) {
        *x = R - h * s - P * c;
        *y = B - h * c - (W - P) * s;
        *dx = -d * s;
        *dy = -d * c;
    } else {
        *x = R - h * c - (W - P) * s;
        *y = T + h * s + P * c;
        *dx = -d * c;
        *dy = d * s;
    }
    // Kinds with a fixed frame move their lines inside it.
    const int32_t shift = t.GetLineShift();
    switch (quadrant) {
    case 0:
        *y += shift;
        break;
    case 1:
        *x += shift;
        break;
    case 2:
        *y -= shift;
        break;
    default:
        *x -= shift;
        break;
    }
    *x = std::trunc(*x);
    *y = std::trunc(*y);
}

// The clip of a line: the frame, or the line's band of an inverse text.
RECT TTextDrawer::LineClip(int i, int lines) const
{
    RECT clip = clipFrame;
    if (t.Inverse && t.LineCount > 1) {
        const int32_t across = quadrant % 2 == 0 ? clip.bottom - clip.top : clip.right - clip.left;
        const int32_t band = across / lines;
        switch (quadrant) {
        case 0:
            clip.top += band * i;
            clip.bottom = clip.top + band;
            break;
        case 1:
            clip.left += band * i;
            clip.right = clip.left + band;
            break;
        case 2:
            clip.bottom -= band * i;
            clip.top = clip.bottom - band;
            break;
        default:
            clip.right -= band * i;
            clip.left = clip.right - band;
            break;
        }
    }
    return clip;
}

// Character positions in device units from the running sum of the
// advances, so rounding does not add up; a justified line spreads its free
// width over its gaps. Empty where the output spaces the line itself;
// freeWidth and gapsLeft keep what the positions did not spread.
std::vector<INT> TTextDrawer::DeviceAdvances(int i, bool upright, int32_t* freeWidth, int* gapsLeft) const
{
    const std::vector<int32_t>& advances = t.Advances[size_t(i)];
    std::vector<INT> deviceAdvances;
    const bool boundInRun = pass.Production && t.Var;
    *freeWidth = t.GetJustifyWidth(i);
    *gapsLeft = *freeWidth > 0 ? t.LineTable[size_t(LineSpaces + i)] : 0;
    const std::u16string chars = *gapsLeft > 0 ? t.GetWideLine(i) : std::u16string();
    if (!advances.empty() &&
        (t.CharSpacing != 0 || (!onPrinter && !boundInRun) || t.GetLineShift() != 0 || *freeWidth > 0)) {
        deviceAdvances.resize(advances.size());
        int64_t sum = 0;
        int32_t placed = 0;
        for (size_t k = 0; k < advances.size(); ++k) {
            sum += advances[k];
            if (*gapsLeft > 0 && k < chars.size() && t.IsGapCharacter(chars[k])) {
                const int32_t share = *freeWidth / *gapsLeft;
                sum += share;
                *freeWidth -= share;
                --*gapsLeft;
            }
            const int32_t converted = LogicalToDevice(scale, int32_t(sum), upright);
            deviceAdvances[k] = converted - placed;
            placed = converted;
        }
    }
    return deviceAdvances;
}

// One line out, on its band in the inverse colours where the text is inverse.
void TTextDrawer::OutputLine(int i, POINT at, const RECT& clip, const std::vector<INT>& deviceAdvances,
                             int32_t freeWidth, int gapsLeft, const TObjectFeatures& features)
{
    const bool upright = quadrant % 2 == 0;
    UINT options = ETO_CLIPPED;
    COLORREF savedBk = 0;
    if (t.Inverse) {
        const COLORREF background = features.InverseInObjectColor ? drawColor : RGB(0, 0, 0);
        savedBk = SetBkColor(target, background);
        COLORREF text;
        if (offscreen)
            text = RGB(255, 255, 255);
        else if (!onPrinter && t.State == ObjectStateError)
            text = RGB(255, 0, 0);
        else if (features.InverseInObjectColor)
            text = savedBk;
        else
            text = ~drawColor & 0xFFFFFF;
        SetTextColor(target, text);
        SetBkMode(target, OPAQUE);
        options |= ETO_OPAQUE;
    }
    const INT* positions = deviceAdvances.empty() ? nullptr : deviceAdvances.data();
    const bool justify = !positions && freeWidth > 0 && gapsLeft > 0;
    if (justify)
        SetTextJustification(target, LogicalToDevice(scale, freeWidth, upright), gapsLeft);
    if (t.DisplayText.is_wide()) {
        const std::u16string line = t.GetWideLine(i);
        ExtTextOutW(target, at.x, at.y, options, &clip, reinterpret_cast<const WCHAR*>(line.data()),
                    UINT(line.size()), positions && deviceAdvances.size() >= line.size() ? positions : nullptr);
    } else {
        const std::string line = t.GetNarrowLine(i);
        ExtTextOutA(target, at.x, at.y, options, &clip, line.data(), UINT(line.size()),
                    positions && deviceAdvances.size() >= line.size() ? positions : nullptr);
    }
    if (justify)
        SetTextJustification(target, 0, 0);
    if (t.Inverse) {
        SetBkColor(target, savedBk);
        SetTextColor(target, drawColor);
        SetBkMode(target, TRANSPARENT);
    }
}

// The bitmap onto the target: copied, or laid over it by exclusive-or or by
// and, as the driver draws inverse text.
void TTextDrawer::CopyOffscreen()
{
    const TSVisor& svisor = label.GetSVisor();
    int method = svisor.GetTextOutputModes().Mode;
    if (svisor.IsDriverObjectMode())
        method = 2;
    const bool copy = method == 2;
    const int x0 = int(deviceFrame.left), y0 = int(deviceFrame.top);
    if ((GetDeviceCaps(dc, RASTERCAPS) & RC_STRETCHBLT) && !onPrinter) {
        const DWORD rop = copy ? SRCCOPY : 0x8800C6;
        if (t.Mirror)
            StretchBlt(dc, x0 + frameW, y0, -frameW, frameH, memory, 0, 0, frameW, frameH, rop);
        else
            StretchBlt(dc, x0, y0, frameW, frameH, memory, 0, 0, frameW, frameH, rop);
    } else {
        const DWORD rop = method == 1 ? 0x660046 : copy ? SRCCOPY : 0x8800C6;
        if (t.Mirror)
            StretchBlt(dc, x0 + frameW, y0, -frameW, frameH, memory, 0, 0, frameW, frameH, rop);
        else
            StretchBlt(dc, x0, y0, frameW, frameH, memory, 0, 0, frameW, frameH, rop);
        if (method == 1)
            PatBlt(dc, x0, y0, frameW, frameH, DSTINVERT);
    }
    SelectObject(memory, oldBitmap);
    DeleteObject(bitmap);
    DeleteDC(memory);
}

// The frame of in-place editing.
void TTextDrawer::DrawEditFrame()
{
    RECT r = t.Rect;
    if (t.LayoutSaved) {
        r.left = std::min(r.left, t.StartRect.left);
        r.top = std::min(r.top, t.StartRect.top);
        r.right = std::max(r.right, t.StartRect.right);
        r.bottom = std::max(r.bottom, t.StartRect.bottom);
    }
    RECT s = LogicalToDeviceRect(label.Output().ScreenScale, r.left, r.top, r.right, r.bottom);
    s.left -= drawOrigin.x;
    s.right -= drawOrigin.x;
    s.top -= drawOrigin.y;
    s.bottom -= drawOrigin.y;
    HGDIOBJ oldBrush = dc.SelectStockObject(NULL_BRUSH);
    HGDIOBJ oldPen = dc.SelectStockObject(BLACK_PEN);
    Rectangle(dc, s.left - 1, s.top - 1, s.right + 1, s.bottom + 1);
    Rectangle(dc, s.left - 2, s.top - 2, s.right + 2, s.bottom + 2);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldBrush);
}

void TText::Draw(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (!Label)
        return;
    if (DriverPictureRendering && PrinterFont)
        return;
    if (EditState == EditIdle || EditState == EditSelected || EditState == EditInPlace)
        TTextDrawer(*this, dc, pass).Run();
    TObject::Draw(dc, rect, pass);

    // The mark of a printer element on the screen.
    if (DeskTop.ViewPrinterElements && !pass.Production &&
        (PrinterFont || FontKind != FontKindTrueType) && !Label->Output().IsAtPrinterScale() &&
        (EditState == EditIdle || EditState == EditSelected)) {
        RECT r = LogicalToDeviceRect(Label->Output().ScreenScale, Rect.left, Rect.top, Rect.right, Rect.bottom);
        const POINT o = Label->Output().GetDrawOrigin();
        r.left -= o.x;
        r.right -= o.x;
        r.top -= o.y;
        r.bottom -= o.y;
        // Beside the frame, past its dotted outline and level with its
        // bottom, not inside: a text's frame holds its glyphs to the edge,
        // and a mark drawn inside would hide the last characters.
        if (r.bottom - r.top >= 16)
            DrawMarkerBitmap(dc, MarkerStrip, 0, int(r.right + 3), int(r.bottom - 16));
        if (EditState == EditIdle) {
            HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 255, 0));
            HGDIOBJ oldPen = dc.SelectObject(pen);
            HGDIOBJ oldBrush = dc.SelectStockObject(NULL_BRUSH);
            Rectangle(dc, r.left - 1, r.top - 1, r.right + 1, r.bottom + 1);
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            DeleteObject(pen);
        }
    }
}
