// Automation client proxy of the outside clip-art browser
// ("LClipart5.ClipArtBrowser"), and the clip-art button of the picture open
// dialog that runs it.
#pragma once

#include "platform/win/automation/Automation.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <string>

constexpr const char* ClipArtBrowserProgId = "LClipart5.ClipArtBrowser";
// The index file that must be in the clip-art folder, and the messages shown
// when it is not there.
constexpr const char* ClipArtIndexFile = "lclipart.def";
constexpr int MessageNoClipArt = 9037;
constexpr int DetailProductName = 9044;

// Members, by dispatch identifier: 1 Initialize, 2 Browse. The calls raise
// TXAuto when the proxy is unbound, the server fails or its answer has the
// wrong type.
class TIClipArtBrowserProxy : public TAutoProxy {
public:
    // 1: user-interface language first, then the interface level, then the
    // clip-art folder.
    int32_t Initialize(int32_t languageId, int32_t level, const std::string& folder);
    // 2: the browser over owner; file (by reference) receives the chosen
    // picture. Non-zero when a picture was chosen.
    int32_t Browse(int32_t owner, std::string& file);
};

// The clip-art folder: the installation folder followed by "\ClipArt";
// empty when no installation folder is set.
std::string ClipArtFolder();

// The clip-art button: without the index file in the clip-art folder adds
// detail 9044 ("ProductName=" and the product name) and shows message 9037,
// answering false. Otherwise binds a new browser (a failed binding leaves
// ".....Bind error for ..." in the run log), initialises it and lets the user
// browse over owner: true with the chosen picture in file when one was
// chosen. A failed binding or call raises TXAutomation after the proxy was
// released.
bool BrowseClipArt(HWND owner, std::string& file);
