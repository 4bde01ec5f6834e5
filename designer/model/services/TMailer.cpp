/*
 * Offers files to the system's mail interface through an entry looked up by name at run time. The
 * constructor either binds both library and entry or throws, so SendFiles calls the entry without
 * checking it. CanSendMail only reads settings and does not use the library. When the caller gives
 * no titles, SendFiles has MailTitlesOf build them from the same path list.
 */
#include "designer/model/services/TMailer.h"

#include "platform/framework/TXOwl.h"
#include "platform/win/profile/PrivateProfile.h"
#include "platform/win/shell/Mail.h"

namespace {

constexpr const char* MailLibrary = "mapi32.dll";
// Longest title of one file, and the room of the whole title list.
constexpr size_t MaxFileTitle = 259;
constexpr size_t MaxTitleList = 1023;
// Read when the system profile holds no "MAPI" value.
constexpr INT MapiValueMissing = -1;

// The name of the file of path without its folder (either separator).
std::string FileTitleOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    std::string title = slash == std::string::npos ? path : path.substr(slash + 1);
    // A drive prefix without a separator ("C:a.lbl").
    if (slash == std::string::npos && title.size() >= 2 && title[1] == ':')
        title.erase(0, 2);
    if (title.size() > MaxFileTitle)
        title.resize(MaxFileTitle);
    return title;
}

} // namespace

TMailer::TMailer()
{
    // The error mode belongs to the whole process, so the old one is restored before the throw
    // below can leave the constructor.
    const UINT oldMode = SetErrorMode(SEM_NOOPENFILEERRORBOX | SEM_FAILCRITICALERRORS);
    Module = LoadLibrary(MailLibrary);
    SetErrorMode(oldMode);
    if (!Module)
        throw TXInvalidModule(MailLibrary);
    SendDocuments = ProcAs<TMapiSendDocuments>(::GetProcAddress(Module, "MAPISendDocuments"));
    if (!SendDocuments) {
        // A constructor that throws gets no destructor call, so the library has to be freed here.
        FreeLibrary(Module);
        Module = nullptr;
        throw TXInvalidModule(MailLibrary);
    }
}

TMailer::~TMailer()
{
    if (Module)
        FreeLibrary(Module);
}

bool TMailer::CanSendMail()
{
    const UINT value = GetPrivateProfileInt("Mail", "MAPI", MapiValueMissing, nullptr);
    // The marker passes through the unsigned result and is cast back, which keeps a stored 0 (no
    // mail) apart from a missing value.
    if (INT(value) == MapiValueMissing)
        return MailAvailable();
    return value != 0;
}

ULONG TMailer::SendFiles(HWND owner, const char* paths, const char* titles, uint8_t reserved)
{
    if (!paths)
        return MAPI_E_ATTACHMENT_NOT_FOUND;
    const std::string madeTitles = titles ? std::string() : MailTitlesOf(paths);
    return SendDocuments(reinterpret_cast<uintptr_t>(owner), ";", paths, titles ? titles : madeTitles.c_str(),
                         ULONG(reserved));
}

std::string MailTitlesOf(const char* paths)
{
    std::string list;
    if (!paths)
        return list;
    const std::string text = paths;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find_first_of(";\n", start);
        if (end == std::string::npos)
            end = text.size();
        std::string part = text.substr(start, end - start);
        const size_t first = part.find_first_not_of(" \t");
        part = first == std::string::npos ? std::string() : part.substr(first);
        // Lists split at line feeds may use CR LF; the CR would otherwise end up in the title.
        while (!part.empty() && part.back() == '\r')
            part.pop_back();
        if (!part.empty()) {
            const std::string title = FileTitleOf(part);
            if (!title.empty()) {
                // The 1 counts the semicolon: after 1000 characters a title of 22 still fits,
                // while one of 23 ends the list, even if later titles are shorter.
                if (list.size() + title.size() + 1 > MaxTitleList)
                    break;
                list += title + ";";
            }
        }
        start = end + 1;
    }
    return list;
}
