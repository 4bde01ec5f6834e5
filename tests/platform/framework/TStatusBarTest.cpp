// Status bars and decorated frames: text gadgets with identifiers, widths in
// characters and texts, the message gadget with hint texts, the mode
// indicators, and decorations docked at the frame's edges around the client
// window.
#include "FrameworkTestSupport.h"

#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TStatusBar.h"

#include <QAction>

#include <string>
#include <vector>

namespace t_status_bar_test {

using namespace fwtest;

namespace {

// A frame with a status bar laid out the way the designer's is: file name,
// printer, message, position, modified.
class StatusBar : public FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        frame = std::make_unique<TDecoratedFrame>(nullptr, "status", new TWindow(nullptr), true);
        frame->Attr.W = 640;
        frame->Attr.H = 300;
        const LOGFONT font = MakeLogFont("MS Sans Serif", -11);
        bar = new TStatusBar(nullptr, TGadget::None, 0, &font);
        TGadget* message = bar->GetMessageGadget();
        position = new TTextGadget(1, TGadget::Recessed, TTextGadget::Left, 15);
        modified = new TTextGadget(2, TGadget::Recessed, TTextGadget::Left, 2);
        printer = new TTextGadget(3, TGadget::Recessed, TTextGadget::Left, 15);
        file = new TTextGadget(4, TGadget::Recessed, TTextGadget::Left, 15);
        bar->Insert(*file, TGadgetWindow::Before, message);
        bar->Insert(*printer, TGadgetWindow::Before, message);
        bar->Insert(*position);
        bar->Insert(*modified);
        frame->Insert(*bar, TDecoratedFrame::alBottom);
        frame->Create();
        frame->ShowWindow(SW_SHOW);
        Pump();
    }
    std::vector<int> Ids() const
    {
        std::vector<int> ids;
        for (TGadget* g = bar->FirstGadget(); g; g = bar->NextGadget(*g))
            ids.push_back(g->GetId());
        return ids;
    }
    static int Width(const TGadget* g) { return g->GetBounds().right - g->GetBounds().left; }

    std::unique_ptr<TDecoratedFrame> frame;
    TStatusBar* bar = nullptr;
    TTextGadget *position = nullptr, *modified = nullptr, *printer = nullptr, *file = nullptr;
};

TEST_F(StatusBar, GadgetsInTheirPlacesAndWidths)
{
    EXPECT_EQ(Ids(), (std::vector<int>{4, 3, IDG_MESSAGE, 1, 2}));
    // The bar's border style is every gadget's.
    for (TGadget* g = bar->FirstGadget(); g; g = bar->NextGadget(*g))
        EXPECT_EQ(g->GetBorderStyle(), TGadget::None);
    // Widths in characters of the bar's font; the message takes the rest.
    const int c = bar->GetAverageCharWidth();
    EXPECT_EQ(Width(position), 15 * c + 2 * position->HorizontalMargin);
    EXPECT_EQ(Width(modified), 2 * c + 2 * modified->HorizontalMargin);
    EXPECT_EQ(Width(file), Width(position));
    const RECT client = bar->GetClientRect();
    EXPECT_EQ(modified->GetBounds().right, client.right - 2);
    EXPECT_GT(Width(bar->GetMessageGadget()), 0);
    // Side by side without overlapping.
    for (TGadget* g = bar->FirstGadget(); bar->NextGadget(*g); g = bar->NextGadget(*g))
        EXPECT_LT(g->GetBounds().right, bar->NextGadget(*g)->GetBounds().left);
}

TEST_F(StatusBar, TextsAndGadgetsByIdAndPoint)
{
    static_cast<TTextGadget*>(bar->GadgetWithId(2))->SetText("*");
    EXPECT_EQ(modified->GetText(), "*");
    const RECT b = printer->GetBounds();
    EXPECT_EQ(bar->GadgetFromPoint(POINT{b.left + 1, b.top + 1}), printer);
    EXPECT_EQ(bar->GadgetWithId(99), nullptr);
    // A hidden gadget takes no room: the message moves into its place.
    printer->SetVisible(false);
    EXPECT_EQ(bar->GadgetFromPoint(POINT{b.left + 1, b.top + 1}), bar->GetMessageGadget());
}

TEST_F(StatusBar, HintTextStandsInForTheMessageUntilCleared)
{
    bar->SetText("Ready");
    EXPECT_EQ(bar->GetMessageGadget()->GetText(), "Ready");
    bar->SetHintText("Opens a label");
    EXPECT_EQ(bar->GetMessageGadget()->GetText(), "Opens a label");
    bar->SetText("Printing");  // kept for later
    EXPECT_EQ(bar->GetMessageGadget()->GetText(), "Opens a label");
    bar->SetHintText(nullptr);
    EXPECT_EQ(bar->GetMessageGadget()->GetText(), "Printing");
}

TEST_F(StatusBar, HoveredActionShowsItsHintInTheFramesMessageBar)
{
    QAction open("Open");
    open.setStatusTip("Opens a label");
    frame->RegisterCommandAction(CM_FILEOPEN, &open);
    Q_EMIT open.hovered();
    EXPECT_EQ(bar->GetMessageGadget()->GetText(), "Opens a label");
    frame->ShowHint(0);
    EXPECT_FALSE(bar->IsShowingHint());
}

TEST_F(StatusBar, DockedAtTheBottomUnderTheClientWindow)
{
    const RECT frameClient = frame->GetClientRect();
    const QRect g = bar->GetWidget()->geometry();
    EXPECT_EQ(g.left(), 0);
    EXPECT_EQ(g.width(), frameClient.right);
    EXPECT_EQ(g.height(), bar->GetDesiredHeight());
    EXPECT_EQ(g.top() + g.height(), frameClient.bottom);
    const RECT clientArea = frame->GetClientWindow()->GetWindowRect();
    RECT expected = frame->GetClientAreaRect();
    EXPECT_EQ(expected.bottom, g.top());
    EXPECT_EQ(clientArea.right - clientArea.left, expected.right - expected.left);
}

// A run that shows no window makes its bars without measuring their font
// (which starts the font configuration); a bar made so that is painted
// after all measures its font then and takes the height a bar measured
// when made has.
TEST_F(FrameworkTest, ABarMadeToMeasureWhenPaintedHasNoFontUntilPainted)
{
    const LOGFONT font = MakeLogFont("MS Sans Serif", -24);
    TStatusBar measured(nullptr, TGadget::None, 0, &font);
    TGadgetWindow::SetMeasureWhenPainted(true);
    TDecoratedFrame frame(nullptr, "status", new TWindow(nullptr), true);
    auto* bar = new TStatusBar(nullptr, TGadget::None, 0, &font);
    TGadgetWindow::SetMeasureWhenPainted(false);
    frame.Insert(*bar, TDecoratedFrame::alBottom);
    frame.Attr.W = 400;
    frame.Attr.H = 200;
    frame.Create();
    EXPECT_EQ(bar->GetFontHandle(), nullptr);
    EXPECT_LT(bar->GetFontHeight(), measured.GetFontHeight());

    frame.ShowWindow(SW_SHOW);
    bar->GetWidget()->grab();
    Pump();
    EXPECT_NE(bar->GetFontHandle(), nullptr);
    EXPECT_EQ(bar->GetFontHeight(), measured.GetFontHeight());
    EXPECT_EQ(bar->GetDesiredHeight(), measured.GetDesiredHeight());
}

TEST_F(FrameworkTest, ModeIndicatorsFollowTheLockKeys)
{
    TStatusBar bar(nullptr, TGadget::Recessed, TStatusBar::CapsLock | TStatusBar::Overtype);
    EXPECT_EQ(bar.NumGadgets(), 3u);
    // Gadgets inserted later go before the indicators.
    bar.Insert(*new TTextGadget(1));
    EXPECT_EQ(bar.FirstGadget()->GetId(), IDG_MESSAGE);
    EXPECT_EQ(bar.NextGadget(*bar.FirstGadget())->GetId(), 1);
    BYTE keys[256] = {};
    keys[VK_CAPITAL] = 0x01;  // toggled on
    SetKeyboardState(keys);
    bar.SetModeIndicator(TStatusBar::Overtype, true);
    bar.IdleAction(0);
    EXPECT_TRUE(bar.GadgetWithId(IDG_STATUS_CAPS)->GetEnabled());
    EXPECT_TRUE(bar.GadgetWithId(IDG_STATUS_OVR)->GetEnabled());
    keys[VK_CAPITAL] = 0;
    SetKeyboardState(keys);
    bar.IdleAction(0);
    EXPECT_FALSE(bar.GadgetWithId(IDG_STATUS_CAPS)->GetEnabled());
}

// ---------------------------------------------------------------- decorations

struct DecorationCase {
    TDecoratedFrame::TAbsLocation where;
    int size;
};

TEST_F(FrameworkTest, DecorationsAtTheFourEdgesLeaveTheRestToTheClient)
{
    auto* clientWnd = new TWindow(nullptr);
    TDecoratedFrame frame(nullptr, "decorated", clientWnd);
    frame.Attr.W = 400;
    frame.Attr.H = 300;
    auto make = [&](TDecoratedFrame::TAbsLocation where, int size) {
        auto* d = new TWindow(nullptr);
        d->Attr.W = d->Attr.H = size;
        frame.Insert(*d, where);
        return d;
    };
    TWindow* top1 = make(TDecoratedFrame::alTop, 20);
    TWindow* left = make(TDecoratedFrame::alLeft, 30);
    TWindow* bottom = make(TDecoratedFrame::alBottom, 15);
    TWindow* top2 = make(TDecoratedFrame::alTop, 10);  // nearer the client than top1
    TWindow* right = make(TDecoratedFrame::alRight, 25);
    frame.Create();
    frame.ShowWindow(SW_SHOW);
    Pump();
    auto place = [](TWindow* w) {
        const QRect g = w->GetWidget()->geometry();
        return RECT{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
    };
    const RECT c = frame.GetClientRect();
    EXPECT_EQ(place(top1), (RECT{0, 0, c.right, 20}));
    EXPECT_EQ(place(top2), (RECT{0, 20, c.right, 30}));
    EXPECT_EQ(place(bottom), (RECT{0, c.bottom - 15, c.right, c.bottom}));
    EXPECT_EQ(place(left), (RECT{0, 30, 30, c.bottom - 15}));
    EXPECT_EQ(place(right), (RECT{c.right - 25, 30, c.right, c.bottom - 15}));
    EXPECT_EQ(place(clientWnd), (RECT{30, 30, c.right - 25, c.bottom - 15}));

    // A hidden decoration takes no room; the layout runs again on request.
    top1->ShowWindow(SW_HIDE);
    frame.Layout();
    EXPECT_EQ(place(top2), (RECT{0, 0, c.right, 10}));
    EXPECT_EQ(place(clientWnd).top, 10);
    // And after a change of the frame's size.
    frame.MoveWindow(0, 0, 500, 350);
    const RECT c2 = frame.GetClientRect();
    EXPECT_EQ(place(clientWnd), (RECT{30, 10, c2.right - 25, c2.bottom - 15}));
    EXPECT_EQ(frame.LocationOf(*right), TDecoratedFrame::alRight);
}

} // namespace

}  // namespace t_status_bar_test
