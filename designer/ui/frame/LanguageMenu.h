// The popup menus that a language module describes, built by the windows.
#pragma once

#include "designer/model/services/LanguageModule.h"
#include "platform/win/types/WinTypes.h"

struct HMENU__;
using HMENU = HMENU__*;

// A menu of a language module: section "MENU <id>" (with the sections its
// POPUP entries name) built as a popup menu that the caller destroys; null
// when the module or the section is missing or malformed.
HMENU LoadLanguageMenu(const TLanguageModule* module, UINT id);
