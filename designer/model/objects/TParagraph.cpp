// The paragraph object: construction, record, description, drawing inside
// its fixed frame, printer elements per line or per justified word, and the
// checks of text that does not fit. Line breaking and fitting are in
// TParagraphLayout.cpp.
#include "designer/model/objects/TParagraph.h"

#include "components/lgood/TIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

// Numbers that mark the optional sections of the record. Save and Load must use the same number
// and the same order of fields for each.
constexpr int ParagraphStreamFit = 33;
constexpr int ParagraphStreamVariableHeight = 35;
constexpr int StreamReserved = 56;
constexpr int32_t TextDoesNotFit = 15025;
constexpr int32_t MaxTenths = 36000; // 3600 points
constexpr int32_t MaxScale = 10000;

std::string ParagraphString(int32_t id)
{
    std::string text;
    LoadStringById(nullptr, UINT(id), text);
    return text;
}

std::string ParagraphFaceOf(const LOGFONT& font)
{
    // The length is bounded by the array size, so a face name that fills the array without a
    // terminator is not read past its end.
    return std::string(font.lfFaceName, strnlen(font.lfFaceName, LF_FACESIZE));
}

} // namespace

TParagraph::TParagraph(TLabelContext* label, int32_t id)
    : TText(label, id), WidthIndexAxis(label, true), HeightIndexAxis(label, false)
{
    InitParagraph();
}

TParagraph::TParagraph(TLabelContext* label, int32_t id, int32_t x, int32_t y)
    : TText(label, id, x, y), WidthIndexAxis(label, true), HeightIndexAxis(label, false)
{
    InitParagraph();
}

// Shared by both creating constructors, after TText has set the corner of the frame. The frame
// starts 2000 units square from that corner, and alignment 1 means the lines are not justified,
// since GetJustifyWidth spreads lines for alignment 0 alone.
void TParagraph::InitParagraph()
{
    Type = ObjectParagraph;
    Alignment = 1;
    Rect.right = Rect.left + 2000;
    Rect.bottom = Rect.top + 2000;
    SetDefaultName(nullptr, false, nullptr);
}

TParagraph::TParagraph(const TParagraph& o)
    : TText(o), BestFit(o.BestFit), SameFitForFont(o.SameFitForFont), MinFontWidth(o.MinFontWidth),
      MinFontHeight(o.MinFontHeight), MaxFontWidth(o.MaxFontWidth), MaxFontHeight(o.MaxFontHeight),
      NeedsRefit(o.NeedsRefit), FitByFontSize(o.FitByFontSize), ReservedFitFlag(o.ReservedFitFlag),
      WidthIndexAxis(o.WidthIndexAxis), HeightIndexAxis(o.HeightIndexAxis), VariableHeight(o.VariableHeight),
      ReservedValues(o.ReservedValues), Overflow(o.Overflow)
{
    // Arrays cannot be copied from another array in the initializer list, so they are copied here.
    // A field added to the class must be added to this constructor too, or Clone will lose its
    // value.
    std::copy(std::begin(o.MinWidthScale), std::end(o.MinWidthScale), std::begin(MinWidthScale));
    std::copy(std::begin(o.MaxWidthScale), std::end(o.MaxWidthScale), std::begin(MaxWidthScale));
}

TObject* TParagraph::Clone() const
{
    return new TParagraph(*this);
}

HGLOBAL TParagraph::GetDefaultsBlock(bool create)
{
    return ClassDefaultsBlock(TDeskTop::DefaultsParagraph, create);
}

void TParagraph::Describe(std::string& text)
{
    std::string type;
    LoadStringById(nullptr, 7619, type);
    char size[32];
    // FontHeight is in tenths of a point, and adding 5 rounds it to whole points: 124 shows as 12,
    // 125 as 13.
    std::snprintf(size, sizeof size, " %dPt ", (FontHeight + 5) / 10);
    text = type + ": " + ParagraphFaceOf(Font) + size;
    TObject::Describe(text);
}

void TParagraph::DragResize(POINT& delta)
{
    TObject::DragResize(delta);
    // The new frame changes both where lines break and which font size fits, so both flags are
    // raised after the base has changed the frame.
    NeedsRecalc = 1;
    NeedsRefit = true;
}

// ---------------------------------------------------------------- record

void TParagraph::ClampFitBounds()
{
    // Bounds from outside stay usable: positive, the minimum not above the
    // maximum, so that every fit search has a range to end in.
    MinFontHeight = std::clamp(MinFontHeight, 10, MaxTenths);
    // The settled minimum is the floor for the maximum, so the minimum has to be clamped first. A
    // minimum of 120 with a maximum of 80 ends as 120 and 120.
    MaxFontHeight = std::clamp(MaxFontHeight, MinFontHeight, MaxTenths);
    MinFontWidth = std::clamp(MinFontWidth, 0, MaxTenths);
    MaxFontWidth = std::clamp(MaxFontWidth, 0, MaxTenths);
    // A maximum width of 0 is kept as 0 and not raised to the minimum. Other values are raised: 50
    // and 30 become 50 and 50.
    if (MaxFontWidth != 0 && MaxFontWidth < MinFontWidth)
        MaxFontWidth = MinFontWidth;
    MinWidthScale[0] = std::clamp(MinWidthScale[0], 1, MaxScale);
    MaxWidthScale[0] = std::clamp(MaxWidthScale[0], MinWidthScale[0], MaxScale);
}

void TParagraph::Save(TIO& io, bool defaults)
{
    TText::Save(io, defaults);
    io.WriteBool(nullptr, BestFit);
    io.WriteLong(nullptr, MinFontWidth);
    io.WriteLong(nullptr, MinFontHeight);
    io.WriteLong(nullptr, MaxFontWidth);
    io.WriteLong(nullptr, MaxFontHeight);
    io.WriteBool(nullptr, SameFitForFont);
    // The scales are written as both minimum values and then both maximum values, which is the
    // order in which Load fills its four-element array.
    WriteInStream(io, ParagraphStreamFit, [&] {
        io.WriteBool(nullptr, ReservedFitFlag);
        io.WriteBool(nullptr, FitByFontSize);
        io.WriteLong(nullptr, MinWidthScale[0]);
        io.WriteLong(nullptr, MinWidthScale[1]);
        io.WriteLong(nullptr, MaxWidthScale[0]);
        io.WriteLong(nullptr, MaxWidthScale[1]);
    });
    WriteInStream(io, ParagraphStreamVariableHeight, [&] { io.WriteBool(nullptr, VariableHeight); });
    WriteInStream(io, StreamReserved, [&] {
        for (int32_t v : ReservedValues)
            io.WriteInt(nullptr, v);
    });
}

void TParagraph::Load(TIO& io, bool defaults, bool fromClipboard)
{
    TText::Load(io, defaults, fromClipboard);
    BestFit = io.ReadBool();
    MinFontWidth = io.ReadLong();
    MinFontHeight = io.ReadLong();
    MaxFontWidth = io.ReadLong();
    MaxFontHeight = io.ReadLong();
    SameFitForFont = io.ReadBool();

    bool reserved = false, bySize = true;
    int32_t scales[4] = {10, 10, 10, 10};
    // If the section cannot be read, the defaults are set again, because the callback may already
    // have stored some values before the failure.
    if (!ReadInStream(io, ParagraphStreamFit, [&] {
            reserved = io.ReadBool();
            bySize = io.ReadBool();
            for (int32_t& s : scales)
                s = io.ReadLong();
        })) {
        reserved = false;
        bySize = true;
        std::fill(std::begin(scales), std::end(scales), 10);
    }
    ReservedFitFlag = reserved;
    FitByFontSize = bySize;
    MinWidthScale[0] = scales[0];
    MinWidthScale[1] = scales[1];
    MaxWidthScale[0] = scales[2];
    MaxWidthScale[1] = scales[3];

    bool variable = false;
    // The flag becomes true only when the section was read and holds true; a record without it
    // gives a paragraph of fixed height.
    VariableHeight = ReadInStream(io, ParagraphStreamVariableHeight, [&] { variable = io.ReadBool(); }) && variable;

    std::array<int32_t, 6> values{};
    if (!ReadInStream(io, StreamReserved, [&] {
            for (int32_t& v : values)
                v = io.ReadInt();
        }))
        values.fill(0);
    ReservedValues = values;
    // Clamping waits until the font bounds and the scales are all in place, since they come from
    // different parts of the record. The refit is then requested for the clamped values.
    ClampFitBounds();
    NeedsRefit = true;
}

// ---------------------------------------------------------------- contents and checks

bool TParagraph::SetContents(const TLumoContents& value, int serial, int index)
{
    // Raised before the base call, so that any layout done inside it already sees the request.
    if (BestFit)
        NeedsRefit = true;
    if (!TText::SetContents(value, serial, index))
        return false;
    // The base may accept the contents and still leave the object in error. The overflow case is
    // recognised by comparing the message text with string 15025, so ErrorText has to be set from
    // that same string. It is then reported as a code, and the call fails.
    if (State == ObjectStateError && ErrorText == ParagraphString(TextDoesNotFit)) {
        ExtLumoError().AddCode(TextDoesNotFit, TLumoContents());
        return false;
    }
    return true;
}

void TParagraph::RestoreState()
{
    if (BestFit)
        NeedsRefit = true;
    Contents = SavedContents;
    RecalcSize();
    // The error is cleared after RecalcSize, so an error state left by the recalculation is
    // dropped as well. The saved-state marks go last, once the old contents are back.
    if (State == ObjectStateError)
        State = ObjectStateNormal;
    StateSaved = 0;
    LayoutSaved = false;
}

bool TParagraph::CannotPrintCheck()
{
    if (TObject::CannotPrintCheck())
        return true;
    // With no variable, or in production, the text is final, so overflow stops printing unless
    // AllowOverflow is set. Otherwise overflow stops printing only for a rich text variable, and
    // AllowOverflow is not consulted.
    if (!Var || (Label && Label->GetProduction()))
        return Overflow && !AllowOverflow;
    return Overflow && Var->InputType == VarRichText;
}

// ---------------------------------------------------------------- drawing

int32_t TParagraph::ShiftForRefPoint(int32_t block) const
{
    const int q = GetTextQuadrant();
    // Lines stack along the frame's height in even quadrants and along its width in odd ones. A
    // block larger than the frame makes the shifts negative, so it sticks out.
    const int32_t frame = q % 2 == 0 ? Rect.bottom - Rect.top : Rect.right - Rect.left;
    const int32_t half = frame / 2 - block / 2;
    const int32_t full = frame - block;
    // The reference point is split into a row and a column of a grid three wide. In quadrant 0,
    // with a frame of 2000 and a block of 600, point 4 is in row 1 and gives 1000 - 300 = 700;
    // point 7 is in row 2 and gives 1400.
    const int p = GetEffectiveRefPoint();
    const int row = p / 3, column = p % 3;
    switch (q) {
    case 0:
        return row == 1 ? half : row == 2 ? full : 0;
    case 1:
        return column == 1 ? half : column == 2 ? full : 0;
    // Quadrants 2 and 3 count the shift from the bottom and right edges, as GetElement applies it,
    // so the first row or column needs the full shift here.
    case 2:
        return row == 1 ? half : row == 0 ? full : 0;
    default:
        return column == 1 ? half : column == 0 ? full : 0;
    }
}

int32_t TParagraph::GetLineShift() const
{
    return ShiftForRefPoint(BlockHeight);
}

int32_t TParagraph::GetJustifyWidth(int line) const
{
    // No width is shared out for other alignments, for a line that ends in a hard break or for a
    // line without spaces. LineTable holds several columns in one flat array, so a value is found
    // at the column's start plus the line number.
    if (Alignment != 0 || line < 0 || line >= TextMaxLines || HardBreak[size_t(line)] ||
        LineTable[size_t(LineSpaces + line)] <= 0)
        return 0;
    const int32_t along = IsUpright() ? Rect.right - Rect.left : Rect.bottom - Rect.top;
    return std::max(0, along - LineTable[size_t(LineWidth + line)]);
}

void TParagraph::Draw(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (!Label)
        return;
    // Text in a printer font goes to the driver as text elements, so it must not appear in the
    // driver's picture as well.
    if (DriverPictureRendering && PrinterFont)
        return;
    if (BestFit && (EditState == EditMoving || EditState == EditResizing)) {
        // A paragraph whose size follows its frame shows as one line while
        // it is dragged.
        const TXY& scale = *Label->Output().CurrentScale;
        const POINT o = Label->Output().GetDrawOrigin();
        const int32_t midY = Rect.top + (Rect.bottom - Rect.top) / 2;
        const POINT a = LogicalToDevicePoint(scale, Rect.left, midY);
        const POINT b = LogicalToDevicePoint(scale, Rect.right, midY);
        // The mask clears the top byte and leaves a plain RGB value for the pen.
        HPEN pen = CreatePen(PS_SOLID, 1, GetDrawColor().GetValue() & 0xFFFFFF);
        HGDIOBJ old = dc.SelectObject(pen);
        MoveToEx(dc, a.x - o.x, a.y - o.y, nullptr);
        LineTo(dc, b.x - o.x, b.y - o.y);
        dc.SelectObject(old);
        DeleteObject(pen);
        TObject::Draw(dc, rect, pass);
        return;
    }
    TText::Draw(dc, rect, pass);
}

// ---------------------------------------------------------------- printer elements

namespace {

// Decides whether the paragraph is counted and measured by its own lines and words or by the base
// class. PrepareForPrinter tests the same conditions itself, so the two must stay in agreement.
bool NativeText(TParagraph& p)
{
    return p.PrinterFont && p.Label && p.Label->GetSVisor().GetDriverLevel() >= 3;
}

} // namespace

// Finds the n-th printable piece by walking the lines from the start on each call. Either output
// may be null. False means that n is past the last piece, which CountPrinterElements relies on to
// stop.
bool TParagraph::GetElement(int n, TLumoContents* text, RECT* rect) const
{
    const bool wide = DisplayText.is_wide();
    const bool arabicFace = CompareNoCase(ParagraphFaceOf(Font), ArabicPrinterFace) == 0;
    const int lines = std::max(1, LineCount);
    // The height of one line is worked back from the block: 1000 high with three lines and a
    // spacing of 50 gives (1000 - 100) / 3 = 300, and a pitch of 350. Counting at least one line
    // avoids a division by zero.
    const int32_t h = (BlockHeight - (lines - 1) * LineSpacing) / lines;
    const int32_t pitch = h + LineSpacing;
    const int32_t shift = GetLineShift();
    const int q = GetTextQuadrant();
    int seen = 0;
    for (int i = 0; i < LineCount && i < TextMaxLines; ++i) {
        const int count = LineTable[size_t(LineChars + i)];
        // An empty line yields no piece and takes no number, yet it keeps its place, because the
        // position across is computed from the line index.
        if (count <= 0)
            continue;
        const std::u16string chars = GetWideLine(i);
        // Justified lines are split into words. Arabic letters in the Arabic printer face are the
        // exception and stay together as one piece.
        const bool wholeLine =
            Alignment != 0 || (arabicFace && wide && HasArabicLetters(chars));
        // The pieces of the line: the whole line, or its words.
        struct Piece {
            int first, count;
            int32_t along, width;
        };
        std::vector<Piece> pieces;
        const int32_t offset = LineTable[size_t(LineOffset + i)];
        const std::vector<int32_t>& adv = Advances[size_t(i)];
        if (wholeLine) {
            pieces.push_back({0, count, offset, LineTable[size_t(LineWidth + i)]});
        } else {
            int32_t freeLeft = GetJustifyWidth(i);
            // With no free width there are no gaps to widen, so the words keep their natural
            // places and the division below is not reached.
            int gapsLeft = freeLeft > 0 ? LineTable[size_t(LineSpaces + i)] : 0;
            int32_t x = offset;
            int k = 0;
            const int m = int(chars.size());
            while (k < m) {
                while (k < m && IsGapCharacter(chars[size_t(k)])) {
                    x += k < int(adv.size()) ? adv[size_t(k)] : 0;
                    if (gapsLeft > 0) {
                        // Dividing what is left by the gaps left spreads the remainder without
                        // losing any: 100 over three gaps gives 33, 33 and 34.
                        const int32_t share = freeLeft / gapsLeft;
                        x += share;
                        freeLeft -= share;
                        --gapsLeft;
                    }
                    ++k;
                }
                // Gaps at the end of a line stop the scan here, so no empty piece is added.
                if (k >= m)
                    break;
                Piece piece{k, 0, x, 0};
                while (k < m && !IsGapCharacter(chars[size_t(k)])) {
                    const int32_t a = k < int(adv.size()) ? adv[size_t(k)] : 0;
                    piece.width += a;
                    x += a;
                    ++piece.count;
                    ++k;
                }
                pieces.push_back(piece);
            }
        }
        for (const Piece& piece : pieces) {
            // The counter runs on across lines, so n numbers the pieces of the whole paragraph and
            // not those of one line.
            if (seen++ != n)
                continue;
            if (text) {
                // The same start and count cut both the wide and the narrow form, so the two must
                // match character for character.
                const std::u16string part = chars.substr(size_t(piece.first), size_t(piece.count));
                *text = wide ? TLumoContents(part) : TLumoContents(GetNarrowLine(i).substr(size_t(piece.first),
                                                                                         size_t(piece.count)));
            }
            if (rect) {
                const int32_t across = shift + pitch * i;
                RECT r = Rect;
                // The quadrant sets the edges from which both distances are measured. In quadrant
                // 1 text runs upwards: with left 1000, bottom 5000, across 350, along 200, height
                // 300 and width 900, the piece spans 1350 to 1650 across and 3900 to 4800 down. In
                // each case one edge is moved first and its opposite is derived from it.
                switch (q) {
                case 0:
                    r.top += across;
                    r.bottom = r.top + h;
                    r.left += piece.along;
                    r.right = r.left + piece.width;
                    break;
                case 1:
                    r.left += across;
                    r.right = r.left + h;
                    r.bottom -= piece.along;
                    r.top = r.bottom - piece.width;
                    break;
                case 2:
                    r.bottom -= across;
                    r.top = r.bottom - h;
                    r.right -= piece.along;
                    r.left = r.right - piece.width;
                    break;
                default:
                    r.right -= across;
                    r.left = r.right - h;
                    r.top += piece.along;
                    r.bottom = r.top + piece.width;
                    break;
                }
                *rect = r;
            }
            return true;
        }
    }
    return false;
}

int TParagraph::CountPrinterElements(TDC& printerDC, const TDrawPass& pass)
{
    if (!NativeText(*this))
        return TObject::CountPrinterElements(printerDC, pass);
    int count = 0;
    // Probes upwards from 0 until GetElement refuses, so the count follows exactly the same
    // splitting rules as the printing.
    while (GetElement(count, nullptr, nullptr))
        ++count;
    return count;
}

RECT TParagraph::GetElementRect(int n)
{
    if (!NativeText(*this))
        return TObject::GetElementRect(n);
    RECT r{};
    // A number past the last piece gives an empty rectangle at the frame's top left corner.
    if (!GetElement(n, nullptr, &r))
        r = RECT{Rect.left, Rect.top, Rect.left, Rect.top};
    return r;
}

int TParagraph::PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass)
{
    if (!Label)
        return 0;
    const int level = Label->GetSVisor().GetDriverLevel();
    // Below driver level 3 the paragraph is drawn on the printer context. From level 3 on it goes
    // as a picture, or as text elements if it has a printer font.
    if (level < 3) {
        Draw(printerDC, deviceRect, pass);
        return 0;
    }
    if (!PrinterFont)
        return SendAsPicture(printerDC, Rect, TColor(COLORREF(0xFFFFFFFF)), pass);
    TLumoContents text;
    // Each call sends one piece, the one numbered by PendingElement, so a full print needs a call
    // for each counted element.
    if (!GetElement(PendingElement, &text, nullptr))
        return 0;
    LONG height = 0, width = 0;
    const TXY& current = *Label->Output().CurrentScale;
    if (FontKind == FontKindPrinterList) {
        const auto& widths = ResizeData.HorizontalAxis.Steps;
        const auto& heights = ResizeData.VerticalAxis.Steps;
        const int32_t hi = HeightIndexAxis.Index, wi = WidthIndexAxis.Index;
        // The indexes must point into the printer's own size tables; one outside them raises
        // message 10008 instead of reading past the table.
        if (hi < 0 || size_t(hi) >= heights.size())
            throw TXOwl(10008);
        height = -heights[size_t(hi)];
        // The width index is checked and used only when the aspect is free; otherwise the width
        // stays 0.
        if (!ResizeData.KeepAspect) {
            if (wi < 0 || size_t(wi) >= widths.size())
                throw TXOwl(10008);
            width = widths[size_t(wi)];
        }
    } else {
        // Other fonts are converted from tenths of a point to logical units and then to device
        // units, separately for height and width. A FontWidth of 0 is passed on as 0 without
        // conversion.
        height = -LogicalToDevice(current, DeviceToLogical(TenthsOfPointScale(), FontHeight, false), false);
        width = FontWidth ? LogicalToDevice(current, DeviceToLogical(TenthsOfPointScale(), FontWidth, true), true) : 0;
    }
    SendTextElement(printerDC, text, height, width);
    return 0;
}
