// The drawing and output operations that the object base gives every kind:
// the design marks drawn over objects on screen and the selection handles,
// the colour, brush and pen helpers, the checks that decide whether and how
// an object goes to the printer's driver, the rendering of an object into a
// bitmap and the download of that bitmap to the driver (command 6116).
//
// Device rectangles are label rectangles converted at a scale of the label
// and shifted by the label's drawing origin (TLabelContext::GetDrawOrigin).
#include "designer/model/objects/TObject.h"
#include "designer/model/objects/ObjectNotMade.h"

#include "components/ldibl/LDibl.h"
#include "components/lgood/TMyUIHandle.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/MarkerBitmaps.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/devices/CompressBits.h"
#include "designer/model/objects/DriverPictures.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr int PictureCommand = 6116;
// Five 16-bit words and one 32-bit length: 5 * 2 + 4 = 14 bytes, as PicturePacket lays them out.
constexpr size_t PictureHeaderSize = 14;
// Parts of a picture download: raw bits of one part stay below this many
// bytes; a PCX part near the second.
constexpr int64_t RawPartLimit = 2048000;
// A PCX below the first size counts as one part; from there on CountPrinterElements divides by the
// second size, rounding down but never below one.
constexpr size_t PcxSinglePart = 262144;
constexpr size_t PcxPartSize = 270336;
// The raw bits must be longer than this before SendAsPicture considers compressing them.
constexpr size_t CompressAbove = 2097153;

// Lightens a colour by adding the same amount to each channel. The cap at 255 is needed because
// BYTE would wrap round: (200, 0, 0) with 127 gives (255, 127, 127), not a dark red.
TColor Shade(TColor c, int add)
{
    const COLORREF v = c.GetValue();
    const auto up = [add](int component) { return BYTE(std::min(255, component + add)); };
    return TColor(up(GetRValue(v)), up(GetGValue(v)), up(GetBValue(v)));
}

const TColor White(BYTE(255), BYTE(255), BYTE(255));

// The object's frame in device units at scale, shifted by the drawing origin
// of the label's current output.
RECT DeviceRect(const TObject& object, const TXY& scale)
{
    if (object.Label)
        return object.Label->Output().ToOutputRect(scale, object.Rect);
    // Without a label there is no drawing origin, so the frame is only scaled.
    return LogicalToDeviceRect(scale, object.Rect.left, object.Rect.top, object.Rect.right, object.Rect.bottom);
}

// The label draws for the design view at the screen scale, without a print
// run: the marks and tags are shown then.
bool ShowsDesignMarks(const TObject& object, const TDrawPass& pass)
{
    // Objects being moved, resized or edited in place show no marks, as only the idle and selected
    // states pass.
    const TLabelContext* label = object.Label;
    return label && !label->Output().OutputRendering && !pass.Production && !label->Output().IsAtPrinterScale() &&
           (object.EditState == EditIdle || object.EditState == EditSelected);
}

// Stores the low byte first and keeps only the low 16 bits: 300 becomes 2C 01. The vector must
// already be large enough, since nothing is appended.
void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    bytes[at] = uint8_t(value & 0xFF);
    bytes[at + 1] = uint8_t((value >> 8) & 0xFF);
}

void PutLong(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Low word first, so all four bytes stand in little-endian order.
    PutWord(bytes, at, value & 0xFFFF);
    PutWord(bytes, at + 2, value >> 16);
}

// The 6116 payload: header and data.
std::vector<uint8_t> PicturePacket(int width, int height, int stride, int form, const uint8_t* data, size_t length)
{
    // Layout by byte offset: 0 the fixed word 15, 2 width, 4 height, 6 stride, 8 form, 10 length
    // of the data, 14 the data. SendAsPicture passes form 0 for plain raw bits, 2 for PCX and 4
    // for drivers with the picture capability.
    std::vector<uint8_t> packet(PictureHeaderSize + length, 0);
    PutWord(packet, 0, 15);
    PutWord(packet, 2, uint32_t(width));
    PutWord(packet, 4, uint32_t(height));
    PutWord(packet, 6, uint32_t(stride));
    PutWord(packet, 8, uint32_t(form));
    PutLong(packet, 10, uint32_t(length));
    // data may be null when length is 0, and memcpy must not be given a null pointer even for no
    // bytes.
    if (length)
        std::memcpy(packet.data() + PictureHeaderSize, data, length);
    return packet;
}

int Stride(int width, int bitsPerPixel)
{
    // Rows are padded to whole 16-bit words, as in device-dependent bitmaps: 5 pixels of 24 bits
    // are 120 bits, (120 + 15) / 16 = 8 words, so 16 bytes. The 64-bit product keeps wide rows
    // from overflowing.
    return int(((int64_t(bitsPerPixel) * width + 15) / 16) * 2);
}

// The device-dependent bits of a bitmap (rows of its own stride).
std::vector<uint8_t> BitmapBits(HBITMAP bitmap, BITMAP& info)
{
    std::vector<uint8_t> bits;
    // Cleared first, so that after a failure the caller sees 0 bits per pixel rather than leftover
    // values.
    info = BITMAP{};
    if (!bitmap || !GetObject(bitmap, sizeof info, &info))
        return bits;
    // The first call, without a buffer, only asks for the number of bytes; the second one copies
    // them.
    const LONG size = GetBitmapBits(bitmap, 0, nullptr);
    if (size <= 0)
        return bits;
    bits.resize(size_t(size));
    GetBitmapBits(bitmap, size, bits.data());
    return bits;
}

// The 24-bit PCX picture of a packed DIB (empty when it cannot be made).
std::vector<uint8_t> PcxOf(TDib& dib)
{
    std::vector<uint8_t> pcx;
    HGLOBAL image = DibToGlobalBmp(&dib);
    if (!image)
        return pcx;
    HGLOBAL out = nullptr;
    ldibl4BmpTo24BitPCX(image, &out);
    // The converter has read the input block by now, and this function owns it, so it is released
    // whether or not a PCX came out.
    GlobalFree(image);
    if (out) {
        // The bytes are copied into the vector so that the global block can be freed here and the
        // caller has no handle to look after.
        const size_t size = GlobalSize(out);
        pcx.resize(size);
        if (size)
            std::memcpy(pcx.data(), GlobalLock(out), size);
        GlobalUnlock(out);
        GlobalFree(out);
    }
    return pcx;
}

// The fixed one-pixel white picture as a 24-bit PCX: a 128-byte header of
// version 5 with run-length encoding, 8 bits, window 0,0-0,0, 3 planes, 2
// bytes per line, palette kind 1, then one white pixel per plane.
std::vector<uint8_t> WhitePixelPcx()
{
    // The zero fill already supplies the window co-ordinates and the other header fields that are
    // not set below.
    std::vector<uint8_t> pcx(128, 0);
    pcx[0] = 0x0A;
    pcx[1] = 5;
    pcx[2] = 1;
    pcx[3] = 8;
    pcx[65] = 3;
    pcx[66] = 2;
    pcx[68] = 1;
    for (int plane = 0; plane < 3; ++plane) {
        // In PCX run-length coding a byte with both top bits set is a count, so the white value
        // 0xFF needs a run of one (0xC1) before it. The byte 0x6B is below that range and stands
        // for itself; it fills the second byte of the two-byte line.
        pcx.push_back(0xC1);
        pcx.push_back(0xFF);
        pcx.push_back(0x6B);
    }
    return pcx;
}

} // namespace

// ---------------------------------------------------------------- design marks

void TObject::Draw(TDC& dc, const RECT&, const TDrawPass& pass)
{
    if (!Label)
        return;
    // Output at the printer's scale gets none of these marks; only an object edited in place goes
    // on.
    if (Label->Output().IsAtPrinterScale() && EditState != EditInPlace)
        return;
    // Counts the pixels already taken by marks along the right side. With all three marks shown,
    // the printer variable mark takes 32 pixels, the lock starts at right - 48 and the RFID mark
    // at right - 64.
    IndicatorOffset = 0;
    const RECT r = DeviceRect(*this, Label->Output().ScreenScale);
    const int width = r.right - r.left;
    const int height = r.bottom - r.top;

    // While dragging, a member of a group draws nothing of its own here.
    if (EditState == EditMoving || EditState == EditResizing) {
        if (Group)
            return;
        const int rop = dc.GetROP2();
        if (EditState == EditMoving)
            TMyUIHandle(r, 2, 10, 255, -1).Paint(dc);
        else
            TMyUIHandle(r, 137, 10, HandleMask, -1).Paint(dc);
        // Puts back the drawing mode, whatever the handle painting left in the DC, because later
        // drawing shares it.
        dc.SetROP2(rop);
    }
    const bool marks = ShowsDesignMarks(*this, pass);

    // A variable the printer keeps.
    if (marks && DeskTop.ViewPrinterCounters && Var && PrinterSideVariable) {
        // The mark needs a frame at least 32 wide and 16 high: 15 / 2 is 7 and fails. When it does
        // not fit, the offset stays 0 and the next mark takes its place.
        if (width >= 32 && height / 2 > 7) {
            DrawMarkerBitmap(dc, MarkerPrinterVariable, 0, r.right - 32, r.bottom - 8);
            IndicatorOffset = 32;
        }
        // The outline is for idle objects only; a selected one has its handles from DrawOverlay.
        if (EditState == EditIdle) {
            HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 255, 0));
            HGDIOBJ oldPen = dc.SelectObject(pen);
            HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            // The old brush and pen go back before the pen is deleted, as GDI does not delete a
            // pen that is still selected. The hollow brush is a stock object and needs no
            // deletion.
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            DeleteObject(pen);
        }
    }
    // A locked object.
    if (marks && !Group && DeskTop.ViewLocked && Locked) {
        // The room is measured from what earlier marks left over, so marks never overlap; one that
        // does not fit is left out.
        if (width >= IndicatorOffset + 16 && height > 15) {
            DrawMarkerBitmap(dc, MarkerStrip, 8, r.right - IndicatorOffset - 16, r.bottom - 16);
            IndicatorOffset += 16;
        }
        if (EditState == EditIdle) {
            HPEN pen = CreatePen(PS_DASH, 1, RGB(0, 0, 0));
            HGDIOBJ oldPen = dc.SelectObject(pen);
            HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
            Rectangle(dc, r.left, r.top, r.right, r.bottom);
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            DeleteObject(pen);
        }
    }
    // Data of the label's RFID tag.
    if (marks && DataSource == DataSourceRfid && width >= IndicatorOffset + 16 && height > 15) {
        DrawMarkerBitmap(dc, MarkerRfid, 0, r.right - IndicatorOffset - 16, r.bottom - 16);
        IndicatorOffset += 16;
    }

    // The name tag.
    if (!marks || (Var && Var->InputType == VarDatabase)) {
        if (marks && Var && Var->InputType == VarDatabase)
            DrawNameTag(dc, r, Var->WholeLongName().utf8());
        return;
    }
    // With only variable names switched on, a rich text variable gets no tag.
    const bool variableNames = DeskTop.ViewVariableNames && Var && Var->InputType != VarRichText;
    const bool objectNames = DeskTop.ViewObjectNames;
    if (!variableNames && !objectNames)
        return;
    // Variable names in any script are shown whole.
    TLumoContents tag;
    // With both settings on, object Text1 and variable Price give "Text1 - Price". The last branch
    // may use Var unchecked, because it is reached only when variableNames is true, which includes
    // that test.
    if (DeskTop.ViewVariableNames && objectNames && Var)
        tag = TLumoContents(Name + " - ") + Var->WholeLongName();
    else if (objectNames)
        tag = TLumoContents(Name);
    else
        tag = Var->WholeLongName();
    DrawNameTag(dc, r, tag.utf8());
}

// The tag's text comes as UTF-8 (object names, and variable names in any
// script).
void TObject::DrawNameTag(TDC& dc, const RECT& r, const std::string& tag)
{
    if (tag.empty())
        return;
    const std::u16string text = Utf8ToWide(tag);
    // A copy, since the height changes in the search below and the shared TagFont must not.
    LOGFONT font = TagFont;
    SIZE extent{};
    HFONT made = nullptr;
    // Looks for the largest height from 15 down to 3 at which the text fits the frame. Each font
    // that fails is deleted at once; the one that fits stays in made and is deleted at the end.
    for (font.lfHeight = 15; font.lfHeight > 2; --font.lfHeight) {
        made = CreateFontIndirect(&font);
        HGDIOBJ old = dc.SelectObject(made);
        GetTextExtentPoint32(dc, text.c_str(), int(text.size()), &extent);
        dc.SelectObject(old);
        // The margins of 8 and 4 are those the box adds around the text, so a text that passes
        // also has room for its box.
        if (extent.cx <= (r.right - r.left) - 8 && extent.cy <= (r.bottom - r.top) - 4)
            break;
        DeleteObject(made);
        made = nullptr;
    }
    // Even the smallest font is too large for the frame, so no tag is drawn.
    if (!made)
        return;
    // Centres the box: for a frame 100 wide and a text 60 wide, left is 20 - 4 = 16 and the box
    // reaches to 16 + 68 = 84, leaving 16 on either side.
    const int left = r.left + ((r.right - r.left) - extent.cx) / 2 - 4;
    const int top = r.top + ((r.bottom - r.top) - extent.cy) / 2 - 2;
    const RECT box{left, top, left + extent.cx + 8, top + extent.cy + 4};
    HGDIOBJ oldFont = dc.SelectObject(made);
    HGDIOBJ oldPen = dc.SelectStockObject(WHITE_PEN);
    HGDIOBJ oldBrush = dc.SelectStockObject(WHITE_BRUSH);
    // The white rectangle lies under the rounded yellow one, so the corners outside the rounding
    // are white rather than showing the object beneath.
    Rectangle(dc, box.left, box.top, box.right, box.bottom);
    HPEN blue = CreatePen(PS_SOLID, 1, RGB(0, 0, 255));
    HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
    // The return values are not needed: what gets replaced here are the white stock pen and brush,
    // and the DC's own are already in oldPen and oldBrush.
    dc.SelectObject(blue);
    dc.SelectObject(yellow);
    RoundRect(dc, box.left, box.top, box.right, box.bottom, 4, 4);
    const int mode = dc.SetBkMode(TRANSPARENT);
    const COLORREF color = dc.SetTextColor(RGB(0, 0, 0));
    TextOut(dc, box.left + 3, box.top + 1, text.c_str(), int(text.size()));
    dc.SetTextColor(color);
    dc.SetBkMode(mode);
    // The DC's own objects return before the deletions, since a pen, brush or font still selected
    // cannot be deleted.
    dc.SelectObject(oldBrush);
    dc.SelectObject(oldPen);
    dc.SelectObject(oldFont);
    DeleteObject(blue);
    DeleteObject(yellow);
    DeleteObject(made);
}

void TObject::DrawOverlay(TDC& dc)
{
    // Members of a group get no handles of their own, and nothing is drawn for output at the
    // printer's scale.
    if (!Label || Label->Output().IsAtPrinterScale() || Group || EditState != EditSelected)
        return;
    RECT r = DeviceRect(*this, *Label->Output().CurrentScale);
    // One pixel larger on each side, so the handle frame runs just outside the object.
    r.left -= 1;
    r.top -= 1;
    r.right += 1;
    r.bottom += 1;
    TMyUIHandle(r, 137, 10, HandleMask, -1).Paint(dc);
}

// Replays a recorded path: moves, lines and cubic Bezier curves (three
// points each, from the current position). The last point of a closed
// figure carries the close flag: the figure is closed by a line back to its
// start.
void TObject::DrawCodes(TDC& dc, const POINT* points, const BYTE* types, int count)
{
    if (!points || !types || count <= 0)
        return;
    // Holds the point of the latest move, which is where a closing line has to end.
    POINT start{};
    int i = 0;
    while (i < count) {
        const BYTE type = types[i];
        // The close flag shares the byte with the point type, so it is masked off before
        // comparing; otherwise the last line of a closed figure would match no type.
        const BYTE kind = type & ~PT_CLOSEFIGURE;
        const bool closes = (type & PT_CLOSEFIGURE) != 0;
        if (kind == PT_MOVETO) {
            dc.MoveTo(points[i].x, points[i].y);
            start = points[i];
            ++i;
        } else if (kind == PT_LINETO) {
            dc.LineTo(points[i].x, points[i].y);
            if (closes) {
                dc.MoveTo(points[i].x, points[i].y);
                dc.LineTo(start.x, start.y);
            }
            ++i;
        } else if (kind == PT_BEZIERTO) {
            // A curve needs its two further points; a path cut short ends
            // the walk.
            if (i + 2 >= count)
                break;
            // One cubic Bezier from the current position (PolyBezierTo adds
            // no figure start of its own to a path being recorded).
            PolyBezierTo(dc, points + i, 3);
            // Only the third point, the curve's end, is asked for the close flag. All three points
            // are consumed together, so the control points are never read as points of their own.
            if (types[i + 2] & PT_CLOSEFIGURE) {
                dc.MoveTo(points[i + 2].x, points[i + 2].y);
                dc.LineTo(start.x, start.y);
            }
            i += 3;
        } else {
            // A point type no path holds: passed over.
            ++i;
        }
    }
}

// ---------------------------------------------------------------- colours, brushes, pens

TColor TObject::GetShadeColor(TColor color, int level)
{
    // Level 1 is the lightest shade and 3 the darkest: black becomes grey 191, 127 or 63. Level 0
    // is white whatever the colour, and any other level returns the colour unchanged.
    switch (level) {
    case 0: return White;
    case 1: return Shade(color, 191);
    case 2: return Shade(color, 127);
    case 3: return Shade(color, 63);
    default: return color;
    }
}

TColor TObject::AdjustColorForState(TColor c) const
{
    // What goes to the printer keeps its true colour; the state colours below are for the screen
    // and for editing in place.
    if (Label && Label->Output().IsAtPrinterScale() && EditState != EditInPlace)
        return c;
    const COLORREF v = c.GetValue();
    // The error state comes first, so its red wins over the other tints.
    if (State == ObjectStateError)
        return TColor(BYTE(255), BYTE(0), BYTE(0));
    // Halving and adding 64 squeezes each channel into 64 to 191, so black turns to dark grey and
    // white to light grey: the object looks faded.
    if (State == ObjectStateNotPrinted)
        return TColor(BYTE(GetRValue(v) / 2 + 64), BYTE(GetGValue(v) / 2 + 64), BYTE(GetBValue(v) / 2 + 64));
    // While edited in place, an object that reaches beyond any side of the label turns red.
    // Touching the side exactly is still allowed.
    if (EditState == EditInPlace && Label) {
        if (Rect.left < 0 || Rect.top < 0 || Rect.right > Label->GetLabelWidth() ||
            Rect.bottom > Label->GetLabelHeight())
            return TColor(BYTE(255), BYTE(0), BYTE(0));
    }
    return c;
}

HBRUSH TObject::CreateFillBrush(TColor color, int pattern)
{
    // The pattern codes are powers of two but are compared as whole values, so a combination such
    // as 6 matches none and gives the hollow brush. The caller owns the created brush and must
    // delete it; the hollow one is a stock object that needs no deletion.
    switch (pattern) {
    // Only this white passes through the state colours here; the other brushes take color as the
    // caller gives it.
    case 1: return CreateSolidBrush(AdjustColorForState(White).GetValue());
    case 2: return CreateSolidBrush(color.GetValue());
    // The hatch numbers are the GDI ones: 0 horizontal, 1 vertical, 2 and 3 the falling and rising
    // diagonals, 4 a cross and 5 a diagonal cross.
    case 4: return CreateHatchBrush(3, color.GetValue());
    case 8: return CreateHatchBrush(2, color.GetValue());
    case 16: return CreateHatchBrush(1, color.GetValue());
    case 32: return CreateHatchBrush(0, color.GetValue());
    case 64: return CreateHatchBrush(4, color.GetValue());
    case 128: return CreateHatchBrush(5, color.GetValue());
    case 256: return CreateSolidBrush(GetShadeColor(color, 1).GetValue());
    case 512: return CreateSolidBrush(GetShadeColor(color, 2).GetValue());
    case 1024: return CreateSolidBrush(GetShadeColor(color, 3).GetValue());
    default: return HBRUSH(GetStockObject(HOLLOW_BRUSH));
    }
}

HPEN TObject::CreateLinePen(TColor color, int width, int style)
{
    if (style == 0)
        return HPEN(GetStockObject(NULL_PEN));
    // Style 32 draws in white; any other style than 0 gives a solid pen in color.
    const TColor base = style == 32 ? White : color;
    // PS_INSIDEFRAME keeps a thick line within the rectangle of the shape, so the line width does
    // not make the object larger. The caller deletes the pen.
    return CreatePen(PS_INSIDEFRAME, width, AdjustColorForState(base).GetValue());
}

TColor TObject::GetDrawColor()
{
    // Applies on screen only, and to a normal object only, so a dragged object in error stays red.
    // Each channel is drawn towards the middle: 0 becomes 92 and 255 becomes 85 + 92 = 177.
    if (!(Label && Label->Output().IsAtPrinterScale() && EditState != EditInPlace) && State == ObjectStateNormal &&
        (EditState == EditMoving || EditState == EditResizing)) {
        const COLORREF v = Color.GetValue();
        return TColor(BYTE(GetRValue(v) / 3 + 92), BYTE(GetGValue(v) / 3 + 92), BYTE(GetBValue(v) / 3 + 92));
    }
    return AdjustColorForState(Color);
}

// ---------------------------------------------------------------- checks

bool TObject::CannotPrintCheck()
{
    // An object that cannot be made keeps the reason in its error text.
    if (IsNotMade(*this))
        return true;
    // True means the object cannot be printed. Objects sent as pictures skip the band check below,
    // and so does an inverse box that does not use the printer's resident means.
    if (GetPrintType() == int(ObjectPicture))
        return false;
    if (Type == ObjectInverseBox && !UsesPrinterResident())
        return false;
    if (!Label)
        return false;
    const TLabelSettings& s = Label->GetSettings();
    if (!s.MultibandPrinting || s.BandCount <= 1)
        return false;
    // Bands divide the label's width, or its height in landscape, and the object is measured along
    // the same axis.
    const bool landscape = Label->GetOrientation() == 2;
    const int64_t extent = landscape ? Label->GetLabelHeight() : Label->GetLabelWidth();
    const int64_t bands = s.BandCount;
    const int64_t overlap = s.BandOverlap;
    // Equal bands that overlap and together cover the extent. With an extent of 1000, 2 bands and
    // an overlap of 100, length is (100 + 1000) / 2 = 550 and step 450, so the bands are 0 to 550
    // and 450 to 1000.
    const int64_t length = ((bands - 1) * overlap + extent) / bands;
    const int64_t step = length - overlap;
    const int64_t low = landscape ? Rect.top : Rect.left;
    const int64_t high = landscape ? Rect.bottom : Rect.right;
    int met = 0;
    for (int64_t k = 0; k < bands; ++k) {
        const int64_t start = k * step;
        const int64_t end = start + length;
        // Merely touching a border does not count. With those bands an object from 0 to 450 meets
        // only the first, while one from 460 to 540 lies in the overlap and meets both.
        if (low < end && high > start)
            ++met;
    }
    if (met > 1) {
        // An object must lie in a single band; the reason goes into ErrorText for the caller to
        // show.
        LoadStringById(nullptr, 9223, ErrorText);
        return true;
    }
    return false;
}

bool TObject::BindVariable(TVar* var, bool apply)
{
    // Checks whether var suits this object and stores nothing in the object itself. The shared
    // error list is emptied first, so that after a false result it holds only reasons from this
    // call.
    TExtLumoError& errors = ExtLumoError();
    errors.Clear();
    if (!var)
        return true;
    // Records the reason and returns false, so that a check can end with a single return.
    const auto fail = [&](int32_t code, const std::string& detail) {
        errors.AddCode(code, TLumoContents(detail));
        return false;
    };
    // The printer itself fills in a clock value, so the object must be one that the printer can
    // write: text from its resident means or a barcode that is not sent as a picture.
    if (var->InputType == VarPrinterClock) {
        if (Type != ObjectText && Type != ObjectBarcode)
            return fail(15038, std::string());
        if (Type == ObjectText && !UsesPrinterResident())
            return fail(15021, std::string());
        if (Type == ObjectBarcode) {
            TLumoContents value;
            // A result other than 0 means the value could not be made; no further code is added
            // here.
            if (var->GetPrintValue(value, this) != 0)
                return false;
            // A barcode of fixed length cannot take a value of another length. A maximum of 0 or
            // less means that there is no such limit.
            const int fixed = GetMaxLength();
            if (fixed > 0 && value.length() != fixed)
                return fail(15004, "Length=" + std::to_string(fixed) + "\nContents=" + value.narrow());
            if (GetPrintType() == int(ObjectPicture))
                return fail(15039, std::string());
        }
    }
    // Runs that only write variables to a file skip the format check.
    const bool exporting = PrintVariableFileMode || ExportVariablesOnlyMode;
    if ((var->StrictChecking || apply) && !exporting && Format) {
        TFormat* varFormat = var->Format;
        // Without apply only the two formats are compared, so no value is needed; a variable
        // without a format passes. With apply the value itself is tested.
        if (!apply) {
            if (varFormat && !varFormat->IsSubsetOf(*Format))
                return fail(15010, "FormatName=" + varFormat->Name.narrow() +
                                       "\nCorrectFormatName=" + Format->Name.narrow());
        } else {
            TLumoContents value;
            if (var->GetPrintValue(value, this) != 0)
                return false;
            // The printed value is in the output picture's form: its
            // characters are checked, never against the input picture,
            // which reads typed values (a date printed as YYYY-MM-DD is no
            // DD.MM.YYYY input).
            TPicture none;
            // A printer-kept date in a barcode is checked on a sample of
            // its length: the printer fills in the real value.
            if (Type == ObjectBarcode && var->InputType == VarPrinterClock && var->Format &&
                !var->Format->IsValidText(value, none))
                var->Format->MakeSampleText(value, var->GetTotalLength(), std::max(1, int(var->nLines)), false);
            // Outputs of a GS1-128 function carry their own check.
            if (!var->Gs1Output && !Format->IsValidText(value, none)) {
                // In a sample print a barcode may keep a value that does not fit its format.
                if (PrintSampleMode && Type == ObjectBarcode)
                    return true;
                return fail(15011, "FormatName=" + Format->Name.narrow() + "\nContents=" + value.narrow());
            }
        }
    }
    return true;
}

bool TObject::BelongsToPass(const TPassEntry* table, int count)
{
    if (State == ObjectStateNotPrinted)
        return false;
    // The print type, not the object's own type, is looked up in the table: it tells how the
    // object is going to be output.
    const int type = GetPrintType();
    TPrinterFeatureFlags features;
    if (Label)
        Label->GetSVisor().CopyPrinterFeatureFlags(features);
    // Pictures and OLE objects take no part in these passes in print mode 3 or while the driver
    // renders the pictures.
    if ((type == int(ObjectPicture) || type == int(ObjectOle)) && (features.PrintMode == 3 || DriverPictureRendering))
        return false;
    // Faulty objects are printed only if the user's settings ask for it.
    if (State == ObjectStateError && !DeskTop.PrintInvalidElements)
        return false;
    if ((GetWidth() == 0 || GetHeight() == 0) && !features.EmptyObjects)
        return false;
    if (Label) {
        const TLabelSettings& s = Label->GetSettings();
        if (Side != Label->GetCurrentSide())
            return false;
        // The pass number counts only when several labels stand side by side or below one another.
        if (Pass != Label->GetCurrentPass() && (s.LabelCount.X > 1 || s.LabelCount.Y > 1))
            return false;
        // A label that is not printed on both sides has nothing to print in a later pass.
        if (!s.PrintedOnBothSides && Pass >= 1)
            return false;
    }
    // The first entry with this print type decides, and later ones are not consulted. A null table
    // or a type that is not listed gives false.
    for (int i = 0; table && i < count; ++i) {
        if (table[i].PrintType != type)
            continue;
        // In this store state, text that does not use printer resources is treated as fixed even
        // if it has a variable, so only bit 2 is asked.
        if (Label && Label->GetSettings().StoreMode == 1 && Label->GetRunStoreState() == 1 && Type == ObjectText &&
            !UsesPrinterResident())
            return (table[i].Flags & 2) != 0;
        // Bit 1 admits objects with a variable and bit 2 fixed ones, so Flags 3 takes both. An
        // object that shows a dependent variable also passes by bit 1, even if it has no Var of
        // its own.
        return (Var && (table[i].Flags & 1)) || (!Var && (table[i].Flags & 2)) ||
               (ShowsDependentVariable() && (table[i].Flags & 1));
    }
    return false;
}

// ---------------------------------------------------------------- printer elements

int TObject::CountPrinterElements(TDC& printerDC, const TDrawPass& pass)
{
    // Outside the driver's object mode an object is always one element.
    if (!Label || !Label->GetSVisor().IsDriverObjectMode()) {
        PrinterElementCount = 1;
        return 1;
    }
    // SendAsPicture uses the same conditions to send only a repeat, so the count of the earlier
    // picture still holds.
    if (!ContentsChanged && pass.Production && PrinterElementCount != 0)
        return PrinterElementCount;
    const TSVisor& svisor = Label->GetSVisor();
    const RECT r = DeviceRect(*this, Label->Output().PrinterScale);
    const int width = std::max(0, int(r.right - r.left));
    const int height = std::max(0, int(r.bottom - r.top));
    int count = 1;
    if (svisor.IsDriverObjectModeWithFlag()) {
        // Both lower limits of 1 matter: a frame without width would otherwise give a stride of 0
        // and a division by zero below.
        const int stride = std::max(1, Stride(width, std::max(1, printerDC.GetDeviceCaps(BITSPIXEL))));
        const int64_t lines = std::max<int64_t>(1, RawPartLimit / stride);
        // Rounds up: with a stride of 2048 a part holds 2048000 / 2048 = 1000 lines, so a height
        // of 1000 gives 1 part and 2500 gives 2499 / 1000 + 1 = 3.
        count = int((std::max(height, 1) - 1) / lines + 1);
    } else {
        if (!Bitmap) {
            // The size of a PCX is known only once it is made, so the object is rendered on trial.
            // The origin is moved to the object's corner for this and must be put back, since the
            // whole label shares it.
            const POINT saved = Label->Output().DrawingOrigin;
            const POINT base = Pass == 1 ? Label->Output().PrinterDrawingOrigin : Label->Output().DrawingOrigin;
            Label->Output().DrawingOrigin = POINT{base.x + r.left, base.y + r.top};
            // The colour 0xFFFFFFFF stands for no colour pass, so RenderToBitmap leaves the
            // colours alone.
            RenderToBitmap(&printerDC, r, true, false, TColor(COLORREF(0xFFFFFFFF)), pass);
            Label->Output().DrawingOrigin = saved;
        }
        HGLOBAL dibBlock = BitmapToPackedDib(Bitmap, width, height);
        size_t pcxSize = 0;
        if (dibBlock) {
            TDib dib(dibBlock, true);
            pcxSize = PcxOf(dib).size();
        }
        // A PCX of 600000 bytes gives 600000 / 270336 = 2 parts. One that could not be made has
        // size 0 and counts as one part.
        count = pcxSize < PcxSinglePart ? 1 : std::max<int>(1, int(pcxSize / PcxPartSize));
        // The bitmap served only for measuring. Dropping it keeps a trial picture from being taken
        // for the current one later.
        if (Bitmap) {
            DeleteObject(Bitmap);
            Bitmap = nullptr;
        }
    }
    // Kept for GetElementRect, which divides the frame by it, and for the shortcut at the top in
    // later calls.
    PrinterElementCount = count;
    return count;
}

RECT TObject::GetElementRect(int i)
{
    const int count = PrinterElementCount;
    // CountPrinterElements has to run first; until it has found more than one part, the whole
    // frame is returned.
    if (!Label || !Label->GetSVisor().IsDriverObjectMode() || count <= 1)
        return Rect;
    RECT part = Rect;
    // With orientation 2 the parts lie side by side from left to right, otherwise one below the
    // other.
    const bool across = Label->GetOrientation() == 2;
    const int64_t low = across ? Rect.left : Rect.top;
    const int64_t size = across ? GetWidth() : GetHeight();
    // An index out of range gives the first or the last part rather than a rectangle outside the
    // object.
    const int index = std::clamp(i, 0, count - 1);
    // Each part ends where the next begins, because both borders come from the same formula. A
    // size of 1000 in 3 parts from 0 gives 0 to 333, 333 to 666 and 666 to 1000, so the rounding
    // leaves no gaps.
    const int32_t from = int32_t(low + index * size / count);
    const int32_t to = index == count - 1 ? int32_t(low + size) : int32_t(low + (index + 1) * size / count);
    if (across) {
        part.left = from;
        part.right = to;
    } else {
        part.top = from;
        part.bottom = to;
    }
    return part;
}

int TObject::SendAsPicture(TDC& printerDC, const RECT& elementRect, TColor passColor, const TDrawPass& pass)
{
    // Returns 0 when the picture was sent, or when there is no label to send it for, and -1 when
    // the driver refused it.
    if (!Label)
        return 0;
    TSVisor& svisor = Label->GetSVisor();
    const bool objectMode = svisor.IsDriverObjectMode();
    const bool pictureCaps = svisor.IsDriverObjectModeWithFlag();
    // A picture the driver refuses fails the object's print.
    bool refused = false;
    const auto send = [&](std::vector<uint8_t> packet) {
        if (svisor.SendCommand(printerDC, PictureCommand, int(packet.size()), packet.data()) < 0)
            refused = true;
    };

    // Only scaled, without the drawing origin, which is added further down.
    RECT deviceRect = LogicalToDeviceRect(Label->Output().PrinterScale, elementRect.left, elementRect.top, elementRect.right,
                                          elementRect.bottom);
    const int width = int(deviceRect.right - deviceRect.left);
    const int height = int(deviceRect.bottom - deviceRect.top);

    // The object's contents have not changed since it was last counted or sent in this run, so its
    // bits need not be rendered or transferred again.
    if (!ContentsChanged && objectMode && pass.Production && PrinterElementCount != 0) {
        // The driver keeps the object's earlier picture.
        std::vector<uint8_t> repeat = PicturePacket(width, height, 0, pictureCaps ? 4 : 2, nullptr, 0);
        // The repeat has a data length of 0 but carries one zero byte after the header, 15 bytes
        // in all.
        repeat.push_back(0);
        send(std::move(repeat));
        return refused ? -1 : 0;
    }
    if (width < 1 || height < 1) {
        // An empty element still sends one white pixel.
        if (pictureCaps) {
            // One pixel of 32 bits, which fits the stride of 4 in the header.
            const uint8_t pixel[4] = {0xFF, 0xFF, 0xFF, 0x00};
            send(PicturePacket(1, 1, 4, 4, pixel, sizeof pixel));
        } else {
            const std::vector<uint8_t> pcx = WhitePixelPcx();
            send(PicturePacket(1, 1, 4, 2, pcx.data(), pcx.size()));
        }
        return refused ? -1 : 0;
    }

    const POINT saved = Label->Output().DrawingOrigin;
    // The second pass starts from the printer's own drawing origin, the first from the current
    // one.
    const POINT base = Pass == 1 ? Label->Output().PrinterDrawingOrigin : Label->Output().DrawingOrigin;
    const POINT corner{deviceRect.left, deviceRect.top};
    Label->Output().DrawingOrigin = POINT{base.x + corner.x, base.y + corner.y};
    // RenderToBitmap takes only the size from this rectangle. The place of the drawing comes from
    // the origin set above.
    const RECT local{0, 0, width, height};
    RenderToBitmap(&printerDC, local, true, false, passColor, pass);
    Label->Output().DrawingOrigin = saved;

    BITMAP info{};
    const std::vector<uint8_t> bits = BitmapBits(Bitmap, info);
    // The row length follows the bitmap's real depth. If there is no bitmap the depth is 0, and
    // the limit of 1 keeps the stride usable.
    const int stride = Stride(width, std::max<int>(1, info.bmBitsPixel));
    if (!objectMode || pictureCaps) {
        // The bitmap's own bits: raw, compressed when large and allowed, or
        // for drivers with the picture capability.
        const size_t length = std::min(bits.size(), size_t(stride) * size_t(height));
        if (pictureCaps) {
            send(PicturePacket(width, height, stride, 4, bits.data(), length));
        } else {
            TPrinterFeatureFlags features;
            svisor.CopyPrinterFeatureFlags(features);
            if (length > CompressAbove && features.CompressedBits == 2) {
                // Compressed only when that makes the bits smaller.
                send(driverpicture::CompressedPicture(
                    width, height, stride, std::vector<uint8_t>(bits.begin(), bits.begin() + std::ptrdiff_t(length))));
            } else {
                send(PicturePacket(width, height, stride, 0, bits.data(), length));
            }
        }
    } else {
        // A 24-bit PCX picture, turned as the printer feeds the label.
        HGLOBAL dibBlock = BitmapToPackedDib(Bitmap, width, height);
        if (dibBlock) {
            TDib dib(dibBlock, true);
            const bool rotate180 = svisor.GetRotate180() == 1;
            double angle = 0;
            if (Label->GetOrientation() == 2)
                angle = rotate180 ? 270 : 90;
            else if (rotate180)
                angle = 180;
            // Stays null for an angle of 0, and the picture is then converted unturned from dib.
            std::unique_ptr<TDib> turned(angle != 0 ? TransformDib(&dib, angle, false, false) : nullptr);
            const std::vector<uint8_t> pcx = PcxOf(turned ? *turned : dib);
            send(PicturePacket(width, height, stride, 2, pcx.data(), pcx.size()));
        }
    }
    // The packet held its own copy of the data, so the bitmap can go now; none is left behind for
    // the next element.
    if (Bitmap) {
        DeleteObject(Bitmap);
        Bitmap = nullptr;
    }
    return refused ? -1 : 0;
}

// ---------------------------------------------------------------- rendering into a bitmap

void TObject::RenderToBitmap(TDC* dc, const RECT& deviceRect, bool forPrinter, bool brighten, TColor passColor, const TDrawPass& pass)
{
    // The result goes into Bitmap, which the object owns. The old one is freed before any early
    // return, so Bitmap is null whenever nothing was rendered, and callers must allow for that.
    if (Bitmap) {
        DeleteObject(Bitmap);
        Bitmap = nullptr;
    }
    if (!Label)
        return;
    RECT r = deviceRect;
    int width = int(r.right - r.left);
    int height = int(r.bottom - r.top);
    if (width <= 0 || height <= 0)
        return;

    // Drawing works through the label's shared output state. What is changed for this rendering is
    // saved here and put back at the end, or the label's next drawing would use the wrong scale
    // and place.
    TXY* savedScale = Label->Output().CurrentScale;
    const int32_t savedZoom = Label->Output().MemoryScale.zoom;
    if (!forPrinter) {
        // Large screen renderings are made at most 1000 pixels on a side.
        Label->Output().MemoryScale = Label->Output().ScreenScale;
        Label->Output().MemoryScale.zoom = Label->Output().ScreenScale.zoom;
        const int larger = std::max(width, height);
        // A frame of 4000 by 1000 has the factor 0.25: it becomes 1000 by 250, and a zoom of 100
        // becomes 25. Size and zoom must shrink together so that the drawing still fills the
        // bitmap; the zoom stops at 3.
        if (larger > 1000) {
            const double factor = 1000.0 / larger;
            width = std::max(1, int(width * factor));
            height = std::max(1, int(height * factor));
            Label->Output().MemoryScale.zoom = std::max(3, int(Label->Output().ScreenScale.zoom * factor));
        }
        Label->Output().CurrentScale = &Label->Output().MemoryScale;
    }

    // The frame's top-left corner goes to (0, 0) of the bitmap.
    const POINT savedMargin = Label->Output().ViewMargin;
    const POINT savedOrigin = Label->Output().DrawingOrigin;
    if (!forPrinter) {
        const RECT converted =
            LogicalToDeviceRect(Label->Output().MemoryScale, Rect.left, Rect.top, Rect.right, Rect.bottom);
        // A frame whose corner converts to (120, 80) gets the margin (-120, -80). The conversion
        // uses the reduced scale, so it must follow the zoom change above.
        Label->Output().ViewMargin = POINT{-converted.left, -converted.top};
    } else if (Label->Output().IsAtPrinterScale()) {
        const RECT converted =
            LogicalToDeviceRect(Label->Output().PrinterScale, Rect.left, Rect.top, Rect.right, Rect.bottom);
        // At the printer's scale an object lands at its place plus the
        // drawing origin and the print offset (GetDrawOrigin): this origin
        // brings the frame's corner to the bitmap's corner.
        const POINT offset = Label->Output().PrintOffset;
        // With the corner at 200 and a print offset of 30 the origin is -230, and 200 - 230 + 30 =
        // 0.
        Label->Output().DrawingOrigin = POINT{-converted.left - offset.x, -converted.top - offset.y};
    }

    const TSVisor& svisor = Label->GetSVisor();
    // True without a DC and for the driver mode in which SendAsPicture makes a PCX; otherwise the
    // bitmap is based on the given DC.
    const bool onScreen = !dc || (svisor.IsDriverObjectMode() && !svisor.IsDriverObjectModeWithFlag());
    TMemoryBitmap image(onScreen, dc ? dc->GetHDC() : nullptr, width, height);
    if (image.IsValid()) {
        HDC memory = image.Memory();
        HBITMAP bitmap = image.Bitmap();
        DrawOnWhiteBitmap(memory, bitmap, width, height, [&](TDC& target) { Draw(target, Rect, pass); });
        // Brightening is for screen pictures only; a request for it is ignored when rendering for
        // the printer.
        if (brighten && !forPrinter)
            BrightenBitmap(memory, bitmap, width, height, 100);
        if (forPrinter && passColor.GetValue() != 0xFFFFFFFF && svisor.GetColorCount(0) > 0) {
            // One colour pass: the table's colours become black for the pass
            // colour and white for the others.
            const std::vector<COLORREF>& table = svisor.GetColorList(0);
            // GetPixel and SetPixel work on the bitmap selected in the DC, so it is selected for
            // the loop and taken out again afterwards.
            HGDIOBJ old = SelectObject(memory, bitmap);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    // The mask leaves the three colour bytes, so that the value can be compared
                    // with the table. A pixel whose colour is not in the table keeps it.
                    const COLORREF pixel = GetPixel(memory, x, y) & 0xFFFFFF;
                    if (std::find(table.begin(), table.end(), pixel) != table.end())
                        SetPixel(memory, x, y, pixel == (passColor.GetValue() & 0xFFFFFF) ? RGB(0, 0, 0) : RGB(255, 255, 255));
                }
            SelectObject(memory, old);
        }
        // From here on the object has to delete the bitmap, which happens at the next rendering or
        // when the caller is done with it.
        Bitmap = image.Take();
    }

    // Runs whether or not the bitmap could be made, so a failure leaves the label's output state
    // as it was.
    Label->Output().ViewMargin = savedMargin;
    Label->Output().DrawingOrigin = savedOrigin;
    if (!forPrinter) {
        Label->Output().MemoryScale.zoom = savedZoom;
        Label->Output().CurrentScale = savedScale;
    }
}

// ---------------------------------------------------------------- masks

TLumoContents TObject::ApplyMask(const TLumoContents& value, const std::string& mask, char placeholder)
{
    // Puts the characters of the value in place of the placeholders and keeps the rest of the
    // mask: with mask ##-## and placeholder #, 1234 becomes 12-34. The work is done in wide
    // characters, so each character of the value fills exactly one placeholder.
    const std::u16string in = value.wide();
    std::u16string out;
    size_t m = 0;
    size_t v = 0;
    for (; v < in.size(); ++v) {
        // Copies the fixed characters up to the next placeholder. Going through uint8_t keeps a
        // mask byte above 127 from becoming a negative char and then a wrong wide character.
        while (m < mask.size() && mask[m] != placeholder)
            out.push_back(char16_t(uint8_t(mask[m++])));
        // No placeholder is left, so v stops at the first character that has no place in the mask.
        if (m >= mask.size())
            break;
        out.push_back(in[v]);
        ++m;
    }
    // A short value still gets the fixed characters that follow: 12 in ##-## gives 12-. A long one
    // such as 12345 ends as 12-345.
    if (v >= in.size()) {
        // The value is used up: the rest of the mask without placeholders.
        for (; m < mask.size(); ++m)
            if (mask[m] != placeholder)
                out.push_back(char16_t(uint8_t(mask[m])));
    } else {
        // Characters beyond the last placeholder are appended.
        out.append(in, v, std::u16string::npos);
    }
    // The result keeps the form of the input: a wide value stays wide and a narrow one is turned
    // back to narrow.
    if (value.is_wide())
        return TLumoContents(out);
    return TLumoContents(TLumoContents(out).narrow());
}
