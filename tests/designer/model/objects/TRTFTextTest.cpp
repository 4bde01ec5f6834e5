// Rich texts: the record, the variable each one is bound to, fitting and
// the does-not-fit errors with the red rendering, drawing at every quarter
// turn on the printer (kept as PNG files), printing as a picture, the
// editor road without the outside editor server, and RTF past the limit.
#include "designer/model/objects/TRTFText.h"

#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/label/TLabelWindows.h"
#include "designer/ui/document/LabelWindowCalls.h"
#include "designer/ui/objects/TRichEditDialog.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/RunLog.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TXOwl.h"
#include "tests/designer/model/EditingTestSupport.h"
#include "tests/designer/TextTestSupport.h"
#include "tests/support/TestHome.h"

#include <QImage>
#include <QTextEdit>

namespace trtf_text_test {

namespace {

// RTF counts font sizes in half points, so \fs24 is 12 points. The first space after \b0 only ends
// the control word; the second one is text.
const std::string Rtf = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 Rich \\b text\\b0  here}";

class RichText : public texttest::TextTest {
protected:
    // The dialog hook and the run log name are global and would outlive the test. A hook left
    // behind could also refer to locals of a test that has ended.
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        RunLogFileName.clear();
        TextTest::TearDown();
    }
    // Builds a rich text at (1000, 1000), w by h in label units, and lays it out once. State,
    // ErrorText and TextFits are therefore already set when it returns; a test that changes a
    // fitting or rotation field afterwards has to call RecalcSize again.
    TRTFText* Make(const std::string& rtf, int32_t w = 2000, int32_t h = 1000, int32_t id = 1)
    {
        auto* r = new TRTFText(label.get(), id, 1000, 1000);
        SetLogFontFace(&r->Font, "Liberation Sans");
        r->Rect.right = r->Rect.left + w;
        r->Rect.bottom = r->Rect.top + h;
        r->Contents = TLumoContents(rtf);
        label->AddObject(r, false);
        // The metrics are brought up to date before the layout; the test that reloads an object
        // from its record repeats the two calls in this order.
        r->UpdatePrinterMetrics();
        r->RecalcSize();
        return r;
    }
    // Prints the one object as a page of its own and returns the pixels. CurrentScale points at
    // the printer scale only while drawing and is left at the screen scale, whatever it was
    // before.
    QImage Render(TRTFText& r)
    {
        DOCINFOA info{};
        info.cbSize = sizeof info;
        info.lpszDocName = "rich";
        StartDoc(dc, &info);
        StartPage(dc);
        label->CurrentScale = &label->PrinterScale;
        TDC printerDC(dc);
        r.Draw(printerDC, r.Rect, TDrawPass{TDrawTarget::Print});
        // The copy is taken while the page is still open and is a deep one, so the result does not
        // depend on what the device context does with its image afterwards.
        QImage page = GetDCImage(dc)->copy();
        EndPage(dc);
        EndDoc(dc);
        label->CurrentScale = &label->ScreenScale;
        return page;
    }
    // Drawn at the screen scale onto a white 32-bit bitmap.
    QImage RenderOnScreen(TRTFText& r)
    {
        HDC memory = CreateCompatibleDC(nullptr);
        QImage white(800, 600, QImage::Format_RGB32);
        // On a white ground every dark or red pixel found later comes from the drawing.
        white.fill(Qt::white);
        HBITMAP bitmap = CreateBitmapFromQImage(white, 32);
        HGDIOBJ old = SelectObject(memory, bitmap);
        label->CurrentScale = &label->ScreenScale;
        TDC screen(memory);
        r.Draw(screen, r.Rect, TDrawPass{});
        // Copied before the bitmap is taken out of the context and deleted. The old bitmap is
        // selected back first because a bitmap still selected in a context must not be deleted.
        QImage out = GetDCImage(memory)->copy();
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        return out;
    }
    // Runs a writer against a fresh memory block and returns the block with the record in it. The
    // caller owns the handle; in these tests Load takes it over and frees it.
    HGLOBAL Save(const std::function<void(TIO&)>& write)
    {
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        write(io);
        io.Strip();
        io.Close();
        // The block is asked for again because writing past the first 16 bytes may have replaced
        // it. DetachAll then parts it from io, which goes out of scope while the block is still
        // needed.
        block = io.GetBuffer();
        io.DetachAll();
        return block;
    }
    // Reads a record from its beginning and frees the block, so a handle from Save can be used for
    // one Load.
    void Load(TRTFText& r, HGLOBAL block, bool defaults = false)
    {
        TIO io;
        io.AttachBuffer2(block);
        io.Open();
        io.Rewind();
        r.Load(io, defaults, false);
        io.DetachAll();
        GlobalFree(block);
    }
};

// The box starts inside out, so the first dark pixel sets all four sides. If nothing dark is found
// right stays -1, which is what the tests check before they trust the other numbers. The sides are
// inclusive: a single pixel gives right - left = 0.
struct TDarkBox {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, red = 0;
};

// Red is counted apart from the box, but red pixels also widen it: pure red has a qGray of 87 (255
// * 11 / 32), below the 160 where a pixel stops being dark. Pale edge pixels of smoothed letters
// are left out.
TDarkBox DarkBox(const QImage& image)
{
    TDarkBox b;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80)
                ++b.red;
            if (qGray(p) >= 160)
                continue;
            b.left = std::min(b.left, x);
            b.right = std::max(b.right, x);
            b.top = std::min(b.top, y);
            b.bottom = std::max(b.bottom, y);
        }
    return b;
}

TEST_F(RichText, RecordRoundTripAndOlderRecords)
{
    TRTFText r(label.get(), 1);
    r.Contents = TLumoContents(Rtf);
    r.BestFit = true;
    r.MinFontSize = 6;
    r.MaxFontSize = 30;
    r.VariableHeight = true;
    TRTFText q(label.get(), 2);
    // Save finishes before Load starts, as its block is the argument. The target has another id
    // and default fields, so matching values can only come from the record.
    Load(q, Save([&](TIO& io) { r.Save(io, false); }));
    EXPECT_EQ(q.Contents.narrow(), Rtf);
    EXPECT_TRUE(q.BestFit);
    EXPECT_EQ(q.MinFontSize, 6);
    EXPECT_EQ(q.MaxFontSize, 30);
    EXPECT_TRUE(q.VariableHeight);
    EXPECT_EQ(q.Type, ObjectRichText);

    // Without the fit and height parts: the defaults.
    TRTFText old(label.get(), 3);
    // The qualified call skips the override and writes the base class part alone, so the record
    // ends before the rich text's own fields.
    Load(old, Save([&](TIO& io) { r.TText::Save(io, false); }));
    EXPECT_FALSE(old.BestFit);
    EXPECT_EQ(old.MinFontSize, 4);
    EXPECT_EQ(old.MaxFontSize, 48);
    EXPECT_FALSE(old.VariableHeight);

    // Sizes a damaged file holds are brought into range.
    r.MinFontSize = -5;
    r.MaxFontSize = -9;
    TRTFText bad(label.get(), 4);
    Load(bad, Save([&](TIO& io) { r.Save(io, false); }));
    // -5 and -9 break two rules at once: the smallest size must be at least 1, and the largest
    // must not lie below the smallest. The test holds to these rules and not to particular
    // replacement values.
    EXPECT_GE(bad.MinFontSize, 1);
    EXPECT_GE(bad.MaxFontSize, bad.MinFontSize);
}

TEST_F(RichText, EachLoadedRichTextGetsAVariable)
{
    TRTFText r(label.get(), 1);
    r.Contents = TLumoContents(Rtf);
    // Names are numbered from the second one on: RTF, then RTF2. The source object r is never
    // added to the label, which is why two variables are expected at the end and not three.
    for (const char* name : {"RTF", "RTF2"}) {
        auto* q = new TRTFText(label.get(), 2);
        Load(*q, Save([&](TIO& io) { r.Save(io, false); }));
        label->AddObject(q, false);
        ASSERT_NE(q->Var, nullptr);
        EXPECT_EQ(q->Var->InputType, VarRichText);
        EXPECT_EQ(q->Var->LongName, name);
        EXPECT_EQ(q->VarId, q->Var->ID);
    }
    EXPECT_EQ(label->GetVariables().size(), 2u);
}

TEST_F(RichText, TextThatCannotFitIsRedAndReported)
{
    std::string words;
    // 400 times five characters give 2000 characters, far more than a box of 1500 by 500 can hold
    // even when shrunk to the smallest size of 8.
    for (int i = 0; i < 400; ++i)
        words += "word ";
    const std::string big = "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 " + words + "}";
    TRTFText* r = Make(big, 1500, 500);
    r->BestFit = true;
    r->MinFontSize = 8;
    // Make laid the text out before BestFit and MinFontSize were set, so the fit has to be worked
    // out anew.
    r->RecalcSize();
    EXPECT_FALSE(r->TextFits);
    EXPECT_EQ(r->State, ObjectStateError);
    EXPECT_TRUE(r->CannotPrintCheck());
    EXPECT_GT(DarkBox(RenderOnScreen(*r)).red, 20);
    // Emptied here so that the list read below holds nothing but what SetContents reports.
    ExtLumoError().Clear();
    r->Name = "Rich1";
    EXPECT_FALSE(r->SetContents(TLumoContents(big), -1, -1));
    const auto errors = Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].first, 15037);
    EXPECT_EQ(errors[0].second, "name_of_the_RTF_object=Rich1");
    // Allowed to overflow, it prints.
    r->AllowOverflow = true;
    r->RecalcSize();
    EXPECT_TRUE(r->TextFits);
    EXPECT_FALSE(r->CannotPrintCheck());
    // A text that fits is black and fits.
    TRTFText* small = Make(Rtf, 3000, 1000, 2);
    small->BestFit = true;
    small->RecalcSize();
    EXPECT_TRUE(small->TextFits);
    EXPECT_EQ(DarkBox(RenderOnScreen(*small)).red, 0);
}

// RTF's default size is 12 points: text before any "\\fs" is drawn as high
// as text with "\\fs24", also when the object comes from its record (whose
// font height is no size of the text).
TEST_F(RichText, TextWithoutASizeWordIsTwelvePointsHigh)
{
    // Ends right after \f0, so the two texts compared differ in the \fs24 word alone.
    const std::string face = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Sans;}}\\f0";
    TRTFText* sized = Make(face + "\\fs24 Hello World}", 4000, 1500, 1);
    const TDarkBox expected = DarkBox(Render(*sized));
    // Without this check two blank pages would compare as equal and the test would pass with
    // nothing drawn.
    ASSERT_GE(expected.right, 0);
    label->RemoveObject(sized, true);
    for (const bool fromRecord : {false, true}) {
        TRTFText* r = Make(face + " Hello World}", 4000, 1500, 2);
        if (fromRecord) {
            // Deliberately unlike 12 points: if the drawing took its size from Font, the box would
            // differ from the expected one.
            r->Font.lfHeight = -28;  // as a record may hold it
            Load(*r, Save([&](TIO& io) { r->Save(io, false); }));
            r->UpdatePrinterMetrics();
            r->RecalcSize();
        }
        const TDarkBox b = DarkBox(Render(*r));
        // Extents are compared and not positions, so the check is about the size of the letters
        // alone.
        EXPECT_EQ(b.bottom - b.top, expected.bottom - expected.top) << fromRecord;
        EXPECT_EQ(b.right - b.left, expected.right - expected.left) << fromRecord;
        label->RemoveObject(r, true);
    }
}

// Damaged RTF is an error of the object in the language module's words:
// when it is laid out (the label opened), checked for printing and filled.
TEST_F(RichText, DamagedRtfIsAnErrorWithTheReadersWords)
{
    // The words of the English module we ship.
    TLanguageModule* english =
        LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng");
    ASSERT_NE(english, nullptr);
    CurrentLanguageModule = english;
    // A shared_ptr runs its deleter even for a null pointer, so this acts as a scope guard, also
    // when an ASSERT leaves the test early. The global is cleared before the module is freed, so
    // it never points at freed memory.
    const std::shared_ptr<void> restore(nullptr, [english](void*) {
        CurrentLanguageModule = nullptr;
        FreeLanguageModule(english);
    });
    // In the first case both the bold group and the outermost group lack their closing brace; in
    // the second the braces match and the bytes 1 to 4 are the damage.
    const struct {
        const char* name;
        std::string rtf;
        const char* what;  // words of what is wrong
    } cases[] = {
        {"unclosed", "{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs24 {\\b never closed", "not closed"},
        {"garbage", "{\\rtf1\\ansi \x01\x02\x03\x04 garbage}", "control characters"},
    };
    for (const auto& c : cases) {
        // The layout inside Make is enough to raise the error; nothing has called SetContents yet.
        TRTFText* r = Make(c.rtf);
        r->Name = "Rich1";
        EXPECT_EQ(r->State, ObjectStateError) << c.name;
        EXPECT_NE(r->ErrorText.find("The rich text (RTF) is damaged"), std::string::npos) << r->ErrorText;
        EXPECT_NE(r->ErrorText.find(c.what), std::string::npos) << r->ErrorText;
        // Emptied so that the words found after CannotPrintCheck must have been written by that
        // call and are not left from the layout.
        r->ErrorText.clear();
        EXPECT_TRUE(r->CannotPrintCheck()) << c.name;
        EXPECT_NE(r->ErrorText.find(c.what), std::string::npos) << r->ErrorText;
        // Filled with it (also again), the value is refused with the words.
        for (int i = 0; i < 2; ++i) {
            ExtLumoError().Clear();
            EXPECT_FALSE(r->SetContents(TLumoContents(c.rtf), -1, -1)) << c.name;
            const auto errors = Errors();
            ASSERT_EQ(errors.size(), 1u) << c.name;
            EXPECT_EQ(errors[0].first, 15036);
            // rfind with position 0 tests for a prefix: the detail opens with the object's name
            // and a line break, and the reader's words follow.
            EXPECT_EQ(errors[0].second.rfind("name_of_the_RTF_object=Rich1\r\n", 0), 0u) << errors[0].second;
            EXPECT_NE(errors[0].second.find(c.what), std::string::npos) << errors[0].second;
        }
        // Sound contents clear the error.
        ExtLumoError().Clear();
        // Accepted contents bring the state back to normal without a separate RecalcSize here.
        EXPECT_TRUE(r->SetContents(TLumoContents(Rtf), -1, -1)) << c.name;
        EXPECT_EQ(r->State, ObjectStateNormal) << c.name;
        EXPECT_FALSE(r->CannotPrintCheck()) << c.name;
        label->RemoveObject(r, true);
    }
}

TEST_F(RichText, DrawnTurnedInEveryQuarter)
{
    for (int q = 0; q < 4; ++q) {
        TRTFText* r = Make("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\f0\\fs36 Turned}", 5000, 5000, 10 + q);
        r->Rotation = q;
        r->RecalcSize();
        const QImage page = Render(*r);
        const std::string path = testsupport::HomePath("rich" + std::to_string(q) + ".png");
        ASSERT_TRUE(page.save(QString::fromStdString(path), "PNG"));
        // The picture is read back from disk, so the checks judge the very file that is kept.
        const TDarkBox b = DarkBox(QImage(QString::fromStdString(path)));
        ASSERT_GE(b.right, 0) << q;
        // The frame is converted to printer pixels, the unit of the box. The checks below allow
        // one pixel each way for rounding.
        const RECT frame = LogicalToDeviceRect(label->PrinterScale, r->Rect.left, r->Rect.top, r->Rect.right,
                                               r->Rect.bottom);
        EXPECT_GE(b.left, frame.left - 1) << q;
        EXPECT_GE(b.top, frame.top - 1) << q;
        EXPECT_LE(b.right, frame.right + 1) << q;
        EXPECT_LE(b.bottom, frame.bottom + 1) << q;
        const int w = b.right - b.left, h = b.bottom - b.top;
        // One short word on one line is much wider than high; an odd quarter turn swaps the two.
        if (q % 2 == 0)
            EXPECT_GT(w, 2 * h) << q;
        else
            EXPECT_GT(h, 2 * w) << q;
        // The text begins at the corner of its turn.
        const int near = 40;
        // Each quarter turn is counterclockwise, so the text's first corner moves from top left to
        // bottom left, bottom right and top right.
        switch (q) {
        case 0:
            EXPECT_LT(b.top - frame.top, near);
            EXPECT_LT(b.left - frame.left, near);
            break;
        case 1:
            EXPECT_LT(b.left - frame.left, near);
            EXPECT_LT(frame.bottom - b.bottom, near);
            break;
        case 2:
            EXPECT_LT(frame.bottom - b.bottom, near);
            EXPECT_LT(frame.right - b.right, near);
            break;
        default:
            EXPECT_LT(frame.right - b.right, near);
            EXPECT_LT(b.top - frame.top, near);
            break;
        }
        label->RemoveObject(r, true);
    }
}

TEST_F(RichText, PrintedAsAPicture)
{
    TRTFText* r = Make(Rtf);
    EXPECT_EQ(r->GetPrintType(), int(ObjectPicture));
    label->GetSVisor().SetDriverValue(5);
    // Drops earlier commands so that those counted below come from PrepareForPrinter.
    printer->Commands.clear();
    label->CurrentScale = &label->PrinterScale;
    TDC printerDC(dc);
    EXPECT_EQ(r->PrepareForPrinter(printerDC, RECT{}, TDrawPass{TDrawTarget::Print}), 0);
    label->CurrentScale = &label->ScreenScale;
    // The loop below would pass on an empty list, so at least one command is demanded first.
    ASSERT_FALSE(printer->Commands.empty());
    for (const auto& c : printer->Commands)
        EXPECT_EQ(c.Command, 6116);
}

TEST_F(RichText, VariableHeightFollowsTheText)
{
    TRTFText* r = Make(Rtf, 5000, 3000);
    r->VariableHeight = true;
    r->RecalcSize();
    // One line of 12 points needs far less than the 3000 the box was given, so the height must
    // shrink, but not to nothing.
    EXPECT_LT(r->GetHeight(), 800);
    EXPECT_GT(r->GetHeight(), 0);
    EXPECT_TRUE(r->TextFits);
    // Turned, the found height becomes the width.
    TRTFText* t = Make(Rtf, 3000, 5000, 2);
    t->Rotation = 1;
    t->VariableHeight = true;
    t->RecalcSize();
    EXPECT_LT(t->GetWidth(), 800);
    // In a quarter turn the lines run along the height, so that side keeps its 5000 and the width
    // is the one that shrinks.
    EXPECT_EQ(t->GetHeight(), 5000);
}

// RTF past a rich text's limit is refused whole wherever it would come in
// (a value set, an edit, a save of contents that got in some other way),
// with the object's name, its size and the limit; nothing is cut and the
// contents stay as they were.
TEST_F(RichText, RtfPastItsLimitIsRefusedWithItsSize)
{
    // One character past the limit of 4194304 (4 * 1024 * 1024), the smallest length that must be
    // refused. It is not RTF either, yet the length is what gets reported.
    const std::string tooLong(size_t(RichTextMaxLength) + 1, 'x');
    const std::string expected = "Name=Rich1\r\nSize=4194305\r\nLimit=4194304";
    TRTFText r(label.get(), 1);
    r.Name = "Rich1";
    r.Contents = TLumoContents(Rtf);

    // Set as a value.
    EXPECT_FALSE(r.SetContents(TLumoContents(tooLong), -1, -1));
    EXPECT_EQ(r.Contents.narrow(), Rtf);
    EXPECT_EQ(Errors(), (std::vector<std::pair<int32_t, std::string>>{{RichTextTooLong, expected}}));
    ExtLumoError().Clear();

    // Given back by the editor: the message is shown, the document keeps
    // its text and is not changed.
    edittest::TDetailRecorder messages;
    // The result is true although the text was refused, so a caller can't tell from it whether the
    // contents changed.
    EXPECT_TRUE(r.RunExternalEditor([&](std::string& rtf) {
        rtf = tooLong;
        return true;
    }));
    EXPECT_EQ(r.Contents.narrow(), Rtf);
    ASSERT_EQ(messages.Shown.size(), 1u);
    EXPECT_EQ(messages.Shown[0].number, RichTextTooLong);
    EXPECT_EQ(messages.Shown[0].codes, (std::vector<std::pair<int, std::string>>{{RichTextTooLong, expected}}));

    // Written: the save fails rather than write what no reader takes.
    r.Contents = TLumoContents(tooLong);
    // Assigning Contents directly, as above, goes round the check in SetContents and leaves Save
    // as the last barrier. A code still 0 after the try means nothing was thrown.
    int32_t code = 0;
    try {
        Save([&](TIO& io) { r.Save(io, false); });
    } catch (const TXOwl& e) {
        code = int32_t(e.GetErrorCode());
    }
    EXPECT_EQ(code, RichTextTooLong);
    ExtLumoError().Clear();
}

// The message's words from the language module we ship, with the values.
TEST_F(RichText, TheRefusalNamesTheSizeAndTheLimitInTheModulesWords)
{
    TLanguageModule* english =
        LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng");
    ASSERT_NE(english, nullptr);
    CurrentLanguageModule = english;
    const std::shared_ptr<void> restore(nullptr, [english](void*) {
        CurrentLanguageModule = nullptr;
        FreeLanguageModule(english);
    });
    EXPECT_EQ(ReportTextTooLong(RichTextTooLong, "RTF1", 4194305, 4194304),
              "The rich text RTF1 holds 4194305 characters of RTF; a rich text holds at most 4194304. It was not "
              "taken.");
    // Plain text objects have their own code, with its own sentence and a limit of 4096.
    EXPECT_EQ(ReportTextTooLong(TextTooLong, "", 5000, 4096),
              "The text holds 5000 characters; a text object holds at most 4096. It was not taken.");
    ExtLumoError().Clear();
}

TEST_F(RichText, WithoutTheOutsideEditorOurDialogEdits)
{
    RunLogFileName = testsupport::HomePath("LUMORUN.LOG");
    // result is what RunExternalEditor returns, changed whether the contents differ afterwards.
    // They are separate because a cancel returns false for an object without text but true for one
    // that keeps its old text.
    struct Case {
        const char* name;
        const char* before;
        bool accept;
        bool result;
        bool changed;
    };
    const Case cases[] = {
        {"accepted", "", true, true, true},
        {"cancelledEmpty", "", false, false, false},
        {"cancelledKeepsText", "{\\rtf1 old}", false, true, false},
    };
    for (const Case& c : cases) {
        // The hook stands in for the user: it gets the dialog instead of it being shown, and its
        // return value is the button pressed.
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            auto* rich = dynamic_cast<TRichEditDialog*>(&dialog);
            EXPECT_NE(rich, nullptr);
            // EXPECT_NE does not stop the hook, so a dialog of another type has to be turned away
            // here before rich is used.
            if (!rich || !c.accept)
                return IDCANCEL;
            rich->GetEditor()->setPlainText("Typed");
            rich->SetBold(true);
            rich->SetPointSize(16);
            return IDOK;
        });
        TRTFText r(label.get(), 1);
        r.Contents = TLumoContents(c.before);
        // The program's own dialog, as its windows open it.
        const auto ownDialog = [&r](std::string& rtf) { return ProgramLabelWindows().EditRichText(r, rtf); };
        EXPECT_EQ(r.RunExternalEditor(ownDialog), c.result) << c.name;
        if (c.changed) {
            const std::string rtf = r.Contents.narrow();
            ASSERT_TRUE(IsRtfText(rtf)) << c.name;
            EXPECT_NE(rtf.find("\\b"), std::string::npos);
            // 16 points in the dialog become \fs32, as RTF counts in half points.
            EXPECT_NE(rtf.find("\\fs32"), std::string::npos);
            EXPECT_NE(rtf.find("Typed"), std::string::npos);
        } else {
            EXPECT_EQ(r.Contents.narrow(), c.before) << c.name;
        }
    }
    // The edits above went through our own dialog, and the run log must still tell that the
    // outside editor could not be bound.
    EXPECT_NE(testsupport::ReadFile(RunLogFileName).find(".....Bind error for lRichEdit5.RichTextEditor: "),
              std::string::npos);
}

} // namespace

}  // namespace trtf_text_test
