// A text in the scalable resident font of the virtual label printer, on a
// label printed through the printer's driver, keeps the size the user gives
// it: picked in the text wizard's font dialog, typed in the text bar's size
// box, saved and opened again, and printed by the printer at that size.
#include "tests/designer/PrintJobTestSupport.h"
#include "tests/designer/ui/shell/TLumoFrameTestSupport.h"

#include "components/lbars/CommandIds.h"
#include "designer/model/document/TLabelPrinterBinder.h"
#include "designer/ui/shell/TTextControlBar.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "drivers/VirtualCardPrinter.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "tests/designer/NeighbourTestSupport.h"

#include <QApplication>
#include <QDialog>
#include <QListWidget>
#include <QSpinBox>
#include <QTimer>

#include <cmath>

namespace resident_font_size_test {

namespace {

using namespace printjobtest;

class ResidentFontSize : public frametest::FrameTest {
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        // The virtual label printer of a fresh installation (203 dpi), bound
        // to its driver for this test only.
        for (const char* name : {VirtualDriverName, VirtualDriverFormerName, PdfDriverName})
            savedDrivers.emplace_back(name, FindPrinterDriver(name));
        RegisterKavexDrivers();
        // The printer is this test's: the tests after it find the printers
        // and the default as they were.
        hadPrinter = FindPrinterEntry(FreshVirtualPrinterName, &previousEntry);
        GetDefaultPrinter(previousDefault);
        neighbourtest::InstallPrinter(FreshVirtualPrinterName, true);
        // The text bar's defaults, which the bar takes from the printer.
        savedFontName = DeskTop.TextBarFontName;
        savedFontType = DeskTop.TextBarFontType;
        savedFontKind = DeskTop.TextBarFontKind;
        MakeFrame(true, false);
        bar = new TTextControlBar(frame_, 11101, "Text");
        frame_->SetControlBar(0, bar);
        frame_->Create();
        BarsLibrary.TextBarSetTarget(bar->GetHandle());
        manager = std::make_unique<lumoDocManager>(dmMDI | dmMenu, nullptr);
        RegisterDocTemplates(*manager);
        client = std::make_unique<lumoClient>();
    }
    void TearDown() override
    {
        CloseWindow();
        client.reset();
        manager.reset();
        for (const auto& [name, driver] : savedDrivers)
            RegisterPrinterDriver(name, driver, name != VirtualDriverFormerName);
        if (!hadPrinter)
            DeletePrinterEntry(FreshVirtualPrinterName);
        else
            AddPrinterEntry(previousEntry);
        if (!previousDefault.empty())
            SetDefaultPrinter(previousDefault.c_str());
        DeskTop.TextBarFontName = savedFontName;
        DeskTop.TextBarFontType = savedFontType;
        DeskTop.TextBarFontKind = savedFontKind;
        FrameTest::TearDown();
    }

    // The document in a label window of the frame, bound to its printer as
    // the application binds a label whose window opens.
    void ShowWindow(lumoDocument& doc)
    {
        view = new lumoView(doc);
        child = new TMDIChild(*frame_->GetMDIClient(), "label", view);
        child->Create();
        EXPECT_EQ(view->ChangePrinterAndRedraw(), 0);
        Drain();
    }
    void CloseWindow()
    {
        delete child;
        child = nullptr;
        view = nullptr;
    }

    // A text picked in the wizard's font dialog: the face and the size in
    // whole points, as the user picks them.
    void PickInWizard(TText& text, const char* face, int points)
    {
        TTextWizard wizard(nullptr, label, &text, false);
        ASSERT_TRUE(wizard.Create());
        bool picked = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            auto* list = dialog ? dialog->findChild<QListWidget*>("fonts") : nullptr;
            auto* size = dialog ? dialog->findChild<QSpinBox*>("size") : nullptr;
            const auto found = list ? list->findItems(face, Qt::MatchExactly) : QList<QListWidgetItem*>();
            if (!dialog || !size || found.isEmpty()) {
                if (dialog)
                    dialog->reject();
                return;
            }
            list->setCurrentItem(found.front());
            size->setValue(points);
            picked = true;
            dialog->accept();
        });
        wizard.ChooseFont();
        ASSERT_TRUE(picked) << "the dialog offers " << face;
        ASSERT_TRUE(wizard.CanClose());
    }

    // The size typed in the text bar's size box for the selected text.
    void TypeInTextBar(TText& text, const char* points)
    {
        label->DeselectAll();
        label->SetObjectSelected(&text, true);
        bar->UpdateButtonStates();  // the idle poll: the bar follows the window and its selection
        BarsLibrary.TextBarSetSizeText(points);
        bar->HandleMessage(WM_COMMAND, CM_TEXTBAR_SIZE, 0);
        label->DeselectAll();
    }

    std::vector<std::pair<std::string, std::shared_ptr<TPrinterDriver>>> savedDrivers;
    bool hadPrinter = false;
    TPrinterEntry previousEntry;
    std::string previousDefault;
    TLumoContents savedFontName;
    decltype(DeskTop.TextBarFontType) savedFontType{};
    decltype(DeskTop.TextBarFontKind) savedFontKind{};
    TTextControlBar* bar = nullptr;
    std::unique_ptr<lumoDocManager> manager;
    std::unique_ptr<lumoClient> client;
    TLabel* label = nullptr;
    lumoView* view = nullptr;
    TMDIChild* child = nullptr;
};

// The dots of a size in tenths of a point on the 203-dpi printer.
int Dots(int tenths)
{
    return int(std::lround(tenths * 203.0 / 720.0));
}

TEST_F(ResidentFontSize, AScalableResidentFontKeepsTheSizeAskedForFromTheWizardToThePrintFile)
{
    auto* doc = dynamic_cast<lumoDocument*>(
        manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    label = doc->GetLabel();
    label->Settings.BarcodePrinting = true;
    TLumoPrinter chosen;
    ASSERT_TRUE(chosen.Bind(FreshVirtualPrinterName));
    ASSERT_EQ(TLabelPrinterBinder(*label).ChangePrinter(&chosen), 0);
    ASSERT_TRUE(label->GetSVisor().IsAttached()) << "the label goes through the driver";
    label->SetLabelSize(10160, 5080);
    label->Settings.LabelCount = {1, 1};
    ShowWindow(*doc);

    // Each text is picked at one size in the wizard and given the next in
    // the text bar: every size goes through both roads.
    struct TCase {
        const char* contents;
        int picked;         // whole points, in the wizard
        const char* typed;  // in the text bar
        int kept;           // tenths of a point
    };
    const TCase cases[] = {{"Ten", 10, "6", 60}, {"Six", 6, "24", 240}, {"TwentyFour", 24, "10", 100}};
    std::vector<TText*> texts;
    int top = 300;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.contents);
        auto* text = new TText(label, label->NextObjectId(), 300, top);
        top += 1200;
        SetLogFontFace(&text->Font, "Liberation Sans");
        text->FontHeight = 120;
        text->SetContents(TLumoContents(c.contents), -1, -1);
        text->UpdatePrinterMetrics();
        text->RecalcSize();
        label->AddObject(text, false);
        texts.push_back(text);

        PickInWizard(*text, "Kavex 4", c.picked);
        text->RecalcSize();
        EXPECT_STREQ(text->Font.lfFaceName, "Kavex 4");
        EXPECT_TRUE(text->PrinterFont);
        EXPECT_EQ(text->FontKind, FontKindScalable);
        EXPECT_EQ(text->FontHeight, c.picked * 10) << "the size picked in the wizard";
        EXPECT_EQ(-text->Font.lfHeight, Dots(c.picked * 10)) << "measured at that size";

        TypeInTextBar(*text, c.typed);
        EXPECT_EQ(text->FontHeight, c.kept) << "the size typed in the text bar";
        EXPECT_EQ(-text->Font.lfHeight, Dots(c.kept));
    }

    // Saved, closed and opened again in a window.
    const std::string path = testsupport::HomePath("resident.lbl");
    doc->SetDocPath(path.c_str());
    ASSERT_TRUE(doc->Commit(true)) << doc->GetLastError();
    CloseWindow();  // its last view gone, the document closes
    doc = dynamic_cast<lumoDocument*>(manager->CreateDoc(LabelTemplate(), path.c_str(), nullptr, dtNoAutoView));
    ASSERT_NE(doc, nullptr);
    label = doc->GetLabel();
    ShowWindow(*doc);
    ASSERT_TRUE(label->GetSVisor().IsAttached());
    ASSERT_EQ(label->GetObjects().size(), std::size(cases));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.contents);
        TText* text = nullptr;
        for (TObject* o : label->GetObjects())
            if (auto* t = dynamic_cast<TText*>(o); t && t->Contents.narrow() == c.contents)
                text = t;
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text->Font.lfFaceName, "Kavex 4");
        EXPECT_TRUE(text->PrinterFont);
        EXPECT_EQ(text->FontHeight, c.kept) << "the size read back";
        EXPECT_EQ(-text->Font.lfHeight, Dots(c.kept));
    }

    // Printed: the printer draws each text in its font at its size.
    const std::string target = testsupport::HomePath("resident.prn");
    client->GetPrintJob().Print(doc, PrintOrderOf(1, 0, 1, 1, target.c_str(), 1));
    const std::string printed = ReadText(target);
    const auto elements = Lines(printed, "DRIVER 6115 ");
    ASSERT_EQ(elements.size(), std::size(cases)) << printed;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.contents);
        const std::string quoted = std::string("\"") + c.contents + "\"";
        const auto line = std::find_if(elements.begin(), elements.end(),
                                       [&](const std::string& l) { return l.find(quoted) != std::string::npos; });
        ASSERT_NE(line, elements.end()) << printed;
        EXPECT_NE(line->find("FONT \"Kavex 4\""), std::string::npos) << *line;
        EXPECT_NE(line->find(" HEIGHT " + std::to_string(Dots(c.kept)) + " "), std::string::npos) << *line;
    }
}

} // namespace

}  // namespace resident_font_size_test
