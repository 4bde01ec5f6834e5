// Popup menus: building and editing by position, the choice answered by the
// popup hook (returned or posted as a command), menus read from sections.
#include "FrameworkTestSupport.h"

#include "platform/framework/TMenu.h"

#include <map>

namespace t_menu_test {

using namespace fwtest;

namespace {

// Checks popup menus in three ways: editing items through TPopupMenu, tracking a menu whose choice
// a hook supplies, and building a menu from named text sections. The hook and the section loader
// are installed through free functions, not on a menu object, so they would stay in force after a
// test. The lambdas the tests install capture locals by reference, so TearDown clears both before
// the base fixture cleans up.
class MenuTest : public FrameworkTest {
protected:
    void TearDown() override
    {
        SetPopupMenuHook(nullptr);
        SetMenuSectionLoader(nullptr);
        FrameworkTest::TearDown();
    }
};

// Keeps the id of each command that arrives as a message, in order, so a test can tell a posted
// command from one merely returned by the tracking call.
class TCommandWindow : public TWindow {
public:
    TCommandWindow() : TWindow(nullptr) {}
    std::vector<UINT> commands;
    LRESULT EvCommand(UINT id, HWND, UINT) override
    {
        commands.push_back(id);
        return 0;
    }
};

TEST_F(MenuTest, InsertsAndRemovesByPosition)
{
    TPopupMenu menu;
    menu.AppendMenu(MF_STRING, 101, "&Open");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 103, "E&xit");
    // A position names the item to insert before: 101, 0, 103 becomes 101, 102, 0, 103.
    EXPECT_TRUE(menu.InsertMenu(1, MF_BYPOSITION | MF_STRING, 102, "&Save"));
    // As a position, UINT(-1) means the end of the menu.
    EXPECT_TRUE(menu.InsertMenu(UINT(-1), MF_BYPOSITION | MF_STRING, 104, "Last"));
    // With MF_BYCOMMAND the first argument is an item id, so 105 lands directly before 103; an id
    // that is not in the menu makes the call fail.
    EXPECT_TRUE(menu.InsertMenu(103, MF_BYCOMMAND | MF_STRING, 105, "Before exit"));
    EXPECT_FALSE(menu.InsertMenu(999, MF_BYCOMMAND | MF_STRING, 106, "nowhere"));
    // The separator reports id 0.
    const std::vector<UINT> ids{101, 102, 0, 105, 103, 104};
    ASSERT_EQ(menu.GetMenuItemCount(), int(ids.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        EXPECT_EQ(menu.GetMenuItemID(int(i)), ids[i]) << i;
    // Position 2 holds the separator. With 104 gone too, 101, 102, 105, 103 remain, so position 9
    // is past the end and nothing is removed.
    EXPECT_TRUE(menu.RemoveMenu(2, MF_BYPOSITION));
    EXPECT_TRUE(menu.RemoveMenu(104, MF_BYCOMMAND));
    EXPECT_FALSE(menu.RemoveMenu(9, MF_BYPOSITION));
    EXPECT_EQ(menu.GetMenuItemCount(), 4);
    EXPECT_EQ(GetMenuString(menu, 1, MF_BYPOSITION), "&Save");
    EXPECT_EQ(GetMenuItemID(menu, 7), UINT(-1));

    // The return value is the state before the call, so the second call also proves that the first
    // one set the mark.
    EXPECT_EQ(CheckMenuItem(menu, 101, MF_CHECKED), DWORD(MF_UNCHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 101, MF_UNCHECKED), DWORD(MF_CHECKED));
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_CHECKED), DWORD(-1));
}

TEST_F(MenuTest, TrackPopupMenuAnswersThroughTheHook)
{
    App();
    TCommandWindow owner;
    owner.Create();
    HMENU sub = CreatePopupMenu();
    AppendMenu(sub, MF_STRING, 201, "Inner");
    TPopupMenu menu;
    menu.AppendMenu(MF_STRING, 101, "One");
    // With MF_POPUP the id argument carries the submenu's handle.
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
    TPopupMenuRecord seen;
    // The answer 201 belongs to the submenu, so a choice need not be an item of the top menu.
    SetPopupMenuHook([&](const TPopupMenuRecord& r) {
        seen = r;
        return UINT(201);
    });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, POINT{30, 40}, owner.GetHandle()), 201u);
    EXPECT_EQ(seen.Menu, menu.GetHandle());
    EXPECT_EQ(seen.Point.x, 30);
    EXPECT_EQ(seen.Owner, owner.GetHandle());
    EXPECT_TRUE(owner.commands.empty()) << "a returned command is not posted";

    // Without TPM_RETURNCMD the command goes to the owner as a message.
    EXPECT_EQ(menu.TrackPopupMenu(0, 0, 0, owner.GetHandle()), 1u);
    // The command waits in the queue until it is delivered; the tracking call itself answered 1,
    // not the id. Exactly one 201 afterwards also shows that the earlier TPM_RETURNCMD call queued
    // nothing.
    TMessageQueue::Instance().DeliverAll();
    EXPECT_EQ(owner.commands, std::vector<UINT>{201});

    // Nothing chosen; and no hook without a display answers nothing.
    SetPopupMenuHook([](const TPopupMenuRecord&) { return UINT(0); });
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, owner.GetHandle()), 0u);
    SetPopupMenuHook(nullptr);
    EXPECT_EQ(menu.TrackPopupMenu(TPM_RETURNCMD, 0, 0, owner.GetHandle()), 0u);
}

TEST_F(MenuTest, LoadsMenuSections)
{
    // Each entry pairs a key with a text: a number is the command id, "-" a separator, and "POPUP
    // name" a submenu read from the section of that name. LOOP names itself, so loading it must
    // stop with null instead of recursing without end.
    std::map<std::string, TMenuEntries> sections{
        {"MENU 1", {{"101", "&Cut"}, {"-", ""}, {"POPUP MENU 2", "&More"}, {"103", "Caf\xc3\xa9"}}},
        {"MENU 2", {{"201", "Inner"}}},
        {"LOOP", {{"POPUP LOOP", "again"}}},
        {"BAD", {{"abc", "not a number"}}},
    };
    // Returning false reports a section that does not exist, which is what MISSING exercises.
    SetMenuSectionLoader([&](const std::string& name, TMenuEntries& entries) {
        auto it = sections.find(name);
        if (it == sections.end())
            return false;
        entries = it->second;
        return true;
    });
    HMENU menu = LoadMenuSection("MENU 1");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(GetMenuItemCount(menu), 4);
    EXPECT_EQ(GetMenuItemID(menu, 0), 101u);
    EXPECT_EQ(GetMenuItemID(menu, 1), 0u);
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 2), 0), 201u);
    // The two UTF-8 bytes C3 A9 in the section come out as the single byte E9.
    EXPECT_EQ(GetMenuString(menu, 3, MF_BYPOSITION), "Caf\xe9") << "texts in the ANSI code page";
    DestroyMenu(menu);
    EXPECT_FALSE(IsMenu(menu));
    for (const char* bad : {"LOOP", "BAD", "MISSING"})
        EXPECT_EQ(LoadMenuSection(bad), nullptr) << bad;
}

} // namespace

}  // namespace t_menu_test
