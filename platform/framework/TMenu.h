// Menus as handles (HMENU) with the Windows menu calls, popup menus shown
// with QMenu, and menus described in a section of a language module.
//
// A menu is a list of items: a command (identifier and text), a separator,
// or a sub-menu (MF_POPUP, the identifier is the sub-menu's handle). Texts
// are narrow, in the ANSI code page; '&' marks the mnemonic. Destroying a
// menu destroys its sub-menus; RemoveMenu takes a sub-menu out without
// destroying it, DeleteMenu destroys it.
//
// TrackPopupMenu shows a popup menu and answers the command chosen (0 for
// none) with TPM_RETURNCMD; without it the command is posted to the owner
// window as WM_COMMAND and the answer is whether one was chosen. Without a
// display nothing is shown: the popup hook answers for the user (0, nothing
// chosen, without a hook).
//
// Menu sections: a menu may be described by the key=value entries of a
// section of a language module (the platform does not read modules itself:
// the program installs a loader). Each entry in order is one item:
//   <command id>=<text>        a command ("101=&Open...")
//   -=                         a separator (also "SEPARATOR=")
//   POPUP <section>=<text>     a sub-menu described by another section
// Texts in sections are UTF-8. A sub-menu section that refers back to one
// of the sections it is nested in is refused (no endless menus).
#pragma once

#include "platform/framework/WindowApi.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;

constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu);
BOOL IsMenu(HMENU menu);
// id is a command identifier, or with MF_POPUP the sub-menu's handle.
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text);
// Inserts before the item at position (MF_BYPOSITION; -1 or the count
// appends) or before the item with that command.
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags);
// -1 for a handle that is no menu.
int GetMenuItemCount(HMENU menu);
// The command at a position; -1 for a sub-menu or a bad position, 0 for a
// separator.
UINT GetMenuItemID(HMENU menu, int position);
HMENU GetSubMenu(HMENU menu, int position);
// The text of an item; answers its length (0 when there is no such item).
int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags);
std::string GetMenuString(HMENU menu, UINT item, UINT flags);
UINT GetMenuState(HMENU menu, UINT item, UINT flags);
// Answer the previous state, or -1 (as UINT / DWORD) when the item is absent.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags);
UINT_PTR TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect = nullptr);

// For runs without a display: answers which command the user picks from a
// popup menu (0: none).
struct TPopupMenuRecord {
    HMENU Menu = nullptr;
    UINT Flags = 0;
    POINT Point{};
    HWND Owner = nullptr;
};
using TPopupMenuHook = std::function<UINT(const TPopupMenuRecord&)>;
void SetPopupMenuHook(TPopupMenuHook hook);

// Reads the entries of a section by name (UTF-8 texts); false when the
// section does not exist.
using TMenuEntries = std::vector<std::pair<std::string, std::string>>;
using TMenuSectionLoader = std::function<bool(const std::string& section, TMenuEntries& entries)>;
void SetMenuSectionLoader(TMenuSectionLoader loader);
// A popup menu built from a section; null when the section is missing,
// malformed or nested into itself.
HMENU LoadMenuSection(const std::string& section);

// A popup menu object that owns its handle.
class TPopupMenu {
public:
    TPopupMenu() : Handle(CreatePopupMenu()) {}
    explicit TPopupMenu(HMENU handle) : Handle(handle) {}
    ~TPopupMenu() { DestroyMenu(Handle); }
    TPopupMenu(const TPopupMenu&) = delete;
    TPopupMenu& operator=(const TPopupMenu&) = delete;

    operator HMENU() const { return Handle; }
    HMENU GetHandle() const { return Handle; }
    bool AppendMenu(UINT flags, UINT_PTR id = 0, const char* text = nullptr)
    {
        return ::AppendMenu(Handle, flags, id, text);
    }
    bool InsertMenu(UINT position, UINT flags, UINT_PTR id = 0, const char* text = nullptr)
    {
        return ::InsertMenu(Handle, position, flags, id, text);
    }
    bool RemoveMenu(UINT position, UINT flags) { return ::RemoveMenu(Handle, position, flags); }
    int GetMenuItemCount() const { return ::GetMenuItemCount(Handle); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(Handle, position); }
    UINT_PTR TrackPopupMenu(UINT flags, int x, int y, HWND owner)
    {
        return ::TrackPopupMenu(Handle, flags, x, y, 0, owner);
    }
    UINT_PTR TrackPopupMenu(UINT flags, const POINT& point, HWND owner)
    {
        return ::TrackPopupMenu(Handle, flags, point.x, point.y, 0, owner);
    }

private:
    HMENU Handle;
};
