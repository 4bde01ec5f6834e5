// Sending documents by mail through the system's simple mail interface
// ("mapi32.dll", entry "MAPISendDocuments"), bound at run time by name so
// that the designer starts where no mail interface is installed.
//
// The send-mail command creates the mailer on its first use, asks it
// whether mail is configured and hands it the written copy of the active
// label.
#pragma once

#include "platform/win/shell/Modules.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>

class TMailer {
public:
    // Loads "mapi32.dll" (system error dialogs suppressed) and binds
    // "MAPISendDocuments". Raises TXInvalidModule when the library cannot be
    // loaded or lacks the entry.
    TMailer();
    // Frees the library.
    ~TMailer();
    TMailer(const TMailer&) = delete;
    TMailer& operator=(const TMailer&) = delete;

    // Whether mail is configured: the value "MAPI" of the section "Mail" of
    // the system profile (win.ini) when that value is there (nonzero: yes);
    // without it, whether the desktop has a mail program to hand messages to.
    bool CanSendMail();

    // Offers the files (separated by ";") as attachments of a new message
    // owned by owner, under the titles given (separated by ";") or, without
    // titles, under the files' own names. The result of the mail interface
    // is answered (0 sent); callers may ignore it.
    ULONG SendFiles(HWND owner, const char* paths, const char* titles, uint8_t reserved);

private:
    using TMapiSendDocuments = ULONG (*)(uintptr_t, const char*, const char*, const char*, ULONG);

    HMODULE Module = nullptr;
    TMapiSendDocuments SendDocuments = nullptr;
};

// The title list of a list of paths: the paths are split at ";" and line
// feeds, leading blanks are skipped, and each file's title (its name
// without folder, at most 259 characters) is appended followed by ";". The
// list holds at most 1023 characters: titles that do not fit are dropped.
std::string MailTitlesOf(const char* paths);
