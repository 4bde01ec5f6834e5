// The in-place text editor of the label view: edits the value of one text
// object where it stands on the label, with a caret drawn for the text's
// rotation (a quarter turn or any angle). At most one runs per label
// (TLabel::OnScreenEdit); while it runs the view is in mode 18 and keys,
// characters and clicks go to it.
//
// TLine is one line of the edited value (up to its CR) with the x position,
// in label units, of every character boundary, taken from the text's own
// layout so that moving the caret never measures text.
//
// End states: 1 running, 0 cancel (Esc), 2 commit (Ctrl+Enter, a click
// outside the text), 3 end by Tab, 4 end by Shift+Tab. Deleting the editor
// ends the edit by its state: 0 gives the old text back through the label's
// undo, every other state keeps the edited text (an empty text is deleted).
#pragma once

#include "designer/model/document/TOnScreenEditLink.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLabel;
class TObject;
class TText;

// The code page of the keyboard layout in use: 874, 932, 936, 949 or 950
// for the layouts of those locales, 0 for every other layout. Until a
// layout is chosen (SetKeyboardCodePage) it follows the ANSI code page.
UINT GetKeyboardCodePage();
// Chooses the keyboard layout's code page (0: follow the ANSI code page).
void SetKeyboardCodePage(UINT codePage);
// True when the byte is a lead byte of the keyboard layout's double-byte
// code page.
bool IsDbcsLeadByte(unsigned byte);

class TLine {
public:
    // The line of the text's value that starts at offset start; row is the
    // line's index in the text's layout (its character widths).
    TLine(const std::string& value, size_t start, const TText& text, int row);
    TLine(const std::u16string& value, size_t start, const TText& text, int row);

    // The x position (label units) of a caret column; on a right-to-left
    // line column 0 is at the line's right end.
    int32_t XAt(int column) const;
    // The column nearest to x.
    int FindColumn(int32_t x) const;
    bool IsCharStart(int column) const;
    int Length() const { return Len; }
    bool IsLast() const { return Last; }
    bool IsRightToLeft() const { return Rtl; }
    // Offset of the line's first unit in the value, and of the next line's
    // first unit (after the CR and the LF that follows it).
    size_t Start() const { return StartOffset; }
    size_t Next() const { return StartOffset + size_t(Len) + size_t(BreakLength); }
    // Units of the line break after the line: 2 for CR LF, 1 for a lone CR,
    // 0 at the end of the text.
    int GetBreakLength() const { return BreakLength; }

private:
    template <class Str>
    void Build(const Str& value, const TText& text, int row, bool narrow);

    size_t StartOffset;
    int Len = 0;
    std::vector<int32_t> Positions;
    std::vector<uint8_t> Starts;
    bool Last = true;
    bool Rtl = false;
    int BreakLength = 0;
};

// What the caret maths needs of a text: its frame, its rotation and the
// width of its block before rotation.
struct TCaretFrame {
    RECT Rect{};
    bool FreeAngle = false;
    // Degrees for a free angle, else the quadrant code 0..3.
    int Angle = 0;
    int32_t UnrotatedWidth = 0;
};

class TOnScreenEdit : public TOnScreenEditLink {
public:
    static constexpr int EndCancel = 0;
    static constexpr int Editing = 1;
    static constexpr int EndCommit = 2;
    static constexpr int EndTab = 3;
    static constexpr int EndBackTab = 4;
    // The longest value typing makes.
    static constexpr int MaxLength = 2047;

    // Starts editing text on label. newObject: the text was made for this
    // edit and is in no list of the label yet; otherwise the text leaves the
    // label's lists while it is edited and comes back when the edit ends.
    TOnScreenEdit(TLabel* label, TObject* text, bool newObject);
    ~TOnScreenEdit() override;
    TOnScreenEdit(const TOnScreenEdit&) = delete;
    TOnScreenEdit& operator=(const TOnScreenEdit&) = delete;

    // A key (character false: virtual key of WM_KEYDOWN) or a character
    // (true: code of WM_CHAR or WM_IME_CHAR), repeated repeatCount times.
    // Answers the end state: 1 go on, any other value: delete the editor.
    int KeyDown(UINT key, UINT repeatCount, bool character);
    // A press at a point in label units: moves the caret there (1), or
    // answers 2 (commit) when the point lies outside the text.
    int ClickAt(POINT labelPoint);

    // Line height, spacing and line offsets from the text's layout.
    void UpdateLineMetrics();
    void ShowCaret() override;
    void HideCaret() override;
    void RebuildLines() override;
    void EndEdit(int mode) override;

    TObject* GetObject() const;
    TObject* GetEditedObject() const override { return GetObject(); }
    int GetMode() const override { return EndState; }

    int GetCaretRow() const { return Row; }
    int GetCaretColumn() const { return Column; }
    int GetLineCount() const { return int(Lines.size()); }
    const TLine& GetLine(int row) const { return *Lines[size_t(row)]; }
    // The caret's size in device pixels, and whether it is shown.
    SIZE GetCaretSize() const { return CaretSize; }
    bool IsCaretShown() const { return CaretShown; }
    // The caret point (label units) of a row and column, and its quadrant.
    POINT CaretPointAt(int row, int column, int* quadrant = nullptr) const;
    // The caret's client position as last placed.
    POINT GetCaretClientPoint() const { return CaretClient; }

    // The caret maths on their own: the caret point of a position a along
    // the line and c across the lines (label units) and its quadrant; the
    // quadrant of the caret's shape; the caret's extent in label units for
    // a line height.
    static POINT CaretPoint(const TCaretFrame& frame, int32_t a, int32_t c, int* quadrant);
    static int CaretQuadrant(const TCaretFrame& frame);
    static SIZE CaretExtent(const TCaretFrame& frame, int32_t lineHeight);
    // The pending lead byte of a double-byte character typed in two codes.
    static void ClearPendingLeadByte();

private:
    TCaretFrame Frame() const;
    void BuildLines();
    void PlaceCaret();
    void ScrollCaretIntoView(POINT& client);
    RECT ScreenArea() const;
    size_t CaretOffset() const;
    void LimitColumn();
    void StepLeft();
    void StepRight();
    void DeleteAtCaret();
    void InsertCharacter(unsigned code);
    void ApplyCharacter(unsigned code);
    bool SetValue(const std::u16string* wide, const std::string* narrow);
    void RepaintText(const RECT& before);
    void Finish();

    TLabel* Label;
    TText* Text;
    bool NewObject;
    int EndState = Editing;
    // The text as it was, for the undo entry of an edited text.
    std::unique_ptr<TObject> Before;
    std::vector<std::unique_ptr<TLine>> Lines;
    int Column = 0;
    int Row = 0;
    int32_t LineHeight = 0;
    int32_t LineSpacing = 0;
    std::vector<int32_t> LineOffsets;
    SIZE CaretSize{0, 0};
    HBITMAP CaretBitmap = nullptr;
    bool CaretShown = false;
    POINT CaretClient{0, 0};
};
