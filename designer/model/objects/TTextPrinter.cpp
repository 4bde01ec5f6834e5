// A text in a printer-resident font goes to the driver as text elements
// (driver command 6115), one per printed line; the printer renders them in
// its own font. Here too: the default face and size of new texts, the code
// pages of font charsets and the shaping of Arabic text for the printer's
// Unicode font.
#include "designer/model/objects/TText.h"

#include "components/ashape/AShape.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/devices/PrintJobFlags.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Prints a text object along one of three routes, chosen by driver level and font kind: drawn into
// the DC, sent as a picture, or packed into a byte record for the driver. For the record,
// PrepareForPrinter settles which text and which font size apply, and SendTextElement then encodes
// the text, lays out the record for the driver's level and sends it. SendTextElement uses Label
// without a check, so it relies on the test its caller makes. It also leaves the height and width
// it was given in Font. Shaping goes through a replaceable function pointer, where null means no
// shaping.
TArabicShaper ArabicShaper = &ArabicShapeText;

namespace {

constexpr int TextCommand = 6115;

// Stores the low 16 bits, low byte first, so a negative value goes out in two's complement: -50
// becomes CE FF. The record must already reach at + 2, as nothing here grows it.
void PutWord(std::vector<uint8_t>& record, size_t at, int32_t value)
{
    record[at] = uint8_t(value & 0xFF);
    record[at + 1] = uint8_t((uint32_t(value) >> 8) & 0xFF);
}

} // namespace

int32_t GetDefaultFontSize()
{
    return 100;
}

UINT CharsetCodePage(int charset)
{
    switch (charset) {
    case 0:
        return 1252;
    case 128:
        return 932;
    case 129:
        return 949;
    case 134:
        return 936;
    case 136:
        return 950;
    case 161:
        return 1253;
    case 162:
        return 1254;
    case 177:
        return 1255;
    case 178:
        return 1256;
    case 186:
        return 1257;
    case 204:
        return 1251;
    case 222:
        return 874;
    case 238:
        return 1250;
    default:
        // Charsets not listed, DEFAULT_CHARSET (1) among them, take the system's ANSI code page,
        // so their result depends on the machine.
        return GetACP();
    }
}

std::string ContentsToAnsiForCharset(const TLumoContents& text, int charset)
{
    // Narrow contents are returned byte for byte; the charset matters only when wide contents are
    // converted.
    if (!text.is_wide())
        return text.str();
    return WideToAnsi(text.wstr(), CharsetCodePage(charset));
}

bool HasArabicLetters(const std::u16string& text)
{
    // The range also holds the digits U+0660 to U+0669, so these alone count as Arabic.
    // Presentation forms, from U+FB50 up, do not.
    return std::any_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x060C && c <= 0x066C; });
}

bool ArabicShapeSelect(const std::u16string& text, int flags, std::u16string& shaped)
{
    // Cleared before text is read, so the two arguments must be different strings. After a false
    // return the result is empty.
    shaped.clear();
    if (!ArabicShaper)
        return false;
    std::u16string out;
    if (ArabicShaper(text, flags, out) != 1)
        return false;
    // The shaped text ends at its terminator.
    const size_t end = out.find(u'\0');
    shaped = end == std::u16string::npos ? out : out.substr(0, end);
    return true;
}

int TText::PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass)
{
    if (!Label)
        return 0;
    TSVisor& svisor = Label->GetSVisor();
    const int level = svisor.GetDriverLevel();
    if (level <= 2) {
        Draw(printerDC, deviceRect, pass);
        return 0;
    }
    if (!PrinterFont)
        return SendAsPicture(printerDC, Rect, TColor(COLORREF(0xFFFFFFFF)), pass);

    // The text: the whole contents when the printer keeps the counter the
    // variable counts from, else the n-th printed line.
    const bool exporting = PrintVariableFileMode || ExportVariablesOnlyMode;
    // The whole contents go out only while variables are exported and the source variable found is
    // prompted. A prompt variable whose DefaultType is 2 is excluded and falls back to the single
    // line.
    bool whole = false;
    if (exporting && Var) {
        const int32_t sourceId = Var->GetCounterSourceId();
        if (TVar* counter = sourceId >= 0 ? FindVarById(Label->GetVariables(), sourceId) : nullptr) {
            const auto* prompt = dynamic_cast<const TPromptVar*>(counter);
            whole = counter->InputType == VarPrompted && !(prompt && prompt->DefaultType == 2);
        }
    }
    TLumoContents text;
    if (whole) {
        text = Contents;
    } else {
        const int line = FindPrintedLine(PendingElement);
        // With no line found the text stays empty, and an element of length zero is still sent.
        if (line >= 0)
            text = DisplayText.is_wide() ? TLumoContents(GetWideLine(line)) : TLumoContents(GetNarrowLine(line));
    }

    // The size of the command's font.
    const TXY& current = *Label->Output().CurrentScale;
    LONG height = 0, width = 0;
    if (FontKind == FontKindPrinterList) {
        const auto& widths = ResizeData.HorizontalAxis.Steps;
        const auto& heights = ResizeData.VerticalAxis.Steps;
        // A list index outside its list stands for no size: nothing is sent.
        const int32_t hi = GetHeightListIndex();
        const int32_t wi = GetWidthListIndex();
        // The sign is tested before the cast, since a negative index would turn into a huge
        // size_t.
        if (hi < 0 || size_t(hi) >= heights.size())
            throw TXOwl(10008);
        // In a LOGFONT a negative height means character height without internal leading; a list
        // entry of 12 becomes -12.
        height = -heights[size_t(hi)];
        // Width 0 leaves the width to the font's own proportions, so the width index is not looked
        // at here.
        if (ResizeData.KeepAspect)
            width = 0;
        else if (wi >= 0 && size_t(wi) < widths.size())
            width = widths[size_t(wi)];
        else
            throw TXOwl(10008);
    } else {
        // Tenths of a point become label units first and then dots of the current output scale. A
        // FontWidth of 0 skips the conversion and stays 0.
        height = -LogicalToDevice(current, DeviceToLogical(TenthsOfPointScale(), FontHeight, false), false);
        width = FontWidth ? LogicalToDevice(current, DeviceToLogical(TenthsOfPointScale(), FontWidth, true), true) : 0;
    }
    SendTextElement(printerDC, text, height, width);
    return 0;
}

void TText::SendTextElement(TDC& printerDC, const TLumoContents& text, LONG height, LONG width)
{
    TSVisor& svisor = Label->GetSVisor();
    const int level = svisor.GetDriverLevel();
    const bool exporting = PrintVariableFileMode || ExportVariablesOnlyMode;
    const std::string narrow = ContentsToAnsiForCharset(text, Font.lfCharSet);
    Font.lfHeight = height;
    Font.lfWidth = width;

    // The UTF-16 text for a Unicode printer font.
    const bool unicode = level >= 5 && (PrinterFontFlags & PrinterFontUnicode) && !(PrintVariableFileMode && Var);
    std::u16string utf16;
    // Below level 5 the text is always narrow, as that record has no Unicode form; a variable's
    // text written to a file stays narrow too.
    if (unicode) {
        if (text.is_wide()) {
            utf16 = text.wstr();
            if (CompareNoCase(Font.lfFaceName, ArabicPrinterFace) == 0 && HasArabicLetters(utf16)) {
                const int flags = (RightToLeft ? AShapeRightToLeft : 0) | (DeskTop.IndianArabicDigits ? AShapeIndianDigits : 0);
                std::u16string shaped;
                // Shaping writes to a separate string, so when it fails the unshaped text is still
                // printed.
                if (ArabicShapeSelect(utf16, flags, shaped))
                    utf16 = shaped;
            }
        } else {
            // Narrow contents are read in the code page of the font's charset.
            utf16 = AnsiToWide(narrow, CharsetCodePage(Font.lfCharSet));
            if (utf16.size() > size_t(TextMaxReadLength))
                utf16.resize(size_t(TextMaxReadLength));
        }
    }

    // The record of the driver's level.
    std::vector<uint8_t> record;
    const auto putFace = [&](size_t at, size_t size) {
        // A name that fills its field has no terminator, and a longer one is cut: 20 characters in
        // the 16-byte field lose the last 4. Unused bytes keep the zeros from assign.
        const size_t n = std::min(size, strnlen(Font.lfFaceName, LF_FACESIZE));
        std::memcpy(record.data() + at, Font.lfFaceName, n);
    };
    const auto putText = [&](size_t at) {
        if (unicode) {
            for (size_t k = 0; k < utf16.size(); ++k)
                PutWord(record, at + 2 * k, utf16[k]);
        } else {
            std::memcpy(record.data() + at, narrow.data(), narrow.size());
        }
    };
    const size_t n = unicode ? 2 * utf16.size() : narrow.size();
    // n counts bytes, so a Unicode text may have at most 16283 units. With the longest header, 112
    // bytes, the record stays below 0x7FFF; a longer text is dropped without an error.
    if (n > 0x7FFF - 200)
        return;
    if (level <= 4) {
        record.assign(30 + narrow.size(), 0);
        PutWord(record, 0, 31);
        putFace(2, 16);
        PutWord(record, 18, Font.lfWidth);
        PutWord(record, 20, Font.lfHeight);
        PutWord(record, 24, Rotation);
        PutWord(record, 28, int32_t(narrow.size()));
        std::memcpy(record.data() + 30, narrow.data(), narrow.size());
    } else {
        const bool extended = level >= 9;
        const size_t head = extended ? 112 : 46;
        record.assign(head + n, 0);
        // The first word is one more than the offset of the text, as in the shorter record: 47 for
        // 46, 113 for 112.
        PutWord(record, 0, extended ? 113 : 47);
        putFace(2, 32);
        PutWord(record, 34, Font.lfWidth);
        PutWord(record, 36, Font.lfHeight);
        PutWord(record, 38, LogicalToDevice(Label->Output().PrinterScale, CharSpacing, true));
        PutWord(record, 40, Rotation);
        const uint16_t features = svisor.GetTextFeatures();
        uint16_t style = 0;
        if (Inverse)
            style |= 0x8;
        if (Mirror)
            style |= 0x100;
        // A direction is given only if the driver reports both feature bits; then exactly one of
        // the two style bits is set.
        if ((features & 0x400) && (features & 0x800))
            style |= RightToLeft ? 0x800 : 0x400;
        if ((features & 0x2) && Font.lfWeight > 400)
            style |= 0x2;
        if ((features & 0x4) && Font.lfItalic)
            style |= 0x4;
        if ((features & 0x40) && Font.lfUnderline)
            style |= 0x40;
        if (PrinterFontFlags & PrinterFontUnicode)
            style |= 0x1000;
        const int ref = RefPoint;
        // At most one of the two bits is set: RefPoint 4 gives 0x4000, 8 gives 0x8000, and 0, 3 or
        // 6 neither.
        if (ref == 1 || ref == 4 || ref == 7)
            style |= 0x4000;
        if (ref == 2 || ref == 5 || ref == 8)
            style |= 0x8000;
        PutWord(record, 42, style);
        if (extended) {
            PutWord(record, 44, WidthScale);
            int32_t lines = 0;
            if (Var && exporting)
                lines = Var->MultiLine ? Var->nLines : 1;
            PutWord(record, 46, lines);
            // The length is in bytes, not characters: five UTF-16 units are written as 10.
            PutWord(record, 110, int32_t(n));
        } else {
            PutWord(record, 44, int32_t(n));
        }
        putText(head);
    }
    svisor.SendCommand(printerDC, TextCommand, int(record.size()), record.data());
}
