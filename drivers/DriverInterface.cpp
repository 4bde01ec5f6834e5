/*
 * Finds the label-printer drivers' data behind a device mode and unpacks their compressed bitmaps.
 * Positions are counted back from dmSize + dmDriverExtra: GetLumoDriverTrailer finds the trailer
 * after checking the claimed lengths against the readable bytes, and ReadLumoPrivateBlock then
 * works backwards from the header to the arrays in front of it. Numbers are read and written
 * bytewise as little-endian words, since packed fields may lie at odd addresses.
 */
#include "drivers/DriverInterface.h"

#include <cstring>

bool IsLumoDriverSignature(const void* trailer)
{
    if (!trailer)
        return false;
    const char* signature = static_cast<const char*>(trailer) + offsetof(LumoDriverTrailer, Signature);
    return std::memcmp(signature, LumoDriverSignature, LumoDriverSignatureSize) == 0 ||
           std::memcmp(signature, LumoDriverSignature64, LumoDriverSignatureSize) == 0;
}

const LumoDriverTrailer* GetLumoDriverTrailer(const DEVMODE* dm, size_t size)
{
    // dmFields follows dmSize and dmDriverExtra, so this many bytes are enough to read both
    // lengths.
    if (!dm || size < offsetof(DEVMODE, dmFields))
        return nullptr;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    const size_t dmSize = ReadLE16(bytes + offsetof(DEVMODE, dmSize));
    const size_t extra = ReadLE16(bytes + offsetof(DEVMODE, dmDriverExtra));
    if (extra < size_t(DEVMODE_TRAILER_SIZE) || dmSize + extra > size)
        return nullptr;
    // With dmSize 220 and 64 extra bytes the trailer starts at 220 + 64 - 15 = 269, and size must
    // be at least 284.
    return reinterpret_cast<const LumoDriverTrailer*>(bytes + dmSize + extra - DEVMODE_TRAILER_SIZE);
}

LumoDriverTrailer* GetLumoDriverTrailer(DEVMODE* dm, size_t size)
{
    return const_cast<LumoDriverTrailer*>(GetLumoDriverTrailer(static_cast<const DEVMODE*>(dm), size));
}

bool IsLumoDriverDevMode(const DEVMODE* dm, size_t size)
{
    const LumoDriverTrailer* t = GetLumoDriverTrailer(dm, size);
    return t && IsLumoDriverSignature(t);
}

int16_t TrailerRequestWord(const LumoDriverTrailer& t)
{
    return int16_t(ReadLE16(t.RequestWord));
}

int16_t TrailerDriverValue(const LumoDriverTrailer& t)
{
    return int16_t(ReadLE16(t.DriverValue));
}

int16_t TrailerSecondValue(const LumoDriverTrailer& t)
{
    return int16_t(ReadLE16(t.SecondValue));
}

void SetTrailerRequestWord(LumoDriverTrailer& t, int16_t value)
{
    WriteLE16(t.RequestWord, uint16_t(value));
}

void WriteLumoDriverTrailer(LumoDriverTrailer& t, int16_t request, int16_t driverValue, int16_t secondValue,
                            bool wide)
{
    WriteLE16(t.RequestWord, uint16_t(request));
    WriteLE16(t.DriverValue, uint16_t(driverValue));
    WriteLE16(t.SecondValue, uint16_t(secondValue));
    std::memcpy(t.Signature, wide ? LumoDriverSignature64 : LumoDriverSignature, LumoDriverSignatureSize);
}

bool ReadLumoPrivateBlock(const DEVMODE* dm, size_t size, LumoPrivateBlock& block)
{
    // Only the lengths are tested here, not the signature; IsLumoDriverDevMode tests both.
    if (!GetLumoDriverTrailer(dm, size))
        return false;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    const size_t start = ReadLE16(bytes + offsetof(DEVMODE, dmSize));
    const size_t extra = ReadLE16(bytes + offsetof(DEVMODE, dmDriverExtra));
    if (extra < size_t(PrivateBlockHeaderBack))
        return false;
    LumoPrivateBlock b;
    b.End = start + extra;
    const size_t header = b.End - PrivateBlockHeaderBack;
    b.ValueCount = int16_t(ReadLE16(bytes + header));
    b.NameCount = int16_t(ReadLE16(bytes + header + 2));
    b.NameWidth = int16_t(ReadLE16(bytes + header + 4));
    b.DriverBytes = int16_t(ReadLE16(bytes + header + 6));
    if (b.ValueCount < 0 || b.NameCount < 0 || b.NameWidth < 0 || b.DriverBytes < 0)
        return false;
    // Signed arithmetic lets oversized counts show as an offset in front of start instead of
    // wrapping. In the 415-byte card area (40 values, 8 names of 16 bytes, 6 own bytes), counted
    // from start: header 354, values 354 - 160 = 194, names 194 - 128 = 66, version word 66 - 6 +
    // 2 = 62.
    const long values = long(header) - 4L * b.ValueCount;
    const long names = values - long(b.NameCount) * b.NameWidth;
    if (names < long(start))
        return false;
    b.Values = size_t(values);
    b.Names = size_t(names);
    b.VersionAt = names - b.DriverBytes + 2;
    block = b;
    return true;
}

long LumoLanguageWordOffset(const DEVMODE* dm, size_t size)
{
    LumoPrivateBlock b;
    if (!ReadLumoPrivateBlock(dm, size, b))
        return -1;
    const long start = long(ReadLE16(reinterpret_cast<const BYTE*>(dm) + offsetof(DEVMODE, dmSize)));
    const long at = b.VersionAt;
    // The version and language words take four bytes together and must end before the trailer;
    // ReadLumoPrivateBlock does not check VersionAt.
    if (at < start || at + 4 > long(b.End) - DEVMODE_TRAILER_SIZE)
        return -1;
    const BYTE* bytes = reinterpret_cast<const BYTE*>(dm);
    return int16_t(ReadLE16(bytes + at)) >= PrivateBlockLanguageVersion ? at + 2 : -1;
}

int DriverRec::FontQuerySize(int interfaceVersion)
{
    return interfaceVersion >= 5 ? FontSizeNew : interfaceVersion >= 3 ? FontSizeMid : FontSizeOld;
}

// The values stand in the order of FontLayout's fields. The version limits must match those of
// FontQuerySize, or an offset could lie past the end of the record.
DriverRec::FontLayout DriverRec::FontQueryLayout(int interfaceVersion)
{
    if (interfaceVersion >= 5)
        return FontLayout{32, 36, 68, 70, 72, 74, 76, 78, 93, 95, 110, 116, 118, 120};
    if (interfaceVersion >= 3)
        return FontLayout{16, -1, 20, 22, 24, 26, 28, 30, 45, 47, 62, -1, -1, -1};
    return FontLayout{16, -1, 20, 22, 24, -1, -1, -1, -1, -1, -1, -1, -1, -1};
}

namespace {

// Reads a number of 7-bit groups, most significant first; false when the
// stream ends inside it or it takes more than 5 bytes.
bool ReadVarNumber(const uint8_t* s, size_t size, size_t& at, uint32_t& value)
{
    // The bytes 81 00 give (1 << 7) | 0 = 128; a clear top bit ends the number.
    value = 0;
    for (int i = 0; i < 5; ++i) {
        if (at >= size)
            return false;
        const uint8_t b = s[at++];
        value = (value << 7) | (b & 0x7F);
        if (!(b & 0x80))
            return true;
    }
    return false;
}

} // namespace

bool DecompressDriverBits(const uint8_t* stream, size_t size, size_t expected, uint8_t* output)
{
    if (size == 0)
        return expected == 0;
    if (!stream || (expected > 0 && !output))
        return false;
    // The first byte names the escape for the whole stream. FF 41 42 43 44 FF 04 04 gives four
    // literals, then copies 4 bytes from 4 back, so 8 bytes come out.
    const uint8_t escape = stream[0];
    size_t at = 1, out = 0;
    while (at < size) {
        const uint8_t b = stream[at++];
        if (b != escape) {
            if (out >= expected)
                return false;
            output[out++] = b;
            continue;
        }
        if (at >= size)
            return false;
        // A zero here would be a length of 0, which no copy may have, so it can stand for the
        // escape byte itself.
        if (stream[at] == 0) {
            ++at;
            if (out >= expected)
                return false;
            output[out++] = escape;
            continue;
        }
        uint32_t length = 0, distance = 0;
        if (!ReadVarNumber(stream, size, at, length) || !ReadVarNumber(stream, size, at, distance))
            return false;
        // length <= distance keeps source and target from overlapping, as memcpy needs, and
        // distance <= out keeps the source inside the output. out never exceeds expected, so the
        // subtraction cannot wrap.
        if (length < 4 || distance < 4 || distance > 100000 || length > distance || distance > out ||
            length > expected - out)
            return false;
        std::memcpy(output + out, output + out - distance, length);
        out += length;
    }
    return out == expected;
}
