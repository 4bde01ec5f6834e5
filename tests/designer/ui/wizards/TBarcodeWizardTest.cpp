// The barcode wizard: where it opens and how Back walks home, the lengths
// and character set the barcode imposes, the Finish checks in their order,
// the engine's refusals, what keeps the printer from keeping a counter, the
// variable a finished wizard leaves (and the old one it releases), the
// GS1-128 hand-off with the function, inputs and readable text it makes,
// and every barcode it makes read back by zbarimg.
#include "designer/ui/wizards/TBarcodeWizard.h"

#include "components/barkern/TBarServerBase.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TClockVar.h"
#include "designer/model/variables/TEan128Operator.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/ui/wizards/TEanWizzard.h"
#include "platform/framework/TControl.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "tests/designer/BarcodeRender.h"
#include "tests/designer/MessageRecorder.h"
#include "tests/platform/framework/FrameworkTestSupport.h"
#include "tests/support/TestHome.h"

#include <functional>

#include <QCheckBox>
#include <QCoreApplication>
#include <QProcess>
#include <QWidget>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

namespace t_barcode_wizard_test {

namespace {

using R = TVariablePagesRecord;

class BarcodeWizard : public fwtest::FrameworkTest {
protected:
    static void SetUpTestSuite()
    {
        engine = new TBarServerBase(1, "", false, nullptr, false, 12);
        BarServer = engine;
    }
    static void TearDownTestSuite()
    {
        BarServer = nullptr;
        delete engine;
        engine = nullptr;
    }
    void SetUp() override
    {
        FrameworkTest::SetUp();
        InitAppIDList(std::string(KAVEX_SOURCE_DIR) + "/resources/APPI.DEF", "ENG");
        label = std::make_unique<TLabel>();
        label->PrinterScale.SetFromResolution(203, 203);
        label->ScreenScale.SetFromResolution(96, 96);
        auto any = std::make_unique<TFormat>(0, TLumoContents("Any"));
        any->AllowAll();
        any->CanIncrement = true;
        auto digits = std::make_unique<TFormat>(1, TLumoContents("Numeric"));
        digits->AllowNone();
        for (char c = '0'; c <= '9'; ++c)
            digits->Allow(uint8_t(c));
        digits->CanIncrement = true;
        label->GetFormats().push_back(std::move(any));
        label->GetFormats().push_back(std::move(digits));
        barcode = TBarcode::TBarcodeAt(label.get(), label->NextObjectId(), 1000, 1000);
        barcode->Name = "Barcode3";
        barcode->Data.Kind = 24;
        barcode->Data.FormatId = 0;
        barcode->Contents = "old";
        label->AddObject(barcode, false);
        ExtLumoError().Clear();
    }
    void TearDown() override
    {
        TDialog::SetExecuteHook(nullptr);
        label.reset();
        ClearAppIDList();
        FrameworkTest::TearDown();
    }
    TPromptVar* AddPrompted(int id, int increment, TObject* bindTo)
    {
        auto* v = new TPromptVar(label.get());
        v->ID = id;
        v->IncrementType = increment;
        v->DefaultValue = "5";
        v->Prompt = "How many?";
        v->LongName = "Old" + std::to_string(id);
        label->GetVariables().Add(v);
        if (bindTo) {
            bindTo->Var = v;
            bindTo->VarId = id;
            ++v->UseCount;
        }
        return v;
    }
    std::vector<std::string> Codes() const
    {
        std::vector<std::string> codes;
        for (int i = 0; i < ExtLumoError().GetCodeCount(); ++i) {
            int32_t code = 0;
            TLumoContents text;
            ExtLumoError().GetEntry(code, text, i);
            codes.push_back(std::to_string(code) + " " + text.narrow());
        }
        return codes;
    }
    // The wizard's finish on records set by the test (no window).
    bool Finish(TBarcodeWizard& wizard) { return wizard.CanClose(); }
    // Runs the wizard on to its GS1-128 data wizard, which drive fills in
    // before it is finished.
    int RunWithGs1Data(TBarcodeWizard& wizard, const std::function<void(TEanWizzard&)>& drive)
    {
        TDialog::SetExecuteHook([&](TDialog& d) {
            if (auto* ean = dynamic_cast<TEanWizzard*>(&d)) {
                drive(*ean);
                ean->FinishClicked();
                return ean->GetResult();
            }
            wizard.NextClicked();
            return wizard.GetResult();
        });
        return wizard.Execute();
    }

    static TBarServerBase* engine;
    std::unique_ptr<TLabel> label;
    TBarcode* barcode = nullptr;
    testsupport::TMessageRecorder messages;
};

TBarServerBase* BarcodeWizard::engine = nullptr;

// ---------------------------------------------------------------- start page

struct StartCase {
    const char* name;
    int variable; // 0 none, 1 prompted, 2 counter, 3 date
    int tool;     // 0 none, else the variable tool's kind
    int kind;
    int page;
    std::vector<int> history;
};

class BarcodeWizardStart : public BarcodeWizard, public ::testing::WithParamInterface<StartCase> {};

TEST_P(BarcodeWizardStart, OpensWhereTheDataSourceIs)
{
    const StartCase& c = GetParam();
    barcode->Data.Kind = c.kind;
    if (c.variable == 1 || c.variable == 2)
        AddPrompted(2, c.variable == 2 ? IncrementUp : IncrementNone, barcode);
    if (c.variable == 3) {
        auto* clock = new TClockVar(label.get());
        clock->ID = 4;
        clock->InputType = VarClock;
        clock->FormatID = 6;
        label->GetVariables().Add(clock);
        barcode->Var = clock;
        barcode->VarId = 4;
    }
    TBarcodeWizard wizard(nullptr, label.get(), barcode, c.tool == 0);
    if (c.tool)
        wizard.SetVariableTool(c.tool);
    EXPECT_EQ(wizard.GetStartPage(), c.page);
    ASSERT_TRUE(wizard.Create());
    EXPECT_EQ(wizard.CurrentPage, c.page);
    EXPECT_EQ(wizard.GetHistory(), c.history);
    if (c.tool == 3)
        EXPECT_EQ(wizard.Var.VarKind, R::Date);
    if (c.page > 0) {
        wizard.PrevClicked();
        EXPECT_EQ(wizard.CurrentPage, c.history.back());
    }
}

// The wizard shows no check box that does nothing: below its pages stands
// only the usage box; a barcode's defaults are not set from this wizard.
TEST_F(BarcodeWizard, OffersOnlyTheUsageCheckBoxBelowItsPages)
{
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    ASSERT_TRUE(wizard.Create());
    wizard.GetWidget()->show();
    std::vector<std::string> shown;
    for (const QCheckBox* box : wizard.GetWidget()->findChildren<QCheckBox*>())
        if (box->isVisibleTo(wizard.GetWidget()) && box->text().contains("default", Qt::CaseInsensitive))
            shown.push_back(box->text().toStdString());
    EXPECT_EQ(shown, std::vector<std::string>{});
    EXPECT_TRUE(wizard.UsageCheckBox->GetWidget()->isVisibleTo(wizard.GetWidget()));
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BarcodeWizardStart,
    ::testing::Values(StartCase{"fixed", 0, 0, 24, 0, {}}, StartCase{"prompted", 1, 0, 24, 2, {0, 1}},
                      StartCase{"counter", 2, 0, 24, 3, {0, 1}}, StartCase{"date", 3, 0, 24, 5, {0, 1}},
                      StartCase{"dateTool", 0, 3, 24, 5, {0}}, StartCase{"plainVariableTool", 0, 5, 24, 1, {0}},
                      StartCase{"gs1KindIgnoresTheTool", 0, 2, 26, 0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarcodeWizard, TheBarcodesLengthAndFormatLimitTheEntries)
{
    barcode->Data.FixedLengthValue = 0;
    TBarcodeWizard open(nullptr, label.get(), barcode, true);
    open.LoadRecords();
    open.RefreshNameAndLengths();
    EXPECT_EQ(open.General.ContentsLimit, 255);
    EXPECT_TRUE(open.General.LengthsEnabled);
    EXPECT_EQ(open.General.KindName, "Code 128");

    barcode->Data.FixedLengthFlag = 1;
    barcode->Data.FixedLengthValue = 12;
    barcode->Data.CharsetFormat = 1;
    barcode->Contents = "12345678901234";
    TBarcodeWizard fixed(nullptr, label.get(), barcode, true);
    fixed.LoadRecords();
    fixed.RefreshNameAndLengths();
    EXPECT_EQ(fixed.General.ContentsLimit, 12);
    EXPECT_EQ(fixed.General.Contents.narrow(), "123456789012");
    EXPECT_FALSE(fixed.General.LengthsEnabled);
    EXPECT_EQ(fixed.Var.CounterLength, 12);
    EXPECT_TRUE(fixed.General.FormatLocked);
    EXPECT_EQ(fixed.Var.Format, R::Numeric);
}

// ---------------------------------------------------------------- finish checks

struct CheckCase {
    const char* name;
    bool variable;
    R::Kind kind;
    const char16_t* prompt;
    const char* start;
    bool rollOver;
    bool counterPrompt;
    int message;
};

class BarcodeFinishCheck : public BarcodeWizard, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(BarcodeFinishCheck, StopsAtTheFirstMissingEntryAndChangesNothing)
{
    const CheckCase& c = GetParam();
    TPromptVar* old = AddPrompted(2, IncrementNone, barcode);
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    wizard.LoadRecords();
    wizard.General.Variable = c.variable;
    wizard.General.Contents = TLumoContents();
    wizard.Var.VarKind = c.kind;
    wizard.Var.PromptText = c.prompt;
    wizard.Var.StartValue = c.start;
    wizard.Var.RollOver = c.rollOver;
    wizard.Var.CounterPrompt = c.counterPrompt;
    wizard.Var.CounterPromptText = c.prompt;
    wizard.Var.ProgramPictures = TPictureChoice();
    EXPECT_FALSE(Finish(wizard));
    EXPECT_EQ(messages.Numbers(), std::vector<int>{c.message});
    EXPECT_EQ(barcode->Var, old);
    EXPECT_EQ(barcode->Contents.narrow(), "old");
    EXPECT_EQ(label->GetVariables().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Order, BarcodeFinishCheck,
    ::testing::Values(CheckCase{"emptyFixedContents", false, R::Prompted, u"", "1", false, false, 1010},
                      CheckCase{"emptyPrompt", true, R::Prompted, u"", "1", false, false, 1200},
                      CheckCase{"emptyStartValue", true, R::Counter, u"", "", true, true, 1201},
                      CheckCase{"rollOverWithoutLimit", true, R::Counter, u"", "1", true, true, 1258},
                      CheckCase{"counterPromptWithoutText", true, R::Counter, u"", "1", false, true, 1200},
                      CheckCase{"dateWithoutPicture", true, R::Date, u"", "1", false, false, 1202}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BarcodeWizard, TheEngineChecksTheCounterWithPrefixAndSuffix)
{
    barcode->Data.Kind = 18; // EAN-13: digits only
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    wizard.LoadRecords();
    wizard.General.Variable = true;
    wizard.Var.VarKind = R::Counter;
    wizard.Var.StartValue = "001";
    wizard.Var.Prefix = "A";
    wizard.Var.Suffix = "B";
    EXPECT_FALSE(Finish(wizard));
    ASSERT_EQ(messages.Numbers(), std::vector<int>{1150});
    const auto& codes = messages.Shown[0].codes;
    EXPECT_NE(std::find(codes.begin(), codes.end(), "15016 Contents=A001B"), codes.end());
    EXPECT_EQ(barcode->Var, nullptr);
    EXPECT_EQ(barcode->Contents.narrow(), "old");
}

// The wizard's check takes every ISBN length the kind takes and says, for
// any other, what the kind takes.
TEST_F(BarcodeWizard, TheCheckTakesEveryIsbnLengthAndSaysWhatTheKindTakes)
{
    const struct {
        const char* contents;
        const char* said;   // nullptr: taken
    } cases[] = {{"316148410", nullptr},
                 {"0306406152", nullptr},
                 {"978316148410", nullptr},
                 {"9783161484100", nullptr},
                 {"97831614841", "ISBN takes 9 digits (an ISBN-10 without its check digit), 10"},
                 {"3161484100", "the ISBN-10 check digit of 316148410 is X, not 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contents);
        barcode->Data.Kind = 21;
        barcode->Data.FormatId = 1;
        messages.Shown.clear();
        TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
        wizard.LoadRecords();
        wizard.General.Variable = false;
        wizard.General.Contents = TLumoContents(c.contents);
        EXPECT_EQ(Finish(wizard), c.said == nullptr) << ::testing::PrintToString(messages.Numbers());
        if (!c.said)
            continue;
        ASSERT_EQ(messages.Numbers(), std::vector<int>{1150});
        EXPECT_NE(messages.Shown[0].details.find(c.said), std::string::npos) << messages.Shown[0].details;
    }
}

TEST_F(BarcodeWizard, ACounterCountingDownWithRollOverIsMadeFieldByField)
{
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    wizard.LoadRecords();
    wizard.General.Variable = true;
    wizard.Var.VarKind = R::Counter;
    wizard.Var.StartValue = "007";
    wizard.Var.CounterLength = 3;
    wizard.Var.CountDown = true;
    wizard.Var.RollOver = true;
    wizard.Var.RollOverLimit = "001";
    wizard.Var.Step = 2;
    wizard.Var.LabelsPerValue = 3;
    wizard.Var.Prefix = "N";
    ASSERT_TRUE(Finish(wizard)) << ::testing::PrintToString(messages.Numbers());
    auto* v = dynamic_cast<TPromptVar*>(barcode->Var);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->ID, 1) << "the first free number from 1";
    EXPECT_EQ(v->LongName, "Barcode3");
    EXPECT_EQ(v->IncrementType, IncrementDown);
    EXPECT_EQ(v->MaxValue.narrow(), "007");
    EXPECT_EQ(v->MinValue.narrow(), "001");
    EXPECT_TRUE(v->HasMinValue && v->HasMaxValue && v->RollOver);
    EXPECT_EQ(v->DefaultType, DefaultFixed);
    EXPECT_EQ(v->FormatID, 1);
    EXPECT_EQ(v->StepInfo.StepInt, 2);
    EXPECT_EQ(v->Count, 3);
    EXPECT_EQ(v->Prefix.narrow(), "N");
    EXPECT_EQ(barcode->Contents.narrow(), "N007");
    EXPECT_TRUE(label->GetVariables().Contains(v));
    EXPECT_EQ(barcode->Data.VariableContents, 1);
}

// A counter's prompt in another script is shown whole and kept whole when
// the barcode is edited and finished again.
TEST_F(BarcodeWizard, ACounterPromptInAnotherScriptStaysWhole)
{
    TPromptVar* old = AddPrompted(2, IncrementUp, barcode);
    old->KeptPrompt = TLumoContents(u"Сколько? 幾つ?");
    old->Prompt = old->KeptPrompt.narrow();
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    std::u16string shown;
    TDialog::SetExecuteHook([&](TDialog&) {
        shown = static_cast<TEdit*>(wizard.GetDlgItem(TVariablePages::IdCounterPromptText))->GetTextW();
        wizard.FinishClicked();
        return wizard.GetResult();
    });
    ASSERT_EQ(wizard.Execute(), TObjectWizard::Accepted) << ::testing::PrintToString(messages.Numbers());
    EXPECT_EQ(TLumoContents(shown).utf8(), "Сколько? 幾つ?");
    auto* v = dynamic_cast<TPromptVar*>(barcode->Var);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->WholePrompt().utf8(), "Сколько? 幾つ?");
}

TEST_F(BarcodeWizard, TheOldVariableStaysWhileAnotherObjectUsesIt)
{
    auto* other = TBarcode::TBarcodeAt(label.get(), label->NextObjectId(), 0, 0);
    label->AddObject(other, false);
    TPromptVar* shared = AddPrompted(2, IncrementNone, barcode);
    other->Var = shared;
    other->VarId = 2;
    ++shared->UseCount;
    TPromptVar* own = AddPrompted(3, IncrementNone, nullptr);
    (void)own;
    for (int round = 0; round < 2; ++round) {
        TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
        wizard.LoadRecords();
        wizard.General.Variable = true;
        wizard.Var.VarKind = R::Prompted;
        wizard.Var.PromptText = u"Lot?";
        ASSERT_TRUE(Finish(wizard));
    }
    // The shared one stays for the other barcode; the one the first round
    // made went when the second replaced it.
    EXPECT_TRUE(label->GetVariables().Contains(shared));
    EXPECT_EQ(other->Var, shared);
    EXPECT_EQ(label->GetVariables().size(), 3u);
    EXPECT_EQ(barcode->Var->ID, 1);
}

TEST_F(BarcodeWizard, APrinterCounterOnTwoLabelsAcrossIsRefusedAndTheFlagKept)
{
    label->Settings.LabelCount.X = 2;
    label->GetSVisor().BarcodeCaps[1] = 0x01;
    label->GetSVisor().SetCounterRecord(1, 10, 9999, 4, 10); // kind, step, count, slots, longest
    barcode->Data.PrinterElement = 1;
    barcode->PrinterSideVariable = true;
    barcode->Data.OptionBits = BarOptionPrinterVariable;
    AddPrompted(2, IncrementUp, barcode);
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    wizard.LoadRecords();
    EXPECT_TRUE(wizard.ArePrinterElementsPossible());
    EXPECT_TRUE(wizard.Var.PrinterElement);
    wizard.Var.StartValue = "1";
    EXPECT_FALSE(Finish(wizard));
    ASSERT_EQ(messages.Numbers(), std::vector<int>{1335});
    EXPECT_EQ(messages.Shown[0].codes, std::vector<std::string>{"1342 "});
    EXPECT_FALSE(wizard.Var.PrinterElement) << "the element is unchecked";
    EXPECT_TRUE(barcode->PrinterSideVariable) << "a refused finish keeps the flag";
    EXPECT_EQ(barcode->Data.OptionBits, BarOptionPrinterVariable);
}

TEST_F(BarcodeWizard, APrinterKeptDateInABarcodeThatRefusesItIsReported)
{
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    wizard.LoadRecords();
    wizard.General.Variable = true;
    wizard.Var.VarKind = R::Date;
    wizard.Var.PrinterElement = true;
    wizard.Var.PrinterPictures.Fill({"DD.MM.YY"}, 0);
    wizard.Work.PrinterClockAllowed = 0;
    EXPECT_FALSE(Finish(wizard));
    ASSERT_EQ(messages.Numbers(), std::vector<int>{1528});
    EXPECT_EQ(messages.Shown[0].codes, std::vector<std::string>{"15039 "});
}

// ---------------------------------------------------------------- GS1-128

// Drives the barcode wizard to the GS1-128 data wizard and there adds the
// GTIN with a fixed value and a batch asked when printing, then Finish.
void AddGtinAndBatch(TEanWizzard& ean)
{
    const auto choose = [&](int32_t id) {
        static_cast<TListBox*>(ean.GetDlgItem(TEanWizzard::IdCatalogue))->SetSelIndex(ean.CatalogueLineOf(id));
        ean.CatalogueChoice();
        ean.NextClicked();
    };
    const auto click = [&](int id) { static_cast<TRadioButton*>(ean.GetDlgItem(id))->Click(); };
    const auto type = [&](int id, const char* text) { static_cast<TEdit*>(ean.GetDlgItem(id))->SetText(text); };
    choose(2); // 01, GTIN: check digit page
    click(TEanWizzard::IdCalculated);
    ean.NextClicked();
    click(TEanWizzard::IdFixed);
    ean.NextClicked();
    type(TEanWizzard::IdValue, "0950110153000");
    ean.NextClicked();
    ean.Add();
    choose(4); // 10, batch
    click(TEanWizzard::IdAsked);
    ean.NextClicked();
    type(315, "Batch?");
    ean.NextClicked();
}

TEST_F(BarcodeWizard, DrivenLikeAUserItMakesTheGs1FunctionAndItsReadableText)
{
    barcode->Data.Kind = 26;
    barcode->Contents = TLumoContents();
    // A variable already called like the batch's identifier and its first
    // numbered name.
    const std::string batch = FindAppID(4)->Description;
    AddPrompted(20, IncrementNone, nullptr)->LongName = batch;
    AddPrompted(21, IncrementNone, nullptr)->LongName = batch + "1";
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    int eanRuns = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        if (auto* ean = dynamic_cast<TEanWizzard*>(&d)) {
            ++eanRuns;
            AddGtinAndBatch(*ean);
            ean->FinishClicked();
            return ean->GetResult();
        }
        EXPECT_EQ(wizard.CurrentPage, 0);
        EXPECT_FALSE(wizard.CanFinish()) << "no identifier chosen yet";
        EXPECT_TRUE(wizard.CanGoNext());
        wizard.NextClicked(); // opens the GS1-128 data wizard
        return wizard.GetResult();
    });
    ASSERT_EQ(wizard.Execute(), TObjectWizard::Accepted) << ::testing::PrintToString(messages.Numbers());
    EXPECT_EQ(eanRuns, 1);
    ASSERT_EQ(label->GetOperators().size(), 1u);
    auto* fn = dynamic_cast<TEan128Operator*>(label->GetOperators()[0]);
    ASSERT_NE(fn, nullptr);
    EXPECT_EQ(std::string(fn->Name), "Ean " + std::to_string(fn->ID));
    EXPECT_EQ(fn->nVariables, 2);
    EXPECT_EQ(fn->AppID[0], 2);
    EXPECT_EQ(fn->AppID[1], 4);
    EXPECT_TRUE(fn->AutoCalcs[0]);
    EXPECT_EQ(fn->EAN->Length, 14 + 20);
    EXPECT_EQ(fn->TextEAN->Length, 14 + 20 + 4);
    ASSERT_EQ(fn->InVars.size(), 2u);
    EXPECT_EQ(fn->InVars[1]->LongName, batch + "2") << "the first free name";
    EXPECT_TRUE(fn->InVars[0]->GetConsumers().Contains(fn));
    EXPECT_EQ(barcode->Var, fn->EAN);
    EXPECT_EQ(fn->EAN->LongName, "Barcode3");
    EXPECT_EQ(barcode->Contents.narrow().substr(0, 17), std::string(1, Gs1Fnc1Marker) + "0109501101530003");
    // The readable text below the barcode, centred under it.
    TText* text = wizard.GetFoundText();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Var, fn->TextEAN);
    EXPECT_EQ(text->Contents.narrow().substr(0, 18), "(01)09501101530003");
    EXPECT_EQ(text->Rect.top, barcode->Rect.bottom);
    const int32_t barcodeWidth = barcode->Rect.right - barcode->Rect.left;
    const int32_t textWidth = text->Rect.right - text->Rect.left;
    if (textWidth < barcodeWidth)
        EXPECT_EQ(text->Rect.left - barcode->Rect.left, (barcodeWidth - textWidth) / 2);
    EXPECT_NE(std::find(label->GetObjects().begin(), label->GetObjects().end(), text), label->GetObjects().end());

    // Editing it again replaces the function: the old one, its outputs and
    // unused inputs go, the readable text follows the new outputs.
    const size_t variablesBefore = label->GetVariables().size();
    TBarcodeWizard again(nullptr, label.get(), barcode, true);
    again.LoadRecords();
    EXPECT_EQ(again.GetFoundFunction(), fn);
    EXPECT_EQ(again.GetFoundText(), text);
    EXPECT_EQ(again.GetEanData().Count, 2);
    ASSERT_TRUE(again.CanClose()) << ::testing::PrintToString(messages.Numbers());
    ASSERT_EQ(label->GetOperators().size(), 1u);
    auto* renewed = dynamic_cast<TEan128Operator*>(label->GetOperators()[0]);
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(label->GetVariables().size(), variablesBefore);
    EXPECT_EQ(text->Var, renewed->TextEAN);
    EXPECT_EQ(barcode->Var, renewed->EAN);
    EXPECT_EQ(renewed->InVars[1]->LongName, batch + "2");
}

// A prompt typed in another script is kept whole by the GS1-128 data wizard
// and shown whole when the barcode is edited again.
TEST_F(BarcodeWizard, TheGs1WizardKeepsAPromptInAnotherScript)
{
    barcode->Data.Kind = 26;
    barcode->Contents = TLumoContents();
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    const int result = RunWithGs1Data(wizard, [](TEanWizzard& ean) {
        static_cast<TListBox*>(ean.GetDlgItem(TEanWizzard::IdCatalogue))->SetSelIndex(ean.CatalogueLineOf(4));
        ean.CatalogueChoice();
        ean.NextClicked();
        static_cast<TRadioButton*>(ean.GetDlgItem(TEanWizzard::IdAsked))->Click();
        ean.NextClicked();
        static_cast<TEdit*>(ean.GetDlgItem(TEanWizzard::IdPrompt))->SetTextW(u"Партия?");
        ean.NextClicked();
    });
    ASSERT_EQ(result, TObjectWizard::Accepted) << ::testing::PrintToString(messages.Numbers());
    ASSERT_EQ(label->GetOperators().size(), 1u);
    ASSERT_EQ(label->GetOperators()[0]->InVars.size(), 1u);
    auto* batch = dynamic_cast<TPromptVar*>(label->GetOperators()[0]->InVars[0]);
    ASSERT_NE(batch, nullptr);
    EXPECT_EQ(batch->WholePrompt().utf8(), "Партия?");

    TBarcodeWizard again(nullptr, label.get(), barcode, true);
    again.LoadRecords();
    TEanWizzard ean(nullptr, label.get(), again.GetEanData());
    ASSERT_TRUE(ean.Create());
    static_cast<TListBox*>(ean.GetDlgItem(TEanWizzard::IdList))->SetSelIndex(0);
    ean.ListSelectionChanged();
    ean.Edit();
    EXPECT_EQ(TLumoContents(static_cast<TEdit*>(ean.GetDlgItem(TEanWizzard::IdPrompt))->GetTextW()).utf8(),
              "Партия?");
}

TEST_F(BarcodeWizard, CancellingTheGs1WizardCancelsTheBarcodeWizard)
{
    barcode->Data.Kind = 26;
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    TDialog::SetExecuteHook([&](TDialog& d) {
        if (dynamic_cast<TEanWizzard*>(&d))
            return IDCANCEL;
        wizard.NextClicked();
        return wizard.GetResult();
    });
    EXPECT_EQ(wizard.Execute(), TObjectWizard::Cancelled);
    EXPECT_TRUE(label->GetOperators().empty());
    EXPECT_EQ(barcode->Contents.narrow(), "old");
}

// The SSCC of the standard's own example: extension digit 1, company prefix
// 0614141, serial 234567890, check digit 8.
TEST_F(BarcodeWizard, AnSsccBarcodeOpensTheGs1WizardInSsccModeAndNamesItsFunctionSo)
{
    barcode->Data.Kind = 29;
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    const int result = RunWithGs1Data(wizard, [](TEanWizzard& ean) {
        EXPECT_EQ(ean.CurrentGroup, FindAppID(2001));
        for (const char* part : {"1", "0614141", "234567890"}) {
            static_cast<TEdit*>(ean.GetDlgItem(TEanWizzard::IdValue))->SetText(part);
            if (ean.CurrentPage == TEanWizzard::PageSource) {
                static_cast<TRadioButton*>(ean.GetDlgItem(TEanWizzard::IdFixed))->Click();
                ean.NextClicked();
                static_cast<TEdit*>(ean.GetDlgItem(TEanWizzard::IdValue))->SetText(part);
            }
            ean.NextClicked();
        }
    });
    ASSERT_EQ(result, TObjectWizard::Accepted) << ::testing::PrintToString(messages.Numbers());
    ASSERT_EQ(label->GetOperators().size(), 1u);
    const TOperator* fn = label->GetOperators()[0];
    EXPECT_EQ(std::string(fn->Name), "SSCC " + std::to_string(fn->ID));
    // One element 00 of 17 digits and its calculated check digit.
    EXPECT_EQ(barcode->Contents.narrow(), std::string(1, Gs1Fnc1Marker) + "00106141412345678908");
}

TEST_F(BarcodeWizard, ADamagedStoredFunctionOpensAndIsReplacedSafely)
{
    barcode->Data.Kind = 26;
    auto* fn = new TEan128Operator(*label, 1, label->GetVariables(), true);
    fn->nVariables = 600;      // beyond the slots
    fn->AppID[0] = 9999;       // an identifier the catalogue lacks
    fn->VariableID[0] = 77;    // an input that is not there
    label->GetOperators().push_back(fn);
    barcode->Var = fn->EAN;
    barcode->VarId = fn->EAN->ID;
    ++fn->EAN->UseCount;
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    wizard.LoadRecords();
    EXPECT_EQ(wizard.GetFoundFunction(), fn);
    EXPECT_EQ(wizard.GetEanData().Count, TEanWizData::MaxEntries);
    {
        TEanWizzard ean(nullptr, label.get(), wizard.GetEanData());
        ASSERT_TRUE(ean.Create());
        EXPECT_TRUE(ean.Lines.empty()) << "only identifiers of the catalogue are listed";
    }
    EXPECT_TRUE(wizard.CanClose());
    ASSERT_EQ(label->GetOperators().size(), 1u);
    EXPECT_NE(barcode->Var, nullptr);
}

// The GS1-128 function made again keeps its inputs' names whole: a name
// that only looks like another in 8-bit form ('???????') is no clash; a
// real one, letter case aside, still gets a number.
TEST_F(BarcodeWizard, AnInputNamedInAnotherScriptKeepsItsNameUnlessItIsTaken)
{
    barcode->Data.Kind = 26;
    AddPrompted(30, IncrementNone, nullptr)->SetWholeLongName(TLumoContents(u"Артикул"));
    auto* fn = new TEan128Operator(*label, 1, label->GetVariables(), true);
    TPromptVar* input = AddPrompted(31, IncrementNone, nullptr);
    input->SetWholeLongName(TLumoContents(u"Счётчик"));
    fn->nVariables = 1;
    fn->AppID[0] = 9999;  // an identifier the catalogue lacks: the input keeps its own name
    fn->VariableID[0] = input->ID;
    fn->InVars.Add(input);
    input->GetConsumers().push_back(fn);
    label->GetOperators().push_back(fn);
    barcode->Var = fn->EAN;
    barcode->VarId = fn->EAN->ID;
    ++fn->EAN->UseCount;
    const auto madeAgain = [&] {
        TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
        wizard.LoadRecords();
        EXPECT_TRUE(wizard.CanClose()) << ::testing::PrintToString(messages.Numbers());
        const TOperators& functions = label->GetOperators();
        return functions.size() == 1 && functions[0]->InVars.size() == 1 ? functions[0]->InVars[0]->WholeLongName().utf8()
                                                                         : std::string("(no function)");
    };
    EXPECT_EQ(madeAgain(), "Счётчик");
    AddPrompted(32, IncrementNone, nullptr)->SetWholeLongName(TLumoContents(u"СЧЁТЧИК"));
    EXPECT_EQ(madeAgain(), "Счётчик1");
}

// ---------------------------------------------------------------- read back

// Every source the wizard makes, drawn and read back by zbarimg: what it
// reads is the barcode's contents.
struct ReadCase {
    const char* name;
    int kind;
    R::Kind source; // None: fixed contents
    const char* contents;
};

class BarcodeReadBack : public BarcodeWizard, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(BarcodeReadBack, EncodesWhatTheWizardMade)
{
    const ReadCase& c = GetParam();
    if (QStandardPaths::findExecutable("zbarimg").isEmpty())
        GTEST_SKIP() << "zbarimg (zbar-tools) is not installed";
    barcode->Data.Kind = c.kind;
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    wizard.LoadRecords();
    wizard.General.Variable = c.source != R::None;
    wizard.General.Contents = TLumoContents(c.contents);
    wizard.Var.VarKind = c.source;
    wizard.Var.PromptText = u"Value?";
    wizard.Var.StartValue = c.contents;
    wizard.Var.CounterLength = int(std::string(c.contents).size());
    wizard.Var.Prefix = c.source == R::Counter ? "P" : "";
    wizard.Var.Suffix = c.source == R::Counter ? "S" : "";
    if (c.source == R::Date) {
        wizard.Var.ProgramPictures.Fill({"DDMMYYYY"}, 0);
        wizard.Var.ListKind = R::Date;
    }
    ASSERT_TRUE(Finish(wizard)) << ::testing::PrintToString(messages.Numbers());
    if (c.source == R::Prompted)
        barcode->SetContents(TLumoContents(c.contents), -1, 0);
    barcode->RecalcSize();
    const QImage image = testsupport::RenderBarcode(*label, *barcode);
    const std::string png = testsupport::Home() + "/" + c.name + ".png";
    ASSERT_TRUE(image.save(QString::fromStdString(png)));
    QProcess reader;
    reader.start("zbarimg", {"--quiet", "--raw", QString::fromStdString(png)});
    ASSERT_TRUE(reader.waitForFinished(20000));
    const std::string read = reader.readAllStandardOutput().trimmed().toStdString();
    EXPECT_EQ(read, barcode->Contents.narrow());
}

INSTANTIATE_TEST_SUITE_P(
    Sources, BarcodeReadBack,
    ::testing::Values(ReadCase{"fixedCode128", 24, R::None, "Fixed 128"},
                      ReadCase{"fixedQr", 75, R::None, "Fixed QR"},
                      ReadCase{"fixedCode39", 4, R::None, "CODE 39"},
                      ReadCase{"promptedCode128", 24, R::Prompted, "LOT42"},
                      ReadCase{"counterCode128", 24, R::Counter, "0042"},
                      ReadCase{"counterQr", 75, R::Counter, "17"},
                      ReadCase{"dateCode128", 24, R::Date, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace

namespace {

// Pictures of the barcode wizard's first page and of the GS1-128 data
// wizard's list page, for a look at them on a real display: run under
// Xvfb with QT_QPA_PLATFORM=xcb and KAVEX_SCREENSHOT_DIR set.
TEST_F(BarcodeWizard, DISABLED_Screenshots)
{
    const char* folder = std::getenv("KAVEX_SCREENSHOT_DIR");
    if (!folder)
        GTEST_SKIP() << "KAVEX_SCREENSHOT_DIR is not set";
    const auto shoot = [&](TDialog& dialog, const char* name) {
        QWidget* w = dialog.GetWidget();
        ASSERT_NE(w, nullptr);
        w->show();
        w->adjustSize();
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QString::fromStdString(std::string(folder) + "/" + name)));
    };
    barcode->Contents = "4006381333931";
    barcode->Data.Kind = 18;
    TBarcodeWizard wizard(nullptr, label.get(), barcode, true);
    ASSERT_TRUE(wizard.Create());
    shoot(wizard, "barcode-wizard-first-page.png");

    TEanWizData data(label.get());
    {
        TEanWizzard ean(nullptr, label.get(), data);
        ASSERT_TRUE(ean.Create());
        AddGtinAndBatch(ean);
        ASSERT_EQ(ean.CurrentPage, TEanWizzard::PageList);
        static_cast<TListBox*>(ean.GetDlgItem(TEanWizzard::IdList))->SetSelIndex(0);
        ean.ListSelectionChanged();
        shoot(ean, "gs1-128-wizard-list-page.png");
    }
}

} // namespace

}  // namespace t_barcode_wizard_test
