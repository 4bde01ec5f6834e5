/*
 * Turns comma-separated decimal codes into characters, one per part. Convert and Compare both go
 * through Decode, so values are ordered by the characters they stand for and not by how their
 * codes are typed.
 */
#include "designer/model/variables/TBinaryPicture.h"
#include "platform/util/TextUtil.h"

namespace {

bool IsSpace(char c)
{
    return textutil::IsCSpace(c);
}

// The low 8 bits of the decimal number at the start of part.
char CodeOf(const std::string& part)
{
    size_t i = 0;
    while (i < part.size() && IsSpace(part[i]))
        ++i;
    bool negative = false;
    if (i < part.size() && (part[i] == '+' || part[i] == '-'))
        negative = part[i++] == '-';
    uint32_t value = 0; // only the low bits matter, so overflow wraps harmlessly
    for (; i < part.size() && part[i] >= '0' && part[i] <= '9'; ++i)
        value = value * 10u + uint32_t(part[i] - '0');
    if (negative)
        value = 0u - value;
    // Codes wrap at 256: "321" gives 65, the letter A, and "-1" gives 255.
    return char(uint8_t(value & 0xFFu));
}

} // namespace

TBinaryPicture::TBinaryPicture()
{
    Type = PictureBinary;
}

std::string TBinaryPicture::Decode(const std::string& codes)
{
    std::string text;
    // Without this the loop would see one empty part and produce a zero character.
    if (codes.empty())
        return text;
    size_t begin = 0;
    for (;;) {
        size_t comma = codes.find(',', begin);
        text += CodeOf(codes.substr(begin, comma == std::string::npos ? std::string::npos : comma - begin));
        if (comma == std::string::npos)
            break;
        // After a trailing comma begin equals the size, which substr accepts, so "65," gives A and
        // a zero character.
        begin = comma + 1;
    }
    return text;
}

bool TBinaryPicture::IsValid(const TLumoContents& value)
{
    // Signs and spaces are refused here although CodeOf can read them; an empty value passes.
    for (char c : value.narrow())
        if (!(c >= '0' && c <= '9') && c != ',')
            return false;
    return true;
}

int TBinaryPicture::Convert(const TLumoContents& source, TLumoContents& out, TPicture*)
{
    out = TLumoContents(Decode(source.narrow()));
    return 0;
}

int TBinaryPicture::Compare(const TLumoContents& a, const TLumoContents& b)
{
    // "65" and "065" compare equal, and "9" comes before "10".
    TLumoContents ta(Decode(a.narrow()));
    TLumoContents tb(Decode(b.narrow()));
    if (ta > tb)
        return 1;
    if (tb > ta)
        return -1;
    return 0;
}

int TBinaryPicture::Step(TLumoContents&, const TStepInfo&, int32_t)
{
    return 0;
}
