// MDI: children activated with WM_MDIACTIVATE in the right order, window
// order, cascading and tiling, closing one child and all of them, and the
// window commands routed to the client.
#include "FrameworkTestSupport.h"

#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"

#include <QAction>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace tmdi_client_test {

using namespace fwtest;

namespace {

// Tests of the activation protocol and window layout of an MDI client, run against a real frame.
// Each child made here is a TNamedChild, which appends a TActivation to the shared Activations log
// when it gets WM_MDIACTIVATE, so a test can compare who was told, in what order, and with which
// pair of windows. Window order and placement are read back from the client and the widgets. Tests
// clear the log just before the step they check, since creating children fills it too.
struct TActivation {
    std::string receiver;
    std::string activated;
    std::string deactivated;
    bool operator==(const TActivation&) const = default;
};
std::vector<TActivation> Activations;

// Declared ahead because EvMDIActivate calls it, while its body needs the complete TNamedChild for
// the cast.
std::string NameOf(HWND hwnd);

class TNamedChild : public TMDIChild {
public:
    TNamedChild(TMDIClient& client, const char* name) : TMDIChild(client, name), Name(name) {}
    std::string Name;
    bool refuseClose = false;
    // A refusing child answers without consulting the base class; otherwise the base class still
    // has its say.
    bool CanClose() override { return !refuseClose && TMDIChild::CanClose(); }
    void EvMDIActivate(HWND activated, HWND deactivated)
    {
        // The base handler runs before the entry is logged. Handles become names at once, so the
        // log stays readable after a child is destroyed.
        TMDIChild::EvMDIActivate(activated, deactivated);
        Activations.push_back({Name, NameOf(activated), NameOf(deactivated)});
    }
    DECLARE_RESPONSE_TABLE(TNamedChild);
};
DEFINE_RESPONSE_TABLE1(TNamedChild, TMDIChild)
    EV_WM_MDIACTIVATE,
END_RESPONSE_TABLE;

// Gives "-" when the handle does not lead to a TNamedChild, which is how the log shows that there
// was no previous or no next child.
std::string NameOf(HWND hwnd)
{
    auto* c = dynamic_cast<TNamedChild*>(GetWindowPtr(hwnd));
    return c ? c->Name : std::string("-");
}

class MDI : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        Activations.clear();
        frame = std::make_unique<TDecoratedMDIFrame>("mdi");
        frame->Attr.W = 600;
        frame->Attr.H = 400;
        frame->Create();
        frame->ShowWindow(SW_SHOW);
        Pump();
        client = frame->GetMDIClient();
    }
    // Pumps before returning, so the activation caused by creating the child is already in the
    // log. Tests do not delete the result.
    TNamedChild* Make(const char* name)
    {
        auto* c = new TNamedChild(*client, name);
        c->Create();
        Pump();
        return c;
    }
    std::vector<std::string> Order() const
    {
        std::vector<std::string> names;
        // The cast is unchecked: it holds only while the client's children all come from Make.
        for (TMDIChild* c : client->GetChildrenInWindowOrder())
            names.push_back(static_cast<TNamedChild*>(c)->Name);
        return names;
    }
    RECT Placement(TMDIChild* c) const
    {
        const QRect g = c->GetWidget()->geometry();
        // Adds the width and height because RECT's right and bottom are exclusive, whereas
        // QRect::right() is left + width - 1.
        return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    }

    std::unique_ptr<TDecoratedMDIFrame> frame;
    TMDIClient* client = nullptr;
};

TEST_F(MDI, NewChildrenAreActivatedDeactivatingThePrevious)
{
    TNamedChild* a = Make("A");
    EXPECT_EQ(Activations, (std::vector<TActivation>{{"A", "A", "-"}}));
    Activations.clear();
    TNamedChild* b = Make("B");
    // Both children get the same pair, the one losing activation first: A hears "B in, A out",
    // then B hears it.
    EXPECT_EQ(Activations, (std::vector<TActivation>{{"A", "B", "A"}, {"B", "B", "A"}}));
    EXPECT_EQ(client->GetActiveMDIChild(), b);
    EXPECT_EQ(Order(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(HWND(client->HandleMessage(WM_MDIGETACTIVE)), b->GetHandle());

    Activations.clear();
    // No Pump follows, so the switch has to be complete when HandleMessage returns.
    client->HandleMessage(WM_MDIACTIVATE, WPARAM(a->GetHandle()));
    EXPECT_EQ(Activations, (std::vector<TActivation>{{"B", "A", "B"}, {"A", "A", "B"}}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(a->IsActive());
    // Activating the active child again changes nothing.
    Activations.clear();
    a->MDIActivate();
    EXPECT_TRUE(Activations.empty());
}

TEST_F(MDI, CascadeOverlapsWithTheActiveOnTop)
{
    TNamedChild* a = Make("A");
    TNamedChild* b = Make("B");
    // Reverses the creation order, so that B is at the bottom and A on top when cascading starts.
    a->MDIActivate();
    client->CascadeChildren();
    const RECT ra = Placement(a);
    const RECT rb = Placement(b);
    const RECT area = client->GetClientRect();
    EXPECT_EQ(rb.left, 0);  // the bottom child first
    EXPECT_EQ(rb.top, 0);
    EXPECT_GT(ra.left, rb.left);
    // Equal horizontal and vertical offsets: the cascade steps along a diagonal.
    EXPECT_EQ(ra.left - rb.left, ra.top - rb.top);
    EXPECT_EQ(ra.right - ra.left, rb.right - rb.left);
    EXPECT_LE(ra.right, area.right);
    EXPECT_LE(ra.bottom, area.bottom);
    EXPECT_EQ(Order(), (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(client->GetActiveMDIChild(), a);
}

// A cell of {1, 1, 3, 2} is the second of three columns and the second of the two rows in that
// column.
struct TileCase {
    int tile;
    int children;
    // cell of each child in window order: column, row, columns of its line, rows of its line
    std::vector<std::array<int, 4>> cells;
};

class MDITile : public MDI, public ::testing::WithParamInterface<TileCase> {};

TEST_P(MDITile, FillsTheClientArea)
{
    const TileCase& c = GetParam();
    // The newest child is first in window order, so with two children cells[0] describes B and
    // cells[1] describes A.
    for (int i = 0; i < c.children; ++i)
        Make(std::string(1, char('A' + i)).c_str());
    client->TileChildren(c.tile);
    const RECT area = client->GetClientRect();
    const auto children = client->GetChildrenInWindowOrder();
    // Must stop the test on a mismatch, because the loop indexes cells by child.
    ASSERT_EQ(children.size(), c.cells.size());
    for (size_t i = 0; i < children.size(); ++i) {
        const auto [col, row, cols, rows] = c.cells[i];
        // Multiplies before dividing, so neighbours share an edge and the last one ends exactly at
        // the border. A width of 590 in three columns gives edges 0, 196, 393 and 590.
        const RECT expected{area.right * col / cols, area.bottom * row / rows, area.right * (col + 1) / cols,
                            area.bottom * (row + 1) / rows};
        EXPECT_EQ(Placement(children[i]), expected) << "child " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MDITile,
    ::testing::Values(TileCase{MDITILE_VERTICAL, 2, {{0, 0, 2, 1}, {1, 0, 2, 1}}},
                      TileCase{MDITILE_HORIZONTAL, 2, {{0, 0, 1, 2}, {0, 1, 1, 2}}},
                      TileCase{MDITILE_VERTICAL, 3, {{0, 0, 3, 1}, {1, 0, 3, 1}, {2, 0, 3, 1}}},
                      // Five: three columns, the last two with one child more.
                      TileCase{MDITILE_VERTICAL,
                               5,
                               {{0, 0, 3, 1}, {1, 0, 3, 2}, {1, 1, 3, 2}, {2, 0, 3, 2}, {2, 1, 3, 2}}}));

TEST_F(MDI, ClosingTheActiveChildActivatesTheNext)
{
    TNamedChild* a = Make("A");
    TNamedChild* b = Make("B");
    Make("C");
    b->MDIActivate();  // order B, C, A
    Activations.clear();
    // Posted, so the close happens inside Pump. C follows B in window order and is activated in
    // its place.
    b->PostMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(Activations, (std::vector<TActivation>{{"B", "C", "B"}, {"C", "C", "B"}}));
    EXPECT_EQ(Order(), (std::vector<std::string>{"C", "A"}));
    (void)a;
}

TEST_F(MDI, TheCloseButtonAsksTheChild)
{
    TNamedChild* a = Make("A");
    a->refuseClose = true;
    a->GetWidget()->close();  // the sub-window's close button
    Pump();
    EXPECT_TRUE(a->IsWindow());
    a->refuseClose = false;
    a->GetWidget()->close();
    Pump();
    // Checked through the client's list, as the child may be gone by now and must not be used.
    EXPECT_TRUE(Order().empty());
}

TEST_F(MDI, CloseChildrenNeedsEveryChildToAgree)
{
    TNamedChild* a = Make("A");
    TNamedChild* b = Make("B");
    a->refuseClose = true;
    // B would agree, yet both children must remain: one refusal keeps the whole set open.
    EXPECT_FALSE(client->CloseChildren());
    EXPECT_EQ(Order().size(), 2u);
    a->refuseClose = false;
    Activations.clear();
    EXPECT_TRUE(client->CloseChildren());
    EXPECT_TRUE(Order().empty());
    EXPECT_EQ(client->GetActiveMDIChild(), nullptr);
    // The last child is told that no child is active any more.
    ASSERT_FALSE(Activations.empty());
    EXPECT_EQ(Activations.back().activated, "-");
    Pump();  // the objects go once the message is done
    (void)b;
}

TEST_F(MDI, WindowCommandsReachTheClientThroughTheFrame)
{
    Make("A");
    Make("B");
    QAction close("Close all");
    frame->RegisterCommandAction(CM_CLOSECHILDREN, &close);
    // A count of 0 starts a new idle period, which is when enablers are routed; the second call
    // below needs it again to notice that the children are gone.
    frame->IdleAction(0);
    EXPECT_TRUE(close.isEnabled());
    frame->HandleMessage(WM_COMMAND, CM_TILECHILDREN, 0);
    const auto children = client->GetChildrenInWindowOrder();
    EXPECT_EQ(Placement(children[0]).left, 0);
    // A left edge above 0 shows the two children side by side; stacked tiles would both start at
    // 0.
    EXPECT_GT(Placement(children[1]).left, 0);
    frame->HandleMessage(WM_COMMAND, CM_CLOSECHILDREN, 0);
    Pump();
    EXPECT_TRUE(Order().empty());
    frame->IdleAction(0);
    EXPECT_FALSE(close.isEnabled());
}

} // namespace

}  // namespace tmdi_client_test
