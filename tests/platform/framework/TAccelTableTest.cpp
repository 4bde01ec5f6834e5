// Accelerator tables: which key and character messages match which entries,
// with the modifier keys as the key state has them.
#include "FrameworkTestSupport.h"

#include "platform/framework/TAccelTable.h"

namespace t_accel_table_test {

using namespace fwtest;

namespace {

// One row of the test: the message and modifier state that go in, and the command that must come
// out. A command of -1 means that no entry matches.
struct MatchCase {
    UINT message;
    WPARAM key;
    bool shift, ctrl, alt;
    int command;
};

class AcceleratorMatch : public FrameworkTest, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(AcceleratorMatch, ModifiersMustMatchExactly)
{
    // Delete is entered twice, plain and with Shift, so a lookup that ignored modifiers would
    // answer 1 for both. The last two entries lack FVIRTKEY and so match characters, not keys.
    TAccelTable table{{FVIRTKEY, VK_DELETE, 1},         {FVIRTKEY | FSHIFT, VK_DELETE, 2},
                      {FVIRTKEY | FCONTROL, VK_INSERT, 3}, {FVIRTKEY | FALT | FSHIFT, VK_BACK, 4},
                      {0, 3, 5},                            {FALT, 'x', 6}};
    const MatchCase& c = GetParam();
    BYTE state[256] = {};
    // In a keyboard state array the high bit, 0x80, marks a key as held.
    state[VK_SHIFT] = c.shift ? 0x80 : 0;
    state[VK_CONTROL] = c.ctrl ? 0x80 : 0;
    state[VK_MENU] = c.alt ? 0x80 : 0;
    // The message carries no modifiers, so this state has to be in place before the lookup.
    SetKeyboardState(state);
    MSG msg;
    msg.message = c.message;
    msg.wParam = c.key;
    EXPECT_EQ(FindAcceleratorCommand(table, msg), c.command);
}

// Ctrl+Delete gives -1 because neither Delete entry has FCONTROL, and Ctrl+Shift+Insert gives -1
// because entry 3 lacks FSHIFT. The value 3 sent as WM_KEYDOWN finds nothing, since entry 5 is a
// character entry.
INSTANTIATE_TEST_SUITE_P(
    Entries, AcceleratorMatch,
    ::testing::Values(MatchCase{WM_KEYDOWN, VK_DELETE, false, false, false, 1},
                      MatchCase{WM_KEYDOWN, VK_DELETE, true, false, false, 2},
                      MatchCase{WM_KEYDOWN, VK_DELETE, false, true, false, -1},
                      MatchCase{WM_KEYDOWN, VK_INSERT, false, true, false, 3},
                      MatchCase{WM_KEYDOWN, VK_INSERT, true, true, false, -1},
                      MatchCase{WM_SYSKEYDOWN, VK_BACK, true, false, true, 4},
                      MatchCase{WM_KEYUP, VK_DELETE, false, false, false, -1},
                      // Character entries: Ctrl+C typed is 3, whatever else is held but Alt.
                      MatchCase{WM_CHAR, 3, false, true, false, 5},
                      MatchCase{WM_CHAR, 3, true, true, false, 5},
                      MatchCase{WM_KEYDOWN, 3, false, true, false, -1},
                      MatchCase{WM_SYSCHAR, 'x', false, false, true, 6},
                      MatchCase{WM_CHAR, 'x', false, false, false, -1}));

TEST_F(FrameworkTest, AcceleratorTableHandles)
{
    constexpr WORD CmSampleF3 = 24353, CmSampleCtrlA = 601; // any numbers do
    const ACCEL entries[] = {{FVIRTKEY, VK_F3, CmSampleF3}, {0, 1, CmSampleCtrlA}};
    HACCEL table = CreateAcceleratorTable(entries, 2);
    ASSERT_NE(table, nullptr);
    // With a null buffer the call copies nothing and answers the number of entries.
    EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 2);
    ACCEL copy[2];
    EXPECT_EQ(CopyAcceleratorTable(table, copy, 2), 2);
    EXPECT_EQ(copy[1].cmd, CmSampleCtrlA);
    EXPECT_TRUE(DestroyAcceleratorTable(table));
    EXPECT_FALSE(DestroyAcceleratorTable(table));  // already gone
    MSG msg;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F3;
    // Looking up through a destroyed handle finds nothing, although the message would have matched
    // the F3 entry.
    EXPECT_EQ(FindAcceleratorCommand(table, msg), -1);
    EXPECT_EQ(CreateAcceleratorTable(entries, 0), nullptr);
}

} // namespace

}  // namespace t_accel_table_test
