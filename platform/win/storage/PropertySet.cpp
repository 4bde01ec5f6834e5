// Property-set streams, read and written by our own code so that every
// value keeps the exact type it has in the file.
//
// Layout of a property-set stream (all numbers little-endian):
//   header     byte order 0xFFFE (2), version (2), system id (4), class id (16),
//              section count (4), then per section: format id (16), offset (4)
//   section    size in bytes (4), property count (4), then per property:
//              id (4), offset of its value from the section start (4)
//   value      type (2), padding (2), the data, padded to a multiple of 4
// Narrow texts are stored in the code page that property 1 names; code page
// 1200 means UTF-16 with the length still counted in bytes.
#include "platform/win/storage/PropertySet.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>
#include <set>

// Turns property-set streams of a storage into lists of typed values and back. Reading finds the
// stream, checks its header to get section references, then decodes one section value by value,
// with the section's code page deciding how its narrow texts are taken. Writing encodes the list
// into a section first, then builds a new stream around it and copies the old stream's other
// sections in behind. Bounds are checked in layers: the header check vouches for a section's
// extent, and the section and value readers rely on that. Internal helpers pass the reason of a
// failure up in a string, which the public functions work into the caller's error text.
const TGuid FMTID_SummaryInformation = *TGuid::FromString("{F29F85E0-4FF9-1068-AB91-08002B27B3D9}");
const TGuid FMTID_DocSummaryInformation = *TGuid::FromString("{D5CDD502-2E9C-101B-9397-08002B2CF9AE}");
// By OLE convention this set is the second section of the document summary stream, so
// FindSetStream has no standard stream name for it and must search. The three ids are built during
// static initialization; initializers in other source files must not count on them being ready.
const TGuid FMTID_UserDefinedProperties = *TGuid::FromString("{D5CDD505-2E9C-101B-9397-08002B2CF9AE}");

namespace {

using Bytes = std::vector<uint8_t>;

// The octal escape ends after three digits, so the letter that follows stays a letter. A hex
// escape would run on into the D of the next name, since D is a hex digit.
const char kSummaryStream[] = "\005SummaryInformation";
const char kDocSummaryStream[] = "\005DocumentSummaryInformation";
// 2 + 2 + 4 + 16 + 4 bytes, up to and including the section count. The section table starts right
// here.
constexpr size_t kHeaderSize = 28;
constexpr size_t kSectionEntrySize = 20;

// The Get functions assemble numbers byte by byte, so they work at unaligned addresses and on any
// host byte order. They check no bounds; the caller must have done so.
uint16_t Get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint64_t Get64(const uint8_t* p)
{
    return uint64_t(Get32(p)) | (uint64_t(Get32(p + 4)) << 32);
}
void Put16(Bytes& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(v >> (8 * i)));
}
void Put64(Bytes& b, uint64_t v)
{
    Put32(b, uint32_t(v));
    Put32(b, uint32_t(v >> 32));
}
// Overwrites four bytes that are already in the buffer, to fill in an offset once it is known. b
// must reach at least to at + 4, because nothing is appended here.
void Set32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
// Pads by the size of the whole buffer, so the result is aligned within a section or stream only
// if the buffer itself begins on a multiple of 4 there. A size of 6 grows to 8; a size of 8 stays.
void Pad4(Bytes& b)
{
    while (b.size() % 4)
        b.push_back(0);
}

// The display name of a property-set stream, without its leading control character.
std::string SetName(const std::string& stream)
{
    return !stream.empty() && uint8_t(stream[0]) < 0x20 ? stream.substr(1) : stream;
}

// Windows-1252 to UTF-16; bytes 0x80-0x9F are the only ones that differ
// from their code points.
std::u16string WidenWindows1252(const std::string& text)
{
    // Indexed by byte minus 0x80, so 0x80 gives the first entry, 0x20AC. Bytes without a character
    // in the code page, such as 0x81, map to the code point of the same number.
    static const char16_t kHigh[32] = {
        0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    std::u16string wide;
    for (unsigned char c : text)
        wide.push_back(c >= 0x80 && c < 0xA0 ? kHigh[c - 0x80] : char16_t(c));
    return wide;
}

// A section's place in the stream. ParseHeader fills it only after checking that offset + size
// lies within the stream and that size is at least 8, and ReadSection reads without checking this
// again.
struct TSectionRef {
    TGuid fmtid;
    size_t offset = 0;
    size_t size = 0;
};

// Checks the header and section table against the stream's real size.
bool ParseHeader(const Bytes& s, std::vector<TSectionRef>* sections, std::string* why)
{
    if (s.size() < kHeaderSize)
        return *why = "shorter than its header", false;
    if (Get16(s.data()) != 0xFFFE)
        return *why = "wrong byte order mark", false;
    uint32_t count = Get32(s.data() + 24);
    // Dividing the remaining bytes avoids the overflow that multiplying a huge count could cause.
    // A stream of 68 bytes has room for (68 - 28) / 20 = 2 entries.
    if (count == 0 || count > (s.size() - kHeaderSize) / kSectionEntrySize)
        return *why = "bad section count", false;
    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* entry = s.data() + kHeaderSize + kSectionEntrySize * i;
        TSectionRef ref;
        std::memcpy(ref.fmtid.bytes.data(), entry, 16);
        uint32_t offset = Get32(entry + 16);
        // The 8 bytes are the section's own size and property count. The sum is taken in 64 bits,
        // so an offset near the 32-bit limit cannot wrap round and pass.
        if (offset < kHeaderSize || uint64_t(offset) + 8 > s.size())
            return *why = "section offset out of range", false;
        uint32_t size = Get32(s.data() + offset);
        if (size < 8 || size > s.size() - offset)
            return *why = "section size out of range", false;
        ref.offset = offset;
        ref.size = size;
        sections->push_back(ref);
    }
    return true;
}

// Decodes one value at offset off of a section of secSize bytes. end is
// where the next value starts (or the section ends): it bounds the bytes
// kept for types that are not decoded.
bool ReadValue(const uint8_t* sec, size_t secSize, size_t off, size_t end, uint16_t codePage, TPropVariant* v,
               std::string* why)
{
    // Written as a subtraction after the first test, so that a large offset cannot overflow. Past
    // this point the type word and its padding are readable and avail cannot go below zero.
    if (off > secSize || secSize - off < 4)
        return *why = "property offset out of range", false;
    v->vt = Get16(sec + off);
    const uint8_t* d = sec + off + 4;
    size_t avail = secSize - off - 4;
    auto need = [&](size_t n) {
        if (avail < n)
            *why = "property value runs past its section";
        return avail >= n;
    };
    switch (v->vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_VOID:
        return true;
    case VT_I2:
    case VT_BOOL:
        if (!need(2))
            return false;
        // The cast through int16_t extends the sign: a stored 0xFFFF becomes -1, which is also
        // what TPropVariant::Bool holds for true.
        v->intValue = int16_t(Get16(d));
        return true;
    case VT_I4:
    case VT_INT:
        if (!need(4))
            return false;
        v->intValue = int32_t(Get32(d));
        return true;
    case VT_UI1:
        if (!need(1))
            return false;
        v->uintValue = d[0];
        return true;
    case VT_UI2:
        if (!need(2))
            return false;
        v->uintValue = Get16(d);
        return true;
    case VT_UI4:
    case VT_UINT:
    case VT_ERROR:
        if (!need(4))
            return false;
        v->uintValue = Get32(d);
        return true;
    case VT_R4: {
        if (!need(4))
            return false;
        uint32_t bits = Get32(d);
        float f;
        std::memcpy(&f, &bits, 4);
        v->realValue = f;
        return true;
    }
    case VT_R8: {
        if (!need(8))
            return false;
        uint64_t bits = Get64(d);
        double r;
        std::memcpy(&r, &bits, 8);
        v->realValue = r;
        return true;
    }
    case VT_I8:
        if (!need(8))
            return false;
        v->intValue = int64_t(Get64(d));
        return true;
    case VT_UI8:
        if (!need(8))
            return false;
        v->uintValue = Get64(d);
        return true;
    case VT_FILETIME:
        if (!need(8))
            return false;
        v->uintValue = (uint64_t(Get32(d + 4)) << 32) | Get32(d);
        return true;
    case VT_CLSID:
        if (!need(16))
            return false;
        std::memcpy(v->guid.bytes.data(), d, 16);
        return true;
    case VT_LPSTR:
    case VT_BSTR: {
        if (!need(4))
            return false;
        uint32_t size = Get32(d);
        if (!need(4 + uint64_t(size)))
            return false;
        // The code page travels with the value, so PropertyText can convert the bytes later
        // without the section they came from.
        v->codePage = codePage;
        const uint8_t* p = d + 4;
        if (codePage == CP_WINUNICODE) {
            // size counts bytes here, so an odd last byte is left out. The text ends at the first
            // zero or at the stated size, whichever comes first; a missing terminator is no error,
            // and the terminator is not kept.
            for (uint32_t i = 0; i + 1 < size; i += 2) {
                char16_t c = char16_t(Get16(p + i));
                if (!c)
                    break;
                v->wideText.push_back(c);
            }
        } else {
            size_t n = 0;
            while (n < size && p[n])
                ++n;
            v->text.assign(reinterpret_cast<const char*>(p), n);
        }
        return true;
    }
    case VT_LPWSTR: {
        if (!need(4))
            return false;
        // Unlike VT_LPSTR, the length counts 16-bit units, terminator included. The text "Hi" has
        // a count of 3 and takes 6 bytes after the count.
        uint32_t count = Get32(d);
        if (!need(4 + 2 * uint64_t(count)))
            return false;
        for (uint32_t i = 0; i < count; ++i) {
            char16_t c = char16_t(Get16(d + 4 + 2 * i));
            if (!c)
                break;
            v->wideText.push_back(c);
        }
        return true;
    }
    default:
        // Kept as stored, up to where the next value begins.
        if (end > off + 4 && end <= secSize)
            v->raw.assign(d, sec + end);
        return true;
    }
}

// Appends the properties in table order. A failure midway leaves those already decoded in props,
// and ReadPropertySet clears them.
bool ReadSection(const Bytes& s, const TSectionRef& ref, TPropertyList* props, std::string* why)
{
    const uint8_t* sec = s.data() + ref.offset;
    // The section has at least 8 bytes, so the subtraction cannot wrap. With a size of 32 at most
    // (32 - 8) / 8 = 3 table entries fit, which makes the table reads below stay inside the
    // section.
    uint32_t count = Get32(sec + 4);
    if (count > (ref.size - 8) / 8)
        return *why = "property count out of range", false;

    // Where each value ends: at the next higher offset, or the section's end.
    std::set<size_t> offsets;
    for (uint32_t i = 0; i < count; ++i)
        offsets.insert(Get32(sec + 8 + 8 * i + 4));
    // Offsets need not be in table order, hence the sorted set. With offsets 40, 24 and 32 in a
    // section of 56 bytes, the value at 24 ends at 32 and the one at 40 ends at 56. Properties
    // sharing an offset get the same end.
    auto endOf = [&](size_t off) {
        auto next = offsets.upper_bound(off);
        return next == offsets.end() ? ref.size : *next;
    };

    // The code page comes first, since it decides how narrow texts read.
    uint16_t codePage = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (Get32(sec + 8 + 8 * i) != PID_CODEPAGE)
            continue;
        size_t off = Get32(sec + 8 + 8 * i + 4);
        TPropVariant v;
        if (!ReadValue(sec, ref.size, off, endOf(off), 0, &v, why))
            return false;
        // 65001 is read as -535, and the cast to 16 unsigned bits restores it. If property 1 is
        // absent or has another type, the code page stays 0, which PropertyText treats as unknown.
        if (v.vt == VT_I2)
            codePage = uint16_t(v.intValue);  // 65001 is stored as a negative number
        break;
    }

    // Property 1 is decoded again here and put in the list like the others, so a list written back
    // carries its own code page.
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id = Get32(sec + 8 + 8 * i);
        size_t off = Get32(sec + 8 + 8 * i + 4);
        if (id == PID_DICTIONARY)
            continue;  // names of properties, not a value
        TPropVariant v;
        if (!ReadValue(sec, ref.size, off, endOf(off), codePage, &v, why))
            return false;
        props->emplace_back(id, std::move(v));
    }
    return true;
}

// Appends type, padding, data and fill bytes to out. On failure the type word has already been
// appended, so the caller has to discard the buffer.
bool EncodeValue(const TPropVariant& v, uint16_t codePage, Bytes* out, std::string* why)
{
    Bytes& b = *out;
    Put16(b, v.vt);
    Put16(b, 0);
    switch (v.vt) {
    case VT_EMPTY:
    case VT_NULL:
    case VT_VOID:
        break;
    case VT_I2:
        Put16(b, uint16_t(int16_t(v.intValue)));
        break;
    case VT_BOOL:
        // True is stored as 0xFFFF whatever nonzero number intValue holds.
        Put16(b, v.intValue ? 0xFFFF : 0);
        break;
    case VT_I4:
    case VT_INT:
        Put32(b, uint32_t(int32_t(v.intValue)));
        break;
    case VT_UI1:
        b.push_back(uint8_t(v.uintValue));
        break;
    case VT_UI2:
        Put16(b, uint16_t(v.uintValue));
        break;
    case VT_UI4:
    case VT_UINT:
    case VT_ERROR:
        Put32(b, uint32_t(v.uintValue));
        break;
    case VT_R4: {
        float f = float(v.realValue);
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        Put32(b, bits);
        break;
    }
    case VT_R8: {
        uint64_t bits;
        std::memcpy(&bits, &v.realValue, 8);
        Put64(b, bits);
        break;
    }
    case VT_I8:
        Put64(b, uint64_t(v.intValue));
        break;
    case VT_UI8:
        Put64(b, v.uintValue);
        break;
    case VT_FILETIME:
        Put32(b, uint32_t(v.uintValue));
        Put32(b, uint32_t(v.uintValue >> 32));
        break;
    case VT_CLSID:
        b.insert(b.end(), v.guid.bytes.begin(), v.guid.bytes.end());
        break;
    case VT_LPSTR:
    case VT_BSTR:
        if (codePage == CP_WINUNICODE) {
            // A value made from narrow text has no wide text, so it is widened as Windows-1252.
            // The length is in bytes with the terminator: "Hi" gives 2 * (2 + 1) = 6.
            std::u16string wide = v.wideText.empty() ? WidenWindows1252(v.text) : v.wideText;
            Put32(b, uint32_t(2 * (wide.size() + 1)));
            for (char16_t c : wide)
                Put16(b, c);
            Put16(b, 0);
        } else {
            // The bytes go out unconverted, so the text must already be in the section's code
            // page. The length counts the terminator but not the padding that Pad4 adds.
            Put32(b, uint32_t(v.text.size() + 1));
            b.insert(b.end(), v.text.begin(), v.text.end());
            b.push_back(0);
        }
        break;
    case VT_LPWSTR:
        Put32(b, uint32_t(v.wideText.size() + 1));
        for (char16_t c : v.wideText)
            Put16(b, c);
        Put16(b, 0);
        break;
    default:
        if (v.raw.empty())
            return *why = "a value of type " + std::to_string(v.vt) + " has no bytes", false;
        b.insert(b.end(), v.raw.begin(), v.raw.end());
        break;
    }
    Pad4(b);
    return true;
}

// One section holding the properties, with the code page first unless the
// list gives its own.
bool BuildSection(const TPropertyList& props, Bytes* section, std::string* why)
{
    uint16_t codePage = CP_WINUNICODE;
    TPropertyList all;
    bool hasCodePage = false;
    std::set<uint32_t> seen;
    for (const auto& [id, v] : props) {
        if (id == PID_DICTIONARY)
            return *why = "property 0 (the dictionary) cannot be written", false;
        if (!seen.insert(id).second)
            return *why = "property " + std::to_string(id) + " is given twice", false;
        if (id == PID_CODEPAGE) {
            if (v.vt != VT_I2)
                return *why = "the code page (property 1) must be of type VT_I2", false;
            codePage = uint16_t(v.intValue);
            hasCodePage = true;
        }
    }
    if (!hasCodePage)
        all.emplace_back(PID_CODEPAGE, TPropVariant::I2(int16_t(CP_WINUNICODE)));
    all.insert(all.end(), props.begin(), props.end());

    Bytes values;
    std::vector<uint32_t> offsets;
    // Offsets count from the section start, so the table's length must be known first. Two
    // properties without a code page make three entries: the table ends at 8 + 8 * 3 = 32, the
    // code page value sits at 32 and takes 8 padded bytes, and the next value starts at 40.
    size_t tableEnd = 8 + 8 * all.size();
    for (const auto& [id, v] : all) {
        offsets.push_back(uint32_t(tableEnd + values.size()));
        if (!EncodeValue(v, codePage, &values, why)) {
            *why = "property " + std::to_string(id) + ": " + *why;
            return false;
        }
    }
    Bytes& s = *section;
    s.clear();
    // The size includes these two header fields, as ParseHeader expects.
    Put32(s, uint32_t(tableEnd + values.size()));
    Put32(s, uint32_t(all.size()));
    for (size_t i = 0; i < all.size(); ++i) {
        Put32(s, all[i].first);
        Put32(s, offsets[i]);
    }
    s.insert(s.end(), values.begin(), values.end());
    return true;
}

bool IsPropertySetName(const std::string& name)
{
    return !name.empty() && name[0] == '\005';
}

// The stream that holds a set: the standard name first, then any
// property-set stream with a section of that format id (firstOnly: as its
// first section). Empty when there is none.
std::string FindSetStream(TStorage& storage, const TGuid& fmtid, bool firstOnly)
{
    if (fmtid == FMTID_SummaryInformation && storage.HasStream(kSummaryStream))
        return kSummaryStream;
    if (fmtid == FMTID_DocSummaryInformation && storage.HasStream(kDocSummaryStream))
        return kDocSummaryStream;
    for (const auto& e : storage.Elements()) {
        if (e.isStorage || !IsPropertySetName(e.name))
            continue;
        auto bytes = storage.ReadStream(e.name);
        std::vector<TSectionRef> sections;
        std::string why;
        if (!bytes || !ParseHeader(*bytes, &sections, &why))
            continue;
        for (size_t i = 0; i < (firstOnly ? std::min<size_t>(1, sections.size()) : sections.size()); ++i)
            if (sections[i].fmtid == fmtid)
                return e.name;
    }
    return {};
}

} // namespace

// ------------------------------------------------------------------ TPropVariant

TPropVariant TPropVariant::I2(int16_t v)
{
    TPropVariant p;
    p.vt = VT_I2;
    p.intValue = v;
    return p;
}

TPropVariant TPropVariant::I4(int32_t v)
{
    TPropVariant p;
    p.vt = VT_I4;
    p.intValue = v;
    return p;
}

TPropVariant TPropVariant::Bool(bool v)
{
    // Set to -1 so that a value made here equals one decoded from a file.
    TPropVariant p;
    p.vt = VT_BOOL;
    p.intValue = v ? -1 : 0;
    return p;
}

TPropVariant TPropVariant::UI4(uint32_t v)
{
    TPropVariant p;
    p.vt = VT_UI4;
    p.uintValue = v;
    return p;
}

TPropVariant TPropVariant::R8(double v)
{
    TPropVariant p;
    p.vt = VT_R8;
    p.realValue = v;
    return p;
}

TPropVariant TPropVariant::LPSTR(std::string narrow)
{
    TPropVariant p;
    p.vt = VT_LPSTR;
    p.text = std::move(narrow);
    return p;
}

TPropVariant TPropVariant::LPWSTR(std::u16string wide)
{
    TPropVariant p;
    p.vt = VT_LPWSTR;
    p.wideText = std::move(wide);
    return p;
}

TPropVariant TPropVariant::FileTime(uint64_t ticks)
{
    TPropVariant p;
    p.vt = VT_FILETIME;
    p.uintValue = ticks;
    return p;
}

TPropVariant TPropVariant::Clsid(const TGuid& id)
{
    TPropVariant p;
    p.vt = VT_CLSID;
    p.guid = id;
    return p;
}

// Lists exactly the types that ReadValue decodes into fields. Values of other types are carried as
// raw bytes, so a type added to one switch belongs in the other and in EncodeValue too.
bool TPropVariant::IsSupported() const
{
    switch (vt) {
    case VT_EMPTY: case VT_NULL: case VT_I2: case VT_I4: case VT_R4: case VT_R8: case VT_BSTR:
    case VT_ERROR: case VT_BOOL: case VT_UI1: case VT_UI2: case VT_UI4: case VT_I8: case VT_UI8:
    case VT_INT: case VT_UINT: case VT_VOID: case VT_LPSTR: case VT_LPWSTR: case VT_FILETIME:
    case VT_CLSID:
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------------ sets

std::vector<TGuid> EnumPropertySets(TStorage& storage)
{
    std::vector<TGuid> ids;
    for (const auto& e : storage.Elements()) {
        if (e.isStorage || !IsPropertySetName(e.name))
            continue;
        auto bytes = storage.ReadStream(e.name);
        std::vector<TSectionRef> sections;
        std::string why;
        if (bytes && ParseHeader(*bytes, &sections, &why))
            ids.push_back(sections.front().fmtid);
    }
    return ids;
}

// The list is empty whenever this returns false, both for a missing set and for a damaged one.
// error may be null, props may not.
bool ReadPropertySet(TStorage& storage, const TGuid& fmtid, TPropertyList* props, std::string* error)
{
    props->clear();
    std::string stream = FindSetStream(storage, fmtid, false);
    if (stream.empty()) {
        if (error)
            *error = "no property set " + fmtid.ToString();
        return false;
    }
    // The stream exists, since FindSetStream has just found it in this storage.
    Bytes bytes = *storage.ReadStream(stream);
    std::vector<TSectionRef> sections;
    std::string why;
    bool ok = ParseHeader(bytes, &sections, &why);
    if (ok) {
        auto it = std::find_if(sections.begin(), sections.end(),
                               [&](const TSectionRef& r) { return r.fmtid == fmtid; });
        if (it == sections.end()) {
            why = "no section " + fmtid.ToString();
            ok = false;
        } else {
            ok = ReadSection(bytes, *it, props, &why);
        }
    }
    if (!ok) {
        props->clear();
        if (error)
            *error = SetName(stream) + " property set is damaged: " + why;
    }
    return ok;
}

// The new stream is complete in memory before WriteStream is called, so a failure to encode leaves
// the old stream as it was.
bool WritePropertySet(TStorage& storage, const TGuid& fmtid, const TPropertyList& props, std::string* error)
{
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return false;
    };
    // The written section always becomes the first, so for other ids only a stream that already
    // begins with that set qualifies. Taking one where it comes second would move it ahead of the
    // set the stream is named for.
    std::string stream = fmtid == FMTID_SummaryInformation      ? kSummaryStream
                         : fmtid == FMTID_DocSummaryInformation ? kDocSummaryStream
                                                                : FindSetStream(storage, fmtid, true);
    if (stream.empty())
        return fail("no stream name for property set " + fmtid.ToString());

    Bytes section;
    std::string why;
    if (!BuildSection(props, &section, &why))
        return fail(SetName(stream) + " property set: " + why);

    // Other sections of the same stream (the user-defined properties beside
    // the document summary) are kept as they are, after the new one.
    std::vector<Bytes> others;
    std::vector<TGuid> otherIds;
    if (auto old = storage.ReadStream(stream)) {
        std::vector<TSectionRef> sections;
        if (ParseHeader(*old, &sections, &why)) {
            for (const auto& ref : sections) {
                if (ref.fmtid == fmtid)
                    continue;
                // Offsets inside a section count from its own start, so its bytes can move to
                // another place in the stream unchanged.
                others.emplace_back(old->begin() + ptrdiff_t(ref.offset),
                                    old->begin() + ptrdiff_t(ref.offset + ref.size));
                otherIds.push_back(ref.fmtid);
            }
        }
    }

    Bytes s;
    Put16(s, 0xFFFE);
    Put16(s, 0);            // version
    Put32(s, 0x00020006);   // written on a Windows system, version 6.0
    s.insert(s.end(), 16, 0);  // class id
    Put32(s, uint32_t(1 + others.size()));
    size_t tableAt = s.size();
    // Room for the table is reserved with zeros now, because the section offsets are known only as
    // the sections are appended.
    s.insert(s.end(), kSectionEntrySize * (1 + others.size()), 0);
    auto addSection = [&](size_t index, const TGuid& id, const Bytes& bytes) {
        // Padding comes before the offset is taken, so each section starts on a multiple of 4.
        // With two sections the table ends at 28 + 2 * 20 = 68, where the first one starts; if it
        // has 52 bytes, the second starts at 120.
        Pad4(s);
        std::memcpy(s.data() + tableAt + kSectionEntrySize * index, id.bytes.data(), 16);
        Set32(s, tableAt + kSectionEntrySize * index + 16, uint32_t(s.size()));
        s.insert(s.end(), bytes.begin(), bytes.end());
    };
    addSection(0, fmtid, section);
    for (size_t i = 0; i < others.size(); ++i)
        addSection(i + 1, otherIds[i], others[i]);

    if (!storage.WriteStream(stream, s))
        return fail(storage.LastError());
    return true;
}

// Wide text wins over the narrow bytes. Narrow text is converted by the code page it was read
// with; when that is 0 or not valid on this system, AnsiToWide is called without one.
std::u16string PropertyText(const TPropVariant& value)
{
    if (value.vt == VT_LPWSTR || !value.wideText.empty() || value.codePage == CP_WINUNICODE)
        return value.wideText;
    if (value.codePage == 65001)
        return Utf8ToWide(value.text);
    if (value.codePage != 0 && IsValidCodePage(value.codePage))
        return AnsiToWide(value.text, value.codePage);
    return AnsiToWide(value.text);
}
