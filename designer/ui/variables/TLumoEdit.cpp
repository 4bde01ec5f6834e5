#include "designer/ui/variables/TLumoEdit.h"

#include "components/lgood/TGlyphButtonXP.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/ui/frame/LanguageMenu.h"
#include "designer/model/services/SpecialCharacters.h"
#include "platform/framework/DialogLayout.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TMenu.h"
#include "platform/win/codepage/CodePage.h"
#include "platform/win/shell/MessageBox.h"
#include "platform/win/folders/Folders.h"
#include "platform/win/shell/Process.h"

#include <QApplication>
#include <QClipboard>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <filesystem>

// ================================================================ TLumoEdit

DEFINE_RESPONSE_TABLE1(TLumoEdit, TEdit)
    EV_COMMAND(CM_LUMOEDIT_CHARMAP, CmCharacterMap),
    EV_COMMAND(CM_LUMOEDIT_SELECTALL, CmSelectAll),
    EV_COMMAND(CM_EDITCUT, CmCut),
    EV_COMMAND(CM_EDITCOPY, CmCopy),
    EV_COMMAND(CM_EDITPASTE, CmPaste),
    EV_COMMAND(CM_EDITDELETE, CmDelete),
END_RESPONSE_TABLE;

TLumoEdit::TLumoEdit(TWindow* parent, int id, UINT textLimit) : TEdit(parent, id, textLimit) {}

void TLumoEdit::SetupWindow()
{
    TEdit::SetupWindow();
    if (NoButton || !GetParent())
        return;
    // A control with a place of its own gives up room at its right edge for
    // the button, which takes that place; the button of a control that its
    // dialog lays out is placed right beside it by the layout.
    const bool ownPlace = Attr.W > 0;
    int x = 0, y = 0, width = 0, height = 0;
    if (ownPlace) {
        RECT r = GetWindowRect();
        POINT topLeft{r.left, r.top};
        POINT bottomRight{r.right, r.bottom};
        GetParent()->ScreenToClient(topLeft);
        GetParent()->ScreenToClient(bottomRight);
        const int right = bottomRight.x - LumoEditButtonRoom;
        height = bottomRight.y - topLeft.y;
        MoveWindow(topLeft.x, topLeft.y, right - topLeft.x, height, false);
        x = right + 1;
        y = topLeft.y;
        width = LumoEditButtonWidth;
    }

    GlyphButton = new TGlyphButtonXP(GetParent(), GetId() + LumoEditButtonIdOffset, "", x, y, width, height);
    GlyphButton->Attr.Style &= ~WS_TABSTOP;
    GlyphButton->SetGlyph(LumoEditGlyphBitmap, true);
    GlyphButton->Create();
    if (QWidget* w = GlyphButton->GetWidget()) {
        if (!ownPlace)
            w->setFixedWidth(LumoEditButtonWidth);
        // A click leaves the keyboard in the control, with its caret and
        // selection, where the chosen character goes.
        w->setFocusPolicy(Qt::NoFocus);
    }
    GlyphButton->SetWindowPos(GetHandle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    // The button is shown and hidden with the control (hidden now when the
    // control is), and enabled with it: it acts on the control's text. A
    // control on a page that is not shown yet is not hidden itself.
    AttachFieldButton(GetWidget(), GlyphButton->GetWidget());
}

std::string TLumoEdit::SpecialMenuText(int tableIndex)
{
    const TSpecialCharacter& entry = SpecialCharacterTable[tableIndex];
    char text[600];
    std::snprintf(text, sizeof text, "%.3d    %s\t%s", int(entry.code), entry.name, entry.description);
    return text;
}

int TLumoEdit::FillSpecialMenu(HMENU subMenu)
{
    int k = 0;
    for (int i = 0; i < SpecialCharacterCount && SpecialCharacterTable[i].code != 0; ++i) {
        const char one[2] = {char(SpecialCharacterTable[i].code), 0};
        if (GetValidator() && !GetValidator()->IsValid(one))
            continue;
        InsertMenu(subMenu, UINT(k), MF_BYPOSITION | MF_STRING, UINT_PTR(CM_SPECIALCHAR_FIRST + UINT(i)),
                   SpecialMenuText(i).c_str());
        ++k;
    }
    // The item the sub-menu held goes when characters took its place (a
    // sub-menu there goes with it).
    if (k > 0)
        DeleteMenu(subMenu, UINT(k), MF_BYPOSITION);
    return k;
}

void TLumoEdit::PrepareSpecialPopup(HMENU popup)
{
    DeleteMenu(popup, LumoEditRemovedItem, MF_BYPOSITION);
    if (HMENU special = GetSubMenu(popup, LumoEditSpecialSubMenu))
        FillSpecialMenu(special);
    // Without a character map on the desktop its item stays, greyed, and
    // says why.
    if (CharacterMapProgram().empty()) {
        const std::string text = GetMenuString(popup, CM_LUMOEDIT_CHARMAP, MF_BYCOMMAND);
        if (!text.empty())
            ModifyMenu(popup, CM_LUMOEDIT_CHARMAP, MF_BYCOMMAND | MF_STRING | MF_GRAYED, CM_LUMOEDIT_CHARMAP,
                       (text + " (none installed)").c_str());
    }
}

void TLumoEdit::ShowSpecialMenu()
{
    POINT at{0, 0};
    if (GlyphButton && GetParent()) {
        const RECT b = GlyphButton->GetWindowRect();
        at = POINT{b.left + 5, b.top + 5};
    } else {
        const RECT r = GetWindowRect();
        at = POINT{r.right - 5, r.top + 5};
    }
    at.x -= 10;
    at.y -= 10;

    HMENU menu = LoadLanguageMenu(CurrentLanguageModule, LumoEditMenuId);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    if (!popup) {
        if (menu)
            DestroyMenu(menu);
        return;
    }
    PrepareSpecialPopup(popup);
    TrackPopupMenu(popup, TPM_RIGHTBUTTON, at.x, at.y, 0, GetHandle());
    DestroyMenu(menu);
}

LRESULT TLumoEdit::EvCommand(UINT id, HWND control, UINT notifyCode)
{
    if (id >= CM_SPECIALCHAR_FIRST && id <= CM_SPECIALCHAR_LAST) {
        InsertSpecialCharacter(id);
        return 0;
    }
    return TEdit::EvCommand(id, control, notifyCode);
}

void TLumoEdit::InsertSpecialCharacter(UINT command)
{
    const int index = int(command) - int(CM_SPECIALCHAR_FIRST);
    if (index < 0 || index >= SpecialCharacterCount || SpecialCharacterTable[index].code == 0)
        return;
    Insert(std::string("<") + SpecialCharacterTable[index].name + ">");
}

std::string TLumoEdit::CharacterMapProgram()
{
    // The character maps of the desktops, the first one installed.
    for (const char* name : {"gucharmap", "kcharselect", "gnome-characters"}) {
        std::string found = FindProgramOnPath(name);
        if (!found.empty())
            return found;
    }
    return std::string();
}

void TLumoEdit::OpenCharacterMap()
{
    const std::string program = CharacterMapProgram();
    if (!program.empty())
        ShellExecute(nullptr, nullptr, program.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TLumoEdit::CmCharacterMap()
{
    OpenCharacterMap();
}

void TLumoEdit::CmSelectAll()
{
    SetSelection(0, -1);
}

// The selection inside text: start and end, start not after end.
std::pair<size_t, size_t> TLumoEdit::SelectionIn(const std::u16string& text) const
{
    int s = 0, e = 0;
    GetSelection(s, e);
    s = std::clamp(s, 0, int(text.size()));
    e = std::clamp(e, s, int(text.size()));
    return {size_t(s), size_t(e)};
}

void TLumoEdit::CmCopy()
{
    const std::u16string text = GetTextW();
    const auto [s, e] = SelectionIn(text);
    if (e > s)
        if (QClipboard* clipboard = QApplication::clipboard())
            clipboard->setText(QString::fromStdU16String(text.substr(s, e - s)));
}

void TLumoEdit::CmCut()
{
    CmCopy();
    CmDelete();
}

void TLumoEdit::CmDelete()
{
    const std::u16string text = GetTextW();
    const auto [s, e] = SelectionIn(text);
    if (e > s)
        ValidateTyping(QString::fromStdU16String(text.substr(0, s) + text.substr(e)));
}

void TLumoEdit::CmPaste()
{
    QClipboard* clipboard = QApplication::clipboard();
    if (!clipboard)
        return;
    const std::u16string text = GetTextW();
    const auto [s, e] = SelectionIn(text);
    // Pasted text passes the validator as typed text does.
    ValidateTyping(QString::fromStdU16String(text.substr(0, s) + clipboard->text().toStdU16String() + text.substr(e)));
}

// ================================================================ TUnicodeLumoEdit

DEFINE_RESPONSE_TABLE1(TUnicodeLumoEdit, TLumoEdit)
    EV_WM_CHAR,
    EV_WM_KEYDOWN,
    EV_WM_KILLFOCUS,
END_RESPONSE_TABLE;

TUnicodeLumoEdit::TUnicodeLumoEdit(TWindow* page, int id, UINT textLimit, TModule*)
    // The framework's limit counts the terminating zero.
    : TLumoEdit(page, id, textLimit + 1), CharacterLimit(textLimit)
{
}

void TUnicodeLumoEdit::InsertSpecialCharacter(UINT command)
{
    const int index = int(command) - int(CM_SPECIALCHAR_FIRST);
    if (index < 0 || index >= SpecialCharacterCount || SpecialCharacterTable[index].code == 0)
        return;
    const std::u16string token = AnsiToWide(std::string("<") + SpecialCharacterTable[index].name + ">");
    const std::u16string text = GetTextW();
    int start = 0, end = 0;
    GetSelection(start, end);
    const size_t s = std::min(size_t(std::max(start, 0)), text.size());
    // A token that does not fit the limit is refused: cutting the text
    // after the caret instead would lose what the user typed.
    if (CharacterLimit > 0 && text.size() + token.size() > CharacterLimit) {
        MessageBeep(0);
        return;
    }
    // The token goes in front of a selection, which stays.
    SetTextW(text.substr(0, s) + token + text.substr(s));
    const int caret = int(s + token.size());
    SetSelection(caret, caret);
    SetModify(true);
}

UINT TUnicodeLumoEdit::Transfer(void* buffer, TTransferDirection direction)
{
    auto** slot = static_cast<TLumoContents**>(buffer);
    if (!slot || !*slot)
        return sizeof(TLumoContents*);
    TLumoContents& value = **slot;
    if (direction == tdGetData) {
        std::u16string text = GetTextW();
        if (CharacterLimit > 0 && text.size() > CharacterLimit)
            text.resize(CharacterLimit);
        value = TLumoContents(text);
    } else if (direction == tdSetData) {
        if (value.empty())
            Clear();
        else if (value.is_wide())
            SetTextW(value.wide());
        else
            SetText(value.narrow());
    }
    return sizeof(TLumoContents*);
}

bool TUnicodeLumoEdit::TextIsValid()
{
    return !GetValidator() || GetValidator()->IsValid(GetText().c_str());
}

bool TUnicodeLumoEdit::CanClose()
{
    if (!TControl::CanClose())
        return false;
    if ((IsWindow() && !IsWindowEnabled()) || TextIsValid())
        return true;
    GetValidator()->Error(GetHandle());
    ValidatorReFocus = this;
    if (IsWindow())
        SetFocus();
    return false;
}

void TUnicodeLumoEdit::EvChar(UINT key, UINT, UINT)
{
    if (!GetValidator() || key == 8) {
        DefaultProcessing();
        return;
    }
    const std::u16string old = GetTextW();
    int s0 = 0, e0 = 0;
    GetSelection(s0, e0);
    s0 = std::clamp(s0, 0, int(old.size()));
    e0 = std::clamp(e0, s0, int(old.size()));
    const bool appending = e0 == int(old.size());
    const bool m0 = IsModified();

    if (key >= 32 || key == 9) {
        // The edit control's own handling: the character replaces the
        // selection, within the limit.
        std::u16string typed = old.substr(0, size_t(s0)) + char16_t(key) + old.substr(size_t(e0));
        int s1 = s0 + 1, e1 = s0 + 1;
        bool accepted = CharacterLimit == 0 || typed.size() <= CharacterLimit;
        std::string narrow = WideToAnsi(typed);
        if (accepted) {
            std::vector<char> buffer(narrow.size() + 256, '\0');
            std::copy(narrow.begin(), narrow.end(), buffer.begin());
            accepted = GetValidator()->IsValidInput(buffer.data(), false);
        }
        if (!accepted) {
            // The old text, wide characters and all, and its modified flag.
            SetTextW(old);
            SetModify(m0);
        } else {
            SetTextW(typed);
            SetModify(true);
            if (appending)
                s1 = e1 = int(narrow.size());
        }
        SetSelection(s1, e1);
    }
    if (key == 27 && GetParent())
        ::SendMessage(GetParent()->GetHandle(), WM_KEYDOWN, VK_ESCAPE, 0);
}

void TUnicodeLumoEdit::EvKeyDown(UINT key, UINT, UINT)
{
    if (key == VK_TAB) {
        if (GetKeyState(VK_CONTROL) & 0x8000)
            return;
        if (!TextIsValid()) {
            GetValidator()->Error(GetHandle());
            return;
        }
    }
    DefaultProcessing();
}

void TUnicodeLumoEdit::EvKillFocus(HWND gainingFocus)
{
    if (GetValidator() && !ValidatorReFocus) {
        // Only a window of this program counts, found from the one gaining
        // the focus up through its parents.
        TWindow* own = nullptr;
        for (HWND h = gainingFocus; h && !own; h = ::GetParent(h))
            own = GetWindowPtr(h);
        if (own) {
            TWindow* gaining = GetWindowPtr(gainingFocus);
            const int id = gaining ? gaining->GetId() : 0;
            if (id != IDOK && id != IDCANCEL && !TextIsValid()) {
                ValidatorReFocus = this;
                if (GetParent())
                    ::PostMessage(GetParent()->GetHandle(), WM_CHILDINVALID, WPARAM(GetHandle()), 0);
            }
        }
    }
    DefaultProcessing();
}
