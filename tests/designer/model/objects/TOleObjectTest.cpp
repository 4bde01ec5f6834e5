// The OLE object with a part that has a stored picture: units between part
// and frame, the first drawing taking the part's size, the picture drawn,
// and printing as a picture from driver level 3 on, drawn below it.
#include "designer/model/objects/TOleObject.h"

#include "designer/model/document/TLabel.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TOcPart.h"
#include "platform/win/gdi/Dib.h"
#include "platform/win/gdi/GdiQt.h"
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>

#include <memory>

namespace t_ole_object_test {

namespace {

using objtest::TDriverRecorder;

// A part with a red picture of 35 x 20 mm.
void GiveRedPicture(TOcPart& part)
{
    QImage image(35, 20, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    TOcPresentation p;
    p.Format = TOcPresentation::Dib;
    p.Width = 3500;
    p.Height = 2000;
    p.Data = QImageToPackedDib(image, 24);
    part.SetPresentation(std::move(p));
}

class OleObject : public ::testing::Test {
protected:
    void SetUp() override
    {
        objtest::EnsureApplication();
        label = std::make_unique<TLabel>();
        label->ScreenScale.SetFromResolution(96, 96);
        label->MemoryScale = label->ScreenScale;
        label->PrinterScale.SetFromResolution(203, 203);
        label->ViewMargin = POINT{0, 0};
        label->SetLabelSize(10000, 6000);
        part = std::make_unique<TOcPart>("Chart");
        GiveRedPicture(*part);
    }
    // Draws the label's objects into a white bitmap of w x h pixels.
    QImage Drawn(TOleObject& ole, int w, int h, TXY& scale)
    {
        // A colour bitmap (one compatible with a bare memory context would
        // be monochrome).
        HDC screen = CreateDCA("DISPLAY", nullptr, nullptr, nullptr);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
        DeleteDC(screen);
        TMemoryDC dc;
        HGDIOBJ old = dc.SelectObject(bitmap);
        const RECT all{0, 0, w, h};
        FillRect(dc, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
        label->CurrentScale = &scale;
        ole.Draw(dc, RECT{0, 0, 0, 0}, TDrawPass{});
        dc.SelectObject(old);
        QImage image = BitmapToQImage(bitmap);
        DeleteObject(bitmap);
        return image;
    }

    std::unique_ptr<TOcPart> part;
    std::unique_ptr<TLabel> label;
};

TEST_F(OleObject, FirstDrawingTakesThePartsSizeAndShowsItsPicture)
{
    EXPECT_EQ(part->GetSize(), (SIZE{350, 200}));
    part->SetSize(SIZE{35, 20});
    part->SetPos(POINT{10, 10});
    auto* ole = new TOleObject(label.get(), label->NextObjectId());
    ole->SetPart(part.get());
    // As a new part's object: an empty frame at the part's place.
    ole->Rect = RECT{100, 100, 100, 100};
    label->AddObject(ole, false);
    const QImage image = Drawn(*ole, 200, 120, label->ScreenScale);
    EXPECT_EQ(ole->Rect, (RECT{100, 100, 450, 300}));
    // 96 dpi: 1 mm is 3.78 pixels; the picture covers 1.0 to 4.5 mm.
    EXPECT_EQ(image.pixel(10, 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(image.pixel(20, 8) & 0xFFFFFF, 0xFFFFFFu);
}

TEST_F(OleObject, MovesAndResizesReachThePartInItsUnits)
{
    auto* ole = new TOleObject(label.get(), label->NextObjectId());
    ole->SetPart(part.get());
    ole->Rect = RECT{1000, 2000, 4500, 4000};
    label->AddObject(ole, false);
    ole->UpdatePart();
    EXPECT_EQ(part->GetPos(), (POINT{100, 200}));
    EXPECT_EQ(part->GetSize(), (SIZE{350, 200}));
    ole->SaveRectForResize();
    ole->MoveFromSaved(POINT{1000, 500});
    EXPECT_EQ(part->GetPos(), (POINT{200, 250}));
    // Part units back to the frame multiply by 10.
    part->SetPos(POINT{7, 9});
    part->SetSize(SIZE{35, 20});
    ole->UpdateFromPart();
    EXPECT_EQ(ole->Rect, (RECT{70, 90, 420, 290}));
    ole->UpdatePrinterMetrics();
    EXPECT_EQ(ole->RotationMode, 0);
}

TEST_F(OleObject, PrintsAsAPictureFromDriverLevelThreeAndIsDrawnBelowIt)
{
    auto* ole = new TOleObject(label.get(), label->NextObjectId());
    ole->SetPart(part.get());
    ole->Rect = RECT{0, 0, 1000, 1000};
    label->AddObject(ole, false);
    for (int level : {3, 2}) {
        SCOPED_TRACE(level);
        auto driver = std::make_shared<TDriverRecorder>(203, 1);
        HDC dc = CreatePrinterDC(driver);
        TDC printer(dc);
        label->GetSVisor().SetDriverValue(level);
        label->CurrentScale = &label->PrinterScale;
        EXPECT_EQ(ole->PrepareForPrinter(printer, RECT{0, 0, 80, 80}, TDrawPass{TDrawTarget::Print}), 0);
        if (level >= 3) {
            ASSERT_FALSE(driver->Commands.empty());
            EXPECT_EQ(driver->Commands.front().Command, 6116);
        } else {
            EXPECT_TRUE(driver->Commands.empty());
        }
        DeleteDC(dc);
    }
    label->GetSVisor().SetDriverValue(0);
    // Below level 3 the picture is drawn on the context it is given.
    const QImage image = Drawn(*ole, 100, 100, label->PrinterScale);
    EXPECT_EQ(image.pixel(40, 40) & 0xFFFFFF, 0xFF0000u);
}

TEST_F(OleObject, APartWithoutPictureDrawsNothing)
{
    TOcPart bare("Bare");
    auto* ole = new TOleObject(label.get(), label->NextObjectId());
    ole->SetPart(&bare);
    ole->Rect = RECT{0, 0, 0, 0};
    label->AddObject(ole, false);
    // No size: the frame stays empty and nothing is drawn.
    const QImage image = Drawn(*ole, 50, 50, label->ScreenScale);
    EXPECT_EQ(ole->GetWidth(), 0);
    for (int y = 0; y < 50; y += 7)
        for (int x = 0; x < 50; x += 7)
            EXPECT_EQ(image.pixel(x, y) & 0xFFFFFF, 0xFFFFFFu);
    label.reset();
}

} // namespace

}  // namespace t_ole_object_test
