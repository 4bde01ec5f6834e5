#include "designer/model/services/DocumentFolders.h"

#include "designer/model/services/TIUtilitiesProxy.h"

#include "designer/model/services/RunLog.h"
#include "designer/model/services/TRegProfile.h"
#include "designer/model/services/Utilities.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/registry/Registry.h"

#include <cctype>
#include <filesystem>
#include <sys/stat.h>

namespace {

// Settings texts read here are at most 511 characters.
constexpr int SettingTextSize = 512;

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// a, a backslash unless a already ends with a separator (or is empty), and b.
std::string JoinWithBackslash(const std::string& a, const std::string& b)
{
    if (a.empty() || IsSeparator(a.back()))
        return a + b;
    return a + "\\" + b;
}

// Makes a folder (and its missing parents); true when it exists afterwards.
bool MakeFolder(const std::string& path)
{
    std::error_code ec;
    std::string native = ToNativePath(path);
    if (native.empty())
        return false;
    std::filesystem::create_directories(native, ec);
    return std::filesystem::is_directory(native, ec);
}

// The folder part of a path's folder with its last folder removed, keeping
// the trailing separator ("\labels\sub\" gives "\labels\"); a root stays.
std::string ParentFolder(const std::string& dir)
{
    std::string d = dir;
    while (!d.empty() && IsSeparator(d.back()))
        d.pop_back();
    if (d.empty())
        return dir; // "" or a root
    size_t sep = d.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : d.substr(0, sep + 1);
}

// The parts of a path as Windows tools split it, whole however long (a
// name in any script takes several bytes a character): the drive ("C:" or
// ""), the folder after it up to its last separator, and the rest.
std::string DriveOf(const std::string& path)
{
    const bool drive = path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
    return drive ? path.substr(0, 2) : std::string();
}

std::string DirOf(const std::string& path)
{
    const std::string rest = path.substr(DriveOf(path).size());
    const size_t sep = rest.find_last_of("\\/");
    return sep == std::string::npos ? std::string() : rest.substr(0, sep + 1);
}

std::string NameAndExtension(const std::string& path)
{
    const std::string rest = path.substr(DriveOf(path).size());
    const size_t sep = rest.find_last_of("\\/");
    return sep == std::string::npos ? rest : rest.substr(sep + 1);
}

} // namespace

std::string InstallationFolder()
{
    TRegistryKey key(HKEY_LOCAL_MACHINE, DesignerRegistryRoot, KEY_READ);
    std::string destination;
    if (!key.IsOpen() || !key.GetString("DESTINATION", destination))
        return std::string();
    return destination;
}

bool PathExists(const std::string& path)
{
    if (path.empty())
        return false;
    struct stat st;
    return stat(ToNativePath(path).c_str(), &st) == 0;
}

std::string DefaultDocumentFolder(bool& isCommon)
{
    TRegProfile desktop("DESKTOP", true, true);
    std::string location = desktop.GetStringValue("DefaultDocLocation", "PERSONAL", SettingTextSize);
    if (location == "COMMON") {
        isCommon = true;
        return desktop.GetStringValue("DefaultDocPath", "\\My Documents", SettingTextSize);
    }
    isCommon = false;
    std::string personal = DocumentsFolder();
    return personal.empty() ? std::string("\\My Documents") : personal;
}

void CheckFolder(std::string& path)
{
    const std::string prefix = MyDocumentsDirPrefix;
    if (!StringStartsWith(path, prefix))
        return;

    bool isCommon = false;
    std::string base = DefaultDocumentFolder(isCommon);
    if (base.empty() || base.back() != '\\')
        base += '\\';

    // What follows the prefix and its separator. A value that is the prefix
    // alone has nothing after it.
    std::string rest = path.substr(prefix.size());
    if (!rest.empty() && IsSeparator(rest.front()))
        rest.erase(0, 1);

    // The first folder of the rest; in the common folder "My Labels" is not
    // used, its contents lie in the common folder itself.
    size_t firstSeparator = rest.find_first_of("\\/");
    std::string first = firstSeparator == std::string::npos ? std::string() : rest.substr(0, firstSeparator);
    bool droppedFirst = false;
    if (isCommon && StringEquals(first, "My Labels")) {
        rest.erase(0, firstSeparator + 1);
        first.clear();
        droppedFirst = true;
    }

    // The folder that receives the samples shortcut.
    if (!first.empty() || isCommon) {
        std::string folder = base + first;
        if (MakeFolder(folder))
            CreateSampleShortcut(JoinWithBackslash(folder, "KavexDesigner Samples.lnk"), "Samples");
    }

    std::string full = base + rest;
    std::string sub = (firstSeparator == std::string::npos || droppedFirst) ? rest : rest.substr(firstSeparator + 1);
    bool stocks = StringEquals(sub, "STOCKS") || StringEquals(sub, "Stocks");
    std::string sampleLink = JoinWithBackslash(full, "KavexDesigner Sample " + sub + ".lnk");

    // The folder itself, with a shortcut to its samples. The stock shortcut of
    // a folder made now and of one that existed are named differently.
    if (!PathExists(full)) {
        if (MakeFolder(full))
            CreateSampleShortcut(stocks ? JoinWithBackslash(full, "Standard Stocks.lnk") : sampleLink, sub);
    } else {
        CreateSampleShortcut(stocks ? JoinWithBackslash(full, "KavexDesigner Standard Stocks.lnk") : sampleLink, sub);
    }

    path = full;
}

void CreateSampleShortcut(const std::string& linkPath, const std::string& target)
{
    // The target names one folder of the samples; a path in its place (a
    // separator, "." or "..") would point the shortcut elsewhere.
    if (target.empty() || target == "." || target == ".." || target.find_first_of("\\/") != std::string::npos)
        return;
    std::string destination = InstallationFolder();
    if (destination.empty())
        return;
    std::string samples = JoinWithBackslash(destination, "Samples");
    std::string source = target == "Samples" ? samples : samples + "\\" + target;
    if (!PathExists(source))
        return;

    // The shortcut file is made by the outside utilities component; without
    // it no shortcut is made.
    CreateShortcutThroughUtilities(linkPath, source);
}

std::string ResolveLabelFilePath(const std::string& path, const std::string& labelFile,
                                 const std::string& subfolder, std::string& folder)
{
    // The path as stored.
    if (PathExists(path))
        return path;

    // A relative path below the folder.
    std::string candidate = path;
    bool rooted = !path.empty() && IsSeparator(path.front());
    if (DriveOf(path).empty() && !rooted) {
        candidate = folder + "\\" + path;
        if (PathExists(candidate))
            return candidate;
    }

    // The file's name in the folder ("C:\" when there is none).
    std::string name = NameAndExtension(candidate);
    if (folder.empty())
        folder = "C:\\";
    candidate = JoinWithBackslash(folder, name);
    if (PathExists(candidate))
        return candidate;

    if (!labelFile.empty()) {
        // Beside the label file.
        const std::string drive = DriveOf(labelFile);
        const std::string dir = DirOf(labelFile);
        candidate = drive + dir + name;
        if (PathExists(candidate))
            return candidate;
        // In the subfolder of the label folder's parent.
        candidate = drive + ParentFolder(dir) + subfolder + "\\" + name;
    }
    return candidate;
}

bool IsUrlPathString(const char* path)
{
    if (!path)
        return false;
    std::string lower(path);
    for (char& c : lower)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return lower.find("http://") != std::string::npos;
}
