// Texts and barcodes drawn with the variable tools and set up in their
// wizards, printed on the virtual label printer: a counter the program
// keeps, the date, a counter the printer keeps, a prompted barcode.
#include "tests/designer/PrintJobTestSupport.h"
#include "designer/model/document/TLabelEditor.h"

#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/ApplicationState.h"
#include "designer/model/variables/TVar.h"
#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "platform/framework/TListBox.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"

#include <QDate>

#include <functional>
#include <regex>

#include <gtest/gtest.h>

namespace wizard_print_test {

using namespace printjobtest;

namespace {

class WizardPrint : public PrintJobTest {
protected:
    void SetUp() override
    {
        PrintJobTest::SetUp();
        savedKind = PreselectedVariableKind;
        // The program's date and time pictures, as its start reads them.
        ReadPicturesDef(std::string(KAVEX_SOURCE_DIR) + "/resources");
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        PreselectedVariableKind = savedKind;
        DefaultPictures.clear();
        PrintJobTest::TearDown();
    }

    // Draws a new object of type with the variable tool's sub-command kind;
    // answer fills the wizard's pages as a user would before Finish.
    TObject* Draw(TLabel& label, uint32_t type, int kind, const std::function<void(TObjectWizard&)>& answer,
                  unsigned flags = TLabelEditor::CreateNoSizing)
    {
        PreselectedVariableKind = kind;
        TDialog::SetExecuteHook([&](TDialog& dialog) {
            auto* wizard = dynamic_cast<TObjectWizard*>(&dialog);
            if (!wizard)
                return IDCANCEL;
            answer(*wizard);
            wizard->FinishClicked();
            return wizard->GetResult();
        });
        const size_t before = label.GetObjects().size();
        // At 4 mm from the label's corner, wherever the view stands.
        const RECT at = label.LabelToDeviceRect(RECT{400, 400, 400, 400});
        EXPECT_EQ(TLabelEditor(label).CreateObject(type, POINT{at.left, at.top}, flags, 0), 0);
        TDialog::SetExecuteHook(nullptr);
        for (const auto& box : boxes)
            ADD_FAILURE() << "message: " << QString::fromStdU16String(box.text).toStdString();
        return label.GetObjects().size() == before + 1 ? label.GetSelection().front() : nullptr;
    }
    static void Type(TObjectWizard& wizard, int id, const char* text)
    {
        static_cast<TEdit*>(wizard.GetDlgItem(id))->SetText(text);
    }
    // The drawn text in a face of this system (the designer draws it).
    static void UseSystemFont(TObjectWizard& wizard)
    {
        auto* text = static_cast<TText*>(wizard.GetObject());
        SetLogFontFace(&text->Font, "Liberation Sans");
        text->FontHeight = 140;
        text->UpdatePrinterMetrics();
    }

    std::string Print(lumoDocument* doc, int quantity)
    {
        const std::string target = out + "job.prn";
        client->GetPrintJob().Print(doc, PrintOrderOf(quantity, 0, 1, 1, target.c_str(), 1));
        return ReadText(target);
    }
    // The texts drawn on the pages, in order.
    static std::vector<std::string> Texts(const std::string& printed)
    {
        std::vector<std::string> texts;
        for (const std::string& line : Lines(printed, "TEXT "))
            texts.push_back(line.substr(line.find('"') + 1, line.rfind('"') - line.find('"') - 1));
        return texts;
    }

    int savedKind = -1;
};

TEST_F(WizardPrint, ACounterTextCountsFromItsStartValueOnEveryLabel)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false, true);
    ASSERT_NE(doc, nullptr);
    TObject* text = Draw(*doc->GetLabel(), ObjectText, 2, [](TObjectWizard& wizard) {
        EXPECT_EQ(wizard.CurrentPage, TTextWizard::PageCounter);
        UseSystemFont(wizard);
        Type(wizard, 314, "41");
    });
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->Var, nullptr);
    EXPECT_EQ(text->Var->IncrementType, IncrementUp);
    const std::vector<std::string> texts = Texts(Print(doc, 3));
    ASSERT_EQ(texts.size(), 3u) << ReadText(out + "job.prn");
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(std::regex_match(texts[i], std::regex("0*" + std::to_string(41 + i)))) << texts[i];
}

TEST_F(WizardPrint, ADateTextPrintsTodaysDateInItsPicture)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false, true);
    ASSERT_NE(doc, nullptr);
    TObject* text = Draw(*doc->GetLabel(), ObjectText, 3, [](TObjectWizard& wizard) {
        EXPECT_EQ(wizard.CurrentPage, TTextWizard::PageClock);
        UseSystemFont(wizard);
        auto* pictures = static_cast<TComboBox*>(wizard.GetDlgItem(316));
        ASSERT_GT(pictures->GetCount(), 0);
        pictures->SetSelIndex(0);
    });
    ASSERT_NE(text, nullptr);
    ASSERT_NE(text->Var, nullptr);
    EXPECT_EQ(text->Var->FormatID, 6) << "a date";
    const std::vector<std::string> texts = Texts(Print(doc, 2));
    ASSERT_EQ(texts.size(), 2u);
    const QDate today = QDate::currentDate();
    const std::string day = QString::asprintf("%02d", today.day()).toStdString();
    const std::string year = QString::number(today.year() % 100).rightJustified(2, '0').toStdString();
    for (const std::string& printed : texts) {
        EXPECT_NE(printed.find(day), std::string::npos) << printed;
        EXPECT_NE(printed.find(year), std::string::npos) << printed;
        EXPECT_EQ(printed, texts.front());
    }
}

TEST_F(WizardPrint, ACounterThePrinterKeepsIsSentOnceAndCountsOnThePrinter)
{
    // The driver asks for the variables it keeps and for the texts.
    InstallLabelPrinter("Line", {{"Answer6094", "4"}, {"Requests6094", "310|0;316|0;321|0;301|3"}});
    lumoDocument* doc = NewDocument("Line", true, true);
    ASSERT_NE(doc, nullptr);
    TObject* object = Draw(*doc->GetLabel(), ObjectText, 2, [](TObjectWizard& wizard) {
        // The printer's own font prints printer counters.
        auto* text = static_cast<TText*>(wizard.GetObject());
        SetLogFontFace(&text->Font, "Kavex 4");
        text->UpdatePrinterMetrics();
        Type(wizard, 314, "7");
        static_cast<TCheckBox*>(wizard.GetDlgItem(1590))->SetCheck(BF_CHECKED);
    });
    ASSERT_NE(object, nullptr);
    ASSERT_NE(object->Var, nullptr);
    EXPECT_TRUE(object->PrinterSideVariable);
    const std::string printed = Print(doc, 3);
    // The printer steps the counter itself, so the three labels are one page
    // of three copies: the page tells the printer the counter's first value
    // once, and the text's object record names the variable, so the printer
    // draws the counter on each copy.
    const std::vector<std::string> records = Lines(printed, "DRIVER 6121");
    ASSERT_EQ(records.size(), 1u) << printed;
    EXPECT_EQ(records.front().substr(0, 51),
              "DRIVER 6121 SIZE 363 VARIABLE " + std::to_string(object->Var->ID) + " KIND 316 \"7\" STEP 1")
        << records.front();
    const std::vector<std::string> objects = Lines(printed, "DRIVER 6095 SIZE 110 OBJECT");
    ASSERT_EQ(objects.size(), 1u) << printed;
    EXPECT_NE(objects.front().find("VARIABLE " + std::to_string(object->Var->ID)), std::string::npos) << objects.front();
    const std::vector<std::string> pages = Lines(printed, "DRIVER 6098");
    ASSERT_EQ(pages.size(), 1u) << printed;
    EXPECT_NE(pages.front().find("PAGE COPIES 3"), std::string::npos) << pages.front();
    EXPECT_NE(printed.find("ENDJOB 3 PAGES 3"), std::string::npos) << printed;
}

TEST_F(WizardPrint, APromptedBarcodePrintsTheValueItWasGiven)
{
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false, true);
    ASSERT_NE(doc, nullptr);
    TObject* barcode = Draw(*doc->GetLabel(), ObjectBarcode, 1, [](TObjectWizard& wizard) {
        EXPECT_EQ(wizard.CurrentPage, TBarcodeWizard::PagePrompt);
        Type(wizard, 315, "Article?");
    });
    ASSERT_NE(barcode, nullptr);
    ASSERT_NE(barcode->Var, nullptr);
    // The value given from outside, as a command file or the print
    // dialog gives it.
    ASSERT_EQ(doc->GetLabel()->SetVariableValueByName(barcode->Var->LongName.c_str(), TLumoContents("4711"), -9999, 0), 0);
    Print(doc, 1);
    EXPECT_EQ(RunCommand("zbarimg -q --raw " + out + "job-1.png 2>/dev/null"), "4711\n");
}

// Barcode kinds with each source of their data, read back off the printed
// pages: fixed contents, a prompted value, a counter and the date.
struct BarcodeCase {
    const char* name;
    int kind;
    int source; // 0 fixed, 1 prompted, 2 counter, 3 date
    const char* data;
    const char* first;  // what the first label reads (a pattern)
    const char* second; // and the second
};

class WizardBarcodePrint : public WizardPrint, public ::testing::WithParamInterface<BarcodeCase> {};

TEST_P(WizardBarcodePrint, ReadsBackWhatItsSourceGave)
{
    const BarcodeCase& c = GetParam();
    InstallLabelPrinter("Shelf");
    lumoDocument* doc = NewDocument("Shelf", false, true);
    ASSERT_NE(doc, nullptr);
    const int toolKind = c.source == 0 ? -1 : c.source == 1 ? 1 : c.source == 2 ? 2 : 3;
    TObject* barcode = Draw(
        *doc->GetLabel(), ObjectBarcode, toolKind,
        [&](TObjectWizard& w) {
            auto& wizard = static_cast<TBarcodeWizard&>(w);
            wizard.Work.BarcodeType = c.kind;
            switch (c.source) {
            case 0:
                static_cast<TRadioButton*>(wizard.GetDlgItem(TBarcodeWizard::IdFixed))->Click();
                Type(wizard, TBarcodeWizard::IdContents, c.data);
                break;
            case 1:
                Type(wizard, 315, "Value?");
                Type(wizard, 321, "20"); // the value's length
                break;
            case 2: Type(wizard, 314, c.data); break;
            default: {
                auto* pictures = static_cast<TComboBox*>(wizard.GetDlgItem(316));
                ASSERT_GT(pictures->GetCount(), 0);
                pictures->SetSelIndex(0);
            }
            }
        },
        c.source == 0 ? 0u : TLabelEditor::CreateNoSizing);
    ASSERT_NE(barcode, nullptr);
    EXPECT_EQ(static_cast<TBarcode*>(barcode)->Data.Kind, c.kind);
    if (c.source == 1)
        ASSERT_EQ(doc->GetLabel()->SetVariableValueByName(barcode->Var->LongName.c_str(), TLumoContents(c.data), -9999, 0),
                  0);
    Print(doc, 2);
    std::string first = c.first, second = c.second;
    if (c.source == 3) {
        // The date's picture is the first of the program's list: it holds
        // the day of the month.
        const std::string day = QString::asprintf("%02d", QDate::currentDate().day()).toStdString();
        first = second = ".*" + day + ".*";
    }
    const std::string read1 = RunCommand("zbarimg -q --raw " + out + "job-1.png 2>/dev/null");
    const std::string read2 = RunCommand("zbarimg -q --raw " + out + "job-2.png 2>/dev/null");
    EXPECT_TRUE(std::regex_match(read1, std::regex(first + "\n"))) << read1;
    EXPECT_TRUE(std::regex_match(read2, std::regex(second + "\n"))) << read2;
}

INSTANTIATE_TEST_SUITE_P(
    KindsAndSources, WizardBarcodePrint,
    ::testing::Values(BarcodeCase{"code128Fixed", 24, 0, "ABC-123", "ABC-123", "ABC-123"},
                      BarcodeCase{"code39Counter", 4, 2, "41", "0*41", "0*42"},
                      BarcodeCase{"ean13Prompted", 18, 1, "400638133393", "4006381333931", "4006381333931"},
                      BarcodeCase{"code128Counter", 24, 2, "1000", "0*1000", "0*1001"},
                      BarcodeCase{"qrPrompted", 75, 1, "Lot 7", "Lot 7", "Lot 7"},
                      BarcodeCase{"qrDate", 75, 3, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

}  // namespace wizard_print_test
