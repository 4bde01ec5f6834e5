// The edit controls in which the object wizards take the contents of a text
// or a barcode. TLumoEdit carries a small glyph button at its right edge
// whose popup menu lists the special characters of label texts that the
// control's character filter accepts; choosing one puts its token
// ("<" + name + ">") at the caret. TUnicodeLumoEdit keeps wide text, checks
// every typed character against the filter, and holds the focus (Tab, focus
// changes, closing) while its text is refused.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "platform/framework/TEdit.h"

#include <string>
#include <utility>
#include <vector>

class TGlyphButtonXP;
class TModule;

// Identifiers and sizes of the edit controls' button and special menu.
constexpr int LumoEditButtonIdOffset = 28000;  // added to the control's identifier
constexpr int LumoEditButtonRoom = 15;         // pixels the control gives up
constexpr int LumoEditButtonWidth = 20;
constexpr int LumoEditGlyphBitmap = 1569;
constexpr UINT LumoEditMenuId = 654;            // menu of the language module
constexpr int LumoEditSpecialSubMenu = 7;       // where the characters go
constexpr int LumoEditRemovedItem = 9;          // taken out before showing
constexpr UINT CM_SPECIALCHAR_FIRST = 28350;    // entry i of the table: 28350 + i
constexpr UINT CM_SPECIALCHAR_LAST = 28384;
constexpr UINT CM_LUMOEDIT_SELECTALL = 28346;
constexpr UINT CM_LUMOEDIT_CHARMAP = 28348;

class TLumoEdit : public TEdit {
public:
    TLumoEdit(TWindow* parent, int id, UINT textLimit);

    // The button made by SetupWindow (a child of the parent, which owns it);
    // null when the control has none.
    TGlyphButtonXP* GlyphButton = nullptr;
    // Set before the window is made for a control without a button.
    bool NoButton = false;

    // Inserts the token of table entry command - 28350.
    virtual void InsertSpecialCharacter(UINT command);
    // Starts the system's character map program when there is one.
    virtual void OpenCharacterMap();
    // The desktop's character map (gucharmap, kcharselect or
    // gnome-characters, the first found on the program path); empty when
    // none is installed.
    static std::string CharacterMapProgram();

    // Opens the special menu at the button.
    void ShowSpecialMenu();
    // Fills the special sub-menu: an item per table entry whose character
    // the validator accepts (all without one), in table order; the item the
    // sub-menu held stays only when none is accepted. Answers the count.
    int FillSpecialMenu(HMENU subMenu);
    // The popup of menu 654 as it is shown: the item at position 9 taken
    // out, the special sub-menu filled.
    void PrepareSpecialPopup(HMENU popup);
    // The text of a special-menu item: code (three digits), four blanks, the
    // name, a tab and the description.
    static std::string SpecialMenuText(int tableIndex);

protected:
    void SetupWindow() override;
    // The commands of the special characters (28350 to 28384).
    LRESULT EvCommand(UINT id, HWND control, UINT notifyCode) override;
    void CmCharacterMap();
    void CmSelectAll();
    void CmCut();
    void CmCopy();
    void CmPaste();
    void CmDelete();
    std::pair<size_t, size_t> SelectionIn(const std::u16string& text) const;

    DECLARE_RESPONSE_TABLE(TLumoEdit);
};

class TUnicodeLumoEdit : public TLumoEdit {
public:
    // The control for the dialog control id on a wizard page, taking at most
    // textLimit characters.
    TUnicodeLumoEdit(TWindow* page, int id, UINT textLimit, TModule* module = nullptr);

    // The limit in characters.
    UINT GetCharacterLimit() const { return CharacterLimit; }

    void InsertSpecialCharacter(UINT command) override;
    // The share of the transfer buffer is one pointer to a TLumoContents.
    UINT Transfer(void* buffer, TTransferDirection direction) override;
    size_t TransferAlignment() const override { return alignof(TLumoContents*); }
    bool CanClose() override;

    // A typed character, checked against the validator.
    void EvChar(UINT key, UINT repeatCount, UINT flags);
    // Tab with Ctrl, and Tab while the text is refused, are ignored.
    void EvKeyDown(UINT key, UINT repeatCount, UINT flags);
    // Leaving the control with a refused text for another control of the
    // dialog (not OK or Cancel) brings the focus back.
    void EvKillFocus(HWND gainingFocus);

    // The validator accepts the control's text (always without one).
    bool TextIsValid();

private:
    UINT CharacterLimit;

    DECLARE_RESPONSE_TABLE(TUnicodeLumoEdit);
};
