// The paragraph object (type 309): a text word-wrapped into the lines of its
// frame. It keeps the text object's data and record and adds the line
// breaker (TParagraphLayout.cpp), best fit by font size or by width scale,
// a frame whose extent across the lines follows the number of lines
// (variable height), justified lines, and native printing as one text
// element per line or per justified word.
#pragma once

#include "designer/model/objects/TText.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class TParagraph : public TText {
public:
    TParagraph(TLabelContext* label, int32_t id);
    // A paragraph with its top-left corner at (x, y), 2000 x 2000 units.
    TParagraph(TLabelContext* label, int32_t id, int32_t x, int32_t y);
    TParagraph(const TParagraph& other);

    // ---- the virtual operations the paragraph overrides
    TObject* Clone() const override;
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    bool UsesPrinterResident() override { return PrinterFont; }
    int CountPrinterElements(TDC& printerDC, const TDrawPass& pass) override;
    RECT GetElementRect(int n) override;
    void DragResize(POINT& delta) override;
    void UpdatePrinterMetrics() override;
    void RecalcSize() override;
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    bool CannotPrintCheck() override;
    void RestoreState() override;
    bool SetContents(const TLumoContents& value, int serial, int index) override;
    int GetPrintType() override { return PrinterFont ? int(ObjectText) : int(ObjectPicture); }
    int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass) override;
    bool CheckPrinterElement(bool) override { return false; }
    std::string GetDefaultsName() const override { return "DP.DOB"; }
    HGLOBAL GetDefaultsBlock(bool create) override;
    void SyncFontSize(bool fromFrame) override;

    // ---- line breaking and fitting (TParagraphLayout.cpp)
    // Lays the paragraph out once with its current font settings.
    void LayoutLines();
    // The fit searches: the search when NeedsRefit is set, else one layout;
    // then the fitted size is shared when SameFitForFont is set.
    void FitBySize();
    void FitByWidthScale();
    // The gap characters of the breaker: spaces and the extra delimiters.
    bool IsExtraBreakChar(char16_t c) const;
    // Whether a line of the wide contents starting at lineStart may break
    // between positions k - 1 and k.
    bool CanBreakBetween(int lineStart, int k) const;
    // The element of a printed paragraph: the text and its rectangle.
    bool GetElement(int n, TLumoContents* text, RECT* rect) const;

    // ---- fields, behind the text object's
    // Drawn on the label and not completed yet (no contents asked for).
    bool MarkedNew = false;
    bool BestFit = false;
    bool SameFitForFont = false;
    int32_t MinFontWidth = 0;
    int32_t MinFontHeight = 40;
    int32_t MaxFontWidth = 0;
    int32_t MaxFontHeight = 480;
    int32_t MinWidthScale[2] = {20, 20};
    int32_t MaxWidthScale[2] = {200, 200};
    std::array<bool, TextMaxLines> HardBreak{};
    bool NeedsRefit = false;
    bool FitByFontSize = true;
    bool ReservedFitFlag = false;
    TWAxisData WidthIndexAxis;
    TWAxisData HeightIndexAxis;
    bool VariableHeight = false;
    std::array<int32_t, 6> ReservedValues{};
    bool Overflow = false;

    // The number of layouts the last fit search made (bounded).
    int32_t LastFitTrials = 0;

protected:
    int32_t GetWidthListIndex() const override { return WidthIndexAxis.Index; }
    int32_t GetHeightListIndex() const override { return HeightIndexAxis.Index; }
    int32_t GetLineShift() const override;
    int32_t GetJustifyWidth(int line) const override;
    bool IsGapCharacter(char16_t c) const override { return IsSpaceChar(c) || IsExtraBreakChar(c); }

public:
    static bool IsSpaceChar(char16_t c) { return c == 9 || c == 10 || c == 13 || c == 32; }

private:
    void InitParagraph();
    void SettleFrameSize();
    void SettleListFontSize(const TXY& printer);
    void BreakIntoLines(HDC dc, TFCInfo* entry, int32_t availW, int32_t availH, const TXY& printer);
    void AlignLinesInRoom(HDC dc, int32_t room);
    void ClampFitBounds();
    // The shift of element rectangles and lines inside the frame.
    int32_t ShiftForRefPoint(int32_t blockHeight) const;
    // Shares the fitted size with the label's other paragraphs of the face.
    void ShareFittedSize(bool bySize);
};

// One line the breaker made: its start and characters in the pass's text,
// its break gaps and whether it ends at a carriage return or the text's end.
struct TBrokenLine {
    int Start = 0;
    int Count = 0;
    int Gaps = 0;
    bool HardBreak = false;
};

// What one pass of the breaker is given: the text (bytes of narrow text
// widened as unsigned values), the room, and the width of a line from its
// start through position k (placed: the width of the characters placed so
// far, spacing included).
struct TBreakInput {
    std::u16string Text;
    bool Wide = false;
    int32_t AvailableWidth = 0;
    int32_t AvailableHeight = 0;
    int32_t LineHeight = 0;
    int32_t LineSpacing = 0;
    bool VariableHeight = false;
    bool BestFit = false;
    std::function<int32_t(int start, int k, int32_t placed)> WidthWith;
    // Added after every placed character (narrow pass).
    int32_t SpacingAfter = 0;
    std::function<bool(char16_t)> IsGap;
    std::function<bool(int start, int k)> CanBreak;
};

struct TBreakResult {
    std::vector<TBrokenLine> Lines;
    bool Overflow = false;
};

// One pass of the paragraph's line breaker (at most 99 lines).
TBreakResult BreakParagraphPass(const TBreakInput& in);

// The CJK rule between two 16-bit units of a line.
bool CanBreakBetweenUnits(char16_t left, char16_t right);
