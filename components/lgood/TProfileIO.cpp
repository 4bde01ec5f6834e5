/*
 * Stores a sequence of typed items as key=value lines in a sectioned text file. Keys come from an
 * item's position, not its name, so reading must repeat the writer's order of items, streams and
 * counters after the same SetSection call. Typed Put methods turn values into text for Put, and
 * typed Get methods check what Get finds; both take their key from NextKeyBase. The file is read
 * once, at construction, into a Document shared by copies of the object. Writing changes only that
 * Document, until Close or the end of its last owner saves it.
 */
#include "components/lgood/TProfileIO.h"
#include "platform/util/TextUtil.h"

#include "platform/win/codepage/CodePage.h"
#include "platform/win/files/AtomicFile.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::string TrimText(std::string_view s)
{
    return std::string(textutil::TrimBlanks(s));
}

const char kHex[] = "0123456789abcdef";

// Text values are written in double quotes: blanks at the ends survive the
// INI form, and control characters, quotes and backslashes are escaped.
std::string QuoteNarrow(const std::string& text)
{
    std::string out = "\"";
    // Reading as unsigned char matters: bytes from 0x80 up pass through unchanged, where a signed
    // char would be negative and fall into the escape branch. Line ends must be escaped because
    // Load splits on them, and a zero byte becomes \x00 because Load refuses files holding NUL.
    for (unsigned char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7F) {
                out += "\\x";
                out += kHex[c >> 4];
                out += kHex[c & 15];
            } else {
                out += char(c);
            }
        }
    }
    return out + "\"";
}

std::string QuoteWide(const std::u16string& text)
{
    std::string out = "L\"";
    for (char16_t c : text) {
        if (c == u'\\')
            out += "\\\\";
        else if (c == u'"')
            out += "\\\"";
        else if (c >= 0x20 && c < 0x7F)
            out += char(c);
        else {
            char buf[8];
            // Backslash, u, four digits and the terminator take 7 of the 8 bytes.
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(c));
            out += buf;
        }
    }
    return out + "\"";
}

// Parses a quoted value; wide is set for L"..." values. False when the value
// is not a well-formed quoted text.
bool Unquote(const std::string& value, std::u16string* wideOut, std::string* narrowOut, bool* wide)
{
    size_t i = 0;
    *wide = false;
    if (i < value.size() && value[i] == 'L') {
        *wide = true;
        ++i;
    }
    if (i >= value.size() || value[i] != '"')
        return false;
    ++i;
    std::string n;
    std::u16string w;
    auto add = [&](uint32_t unit) {
        if (*wide)
            w += char16_t(unit);
        else
            n += char(unit);
    };
    while (i < value.size()) {
        char c = value[i++];
        // The output strings are assigned only here, at the closing quote, so a malformed value
        // leaves them untouched.
        if (c == '"') {
            if (*wide)
                *wideOut = std::move(w);
            else
                *narrowOut = std::move(n);
            return true;
        }
        if (c != '\\') {
            // The cast stops sign extension: in an L"..." value a raw byte 0xE9 becomes U+00E9,
            // not U+FFE9.
            add(static_cast<unsigned char>(c));
            continue;
        }
        if (i >= value.size())
            return false;
        char e = value[i++];
        switch (e) {
        case '\\': add('\\'); break;
        case '"': add('"'); break;
        case 'r': add('\r'); break;
        case 'n': add('\n'); break;
        case 't': add('\t'); break;
        case 'x':
        case 'u': {
            int digits = e == 'x' ? 2 : 4;
            // Checked before the loop so that an escape cut short by the end of the value is
            // refused, not read past. For \x1b the loop gives 1 * 16 + 11 = 27.
            if (i + size_t(digits) > value.size())
                return false;
            uint32_t v = 0;
            for (int k = 0; k < digits; ++k) {
                int h = textutil::HexDigit(value[i++]);
                if (h < 0)
                    return false;
                v = v * 16 + uint32_t(h);
            }
            add(v);
            break;
        }
        default: return false;
        }
    }
    // The text ended without its closing quote.
    return false;
}

} // namespace

// ---------------------------------------------------------------- the file

struct TProfileIO::Document {
    struct Section {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
    };

    std::string path;
    std::vector<Section> sections;
    // Load does not throw; the error waits here until the first Get raises it.
    std::string loadError;
    bool dirty = false;

    // Letter case is ignored. The pointer answered is good only until another section is added, as
    // the vector may then move its elements.
    Section* Find(const std::string& name, bool create)
    {
        for (Section& s : sections)
            if (textutil::AsciiIEquals(s.name, name))
                return &s;
        if (!create)
            return nullptr;
        sections.push_back(Section{name, {}});
        return &sections.back();
    }

    void Load()
    {
        std::string bytes, error;
        if (!ReadWholeFile(path, &bytes, &error)) {
            // A file that does not exist is simply an empty profile; other read failures are
            // remembered.
            if (errno != ENOENT)
                loadError = error;
            return;
        }
        if (bytes.find('\0') != std::string::npos) {
            loadError = path + ": not a text profile (it holds NUL bytes)";
            return;
        }
        Section* current = nullptr;
        size_t pos = 0;
        while (pos < bytes.size()) {
            size_t end = bytes.find_first_of("\r\n", pos);
            if (end == std::string::npos)
                end = bytes.size();
            std::string line = TrimText(std::string_view(bytes).substr(pos, end - pos));
            // Skips a whole run of line-end characters, so CRLF, LF and empty lines need no
            // separate handling.
            pos = bytes.find_first_not_of("\r\n", end);
            if (pos == std::string::npos)
                pos = bytes.size();
            // Comments are not stored, and Save writes only sections and entries, so they
            // disappear when the file is saved.
            if (line.empty() || line[0] == ';')
                continue;
            if (line[0] == '[') {
                size_t close = line.find(']');
                // For "[A]" close is 2 and one character is taken; without a "]" the rest of the
                // line is the name. A repeated heading continues the earlier section.
                current = Find(line.substr(1, close == std::string::npos ? std::string::npos : close - 1), true);
                continue;
            }
            size_t eq = line.find('=');
            if (!current || eq == std::string::npos)
                continue;
            // Splits at the first "=", so "a=b=c" has key "a" and value "b=c".
            current->entries.emplace_back(TrimText(std::string_view(line).substr(0, eq)),
                                          TrimText(std::string_view(line).substr(eq + 1)));
        }
    }

    bool Save(std::string* error)
    {
        std::string text;
        for (const Section& s : sections) {
            text += "[" + s.name + "]\r\n";
            for (const auto& [k, v] : s.entries)
                text += k + "=" + v + "\r\n";
            text += "\r\n";
        }
        // On failure dirty stays set, so a later Close or the destructor tries again.
        if (!AtomicWriteFile(path, text, error))
            return false;
        dirty = false;
        return true;
    }

    ~Document()
    {
        // A last attempt that cannot report failure; callers who need to know must call Close.
        if (dirty)
            Save(nullptr);
    }
};

TProfileIO::TProfileIO(const std::string& path) : doc_(std::make_shared<Document>())
{
    doc_->path = path;
    doc_->Load();
}

// The copy shares the document but not the section, prefix or counters, so it needs its own
// SetSection.
TProfileIO::TProfileIO(const TProfileIO& other) : TIO(), doc_(other.doc_), version_(other.version_) {}

TProfileIO::~TProfileIO() = default;

const std::string& TProfileIO::Path() const
{
    return doc_->path;
}

// Restarts numbering in every stream. Call it again before reading back what was just written, or
// the keys continue after the last one used.
void TProfileIO::SetSection(const char* section, const char* keyPrefix)
{
    section_ = section ? section : "";
    prefix_ = keyPrefix ? keyPrefix : "";
    topics_.fill(0);
    counter_ = 0;
    counterIndex_ = 0;
}

void TProfileIO::StartCounter(int counter)
{
    // The counter takes the next topic of its stream, so that two lists kept
    // under the same counter number in one section never share keys.
    counter_ = 0;
    // The list takes one topic for itself: as topic 3 with counter 2 its items are "3C2_1",
    // "3C2_2", and after StopCounter the next plain item is 4.
    counterTopic_ = ++topics_[size_t(current_)];
    counter_ = counter;
    counterIndex_ = 0;
}

void TProfileIO::StopCounter()
{
    counter_ = 0;
    counterIndex_ = 0;
}

void TProfileIO::GetNextTopic()
{
    // Skips one item by using up its key; inside a counter this advances the item index instead of
    // the topic.
    NextKeyBase();
}

void TProfileIO::SetCurrentStream(int n)
{
    TIO::SetCurrentStream(n);
}

void TProfileIO::ResetCurrentStream()
{
    TIO::ResetCurrentStream();
}

// Returns to stream 0 without rereading the file or resetting the topics.
void TProfileIO::Open()
{
    current_ = 0;
}

void TProfileIO::Close()
{
    current_ = 0;
    std::string error;
    if (doc_->dirty && !doc_->Save(&error))
        throw TXIO(error);
}

// Every call uses up a position, so it must run exactly once per item. With prefix "P", stream 2
// and topic 5 the key is "PS2_5", or "PS2_5C1_1" for the first item of counter 1.
std::string TProfileIO::NextKeyBase()
{
    std::string stream;
    if (current_)
        stream.append("S").append(std::to_string(current_)).append("_");
    if (counter_)
        return prefix_ + stream + std::to_string(counterTopic_) + "C" + std::to_string(counter_) + "_" +
               std::to_string(++counterIndex_);
    int topic = ++topics_[size_t(current_)];
    // The first plain item of stream 0 in GENERAL has a fixed key, without prefix or name; the
    // next one is numbered 2.
    if (current_ == 0 && topic == 1 && textutil::AsciiIEquals(section_, "GENERAL"))
        return "Magic";
    return prefix_ + stream + std::to_string(topic);
}

void TProfileIO::Put(const char* name, const std::string& value)
{
    std::string key = NextKeyBase();
    if (name && *name && key != "Magic")
        key += std::string(".") + name;
    Document::Section* s = doc_->Find(section_, true);
    // The item's position decides; an item written again at the same
    // position replaces the old one whatever its name.
    std::string base = key.substr(0, key.find('.'));
    for (auto& entry : s->entries) {
        // Compares the whole part before the ".", so position 3 matches "3.Width" but not
        // "30.Width". Replacing in place keeps the order of the lines.
        if (textutil::AsciiIEquals(entry.first.substr(0, entry.first.find('.')), base)) {
            entry = {key, value};
            doc_->dirty = true;
            return;
        }
    }
    s->entries.emplace_back(key, value);
    doc_->dirty = true;
}

std::string TProfileIO::Get(const char* what)
{
    if (!doc_->loadError.empty())
        throw TXIO(doc_->loadError);
    // The position is used up before the search, so after a missing item the next Get looks for
    // the following one.
    std::string base = NextKeyBase();
    if (Document::Section* s = doc_->Find(section_, false)) {
        for (const auto& [key, value] : s->entries) {
            std::string_view k(key);
            if (textutil::AsciiIEquals(k.substr(0, k.find('.')), base))
                return value;
        }
    }
    throw TXIO("no " + std::string(what) + " under key \"" + base + "\" of section [" + section_ + "] in " + doc_->path);
}

void TProfileIO::PutInt(const char* name, TIOKind, int64_t v)
{
    Put(name, std::to_string(v));
}

int64_t TProfileIO::GetInt(TIOKind kind)
{
    std::string v = Get(TIOKindName(kind));
    // strtoll sets errno on overflow but does not clear it, so an old ERANGE would reject a good
    // number. The empty text needs its own test because there *end is already the terminator.
    errno = 0;
    char* end = nullptr;
    long long r = std::strtoll(v.c_str(), &end, 10);
    if (v.empty() || *end != '\0' || errno == ERANGE)
        throw TXIO("\"" + v + "\" is not a number in section [" + section_ + "] of " + doc_->path);
    return r;
}

void TProfileIO::PutDouble(const char* name, double v)
{
    char buf[40];
    // 17 significant digits bring back exactly the same double; 0.1 is written as
    // 0.10000000000000001.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    Put(name, buf);
}

double TProfileIO::GetDouble()
{
    std::string v = Get("double");
    char* end = nullptr;
    double r = std::strtod(v.c_str(), &end);
    if (v.empty() || *end != '\0')
        throw TXIO("\"" + v + "\" is not a number in section [" + section_ + "] of " + doc_->path);
    return r;
}

void TProfileIO::PutBool(const char* name, bool v)
{
    Put(name, v ? "1" : "0");
}

bool TProfileIO::GetBool()
{
    std::string v = Get("bool");
    if (v == "1" || textutil::AsciiIEquals(v, "true"))
        return true;
    if (v == "0" || textutil::AsciiIEquals(v, "false"))
        return false;
    // Anything else, such as "yes" or "2", is an error rather than false.
    throw TXIO("\"" + v + "\" is not a bool in section [" + section_ + "] of " + doc_->path);
}

void TProfileIO::PutText(const char* name, const std::string& text)
{
    Put(name, QuoteNarrow(text));
}

std::string TProfileIO::GetText()
{
    // Going through GetContents lets a value stored as L"..." be read as narrow text too.
    return GetContents().narrow();
}

void TProfileIO::PutContents(const char* name, const TLumoContents& text)
{
    // The L before the quote is the only record of which form was stored; GetContents restores the
    // same form from it.
    Put(name, text.is_wide() ? QuoteWide(text.wstr()) : QuoteNarrow(text.str()));
}

TLumoContents TProfileIO::GetContents()
{
    std::string v = Get("text");
    std::string n;
    std::u16string w;
    bool wide = false;
    if (!Unquote(v, &w, &n, &wide))
        throw TXIO("malformed text value " + v + " in section [" + section_ + "] of " + doc_->path);
    return wide ? TLumoContents(w) : TLumoContents(n);
}

void TProfileIO::PutColor(const char* name, TColor color)
{
    Put(name, std::to_string(color.GetValue()));
}

TColor TProfileIO::GetColor()
{
    return TColor(COLORREF(GetInt(TIOKind::Color)));
}

void TProfileIO::PutBlock(const char* name, const void* bytes, size_t size)
{
    // Bytes 0A FF give "hex:0aff"; an empty block gives "hex:" alone, which GetBlock reads as an
    // empty vector.
    std::string v = "hex:";
    const uint8_t* b = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < size; ++i) {
        v += kHex[b[i] >> 4];
        v += kHex[b[i] & 15];
    }
    Put(name, v);
}

std::vector<uint8_t> TProfileIO::GetBlock()
{
    std::string v = Get("block");
    // The prefix test must come first: it refuses values shorter than 4 characters, for which
    // size() - 4 would wrap around. An even digit count keeps v[i + 1] inside the text.
    if (v.compare(0, 4, "hex:") != 0 || (v.size() - 4) % 2 != 0)
        throw TXIO("malformed block value in section [" + section_ + "] of " + doc_->path);
    std::vector<uint8_t> out;
    out.reserve((v.size() - 4) / 2);
    for (size_t i = 4; i < v.size(); i += 2) {
        int hi = textutil::HexDigit(v[i]), lo = textutil::HexDigit(v[i + 1]);
        if (hi < 0 || lo < 0)
            throw TXIO("malformed block value in section [" + section_ + "] of " + doc_->path);
        out.push_back(uint8_t(hi * 16 + lo));
    }
    return out;
}
