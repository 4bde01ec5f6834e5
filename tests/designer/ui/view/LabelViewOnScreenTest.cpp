// A label window's picture as the screen keeps it, on a real X display under
// a window manager: a window system repaints only what the program says has
// changed, so whatever a move leaves outside the area it repaints stays on
// the screen. Read back from the X server after real clicks and keys, it
// must be the picture a full repaint gives.
//
// These tests run on the X server and window manager that
// WindowPlacement.* (WindowPlacementTest.cpp) starts for them.
#include "designer/model/document/TLabel.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/ui/view/lumoView.h"
#include "tests/designer/ui/shell/DesignerOnScreen.h"
#include "tests/support/TestHome.h"
#include "tests/support/XScreen.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

namespace label_view_on_screen_test {

namespace {

class LabelViewOnScreen : public DesignerOnScreenTest {
protected:
    // The view's area of its window's pixels as the X server has them,
    // once what is waiting has been painted.
    static QImage Screen(const lumoView& view)
    {
        fwtest::PumpUntil([] { return false; }, 300);
        const QWidget& client = *view.GetClientWidget();
        const QImage window = xscreen::WindowPixels(xscreen::WindowOf(client));
        const QPoint from = xscreen::InWindow(client, QPoint(0, 0));
        const QPoint to = xscreen::InWindow(client, QPoint(client.width(), client.height()));
        return window.copy(QRect(from, to - QPoint(1, 1)));
    }
};

// A text in the printer's own font, with the printer's mark beside the end
// of its frame, at 343 %: a click on it and three presses of Left leave no
// piece of the mark where the text was.
TEST_F(LabelViewOnScreen, DISABLED_ArrowKeyMovesLeaveNoPieceOfThePrinterFontMark)
{
    const std::string label = testsupport::HomePath("marks/example.lbt");
    std::filesystem::copy_file(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt", label);
    const bool marks = DeskTop.ViewPrinterElements;
    QImage moved, repainted;
    QRect strip;   // right of the text's frame after the moves, in the view's pixels
    int step = 0;
    RunDesigner({"Design", label}, [&](lumoApp& app) {
        auto* doc = dynamic_cast<lumoDocument*>(app.GetDocManager()->GetCurrentDoc());
        lumoView* view = nullptr;
        for (TView* v = doc ? doc->GetViewList() : nullptr; v && !view; v = doc->NextView(v))
            view = dynamic_cast<lumoView*>(v);
        if (!view) {
            ADD_FAILURE() << "the label was not opened";
            Close(app);
            return;
        }
        DeskTop.ViewPrinterElements = true;
        TLabel& l = *doc->GetLabel();
        auto* text = new TText(&l, l.NextObjectId(), 1800, 1500);
        SetLogFontFace(&text->Font, "Kavex 4");
        text->FontHeight = 200;
        text->SetContents(TLumoContents("Kavex"), -1, -1);
        text->UpdatePrinterMetrics();
        text->RecalcSize();
        l.AddObject(text, false);
        l.SetZoom(343);
        l.UpdateScrollRange(3);
        view->Invalidate();
        fwtest::Pump();
        if (!text->PrinterFont) {
            ADD_FAILURE() << "\"Kavex 4\" is no printer font of the label's printer";
            Close(app);
            return;
        }
        // Where the text is in the view's pixels.
        auto shown = [&] {
            const RECT d = l.LabelToDeviceRect(text->Rect);
            const POINT scroll = view->GetScrollOffset();
            return QRect(QPoint(d.left - scroll.x, d.top - scroll.y), QPoint(d.right - scroll.x, d.bottom - scroll.y));
        };
        const QRect before = shown();
        QWidget& client = *view->GetClientWidget();
        if (!client.rect().contains(before)) {
            ADD_FAILURE() << "the text is not in the window";
            Close(app);
            return;
        }
        xscreen::Click(client, before.center());
        fwtest::PumpUntil([&] { return l.GetSelection().size() == 1; }, 3000);
        EXPECT_EQ(l.GetSelection().size(), 1u) << "the click selected the text";
        xscreen::Keys({"Left", "Left", "Left"});
        fwtest::PumpUntil([&] { return shown().left() <= before.left() - 45; }, 3000);
        const QRect after = shown();
        EXPECT_EQ(after.left(), before.left() - 45) << "three steps of 15 pixels";
        step = 1;

        moved = Screen(*view);
        view->Invalidate();
        repainted = Screen(*view);
        // The text's old places and the mark beside them (up to 20 pixels
        // past the frame), right of where it is now.
        const qreal ratio = client.window()->devicePixelRatioF();
        strip = QRect(QPoint(int(after.right() * ratio), int((before.top() - 25) * ratio)),
                      QPoint(int((before.right() + 30) * ratio), int((before.bottom() + 25) * ratio)));
        DeskTop.ViewPrinterElements = marks;
        Close(app);
    });
    DeskTop.ViewPrinterElements = marks;
    ASSERT_EQ(step, 1);
    ASSERT_FALSE(moved.isNull());
    ASSERT_EQ(moved.size(), repainted.size());
    // Something of the mark was drawn there before the moves: the strip is
    // where the pieces would stay.
    int left = 0;
    for (int y = std::max(0, strip.top()); y <= std::min(moved.height() - 1, strip.bottom()); ++y)
        for (int x = std::max(0, strip.left()); x <= std::min(moved.width() - 1, strip.right()); ++x)
            left += std::abs(qGray(moved.pixel(x, y)) - qGray(repainted.pixel(x, y))) > 48;
    EXPECT_EQ(left, 0) << "pixels right of the moved text that a full repaint does not show";
}

} // namespace

}  // namespace label_view_on_screen_test
