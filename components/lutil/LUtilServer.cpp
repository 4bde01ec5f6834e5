/*
 * Makes folder shortcuts as symbolic links, for direct callers and for automation. An automation
 * call enters at Invoke, which checks the member, the argument count and the kind of each argument
 * before it hands the two paths to CreateFolderShortcut. That function checks both paths, then
 * either makes the link directly or swaps it in for an older link. It reports a failure as false
 * with a reason, which Invoke turns into a TXAuto. The server object keeps no state between calls.
 */
#include "components/lutil/LUtilServer.h"

#include "platform/win/automation/Automation.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/folders/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Whether a path given in either form holds a "." or ".." component.
bool HasDotComponent(std::string_view path)
{
    // Compares whole components only: "C:\a\..\b" splits into "C:", "a", ".." and "b" and is
    // caught, while "a..b" passes. A closing separator gives one last empty part, which is
    // harmless.
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = start;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string_view part = path.substr(start, end - start);
        if (part == "." || part == "..")
            return true;
        start = end + 1;
    }
    return false;
}

// The answer is false in every case, so a check can return the call directly; a null error drops
// the reason.
bool Refuse(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

std::string SystemError(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// A name beside the link that nothing else uses.
std::string TemporaryLinkName(const std::string& link)
{
    // The process number keeps two programs apart and the counter keeps two calls or threads of
    // one program apart, as in "Samples.tmp-812-0" and "Samples.tmp-812-1".
    static std::atomic<unsigned> counter{0};
    return link + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
}

// The text of a string argument; a TXAuto for any other kind.
std::string Text(const TAutoValue* value, const char* name)
{
    if (!value || value->type != TAutoValue::BStr)
        throw TXAuto(DISP_E_TYPEMISMATCH, std::string("CreateShortcut: ") + name + " must be a text");
    return WideToAnsi(value->bstr);
}

void Number(const TAutoValue* value, const char* name)
{
    if (!value || value->type != TAutoValue::I4)
        throw TXAuto(DISP_E_TYPEMISMATCH, std::string("CreateShortcut: ") + name + " must be a number");
}

class TUtilitiesServer : public TAutoObject {
public:
    TAutoValue Invoke(int dispid, int kind, const std::vector<TAutoValue*>& args) override
    {
        if (dispid != UtilitiesCreateShortcutDispId || kind != DISPATCH_METHOD)
            throw TXAuto(DISP_E_MEMBERNOTFOUND, "Utilities: unknown member " + std::to_string(dispid));
        // Must come before the arguments are read, since the lines below index up to args[6].
        if (args.size() != 7)
            throw TXAuto(DISP_E_BADPARAMCOUNT, "CreateShortcut takes 7 arguments");
        const std::string link = Text(args[0], "the link path");
        const std::string target = Text(args[1], "the target");
        // Called for its check alone; the text is dropped. All seven arguments are checked before
        // the file system is touched.
        Text(args[2], "the arguments");
        Text(args[3], "the working folder");
        Number(args[4], "the show command");
        Text(args[5], "the description");
        Number(args[6], "the hot key");
        std::string error;
        if (!CreateFolderShortcut(link, target, &error))
            throw TXAuto(E_FAIL, "CreateShortcut: " + error);
        return TAutoValue::FromI4(0);
    }
};

} // namespace

bool CreateFolderShortcut(const std::string& linkPath, const std::string& target, std::string* error)
{
    namespace fs = std::filesystem;
    if (linkPath.empty() || IsSeparator(linkPath.back()))
        return Refuse(error, "the link path names no link: \"" + linkPath + "\"");
    if (HasDotComponent(linkPath))
        return Refuse(error, "the link path may not hold \".\" or \"..\": \"" + linkPath + "\"");
    if (target.empty() || HasDotComponent(target))
        return Refuse(error, "the target may not be empty or hold \".\" or \"..\": \"" + target + "\"");

    const std::string link = ToNativePath(linkPath);
    std::error_code ec;
    // A symbolic link's relative target is resolved from the folder of the link, not from the
    // current folder, so the target is made absolute first.
    const fs::path targetPath = fs::absolute(fs::path(ToNativePath(target)), ec);
    if (ec || !fs::is_directory(targetPath, ec))
        return Refuse(error, "the target is no folder: " + target);
    // A bare link name has an empty parent and means the current folder, which needs no check.
    const fs::path folder = fs::path(link).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return Refuse(error, "the folder of the link does not exist: " + folder.string());

    // lstat looks at the link itself and does not follow it, so a link whose target is gone still
    // counts as a link and can be replaced.
    struct stat st;
    if (::lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode))
            return Refuse(error, "something other than a link exists at " + link + "; it is left as it is");
        // The same link again: nothing to do.
        std::error_code readError;
        // Compares the stored path, not the folder reached: a link that leads to the same folder
        // by another path is replaced.
        if (fs::read_symlink(link, readError) == targetPath && !readError)
            return true;
        const std::string temporary = TemporaryLinkName(link);
        if (::symlink(targetPath.c_str(), temporary.c_str()) != 0)
            return Refuse(error, SystemError("cannot make the link", temporary));
        // Replace only a link: anything else that took its place meanwhile stays.
        if (::lstat(link.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
            ::unlink(temporary.c_str());
            return Refuse(error, "something other than a link exists at " + link + "; it is left as it is");
        }
        if (std::rename(temporary.c_str(), link.c_str()) != 0) {
            // The reason is built before unlink runs, because unlink may change errno.
            const std::string why = SystemError("cannot replace the link", link);
            ::unlink(temporary.c_str());
            return Refuse(error, why);
        }
        return true;
    }
    // Nothing there yet; symlink never replaces what appears meanwhile.
    if (::symlink(targetPath.c_str(), link.c_str()) != 0)
        return Refuse(error, SystemError("cannot make the link", link));
    return true;
}

void RegisterUtilitiesServer()
{
    RegisterAutoClass(UtilitiesProgId, [] { return std::make_shared<TUtilitiesServer>(); });
}

void UnregisterUtilitiesServer()
{
    UnregisterAutoClass(UtilitiesProgId);
}
