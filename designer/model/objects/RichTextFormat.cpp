// The RTF reader and writer of the rich-text object.
#include "designer/model/objects/RichTextFormat.h"

#include "platform/win/codepage/CodePage.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cctype>
#include <map>
#include <vector>

namespace {

// Limits of what the reader takes from outside.
constexpr size_t MaxNesting = 256;
// Letters past this length are read but dropped, so an overlong word is cut short and passed over
// as unknown. The words the reader compares against are all shorter than 32 letters, so a cut word
// can't match one by accident.
constexpr size_t MaxWordLength = 32;
// Ten digits cannot overflow the 64-bit sum in Run, which clamps the result to the int range
// afterwards.
constexpr int MaxDigits = 10;
// Sizes in half-points: 1638 points at most.
constexpr int MaxHalfPoints = 3276;
// The size of text before any "\fs" (and after "\plain"): 12 points.
constexpr double DefaultPoints = 12.0;

// The character format text has before any formatting word.
QTextCharFormat DefaultCharFormat()
{
    QTextCharFormat f;
    // The size is set explicitly so that text without a size word doesn't fall back to the size of
    // the document's own default font.
    f.setFontPointSize(DefaultPoints);
    return f;
}

// Where the text of the current group goes: into the document, into font names, into colour
// entries, or nowhere.
enum class Destination { Text, FontTable, ColorTable, Skip };

// What a brace group saves and restores. Run copies the top state at "{" and drops the copy at
// "}", so a change made inside a group ends with it. Anything that must outlive a group, such as
// the tables or the code page, belongs in TRtfReader instead.
struct TRtfState {
    Destination dest = Destination::Text;
    QTextCharFormat format = DefaultCharFormat();
    // In text this is the font in use, with -1 meaning the default font. Inside the font table it
    // is the number of the entry being defined.
    int fontNumber = -1;
    Qt::Alignment align = Qt::AlignLeft;
    bool inTable = false;  // the paragraph is in a table cell ("\\intbl")
    int skipPerUnicode = 1;
};

// Destinations whose text is never shown.
bool IsSkippedDestination(std::string_view word)
{
    // These are matched by exact name, because such a group can appear without "\*" and its
    // contents would otherwise show up as document text. For a field, "fldinst" (the instruction)
    // is listed but "fldrslt" is not, so the field's visible result is kept.
    static const char* const skipped[] = {
        "info",      "stylesheet", "pict",    "header",   "footer",   "headerl",  "headerr",   "headerf",
        "footerl",   "footerr",    "footerf", "object",   "fldinst",  "themedata", "colorschememapping",
        "datastore", "latentstyles", "generator", "listtable", "listoverridetable", "rsidtbl", "xmlnstbl",
        "mmathPr",   "footnote",   "annotation", "author", "operator", "title",    "subject",   "comment",
        "keywords",  "doccomm",    "filetbl", "revtbl",   "nonshppict", "shp",     "shpinst",   "bkmkstart",
        "bkmkend",   "pntext",     "pntxta",  "pntxtb",   "userprops", "wgrffmtfilter", "pgdsctbl"};
    for (const char* s : skipped)
        if (word == s)
            return true;
    return false;
}

// A single-pass reader, used for one Run. Run splits the input into braces, control words, control
// symbols and plain bytes. Text moves through three stages in order: raw bytes in bytes_, decoded
// text in pending_, then the document. Whatever changes the format has to call Flush first,
// because the format is looked up only when text is inserted.
class TRtfReader {
public:
    TRtfReader(std::string_view text, QTextDocument& doc) : in_(text), doc_(doc), cursor_(&doc) {}
    void Run();
    RtfDamage Damage() const { return damage_; }

private:
    // Only the first damage is kept. A text nested too deeply also ends with its group open, and
    // this way it is still reported as TooDeep rather than UnclosedGroup.
    void Damaged(RtfDamage what)
    {
        if (damage_ == RtfDamage::None)
            damage_ = what;
    }

    void Flush();
    void FlushBytes();
    void Emit(const QString& text);
    void ControlWord(const std::string& word, bool hasParam, int param);
    // The kinds of control words, each true when it took the word:
    // destinations (and "\bin"), the words of the font and colour tables,
    // the document's defaults, and the words that stand for text or end a
    // paragraph, cell or row. Every other word formats the text after it.
    bool DestinationWord(const std::string& word, bool hasParam, int param, bool destinationStart);
    bool TableWord(const std::string& word, bool hasParam, int param);
    bool DocumentWord(const std::string& word, bool hasParam, int param);
    bool TextWord(const std::string& word, bool hasParam, int param);
    void FormattingWord(const std::string& word, bool hasParam, int param);
    void ControlSymbol(char c);
    void EndParagraph();
    void ApplyAlignment();
    // Table rows: whether the current paragraph holds text, and ends the
    // cell that a tab closes.
    bool BlockHasText() const;
    void EndCell();
    QTextCharFormat Resolved(const TRtfState& s) const;
    // The reference is good only until the next push or pop of stack_, so don't hold one across a
    // brace. Run puts a base state at the bottom and never removes it, so the stack is not empty
    // while reading.
    TRtfState& St() { return stack_.back(); }

    // A view, not a copy: the caller's text must outlive the reader.
    std::string_view in_;
    QTextDocument& doc_;
    QTextCursor cursor_;
    size_t pos_ = 0;
    std::vector<TRtfState> stack_;
    std::map<int, QString> fonts_;
    std::vector<QColor> colors_;
    // True once the current colour entry has named a component. It tells black,
    // "\red0\green0\blue0;", from an empty entry ";", which means no colour of its own.
    bool colorPending_ = false;
    int red_ = 0, green_ = 0, blue_ = 0;
    std::string fontName_;
    // Bytes are gathered rather than decoded one at a time, because in a multi-byte code page one
    // character may take two of them, for example two "\'" escapes in a row.
    std::string bytes_;   // pending code-page bytes of text
    QString pending_;     // pending text in the current format
    UINT codePage_ = 1252;
    int defaultFont_ = -1;
    int skipChars_ = 0;   // characters still to skip after "\u"
    // Set by "\*" and used up by the next control word, whatever that word is.
    bool nextIsDestination_ = false;
    bool ended_ = false;
    RtfDamage damage_ = RtfDamage::None;
};

QTextCharFormat TRtfReader::Resolved(const TRtfState& s) const
{
    // Works on a copy, so the family never enters the state and the font number stays the single
    // source for it. A number with no entry in the table, or with an empty name, leaves the family
    // unset.
    QTextCharFormat f = s.format;
    // Text without a font word of its own is in the default font ("\deff").
    const int number = s.fontNumber >= 0 ? s.fontNumber : defaultFont_;
    if (number >= 0) {
        auto it = fonts_.find(number);
        if (it != fonts_.end() && !it->second.isEmpty())
            f.setFontFamilies({it->second});
    }
    return f;
}

void TRtfReader::FlushBytes()
{
    if (bytes_.empty())
        return;
    pending_ += QString::fromStdU16String(AnsiToWide(bytes_, codePage_));
    bytes_.clear();
}

void TRtfReader::Flush()
{
    FlushBytes();
    if (pending_.isEmpty())
        return;
    // Inserts with the state on top of the stack, so this has to run before that state is changed
    // or popped.
    cursor_.insertText(pending_, Resolved(St()));
    pending_.clear();
    ApplyAlignment();
}

void TRtfReader::Emit(const QString& text)
{
    if (St().dest != Destination::Text)
        return;
    FlushBytes();
    pending_ += text;
}

void TRtfReader::ApplyAlignment()
{
    QTextBlockFormat b = cursor_.blockFormat();
    b.setAlignment(St().align);
    cursor_.setBlockFormat(b);
}

void TRtfReader::EndParagraph()
{
    if (St().dest != Destination::Text)
        return;
    // The alignment is applied again after Flush because Flush returns early when no text is
    // waiting, and an empty paragraph needs its alignment too. The new block starts with a plain
    // block format and gets its own alignment when its text is flushed or the paragraph ends.
    Flush();
    ApplyAlignment();
    cursor_.insertBlock(QTextBlockFormat(), Resolved(St()));
}

bool TRtfReader::BlockHasText() const
{
    // A block's length counts its paragraph separator, so an empty block has length 1. Text not
    // yet inserted counts as well, since it will land in this block.
    return cursor_.block().length() > 1 || !pending_.isEmpty() || !bytes_.empty();
}

void TRtfReader::EndCell()
{
    if (St().dest != Destination::Text || !BlockHasText())
        return;
    // A cell ended twice (its last paragraph, then the cell) takes one tab.
    const bool tabbed = !bytes_.empty()      ? bytes_.back() == '\t'
                        : !pending_.isEmpty() ? pending_.back() == QLatin1Char('\t')
                                              : cursor_.block().text().endsWith(QLatin1Char('\t'));
    if (!tabbed)
        Emit(QStringLiteral("\t"));
}

void TRtfReader::ControlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    case '}':
        // An escaped brace or backslash joins the raw bytes, so it keeps its place among the
        // ordinary characters around it.
        if (St().dest == Destination::Text)
            bytes_ += c;
        else if (St().dest == Destination::FontTable)
            fontName_ += c;
        break;
    case '~':
        Emit(QString(QChar(0xA0)));
        break;
    case '_':
        Emit(QString(QChar(0x2011)));
        break;
    case '*':
        nextIsDestination_ = true;
        break;
    case '\n':
    case '\r':
        EndParagraph();
        break;
    default:
        break; // "\-" (optional hyphen) and unknown symbols show nothing
    }
}

void TRtfReader::ControlWord(const std::string& word, bool hasParam, int param)
{
    // The flag is cleared before the Skip test, so a "\*" inside a skipped group can't carry over
    // to a word after that group.
    const bool destinationStart = nextIsDestination_;
    nextIsDestination_ = false;
    if (St().dest == Destination::Skip)
        return;
    // The order matters. Destinations come before the tables because TableWord takes every word
    // inside a table; a group such as "{\*\panose ...}" in a font entry would otherwise add its
    // digits to the font name. FormattingWord comes last, so it runs only for words in document
    // text.
    if (DestinationWord(word, hasParam, param, destinationStart))
        return;
    if (TableWord(word, hasParam, param))
        return;
    if (DocumentWord(word, hasParam, param))
        return;
    if (TextWord(word, hasParam, param))
        return;
    FormattingWord(word, hasParam, param);
}

bool TRtfReader::DestinationWord(const std::string& word, bool hasParam, int param, bool destinationStart)
{
    TRtfState& s = St();
    if (word == "bin") {
        // Binary data: skipped, never past the end.
        const size_t n = hasParam && param > 0 ? size_t(param) : 0;
        pos_ = std::min(in_.size(), pos_ + n);
        return true;
    }
    if (destinationStart && !(word == "fonttbl" || word == "colortbl")) {
        // An ignorable destination: its group is skipped.
        Flush();
        s.dest = Destination::Skip;
        return true;
    }
    if (IsSkippedDestination(word)) {
        Flush();
        s.dest = Destination::Skip;
        return true;
    }
    if (word == "fonttbl") {
        Flush();
        s.dest = Destination::FontTable;
        return true;
    }
    if (word == "colortbl") {
        Flush();
        s.dest = Destination::ColorTable;
        colorPending_ = false;
        return true;
    }
    return false;
}

bool TRtfReader::TableWord(const std::string& word, bool hasParam, int param)
{
    TRtfState& s = St();
    // Inside the font table only "\f" matters. Other words, such as the family class "\fnil", are
    // taken here so that they don't reach the formatting of the document.
    if (s.dest == Destination::FontTable) {
        if (word == "f" && hasParam) {
            s.fontNumber = param;
            fontName_.clear();
        }
        return true;
    }
    if (s.dest == Destination::ColorTable) {
        // A missing value counts as 0 and a value out of range is brought into 0 to 255, which
        // keeps the later QColor valid.
        const int v = std::clamp(hasParam ? param : 0, 0, 255);
        if (word == "red")
            red_ = v, colorPending_ = true;
        else if (word == "green")
            green_ = v, colorPending_ = true;
        else if (word == "blue")
            blue_ = v, colorPending_ = true;
        return true;
    }
    return false;
}

bool TRtfReader::DocumentWord(const std::string& word, bool hasParam, int param)
{
    // Only the number is stored. The name is looked up in Resolved when text is inserted, since
    // "\deff" stands in the header before the font table.
    if (word == "deff") {
        if (hasParam && param >= 0)
            defaultFont_ = param;
        return true;
    }
    if (word == "ansicpg") {
        if (hasParam && param > 0 && param < 65536)
            codePage_ = UINT(param);
        return true;
    }
    if (word == "uc") {
        St().skipPerUnicode = std::clamp(hasParam ? param : 1, 0, 10);
        return true;
    }
    return false;
}

bool TRtfReader::TextWord(const std::string& word, bool hasParam, int param)
{
    TRtfState& s = St();
    if (word == "u") {
        if (!hasParam)
            return true;
        // The value is a signed 16-bit number, so units above 32767 arrive negative: -10179 +
        // 65536 = 55357 (0xD83D). A character outside the basic plane comes as two such words,
        // whose halves meet again in pending_.
        const int v = param < 0 ? param + 65536 : param;
        if (v >= 0 && v <= 0xFFFF)
            Emit(QString(QChar(char16_t(v))));
        // Set even when the value was out of range and nothing was emitted; otherwise the fallback
        // characters would show as text.
        skipChars_ = s.skipPerUnicode;
        return true;
    }
    if (word == "par") {
        // In a table the paragraphs of a cell stay in the row's line.
        if (s.inTable)
            EndCell();
        else
            EndParagraph();
        return true;
    }
    if (word == "line") {
        Emit(QString(QChar::LineSeparator));
        return true;
    }
    if (word == "tab") {
        Emit(QStringLiteral("\t"));
        return true;
    }
    if (word == "cell" || word == "nestcell") {
        // The cells of a table row stand in one line, a tab apart.
        EndCell();
        return true;
    }
    if (word == "row" || word == "nestrow") {
        // Each row of a table is a paragraph.
        if (s.dest == Destination::Text && BlockHasText())
            EndParagraph();
        return true;
    }
    if (word == "intbl") {
        s.inTable = true;
        return true;
    }
    static const std::map<std::string, char16_t> chars = {
        {"emdash", 0x2014}, {"endash", 0x2013},    {"bullet", 0x2022},   {"lquote", 0x2018},
        {"rquote", 0x2019}, {"ldblquote", 0x201C}, {"rdblquote", 0x201D}};
    const auto special = chars.find(word);
    if (special != chars.end()) {
        Emit(QString(QChar(special->second)));
        return true;
    }
    return false;
}

void TRtfReader::FormattingWord(const std::string& word, bool hasParam, int param)
{
    TRtfState& s = St();
    // The text so far keeps its format.
    Flush();
    // A toggle without a number or with a nonzero one switches on, and 0 switches off: "\b" and
    // "\b1" are on, "\b0" is off.
    const bool on = !hasParam || param != 0;
    if (word == "plain") {
        // The lock survives "\plain" because WriteRtf writes "\fl" once for a whole span and then
        // "\plain" before each run in it. If "\plain" cleared the lock, no written span would come
        // back locked.
        const bool locked = s.format.boolProperty(RtfLockedProperty);
        s.format = DefaultCharFormat();
        if (locked)
            s.format.setProperty(RtfLockedProperty, true);
        s.fontNumber = -1;
    } else if (word == "b") {
        s.format.setFontWeight(on ? QFont::Bold : QFont::Normal);
    } else if (word == "i") {
        s.format.setFontItalic(on);
    } else if (word == "ul") {
        s.format.setFontUnderline(on);
    } else if (word == "ulnone") {
        s.format.setFontUnderline(false);
    } else if (word == "f") {
        if (hasParam)
            s.fontNumber = param;
    } else if (word == "fs") {
        // Half-points to points: "\fs25" gives 12.5. Zero and negative sizes are ignored, and huge
        // ones end at 1638 points.
        if (hasParam && param > 0)
            s.format.setFontPointSize(std::min(param, MaxHalfPoints) / 2.0);
    } else if (word == "cf") {
        // Entry 0 is the automatic colour, so "\cf0" removes the colour, as does a number beyond
        // the table.
        if (hasParam && param > 0 && size_t(param) < colors_.size())
            s.format.setForeground(colors_[size_t(param)]);
        else if (hasParam)
            s.format.clearForeground();
    } else if (word == "fl") {
        // The locked-span markers: "\fl" opens, "\fl0" closes.
        if (on)
            s.format.setProperty(RtfLockedProperty, true);
        else
            s.format.clearProperty(RtfLockedProperty);
    } else if (word == "pard") {
        // Resets paragraph properties only. Bold, font, size and lock carry on into the next
        // paragraph, which WriteRtf relies on for spans that cross paragraphs.
        s.align = Qt::AlignLeft;
        s.inTable = false;
    } else if (word == "ql") {
        s.align = Qt::AlignLeft;
    } else if (word == "qc") {
        s.align = Qt::AlignHCenter;
    } else if (word == "qr") {
        s.align = Qt::AlignRight;
    } else if (word == "qj") {
        s.align = Qt::AlignJustify;
    }
}

void TRtfReader::Run()
{
    // The document was emptied by the caller.
    cursor_ = QTextCursor(&doc_);
    // The base state lies below the document's own group, so a stack of size 2 means only that
    // outer group is open.
    stack_.push_back(TRtfState());
    // The header.
    while (pos_ < in_.size() && std::isspace(uint8_t(in_[pos_])))
        ++pos_;
    while (pos_ < in_.size() && !ended_) {
        const char c = in_[pos_++];
        if (c == '{') {
            // The base state counts towards the limit, so the 256th group open at once is the one
            // refused.
            if (stack_.size() >= MaxNesting) {
                // Nested deeper than any document: the rest is not read.
                Damaged(RtfDamage::TooDeep);
                break;
            }
            // The copied state has the same format, so decoded text may stay in pending_ across
            // the brace. The first word that changes the format inside the group flushes it.
            FlushBytes();
            stack_.push_back(St());
            continue;
        }
        if (c == '}') {
            // Before the pop, so that the group's last text still gets the group's format.
            Flush();
            // Takes in a font entry that ends at its brace without a ";". After a ";" the name is
            // already empty and nothing is stored twice.
            if (St().dest == Destination::FontTable && St().fontNumber >= 0 && !fontName_.empty()) {
                fonts_[St().fontNumber] = QString::fromStdString(fontName_).trimmed();
                fontName_.clear();
            }
            if (stack_.size() <= 2) {
                // The last paragraph often has no "\par" after it, so its alignment is set here,
                // even when it is empty.
                if (stack_.size() == 2 && St().dest == Destination::Text)
                    ApplyAlignment();
                ended_ = stack_.size() == 2; // the closing brace of the document
                if (stack_.size() == 2)
                    stack_.pop_back();
                continue;
            }
            stack_.pop_back();
            continue;
        }
        if (c == '\\') {
            if (pos_ >= in_.size())
                break;
            const char d = in_[pos_];
            if (std::isalpha(uint8_t(d))) {
                std::string word;
                while (pos_ < in_.size() && std::isalpha(uint8_t(in_[pos_]))) {
                    if (word.size() < MaxWordLength)
                        word += in_[pos_];
                    ++pos_;
                }
                bool negative = false, hasParam = false;
                int64_t value = 0;
                int digits = 0;
                // A hyphen belongs to the parameter only when a digit follows. In "\b-x" it stays
                // in the text.
                if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() &&
                    std::isdigit(uint8_t(in_[pos_ + 1]))) {
                    negative = true;
                    ++pos_;
                }
                while (pos_ < in_.size() && std::isdigit(uint8_t(in_[pos_]))) {
                    if (digits < MaxDigits)
                        value = value * 10 + (in_[pos_] - '0');
                    ++digits;
                    ++pos_;
                    hasParam = true;
                }
                // One space ends a control word and belongs to it. A second space is text.
                if (pos_ < in_.size() && in_[pos_] == ' ')
                    ++pos_;
                // The range is symmetric, leaving out the lowest int. "\fs99999999999" sums its
                // first ten digits to 9999999999 and comes out as 2147483647.
                const int param = int(std::clamp<int64_t>(negative ? -value : value, -2147483647, 2147483647));
                if (skipChars_ > 0 && St().dest == Destination::Text) {
                    // A control word stands for one skipped character only
                    // when it is a character of its own.
                    if (word == "par" || word == "tab" || word == "line") {
                        --skipChars_;
                        continue;
                    }
                }
                ControlWord(word, hasParam, param);
                continue;
            }
            ++pos_;
            if (d == '\'') {
                // A byte in hexadecimal; a bad escape shows nothing.
                int v = 0, n = 0;
                while (n < 2 && pos_ < in_.size() && std::isxdigit(uint8_t(in_[pos_]))) {
                    const char h = char(std::tolower(uint8_t(in_[pos_++])));
                    // Two digits make one byte: "\'e9" is 14 * 16 + 9 = 233, decoded later through
                    // the code page. With fewer than two digits n stays below 2 and no byte is
                    // added.
                    v = v * 16 + (h >= 'a' ? h - 'a' + 10 : h - '0');
                    ++n;
                }
                if (skipChars_ > 0) {
                    --skipChars_;
                    continue;
                }
                if (n == 2 && St().dest == Destination::Text)
                    bytes_ += char(v);
                else if (n == 2 && St().dest == Destination::FontTable)
                    fontName_ += char(v);
                continue;
            }
            if (uint8_t(d) < 0x20 && d != '\n' && d != '\r' && d != '\t')
                Damaged(RtfDamage::ControlCharacter);
            // An escaped line end is a paragraph break and not a fallback character, so it is
            // neither skipped nor counted.
            if (skipChars_ > 0 && d != '\n' && d != '\r') {
                --skipChars_;
                continue;
            }
            ControlSymbol(d);
            continue;
        }
        // Bare line ends only wrap the RTF source. Leaving before the skip count keeps a wrapped
        // line from using up a fallback character.
        if (c == '\r' || c == '\n')
            continue;
        // Checked before skipping and for every destination, so a stray control byte is reported
        // even where its text isn't shown. Reading goes on.
        if (uint8_t(c) < 0x20 && c != '\t')
            Damaged(RtfDamage::ControlCharacter);
        if (skipChars_ > 0) {
            --skipChars_;
            continue;
        }
        switch (St().dest) {
        case Destination::Text:
            if (uint8_t(c) >= 0x20 || c == '\t')
                bytes_ += c;
            break;
        case Destination::FontTable:
            if (c == ';') {
                if (St().fontNumber >= 0)
                    fonts_[St().fontNumber] = QString::fromStdString(fontName_).trimmed();
                fontName_.clear();
            } else {
                fontName_ += c;
            }
            break;
        case Destination::ColorTable:
            if (c == ';') {
                // The position in colors_ is the number that "\cf" uses, so an empty entry has to
                // be stored as well, as an invalid colour.
                colors_.push_back(colorPending_ ? QColor(red_, green_, blue_) : QColor());
                red_ = green_ = blue_ = 0;
                colorPending_ = false;
            }
            break;
        case Destination::Skip:
            break;
        }
    }
    // After a normal end the closing brace has already flushed. This picks up the text of input
    // that broke off early.
    Flush();
    if (!ended_) {
        ApplyAlignment();
        // The text ended inside the document's group.
        Damaged(RtfDamage::UnclosedGroup);
    }
}

// ---------------------------------------------------------------- writer

void AppendEscaped(std::string& out, const QString& text)
{
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            // The trailing space ends the word. Without it the letters that follow would be read
            // as part of its name.
            out += "\\tab ";
        } else if (u == QChar::LineSeparator || u == '\n') {
            out += "\\line ";
        } else if (u == QChar::ParagraphSeparator) {
            out += "\\par ";
        } else if (u >= 0x20 && u < 0x80) {
            out += char(u);
        } else if (u >= 0x80) {
            out += "\\u" + std::to_string(int16_t(u)) + "?";
        }
    }
}

} // namespace

bool IsRtfText(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && std::isspace(uint8_t(text[i])))
        ++i;
    // Text that is too short gives a shorter piece, which simply doesn't match. What follows
    // "{\rtf" is not checked.
    return text.substr(i, 5) == "{\\rtf";
}

bool ReadRtf(std::string_view rtf, QTextDocument& document, RtfDamage* damage)
{
    if (damage)
        *damage = RtfDamage::None;
    // Tested before the document is touched, so text that isn't RTF leaves the old contents in
    // place.
    if (!IsRtfText(rtf))
        return false;
    // One edit block: a document that has been laid out before lays out
    // once at its end instead of after every run of text, which made
    // reading quadratic in the number of paragraphs. Reading replaces the
    // contents, so nothing of it belongs in the undo history.
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    document.clear();
    {
        QTextCursor block(&document);
        block.beginEditBlock();
        // The reader edits through a cursor of its own. Edit blocks are counted per document, so
        // its insertions still fall inside the block opened here.
        TRtfReader reader(rtf, document);
        reader.Run();
        if (damage)
            *damage = reader.Damage();
        block.endEditBlock();
    }
    document.setUndoRedoEnabled(undo);
    return true;
}

RtfDamage CheckRtf(std::string_view rtf)
{
    if (!IsRtfText(rtf))
        return RtfDamage::None;
    QTextDocument scratch;
    RtfDamage damage = RtfDamage::None;
    // Runs the full reader on a throwaway document, so the answer matches what ReadRtf reports, at
    // the cost of a complete read.
    ReadRtf(rtf, scratch, &damage);
    return damage;
}

std::string WriteRtf(const QTextDocument& document)
{
    // The body is built first and collects fonts and colours as it meets them. The tables have to
    // precede it in the output, so the parts are joined only at the end.
    std::vector<QString> fonts;
    std::vector<QColor> colors;
    const auto fontIndex = [&](const QString& family) {
        auto it = std::find(fonts.begin(), fonts.end(), family);
        if (it != fonts.end())
            return int(it - fonts.begin());
        fonts.push_back(family);
        return int(fonts.size() - 1);
    };
    const auto colorIndex = [&](const QColor& c) {
        auto it = std::find(colors.begin(), colors.end(), c);
        // Colour numbers start at 1 because the written table opens with an empty entry 0. Font
        // numbers start at 0.
        if (it != colors.end())
            return int(it - colors.begin()) + 1;
        colors.push_back(c);
        return int(colors.size());
    };
    const QFont base = document.defaultFont();
    // Registered before any run so that the base font gets number 0, the one "\deff0" names.
    fontIndex(base.family());

    std::string body;
    // Carried across blocks: a locked span over several paragraphs is opened once and closed once.
    bool locked = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        body += "\\pard";
        const Qt::Alignment a = block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        body += (a & Qt::AlignHCenter) ? "\\qc" : (a & Qt::AlignRight) ? "\\qr" : (a & Qt::AlignJustify) ? "\\qj" : "\\ql";
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            const bool isLocked = f.boolProperty(RtfLockedProperty);
            if (isLocked != locked) {
                body += isLocked ? "\\fl " : "\\fl0 ";
                locked = isLocked;
            }
            const QStringList families = f.fontFamilies().toStringList();
            // Only the first family of a run is written; any alternatives after it are lost.
            const QString family = !families.isEmpty() ? families.front() : base.family();
            double points = f.fontPointSize();
            // A run without a point size of its own takes the base font's, or 12 when that font
            // has none, as when it is sized in pixels.
            if (points <= 0)
                points = base.pointSizeF() > 0 ? base.pointSizeF() : 12.0;
            // Each run starts again from "\plain", so only the attributes that are on need writing
            // and none leaks in from the run before.
            body += "\\plain\\f" + std::to_string(fontIndex(family));
            // Rounded to the nearest half-point: 10.3 gives 21.1, written as 21, and is read back
            // as 10.5.
            body += "\\fs" + std::to_string(std::clamp(int(points * 2 + 0.5), 1, MaxHalfPoints));
            // Weights below bold, such as demi-bold, are written as normal text.
            if (f.fontWeight() >= QFont::Bold)
                body += "\\b";
            if (f.fontItalic())
                body += "\\i";
            if (f.fontUnderline())
                body += "\\ul";
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
                body += "\\cf" + std::to_string(colorIndex(f.foreground().color()));
            // Ends the last control word, so that text starting with a letter, digit or space is
            // kept whole.
            body += ' ';
            AppendEscaped(body, fragment.text());
        }
        // Stands between paragraphs and not after the last one, because the reader opens a new
        // block at each "\par" and would add an empty paragraph at the end.
        if (block.next().isValid())
            body += "\\par\n";
    }
    if (locked)
        body += "\\fl0 ";

    std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1{\\fonttbl";
    for (size_t i = 0; i < fonts.size(); ++i) {
        out += "{\\f" + std::to_string(i) + "\\fnil ";
        AppendEscaped(out, fonts[i]);
        out += ";}";
    }
    // The leading ";" is entry 0, the automatic colour, which makes the first listed colour number
    // 1.
    out += "}\n{\\colortbl ;";
    for (const QColor& c : colors)
        out += "\\red" + std::to_string(c.red()) + "\\green" + std::to_string(c.green()) + "\\blue" +
               std::to_string(c.blue()) + ";";
    out += "}\n" + body + "\n}\n";
    return out;
}
