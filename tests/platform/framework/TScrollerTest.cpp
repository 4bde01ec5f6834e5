// The scroller: positions kept within range minus page, line and page
// steps, the window's scroll bars, scrolling that repaints only what was
// uncovered, and automatic scrolling while the pointer is outside.
#include "FrameworkTestSupport.h"

#include "platform/framework/TDC.h"
#include "platform/framework/TScroller.h"

#include <QAbstractScrollArea>
#include <QCursor>
#include <QScrollBar>

namespace t_scroller_test {

using namespace fwtest;

namespace {

// Drives a TScroller attached to a real window and compares its position with the window's scroll
// bars and with what is repainted. The window records each rectangle passed to Paint, which lets a
// test see how much was drawn. The Scrolling fixture creates and shows the window first, because
// page sizes, and so the highest positions, come from the client area. Tests then move the
// scroller by direct calls, through the Qt scroll bars or by placing the pointer.
class TScrolledWindow : public TWindow {
public:
    TScrolledWindow() : TWindow(nullptr, "scrolled")
    {
        Attr.Style = WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL;
        Attr.W = 300;
        Attr.H = 200;
        // Units of 10 pixels and a range of 100 units each way; with lines of 5 units, one line
        // step moves 50 pixels.
        Scroller = new TScroller(this, 10, 10, 100, 100);
        Scroller->XLine = 5;
        Scroller->YLine = 5;
    }
    std::vector<RECT> painted;
    void Paint(TDC&, bool, RECT& rect) override { painted.push_back(rect); }
};

class Scrolling : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        w.Create();
        w.ShowWindow(SW_SHOW);
        Pump();
        s = w.GetScroller();
    }
    // Gives the Qt scroll bar itself, so a test can act on it as the user would. The window's
    // widget has to be a QAbstractScrollArea.
    QScrollBar* Bar(int which)
    {
        auto* area = qobject_cast<QAbstractScrollArea*>(w.GetWidget());
        return which == SB_VERT ? area->verticalScrollBar() : area->horizontalScrollBar();
    }
    TScrolledWindow w;
    // Points at the scroller held by w and is set only after the window exists.
    TScroller* s = nullptr;
};

TEST_F(Scrolling, PagesFollowTheClientAreaAndBoundThePositions)
{
    const RECT client = w.GetClientRect();
    // A page is the number of whole units that fit: a client height of 185 pixels would give 18.
    EXPECT_EQ(s->YPage, client.bottom / 10);
    EXPECT_EQ(s->XPage, client.right / 10);
    // The limit is range minus page, so a page of 18 units would stop at 82.
    s->ScrollTo(1000, 1000);
    EXPECT_EQ(s->XPos, 100 - s->XPage);
    EXPECT_EQ(s->YPos, 100 - s->YPage);
    s->ScrollTo(-5, -5);
    EXPECT_EQ(s->XPos, 0);
    EXPECT_EQ(s->YPos, 0);
    // A range within one page cannot scroll.
    s->SetRange(1, 1);
    // Range minus page is negative here, and the position must stay at 0 instead of following it.
    s->ScrollTo(3, 3);
    EXPECT_EQ(s->XPos, 0);
    EXPECT_EQ(s->YPos, 0);
}

// One scroll code applied to a start position. The highest position depends on the client area,
// which is known only at run time, so a negative expected value stands for it.
struct StepCase {
    UINT code;
    int thumb;
    long start;
    long expected;  // < 0: the highest position
};

// Adds only the parameter interface, because Scrolling already brings the test base class.
class ScrollSteps : public Scrolling, public ::testing::WithParamInterface<StepCase> {};

TEST_P(ScrollSteps, VerticalCodes)
{
    const StepCase& c = GetParam();
    s->ScrollTo(0, c.start);
    s->VScroll(c.code, c.thumb);
    EXPECT_EQ(s->YPos, c.expected < 0 ? s->MaxYPos() : c.expected);
    EXPECT_EQ(Bar(SB_VERT)->value(), int(s->YPos));
}

// Steps stop at the ends: a line up from 7 gives 2, but from 3 it gives 0, not -2. Only the thumb
// codes use the thumb value, and SB_ENDSCROLL leaves the position at 9.
INSTANTIATE_TEST_SUITE_P(Codes, ScrollSteps,
                         ::testing::Values(StepCase{SB_LINEDOWN, 0, 0, 5}, StepCase{SB_LINEUP, 0, 7, 2},
                                           StepCase{SB_LINEUP, 0, 3, 0}, StepCase{SB_TOP, 0, 40, 0},
                                           StepCase{SB_BOTTOM, 0, 0, -1}, StepCase{SB_THUMBPOSITION, 33, 0, 33},
                                           StepCase{SB_THUMBTRACK, 21, 0, 21}, StepCase{SB_ENDSCROLL, 0, 9, 9}));

TEST_F(Scrolling, PageStepIsOnePage)
{
    s->VScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(s->YPos, s->YPage);
    s->HScroll(SB_PAGEDOWN, 0);
    EXPECT_EQ(s->XPos, s->XPage);
}

TEST_F(Scrolling, ScrollBarsShowRangePageAndPosition)
{
    int lo = -1, hi = -1;
    // The bar's upper end is the highest reachable position, not the scroller's full range of 100.
    w.GetScrollRange(SB_VERT, lo, hi);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, int(s->MaxYPos()));
    EXPECT_EQ(w.GetScrollPage(SB_VERT), int(s->YPage));
    // The user's click on the bar arrives as WM_VSCROLL and moves a line.
    Bar(SB_VERT)->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(s->YPos, 5);
    EXPECT_EQ(w.GetScrollPos(SB_VERT), 5);
    Bar(SB_HORZ)->triggerAction(QAbstractSlider::SliderPageStepAdd);
    EXPECT_EQ(s->XPos, s->XPage);
}

TEST_F(Scrolling, WithoutThumbTrackingTheContentWaitsForTheRelease)
{
    s->TrackMode = false;
    // The drag is ignored while TrackMode is off; only SB_THUMBPOSITION, sent on release, moves
    // the content.
    s->VScroll(SB_THUMBTRACK, 30);
    EXPECT_EQ(s->YPos, 0);
    s->VScroll(SB_THUMBPOSITION, 30);
    EXPECT_EQ(s->YPos, 30);
}

TEST_F(Scrolling, ALineScrollRepaintsOnlyTheUncoveredStrip)
{
    s->AutoOrg = false;
    // Drops what was recorded while the window was first shown, so the count below covers this
    // scroll alone.
    w.painted.clear();
    s->VScroll(SB_LINEDOWN, 0);  // 5 units of 10 pixels
    w.UpdateWindow();
    ASSERT_EQ(w.painted.size(), 1u);
    const RECT client = w.GetClientRect();
    // The remaining content is moved, not drawn again, so only the lowest 50 pixels reach Paint.
    EXPECT_EQ(w.painted[0], (RECT{0, client.bottom - 50, client.right, client.bottom}));
    // A move of a page or more repaints everything.
    w.painted.clear();
    s->ScrollTo(0, s->YPos + s->YPage);
    w.UpdateWindow();
    ASSERT_EQ(w.painted.size(), 1u);
    EXPECT_EQ(w.painted[0], client);
}

TEST_F(Scrolling, AutoScrollFollowsThePointerOutside)
{
    const RECT client = w.GetClientRect();
    POINT inside{client.right / 2, client.bottom / 2};
    // QCursor works in screen coordinates, so the client point has to be converted first.
    w.ClientToScreen(inside);
    QCursor::setPos(inside.x, inside.y);
    s->AutoScroll();
    EXPECT_EQ(s->YPos, 0);
    POINT below{client.right / 2, client.bottom + 25};
    w.ClientToScreen(below);
    QCursor::setPos(below.x, below.y);
    s->AutoScroll();
    EXPECT_EQ(s->YPos, 10);  // two lines for 25 pixels beyond the edge
    EXPECT_EQ(s->XPos, 0);
    // The pointer is still below the window, so an unchanged position shows that AutoMode alone
    // stops the scrolling.
    s->AutoMode = false;
    s->AutoScroll();
    EXPECT_EQ(s->YPos, 10);
}

} // namespace

}  // namespace t_scroller_test
