// The text record: round trips through a memory block, the per-sub-stream
// form of a label file with each sub-stream missing in turn, the text form
// and the XML form; the version gates, long contents (cut, kept whole or
// refused by kind) and old records.
#include "designer/model/objects/TText.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TXOwl.h"
#include "tests/designer/TextTestSupport.h"
#include "tests/support/TestHome.h"

#include <array>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace t_text_record_test {

namespace {

using texttest::TextTest;

// A text with every stored field away from its default.
void Fill(TText& t)
{
    // The accented letter belongs to the western code page and the Hebrew letter to another, so
    // the string comes back whole just where the wide form was stored.
    t.Contents = TLumoContents(u"Caf\u00e9\r\n\u05d0b");
    t.Font.lfHeight = -40;
    t.Font.lfWidth = 12;
    // Only the escapement is set here; ExpectFilled looks for the 900 in lfOrientation, so a round
    // trip has to carry the angle across to that field.
    t.Font.lfEscapement = 900;
    t.Font.lfWeight = 700;
    t.Font.lfItalic = 1;
    t.Font.lfUnderline = 1;
    t.Font.lfCharSet = 177;
    SetLogFontFace(&t.Font, "Liberation Serif");
    t.CharSpacing = 25;
    t.LineSpacing = -7;
    t.FontWidth = 80;
    t.FontHeight = 140;
    t.PrinterFont = true;
    t.Alignment = 2;
    t.WidthScale = 75;
    t.Inverse = t.Mirror = t.RightToLeft = true;
    t.Mask = "[****]";
    t.MaskChar = '#';
    t.Vertical = true;
    // The copy is taken after Font is complete and then gets another face, so a reader that mixed
    // up the two fonts would show at the face name.
    t.RequestedFont = t.Font;
    SetLogFontFace(&t.RequestedFont, "Liberation Mono");
    t.RequestedFontKind = 1;
    t.RequestedFontSize = 33;
    t.ExtraRoom = POINT{120, 30};
    t.AllowOverflow = true;
}

// The expected values are those Fill sets; change the two together.
void ExpectFilled(const TText& t)
{
    EXPECT_EQ(t.Contents.wstr(), u"Caf\u00e9\r\n\u05d0b");
    // This flag is set when the contents came from the narrow item, so false here proves that the
    // wide contents were read.
    EXPECT_FALSE(t.ContentsFromNarrow);
    EXPECT_EQ(t.Font.lfHeight, -40);
    EXPECT_EQ(t.Font.lfWidth, 12);
    EXPECT_EQ(t.Font.lfOrientation, 900);
    EXPECT_EQ(t.Font.lfWeight, 700);
    EXPECT_EQ(t.Font.lfCharSet, 177);
    EXPECT_STREQ(t.Font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(t.CharSpacing, 25); // a stored spacing comes back
    EXPECT_EQ(t.LineSpacing, -7);
    EXPECT_EQ(t.FontWidth, 80);
    EXPECT_EQ(t.FontHeight, 140);
    EXPECT_TRUE(t.PrinterFont);
    EXPECT_EQ(t.Alignment, 2);
    EXPECT_EQ(t.WidthScale, 75);
    EXPECT_TRUE(t.Inverse && t.Mirror && t.RightToLeft);
    EXPECT_EQ(t.Mask, "[****]");
    EXPECT_EQ(t.MaskChar, '#');
    EXPECT_TRUE(t.Vertical);
    EXPECT_STREQ(t.RequestedFont.lfFaceName, "Liberation Mono");
    EXPECT_EQ(t.RequestedFontKind, 1);
    EXPECT_EQ(t.RequestedFontSize, 33);
    // Fill does not set this flag. It comes from reading the requested font; without sub-stream 24
    // it stays false.
    EXPECT_TRUE(t.RequestedCaptured);
    EXPECT_EQ(t.ExtraRoom.x, 120);
    EXPECT_EQ(t.ExtraRoom.y, 30);
    EXPECT_TRUE(t.AllowOverflow);
}

class TextRecord : public TextTest {
protected:
    // Returns a handle that the caller frees with GlobalFree. The 16 bytes allocated are fewer
    // than a record needs, so the block grows during Save; the handle is therefore fetched again
    // from the TIO after Close, and the one allocated first is not relied on.
    HGLOBAL SaveToBlock(TText& t, bool defaults = false)
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        t.Save(io, defaults);
        io.Strip();
        io.Close();
        block = io.GetBuffer();
        io.DetachAll();
        return block;
    }
    // The defaults argument must match the one given to SaveToBlock, because a defaults image has
    // no object type in front and Load then starts at the first byte. The block stays with the
    // caller.
    void LoadFromBlock(TText& t, HGLOBAL block, bool defaults = false)
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        io.Rewind();
        if (!defaults) {
            EXPECT_EQ(io.ReadUInt(), ObjectText); // the label's reader takes the type first
        }
        t.Load(io, defaults, false);
        io.DetachAll();
    }
};

// The second object starts from its own defaults, and the block is freed before the checks, so the
// values must have been read from the record and copied into the object.
TEST_F(TextRecord, MemoryBlockRoundTrip)
{
    TText t(label.get(), 1);
    Fill(t);
    HGLOBAL block = SaveToBlock(t);
    TText u(label.get(), 2);
    LoadFromBlock(u, block);
    GlobalFree(block);
    ExpectFilled(u);
}

TEST_F(TextRecord, DefaultsImageCarriesNoContents)
{
    TText t(label.get(), 1);
    Fill(t);
    HGLOBAL block = SaveToBlock(t, true);
    TText u(label.get(), 2);
    // A value that Fill does not use: had the image carried contents, they would have replaced it.
    u.Contents = "keep";
    LoadFromBlock(u, block, true);
    GlobalFree(block);
    EXPECT_EQ(u.Contents.narrow(), "keep");
    EXPECT_STREQ(u.Font.lfFaceName, "Liberation Serif");
    EXPECT_TRUE(u.WidthStale); // a defaults image rescales the width
}

// One row of the test below: the number of the sub-stream withheld from the reader, and the words
// that a failure prints.
struct MissingCase {
    int stream;
    const char* what;
};

// Each case writes a complete record into one string stream per sub-stream and then reads it with
// a null stream in a single place. The writer is the current one throughout; just the reader sees
// a gap.
TEST_F(TextRecord, EachMissingSubStreamKeepsItsDefaults)
{
    const MissingCase cases[] = {{6, "style"},  {10, "mask"},     {17, "vertical"}, {19, "wide contents"},
                                 {24, "requested font"}, {29, "extra room"}, {56, "overflow"}};
    for (const MissingCase& c : cases) {
        // Declared inside the loop, so each case starts with empty streams and fresh read
        // positions.
        std::array<std::stringstream, TIO::MaxStreams> streams;
        TText t(label.get(), 1);
        Fill(t);
        {
            TIO out;
            for (int i = 0; i < TIO::MaxStreams; ++i)
                out.AttachOutStream(i, &streams[size_t(i)]);
            out.Open();
            t.Save(out, false);
            out.Close();
        }
        TIO in;
        // A null stream stands for a sub-stream that the file does not have.
        for (int i = 0; i < TIO::MaxStreams; ++i)
            in.AttachInStream(i, i == c.stream ? nullptr : &streams[size_t(i)]);
        in.Open();
        TText u(label.get(), 2);
        ASSERT_EQ(in.ReadUInt(), ObjectText);
        u.Load(in, false, false);
        SCOPED_TRACE(c.what);
        // The expectations compare against the withheld number, so each case also proves that the
        // other sub-streams still deliver their values.
        EXPECT_EQ(u.Inverse, c.stream != 6);
        EXPECT_EQ(u.Mirror, c.stream != 6);
        EXPECT_EQ(u.Mask, c.stream == 10 ? "" : "[****]");
        EXPECT_EQ(u.MaskChar, c.stream == 10 ? '*' : '#');
        EXPECT_EQ(u.Vertical, c.stream != 17);
        EXPECT_EQ(u.ContentsFromNarrow, c.stream == 19);
        if (c.stream == 19) {
            // The narrow form may lose letters, so the expected value is passed through the same
            // narrowing instead of being compared with the wide original.
            EXPECT_EQ(u.Contents.narrow(), TLumoContents(u"Caf\u00e9\r\n\u05d0b").narrow());
        }
        // Without its own sub-stream the requested font is made up from the main one: the face
        // becomes that of Font and the size becomes FontWidth, 80 instead of the stored 33.
        if (c.stream == 24) {
            EXPECT_STREQ(u.RequestedFont.lfFaceName, u.Font.lfFaceName);
            EXPECT_EQ(u.RequestedFontSize, u.FontWidth);
            EXPECT_FALSE(u.RequestedCaptured);
        } else {
            EXPECT_STREQ(u.RequestedFont.lfFaceName, "Liberation Mono");
        }
        EXPECT_EQ(u.ExtraRoom.x, c.stream == 29 ? 0 : 120);
        EXPECT_EQ(u.AllowOverflow, c.stream != 56);
        // What follows a missing sub-stream is read all the same.
        EXPECT_EQ(u.FontHeight, 140);
        EXPECT_EQ(u.CharSpacing, 25);
    }
}

// The label's file version governs both Save and Load here. Version 27 is the first in the table
// that keeps the width scale. Version 26 keeps the font width even without a printer font, while
// version 24 keeps it just for a printer font and otherwise gives 0.
TEST_F(TextRecord, VersionGates)
{
    struct Case {
        int version;
        bool printerFont;
        int32_t fontWidth;
        int32_t widthScale;
        bool scaleStale;
    };
    const Case cases[] = {
        {29, false, 80, 75, false}, {27, false, 80, 75, false}, {26, false, 80, 100, true},
        {24, false, 0, 100, true},  {24, true, 80, 100, true},
    };
    for (const Case& c : cases) {
        label->SetFileVersion(c.version);
        TText t(label.get(), 1);
        Fill(t);
        t.PrinterFont = c.printerFont;
        HGLOBAL block = SaveToBlock(t);
        TText u(label.get(), 2);
        // Load leaves the scale alone when the version has none, so 100 in the table means
        // untouched and 75 means read. The stale flag then tells that the scale must be worked out
        // again.
        u.WidthScale = 100;
        LoadFromBlock(u, block);
        GlobalFree(block);
        EXPECT_EQ(u.FontWidth, c.fontWidth) << c.version;
        EXPECT_EQ(u.WidthScale, c.widthScale) << c.version;
        EXPECT_EQ(u.WidthScaleStale, c.scaleStale) << c.version;
    }
    // The version belongs to the label and not to the texts, so the last case's value would
    // otherwise stay in force.
    label->SetFileVersion(CurrentLabelFileVersion);
}

TEST_F(TextRecord, LongContentsAreCutOnWriting)
{
    TText t(label.get(), 1);
    t.Contents = std::string(5000, 'x');
    HGLOBAL block = SaveToBlock(t);
    // Save shortens the object's own contents and not just the record, so the object in memory and
    // the file agree afterwards.
    EXPECT_EQ(t.Contents.length(), TextMaxStoredLength);
    TText u(label.get(), 2);
    LoadFromBlock(u, block);
    GlobalFree(block);
    EXPECT_EQ(u.Contents.length(), TextMaxStoredLength);
}

// A text kind whose writer cuts nothing: it writes records longer than the
// kind keeps, as another program could.
template <typename Kind>
class TUncut : public Kind {
public:
    using Kind::Kind;
    // One above the rich text's read limit, which is the longest length among the cases below; a
    // longer case would need a higher value here, or the writer would cut it.
    int32_t GetStoredLengthLimit() const override { return RichTextMaxLength + 1; }
};

struct LengthCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* name;
    bool rich;
    // The whole length in characters, including the two marker characters at the ends; it must be
    // at least 1.
    int32_t length;
    int32_t refusedWith;  // 0: the record reads, with the whole contents
    const char* limit;    // the limit the refusal names
};

class ContentsLength : public TextRecord, public ::testing::WithParamInterface<LengthCase> {};

// What a record reads back of long contents: a text or a paragraph up to
// 4096 characters, a rich text its whole RTF. Longer contents are refused,
// not cut: the reader raises the kind's message with the object's name, the
// size and the limit, and the label is not read.
TEST_P(ContentsLength, ReadWholeUpToTheKindsLimitAndRefusedBeyond)
{
    const LengthCase& c = GetParam();
    std::unique_ptr<TText> written;
    if (c.rich)
        written = std::make_unique<TUncut<TRTFText>>(label.get(), 1);
    else
        written = std::make_unique<TUncut<TText>>(label.get(), 1);
    // The reading object is not given this name, so the name in the refusal can come only from the
    // record, which means it is read before the contents are refused.
    written->Name = "Long1";
    std::string contents(size_t(c.length), 'x');
    // Different characters at the two ends make a lost first or last character visible in the
    // comparison.
    contents.front() = '<';
    contents.back() = '>';
    written->Contents = TLumoContents(contents);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        // The qualified call bypasses virtual dispatch, so both kinds write the plain text record.
        // The length limit is still asked virtually, which is how TUncut takes effect.
        written->TText::Save(io, false);
        io.Strip();
        io.Close();
        block = io.GetBuffer();
        io.DetachAll();
    }
    std::unique_ptr<TText> read;
    if (c.rich)
        read = std::make_unique<TRTFText>(label.get(), 2);
    else
        read = std::make_unique<TText>(label.get(), 2);
    // The checks below expect an exact number of errors, so earlier ones must be gone.
    ExtLumoError().Clear();
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    io.Rewind();
    if (!c.rich) {
        EXPECT_EQ(io.ReadUInt(), ObjectText);  // the label's reader takes a text's type first
    }
    // Stays 0 when nothing is thrown, which matches a refusedWith of 0.
    int32_t code = 0;
    std::string text;
    try {
        read->TText::Load(io, false, false);
    } catch (const TXOwl& e) {
        code = int32_t(e.GetErrorCode());
        text = e.what();
    }
    // Detached on both paths, with or without an exception, before the block is freed; otherwise
    // the TIO would still hold a freed handle.
    io.DetachAll();
    GlobalFree(block);
    EXPECT_EQ(code, c.refusedWith);
    if (c.refusedWith == 0) {
        EXPECT_EQ(read->Contents.narrow(), contents);
        EXPECT_TRUE(Errors().empty());
        return;
    }
    const std::string size = std::to_string(c.length);
    EXPECT_NE(text.find(size), std::string::npos) << text;
    // An assertion, because the next lines index the first entry.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0].first, c.refusedWith);
    // For 4097 characters in a plain text the parameters read Name=Long1, Size=4097 and
    // Limit=4096, on a line each.
    EXPECT_EQ(Errors()[0].second, "Name=Long1\r\nSize=" + size + "\r\nLimit=" + c.limit);
    ExtLumoError().Clear();
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ContentsLength,
    ::testing::Values(LengthCase{"textAtTheReadLimit", false, TextMaxReadLength, 0, ""},
                      LengthCase{"textPastIt", false, TextMaxReadLength + 1, TextTooLong, "4096"},
                      LengthCase{"richTextOfAMegabyte", true, 1 << 20, 0, ""},
                      LengthCase{"richTextPastItsLimit", true, RichTextMaxLength + 1, RichTextTooLong, "4194304"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rich text keeps all of its RTF; the narrow item, which a record without
// sub-stream 19 falls back on, holds its first 4095 characters, as files
// older than that sub-stream held every text.
TEST_F(TextRecord, ARichTextKeepsItsRtfWholeAndItsFirstCharactersNarrow)
{
    // The start has 12 characters and each turn adds 21, so the loop stops at 20004 and the
    // closing brace makes 20005. That is well past what the narrow item and a plain text can hold.
    std::string rtf = "{\\rtf1\\ansi ";
    while (rtf.size() < 20000)
        rtf += "{\\b bold} plain \\par ";
    rtf += "}";
    for (const bool withWide : {true, false}) {
        std::array<std::stringstream, TIO::MaxStreams> streams;
        TRTFText t(label.get(), 1);
        t.Contents = TLumoContents(rtf);
        {
            TIO out;
            for (int i = 0; i < TIO::MaxStreams; ++i)
                out.AttachOutStream(i, &streams[size_t(i)]);
            out.Open();
            t.Save(out, false);
            out.Close();
        }
        // Unlike a plain text, a rich text is not shortened by its own Save.
        EXPECT_EQ(t.Contents.narrow(), rtf);
        TIO in;
        for (int i = 0; i < TIO::MaxStreams; ++i)
            in.AttachInStream(i, i == 19 && !withWide ? nullptr : &streams[size_t(i)]);
        in.Open();
        TRTFText u(label.get(), 2);
        u.Load(in, false, false);
        EXPECT_EQ(u.Contents.narrow(), withWide ? rtf : rtf.substr(0, TextMaxStoredLength)) << withWide;
    }
}

// Sub-stream 7 holds the reference point. Without it, alignment 3 gives point 2 and alignment 2
// gives point 1. A single line then drops its alignment to 0, whereas "a\r\nb" keeps 3, since its
// lines still have to be aligned with one another.
TEST_F(TextRecord, OldRecordsTurnAlignmentIntoAReferencePoint)
{
    struct Case {
        const char* contents;
        int alignment;
        int refPoint;
        int alignmentAfter;
    };
    const Case cases[] = {{"one", 3, 2, 0}, {"one", 2, 1, 0}, {"a\r\nb", 3, 2, 3}, {"one", 0, 0, 0}};
    for (const Case& c : cases) {
        std::array<std::stringstream, TIO::MaxStreams> streams;
        TText t(label.get(), 1);
        t.Contents = c.contents;
        t.Alignment = c.alignment;
        {
            TIO out;
            for (int i = 0; i < TIO::MaxStreams; ++i)
                out.AttachOutStream(i, &streams[size_t(i)]);
            out.Open();
            t.Save(out, false);
            out.Close();
        }
        TIO in;
        for (int i = 0; i < TIO::MaxStreams; ++i)
            in.AttachInStream(i, i == 7 ? nullptr : &streams[size_t(i)]); // no reference point
        in.Open();
        TText u(label.get(), 2);
        ASSERT_EQ(in.ReadUInt(), ObjectText);
        u.Load(in, false, false);
        EXPECT_EQ(u.RefPoint, c.refPoint) << c.contents << c.alignment;
        EXPECT_EQ(u.Alignment, c.alignmentAfter) << c.contents << c.alignment;
    }
}

TEST_F(TextRecord, NarrowRecordsConvertWithTheCharsetCodePage)
{
    // An old record holds only the narrow text: Thai of charset 222 reads
    // as code page 874, Cyrillic of 204 as 1251.
    struct Case {
        int charset;
        std::string narrow;
        std::u16string wide;
    };
    const Case cases[] = {{222, "\xa1", u"\u0e01"}, {204, "\xc0", u"\u0410"}, {0, "\xe9", u"\u00e9"}};
    for (const Case& c : cases) {
        TText t(label.get(), 1);
        t.Contents = TLumoContents(c.narrow);
        // Marks the bytes as not yet converted; the charset must be known before the conversion
        // can choose a code page.
        t.ContentsFromNarrow = true;
        t.Font.lfCharSet = BYTE(c.charset);
        SetLogFontFace(&t.Font, "Liberation Sans");
        // The conversion happens here, not on loading: the metrics update turns the bytes into
        // wide text and clears the flag.
        t.UpdatePrinterMetrics();
        EXPECT_EQ(t.Contents.wide(), c.wide) << c.charset;
        EXPECT_FALSE(t.ContentsFromNarrow);
    }
}

TEST_F(TextRecord, TextFormRoundTrip)
{
    // The label has to be told of the text form as well; it is switched back at the end of the
    // test.
    label->SetProfileForm(true);
    const std::string path = testsupport::HomePath("text.lbt");
    TText t(label.get(), 1);
    Fill(t);
    {
        TProfileIO out(path);
        out.SetSection("OBJECT1", "obj");
        t.Save(out, false);
        // The file must be complete before the second TProfileIO opens the same path.
        out.Close();
    }
    TProfileIO in(path);
    in.SetSection("OBJECT1", "obj");
    TText u(label.get(), 2);
    ASSERT_EQ(in.ReadUInt(), ObjectText);
    u.Load(in, false, false);
    ExpectFilled(u);
    label->SetProfileForm(false);
}

TEST_F(TextRecord, XmlFormNamesTheValues)
{
    const std::string path = testsupport::HomePath("text.xml");
    TText t(label.get(), 1);
    Fill(t);
    TXmlIO xml(path);
    xml.Open();
    t.Save(xml, false);
    xml.Close();
    const std::string text = xml.Text();
    // The face goes as its 32-byte buffer, the wide contents in sub-stream 19.
    EXPECT_NE(text.find("4c696265726174696f6e205365726966"), std::string::npos) << text;
    // The carriage return goes out as a character reference, because an XML parser turns a literal
    // CR LF into a single LF. The literal is split before the b, which would otherwise count as
    // another digit of the hexadecimal escape.
    EXPECT_NE(text.find("stream=\"19\">Caf\xc3\xa9&#13;\n\xd7\x90" "b<"), std::string::npos);
    EXPECT_NE(text.find("[****]"), std::string::npos);
    EXPECT_NE(text.find("stream=\"24\""), std::string::npos);
}

TEST_F(TextRecord, FuzzRegressionsReadWithinBounds)
{
    // Inputs that once broke the reader: a mode byte (the low five bits the
    // file version less 1, 0x20 the defaults form), then the record.
    for (const char* name : {"text-record-huge-font-height", "text-record-packed-font"}) {
        std::string path = KAVEX_TEST_DATA;
        path.append("/fuzz-regressions/").append(name);
        std::ifstream file(path, std::ios::binary);
        const std::string bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
        // A file that cannot be opened also yields no bytes, and the mode byte below needs at
        // least one.
        ASSERT_FALSE(bytes.empty()) << name;
        const uint8_t mode = uint8_t(bytes[0]);
        // The five bits give versions 1 to 32.
        label->SetFileVersion(int32_t(mode & 0x1F) + 1);
        std::istringstream stream(bytes.substr(1));
        TIO io;
        io.AttachSingleInStream(&stream);
        io.Open();
        TText t(label.get(), 1);
        const bool defaults = (mode & 0x20) != 0;
        // A TXIO is a valid answer to a damaged record, and the case ends there. A record that
        // does load must also survive the metrics and size calculations below.
        try {
            if (!defaults)
                (void)io.ReadUInt();
            // Bit 0x40 of the mode byte supplies Load's third argument, which the other tests
            // leave false.
            t.Load(io, defaults, (mode & 0x40) != 0);
        } catch (const TXIO&) {
            continue;
        }
        t.UpdatePrinterMetrics();
        t.RecalcSize();
        EXPECT_GE(t.BlockWidth, 0) << name;
        EXPECT_LE(std::abs(t.Font.lfHeight), 10000) << name;
    }
    label->SetFileVersion(CurrentLabelFileVersion);
}

} // namespace

}  // namespace t_text_record_test
