/*
 * Keeps each character set as a string plus up to two code ranges, and answers from that one table
 * in two ways: as a packed record or as a test of a single character. Both go through Allows, so
 * they cannot disagree.
 */
#include "components/barkern/BarcodeFormats.h"

#include <cstring>

namespace {

struct FormatDef {
    int id;
    const char* name;
    // Printable characters of the set, and ranges of codes added to them.
    const char* chars;
    // A first code of 0 marks an unused range. Code 128 uses both: 1 to 127 and 188 to 191.
    unsigned char rangeFirst[2];
    unsigned char rangeLast[2];
};

constexpr char kGs1Chars[] = "!\"%&'()*+,-./0123456789:;<=>?ABCDEFGHIJKLMNOPQRSTUVWXYZ_abcdefghijklmnopqrstuvwxyz";

const FormatDef kFormats[] = {
    {BarFormatCode39, "Code 39", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%", {0, 0}, {0, 0}},
    {BarFormatAscii, "ASCII", "", {1, 0}, {127, 0}},
    {BarFormatCode128, "Code 128", "", {1, kBarcodeFnc1}, {127, kBarcodeFnc1 + 3}},
    {BarFormatCodabar, "Codabar", "0123456789-$:/.+ABCD", {0, 0}, {0, 0}},
    {BarFormatCode11, "Code 11", "0123456789-", {0, 0}, {0, 0}},
    {BarFormatGs1, "GS1", kGs1Chars, {kBarcodeFnc1, 0}, {kBarcodeFnc1, 0}},
    {BarFormatPostal, "Postal A-Z 0-9", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ", {0, 0}, {0, 0}},
};
constexpr int kFormatCount = int(sizeof kFormats / sizeof kFormats[0]);

bool Allows(const FormatDef& f, unsigned char c)
{
    // strchr also finds the terminating zero, so code 0 would otherwise pass in every format.
    if (c == 0)
        return false;
    for (int r = 0; r < 2; ++r)
        if (f.rangeFirst[r] != 0 && c >= f.rangeFirst[r] && c <= f.rangeLast[r])
            return true;
    return std::strchr(f.chars, char(c)) != nullptr;
}

} // namespace

int BarcodeFormatCount() { return kFormatCount; }

bool MakeBarcodeFormatRecord(int index, unsigned char* out)
{
    if (!out || index < 0 || index >= kFormatCount)
        return false;
    const FormatDef& f = kFormats[index];
    std::memset(out, 0, sizeof(TBarFormatRecord));
    out[0] = sizeof(TBarFormatRecord) & 0xFF;
    out[1] = sizeof(TBarFormatRecord) >> 8;
    std::strncpy(reinterpret_cast<char*>(out + 2), f.name, 15);
    out[18] = BYTE(f.id & 0xFF);
    out[19] = BYTE((f.id >> 8) & 0xFF);
    // One bit per code, highest bit first, in the 32 bytes from offset 20. 'A' is 65: byte 20 + 8
    // = 28, bit 0x80 >> 1 = 0x40.
    for (int c = 1; c < 256; ++c)
        if (Allows(f, static_cast<unsigned char>(c)))
            out[20 + c / 8] |= BYTE(0x80 >> (c % 8));
    return true;
}

bool BarcodeFormatAllows(int id, unsigned char c)
{
    for (const FormatDef& f : kFormats)
        if (f.id == id)
            return Allows(f, c);
    return false;
}
