/*
 * Edits a text object in place while it is held outside its label. The value is split into TLine
 * entries, and Row and Column name the caret's place among them. Keys and clicks move that place
 * or change the value through SetValue, after which the lines are rebuilt and the caret is drawn
 * again. A caret place runs from a line position through the text's rotation to device and then
 * client coordinates. The destructor calls Finish, which uses EndState to commit, delete or
 * restore the object. The keyboard code page and a half-typed double-byte character are shared by
 * all edits.
 */
#include "designer/ui/view/TOnScreenEdit.h"
#include "designer/ui/frame/LabelWindow.h"

#include "components/lgood/TDeviceScale.h"
#include "components/lgood/TLumoContents.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDocument.h"
#include "platform/framework/TScroller.h"
#include "platform/framework/TWindow.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <tuple>
#include <utility>

namespace {

constexpr double Pi = 3.14159265358979323846;

// The keyboard layout's code page chosen by SetKeyboardCodePage (0: none).
UINT ChosenKeyboardCodePage = 0;
// The first byte of a double-byte character typed as two codes.
unsigned PendingLeadByte = 0;

bool KeyHeld(int vk)
{
    // The high bit means the key is down; the low bit is just the toggle state.
    return (GetKeyState(vk) & 0x8000) != 0;
}

bool IsNarrowLead(const std::string& value, size_t i)
{
    // Stored narrow values are read by the system's ANSI code page, which can differ from the
    // keyboard's.
    return IsDBCSLeadByteEx(GetACP(), BYTE(value[i]));
}

// The layout's character widths of a row; none past the layout's lines.
const std::vector<int32_t>* RowWidths(const TText& text, int row)
{
    if (row < 0 || row >= TextMaxLines)
        return nullptr;
    const std::vector<int32_t>& widths = text.GetAdvances(row);
    return widths.empty() ? nullptr : &widths;
}

// Cuts toward zero, so -2.7 gives -2. Infinite and NaN values give 0, and the clamp keeps the cast
// within what int32_t can hold, since a conversion out of range is undefined.
int32_t Trunc(double v)
{
    if (!std::isfinite(v))
        return 0;
    v = std::clamp(v, double(std::numeric_limits<int32_t>::min()), double(std::numeric_limits<int32_t>::max()));
    return int32_t(v);
}

} // namespace

UINT GetKeyboardCodePage()
{
    if (ChosenKeyboardCodePage)
        return ChosenKeyboardCodePage;
    // Without a chosen page the system's counts only if it is 874 or a double-byte one. With 1252
    // the result is 0, and no typed byte is then taken as a lead byte.
    const UINT acp = GetACP();
    return acp == 874 || IsDBCSCodePage(acp) ? acp : 0;
}

void SetKeyboardCodePage(UINT codePage)
{
    ChosenKeyboardCodePage = codePage;
}

bool IsDbcsLeadByte(unsigned byte)
{
    const UINT cp = GetKeyboardCodePage();
    // The range test comes before the cast to BYTE, which would turn 0x141 into 0x41. Page 874 can
    // be the keyboard's page but has no lead bytes, so it isn't in this list.
    if (byte > 255 || (cp != 932 && cp != 936 && cp != 949 && cp != 950))
        return false;
    return IsDBCSLeadByteEx(cp, BYTE(byte));
}

// ================================================================ TLine

TLine::TLine(const std::string& value, size_t start, const TText& text, int row) : StartOffset(start)
{
    Build(value, text, row, true);
}

TLine::TLine(const std::u16string& value, size_t start, const TText& text, int row) : StartOffset(start)
{
    Build(value, text, row, false);
}

template <class Str>
void TLine::Build(const Str& value, const TText& text, int row, bool narrow)
{
    // The font's character set alone decides the direction; the characters themselves are not
    // looked at.
    Rtl = text.Font.lfCharSet == 177 || text.Font.lfCharSet == 178;
    const size_t n = value.size();
    // A start past the value's end gives an empty last line instead of reading out of range.
    StartOffset = std::min(StartOffset, n);
    size_t end = StartOffset;
    while (end < n && value[end] != '\r')
        ++end;
    Len = int(end - StartOffset);
    // A line ends at CR, with a following LF counted as part of the break. In "AB\r\nC" the first
    // line has length 2 and break length 2, so the next starts at offset 4. A value that ends in a
    // break gets one more, empty line.
    if (end < n) {
        Last = false;
        BreakLength = end + 1 < n && value[end + 1] == '\n' ? 2 : 1;
    }
    // There is one more caret place than there are units, because the place after the last unit
    // counts too.
    Positions.assign(size_t(Len) + 1, 0);
    Starts.assign(size_t(Len) + 1, 1);
    const std::vector<int32_t>* widths = RowWidths(text, row);
    const int32_t startX = text.GetLineEntry(LeadingOffsetEntry);
    // Widths are counted per character and not per unit, so a double-byte pair uses up one. A row
    // without widths, or with too few, gets 0 for the rest, and its caret places then fall
    // together.
    size_t widthIndex = 0;
    const auto width = [&] {
        const int32_t w = widths && widthIndex < widths->size() ? (*widths)[widthIndex] : 0;
        ++widthIndex;
        return w;
    };
    int32_t x = startX;
    Positions[0] = x;
    for (int i = 0; i < Len; ++i) {
        const size_t at = StartOffset + size_t(i);
        // The compile-time test keeps the byte check out of the wide version, whose string type
        // IsNarrowLead doesn't accept.
        if constexpr (sizeof(value[0]) == 1) {
            if (narrow && i + 1 < Len && IsNarrowLead(value, at)) {
                // A double-byte character: one width for both bytes; the
                // boundary inside it is no caret place.
                Starts[size_t(i) + 1] = 0;
                // For a pair of width 10 followed by a letter of width 7, starting at 0, Positions
                // becomes 0, 0, 10, 17 and Starts becomes 1, 0, 1, 1.
                Positions[size_t(i) + 1] = x;
                x += width();
                Positions[size_t(i) + 2] = x;
                ++i;
                continue;
            }
        }
        // A line feed without CR before it takes no width in the layout.
        if (value[at] != '\n')
            x += width();
        Positions[size_t(i) + 1] = x;
    }
}

int32_t TLine::XAt(int column) const
{
    // Right-to-left lines count columns from the other end: with length 5, column 1 uses position
    // 4. Columns out of range give the nearest end.
    int i = Rtl ? Len - column : column;
    i = std::clamp(i, 0, Len);
    return Positions[size_t(i)];
}

int TLine::FindColumn(int32_t x) const
{
    int i = 0;
    // Positions don't fall from left to right, so the first one at or past x and the place before
    // it are the two candidates. With positions 0, 10, 17, x = 4 gives column 0, while x = 5 is a
    // tie and gives column 1.
    while (i <= Len && Positions[size_t(i)] < x)
        ++i;
    if (i > Len)
        i = Len;
    while (i < Len && !Starts[size_t(i)])
        ++i;
    if (i > 0) {
        int before = i - 1;
        // The place before may lie inside a double-byte pair; the pair's first byte is then
        // compared instead.
        if (!Starts[size_t(before)] && i >= 2)
            before = i - 2;
        const int64_t dBefore = std::llabs(int64_t(x) - Positions[size_t(before)]);
        const int64_t dHere = std::llabs(int64_t(x) - Positions[size_t(i)]);
        if (dBefore < dHere)
            i = before;
    }
    return Rtl ? Len - i : i;
}

bool TLine::IsCharStart(int column) const
{
    // Columns outside the line answer false, so callers that step over a pair must check the
    // line's end themselves.
    return column >= 0 && column <= Len && Starts[size_t(column)] != 0;
}

// ================================================================ caret maths

int TOnScreenEdit::CaretQuadrant(const TCaretFrame& frame)
{
    // Without a free angle, Angle counts quarter turns; with one it is in degrees. The added full
    // turn brings negative values into range: -1 quarter gives 3, and -90 degrees become 270, also
    // 3.
    if (!frame.FreeAngle)
        return ((frame.Angle % 4) + 4) % 4;
    const int t = ((frame.Angle % 360) + 360) % 360;
    if (t < 90)
        return 0;
    if (t < 180)
        return 1;
    if (t >= 270)
        return 3;
    return 2;
}

POINT TOnScreenEdit::CaretPoint(const TCaretFrame& frame, int32_t a, int32_t c, int* quadrant)
{
    const int64_t X0 = frame.Rect.left, Y0 = frame.Rect.top;
    const int64_t Wd = int64_t(frame.Rect.right) - frame.Rect.left;
    const int64_t Ht = int64_t(frame.Rect.bottom) - frame.Rect.top;
    const int q = CaretQuadrant(frame);
    if (quadrant)
        *quadrant = q;
    // Here a runs along the line and c across the lines, both from the start of the unrotated
    // text. In a rectangle at 0, 0 that is 40 wide and 100 high, a = 10 and c = 5 give 5, 89 for
    // one quarter turn. The 1 is taken off because right and bottom lie just outside the
    // rectangle.
    int64_t x = 0, y = 0;
    if (!frame.FreeAngle) {
        switch (q) {
        case 0: x = X0 + a; y = Y0 + c; break;
        case 1: x = X0 + c; y = Y0 + Ht - 1 - a; break;
        case 2: x = X0 + Wd - 1 - a; y = Y0 + Ht - 1 - c; break;
        default: x = X0 + Wd - 1 - c; y = Y0 + a; break;
        }
        return POINT{Trunc(double(x)), Trunc(double(y))};
    }
    // Each branch finds where the text's first corner lies on the rectangle's edge, using the
    // unrotated width, and then adds a and c turned by the angle left within the quadrant. At
    // multiples of 90 degrees that angle is 0 and the branches give the same points as the switch
    // above.
    const int t = ((frame.Angle % 360) + 360) % 360;
    const double r = double(t % 90) * Pi / 180.0;
    const double C = std::cos(r), S = std::sin(r), U = frame.UnrotatedWidth;
    const double A = a, Cc = c;
    if (t < 90) {
        y = Y0 + Trunc(U * S);
        x = X0 + Trunc(A * C + Cc * S);
        y = y + Trunc(Cc * C - A * S);
    } else if (t < 180) {
        y = Y0 + Ht - 1;
        x = X0 + Trunc(U * S);
        x = x + Trunc(Cc * C - A * S);
        y = y + Trunc(-A * C - Cc * S);
    } else if (t < 270) {
        x = X0 + Wd - 1;
        y = Y0 + Trunc(double(Ht - 1) - U * S);
        x = x + Trunc(-A * C - Cc * S);
        y = y + Trunc(-Cc * C + A * S);
    } else {
        x = X0 + Trunc(double(Wd - 1) - U * S);
        x = x + Trunc(-Cc * C + A * S);
        y = Y0 + Trunc(A * C + Cc * S);
    }
    return POINT{Trunc(double(x)), Trunc(double(y))};
}

SIZE TOnScreenEdit::CaretExtent(const TCaretFrame& frame, int32_t lineHeight)
{
    double C = 1, S = 0;
    if (frame.FreeAngle) {
        const int t = ((frame.Angle % 360) + 360) % 360;
        const double r = double(t % 90) * Pi / 180.0;
        C = std::cos(r);
        S = std::sin(r);
    }
    // The extent is the box around a stroke as long as the line is high. For height 20 without
    // slant it is 0 by 20, and a quarter turn makes it 20 by 0.
    const double h = lineHeight;
    if (CaretQuadrant(frame) % 2 == 0)
        return SIZE{Trunc(h * S), Trunc(h * C)};
    return SIZE{Trunc(h * C), Trunc(h * S)};
}

void TOnScreenEdit::ClearPendingLeadByte()
{
    // The next code then starts a character of its own instead of being joined to a byte typed
    // earlier.
    PendingLeadByte = 0;
}

// ================================================================ lifetime

TOnScreenEdit::TOnScreenEdit(TLabel* label, TObject* text, bool newObject)
    : Label(label), Text(dynamic_cast<TText*>(text)), NewObject(newObject)
{
    // The cast leaves Text null for an object that isn't a text. Such an edit starts as cancelled,
    // and Finish returns without touching the label.
    if (!Label || !Text) {
        EndState = EndCancel;
        return;
    }
    if (Label->Document)
        Label->Document->SetDirty(true);
    // The selection's handles go away: the edited text is the only mark.
    RECT area = Label->GetSelectionDeviceRect(true);
    // Taking off the scroll position less the margin turns device coordinates into client ones.
    // The area has to be read before DeselectAll, which leaves no selection to measure.
    const POINT origin{Label->ViewScroll.x - Label->ViewMargin.x, Label->ViewScroll.y - Label->ViewMargin.y};
    OffsetRect(&area, -origin.x, -origin.y);
    Label->PushUndo(UndoIdSnapshot);
    Label->DeselectAll();
    if (TWindow* window = LabelWindowShown(Label); window && !IsRectEmpty(&area))
        window->InvalidateRect(area);
    // An existing text is copied for undo and for comparison, then taken out of the label while
    // this edit holds it. A new one isn't in the label yet.
    if (!NewObject) {
        Before.reset(Text->Clone());
        Label->RemoveObject(Text, false);
    }
    Text->EditState = EditInPlace;
    // The order matters: the caret's size needs the line height, and its place needs both the
    // lines and their offsets.
    UpdateLineMetrics();
    BuildLines();
    ShowCaret();
    Label->InvalidateObjectArea(*Text);
}

TOnScreenEdit::~TOnScreenEdit()
{
    // The label forgets this edit before Finish calls back into it, so those calls don't find an
    // edit that is being destroyed.
    if (Label && Label->OnScreenEdit == this)
        Label->OnScreenEdit = nullptr;
    Finish();
}

void TOnScreenEdit::EndEdit(int mode)
{
    EndState = mode;
    // The edit must have been created with new, and the caller may not use it after this call.
    delete this;
}

TObject* TOnScreenEdit::GetObject() const
{
    return Text;
}

void TOnScreenEdit::Finish()
{
    Lines.clear();
    if (!Label || !Text)
        return;
    HideCaret();
    TText* text = Text;
    // A new object has no earlier copy and counts as changed. For an existing one the contents
    // alone are compared.
    const bool changed = !Before || !(static_cast<TText*>(Before.get())->Contents == text->Contents);
    if (EndState != EndCancel) {
        // A new text left empty was never added to the label, so it is simply deleted and leaves
        // no undo entry of its own.
        if (text->Contents.empty()) {
            if (NewObject) {
                delete text;
            } else {
                // The emptied text goes as a deletion that undo can take
                // back with its old value.
                text->EditState = EditIdle;
                Label->AddObject(text, false);
                if (Before)
                    Label->SaveUndoForObject(UndoDelete, Before.get(), UndoActionTyping);
                Label->InvalidateObjectArea(*text);
                Label->RemoveObject(text, true);
                if (Label->Document)
                    Label->Document->SetDirty(true);
            }
        } else {
            text->EditState = EditSelected;
            text->SetSelected(true);
            Label->AddObject(text, false);
            // A new text is recorded as created and an altered one by its old copy. An existing
            // text that was not altered adds no entry here.
            if (NewObject)
                Label->SaveUndoForObject(UndoCreate, text, UndoActionTyping);
            else if (changed && Before)
                Label->SaveUndoForObject(UndoModify, Before.get(), UndoActionTyping);
            if (Label->Document)
                Label->Document->SetDirty(true);
            Label->InvalidateObjectArea(*text);
        }
    } else if (NewObject) {
        delete text;
    } else {
        // On cancel the object must return to the label first, because the undo below works on the
        // label's objects.
        text->EditState = EditSelected;
        text->SetSelected(true);
        Label->AddObject(text, false);
        Label->InvalidateObjectArea(*text);
        if (changed && Before) {
            // The old text comes back through the label's undo.
            Label->SaveUndoForObject(UndoModify, Before.get(), UndoActionTyping);
            Label->Undo(true);
            if (TWindow* window = LabelWindowShown(Label))
                window->Invalidate();
        }
    }
    // The object now belongs to the label or is deleted. The null makes a further call return at
    // once.
    Text = nullptr;
    if (CaretBitmap) {
        DeleteObject(CaretBitmap);
        CaretBitmap = nullptr;
    }
}

// ================================================================ lines

TCaretFrame TOnScreenEdit::Frame() const
{
    TCaretFrame f;
    if (!Text)
        return f;
    // The frame is read from the object at each call, since a changed value can alter its
    // rectangle and width.
    f.Rect = Text->Rect;
    f.FreeAngle = Text->RotationMode == RotationFree;
    f.Angle = Text->Rotation;
    f.UnrotatedWidth = Text->BlockWidth;
    return f;
}

void TOnScreenEdit::UpdateLineMetrics()
{
    if (!Text)
        return;
    LineHeight = Text->GetLineEntry(LineHeightEntry);
    LineSpacing = Text->LineSpacing;
    // There is one offset for each row the layout can hold. Rows beyond that are taken as 0
    // wherever the offsets are used.
    LineOffsets.assign(TextMaxLines, 0);
    for (int i = 0; i < TextMaxLines; ++i)
        LineOffsets[size_t(i)] = Text->GetLineEntry(LineOffset + i);
}

void TOnScreenEdit::BuildLines()
{
    Lines.clear();
    if (!Text)
        return;
    // The lines grow with the text: a value of more lines than the layout
    // shows keeps every line editable (the lines past the layout have no
    // widths and no offset).
    const auto build = [this](const auto& value) {
        // The first line is added before any test, so even an empty value gives one line. The code
        // that indexes Lines by Row relies on this.
        size_t start = 0;
        for (int row = 0;; ++row) {
            Lines.push_back(std::make_unique<TLine>(value, start, *Text, row));
            if (Lines.back()->IsLast())
                break;
            start = Lines.back()->Next();
        }
    };
    // Lines are built on the value's stored form, so their offsets count bytes in a narrow value
    // and UTF-16 units in a wide one.
    if (Text->Contents.is_wide())
        build(Text->Contents.wstr());
    else
        build(Text->Contents.str());
}

void TOnScreenEdit::RebuildLines()
{
    UpdateLineMetrics();
    BuildLines();
    // A deletion can leave fewer lines than before. Column isn't corrected here; the callers set
    // it after this.
    Row = std::clamp(Row, 0, int(Lines.size()) - 1);
}

POINT TOnScreenEdit::CaretPointAt(int row, int column, int* quadrant) const
{
    if (Lines.empty())
        return CaretPoint(Frame(), 0, 0, quadrant);
    row = std::clamp(row, 0, int(Lines.size()) - 1);
    // The place along the line is the column's position plus the row's offset. The place across is
    // the row times the line pitch: row 2 with height 20 and spacing 4 gives 48.
    const int32_t offset = row < int(LineOffsets.size()) ? LineOffsets[size_t(row)] : 0;
    const int64_t a = int64_t(Lines[size_t(row)]->XAt(column)) + offset;
    const int64_t c = int64_t(row) * (int64_t(LineHeight) + LineSpacing);
    return CaretPoint(Frame(), Trunc(double(a)), Trunc(double(c)), quadrant);
}

// ================================================================ caret

void TOnScreenEdit::ShowCaret()
{
    if (!Text || !Label)
        return;
    const TCaretFrame frame = Frame();
    const SIZE extent = CaretExtent(frame, LineHeight);
    const SIZE device = LogicalToDeviceSize(Label->ScreenScale, extent.cx, extent.cy);
    // The added 2 keeps an upright or level caret visible: 0 by 30 becomes 2 by 32. The upper
    // limit bounds the bitmap's size.
    CaretSize = SIZE{std::clamp<LONG>(device.cx, 0, 4096) + 2, std::clamp<LONG>(device.cy, 0, 4096) + 2};
    // A black box with a white stroke across it along the lines' slope: the
    // caret inverts where the stroke is.
    if (CaretBitmap)
        DeleteObject(CaretBitmap);
    CaretBitmap = CreateBitmap(CaretSize.cx, CaretSize.cy, 1, 1, nullptr);
    if (CaretBitmap) {
        HDC dc = CreateCompatibleDC(nullptr);
        const HGDIOBJ oldBitmap = SelectObject(dc, CaretBitmap);
        // The bitmap is created without initial bits, so it has to be blackened before the stroke
        // is drawn.
        PatBlt(dc, 0, 0, CaretSize.cx, CaretSize.cy, BLACKNESS);
        HPEN pen = CreatePen(PS_SOLID, 3, RGB(255, 255, 255));
        const HGDIOBJ oldPen = SelectObject(dc, pen);
        // Even quadrants slope from top left to bottom right, odd ones from bottom left to top
        // right.
        if (CaretQuadrant(frame) % 2 == 0) {
            MoveToEx(dc, 0, 0, nullptr);
            LineTo(dc, CaretSize.cx - 2, CaretSize.cy - 2);
        } else {
            MoveToEx(dc, 0, CaretSize.cy - 2, nullptr);
            LineTo(dc, CaretSize.cx - 2, 0);
        }
        // The old objects go back before the deletions, because GDI doesn't delete a pen that is
        // still selected. The bitmap has to be free of this context as well before the caret uses
        // it.
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SelectObject(dc, oldBitmap);
        DeleteDC(dc);
    }
    if (TWindow* window = LabelWindowShown(Label)) {
        window->CreateCaret(CaretBitmap, CaretSize.cx, CaretSize.cy);
        window->ShowCaret();
    }
    // The flag is set before PlaceCaret, which moves the system caret only while it is true.
    CaretShown = true;
    PlaceCaret();
}

void TOnScreenEdit::HideCaret()
{
    if (TWindow* window = CaretShown ? LabelWindowShown(Label) : nullptr) {
        window->HideCaret();
        TWindow::DestroyCaret();
    }
    CaretShown = false;
    // The bitmap may go only after the caret that uses it has been destroyed above.
    if (CaretBitmap) {
        DeleteObject(CaretBitmap);
        CaretBitmap = nullptr;
    }
}

RECT TOnScreenEdit::ScreenArea() const
{
    RECT r = Text->Rect;
    // A non-empty variable rectangle is joined in, so repainting and scrolling take in that part
    // too. Text and Label must be set.
    if (!IsRectEmpty(&Text->VariableRect))
        UnionRect(&r, &r, &Text->VariableRect);
    return Label->LabelToDeviceRect(r);
}

void TOnScreenEdit::ScrollCaretIntoView(POINT& client)
{
    TWindow* window = LabelWindow(Label);
    TScroller* scroller = window ? window->GetScroller() : nullptr;
    if (!scroller || !window->IsWindow())
        return;
    const RECT clientRect = window->GetClientRect();
    const RECT text = ScreenArea();
    // The distance to bring the text in, in tenths, as line steps within
    // one page step.
    const auto amount = [](long distance, long line, long page) {
        // With a line step of 2 and a page of 40, a distance of 95 gives 18 and one of 500 is cut
        // from 100 to 40. A distance of 5 would give 0 and is raised to one line step, so that the
        // view still moves.
        long steps = line * (distance / 10);
        steps = std::max(steps, line);
        return std::min(steps, std::max(page, line));
    };
    long dx = 0, dy = 0;
    // The caret decides whether to scroll, while the distance is taken from the text's edge on
    // that side.
    if (client.x < 0)
        dx = -amount(std::labs(long(text.left)), scroller->GetXLine(), scroller->GetXPage());
    else if (client.x > clientRect.right)
        dx = amount(std::labs(long(text.right) - clientRect.right), scroller->GetXLine(), scroller->GetXPage());
    if (client.y < 0)
        dy = -amount(std::labs(long(text.top)), scroller->GetYLine(), scroller->GetYPage());
    else if (client.y > clientRect.bottom)
        dy = amount(std::labs(long(text.bottom) - clientRect.bottom), scroller->GetYLine(), scroller->GetYPage());
    if (dx || dy)
        scroller->ScrollBy(dx, dy);
}

void TOnScreenEdit::PlaceCaret()
{
    if (!Text || !Label)
        return;
    int q = 0;
    const POINT p = CaretPointAt(Row, Column, &q);
    const POINT d = LogicalToDevicePoint(Label->ScreenScale, p.x, p.y);
    const POINT origin{Label->ViewScroll.x - Label->ViewMargin.x, Label->ViewScroll.y - Label->ViewMargin.y};
    POINT client{d.x - origin.x, d.y - origin.y};
    if (TWindow* window = LabelWindowShown(Label)) {
        const RECT clientRect = window->GetClientRect();
        if (client.x < 0 || client.y < 0 || client.x > clientRect.right || client.y > clientRect.bottom) {
            ScrollCaretIntoView(client);
            // Scrolling can change the label's scroll position, so the client point is worked out
            // again. The device point d doesn't depend on scrolling and stays valid.
            const POINT moved{Label->ViewScroll.x - Label->ViewMargin.x, Label->ViewScroll.y - Label->ViewMargin.y};
            client = POINT{d.x - moved.x, d.y - moved.y};
        }
    }
    // The system caret is placed by its top left corner, but the computed point is where the line
    // begins in its rotated direction. For quadrant 2, a point at 100, 80 with a caret of 2 by 32
    // becomes 98, 48.
    switch (q) {
    case 1: client.y -= CaretSize.cy; break;
    case 2: client.x -= CaretSize.cx; client.y -= CaretSize.cy; break;
    case 3: client.x -= CaretSize.cx; break;
    default: break;
    }
    CaretClient = client;
    if (CaretShown && LabelWindowShown(Label))
        TWindow::SetCaretPos(client.x, client.y);
}

// ================================================================ clicks

int TOnScreenEdit::ClickAt(POINT p)
{
    if (!Text || Lines.empty())
        return EndState;
    const RECT& r = Text->Rect;
    // The point is in label coordinates, with the right and bottom edges outside. A click
    // elsewhere ends the edit with a commit and leaves the caret where it was.
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) {
        EndState = EndCommit;
        return EndState;
    }
    const TCaretFrame frame = Frame();
    const int32_t pitch = LineHeight + LineSpacing;
    if (frame.FreeAngle && frame.Angle % 90 != 0) {
        // Any angle: the nearest caret place, measured from the middle of
        // the caret's shape.
        int q = 0;
        CaretPointAt(Row, Column, &q);
        // The caret reaches from its point across the line's height, so the click is moved back by
        // half of that. Otherwise a click on the lower half of a line could be nearer to the next
        // one.
        const SIZE half{CaretSize.cx / 2, CaretSize.cy / 2};
        const SIZE halfLabel = DeviceToLogicalSize(Label->ScreenScale, half.cx, half.cy);
        switch (q) {
        case 0: p.y -= halfLabel.cy; break;
        case 1: p.x -= halfLabel.cx; break;
        case 2: p.y += halfLabel.cy; break;
        default: p.x += halfLabel.cx; break;
        }
        // Squared distances need 64 bits. The comparison is strict, so of equally near places the
        // first in row and column order wins.
        int64_t best = std::numeric_limits<int64_t>::max();
        int bestRow = 0, bestColumn = 0;
        for (int row = 0; row < int(Lines.size()); ++row)
            for (int column = 0; column <= Lines[size_t(row)]->Length(); ++column) {
                const POINT c = CaretPointAt(row, column);
                const int64_t dx = int64_t(c.x) - p.x, dy = int64_t(c.y) - p.y;
                const int64_t d = dx * dx + dy * dy;
                if (d < best) {
                    best = d;
                    bestRow = row;
                    bestColumn = column;
                }
            }
        Row = bestRow;
        Column = bestColumn;
    } else {
        const int64_t Wd = int64_t(r.right) - r.left, Ht = int64_t(r.bottom) - r.top;
        int64_t x = int64_t(p.x) - r.left, y = int64_t(p.y) - r.top;
        int q = CaretQuadrant(frame);
        if (frame.FreeAngle)
            q = (((frame.Angle % 360) + 360) % 360) / 90;
        // These swaps undo the quarter turns of CaretPoint: in a rectangle 100 high, the click 5,
        // 89 for one quarter turn gives back 10 along the line and 5 across.
        switch (q) {
        case 1: std::tie(x, y) = std::pair<int64_t, int64_t>(Ht - y - 1, x); break;
        case 2: std::tie(x, y) = std::pair<int64_t, int64_t>(Wd - x - 1, Ht - y - 1); break;
        case 3: std::tie(x, y) = std::pair<int64_t, int64_t>(y, Wd - x - 1); break;
        default: break;
        }
        // A pitch of zero or less would break the division and selects row 0. With a pitch of 24,
        // y = 50 gives row 2, and a click below the last line goes to that line.
        int64_t row = pitch > 0 ? y / pitch : 0;
        row = std::clamp<int64_t>(row, 0, int64_t(Lines.size()) - 1);
        Row = int(row);
        const int32_t offset = Row < int(LineOffsets.size()) ? LineOffsets[size_t(Row)] : 0;
        // The row's offset is taken off because a line's positions don't include it.
        Column = Lines[size_t(Row)]->FindColumn(Trunc(double(x - offset)));
    }
    PlaceCaret();
    EndState = Editing;
    return EndState;
}

// ================================================================ keys

void TOnScreenEdit::LimitColumn()
{
    // Row must be a valid index here; only Column is corrected.
    Column = std::clamp(Column, 0, Lines[size_t(Row)]->Length());
}

void TOnScreenEdit::StepLeft()
{
    LimitColumn();
    if (Column > 0) {
        --Column;
        // A step that lands inside a double-byte pair goes one further: with caret starts 1, 0, 1,
        // 1, column 2 moves to 0. StepRight does the same the other way, from 0 to 2.
        if (!Lines[size_t(Row)]->IsCharStart(Column) && Column > 0)
            --Column;
    }
}

void TOnScreenEdit::StepRight()
{
    const TLine& line = *Lines[size_t(Row)];
    if (Column < line.Length()) {
        ++Column;
        if (!line.IsCharStart(Column) && Column < line.Length())
            ++Column;
    }
}

int TOnScreenEdit::KeyDown(UINT key, UINT repeatCount, bool character)
{
    if (EndState != Editing || !Text || Lines.empty())
        return EndState;
    if (character) {
        unsigned code = key;
        // The first byte of a pair is kept and nothing is inserted yet. With page 932, 0x82
        // followed by 0xA0 is joined to the single code 0x82A0.
        if (PendingLeadByte == 0 && code <= 254 && IsDbcsLeadByte(code)) {
            PendingLeadByte = code;
            return EndState;
        }
        if (PendingLeadByte) {
            code = (PendingLeadByte << 8) + (code & 0xFF);
            PendingLeadByte = 0;
        }
        // An auto-repeat count never runs away: the value's limit bounds
        // every insertion anyway.
        const UINT times = std::clamp<UINT>(repeatCount, 1, MaxLength + 1);
        for (UINT i = 0; i < times && Text; ++i)
            ApplyCharacter(code);
        return EndState;
    }
    const int oldRow = Row, oldColumn = Column;
    // This refers to an entry of Lines, which inserting and deleting rebuild, so it must not be
    // used after those calls.
    const TLine& line = *Lines[size_t(Row)];
    switch (key) {
    case VK_TAB:
        // The edit isn't ended here: the caller learns from the returned state that it should be.
        EndState = KeyHeld(VK_SHIFT) ? EndBackTab : EndTab;
        return EndState;
    case VK_RETURN:
        if (KeyHeld(VK_CONTROL)) {
            EndState = EndCommit;
            return EndState;
        }
        if (Text->Var && !Text->Var->MultiLine)
            return EndTab; // ends the edit; the state stays 1 and commits
        // InsertCharacter shows the caret again at its new place, so this returns without the
        // PlaceCaret below.
        InsertCharacter('\r');
        return EndState;
    case VK_ESCAPE:
        EndState = EndCancel;
        return EndState;
    case VK_END:
        Column = line.Length();
        break;
    case VK_HOME:
        Column = 0;
        break;
    case VK_LEFT:
        StepLeft();
        break;
    case VK_RIGHT:
        StepRight();
        break;
    case VK_UP:
    case VK_DOWN: {
        const int target = key == VK_UP ? Row - 1 : Row + 1;
        if (target < 0 || target >= int(Lines.size()))
            break;
        const int32_t oldOffset = Row < int(LineOffsets.size()) ? LineOffsets[size_t(Row)] : 0;
        const int32_t newOffset = target < int(LineOffsets.size()) ? LineOffsets[size_t(target)] : 0;
        // The caret keeps its place across the text and not its column number. Position 30 with
        // offsets 10 on the old row and 4 on the new one is looked up at 36.
        const int64_t x = int64_t(line.XAt(Column)) + oldOffset;
        Row = target;
        Column = Lines[size_t(Row)]->FindColumn(Trunc(double(x - newOffset)));
        break;
    }
    case VK_DELETE:
        LimitColumn();
        DeleteAtCaret();
        break;
    default:
        break;
    }
    if (Text && (Row != oldRow || Column != oldColumn))
        PlaceCaret();
    return EndState;
}

void TOnScreenEdit::ApplyCharacter(unsigned code)
{
    if (code == 8) {
        LimitColumn();
        if (Column == 0 && Row == 0)
            return;
        // At a line's start the caret goes to the end of the line above. DeleteAtCaret then
        // removes the break there, which joins the two lines.
        if (Column == 0) {
            --Row;
            Column = Lines[size_t(Row)]->Length();
        } else {
            StepLeft();
        }
        DeleteAtCaret();
        return;
    }
    // KeyDown has already handled Enter as a key, so its character code is dropped; otherwise one
    // press would count twice.
    if (code == 10 || code == 13)
        return;
    InsertCharacter(code);
}

// ================================================================ changing the value

size_t TOnScreenEdit::CaretOffset() const
{
    const TLine& line = *Lines[size_t(Row)];
    // The result counts units of the value's stored form, the same units the lines were built on.
    return line.Start() + size_t(std::clamp(Column, 0, line.Length()));
}

void TOnScreenEdit::RepaintText(const RECT& before)
{
    TWindow* window = LabelWindowShown(Label);
    if (!window)
        return;
    RECT old = before;
    // The old area is repainted as well as the new one, since the text may have shrunk or moved.
    // The caller must therefore measure it before changing the value.
    InflateRect(&old, ObjectScreenReach, ObjectScreenReach);
    window->InvalidateRect(old);
    RECT now = ScreenArea();
    InflateRect(&now, ObjectScreenReach, ObjectScreenReach);
    window->InvalidateRect(now);
}

bool TOnScreenEdit::SetValue(const std::u16string* wide, const std::string* narrow)
{
    // One of the two pointers must be set; without a wide value the narrow one is read unchecked.
    const TLumoContents value = wide ? TLumoContents(*wide) : TLumoContents(*narrow);
    if (!Text->SetContents(value, -1, -1)) {
        // A refused value is no error to report here, so the pending error is cleared. The callers
        // then leave lines and caret as they were.
        ExtLumoError().Clear();
        return false;
    }
    return true;
}

void TOnScreenEdit::DeleteAtCaret()
{
    const TLine& line = *Lines[size_t(Row)];
    if (line.IsLast() && Column >= line.Length())
        return;
    // HideCaret resets CaretShown, so the old state is kept to decide whether the caret comes
    // back.
    const bool wasShown = CaretShown;
    HideCaret();
    const RECT before = ScreenArea();
    const size_t at = CaretOffset();
    // One unit goes by default. At a line's end it is the whole break, 2 for CR LF, and if the
    // next column lies inside a double-byte pair both bytes go, so half a character is never left.
    size_t count = 1;
    if (Column >= line.Length())
        count = size_t(line.GetBreakLength());
    else if (!line.IsCharStart(Column + 1))
        count = 2;
    bool accepted = false;
    if (Text->Contents.is_wide()) {
        std::u16string v = Text->Contents.wstr();
        v.erase(std::min(at, v.size()), count);
        accepted = SetValue(&v, nullptr);
    } else {
        std::string v = Text->Contents.str();
        v.erase(std::min(at, v.size()), count);
        accepted = SetValue(nullptr, &v);
    }
    if (accepted) {
        RepaintText(before);
        RebuildLines();
        Column = std::clamp(Column, 0, Lines[size_t(Row)]->Length());
    }
    if (wasShown)
        ShowCaret();
}

void TOnScreenEdit::InsertCharacter(unsigned code)
{
    if (Text->Contents.length() >= MaxLength)
        return;
    // The inserted units: CR as CR LF; a character of a double-byte pair
    // goes in as its two bytes into a narrow value of the same code page,
    // else as the character it stands for; any other code as one unit.
    std::u16string wideUnits;
    std::string narrowBytes;
    bool asNarrow = false;
    bool pair = false;
    if (code == '\r') {
        wideUnits = u"\r\n";
        narrowBytes = "\r\n";
        asNarrow = !Text->Contents.is_wide();
    } else if (code > 0xFF && code <= 0xFFFF && IsDbcsLeadByte(code >> 8)) {
        pair = true;
        const char bytes[2] = {char(code >> 8), char(code & 0xFF)};
        // The two bytes keep their meaning in a narrow value only if the keyboard's page is also
        // the system's.
        if (!Text->Contents.is_wide() && GetACP() == GetKeyboardCodePage()) {
            narrowBytes.assign(bytes, 2);
            asNarrow = true;
        } else {
            wideUnits = AnsiToWide(std::string_view(bytes, 2), GetKeyboardCodePage());
            // A pair that doesn't stand for exactly one UTF-16 unit is ignored. This return comes
            // before HideCaret, so there is no caret to bring back.
            if (wideUnits.size() != 1)
                return;
        }
    } else {
        wideUnits.assign(1, char16_t(code & 0xFFFF));
    }
    const bool wasShown = CaretShown;
    HideCaret();
    const RECT before = ScreenArea();
    const size_t at = CaretOffset();
    bool accepted = false;
    if (asNarrow) {
        std::string v = Text->Contents.str();
        v.insert(std::min(at, v.size()), narrowBytes);
        accepted = SetValue(nullptr, &v);
    } else {
        std::u16string v = Text->Contents.wide();
        v.insert(std::min(at, v.size()), wideUnits);
        accepted = SetValue(&v, nullptr);
    }
    if (accepted) {
        RepaintText(before);
        RebuildLines();
        if (code == '\r') {
            ++Row;
            Column = 0;
        } else {
            // Column counts stored units, so a pair kept as two bytes moves it by 2 and a wide
            // character by 1.
            Column += pair && asNarrow ? 2 : 1;
        }
        // If the accepted value has fewer lines than expected, the caret goes to the end of the
        // last one.
        if (Row >= int(Lines.size())) {
            Row = int(Lines.size()) - 1;
            Column = Lines[size_t(Row)]->Length();
        }
        // A column past the line's end is carried into the next row: column 5 on a line of length
        // 4 becomes column 1 below.
        if (Column > Lines[size_t(Row)]->Length() && Row < int(Lines.size()) - 1) {
            Column -= Lines[size_t(Row)]->Length();
            ++Row;
        }
    }
    // This also runs after a refused insertion, so the caret hidden above comes back either way.
    if (wasShown)
        ShowCaret();
}
