/*
 * Builds character formats from definition sections and binary records, and uses them to check,
 * step, compare and make up texts. Ordinary formats work from the bit set AllowedChars, while
 * custom ones step through CustomSequence in its own order; ID selects between the two and gives
 * format 0 its special answers. StepChar does the counting and reports passed ends as a carry, and
 * MakeSampleText walks through a format with it. ID and the character data must therefore be set
 * before GetStartChar or StepChar is called. The list functions at the end append without looking
 * for duplicates, and since FindFormatById searches from the front, the format added first wins.
 */
#include "designer/model/variables/TFormat.h"
#include "platform/util/IntMath.h"
#include "platform/util/TextUtil.h"

#include "components/barkern/TBarServerBase.h"
#include "designer/model/devices/SamplePrint.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/variables/TLumoFilterValidator.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TextHelpers.h"
#include "platform/framework/TValidator.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

TFormatList GlobalFormats;

namespace {

constexpr size_t RecordSize = sizeof(TBarFormatRecord);
constexpr size_t RecordNameOffset = 2;
constexpr size_t RecordNameSize = 16;
constexpr size_t RecordIdOffset = 18;
// The character set fills the 32 bytes from here to the end of the 52-byte record. The two bytes
// before the name are not read.
constexpr size_t RecordSetOffset = 20;

bool IsPrintable(uint8_t c)
{
    // The blank (32) counts as printable, so it can appear in sample texts.
    return c >= 32 && c <= 126;
}

// The placeholder text of sample values, fetched once per language module.
const std::string& SamplePlaceholder()
{
    static bool loaded = false;
    static const TLanguageModule* module = nullptr;
    static std::string text;
    if (!loaded || module != CurrentLanguageModule) {
        LoadStringById(nullptr, SamplePlaceholderStringId, text);
        module = CurrentLanguageModule;
        loaded = true;
    }
    return text;
}

// The placeholder fitted to length characters (length >= 1).
std::string FitPlaceholder(const std::string& s, int length)
{
    int l = int(s.size());
    if (length < l) {
        if (length == 1)
            return "*";
        if (length == 2)
            return "<>";
        // From three characters up only the outer marks are kept: length 4 gives "<", two blanks
        // and ">".
        std::string t(size_t(length), ' ');
        t.front() = '<';
        t.back() = '>';
        return t;
    }
    if (length == l)
        return s;
    std::string t;
    if (l >= 1)
        t += s[0];
    // The first and last characters go to the edges and the middle is centred, with an odd blank
    // going to the right. "ABCD" at length 9 becomes A, two blanks, BC, three blanks, D.
    t.append(size_t((length - l) / 2), ' ');
    if (l > 2)
        t += s.substr(1, size_t(l - 2));
    if (int(t.size()) < length - 1)
        t.append(size_t(length - 1) - t.size(), ' ');
    if (l > 1)
        t += s[size_t(l - 1)];
    return t;
}

using intmath::FloorMod;

} // namespace

TFormat::TFormat()
{
    // The member initializer leaves the set empty, so each constructor has to open it. Custom
    // formats rely on this, as IsValidText looks at the set and not at their sequence.
    AllowAll();
}

TFormat::TFormat(int32_t id, const TLumoContents& name) : ID(id), Name(name)
{
    AllowAll();
}

TFormat::TFormat(const TBarFormatRecord& record) : TFormat(FromRecordBytes(reinterpret_cast<const uint8_t*>(&record)))
{
}

TFormat TFormat::FromRecordBytes(const uint8_t* bytes)
{
    TFormat f;
    // The identifier is a signed 16-bit number, low byte first: the bytes F4 01 give 500, and FF
    // FF give -1.
    f.ID = int16_t(uint16_t(bytes[RecordIdOffset] | (bytes[RecordIdOffset + 1] << 8)));
    const char* name = reinterpret_cast<const char*>(bytes + RecordNameOffset);
    // A name that fills all 16 bytes has no terminating zero, so the length is bounded by the
    // field.
    f.Name = TLumoContents(std::string(name, strnlen(name, RecordNameSize)));
    std::memcpy(f.AllowedChars.data(), bytes + RecordSetOffset, f.AllowedChars.size());
    // This must follow the reading of ID and character set, because Allows and GetStartChar work
    // from them. A digits-only set without the blank pads with "1", its second character.
    f.PadCharacter = f.Allows(' ') ? ' ' : f.GetStartChar(true, false);
    f.CanIncrement = true;
    return f;
}

bool TFormat::Load(const char* file, int formatNumber)
{
    std::string section = "FORMAT" + std::to_string(formatNumber);
    TLumoProfile profile(section.c_str(), file);
    int32_t id = profile.GetInt("ID", -1);
    // The test comes before the first assignment, so a failed load leaves the format as it was.
    if (id < 0)
        return false;
    ID = id;

    char name[MaxNameLength + 1];
    profile.GetString("Name", name, sizeof(name), "");
    Name = TLumoContents(std::string(name));

    CanIncrement = textutil::AsciiIEquals(profile.GetStringValue("Can increment", "false"), "true");

    std::string pad = profile.GetStringValue("Default pad character", "");
    PadCharacter = pad.empty() ? ' ' : pad[0];

    // The parser's answer is not looked at: after a syntax error the codes
    // read before the faulty number stay in effect. A code 0 ends the list.
    std::string codes = profile.GetStringValue("Codes", "");
    int32_t list[MaxCodes];
    ParseNumberList(codes.c_str(), list, MaxCodes);
    AllowNone();
    for (int32_t code : list) {
        if (code == 0)
            break;
        // Since 0 ends the list, a format loaded here does not allow character 0. Negative codes
        // are skipped without ending the list.
        if (code > 0 && code <= 255)
            Allow(uint8_t(code));
    }
    return true;
}

char TFormat::GetStartChar(bool second, bool raw) const
{
    // Format 0 allows every code, so its lowest one would be the unprintable 0; a counter gets a
    // digit instead. With raw set, the search below runs for format 0 too.
    if (ID == 0 && !raw)
        return second ? '0' : '1';
    if (IsCustom())
        return CustomSequence.empty() ? char(0) : CustomSequence[0];
    int first = -1;
    for (int c = 0; c < 256; ++c)
        if (Allows(uint8_t(c))) {
            first = c;
            break;
        }
    if (first < 0)
        return 0;
    if (!second)
        return char(first);
    // A set with a single character has no second one and ends in the answer 0; for digits only,
    // first is "0" and this loop finds "1".
    for (int c = first + 1; c < 256; ++c)
        if (Allows(uint8_t(c)))
            return char(c);
    return 0;
}

const uint8_t* TFormat::AllowedCodes(int& count) const
{
    // AllowedChars is public and can change at any time, so the list is compared with the set it
    // was made from. The count of -1 forces the first build even for an empty set, which equals
    // the initial codesFor_. The returned pointer leads into this object, and a later rebuild
    // overwrites what it shows.
    if (codeCount_ < 0 || codesFor_ != AllowedChars) {
        codeCount_ = 0;
        for (int x = 0; x < 256; ++x)
            if (Allows(uint8_t(x)))
                codes_[size_t(codeCount_++)] = uint8_t(x);
        codesFor_ = AllowedChars;
    }
    count = codeCount_;
    return codes_.data();
}

char TFormat::StepChar(char c, int steps, int& carry) const
{
    const int dir = steps >= 1 ? 1 : -1;
    // Widening before the negation keeps the lowest int from overflowing. For 0 steps dir is -1,
    // but remaining is 0, so the direction has no effect.
    int64_t remaining = steps < 0 ? -int64_t(steps) : int64_t(steps);

    if (IsCustom()) {
        if (CustomSequence.empty())
            return 0;
        const int64_t len = int64_t(CustomSequence.size());
        size_t found = CustomSequence.find(c);
        // An unlisted character gets position -1, so a first step up lands on index 0 without a
        // wrap. If a character occurs twice in the sequence, its first place counts.
        int64_t pos = found == std::string::npos ? -1 : int64_t(found);
        int64_t wraps = 0;
        if (remaining == 0) {
            carry = 0;
            return pos < 0 ? c : CustomSequence[size_t(pos)];
        }
        if (pos < 0 && dir < 0) {
            // The first step down from outside the sequence leaves it at once.
            wraps = 1;
            pos = len - 1;
            --remaining;
        }
        int64_t total = pos + dir * remaining;
        int64_t to = FloorMod(total, len);
        // With the sequence "ABC", B stepped by 5 gives total 6, index 0 and 2 wraps, so A with
        // carry 2. A stepped by -1 gives total -1, index 2 and one wrap, so C with carry -1.
        wraps += dir > 0 ? total / len : (to - total) / len;
        carry = int(dir > 0 ? wraps : -wraps);
        return CustomSequence[size_t(to)];
    }

    // The allowed codes in order; each step moves to the next one, and going
    // from the last to the first (or back) passes 255/0 once.
    int count = 0;
    const uint8_t* codes = AllowedCodes(count);
    carry = 0;
    if (count == 0)
        return 0;

    // A character the format does not allow has no place of its own among
    // the allowed codes: the first step takes it to the next allowed code in
    // the direction of the step, passing 255 (or 0) when there is none before
    // the end. It is put just before (or after) that code, so the first step
    // lands there and counts a wrap when it passes the end.
    const uint8_t u = uint8_t(c);
    int64_t index = -1;
    if (Allows(u)) {
        for (int i = 0; i < count; ++i)
            if (codes[i] == u) {
                index = i;
                break;
            }
    } else if (remaining == 0) {
        // Not stepped at all: the next allowed code below it, as a value
        // that is not stepped is still shown in the format's characters.
        for (int i = count - 1; i >= 0 && index < 0; --i)
            if (codes[i] <= u)
                index = i;
        // Nothing allowed lies below the character, so the last code is taken: in a digits-only
        // format "/" (47) shows as "9", with carry 0.
        if (index < 0)
            index = count - 1;
    } else if (dir > 0) {
        int64_t next = count;
        for (int i = count - 1; i >= 0; --i)
            if (codes[i] > u)
                next = i;
        // The index may be -1 here. For digits only, "/" (47) gets -1 and steps up to "0" without
        // a carry, while ":" (58) gets 9 and steps up to "0" with carry 1.
        index = next - 1;
    } else {
        int64_t next = -1;
        for (int i = 0; i < count; ++i)
            if (codes[i] < u)
                next = i;
        // The index may equal count here. For digits only, ":" gets 10 and steps down to "9"
        // without a carry, while "/" gets 0 and steps down to "9" with carry -1.
        index = next + 1;
    }

    int64_t total = index + dir * remaining;
    int64_t to = FloorMod(total, count);
    // For digits only, "8" stepped by 5 gives total 13, so "3" with carry 1; "2" stepped by -5
    // gives total -3, index 7 and (7 + 3) / 10 = 1 wrap, so "7" with carry -1.
    int64_t wraps = dir > 0 ? total / count : (to - total) / count;
    carry = int(dir > 0 ? wraps : -wraps);
    return char(codes[to]);
}

bool TFormat::IsValidText(const TLumoContents& text, TPicture& picture) const
{
    if (!picture.IsValid(text))
        return false;
    // The characters of a binary picture are those its codes stand for;
    // every other text is checked as it is (not copied: values are checked
    // for every printed label).
    const TLumoContents* checked = &text;
    TLumoContents converted;
    if (picture.Type == PictureBinary) {
        converted = text;
        picture.Convert(text, converted, &picture);
        checked = &converted;
    }
    // Format 0 skips only the character test; the picture has already had its say above.
    if (ID == 0)
        return true;
    for (const char* c = checked->c_str(); *c != 0; ++c) {
        if (!Allows(uint8_t(*c)))
            return false;
    }
    return true;
}

bool TFormat::IsSubsetOf(const TFormat& other) const
{
    for (size_t i = 0; i < AllowedChars.size(); ++i)
        if (AllowedChars[i] & ~other.AllowedChars[i])
            return false;
    return true;
}

bool TFormat::IsDigitsOnly() const
{
    TCharBits digits{};
    digits[6] = 0xFF; // 48 to 55
    // Codes 56 and 57 are the two highest bits of byte 7, since the lowest code of a byte sits in
    // its top bit. Any further allowed character, even a blank, makes the comparison fail.
    digits[7] = 0xC0; // 56 and 57
    return AllowedChars == digits;
}

int TFormat::Compare(const TLumoContents& a, const TLumoContents& b, TPicture& picture) const
{
    int answer = picture.Compare(a, b);
    if (answer != PictureNotSupported)
        return answer;

    const char z = IsDigitsOnly() ? '0' : GetStartChar(false, false);
    std::string ra = a.narrow();
    std::string rb = b.narrow();
    size_t ia = 0;
    while (ia < ra.size() && ra[ia] == z)
        ++ia;
    size_t ib = 0;
    while (ib < rb.size() && rb[ib] == z)
        ++ib;
    size_t la = ra.size() - ia;
    size_t lb = rb.size() - ib;
    // Without leading zeros the longer value is the larger one, so lengths decide before
    // characters do. For digits only, "007" against "12" leaves "7" and "12" and answers -1, while
    // "000" and "0" both leave nothing and are equal.
    if (la != lb)
        return la > lb ? 1 : -1;
    for (size_t k = 0; k < la; ++k) {
        uint8_t ca = uint8_t(ra[ia + k]);
        uint8_t cb = uint8_t(rb[ib + k]);
        if (ca != cb)
            return int(ca) - int(cb);
    }
    return 0;
}

bool TFormat::MakeSampleText(TLumoContents& out, int length, int lines, bool charactersOnly) const
{
    // Clearing out first, and filling it only once the text is complete, keeps it empty on every
    // false return.
    out = TLumoContents();
    if (length < 1)
        return false;
    const int lineCount = std::max(lines, 1);

    std::string text = FitPlaceholder(SamplePlaceholder(), length);
    TPicture basePicture;
    if (!SamplePrintActive && !charactersOnly && IsValidText(TLumoContents(text), basePicture)) {
        std::string all;
        for (int i = 0; i < lineCount; ++i) {
            if (i > 0)
                all += "\r\n";
            all += text;
        }
        out = TLumoContents(all);
        return true;
    }

    // Made of the format's own printable characters. A format without one
    // gives no sample: the search is bounded by the characters it can reach.
    const int limit = 257 + int(CustomSequence.size());
    auto nextPrintable = [&](char from, char& to) {
        char ch = from;
        for (int tries = 0; tries < limit; ++tries) {
            int carry = 0;
            ch = StepChar(ch, 1, carry);
            if (IsPrintable(uint8_t(ch))) {
                to = ch;
                return true;
            }
        }
        return false;
    };

    char c = ID == 0 ? 'A' : GetStartChar(true, false);
    // GetStartChar answers 0 for a set with one character, such as only "A"; the search then steps
    // from 0 up to that "A". Passing c twice works because the lambda takes its first argument by
    // value.
    if (!IsPrintable(uint8_t(c)) && !nextPrintable(c, c))
        return false;
    std::string all;
    for (int line = 0; line < lineCount; ++line) {
        if (line > 0)
            all += "\r\n";
        for (int i = 0; i < length; ++i) {
            all += c;
            // The character runs on across lines: digits only, with length 3 and two lines, gives
            // "123" and "456". A format with one printable character steps back to that same
            // character.
            if (!nextPrintable(c, c))
                return false;
        }
    }
    out = TLumoContents(all);
    return true;
}

void TFormat::AttachValidator(TValidatedText& edit, bool multiLine, bool lineBreaks, bool thirdFlag) const
{
    TCharSet chars;
    if (IsCustom()) {
        // The sequence has to be used here, because a custom format's bit set normally allows
        // everything and would filter nothing.
        for (char ch : CustomSequence)
            if (ch != 0)
                chars.Enable(uint8_t(ch));
    } else {
        TPicture basePicture;
        // Each code is tried as a text of one character, so the base picture and the bit set both
        // decide. Code 0 is left out because it would end the text.
        for (int code = 1; code <= 255; ++code)
            if (IsValidText(TLumoContents(std::string(1, char(code))), basePicture))
                chars.Enable(uint8_t(code));
    }
    // With only multiLine or thirdFlag set, neither block runs, and CR and LF stay just as the
    // format allows them.
    if (!multiLine && !lineBreaks && !thirdFlag) {
        chars.Disable('\r');
        chars.Disable('\n');
    }
    if (lineBreaks) {
        chars.Enable('\r');
        chars.Enable('\n');
    }
    edit.TakeValidator(new TLumoFilterValidator(chars));
}

TFormat* FindFormatById(const TFormatList& list, int32_t id)
{
    for (const auto& format : list)
        if (format && format->ID == id)
            return format.get();
    return nullptr;
}

int LoadFormatsDef(const char* file, TFormatList& list)
{
    int appended = 0;
    for (int number = 0;; ++number) {
        auto format = std::make_unique<TFormat>();
        // A gap in the numbering ends the reading: with FORMAT0, FORMAT1 and FORMAT3 present, two
        // formats are appended.
        if (!format->Load(file, number))
            break;
        list.push_back(std::move(format));
        ++appended;
    }
    return appended;
}

int AppendFormatRecords(const uint8_t* records, int count, TFormatList& list)
{
    if (!records || count <= 0)
        return 0;
    for (int i = 0; i < count; ++i)
        list.push_back(std::make_unique<TFormat>(TFormat::FromRecordBytes(records + size_t(i) * RecordSize)));
    return count;
}

int AppendEngineFormats(const TBarServerBase& engine, TFormatList& list)
{
    // The first call, without a buffer, only asks for the number of records, and the second
    // fetches them.
    int n = engine.EnumFormats(nullptr, 0);
    if (n <= 0)
        return 0;
    std::vector<uint8_t> buffer(size_t(n) * RecordSize);
    int got = engine.EnumFormats(buffer.data(), n);
    // The buffer has room for n records, so a larger answer from the second call is cut to n; a
    // negative one appends nothing.
    return AppendFormatRecords(buffer.data(), std::min(got, n), list);
}
