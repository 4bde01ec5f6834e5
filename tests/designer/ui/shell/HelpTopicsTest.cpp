// Every dialog and every wizard page asks the help for a topic that has a
// page of real text in the help the program ships (the help folder beside
// the program, found as the program finds it).
#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TFormat.h"
#include "designer/ui/objects/TRichEditDialog.h"
#include "designer/ui/printing/APXProdDialog.h"
#include "designer/ui/printing/AddPrinterDialog.h"
#include "designer/ui/printing/TSelectPrinter.h"
#include "designer/ui/printing/TSimulateDialog.h"
#include "designer/ui/frame/TLangDialog.h"
#include "designer/ui/view/PropertiesDialog.h"
#include "designer/ui/view/TAlignDialog.h"
#include "designer/ui/view/TZoomDialog.h"
#include "designer/ui/wizards/TAdvancedExport.h"
#include "designer/ui/wizards/TBarcodeWizard.h"
#include "designer/ui/wizards/TEanWizzard.h"
#include "designer/ui/wizards/TLabelSetupSubDialogs.h"
#include "designer/ui/wizards/TLabelWizard.h"
#include "designer/ui/wizards/TOpenWizard.h"
#include "designer/ui/wizards/TShapeWizards.h"
#include "designer/ui/wizards/TTextWizard.h"
#include "designer/ui/wizards/TVariableWizard.h"
#include "tests/designer/ui/shell/HelpPages.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <type_traits>

namespace help_topics_test {

namespace {

class HelpTopics : public fwtest::FrameworkTest {
protected:
    void SetUp() override
    {
        FrameworkTest::SetUp();
        // The help file names as the program's start-up sets them (English).
        SetHelpFileNames(1);
        BarServer = &engine;
        InitAppIDList(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF", "ENG");
        label = std::make_unique<TLabel>();
        label->PrinterScale.SetFromResolution(203, 203);
        label->ScreenScale.SetFromResolution(96, 96);
        auto any = std::make_unique<TFormat>(0, TLumoContents("Any"));
        any->AllowAll();
        any->CanIncrement = true;
        label->GetFormats().push_back(std::move(any));
    }
    void TearDown() override
    {
        label.reset();
        BarServer = nullptr;
        HtmlHelpFileName[0] = WinHelpFileName[0] = '\0';
        FrameworkTest::TearDown();
    }

    // Every topic a wizard asks for on each of its pages, with each kind of
    // variable where its pages depend on it.
    template <typename Wizard>
    void CollectPages(const char* name, Wizard& wizard)
    {
        for (int page = 0; page < wizard.GetPageCount(); ++page) {
            wizard.CurrentPage = page;
            if constexpr (std::is_base_of_v<TVariableWizard, Wizard>) {
                using R = TVariablePagesRecord;
                for (R::Kind kind : {R::None, R::Prompted, R::Counter, R::Date, R::Time}) {
                    wizard.Var.VarKind = kind;
                    Add(name, wizard.GetHelpTopic(), page);
                }
            } else {
                Add(name, wizard.GetHelpTopic(), page);
            }
        }
    }
    void Add(const std::string& name, int topic, int page = -1)
    {
        topics[topic].insert(page < 0 ? name : name + " page " + std::to_string(page));
    }

    TBarServerBase engine{1, "", false, nullptr, false, 12};
    std::unique_ptr<TLabel> label;
    std::map<int, std::set<std::string>> topics;  // topic -> the windows asking for it
};

TEST_F(HelpTopics, EveryDialogAndWizardPageFindsARealPage)
{
    ASSERT_TRUE(HtmlHelpFileName[0]);

    // The wizards, page by page.
    auto* text = new TText(label.get(), label->NextObjectId(), 10, 10);
    label->AddObject(text, false);
    TTextWizard textWizard(nullptr, label.get(), text, false);
    CollectPages("text wizard", textWizard);
    TBarcode* barcode = TBarcode::TBarcodeAt(label.get(), label->NextObjectId(), 1000, 1000);
    label->AddObject(barcode, false);
    TBarcodeWizard barcodeWizard(nullptr, label.get(), barcode, true);
    CollectPages("barcode wizard", barcodeWizard);
    TEanWizData gs1(label.get());
    TEanWizzard gs1Wizard(nullptr, label.get(), gs1);
    CollectPages("GS1-128 wizard", gs1Wizard);
    TRectangle box(label.get(), 1, 0, 0, 3000, 2000, false, false, false);
    TRectWizard boxWizard(nullptr, label.get(), &box, true);
    CollectPages("box wizard", boxWizard);
    TRectangle ellipse(label.get(), 2, 0, 0, 3000, 2000, false, false, true);
    TEllipseWizard ellipseWizard(nullptr, label.get(), &ellipse, true);
    CollectPages("ellipse wizard", ellipseWizard);
    TOpenWizard openWizard(nullptr);
    CollectPages("open wizard", openWizard);
    TLabelWizard labelWizard(nullptr, nullptr, nullptr);
    CollectPages("label wizard", labelWizard);

    // The help dialogs: their topic is the one they ask for.
    TLangDialog language(nullptr);
    Add("language dialog", language.GetHelpTopic());
    TAdvancedExport targets(nullptr);
    Add("export targets", targets.GetHelpTopic());
    PropertiesDialog properties(nullptr, label.get());
    Add("label properties", properties.GetHelpTopic());
    char printer[260] = "Gone";
    TSelectPrinter choose(nullptr, printer, TLumoContents("Kavex KDesigner Label Printer"));
    Add("printer choice", choose.GetHelpTopic());
    // Help dialogs that need a print job or a label setup to be made: their
    // topic is their resource.
    Add("print dialog", APXProdDialog::ResourceId);
    Add("simulation window", TSimulateDialog::ResourceId);
    Add("multiband dialog", TMultibandDlg::ResourceId);
    Add("variable size dialog", TVarLabelSizeDlg::ResourceId);

    // Dialogs without help of their own: F1 asks for their resource's topic.
    TZoomXfer zoom{};
    TZoomDialog zoomDialog(nullptr, true, zoom);
    Add("zoom dialog", zoomDialog.GetResId());
    int32_t flags = 0;
    TAlignDialog align(nullptr, &flags);
    Add("align dialog", align.GetResId());
    TRichEditDialog rich(nullptr, std::string());
    Add("rich-text editor", rich.GetResId());
    TParagraphTextDialog paragraph(nullptr, std::u16string());
    Add("paragraph text", paragraph.GetResId());
    TAddPrnDlg noPrinter(nullptr);
    Add("no-printer notice", noPrinter.GetResId());

    EXPECT_GE(topics.size(), 35u);
    for (const auto& [topic, windows] : topics) {
        std::string who;
        for (const std::string& w : windows)
            who += w + "; ";
        EXPECT_EQ(helptest::PageFault(topic), "") << "topic " << topic << " of " << who;
    }
    // The help's own pages: the contents and the page for unknown topics.
    EXPECT_FALSE(HelpPageUrl(HtmlHelpFileName, -1).empty());
    EXPECT_NE(HelpPageUrl(HtmlHelpFileName, HelpFallbackTopic).find("no-topic.html"), std::string::npos);
}

} // namespace

}  // namespace help_topics_test
