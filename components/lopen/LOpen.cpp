/*
 * Keeps the library's settings and last error for the whole process and supplies the text helpers
 * its other entries rely on. Init fills one static record; the parent window, silent mode and last
 * error sit in a second one that Init leaves alone, and LOpenRelease resets both. Failures go
 * through Fail, which records code and text and hands the code back for the caller to return, so
 * LGetLastError can tell them later.
 */
#include "components/lopen/LOpen.h"

#include "components/lopen/LOpenInternal.h"

#include <algorithm>

namespace lopen {

namespace {

struct LibraryState {
    bool started = false;
    int level = 0;
    int languageId = 0;
    std::u16string helpPath;
};

LibraryState& State()
{
    static LibraryState state;
    return state;
}

struct Session {
    HWND parent = nullptr;
    bool silent = false;
    int errorCode = 0;
    std::u16string errorText;
};

Session& Current()
{
    static Session session;
    return session;
}

} // namespace

int Init(int level, int languageId, const char16_t* helpPath)
{
    if (level < 1 || level > kInterfaceLevel)
        return -1;
    LibraryState& s = State();
    s.started = true;
    s.level = level;
    s.languageId = languageId;
    s.helpPath = helpPath ? helpPath : u"";
    return 0;
}

void LOpenRelease()
{
    State() = LibraryState{};
    Current() = Session{};
    ForgetHeldFiles();
}

bool IsStarted() { return State().started; }
int GetInterfaceLevel() { return State().level; }
int GetLanguageId() { return State().languageId; }
const std::u16string& GetHelpPath() { return State().helpPath; }

void LSetParent(HWND parent) { Current().parent = parent; }
void LSetSilentMode(bool silent) { Current().silent = silent; }
HWND GetParent() { return Current().parent; }
bool GetSilentMode() { return Current().silent; }

int LGetLastError(char16_t* buffer, int capacity)
{
    const Session& s = Current();
    if (!buffer)
        return int(s.errorText.size());
    if (capacity > 0) {
        // One unit is kept for the NUL: for the text "abc" and capacity 3, n is 2 and the buffer
        // receives "ab".
        const size_t n = std::min(s.errorText.size(), size_t(capacity - 1));
        std::copy_n(s.errorText.begin(), n, buffer);
        buffer[n] = u'\0';
    }
    // The text decides whether there is an error: a code recorded with an empty text reads as 0.
    return s.errorText.empty() ? 0 : s.errorCode;
}

void LSetLastError(int code, const std::u16string& text)
{
    Current().errorCode = code;
    Current().errorText = text;
}

// ---------------------------------------------------------------- shared helpers

void ClearError() { LSetLastError(0, u""); }

int Fail(int code, const std::string& text)
{
    LSetLastError(code, Utf8ToWide(text));
    return code;
}

size_t BoundedLength(const char16_t* text, size_t capacity)
{
    if (!text)
        return 0;
    size_t n = 0;
    while (n < capacity && text[n] != u'\0')
        ++n;
    return n;
}

bool ReadName(const char16_t* text, std::u16string& out)
{
    // Looking one unit past MaxName separates a name of 4095 units, which fits, from one of 4096,
    // and bounds the scan of an unended text.
    const size_t n = BoundedLength(text, size_t(MaxName) + 1);
    if (n > size_t(MaxName))
        return false;
    // A null text becomes an empty name and still answers true, so callers test for empty
    // themselves.
    out.assign(text ? text : u"", n);
    return true;
}

std::string Quoted(const std::u16string& name)
{
    std::string quoted = WideToUtf8(name);
    quoted.insert(quoted.begin(), '"');
    quoted.push_back('"');
    return quoted;
}

bool IsStorePath(const std::u16string& path)
{
    return WideToLower(path).find(u"http://") != std::u16string::npos;
}

} // namespace lopen
