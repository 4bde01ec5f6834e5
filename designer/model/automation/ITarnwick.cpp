/*
 * Registers the downloader's bus class once, however many proxies are constructed.
 */
#include "designer/model/automation/ITarnwick.h"

#include <mutex>

ITarnwick::ITarnwick()
{
    static std::once_flag registered;
    std::call_once(registered, [] { RegisterBusClass(DownloaderProgId, DownloaderBusName, DownloaderObjectPath); });
}
