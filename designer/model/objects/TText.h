// The text object (type 301): one or more lines of text, broken only where
// the text holds a carriage return, in one font. The font is either an
// outline font of the system or a font resident in the label printer; the
// driver supervisor settles which, and its sizes and abilities, against the
// label's printer (TSVisor::ResolvePrinterFont).
//
// The text is measured on the label's printer (TTextLayout.cpp, with the
// global font cache of TFontCache.h), drawn at any angle (TTextDraw.cpp),
// sent to the driver as a text element in a printer font (TTextPrinter.cpp)
// and read and written with the object record (TTextRecord.cpp).
//
// Units: the frame, the block, the spacings and the line layout are label
// units (hundredths of a millimetre). FontHeight and FontWidth are tenths
// of a point (device units at 720 dots per inch); Font holds the same size
// in dots of the label's printer.
#pragma once

#include "components/lgood/TDeviceScale.h"
#include "components/lgood/TLumoContents.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TSVisor.h"
#include "platform/win/types/WinTypes.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TDC;
class TIO;
class TFCInfo;
class TLabelContext;

// Font kinds of a text.
constexpr int32_t FontKindPrinterList = 1; // printer font with lists of widths and heights
constexpr int32_t FontKindScalable = 2;    // scalable, not TrueType
constexpr int32_t FontKindTrueType = 3;

// The face of the printer's Unicode font that takes shaped Arabic text, and
// the outline face that shows it on the screen.
constexpr const char* ArabicPrinterFace = "KAVEX Swiss Unicode";
constexpr const char* ArabicScreenFace = "Swis721 BT";

// The most lines a text shows (the last one stays empty when the text has
// more), and the longest contents the record of a text or a paragraph keeps:
// longer contents are cut to TextMaxStoredLength in the object before they
// are written, and a record holding more than TextMaxReadLength characters
// is refused. A rich text keeps its RTF whole (RichTextMaxLength, TVar.h).
constexpr int TextMaxLines = 100;
constexpr int TextMaxStoredLength = 4095;
constexpr int TextMaxReadLength = 4096;

// Messages of contents longer than a text kind takes; their values are the
// object's name, the size of the contents and the limit, in characters
// ("Name", "Size", "Limit").
constexpr int32_t RichTextTooLong = 15053;
constexpr int32_t TextTooLong = 15054;
// Adds error code code (RichTextTooLong or TextTooLong) with those values to
// the error details and answers the message's text with its values filled
// in, for the run log and an exception's text.
std::string ReportTextTooLong(int32_t code, const std::string& name, int64_t size, int64_t limit);

// Entries of the line layout table.
enum TLineTableEntry : int {
    LineChars = 0,          // characters of line i
    SavedLineChars = 100,   // kept by SaveState
    LineNarrowStart = 200,  // start of line i in the narrow display text
    LineWideStart = 300,    // start of line i in the wide display text
    LineWidth = 400,        // width of line i, label units
    LineOffset = 500,       // offset of line i from the block's leading edge
    SavedLineWidth = 600,
    SavedLineOffset = 700,
    LineSpaces = 800,       // spaces of line i
    LineHeightEntry = 1100, // height of one line, label units
    LeadingOffsetEntry = 1101,
    LineTableSize = 1102,
};

// The device context texts are measured on while a layout runs: the label
// printer's measuring context (a 203-dpi memory printer for a text without
// label), its state saved and given back, and deleted when it was made here.
class TTextMeasureDC {
public:
    explicit TTextMeasureDC(TLabelContext* label);
    ~TTextMeasureDC();
    TTextMeasureDC(const TTextMeasureDC&) = delete;
    TTextMeasureDC& operator=(const TTextMeasureDC&) = delete;
    HDC Get() const { return Dc; }

private:
    HDC Dc = nullptr;
    bool Owned = false;
    int Saved = 0;
};

class TText : public TObject {
public:
    // The plain constructor: a default frame, every field at its default,
    // 10 points in the default face of the label's printer.
    TText(TLabelContext* label, int32_t id);
    // TTextAt: the same with a frame of 100 x 100 from (x, y).
    TText(TLabelContext* label, int32_t id, int32_t x, int32_t y);
    // TTextCopy: the copy of Clone; no advances until the next measurement.
    TText(const TText& other);

    // ---- the virtual operations the text kind overrides
    ~TText() override;
    int CanUseDataSource(int kind) override;
    TObject* Clone() const override;
    void RestoreAdjust() override;
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    void StepFontSize(bool larger) override;
    bool UsesPrinterResident() override { return PrinterFont; }
    void DrawOutline(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    int CountPrinterElements(TDC& printerDC, const TDrawPass& pass) override;
    RECT GetElementRect(int n) override;
    void SaveRectForResize() override;
    bool HitTest(POINT p) override;
    void DragResize(POINT& delta) override;
    void Rotate90(const RECT& around) override;
    void UpdatePrinterMetrics() override;
    void RecalcSize() override;
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    void SaveState() override;
    void RestoreState() override;
    bool IsEmpty() override { return Contents.empty(); }
    bool SetContents(const TLumoContents& value, int serial, int index) override;
    void SetSampleContents(int length) override;
    int GetPrintType() override { return PrinterFont ? int(Type) : int(ObjectPicture); }
    int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass) override;
    bool CopyTextToClipboard() override;
    bool CheckPrinterElement(bool report) override { return CheckPrinterFont(report); }
    std::string GetDefaultsName() const override { return "DT.DOB"; }
    HGLOBAL GetDefaultsBlock(bool create) override;
    void LoadDefaults() override;
    int Reserved77(int a, int b, int c) override { return TObject::Reserved77(a, b, c); }
    // The 79th operation: the font size from the frame after a drag, or the
    // size lists' indexes from the font size.
    virtual void SyncFontSize(bool fromFrame);
    // The longest contents the record of this kind writes, and the longest
    // it reads (a longer record is refused, its label not read).
    virtual int32_t GetStoredLengthLimit() const { return TextMaxStoredLength; }
    virtual int32_t GetReadLengthLimit() const { return TextMaxReadLength; }
    // With store false the printer font sizes nearest to the stored size
    // (height and width entries of the size lists); with store true the
    // stored size taken from the current entries.
    void MatchPrinterFontSize(bool store) { SyncFontSize(store); }

    // ---- plain operations
    // Sends printed line n (counting only lines with characters) to the
    // driver: PrepareForPrinter for element n.
    int PrepareElement(TDC& printerDC, const RECT& deviceRect, int n, const TDrawPass& pass)
    {
        PendingElement = n;
        return PrepareForPrinter(printerDC, deviceRect, pass);
    }
    // Builds DisplayText from Contents and Mask and splits it into lines.
    void SplitLines();
    // True when the text can be printed as a printer element; with report,
    // error 1337 is left in the error details when it cannot.
    bool CheckPrinterFont(bool report);
    // The line table's entry (0 outside the table).
    int32_t GetLineEntry(int entry) const
    {
        return entry >= 0 && entry < LineTableSize ? LineTable[size_t(entry)] : 0;
    }
    // The character advances of line i (empty: none).
    const std::vector<int32_t>& GetAdvances(int line) const { return Advances[size_t(line)]; }
    // The narrow or wide characters of line i of the display text.
    std::string GetNarrowLine(int line) const;
    std::u16string GetWideLine(int line) const;
    // The index of the n-th line with characters, -1 when there is none.
    int FindPrintedLine(int n) const;
    // The rotation as a quadrant 0..3 (from degrees for free rotation).
    int GetTextQuadrant() const;
    // The effective text angle in degrees: the rotation of a TrueType
    // font, the quadrant times 90 otherwise.
    int GetTextAngle() const;

    // ---- fields, in the order of the record's data model
    TLumoContents Contents;
    TLumoContents DisplayText;
    TLumoContents SavedContents;
    int32_t CharSpacing = 0;
    int32_t LineSpacing = 0;
    int32_t MinCharSpacing = 0;
    int32_t MaxCharSpacing = 0;
    bool ScaleSpacing = false;
    int32_t FontWidth = 0;
    int32_t FontHeight = 100;
    int32_t HeightCorrection = 0;
    int32_t BlockWidth = 0;
    int32_t BlockHeight = 0;
    SIZE SavedBlockSize{};
    POINT ExtraRoom{};
    POINT ExtraRoomBase{};
    char ScreenFace[32] = {};
    uint16_t PrinterFontFlags = 0;
    uint16_t PrinterFontFlags2 = 0;
    LOGFONT Font{};
    bool Inverse = false;
    bool Mirror = false;
    bool RightToLeft = false;
    bool PrinterFont = false;
    bool Vertical = false;
    int32_t FontKind = FontKindTrueType;
    int32_t Alignment = 0;
    int32_t WidthScale = 100;
    bool WidthScaleStale = true;
    bool WidthStale = false;
    int32_t LineCount = 0;
    std::array<int32_t, LineTableSize> LineTable{};
    // The owned advance arrays of the table (one value per character, label
    // units), current and kept by SaveState.
    std::array<std::vector<int32_t>, TextMaxLines> Advances;
    std::array<std::vector<int32_t>, TextMaxLines> SavedAdvances;
    bool Measured = true;
    bool LayoutSaved = false;
    std::string Mask;
    char MaskChar = '*';
    LOGFONT RequestedFont{};
    int32_t RequestedFontKind = FontKindTrueType;
    bool RequestedCaptured = false;
    int32_t RequestedFontSize = 0;
    bool DragSized = false;
    bool ContentsFromNarrow = false;
    RECT VariableRect{0, 0, 0, 0};
    bool AllowOverflow = false;
    // The element the next PrepareForPrinter sends (PrepareElement).
    int32_t PendingElement = 0;

protected:
    // Font sizing on a measuring context for fonts without size lists: the
    // font width from WidthScale, the smallest sizes, the printer dots of
    // Font.
    void SettleScalableFont(HDC dc);
    // Measures the lines of the line table on the context with the font of
    // Font: advances, overhangs, widths, offsets, the line height and the
    // block. Answers the font cache entry of the font (filled on first use).
    TFCInfo* MeasureLines(HDC dc);
    // The chosen entries of a printer font's width and height lists.
    virtual int32_t GetWidthListIndex() const { return ResizeData.HorizontalSizes.Index; }
    virtual int32_t GetHeightListIndex() const { return ResizeData.VerticalSizes.Index; }
    // Drawing hooks of kinds that lay their lines out in a fixed frame: the
    // shift of every line across the lines (label units, towards the far
    // edge), and the free width a justified line spreads over its gaps.
    virtual int32_t GetLineShift() const { return 0; }
    virtual int32_t GetJustifyWidth(int line) const
    {
        (void)line;
        return 0;
    }
    virtual bool IsGapCharacter(char16_t c) const
    {
        (void)c;
        return false;
    }
    // Builds and sends one text element (driver command 6115) with the text
    // and the font size in printer dots.
    void SendTextElement(TDC& printerDC, const TLumoContents& text, LONG height, LONG width);
    // The label's printer scale, or a 203-dpi scale without a label.
    TXY PrinterScaleOf() const;
    // Lengths along the lines convert on the horizontal axis when upright.
    bool IsUpright() const;

private:
    void InitText();
    // The steps of Load: the contents (not in defaults), the font with its
    // spacing and alignment, the sub-streams that later versions added, and
    // what the values read must hold before the text is laid out.
    void LoadContents(TIO& io);
    void LoadFont(TIO& io, bool defaults, bool faceAsText);
    void LoadSubStreams(TIO& io, bool defaults, bool faceAsText);
    void SettleLoaded(bool defaults);
    // Moves the sizes of a printer list font's lists to whole points.
    int32_t ListEntryToPoints(int32_t dots) const;
    // The nearest list index for a value in printer dots as the size
    // synchronisation chooses it.
    static int32_t NearestListIndex(const std::vector<int32_t>& list, int32_t value);
    void FreeAdvances();
    // The layout helpers of RecalcSize (TTextLayout.cpp).
    friend class TTextLayout;
    friend class TTextDrawer;
};

// The size of a new text object in tenths of a point.
int32_t GetDefaultFontSize();
// The code page of a font charset for narrow output; 1 and unknown
// charsets take the system's ANSI code page.
UINT CharsetCodePage(int charset);
// The narrow form of a text in the code page of a font charset; a narrow
// text is returned as it is. Characters the code page lacks become '?'.
std::string ContentsToAnsiForCharset(const TLumoContents& text, int charset);
// Shapes Arabic text for the printer's Unicode font: answers true and the
// shaped text when shaping succeeded; the flags are those of the shaping
// call (2 right to left, 1 Indian-Arabic digits).
bool ArabicShapeSelect(const std::u16string& text, int flags, std::u16string& shaped);
// True when the text holds a character from U+060C to U+066C.
bool HasArabicLetters(const std::u16string& text);

// The shaper ArabicShapeSelect calls (the shaping library's entry); null
// when the library is missing, and the text then goes out unshaped.
using TArabicShaper = int (*)(const std::u16string& text, int flags, std::u16string& shaped);
extern TArabicShaper ArabicShaper;
