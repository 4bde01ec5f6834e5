// The side windows: made by the frame on its four edges, hosting the
// library's bars when it is started, re-laid out on message 1525.
#include "designer/ui/shell/TSideBarWindow.h"

#include "tests/designer/ui/shell/TLumoFrameTestSupport.h"

namespace t_side_bar_window_test {

using frametest::FrameTest;

namespace {

using SideBars = FrameTest;

TEST_F(SideBars, WithoutTheLibraryTheWindowsExistEmpty)
{
    TLumoFrame* frame = MakeFrame(false);
    for (int side = 0; side < 4; ++side) {
        TSideBarWindow* window = frame->GetSideWindow(side);
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetPosition(), side);
        EXPECT_EQ(window->GetBar(), nullptr);
        EXPECT_TRUE(window->GetStyle() & WS_CLIPCHILDREN);
    }
    // The empty windows keep their 10 pixels; size changes only resize them.
    EXPECT_EQ(frame->GetSideWindow(0)->GetWidget()->height(), 10);
    EXPECT_EQ(frame->GetSideWindow(1)->GetWidget()->width(), 10);
    frame->SetSideBarSize(0, 24);
    EXPECT_EQ(frame->GetSideWindow(0)->GetWidget()->height(), 24);
    EXPECT_EQ(frame->GetSideWindow(0)->GetWidget()->width(), 900);
}

TEST_F(SideBars, BarSizeMessageReLaysThatEdgeOut)
{
    TLumoFrame* frame = MakeFrame(true);
    TSideBarWindow* left = frame->GetSideWindow(1);
    ASSERT_NE(left->GetBar(), nullptr);
    EXPECT_GT(left->GetWidget()->width(), 10);  // the tool box announced its width
    EXPECT_EQ(left->HandleMessage(1525, 0, 0), 0);
    EXPECT_EQ(left->GetWidget()->width(), 0);
    left->HandleMessage(1525, 33, 0);
    EXPECT_EQ(left->GetWidget()->width(), 33);
    TSideBarWindow* top = frame->GetSideWindow(0);
    top->HandleMessage(1525, 44, 0);
    EXPECT_EQ(top->GetWidget()->height(), 44);
    EXPECT_EQ(frame->GetClientWindow()->GetWidget()->geometry().topLeft(), QPoint(33, 44));
}

TEST_F(SideBars, TheBarFillsItsWindow)
{
    TLumoFrame* frame = MakeFrame(true);
    TSideBarWindow* top = frame->GetSideWindow(0);
    top->HandleMessage(1525, 60, 0);
    TWindow* bar = GetWindowPtr(top->GetBar());
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->GetWidget()->size(), top->GetWidget()->size());
}

} // namespace

}  // namespace t_side_bar_window_test
