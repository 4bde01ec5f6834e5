/*
 * Carries the designer's open, save, close and rights requests to the lopen library. The
 * std::string overloads convert their names and call their wide counterparts, which do the work.
 * An open or save first passes the main window and silent mode on; an open also cuts a store
 * path's query off and takes the version from it. What OpenLabelFile refuses itself is stored as
 * the library's last error, so its callers fetch the text as for a library failure.
 */
#include "designer/model/document/LabelFileLibrary.h"

#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <cctype>
#include <climits>
#include <string>
#include <vector>

void InitLabelFileLibrary()
{
    std::u16string folder = Utf8ToWide(ProgramFolder());
    lopen::Init(lopen::kInterfaceLevel, CurrentLanguageId, folder.c_str());
}

void ReleaseLabelFileLibrary()
{
    lopen::LOpenRelease();
}

void SetLabelFileLibraryParent(HWND parent)
{
    lopen::LSetParent(parent);
}

void SetLabelFileLibrarySilent(bool silent)
{
    lopen::LSetSilentMode(silent);
}

namespace {

// The library's owner and silent mode follow the application before every
// open and save.
void TellLibraryTheApplication()
{
    // While there is no main window nothing is passed on, and the library keeps the owner and mode
    // it had.
    if (HWND main = MainWindowHandle()) {
        SetLabelFileLibraryParent(main);
        SetLabelFileLibrarySilent(bool(SilentMode));
    }
}

} // namespace

bool SplitLabelFileQuery(const std::u16string& path, std::u16string& out, int* version)
{
    // out must be another string than path: it is cut at the "?" below, and the query is read from
    // path after that.
    out = path;
    const size_t q = IsUrlPath(TLumoContents(path)) ? path.find(u'?') : std::u16string::npos;
    if (q == std::u16string::npos)
        return true;
    out.resize(q);
    // Without a version address the query is dropped unread, so even a malformed "v=" is accepted.
    if (!version)
        return true;
    // The key counts only where a key starts: right after the "?" or an "&".
    const std::u16string key = u"v=";
    const std::u16string query = path.substr(q + 1);
    size_t at = 0;
    // Steps over a match inside a longer key. In "rev=2&v=15" the first "v=" is at 2, behind an
    // "e"; the search resumes at 3 and stops at 6, where "&" stands before it.
    while ((at = query.find(key, at)) != std::u16string::npos) {
        if (at == 0 || query[at - 1] == u'&')
            break;
        ++at;
    }
    if (at == std::u16string::npos)
        return true;
    const std::string digits = WideToUtf8(query.substr(at + key.size(), 64));
    long long value = 0;
    size_t n = 0;
    while (n < digits.size() && digits[n] >= '0' && digits[n] <= '9') {
        value = value * 10 + (digits[n] - '0');
        // Tested after each digit, so value cannot grow past what long long holds: 2147483647
        // passes, 2147483648 is refused.
        if (value > INT_MAX)
            return false;
        ++n;
    }
    // "v=" and "v=x1" are refused, while "v=12x" gives 12, because reading stops at the first
    // character that is no digit.
    if (n == 0)
        return false;
    *version = int(value);
    return true;
}

int OpenLabelFile(const std::u16string& name, std::u16string& localName, int& openMode, int* version)
{
    TellLibraryTheApplication();
    localName.clear();
    if (name.empty()) {
        lopen::LSetLastError(LabelFileErrorEmptyName, u"No label file was named.");
        return -1;
    }
    // Taken before the query is read, which may overwrite *version: on a NoVersion answer the
    // caller gets back the value passed in, not the one from the query.
    const int before = version ? *version : 0;
    std::u16string cut;
    if (!SplitLabelFileQuery(name, cut, version)) {
        const std::u16string text =
            u"The version asked for in the label path \"" + name + u"\" is not a number.";
        lopen::LSetLastError(LabelFileErrorBadVersion, text);
        return LabelFileErrorBadVersion;
    }
    char16_t local[lopen::LocalNameSize] = {};
    int result;
    if (version) {
        result = lopen::LumoFileOpenEx(cut.c_str(), local, &openMode, version);
        if (*version == lopen::NoVersion)
            *version = before;
    } else {
        result = lopen::LumoFileOpen(cut.c_str(), local, &openMode);
    }
    localName = local;
    return result;
}

int OpenLabelFile(const std::string& name, std::string& localName, int& openMode, int* version)
{
    const std::u16string wide = Utf8ToWide(name);
    std::u16string local;
    const int result = OpenLabelFile(wide, local, openMode, version);
    // The library answers a local file by its own name: the caller's string
    // stands as it was given.
    localName = local == wide ? name : WideToUtf8(local);
    return result;
}

int SaveLabelFile(const std::u16string& sourcePath, const std::u16string& localPath)
{
    TellLibraryTheApplication();
    return lopen::LumoFileSave(sourcePath.c_str(), localPath.c_str());
}

int SaveLabelFile(const std::string& sourcePath, const std::string& localPath)
{
    return SaveLabelFile(Utf8ToWide(sourcePath), Utf8ToWide(localPath));
}

int CloseLabelFile(const std::u16string& path)
{
    return lopen::LumoFileClose(path.c_str(), u"");
}

int CloseLabelFile(const std::string& path)
{
    return CloseLabelFile(Utf8ToWide(path));
}

int LabelFileExists(const std::u16string& path)
{
    return lopen::LumoFileExists(path.c_str());
}

int GetLabelFileLibraryError(TLumoContents& text)
{
    // The call without a buffer gives the text's length; the second call gets one character more
    // for the terminating zero.
    const int length = lopen::LGetLastError(nullptr);
    if (length < 1)
        return 0;
    std::vector<char16_t> buffer(size_t(length) + 1, u'\0');
    const int code = lopen::LGetLastError(buffer.data(), length + 1);
    text = std::u16string(buffer.data());
    return code;
}

// Unlike the overload above, this one empties text when the code is 0, so no older reason stays in
// it.
int GetLabelFileLibraryError(std::string& text)
{
    TLumoContents contents;
    const int code = GetLabelFileLibraryError(contents);
    text = code ? contents.utf8() : std::string();
    return code;
}

int GetLabelFileAccess(int kind, const TLumoContents& path)
{
    if (path.empty())
        return -1;
    const std::u16string copy = path.wide();
    return lopen::LumoGetAccess(copy.c_str(), kind);
}

int GetLabelFileAccess(int kind, const std::string& path)
{
    return GetLabelFileAccess(kind, TLumoContents(Utf8ToWide(path)));
}

bool IsUrlPath(const TLumoContents& path)
{
    return WideToLower(path.wide()).find(u"http://") != std::u16string::npos;
}

std::string WithoutStoreQuery(const std::string& path)
{
    return IsUrlPathString(path.c_str()) ? path.substr(0, path.find('?')) : path;
}
