#include "designer/model/services/ShowHelp.h"

#include "designer/model/services/Messages.h"
#include "platform/win/shell/MessageBox.h"

#include <filesystem>
#include <string>
#include <system_error>

char WinHelpFileName[HelpFileNameSize] = "";
char HtmlHelpFileName[HelpFileNameSize] = "";
THtmlHelpDll* HtmlHelpLibrary = nullptr;

UINT MapHelpCommand(UINT winHelpCommand)
{
    switch (winHelpCommand) {
    case HELP_CONTEXT:
        return HH_HELP_CONTEXT;
    case HELP_QUIT:
        return HH_CLOSE_ALL;
    case HELP_CONTENTS:
        return HH_DISPLAY_TOC;
    case HELP_CONTEXTMENU:
        return HH_TP_HELP_CONTEXTMENU;
    case HELP_FINDER:
        return HH_DISPLAY_TOC;
    case HELP_PARTIALKEY:
        return HH_DISPLAY_INDEX;
    case HELP_WM_HELP:
        return HH_TP_HELP_WM_HELP;
    default:
        return HH_HELP_CONTEXT;
    }
}

namespace {

bool HelpFileExists(const char* name)
{
    std::error_code error;
    return name && *name && std::filesystem::exists(name, error);
}

// Tells the user that help cannot be shown for want of its file, naming the
// files looked for (a silent run writes it to the run log instead).
void ReportMissingHelpFile(HWND owner, bool htmlOnly)
{
    std::string text = "Help is not available: the help file cannot be found.\n";
    if (HtmlHelpFileName[0])
        text += std::string("\n") + HtmlHelpFileName;
    if (!htmlOnly && WinHelpFileName[0])
        text += std::string("\n") + WinHelpFileName;
    if (!HtmlHelpFileName[0] && (htmlOnly || !WinHelpFileName[0]))
        text += "\n(no help file is named)";
    MessageBox(owner, text.c_str(), HelpMissingCaption, MB_OK | MB_ICONEXCLAMATION);
}

} // namespace

bool ShowHelp(HWND owner, UINT command, DWORD_PTR data)
{
    if (!owner)
        owner = MainWindowHandle();
    if (HtmlHelpLibrary) {
        UINT hhCommand = MapHelpCommand(command);
        HWND window = HtmlHelpLibrary->HtmlHelpA(nullptr, HtmlHelpFileName, hhCommand, data);
        if (!window)
            window = HtmlHelpLibrary->HtmlHelpA(nullptr, HtmlHelpFileName, hhCommand, HelpFallbackTopic);
        // The file was there at start-up; it may have gone since.
        if (!window && command != HELP_QUIT && !HelpFileExists(HtmlHelpFileName))
            ReportMissingHelpFile(owner, true);
        return window != nullptr;
    }
    // Closing the help needs no file.
    if (command != HELP_QUIT && !HelpFileExists(WinHelpFileName)) {
        ReportMissingHelpFile(owner, false);
        return false;
    }
    return WinHelp(owner, WinHelpFileName, command, data) != FALSE;
}
