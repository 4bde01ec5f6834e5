#include "designer/model/automation/CommandFile.h"

#include "components/lgood/TLumoContents.h"

#include <QString>

namespace {

// The length of the longest prefix of bytes[0, limit) that ends on a whole
// UTF-8 character (a broken sequence counts as one-byte characters).
size_t Utf8CharacterBoundary(const std::string& bytes, size_t limit)
{
    size_t cut = limit;
    // Step back over continuation bytes to the start of the last character.
    size_t start = cut;
    while (start > 0 && (uint8_t(bytes[start - 1]) & 0xC0) == 0x80 && cut - start < 3)
        --start;
    if (start == 0)
        return cut;
    const uint8_t lead = uint8_t(bytes[start - 1]);
    size_t length = 1;
    if ((lead & 0xE0) == 0xC0)
        length = 2;
    else if ((lead & 0xF0) == 0xE0)
        length = 3;
    else if ((lead & 0xF8) == 0xF0)
        length = 4;
    else
        return cut;  // the continuation bytes belong to no lead byte
    const size_t have = cut - (start - 1);
    if (have < length && start - 1 > 0)
        return start - 1;  // the character does not fit: it starts the next line
    return cut;
}

// Whether the rest of the stream, from its current position, is UTF-8 text
// with at least one character beyond ASCII (plain ASCII reads the same in
// every encoding). Overlong forms, surrogates and values past U+10FFFF are
// not UTF-8. The stream is put back where it was.
bool RestIsUtf8(std::istream& in)
{
    const std::istream::pos_type start = in.tellg();
    bool beyondAscii = false;
    bool valid = true;
    int pending = 0;          // continuation bytes still expected
    uint32_t value = 0;       // the character being read
    uint32_t smallest = 0;    // the least value its length may encode
    char buffer[65536];
    while (valid && in) {
        in.read(buffer, sizeof buffer);
        const std::streamsize got = in.gcount();
        for (std::streamsize i = 0; i < got && valid; ++i) {
            const uint8_t b = uint8_t(buffer[i]);
            if (pending > 0) {
                if ((b & 0xC0) != 0x80) {
                    valid = false;
                    break;
                }
                value = (value << 6) | (b & 0x3F);
                if (--pending == 0 &&
                    (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)))
                    valid = false;
                continue;
            }
            if (b < 0x80)
                continue;
            beyondAscii = true;
            if ((b & 0xE0) == 0xC0) {
                pending = 1, value = b & 0x1F, smallest = 0x80;
            } else if ((b & 0xF0) == 0xE0) {
                pending = 2, value = b & 0x0F, smallest = 0x800;
            } else if ((b & 0xF8) == 0xF0) {
                pending = 3, value = b & 0x07, smallest = 0x10000;
            } else {
                valid = false;
            }
        }
    }
    in.clear();
    in.seekg(start);
    return valid && pending == 0 && beyondAscii;
}

} // namespace

TCommandFileReader::TCommandFileReader(std::istream& in) : In(in)
{
    char head[3] = {};
    In.read(head, 3);
    const std::streamsize got = In.gcount();
    In.clear();
    if (got >= 2 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xFE) {
        Encoding = Utf16;
        In.seekg(2);
    } else if (got == 3 && uint8_t(head[0]) == 0xEF && uint8_t(head[1]) == 0xBB && uint8_t(head[2]) == 0xBF) {
        Encoding = Utf8;
        In.seekg(3);
    } else {
        // Without a mark: what every editor here writes, UTF-8, when the
        // bytes are UTF-8; anything else is the ANSI code page.
        In.seekg(0);
        Encoding = RestIsUtf8(In) ? Utf8 : Ansi;
    }
}

// One text-mode line of at most CommandFileLineLimit bytes (a carriage
// return before a line feed is dropped); ended tells whether the physical
// line ended with it.
bool TCommandFileReader::NextBytes(std::string& bytes, bool& ended)
{
    bytes.swap(Carry);
    Carry.clear();
    ended = false;
    int c;
    while (bytes.size() < size_t(CommandFileLineLimit) && (c = In.get()) != std::char_traits<char>::eof()) {
        if (c == '\n') {
            ended = true;
            break;
        }
        if (c == '\r' && In.peek() == '\n')
            continue;
        bytes.push_back(char(c));
    }
    if (bytes.empty() && !ended)
        return false;
    if (!ended && bytes.size() >= size_t(CommandFileLineLimit) && Encoding == Utf8) {
        // A line split in the middle of a character would run two halves
        // of it: the character's bytes start the next line instead.
        const size_t cut = Utf8CharacterBoundary(bytes, bytes.size());
        Carry = bytes.substr(cut);
        bytes.resize(cut);
    }
    return true;
}

bool TCommandFileReader::NextWide(std::u16string& line, bool& ended)
{
    line.swap(Carry16);
    Carry16.clear();
    ended = false;
    bool any = !line.empty();
    char pair[2];
    while (line.size() < size_t(CommandFileLineLimit) && (In.read(pair, 2), In.gcount() == 2)) {
        any = true;
        const char16_t c = char16_t(uint8_t(pair[0]) | (uint8_t(pair[1]) << 8));
        if (c == u'\r')
            continue;
        if (c == u'\n') {
            ended = true;
            break;
        }
        line.push_back(c);
    }
    // A surrogate pair is kept together on the next line.
    if (!ended && line.size() >= size_t(CommandFileLineLimit) && line.back() >= 0xD800 && line.back() <= 0xDBFF) {
        Carry16.assign(1, line.back());
        line.pop_back();
    }
    return any;
}

bool TCommandFileReader::Next(std::u16string& line, int& lineNumber)
{
    lineNumber = PhysicalLine;
    GoesOn = false;
    bool ended = false;
    if (Encoding == Utf16) {
        if (!NextWide(line, ended))
            return false;
    } else {
        std::string bytes;
        if (!NextBytes(bytes, ended))
            return false;
        if (Encoding == Utf8) {
            const QString text = QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
            line.assign(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
        } else {
            line = TLumoContents(bytes).wide();
        }
    }
    if (ended)
        ++PhysicalLine;
    // Not ended, and more of it to come: the line was split.
    GoesOn = !ended && (!Carry.empty() || !Carry16.empty() || In.peek() != std::char_traits<char>::eof());
    return true;
}

bool IsCommandFileLineRun(const std::u16string& line)
{
    if (line.empty() || line[0] == u';')
        return false;
    return line.find_first_not_of(u' ') != std::u16string::npos;
}
