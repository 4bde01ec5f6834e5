/*
 * Finds out whether the downloader can be used, going from the cheap tests to the costly one:
 * registry key, folder value, program file, then one trial bind.
 */
#include "designer/shell/ProbeDownloader.h"

#include "designer/shell/services/DocumentFolders.h"
#include "designer/shell/services/RunLog.h"
#include "platform/win/registry/Registry.h"

#include <memory>
#include <string>

bool ProbeDownloader()
{
    TRegistryKey key(HKEY_LOCAL_MACHINE, DownloaderFoldersKey, KEY_READ);
    if (!key.IsOpen())
        return false;
    std::string folder;
    // The folder is read into a buffer of 260 bytes: a longer value fails.
    if (!key.GetString(DownloaderAppDirValue, folder) || folder.size() >= 260)
        return false;
    // A separator is added only when missing, so "C:\Apps" and "C:\Apps\" lead to the same program
    // file.
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    if (!PathExists(folder + DownloaderProgramName))
        return false;

    auto proxy = std::make_unique<ITarnwick>();
    try {
        proxy->Bind(DownloaderProgId);
        proxy->Unbind();
    } catch (const std::exception& e) {
        RunLog(".....Bind error for %s: %s\n", DownloaderProgId, e.what());
        return false;
    }
    return true;
}
