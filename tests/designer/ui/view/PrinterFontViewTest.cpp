// A text in one of the printer's resident fonts, typed in a label window on
// the virtual label printer, drawn by the designer and through the driver:
// the window shows it in the outline face that stands for the printer's
// font, as large as it prints, the text stays as typed, and the print file
// names the printer's font.
#include "tests/designer/PrintJobTestSupport.h"

#include "components/lbars/CommandIds.h"
#include "drivers/VirtualCardPrinter.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/designer/model/LabelViewRecorder.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "platform/framework/TCommonDialogs.h"
#include "platform/framework/TDialog.h"
#include "platform/win/printing/Printers.h"

#include <QImage>
#include <QListWidget>
#include <QTest>

namespace printer_font_view_test {

namespace {

using namespace printjobtest;

// The dark pixels of an area of a picture: their bounding box and number.
struct TInk {
    int Left = 0, Top = 0, Right = -1, Bottom = -1;
    int Dots = 0;
    int Width() const { return Right - Left + 1; }
    int Height() const { return Bottom - Top + 1; }
};

TInk InkIn(const QImage& image, const RECT& area)
{
    TInk ink{int(area.right), int(area.bottom), -1, -1, 0};
    for (int y = std::max(0, int(area.top)); y < std::min(image.height(), int(area.bottom)); ++y)
        for (int x = std::max(0, int(area.left)); x < std::min(image.width(), int(area.right)); ++x)
            if (qGray(image.pixel(x, y)) < 96) {
                ink.Left = std::min(ink.Left, x);
                ink.Right = std::max(ink.Right, x);
                ink.Top = std::min(ink.Top, y);
                ink.Bottom = std::max(ink.Bottom, y);
                ++ink.Dots;
            }
    return ink;
}

// The dark pixels of a's ink that b's ink lacks, the boxes laid on each
// other at their corners.
int Unmatched(const QImage& a, const TInk& inA, const QImage& b, const TInk& inB)
{
    int n = 0;
    for (int y = 0; y < inA.Height(); ++y)
        for (int x = 0; x < inA.Width(); ++x) {
            const bool darkA = qGray(a.pixel(inA.Left + x, inA.Top + y)) < 96;
            const QPoint atB(inB.Left + x, inB.Top + y);
            const bool darkB = b.valid(atB) && qGray(b.pixel(atB)) < 96;
            n += darkA && !darkB;
        }
    return n;
}

// The glyphs of an ink box: its pieces between empty columns, each with its
// own ink box.
std::vector<TInk> Glyphs(const QImage& image, const TInk& ink)
{
    std::vector<TInk> glyphs;
    int start = -1;
    for (int x = ink.Left; x <= ink.Right + 1; ++x) {
        bool dark = false;
        for (int y = ink.Top; x <= ink.Right && y <= ink.Bottom && !dark; ++y)
            dark = qGray(image.pixel(x, y)) < 96;
        if (dark && start < 0)
            start = x;
        if (!dark && start >= 0) {
            glyphs.push_back(InkIn(image, RECT{start, ink.Top, x, ink.Bottom + 1}));
            start = -1;
        }
    }
    return glyphs;
}

// The dark pixels of a's glyphs that b's glyphs lack, glyph by glyph, so
// that spacing that differs by a pixel here and there does not count; all
// of a's ink when the glyphs differ in number.
int UnmatchedGlyphs(const QImage& a, const TInk& inA, const QImage& b, const TInk& inB)
{
    const std::vector<TInk> ga = Glyphs(a, inA), gb = Glyphs(b, inB);
    if (ga.size() != gb.size())
        return inA.Dots;
    int n = 0;
    for (size_t i = 0; i < ga.size(); ++i)
        n += Unmatched(a, ga[i], b, gb[i]);
    return n;
}

class PrinterFontView : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The virtual label printer of a fresh installation (203 dpi), bound
        // to its driver for this test only.
        for (const char* name : {VirtualDriverName, VirtualDriverFormerName, PdfDriverName})
            savedDrivers.emplace_back(name, FindPrinterDriver(name));
        RegisterKavexDrivers();
        neighbourtest::InstallPrinter(FreshVirtualPrinterName, true);
        out = testsupport::HomePath("print/");
        std::filesystem::create_directories(out);
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        client = std::make_unique<lumoClient>();
        frameClient = new lumoClient();
        frame = std::make_unique<TDecoratedMDIFrame>("designer", frameClient);
        frame->Create();
    }
    void TearDown() override
    {
        frame.reset();
        client.reset();
        manager.reset();
        for (const auto& [name, driver] : savedDrivers)
            RegisterPrinterDriver(name, driver, name != VirtualDriverFormerName);
        FrameworkTest::TearDown();
    }

    // An empty label of 4 x 2 inches on the printer; driver: through the
    // maker's driver dialogue, else drawn by the designer.
    lumoDocument* NewDocument(bool driver)
    {
        auto* doc = dynamic_cast<lumoDocument*>(
            manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
        if (!doc)
            return nullptr;
        TLabel& label = *doc->GetLabel();
        label.Settings.BarcodePrinting = driver;
        TLumoPrinter chosen;
        if (!chosen.Bind(FreshVirtualPrinterName) || TLabelPrinterBinder(label).ChangePrinter(&chosen) != 0 ||
            label.GetSVisor().IsAttached() != driver)
            return nullptr;
        label.SetLabelSize(10160, 5080);
        label.Settings.LabelCount = {1, 1};
        doc->SetDirty(false);
        return doc;
    }

    // A new document shown maximized in a label window of its own (the
    // view becomes the fixture's); null when it cannot be made.
    lumoDocument* ShowNewDocument(bool driver)
    {
        lumoDocument* doc = NewDocument(driver);
        if (!doc)
            return nullptr;
        view = new lumoView(*doc);
        auto* child = new TMDIChild(*frameClient, "label", view);
        child->Create();
        child->ShowWindow(SW_SHOWMAXIMIZED);
        fwtest::Pump();
        return doc;
    }
    // A text in the printer's own font "Kavex 4", 20 points, on the label.
    TText* AddResidentText(TLabel& label, const char* contents)
    {
        auto* resident = new TText(&label, label.NextObjectId(), 300, 300);
        SetLogFontFace(&resident->Font, "Kavex 4");
        resident->FontHeight = 200;
        resident->SetContents(TLumoContents(contents), -1, -1);
        resident->UpdatePrinterMetrics();
        resident->RecalcSize();
        label.AddObject(resident, false);
        return resident;
    }

    // The label's area of the window's picture, in the window's pixels.
    RECT Shown(const TLabel& label, const RECT& frame) const
    {
        const RECT d = label.LabelToDeviceRect(frame);
        const POINT scroll = view->GetScrollOffset();
        return RECT{d.left - scroll.x, d.top - scroll.y, d.right - scroll.x, d.bottom - scroll.y};
    }
    QImage Grab()
    {
        view->Invalidate();
        fwtest::Pump();
        return view->GetClientWidget()->grab().toImage();
    }

    std::vector<std::pair<std::string, std::shared_ptr<TPrinterDriver>>> savedDrivers;
    std::string out;
    std::unique_ptr<lumoDocManager> manager;
    std::unique_ptr<lumoClient> client;
    lumoClient* frameClient = nullptr;
    std::unique_ptr<TDecoratedMDIFrame> frame;
    lumoView* view = nullptr;
};

TEST_F(PrinterFontView, AResidentFontShowsInItsScreenFaceAsLargeAsItPrints)
{
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver ? "through the driver" : "drawn by the designer");
        lumoDocument* doc = ShowNewDocument(driver);
        ASSERT_NE(doc, nullptr);
        TLabel& label = *doc->GetLabel();

        // A text in the printer's own font; its twin below is set in the
        // outline face that stands for that font on the screen.
        TText* resident = AddResidentText(label, "Kav");
        ASSERT_TRUE(resident->PrinterFont);
        EXPECT_EQ(resident->FontHeight, 200) << "the size asked for";

        // The user types the rest of the text in place.
        QWidget* w = view->GetClientWidget();
        view->HandleMessage(WM_COMMAND, CM_TOOL_TEXT, 0);
        const RECT at = Shown(label, resident->Rect);
        const QPoint inside((at.left + at.right) / 2, (at.top + at.bottom) / 2);
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, inside);
        fwtest::Pump();
        ASSERT_NE(view->GetOnScreenEdit(), nullptr);
        QTest::keyClick(w, Qt::Key_End);
        QTest::keyClicks(w, "ex Label");
        QTest::keyClick(w, Qt::Key_Return, Qt::ControlModifier);
        fwtest::Pump();
        EXPECT_EQ(view->GetOnScreenEdit(), nullptr);
        EXPECT_EQ(resident->Contents.wide(), u"Kavex Label");
        EXPECT_TRUE(resident->PrinterFont);
        if (driver) {
            EXPECT_STREQ(resident->ScreenFace, "Liberation Mono") << "the face the driver names for the screen";
        }
        // Idle, without the printer element's mark and frame.
        view->HandleMessage(WM_COMMAND, CM_TOOL_SELECT, 0);
        label.DeselectAll();
        const bool marks = DeskTop.ViewPrinterElements;
        DeskTop.ViewPrinterElements = false;

        auto* twin = new TText(&label, label.NextObjectId(), 300, 2500);
        SetLogFontFace(&twin->Font, "Liberation Mono");
        twin->FontHeight = resident->FontHeight;
        twin->FontWidth = resident->FontWidth;
        twin->SetContents(TLumoContents("Kavex Label"), -1, -1);
        twin->UpdatePrinterMetrics();
        twin->RecalcSize();
        label.AddObject(twin, false);
        ASSERT_FALSE(twin->PrinterFont);

        // The window: real glyphs, those of the twin.
        const QImage shown = Grab();
        DeskTop.ViewPrinterElements = marks;
        const TInk ink = InkIn(shown, Shown(label, resident->Rect));
        const TInk twinInk = InkIn(shown, Shown(label, twin->Rect));
        ASSERT_GT(ink.Dots, 100);
        ASSERT_GT(twinInk.Dots, 100);
        EXPECT_NEAR(ink.Width(), twinInk.Width(), 2);
        EXPECT_NEAR(ink.Height(), twinInk.Height(), 1);
        EXPECT_LT(UnmatchedGlyphs(shown, ink, shown, twinInk), ink.Dots / 10) << "the glyphs of the screen face";

        // Printed: the print file names the printer's font, and the page
        // shows the text as the window does, scale for scale, in the glyphs
        // of the twin.
        const std::string target = out + (driver ? "driver.prn" : "designer.prn");
        client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, target.c_str(), 1));
        const std::string printed = ReadText(target);
        if (driver) {
            const auto elements = Lines(printed, "DRIVER 6115 ");
            ASSERT_EQ(elements.size(), 1u) << printed;
            EXPECT_NE(elements[0].find("FONT \"Kavex 4\""), std::string::npos) << elements[0];
            EXPECT_NE(elements[0].find("\"Kavex Label\""), std::string::npos) << elements[0];
        } else {
            const auto texts = Lines(printed, "TEXT ");
            ASSERT_EQ(texts.size(), 2u) << printed;
            EXPECT_NE(texts[0].find("\"Kavex Label\""), std::string::npos) << texts[0];
        }
        const QImage page(QString::fromStdString(target.substr(0, target.size() - 4) + "-1.png"));
        ASSERT_FALSE(page.isNull());
        const auto printedInk = [&](const TText& t) {
            const RECT d =
                LogicalToDeviceRect(label.PrinterScale, t.Rect.left, t.Rect.top, t.Rect.right, t.Rect.bottom);
            return InkIn(page, RECT{d.left - 20, d.top - 20, d.right + 20, d.bottom + 20});
        };
        const TInk onPage = printedInk(*resident);
        const TInk twinOnPage = printedInk(*twin);
        ASSERT_GT(onPage.Dots, 100);
        const RECT tenCm = label.LabelToDeviceRect(RECT{0, 0, 10000, 10000});
        const double pixelsPerDot = double(tenCm.right - tenCm.left) / LogicalToDevice(label.PrinterScale, 10000, true);
        EXPECT_NEAR(onPage.Width() * pixelsPerDot, ink.Width(), 3 + ink.Width() / 30);
        EXPECT_NEAR(onPage.Height() * pixelsPerDot, ink.Height(), 2);
        EXPECT_NEAR(onPage.Width(), twinOnPage.Width(), 2 + twinOnPage.Width() / 50);
        EXPECT_NEAR(onPage.Height(), twinOnPage.Height(), 2);
        EXPECT_LT(UnmatchedGlyphs(page, onPage, page, twinOnPage), onPage.Dots / 8) << "printed in the screen face";
        EXPECT_EQ(resident->Contents.wide(), u"Kavex Label") << "printing leaves the text as it was";
        manager->CloseDoc(*doc);
        view = nullptr;
    }
}

// While the text's wizard is open over the window (a double click on the
// text), a repaint of part of the text draws it as the whole window shows
// it: in the screen face of the printer's font, not in another face.
TEST_F(PrinterFontView, APartialRepaintUnderAWizardDrawsTheScreenFace)
{
    for (const bool driver : {false, true}) {
        SCOPED_TRACE(driver ? "through the driver" : "drawn by the designer");
        lumoDocument* doc = ShowNewDocument(driver);
        ASSERT_NE(doc, nullptr);
        TLabel& label = *doc->GetLabel();
        TText* resident = AddResidentText(label, "Kavex Label");
        ASSERT_TRUE(resident->PrinterFont);
        const QImage whole = Grab();
        const RECT at = Shown(label, resident->Rect);
        const TInk ink = InkIn(whole, at);
        ASSERT_GT(ink.Dots, 100);

        // The right half of the text is painted again while the wizard runs.
        const RECT half{(at.left + at.right) / 2, at.top - 2, at.right + 2, at.bottom + 2};
        QImage underWizard, wholeUnderWizard;
        bool ran = false;
        TDialog::SetExecuteHook([&](TDialog&) {
            ran = true;
            view->InvalidateRect(half, true);
            fwtest::Pump();
            underWizard = view->GetClientWidget()->grab().toImage();
            wholeUnderWizard = Grab();
            return IDCANCEL;
        });
        view->HandleMessage(WM_COMMAND, CM_TOOL_SELECT, 0);
        const QPoint inside((at.left + at.right) / 2, (at.top + at.bottom) / 2);
        QWidget* w = view->GetClientWidget();
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, inside);
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, inside);
        fwtest::Pump();
        TDialog::SetExecuteHook(nullptr);
        ASSERT_TRUE(ran) << "the wizard opened";
        // The part painted again against the whole window painted at once,
        // and the glyphs against those shown before the wizard.
        const TInk part = InkIn(underWizard, half);
        const TInk full = InkIn(wholeUnderWizard, half);
        ASSERT_GT(full.Dots, 30);
        EXPECT_EQ(part.Left, full.Left);
        EXPECT_EQ(part.Right, full.Right);
        EXPECT_EQ(UnmatchedGlyphs(underWizard, part, wholeUnderWizard, full), 0);
        EXPECT_EQ(UnmatchedGlyphs(wholeUnderWizard, full, underWizard, part), 0);
        const RECT glyphs{half.left, at.top + 6, at.right - 20, at.bottom - 6};
        const TInk now = InkIn(underWizard, glyphs);
        const TInk shown = InkIn(whole, glyphs);
        EXPECT_LT(UnmatchedGlyphs(underWizard, now, whole, shown), shown.Dots / 10);
        manager->CloseDoc(*doc);
        view = nullptr;
    }
}

} // namespace

// The mark of a text set in a printer font stands beside the text, never on
// it: at every zoom the glyphs show whole, the last ones too.
TEST_F(PrinterFontView, ThePrinterFontMarkLeavesEveryGlyphOfTheTextVisible)
{
    const bool marks = DeskTop.ViewPrinterElements;
    for (const int zoom : {100, 116, 150, 250}) {
        SCOPED_TRACE("zoom " + std::to_string(zoom));
        lumoDocument* doc = ShowNewDocument(false);
        ASSERT_NE(doc, nullptr);
        TLabel& label = *doc->GetLabel();
        TText* date = AddResidentText(label, "16.12.26");
        ASSERT_TRUE(date->PrinterFont);
        // At the zoom, the window looking at the text.
        label.SetZoom(zoom);
        label.UpdateScrollRange(3);
        DeskTop.ViewPrinterElements = false;
        const QImage plain = Grab();
        DeskTop.ViewPrinterElements = true;
        const QImage marked = Grab();
        DeskTop.ViewPrinterElements = marks;
        const RECT at = Shown(label, date->Rect);
        ASSERT_GE(at.bottom - at.top, 16) << "large enough for the mark";
        ASSERT_GT(InkIn(plain, at).Dots, 50);
        int covered = 0, added = 0;
        for (int y = at.top - 24; y < at.bottom + 24; ++y)
            for (int x = at.left - 24; x < at.right + 24; ++x) {
                if (!plain.valid(x, y) || plain.pixel(x, y) == marked.pixel(x, y))
                    continue;
                const bool inside = x >= at.left && x < at.right && y >= at.top && y < at.bottom;
                ++(inside ? covered : added);
            }
        EXPECT_EQ(covered, 0) << "pixels of the text's frame changed by the mark";
        EXPECT_GT(added, 0) << "the dotted frame and the mark around the text";
        // The mark: the dark printer beside the text's end.
        const RECT beside{at.right + 2, at.bottom - 16, at.right + 24, at.bottom};
        EXPECT_GT(InkIn(marked, beside).Dots, 40) << "the mark shows";
        EXPECT_EQ(InkIn(plain, beside).Dots, 0);
        manager->CloseDoc(*doc);
        view = nullptr;
    }
}

namespace {

// A selected text in the printer's font, its label switched to the PDF
// printer in Printer Setup (a click on the printer, a click on OK): the
// text takes a font of the new printer, and the selection's description
// the status bar shows names that font, not the old printer's.
TEST_F(PrinterFontView, ASwitchOfPrinterRetellsTheSelectedTextsFont)
{
    testsupport::TMessageRecorder messages;
    ASSERT_TRUE(AddPrinterEntry(TPrinterEntry{"Kavex PDF Printer", PdfDriverName, "FILE:"}));
    VerifyPrinters(nullptr, false);
    lumoDocument* doc = ShowNewDocument(true);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    label.Settings.UseDefaultPrinter = 0;
    TText* text = AddResidentText(label, "ABC");
    label.SetObjectSelected(text, true);
    TLabelViewRecorder status(label);
    label.ShowSelectionStatus(true);
    ASSERT_FALSE(status.Messages.empty());
    EXPECT_NE(status.Messages.back().find("Kavex 4"), std::string::npos) << status.Messages.back();

    TDialog::SetExecuteHook([](TDialog& dialog) {
        auto* list = qobject_cast<QListWidget*>(dialog.GetDlgItem(TPrintDialog::IdPrinters)->GetWidget());
        const auto found = list ? list->findItems("Kavex PDF Printer", Qt::MatchExactly) : QList<QListWidgetItem*>();
        if (found.isEmpty())
            return IDCANCEL;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found[0]).center());
        QTest::mouseClick(dialog.GetDlgItem(IDOK)->GetWidget(), Qt::LeftButton);
        return dialog.GetResult();
    });
    frameClient->HandleMessage(WM_COMMAND, CM_PRINTERSETUP, 0);
    TDialog::SetExecuteHook(nullptr);
    ASSERT_EQ(label.GetPrinter().DeviceName, "Kavex PDF Printer") << ::testing::PrintToString(messages.Numbers());
    const std::string face(text->Font.lfFaceName, strnlen(text->Font.lfFaceName, LF_FACESIZE));
    ASSERT_NE(face, "Kavex 4");
    ASSERT_FALSE(status.Messages.empty());
    EXPECT_EQ(status.Messages.back(), label.GetSelectionStatusText());
    EXPECT_NE(status.Messages.back().find(face), std::string::npos) << status.Messages.back();
    EXPECT_EQ(status.Messages.back().find("Kavex 4"), std::string::npos) << status.Messages.back();
    manager->CloseDoc(*doc);
    view = nullptr;
}

} // namespace

// A text in a printer font moved with the arrow keys at a large zoom: the
// window shows what a full repaint shows, no piece of the mark beside the
// text's old places left behind.
TEST_F(PrinterFontView, ArrowKeyMovesLeaveNoPieceOfTheMarkBehind)
{
    const bool marks = DeskTop.ViewPrinterElements;
    DeskTop.ViewPrinterElements = true;
    lumoDocument* doc = ShowNewDocument(true);
    ASSERT_NE(doc, nullptr);
    TLabel& label = *doc->GetLabel();
    TText* text = AddResidentText(label, "Kavex");
    ASSERT_TRUE(text->PrinterFont);
    // Clear of the label's edge, so that every press moves it a full step.
    OffsetRect(&text->Rect, 1500, 500);
    label.SetZoom(343);
    label.UpdateScrollRange(3);
    Grab();

    // Clicked, then three presses of Left.
    QWidget* w = view->GetClientWidget();
    const RECT at = Shown(label, text->Rect);
    ASSERT_GE(at.bottom - at.top, 16) << "large enough for the mark";
    const QPoint inside((at.left + at.right) / 2, (at.top + at.bottom) / 2);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, inside);
    fwtest::Pump();
    ASSERT_EQ(label.GetSelection().size(), 1u);
    const RECT before = Shown(label, text->Rect);
    for (int i = 0; i < 3; ++i) {
        fwtest::KeyClick(w, Qt::Key_Left);
        fwtest::Pump();
    }
    const RECT after = Shown(label, text->Rect);
    ASSERT_EQ(after.left, before.left - 45) << "three steps of 15 pixels";

    const QImage moved = w->grab().toImage();
    const QImage repainted = Grab();
    DeskTop.ViewPrinterElements = marks;
    ASSERT_EQ(moved.size(), repainted.size());
    int differ = 0;
    for (int y = 0; y < moved.height(); ++y)
        for (int x = 0; x < moved.width(); ++x)
            differ += moved.pixel(x, y) != repainted.pixel(x, y);
    EXPECT_EQ(differ, 0) << "pixels the moves left that a full repaint does not show";
    manager->CloseDoc(*doc);
    view = nullptr;
}

}  // namespace printer_font_view_test
