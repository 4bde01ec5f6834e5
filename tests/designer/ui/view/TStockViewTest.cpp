// The stock view in its child window: edge drags with their feedback, a
// click in place, zoom commands, scrolling with the rulers, the status
// position in its four units, painting during command files and help.
#include "designer/ui/view/TStockView.h"

#include "components/lbars/CommandIds.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/ui/frame/TLumoStatusBar.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/ShowHelp.h"
#include "designer/ui/frame/TRuler.h"
#include "platform/framework/DragOverlay.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TDecoratedFrame.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TScroller.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <cmath>

namespace t_stock_view_test {

namespace {

using neighbourtest::InstallPrinter;

// Takes the place of the HTML help library: each call's command and data are kept in order, so a
// test can read which topic was asked for last. The handle it returns is only a non-null value and
// has no window behind it.
class TRecordingHelp : public THtmlHelpDll {
public:
    HWND HtmlHelpA(HWND, const char*, UINT command, DWORD_PTR data) override
    {
        calls.push_back({command, data});
        return reinterpret_cast<HWND>(1);
    }
    std::vector<std::pair<UINT, DWORD_PTR>> calls;
};

// Packs a client point the way mouse messages carry it, x in the low word and y in the high one.
// (120, 90) becomes 0x005A0078. The casts through uint16_t keep the sign bits of a negative x out
// of the half that holds y.
LPARAM At(POINT p)
{
    return LPARAM((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x));
}

// Builds a real frame, document, view and child window for each test. The fixture owns only the
// manager and the frame. The document, view, child and status bar are plain pointers that it never
// deletes, so they must not be used once TearDown has reset the two owners.
class StockViewTest : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        InstallPrinter("Kavex Virtual Printer", true);
        CommandFileRunning = false;
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        frame = std::make_unique<TDecoratedMDIFrame>("designer");
        frame->Attr.W = 900;
        frame->Attr.H = 700;
        frame->Create();
        frame->ShowWindow(SW_SHOW);
        fwtest::Pump();
        bar = new TLumoStatusBar(frame.get());
        frame->Insert(*bar, TDecoratedFrame::alBottom);
        // dtNoAutoView keeps the manager from making a view of its own, so the only view on the
        // document is the one built below and placed in the child by hand.
        doc = dynamic_cast<TStockDocument*>(
            manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        // A fatal failure here ends SetUp, and the test body is then skipped, but TearDown still
        // runs. It has to cope with a null document, view and child.
        ASSERT_NE(doc, nullptr);
        view = new TStockView(*doc);
        child = new lumoChild(*frame->GetMDIClient(), "stock", view);
        child->Create();
        view->SetChild(child);
        fwtest::Pump();
        TLabel* label = doc->GetLabel();
        TLabelSettings& s = label->Settings;
        // In hundredths of a millimetre the sheet is 120 by 80 mm and a label 50 by 30 mm. Two
        // labels across take 500 + 2 * 5000 + 200 = 10700 of 12000, and two down take 400 + 2 *
        // 3000 + 100 = 6500 of 8000, so all four lie on the sheet.
        s.PaperSize = TSizePair{12000, 8000};
        s.PaperSize2 = TSizePair{12000, 8000};
        s.LabelOffset = TSizePair{500, 400};
        s.LabelSize = TSizePair{5000, 3000};
        s.Gap = TSizePair{200, 100};
        s.LabelCount = TSizePair{2, 2};
        s.Sheets = 1;
        view->ZoomToPaper();
        fwtest::Pump();
    }
    void TearDown() override
    {
        // The help test points this global at an object on its own stack, which is gone by now.
        // The other two flags are global as well and would carry over into the next test.
        HtmlHelpLibrary = nullptr;
        HelpPending = false;
        CommandFileRunning = false;
        manager.reset();
        frame.reset();
        FrameworkTest::TearDown();
    }
    // A client point over the handle, or (-1, -1).
    POINT FindHandle(int handle)
    {
        // Tries the client pixels row by row with the same conversion and hit test for each, so
        // the result is the topmost match and the leftmost in its row. It depends on the current
        // zoom and settings. Callers check for a negative x before they press there.
        const RECT client = view->GetClientRect();
        for (int y = 0; y < client.bottom; ++y)
            for (int x = 0; x < client.right; ++x)
                if (doc->GetLabel()->HitTestStockHandle(view->ToLabelDevice(POINT{x, y})) == handle)
                    return POINT{x, y};
        return POINT{-1, -1};
    }

    std::unique_ptr<lumoDocManager> manager;
    std::unique_ptr<TDecoratedMDIFrame> frame;
    TLumoStatusBar* bar = nullptr;
    TStockDocument* doc = nullptr;
    TStockView* view = nullptr;
    lumoChild* child = nullptr;
};

TEST_F(StockViewTest, AClickBesideTheHandlesStartsNoDrag)
{
    view->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(POINT{2, 2}));
    EXPECT_EQ(view->GetDraggedHandle(), 0);
    EXPECT_FALSE(view->IsFeedbackShown());
    EXPECT_FALSE(HasOverlay(*view));
}

TEST_F(StockViewTest, AWidthDragChangesTheStockAndMarksItModifiedOnceAtTheEnd)
{
    TLabel* label = doc->GetLabel();
    label->Settings.Sheets = 0;  // a roll: the paper follows the labels
    // Looked up after Sheets has changed, so that the point belongs to the settings the drag works
    // on.
    const POINT p = FindHandle(TLabel::StockHandleWidth);
    ASSERT_GE(p.x, 0);
    const int32_t width = label->Settings.LabelSize.X;
    const short paperBefore = label->GetPrinter().CopyDevMode().Get()->dmPaperWidth;

    view->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    EXPECT_EQ(view->GetDraggedHandle(), TLabel::StockHandleWidth);
    EXPECT_TRUE(view->IsFeedbackShown());
    EXPECT_TRUE(HasOverlay(*view));
    // Each move is 10 pixels further right than the last, so the width must grow twice. The
    // settings change live during the drag, while the document stays unmodified until the button
    // is released.
    view->HandleMessage(WM_MOUSEMOVE, MK_LBUTTON, At(POINT{p.x + 10, p.y}));
    const int32_t during = label->Settings.LabelSize.X;
    EXPECT_GT(during, width);
    EXPECT_FALSE(doc->IsDirty());
    view->HandleMessage(WM_MOUSEMOVE, MK_LBUTTON, At(POINT{p.x + 20, p.y}));
    EXPECT_GT(label->Settings.LabelSize.X, during);
    EXPECT_FALSE(doc->IsDirty());

    view->HandleMessage(WM_LBUTTONUP, 0, At(POINT{p.x + 20, p.y}));
    EXPECT_EQ(view->GetDraggedHandle(), 0);
    EXPECT_FALSE(view->IsFeedbackShown());
    EXPECT_FALSE(HasOverlay(*view));
    EXPECT_TRUE(doc->IsDirty());
    // The three texts are joined so that the check does not depend on which gadget holds the
    // modified mark. Exactly one star may appear among them, and the other two must be empty.
    EXPECT_EQ(bar->GetGadgetText(2) + bar->GetGadgetText(3) + bar->GetGadgetText(4), "*");
    // The roll's paper goes into the printer's settings.
    const short paperAfter = label->GetPrinter().CopyDevMode().Get()->dmPaperWidth;
    // DEVMODE gives the paper width in tenths of a millimetre and the label in hundredths, hence
    // the division by 10: a paper of 12000 would be stored as 1200.
    EXPECT_NE(paperAfter, paperBefore);
    EXPECT_EQ(paperAfter, short(label->Settings.PaperSize2.X / 10));
}

TEST_F(StockViewTest, AClickReleasedInPlaceTogglesTheHandlePreference)
{
    TLabel* label = doc->GetLabel();
    const POINT p = FindHandle(TLabel::StockHandleWidth);
    ASSERT_GE(p.x, 0);
    const bool preference = label->HandlePreference;
    // A copy by value, because the view works on the label's settings directly and a reference
    // would follow any change.
    const TLabelSettings before = label->Settings;
    view->HandleMessage(WM_LBUTTONDOWN, MK_LBUTTON, At(p));
    view->HandleMessage(WM_LBUTTONUP, 0, At(p));
    EXPECT_NE(label->HandlePreference, preference);
    EXPECT_EQ(label->Settings.LabelSize.X, before.LabelSize.X);
    EXPECT_FALSE(doc->IsDirty());
}

TEST_F(StockViewTest, StatusPositionInAllFourUnits)
{
    TLabel* label = doc->GetLabel();
    const POINT at{120, 90};
    view->HandleMessage(WM_MOUSEMOVE, 0, At(at));
    // The expected position goes through the same two conversions as the mouse point. Both
    // coordinates must be above zero, since a zero would match under any unit factor.
    const POINT p = label->DeviceToLabelPoint(view->ToLabelDevice(at));
    ASSERT_GT(p.x, 0);
    ASSERT_GT(p.y, 0);
    // Label units are hundredths of a millimetre: 2540 of them are 2.54 cm,
    // 1 inch, the printer's resolution in dots, 25.4 mm.
    struct Case {
        int unit;
        double perUnitX, perUnitY;
    };
    // Inches per centimetre, 1 / 2.54. A coordinate of 5000 is 5.0 in unit 0, about 1.9685 in unit
    // 1 and 50.0 in unit 3. In unit 2 it is the inches times the resolution, taken separately for
    // x and y because the two may differ.
    const double inch = 0.3937007874015748;
    for (const Case& c : {Case{0, 0.001, 0.001}, Case{1, 0.001 * inch, 0.001 * inch},
                          Case{2, 0.001 * inch * label->GetResolutionX(), 0.001 * inch * label->GetResolutionY()},
                          Case{3, 0.01, 0.01}}) {
        view->SetUnit(c.unit);
        const auto [x, y] = view->PositionInUnit();
        EXPECT_NEAR(x, p.x * c.perUnitX, 1e-9) << c.unit;
        EXPECT_NEAR(y, p.y * c.perUnitY, 1e-9) << c.unit;
    }
    EXPECT_NEAR(2540 * 0.001 * inch, 1.0, 1e-12);
    label->SetUnitType(3);
    // With -2 the view takes the unit type set on its label, here 3, instead of a unit of its own.
    view->SetUnit(-2);
    EXPECT_EQ(view->GetUnit(), 3);
    // With the focus the status bar shows this view's position.
    view->HandleMessage(WM_SETFOCUS, 0, 0);
    // The move is sent again after the focus arrives, so the bar is given a fresh position. The
    // expected text comes from the bar's own formatter, which leaves only the numbers and the unit
    // under test.
    view->HandleMessage(WM_MOUSEMOVE, 0, At(at));
    const auto [x, y] = view->PositionInUnit();
    EXPECT_EQ(bar->GetGadgetText(IDG_LUMO_POSITION), TLumoStatusBar::FormatPosition(x, y, 3, -1.0, -1.0, 0));
}

TEST_F(StockViewTest, ZoomCommandsAndScrollingWithTheRulers)
{
    TLabel* label = doc->GetLabel();
    const int zoom = label->GetZoom();
    view->HandleMessage(WM_COMMAND, CM_ZOOMIN, 0);
    EXPECT_GT(label->GetZoom(), zoom);
    view->HandleMessage(WM_COMMAND, CM_ZOOMOUT, 0);
    EXPECT_EQ(label->GetZoom(), zoom);
    view->HandleMessage(WM_COMMAND, CM_ZOOMIN, 0);
    view->HandleMessage(WM_COMMAND, CM_ZOOMIN, 0);
    // The rulers' zero stands where the view draws the label's corner
    // after each fit, which scrolls the view.
    const auto rulersAgree = [&] {
        // The ruler's margin less its scroll offset is where its zero stands, and the negated draw
        // origin is where the view puts the label's corner. With a margin of 20 and an offset of
        // 50 the zero is at -30, so the draw origin must be 30.
        for (TRuler* ruler : {child->GetHorizontalRuler(), child->GetVerticalRuler()}) {
            const bool h = ruler->GetOrientation() == TRuler::Horizontal;
            const int inRuler = (h ? label->ViewMargin.x : label->ViewMargin.y) - ruler->GetScrollOffset();
            const int inView = -(h ? label->GetDrawOrigin().x : label->GetDrawOrigin().y);
            EXPECT_EQ(inRuler, inView) << (h ? "horizontal" : "vertical");
        }
    };
    view->HandleMessage(WM_COMMAND, CM_ZOOMTOLABEL, 0);
    rulersAgree();
    // One label is smaller than the sheet in both directions, so fitting it needs the larger zoom,
    // and the fit to the paper that follows must come out below this value.
    const int labelZoom = label->GetZoom();
    view->HandleMessage(WM_COMMAND, CM_ZOOMTOPAPER, 0);
    EXPECT_LT(label->GetZoom(), labelZoom);
    rulersAgree();

    // Two steps in from the fitted sheet give the scroller room to move, which the line scroll
    // below relies on.
    view->HandleMessage(WM_COMMAND, CM_ZOOMIN, 0);
    view->HandleMessage(WM_COMMAND, CM_ZOOMIN, 0);
    TScroller* scroller = view->GetScroller();
    ASSERT_NE(scroller, nullptr);
    const long before = scroller->GetXPos();
    view->HandleMessage(WM_HSCROLL, SB_LINEDOWN, 0);
    EXPECT_GT(scroller->GetXPos(), before);
    // The scroller counts in its own units and the view in pixels. Position 3 with a unit of 8
    // gives a scroll of 24, and the ruler's origin is then -24.
    EXPECT_EQ(label->ViewScroll.x, scroller->GetXPos() * scroller->GetXUnit());
    EXPECT_EQ(child->GetHorizontalRuler()->GetOrigin(), -label->ViewScroll.x);
    view->HandleMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_EQ(child->GetVerticalRuler()->GetOrigin(), -label->ViewScroll.y);
}

TEST_F(StockViewTest, PaintingWaitsForCommandFilesAndCommandsGiveHelpWhenAsked)
{
    TLabel* label = doc->GetLabel();
    TMemoryDC dc;
    HBITMAP bitmap = CreateCompatibleBitmap(dc, 200, 200);
    HGDIOBJ old = dc.SelectObject(bitmap);
    // Black marks what nobody has painted. The first call must leave the middle pixel black, and
    // the second must change at least one pixel of a grid with a step of 5.
    PatBlt(dc, 0, 0, 200, 200, BLACKNESS);
    RECT all{0, 0, 200, 200};
    CommandFileRunning = true;
    view->Paint(dc, true, all);
    EXPECT_EQ(GetPixel(dc, 100, 100) & 0xFFFFFF, 0u);
    CommandFileRunning = false;
    view->Paint(dc, true, all);
    bool drawn = false;
    for (int y = 0; y < 200 && !drawn; y += 5)
        for (int x = 0; x < 200 && !drawn; x += 5)
            drawn = (GetPixel(dc, x, y) & 0xFFFFFF) != 0;
    EXPECT_TRUE(drawn);
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    dc.SelectObject(old);
    DeleteObject(bitmap);

    TRecordingHelp help;
    HtmlHelpLibrary = &help;
    const int zoom = label->GetZoom();
    for (UINT command : {CM_ZOOMIN, CM_ZOOMOUT, CM_LABELSETUP}) {
        // Set anew in each pass, because the command that answers with help also clears it. The
        // check for an empty list guards back(), which is undefined on an empty vector.
        HelpPending = true;
        view->HandleMessage(WM_COMMAND, command, 0);
        EXPECT_FALSE(HelpPending);
        ASSERT_FALSE(help.calls.empty());
        EXPECT_EQ(help.calls.back().second, DWORD_PTR(command));
    }
    EXPECT_EQ(label->GetZoom(), zoom);
}

} // namespace

}  // namespace t_stock_view_test
