// A label made as a user makes it, holding every kind of object, variables,
// a function and settings of its own, saved as a label file, opened,
// saved in the text form and opened again: each step holds the same label
// (its text form is the same, line for line) and prints the same print file
// and page pictures. The same for a stock file.
#include "tests/designer/PrintJobTestSupport.h"

#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/devices/VerifyPrinters.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TParagraph.h"
#include "designer/model/objects/TRTFText.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TConcOperator.h"

#include <QImage>

#include <algorithm>
#include <cctype>
#include <map>

#include <gtest/gtest.h>

namespace label_round_trip_test {

using namespace printjobtest;

namespace {

class LabelRoundTrip : public PrintJobTest {
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        DeskTop.EnableLBTFiles = true;
        InstallLabelPrinter("Shelf");
        // The printer list the designer's start-up builds.
        VerifyPrinters(nullptr, false);
        pictureFile = out + "logo.png";
        QImage logo(64, 32, QImage::Format_RGB32);
        logo.fill(Qt::white);
        for (int y = 4; y < 28; ++y)
            for (int x = 4 + y % 3; x < 60; x += 3)
                logo.setPixel(x, y, qRgb(0, 0, 0));
        ASSERT_TRUE(logo.save(QString::fromStdString(pictureFile)));
    }
    void TearDown() override
    {
        DeskTop.EnableLBTFiles = false;
        PrintJobTest::TearDown();
    }

    // Writes the document in the form of the template, as Save As does.
    static bool WriteAs(TDocument& doc, TDocTemplate* tpl, const std::string& path)
    {
        doc.SetTemplate(tpl);
        if (auto* label = dynamic_cast<lumoDocument*>(&doc))
            label->SetTextForm(tpl == TextLabelTemplate());
        doc.SetDocPath(path.c_str());
        doc.SetDirty(true);
        return doc.Commit(true);
    }

    // Opens a label file as the designer does: the document, then its
    // label window binds the label to its printer.
    lumoDocument* Open(TDocTemplate* tpl, const std::string& path)
    {
        auto* doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(tpl, path.c_str(), nullptr, dtNoAutoView));
        if (doc)
            EXPECT_EQ(TLabelPrinterBinder(*doc->GetLabel()).ChangePrinter(nullptr), 0);
        return doc;
    }

    // The whole text form of a document's label, read back from a file it
    // is written to (the document keeps its own path and form).
    std::string TextForm(lumoDocument& doc, const std::string& name)
    {
        const std::string path = out + name;
        const std::string kept = doc.GetDocPath() ? doc.GetDocPath() : "";
        TDocTemplate* tpl = doc.GetTemplate();
        const bool text = doc.IsTextForm();
        EXPECT_TRUE(WriteAs(doc, TextLabelTemplate(), path)) << doc.GetLastError();
        doc.SetTemplate(tpl);
        doc.SetTextForm(text);
        doc.SetDocPath(kept.empty() ? nullptr : kept.c_str());
        return Canonical(ReadText(path));
    }

    // What printing two labels of a document gave: the print file (the
    // pictures' names made alike) and the page pictures.
    struct TPrinted {
        std::string file;
        std::vector<std::string> pages;
    };
    TPrinted Printed(lumoDocument& doc, const std::string& name)
    {
        const std::string target = out + name + ".prn";
        EXPECT_TRUE(SetVirtualPrinterProfileValue("Shelf", "PrintFile", target));
        client->GetPrintJob().Print(&doc, PrintOrderOf(2, 0, 1, 1, target.c_str(), 1));
        TPrinted printed;
        printed.file = ReadText(target);
        EXPECT_FALSE(printed.file.empty()) << name << ": " << testing::PrintToString(BoxTexts());
        for (size_t at; (at = printed.file.find(out + name)) != std::string::npos;)
            printed.file.replace(at, out.size() + name.size(), "PAGE");
        // The job's number and title are the document's, not the label's.
        std::istringstream lines(printed.file);
        std::string kept;
        for (std::string line; std::getline(lines, line);)
            kept += (line.rfind("JOB ", 0) == 0 || line.rfind("ENDJOB ", 0) == 0) ? line.substr(0, line.find(' ')) + "\n"
                                                                                   : line + "\n";
        printed.file = kept;
        for (int page = 1; page <= 2; ++page)
            printed.pages.push_back(ReadText(out + name + "-" + std::to_string(page) + ".png"));
        return printed;
    }

    // The lines in which two texts differ, at most a few of them.
    static std::string Differences(const std::string& a, const std::string& b)
    {
        std::istringstream ia(a), ib(b);
        std::string la, lb, report;
        int shown = 0;
        for (int n = 1; shown < 12 && (std::getline(ia, la) || std::getline(ib, lb)); ++n) {
            if (!ib.eof() && lb.empty())
                std::getline(ib, lb);
            if (la != lb) {
                report += "line " + std::to_string(n) + ": " + la + "  |  " + lb + "\n";
                ++shown;
            }
            la.clear();
            lb.clear();
        }
        return report;
    }
    // A text form with the records of each object list in one order: a list
    // is kept in the order of the objects' sizes, which a label read again
    // may settle differently from the order in which they were made.
    static std::string Canonical(const std::string& text)
    {
        std::map<std::string, std::vector<std::string>> lists;
        std::vector<std::string> order;
        std::string head, current, body;
        const auto flush = [&] {
            if (current.empty()) {
                head += body;
            } else {
                std::string kind = current;
                while (!kind.empty() && (std::isdigit(static_cast<unsigned char>(kind.back())) || kind.back() == ']'))
                    kind.pop_back();
                static const char* const objectLists[] = {"[RECTANGLE", "[TEXT", "[PARAGRAPH", "[RTFTEXT",
                                                          "[GRAPHICS", "[BARCODE"};
                const bool sorted = std::find(std::begin(objectLists), std::end(objectLists), kind) !=
                                    std::end(objectLists);
                if (!lists.count(kind))
                    order.push_back(kind);
                lists[kind].push_back(sorted ? body : current + "\n" + body);
            }
            body.clear();
        };
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (!line.empty() && line[0] == '[') {
                flush();
                current = line;
                continue;
            }
            body += line + "\n";
        }
        flush();
        std::string all = head;
        for (const std::string& kind : order) {
            std::vector<std::string>& records = lists[kind];
            if (kind != "[GROUP" && kind.find("VAR") == std::string::npos)
                std::sort(records.begin(), records.end());
            for (const std::string& record : records)
                all += kind + "]\n" + record;
        }
        return all;
    }

    static void ExpectSame(const std::string& first, const std::string& now, const char* what)
    {
        EXPECT_TRUE(first == now) << what << " differs:\n" << Differences(first, now);
    }
    static void ExpectSame(const TPrinted& first, const TPrinted& now)
    {
        ExpectSame(first.file, now.file, "the print file");
        ASSERT_EQ(first.pages.size(), now.pages.size());
        for (size_t i = 0; i < first.pages.size(); ++i) {
            EXPECT_FALSE(first.pages[i].empty());
            EXPECT_TRUE(first.pages[i] == now.pages[i]) << "page picture " << i + 1 << " differs";
        }
    }

    // Every kind of object on an 80 x 50 mm label with settings of its own.
    void Decorate(TLabel& label)
    {
        DecorateSample(label);
        TLabelSettings& s = label.Settings;
        label.SetLabelSize(8000, 5000);
        s.LabelOffset = {150, 0};
        s.Gap = {0, 300};
        s.Corner = {300, 300};
        s.LegacyTitle = "Every object";
        s.SetupUnits(label);
        // The sample's frame around the smaller label.
        if (TObject* frame = label.FindObjectByName("Frame"))
            frame->Rect = RECT{100, 100, 7900, 4900};
        const bool context = label.MakePrinterContext() != nullptr;

        // A prompted variable named apart from the text that shows it.
        auto* article = new TPromptVar(&label, 10002);
        article->LongName = "Article";
        article->InputType = VarPrompted;
        article->DefaultType = DefaultOffered;
        article->DefaultValue = TLumoContents("A-17");
        article->Value = TLumoContents("A-17");
        article->Length = 10;
        label.GetVariables().Add(article);
        auto* articleText = new TText(&label, label.NextObjectId(), 4500, 300);
        articleText->Name = "ArticleText";
        articleText->SetContents(TLumoContents("A-17"), -1, -1);
        articleText->Var = article;
        articleText->VarId = article->ID;
        ++article->UseCount;
        SetLogFontFace(&articleText->Font, "DejaVu Sans");
        articleText->FontHeight = 100;
        articleText->UpdatePrinterMetrics();
        articleText->RecalcSize();
        label.AddObject(articleText, false);

        // A concatenation of the article and the serial.
        auto* conc = new TConcOperator(label, 2);
        conc->InVars.Add(article);
        article->GetConsumers().push_back(conc);
        if (TVar* serial = FindVarByName(label.GetVariables(), "Serial", -1)) {
            conc->InVars.Add(serial);
            serial->GetConsumers().push_back(conc);
        }
        label.GetOperators().push_back(conc);

        // A text in the printer's own font.
        auto* resident = new TText(&label, label.NextObjectId(), 4500, 900);
        resident->Name = "Resident";
        resident->SetContents(TLumoContents("PRINTER FONT"), -1, -1);
        SetLogFontFace(&resident->Font, "KAVEX 0");
        resident->FontHeight = 100;
        resident->UpdatePrinterMetrics();
        resident->RecalcSize();
        label.AddObject(resident, false);

        auto* paragraph = new TParagraph(&label, label.NextObjectId(), 400, 2300);
        paragraph->Name = "Notes";
        paragraph->Rect = RECT{400, 2300, 3800, 3300};
        paragraph->SetContents(TLumoContents("Keep dry and away from the sun, store upright."), -1, -1);
        SetLogFontFace(&paragraph->Font, "Liberation Sans");
        paragraph->FontHeight = 90;
        paragraph->UpdatePrinterMetrics();
        paragraph->RecalcSize();
        label.AddObject(paragraph, false);

        auto* rich = new TRTFText(&label, label.NextObjectId(), 4000, 1400);
        rich->Name = "Rich";
        rich->Rect = RECT{4000, 1400, 7600, 3400};
        // Rich text as a word processor exports it, fitted to its frame.
        rich->BestFit = true;
        rich->SetContents(TLumoContents(ReadText(std::string(KAVEX_TEST_DATA) + "/rtf/writer-export.rtf")), -1, -1);
        BindRichTextVariable(*rich);
        rich->UpdatePrinterMetrics();
        rich->RecalcSize();
        label.AddObject(rich, false);

        auto* code128 = new TBarcode(&label, label.NextObjectId());
        code128->Name = "Code128";
        code128->Data.Kind = 24;
        code128->Rect = RECT{400, 3500, 3800, 4700};
        code128->SetContents(TLumoContents("KX-4711"), -1, 0);
        code128->RecalcSize();
        label.AddObject(code128, false);

        auto* ean = new TBarcode(&label, label.NextObjectId());
        ean->Name = "Ean13";
        ean->Data.Kind = 18;
        ean->Rect = RECT{4000, 3500, 7600, 4700};
        ean->SetContents(TLumoContents("400638133393"), -1, 0);
        ean->RecalcSize();
        label.AddObject(ean, false);

        auto* line = new TRectangle(&label, label.NextObjectId(), 200, 2200, 7600, 0, true, false, false);
        line->Name = "Rule";
        label.AddObject(line, false);
        auto* ellipse = new TRectangle(&label, label.NextObjectId(), 7000, 200, 700, 700, false, false, true);
        ellipse->Name = "Dot";
        label.AddObject(ellipse, false);
        auto* inverse = new TRectangle(&label, label.NextObjectId(), 7000, 1000, 700, 500, false, true, false);
        inverse->Name = "Patch";
        label.AddObject(inverse, false);

        TGraphics* picture =
            TGraphics::TGraphicsFromFile(&label, label.NextObjectId(), 5600, 1500, pictureFile.c_str());
        picture->Name = "Logo";
        picture->RecalcSize();
        label.AddObject(picture, false);

        auto* group = new TGroup(&label, label.NextObjectId());
        for (TObject* member : {static_cast<TObject*>(ellipse), static_cast<TObject*>(inverse)}) {
            group->Members.push_back(member);
            member->Group = group;
        }
        group->TakeMemberNames();
        label.AddObject(group, false);
        group->RecalcSize();

        // As the designer's creation leaves them: measured, with their unit
        // values, each variable counting the objects bound to it.
        for (TObject* object : label.GetObjects()) {
            object->UpdatePrinterMetrics();
            object->RecalcSize();
            object->UnitsFromRect();
            if (object->Var && object != articleText)
                ++object->Var->UseCount;
        }
        // The values the designer shows while a label is designed.
        label.ApplyVariableValues();
        label.RefreshObjects();
        if (context)
            label.DropPrinterContext();
    }

    std::string pictureFile;
};

TEST_F(LabelRoundTrip, EveryObjectComesBackFromBothFileFormsAndPrintsTheSame)
{
    auto* made = NewDocument("Shelf", false, true);
    ASSERT_NE(made, nullptr);
    Decorate(*made->GetLabel());
    const std::string first = TextForm(*made, "made.lbt");
    ASSERT_NE(first.find("[RTFTEXT]"), std::string::npos);
    const TPrinted printed = Printed(*made, "made");
    // The rich text is on the page: black dots inside its frame, below the
    // picture and right of the barcode that reach into it (at 203 dots per inch, the label
    // 1.5 mm from the paper's left edge).
    {
        QImage page;
        ASSERT_TRUE(page.loadFromData(reinterpret_cast<const uchar*>(printed.pages[0].data()),
                                      int(printed.pages[0].size()), "PNG"));
        const auto dots = [](int units) { return units * 203 / 2540; };
        int black = 0;
        for (int y = dots(2000); y < dots(3400); ++y)
            for (int x = dots(5200 + 150); x < dots(7600 + 150); ++x)
                black += qGray(page.pixel(x, y)) < 128 ? 1 : 0;
        EXPECT_GT(black, 200) << "the rich text printed blank";
    }
    ExpectSame(printed, Printed(*made, "again"));
    // Printing leaves the label as it was.
    ExpectSame(first, TextForm(*made, "afterprint.lbt"), "the text form after printing");
    ASSERT_TRUE(WriteAs(*made, LabelTemplate(), out + "every.lbl")) << made->GetLastError();
    manager->CloseDoc(*made);

    // The label file opened again.
    auto* fromFile = Open(LabelTemplate(), out + "every.lbl");
    ASSERT_NE(fromFile, nullptr);
    ExpectSame(first, TextForm(*fromFile, "fromfile.lbt"), "the text form");
    ExpectSame(printed, Printed(*fromFile, "fromfile"));
    ASSERT_TRUE(WriteAs(*fromFile, TextLabelTemplate(), out + "every.lbt")) << fromFile->GetLastError();
    manager->CloseDoc(*fromFile);

    // The text form opened again, and once more through a label file: the
    // sizes stay what they were, however often the label is saved.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto* fromText = Open(TextLabelTemplate(), out + "every.lbt");
        ASSERT_NE(fromText, nullptr);
        ExpectSame(first, TextForm(*fromText, "fromtext.lbt"), "the text form");
        ExpectSame(printed, Printed(*fromText, "fromtext"));
        const TLabel& label = *fromText->GetLabel();
        EXPECT_EQ(label.GetLabelWidth(), 8000);
        EXPECT_EQ(label.GetLabelHeight(), 5000);
        // The variable keeps the name it was saved with.
        EXPECT_NE(FindVarByName(label.GetVariables(), "Article", -1), nullptr);
        ASSERT_TRUE(WriteAs(*fromText, LabelTemplate(), out + "every.lbl")) << fromText->GetLastError();
        manager->CloseDoc(*fromText);
        fromFile = Open(LabelTemplate(), out + "every.lbl");
        ASSERT_NE(fromFile, nullptr);
        ASSERT_TRUE(WriteAs(*fromFile, TextLabelTemplate(), out + "every.lbt")) << fromFile->GetLastError();
        manager->CloseDoc(*fromFile);
    }
    if (const char* keep = std::getenv("KAVEX_KEEP_ROUND_TRIP"))
        std::filesystem::copy(out, keep, std::filesystem::copy_options::recursive |
                                             std::filesystem::copy_options::overwrite_existing);
}

} // namespace

namespace {

// The documented example label made 80 x 50 mm by hand, on a roll of its
// width and the offset, naming no paper of the system (paper id 0): its sizes, offsets,
// gaps and paper stay what the file says through any number of saves in
// both forms, and so does what it prints.
TEST_F(LabelRoundTrip, AHandWrittenLabelKeepsItsSizesThroughEverySave)
{
    std::string text = ReadText(std::string(KAVEX_TEST_DATA) + "/labels/example.lbt");
    const auto set = [&](const std::string& key, const std::string& value) {
        const size_t at = text.find("\n" + key + "=");
        ASSERT_NE(at, std::string::npos) << key;
        const size_t end = text.find('\r', at + 1);
        text.replace(at + 1, end - at - 1, key + "=" + value);
    };
    for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
             {"label6", "\"Shelf\""},
             {"labelset4", "8150"}, {"labelset5", "5000"}, {"labelset6", "8000"}, {"labelset7", "5000"},
             {"labelset8", "150"}, {"labelset9", "0"}, {"labelset13", "300"},
             {"labelset18", "8150"}, {"labelset19", "5000"},
             {"labelset21", "80"}, {"labelset22", "50"}, {"labelset23", "1.5"}, {"labelset26", "3"},
             {"labelset27", "81.5"}, {"labelset28", "50"}})
        set(key, value);
    const std::string path = out + "hand.lbt";
    testsupport::WriteFile(path, text);

    std::string printedFirst;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        for (TDocTemplate* form : {TextLabelTemplate(), LabelTemplate()}) {
            const bool textForm = form == TextLabelTemplate();
            lumoDocument* doc = Open(form, textForm ? path : out + "hand.lbl");
            ASSERT_NE(doc, nullptr);
            const TLabelSettings& s = doc->GetLabel()->Settings;
            EXPECT_EQ(s.LabelSize, (TSizePair{8000, 5000}));
            EXPECT_EQ(s.LabelOffset, (TSizePair{150, 0}));
            EXPECT_EQ(s.Gap, (TSizePair{0, 300}));
            EXPECT_EQ(s.PaperSize, (TSizePair{8150, 5000}));
            EXPECT_DOUBLE_EQ(s.LabelSizeUnits.X.Value, 80.0);
            EXPECT_DOUBLE_EQ(s.LabelSizeUnits.Y.Value, 50.0);
            const TPrinted printed = Printed(*doc, "hand");
            if (printedFirst.empty())
                printedFirst = printed.file;
            ExpectSame(printedFirst, printed.file, "the print file");
            ASSERT_TRUE(WriteAs(*doc, textForm ? LabelTemplate() : TextLabelTemplate(),
                                textForm ? out + "hand.lbl" : path))
                << doc->GetLastError();
            manager->CloseDoc(*doc);
        }
    }
}

} // namespace

namespace {

// The text form of a stock's label (a stock has no text file of its own).
std::string StockText(TLabel& label, const std::string& path)
{
    label.SetProfileForm(true);
    label.File().SetProfilePath(path);
    const bool written = label.File().Write();
    label.SetProfileForm(false);
    label.File().SetProfilePath(std::string());
    EXPECT_TRUE(written);
    return ReadText(path);
}

// A stock on a sheet of its own paper with two columns of labels, and one on
// a roll, each opened by the designer (and bound to its printer as its
// window does) and saved, three times over: what it holds, its paper
// first, stays as it was.
struct StockCase {
    const char* name;
    bool sheets;
    bool followDefault; // the stock follows the default printer
    bool pdf = false;   // on the PDF printer
};
class StockRoundTrip : public LabelRoundTrip, public ::testing::WithParamInterface<StockCase> {};

TEST_P(StockRoundTrip, AStockKeepsWhatItHoldsThroughOpeningAndSaving)
{
    const bool sheets = GetParam().sheets;
    const char* printer = GetParam().pdf ? "Paper" : "Shelf";
    if (GetParam().pdf) {
        ASSERT_TRUE(InstallPdfPrinter(printer));
        VerifyPrinters(nullptr, false);
    }
    ASSERT_TRUE(SetDefaultPrinter(printer));
    const std::string path = out + "stock.stk";
    auto* stock = dynamic_cast<TStockDocument*>(
        manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(stock, nullptr);
    const TSizePair paper = sheets ? TSizePair{9000, 6000} : TSizePair{4500, 2500};
    {
        TLabel& label = *stock->GetLabel();
        TLumoPrinter chosen;
        ASSERT_TRUE(chosen.Bind(printer));
        // The paper as the label setup gives the printer.
        TDevModeBuffer mode = chosen.CopyDevMode();
        ASSERT_TRUE(mode.Get());
        mode.Get()->dmPaperSize = DMPAPER_USER;
        mode.Get()->dmPaperWidth = short(paper.X / 10);
        mode.Get()->dmPaperLength = short(paper.Y / 10);
        chosen.SetDevMode(mode);
        ASSERT_EQ(TLabelPrinterBinder(label).ChangePrinter(&chosen), 0);
        TLabelSettings& s = label.Settings;
        s.Sheets = sheets ? 1 : 0;
        ASSERT_EQ(s.PaperSize, paper);
        s.LabelSize = {4000, 2500};
        s.LabelOffset = sheets ? TSizePair{300, 200} : TSizePair{500, 0};
        s.Gap = {200, 400};
        s.LabelCount = sheets ? TSizePair{2, 2} : TSizePair{1, 1};
        s.Corner = {300, 300};
        s.UseDefaultPrinter = GetParam().followDefault ? 1 : 0;
        s.SetupUnits(label);
    }
    const std::string first = StockText(*stock->GetLabel(), out + "stock-made.txt");
    stock->SetDocPath(path.c_str());
    ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
    manager->CloseDoc(*stock);

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        stock = dynamic_cast<TStockDocument*>(manager->CreateDoc(StockTemplate(), path.c_str(), nullptr, dtNoAutoView));
        ASSERT_NE(stock, nullptr);
        TLabel& label = *stock->GetLabel();
        EXPECT_EQ(TLabelPrinterBinder(label).ChangePrinter(nullptr), 0);
        EXPECT_EQ(label.Settings.PaperSize, paper);
        ExpectSame(first, StockText(label, out + "stock-" + std::to_string(round) + ".txt"), "the stock");
        stock->SetDirty(true);
        ASSERT_TRUE(stock->Commit(true)) << stock->GetLastError();
        manager->CloseDoc(*stock);
    }
}

INSTANTIATE_TEST_SUITE_P(Papers, StockRoundTrip,
                         ::testing::Values(StockCase{"Sheet", true, false}, StockCase{"Roll", false, false},
                                           StockCase{"SheetOnTheDefaultPrinter", true, true},
                                           StockCase{"RollOnTheDefaultPrinter", false, true},
                                           StockCase{"SheetOnThePdfPrinter", true, false, true},
                                           StockCase{"RollOnThePdfPrinter", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace label_round_trip_test
