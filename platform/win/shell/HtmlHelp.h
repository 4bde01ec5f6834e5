// Help engines: the HTML Help library ("HHCTRL.OCX" with its entry
// HtmlHelpA) and WinHelp, standing on the program's own help window
// (HelpViewer.h, in the platform's windows part, which the programs that show
// windows install when they start: the engines need no widgets).
//
// A help "file" is either
//   - a folder: its contents page is index.html; topic n is the page that
//     its map file topics.map gives for n (lines "<n> <page>", the page a
//     file of the folder, optionally with a "#fragment"; blank lines and
//     lines starting with # are skipped), else the page "<n>.html"; a topic
//     with neither has no window, or
//   - a single file: it is the contents page, and topic n is the fragment
//     "#<n>" of it.
// Without a usable display nothing is opened and the call reports no
// window; the page it would have opened is still recorded (LastHelpUrl).
#pragma once

#include "platform/win/shell/MessageBox.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

using DWORD_PTR = uintptr_t;

// WinHelp commands.
constexpr UINT HELP_CONTEXT = 1;
constexpr UINT HELP_QUIT = 2;
constexpr UINT HELP_CONTENTS = 3;
constexpr UINT HELP_CONTEXTMENU = 10;
constexpr UINT HELP_FINDER = 11;
constexpr UINT HELP_WM_HELP = 12;
// The index (data: the key to look up; an empty text shows the index).
constexpr UINT HELP_PARTIALKEY = 0x105;

// HTML Help commands.
constexpr UINT HH_DISPLAY_TOC = 1;
constexpr UINT HH_DISPLAY_INDEX = 2;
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
    // HH_DISPLAY_INDEX the contents page at its index (the fragment "#index"),
    // HH_HELP_CONTEXT the page of topic data; HH_CLOSE_ALL closes the help
    // window and answers null; the pop-up commands 16 and 17 have no pages
    // and answer null.
    virtual HWND HtmlHelpA(HWND caller, const char* file, UINT command, DWORD_PTR data);
};

// The window handle a successful help call answers.
HWND HelpViewerWindow();

// WinHelp: HELP_QUIT closes the help window and succeeds; HELP_CONTEXT
// opens topic data of file, HELP_PARTIALKEY the contents page at its index,
// every other command its contents page. TRUE
// when the page was handed to the help window.
BOOL WinHelp(HWND owner, const char* file, UINT command, DWORD_PTR data);

// The page for a help file: topic < 0 asks for the contents page. Empty when
// the file does not exist, or is a folder without that page.
std::string HelpPageUrl(const std::string& file, long long topic);
// The contents page at its index (the fragment "#index"); empty as
// HelpPageUrl.
std::string HelpIndexUrl(const std::string& file);
// The page (file name with an optional "#fragment") that a help folder's
// map file gives for a topic; empty when the folder has no map file or the
// map names no page for the topic.
std::string HelpMapPage(const std::string& folder, long long topic);
// The topics of a map file's text and their pages. A line that is not
// "<number> <page>" (a number of at most 10 digits, a page naming a file of
// the folder itself: no folder separator, no "..", no control characters)
// is skipped, and so is a second line for the same number.
std::map<long long, std::string> ParseHelpMap(std::string_view text);

// Opens a page in the help window; false without a usable display or when
// the page cannot be shown. Every page asked for is recorded.
bool OpenHelpUrl(const std::string& url);
// The last page a help call asked for (empty before the first).
std::string LastHelpUrl();

// The help window's calls: show a page (false when it cannot be shown now)
// and close the window. Without them no page is shown.
struct THelpWindowCalls {
    std::function<bool(const std::string& url)> Show;
    std::function<void()> Close;
};
void SetHelpWindow(THelpWindowCalls calls);

// For tests: takes the place of the help window; its answer says whether
// the page was shown. A null opener restores the help window.
using THelpOpener = std::function<bool(const std::string& url)>;
void SetHelpOpener(THelpOpener opener);
