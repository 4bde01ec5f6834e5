// The memory-card side of the virtual label printer: the card record
// (6099), the slot names and installed card files (6100), the per-slot
// plug-in details (6122), the driver log every packet goes to, and the
// faults tests can ask for.
#include "drivers/DriverInterface.h"
#include "drivers/VirtualDriverProtocol.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The limit counts text bytes only, so callers that fill a record field pass its size minus one
// and leave the last byte for the terminator PutField keeps. An embedded NUL is refused because a
// reader of the field would stop there. Empty text fits.
bool TextFits(const std::string& text, size_t room)
{
    return text.size() <= room && text.find('\0') == std::string::npos;
}

// Copies text into a zero-filled field of room bytes, keeping a terminator.
void PutField(BYTE* p, int length, int at, const std::string& text, int room)
{
    // A field that does not lie wholly inside the payload is left out rather than cut, so a short
    // record never gets half a field.
    if (at < 0 || room <= 0 || at + room > length)
        return;
    std::memset(p + at, 0, size_t(room));
    std::memcpy(p + at, text.data(), std::min(text.size(), size_t(room - 1)));
}

void PutWord(BYTE* p, int length, int at, int value)
{
    // Only the low 16 bits are stored, so -1 goes out as 0xFFFF.
    if (at >= 0 && at + 2 <= length)
        WriteLE16(p + at, uint16_t(value));
}

} // namespace

// Reads the values present in the map and leaves the members of absent ones alone. Members are
// written even when a later value is wrong, so the caller hands in a working copy. bad is set but
// never cleared here: a name already in it also makes the return false.
bool ParseVirtualCardProfile(const std::map<std::string, std::string>& values, TVirtualDriverProfile& p,
                             std::string& bad)
{
    auto get = [&](const char* name, std::string& text) {
        const auto it = values.find(name);
        if (it == values.end())
            return false;
        text = it->second;
        return true;
    };
    std::string text;
    struct Single {
        const char* name;
        long lo, hi;
        int* target;
    };
    // The table writes through int pointers, so these two settings pass through local ints.
    // Starting from the present values keeps them when their names are absent.
    int noTrailer = p.NoTrailer, shortPrivate = p.ShortPrivate;
    const Single singles[] = {{"SlotCount", -1, DriverRec::CardSlots, &p.SlotCount},
                              {"FirstSlot", 0, 255, &p.FirstSlot},
                              {"SlotDetails", 0, 1, &p.SlotDetails},
                              {"NoTrailer", 0, 1, &noTrailer},
                              {"ShortPrivate", 0, 1, &shortPrivate}};
    for (const Single& s : singles)
        if (get(s.name, text) && !ProfileInt(text, s.lo, s.hi, *s.target))
            bad = s.name;
    p.NoTrailer = noTrailer != 0;
    p.ShortPrivate = shortPrivate != 0;
    if (get("CardCaps", text)) {
        const std::vector<std::string> f = SplitProfileList(text, '|');
        if (f.size() != 2 || !ProfileInt(f[0], -32768, 32767, p.CardCaps[0]) ||
            !ProfileInt(f[1], -32768, 32767, p.CardCaps[1]))
            bad = "CardCaps";
    }
    if (get("SlotFiles", text)) {
        // Positions are slots: "a;;c" leaves slot 1 with an empty file name and puts c in slot 2.
        p.SlotFiles = SplitProfileList(text, ';');
        if (p.SlotFiles.size() > size_t(DriverRec::CardSlots) ||
            !std::all_of(p.SlotFiles.begin(), p.SlotFiles.end(),
                         [](const std::string& f) { return TextFits(f, DriverRec::CardSlotFileSize - 1); }))
            bad = "SlotFiles";
    }
    if (get("SlotPlugins", text)) {
        p.SlotPlugins.clear();
        const std::vector<std::string> entries = SplitProfileList(text, ';');
        if (entries.size() > size_t(DriverRec::CardSlots))
            bad = "SlotPlugins";
        for (const std::string& entry : entries) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            TVirtualDriverProfile::SlotPlugin plugin;
            // An entry is flag|name|text, as in "1|abc|def". Name and text may be empty, but both
            // separators must be there.
            if (f.size() != 3 || !ProfileInt(f[0], 0, 0xFFFF, plugin.Flag) ||
                !TextFits(f[1], DriverRec::CardDetailsTextSize - 1) || !TextFits(f[2], DriverRec::CardDetailsTextSize - 1)) {
                bad = "SlotPlugins";
                break;
            }
            plugin.Name = f[1];
            plugin.Text = f[2];
            p.SlotPlugins.push_back(plugin);
        }
    }
    // An empty value is accepted and turns the log off, since AppendVirtualDriverLog does nothing
    // without a path.
    if (get("DriverLog", text)) {
        if (!TextFits(text, 1024))
            bad = "DriverLog";
        p.DriverLog = text;
    }
    if (get("CardStore", text)) {
        if (!TextFits(text, 1024))
            bad = "CardStore";
        p.CardStore = text;
    }
    const std::pair<const char*, std::set<int>*> lists[] = {{"Unhandled", &p.Unhandled}, {"Echo", &p.Echo}};
    for (const auto& [name, target] : lists) {
        if (!get(name, text))
            continue;
        // The value replaces the earlier set instead of adding to it, and a command listed twice
        // counts once.
        target->clear();
        for (const std::string& c : SplitProfileList(text, ';')) {
            int command = 0;
            if (!ProfileInt(c, 0, 32767, command)) {
                bad = name;
                break;
            }
            target->insert(command);
        }
    }
    return bad.empty();
}

// Fills the payload in place and returns whether the command is one of these three. The result
// word and the log line are left to the caller. Fields beyond length are skipped, so a short
// record is answered as far as it reaches.
bool AnswerVirtualCardCommand(const TVirtualDriverProfile& pr, int command, BYTE* p, int length)
{
    using namespace DriverRec;
    switch (command) {
    case DriverCmd::CardInfo:
        PutWord(p, length, CardInfoCapsA, pr.CardCaps[0]);
        PutWord(p, length, CardInfoCapsB, pr.CardCaps[1]);
        PutWord(p, length, CardInfoSlotCount, pr.SlotCount);
        PutWord(p, length, CardInfoDetails, pr.SlotDetails);
        PutWord(p, length, CardInfoFirstSlot, pr.FirstSlot);
        return true;
    case DriverCmd::MemoryCard:
        for (size_t i = 0; i < pr.Slots.size() && i < size_t(CardSlots); ++i)
            PutField(p, length, CardSlotNames + int(i) * CardSlotNameSize, pr.Slots[i], CardSlotNameSize);
        for (size_t i = 0; i < pr.SlotFiles.size() && i < size_t(CardSlots); ++i)
            PutField(p, length, CardSlotFiles + int(i) * CardSlotFileSize, pr.SlotFiles[i], CardSlotFileSize);
        return true;
    case DriverCmd::CardDetails:
        // With the details switched off the command still counts as answered, and its payload goes
        // back as it came.
        if (!pr.SlotDetails)
            return true;
        for (size_t i = 0; i < pr.Slots.size() && i < size_t(CardSlots); ++i)
            PutField(p, length, CardSlotNames + int(i) * CardSlotNameSize, pr.Slots[i], CardSlotNameSize);
        // Entry i belongs to slot i. Slots beyond the list keep the bytes the record arrived with.
        for (size_t i = 0; i < pr.SlotPlugins.size() && i < size_t(CardSlots); ++i) {
            const int at = int(i);
            PutWord(p, length, CardDetailsFlags + 2 * at, pr.SlotPlugins[i].Flag);
            PutField(p, length, CardDetailsPlugins + at * CardDetailsTextSize, pr.SlotPlugins[i].Name,
                     CardDetailsTextSize);
            PutField(p, length, CardDetailsTexts + at * CardDetailsTextSize, pr.SlotPlugins[i].Text,
                     CardDetailsTextSize);
        }
        return true;
    default:
        return false;
    }
}

// Binary mode keeps each newline a single byte. A file that cannot be opened is passed over
// without telling the caller, so logging does not change how a packet is answered.
void AppendVirtualDriverLog(const TVirtualDriverProfile& profile, const std::string& lines)
{
    if (profile.DriverLog.empty() || lines.empty())
        return;
    // Opened, appended and closed per packet, so the log is complete at
    // every moment (a test or a user reads it while the program runs).
    if (FILE* f = std::fopen(profile.DriverLog.c_str(), "ab")) {
        std::fwrite(lines.data(), 1, lines.size(), f);
        std::fclose(f);
    }
}

// Builds the tag, the byte count and the bytes in hexadecimal: tag "IN" with bytes 0x1B 0x40 gives
// "IN 2 1b40" and a newline. A negative size prints as 0; a null pointer prints the size but no
// digits.
std::string VirtualPacketLine(const char* tag, const char* bytes, int size)
{
    static const char digits[] = "0123456789abcdef";
    std::string line = std::string(tag) + " " + std::to_string(std::max(size, 0)) + " ";
    const size_t start = line.size();
    const size_t count = bytes && size > 0 ? size_t(size) : 0;
    // Two characters for each byte and one for the newline, which line.back() fills at the end.
    line.resize(start + 2 * count + 1);
    for (size_t i = 0; i < count; ++i) {
        // The cast matters where char is signed: a byte such as 0xA5 would otherwise shift to a
        // negative index. Here it gives 'a' and then '5'.
        line[start + 2 * i] = digits[static_cast<unsigned char>(bytes[i]) >> 4];
        line[start + 2 * i + 1] = digits[static_cast<unsigned char>(bytes[i]) & 15];
    }
    line.back() = '\n';
    return line;
}
