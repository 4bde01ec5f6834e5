// Whether the fonts and graphics downloader is installed and its automation
// server binds. The designer offers the downloader in its Tools menu only
// then.
#pragma once

#include "designer/model/automation/ITarnwick.h"

// The downloader's registry key below HKEY_LOCAL_MACHINE, the value naming
// its folder and its program file.
constexpr const char* DownloaderFoldersKey = "SOFTWARE\\KavexTechnologies\\KavexDesigner Font Downloader\\1.0\\Folders";
constexpr const char* DownloaderAppDirValue = "AppDir";
constexpr const char* DownloaderProgramFile = "KDDownloader2";

// Reads "AppDir" of the downloader's key; the program file must exist
// there; then binds the automation server once and releases it, calling
// nothing. Answers false when the key, the value or the file is missing
// (nothing logged), or when the server does not bind (".....Bind error for
// ..." in the run log).
bool ProbeDownloader();
