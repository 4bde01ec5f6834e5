/*
 * Helper functions that keep little state of their own. Text comparisons and searches put both
 * sides through one folding step that reads a program-wide case flag, so changing the flag affects
 * later calls at once. The UTF-8 writers cut the text at its first zero and hand the bytes to one
 * bounded writer that adds the terminator. The gradient entry and the stock manager proxy are
 * bound on first use and then held in globals, and the wait cursor is counted so that restoring
 * takes back only what was set here.
 */
#include "designer/model/services/Utilities.h"
#include "platform/util/TextUtil.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TRegProfile.h"
#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/registry/Registry.h"
#include "platform/win/shell/Modules.h"

#include <QCursor>
#include <QGuiApplication>

#include <algorithm>
#include <cstring>
#include <vector>

// ---------------------------------------------------------------- case setting
namespace {
// Shared by all comparisons and searches below; a routine that switches it for a moment can read
// the old value first and put it back afterwards.
bool stringCaseSensitive = true;

// The text as the comparisons see it: unchanged while case counts, else
// lower-cased (the mapping keeps every position where it is).
std::string Folded(std::string_view text)
{
    return stringCaseSensitive ? std::string(text) : AnsiToLower(text);
}
} // namespace

bool IsStringCaseSensitive()
{
    return stringCaseSensitive;
}

void SetStringCaseSensitive(bool caseSensitive)
{
    stringCaseSensitive = caseSensitive;
}

bool StringEquals(std::string_view a, std::string_view b)
{
    // Sizes can be compared before folding because folding keeps every position, so texts of
    // different length are settled without making lower-cased copies.
    return a.size() == b.size() && Folded(a) == Folded(b);
}

bool StringStartsWith(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && StringEquals(text.substr(0, prefix.size()), prefix);
}

// ---------------------------------------------------------------- searches
int StringFind(std::string_view text, std::string_view pattern)
{
    // Both sides are folded, and since folding moves no character, the position found in the copy
    // is also valid in the caller's text.
    size_t pos = Folded(text).find(Folded(pattern));
    return pos == std::string::npos ? -1 : int(pos);
}

int StringRFind(std::string_view text, std::string_view pattern)
{
    size_t pos = Folded(text).rfind(Folded(pattern));
    return pos == std::string::npos ? -1 : int(pos);
}

int StringFindLastOf(std::string_view text, std::string_view set)
{
    if (set.empty())
        return -1;
    size_t pos = Folded(text).find_last_of(Folded(set));
    return pos == std::string::npos ? -1 : int(pos);
}

// ---------------------------------------------------------------- texts
namespace {

// One body serves narrow and wide text. A quote is pushed once in its branch and again by the
// common push below, so a"b becomes "a""b", while a,b becomes "a,b" with only the enclosing
// quotes. An empty text stays empty and gets no quotes.
template <class String>
void QuoteInPlace(String& text)
{
    bool enclose = false;
    String out;
    out.reserve(text.size() + 2);
    for (auto c : text) {
        if (c == '"') {
            out.push_back(c);
            enclose = true;
        } else if (c == ' ' || c == ',') {
            enclose = true;
        }
        out.push_back(c);
    }
    if (enclose) {
        out.insert(out.begin(), typename String::value_type('"'));
        out.push_back('"');
    }
    text = std::move(out);
}

} // namespace

int QuoteValue(std::string& text)
{
    QuoteInPlace(text);
    return 0;
}

int QuoteValue(TLumoContents& text)
{
    // The text goes back in the form it came in, so quoting does not convert narrow text to wide
    // or the reverse.
    if (text.is_wide()) {
        std::u16string w = text.wstr();
        QuoteInPlace(w);
        text = w;
    } else {
        std::string n = text.str();
        QuoteInPlace(n);
        text = n;
    }
    return 0;
}

bool HexToBytes(const char* hex, BYTE* buffer, int count)
{
    if (!buffer || count < 0)
        return false;
    int stored = 0;
    bool ok = true;
    const char* p = hex ? hex : "";
    while (*p && stored < count) {
        int hi = textutil::HexDigit(p[0]);
        // The second digit is looked at only when the first is valid. With an odd number of digits
        // it is the terminator, so "4A7" stores 0x4A, then fails on the lone 7 and returns false.
        int lo = hi < 0 ? -1 : textutil::HexDigit(p[1]);
        if (lo < 0) {
            ok = false;
            break;
        }
        buffer[stored++] = BYTE(hi * 16 + lo);
        p += 2;
    }
    // Runs after success and failure alike; stored may equal count here, which is why the buffer
    // needs one byte more than count.
    buffer[stored] = 0;
    return ok;
}

bool HasAllBits(DWORD value, DWORD mask)
{
    return (value & mask) == mask;
}

namespace {

// The text up to its first zero character, in wide form.
std::u16string WideUpToZero(const TLumoContents& text)
{
    std::u16string w;
    if (text.is_wide()) {
        w = text.wstr();
    } else {
        const std::string& n = text.str();
        // When the text holds no zero, find gives npos, the largest size_t, and min then picks the
        // full size.
        w = AnsiToWide(std::string_view(n.data(), std::min(n.size(), n.find('\0'))));
    }
    size_t zero = w.find(u'\0');
    if (zero != std::u16string::npos)
        w.resize(zero);
    return w;
}

// Checks everything before the first write, so a refusal leaves the buffer as it was. The
// terminator goes at index utf8.size(), which can be size itself.
bool WriteUtf8(const std::string& utf8, char* buffer, int size)
{
    if (!buffer || size < 0 || utf8.size() > size_t(size))
        return false;
    std::memcpy(buffer, utf8.data(), utf8.size());
    buffer[utf8.size()] = '\0';
    return true;
}

bool IsHighSurrogate(char16_t c)
{
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c)
{
    return c >= 0xDC00 && c <= 0xDFFF;
}

} // namespace

bool ContentsToUtf8(const TLumoContents& text, char* buffer, int size)
{
    return WriteUtf8(WideToUtf8(WideUpToZero(text)), buffer, size);
}

bool ContentsToUtf8Truncated(const TLumoContents& text, char* buffer, int size)
{
    // Builds the result from the front and stops at the first character that does not fit, even if
    // a later, shorter one would. With size 4, a 2-byte character followed by a 3-byte one leaves
    // just the first, as 2 + 3 exceeds 4. An empty text is handled apart, because the test for
    // "nothing fitted" below would otherwise report it as a failure.
    std::u16string w = WideUpToZero(text);
    if (w.empty())
        return WriteUtf8(std::string(), buffer, size);
    if (!buffer || size < 0)
        return false;
    // Take whole characters (a surrogate pair is one) while they still fit.
    std::string fitted;
    size_t i = 0;
    while (i < w.size()) {
        // A surrogate without its partner is taken as a single unit, so the loop moves on in every
        // case.
        size_t len = (IsHighSurrogate(w[i]) && i + 1 < w.size() && IsLowSurrogate(w[i + 1])) ? 2 : 1;
        std::string bytes = WideToUtf8(std::u16string_view(w).substr(i, len));
        if (fitted.size() + bytes.size() > size_t(size))
            break;
        fitted += bytes;
        i += len;
    }
    if (i == 0)
        return false;
    return WriteUtf8(fitted, buffer, size);
}

void Utf8ToWide(const char* utf8, WCHAR* buffer, int count)
{
    if (!buffer || count <= 0)
        return;
    std::u16string w = Utf8ToWide(std::string_view(utf8 ? utf8 : ""));
    size_t n = std::min(w.size(), size_t(count - 1));
    // Only a cut can separate a pair, so the last unit is checked just when n is less than the
    // full length; dropping the high half then leaves count - 2 units of text.
    if (n > 0 && n < w.size() && IsHighSurrogate(w[n - 1]))
        --n;
    std::copy(w.begin(), w.begin() + n, buffer);
    std::fill(buffer + n, buffer + count, u'\0');
}

void EnsureLabelExtension(std::string& name, std::string& result)
{
    // Lower-casing comes first so that the searches below also recognise ".LBL". The match may be
    // anywhere: "a.lbl.bak" gets nothing appended.
    name = AnsiToLower(name);
    result = name;
    if (name.find(".lbl") == std::string::npos && name.find(".lbt") == std::string::npos)
        result += ".lbl";
}

void GetMultiSelectFileName(std::string& path, std::string_view buffer, int n)
{
    // The strings up to the first empty one (or the end of the buffer).
    std::vector<std::string_view> strings;
    size_t pos = 0;
    while (pos < buffer.size()) {
        size_t end = buffer.find('\0', pos);
        if (end == std::string_view::npos)
            end = buffer.size();
        if (end == pos)
            break;
        strings.push_back(buffer.substr(pos, end - pos));
        pos = end + 1;
    }
    if (strings.empty()) {
        path.clear();
        return;
    }
    // The folder is strings[0], so file n sits at n + 1. With a folder and two files, n = 1 gives
    // the last file and n = 2 falls back to the folder. The test for a negative n must precede the
    // cast to size_t.
    if (strings.size() == 1 || n < 0 || size_t(n) + 1 >= strings.size()) {
        path = std::string(strings[0]);
        return;
    }
    std::string folder(strings[0]);
    // A folder on a web store is joined with '/', a local one with '\'.
    char separator = AnsiToLower(folder).find("http://") != std::string::npos ? '/' : '\\';
    // back() is allowed here because the reading loop stops at an empty string and so never stores
    // one.
    if (folder.back() != separator)
        folder += separator;
    path = folder + std::string(strings[size_t(n) + 1]);
}

// ---------------------------------------------------------------- scrambler
namespace {

bool UsableKey(const char* key, size_t& keyLength)
{
    keyLength = key ? std::strlen(key) : 0;
    return keyLength >= 2;
}

BYTE KeyNibble(const char* key, size_t keyLength, size_t i)
{
    // Only the low four bits of a key character count, so '1' (0x31) and 'A' (0x41) both give 1.
    return BYTE(key[i % keyLength]) & 0x0F;
}

} // namespace

int ScrambleText(const char* key, const char* text, char* out)
{
    size_t keyLength;
    if (!UsableKey(key, keyLength) || !out)
        return 0;
    size_t length = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < length; ++i) {
        BYTE k = KeyNibble(key, keyLength, i);
        // With k = 1, 'A' (65) becomes 83. Byte 238 would sum to 256 and wrap to 0, so 18 is
        // written instead. The replacement lies between 17 and 32 and is therefore never zero
        // itself.
        BYTE s = BYTE(k + BYTE(text[i]) + 17);
        // A zero would end the scrambled text: write what a zero byte (which
        // a plain text never holds) would have become here.
        if (s == 0)
            s = BYTE(k + 17);
        out[i] = char(s);
    }
    out[length] = '\0';
    return int(length);
}

int UnscrambleText(const char* key, const char* text, char* out)
{
    size_t keyLength;
    if (!UsableKey(key, keyLength) || !out)
        return 0;
    size_t length = text ? std::strlen(text) : 0;
    for (size_t i = 0; i < length; ++i) {
        BYTE k = KeyNibble(key, keyLength, i);
        // Undoes the sum modulo 256: with k = 1, 83 gives 65 again, and 18 gives 0, which the next
        // step turns back into 238. The key must be the one used for scrambling.
        BYTE p = BYTE(BYTE(text[i]) - k - 17);
        // The stand-in for a byte whose scrambled form would have been zero.
        if (p == 0)
            p = BYTE(0 - k - 17);
        out[i] = char(p);
    }
    out[length] = '\0';
    return int(length);
}

// ---------------------------------------------------------------- fonts, cursor
void CopyLogFont(LOGFONT* destination, const LOGFONT* source)
{
    if (!destination || !source || destination == source)
        return;
    destination->lfHeight = source->lfHeight;
    destination->lfWidth = source->lfWidth;
    destination->lfEscapement = source->lfEscapement;
    destination->lfOrientation = source->lfOrientation;
    destination->lfWeight = source->lfWeight;
    destination->lfItalic = source->lfItalic;
    destination->lfUnderline = source->lfUnderline;
    destination->lfStrikeOut = source->lfStrikeOut;
    destination->lfCharSet = source->lfCharSet;
    destination->lfOutPrecision = source->lfOutPrecision;
    destination->lfClipPrecision = source->lfClipPrecision;
    destination->lfQuality = source->lfQuality;
    destination->lfPitchAndFamily = source->lfPitchAndFamily;
    std::memcpy(destination->lfFaceName, source->lfFaceName, LF_FACESIZE);
    // A source name that fills the whole array without a terminator loses its last character here.
    destination->lfFaceName[LF_FACESIZE - 1] = '\0';
}

namespace {
// How many wait cursors this code has put over the application.
int waitCursorsShown = 0;
} // namespace

void SetWaitCursor()
{
    // The cast gives null both without an application object and with a console-only
    // QCoreApplication, which has no cursor to override.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++waitCursorsShown;
}

void RestoreCursor()
{
    // Qt keeps override cursors on a stack. The count keeps a surplus call from popping a cursor
    // set elsewhere; two nested SetWaitCursor calls need two restores.
    if (waitCursorsShown == 0 || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::restoreOverrideCursor();
    --waitCursorsShown;
}

// ---------------------------------------------------------------- gradient
TGradientFillData MakeGradientFill(const RECT& rect, COLORREF topColour, COLORREF bottomColour)
{
    TGradientFillData g;
    g.Vertex[0].x = rect.left - 1;
    g.Vertex[0].y = rect.top - 1;
    // Shifting by 8 widens the channel to 16 bits: 255 becomes 65280. Alpha keeps its default of
    // 0.
    g.Vertex[0].Red = USHORT(GetRValue(topColour) << 8);
    g.Vertex[0].Green = USHORT(GetGValue(topColour) << 8);
    g.Vertex[0].Blue = USHORT(GetBValue(topColour) << 8);
    g.Vertex[1].x = rect.right;
    g.Vertex[1].y = rect.bottom;
    g.Vertex[1].Red = USHORT(GetRValue(bottomColour) << 8);
    g.Vertex[1].Green = USHORT(GetGValue(bottomColour) << 8);
    g.Vertex[1].Blue = USHORT(GetBValue(bottomColour) << 8);
    g.Vertical = true;
    return g;
}

namespace {

using TGradientFillProc = BOOL (*)(HDC, const TRIVERTEX*, ULONG, const void*, ULONG, ULONG);

// The gradient entry, bound on the first fill and kept for the run.
enum class TGradientState { NotTried, Available, Unavailable };
TGradientState gradientState = TGradientState::NotTried;
HMODULE gradientModule = nullptr;
TGradientFillProc gradientFill = nullptr;

bool BindGradient()
{
    if (gradientState == TGradientState::NotTried) {
        // Set before the attempt, so a failed load or lookup is remembered and not tried again on
        // each fill.
        gradientState = TGradientState::Unavailable;
        gradientModule = LoadLibrary("msimg32.dll");
        if (gradientModule) {
            gradientFill = ProcAs<TGradientFillProc>(GetProcAddress(gradientModule, "GradientFill"));
            if (gradientFill) {
                gradientState = TGradientState::Available;
            } else {
                // Without the entry the module is of no use; clearing the handle keeps
                // ForgetGradientLibrary from freeing it a second time.
                FreeLibrary(gradientModule);
                gradientModule = nullptr;
            }
        }
    }
    return gradientState == TGradientState::Available;
}

TRIVERTEX ToTriVertex(const TGradientVertex& v)
{
    return TRIVERTEX{v.x, v.y, v.Red, v.Green, v.Blue, v.Alpha};
}

} // namespace

void FillGradientRect(HDC dc, const RECT& rect, COLORREF topColour, COLORREF bottomColour)
{
    // Binding comes before the rectangle is checked, so even a call that draws nothing settles
    // what IsGradientAvailable answers.
    if (!BindGradient())
        return;
    if (!dc || rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    const TGradientFillData g = MakeGradientFill(rect, topColour, bottomColour);
    TRIVERTEX vertices[2] = {ToTriVertex(g.Vertex[0]), ToTriVertex(g.Vertex[1])};
    // Indexes into vertices: 0 is the upper-left corner and 1 the lower-right.
    GRADIENT_RECT mesh{0, 1};
    gradientFill(dc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

bool IsGradientAvailable()
{
    return gradientState == TGradientState::Available;
}

void ForgetGradientLibrary()
{
    if (gradientModule)
        FreeLibrary(gradientModule);
    gradientModule = nullptr;
    // The pointer leads into the freed module, so it is cleared together with the state; the next
    // fill then binds again.
    gradientFill = nullptr;
    gradientState = TGradientState::NotTried;
}

// ---------------------------------------------------------------- outside components
bool IsDownloaderRegistered()
{
    HKEY key = nullptr;
    // Only the key's existence matters; no value is read, and the handle is closed at once.
    if (RegOpenKeyEx(HKEY_CLASSES_ROOT, "KDDownloader2.App", 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::unique_ptr<TAutoProxy> StockManagerProxy;

namespace {
constexpr int StockManagerInitializeDispId = 5;
constexpr int BindFailed = -666;
} // namespace

int BindStockManager()
{
    if (StockManagerProxy)
        return 0;
    StockManagerProxy = std::make_unique<TAutoProxy>();
    try {
        try {
            StockManagerProxy->Bind(StockManagerProgId);
        } catch (const std::exception& e) {
            RunLog(".....Bind error for %s: %s\n", StockManagerProgId, e.what());
            // Rethrown after logging so that the outer handler drops the proxy and turns the
            // failure into a return value.
            throw;
        }
        // Interface level 6, the user-interface language, the help file, the
        // shared folder of the definition files and the settings key.
        TAutoValue level = TAutoValue::FromI4(6);
        TAutoValue language = TAutoValue::FromI4(CurrentLanguageId);
        TAutoValue help = TAutoValue::FromBStr(AnsiToWide(HtmlHelpFileName));
        TAutoValue shared = TAutoValue::FromBStr(AnsiToWide(DeskTop.SystemDirectory));
        TAutoValue root = TAutoValue::FromBStr(AnsiToWide(DesignerRegistryRoot));
        TAutoValue answer = StockManagerProxy->Invoke(StockManagerInitializeDispId, DISPATCH_METHOD,
                                                      {&level, &language, &help, &shared, &root});
        if (answer.type != TAutoValue::I4)
            throw TXAuto(DISP_E_TYPEMISMATCH, "the stock manager answered its initialisation with no number");
        // The server's 1 means success and is turned into 0; another number is passed on as it is,
        // with the proxy kept.
        return answer.i4 == 1 ? 0 : answer.i4;
    } catch (...) {
        // Reached from a failed bind, a failed call or an answer of the wrong type. Resetting the
        // pointer makes the next call start over instead of returning 0 at the top.
        StockManagerProxy->Unbind();
        StockManagerProxy.reset();
        return BindFailed;
    }
}
