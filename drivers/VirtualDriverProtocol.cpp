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
bool Number(const std::string& text, long lo, long hi, long& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    const char* s = text.c_str();
    char* end = nullptr;
    long v = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        v = std::strtol(s + 2, &end, 16);
    else
        v = std::strtol(s, &end, 10);
    if (!end || *end || end == s || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

// A name of 1 to max bytes without separators or NUL.
bool Name(const std::string& text, size_t max)
{
    return !text.empty() && text.size() <= max && text.find('\0') == std::string::npos;
}

void Put16(BYTE* p, int length, int at, int value)
{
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
    return at >= 0 && at + 2 <= length ? int16_t(ReadLE16(p + at)) : 0;
}

void PutText(BYTE* p, int length, int at, const std::string& text, int room)
{
    if (at < 0 || room <= 0 || at + room > length)
        return;
    std::memset(p + at, 0, size_t(room));
    std::memcpy(p + at, text.data(), std::min(text.size(), size_t(room - 1)));
}

bool EqualNoCase(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string Line(const char* format, int a, int b, int c)
{
    char line[160];
    std::snprintf(line, sizeof line, format, a, b, c);
    return line;
}

} // namespace

std::vector<std::string> SplitProfileList(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    if (text.empty())
        return parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return parts;
        start = at + 1;
    }
}

bool ProfileInt(const std::string& text, long lo, long hi, int& value)
{
    long v = 0;
    if (!Number(text, lo, hi, v))
        return false;
    value = int(v);
    return true;
}

bool ParseVirtualDriverProfile(const std::map<std::string, std::string>& values, TVirtualDriverProfile& profile,
                               std::string* error)
{
    TVirtualDriverProfile p = profile;
    std::string bad;
    auto get = [&](const char* name, std::string& text) {
        auto it = values.find(name);
        if (it == values.end())
            return false;
        text = it->second;
        return true;
    };
    struct Single {
        const char* name;
        long lo, hi;
        int* target;
    };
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
    std::string text;
    for (const Single& s : singles)
        if (get(s.name, text) && !ProfileInt(text, s.lo, s.hi, *s.target))
            bad = s.name;
    auto fields = [&](const char* name, int* target, size_t count, long lo, long hi) {
        if (!get(name, text))
            return;
        const std::vector<std::string> parts = SplitProfileList(text, '|');
        if (parts.size() != count)
            bad = name;
        for (size_t i = 0; i < parts.size() && i < count; ++i)
            if (!ProfileInt(parts[i], lo, hi, target[i]))
                bad = name;
    };
    fields("Counter", p.Counter, 5, 0, 32767);
    fields("Clock", p.Clock, 3, 0, 1024);
    fields("OptionDefault", p.OptionDefault, 3, -32768, 32767);
    if (get("Fonts", text)) {
        p.Fonts.clear();
        for (const std::string& entry : SplitProfileList(text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            TVirtualFont font;
            int scalable = 1;
            if (f.size() != 5 || !Name(f[0], 31) || !ProfileInt(f[1], 0, 32767, font.Id) ||
                !ProfileInt(f[2], 0, 1, scalable) || !ProfileInt(f[3], 0, 0xFFFF, font.Flags) ||
                !ProfileInt(f[4], 0, 1000, font.Height)) {
                bad = "Fonts";
                break;
            }
            font.Face = f[0];
            font.Scalable = scalable != 0;
            p.Fonts.push_back(font);
        }
    }
    if (get("Formats", text)) {
        p.Formats.clear();
        for (const std::string& entry : SplitProfileList(text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            int id = 0;
            if (f.size() != 2 || !ProfileInt(f[0], 1000, 1999, id) || !Name(f[1], 15)) {
                bad = "Formats";
                break;
            }
            p.Formats.emplace_back(id, f[1]);
        }
    }
    if (get("Options", text)) {
        p.Options.clear();
        for (const std::string& entry : SplitProfileList(text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            TVirtualDriverProfile::Option o;
            if (f.size() != 5 || !Name(f[0], 15) || !ProfileInt(f[1], -32768, 32767, o.Kind) ||
                !ProfileInt(f[2], 0, 32767, o.ParamId) || !ProfileInt(f[3], -32768, 32767, o.Value1) ||
                !ProfileInt(f[4], -32768, 32767, o.Value2)) {
                bad = "Options";
                break;
            }
            o.Name = f[0];
            p.Options.push_back(o);
        }
    }
    if (get("Parameters", text)) {
        p.Parameters.clear();
        for (const std::string& entry : SplitProfileList(text, ';')) {
            const size_t eq = entry.find('=');
            int id = 0;
            TVirtualDriverProfile::Parameter param;
            std::string value = eq == std::string::npos ? "" : entry.substr(eq + 1);
            const size_t bar = value.find('|');
            if (bar != std::string::npos) {
                param.List = value.substr(bar + 1);
                value.erase(bar);
            }
            if (eq == std::string::npos || !ProfileInt(entry.substr(0, eq), 0, 32767, id) ||
                !ProfileInt(value, -0x7FFFFFFF, 0x7FFFFFFF, param.Value) || param.List.size() > 4000) {
                bad = "Parameters";
                break;
            }
            p.Parameters[id] = param;
        }
    }
    auto names = [&](const char* name, std::vector<std::string>& target, size_t max, size_t room) {
        if (!get(name, text))
            return;
        target = SplitProfileList(text, ';');
        if (target.size() > max || !std::all_of(target.begin(), target.end(), [&](auto& n) { return Name(n, room); }))
            bad = name;
    };
    names("Pictures", p.Pictures, 4096, 255);
    names("Slots", p.Slots, DriverRec::CardSlots, DriverRec::CardSlotNameSize - 1);
    if (get("ExportTargets", text)) {
        p.ExportTargets.clear();
        const std::vector<std::string> entries = SplitProfileList(text, ';');
        if (entries.size() > size_t(DriverRec::ExportMaxTargets))
            bad = "ExportTargets";
        for (const std::string& entry : entries) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            int flags = 0;
            if (f.size() != 2 || !Name(f[0], 63) || !ProfileInt(f[1], 0, 255, flags)) {
                bad = "ExportTargets";
                break;
            }
            p.ExportTargets.emplace_back(f[0], flags);
        }
    }
    const char* colorNames[2] = {"Colors", "Colors1"};
    for (int k = 0; k < 2; ++k) {
        if (!get(colorNames[k], text))
            continue;
        p.Colors[k].clear();
        for (const std::string& c : SplitProfileList(text, ';')) {
            long v = 0;
            if (!Number(c, 0, 0xFFFFFF, v) || p.Colors[k].size() >= 256) {
                bad = colorNames[k];
                break;
            }
            p.Colors[k].push_back(uint32_t(v));
        }
    }
    if (get("Requests6094", text)) {
        p.Requests6094.clear();
        for (const std::string& entry : SplitProfileList(text, ';')) {
            const std::vector<std::string> f = SplitProfileList(entry, '|');
            int kind = 0, flags = 0;
            if (f.size() != 2 || !ProfileInt(f[0], -32768, 32767, kind) || !ProfileInt(f[1], 0, 255, flags) ||
                p.Requests6094.size() >= 4096) {
                bad = "Requests6094";
                break;
            }
            p.Requests6094.emplace_back(kind, flags);
        }
    }
    if (get("Fail", text)) {
        p.Fail.clear();
        for (const std::string& c : SplitProfileList(text, ';')) {
            int command = 0;
            if (!ProfileInt(c, 0, 32767, command)) {
                bad = "Fail";
                break;
            }
            p.Fail.insert(command);
        }
    }
    ParseVirtualCardProfile(values, p, bad);
    ParseVirtualRfidTables(values, p, bad);
    if (!bad.empty()) {
        if (error)
            *error = "\"" + bad + "\" is not a valid driver profile value";
        return false;
    }
    profile = std::move(p);
    return true;
}

TVirtualDriverProtocol::TVirtualDriverProtocol(const TVirtualDriverProfile& profile, const TDevModeBuffer& devMode)
    : profile_(profile), devMode_(devMode), bandsLeft_(profile.Bands6095)
{
}

int TVirtualDriverProtocol::Handle(const char* in, int size, char* answer, int answerSize, std::string& log)
{
    if (!in || size < DriverPacketHeader) {
        log += Line("DRIVER MALFORMED SIZE %d%.0d%.0d\n", std::max(size, 0), 0, 0);
        return -2;
    }
    const int sizeWord = int16_t(ReadLE16(in));
    const int command = int16_t(ReadLE16(in + 2));
    if (command < 0)
        return size;   // the extended path confirms its command: nothing to answer
    // The designer's packets count their size word without itself; the
    // downloader's count the whole packet. The word holds the low 16 bits of
    // that count, so a packet longer than 32 KB (a large picture) is taken
    // by the escape's length.
    const uint16_t word = ReadLE16(in);
    if (word != uint16_t(size - 2) && word != uint16_t(size)) {
        log += Line("DRIVER %d MALFORMED SIZE %d WORD %d\n", command, size, sizeWord);
        return -2;
    }
    if (!answer || answerSize < size)
        return -2;
    if (answer != in)
        std::memcpy(answer, in, size_t(size));
    BYTE* packet = reinterpret_cast<BYTE*>(answer);
    const int length = size - DriverPacketHeader;
    int result = 0;
    if (profile_.Fail.count(command)) {
        log += Line("DRIVER %d SIZE %d FAILED -1%.0d\n", command, length, 0);
        return -1;
    }
    if (profile_.Echo.count(command)) {
        log += Line("DRIVER %d SIZE %d ECHO%.0d\n", command, length, 0);
        return size;
    }
    const int sent = ReadLE16(packet + 4);
    WriteLE16(packet + 4, 0);
    const int code = Answer(command, packet + DriverPacketHeader, length, result, log);
    // A command the driver leaves unhandled keeps the status word it came with.
    WriteLE16(packet + 4, uint16_t(profile_.Unhandled.count(command) ? sent : result));
    return code < 0 ? code : size;
}

int TVirtualDriverProtocol::Answer(int command, BYTE* p, int length, int& result, std::string& log)
{
    using namespace DriverRec;
    const TVirtualDriverProfile& pr = profile_;
    const int version = pr.InterfaceVersion();
    // A page record starts a page: its request list is asked for anew.
    if (command == 6098)
        requestsGiven_ = false;
    // The records' own first word is their size; the answer keeps it.
    auto logged = [&](int res) {
        result = res;
        log += Line("DRIVER %d SIZE %d RESULT %d\n", command, length, res);
        return 0;
    };
    // A list of count entries of entrySize bytes: the count query (no
    // payload) answers the count; the list query fills what fits.
    auto list = [&](int count, int entrySize, auto fill) {
        if (length == 0)
            return logged(count);
        const int n = std::min(count, length / entrySize);
        for (int i = 0; i < n; ++i)
            fill(p + i * entrySize, i);
        return logged(n);
    };
    const DEVMODE* dm = devMode_.Get();
    const bool wide = dm &&
                      (dm->dmDriverExtra == sizeof(TVirtualDevModePrivateWide) ||
                       dm->dmDriverExtra == sizeof(TVirtualDevModePrivateCard)) &&
                      devMode_.Size() >= size_t(dm->dmSize) + dm->dmDriverExtra;
    const BYTE* priv = dm ? devMode_.Bytes() + dm->dmSize : nullptr;
    switch (command) {
    case DriverCmd::Counter:
        for (int i = 0; i < 5; ++i)
            Put16(p, length, 2 + 2 * i, pr.Counter[i]);
        return logged(1);
    case DriverCmd::OptionDefault:
        for (int i = 0; i < 3; ++i)
            Put16(p, length, 2 + 2 * i, pr.OptionDefault[i]);
        return logged(1);
    case DriverCmd::Drawing:
        Put16(p, length, 2, pr.DrawingMode);
        return logged(1);
    case DriverCmd::Formats:
        return list(int(pr.Formats.size()), FormatSize, [&](BYTE* r, int i) {
            std::memset(r, 0, FormatSize);
            PutText(r, FormatSize, FormatName, pr.Formats[size_t(i)].second, FormatNameSize);
            WriteLE16(r + FormatId, uint16_t(pr.Formats[size_t(i)].first));
            std::memset(r + FormatCharset, 0xFF, 32);
        });
    case DriverCmd::FontAttributes:
        Put16(p, length, 2, pr.FontAttributes);
        return logged(1);
    case DriverCmd::Font: {
        if (length != FontQuerySize(version))
            return logged(0);
        const FontLayout l = FontQueryLayout(version);
        const std::string face(reinterpret_cast<const char*>(p + 4), strnlen(reinterpret_cast<const char*>(p + 4),
                                                                              size_t(l.FaceSize)));
        const TVirtualFont* font = nullptr;
        for (const TVirtualFont& f : pr.Fonts)
            if (EqualNoCase(f.Face, face))
                font = &f;
        if (!font) {
            Put16(p, length, l.FontId, -1);
            return logged(1);
        }
        Put16(p, length, l.FontId, font->Id);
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
        return logged(1);
    }
    case DriverCmd::Barcode:
        Put16(p, length, 2, pr.BarcodeFlags ? 1 : 0);
        Put16(p, length, 4, pr.BarcodeFlags);
        return logged(1);
    case DriverCmd::Box:
    case DriverCmd::Line:
    case DriverCmd::Ellipse:
    case DriverCmd::InverseBox:
        Put16(p, length, 2, 1);
        Put16(p, length, 4, 2);
        Put16(p, length, 8, 2);
        return logged(1);
    case DriverCmd::ObjectMode:
        Put16(p, length, 2, pr.ObjectMode);
        Put16(p, length, 4, 0);
        return logged(1);
    case DriverCmd::Clock:
        Put16(p, length, 2, pr.Clock[0]);
        Put16(p, length, 4, pr.Clock[1]);
        Put16(p, length, 6, pr.Clock[2]);
        return logged(1);
    case DriverCmd::ClockList1:
    case DriverCmd::ClockList2: {
        const int count = pr.Clock[command == DriverCmd::ClockList1 ? 1 : 2];
        return list(count, ClockEntrySize, [&](BYTE* r, int i) {
            std::memset(r, 0, ClockEntrySize);
            std::snprintf(reinterpret_cast<char*>(r), ClockEntrySize, "%s%d",
                          command == DriverCmd::ClockList1 ? "HH:MM" : "DD.MM.YY", i);
        });
    }
    case DriverCmd::Limits:
        Put32(p, length, 2, uint32_t(pr.MaxCopies));
        Put16(p, length, 8, pr.LimitsFlags);
        Put16(p, length, 10, pr.Colors[0].empty() && pr.Colors[1].empty() ? 0 : 1);
        Put16(p, length, 16, pr.KeepsVariables);
        return logged(1);
    case DriverCmd::PictureMemory:
        Put16(p, length, PicMemSupported, pr.Pictures.empty() ? 0 : 1);
        Put16(p, length, PicMemList1Count, 2);
        Put16(p, length, PicMemList1, 1);
        Put16(p, length, PicMemList1 + 2, 2);
        Put16(p, length, PicMemList2Count, 2);
        Put16(p, length, PicMemList2, 1);
        Put16(p, length, PicMemList2 + 2, 2);
        Put16(p, length, PicMemFlags, 0x1F);
        return logged(1);
    case DriverCmd::StoredPictures:
        return list(int(pr.Pictures.size()), StoredPictureSize, [&](BYTE* r, int i) {
            PutText(r, StoredPictureSize, StoredPictureName, pr.Pictures[size_t(i)], 256);
        });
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
        return logged(1);
    case DriverCmd::ExportTargets: {
        Put16(p, length, ExportCount, int(pr.ExportTargets.size()));
        for (size_t i = 0; i < pr.ExportTargets.size() && i < size_t(ExportMaxTargets); ++i) {
            PutText(p, length, ExportNames + int(i) * ExportNameSize, pr.ExportTargets[i].first, ExportNameSize);
            if (ExportFlags + int(i) < length)
                p[ExportFlags + i] = BYTE(pr.ExportTargets[i].second);
        }
        return logged(1);
    }
    case DriverCmd::Identification:
        Put16(p, length, IdentLanguage, pr.LanguageId);
        Put16(p, length, IdentModel, pr.ModelId);
        return logged(1);
    case DriverCmd::Status:
        Put16(p, length, 24, pr.ReadStore);
        return logged(1);
    case DriverCmd::TagType: {
        const int index = Get16(p, length, TagTypeIndex);
        Put16(p, length, TagTypeEnd, index >= 0 && index < pr.TagTypes ? index + 1 : 0);
        AnswerVirtualRfidRecord(pr, command, p, length);
        return logged(1);
    }
    case DriverCmd::DataField: {
        const int index = Get16(p, length, DataFieldIndex);
        Put16(p, length, DataFieldEnd, index >= 0 && index < pr.DataFields ? index + 1 : 0);
        AnswerVirtualRfidRecord(pr, command, p, length);
        return logged(1);
    }
    case RfidRec::EncodeCommand:
        if (!DecodeVirtualRfidEncode(p, length, log)) {
            result = 0;
            return -3;
        }
        result = 1;
        return 0;
    case DriverCmd::Options:
        return list(int(pr.Options.size()), OptionSize, [&](BYTE* r, int i) {
            const auto& o = pr.Options[size_t(i)];
            std::memset(r, 0, OptionSize);
            WriteLE16(r, OptionSize);
            PutText(r, OptionSize, OptionName, o.Name, 16);
            WriteLE16(r + OptionKind, uint16_t(o.Kind));
            WriteLE16(r + OptionParamId, uint16_t(o.ParamId));
            WriteLE16(r + OptionValue1, uint16_t(o.Value1));
            WriteLE16(r + OptionValue2, uint16_t(o.Value2));
        });
    case DriverCmd::Colors: {
        const int kind = Get16(p, length, 2);
        const auto& colors = pr.Colors[kind == 1 ? 1 : 0];
        const int asked = Get16(p, length, 4);
        if (asked <= 0) {
            Put16(p, length, 4, int(colors.size()));
            return logged(1);
        }
        const int n = std::min({asked, int(colors.size()), (length - 6) / 4});
        for (int i = 0; i < n; ++i)
            Put32(p, length, 6 + 4 * i, colors[size_t(i)]);
        return logged(1);
    }
    case DriverCmd::Parameter: {
        if (length < ParameterSize)
            return logged(0);
        const int id = Get16(p, length, ParamId);
        // Where the device mode keeps the parameter, counted from its end.
        int offset = 0, value = 0;
        bool present = pr.Parameters.count(id) != 0;
        if (present)
            value = pr.Parameters.at(id).Value;
        if (priv) {
            const int extra = dm->dmDriverExtra;
            if (id == 304) {
                offset = extra - int(offsetof(TVirtualDevModePrivate, Rotate180));
                value = ReadLE16(priv + offsetof(TVirtualDevModePrivate, Rotate180));
                present = true;
            } else if (wide && (id == 306 || id == 307 || id == 219 || id == 382)) {
                const int at = id == 306 ? 44 : id == 307 ? 48 : id == 219 ? 52 : 56;
                offset = extra - at;
                value = int32_t(ReadLE32(priv + at));
                present = true;
            }
        }
        if (!present)
            return logged(0);
        const std::string& text = pr.Parameters.count(id) ? pr.Parameters.at(id).List : std::string();
        Put16(p, length, ParamKind, id == 304 ? 4 : 1);
        const int asked = Get16(p, length, ParamListLength);
        Put16(p, length, ParamListLength, int(text.size()));
        Put32(p, length, ParamValue, uint32_t(value));
        Put16(p, length, ParamOffset, offset);
        if (asked > 0 && asked == int(text.size()) && length >= ParameterSize + asked)
            std::memcpy(p + ParamList, text.data(), text.size());
        return logged(1);
    }
    case DriverCmd::Query6094: {
        if (length == 0)
            return logged(requestsGiven_ ? 0 : pr.Answer6094);
        // The list: as many entries as asked for and listed.
        const int n = std::min(int(pr.Requests6094.size()), length / 3);
        for (int i = 0; i < n; ++i) {
            Put16(p, length, 3 * i, pr.Requests6094[size_t(i)].first);
            p[3 * i + 2] = BYTE(pr.Requests6094[size_t(i)].second);
        }
        requestsGiven_ = true;
        return logged(n);
    }
    case DriverCmd::Band:
        // The object record places what follows; its band is the whole
        // object.
        if (renderer_)
            renderer_->Take(DriverCmd::Band, p, length, log);
        if (length >= 36)
            std::memmove(p + 28, p + 8, 8);
        if (bandsLeft_ > 0) {
            --bandsLeft_;
            return logged(2);
        }
        bandsLeft_ = pr.Bands6095;
        return logged(1);
    case DriverCmd::Picture: {
        // Header: i16 15, width, height, stride, format, i32 data length.
        const int width = Get16(p, length, 2), height = Get16(p, length, 4), stride = Get16(p, length, 6);
        const int format = Get16(p, length, 8);
        const uint32_t data = length >= 14 ? ReadLE32(p + 10) : 0;
        if (length < 14 || width <= 0 || height <= 0 || stride <= 0 || data > uint32_t(length - 14) ||
            int64_t(stride) * height > (int64_t(1) << 28)) {
            log += Line("DRIVER 6116 MALFORMED SIZE %d%.0d%.0d\n", length, 0, 0);
            result = -1;
            return -3;
        }
        std::vector<uint8_t> bits;
        if (format == 1) {
            bits.resize(size_t(stride) * size_t(height));
            if (!DecompressDriverBits(p + 14, data, bits.size(), bits.data())) {
                log += Line("DRIVER 6116 BADDATA %d %d %d\n", width, height, int(data));
                result = -1;
                return -3;
            }
        }
        log += Line("DRIVER 6116 PICTURE %d %d FORMAT %d\n", width, height, format);
        if (renderer_ && format == 1)
            renderer_->TakePicture(width, height, stride, format, bits.data(), bits.size());
        else if (renderer_)
            renderer_->TakePicture(width, height, stride, format, p + 14, data);
        result = 1;
        return 0;
    }
    default: {
        if (renderer_ && TVirtualPageRenderer::Decodes(command)) {
            const int answered = renderer_->Take(command, p, length, log);
            result = answered;
            return answered < 0 ? -3 : 0;
        }
        // Records not decoded here are logged as they came.
        static const char digits[] = "0123456789abcdef";
        std::string hex;
        for (int i = 0; i < length; ++i) {
            hex += digits[p[i] >> 4];
            hex += digits[p[i] & 15];
        }
        log += Line("DRIVER %d SIZE %d RAW %.0d", command, length, 0) + hex + "\n";
        result = 1;
        return 0;
    }
    }
}

TGdiDeviceFont DeviceFontOf(const TVirtualFont& font)
{
    TGdiDeviceFont device;
    device.Face = font.Face;
    device.Scalable = font.Scalable;
    device.Height = font.Height;
    device.AveWidth = font.Height / 2;
    return device;
}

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
