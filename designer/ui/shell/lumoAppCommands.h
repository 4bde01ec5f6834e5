// Helpers of the application's commands (lumoAppCommands.cpp) that tests and
// other parts call without going through a command: opening a recent-file
// entry, the read-only decision for a recent file, the mail attachment name,
// the text of the printers in use, and the programs the Tools commands start.
#pragma once

#include "designer/ui/shell/ProbeDownloader.h"
#include "platform/win/types/WinTypes.h"

#include <string>
#include <vector>

class TDocManager;
class TDocument;
class TMailer;
class lumoApp;

// Messages of the commands.
constexpr int MessageRecentFileNotOpened = 180123;
constexpr int MessageRecentFileMissing = 32504;
constexpr int MessageMailUnavailable = 1269;
constexpr int MessageDownloaderMissing = 32540;
constexpr int MessagePrinterInstalled = 1613;

// The downloader's program file as the Tools command names it (its registry
// key and folder value are the probe's, ProbeDownloader.h).
constexpr const char* DownloaderProgramName = "KDDownloader2.exe";
// The label converter program beside the designer.
constexpr const char* LabelConverterProgramName = "tagconv5.exe";

// Opens the recent-file entry (a path or an address as the recent-file list
// shows it), as the recent-file message does with the text of its item.
void OpenRecentFileEntry(lumoApp& app, const char* entry);

// The name a mailed label is attached under: its title ("Document" when it
// has none), with ".lbl" appended unless the title holds ".lbl" (any case).
std::string MailAttachmentName(const char* title);

// Mails a copy of doc: the document writes itself to a temporary label file
// and gets its path, title and modified mark back; the mailer sends that
// copy under MailAttachmentName of the title. A copy that was not handed
// over is deleted. True when the mailer took it.
bool SendDocumentByMail(TMailer& mailer, TDocument& doc, HWND owner);

// The printers of the open label documents, in the manager's order, each
// in double quotes, separated by commas ("\"A\",\"B\"").
std::string PrintersInUse(TDocManager& manager);

// Fills the services of dropped and listed files (DroppedFileServices) with
// the designer's: the label-file library, the read-only opening of the
// application's document manager, the source path of label documents and
// the recent-file list (lumoApp::AddRecentFile). Messages keep their
// default route.
void InstallDroppedFileServices();

// The label converter beside the program ("tagconv5.exe" in the folder of
// ProgramPath).
std::string LabelConverterPath();
// The downloader's program: the folder "AppDir" of the downloader's key
// below HKEY_LOCAL_MACHINE with "KDDownloader2.exe" appended; empty when the
// key or the value is missing.
std::string DownloaderProgramPath();
