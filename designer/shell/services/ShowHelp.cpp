/*
 * Shows help through the HTML Help library when it is loaded, otherwise through WinHelp with the
 * caller's command unchanged; the first way needs MapHelpCommand to translate the command.
 */
#include "designer/shell/services/ShowHelp.h"

#include "designer/shell/services/Messages.h"

char WinHelpFileName[MAX_PATH] = "";
char HtmlHelpFileName[MAX_PATH] = "";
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
    case HELP_WM_HELP:
        return HH_TP_HELP_WM_HELP;
    default:
        // Unknown commands are treated as a request for a context topic.
        return HH_HELP_CONTEXT;
    }
}

bool ShowHelp(HWND owner, UINT command, DWORD_PTR data)
{
    if (!owner)
        owner = MainWindowHandle();
    if (HtmlHelpLibrary) {
        UINT hhCommand = MapHelpCommand(command);
        HWND window = HtmlHelpLibrary->HtmlHelpA(nullptr, HtmlHelpFileName, hhCommand, data);
        // The second try keeps the command and replaces the caller's data with the fallback topic,
        // so an unknown topic still opens help.
        if (!window)
            window = HtmlHelpLibrary->HtmlHelpA(nullptr, HtmlHelpFileName, hhCommand, HelpFallbackTopic);
        return window != nullptr;
    }
    return WinHelp(owner, WinHelpFileName, command, data) != FALSE;
}
