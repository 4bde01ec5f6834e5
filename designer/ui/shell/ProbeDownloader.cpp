/*
 * Checks the registry key, its folder value and the program file before the trial bind, so an
 * absent installation never reaches BindServer.
 */
#include "designer/ui/shell/ProbeDownloader.h"

#include "designer/model/services/DocumentFolders.h"
#include "designer/model/services/AutomationClient.h"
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
    // The file name is appended directly, so a separator must end the folder: C:\Fonts gives
    // C:\Fonts\KDDownloader2, while C:/Fonts/ stays as it is.
    if (folder.empty() || (folder.back() != '\\' && folder.back() != '/'))
        folder += '\\';
    if (!PathExists(folder + DownloaderProgramFile))
        return false;

    auto proxy = std::make_unique<ITarnwick>();
    if (!BindServer(*proxy, DownloaderProgId))
        return false;
    proxy->Unbind();
    return true;
}
