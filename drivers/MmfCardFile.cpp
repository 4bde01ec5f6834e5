/*
 * Reads and writes a memory-card description as INI-like text: one card section, then numbered
 * font and picture sections. ParseMmfCard first collects all lines into a map of sections, then
 * picks the known keys out of it, so the order of sections and of different keys does not matter.
 * Broken line structure fails the whole parse, while a missing or unusable number just leaves the
 * field's default. WriteMmfCard produces the same form through the Put helpers, and key names on
 * both sides must stay in step.
 */
#include "drivers/MmfCardFile.h"

#include "platform/win/codepage/CodePage.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <charconv>
#include <map>

namespace {

using TSection = std::map<std::string, std::string>;

// The result is a view into the caller's text and lives no longer than that. Removing '\r' is what
// lets CRLF files be split at '\n' alone.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Changes ASCII letters only, independent of the locale, so bytes of UTF-8 sequences stay as they
// are. Section names and keys are stored in this form, which makes lookups ignore case.
std::string Upper(std::string_view s)
{
    std::string u(s);
    for (char& c : u)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return u;
}

// A text value: UTF-8, as the file is written. A value that is not valid
// UTF-8 was copied from an old card file in the ANSI code page (converters
// of earlier versions did so): it is read in that code page.
QString TextOf(const TSection& s, const char* key)
{
    const auto it = s.find(Upper(key));
    if (it == s.end())
        return QString();
    const QByteArrayView value(it->second.data(), qsizetype(it->second.size()));
    return value.isValidUtf8() ? QString::fromUtf8(value) : AnsiToQString(it->second);
}

// value must hold its default on entry, because it changes only when the whole text is a number
// within lo..hi. For a font's Size (1 to 1000), "12" is taken, while "12pt", "+12", "0" and an
// empty value leave the default.
void IntOf(const TSection& s, const char* key, int& value, int lo = -1000000000, int hi = 1000000000)
{
    const auto it = s.find(Upper(key));
    if (it == s.end())
        return;
    int v = 0;
    const char* begin = it->second.data();
    const char* end = begin + it->second.size();
    const auto [ptr, ec] = std::from_chars(begin, end, v);
    if (ec == std::errc() && ptr == end && v >= lo && v <= hi)
        value = v;
}

// Only the numbers 0 and 1 are accepted; "True" or "2" keeps the value passed in.
void BoolOf(const TSection& s, const char* key, bool& value)
{
    int v = value ? 1 : 0;
    IntOf(s, key, v, 0, 1);
    value = v != 0;
}

void Put(std::string& out, const char* key, const QString& value)
{
    // A value is one line: line breaks in it would start new keys.
    QByteArray bytes = value.toUtf8();
    // Both bytes are ASCII and cannot occur inside a multi-byte UTF-8 character, so replacing them
    // after the conversion is correct. A CRLF pair becomes two spaces.
    bytes.replace('\r', ' ').replace('\n', ' ');
    out += key;
    out += '=';
    out.append(bytes.constData(), size_t(bytes.size()));
    out += "\r\n";
}

// Bool fields also come here through promotion to int and are written as 0 or 1, the form BoolOf
// reads.
void Put(std::string& out, const char* key, int value)
{
    out += key + std::string("=") + std::to_string(value) + "\r\n";
}

} // namespace

bool ParseMmfCard(std::string_view bytes, TMmfCard& card, std::string* error)
{
    auto fail = [&](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    if (bytes.size() > MaxMmfFileSize)
        return fail("the file is too large");
    // Without this a UTF-8 byte order mark would stick to the first line, and "[CARD]" would not
    // be seen as a section.
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF")
        bytes.remove_prefix(3);
    std::map<std::string, TSection> sections;
    TSection* current = nullptr;
    size_t lineNumber = 0;
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view line = Trim(bytes.substr(0, end));
        // The last line may lack its '\n'; then the rest of the text is consumed and the loop
        // ends.
        bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
        ++lineNumber;
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3)
                return fail("bad section at line " + std::to_string(lineNumber));
            // Tested before the insertion, so the map's size stays bounded however many headers
            // the text has.
            if (sections.size() > size_t(2 * MaxMmfItems + 8))
                return fail("too many sections");
            // A repeated header continues the section already stored. The pointer stays valid
            // while further sections are added, since std::map does not move its elements.
            current = &sections[Upper(Trim(line.substr(1, line.size() - 2)))];
            continue;
        }
        // The split is at the first '=', so a value may contain more of them: "Name=A=B" gives
        // "A=B". A key in front of the first section is an error.
        const size_t equals = line.find('=');
        if (equals == std::string_view::npos || !current)
            return fail("bad line " + std::to_string(lineNumber));
        const std::string key = Upper(Trim(line.substr(0, equals)));
        // The first value of a key counts, as the INI readers take it.
        current->emplace(key, std::string(Trim(line.substr(equals + 1))));
    }
    TMmfCard result;
    const TSection empty;
    // A file without a card section is accepted and leaves the card's own fields at their
    // defaults.
    const auto cardIt = sections.find("CARD");
    const TSection& c = cardIt == sections.end() ? empty : cardIt->second;
    result.OrgName = TextOf(c, "ORGNAME");
    result.Description = TextOf(c, "Description");
    IntOf(c, "CardSize", result.CardSize, 0);
    // Sections are taken from 0 up to the first gap: with FONT0, FONT1 and FONT3 only two fonts
    // are read.
    for (int k = 0; k < MaxMmfItems; ++k) {
        const auto it = sections.find("FONT" + std::to_string(k));
        if (it == sections.end())
            break;
        const TSection& s = it->second;
        TMmfFont f;
        f.Name = TextOf(s, "Name");
        IntOf(s, "Size", f.Size, 1, 1000);
        IntOf(s, "Height", f.Height, 0, 100000);
        IntOf(s, "AveWidth", f.AveWidth, 0, 100000);
        BoolOf(s, "Bold", f.Bold);
        BoolOf(s, "Italic", f.Italic);
        BoolOf(s, "StrikeOut", f.StrikeOut);
        BoolOf(s, "Underline", f.Underline);
        BoolOf(s, "Downloaded", f.Downloaded);
        f.OrigFaceName = TextOf(s, "OrigFaceName");
        IntOf(s, "Family", f.Family, 0, 255);
        f.FontFile = TextOf(s, "FontFile");
        BoolOf(s, "Selected", f.Selected);
        IntOf(s, "EstimatedSize", f.EstimatedSize, 0);
        IntOf(s, "DataSize", f.DataSize, 0);
        IntOf(s, "DownloadId", f.DownloadId, 0);
        result.Fonts.push_back(f);
    }
    for (int k = 0; k < MaxMmfItems; ++k) {
        const auto it = sections.find("GRAPHIC" + std::to_string(k));
        if (it == sections.end())
            break;
        const TSection& s = it->second;
        TMmfPicture p;
        p.Name = TextOf(s, "Name");
        IntOf(s, "Width", p.Width, 0, 1000000);
        IntOf(s, "Height", p.Height, 0, 1000000);
        BoolOf(s, "Downloaded", p.Downloaded);
        IntOf(s, "DownloadId", p.DownloadId, 0);
        p.File = TextOf(s, "File");
        BoolOf(s, "Selected", p.Selected);
        IntOf(s, "EstimatedSize", p.EstimatedSize, 0);
        IntOf(s, "DataSize", p.DataSize, 0);
        result.Pictures.push_back(p);
    }
    // card is assigned only here, so a failed parse leaves the caller's object as it was.
    card = std::move(result);
    return true;
}

std::string WriteMmfCard(const TMmfCard& card)
{
    std::string out = "[CARD]\r\n";
    Put(out, "ORGNAME", card.OrgName);
    Put(out, "Description", card.Description);
    Put(out, "CardSize", card.CardSize);
    // Pictures not downloaded do not count: with downloaded ids 3 and 7 and an id 9 not
    // downloaded, BmpIndex is 7. ParseMmfCard reads neither this key nor FontIndex back.
    int largestId = 0;
    for (const TMmfPicture& p : card.Pictures)
        if (p.Downloaded)
            largestId = std::max(largestId, p.DownloadId);
    Put(out, "FontIndex", int(card.Fonts.size()));
    Put(out, "BmpIndex", largestId);
    // Numbering starts at 0 without gaps, which the reading loops depend on.
    for (size_t k = 0; k < card.Fonts.size(); ++k) {
        const TMmfFont& f = card.Fonts[k];
        out += "[FONT" + std::to_string(k) + "]\r\n";
        Put(out, "Name", f.Name);
        Put(out, "Size", f.Size);
        Put(out, "Height", f.Height);
        Put(out, "AveWidth", f.AveWidth);
        Put(out, "Bold", f.Bold);
        Put(out, "Italic", f.Italic);
        Put(out, "StrikeOut", f.StrikeOut);
        Put(out, "Underline", f.Underline);
        Put(out, "Downloaded", f.Downloaded);
        Put(out, "OrigFaceName", f.OrigFaceName);
        Put(out, "Family", f.Family);
        Put(out, "FontFile", f.FontFile);
        Put(out, "Selected", f.Selected);
        Put(out, "EstimatedSize", f.EstimatedSize);
        Put(out, "DataSize", f.DataSize);
        Put(out, "DownloadId", f.DownloadId);
    }
    for (size_t k = 0; k < card.Pictures.size(); ++k) {
        const TMmfPicture& p = card.Pictures[k];
        out += "[GRAPHIC" + std::to_string(k) + "]\r\n";
        Put(out, "Name", p.Name);
        Put(out, "Width", p.Width);
        Put(out, "Height", p.Height);
        Put(out, "Downloaded", p.Downloaded);
        // The id of a picture that is not downloaded is left out, so reading the file back gives
        // it the default id; fonts write theirs in either case.
        if (p.Downloaded)
            Put(out, "DownloadId", p.DownloadId);
        Put(out, "File", p.File);
        Put(out, "Selected", p.Selected);
        Put(out, "EstimatedSize", p.EstimatedSize);
        Put(out, "DataSize", p.DataSize);
    }
    return out;
}
