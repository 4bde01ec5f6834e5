// Automation client proxy of the fonts and graphics downloader
// ("KDDownloader2.App"). The designer binds it only to learn that the
// downloader's automation service is there, and calls none of its members.
//
// The downloader offers its service on the session D-Bus under the bus name
// and object path below (docs/automation-servers.md); binding succeeds when
// the bus name is owned or can be activated there.
#pragma once

#include "platform/win/automation/Automation.h"

constexpr const char* DownloaderProgId = "KDDownloader2.App";
constexpr const char* DownloaderBusName = "com.kavextechnologies.KDDownloader2";
constexpr const char* DownloaderObjectPath = "/App";

// Made unbound; its destructor releases the server.
class ITarnwick : public TAutoProxy {
public:
    // Enters the downloader's bus name in the automation class table, once.
    ITarnwick();
    ~ITarnwick() override { Unbind(); }
};
