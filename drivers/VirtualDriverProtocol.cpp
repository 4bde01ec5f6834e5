/*
 * Answers a label program's driver packets from a profile of text values, with no printer behind
 * it. The profile readers share one TProfileValues and fill a copy, which replaces the caller's
 * profile only if no value was found wrong. Handle checks a packet's framing, copies it into the
 * answer buffer and passes the payload to Answer, which tries the single settings, then the lists,
 * then the remaining records, and writes unknown ones to the log as hexadecimal. Pages are drawn
 * through renderer_ when it is set. The band countdown and the request flag last between packets,
 * so packet order affects the answers.
 */
#include "drivers/VirtualDriverProtocol.h"
#include "drivers/CardOperations.h"

#include "drivers/VirtualDriverRender.h"

#include "drivers/DriverInterface.h"
#include "platform/win/gdi/GdiQt.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>

namespace {

// A decimal or 0x hexadecimal number within lo..hi (a leading "-" for
// negative decimal numbers).
bool NumberIn(const std::string& text, long lo, long hi, long& value)
{
    // The longest limit used in these files, -2147483647, takes 11 characters, so longer text is
    // refused before it is converted.
    if (text.empty() || text.size() > 12)
        return false;
    const char* s = text.c_str();
    char* end = nullptr;
    long v = 0;
    // "0x1F" is converted from its third character and gives 31. A bare "0x" goes to the decimal
    // branch, stops at the x and is refused.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = std::strtol(s + 2, &end, 16);
    else
        v = std::strtol(s, &end, 10);
    // The conversion must end exactly at the terminator, so "12a" fails, and end == s catches text
    // without a digit. The caller's value is written only after these tests.
    if (!end || *end || end == s || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// A name of 1 to max bytes without separators or NUL.
bool Name(const std::string& text, size_t max)
{
    // max counts bytes without the terminator, so a 16-byte field is checked with 15.
    return !text.empty() && text.size() <= max && text.find('\0') == std::string::npos;
}

void Put16(BYTE* p, int length, int at, int value)
{
    // A word that would cross the end of the payload is skipped. The answer functions rely on this
    // to write a record's whole layout whatever length the packet has.
    if (at >= 0 && at + 2 <= length)
        WriteLE16(p + at, uint16_t(value));
}

void Put32(BYTE* p, int length, int at, uint32_t value)
{
    if (at >= 0 && at + 4 <= length)
        WriteLE32(p + at, value);
}

int Get16(const BYTE* p, int length, int at)
{
    // The word is sign-extended, so 0xFFFF reads as -1. A field outside the payload reads as 0,
    // which callers cannot tell from a stored 0.
    return at >= 0 && at + 2 <= length ? int16_t(ReadLE16(p + at)) : 0;
}

void PutText(BYTE* p, int length, int at, const std::string& text, int room)
{
    // Writes the whole field or nothing. Text that is too long is cut to keep a terminator: 40
    // bytes in a 32-byte field leave 31 and a NUL.
    if (at < 0 || room <= 0 || at + room > length)
        return;
    std::memset(p + at, 0, size_t(room));
    std::memcpy(p + at, text.data(), std::min(text.size(), size_t(room - 1)));
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // std::tolower is defined only for unsigned char values and EOF, so bytes above 0x7F need the
    // cast.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Always passes three numbers. A format that needs fewer takes the spare ones with "%.0d", which
// prints nothing for 0. A line longer than 159 characters is cut, so long data has to be appended
// outside.
std::string FormattedLine(const char* format, int a, int b, int c)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

} // namespace

std::vector<std::string> SplitProfileList(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    // An empty value means an empty list, which is how a profile clears one. Without this test it
    // would yield a single empty part, which the font and option readers refuse.
    if (text.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        // A separator at the end still opens a part: "a;" gives "a" and "".
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool ProfileInt(const std::string& text, long lo, long hi, int& value)
{
    long v = 0;
    if (!NumberIn(text, lo, hi, v))
        return false;
    // The ranges the callers pass all fit an int, so nothing is lost here. On failure value keeps
    // what it had.
    value = int(v);
    return true;
}

namespace {

// The values of one profile as they are read: the text of the last value
// asked for, and the name of the last value found wrong.
struct TProfileValues {
    // Only a reference: the map has to outlive this object, as it does within
    // ParseVirtualDriverProfile.
    const std::map<std::string, std::string>& values;
    // Overwritten by the next Get that finds its name, so a reader must finish with it first. A
    // Get that finds nothing leaves the old text.
    std::string text;
    // Empty as long as no value was wrong. A later fault replaces an earlier one, so the error
    // message names the last one found.
    std::string bad;

    bool Get(const char* name)
    {
        auto it = values.find(name);
        if (it == values.end())
            return false;
        text = it->second;
        return true;
    }
};

// The values of one number each.
void ReadProfileSingles(TProfileValues& v, TVirtualDriverProfile& p)
{
    struct Single {
        const char* name;
        long lo, hi;
        int* target;
    };
    // A new single setting needs just a row here. Most upper limits stay within the 16-bit words
    // Put16 writes; MaxCopies goes out through Put32 and may use 31 bits.
    const Single singles[] = {
        {"DriverValue", 1, 1000, &p.DriverValue},      {"SecondValue", -32768, 32767, &p.SecondValue},
        {"LanguageId", 0, 32767, &p.LanguageId},       {"ModelId", 0, 32767, &p.ModelId},
        {"MaxCopies", 0, 0x7FFFFFFF, &p.MaxCopies},    {"LimitsFlags", 0, 0xFFFF, &p.LimitsFlags},
        {"KeepsVariables", 0, 1, &p.KeepsVariables},   {"ObjectMode", 0, 3, &p.ObjectMode},
        {"DrawingMode", 0, 3, &p.DrawingMode},         {"Barcodes", 0, 0xFFFF, &p.BarcodeFlags},
        {"FontAttributes", 0, 0xFFFF, &p.FontAttributes}, {"TagTypes", 0, 64, &p.TagTypes},
        {"DataFields", 0, 64, &p.DataFields},          {"ReadStore", -32768, 32767, &p.ReadStore},
        {"Answer6094", -32768, 32767, &p.Answer6094},  {"Bands6095", 0, 1000, &p.Bands6095},
    };
    // A wrong value leaves its target alone, and the loop goes on to the other names.
    for (const Single& s : singles)
        if (v.Get(s.name) && !ProfileInt(v.text, s.lo, s.hi, *s.target))
            v.bad = s.name;
}

// A value of count numbers separated by "|".
void ReadProfileFields(TProfileValues& v, const char* name, int* target, size_t count, long lo, long hi)
{
    if (!v.Get(name))
        return;
    const std::vector<std::string> parts = SplitProfileList(v.text, '|');
    // A wrong count is noted, but the fields that are there are still read. The second loop
    // condition keeps extra ones out of the target array: "1|2|3|4" for Clock fills three numbers
    // and is reported as bad.
    if (parts.size() != count)
        v.bad = name;
    for (size_t i = 0; i < parts.size() && i < count; ++i)
        if (!ProfileInt(parts[i], lo, hi, target[i]))
            v.bad = name;
}

// The resident fonts, formats and options: entries separated by ";", their
// fields by "|".
void ReadProfileFonts(TProfileValues& v, TVirtualDriverProfile& p)
{
    if (v.Get("Fonts")) {
        // Cleared first, so a given value replaces the list the profile came with; when the name
        // is absent the list stays.
        p.Fonts.clear();
        for (const std::string& entry : SplitProfileList(v.text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            TVirtualFont font;
            int scalable = 1;
            // An entry is face|id|scalable|flags|height, as in "Mono|5|0|0|24". Ids start at 0,
            // which keeps -1 free for AnswerFont to mean an unknown face.
            if (f.size() != 5 || !Name(f[0], 31) || !ProfileInt(f[1], 0, 32767, font.Id) ||
                !ProfileInt(f[2], 0, 1, scalable) || !ProfileInt(f[3], 0, 0xFFFF, font.Flags) ||
                !ProfileInt(f[4], 0, 1000, font.Height)) {
                v.bad = "Fonts";
                break;
            }
            font.Face = f[0];
            font.Scalable = scalable != 0;
            p.Fonts.push_back(font);
        }
    }
    if (v.Get("Formats")) {
        p.Formats.clear();
        for (const std::string& entry : SplitProfileList(v.text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            int id = 0;
            // "1001|Small" becomes the pair of 1001 and "Small"; the name may not be empty.
            if (f.size() != 2 || !ProfileInt(f[0], 1000, 1999, id) || !Name(f[1], 15)) {
                v.bad = "Formats";
                break;
            }
            p.Formats.emplace_back(id, f[1]);
        }
    }
    if (v.Get("Options")) {
        p.Options.clear();
        for (const std::string& entry : SplitProfileList(v.text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            TVirtualDriverProfile::Option o;
            // The 15 bytes and a terminator fill the 16-byte room AnswerList gives the name. The
            // numbers are limited to what fits a 16-bit word.
            if (f.size() != 5 || !Name(f[0], 15) || !ProfileInt(f[1], -32768, 32767, o.Kind) ||
                !ProfileInt(f[2], 0, 32767, o.ParamId) || !ProfileInt(f[3], -32768, 32767, o.Value1) ||
                !ProfileInt(f[4], -32768, 32767, o.Value2)) {
                v.bad = "Options";
                break;
            }
            o.Name = f[0];
            p.Options.push_back(o);
        }
    }
}

// The parameters: id=value, a "|" before the value's list.
void ReadProfileParameters(TProfileValues& v, TVirtualDriverProfile& p)
{
    if (!v.Get("Parameters"))
        return;
    p.Parameters.clear();
    for (const std::string& entry : SplitProfileList(v.text, ';')) {
        const size_t eq = entry.find('=');
        int id = 0;
        TVirtualDriverProfile::Parameter param;
        // The entry is cut at its first "=" and the rest at its first "|", so the list may itself
        // hold both characters, but no ";". "304=1|A|B" gives id 304, value 1 and list "A|B";
        // without a bar the list is empty.
        std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
        const size_t bar = value.find('|');
        if (bar != std::string::npos) {
            param.List = value.substr(bar + 1);
            value.erase(bar);
        }
        if (eq == std::string::npos || !ProfileInt(entry.substr(0, eq), 0, 32767, id) ||
            !ProfileInt(value, -0x7FFFFFFF, 0x7FFFFFFF, param.Value) || param.List.size() > 4000) {
            v.bad = "Parameters";
            break;
        }
        // When an id appears twice, the later entry replaces the earlier one.
        p.Parameters[id] = param;
    }
}

// A list of at most max names of 1 to room bytes separated by ";".
void ReadProfileNames(TProfileValues& v, const char* name, std::vector<std::string>& target, size_t max, size_t room)
{
    if (!v.Get(name))
        return;
    target = SplitProfileList(v.text, ';');
    // Name refuses empty text, so "a;;b" makes the whole value bad.
    if (target.size() > max || !std::all_of(target.begin(), target.end(), [&](auto& n) { return Name(n, room); }))
        v.bad = name;
}

void ReadProfileExportTargets(TProfileValues& v, TVirtualDriverProfile& p)
{
    if (!v.Get("ExportTargets"))
        return;
    p.ExportTargets.clear();
    const std::vector<std::string> entries = SplitProfileList(v.text, ';');
    if (entries.size() > size_t(DriverRec::ExportMaxTargets))
        v.bad = "ExportTargets";
    for (const std::string& entry : entries) {
        const std::vector<std::string> f = SplitProfileList(entry, '|');
        int flags = 0;
        // An entry is name|flags. The flags stop at 255 because AnswerList sends them as one byte.
        if (f.size() != 2 || !Name(f[0], 63) || !ProfileInt(f[1], 0, 255, flags)) {
            v.bad = "ExportTargets";
            break;
        }
        p.ExportTargets.emplace_back(f[0], flags);
    }
}

// The two colour tables, the page's request list and the failing commands.
void ReadProfileTables(TProfileValues& v, TVirtualDriverProfile& p)
{
    // The array index is what AnswerList picks by the record's kind word: "Colors" for kind 0,
    // "Colors1" for kind 1.
    const char* colorNames[2] = {"Colors", "Colors1"};
    for (int k = 0; k < 2; ++k) {
        if (!v.Get(colorNames[k]))
            continue;
        p.Colors[k].clear();
        for (const std::string& c : SplitProfileList(v.text, ';')) {
            long n = 0;
            // The size test comes before the push, so 256 colours are accepted and the 257th makes
            // the value bad.
            if (!NumberIn(c, 0, 0xFFFFFF, n) || p.Colors[k].size() >= 256) {
                v.bad = colorNames[k];
                break;
            }
            p.Colors[k].push_back(uint32_t(n));
        }
    }
    if (v.Get("Requests6094")) {
        p.Requests6094.clear();
        for (const std::string& entry : SplitProfileList(v.text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            int kind = 0, flags = 0;
            // An entry is kind|flags. The ranges match the list Query6094 sends, with a word for
            // the kind and one byte for the flags.
            if (f.size() != 2 || !ProfileInt(f[0], -32768, 32767, kind) || !ProfileInt(f[1], 0, 255, flags) ||
                p.Requests6094.size() >= 4096) {
                v.bad = "Requests6094";
                break;
            }
            p.Requests6094.emplace_back(kind, flags);
        }
    }
    if (v.Get("Fail")) {
        p.Fail.clear();
        for (const std::string& c : SplitProfileList(v.text, ';')) {
            int command = 0;
            if (!ProfileInt(c, 0, 32767, command)) {
                v.bad = "Fail";
                break;
            }
            p.Fail.insert(command);
        }
    }
}

} // namespace

bool ParseVirtualDriverProfile(const std::map<std::string, std::string>& values, TVirtualDriverProfile& profile,
                               std::string* error)
{
    // All readers work on this copy, so a bad value leaves the caller's profile untouched. Names
    // missing from the map keep the caller's settings, which lets values be laid over defaults.
    TVirtualDriverProfile p = profile;
    TProfileValues v{values, {}, {}};
    ReadProfileSingles(v, p);
    ReadProfileFields(v, "Counter", p.Counter, 5, 0, 32767);
    ReadProfileFields(v, "Clock", p.Clock, 3, 0, 1024);
    ReadProfileFields(v, "OptionDefault", p.OptionDefault, 3, -32768, 32767);
    ReadProfileFonts(v, p);
    ReadProfileParameters(v, p);
    ReadProfileNames(v, "Pictures", p.Pictures, 4096, 255);
    // One byte less than the field, because PutField keeps a terminator.
    ReadProfileNames(v, "Slots", p.Slots, DriverRec::CardSlots, DriverRec::CardSlotNameSize - 1);
    ReadProfileExportTargets(v, p);
    ReadProfileTables(v, p);
    // The card reader reports into the same v.bad, so its return value is not needed here.
    ParseVirtualCardProfile(values, p, v.bad);
    ParseVirtualRfidTables(values, p, v.bad);
    if (!v.bad.empty()) {
        if (error)
            *error = "\"" + v.bad + "\" is not a valid driver profile value";
        return false;
    }
    profile = std::move(p);
    return true;
}

// The band countdown starts full, just as Answer refills it after an object's last band.
TVirtualDriverProtocol::TVirtualDriverProtocol(const TVirtualDriverProfile& profile, const TDevModeBuffer& devMode)
    : profile_(profile), devMode_(devMode), bandsLeft_(profile.Bands6095)
{
}

// The packet starts with its size word, the command at 2 and the status word at 4; the payload
// follows the header. Returns size for an answered packet, -1 for a command set to fail, -2 for
// bad framing or too small an answer buffer, and -3 when the record's content was not accepted.
// log is only appended to. in and answer may be the same buffer.
int TVirtualDriverProtocol::Handle(const char* in, int size, char* answer, int answerSize, std::string& log)
{
    if (!in || size < DriverPacketHeader) {
        log += FormattedLine("DRIVER MALFORMED SIZE %d%.0d%.0d\n", std::max(size, 0), 0, 0);
        return -2;
    }
    const int sizeWord = int16_t(ReadLE16(in));
    // Read as signed: a command word with its top bit set, such as 0x8001, becomes -32767 and
    // takes the return below, before anything is logged or copied.
    const int command = int16_t(ReadLE16(in + 2));
    if (command < 0)
        return size;   // the extended path confirms its command: nothing to answer
    // The designer's packets count their size word without itself; the
    // downloader's count the whole packet. The word holds the low 16 bits of
    // that count, so a packet longer than 32 KB (a large picture) is taken
    // by the escape's length.
    const uint16_t word = ReadLE16(in);
    // For a packet of 70000 bytes the accepted words are 4462 and 4464, the low 16 bits of 69998
    // and 70000.
    if (word != uint16_t(size - 2) && word != uint16_t(size)) {
        log += FormattedLine("DRIVER %d MALFORMED SIZE %d WORD %d\n", command, size, sizeWord);
        return -2;
    }
    // The answer is exactly as long as the packet, so a smaller buffer is refused instead of
    // getting a cut answer.
    if (!answer || answerSize < size)
        return -2;
    // Packets may be answered in place, and std::memcpy must not be given overlapping ranges.
    if (answer != in)
        std::memcpy(answer, in, size_t(size));
    BYTE* packet = reinterpret_cast<BYTE*>(answer);
    const int length = size - DriverPacketHeader;
    int result = 0;
    // Tested before Echo and Answer, so a command in both sets fails, and a failed packet changes
    // neither the band countdown nor the page.
    if (profile_.Fail.count(command)) {
        log += FormattedLine("DRIVER %d SIZE %d FAILED -1%.0d\n", command, length, 0);
        return -1;
    }
    // An echoed packet keeps its status word too, since that word is cleared only further down.
    if (profile_.Echo.count(command)) {
        log += FormattedLine("DRIVER %d SIZE %d ECHO%.0d\n", command, length, 0);
        return size;
    }
    const int sent = ReadLE16(packet + 4);
    WriteLE16(packet + 4, 0);
    // Runs for unhandled commands as well: their payload, log line and lasting state change as
    // usual, and only the status word differs.
    const int code = Answer(command, packet + DriverPacketHeader, length, result, log);
    // A command the driver leaves unhandled keeps the status word it came with.
    WriteLE16(packet + 4, uint16_t(profile_.Unhandled.count(command) ? sent : result));
    // The status word is already written at this point, so a refused picture leaves -1 in the
    // answer buffer while the caller gets -3.
    return code < 0 ? code : size;
}

namespace {

// One record being answered: its payload, and where its result word and
// its log line go.
struct TRecordAnswer {
    int command;
    BYTE* p;
    int length;
    // The result and the log are references to the caller's, so the const methods below can still
    // change them.
    int& result;
    std::string& log;

    // The records' own first word is their size; the answer keeps it.
    int Logged(int res) const
    {
        result = res;
        log += FormattedLine("DRIVER %d SIZE %d RESULT %d\n", command, length, res);
        // This 0 is the code for a handled record, not its result, so an answer function can end
        // with return r.Logged(n).
        return 0;
    }

    // A list of count entries of entrySize bytes: the count query (no
    // payload) answers the count; the list query fills what fits.
    template <class Fill>
    int List(int count, int entrySize, Fill fill) const
    {
        if (length == 0)
            return Logged(count);
        // Only whole entries are filled: with 10 entries of 40 bytes and a 100-byte payload, n is
        // 2 and the last 20 bytes stay as sent. A payload shorter than one entry gives the result
        // 0.
        const int n = std::min(count, length / entrySize);
        for (int i = 0; i < n; ++i)
            fill(p + i * entrySize, i);
        return Logged(n);
    }
};

// The records that ask for one setting of the printer; false for others.
bool AnswerSetting(const TVirtualDriverProfile& pr, const TRecordAnswer& r)
{
    using namespace DriverRec;
    BYTE* p = r.p;
    const int length = r.length;
    switch (r.command) {
    case DriverCmd::Counter:
        // The words start at 2 because the record's own size word comes first; five of them take
        // the offsets 2 to 10.
        for (int i = 0; i < 5; ++i)
            Put16(p, length, 2 + 2 * i, pr.Counter[i]);
        break;
    case DriverCmd::OptionDefault:
        for (int i = 0; i < 3; ++i)
            Put16(p, length, 2 + 2 * i, pr.OptionDefault[i]);
        break;
    case DriverCmd::Drawing:
        Put16(p, length, 2, pr.DrawingMode);
        break;
    case DriverCmd::FontAttributes:
        Put16(p, length, 2, pr.FontAttributes);
        break;
    case DriverCmd::Barcode:
        // The first word only says whether there are any flags; the second carries them.
        Put16(p, length, 2, pr.BarcodeFlags ? 1 : 0);
        Put16(p, length, 4, pr.BarcodeFlags);
        break;
    case DriverCmd::Box:
    case DriverCmd::Line:
    case DriverCmd::Ellipse:
    case DriverCmd::InverseBox:
        // The four shapes share one fixed answer that does not depend on the profile. The word at
        // 6 is left as it was sent.
        Put16(p, length, 2, 1);
        Put16(p, length, 4, 2);
        Put16(p, length, 8, 2);
        break;
    case DriverCmd::ObjectMode:
        Put16(p, length, 2, pr.ObjectMode);
        Put16(p, length, 4, 0);
        break;
    case DriverCmd::Clock:
        // The second and third numbers are also the entry counts that ClockList1 and ClockList2
        // answer with, so the two records agree.
        Put16(p, length, 2, pr.Clock[0]);
        Put16(p, length, 4, pr.Clock[1]);
        Put16(p, length, 6, pr.Clock[2]);
        break;
    case DriverCmd::Limits:
        Put32(p, length, 2, uint32_t(pr.MaxCopies));
        Put16(p, length, 8, pr.LimitsFlags);
        // One entry in either colour table is enough to set this word.
        Put16(p, length, 10, pr.Colors[0].empty() && pr.Colors[1].empty() ? 0 : 1);
        Put16(p, length, 16, pr.KeepsVariables);
        break;
    case DriverCmd::PictureMemory:
        // Support is reported only if the profile names a picture. The two lists are the same for
        // every profile: two entries, 1 and 2.
        Put16(p, length, PicMemSupported, pr.Pictures.empty() ? 0 : 1);
        Put16(p, length, PicMemList1Count, 2);
        Put16(p, length, PicMemList1, 1);
        Put16(p, length, PicMemList1 + 2, 2);
        Put16(p, length, PicMemList2Count, 2);
        Put16(p, length, PicMemList2, 1);
        Put16(p, length, PicMemList2 + 2, 2);
        Put16(p, length, PicMemFlags, 0x1F);
        break;
    case DriverCmd::Identification:
        Put16(p, length, IdentLanguage, pr.LanguageId);
        Put16(p, length, IdentModel, pr.ModelId);
        break;
    case DriverCmd::Status:
        Put16(p, length, 24, pr.ReadStore);
        break;
    default:
        return false;
    }
    // Every recognised command breaks to here. An unrecognised one has returned already without a
    // log line, so the next answer function can write its own.
    r.Logged(1);
    return true;
}

// The records that ask for a list of the printer's: formats, clock formats,
// stored pictures, options, colours, export targets; false for others.
bool AnswerList(const TVirtualDriverProfile& pr, const TRecordAnswer& r)
{
    using namespace DriverRec;
    switch (r.command) {
    case DriverCmd::Formats:
        // List's return value is dropped in these cases: the true that follows tells Answer that
        // the record is finished. List calls the function only for entries that fit, so e always
        // has FormatSize bytes.
        r.List(int(pr.Formats.size()), FormatSize, [&](BYTE* e, int i) {
            std::memset(e, 0, FormatSize);
            PutText(e, FormatSize, FormatName, pr.Formats[size_t(i)].second, FormatNameSize);
            WriteLE16(e + FormatId, uint16_t(pr.Formats[size_t(i)].first));
            // Sets all 256 bits of these 32 bytes.
            std::memset(e + FormatCharset, 0xFF, 32);
        });
        return true;
    case DriverCmd::ClockList1:
    case DriverCmd::ClockList2: {
        const int count = pr.Clock[r.command == DriverCmd::ClockList1 ? 1 : 2];
        r.List(count, ClockEntrySize, [&](BYTE* e, int i) {
            std::memset(e, 0, ClockEntrySize);
            // The index at the end keeps the entries apart: "HH:MM0", "HH:MM1" and so on, or
            // "DD.MM.YY0" for the second list.
            std::snprintf(reinterpret_cast<char*>(e), ClockEntrySize, "%s%d",
                          r.command == DriverCmd::ClockList1 ? "HH:MM" : "DD.MM.YY", i);
        });
        return true;
    }
    case DriverCmd::StoredPictures:
        r.List(int(pr.Pictures.size()), StoredPictureSize, [&](BYTE* e, int i) {
            // The profile allows 255 bytes for a picture name, which with the terminator fills
            // this room exactly.
            PutText(e, StoredPictureSize, StoredPictureName, pr.Pictures[size_t(i)], 256);
        });
        return true;
    case DriverCmd::Options:
        r.List(int(pr.Options.size()), OptionSize, [&](BYTE* e, int i) {
            const auto& o = pr.Options[size_t(i)];
            std::memset(e, 0, OptionSize);
            // Each option entry begins with its own size, unlike the other lists here.
            WriteLE16(e, OptionSize);
            PutText(e, OptionSize, OptionName, o.Name, 16);
            WriteLE16(e + OptionKind, uint16_t(o.Kind));
            WriteLE16(e + OptionParamId, uint16_t(o.ParamId));
            WriteLE16(e + OptionValue1, uint16_t(o.Value1));
            WriteLE16(e + OptionValue2, uint16_t(o.Value2));
        });
        return true;
    case DriverCmd::Colors: {
        // Kind 1 picks the second table and any other number the first. This list has its count
        // query inside the record: an asked number of 0 or less gets the table's size back in the
        // same word.
        const int kind = Get16(r.p, r.length, 2);
        const auto& colors = pr.Colors[kind == 1 ? 1 : 0];
        const int asked = Get16(r.p, r.length, 4);
        if (asked <= 0) {
            Put16(r.p, r.length, 4, int(colors.size()));
            r.Logged(1);
            return true;
        }
        // The smallest of what was asked for, what the table holds and what fits after the first
        // six bytes: a 26-byte record takes (26 - 6) / 4 = 5 colours. A positive asked number
        // means that the record has at least those six bytes.
        const int n = std::min({asked, int(colors.size()), (r.length - 6) / 4});
        for (int i = 0; i < n; ++i)
            Put32(r.p, r.length, 6 + 4 * i, colors[size_t(i)]);
        r.Logged(1);
        return true;
    }
    case DriverCmd::ExportTargets:
        Put16(r.p, r.length, ExportCount, int(pr.ExportTargets.size()));
        for (size_t i = 0; i < pr.ExportTargets.size() && i < size_t(ExportMaxTargets); ++i) {
            PutText(r.p, r.length, ExportNames + int(i) * ExportNameSize, pr.ExportTargets[i].first, ExportNameSize);
            // The flags are single bytes written directly, so they need their own length test;
            // PutText does its own for the names.
            if (ExportFlags + int(i) < r.length)
                r.p[ExportFlags + i] = BYTE(pr.ExportTargets[i].second);
        }
        r.Logged(1);
        return true;
    default:
        return false;
    }
}

// A resident font by its face: its id, kind and sizes (an unknown face
// answers the id -1).
int AnswerFont(const TVirtualDriverProfile& pr, const TRecordAnswer& r)
{
    using namespace DriverRec;
    BYTE* p = r.p;
    const int length = r.length;
    const int version = pr.InterfaceVersion();
    // The layout depends on the interface version, so only a record of exactly that version's size
    // is filled. Any other size gets the result 0 and goes back unchanged.
    if (length != FontQuerySize(version))
        return r.Logged(0);
    // Offsets can be negative for fields a version's record does not have, which is why several
    // are tested before use.
    const FontLayout l = FontQueryLayout(version);
    // strnlen stops at the end of the field, so a face that fills it without a terminator is still
    // read correctly.
    const std::string face(reinterpret_cast<const char*>(p + 4), strnlen(reinterpret_cast<const char*>(p + 4),
                                                                          size_t(l.FaceSize)));
    const TVirtualFont* font = nullptr;
    for (const TVirtualFont& f : pr.Fonts)
        if (EqualNoCase(f.Face, face))
            font = &f;
    if (!font) {
        // An unknown face is still an answered question: the result is 1 and only the id tells the
        // difference.
        Put16(p, length, l.FontId, -1);
        return r.Logged(1);
    }
    Put16(p, length, l.FontId, font->Id);
    // The sense is turned round here: 0 stands for a scalable font and 1 for a fixed one.
    Put16(p, length, l.Scalable, font->Scalable ? 0 : 1);
    Put16(p, length, l.Flags, font->Flags);
    if (l.PrinterName >= 0)
        PutText(p, length, l.PrinterName, ResidentFontOutline(pr.Fonts, font->Face), 32);
    // The character spacing the printer takes: 0 to 99 dots, magnified
    // with a fixed-size font.
    if (l.Further >= 0) {
        Put16(p, length, l.Further, 0);
        Put16(p, length, l.Further + 2, 99);
        Put16(p, length, l.Further + 4, font->Scalable ? 0 : 1);
    }
    // A fixed font offers the magnifications 1, 2 and 3 in both directions over its base size. A
    // height of 24 gives a base of 12 x 24; std::max keeps the width at 1 when half the height
    // rounds down to 0. The magnification bytes have no length test of their own and rely on the
    // exact size check above.
    if (!font->Scalable && l.WidthCount >= 0) {
        Put16(p, length, l.OneSize, 0);
        Put16(p, length, l.WidthCount, 3);
        Put16(p, length, l.HeightCount, 3);
        for (int i = 0; i < 3; ++i) {
            p[l.Widths + i] = BYTE(i + 1);
            p[l.Heights + i] = BYTE(i + 1);
        }
        Put16(p, length, l.BaseWidth, std::max(1, font->Height / 2));
        Put16(p, length, l.BaseHeight, font->Height);
    } else if (l.OneSize >= 0) {
        // A scalable font has one base size and no smallest size of its
        // own: the base is 0 x 0 (the designer takes it as one dot), so
        // every size the user asks for stands. Echoing the size asked for
        // (the cell height the font was enumerated with) would make that
        // the smallest size the font could have.
        Put16(p, length, l.OneSize, 1);
        Put16(p, length, l.BaseWidth, 0);
        Put16(p, length, l.BaseHeight, 0);
        Put16(p, length, l.Leading, 0);
    }
    return r.Logged(1);
}

// A parameter by its id: from the profile, or where the device mode keeps
// it (its offset counted from the end of the private area).
int AnswerParameter(const TVirtualDriverProfile& pr, const TDevModeBuffer& devMode, const TRecordAnswer& r)
{
    using namespace DriverRec;
    BYTE* p = r.p;
    const int length = r.length;
    const DEVMODE* dm = devMode.Get();
    // The further fields are read only if the private area has one of the two larger sizes and the
    // buffer really holds that many bytes after the public part.
    const bool wide = dm &&
                      (dm->dmDriverExtra == sizeof(TVirtualDevModePrivateWide) ||
                       dm->dmDriverExtra == sizeof(TVirtualDevModePrivateCard)) &&
                      devMode.Size() >= size_t(dm->dmSize) + dm->dmDriverExtra;
    // The private area begins right after the public part, whose length is dmSize.
    const BYTE* priv = dm ? devMode.Bytes() + dm->dmSize : nullptr;
    if (length < ParameterSize)
        return r.Logged(0);
    const int id = Get16(p, length, ParamId);
    int offset = 0, value = 0;
    bool present = pr.Parameters.count(id) != 0;
    if (present)
        value = pr.Parameters.at(id).Value;
    // The device mode is looked at after the profile and replaces its value, so for the ids it
    // keeps the current setting wins. The list text still comes from the profile.
    if (priv) {
        const int extra = dm->dmDriverExtra;
        if (id == 304) {
            offset = extra - int(offsetof(TVirtualDevModePrivate, Rotate180));
            value = ReadLE16(priv + offsetof(TVirtualDevModePrivate, Rotate180));
            present = true;
        } else if (wide && (id == 306 || id == 307 || id == 219 || id == 382)) {
            // These are the four fields' positions in the private area. With an area of 80 bytes,
            // id 307 at 48 is reported as 80 - 48 = 32 from the end.
            const int at = id == 306 ? 44 : id == 307 ? 48 : id == 219 ? 52 : 56;
            offset = extra - at;
            value = int32_t(ReadLE32(priv + at));
            present = true;
        }
    }
    if (!present)
        return r.Logged(0);
    // The conditional yields a temporary string, which the reference keeps alive until the
    // function returns.
    const std::string& text = pr.Parameters.count(id) ? pr.Parameters.at(id).List : std::string();
    Put16(p, length, ParamKind, id == 304 ? 4 : 1);
    // Has to be read before the next line puts the real length into the same word. A caller first
    // asks with 0 to learn the length, then asks again with exactly that number to get the text.
    const int asked = Get16(p, length, ParamListLength);
    Put16(p, length, ParamListLength, int(text.size()));
    Put32(p, length, ParamValue, uint32_t(value));
    Put16(p, length, ParamOffset, offset);
    // Any other length leaves the text out. It is copied without a terminator, so the reader goes
    // by the length word.
    if (asked > 0 && asked == int(text.size()) && length >= ParameterSize + asked)
        std::memcpy(p + ParamList, text.data(), text.size());
    return r.Logged(1);
}

// A picture record: its header checked, its bits unpacked and handed to
// the page.
int AnswerPicture(TVirtualPageRenderer* renderer, const TRecordAnswer& r)
{
    BYTE* p = r.p;
    const int length = r.length;
    // Header: i16 15, width, height, stride, format, i32 data length.
    const int width = Get16(p, length, 2), height = Get16(p, length, 4), stride = Get16(p, length, 6);
    const int format = Get16(p, length, 8);
    const uint32_t data = length >= 14 ? ReadLE32(p + 10) : 0;
    // The length test comes first because length - 14 would otherwise turn into a huge unsigned
    // number. A negative data length also reads as huge and is refused. The product is taken in 64
    // bits and limited to 256 MB before anything is allocated for it.
    if (length < 14 || width <= 0 || height <= 0 || stride <= 0 || data > uint32_t(length - 14) ||
        int64_t(stride) * height > (int64_t(1) << 28)) {
        r.log += FormattedLine("DRIVER 6116 MALFORMED SIZE %d%.0d%.0d\n", length, 0, 0);
        r.result = -1;
        return -3;
    }
    std::vector<uint8_t> bits;
    // Only format 1 is packed; its unpacked size is stride times height. Other formats are handed
    // on as they arrived.
    if (format == 1) {
        bits.resize(size_t(stride) * size_t(height));
        if (!DecompressDriverBits(p + 14, data, bits.size(), bits.data())) {
            r.log += FormattedLine("DRIVER 6116 BADDATA %d %d %d\n", width, height, int(data));
            r.result = -1;
            return -3;
        }
    }
    r.log += FormattedLine("DRIVER 6116 PICTURE %d %d FORMAT %d\n", width, height, format);
    // Without a renderer the picture is still checked, unpacked and logged. Both data pointers are
    // good only during the call, since bits is local and the payload belongs to the packet.
    if (renderer && format == 1)
        renderer->TakePicture(width, height, stride, format, bits.data(), bits.size());
    else if (renderer)
        renderer->TakePicture(width, height, stride, format, p + 14, data);
    r.result = 1;
    return 0;
}

// Records not decoded here are logged as they came.
int LogRawRecord(const TRecordAnswer& r)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < r.length; ++i) {
        hex += digits[r.p[i] >> 4];
        hex += digits[r.p[i] & 15];
    }
    // The digits are appended outside FormattedLine, whose 160-character buffer would cut them.
    r.log += FormattedLine("DRIVER %d SIZE %d RAW %.0d", r.command, r.length, 0) + hex + "\n";
    r.result = 1;
    return 0;
}

} // namespace

// Returns 0 for a handled record and -3 for one whose content was not accepted; the number for the
// status word goes into result. The first two answer functions see every command, so the switch
// gets only what both passed over.
int TVirtualDriverProtocol::Answer(int command, BYTE* p, int length, int& result, std::string& log)
{
    const TVirtualDriverProfile& pr = profile_;
    // A page record starts a page: its request list is asked for anew.
    if (command == 6098)
        requestsGiven_ = false;
    const TRecordAnswer r{command, p, length, result, log};
    if (AnswerSetting(pr, r) || AnswerList(pr, r))
        return 0;
    switch (command) {
    case DriverCmd::Font:
        return AnswerFont(pr, r);
    case CardOp::Download:
    case CardOp::Remove:
    case CardOp::Format:
    case CardOp::MemoryUsed:
    case CardOp::StatusPrint:
    case CardOp::TestPrint:
        AnswerVirtualCardOperation(pr, command, p, length, result, log);
        return 0;
    case DriverCmd::MemoryCard:
    case DriverCmd::CardInfo:
    case DriverCmd::CardDetails:
        AnswerVirtualCardCommand(pr, command, p, length);
        return r.Logged(1);
    case DriverCmd::TagType: {
        const int index = Get16(p, length, DriverRec::TagTypeIndex);
        // The word holds the next index to ask for, and 0 ends the walk. With two tag types, index
        // 0 gives 1, index 1 gives 2 and index 2 gives 0.
        Put16(p, length, DriverRec::TagTypeEnd, index >= 0 && index < pr.TagTypes ? index + 1 : 0);
        AnswerVirtualRfidRecord(pr, command, p, length);
        return r.Logged(1);
    }
    case DriverCmd::DataField: {
        const int index = Get16(p, length, DriverRec::DataFieldIndex);
        // The same walk as for the tag types, over the number of data fields.
        Put16(p, length, DriverRec::DataFieldEnd, index >= 0 && index < pr.DataFields ? index + 1 : 0);
        AnswerVirtualRfidRecord(pr, command, p, length);
        return r.Logged(1);
    }
    case RfidRec::EncodeCommand:
        if (!DecodeVirtualRfidEncode(p, length, log)) {
            result = 0;
            return -3;
        }
        result = 1;
        return 0;
    case DriverCmd::Parameter:
        return AnswerParameter(pr, devMode_, r);
    case DriverCmd::Query6094: {
        // The count query answers Answer6094 until the list has been fetched, then 0 until command
        // 6098 starts the next page, so a caller that repeats the query comes to an end.
        if (length == 0)
            return r.Logged(requestsGiven_ ? 0 : pr.Answer6094);
        // The list: as many entries as asked for and listed.
        const int n = std::min(int(pr.Requests6094.size()), length / 3);
        for (int i = 0; i < n; ++i) {
            // Each entry takes three bytes, a word and a flags byte, so a 10-byte payload holds 3.
            // n is limited by length / 3, which keeps the direct byte write inside the payload.
            Put16(p, length, 3 * i, pr.Requests6094[size_t(i)].first);
            p[3 * i + 2] = BYTE(pr.Requests6094[size_t(i)].second);
        }
        // Set even if not all entries fitted; the count query then answers 0 for the rest of the
        // page.
        requestsGiven_ = true;
        return r.Logged(n);
    }
    case DriverCmd::Band:
        // The object record places what follows; its band is the whole
        // object.
        if (renderer_)
            renderer_->Take(DriverCmd::Band, p, length, log);
        // Copies the eight bytes at 8 to 28 through 35, hence the test for 36. It comes after the
        // renderer has seen the record as it was sent.
        if (length >= 36)
            std::memmove(p + 28, p + 8, 8);
        // The result 2 says that more bands follow and 1 that this is the last. With Bands6095 at
        // 2, the answers run 2, 2, 1 and then start over.
        if (bandsLeft_ > 0) {
            --bandsLeft_;
            return r.Logged(2);
        }
        bandsLeft_ = pr.Bands6095;
        return r.Logged(1);
    case DriverCmd::Picture:
        return AnswerPicture(renderer_, r);
    default:
        // Without a renderer even the records it could decode end up as raw log lines.
        if (renderer_ && TVirtualPageRenderer::Decodes(command)) {
            const int answered = renderer_->Take(command, p, length, log);
            result = answered;
            // The caller gets -3 for any refusal, while the status word keeps the renderer's own
            // number.
            return answered < 0 ? -3 : 0;
        }
        return LogRawRecord(r);
    }
}

TGdiDeviceFont DeviceFontOf(const TVirtualFont& font)
{
    TGdiDeviceFont device;
    device.Face = font.Face;
    device.Scalable = font.Scalable;
    device.Height = font.Height;
    // Half the height, as AnswerFont reports for fixed fonts: 24 gives 12.
    device.AveWidth = font.Height / 2;
    return device;
}

// Looks the face up without regard to case, then falls back to the first font, and for an empty
// list to a default TVirtualFont. DeviceFontOutlineFace therefore always gets a filled-in font to
// go by.
std::string ResidentFontOutline(const std::vector<TVirtualFont>& fonts, const std::string& face)
{
    const TVirtualFont* found = fonts.empty() ? nullptr : &fonts.front();
    for (const TVirtualFont& f : fonts)
        if (EqualNoCase(f.Face, face)) {
            found = &f;
            break;
        }
    return DeviceFontOutlineFace(DeviceFontOf(found ? *found : TVirtualFont()));
}
