/*
 * Menus live on the heap as lists of items, and a handle is the address of such a record, valid
 * while it stands in one registry set. The editing and query calls turn a position or command into
 * an index first and answer a failure value when that finds nothing. TrackPopupMenu copies a menu
 * into a QMenu for the time it is shown, or lets an installed hook answer instead. LoadSection
 * builds menus through the same public calls from entries the installed loader supplies. Neither
 * the registry nor the hooks take a lock.
 */
#include "platform/framework/TMenu.h"

#include "platform/framework/TWindow.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>

// For a sub-menu item, Id and SubMenu hold the same handle. SubMenu is what DestroyMenu and
// FillQMenu follow to go down a level.
struct HMENU__ {
    struct TItem {
        UINT Flags = 0;
        UINT_PTR Id = 0;
        std::string Text;
        HMENU SubMenu = nullptr;
    };
    std::vector<TItem> Items;
    bool Popup = true;
};

namespace {

// The handles now alive. The static sits inside a function so that it exists at first use, even
// when another file's static initialiser creates a menu.
std::set<HMENU>& Menus()
{
    static std::set<HMENU> menus;
    return menus;
}

TPopupMenuHook& PopupHook()
{
    static TPopupMenuHook hook;
    return hook;
}

TMenuSectionLoader& SectionLoader()
{
    static TMenuSectionLoader loader;
    return loader;
}

HMENU NewMenu(bool popup)
{
    auto* menu = new HMENU__;
    menu->Popup = popup;
    Menus().insert(menu);
    return menu;
}

// The index of an item by position or by command (searching sub-menus is
// not needed by the callers: commands are looked up on the menu given).
int IndexOf(HMENU menu, UINT item, UINT flags)
{
    // This comes before the first use of the pointer, since a stale handle must not be read.
    if (!IsMenu(menu))
        return -1;
    // Positions count separators and sub-menus too: after one command and one separator, the next
    // command is at 2.
    if (flags & MF_BYPOSITION)
        return item < menu->Items.size() ? int(item) : -1;
    for (size_t i = 0; i < menu->Items.size(); ++i) {
        const auto& it = menu->Items[i];
        // Sub-menus are passed over because their Id is a handle that could equal a command
        // number, and separators because their Id means nothing. With duplicate commands the first
        // one wins.
        if (!(it.Flags & (MF_POPUP | MF_SEPARATOR)) && it.Id == item)
            return int(i);
    }
    return -1;
}

bool MakeItem(UINT flags, UINT_PTR id, const char* text, HMENU__::TItem& item)
{
    // MF_BYPOSITION tells how to find an item and is no state of it, so it is not stored and
    // GetMenuState does not report it.
    item.Flags = flags & ~MF_BYPOSITION;
    item.Id = id;
    item.Text = text && !(flags & MF_SEPARATOR) ? text : "";
    if (flags & MF_POPUP) {
        item.SubMenu = reinterpret_cast<HMENU>(id);
        // On false the item is already partly filled, so callers must drop it.
        if (!IsMenu(item.SubMenu))
            return false;
    }
    return true;
}

// One commands map is passed through all levels, so a single lookup after exec finds a command
// chosen in a nested menu as well. Sub-menus get no entry in it.
void FillQMenu(QMenu& qmenu, HMENU menu, std::map<QAction*, UINT>& commands)
{
    for (const auto& item : menu->Items) {
        if (item.Flags & MF_SEPARATOR) {
            qmenu.addSeparator();
            continue;
        }
        if (item.Flags & MF_POPUP) {
            QMenu* sub = qmenu.addMenu(AnsiToQString(item.Text));
            sub->setEnabled(!(item.Flags & (MF_GRAYED | MF_DISABLED)));
            FillQMenu(*sub, item.SubMenu, commands);
            continue;
        }
        QAction* action = qmenu.addAction(AnsiToQString(item.Text));
        action->setEnabled(!(item.Flags & (MF_GRAYED | MF_DISABLED)));
        if (item.Flags & MF_CHECKED) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        commands[action] = UINT(item.Id);
    }
}

// nesting holds the sections being built on the way down to this one, not all sections seen. Two
// sibling items may therefore share a section, while MAIN to FILE to main is refused.
HMENU LoadSection(const std::string& section, std::vector<std::string>& nesting)
{
    if (!SectionLoader())
        return nullptr;
    std::string upper = section;
    // Names are compared in upper case so that a loop spelled in another case is still caught; the
    // loader gets the name as written.
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    if (std::find(nesting.begin(), nesting.end(), upper) != nesting.end())
        return nullptr;
    TMenuEntries entries;
    if (!SectionLoader()(section, entries))
        return nullptr;
    // Pushed after the early returns. The failures below leave the loop with break, not return, so
    // that the pop is reached on both paths.
    nesting.push_back(upper);
    HMENU menu = CreatePopupMenu();
    bool ok = true;
    for (const auto& [key, value] : entries) {
        const std::string text = QStringToAnsi(QString::fromUtf8(value.data(), qsizetype(value.size())));
        if (key == "-" || key == "SEPARATOR" || key == "separator") {
            AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else if (key.size() > 6 && (key.compare(0, 6, "POPUP ") == 0 || key.compare(0, 6, "popup ") == 0)) {
            // "POPUP FILE" gives the section FILE; the test for more than 6 characters keeps the
            // section name from being empty.
            HMENU sub = LoadSection(key.substr(6), nesting);
            if (!sub) {
                ok = false;
                break;
            }
            // From here the sub-menu belongs to menu, so a later bad entry frees it through
            // DestroyMenu below.
            AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), text.c_str());
        } else {
            char* end = nullptr;
            const unsigned long id = std::strtoul(key.c_str(), &end, 10);
            // The whole key must be a number: "101" passes, "101x" stops at x and fails. An empty
            // key would read as 0, so it is tested apart. The limit is what the WORD in WM_COMMAND
            // can carry: 65535 passes, 65536 fails.
            if (key.empty() || *end != '\0' || id > 0xFFFF) {
                ok = false;
                break;
            }
            AppendMenu(menu, MF_STRING, UINT_PTR(id), text.c_str());
        }
    }
    nesting.pop_back();
    if (!ok) {
        DestroyMenu(menu);
        return nullptr;
    }
    return menu;
}

} // namespace

HMENU CreateMenu()
{
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    return NewMenu(true);
}

BOOL IsMenu(HMENU menu)
{
    // Looks the address up without reading through it, so it may be asked about a handle already
    // destroyed.
    return menu && Menus().count(menu) ? TRUE : FALSE;
}

BOOL DestroyMenu(HMENU menu)
{
    if (!IsMenu(menu))
        return FALSE;
    // The handle leaves the registry before its sub-menus are destroyed. A sub-menu listed twice,
    // or one leading back here, then fails IsMenu and is not deleted a second time.
    Menus().erase(menu);
    for (auto& item : menu->Items)
        if (item.SubMenu)
            DestroyMenu(item.SubMenu);
    delete menu;
    return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR id, const char* text)
{
    // UINT(-1) lies past any item count, so InsertMenu puts the item at the end. Without
    // MF_BYPOSITION it would be taken for a command to search for.
    return InsertMenu(menu, UINT(-1), flags | MF_BYPOSITION, id, text);
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text)
{
    if (!IsMenu(menu))
        return FALSE;
    HMENU__::TItem item;
    // The item is made before the place is looked up; a failure in either leaves the menu as it
    // was.
    if (!MakeItem(flags, id, text, item))
        return FALSE;
    size_t index;
    if (flags & MF_BYPOSITION)
        index = position >= menu->Items.size() ? menu->Items.size() : position;
    else {
        const int found = IndexOf(menu, position, MF_BYCOMMAND);
        if (found < 0)
            return FALSE;
        index = size_t(found);
    }
    menu->Items.insert(menu->Items.begin() + std::ptrdiff_t(index), item);
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR id, const char* text)
{
    // flags does two jobs: MF_BYPOSITION chooses the lookup and the rest becomes the item's new
    // state. Nothing of the old item is kept, so a check mark is lost unless MF_CHECKED is passed
    // again.
    const int index = IndexOf(menu, position, flags);
    if (index < 0)
        return FALSE;
    HMENU__::TItem item;
    if (!MakeItem(flags, id, text, item))
        return FALSE;
    auto& old = menu->Items[size_t(index)];
    // A sub-menu that is replaced is destroyed, but one passed in again under the same handle must
    // stay alive.
    if (old.SubMenu && old.SubMenu != item.SubMenu)
        DestroyMenu(old.SubMenu);
    old = item;
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    const int index = IndexOf(menu, position, flags);
    if (index < 0)
        return FALSE;
    // A sub-menu taken out stays registered, and the caller must destroy it or put it into another
    // menu.
    menu->Items.erase(menu->Items.begin() + index);
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    const int index = IndexOf(menu, position, flags);
    if (index < 0)
        return FALSE;
    // Read before the erase, which drops the item and with it the handle.
    HMENU sub = menu->Items[size_t(index)].SubMenu;
    menu->Items.erase(menu->Items.begin() + index);
    if (sub)
        DestroyMenu(sub);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    return IsMenu(menu) ? int(menu->Items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int position)
{
    // The negative test must precede the cast to size_t, which would turn -1 into a huge number.
    if (!IsMenu(menu) || position < 0 || size_t(position) >= menu->Items.size())
        return UINT(-1);
    const auto& item = menu->Items[size_t(position)];
    if (item.Flags & MF_POPUP)
        return UINT(-1);
    if (item.Flags & MF_SEPARATOR)
        return 0;
    return UINT(item.Id);
}

HMENU GetSubMenu(HMENU menu, int position)
{
    if (!IsMenu(menu) || position < 0 || size_t(position) >= menu->Items.size())
        return nullptr;
    return menu->Items[size_t(position)].SubMenu;
}

std::string GetMenuString(HMENU menu, UINT item, UINT flags)
{
    const int index = IndexOf(menu, item, flags);
    return index < 0 ? std::string() : menu->Items[size_t(index)].Text;
}

int GetMenuString(HMENU menu, UINT item, char* buffer, int size, UINT flags)
{
    const int index = IndexOf(menu, item, flags);
    if (index < 0)
        return 0;
    const std::string& text = menu->Items[size_t(index)].Text;
    // Without a buffer the answer is the full length, not counting the terminator, so a caller can
    // size one.
    if (!buffer || size <= 0)
        return int(text.size());
    // One byte is kept for the terminator: "Open" with size 3 is stored as "Op" and answers 2.
    const size_t n = std::min<size_t>(text.size(), size_t(size) - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
    return int(n);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    const int index = IndexOf(menu, item, flags);
    return index < 0 ? UINT(-1) : menu->Items[size_t(index)].Flags;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags)
{
    const int index = IndexOf(menu, item, flags);
    if (index < 0)
        return DWORD(-1);
    auto& f = menu->Items[size_t(index)].Flags;
    const DWORD previous = f & MF_CHECKED;
    // Replaces just the check bit; MF_UNCHECKED is 0, so passing it clears the mark.
    f = (f & ~MF_CHECKED) | (flags & MF_CHECKED);
    return previous;
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT flags)
{
    const int index = IndexOf(menu, item, flags);
    if (index < 0)
        return UINT(-1);
    auto& f = menu->Items[size_t(index)].Flags;
    const UINT previous = f & (MF_GRAYED | MF_DISABLED);
    // Both bits are replaced together: MF_ENABLED is 0 and clears them.
    f = (f & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    return previous;
}

UINT_PTR TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!IsMenu(menu))
        return 0;
    UINT chosen = 0;
    // An installed hook answers even where a display exists.
    if (PopupHook() || !CanShowDialogs()) {
        if (PopupHook())
            chosen = PopupHook()(TPopupMenuRecord{menu, flags, POINT{x, y}, owner});
    } else {
        TWindow* window = GetWindowPtr(owner);
        QMenu qmenu(window ? window->GetWidget() : nullptr);
        std::map<QAction*, UINT> commands;
        FillQMenu(qmenu, menu, commands);
        QAction* action = qmenu.exec(QPoint(x, y));
        // A menu closed without a choice gives a null action, which is not in the map, so chosen
        // stays 0. An item with command 0 therefore looks the same as no choice.
        if (auto it = commands.find(action); it != commands.end())
            chosen = it->second;
    }
    if (flags & TPM_RETURNCMD)
        return chosen;
    if (chosen != 0 && owner && !(flags & TPM_NONOTIFY))
        PostMessage(owner, WM_COMMAND, MAKEWPARAM(WORD(chosen), 0), 0);
    return chosen != 0 ? 1 : 0;
}

void SetPopupMenuHook(TPopupMenuHook hook)
{
    PopupHook() = std::move(hook);
}

void SetMenuSectionLoader(TMenuSectionLoader loader)
{
    SectionLoader() = std::move(loader);
}

HMENU LoadMenuSection(const std::string& section)
{
    std::vector<std::string> nesting;
    return LoadSection(section, nesting);
}
