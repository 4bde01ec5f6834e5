// A picture of a label window for the eye: a text, a barcode, a box and a
// picture, two of them selected with their handles, written as a PNG when
// KAVEX_VIEW_SCREENSHOT names the file (run under Xvfb with
// QT_QPA_PLATFORM=xcb to see the real window system). Without the variable
// the test only checks that the window shows the objects and handles.
#include "designer/ui/view/lumoView.h"

#include "components/lbars/CommandIds.h"

#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/ui/view/TOnScreenEdit.h"
#include "designer/ui/frame/TRuler.h"
#include "platform/framework/TDC.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>

namespace lumo_view_screenshot_test {

namespace {

// Builds a label with four objects, selects the barcode and the box, paints through the label's
// own drawing code and then counts dark pixels in a grab of the window. The counts are loose lower
// bounds, so the test tells a drawn label from an empty one without comparing exact images.
TEST(ViewScreenshot, ALabelWithFourKindsAndASelection)
{
    fwtest::App();
    neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
    TBarServerBase engine(1, "", false, nullptr, false, 12);
    TBarServerBase* savedEngine = BarServer;
    // The global is pointed at a local engine before any barcode exists. The inner block makes the
    // manager go away while that engine is still alive.
    BarServer = &engine;
    {
        lumoDocManager manager(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(manager);
        auto* doc = dynamic_cast<lumoDocument*>(
            manager.CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        ASSERT_NE(doc, nullptr);
        auto* view = new lumoView(*doc);
        // The view has no parent window here, so the child style must go before Create.
        view->Attr.Style &= ~WS_CHILD;
        view->Attr.W = 640;
        view->Attr.H = 420;
        view->Create();
        view->ShowWindow(SW_SHOW);
        TLabel* label = doc->GetLabel();
        // At 144 dots per inch, 10000 x 6000 hundredths of a millimetre come to about 567 x 340
        // pixels, so the whole label fits the 640 x 420 window beside its margin.
        label->SetLabelSize(10000, 6000);
        label->ScreenScale.SetFromResolution(144, 144);
        label->ScreenScale.zoom = 100;
        label->PrinterScale.SetFromResolution(203, 203);
        label->ViewMargin = POINT{40, 40};
        label->ViewScroll = POINT{0, 0};

        auto* text = new TText(label, label->NextObjectId(), 500, 500);
        text->Name = "Text";
        text->SetContents(TLumoContents("Kavex label"), -1, -1);
        text->UpdatePrinterMetrics();
        // The size is worked out once the contents and the printer metrics are in place.
        text->RecalcSize();
        label->AddObject(text, false);

        auto* barcode = new TBarcode(label, label->NextObjectId());
        barcode->Name = "Barcode";
        barcode->Data.Kind = 26;
        // No number picture, whatever the stored barcode defaults hold.
        barcode->Data.FormatId = 0;
        barcode->Rect = RECT{500, 2000, 4500, 4500};
        // Refused contents end the test here, since the bar count below would mean nothing without
        // an encoded barcode.
        ASSERT_TRUE(barcode->SetContents(TLumoContents("(21)100001"), -1, 0));
        barcode->RecalcSize();
        label->AddObject(barcode, false);

        // The last two numbers are width and height: the box reaches to 9300, 2700 and stays clear
        // of the picture, which starts at 3200.
        auto* box = new TRectangle(label, label->NextObjectId(), 5500, 500, 3800, 2200, false, false, false);
        box->Name = "Box";
        label->AddObject(box, false);

        // A small picture file: a filled circle.
        const std::string path = (std::filesystem::temp_directory_path() / "kavex_view_picture.png").string();
        QImage picture(120, 80, QImage::Format_RGB32);
        picture.fill(Qt::white);
        // The vertical distance counts double, so the shape is wider than high: it reaches 37
        // pixels to each side of the centre (37 * 37 = 1369) and 26 up and down (26 * 26 * 2 =
        // 1352).
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                if ((x - 60) * (x - 60) + (y - 40) * (y - 40) * 2 < 1400)
                    picture.setPixel(x, y, qRgb(0, 0, 0));
        ASSERT_TRUE(picture.save(QString::fromStdString(path)));
        auto* graphic = new TGraphics(label, label->NextObjectId());
        graphic->Name = "Picture";
        graphic->FileName = TLumoContents(path.c_str());
        graphic->Rect = RECT{5500, 3200, 8500, 5300};
        // A failed load doesn't end the test: the object still goes on the label, and no check
        // below looks at the picture itself.
        try {
            graphic->LoadPicture(true);
        } catch (...) {
        }
        // Set again in case loading changed the frame, so that the layout stays fixed.
        graphic->Rect = RECT{5500, 3200, 8500, 5300};
        label->AddObject(graphic, false);

        label->SetObjectSelected(barcode, true);
        label->SetObjectSelected(box, true);
        view->HandleMessage(WM_COMMAND, CM_TOOL_SELECT, 0);
        fwtest::Pump();

        // The window's picture: the view's paint, then the label's own
        // drawing of its objects and of the selection's handles.
        {
            // The block releases the device context before messages are pumped and the window is
            // grabbed.
            TClientDC dc(*view);
            const RECT client = view->GetClientRect();
            const POINT origin = label->GetDrawOrigin();
            // Adding the origin turns client pixels into the label's device pixels: with an origin
            // of -40, a client span of 0 to 640 becomes -40 to 600.
            label->PaintFlickerFree(dc,
                                    RECT{client.left + origin.x, client.top + origin.y, client.right + origin.x,
                                         client.bottom + origin.y},
                                    TDrawPass{});
            // The overlays come after the paint, which would otherwise cover them.
            for (TObject* object : label->GetSelection())
                object->DrawOverlay(dc);
        }
        fwtest::Pump();
        const QImage shot = view->GetClientWidget()->grab().toImage();
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 64)
                    ++dark;
        EXPECT_GT(dark, 500);
        // The barcode's bars are drawn, not only its handles.
        {
            const RECT r = label->LabelToDeviceRect(barcode->Rect);
            // The opposite shift to the one used for painting: device pixels back to client
            // pixels, which are the grab's.
            const POINT origin = label->GetDrawOrigin();
            int bars = 0;
            // Going in 8 pixels on each side keeps the handles on the frame out of the count, and
            // valid() skips points outside the grab.
            for (int y = r.top - origin.y + 8; y < r.bottom - origin.y - 8; ++y)
                for (int x = r.left - origin.x + 8; x < r.right - origin.x - 8; ++x)
                    if (shot.valid(x, y) && qGray(shot.pixel(x, y)) < 64)
                        ++bars;
            EXPECT_GT(bars, 200);
        }
        if (const char* out = std::getenv("KAVEX_VIEW_SCREENSHOT")) {
            EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out)));
        }
        // Removed only after the grab, as the picture object refers to this file by name.
        std::filesystem::remove(path);
    }
    BarServer = savedEngine;
}

// A text edited in place, its caret (the window's caret widget) after the
// typed characters, under a ruler whose band marker shows the text's extent; written as a PNG when
// KAVEX_EDIT_SCREENSHOT names the file.
TEST(ViewScreenshot, ATextEditedInPlaceWithItsCaretAndARulerBand)
{
    fwtest::App();
    neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
    lumoDocManager manager(dmMDI | dmMenu, nullptr);
    RegisterDocTemplates(manager);
    auto* doc =
        dynamic_cast<lumoDocument*>(manager.CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    auto* view = new lumoView(*doc);
    view->Attr.Style &= ~WS_CHILD;
    view->Attr.W = 640;
    view->Attr.H = 300;
    view->Create();
    view->ShowWindow(SW_SHOW);
    TLabel* label = doc->GetLabel();
    label->SetLabelSize(10000, 4000);
    label->ScreenScale.SetFromResolution(144, 144);
    label->ScreenScale.zoom = 100;
    label->ViewMargin = POINT{40, 40};
    label->ViewScroll = POINT{0, 0};

    auto* text = new TText(label, label->NextObjectId(), 1000, 1000);
    text->Name = "Text";
    text->SetContents(TLumoContents("Kavex"), -1, -1);
    label->AddObject(text, false);
    auto* editor = new TOnScreenEdit(label, text, false);
    label->OnScreenEdit = editor;
    // The caret goes to the end first, so the typed characters follow "Kavex". The last argument
    // is false for a key such as VK_END and true for a character.
    editor->KeyDown(VK_END, 1, false);
    for (char c : std::string(" label"))
        editor->KeyDown(UINT(c), 1, true);
    EXPECT_EQ(text->Contents.wide(), u"Kavex label");
    // The caret between the two words, clear of the frame.
    editor->KeyDown(VK_HOME, 1, false);
    // Five steps from the start pass the five letters of "Kavex" and leave the caret just before
    // the space.
    for (int i = 0; i < 5; ++i)
        editor->KeyDown(VK_RIGHT, 1, false);

    TRuler ruler(nullptr, TRuler::Horizontal);
    // Like the view, the ruler stands alone without a parent, and is grabbed separately.
    ruler.Attr.Style = WS_OVERLAPPED;
    ruler.Attr.W = 640;
    ruler.Attr.H = TRuler::Thickness;
    ruler.SetLabel(label);
    ASSERT_TRUE(ruler.Create());
    ruler.ShowWindow(SW_SHOW);
    fwtest::Pump();
    const RECT band = label->LabelToDeviceRect(text->Rect);
    // Takes a start and a length, not two edges, hence the subtraction.
    ruler.ShowPosition(band.left, band.right - band.left, true);
    view->Invalidate();
    fwtest::Pump();

    const QImage top = ruler.GetClientWidget()->grab().toImage();
    const QImage bottom = view->GetClientWidget()->grab().toImage();
    // Ruler above view: the wider of the two widths and the sum of the heights. White fills
    // whatever the narrower one leaves.
    QImage shot(std::max(top.width(), bottom.width()), top.height() + bottom.height(), QImage::Format_RGB32);
    shot.fill(Qt::white);
    {
        // The painter must be finished with the image before it is saved, so it gets its own
        // block.
        QPainter painter(&shot);
        painter.drawImage(0, 0, top);
        painter.drawImage(0, top.height(), bottom);
    }
    EXPECT_GT(editor->GetCaretSize().cy, 2);
    if (const char* out = std::getenv("KAVEX_EDIT_SCREENSHOT")) {
        EXPECT_TRUE(shot.save(QString::fromLocal8Bit(out)));
    }
    // Deleted while the label and the text it was built on still exist; the manager goes only at
    // the end of the test.
    delete editor;
    ruler.SetLabel(nullptr);
}

} // namespace

}  // namespace lumo_view_screenshot_test
