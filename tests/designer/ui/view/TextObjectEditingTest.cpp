// A user in the label view: draws a paragraph, types its text in the text
// dialog, turns best fit on and sees the text shrink into the frame; draws
// a rich text, writes it in the rich-edit dialog, and the rich text read
// back from its record, or from its label file saved and opened again,
// shows the same, also on a label bound to the virtual label printer.
#include "designer/ui/view/lumoView.h"

#include "components/lgood/TIO.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelEditor.h"
#include "designer/ui/document/lumoDocManager.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/objects/TFontCache.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/ui/objects/TRichEditDialog.h"
#include "drivers/Drivers.h"
#include "drivers/PdfPrinter.h"
#include "drivers/VirtualLabelPrinter.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/GdiQt.h"
#include "platform/win/printing/Spooler.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <QPlainTextEdit>
#include <QTextEdit>

namespace text_object_editing_test {

namespace {

class TextObjectEditing : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The twin below registers the virtual label printer's driver for
        // its run; the drivers go back to what they were after each test.
        for (const char* name : {VirtualDriverName, VirtualDriverFormerName, PdfDriverName})
            savedDrivers.emplace_back(name, FindPrinterDriver(name));
        if (WithDriver())
            RegisterKavexDrivers();
        neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        ASSERT_NE(doc, nullptr);
        view = new lumoView(*doc);
        label = doc->GetLabel();
        label->SetLabelSize(10160, 5080);
        view->Attr.W = 700;
        view->Attr.H = 400;
        view->Create();
        view->ShowWindow(SW_SHOW);
        fwtest::Pump();
        empty = Shown();
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        manager.reset();
        for (const auto& [name, driver] : savedDrivers)
            RegisterPrinterDriver(name, driver, name != VirtualDriverFormerName);
        FrameworkTest::TearDown();
    }
    virtual bool WithDriver() const { return false; }
    // Draws a new object of the type with the mouse tool: a press at the
    // point and a drag of the given size.
    TObject* Draw(uint32_t type, POINT at, POINT drag)
    {
        EXPECT_EQ(TLabelEditor(*label).CreateObject(type, at, 0, 0), 0);
        TObject* made = label->UndoLastObject;
        TLabelEditor(*label).ResizeSelectionStep(drag);
        TLabelEditor(*label).FinishDrag();
        fwtest::Pump();
        return made;
    }
    // What the label shows: its objects drawn at the screen scale, as the
    // view's painter draws them (the view itself paints only the sheet so
    // far).
    QImage Shown()
    {
        fwtest::Pump();
        HDC memory = CreateCompatibleDC(nullptr);
        QImage white(700, 400, QImage::Format_RGB32);
        white.fill(Qt::white);
        HBITMAP bitmap = CreateBitmapFromQImage(white, 32);
        HGDIOBJ old = SelectObject(memory, bitmap);
        label->CurrentScale = &label->ScreenScale;
        {
            TDC screen(memory);
            for (TObject* o : label->GetObjects())
                o->Draw(screen, o->Rect, TDrawPass{});
        }
        QImage out = GetDCImage(memory)->copy();
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        return out;
    }
    // What an object adds to the empty label in the view: the changed
    // pixels, and the height of the first run of rows that changed.
    struct TInk {
        int pixels = 0;
        int firstBand = 0;
    };
    TInk InkOver(const QImage& image) const
    {
        TInk ink;
        bool inBand = false, bandDone = false;
        for (int y = 0; y < image.height(); ++y) {
            int changed = 0;
            for (int x = 0; x < image.width(); ++x)
                changed += image.pixel(x, y) != empty.pixel(x, y);
            ink.pixels += changed;
            if (changed > 0 && !bandDone) {
                inBand = true;
                ++ink.firstBand;
            } else if (changed == 0 && inBand) {
                bandDone = true;
            }
        }
        return ink;
    }
    // Puts a drawn object at a frame of the label, idle.
    void Place(TObject& object, const RECT& frame)
    {
        label->DeselectAll();
        object.Rect = frame;
        object.RecalcSize();
    }

    void RichTextDrawsTheSameFromItsRecordAndAfterReopening();

    std::vector<std::pair<std::string, std::shared_ptr<TPrinterDriver>>> savedDrivers;
    QImage empty;
    std::unique_ptr<lumoDocManager> manager;
    lumoDocument* doc = nullptr;
    lumoView* view = nullptr;
    TLabel* label = nullptr;
};

TEST_F(TextObjectEditing, AParagraphIsTypedAndShrinksToItsFrameWithBestFit)
{
    TDialog::SetExecuteHook([](TDialog& dialog) {
        auto* text = dynamic_cast<TParagraphTextDialog*>(&dialog);
        if (!text)
            return IDCANCEL;
        text->GetEditor()->setPlainText("Labels print what the paragraph says, word by word, line by line");
        return IDOK;
    });
    auto* paragraph = dynamic_cast<TParagraph*>(Draw(ObjectParagraph, POINT{40, 40}, POINT{160, 70}));
    ASSERT_NE(paragraph, nullptr);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    EXPECT_EQ(paragraph->Contents.narrow(), "Labels print what the paragraph says, word by word, line by line");

    // A large font: the text does not fit the frame.
    SetLogFontFace(&paragraph->Font, "Liberation Sans");
    paragraph->FontHeight = 360;
    paragraph->UpdatePrinterMetrics();
    Place(*paragraph, RECT{500, 500, 6500, 2500});
    EXPECT_TRUE(paragraph->Overflow);
    const TInk large = InkOver(Shown());
    ASSERT_GT(large.pixels, 0);

    // Best fit on: the text shrinks until it fits.
    paragraph->BestFit = true;
    paragraph->NeedsRefit = true;
    paragraph->RecalcSize();
    EXPECT_FALSE(paragraph->Overflow);
    EXPECT_LT(paragraph->FontHeight, 360);
    const TInk fitted = InkOver(Shown());
    EXPECT_LT(fitted.firstBand, large.firstBand);
    EXPECT_GT(fitted.pixels, 0);
}

// The same user on a label whose printer is bound to the virtual label
// printer's driver: the label measures at the printer's resolution, and the
// rich text is laid out as it prints.
class TextObjectEditingOnTheDriver : public TextObjectEditing {
protected:
    bool WithDriver() const override { return true; }
};

void TextObjectEditing::RichTextDrawsTheSameFromItsRecordAndAfterReopening()
{
    TDialog::SetExecuteHook([](TDialog& dialog) {
        auto* rich = dynamic_cast<TRichEditDialog*>(&dialog);
        if (!rich)
            return IDCANCEL;
        rich->GetEditor()->setPlainText("Rich text in the label");
        rich->SetFace("Liberation Sans");
        rich->SetPointSize(20);
        rich->SetBold(true);
        return IDOK;
    });
    auto* rich = dynamic_cast<TRTFText*>(Draw(ObjectRichText, POINT{40, 40}, POINT{300, 120}));
    ASSERT_NE(rich, nullptr);
    ASSERT_EQ(label->GetObjects().size(), 1u);
    const std::string rtf = rich->Contents.narrow();
    EXPECT_NE(rtf.find("Rich text in the label"), std::string::npos);
    EXPECT_NE(rtf.find("\\fs40"), std::string::npos);
    ASSERT_NE(rich->Var, nullptr);
    Place(*rich, RECT{500, 500, 8500, 3000});
    ASSERT_NE(rich->GetRendering(), nullptr);
    const QImage before = Shown();
    EXPECT_GT(InkOver(before).pixels, 50);
    if (WithDriver()) {
        // Laid out on the printer: the text fits its frame and shows as
        // words, not as the frame of a text that does not fit.
        ASSERT_EQ(label->PrinterScale.dotsPerInchY, 203);
        EXPECT_TRUE(rich->TextFits);
        EXPECT_EQ(rich->State, ObjectStateNormal) << rich->ErrorText;
        EXPECT_GT(InkOver(before).pixels, 1000);
    }

    // Its record read into a new object: the same picture in the view.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        rich->Save(io, false);
        io.Strip();
        io.Close();
        block = io.GetBuffer();
        io.DetachAll();
    }
    auto* again = new TRTFText(label, label->NextObjectId());
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        io.Rewind();
        again->Load(io, false, false);
        io.DetachAll();
        GlobalFree(block);
    }
    const RECT frame = rich->Rect;
    label->RemoveObject(rich, true);
    label->AddObject(again, false);
    again->UpdatePrinterMetrics();
    again->RecalcSize();
    EXPECT_EQ(again->Rect, frame);
    const QImage after = Shown();
    int differing = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x)
            differing += before.pixel(x, y) != after.pixel(x, y);
    EXPECT_EQ(differing, 0);

    // Saved in a label file, closed and opened again: the same picture.
    const std::string path = testsupport::HomePath("rich.lbl");
    doc->SetDocPath(path.c_str());
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    const TDeviceScale screenScale = label->ScreenScale;
    TLabel* const drawn = label;
    auto* reopened = dynamic_cast<lumoDocument*>(
        manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(reopened, nullptr);
    label = reopened->GetLabel();
    label->ScreenScale = screenScale;
    ASSERT_EQ(label->GetObjects().size(), 1u);
    auto* read = dynamic_cast<TRTFText*>(label->GetObjects()[0]);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Contents.narrow(), again->Contents.narrow());
    EXPECT_EQ(read->Rect, frame);
    const QImage opened = Shown();
    label = drawn;
    differing = 0;
    for (int y = 0; y < opened.height(); ++y)
        for (int x = 0; x < opened.width(); ++x)
            differing += before.pixel(x, y) != opened.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

TEST_F(TextObjectEditing, ARichTextWrittenInTheDialogDrawsTheSameFromItsRecordAndAfterReopening)
{
    RichTextDrawsTheSameFromItsRecordAndAfterReopening();
}

TEST_F(TextObjectEditingOnTheDriver, ARichTextWrittenInTheDialogDrawsTheSameFromItsRecordAndAfterReopening)
{
    RichTextDrawsTheSameFromItsRecordAndAfterReopening();
}

} // namespace

}  // namespace text_object_editing_test
