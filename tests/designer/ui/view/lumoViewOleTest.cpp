// A double click on an embedded object: no program can open it here, which
// the user is told; the label stays as it was.
#include "designer/ui/view/lumoView.h"

#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TOleObject.h"
#include "platform/framework/TOcPart.h"
#include "platform/framework/TScroller.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

namespace lumo_view_ole_test {

namespace {

using neighbourtest::InstallPrinter;

// The base fixture supplies `boxes`, in which the test reads the message boxes that the view
// raised.
class OleDoubleClick : public neighbourtest::MessageRouteTest {
protected:
    OleDoubleClick() = default;
};

TEST_F(OleDoubleClick, SaysThatNoProgramCanEditTheObject)
{
    fwtest::App();
    InstallPrinter("Kavex Virtual Printer", true);
    auto manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
    RegisterDocTemplates(*manager);
    // dtNoAutoView leaves the document without a window, so the view made below is the one that
    // gets the click.
    auto* doc = dynamic_cast<lumoDocument*>(
        manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    TLabel* label = doc->GetLabel();
    TOcPart* part = doc->GetParts().Add("Chart");
    auto* ole = new TOleObject(label, label->NextObjectId());
    ole->SetPart(part);
    ole->Rect = RECT{0, 0, 5000, 5000};
    label->AddObject(ole, false);
    auto* view = new lumoView(*doc);
    view->Attr.W = 400;
    view->Attr.H = 300;
    view->Create();
    fwtest::Pump();
    const RECT r = label->LabelToDeviceRect(ole->Rect);
    // The client point over the object: device less the scroller's
    // distance beyond the label's own scroll.
    const TScroller* scroller = view->GetScroller();
    // Scroll position times unit size gives pixels, and the part already in ViewScroll is taken
    // off so it isn't counted twice: position 3 with unit 10 and ViewScroll.x 30 leaves an offset
    // of 0.
    const POINT offset{int32_t(scroller->GetXPos() * scroller->GetXUnit() - label->ViewScroll.x),
                       int32_t(scroller->GetYPos() * scroller->GetYUnit() - label->ViewScroll.y)};
    const POINT centre{(r.left + r.right) / 2 - offset.x, (r.top + r.bottom) / 2 - offset.y};
    // Checks the hit first, in device coordinates, so a misplaced object fails here and not later
    // as a missing message.
    ASSERT_EQ(label->FindOleObjectAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}), ole);
    // Boxes raised while the window was set up must not count.
    boxes.clear();
    // x goes in the low word and y in the high one: (100, 50) packs to 3276900. The uint16_t casts
    // keep a negative x from spilling into y's half.
    view->HandleMessage(WM_LBUTTONDBLCLK, MK_LBUTTON,
                        LPARAM((uint32_t(uint16_t(centre.y)) << 16) | uint16_t(centre.x)));
    ASSERT_EQ(boxes.size(), 1u);
    // Matches only the number, so the wording around it may change.
    EXPECT_NE(boxes.front().text.find(u"10010"), std::u16string::npos);
    EXPECT_EQ(label->GetObjects().size(), 1u);
    EXPECT_FALSE(doc->IsDirty());
    manager.reset();
}

} // namespace

}  // namespace lumo_view_ole_test
