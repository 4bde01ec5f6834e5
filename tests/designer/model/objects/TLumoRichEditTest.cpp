// The rich-edit control: RTF recognised by its header, our reader and
// writer (round trips, word-processor fixtures, damaged input), the size
// words and locked spans that best fit rewrites, the step rule, the fit
// count, the two searches and the rendering's metafile.
#include "designer/model/objects/TLumoRichEdit.h"

#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/win/metafile/Metafile.h"
#include "tests/designer/TextTestSupport.h"

#include <chrono>
#include <fstream>
#include <iterator>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace t_lumo_rich_edit_test {

namespace {

// Every fragment of a document: text, face, size, bold, italic, underline,
// colour and its paragraph's alignment.
struct TRun {
    std::string Text;
    std::string Face;
    double Points = 0;
    bool Bold = false, Italic = false, Underline = false;
    QColor Color;
    Qt::Alignment Align;
    bool operator==(const TRun& o) const
    {
        return Text == o.Text && Face == o.Face && Points == o.Points && Bold == o.Bold && Italic == o.Italic &&
               Underline == o.Underline && Color == o.Color && Align == o.Align;
    }
};

std::ostream& operator<<(std::ostream& s, const TRun& r)
{
    return s << "'" << r.Text << "' " << r.Face << " " << r.Points << (r.Bold ? " b" : "") << (r.Italic ? " i" : "")
             << (r.Underline ? " u" : "") << " " << r.Color.name().toStdString() << " " << int(r.Align);
}

std::vector<TRun> Runs(const QTextDocument& doc)
{
    std::vector<TRun> out;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            TRun r;
            r.Text = it.fragment().text().toStdString();
            const QStringList families = f.fontFamilies().toStringList();
            r.Face = families.isEmpty() ? "" : families.front().toStdString();
            r.Points = f.fontPointSize();
            r.Bold = f.fontWeight() >= QFont::Bold;
            r.Italic = f.fontItalic();
            r.Underline = f.fontUnderline();
            r.Color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor();
            r.Align = b.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
            out.push_back(r);
        }
    return out;
}

std::vector<TRun> Read(const std::string& rtf)
{
    QTextDocument doc;
    EXPECT_TRUE(ReadRtf(rtf, doc)) << rtf;
    return Runs(doc);
}

TEST(RichTextFormat, RecognisedByItsHeaderOnly)
{
    EXPECT_TRUE(IsRtfText("{\\rtf1 plain}"));
    EXPECT_TRUE(IsRtfText("  \r\n{\\rtf1\\ansi x}"));
    EXPECT_FALSE(IsRtfText("a text with \\fs24 in it"));
    EXPECT_FALSE(IsRtfText("rtf"));
    QTextDocument doc;
    EXPECT_FALSE(ReadRtf("width \\fs24 mm", doc));
}

TEST(RichTextFormat, WriterAndReaderRoundTrip)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat f;
    f.setFontFamilies({"Liberation Serif"});
    f.setFontPointSize(14);
    f.setFontWeight(QFont::Bold);
    c.insertText("Bold {braces} \\ back", f);
    f = QTextCharFormat();
    f.setFontFamilies({"Liberation Sans"});
    f.setFontPointSize(9.5);
    f.setFontItalic(true);
    f.setFontUnderline(true);
    f.setForeground(QColor(0, 128, 255));
    c.insertText(QString::fromUtf16(u"caf\u00e9 \u4e2d\u6587\tTab"), f);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.insertBlock(centred);
    f = QTextCharFormat();
    f.setFontFamilies({"DejaVu Sans"});
    f.setFontPointSize(20);
    f.setProperty(RtfLockedProperty, true);
    c.insertText("Locked", f);
    const std::string rtf = WriteRtf(doc);
    EXPECT_TRUE(IsRtfText(rtf));
    EXPECT_NE(rtf.find("\\fl "), std::string::npos);
    EXPECT_NE(rtf.find("\\fl0"), std::string::npos);
    QTextDocument back;
    ASSERT_TRUE(ReadRtf(rtf, back));
    std::vector<TRun> a = Runs(doc), b = Runs(back);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ(a[i], b[i]) << i;
    EXPECT_TRUE(back.lastBlock().begin().fragment().charFormat().boolProperty(RtfLockedProperty));
    // Written twice, the same text.
    EXPECT_EQ(WriteRtf(back), rtf);
}

struct FixtureCase {
    const char* name;
    const char* rtf;
    std::vector<TRun> runs;
};

class WordProcessorRtf : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(WordProcessorRtf, KeepsFontsSizesStylesAndColours)
{
    const FixtureCase& c = GetParam();
    const std::vector<TRun> runs = Read(c.rtf);
    EXPECT_EQ(runs, c.runs);
}

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);
const Qt::Alignment L = Qt::AlignLeft, C = Qt::AlignHCenter, R = Qt::AlignRight;

INSTANTIATE_TEST_SUITE_P(
    Fixtures, WordProcessorRtf,
    ::testing::Values(
        // The form of a simple editor: one font table line, \viewkind, \pard.
        FixtureCase{"simpleEditor",
                    "{\\rtf1\\ansi\\ansicpg1252\\deff0\\nouicompat{\\fonttbl{\\f0\\fnil\\fcharset0 Arial;}"
                    "{\\f1\\fswiss\\fcharset0 Courier New;}}\r\n{\\colortbl ;\\red255\\green0\\blue0;}\r\n"
                    "{\\*\\generator Riched20 10.0.19041}\\viewkind4\\uc1 \r\n"
                    "\\pard\\sa200\\sl276\\slmult1\\qc\\f0\\fs22\\lang9 Hello \\b bold\\b0  \\cf1 red\\cf0\\par\r\n"
                    "\\pard\\f1\\fs32 Big \\i it\\i0\\par\r\n}\r\n",
                    {TRun{"Hello ", "Arial", 11, false, false, false, QColor(), C},
                     TRun{"bold", "Arial", 11, true, false, false, QColor(), C},
                     TRun{" ", "Arial", 11, false, false, false, QColor(), C},
                     TRun{"red", "Arial", 11, false, false, false, Red, C},
                     TRun{"Big ", "Courier New", 16, false, false, false, QColor(), L},
                     TRun{"it", "Courier New", 16, false, true, false, QColor(), L}}},
        // The form of a full word processor: panose, stylesheet, info and
        // fields whose instructions are skipped and results shown.
        FixtureCase{"wordProcessor",
                    "{\\rtf1\\adeflang1025\\ansi\\ansicpg1252\\uc1\\adeff0\\deff0{\\fonttbl{\\f0\\froman\\fcharset0"
                    "\\fprq2{\\*\\panose 02020603050405020304}Times New Roman;}{\\f1\\fswiss Liberation Sans{\\*\\falt Arial};}}"
                    "{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
                    "{\\stylesheet{\\ql \\f0\\fs24 Normal;}{\\*\\cs10 Default Paragraph Font;}}"
                    "{\\info{\\title A title}{\\author someone}}"
                    "\\paperw11906\\paperh16838\\pard\\plain \\qr\\f1\\fs20\\cf2 Right {\\ul under}\\ulnone "
                    "{\\field{\\*\\fldinst {PAGE}}{\\fldrslt {7}}}\\par}",
                    {TRun{"Right ", "Liberation Sans", 10, false, false, false, Blue, R},
                     TRun{"under", "Liberation Sans", 10, false, false, true, Blue, R},
                     TRun{"7", "Liberation Sans", 10, false, false, false, Blue, R}}},
        // Escapes: hex bytes in the code page, Unicode with its fallback,
        // escaped braces and backslash, a tab, a line break.
        FixtureCase{"escapes",
                    "{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 caf\\'e9 \\u8364?\\{\\}\\\\\\tab x\\line y}",
                    {TRun{"caf\xc3\xa9 \xe2\x82\xac{}\\\tx\xe2\x80\xa8y", "Arial", 12, false, false, false, QColor(), L}}},
        // RTF without any size is rich text at RTF's default size, 12 points
        // (also after "\\plain").
        FixtureCase{"noSizes", "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\b Bold only\\fs40 big\\plain  plain}",
                    {TRun{"Bold only", "Arial", 12, true, false, false, QColor(), L},
                     TRun{"big", "Arial", 20, true, false, false, QColor(), L},
                     TRun{" plain", "", 12, false, false, false, QColor(), L}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RichTextFormat, DamagedInputIsReadAsFarAsItIsValid)
{
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 100000; ++i)
        deep += '{';
    deep += "deep";
    const std::string longWord = "{\\rtf1 \\" + std::string(5000, 'a') + " after}";
    const char* cases[] = {
        "{\\rtf1 unbalanced {\\b bold",
        "{\\rtf1 extra}}}} closing",
        "{\\rtf1 \\fs99999999999999999999 huge}",
        "{\\rtf1 \\fs-40 negative}",
        "{\\rtf1 \\bin999999999 xyz}",
        "{\\rtf1 \\bin-5 xyz}",
        "{\\rtf1 bad \\'zz escape \\'4}",
        "{\\rtf1 \\u \\u99999999 \\uc99999 \\u65 ABC}",
        "{\\rtf1 \\cf99 \\f99 missing tables}",
        "{\\rtf1 trailing backslash \\",
        "{\\rtf1{\\colortbl\\red999\\green-3;}x}",
    };
    for (const char* rtf : cases) {
        QTextDocument doc;
        EXPECT_TRUE(ReadRtf(rtf, doc)) << rtf;
        (void)WriteRtf(doc);
    }
    QTextDocument doc;
    ASSERT_TRUE(ReadRtf(deep, doc));
    ASSERT_TRUE(ReadRtf(longWord, doc));
    EXPECT_EQ(doc.toPlainText().toStdString(), "after");
    ASSERT_TRUE(ReadRtf("{\\rtf1 \\fs99999999 huge}", doc));
    EXPECT_LE(doc.begin().begin().fragment().charFormat().fontPointSize(), 1638.0);
    ASSERT_TRUE(ReadRtf("{\\rtf1 a\\bin3 xyzb}", doc));
    EXPECT_EQ(doc.toPlainText().toStdString(), "ab");
}

// What other programs write is sound RTF; what is cut short, holds control
// characters or nests without end is damaged, and the reader says how.
TEST(RichTextFormat, DamageIsToldAndWhatOtherProgramsWriteIsSound)
{
    const auto file = [](const char* name) {
        std::ifstream in(std::string(KAVEX_TEST_DATA) + "/rtf/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    std::string deep = "{\\rtf1 ";
    for (int i = 0; i < 300; ++i)
        deep += "{x";
    for (int i = 0; i < 300; ++i)
        deep += '}';
    deep += '}';
    const struct {
        std::string rtf;
        RtfDamage damage;
    } cases[] = {
        {file("writer-export.rtf"), RtfDamage::None},
        {file("pandoc-export.rtf"), RtfDamage::None},
        {file("writer-odt.rtf"), RtfDamage::None},
        {file("writer-docx.rtf"), RtfDamage::None},
        {file("abiword-html.rtf"), RtfDamage::None},
        {file("pandoc-markdown.rtf"), RtfDamage::None},
        {std::string("{\\rtf1 a trailing zero}\0", 24), RtfDamage::None},
        {"{\\rtf1 text after the end}\r\nmore text", RtfDamage::None},
        {"{\\rtf1\\ansi\\deff0\r\n{\\*\\generator Some 1.0;}\\pard\\plain\\sa120\\sb60\\uc1\\u8364?\r\n}",
         RtfDamage::None},
        {"{\\rtf1 unclosed {\\b group}", RtfDamage::UnclosedGroup},
        {"{\\rtf1\\ansi", RtfDamage::UnclosedGroup},
        {"{\\rtf1\\ansi \x01\x02garbage\x7f}", RtfDamage::ControlCharacter},
        {std::string("{\\rtf1 a zero\0 inside}", 22), RtfDamage::ControlCharacter},
        {deep, RtfDamage::TooDeep},
        {"plain text is no RTF and no damage", RtfDamage::None},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CheckRtf(c.rtf), c.damage) << c.rtf;
        QTextDocument doc;
        RtfDamage damage = RtfDamage::TooDeep;
        ReadRtf(c.rtf, doc, &damage);
        EXPECT_EQ(damage, c.damage) << c.rtf;
    }
}

// A table row is a line of its own, its cells a tab apart, however the
// program writes its cells: ended by "\\cell" alone (word processors), or
// each with a paragraph of its own (document converters).
TEST(RichTextFormat, TableRowsAreLinesWithTheirCellsATabApart)
{
    const struct {
        const char* name;
        const char* rtf;
        const char* text;
    } cases[] = {
        {"cells", "{\\rtf1 Before\\par\\trowd\\cellx100\\cellx200\\pard\\intbl{A1}\\cell\\pard\\intbl{B1}\\cell\\row"
                  "\\trowd\\cellx100\\cellx200\\pard\\intbl A2\\cell B2\\cell\\row\\pard After}",
         "Before\nA1\tB1\t\nA2\tB2\t\nAfter"},
        {"cellParagraphs", "{\\rtf1 {\\trowd\\cellx100\\cellx200{{\\pard\\intbl A1\\par}\\cell}{{\\pard\\intbl B1\\par}\\cell}"
                           "\\intbl\\row}{\\pard After\\par}}",
         "A1\tB1\t\nAfter\n"},
        {"emptyCell", "{\\rtf1\\trowd\\pard\\intbl\\cell\\pard\\intbl B\\cell\\row}", "B\t\n"},
        {"parOutsideATable", "{\\rtf1\\intbl A\\pard\\par B}", "A\nB"},
    };
    for (const auto& c : cases) {
        QTextDocument doc;
        ASSERT_TRUE(ReadRtf(c.rtf, doc)) << c.name;
        EXPECT_EQ(doc.toPlainText().toStdString(), c.text) << c.name;
    }
}

// RTF of a word processor and of a document converter (tests/data/rtf):
// every word, the bold word and the sizes, text without a size at 12 points.
TEST(RichTextFormat, ReadsWhatOtherProgramsWrite)
{
    struct Shown {
        std::string text;
        double points;
        bool bold;
        bool operator==(const Shown&) const = default;
    };
    const struct {
        const char* file;
        std::vector<Shown> runs;
    } cases[] = {
        {"writer-export.rtf",
         {{"Fresh apples from the ", 12, false}, {"orchard", 12, true}, {" today.", 12, false},
          {"Price per kilo", 20, false}, {"Keep cool and dry.", 12, false}}},
        {"pandoc-export.rtf",
         {{"Garden herbs", 18, true}, {"Basil and ", 12, false}, {"mint", 12, true},
          {" picked this morning.", 12, false}, {"Store in a cool place.", 12, false}}},
    };
    for (const auto& c : cases) {
        std::ifstream in(std::string(KAVEX_TEST_DATA) + "/rtf/" + c.file, std::ios::binary);
        std::vector<Shown> shown;
        for (const TRun& r : Read(std::string(std::istreambuf_iterator<char>(in), {})))
            if (!r.Text.empty())
                shown.push_back({r.Text, r.Points, r.Bold});
        ASSERT_EQ(shown.size(), c.runs.size()) << c.file;
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_TRUE(shown[i] == c.runs[i]) << c.file << ": '" << shown[i].text << "' " << shown[i].points
                                               << (shown[i].bold ? " bold" : "");
    }
}

// ---------------------------------------------------------------- size words and locked spans

TEST(RtfWords, ControlWordsAreMatchedWhole)
{
    struct Case {
        const char* text;
        const char* word;
        bool number;
        size_t at;
    };
    const size_t none = std::string::npos;
    const Case cases[] = {
        {"\\fs24 x", "fs", true, 0},
        {"\\fs x \\fs30", "fs", true, 6},       // a size needs its number
        {"\\fsmilli12 \\fs8", "fs", true, 11},  // another word that starts alike
        {"a\\\\fs24 b", "fs", true, none},      // an escaped backslash, then text
        {"\\'5cfs24", "fs", true, none},        // a hex byte is no control word
    };
    for (const Case& c : cases)
        EXPECT_EQ(FindRtfWord(c.text, c.word, 0, c.number), c.at) << c.text;
    const std::string field = "{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} \\fl x\\fl0 y";
    EXPECT_EQ(FindLockStart(field, 0), field.find("\\fl "));
    EXPECT_EQ(FindLockEnd(field, 0), field.find("\\fl0"));
}

TEST(RtfWords, SizesParseInHalfPoints)
{
    RTFBestFit fit(nullptr, nullptr);
    fit.WorkText = "\\fs24 \\fs25 \\fs1234567890123";
    EXPECT_EQ(fit.ParseSize(0), 12.0);
    EXPECT_EQ(fit.ParseSize(6), 12.5);
    EXPECT_EQ(fit.ParseSize(12), 123456789 / 2.0); // at most nine digits
}

TEST(RtfWords, RescalingKeepsLockedSpansAndLimits)
{
    struct Case {
        const char* name;
        const char* text;
        int32_t lower, upper;
        const char* expected;
    };
    const Case cases[] = {
        // Largest 36 fitted to 6..18: everything halves; 2 points becomes
        // the lower limit.
        {"scaled", "{\\rtf1\\fs72 a\\fs48 b\\fs4 c}", 6, 18, "{\\rtf1\\fs36 a\\fs24 b\\fs12 c}"},
        // Sizes below 4 points become 4.
        {"floor", "{\\rtf1\\fs96 a\\fs8 b}", 1, 12, "{\\rtf1\\fs24 a\\fs8 b}"},
        // A span keeps its size; the text after it goes on scaled.
        {"locked", "{\\rtf1\\fs48 a\\fl\\fs20 k\\fl0\\fs48 b}", 4, 12, "{\\rtf1\\fs24 a\\fl\\fs20 k\\fl0\\fs24 b}"},
        // A span without a size of its own states the size it had.
        {"lockedInherits", "{\\rtf1\\fs48 a\\fl k\\fl0 b}", 4, 12, "{\\rtf1\\fs24 a\\fl\\fs48 k\\fl0\\fs24 b}"},
        // A size above 1638 points counts as 1638.
        {"huge", "{\\rtf1\\fs5555555555 a\\fs48 b}", 4, 12, "{\\rtf1\\fs24 a\\fs8 b}"},
        // Field words are no locked spans.
        {"field", "{\\rtf1\\fs48{\\field{\\*\\fldinst P}{\\fldrslt 1}}}", 4, 12,
         "{\\rtf1\\fs24{\\field{\\*\\fldinst P}{\\fldrslt 1}}}"},
    };
    for (const Case& c : cases) {
        RTFBestFit fit(nullptr, nullptr);
        fit.SetText(c.text);
        fit.LowerLimit = c.lower;
        fit.UpperLimit = c.upper;
        fit.Rescale(0);
        fit.Rescale(c.upper - fit.LargestSize);
        EXPECT_EQ(fit.WorkText, c.expected) << c.name;
        // Rescaling again keeps the locked spans.
        const size_t marker = FindLockStart(fit.WorkText, 0);
        if (marker != std::string::npos) {
            const double locked = fit.ParseSize(FindRtfWord(fit.WorkText, "fs", marker, true));
            fit.Rescale(-2);
            EXPECT_EQ(fit.ParseSize(FindRtfWord(fit.WorkText, "fs", FindLockStart(fit.WorkText, 0), true)), locked)
                << c.name;
        }
    }
}

// A marker inside an open span (two starts, one end) shares the end: each
// rescaling states the sizes once and copies the text once, however often
// the search rescales.
TEST(RtfWords, RescalingNestedMarkersNeverCopiesTheText)
{
    const char* text = "{\\rtf1\\fs48 a\\fl b\\fl c\\fl0 d\\fl e\\fl f\\fl g\\fl0 h}";
    RTFBestFit fit(nullptr, nullptr);
    fit.SetText(text);
    fit.LowerLimit = 4;
    fit.UpperLimit = 12;
    std::string first;
    for (int step = 0; step < 40; ++step) {
        fit.Rescale(step % 3 - 1);
        if (step == 0)
            first = fit.WorkText;
        // The letters stay, once each and in order.
        std::string letters;
        for (size_t i = 0; i < fit.WorkText.size(); ++i)
            if (fit.WorkText[i] == ' ' && i + 1 < fit.WorkText.size())
                letters += fit.WorkText[i + 1];
        ASSERT_EQ(letters, "abcdefgh") << fit.WorkText;
        ASSERT_LE(fit.WorkText.size(), first.size() + 8) << fit.WorkText;
    }
}

TEST(RtfWords, HugeSizesKeepTheVariableHeightFloorInRange)
{
    RTFVariableHeight variable(nullptr, nullptr);
    variable.SetText("{\\rtf1\\fs5555555555 x}");
    // 1.2 x 1638 points at 203 dpi.
    EXPECT_NEAR(variable.HeightFloor, 1.2 * 1638 * 203 / 72, 3);
}

TEST(RtfWords, StepRule)
{
    struct Case {
        int32_t largest;
        bool grown;
        int32_t step;
    };
    const Case cases[] = {{121, false, -30}, {120, false, -5}, {119, false, -15}, {73, false, -15},
                          {72, false, -5},   {10, false, -5},  {200, true, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(RTFBestFit::ShrinkStep(c.largest, c.grown), c.step) << c.largest;
}

// ---------------------------------------------------------------- the control on a printer

class RichEdit : public texttest::TextTest {
protected:
    std::unique_ptr<TRTFText> Object()
    {
        auto o = std::make_unique<TRTFText>(label.get(), 1, 1000, 1000);
        SetLogFontFace(&o->Font, "Liberation Sans");
        return o;
    }
    static std::string Words(int n)
    {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "word ";
        return s;
    }
};

TEST_F(RichEdit, FitCountAndTheRenderingsMetafile)
{
    auto object = Object();
    const std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 " + Words(40) + "}";
    TLumoRichEdit wide(nullptr, RECT{0, 0, 2000, 2000}, object.get(), dc);
    wide.LoadContents(TLumoContents(rtf));
    wide.RenderToMetafile(true);
    EXPECT_EQ(wide.FitCount, wide.TextLength());
    TLumoRichEdit narrow(nullptr, RECT{0, 0, 300, 60}, object.get(), dc);
    narrow.LoadContents(TLumoContents(rtf));
    narrow.RenderToMetafile(true);
    EXPECT_GT(narrow.FitCount, 0);
    EXPECT_LT(narrow.FitCount, narrow.TextLength());
    HENHMETAFILE emf = object->GetRendering();
    ASSERT_NE(emf, nullptr);
    WCHAR description[64] = {};
    const UINT n = GetEnhMetaFileDescriptionW(emf, 64, description);
    ASSERT_GT(n, 0u);
    const std::u16string d(reinterpret_cast<const char16_t*>(description), n);
    EXPECT_EQ(d.substr(0, 21), std::u16string(u"LUMO Label\0RTF Image", 20) + u'\0');
    ENHMETAHEADER header{};
    GetEnhMetaFileHeader(emf, sizeof header, &header);
    EXPECT_EQ(header.rclFrame.right, DeviceToLogical(label->PrinterScale, 300, true));
}

TEST_F(RichEdit, PlainTextBecomesRichTextWhole)
{
    auto object = Object();
    const std::string plain = std::string(40000, 'x') + " with \\fs24 inside";
    TLumoRichEdit control(nullptr, RECT{0, 0, 400, 400}, object.get(), dc);
    control.LoadContents(TLumoContents(plain));
    EXPECT_EQ(control.StreamFormat, 1);
    control.RenderToMetafile(true);
    EXPECT_EQ(control.StreamFormat, 2);
    const std::string rtf = control.Contents.narrow();
    ASSERT_TRUE(IsRtfText(rtf));
    EXPECT_EQ(std::count(rtf.begin(), rtf.end(), 'x'), 40000);
    EXPECT_NE(rtf.find("with \\\\fs24 inside"), std::string::npos);
}

TEST_F(RichEdit, VariableHeightFindsTheSmallestHeightAboveTheFloor)
{
    for (const char* words : {"A few words", "Many words that need several lines in this frame to show all"}) {
        auto object = Object();
        const std::string rtf = std::string("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs20 ") + words + "}";
        const RECT device{0, 0, 400, 2000};
        TLumoRichEdit control(nullptr, device, object.get(), dc);
        control.LoadContents(TLumoContents(rtf));
        RTFVariableHeight variable(&control, object.get());
        variable.SetText(rtf);
        variable.Apply(device);
        const int32_t height = LogicalToDevice(label->PrinterScale, object->GetHeight(), false);
        EXPECT_GE(height, variable.HeightFloor) << words;
        // The whole text fits the new height, and a few dots less do not
        // (unless the floor holds it).
        control.SetSize(400, height);
        control.RenderToMetafile(false);
        EXPECT_EQ(control.FitCount, control.TextLength()) << words;
        if (height > variable.HeightFloor) {
            control.SetSize(400, height - 3);
            control.RenderToMetafile(false);
            EXPECT_LT(control.FitCount, control.TextLength()) << words;
        }
    }
}

TEST_F(RichEdit, BestFitEndsBetweenItsLimits)
{
    struct Case {
        const char* name;
        std::string text;
        int32_t smallest, largest;
        bool fits;
    };
    const Case cases[] = {
        {"growsToLargest", "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs16 Hi}", 4, 20, true},
        {"shrinks", "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs72 " + Words(30) + "}", 4, 48, true},
        {"cannotFit", "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 " + Words(600) + "}", 6, 48, false},
        {"plainText", Words(20), 4, 48, true},
        {"badLimits", "{\\rtf1\\fs24 " + Words(5) + "}", 0, -7, true},
        {"limitsBelowFour", "{\\rtf1\\fs24 " + Words(3000) + "}", 1, 2, false},
    };
    for (const Case& c : cases) {
        auto object = Object();
        object->BestFit = true;
        TLumoRichEdit control(nullptr, RECT{0, 0, 600, 300}, object.get(), dc);
        control.LoadContents(TLumoContents(c.text));
        control.RenderToMetafile(true);
        RTFBestFit fit(&control, object.get());
        fit.SetText(c.text);
        EXPECT_TRUE(fit.Run(c.smallest, c.largest)) << c.name;
        EXPECT_LT(fit.Steps, 400) << c.name;
        EXPECT_EQ(fit.CheckFits(), c.fits) << c.name;
        if (FindRtfWord(fit.WorkText, "fs", 0, true) != std::string::npos) {
            // Sizes never go below 4 points, whatever the limits.
            EXPECT_LE(fit.LargestSize, std::max({c.largest, c.smallest, 4})) << c.name;
            EXPECT_GE(fit.LargestSize, std::min(std::max(1, c.smallest), 1638)) << c.name;
        }
        if (std::string(c.name) == "growsToLargest") {
            EXPECT_GE(fit.LargestSize, 18) << c.name;
        }
    }
}

// Best fit halves the interval of sizes: a text that does not fit at the
// smallest size is refused after that one measuring, one that fits at the
// largest is done after two, and otherwise the answer, the largest size
// that fits to the point, takes a few more (the halving, and the answer
// measured again when the last trial did not fit).
TEST_F(RichEdit, BestFitHalvesTheIntervalOfSizes)
{
    const std::string head = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 ";
    const struct {
        const char* name;
        std::string text;
        int32_t largest;
        int32_t measurings; // at most
        bool fits;
    } cases[] = {
        {"refused", head + Words(600) + "}", 48, 1, false},
        {"fitsAtTheLargest", head + "Hi}", 20, 2, true},
        {"inBetween", head + Words(30) + "\\fs12 " + Words(10) + "}", 48, 2 + 6 + 1, true},
        {"lockedSpan", head + Words(20) + "\\fl\\fs16 kept\\fl0\\fs24  " + Words(20) + "}", 48, 2 + 6 + 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto object = Object();
        object->BestFit = true;
        const RECT frame{0, 0, 600, 300};
        TLumoRichEdit control(nullptr, frame, object.get(), dc);
        control.LoadContents(TLumoContents(c.text));
        RTFBestFit fit(&control, object.get());
        fit.SetText(c.text);
        ASSERT_TRUE(fit.Run(6, c.largest));
        EXPECT_LE(fit.Steps, c.measurings);
        EXPECT_GE(fit.Steps, 1);
        EXPECT_EQ(fit.CheckFits(), c.fits);
        // The sizes the search ends with, read afresh: they fit, and the text
        // scaled to a largest size a point larger does not (unless the
        // answer is the largest size allowed).
        const auto fitsAsRead = [&](const std::string& rtf) {
            TLumoRichEdit fresh(nullptr, frame, object.get(), dc);
            fresh.LoadContents(TLumoContents(rtf));
            fresh.RenderToMetafile(true);
            return fresh.FitCount >= fresh.TextLength();
        };
        EXPECT_EQ(fitsAsRead(fit.WorkText), c.fits);
        if (c.fits && fit.LargestSize < c.largest) {
            RTFBestFit larger(nullptr, object.get());
            larger.WorkText = c.text;
            larger.LowerLimit = 6;
            larger.UpperLimit = c.largest;
            larger.Rescale(0);
            larger.Rescale(fit.LargestSize + 1 - larger.LargestSize);
            EXPECT_FALSE(fitsAsRead(larger.WorkText)) << fit.LargestSize;
        }
        if (std::string(c.name) == "lockedSpan")
            EXPECT_NE(fit.WorkText.find("\\fl\\fs16 kept"), std::string::npos) << fit.WorkText;
    }
}

// A text of many aligned paragraphs reloads in time linear in its length,
// also into a control that has been laid out before (each best-fit step
// reloads the whole text).
TEST_F(RichEdit, ReloadingManyParagraphsStaysLinear)
{
    const auto text = [](int paragraphs) {
        std::string rtf = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs20 ";
        for (int i = 0; i < paragraphs; ++i)
            rtf += (i % 2 ? "\\qc " : "\\qr ") + std::string("line ") + std::to_string(i) + "\\par ";
        return rtf + "}";
    };
    auto object = Object();
    TLumoRichEdit control(nullptr, RECT{0, 0, 600, 300}, object.get(), dc);
    const auto seconds = [&](int paragraphs) {
        control.LoadContents(TLumoContents(text(10)));
        control.RenderToMetafile(true);
        const auto start = std::chrono::steady_clock::now();
        control.LoadContents(TLumoContents(text(paragraphs)));
        control.RenderToMetafile(true);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const double small = seconds(500), large = seconds(4000);
    EXPECT_GE(control.Document().blockCount(), 4000);
    // Eight times the text: well below the 64 times a quadratic reload takes.
    EXPECT_LT(large, std::max(0.5, 20 * small)) << small << " s for 500 paragraphs, " << large << " s for 4000";
}

} // namespace

}  // namespace t_lumo_rich_edit_test
