// Rich texts printed as the view shows them: RTF written by a word
// processor and by a document converter (tests/data/rtf), and the
// designer's own RTF after the label was saved and opened again, printed on
// the virtual label printer (its page pictures) and into the PDF printer
// (its text), with and without a label view. RTF of any length: what the
// office programs write (tens of kilobytes) and a megabyte of it, kept
// whole through both label forms and printed at its sizes.
#include "tests/designer/PrintJobTestSupport.h"

#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/objects/RichTextFormat.h"
#include "designer/model/objects/TRTFText.h"
#include "platform/win/gdi/GdiQt.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace rich_text_print_test {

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
        client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, target.c_str(), 1));
        printFile = ReadText(target);
        EXPECT_EQ(Lines(printFile, "PAGE").size(), 1u) << printFile;
        return QImage(QString::fromStdString(out + "job-1.png"));
    }
    // What the label's own drawing shows of the object at the printer's
    // scale: the view's picture at the page picture's resolution.
    QImage DrawnAtPrinterScale(TRTFText& object, const QSize& size)
    {
        TLabelOutput& label = object.Label->Output();
        HDC memory = CreateCompatibleDC(nullptr);
        QImage white(size, QImage::Format_RGB32);
        white.fill(Qt::white);
        HBITMAP bitmap = CreateBitmapFromQImage(white, 32);
        HGDIOBJ old = SelectObject(memory, bitmap);
        TXY* saved = label.CurrentScale;
        label.CurrentScale = &label.PrinterScale;
        TDC dc(memory);
        object.Draw(dc, object.Rect, TDrawPass{TDrawTarget::Print});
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
    client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, pdf.c_str(), 1));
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
        ASSERT_EQ(TLabelPrinterBinder(*doc->GetLabel()).ChangePrinter(&chosen), 0);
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

// ---------------------------------------------------------------- rich text of any length

// RTF as the office programs users have write it (tests/data/rtf, with the
// sources it was made from): LibreOffice Writer from an .odt and from a
// .docx, AbiWord and pandoc, each with a heading, colours, bullets, a table
// and a picture, 5 to 30 kB long. The words it shows, and their size in
// points as the file gives it (and as Writer prints it).
struct OfficeRtf {
    const char* file;
    std::vector<std::pair<std::string, double>> words;
};

const std::vector<std::pair<std::string, double>> GreenhouseWords = {
    {"Greenhouse", 20}, {"crimson", 11}, {"emerald", 11}, {"Cucumbers", 11},
    {"Valley", 10},     {"orchard", 10}, {"Handle", 14}};
const OfficeRtf OfficeFiles[] = {
    {"writer-odt.rtf", GreenhouseWords},
    {"writer-docx.rtf", GreenhouseWords},
    {"abiword-html.rtf", {{"Village", 22}, {"oven", 12}, {"Poppy", 12}, {"Sourdough", 12}, {"Closed", 16}}},
    {"pandoc-markdown.rtf", {{"Orchard", 18}, {"pears", 12}, {"Morello", 12}, {"Egremont", 12}, {"Storage", 16}}},
};

void PrintTo(const OfficeRtf& file, std::ostream* os)
{
    *os << file.file;
}

// The heights of the words of a PDF, in points (pdftotext's word boxes: a
// font's box is about as high as its size), the first of each word.
std::map<std::string, double> WordHeights(const std::string& pdf)
{
    std::map<std::string, double> heights;
    const std::string boxes = RunCommand("pdftotext -bbox " + pdf + " - 2>/dev/null");
    std::istringstream in(boxes);
    for (std::string line; std::getline(in, line);) {
        double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        char word[256] = {};
        if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &x0, &y0,
                        &x1, &y1, word) == 5)
            heights.emplace(word, y1 - y0);
    }
    return heights;
}

// A label of 19 x 27 cm on the PDF printer, with a rich text over most of it.
class LongRichText : public RichTextPrint {
protected:
    static constexpr RECT Frame{500, 500, 18500, 26500};

    lumoDocument* NewPaperDocument()
    {
        lumoDocument* doc = NewDocument("Paper", false, true);
        if (doc)
            doc->GetLabel()->SetLabelSize(19000, 27000);
        return doc;
    }
    // A rich text over the frame, bound to its variable and measured;
    // overflow: its text may run past the frame.
    TRTFText* AddLong(lumoDocument* doc, const std::string& rtf, bool overflow = false)
    {
        TLabel& label = *doc->GetLabel();
        auto* object = new TRTFText(&label, label.NextObjectId(), Frame.left, Frame.top);
        object->Rect = Frame;
        object->AllowOverflow = overflow;
        object->Contents = TLumoContents(rtf);
        label.AddObject(object, false);
        BindRichTextVariable(*object);
        object->UpdatePrinterMetrics();
        object->RecalcSize();
        doc->SetDirty(false);
        return object;
    }
    // Saves the document in one form, closes it and opens the file again,
    // bound to the PDF printer.
    lumoDocument* SaveAndReopen(lumoDocument* doc, const std::string& extension)
    {
        const std::string path = out + "long" + extension;
        doc->SetTextForm(extension == ".lbt");
        doc->SetDocPath(path.c_str());
        EXPECT_TRUE(doc->Commit(true)) << doc->GetLastError();
        doc->Close();
        auto* opened =
            dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
        if (!opened)
            return nullptr;
        TLumoPrinter chosen;
        if (!chosen.Bind("Paper") || TLabelPrinterBinder(*opened->GetLabel()).ChangePrinter(&chosen) != 0)
            return nullptr;
        return opened;
    }
    static TRTFText* RichTextOf(lumoDocument* doc)
    {
        const auto& objects = doc->GetLabel()->GetObjects();
        return objects.empty() ? nullptr : dynamic_cast<TRTFText*>(objects.front());
    }
    // Prints one label into a PDF and answers its path.
    std::string PrintPdf(lumoDocument* doc, const std::string& name)
    {
        const std::string pdf = out + name + ".pdf";
        std::filesystem::remove(pdf);
        client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, pdf.c_str(), 1));
        return pdf;
    }
};

class OfficeRtfFiles : public LongRichText, public ::testing::WithParamInterface<OfficeRtf> {};

// Shown without error, saved in both label forms and opened the same, and
// printed: every word is in the PDF at its size, within a tenth.
TEST_P(OfficeRtfFiles, ShowSaveReopenAndPrintTheirWordsAtTheirSizes)
{
    const OfficeRtf& file = GetParam();
    const std::string rtf = ReadText(std::string(KAVEX_TEST_DATA) + "/rtf/" + file.file);
    ASSERT_GT(rtf.size(), 4096u) << "longer than the old limit";
    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    for (const std::string extension : {".lbl", ".lbt"}) {
        SCOPED_TRACE(extension);
        lumoDocument* made = NewPaperDocument();
        ASSERT_NE(made, nullptr);
        TRTFText* shown = AddLong(made, rtf);
        EXPECT_EQ(shown->State, ObjectStateNormal) << shown->ErrorText;
        EXPECT_TRUE(shown->TextFits);
        EXPECT_NE(shown->GetRendering(), nullptr);

        lumoDocument* doc = SaveAndReopen(made, extension);
        ASSERT_NE(doc, nullptr);
        TRTFText* object = RichTextOf(doc);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Contents.narrow(), rtf);
        ASSERT_NE(object->Var, nullptr);
        EXPECT_EQ(object->Var->Value.narrow(), rtf);

        const std::string pdf = PrintPdf(doc, std::string(file.file) + extension);
        const std::map<std::string, double> heights = WordHeights(pdf);
        for (const auto& [word, points] : file.words) {
            const auto it = heights.find(word);
            ASSERT_NE(it, heights.end()) << word << " in\n" << RunCommand("pdftotext " + pdf + " - 2>/dev/null");
            EXPECT_NEAR(it->second, points, points * 0.1) << word;
        }
        doc->Close();
    }
}

INSTANTIATE_TEST_SUITE_P(Programs, OfficeRtfFiles, ::testing::ValuesIn(OfficeFiles), [](const auto& info) {
    std::string name;
    for (const char* c = info.param.file; *c && *c != '.'; ++c)
        if (std::isalnum(uint8_t(*c)))
            name += *c;
    return name;
});

// A rich text of more than a megabyte (the word processor's paragraphs
// over and over) shows, is saved in both forms and opened the same, and
// prints the part its frame holds.
TEST_F(LongRichText, AMegabyteOfRtfIsKeptWholeAndPrints)
{
    const std::string source = ReadText(std::string(KAVEX_TEST_DATA) + "/rtf/writer-odt.rtf");
    // The paragraphs of the bullet list, repeated before the document's
    // end.
    const size_t from = source.rfind("\\par ", source.find("Cherry tomatoes"));
    const size_t to = source.find("Sweet peppers}") + std::strlen("Sweet peppers}");
    ASSERT_NE(from, std::string::npos);
    ASSERT_GT(to, from);
    const std::string paragraphs = source.substr(from, to - from);
    std::string rtf = source.substr(0, to);
    while (rtf.size() < (1u << 20))
        rtf += paragraphs;
    rtf += source.substr(to);
    ASSERT_EQ(CheckRtf(rtf), RtfDamage::None);

    ASSERT_TRUE(InstallPdfPrinter("Paper"));
    for (const std::string extension : {".lbl", ".lbt"}) {
        SCOPED_TRACE(extension);
        lumoDocument* made = NewPaperDocument();
        ASSERT_NE(made, nullptr);
        TRTFText* shown = AddLong(made, rtf, true);
        EXPECT_EQ(shown->State, ObjectStateNormal) << shown->ErrorText;
        EXPECT_NE(shown->GetRendering(), nullptr);

        lumoDocument* doc = SaveAndReopen(made, extension);
        ASSERT_NE(doc, nullptr);
        TRTFText* object = RichTextOf(doc);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->Contents.length(), int(rtf.size()));
        EXPECT_TRUE(object->Contents.narrow() == rtf);
        EXPECT_TRUE(object->AllowOverflow);

        const std::string text = RunCommand("pdftotext " + PrintPdf(doc, "megabyte" + extension) + " - 2>/dev/null");
        for (const char* word : {"Greenhouse", "crimson", "Cucumbers", "Sweet peppers"})
            EXPECT_NE(text.find(word), std::string::npos) << word << " in\n" << text.substr(0, 2000);
        doc->Close();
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

}  // namespace rich_text_print_test
