// The text object: construction, lines, contents, font sizes, the font
// against the printer, states around a print run and printer elements.
#include "designer/model/objects/TText.h"

#include "components/llog/LLogServer.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TDC.h"
#include "platform/win/codepage/CodePage.h"

#include <QClipboard>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>

namespace {

// Standard font sizes the size steps walk through, in whole points.
constexpr int STANDARD_STEP_SIZES[] = {4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 36, 48, 72};

// The high bit of a key's state byte means that the key is down; the low bit is a toggle and is
// masked out. If the state cannot be read, the key counts as up.
bool ShiftDown()
{
    BYTE keys[256] = {};
    return GetKeyboardState(keys) && (keys[VK_SHIFT] & 0x80) != 0;
}

} // namespace

// ---------------------------------------------------------------- construction

TText::TText(TLabelContext* label, int32_t id) : TObject(label, id)
{
    InitText();
}

TText::TText(TLabelContext* label, int32_t id, int32_t x, int32_t y) : TObject(label, id, x, y, 100, 100)
{
    InitText();
}

// Shared by both constructors. It relies on Label being set by the base class, because the default
// size, the face and the dot height may depend on it.
void TText::InitText()
{
    Type = ObjectText;
    FontHeight = GetDefaultFontSize();
    // 100 tenths are 10 points, taken to label units and then to printer dots: about 28 dots at
    // 203 dots per inch. The minus sign makes Windows read the height as the character height and
    // not as the cell height.
    Font = LOGFONT{};
    Font.lfHeight = Label ? -LogicalToDevice(Label->Output().PrinterScale, DeviceToLogical(TenthsOfPointScale(), 100, false), false)
                          : -10;
    Font.lfWeight = 400;
    Font.lfCharSet = 1;
    Font.lfOutPrecision = 4;
    Font.lfClipPrecision = 0x20;
    Font.lfQuality = 1;
    Font.lfPitchAndFamily = 2;
    const std::string face = GetDefaultTextFontName(Label);
    SetLogFontFace(&Font, face.c_str());
    // Until the printer has resolved the font once, the requested font knows just its charset and
    // face; UpdatePrinterMetrics later captures the complete one.
    RequestedFont = LOGFONT{};
    RequestedFont.lfCharSet = 1;
    SetLogFontFace(&RequestedFont, face.c_str());
    SetDefaultName(nullptr, false, nullptr);
}

// Copies the settings but neither the character advances nor the production value cache; these
// start empty in the copy and belong to the measuring and printing of the original.
TText::TText(const TText& o)
    : TObject(o), Contents(o.Contents), SavedContents(o.SavedContents), CharSpacing(o.CharSpacing),
      LineSpacing(o.LineSpacing), MinCharSpacing(o.MinCharSpacing), MaxCharSpacing(o.MaxCharSpacing),
      ScaleSpacing(o.ScaleSpacing), FontWidth(o.FontWidth), FontHeight(o.FontHeight),
      HeightCorrection(o.HeightCorrection), BlockWidth(o.BlockWidth), BlockHeight(o.BlockHeight),
      ExtraRoom(o.ExtraRoom), PrinterFontFlags(o.PrinterFontFlags), PrinterFontFlags2(o.PrinterFontFlags2),
      Font(o.Font), Inverse(o.Inverse), Mirror(o.Mirror), RightToLeft(o.RightToLeft), PrinterFont(o.PrinterFont),
      Vertical(o.Vertical), FontKind(o.FontKind), Alignment(o.Alignment), WidthScale(o.WidthScale),
      WidthScaleStale(o.WidthScaleStale), WidthStale(o.WidthStale), LineCount(o.LineCount), Mask(o.Mask),
      MaskChar(o.MaskChar), RequestedFont(o.RequestedFont), RequestedFontKind(o.RequestedFontKind),
      RequestedCaptured(o.RequestedCaptured), RequestedFontSize(o.RequestedFontSize), DragSized(o.DragSized),
      VariableRect(o.VariableRect), AllowOverflow(o.AllowOverflow)
{
    std::memcpy(ScreenFace, o.ScreenFace, sizeof ScreenFace);
    for (int i = 0; i < TextMaxLines; ++i) {
        // The offsets survive the SplitLines call below, while the character counts are written
        // anew by it. Line widths are not taken over, which is one reason why a recalculation is
        // requested.
        LineTable[size_t(LineChars + i)] = o.LineTable[size_t(LineChars + i)];
        LineTable[size_t(LineOffset + i)] = o.LineTable[size_t(LineOffset + i)];
    }
    Measured = true;
    NeedsRecalc = 1;
    // The saved layout of a print run is not copied, so the copy must not claim to have one;
    // HitTest would otherwise use it.
    LayoutSaved = false;
    SplitLines();
}

TText::~TText()
{
    FreeAdvances();
}

// Empties the advance lists but keeps one list per line in place, so the tables can still be
// indexed by line afterwards.
void TText::FreeAdvances()
{
    for (auto& a : Advances)
        a.clear();
    for (auto& a : SavedAdvances)
        a.clear();
}

TObject* TText::Clone() const
{
    return new TText(*this);
}

HGLOBAL TText::GetDefaultsBlock(bool create)
{
    return ClassDefaultsBlock(TDeskTop::DefaultsText, create);
}

// Falls back to 203 dots per inch on both axes while the label has no printer resolution, so font
// sizes can be converted before a printer is bound.
TXY TText::PrinterScaleOf() const
{
    if (Label && Label->Output().PrinterScale.dotsPerMmX > 0)
        return Label->Output().PrinterScale;
    TXY s;
    s.SetFromResolution(203, 203);
    return s;
}

// Gives the reading direction as 0 to 3 quarter turns, whichever unit Rotation is in. The double
// remainder keeps negative values in range: -1 becomes 3.
int TText::GetTextQuadrant() const
{
    if (RotationMode != RotationFree)
        return ((Rotation % 4) + 4) % 4;
    // Free angles are sorted into sectors around the four directions: 45 still counts as 0, 46 to
    // 135 as 1, and 316 runs on into 0 again.
    const int r = ((Rotation % 360) + 360) % 360;
    if (r >= 46 && r <= 135)
        return 1;
    if (r >= 136 && r <= 225)
        return 2;
    if (r >= 226 && r <= 315)
        return 3;
    return 0;
}

int TText::GetTextAngle() const
{
    // Only a TrueType font can be turned to the exact degree; for other kinds the angle snaps to
    // the quarter turn.
    if (FontKind == FontKindTrueType && RotationMode == RotationFree)
        return ((Rotation % 360) + 360) % 360;
    return GetTextQuadrant() * 90;
}

bool TText::IsUpright() const
{
    return GetTextQuadrant() % 2 == 0;
}

// ---------------------------------------------------------------- lines

void TText::SplitLines()
{
    // The lines are cut from the masked text and not from Contents, so the line getters, which
    // index DisplayText, depend on this assignment staying in step with the table.
    DisplayText = Mask.empty() ? Contents : ApplyMask(Contents, Mask, MaskChar);
    for (int i = 0; i < TextMaxLines; ++i) {
        LineTable[size_t(LineChars + i)] = 0;
        LineTable[size_t(LineNarrowStart + i)] = 0;
        LineTable[size_t(LineWideStart + i)] = 0;
        LineTable[size_t(LineSpaces + i)] = 0;
    }
    // Fills the start positions under startEntry and, in shared entries, the character counts,
    // space counts and LineCount. Run twice, the later call leaves its counts behind.
    const auto split = [this](const auto& text, int startEntry) {
        const int n = int(text.size());
        int line = 0;
        if (Vertical) {
            // One character a line; a carriage return before a line feed
            // shows as a space, the line feed gets a line of its own.
            for (int k = 0; k < n && line < TextMaxLines - 1; ++k, ++line) {
                LineTable[size_t(startEntry + line)] = k;
                LineTable[size_t(LineChars + line)] = 1;
                LineTable[size_t(LineSpaces + line)] = text[size_t(k)] == ' ' ? 1 : 0;
            }
            LineCount = std::max(1, line);
            if (n == 0)
                LineTable[size_t(LineChars)] = 0;
            return;
        }
        int start = 0;
        LineTable[size_t(startEntry)] = 0;
        int count = 0, spaces = 0;
        for (int k = 0; k < n; ++k) {
            const auto c = text[size_t(k)];
            if (c == '\r') {
                LineTable[size_t(LineChars + line)] = count;
                LineTable[size_t(LineSpaces + line)] = spaces;
                ++line;
                if (line >= TextMaxLines)
                    break;
                start = (k + 1 < n && text[size_t(k + 1)] == '\n') ? k + 2 : k + 1;
                k = start - 1;
                // A return at the very end gives a start equal to the text length: an empty last
                // line, whose start the line getters recognise as out of range.
                LineTable[size_t(startEntry + line)] = std::min(start, n);
                count = spaces = 0;
                if (line == TextMaxLines - 1)
                    break; // the hundredth line has begun: the rest is not shown
                continue;
            }
            if (c == '\n')
                continue;
            ++count;
            if (c == ' ')
                ++spaces;
        }
        // The last line has no return to close it, so its counts are stored here. A hundredth line
        // without characters keeps the zeros from the start.
        if (line < TextMaxLines && !(line == TextMaxLines - 1 && count == 0)) {
            LineTable[size_t(LineChars + line)] = count;
            LineTable[size_t(LineSpaces + line)] = spaces;
        }
        LineCount = std::min(line + 1, TextMaxLines);
    };
    // The narrow form is split first and the wide one second, so that for wide text the counts
    // left in the shared entries are those of the wide characters.
    split(DisplayText.is_wide() ? DisplayText.narrow() : DisplayText.str(), LineNarrowStart);
    if (DisplayText.is_wide())
        split(DisplayText.wstr(), LineWideStart);
}

std::string TText::GetNarrowLine(int line) const
{
    if (line < 0 || line >= LineCount)
        return std::string();
    const std::string text = DisplayText.is_wide() ? DisplayText.narrow() : DisplayText.str();
    const int start = LineTable[size_t(LineNarrowStart + line)];
    const int count = LineTable[size_t(LineChars + line)];
    // The table is only as fresh as the last SplitLines call, so a start outside the text gives an
    // empty line instead of an exception from substr.
    if (start < 0 || start >= int(text.size()) || count <= 0)
        return std::string();
    std::string out = text.substr(size_t(start), size_t(count));
    // A carriage return shown on a line of its own in a vertical text is a space.
    if (Vertical && out == "\r")
        out = " ";
    return out;
}

std::u16string TText::GetWideLine(int line) const
{
    if (line < 0 || line >= LineCount)
        return std::u16string();
    // Wide start positions are filled for wide text only; for narrow text they are all 0, so the
    // narrow line is fetched and converted.
    if (!DisplayText.is_wide()) {
        return AnsiToWide(GetNarrowLine(line));
    }
    const std::u16string& text = DisplayText.wstr();
    const int start = LineTable[size_t(LineWideStart + line)];
    const int count = LineTable[size_t(LineChars + line)];
    if (start < 0 || start >= int(text.size()) || count <= 0)
        return std::u16string();
    std::u16string out = text.substr(size_t(start), size_t(count));
    if (Vertical && out == u"\r")
        out = u" ";
    return out;
}

// Translates the number of a printed line into its table index by passing over empty lines. For
// the lines "A", "" and "B", n = 1 gives index 2. Beyond the last printed line the answer is -1.
int TText::FindPrintedLine(int n) const
{
    for (int i = 0; i < LineCount && i < TextMaxLines; ++i)
        if (LineTable[size_t(LineChars + i)] > 0 && n-- == 0)
            return i;
    return -1;
}

// ---------------------------------------------------------------- contents

std::string ReportTextTooLong(int32_t code, const std::string& name, int64_t size, int64_t limit)
{
    // Without a name (a text not made yet) the message names none.
    const std::string values = (name.empty() ? std::string() : "Name=" + name + "\r\n") +
                               "Size=" + std::to_string(size) + "\r\nLimit=" + std::to_string(limit);
    // The error is recorded before the message is built, so it is kept even if the message text
    // cannot be loaded and the plain wording below has to serve.
    ExtLumoError().AddCode(code, TLumoContents(values));
    std::u16string text;
    if (LoadStringById(nullptr, UINT(code), text) <= 0 || text.empty())
        return "text too long: Name=" + name + ", Size=" + std::to_string(size) + ", Limit=" + std::to_string(limit);
    FillLLogPlaceholders(text, LLogPlaceholderValues(AnsiToWide(values), true), nullptr);
    return WideToUtf8(text);
}

// Takes a new value for the text and records in ContentsChanged whether the printer needs a new
// picture. During production each index has a slot with its last value and serial number. The
// answer is false only when the format refuses the value, and Contents then stays as it was.
bool TText::SetContents(const TLumoContents& value, int serial, int index)
{
    const bool production = Label && Label->GetProduction();
    if (serial >= 0 && production && index >= 0 && size_t(index) < ValueCache.size() &&
        size_t(index) < ValueCacheNumbers.size()) {
        TLumoContents& cached = ValueCache[size_t(index)];
        int32_t& cachedSerial = ValueCacheNumbers[size_t(index)];
        if (cachedSerial == serial) {
            if (cached == value) {
                // The slot alone does not prove that the text shows the value: Contents may have
                // been set through another index, or the format may have refused the value after
                // it was cached. Only when both agree can the measuring be skipped.
                if (value == Contents)
                    return true;
            } else {
                // A new value under the same serial is a change all the same:
                // the picture sent for the old value must not be repeated.
                cached = value;
                ContentsChanged = 1;
            }
        } else {
            // Under a new serial the value is compared with the one of the previous serial. If
            // they are equal, the change mark is cleared, but the serial is still moved on so that
            // later calls for it take the branch above.
            ContentsChanged = cached != value ? 1 : 0;
            cachedSerial = serial;
            cached = value;
            if (!ContentsChanged && value == Contents)
                return true;
        }
    } else {
        // Without a production run or a slot there is nothing to compare with, so the value counts
        // as changed.
        ContentsChanged = 1;
    }

    const bool gs1 = Var && Var->Gs1Output;
    // GS1 output and variables in file mode bypass the format, as does a date filled in by the
    // printer clock in the next test, so their values are not held against its character rules.
    const bool skipCheck = (PrintVariableFileMode && Var) || gs1;
    if (!skipCheck && Format && !(Var && Var->InputType == VarPrinterClock)) {
        // The value is the printed text, already in the variable's output
        // form (a date as its output picture writes it): only its characters
        // are the format's to check, the input picture reads typed values.
        TPicture none;
        if (!Format->IsValidText(value, none)) {
            ExtLumoError().AddCode(15018, TLumoContents("FormatName=") + Format->Name + TLumoContents("\r\nValue=") + value);
            return false;
        }
    }
    // Assigned only after the format has agreed. The size follows at once, since line table and
    // frame still describe the old value.
    Contents = value;
    RecalcSize();
    return true;
}

// Fills the text with a repeated placeholder the format accepts, tried in the order ?, X, 9, x,
// and last the format's own start character. A negative length gives an empty text. The size is
// not recomputed here.
void TText::SetSampleContents(int length)
{
    const int n = std::clamp(length, 0, TextMaxStoredLength);
    char c = '?';
    if (Format) {
        TPicture none;
        const auto accepts = [&](char ch) { return Format->IsValidText(TLumoContents(ch), none); };
        if (!accepts('?')) {
            if (accepts('X'))
                c = 'X';
            else if (accepts('9'))
                c = '9';
            else if (accepts('x'))
                c = 'x';
            else
                c = Format->GetStartChar(true, false);
        }
    }
    Contents = TLumoContents(size_t(n), c);
}

// Answers true even when there is no GUI application or clipboard and nothing was copied.
bool TText::CopyTextToClipboard()
{
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (QClipboard* clipboard = app->clipboard())
            clipboard->setText(AnsiToQString(Contents.narrow()));
    return true;
}

// ---------------------------------------------------------------- font sizes

int32_t TText::ListEntryToPoints(int32_t dots) const
{
    const TXY printer = PrinterScaleOf();
    return (DotsToTenths(printer, dots, false) + 5) / 10;
}

// Moves the font one size up or down. Scalable fonts walk through the standard sizes and then in
// growing steps; other fonts move to the neighbour in the printer's height list. The choice is
// made in whole points, so 104 tenths start from 10.
void TText::StepFontSize(bool larger)
{
    const int c = (FontHeight + 5) / 10;
    int size = c;
    if (FontKind == FontKindTrueType || FontKind == FontKindScalable) {
        // Sizes below 4 points are left alone in both directions, and 4 is not made smaller.
        if (c < 4 || (!larger && c == 4)) {
            size = c;
        } else if ((!larger && c <= 72) || (larger && c <= 71)) {
            if (larger) {
                for (int s : STANDARD_STEP_SIZES)
                    if (s > c) {
                        size = s;
                        break;
                    }
            } else {
                // The loop runs on without a break, so the last match, the largest standard size
                // below the current one, is kept: 13 goes down to 12.
                for (int s : STANDARD_STEP_SIZES)
                    if (s < c)
                        size = s;
            }
        } else if (c < 106) {
            // Between the table and 106 points the step is a fixed 8: 72 goes up to 80, and 80
            // comes back down to 72.
            size = larger ? c + 8 : c - 8;
        } else {
            int n = 0;
            int threshold = 106;
            int step = 11;
            // From 106 on the step starts at 10 and grows by one per band, the bands themselves
            // widening by one: 106, 117, 129. At 120 points two thresholds are passed, n is 2, and
            // the sizes offered are 132 and 108.
            while (c > threshold) {
                ++n;
                threshold += step++;
            }
            size = larger ? c + n + 10 : c - (n + 10);
        }
    } else {
        const std::vector<int32_t>& heights = ResizeData.VerticalAxis.Steps;
        // The first entry that rounds to the current point size is the starting place. At either
        // end of the list the size stays at that entry, and without a match it does not change.
        for (size_t i = 0; i < heights.size(); ++i) {
            if (ListEntryToPoints(heights[i]) != c)
                continue;
            size_t j = i;
            if (larger && i + 1 < heights.size())
                j = i + 1;
            else if (!larger && i > 0)
                j = i - 1;
            size = ListEntryToPoints(heights[j]);
            break;
        }
    }
    // The lists still belong to the old size. They are emptied, UpdatePrinterMetrics has the
    // printer fill them for the new one, and SyncFontSize then picks the entry; it needs the fresh
    // lists, so the order matters. A FontWidth of 0 lets the width follow the height.
    ResizeData.HorizontalAxis.SetValues(nullptr, 0);
    ResizeData.VerticalAxis.SetValues(nullptr, 0);
    FontWidth = 0;
    FontHeight = size * 10;
    UpdatePrinterMetrics();
    SyncFontSize(false);
    NeedsRecalc = 1;
}

// Expects an ascending list. In 20, 30, 40 the value 24 gives entry 0, 25 gives entry 1 because a
// tie goes to the larger, and 50 gives the last entry. An empty list gives 0, so callers have to
// test for that before indexing.
int32_t TText::NearestListIndex(const std::vector<int32_t>& list, int32_t value)
{
    if (list.empty())
        return 0;
    size_t i = 0;
    while (i < list.size() && list[i] < value)
        ++i;
    if (i == list.size())
        return int32_t(list.size() - 1);
    if (i > 0 && std::abs(list[i - 1] - value) < std::abs(list[i] - value))
        --i;
    return int32_t(i);
}

// Keeps the font size in tenths of a point and the chosen entries of the resize axes in step. With
// fromFrame the entries decide and the font size follows; otherwise the font size decides and the
// entries follow.
void TText::SyncFontSize(bool fromFrame)
{
    const TXY printer = PrinterScaleOf();
    const std::vector<int32_t>& heights = ResizeData.VerticalAxis.Steps;
    const std::vector<int32_t>& widths = ResizeData.HorizontalAxis.Steps;
    TWAxisData& heightIndex = ResizeData.VerticalSizes;
    TWAxisData& widthIndex = ResizeData.HorizontalSizes;
    // Heights run across the lines, widths along them.
    const bool upright = IsUpright();
    if (fromFrame) {
        // The font size is overwritten only after a drag has really changed the entries; otherwise
        // a size between two list entries would be snapped just by calling this. The flag is used
        // up either way.
        if (DragSized && !widths.empty() && !heights.empty()) {
            const size_t hi = size_t(std::clamp<int32_t>(heightIndex.Index, 0, int32_t(heights.size() - 1)));
            const size_t wi = size_t(std::clamp<int32_t>(widthIndex.Index, 0, int32_t(widths.size() - 1)));
            // For text turned by a quarter, heights lie along the printer's horizontal axis, so
            // the resolution used is swapped together with the direction.
            FontHeight = DotsToTenths(printer, heights[hi], !upright);
            FontWidth = DotsToTenths(printer, widths[wi], upright);
        }
        DragSized = false;
        return;
    }
    if (!widths.empty() && !heights.empty()) {
        // One dot is taken off before the search, which tips a tie to the smaller entry: a height
        // of 28 dots looks for 27 and finds 26 rather than 30.
        const int32_t target = TenthsToDots(printer, FontHeight, false) - 1;
        heightIndex.Index = NearestListIndex(heights, target);
        if (FontWidth != 0) {
            widthIndex.Index = NearestListIndex(widths, TenthsToDots(printer, FontWidth, true));
            // The width is replaced by the size the list really offers; FontHeight keeps the
            // requested value.
            FontWidth = DotsToTenths(printer, widths[size_t(widthIndex.Index)], true);
        } else {
            // Without a width of its own the font uses the entry at the same position as the
            // height, limited to the end of a shorter width list.
            widthIndex.Index = std::clamp<int32_t>(heightIndex.Index, 0, int32_t(widths.size() - 1));
        }
        return;
    }
    const TXY point = TenthsOfPointScale();
    const int lines = std::max(1, LineCount);
    // Without lists Index holds the free size itself. For the height this is the whole block:
    // three lines of 350 units with a spacing of 20 give 1090.
    heightIndex.Index = DeviceToLogical(point, FontHeight, false) * lines + (lines - 1) * LineSpacing;
    widthIndex.Index = DeviceToLogical(point, FontWidth, true);
}

// Resizing normally changes the font size. With Shift held on an odd handle it changes the free
// room around the text instead and leaves the font alone.
void TText::DragResize(POINT& delta)
{
    TObject::DragResize(delta);
    if (ShiftDown() && ActiveHandle % 2 == 1) {
        int32_t grow = (ResizeRect.right - ResizeRect.left) - (StartRect.right - StartRect.left);
        int32_t growY = (ResizeRect.bottom - ResizeRect.top) - (StartRect.bottom - StartRect.top);
        // Extra room is kept along and across the lines, so for text standing on its side the two
        // growths change places.
        if (!IsUpright())
            std::swap(grow, growY);
        if (grow != 0) {
            // Both growth and base refer to the start of the drag, so repeated mouse moves do not
            // add up. Shrinking stops at 0: a base of 50 with a growth of -80 leaves no room.
            ExtraRoom.x = std::max<int32_t>(0, ExtraRoomBase.x + grow);
            ExtraRoom.y = std::max<int32_t>(0, ExtraRoomBase.y + growY);
            NeedsRecalc = 1;
            return;
        }
    }
    // Must be set before the call, since SyncFontSize takes over the dragged entries only when it
    // finds this flag and then clears it.
    DragSized = true;
    SyncFontSize(true);
    NeedsRecalc = 1;
}

void TText::SaveRectForResize()
{
    TObject::SaveRectForResize();
    // The counterpart of DragResize: without this copy its growth would have no fixed base.
    ExtraRoomBase = ExtraRoom;
}

bool TText::HitTest(POINT p)
{
    if (EditState != EditInPlace)
        return TObject::HitTest(p);
    RECT r = Rect;
    // While the text is edited in place its frame may shrink. The frame kept by SaveState is
    // joined to it, so a click where the text used to reach still counts as a hit.
    if (LayoutSaved) {
        r.left = std::min(r.left, StartRect.left);
        r.top = std::min(r.top, StartRect.top);
        r.right = std::max(r.right, StartRect.right);
        r.bottom = std::max(r.bottom, StartRect.bottom);
    }
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

void TText::Rotate90(const RECT& around)
{
    TObject::Rotate90(around);
    // With unequal resolutions the same font takes a different number of dots after the turn, so
    // the text is measured again; with equal ones turning the frame is enough.
    if (Label && Label->Output().PrinterScale.dotsPerInchX != Label->Output().PrinterScale.dotsPerInchY)
        RecalcSize();
}

// ---------------------------------------------------------------- the font against the printer

void TText::UpdatePrinterMetrics()
{
    // Old narrow records are converted with the code page of the font's
    // charset, the same table the output uses.
    if (ContentsFromNarrow) {
        // The text is replaced only if the charset's code page reads it differently from the plain
        // conversion. The flag is cleared either way, so the conversion happens once.
        if (!Contents.is_wide() && !Contents.empty()) {
            const std::u16string wide = AnsiToWide(Contents.str(), CharsetCodePage(Font.lfCharSet));
            if (!wide.empty() && wide != Contents.wide())
                Contents = TLumoContents(wide);
        }
        ContentsFromNarrow = false;
    }

    // Both lists are emptied before the printer is asked, so a font without fixed sizes, or a text
    // without a label, ends up with free sizes.
    ResizeData.HorizontalAxis.SetValues(nullptr, 0);
    ResizeData.VerticalAxis.SetValues(nullptr, 0);
    TResolvedFont resolved;
    resolved.FontKind = FontKind;
    if (Label) {
        Label->GetSVisor().ResolvePrinterFont(nullptr, Font, ResizeData.HorizontalAxis,
                                              ResizeData.VerticalAxis, resolved, &RequestedFont, RequestedFontKind,
                                              RequestedFontSize);
        ResizeData.KeepAspect = resolved.KeepAspect;
        PrinterFont = resolved.PrinterFont;
        FontKind = resolved.FontKind;
        // A format number of 0 means that the printer font prescribes none, and the text keeps its
        // own.
        if (resolved.FormatId != 0)
            FormatId = resolved.FormatId;
        MinCharSpacing = resolved.MinCharSpacing;
        MaxCharSpacing = resolved.MaxCharSpacing;
        ScaleSpacing = resolved.ScaleSpacing;
        std::memcpy(ScreenFace, resolved.ScreenFace, sizeof ScreenFace);
        ScreenFace[sizeof ScreenFace - 1] = 0;
        HeightCorrection = resolved.HeightCorrection;
        PrinterElementFlags = resolved.PrinterCaps;
        PrinterFontFlags = resolved.FontFlags;
        PrinterFontFlags2 = resolved.FontFlags2;
    }

    // Captured on the first run only. Later runs may exchange the font for one the printer has,
    // and RestoreAdjust needs the original to go back to.
    if (!RequestedCaptured) {
        RequestedFontKind = FontKind;
        const auto& heights = ResizeData.VerticalAxis.Steps;
        if (!heights.empty())
            RequestedFontSize = heights.front();
        RequestedFont = Font;
        RequestedCaptured = true;
    }

    // A date the printer fills in stays only where the printer can.
    if (Var && Label) {
        const TSVisor& svisor = Label->GetSVisor();
        // Text sent as a picture cannot have its date filled in by the printer, so the variable
        // goes back to the program's clock. The same is done for the inputs of a GS1-128 function,
        // which would otherwise pass the printer's date on.
        if (!PrinterFont) {
            if (Var->InputType == VarPrinterClock)
                Var->InputType = VarClock;
            if (TOperator* source = Var->GetSourceOperator(); source && source->OperatorKind == OperatorGs1128)
                for (TVar* in : source->InVars)
                    if (in && in->InputType == VarPrinterClock)
                        in->InputType = VarClock;
        }
        // Even with a printer font the driver must support such variables, and the date picture
        // must be one the printer can write itself.
        if (Var->InputType == VarPrinterClock) {
            bool keep = (svisor.GetVariableFeatures() & 0x3) != 0;
            if (keep && Var->InputPicture)
                keep = Var->InputPicture->IsPrinterPicture(Var->InputPicture->Text.c_str(), Label);
            if (!keep)
                Var->InputType = VarClock;
        }
    }

    // The spacing within the printer's range.
    {
        const TXY printer = PrinterScaleOf();
        // The limits are in printer dots and the spacing in label units, so the comparison is made
        // in dots. A spacing already within the range is not converted back, which keeps rounding
        // from changing it.
        int32_t dots = LogicalToDevice(printer, CharSpacing, true);
        if (dots < MinCharSpacing)
            CharSpacing = DeviceToLogical(printer, dots = MinCharSpacing, true);
        if (dots > MaxCharSpacing)
            CharSpacing = DeviceToLogical(printer, MaxCharSpacing, true);
    }

    // A font that keeps its proportions cannot be stretched, so the scale returns to 100 percent
    // and the widths are marked for new measuring.
    if (ResizeData.KeepAspect && WidthScale != 100) {
        WidthScale = 100;
        WidthStale = true;
    }

    if (PrinterFont && Label) {
        // Underlining is dropped for printer fonts of every kind, inverse and mirrored writing
        // only for those that are not TrueType.
        const uint16_t features = Label->GetSVisor().GetTextFeatures();
        if (!(features & TextFeatureUnderline))
            Font.lfUnderline = 0;
        if (FontKind != FontKindTrueType) {
            if (!(features & TextFeatureInverse))
                Inverse = false;
            if (!(features & TextFeatureMirror))
                Mirror = false;
        }
    }

    if (Label) {
        // A format the label does not know falls back to number 0. Format may still be null
        // afterwards, which is why its users test it.
        Format = Label->FindFormat(FormatId);
        if (!Format) {
            FormatId = 0;
            Format = Label->FindFormat(0);
        }
    }

    const uint8_t oldMode = RotationMode;
    if (FontKind == FontKindTrueType) {
        RotationMode = RotationFree;
        HandleMask = 255;
    } else {
        RotationMode = RotationQuarterTurns;
        HandleMask = ResizeData.KeepAspect ? 0x55 : 255;
    }
    if (RotationMode != oldMode) {
        if (RotationMode == RotationFree) {
            // The mode changes the unit of Rotation from quarter turns to degrees. Values below 4
            // are taken as quarter turns, so 3 becomes 270; larger ones are taken to be degrees
            // already.
            if (Rotation < 4)
                Rotation *= 90;
        } else {
            const int r = Rotation;
            // Back to quarter turns by the nearest direction: 44 gives 0, 45 gives 1, 314 gives 3
            // and 315 gives 0 again.
            Rotation = r < 45 ? 0 : r < 135 ? 1 : r < 225 ? 2 : r < 315 ? 3 : 0;
        }
    }

    NeedsRecalc = 1;
    // The sizes in label units are derived last, from the lists the printer filled above. The
    // entry chosen in them is set separately by SyncFontSize.
    ResizeData.HorizontalSizes.Update(ResizeData.HorizontalAxis, ResizeUnitDots);
    ResizeData.VerticalSizes.Update(ResizeData.VerticalAxis, ResizeUnitDots);
}

void TText::RestoreAdjust()
{
    TObject::RestoreAdjust();
    // A differing face shows that the font was exchanged to suit a printer. The requested font is
    // put back and resolved anew, and the size entries are chosen after that because they index
    // the new lists.
    if (std::strncmp(Font.lfFaceName, RequestedFont.lfFaceName, LF_FACESIZE) != 0) {
        Font = RequestedFont;
        FontKind = RequestedFontKind;
        UpdatePrinterMetrics();
        SyncFontSize(false);
    }
    if (GetJustification() && Label && !(Label->GetSVisor().GetObjectFeatures().Flags & 0x40))
        SetJustification(false);
}

// ---------------------------------------------------------------- print run states

void TText::SaveState()
{
    // Keeps contents, frame, line table and advances before a print run puts other values in;
    // RestoreState is its counterpart and relies on all of them.
    SavedContents = Contents;
    StartRect = Rect;
    SavedBlockSize = SIZE{BlockWidth, BlockHeight};
    for (int i = 0; i < TextMaxLines; ++i) {
        LineTable[size_t(SavedLineWidth + i)] = LineTable[size_t(LineWidth + i)];
        LineTable[size_t(SavedLineOffset + i)] = LineTable[size_t(LineOffset + i)];
        LineTable[size_t(SavedLineChars + i)] = LineTable[size_t(LineChars + i)];
        SavedAdvances[size_t(i)] = Advances[size_t(i)];
    }
    LayoutSaved = true;
}

void TText::RestoreState()
{
    Contents = SavedContents;
    // A single line gets its saved layout back without being measured again. With more lines the
    // layout is computed anew from the restored contents.
    if (LineCount < 2) {
        Rect = StartRect;
        BlockWidth = SavedBlockSize.cx;
        BlockHeight = SavedBlockSize.cy;
        // SplitLines rebuilds the start positions but clears the counts, so it has to run before
        // the saved widths, offsets and counts are copied back.
        SplitLines();
        Measured = true;
        for (int i = 0; i < TextMaxLines; ++i) {
            LineTable[size_t(LineWidth + i)] = LineTable[size_t(SavedLineWidth + i)];
            LineTable[size_t(LineOffset + i)] = LineTable[size_t(SavedLineOffset + i)];
            LineTable[size_t(LineChars + i)] = LineTable[size_t(SavedLineChars + i)];
            Advances[size_t(i)] = SavedAdvances[size_t(i)];
        }
    } else {
        RecalcSize();
    }
    LayoutSaved = false;
}

// ---------------------------------------------------------------- printer elements

int TText::CountPrinterElements(TDC& printerDC, const TDrawPass& pass)
{
    // Low driver levels and fonts the printer does not have leave the counting to the base class.
    // GetElementRect uses the same condition, so that count and rectangles belong together.
    if (!PrinterFont || !Label || Label->GetSVisor().GetDriverLevel() <= 2)
        return TObject::CountPrinterElements(printerDC, pass);
    // In these modes a variable text goes out as one field, however many lines its present value
    // has.
    if ((PrintVariableFileMode || ExportVariablesOnlyMode) && Var)
        return 1;
    int count = 0;
    for (int i = 0; i < LineCount && i < TextMaxLines; ++i)
        if (LineTable[size_t(LineChars + i)] > 0)
            ++count;
    // Text without characters sends nothing unless the driver's output mode counts empty texts as
    // an element.
    if (count == 0)
        count = Label->GetSVisor().GetTextOutputModes().EmptyCounts != 0 ? 1 : 0;
    return count;
}

RECT TText::GetElementRect(int n)
{
    if (!PrinterFont || !Label || Label->GetSVisor().GetDriverLevel() <= 2)
        return TObject::GetElementRect(n);
    const TSVisor& svisor = Label->GetSVisor();
    if ((svisor.GetObjectFeatures().Flags & 0x40) && ExportVariablesOnlyMode && GetJustification() &&
        LineCount == 1 && Var)
        return VariableRect;
    const int lines = std::max(1, LineCount);
    // Takes the spacing between the lines out of the block before dividing it: a block of 320 with
    // 3 lines and a spacing of 10 gives (320 - 20) / 3 = 100 for a line, and 110 from one line to
    // the next.
    const int32_t h = (BlockHeight - (lines - 1) * LineSpacing) / lines;
    const int32_t p = h + LineSpacing;
    const int q = GetTextQuadrant();
    int32_t shift = 0;
    int line = -1;
    for (int i = 0, seen = 0; i < LineCount && i < TextMaxLines; ++i) {
        if (LineTable[size_t(LineChars + i)] <= 0)
            continue;
        if (seen == n) {
            line = i;
            break;
        }
        ++seen;
        shift += p;
    }
    RECT r = Rect;
    // The first line lies at the top for unturned text, then at the left, the bottom and the right
    // for the further quarter turns, and the shift always leads away from that edge.
    switch (q) {
    case 0:
        r.top += shift;
        r.bottom = r.top + h;
        break;
    case 1:
        r.left += shift;
        r.right = r.left + h;
        break;
    case 2:
        r.bottom -= shift;
        r.top = r.bottom - h;
        break;
    default:
        r.right -= shift;
        r.left = r.right - h;
        break;
    }
    // If the driver aligns neither to the centre nor to the right, the rectangle is narrowed to
    // the line's own offset and width. Otherwise it keeps the full extent, which the driver needs
    // for aligning.
    if (line >= 0 && !(svisor.GetTextFeatures() & (TextFeatureAlignCentre | TextFeatureAlignRight))) {
        const int32_t offset = LineTable[size_t(LineOffset + line)];
        const int32_t width = LineTable[size_t(LineWidth + line)];
        switch (q) {
        case 0:
            r.left += offset;
            r.right = r.left + width;
            break;
        case 1:
            r.bottom -= offset;
            r.top = r.bottom - width;
            break;
        case 2:
            r.right -= offset;
            r.left = r.right - width;
            break;
        default:
            r.top += offset;
            r.bottom = r.top + width;
            break;
        }
    }
    return r;
}

bool TText::CheckPrinterFont(bool report)
{
    if (!Label || !Label->GetSVisor().IsActive())
        return false;
    if (PrinterFont) {
        // A masked text is refused without a report, even when the caller asked for one.
        if (!Mask.empty())
            return false;
        const bool ok = (PrinterElementFlags & 0x1) != 0;
        if (!ok && report)
            ExtLumoError().AddCode(1337, TLumoContents());
        return ok;
    }
    if (report)
        ExtLumoError().AddCode(1337, TLumoContents());
    return false;
}

int TText::CanUseDataSource(int kind)
{
    const int base = TObject::CanUseDataSource(kind);
    // A GS1-128 function with valid inputs is accepted here, before the test below that would
    // refuse source kind 4 for text without a printer font.
    if (base == 0 && Var && Var->InputType == VarFunctionOutput) {
        TOperator* source = Var->GetSourceOperator();
        if (source && source->OperatorKind == OperatorGs1128 && source->AreInputsValid())
            return 0;
    }
    if (base == 0 && Var && !PrinterFont && kind == 4)
        return 1254;
    return base;
}

// ---------------------------------------------------------------- description and defaults

void TText::Describe(std::string& text)
{
    std::string type;
    LoadStringById(nullptr, 7611, type);
    int points = (FontHeight + 5) / 10;
    const auto& heights = ResizeData.VerticalAxis.Steps;
    // With a size list the printer prints the chosen entry and not the requested size, so that
    // entry is what gets shown. It is converted along the axis the height lies on.
    if (PrinterFont && !ResizeData.HorizontalAxis.Steps.empty() && !heights.empty()) {
        const size_t i = size_t(std::clamp<int32_t>(ResizeData.VerticalSizes.Index, 0, int32_t(heights.size() - 1)));
        const TXY printer = PrinterScaleOf();
        points = (DotsToTenths(printer, heights[i], IsUpright() ? false : true) + 5) / 10;
    }
    char size[32];
    std::snprintf(size, sizeof size, " %dPt ", points);
    // A face name may fill its field without a closing zero, hence the length limit.
    text = type + ": " + std::string(Font.lfFaceName, strnlen(Font.lfFaceName, LF_FACESIZE)) + size;
    TObject::Describe(text);
}

void TText::LoadDefaults()
{
    TObject::LoadDefaults();
    // A printer font chosen in the text bar of the label's windows is kept.
    if (TLabelWindows* windows = Label ? Label->Windows() : nullptr; windows && windows->ChosenFontIsPrinterFont())
        return;
    // The default charset, and on this platform (of the NT family, where
    // the "Show Codepages" preference does not matter) the ANSI charset too,
    // follow the keyboard layout; any other charset stays.
    if (Font.lfCharSet == 1 || Font.lfCharSet == 0)
        Font.lfCharSet = BYTE(KeyboardLayoutCharset());
}

// ---------------------------------------------------------------- outline output

void TText::DrawOutline(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    if (!IsOutlineOutput(pass)) {
        Draw(dc, rect, pass);
        return;
    }
    // The text is drawn into a path on a memory device, and only the resulting outline goes to the
    // output. If a step fails, nothing is drawn.
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    // One pixel is enough, because inside a path the drawing calls collect points instead of
    // painting.
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 1, 1);
    HGDIOBJ old = bitmap ? SelectObject(memory, bitmap) : nullptr;
    {
        TDC target(memory);
        if (BeginPath(memory)) {
            Draw(target, rect, pass);
            EndPath(memory);
            const int count = GetPath(memory, nullptr, nullptr, 0);
            if (count > 0) {
                std::vector<POINT> points(static_cast<size_t>(count));
                std::vector<BYTE> types(static_cast<size_t>(count));
                // The second call must deliver as many points as the first one announced,
                // otherwise the arrays would be partly unfilled.
                if (GetPath(memory, points.data(), types.data(), count) == count) {
                    HPEN pen = CreatePen(PS_SOLID, 2, GetDrawColor().GetValue());
                    HGDIOBJ oldPen = dc.SelectObject(pen);
                    DrawCodes(dc, points.data(), types.data(), count);
                    // The pen is taken out of the device before it is deleted, since GDI does not
                    // delete a selected pen.
                    dc.SelectObject(oldPen);
                    DeleteObject(pen);
                }
            }
        }
    }
    // The same holds for the bitmap: the old one returns first, then bitmap and device are
    // released in turn.
    if (old)
        SelectObject(memory, old);
    if (bitmap)
        DeleteObject(bitmap);
    DeleteDC(memory);
}
