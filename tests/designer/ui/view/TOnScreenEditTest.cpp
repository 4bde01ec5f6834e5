// The in-place text editor: caret points and shapes for every quadrant and
// for free angles, lines with their boundaries (right to left, double-byte,
// lone line feeds), keys and characters, clicks in every rotation, and
// commit and cancel through the label's undo.
#include "designer/ui/view/TOnScreenEdit.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TText.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/win/codepage/CodePage.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace t_on_screen_edit_test {

using namespace fwtest;

namespace {

// ---------------------------------------------------------------- caret maths

struct PointCase {
    // Selects how angle is read: true means degrees, false means a count of quarter turns.
    bool free;
    int angle;
    POINT expected;
    int quadrant;
};

// Checks a fixed place in the line against its rotated point. Quarter turns measure from a corner
// of Rect, and the right and bottom edges lie one unit inside: for one turn y is 4000 - 1 - 100 =
// 3899. Five turns equal one, and -60 and 660 degrees both equal 300.
TEST(OnScreenCaret, PointsOfEveryQuadrantAndFreeAngles)
{
    TCaretFrame f;
    // sin 30 degrees is a hair below 0.5 in doubles: every step truncates,
    // so U sin = 1499.
    f.Rect = RECT{1000, 2000, 5000, 4000}; // 4000 wide, 2000 high
    // Needed for the free angles only. At 30 degrees the line starts 1499 below the top, so y is
    // 2000 + 1499 + 123 = 3622, where 123 is 200 cos 30 - 100 sin 30 cut to a whole number; x is
    // 1000 + 186.
    f.UnrotatedWidth = 3000;
    // a = 100 along the line, c = 200 across the lines.
    for (const PointCase& c : {PointCase{false, 0, {1100, 2200}, 0}, PointCase{false, 1, {1200, 3899}, 1},
                               PointCase{false, 2, {4899, 3799}, 2}, PointCase{false, 3, {4799, 2100}, 3},
                               PointCase{false, 5, {1200, 3899}, 1}, PointCase{true, 30, {1186, 3622}, 0},
                               PointCase{true, 120, {2622, 3813}, 1}, PointCase{true, 210, {4813, 2376}, 2},
                               PointCase{true, 300, {3376, 2186}, 3}, PointCase{true, -60, {3376, 2186}, 3},
                               PointCase{true, 660, {3376, 2186}, 3}, PointCase{true, 0, {1100, 2200}, 0}}) {
        f.FreeAngle = c.free;
        f.Angle = c.angle;
        // No expected quadrant is -1, so a call that leaves q unwritten fails the check below.
        int q = -1;
        const POINT p = TOnScreenEdit::CaretPoint(f, 100, 200, &q);
        EXPECT_EQ(p.x, c.expected.x) << c.free << " " << c.angle;
        EXPECT_EQ(p.y, c.expected.y) << c.free << " " << c.angle;
        EXPECT_EQ(q, c.quadrant) << c.free << " " << c.angle;
    }
}

// The caret stands across the line, so a height of 300 is split into its parts: at 30 degrees 300
// sin 30 gives 149 wide and 300 cos 30 gives 259 high, both truncated. Upright text gets width 0,
// and a quarter turn swaps the two sides.
TEST(OnScreenCaret, ShapeFollowsTheLineSlope)
{
    struct ShapeCase {
        bool free;
        int angle;
        SIZE extent;
    };
    TCaretFrame f;
    for (const ShapeCase& c : {ShapeCase{false, 0, {0, 300}}, ShapeCase{false, 1, {300, 0}},
                               ShapeCase{false, 2, {0, 300}}, ShapeCase{true, 30, {149, 259}},
                               ShapeCase{true, 120, {259, 149}}, ShapeCase{true, 270, {300, 0}}}) {
        f.FreeAngle = c.free;
        f.Angle = c.angle;
        const SIZE s = TOnScreenEdit::CaretExtent(f, 300);
        EXPECT_EQ(s.cx, c.extent.cx) << c.angle;
        EXPECT_EQ(s.cy, c.extent.cy) << c.angle;
    }
}

// ---------------------------------------------------------------- lines

class OnScreenLine : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // Built by hand and not added to the label, so the fixture owns it and tests can write its
        // layout tables directly.
        text = std::make_unique<TText>(&label, 1, 0, 0);
    }
    void TearDown() override
    {
        // The code pages and the pending lead byte live outside the fixture's objects. Left set,
        // they would make a later test read its text as double-byte, or join its first typed
        // character to a stale lead byte.
        SetACP(1252);
        SetKeyboardCodePage(0);
        TOnScreenEdit::ClearPendingLeadByte();
        FrameworkTest::TearDown();
    }
    // Row 0 of the layout: widths 10, 20, 30, ... and start x 5.
    void Widths(std::vector<int32_t> w)
    {
        text->Advances[0] = std::move(w);
        text->LineTable[LeadingOffsetEntry] = 5;
    }
    TLabel label;
    // Declared after label so that it is destroyed first, while the label it points to still
    // exists.
    std::unique_ptr<TText> text;
};

// Column positions are the start x plus the widths before them: 5, 15, 35 and 65. Columns out of
// range are clamped to the nearest end. The break is two characters long, so the next line begins
// at 3 + 2 = 5.
TEST_F(OnScreenLine, BoundariesColumnsAndNearestColumn)
{
    Widths({10, 20, 30});
    const TLine line(std::string("abc\r\nd"), 0, *text, 0);
    EXPECT_EQ(line.Length(), 3);
    EXPECT_FALSE(line.IsLast());
    EXPECT_EQ(line.Next(), 5u);
    struct XCase {
        int column;
        int32_t x;
    };
    for (const XCase& c : {XCase{0, 5}, XCase{1, 15}, XCase{2, 35}, XCase{3, 65}, XCase{9, 65}, XCase{-2, 5}})
        EXPECT_EQ(line.XAt(c.column), c.x) << c.column;
    struct FindCase {
        int32_t x;
        int column;
    };
    // The nearest column wins, with the change at the midpoint of a character: between 15 and 35
    // that is 25, so 24 still gives column 1 and 25 gives column 2.
    for (const FindCase& c : {FindCase{-100, 0}, FindCase{9, 0}, FindCase{11, 1}, FindCase{24, 1}, FindCase{25, 2},
                              FindCase{64, 3}, FindCase{1000, 3}})
        EXPECT_EQ(line.FindColumn(c.x), c.column) << c.x;

    // Right to left (Hebrew): column 0 is the right end.
    text->Font.lfCharSet = 177;
    // The same widths now run from the right end, 5 + 10 + 20 + 30 = 65, down to the start x, 5.
    const TLine rtl(std::string("abc"), 0, *text, 0);
    EXPECT_EQ(rtl.XAt(0), 65);
    EXPECT_EQ(rtl.XAt(3), 5);
    EXPECT_EQ(rtl.FindColumn(64), 0);
    EXPECT_EQ(rtl.FindColumn(6), 3);
}

TEST_F(OnScreenLine, DoubleByteCharactersAndStrayLineEnds)
{
    // Must come before the line is built: under a single-byte code page the two bytes would count
    // as two characters and no longer match the two widths.
    ASSERT_TRUE(SetACP(932));
    // Two characters: a double-byte one and 'x'; the layout has two widths.
    Widths({40, 10});
    // The x ends the hex escape before it; a letter from a to f there would be read as part of the
    // number. Columns count bytes while widths count characters, so column 2 lies at 5 + 40 = 45.
    const TLine line(std::string("\x82\xa0x"), 0, *text, 0);
    EXPECT_EQ(line.Length(), 3);
    EXPECT_TRUE(line.IsCharStart(0));
    EXPECT_FALSE(line.IsCharStart(1));
    EXPECT_TRUE(line.IsCharStart(2));
    EXPECT_EQ(line.XAt(2), 45);
    EXPECT_EQ(line.XAt(3), 55);
    // Never a place inside the character.
    EXPECT_EQ(line.FindColumn(20), 0);
    // The character spans 5 to 45 with its midpoint at 25, so 20 falls back to column 0 and 30
    // goes on to column 2, skipping column 1.
    EXPECT_EQ(line.FindColumn(30), 2);
    // A lead byte at the very end stands alone.
    const TLine trailing(std::string("x\x82"), 0, *text, 0);
    EXPECT_TRUE(trailing.IsCharStart(1));
    EXPECT_EQ(trailing.Length(), 2);

    // A lone LF is part of its line; a lone CR ends it.
    SetACP(1252);
    // The line is a, LF, b: three characters, then a break of one, so the next line begins at 4.
    const TLine lf(std::u16string(u"a\nb\rc"), 0, *text, 0);
    EXPECT_EQ(lf.Length(), 3);
    EXPECT_EQ(lf.GetBreakLength(), 1);
    EXPECT_EQ(lf.Next(), 4u);
}

// ---------------------------------------------------------------- the editor

class OnScreenEditor : public OnScreenLine {
protected:
    void SetUp() override
    {
        OnScreenLine::SetUp();
        label.SetLabelSize(20000, 10000);
        existing = new TText(&label, label.NextObjectId(), 1000, 1000);
        existing->Name = "T";
        label.AddObject(existing, false);
    }
    // Opens an editor on the existing text with the caret at row 0, column 0. The value is set
    // before the editor is built, so cancel and undo return to this value. Each call needs a
    // matching End.
    TText* Start(const std::u16string& value)
    {
        existing->SetContents(TLumoContents(value), -1, -1);
        editor = new TOnScreenEdit(&label, existing, false);
        label.OnScreenEdit = editor;
        return existing;
    }
    void End()
    {
        // Destroying the editor is what finishes the edit: the text goes back into the label's
        // list, or is restored or deleted, depending on how the edit ended and what it holds.
        // Results in the label can be checked only after this.
        delete editor;
        editor = nullptr;
    }
    // Replaces the whole keyboard state, so keys not listed are released and an empty list
    // releases them all. The high bit, 0x80, marks a key as down.
    void Hold(std::initializer_list<int> keys)
    {
        BYTE state[256] = {};
        for (int k : keys)
            state[k] = 0x80;
        SetKeyboardState(state);
    }
    // Looks the text up by name, because an undo or a finished edit may leave a different object,
    // or none, in the label. A null result stays null through the cast.
    TText* Found() { return static_cast<TText*>(label.FindObjectByName("T")); }
    int Key(UINT vk) { return editor->KeyDown(vk, 1, false); }
    // The last argument separates characters from keys, which share numbers: 13 as a key splits
    // the line, while 13 as a character is ignored.
    int Char(UINT c, UINT repeat = 1) { return editor->KeyDown(c, repeat, true); }
    TText* existing = nullptr;
    TOnScreenEdit* editor = nullptr;
};

TEST_F(OnScreenEditor, KeysMoveTheCaretAndEditTheLines)
{
    Start(u"ab\r\nab");
    EXPECT_EQ(editor->GetLineCount(), 2);
    // The edited text is out of the label's list while it is edited.
    EXPECT_EQ(std::count(label.GetObjects().begin(), label.GetObjects().end(), existing), 0);
    struct KeyCase {
        UINT key;
        bool character;
        int row, column;
        const char16_t* value;
    };
    // The rows form one chain, each starting from the caret and text the row before left, so their
    // order matters. Right at a line end and Down on the last line stay put. Backspace at the
    // start of row 1 and Delete at the end of row 0 remove the whole CR LF, giving abab.
    for (const KeyCase& c : {KeyCase{VK_LEFT, false, 0, 0, u"ab\r\nab"}, KeyCase{VK_END, false, 0, 2, u"ab\r\nab"},
                             KeyCase{VK_RIGHT, false, 0, 2, u"ab\r\nab"}, KeyCase{VK_DOWN, false, 1, 2, u"ab\r\nab"},
                             KeyCase{VK_DOWN, false, 1, 2, u"ab\r\nab"}, KeyCase{VK_HOME, false, 1, 0, u"ab\r\nab"},
                             KeyCase{8, true, 0, 2, u"abab"}, KeyCase{VK_RETURN, false, 1, 0, u"ab\r\nab"},
                             KeyCase{VK_UP, false, 0, 0, u"ab\r\nab"}, KeyCase{VK_END, false, 0, 2, u"ab\r\nab"},
                             KeyCase{VK_DELETE, false, 0, 2, u"abab"}, KeyCase{'x', true, 0, 3, u"abxab"},
                             KeyCase{13, true, 0, 3, u"abxab"}, KeyCase{10, true, 0, 3, u"abxab"},
                             KeyCase{VK_HOME, false, 0, 0, u"abxab"}, KeyCase{8, true, 0, 0, u"abxab"},
                             KeyCase{VK_F5, false, 0, 0, u"abxab"}}) {
        const int state = editor->KeyDown(c.key, 1, c.character);
        EXPECT_EQ(state, TOnScreenEdit::Editing) << c.key;
        EXPECT_EQ(editor->GetCaretRow(), c.row) << c.key;
        EXPECT_EQ(editor->GetCaretColumn(), c.column) << c.key;
        EXPECT_EQ(existing->Contents.wide(), c.value) << c.key;
    }
    // Delete at the very end does nothing; a repeat count types several.
    Key(VK_END);
    Key(VK_DELETE);
    Char('y', 3);
    EXPECT_EQ(existing->Contents.wide(), u"abxabyyy");
    End();
    EXPECT_EQ(std::count(label.GetObjects().begin(), label.GetObjects().end(), existing), 1);
}

TEST_F(OnScreenEditor, EndKeysAnswerTheirEndState)
{
    struct EndCase {
        UINT key;
        std::initializer_list<int> held;
        int state;
    };
    for (const EndCase& c : {EndCase{VK_TAB, {}, TOnScreenEdit::EndTab},
                             EndCase{VK_TAB, {VK_SHIFT}, TOnScreenEdit::EndBackTab},
                             EndCase{VK_RETURN, {VK_CONTROL}, TOnScreenEdit::EndCommit},
                             EndCase{VK_ESCAPE, {}, TOnScreenEdit::EndCancel}}) {
        Start(u"Hi");
        Hold(c.held);
        EXPECT_EQ(Key(c.key), c.state) << c.key;
        EXPECT_EQ(editor->GetMode(), c.state) << c.key;
        // Releases the modifiers, so that a held Shift or Control does not reach the next case.
        Hold({});
        End();
    }
    // Enter in a text of a single-line variable ends the edit, which keeps
    // its state 1 and commits.
    TVar var(&label, 77);
    var.MultiLine = false;
    Start(u"Hi");
    Char('!');
    // Attached only after the character is typed, so Enter is the one key handled with the
    // single-line variable in place. Here the value KeyDown returns and the editor's mode differ.
    existing->Var = &var;
    EXPECT_EQ(Key(VK_RETURN), 3);
    EXPECT_EQ(editor->GetMode(), TOnScreenEdit::Editing);
    // The variable is local to this test and is destroyed before the fixture's label, so the text
    // must not keep pointing to it.
    existing->Var = nullptr;
    End();
    EXPECT_EQ(Found()->Contents.wide(), u"!Hi");
}

// Each part ends the edit in its own way and then checks the label by name. The parts run on one
// label, so each relies on the text reading Hi again when it begins.
TEST_F(OnScreenEditor, CommitAndCancelGoThroughTheUndo)
{
    // Commit: the edited text is kept; undo gives the old one back.
    Start(u"Hi");
    Key(VK_END);
    Char('x');
    End();
    ASSERT_NE(Found(), nullptr);
    EXPECT_EQ(Found()->Contents.wide(), u"Hix");
    EXPECT_EQ(Found()->EditState, EditSelected);
    label.Undo(true);
    EXPECT_EQ(Found()->Contents.wide(), u"Hi");

    // Cancel: the old text comes back.
    existing = Found();
    Start(u"Hi");
    Char('y');
    EXPECT_EQ(Key(VK_ESCAPE), TOnScreenEdit::EndCancel);
    End();
    ASSERT_NE(Found(), nullptr);
    EXPECT_EQ(Found()->Contents.wide(), u"Hi");

    // An emptied text is deleted, and undo brings it back.
    existing = Found();
    Start(u"Hi");
    Key(VK_END);
    // The repeat count applies to Backspace too: two steps from the end empty the two-character
    // text.
    Char(8, 2);
    EXPECT_TRUE(existing->Contents.empty());
    End();
    EXPECT_EQ(Found(), nullptr);
    label.Undo(true);
    ASSERT_NE(Found(), nullptr);
    EXPECT_EQ(Found()->Contents.wide(), u"Hi");

    // A new text left empty is deleted; typed into, it joins the label.
    for (const char16_t* typed : {u"", u"N"}) {
        auto* fresh = new TText(&label, label.NextObjectId(), 500, 500);
        fresh->Name = "N";
        // The text is not added to the label here; true tells the editor that it is new. Deleting
        // the editor then either adds the text or deletes it, so fresh must not be used afterwards
        // and the check goes by name.
        auto* e = new TOnScreenEdit(&label, fresh, true);
        for (const char16_t* c = typed; *c; ++c)
            e->KeyDown(*c, 1, true);
        delete e;
        EXPECT_EQ(label.FindObjectByName("N") != nullptr, *typed != 0);
    }
}

TEST_F(OnScreenEditor, DoubleByteTypingAndTheLengthLimit)
{
    ASSERT_TRUE(SetACP(932));
    SetKeyboardCodePage(932);
    // Set directly instead of through Start, which takes a wide string: this case needs byte
    // contents, where a double-byte character takes two columns.
    existing->Contents = TLumoContents(std::string("x"));
    editor = new TOnScreenEdit(&label, existing, false);
    label.OnScreenEdit = editor;
    // The two codes of one character go in as its two bytes.
    EXPECT_EQ(Char(0x82), TOnScreenEdit::Editing);
    // The lead byte is held back until its second byte arrives, so the contents never show half a
    // character.
    EXPECT_EQ(existing->Contents.str(), "x");
    Char(0xA0);
    EXPECT_EQ(existing->Contents.str(), "\x82\xa0x");
    EXPECT_EQ(editor->GetCaretColumn(), 2);
    Key(VK_LEFT);
    EXPECT_EQ(editor->GetCaretColumn(), 0);
    Key(VK_RIGHT);
    EXPECT_EQ(editor->GetCaretColumn(), 2);
    // One Backspace takes both bytes.
    Char(8);
    EXPECT_EQ(existing->Contents.str(), "x");
    End();
    // Back to single-byte input before the next part, once the double-byte edit has ended.
    SetACP(1252);
    SetKeyboardCodePage(0);

    // Nothing goes into a value of 2047 characters.
    Start(std::u16string(2047, u'a'));
    Char('b');
    EXPECT_EQ(existing->Contents.length(), 2047);
    End();
}

// The value has 150 short lines and a last one, 151 in all. 200 steps down are more than the 150
// needed, so the caret must stop on row 150. There the typed mark and Enter still work, while
// character 13 adds nothing, leaving 152 lines.
TEST_F(OnScreenEditor, MoreLinesThanTheLayoutShowsStayEditable)
{
    std::u16string value;
    for (int i = 0; i < 150; ++i)
        value += u"l\r\n";
    value += u"end";
    Start(value);
    EXPECT_EQ(editor->GetLineCount(), 151);
    for (int i = 0; i < 200; ++i)
        Key(VK_DOWN);
    EXPECT_EQ(editor->GetCaretRow(), 150);
    Key(VK_END);
    Char('!');
    Char(13);
    Key(VK_RETURN);
    EXPECT_EQ(editor->GetLineCount(), 152);
    EXPECT_EQ(existing->Contents.wide().substr(value.size()), u"!\r\n");
    End();
}

// A round trip: the point computed for a row and column is clicked, and the caret must land on
// that same row and column. Quarter-turn cases give a turn count, free ones give degrees.
TEST_F(OnScreenEditor, ClicksFindTheCaretInEveryRotation)
{
    struct RotationCase {
        uint8_t mode;
        int rotation;
    };
    for (const RotationCase& c : {RotationCase{RotationQuarterTurns, 0}, RotationCase{RotationQuarterTurns, 1},
                                  RotationCase{RotationQuarterTurns, 2}, RotationCase{RotationQuarterTurns, 3},
                                  RotationCase{RotationFree, 90}, RotationCase{RotationFree, 180},
                                  RotationCase{RotationFree, 30}, RotationCase{RotationFree, 250}}) {
        existing->RotationMode = c.mode;
        existing->Rotation = c.rotation;
        Start(u"abc\r\nde");
        for (int row = 0; row < 2; ++row)
            for (int column = 0; column <= editor->GetLine(row).Length(); ++column) {
                POINT p = editor->CaretPointAt(row, column);
                // On a slanted line the caret point is an end of the caret's shape, so the click
                // is moved half the shape's size inward. The size is in device units and must
                // first be converted to logical ones.
                if (c.mode == RotationFree && c.rotation % 90 != 0) {
                    // The middle of the caret's shape.
                    const SIZE half = DeviceToLogicalSize(label.ScreenScale, editor->GetCaretSize().cx / 2,
                                                          editor->GetCaretSize().cy / 2);
                    int q = 0;
                    // Asked only for the quadrant, which follows from the rotation, so it does not
                    // matter that the caret still stands where the previous click put it. Here 30
                    // degrees gives quadrant 0 and 250 gives quadrant 2.
                    editor->CaretPointAt(editor->GetCaretRow(), editor->GetCaretColumn(), &q);
                    p.y += q == 0 ? half.cy : (q == 2 ? -half.cy : 0);
                    p.x += q == 1 ? half.cx : (q == 3 ? -half.cx : 0);
                }
                const RECT& r = existing->Rect;
                // A click outside the rectangle would end the edit instead of moving the caret, so
                // such points are skipped. The right and bottom edges count as outside.
                if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom)
                    continue;
                EXPECT_EQ(editor->ClickAt(p), TOnScreenEdit::Editing);
                EXPECT_EQ(editor->GetCaretRow(), row) << int(c.mode) << " " << c.rotation << " " << column;
                EXPECT_EQ(editor->GetCaretColumn(), column) << int(c.mode) << " " << c.rotation << " " << row;
            }
        // Outside the text the click commits.
        EXPECT_EQ(editor->ClickAt(POINT{existing->Rect.right + 10, existing->Rect.bottom + 10}),
                  TOnScreenEdit::EndCommit);
        End();
        existing = Found();
    }
    // Upright: a click below the last line lands on the last line.
    existing->RotationMode = RotationQuarterTurns;
    existing->Rotation = 0;
    Start(u"abc\r\nde");
    const int32_t pitch = existing->GetLineEntry(LineHeightEntry) + existing->LineSpacing;
    ASSERT_GT(pitch, 0);
    // Makes the rectangle four lines high around two lines of text, so a click just below 3 *
    // pitch is still inside it but under the last line. Without this the click would commit.
    existing->Rect.bottom = existing->Rect.top + 4 * pitch;
    EXPECT_EQ(editor->ClickAt(POINT{existing->Rect.left + 1, existing->Rect.top + 3 * pitch + 1}),
              TOnScreenEdit::Editing);
    EXPECT_EQ(editor->GetCaretRow(), 1);
    End();
}

} // namespace

namespace {

// Typing keeps up with the keyboard's auto-repeat: every character of a
// 2,000-character text is laid out again, well within a repeat interval.
TEST_F(OnScreenEditor, TypingIntoALongTextKeepsUpWithAutoRepeat)
{
    // 40 lines of 48 letters and a two-character break make 40 * 50 = 2000 characters.
    std::u16string value;
    for (int i = 0; i < 40; ++i)
        value += std::u16string(48, u'a') + u"\r\n";
    Start(value);
    ASSERT_GE(existing->Contents.length(), 2000);
    // 2000 + 40 stays under the limit of 2047 characters. With a longer text or more typing,
    // characters would be refused and the loop would time keystrokes that change nothing.
    const int typed = 40;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < typed; ++i)
        Char('x');
    // The mean over all typed characters, so one slow keystroke weighs little. The steady clock is
    // not disturbed by changes to the system time.
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / typed;
    std::printf("typing into a text of %d characters: %.2f ms per character\n", existing->Contents.length(), ms);
    EXPECT_LT(ms, 100.0);
    End();
}

} // namespace

}  // namespace t_on_screen_edit_test
