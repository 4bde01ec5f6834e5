// Whether the fonts and graphics downloader is installed and its automation
// server binds. The designer offers the downloader in its Tools menu only
// then.
#pragma once

#include "platform/win/automation/Automation.h"

// The downloader's registry key below HKEY_LOCAL_MACHINE, the value naming
// its folder, its program file and its automation class.
constexpr const char* DownloaderFoldersKey = "SOFTWARE\\KavexTechnologies\\KavexDesigner Font Downloader\\1.0\\Folders";
constexpr const char* DownloaderAppDirValue = "AppDir";
constexpr const char* DownloaderProgramName = "KDDownloader2.exe";
constexpr const char* DownloaderProgId = "KDDownloader2.App";

// The automation client of the downloader, used only to learn that its
// server binds. Made unbound; its destructor releases the server.
class ITarnwick : public TAutoProxy {
public:
    ITarnwick() = default;
    ~ITarnwick() override { Unbind(); }
};

// Reads "AppDir" of the downloader's key; the program file must exist
// there; then binds the automation server once and releases it. Answers
// false when the key, the value or the file is missing (nothing logged), or
// when the server does not bind (".....Bind error for ..." in the run log).
bool ProbeDownloader();
