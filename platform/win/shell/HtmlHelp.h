// Help engines: the HTML Help library ("HHCTRL.OCX" with its entry
// HtmlHelpA) and WinHelp, standing on the desktop's viewer.
//
// Help content is opened as a page in the desktop's viewer
// (QDesktopServices::openUrl). A help "file" is either
//   - a folder: its contents page is index.html, topic n is the page
//     "<n>.html" in it (a topic without its page has no window), or
//   - a single file: it is the contents page, and topic n is the fragment
//     "#<n>" of it.
// Without a usable display nothing is opened and the call reports no
// window; the page it would have opened is still recorded (LastHelpUrl).
#pragma once

#include "platform/win/shell/MessageBox.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <string>

using DWORD_PTR = uintptr_t;

// WinHelp commands.
constexpr UINT HELP_CONTEXT = 1;
constexpr UINT HELP_QUIT = 2;
constexpr UINT HELP_CONTENTS = 3;
constexpr UINT HELP_CONTEXTMENU = 10;
constexpr UINT HELP_FINDER = 11;
constexpr UINT HELP_WM_HELP = 12;

// HTML Help commands.
constexpr UINT HH_DISPLAY_TOC = 1;
constexpr UINT HH_HELP_CONTEXT = 15;
constexpr UINT HH_TP_HELP_CONTEXTMENU = 16;
constexpr UINT HH_TP_HELP_WM_HELP = 17;
constexpr UINT HH_CLOSE_ALL = 18;

// The HTML Help library, bound at run time. Constructing it binds the entries
// "DllCanUnloadNow", "DllGetClassObject" and "HtmlHelpA"; here they are our
// own, so construction always succeeds.
class THtmlHelpDll {
public:
    THtmlHelpDll();
    virtual ~THtmlHelpDll();

    // Shows help of file for command and data and answers the help window,
    // or null when nothing was shown: HH_DISPLAY_TOC opens the contents page,
    // HH_HELP_CONTEXT the page of topic data; HH_CLOSE_ALL closes nothing and
    // answers null, as do the pop-up commands 16 and 17, which have no pages.
    virtual HWND HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR data);
};

// The window handle a successful help call answers.
HWND HelpViewerWindow();

// WinHelp: HELP_QUIT closes nothing and succeeds; HELP_CONTEXT opens topic
// data of file, every other command its contents page. TRUE when the page
// was handed to the viewer.
BOOL WinHelp(HWND owner, const char* file, UINT command, DWORD_PTR data);

// The page for a help file: topic < 0 asks for the contents page. Empty when
// the file does not exist, or is a folder without that page.
std::string HelpPageUrl(const std::string& file, long long topic);

// Opens a page in the desktop's viewer; false without a usable display or
// when the viewer refuses it. Every page asked for is recorded.
bool OpenHelpUrl(const std::string& url);
// The last page a help call asked for (empty before the first).
std::string LastHelpUrl();

// For tests: takes the place of the desktop viewer; its answer says whether
// the page was shown. A null opener restores the desktop viewer.
using THelpOpener = std::function<bool(const std::string& url)>;
void SetHelpOpener(THelpOpener opener);
