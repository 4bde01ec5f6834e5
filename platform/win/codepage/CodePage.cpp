/*
 * Converts texts between code pages, UTF-16 and UTF-8, and builds case mapping and caseless
 * comparison on that. Functions that take a code page resolve the default ones to a process-wide
 * setting, and the conversions treat an unknown page as 1252. Single-byte pages go through tables
 * built once with iconv and then shared, while double-byte pages and non-ASCII UTF-8 run through
 * iconv on each call. Characters that cannot be converted are replaced rather than failing the
 * text, and WideToAnsi can flag such a loss. The Win32-style functions wrap AnsiToWide and
 * WideToAnsi and add the buffer rules.
 */
#include "platform/win/codepage/CodePage.h"
#include "platform/util/TextUtil.h"

#include <QString>

#include <algorithm>
#include <array>
#include <cctype>
#include <atomic>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

std::atomic<UINT> gAnsiCodePage{1252};

UINT Resolve(UINT cp)
{
    // Both default pages read the same setting. It is atomic, so a conversion may run while SetACP
    // changes it, but two calls in a row may then see different pages.
    return (cp == CP_ACP || cp == CP_OEMCP) ? gAnsiCodePage.load() : cp;
}

// Doubles as the list of known pages, since IsValidCodePage asks it. A double-byte page added here
// must also be added to IsDBCSCodePage and IsDBCSLeadByteEx, or it would be given a single-byte
// table.
const char* IconvName(UINT cp)
{
    switch (cp) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    case CP_UTF8: return "UTF-8";
    default: return nullptr;
    }
}

// A single-byte code page as two tables, built once through iconv.
struct SingleByteTable {
    UINT codePage = 0;
    std::array<char16_t, 256> toWide{};
    std::unordered_map<char16_t, unsigned char> toNarrow;
};

// The table used last: texts are converted many times per printed label,
// nearly always in one code page, so the locked look-up is skipped then.
// Tables live as long as the program, so the pointer stays valid.
std::atomic<const SingleByteTable*> gLastTable{nullptr};

const SingleByteTable& TableFor(UINT cp)
{
    // The acquire pairs with the release stores below: a thread that sees the pointer also sees
    // the finished table behind it.
    if (const SingleByteTable* last = gLastTable.load(std::memory_order_acquire); last && last->codePage == cp)
        return *last;
    static std::mutex lock;
    static std::map<UINT, std::unique_ptr<SingleByteTable>> tables;
    std::lock_guard<std::mutex> guard(lock);
    // The map owns each table through a pointer, so a table keeps its address when other pages are
    // added; the returned references rely on that.
    auto& slot = tables[cp];
    if (slot) {
        gLastTable.store(slot.get(), std::memory_order_release);
        return *slot;
    }
    slot = std::make_unique<SingleByteTable>();
    slot->codePage = cp;
    const char* name = IconvName(cp);
    iconv_t cd = name ? iconv_open("UTF-16LE", name) : iconv_t(-1);
    for (int b = 0; b < 256; ++b) {
        char in = char(b);
        unsigned char out[8];
        char* pin = &in;
        char* pout = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        // The byte's own number is the fall-back for bytes the page leaves undefined, and for the
        // whole table when iconv cannot be opened.
        char16_t wc = char16_t(b);
        if (cd != iconv_t(-1)) {
            // Resets the converter, so that nothing left over from the previous byte, such as a
            // failed one, reaches this one.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            // Hebrew and Vietnamese converters hold a character back until
            // they know no combining mark follows: flush it out.
            if (iconv(cd, &pin, &inLeft, &pout, &outLeft) != size_t(-1) &&
                iconv(cd, nullptr, nullptr, &pout, &outLeft) != size_t(-1) && sizeof out - outLeft == 2)
                wc = char16_t(out[0] | (out[1] << 8));
        }
        // Only results of exactly one UTF-16 unit are taken. In page 1252 the byte 0x80 yields the
        // bytes AC 20, which combine low byte first to U+20AC.
        slot->toWide[b] = wc;
        // emplace keeps the first entry, so when two bytes share a character the lower byte is the
        // one written back.
        slot->toNarrow.emplace(wc, static_cast<unsigned char>(b));
    }
    if (cd != iconv_t(-1))
        iconv_close(cd);
    gLastTable.store(slot.get(), std::memory_order_release);
    return *slot;
}

// Runs iconv over a whole buffer. Invalid input is replaced unit by unit
// through the fallback so a conversion never fails as a whole.
std::string IconvConvert(const char* to, const char* from, std::string_view in, bool* lossy, const std::string& invalidOut,
                         size_t invalidStep)
{
    std::string out;
    iconv_t cd = iconv_open(to, from);
    // Without a converter the whole result is empty and only lossy tells the caller.
    if (cd == iconv_t(-1)) {
        if (lossy)
            *lossy = true;
        return out;
    }
    char* pin = const_cast<char*>(in.data());
    size_t inLeft = in.size();
    char buf[4096];
    while (inLeft > 0) {
        char* pout = buf;
        size_t outLeft = sizeof buf;
        size_t r = iconv(cd, &pin, &inLeft, &pout, &outLeft);
        // Appended before the error is looked at, because iconv may have converted part of the
        // input before it stopped. A full buffer is then simply emptied and the loop goes on.
        out.append(buf, size_t(pout - buf));
        if (r == size_t(-1)) {
            if (errno == E2BIG)
                continue;
            // Invalid or incomplete sequence: substitute and skip one unit.
            if (lossy)
                *lossy = true;
            out += invalidOut;
            // Clamped to what is left, so a cut-off last unit cannot move the pointer past the end
            // or wrap inLeft around.
            size_t step = std::min(invalidStep, inLeft);
            pin += step;
            inLeft -= step;
            // Back to the initial state, so the bad sequence does not influence the input after
            // it.
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    char* pout = buf;
    size_t outLeft = sizeof buf;
    // Writes out whatever the converter still holds back at the end of the input; without it a
    // last character could be missing.
    iconv(cd, nullptr, nullptr, &pout, &outLeft);
    out.append(buf, size_t(pout - buf));
    iconv_close(cd);
    return out;
}

std::u16string FromUtf16LeBytes(const std::string& bytes)
{
    // An odd last byte is dropped by the division. The unsigned casts below stop a byte such as
    // 0xE9 from being sign-extended into the upper half of the unit.
    std::u16string s(bytes.size() / 2, u'\0');
    for (size_t i = 0; i < s.size(); ++i)
        s[i] = char16_t(static_cast<unsigned char>(bytes[2 * i]) | (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    return s;
}

std::string ToUtf16LeBytes(std::u16string_view s)
{
    std::string bytes(s.size() * 2, '\0');
    for (size_t i = 0; i < s.size(); ++i) {
        // Low byte first whatever the machine's own order, to match the UTF-16LE named to iconv:
        // U+20AC becomes AC 20.
        bytes[2 * i] = char(s[i] & 0xFF);
        bytes[2 * i + 1] = char(s[i] >> 8);
    }
    return bytes;
}

bool IsSingleByte(UINT cp)
{
    // Also true for pages that are not known at all, so callers check validity or fall back to
    // 1252 first.
    return cp != CP_UTF8 && !IsDBCSCodePage(cp);
}

} // namespace

UINT GetACP()
{
    return gAnsiCodePage.load();
}

bool SetACP(UINT codePage)
{
    // A default page is refused because Resolve must yield a real page: stored here, it would
    // resolve to itself.
    if (codePage == CP_ACP || !IsValidCodePage(codePage))
        return false;
    gAnsiCodePage = codePage;
    return true;
}

bool IsValidCodePage(UINT codePage)
{
    // The number is not resolved first, so callers holding a default page must pass it through
    // Resolve before asking.
    return IconvName(codePage) != nullptr;
}

void PrepareCodePage(UINT codePage)
{
    const UINT cp = Resolve(codePage);
    // Builds the table ahead of time, so the first conversion need not. Double-byte and UTF-8
    // pages have no table to prepare.
    if (IsValidCodePage(cp) && IsSingleByte(cp))
        (void)TableFor(cp);
}

bool IsDBCSCodePage(UINT codePage)
{
    codePage = Resolve(codePage);
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

bool IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    switch (Resolve(codePage)) {
    // Page 932 has two lead ranges with single-byte characters between them: 0x83 starts a pair,
    // 0xB1 stands alone.
    case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950: return b >= 0x81 && b <= 0xFE;
    default: return false;
    }
}

bool IsDBCSLeadByte(BYTE b)
{
    return IsDBCSLeadByteEx(CP_ACP, b);
}

std::u16string AnsiToWide(std::string_view text, UINT codePage)
{
    UINT cp = Resolve(codePage);
    if (!IsValidCodePage(cp))
        cp = 1252;
    if (cp == CP_UTF8)
        return Utf8ToWide(text);
    if (IsSingleByte(cp)) {
        const SingleByteTable& t = TableFor(cp);
        std::u16string out(text.size(), u'\0');
        // One byte gives exactly one unit here, so the output is sized beforehand; the cast keeps
        // bytes from 0x80 up from becoming negative indexes.
        for (size_t i = 0; i < text.size(); ++i)
            out[i] = t.toWide[static_cast<unsigned char>(text[i])];
        return out;
    }
    // A byte that starts no valid double-byte character stays as that byte's number.
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        // A lead byte takes the next byte with it; as the last byte of the text it is converted
        // alone. In page 932 the bytes 82 A0 go together and give the one unit U+3042.
        size_t len = (IsDBCSLeadByteEx(cp, BYTE(text[i])) && i + 1 < text.size()) ? 2 : 1;
        std::string part = IconvConvert("UTF-16LE", IconvName(cp), text.substr(i, len), nullptr, std::string(), len);
        if (part.size() == 2)
            out += FromUtf16LeBytes(part);
        else
            out += char16_t(static_cast<unsigned char>(text[i]));
        i += len;
    }
    return out;
}

std::string WideToAnsi(std::u16string_view text, UINT codePage, bool* lossy)
{
    // Cleared here because the code below only ever sets it.
    if (lossy)
        *lossy = false;
    UINT cp = Resolve(codePage);
    if (!IsValidCodePage(cp))
        cp = 1252;
    if (cp == CP_UTF8)
        return WideToUtf8(text);
    if (IsSingleByte(cp)) {
        const SingleByteTable& t = TableFor(cp);
        std::string out(text.size(), '\0');
        for (size_t i = 0; i < text.size(); ++i) {
            // The look-up goes by UTF-16 unit, so a character outside the basic plane, a surrogate
            // pair, becomes two question marks.
            auto it = t.toNarrow.find(text[i]);
            if (it == t.toNarrow.end()) {
                out[i] = '?';
                if (lossy)
                    *lossy = true;
            } else {
                out[i] = char(it->second);
            }
        }
        return out;
    }
    // The step of 2 bytes skips one UTF-16 unit for each question mark put out.
    return IconvConvert(IconvName(cp), "UTF-16LE", ToUtf16LeBytes(text), lossy, "?", 2);
}

std::u16string Utf8ToWide(std::string_view text)
{
    // Plain ASCII, most texts of a label, is its own UTF-16.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return std::u16string(text.begin(), text.end());
    // Malformed UTF-8 becomes U+FFFD per bad byte.
    std::string bytes = IconvConvert("UTF-16LE", "UTF-8", text, nullptr, std::string("\xFD\xFF", 2), 1);
    return FromUtf16LeBytes(bytes);
}

std::string WideToUtf8(std::u16string_view text)
{
    // ASCII units are their own UTF-8 bytes, so narrowing them one by one is exact and spares
    // opening a converter.
    if (std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; }))
        return std::string(text.begin(), text.end());
    // Unpaired surrogates become U+FFFD.
    return IconvConvert("UTF-8", "UTF-16LE", ToUtf16LeBytes(text), nullptr, "\xEF\xBF\xBD", 2);
}

std::string AnsiToUtf8(std::string_view text, UINT codePage)
{
    return WideToUtf8(AnsiToWide(text, codePage));
}

std::string Utf8ToAnsi(std::string_view text, UINT codePage, bool* lossy)
{
    return WideToAnsi(Utf8ToWide(text), codePage, lossy);
}

int MultiByteToWideChar(UINT codePage, DWORD, const char* src, int srcLen, WCHAR* dst, int dstLen)
{
    if (!src || dstLen < 0)
        return 0;
    // A negative length means a null-terminated source, and the terminator is converted and
    // counted: "ab" with -1 gives 3. With an explicit length no terminator is added.
    std::string_view in = srcLen < 0 ? std::string_view(src, std::strlen(src) + 1) : std::string_view(src, size_t(srcLen));
    std::u16string w = AnsiToWide(in, codePage);
    // A zero dstLen asks for the size needed, in wide characters, and leaves dst untouched.
    if (dstLen == 0)
        return int(w.size());
    // A buffer that is too small gets nothing at all rather than a cut text.
    if (!dst || w.size() > size_t(dstLen))
        return 0;
    std::copy(w.begin(), w.end(), dst);
    return int(w.size());
}

int WideCharToMultiByte(UINT codePage, DWORD, const WCHAR* src, int srcLen, char* dst, int dstLen,
                        const char* defaultChar, BOOL* usedDefault)
{
    if (!src || dstLen < 0)
        return 0;
    size_t n = 0;
    if (srcLen < 0) {
        while (src[n])
            ++n;
        ++n;
    } else {
        n = size_t(srcLen);
    }
    bool lossy = false;
    std::string s = WideToAnsi(std::u16string_view(src, n), codePage, &lossy);
    if (lossy && defaultChar && *defaultChar && *defaultChar != '?') {
        // Redo the replacement with the caller's default character.
        for (char& c : s)
            if (c == '?')
                c = *defaultChar;
    }
    if (usedDefault)
        *usedDefault = lossy ? TRUE : FALSE;
    // The size query comes after usedDefault is set, so a caller already learns of a loss while
    // asking for the size.
    if (dstLen == 0)
        return int(s.size());
    if (!dst || s.size() > size_t(dstLen))
        return 0;
    std::copy(s.begin(), s.end(), dst);
    return int(s.size());
}

namespace {

std::string MapCase(std::string_view text, UINT codePage, bool upper)
{
    // A code page we do not know maps case as Windows-1252 does, as the
    // conversions take it.
    UINT cp = Resolve(codePage);
    if (!IsValidCodePage(cp))
        cp = 1252;
    std::string out(text);
    if (!IsSingleByte(cp)) {
        // Double-byte and UTF-8 text: only ASCII letters change, so the
        // length and the multi-byte sequences stay intact.
        for (size_t i = 0; i < out.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(out[i]);
            if (cp != CP_UTF8 && IsDBCSLeadByteEx(cp, c)) {
                // Steps over the trail byte, which may look like an ASCII letter: in page 932 the
                // pair 83 41 ends in the code of "A", and lower-casing that would turn it into
                // another character.
                ++i;
                continue;
            }
            if (c < 0x80)
                out[i] = char(upper ? std::toupper(c) : std::tolower(c));
        }
        return out;
    }
    const SingleByteTable& t = TableFor(cp);
    for (char& ch : out) {
        char16_t w = t.toWide[static_cast<unsigned char>(ch)];
        QChar q(w);
        char16_t m = upper ? q.toUpper().unicode() : q.toLower().unicode();
        // A letter whose other case the page lacks stays as it is: byte 0xB5 in page 1252
        // upper-cases to U+039C, which has no byte there. The length therefore never changes.
        auto it = t.toNarrow.find(m);
        if (it != t.toNarrow.end())
            ch = char(it->second);
    }
    return out;
}

} // namespace

std::string AnsiToLower(std::string_view text, UINT codePage)
{
    return MapCase(text, codePage, false);
}

std::string AnsiToUpper(std::string_view text, UINT codePage)
{
    return MapCase(text, codePage, true);
}

std::u16string WideToLower(std::u16string_view text)
{
    std::u16string out(text);
    // Maps unit by unit, so the length is kept and surrogate pairs are left alone.
    for (char16_t& c : out)
        c = QChar(c).toLower().unicode();
    return out;
}

std::u16string WideToUpper(std::u16string_view text)
{
    std::u16string out(text);
    for (char16_t& c : out)
        c = QChar(c).toUpper().unicode();
    return out;
}

// Orders by the lower-cased unit values, not by any language's sorting rules. When one text is the
// start of the other, the shorter comes first: "ab" against "ABC" gives -1.
int CompareNoCaseW(std::u16string_view a, std::u16string_view b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = QChar(a[i]).toLower().unicode();
        char16_t y = QChar(b[i]).toLower().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

int CompareNoCase(std::string_view a, std::string_view b, UINT codePage)
{
    // Texts of 7-bit characters only (most names) read the same in every
    // code page: they compare without being converted.
    const auto ascii = [](std::string_view text) {
        for (char c : text)
            if (static_cast<unsigned char>(c) >= 0x80)
                return false;
        return true;
    };
    if (ascii(a) && ascii(b)) {
        // Changes only A to Z and ignores the C locale, which gives ASCII texts the same order as
        // the wide comparison below.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        const size_t n = std::min(a.size(), b.size());
        for (size_t i = 0; i < n; ++i) {
            const char x = lower(a[i]);
            const char y = lower(b[i]);
            if (x != y)
                return x < y ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    return CompareNoCaseW(AnsiToWide(a, codePage), AnsiToWide(b, codePage));
}

bool EqualNoCase(std::string_view a, std::string_view b, UINT codePage)
{
    // While both are ASCII a byte is a character of every code page, which
    // lower-cases to ASCII: the first pair that differs decides. A byte
    // beyond ASCII leaves the answer to the full comparison.
    const size_t n = std::min(a.size(), b.size());
    // Declared outside the loop because the check of the longer text's remainder starts where the
    // loop stopped.
    size_t i = 0;
    for (; i < n; ++i) {
        // The bitwise or reaches 0x80 exactly when at least one of the two bytes does, so one test
        // covers both.
        if ((static_cast<unsigned char>(a[i]) | static_cast<unsigned char>(b[i])) >= 0x80)
            return CompareNoCase(a, b, codePage) == 0;
        if (textutil::AsciiLowerChar(a[i]) != textutil::AsciiLowerChar(b[i]))
            return false;
    }
    if (!textutil::IsAscii((a.size() > b.size() ? a : b).substr(i)))
        return CompareNoCase(a, b, codePage) == 0;
    // Here both texts are ASCII and agree over the shorter length, so the sizes decide: "Title"
    // equals "TITLE" but not "Titles".
    return a.size() == b.size();
}

QString AnsiToQString(std::string_view text, UINT codePage)
{
    std::u16string w = AnsiToWide(text, codePage);
    // The constructor copies the units, so the local text may go. The explicit length keeps
    // embedded null characters.
    return QString(reinterpret_cast<const QChar*>(w.data()), qsizetype(w.size()));
}

std::string QStringToAnsi(const QString& text, UINT codePage, bool* lossy)
{
    return WideToAnsi(QStringToWide(text), codePage, lossy);
}

QString WideToQString(std::u16string_view text)
{
    return QString(reinterpret_cast<const QChar*>(text.data()), qsizetype(text.size()));
}

std::u16string QStringToWide(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}
