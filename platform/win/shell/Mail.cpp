/*
 * Sends files by mail through the xdg-email program. MAPISendDocuments splits its delimited lists
 * and builds a subject, then SendMailFiles checks each file, assembles the command line and
 * translates the exit code into a MAPI result.
 */
#include "platform/win/shell/Mail.h"

#include "platform/win/folders/Folders.h"
#include "platform/win/shell/Process.h"
#include "platform/win/system/SystemInfo.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace {

// How long sending waits for xdg-email to answer before it counts the
// message as handed over.
constexpr DWORD kMailWaitMs = 10000;

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Absolute(const std::string& path)
{
    if (!path.empty() && path[0] == '/')
        return path;
    char* cwd = ::getcwd(nullptr, 0);
    // getcwd allocates the buffer here, hence the free, which also accepts null. If it fails, the
    // path stays relative.
    std::string result = cwd ? std::string(cwd) + "/" + path : path;
    std::free(cwd);
    return result;
}

} // namespace

bool MailAvailable()
{
    return !FindProgramOnPath("xdg-email").empty();
}

std::vector<std::string> SplitMailList(const char* text, char delimiter)
{
    std::vector<std::string> items;
    if (!text)
        return items;
    std::string current;
    // The terminating zero is handled like a delimiter so that the last item is stored too. Empty
    // items are dropped: "a.txt;;b.txt;" gives two.
    for (const char* p = text;; ++p) {
        if (*p == delimiter || *p == '\0') {
            if (!current.empty())
                items.push_back(current);
            current.clear();
            if (*p == '\0')
                break;
        } else {
            current += *p;
        }
    }
    return items;
}

ULONG SendMailFiles(const std::vector<std::string>& paths, const std::string& subject)
{
    std::string mailer = FindProgramOnPath("xdg-email");
    if (mailer.empty())
        return MAPI_E_NOT_SUPPORTED;

    std::vector<std::string> arguments{"xdg-email"};
    // One bad file ends the call before the mail program is started, so no message goes out with
    // part of its attachments.
    for (const auto& path : paths) {
        std::string native = Absolute(ToNativePath(path));
        struct stat st {};
        // stat follows symbolic links, so a link to a regular file is accepted, while a folder
        // counts as not found.
        if (::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            return MAPI_E_ATTACHMENT_NOT_FOUND;
        if (::access(native.c_str(), R_OK) != 0)
            return MAPI_E_ATTACHMENT_OPEN_FAILURE;
        arguments.push_back("--attach");
        arguments.push_back(native);
    }
    if (!subject.empty()) {
        arguments.push_back("--subject");
        arguments.push_back(subject);
    }

    // xdg-email's exit codes: 0 done, 1 bad arguments, 2 a file missing,
    // 3 no mail program, 4 the mail program failed, 5 a file unreadable.
    int64_t code = RunProgramBriefly(mailer, arguments, kMailWaitMs);
    switch (code) {
    case -1:
        return MAPI_E_INSUFFICIENT_MEMORY;
    case 0:
    // Still running when the wait ended, which counts as success.
    case STILL_ACTIVE:
        return SUCCESS_SUCCESS;
    case 2:
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    case 3:
        return MAPI_E_NOT_SUPPORTED;
    case 5:
        return MAPI_E_ATTACHMENT_OPEN_FAILURE;
    // Codes 1 and 4 end here, with any other value.
    default:
        return MAPI_E_FAILURE;
    }
}

ULONG MAPISendDocuments(uintptr_t, const char* delimiter, const char* filePaths, const char* fileNames, ULONG)
{
    // Only the first character of the delimiter is used; null or empty means ';'.
    char separator = delimiter && *delimiter ? *delimiter : ';';
    std::vector<std::string> paths = SplitMailList(filePaths, separator);
    std::vector<std::string> titles = SplitMailList(fileNames, separator);
    // The titles serve only for the subject and need not match the paths in number. Without them,
    // "/tmp/a.txt" and "/tmp/b.txt" give "a.txt, b.txt".
    if (titles.empty())
        for (const auto& p : paths)
            titles.push_back(FileNameOf(ToNativePath(p)));
    std::string subject;
    for (const auto& t : titles)
        subject += (subject.empty() ? "" : ", ") + t;
    return SendMailFiles(paths, subject);
}
