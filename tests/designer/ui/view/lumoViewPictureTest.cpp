// Pictures drawn and edited with the mouse on the label window: real mouse
// events on the view, the picture dialog answered for the user, and the
// view's pixels read back.
#include "designer/ui/view/lumoView.h"

#include "components/lbars/CommandIds.h"
#include "components/ldibl/LDibl.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TGraphics.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/TCommandEnabler.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>

#include <filesystem>

namespace lumo_view_picture_test {

namespace {

class PictureOnTheView : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        ASSERT_NE(doc, nullptr);
        label = doc->GetLabel();
        // A label of 100 x 50 mm for a printer of 8 dots per millimetre:
        // a picture's pixel is a printer dot, 0.125 mm.
        label->SetLabelSize(10000, 5000);
        label->PrinterScale.SetFromResolution(203, 203);
        label->PrinterScale.zoom = 100;
        view = new lumoView(*doc);
        view->Attr.W = 600;
        view->Attr.H = 400;
        view->Create();
        view->ShowWindow(SW_SHOW);
        fwtest::Pump();
    }
    void TearDown() override
    {
        ldibl::SetPictureChooser(nullptr);
        manager.reset();
        FrameworkTest::TearDown();
    }

    // A picture file of one colour, w x h pixels.
    static std::string PictureFile(const char* name, int w, int h, QRgb colour)
    {
        const std::string path = testsupport::HomePath(std::string("pictures/") + name);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        QImage image(w, h, QImage::Format_RGB32);
        image.fill(colour);
        EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
        return path;
    }
    // The user answers the picture dialog with path; the requests are kept.
    void Choose(const std::string& path)
    {
        ldibl::SetPictureChooser([this, path](const ldibl::OpenRequest& r, std::string* chosen) {
            requests.push_back(r);
            *chosen = path;
            return true;
        });
    }
    // An object's frame in client pixels.
    RECT ClientRect(const TObject& object) const
    {
        RECT r = label->LabelToDeviceRect(object.Rect);
        const POINT offset = view->GetScrollOffset();
        OffsetRect(&r, -offset.x, -offset.y);
        return r;
    }
    QImage Shot()
    {
        view->Invalidate();
        fwtest::Pump();
        return view->GetClientWidget()->grab().toImage();
    }
    static bool IsRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }
    static bool IsBlue(QRgb c) { return qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60; }
    static bool IsWhite(QRgb c) { return (c & 0xFFFFFF) == 0xFFFFFF; }

    std::unique_ptr<lumoDocManager> manager;
    lumoDocument* doc = nullptr;
    TLabel* label = nullptr;
    lumoView* view = nullptr;
    std::vector<ldibl::OpenRequest> requests;
};

TGraphics* OnlyPicture(TLabel& label)
{
    TGraphics* found = nullptr;
    for (TObject* object : label.GetObjects())
        if (auto* picture = dynamic_cast<TGraphics*>(object)) {
            EXPECT_EQ(found, nullptr) << "one picture only";
            found = picture;
        }
    return found;
}

// A picture smaller than the label, drawn with the picture tool at a few
// places on the paper, lies with its top-left corner where the tool was
// pressed, on the paper, and the view shows it there.
TEST_F(PictureOnTheView, ThePictureToolPutsThePictureWhereItIsDrawn)
{
    const std::string file = PictureFile("red.png", 60, 30, qRgb(255, 0, 0));
    const RECT sheet = view->GetLabelRect();
    ASSERT_GT(sheet.right - sheet.left, 300) << "the label fills most of the view";
    // Near the top-left corner, in the middle, low on the right.
    const QPoint presses[] = {QPoint(sheet.left + 12, sheet.top + 10),
                              QPoint((sheet.left + sheet.right) / 2, (sheet.top + sheet.bottom) / 2),
                              QPoint(sheet.right - 90, sheet.bottom - 60)};
    for (const QPoint& press : presses) {
        SCOPED_TRACE(testing::Message() << "pressed at " << press.x() << ", " << press.y());
        for (TObject* object : std::vector<TObject*>(label->GetObjects()))
            label->RemoveObject(object, true);
        requests.clear();
        Choose(file);
        view->HandleMessage(WM_COMMAND, CM_TOOL_GRAPHICS, 0);
        QTest::mouseClick(view->GetClientWidget(), Qt::LeftButton, Qt::NoModifier, press);
        fwtest::Pump();
        ASSERT_EQ(requests.size(), 1u) << "the picture dialog opened once";
        TGraphics* picture = OnlyPicture(*label);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(picture->FileName.narrow(), file);

        // Its frame starts at the press (within the pixel the press hit)
        // and lies on the paper.
        const RECT frame = ClientRect(*picture);
        EXPECT_NEAR(frame.left, press.x(), 1);
        EXPECT_NEAR(frame.top, press.y(), 1);
        EXPECT_GT(frame.right - frame.left, 10);
        EXPECT_GE(picture->Rect.left, 0);
        EXPECT_GE(picture->Rect.top, 0);
        EXPECT_LE(picture->Rect.right, label->GetLabelWidth());
        EXPECT_LE(picture->Rect.bottom, label->GetLabelHeight());

        // The view shows the red picture there and white paper beside it.
        const QImage shot = Shot();
        EXPECT_TRUE(IsRed(shot.pixel((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2)));
        EXPECT_TRUE(IsRed(shot.pixel(frame.left + 3, frame.top + 3)));
        EXPECT_TRUE(IsWhite(shot.pixel(frame.left + 3, frame.bottom + 15)));
    }
}

// A double click on a picture opens the picture browser on the picture's own
// file; the picture chosen there takes the old one's place in its own
// proportions, and the view shows it.
TEST_F(PictureOnTheView, DoubleClickingAPictureOpensThePictureBrowserOnItsFile)
{
    const std::string old = PictureFile("blue.png", 80, 40, qRgb(0, 0, 255));
    const std::string chosen = PictureFile("red-square.png", 50, 50, qRgb(255, 0, 0));
    std::unique_ptr<TGraphics> made(
        TGraphics::TGraphicsFromFile(label, label->NextObjectId(), 1000, 1000, old.c_str()));
    ASSERT_EQ(made->FileName.narrow(), old);
    made->Rect = RECT{1000, 1000, 5000, 3000};  // 40 x 20 mm, as the old picture's proportions
    TGraphics* picture = made.release();
    label->AddObject(picture, false);
    label->SetObjectSelected(picture, true);
    view->HandleMessage(WM_COMMAND, CM_TOOL_SELECT, 0);
    const RECT before = ClientRect(*picture);
    QImage shot = Shot();
    const QPoint middle((before.left + before.right) / 2, (before.top + before.bottom) / 2);
    ASSERT_TRUE(IsBlue(shot.pixel(middle.x(), middle.y())));
    const QPoint rightPart(before.right - 8, middle.y());
    ASSERT_TRUE(IsBlue(shot.pixel(rightPart.x(), rightPart.y())));

    Choose(chosen);
    // Through the window system, which makes of two quick clicks what a
    // user's double click gives the view: press, release, double click,
    // release.
    QWidget* w = view->GetClientWidget();
    QWidget* top = w->window();
    QTest::mouseDClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, w->mapTo(top, middle));
    fwtest::Pump();

    ASSERT_EQ(requests.size(), 1u) << "one double click, one dialog";
    EXPECT_FALSE(requests[0].clipart);
    EXPECT_EQ(requests[0].currentFile, old) << "the browser starts on the picture's file";
    ASSERT_EQ(label->FindObjectById(picture->Id), picture);
    EXPECT_EQ(picture->FileName.narrow(), chosen);
    EXPECT_TRUE(doc->IsDirty());
    EXPECT_EQ(picture->EditState, EditSelected) << "the click before the double click moved nothing";
    // Square now, as high as the old frame, from the same corner.
    EXPECT_EQ(picture->Rect.left, 1000);
    EXPECT_EQ(picture->Rect.top, 1000);
    EXPECT_NEAR(picture->Rect.right - picture->Rect.left, 2000, 10);
    EXPECT_NEAR(picture->Rect.bottom - picture->Rect.top, 2000, 10);

    shot = Shot();
    const RECT after = ClientRect(*picture);
    EXPECT_TRUE(IsRed(shot.pixel((after.left + after.right) / 2, (after.top + after.bottom) / 2)));
    // Where the old picture reached beyond the new one: paper.
    EXPECT_TRUE(IsWhite(shot.pixel(rightPart.x(), rightPart.y())));

    // The Edit menu's undo brings the old picture back.
    view->HandleMessage(WM_COMMAND, CM_EDITUNDO, 0);
    fwtest::Pump();
    TGraphics* back = OnlyPicture(*label);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->FileName.narrow(), old);
    shot = Shot();
    EXPECT_TRUE(IsBlue(shot.pixel(rightPart.x(), rightPart.y())));
}

}  // namespace

namespace {

// A picture that another program put on the clipboard (an image editor, a
// browser, a screenshot tool: PNG, BMP or JPEG bytes, or an image the
// windowing system decoded) makes Paste available, and pasting it makes a
// picture object of its size at the top-left of the view, which the view
// shows. The same clipboard pasted from the empty place's menu lands where
// that menu was opened.
TEST_F(PictureOnTheView, APictureFromAnotherProgramPastesAsAPicture)
{
    QImage blue(64, 32, QImage::Format_RGB32);
    blue.fill(qRgb(0, 0, 255));
    const auto encoded = [&](const char* format) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(blue.save(&buffer, format));
        return bytes;
    };
    struct Case {
        const char* type;  // MIME type of the bytes, or null: a decoded image
        QByteArray bytes;
    } cases[] = {{"image/png", encoded("PNG")}, {"image/bmp", encoded("BMP")}, {"image/jpeg", encoded("JPEG")},
                 {nullptr, QByteArray()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "decoded image");
        for (TObject* object : std::vector<TObject*>(label->GetObjects()))
            label->RemoveObject(object, true);
        auto* mime = new QMimeData;
        if (c.type)
            mime->setData(c.type, c.bytes);
        else
            mime->setImageData(blue);
        QGuiApplication::clipboard()->setMimeData(mime);

        TCommandEnabler paste(CM_EDITPASTE);
        view->EvCommandEnable(paste);
        EXPECT_TRUE(paste.GetEnabled());
        view->HandleMessage(WM_COMMAND, CM_EDITPASTE, 0);
        fwtest::Pump();
        TGraphics* picture = OnlyPicture(*label);
        ASSERT_NE(picture, nullptr);
        EXPECT_TRUE(picture->FileName.empty()) << "the picture lives in the label";
        EXPECT_EQ(picture->EditState, EditSelected);
        // 64 x 32 pixels at 8 dots per millimetre: 8 x 4 mm.
        EXPECT_NEAR(picture->Rect.right - picture->Rect.left, 800, 2);
        EXPECT_NEAR(picture->Rect.bottom - picture->Rect.top, 400, 2);
        EXPECT_GE(picture->Rect.left, 0);
        EXPECT_GE(picture->Rect.top, 0);
        EXPECT_TRUE(doc->IsDirty());
        const RECT frame = ClientRect(*picture);
        EXPECT_TRUE(IsBlue(Shot().pixel((frame.left + frame.right) / 2, (frame.top + frame.bottom) / 2)));
    }

    // Paste Here from the empty place's context menu: at the menu's point.
    for (TObject* object : std::vector<TObject*>(label->GetObjects()))
        label->RemoveObject(object, true);
    const RECT sheet = view->GetLabelRect();
    const POINT place{(sheet.left + sheet.right) / 2, (sheet.top + sheet.bottom) / 2};
    view->SetContextObject(nullptr, place);
    view->HandleMessage(WM_COMMAND, CM_PASTEHERE, 0);
    fwtest::Pump();
    TGraphics* picture = OnlyPicture(*label);
    ASSERT_NE(picture, nullptr);
    const RECT frame = ClientRect(*picture);
    EXPECT_NEAR(frame.left, place.x, 1);
    EXPECT_NEAR(frame.top, place.y, 1);

    // Damaged image bytes: offered, but unreadable; the paste says so and
    // the label stays as it was (its object numbers too).
    auto* damaged = new QMimeData;
    damaged->setData("image/png", QByteArray("\x89PNG\r\n\x1a\n broken", 17));
    QGuiApplication::clipboard()->setMimeData(damaged);
    testsupport::TMessageRecorder messages;
    const size_t before = label->GetObjects().size();
    const int32_t counter = label->GetObjectCounter();
    view->HandleMessage(WM_COMMAND, CM_EDITPASTE, 0);
    fwtest::Pump();
    EXPECT_EQ(messages.Numbers(), std::vector<int>{int(NoClipboardPictureString)});
    EXPECT_EQ(label->GetObjects().size(), before);
    EXPECT_EQ(label->GetObjectCounter(), counter);
}

} // namespace

}  // namespace lumo_view_picture_test
