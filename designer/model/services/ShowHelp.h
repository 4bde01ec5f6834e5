// Help: ShowHelp opens the help through the HTML Help library when it is
// loaded, otherwise through WinHelp, and maps the WinHelp commands that the
// callers use onto HTML Help commands.
#pragma once

#include "platform/win/shell/HtmlHelp.h"
#include "platform/win/types/WinTypes.h"

// The help files (set when the globals are built at start-up), beside the
// program in a folder of any depth the file system allows.
constexpr size_t HelpFileNameSize = 4096;
extern char WinHelpFileName[HelpFileNameSize];
extern char HtmlHelpFileName[HelpFileNameSize];
// The loaded HTML Help library, or null: help then goes to WinHelp. Made at
// start-up only when HtmlHelpFileName exists; owned by the application.
extern THtmlHelpDll* HtmlHelpLibrary;

// The topic shown when the help has no page for the topic asked for.
constexpr DWORD_PTR HelpFallbackTopic = 9999999;

// The HTML Help command for a WinHelp command: HELP_CONTEXT -> HH_HELP_CONTEXT,
// HELP_QUIT -> HH_CLOSE_ALL, HELP_CONTENTS and HELP_FINDER -> HH_DISPLAY_TOC,
// HELP_PARTIALKEY -> HH_DISPLAY_INDEX,
// HELP_CONTEXTMENU -> HH_TP_HELP_CONTEXTMENU, HELP_WM_HELP ->
// HH_TP_HELP_WM_HELP, any other -> HH_HELP_CONTEXT.
UINT MapHelpCommand(UINT winHelpCommand);

// The caption of the message that help cannot be shown without its file.
constexpr const char* HelpMissingCaption = "KavexDesigner Help";

// Opens the help for a WinHelp command and its data over owner (null: the
// main window). With the HTML Help library: the mapped command, and once
// more with topic 9999999 when no help window came up; true when the last
// call brought up a window. Otherwise WinHelp with the WinHelp file, and its
// result.
// A help file that does not exist is never passed over in silence: a
// message box (caption HelpMissingCaption) names the help files looked for
// and the answer is false; in a silent run the message goes to the run log.
// Closing the help (HELP_QUIT) needs no file and reports nothing.
bool ShowHelp(HWND owner, UINT command, DWORD_PTR data);
