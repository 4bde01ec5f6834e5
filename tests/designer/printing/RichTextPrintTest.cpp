// Rich texts printed as the view shows them: RTF written by a word
// processor and by a document converter (tests/data/rtf), and the
// designer's own RTF after the label was saved and opened again, printed on
// the virtual label printer (its page pictures) and into the PDF printer
// (its text), with and without a label view.
#include "tests/designer/printing/PrintJobTestSupport.h"

#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/win/gdi/GdiQt.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace printjobtest;

namespace {

// The rich text's frame on the label, in hundredths of a millimetre.
constexpr RECT RichFrame{500, 500, 9500, 4500};

struct RtfFile {
    const char* file;
    std::vector<std::string> words;  // words the file shows
};

const RtfFile WordProcessor{"writer-export.rtf", {"orchard", "Price per kilo", "Keep cool and dry"}};
const RtfFile Converter{"pandoc-export.rtf", {"Garden herbs", "mint", "Store in a cool place"}};

void PrintTo(const RtfFile& file, std::ostream* os)
{
    *os << file.file;
}

std::string RtfOf(const RtfFile& file)
{
    return ReadText(std::string(KAVEX_TEST_DATA) + "/rtf/" + file.file);
}

// The black dots of a 1-bit page picture inside and outside a rectangle.
struct Ink {
    int inside = 0;
    int outside = 0;
    QRect box;  // of the dots inside
};

Ink InkOf(const QImage& picture, const QRect& area)
{
    Ink ink;
    const QImage page = picture.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.constScanLine(y)[x] < 128) {
                if (area.contains(x, y)) {
                    ++ink.inside;
                    ink.box |= QRect(x, y, 1, 1);
                } else {
                    ++ink.outside;
                }
            }
    return ink;
}

// A rich text with these contents on the document's label, in the frame
// above, bound to its variable as a new rich text is.
TRTFText* AddRichText(lumoDocument* doc, const std::string& rtf)
{
    TLabel& label = *doc->GetLabel();
    auto* object = new TRTFText(&label, label.NextObjectId(), RichFrame.left, RichFrame.top);
    object->Rect = RichFrame;
    SetLogFontFace(&object->Font, "Liberation Sans");
    object->Contents = TLumoContents(rtf);
    label.AddObject(object, false);
    BindRichTextVariable(*object);
    object->UpdatePrinterMetrics();
    object->RecalcSize();
    doc->SetDirty(false);
    return object;
}

// The frame in the 203-dpi dots of the printer's page picture.
QRect FrameDots()
{
    const auto dots = [](LONG units) { return int(units * 203 / 2540); };
    return QRect(QPoint(dots(RichFrame.left), dots(RichFrame.top)),
                 QPoint(dots(RichFrame.right) - 1, dots(RichFrame.bottom) - 1));
}

class RichTextPrint : public PrintJobTest {
protected:
    // Prints one label to the virtual printer and answers its first page's
    // picture.
    QImage PrintToLabelPrinter(lumoDocument* doc)
    {
        const std::string target = out + "job.prn";
        std::filesystem::remove(out + "job-1.png");
        client->Print(1, 0, 1, 1, target.c_str(), 1, doc, "");
        printFile = ReadText(target);
        EXPECT_EQ(Lines(printFile, "PAGE").size(), 1u) << printFile;
        return QImage(QString::fromStdString(out + "job-1.png"));
    }
    // What the label's own drawing shows of the object at the printer's
    // scale: the view's picture at the page picture's resolution.
    QImage DrawnAtPrinterScale(TRTFText& object, const QSize& size)
    {
        TLabel& label = *object.Label;
        HDC memory = CreateCompatibleDC(nullptr);
        QImage white(size, QImage::Format_RGB32);
        white.fill(Qt::white);
        HBITMAP bitmap = CreateBitmapFromQImage(white, 32);
        HGDIOBJ old = SelectObject(memory, bitmap);
        TXY* saved = label.CurrentScale;
        label.CurrentScale = &label.PrinterScale;
        TDC dc(memory);
        object.Draw(dc, object.Rect);
        label.CurrentScale = saved;
        QImage drawn = GetDCImage(memory)->copy();
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        return drawn;
    }
    std::string printFile;  // the last print file
};

class OtherProgramsRtf : public RichTextPrint, public ::testing::WithParamInterface<std::tuple<RtfFile, bool>> {};

// Through the driver dialogue (attached) the rich text goes as a picture;
// drawn by the designer it is played onto the page. Either way the page
// shows the text where the object lies, about as much of it as the label's
// own drawing shows.
TEST_P(OtherProgramsRtf, PrintOnTheLabelPrinterAsTheViewShowsThem)
{
    const auto& [file, attach] = GetParam();
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", attach, true);
    ASSERT_NE(doc, nullptr);
    TRTFText* object = AddRichText(doc, RtfOf(file));
    EXPECT_NE(object->State, ObjectStateError) << object->ErrorText;
    const QImage page = PrintToLabelPrinter(doc);
    ASSERT_FALSE(page.isNull());
    const Ink printed = InkOf(page, FrameDots());
    EXPECT_GT(printed.inside, 300) << file.file << "\n" << printFile.substr(0, 2000);
    EXPECT_EQ(printed.outside, 0) << file.file;
    const Ink drawn = InkOf(DrawnAtPrinterScale(*object, page.size()), FrameDots());
    ASSERT_GT(drawn.inside, 0);
    EXPECT_NEAR(double(printed.inside) / drawn.inside, 1.0, 0.25) << printed.inside << " " << drawn.inside;
    EXPECT_NEAR(printed.box.top(), drawn.box.top(), 4);
    EXPECT_NEAR(printed.box.height(), drawn.box.height(), 8);
}

INSTANTIATE_TEST_SUITE_P(Files, OtherProgramsRtf,
                         ::testing::Combine(::testing::Values(WordProcessor, Converter), ::testing::Bool()),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).file[0] == 'w' ? "WordProcessor"
                                                                                        : "Converter") +
                                    (std::get<1>(info.param) ? "ThroughTheDriver" : "DrawnByTheDesigner");
                         });

// Into the PDF the rich text goes as the page's picture with its texts
// beneath: every word can be found.
class OtherProgramsRtfToPdf : public RichTextPrint, public ::testing::WithParamInterface<RtfFile> {};

TEST_P(OtherProgramsRtfToPdf, PrintTheirWordsIntoThePdf)
{
    const RtfFile& file = GetParam();
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    lumoDocument* doc = NewDocument("Paper", false, true);
    ASSERT_NE(doc, nullptr);
    AddRichText(doc, RtfOf(file));
    const std::string pdf = out + "rich.pdf";
    client->Print(1, 0, 1, 1, pdf.c_str(), 1, doc, "");
    const std::string text = RunCommand("pdftotext " + pdf + " - 2>/dev/null");
    for (const std::string& word : file.words)
        EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text;
}

INSTANTIATE_TEST_SUITE_P(Files, OtherProgramsRtfToPdf, ::testing::Values(WordProcessor, Converter),
                         [](const auto& info) {
                             return std::string(info.param.file[0] == 'w' ? "WordProcessor" : "Converter");
                         });

// The designer's own RTF (its writer's), saved in both label forms and
// opened again, prints.
TEST_F(RichTextPrint, TheDesignersOwnRichTextPrintsAfterSavingAndOpening)
{
    InstallLabelPrinter("Shelf");
    QTextDocument written;
    QTextCursor cursor(&written);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(18);
    bold.setFontFamilies({QStringLiteral("Liberation Sans")});
    cursor.insertText(QStringLiteral("Saved "), bold);
    QTextCharFormat plain;
    plain.setFontPointSize(12);
    plain.setFontFamilies({QStringLiteral("Liberation Sans")});
    cursor.insertText(QStringLiteral("rich text"), plain);
    const std::string rtf = WriteRtf(written);
    for (const char* extension : {".lbl", ".lbt"}) {
        lumoDocument* made = NewDocument("Shelf", false, true);
        ASSERT_NE(made, nullptr);
        AddRichText(made, rtf);
        const std::string path = out + "saved" + extension;
        made->SetTextForm(std::string(extension) == ".lbt");
        made->SetDocPath(path.c_str());
        ASSERT_TRUE(made->Commit(true)) << made->GetLastError();
        made->Close();

        auto* doc =
            dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
        ASSERT_NE(doc, nullptr) << extension;
        TLumoPrinter chosen;
        ASSERT_TRUE(chosen.Bind("Shelf"));
        ASSERT_EQ(doc->GetLabel()->ChangePrinter(&chosen), 0);
        auto* object = dynamic_cast<TRTFText*>(doc->GetLabel()->GetObjects().empty()
                                                   ? nullptr
                                                   : doc->GetLabel()->GetObjects().front());
        ASSERT_NE(object, nullptr) << extension;
        EXPECT_EQ(object->Contents.narrow(), rtf) << extension;
        const QImage page = PrintToLabelPrinter(doc);
        ASSERT_FALSE(page.isNull()) << extension;
        EXPECT_GT(InkOf(page, FrameDots()).inside, 300) << extension;
    }
}

// The File menu's print command of a label view, in a run without user
// interface: the rich text prints there too.
class RichTextPrintCommand : public PrintCommandTest {
protected:
    void TearDown() override
    {
        DeskTop.Silent = false;
        PrintCommandTest::TearDown();
    }
};

TEST_F(RichTextPrintCommand, TheViewsPrintCommandPrintsTheRichText)
{
    TLabel& label = *doc->GetLabel();
    while (!label.GetObjects().empty())
        label.RemoveObject(label.GetObjects().front(), true);
    AddRichText(doc, RtfOf(WordProcessor));
    DeskTop.Silent = true;
    label.Settings.DefaultQuantity = 1;
    frameClient->HandleMessage(WM_COMMAND, CM_PRINTACTIVE, 0);
    const QImage page(QString::fromStdString(out + "job-1.png"));
    ASSERT_FALSE(page.isNull()) << ReadText(out + "job.prn");
    const Ink ink = InkOf(page, FrameDots());
    EXPECT_GT(ink.inside, 300);
    EXPECT_EQ(ink.outside, 0);
}

} // namespace
