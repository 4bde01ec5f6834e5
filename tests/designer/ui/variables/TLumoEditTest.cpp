// The variable edit controls: the button beside the control, the special
// menu with only the characters the filter accepts, the token put at the
// caret, typed characters checked by the filter, and the Tab, focus and
// closing checks of a refused text.
#include "designer/ui/variables/TLumoEdit.h"

#include "components/lgood/TGlyphButtonXP.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/ui/frame/LanguageMenu.h"
#include "designer/model/variables/TLumoFilterValidator.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/MessageQueue.h"
#include "platform/framework/TMenu.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include <unistd.h>

namespace t_lumo_edit_test {

namespace {

// A filter that counts the errors it reports instead of showing them.
class TCountingFilter : public TLumoFilterValidator {
public:
    TCountingFilter(const TCharSet& set, int& errors) : TLumoFilterValidator(set), Errors(errors) {}
    void Error(HWND) override { ++Errors; }
    int& Errors;
};

TCharSet DigitsAndLineBreaks()
{
    TCharSet set;
    set.EnableRange('0', '9');
    set.Enable(13);
    set.Enable(10);
    return set;
}

// A dialog page that records the key-down messages it is sent.
class TPage : public TWindow {
public:
    TPage() : TWindow(nullptr, "page") { Attr.W = 400, Attr.H = 200; }
    std::vector<WPARAM> KeysDown;
    LRESULT DefWindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override
    {
        if (msg == WM_KEYDOWN)
            KeysDown.push_back(wParam);
        return TWindow::DefWindowProc(msg, wParam, lParam);
    }
};

const char* MenuText =
    "[MENU 654]\nPOPUP MENU 654 EDIT=&Edit\n"
    "[MENU 654 EDIT]\n24322=Cu&t\n24323=&Copy\n24324=&Paste\n24325=&Delete\n-=\n28346=Select &All\n-=\n"
    "POPUP MENU 654 SPECIAL=&Special\n-=\n28347=&Insert Variable...\n28348=Character &Map...\n"
    "[MENU 654 SPECIAL]\n28349=(none)\n";

class LumoEdit : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        module = std::make_unique<TLanguageModule>(MenuText, "RESTST");
        CurrentLanguageModule = module.get();
        page = new TPage;
        edit = new TUnicodeLumoEdit(page, 115, 4096);
        edit->Attr.X = 10, edit->Attr.Y = 20, edit->Attr.W = 200, edit->Attr.H = 22;
        edit->SetValidator(new TCountingFilter(DigitsAndLineBreaks(), errors));
        plain = new TUnicodeLumoEdit(page, 354, 255);
        plain->NoButton = true;
        plain->Attr.X = 10, plain->Attr.Y = 60, plain->Attr.W = 200, plain->Attr.H = 22;
        ok = new TButton(page, IDOK, "OK", 10, 100, 60, 24);
        page->Create();
        page->ShowWindow(SW_SHOW);
        Drain();
    }
    void TearDown() override
    {
        SetPopupMenuHook(nullptr);
        delete page;
        CurrentLanguageModule = nullptr;
        TEdit::ValidatorReFocus = nullptr;
        FrameworkTest::TearDown();
    }

    // The items of the special sub-menu as the popup showed them.
    std::vector<std::pair<UINT, std::string>> ShowAndPick(UINT pick)
    {
        std::vector<std::pair<UINT, std::string>> items;
        SetPopupMenuHook([&](const TPopupMenuRecord& r) {
            shownCount = GetMenuItemCount(r.Menu);
            HMENU special = GetSubMenu(r.Menu, LumoEditSpecialSubMenu);
            for (int i = 0; i < GetMenuItemCount(special); ++i)
                items.emplace_back(GetMenuItemID(special, i), GetMenuString(special, UINT(i), MF_BYPOSITION));
            return pick;
        });
        edit->ShowSpecialMenu();
        Drain();
        return items;
    }

    std::unique_ptr<TLanguageModule> module;
    TPage* page = nullptr;
    TUnicodeLumoEdit* edit = nullptr;
    TUnicodeLumoEdit* plain = nullptr;
    TButton* ok = nullptr;
    int errors = 0;
    int shownCount = 0;
};

TEST_F(LumoEdit, ButtonTakesFifteenPixelsAndSitsBesideTheControl)
{
    const auto rectIn = [this](TWindow& w) {
        RECT r = w.GetWindowRect();
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        page->ScreenToClient(a);
        page->ScreenToClient(b);
        return RECT{a.x, a.y, b.x, b.y};
    };
    ASSERT_NE(edit->GlyphButton, nullptr);
    EXPECT_EQ(rectIn(*edit), (RECT{10, 20, 195, 42}));
    EXPECT_EQ(edit->GlyphButton->GetId(), 28115);
    EXPECT_EQ(rectIn(*edit->GlyphButton), (RECT{196, 20, 216, 42}));
    EXPECT_FALSE(edit->GlyphButton->Attr.Style & WS_TABSTOP);
    EXPECT_FALSE(edit->GlyphButton->GetImage().isNull());
    // NoButton: the control keeps its width.
    EXPECT_EQ(plain->GlyphButton, nullptr);
    EXPECT_EQ(rectIn(*plain), (RECT{10, 60, 210, 82}));
}

TEST_F(LumoEdit, SpecialMenuListsOnlyAcceptedCharactersInTableOrder)
{
    const auto items = ShowAndPick(0);
    EXPECT_EQ(shownCount, 10);  // the item at position 9 went
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].first, 28362u);
    EXPECT_EQ(items[0].second, "013    CR\tCarriage Return");
    EXPECT_EQ(items[1].first, 28363u);
    EXPECT_EQ(items[1].second.substr(0, 9), "010    LF");

    // A filter that accepts none: the sub-menu keeps its own item only.
    TCharSet letters;
    letters.EnableRange('A', 'Z');
    edit->SetValidator(new TCountingFilter(letters, errors));
    const auto none = ShowAndPick(0);
    ASSERT_EQ(none.size(), 1u);
    EXPECT_EQ(none[0].first, 28349u);
    // Without a validator every entry is listed.
    edit->SetValidator(nullptr);
    EXPECT_EQ(ShowAndPick(0).size(), size_t(35));
    // Without the menu in the language module nothing shows.
    CurrentLanguageModule = nullptr;
    EXPECT_TRUE(ShowAndPick(0).empty());
}

TEST_F(LumoEdit, ItemsTakenOutOfTheMenuAreDestroyedWithTheirSubMenus)
{
    // A language module whose item 9 and whose special sub-menu's own item
    // are sub-menus: both go away with the items, nothing is left behind.
    TLanguageModule odd("[MENU 654]\nPOPUP MENU 654 EDIT=&Edit\n"
                        "[MENU 654 EDIT]\n1=a\n2=b\n3=c\n4=d\n5=e\n6=f\n7=g\n"
                        "POPUP MENU 654 SPECIAL=&Special\n8=h\nPOPUP MENU 654 NINE=&Nine\n10=i\n"
                        "[MENU 654 SPECIAL]\nPOPUP MENU 654 NINE=&Placeholder\n"
                        "[MENU 654 NINE]\n11=j\n",
                        "RESODD");
    HMENU menu = LoadLanguageMenu(&odd, LumoEditMenuId);
    ASSERT_NE(menu, nullptr);
    HMENU popup = GetSubMenu(menu, 0);
    HMENU nine = GetSubMenu(popup, 9);
    HMENU placeholder = GetSubMenu(GetSubMenu(popup, LumoEditSpecialSubMenu), 0);
    ASSERT_TRUE(IsMenu(nine));
    ASSERT_TRUE(IsMenu(placeholder));
    edit->PrepareSpecialPopup(popup);
    EXPECT_FALSE(IsMenu(nine));
    EXPECT_FALSE(IsMenu(placeholder));
    EXPECT_EQ(GetMenuItemCount(GetSubMenu(popup, LumoEditSpecialSubMenu)), 2);  // CR and LF
    DestroyMenu(menu);
}

TEST_F(LumoEdit, ChosenTokenGoesInFrontOfTheSelection)
{
    struct {
        const char16_t* text;
        int start, end;
        UINT command;
        const char16_t* expected;
        int caret;
    } cases[] = {
        {u"ABCDEF", 3, 5, 28350 + 23, u"ABC<GS>DEF", 7},      // GS
        {u"", 0, 0, 28362, u"<CR>", 4},                    // CR
        {u"\u4E2DX", 1, 1, 28363, u"\u4E2D<LF>X", 5},       // wide text stays wide
        {u"ABC", 1, 1, 28350 + 35, u"ABC", -1},             // past the table: nothing
    };
    edit->SetValidator(nullptr);
    for (const auto& c : cases) {
        edit->SetTextW(c.text);
        edit->SetSelection(c.start, c.end);
        edit->InsertSpecialCharacter(c.command);
        EXPECT_EQ(edit->GetTextW(), std::u16string(c.expected)) << c.command;
        if (c.caret >= 0) {
            int s = 0, e = 0;
            edit->GetSelection(s, e);
            EXPECT_EQ(s, c.caret);
            EXPECT_EQ(e, c.caret);
        }
    }
    // Chosen from the popup: the command reaches the control.
    edit->SetTextW(u"12");
    edit->SetSelection(1, 1);
    edit->SetValidator(new TCountingFilter(DigitsAndLineBreaks(), errors));
    ShowAndPick(28362);
    EXPECT_EQ(edit->GetTextW(), u"1<CR>2");
}

TEST_F(LumoEdit, TokenPastTheLimitIsRefusedAndTheRestOfTheTextIsKept)
{
    auto* small = new TUnicodeLumoEdit(page, 355, 10);
    small->Create();
    small->SetTextW(u"ABCDEFGH");
    small->SetSelection(0, 0);
    small->SetModify(false);
    small->InsertSpecialCharacter(28350 + 23);
    EXPECT_EQ(small->GetTextW(), u"ABCDEFGH");
    EXPECT_FALSE(small->IsModified());

    // A long text after the caret comes through whole.
    auto* large = new TUnicodeLumoEdit(page, 356, 30000);
    large->Create();
    const std::u16string rest(12000, u'x');
    large->SetTextW(rest);
    large->SetSelection(0, 0);
    large->InsertSpecialCharacter(28350 + 23);
    EXPECT_TRUE(large->GetTextW() == u"<GS>" + rest) << large->GetTextW().size();
}

TEST_F(LumoEdit, TypedCharacterIsCheckedByTheFilter)
{
    // Refused: text (with its wide character) and modified flag stay.
    edit->SetTextW(u"1\u4E2D");
    edit->SetModify(false);
    edit->SetSelection(2, 2);
    edit->EvChar('a', 1, 0);
    EXPECT_EQ(edit->GetTextW(), u"1\u4E2D");
    EXPECT_FALSE(edit->IsModified());

    // Accepted at the end: the caret stays at the end.
    edit->SetTextW(u"12");
    edit->SetModify(false);
    edit->SetSelection(2, 2);
    edit->EvChar('3', 1, 0);
    EXPECT_EQ(edit->GetTextW(), u"123");
    EXPECT_TRUE(edit->IsModified());
    int s = 0, e = 0;
    edit->GetSelection(s, e);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(e, 3);

    // Esc also reaches the parent as a key-down.
    edit->EvChar(27, 1, 0);
    EXPECT_EQ(page->KeysDown, std::vector<WPARAM>{VK_ESCAPE});
}

TEST_F(LumoEdit, RefusedTextHoldsTabFocusAndClosing)
{
    edit->SetText("12");
    edit->EvKeyDown(VK_TAB, 1, 0);
    EXPECT_EQ(errors, 0);
    edit->SetText("1x");  // set by the program, not typed
    BYTE keys[256] = {};
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    edit->EvKeyDown(VK_TAB, 1, 0);  // Ctrl+Tab: ignored without a check
    EXPECT_EQ(errors, 0);
    keys[VK_CONTROL] = 0;
    SetKeyboardState(keys);
    edit->EvKeyDown(VK_TAB, 1, 0);
    EXPECT_EQ(errors, 1);

    // Focus to OK: no check. Focus to another control: back with the error.
    edit->EvKillFocus(ok->GetHandle());
    EXPECT_EQ(TEdit::ValidatorReFocus, nullptr);
    edit->EvKillFocus(plain->GetHandle());
    EXPECT_EQ(TEdit::ValidatorReFocus, edit);
    Drain();
    EXPECT_EQ(errors, 2);
    EXPECT_EQ(TEdit::ValidatorReFocus, nullptr);

    EXPECT_FALSE(edit->CanClose());
    EXPECT_EQ(errors, 3);
    edit->SetText("12");
    EXPECT_TRUE(edit->CanClose());
}

TEST_F(LumoEdit, TransferHandsOverWideOrNarrowText)
{
    TLumoContents value(u"A\u4E2DB");
    TLumoContents* slot = &value;
    EXPECT_EQ(plain->Transfer(&slot, tdSetData), sizeof(TLumoContents*));
    EXPECT_EQ(plain->GetTextW(), u"A\u4E2DB");
    TLumoContents out;
    slot = &out;
    plain->Transfer(&slot, tdGetData);
    EXPECT_EQ(out.wide(), u"A\u4E2DB");
    TLumoContents empty;
    slot = &empty;
    plain->Transfer(&slot, tdSetData);
    EXPECT_TRUE(plain->GetTextW().empty());
}

} // namespace

namespace {

// The character map item starts the desktop's character map found on the
// program path; without one it shows greyed and says so.
TEST_F(LumoEdit, CharacterMapStartsTheDesktopsOneOrSaysNoneIsInstalled)
{
    namespace fs = std::filesystem;
    const char* savedPath = std::getenv("PATH");
    const std::string saved = savedPath ? savedPath : "";
    const fs::path bin = fs::temp_directory_path() / ("kavex-charmap-" + std::to_string(::getpid()));
    fs::create_directories(bin);
    const fs::path started = bin / "started";

    struct Case {
        const char* installed;  // program put on the path, or null
        bool enabled;
    } cases[] = {{nullptr, false}, {"kcharselect", true}, {"gnome-characters", true}};
    for (const Case& c : cases) {
        fs::remove_all(bin);
        fs::create_directories(bin);
        if (c.installed) {
            const fs::path program = bin / c.installed;
            std::ofstream(program) << "#!/bin/sh\necho \"$0\" > '" << started.string() << "'\n";
            fs::permissions(program, fs::perms::owner_all);
        }
        ::setenv("PATH", bin.c_str(), 1);

        std::string text;
        UINT state = 0;
        SetPopupMenuHook([&](const TPopupMenuRecord& r) {
            text = GetMenuString(r.Menu, CM_LUMOEDIT_CHARMAP, MF_BYCOMMAND);
            state = GetMenuState(r.Menu, CM_LUMOEDIT_CHARMAP, MF_BYCOMMAND);
            return UINT(c.enabled ? CM_LUMOEDIT_CHARMAP : 0);
        });
        edit->ShowSpecialMenu();
        Drain();
        EXPECT_EQ((state & MF_GRAYED) == 0, c.enabled) << (c.installed ? c.installed : "none");
        EXPECT_EQ(text, c.enabled ? "Character &Map..." : "Character &Map... (none installed)");
        if (c.installed) {
            for (int i = 0; i < 100 && !fs::exists(started); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_TRUE(fs::exists(started)) << c.installed << " was not started";
        }
    }
    ::setenv("PATH", saved.c_str(), 1);
    fs::remove_all(bin);
}

} // namespace

}  // namespace t_lumo_edit_test
