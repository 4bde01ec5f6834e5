#include "components/digalgo/TAlgo.h"
#include "platform/util/TextUtil.h"

#include <cstring>

namespace {

// Each algorithm writes its check characters into check (room for two) and
// answers a TAlgo::Result.
using Compute = int (*)(std::string_view data, char* check);

bool AllDigits(std::string_view s)
{
    for (char c : s)
        if (c < '0' || c > '9')
            return false;
    return true;
}

char Digit(int v) { return char('0' + v); }

// Weights 3, 1, 3 ... from the right.
int Gs1(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    int sum = 0;
    int weight = 3;
    for (size_t i = d.size(); i-- > 0;) {
        sum += (d[i] - '0') * weight;
        weight = 4 - weight;
    }
    check[0] = Digit((10 - sum % 10) % 10);
    return TAlgo::Ok;
}

int Luhn(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    int sum = 0;
    bool doubled = true; // the digit next to the check digit is doubled
    for (size_t i = d.size(); i-- > 0;) {
        int v = d[i] - '0';
        if (doubled) {
            v *= 2;
            if (v > 9)
                v -= 9;
        }
        sum += v;
        doubled = !doubled;
    }
    check[0] = Digit((10 - sum % 10) % 10);
    return TAlgo::Ok;
}

// Weights 2, 3, 4 ... from the right; 10 is written 'X'.
int Mod11Weighted(std::string_view d, char* check, size_t length)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    if (d.size() != length)
        return TAlgo::WrongLength;
    int sum = 0;
    int weight = 2;
    for (size_t i = d.size(); i-- > 0;)
        sum += (d[i] - '0') * weight++;
    int c = (11 - sum % 11) % 11;
    check[0] = c == 10 ? 'X' : Digit(c);
    return TAlgo::Ok;
}

int Isbn10(std::string_view d, char* check) { return Mod11Weighted(d, check, 9); }
int Issn(std::string_view d, char* check) { return Mod11Weighted(d, check, 7); }

int Isbn13(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    if (d.size() != 12)
        return TAlgo::WrongLength;
    return Gs1(d, check);
}

// The 43 characters of Code 39 and Code 93, in the order of their values.
constexpr char kCode39Set[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-. $/+%";
// How the values 43..46 of Code 93 (the shift characters) are written.
constexpr char kCode93Shifts[] = "abcd";

int Code39Value(char c)
{
    if (c == '\0')
        return -1;
    const char* p = std::strchr(kCode39Set, c);
    return p ? int(p - kCode39Set) : -1;
}

char Code93Char(int v) { return v < 43 ? kCode39Set[v] : kCode93Shifts[v - 43]; }

int Mod43(std::string_view d, char* check)
{
    int sum = 0;
    for (char c : d) {
        int v = Code39Value(c);
        if (v < 0)
            return TAlgo::InvalidCharacter;
        sum += v;
    }
    check[0] = kCode39Set[sum % 43];
    return TAlgo::Ok;
}

int Mod47(std::string_view d, char* check)
{
    int sumC = 0;
    int sumK = 0;
    // Weights count from the rightmost data character: C uses 1..20, K (which
    // also covers C, weighted 1) uses 2..15 for the data.
    int n = 0;
    for (size_t i = d.size(); i-- > 0; ++n) {
        int v = Code39Value(d[i]);
        if (v < 0)
            return TAlgo::InvalidCharacter;
        sumC += v * (n % 20 + 1);
        sumK += v * ((n + 1) % 15 + 1);
    }
    int c = sumC % 47;
    sumK += c;
    int k = sumK % 47;
    check[0] = Code93Char(c);
    check[1] = Code93Char(k);
    return TAlgo::Ok;
}

// Remainder of a decimal number of any length.
int Remainder(std::string_view d, int divisor)
{
    int r = 0;
    for (char c : d)
        r = (r * 10 + (c - '0')) % divisor;
    return r;
}

int Mod7(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    check[0] = Digit(Remainder(d, 7));
    return TAlgo::Ok;
}

int Mod9(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    check[0] = Digit(Remainder(d, 9));
    return TAlgo::Ok;
}

int Mod97(std::string_view d, char* check)
{
    int r = 0;
    for (char c : d) {
        if (c >= '0' && c <= '9') {
            r = (r * 10 + (c - '0')) % 97;
        } else if (c >= 'A' && c <= 'Z') {
            r = (r * 100 + (c - 'A' + 10)) % 97; // letters stand for two digits
        } else {
            return TAlgo::InvalidCharacter;
        }
    }
    r = (r * 100) % 97; // room for the two check digits
    int v = 98 - r;
    check[0] = Digit(v / 10);
    check[1] = Digit(v % 10);
    return TAlgo::Ok;
}

int UpuS10(std::string_view d, char* check)
{
    if (d.size() == 10) {
        for (int i = 0; i < 2; ++i)
            if (d[i] < 'A' || d[i] > 'Z')
                return TAlgo::InvalidCharacter;
        d.remove_prefix(2);
    }
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    if (d.size() != 8)
        return TAlgo::WrongLength;
    static constexpr int kWeights[8] = {8, 6, 4, 2, 3, 5, 9, 7};
    int sum = 0;
    for (int i = 0; i < 8; ++i)
        sum += (d[i] - '0') * kWeights[i];
    int c = 11 - sum % 11;
    if (c == 10)
        c = 0;
    else if (c == 11)
        c = 5;
    check[0] = Digit(c);
    return TAlgo::Ok;
}

int DeutschePost(std::string_view d, char* check)
{
    if (!AllDigits(d))
        return TAlgo::InvalidCharacter;
    int sum = 0;
    for (size_t i = 0; i < d.size(); ++i)
        sum += (d[i] - '0') * (i % 2 == 0 ? 4 : 9);
    check[0] = Digit((10 - sum % 10) % 10);
    return TAlgo::Ok;
}

struct Algorithm {
    int id;
    const char* name;
    int checkLength;
    Compute compute;
};

// In number order; the number is the position + 1.
constexpr Algorithm kAlgorithms[] = {
    {TAlgo::Gs1Mod10, "GS1 Mod 10", 1, Gs1},
    {TAlgo::LuhnMod10, "Luhn Mod 10", 1, Luhn},
    {TAlgo::Isbn10, "ISBN-10", 1, Isbn10},
    {TAlgo::Isbn13, "ISBN-13", 1, Isbn13},
    {TAlgo::Issn, "ISSN", 1, Issn},
    {TAlgo::Mod43, "Mod 43", 1, Mod43},
    {TAlgo::Mod47, "Mod 47", 2, Mod47},
    {TAlgo::Mod7, "Mod 7", 1, Mod7},
    {TAlgo::Mod9, "Mod 9", 1, Mod9},
    {TAlgo::Mod97, "Mod 97", 2, Mod97},
    {TAlgo::UpuS10, "UPU S10", 1, UpuS10},
    {TAlgo::DeutschePostMod10, "Deutsche Post Mod 10", 1, DeutschePost},
};
constexpr int kCount = int(sizeof kAlgorithms / sizeof kAlgorithms[0]);

const Algorithm* Find(int id)
{
    if (id < 1 || id > kCount)
        return nullptr;
    return &kAlgorithms[id - 1];
}

} // namespace

bool TAlgo::Setup(const char* sharedFolder, void* resourceModule)
{
    sharedFolder_ = sharedFolder ? sharedFolder : "";
    resourceModule_ = resourceModule;
    return true;
}

int TAlgo::GetID(std::string_view name) const
{
    for (const Algorithm& a : kAlgorithms)
        if (textutil::AsciiIEquals(name, a.name))
            return a.id;
    return -1;
}

int TAlgo::GetID(const char* name) const { return name ? GetID(std::string_view(name)) : -1; }

int TAlgo::GetCDLen(int id) const
{
    const Algorithm* a = Find(id);
    return a ? a->checkLength : 0;
}

int TAlgo::Calc(int id, char* data, unsigned char* out, int outSize) const
{
    if (out && outSize > 0)
        out[0] = 0;
    const Algorithm* a = Find(id);
    if (!a)
        return UnknownAlgorithm;
    if (!data || !out || outSize < a->checkLength + 1)
        return BadArguments;
    std::string_view text(data);
    if (text.empty())
        return EmptyData;
    char check[2] = {0, 0};
    int result = a->compute(text, check);
    if (result != Ok)
        return result;
    for (int i = 0; i < a->checkLength; ++i)
        out[i] = static_cast<unsigned char>(check[i]);
    out[a->checkLength] = 0;
    return Ok;
}

int TAlgo::Manipulate(void*, int) { return 0; }

int TAlgo::GetCount() const { return kCount; }

const char* TAlgo::GetNameAt(int index) const
{
    return index >= 0 && index < kCount ? kAlgorithms[index].name : nullptr;
}

int TAlgo::GetIDAt(int index) const { return index >= 0 && index < kCount ? kAlgorithms[index].id : -1; }

const char* TAlgo::GetName(int id) const
{
    const Algorithm* a = Find(id);
    return a ? a->name : nullptr;
}
