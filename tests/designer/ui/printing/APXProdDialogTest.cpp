// The print dialog: the order of the prompted variables, the rows and their
// scrolling, the texts offered, the checks before anything is stored, the
// results and the print options.
#include "designer/ui/printing/APXProdDialog.h"

#include "tests/designer/MessageRouteTestSupport.h"
#include "tests/designer/VarTestSupport.h"
#include "tests/support/WidgetApplication.h"

#include "components/lgood/TNumEdit.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/framework/KeyboardInput.h"
#include "platform/framework/TAccelTable.h"
#include "platform/framework/TFrameWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

#include <cstring>
#include <functional>

namespace apx_prod_dialog_test {

using vartest::TTestObject;

namespace {

// Fixture for running the print dialog without a user. A test fills the label through Prompt
// (variables) and Show (the objects that place them), then calls Run, which executes the dialog
// with a callback in the user's place. What the dialog stores is read afterwards from the
// variables, params, dialogSwitch and DeskTop.ExpressPrintSettings.
class PrintDialog : public designertest::MessageRouteFixture {
protected:
    PrintDialog() : MessageRouteFixture("1054=A value is required.\n1020=Characters not allowed.\n", "\n", IDOK) {}

    void SetUp() override
    {
        MessageRouteFixture::SetUp();
        testsupport::WidgetApplication();
        label = vartest::LabelWithGlobalFormats();
        InitProductionParams(params);
        // These options are global and the dialog writes them even when it is cancelled, so
        // TearDown must put them back or one test would change the start of the next.
        savedOptions = DeskTop.ExpressPrintSettings;
    }
    void TearDown() override
    {
        // The hook set by Run refers to that call's own arguments, which are gone once Run
        // returns, so it must not stay installed.
        TDialog::SetExecuteHook(nullptr);
        DeskTop.ExpressPrintSettings = savedOptions;
        // The label is released while the global formats it was made with still exist; the base
        // fixture goes last, the reverse of SetUp.
        label.reset();
        GlobalFormats.clear();
        MessageRouteFixture::TearDown();
    }

    // Adds a variable the dialog will ask for: it is of the prompted type and counts as used.
    // Tests change single fields afterwards to take it out of the dialog or to alter how it is
    // checked.
    TPromptVar* Prompt(const char* name, const char* value = "")
    {
        // Ids follow the number of variables already there: the first gets 1, the second 2. A
        // variable added by hand needs an id outside this run, such as the 99 used further down.
        auto* v = new TPromptVar(label.get(), int32_t(label->GetVariables().size()) + 1);
        v->InputType = VarPrompted;
        v->LongName = name;
        v->Prompt = std::string("Enter ") + name;
        v->Value = TLumoContents(value);
        v->Length = 20;
        // With a count of 0 the dialog leaves the variable out, which
        // NoPromptedVariablesLeaveOnlyQuantityAndOptions relies on.
        v->UseCount = 1;
        // Run once for the settings made so far; a test that changes FormatID later has to call
        // UpdateFormat again.
        v->UpdateFormat();
        label->GetVariables().Add(v);
        return v;
    }
    // Places a 100 by 50 object showing v. The tests depend on its top left corner, which decides
    // when v is asked for; objects may overlap.
    TTestObject* Show(TVar* v, int left, int top)
    {
        auto* object = new TTestObject(label.get(), ObjectText, v);
        object->Rect = RECT{left, top, left + 100, top + 50};
        label->AddObject(object, false);
        return object;
    }
    // Runs the dialog; act works the hidden dialog and answers for the user.
    int Run(const std::function<int(APXProdDialog&)>& act, bool alternate = false,
            const std::function<void(APXProdDialog&)>& before = nullptr)
    {
        // The hook stands in for the user's turn: its return value is the dialog's answer, which
        // Execute maps to its own result, for example IDOK to 1. The cast to a reference throws if
        // a dialog of another type is executed.
        TDialog::SetExecuteHook([&](TDialog& d) { return act(dynamic_cast<APXProdDialog&>(d)); });
        APXProdDialog dialog(nullptr, label.get(), &params, alternate, &dialogSwitch);
        // Called on the built dialog before Execute, so a test can change the template's sizes in
        // time for the row layout or note positions before they move.
        if (before)
            before(dialog);
        return dialog.Execute();
    }
    // Reads the rows on screen from top to bottom; variables scrolled out of view are not in the
    // list.
    static std::vector<std::string> Captions(APXProdDialog& d)
    {
        std::vector<std::string> captions;
        for (int i = 0; i < d.GetVisibleRows(); ++i)
            captions.push_back(d.GetCaptionRow(i)->GetText());
        return captions;
    }
    // The index is that of the row on screen, not of the variable: with the list scrolled by one,
    // row 4 shows variable 5.
    static TEdit& Row(APXProdDialog& d, int i) { return *d.GetEntryRow(i); }
    // The cast result is used unchecked, so id must belong to a check box.
    static TCheckBox& Box(APXProdDialog& d, int id) { return *dynamic_cast<TCheckBox*>(d.GetDlgItem(id)); }

    std::unique_ptr<TLabel> label;
    TProductionParams params;
    // The dialog gets the address of this field and writes its switch back through it, so the
    // value can be read after the dialog is gone.
    uint8_t dialogSwitch = 0;
    int32_t savedOptions = 0;
};

// A variable whose prompt text is empty (a label made elsewhere, the shipped
// sample's serial) is asked for by its long name, else its short name.
TEST_F(PrintDialog, AVariableWithoutAPromptIsAskedForByItsName)
{
    TPromptVar* prompted = Prompt("prompted");
    TPromptVar* named = Prompt("Serial number");
    named->Prompt.clear();
    TPromptVar* shortName = Prompt("");
    // Prompt() always writes a text starting with "Enter", so it has to be cleared before the name
    // can take its place.
    shortName->Prompt.clear();
    std::strcpy(shortName->Name, "Serial");
    Show(prompted, 0, 0);
    Show(named, 0, 60);
    Show(shortName, 0, 120);
    std::vector<std::string> captions;
    Run([&](APXProdDialog& d) {
        // Copied out inside the callback because the dialog exists only while Run is working.
        captions = Captions(d);
        return IDCANCEL;
    });
    EXPECT_EQ(captions, (std::vector<std::string>{"Enter prompted", "Serial number", "Serial"}));
}

// Prompts and names in other scripts (read from a label file) are shown
// whole, not as their narrow forms ("?????").
TEST_F(PrintDialog, PromptsAndNamesInEveryScriptAreShownWhole)
{
    TPromptVar* prompted = Prompt("");
    prompted->KeptPrompt = TLumoContents(u"数量 📦");
    // The narrow form is filled in too, with the characters it cannot hold already lost. A dialog
    // that showed this one would fail the comparison below.
    prompted->Prompt = prompted->KeptPrompt.narrow();
    TPromptVar* named = Prompt("");
    named->Prompt.clear();
    named->KeptLongName = TLumoContents(u"Счётчик");
    named->LongName = named->KeptLongName.narrow();
    Show(prompted, 0, 0);
    Show(named, 0, 60);
    std::vector<QString> captions;
    Run([&](APXProdDialog& d) {
        for (int i = 0; i < d.GetVisibleRows(); ++i)
            captions.push_back(d.GetCaptionRow(i)->GetTitleText());
        return IDCANCEL;
    });
    EXPECT_EQ(captions, (std::vector<QString>{QString::fromUtf8("数量 📦"), QString::fromUtf8("Счётчик")}));
}

// Order is by the object's top, then by its left edge. "out" at top 0 puts "via" first, left (5,
// 10) comes before right (40, 10), low at top 50 follows, and the variable without an object comes
// last. The variables are created in a different order, so creation order cannot pass.
TEST_F(PrintDialog, AsksInTheOrderTheObjectsStandOnTheLabel)
{
    TPromptVar* low = Prompt("low");
    TPromptVar* right = Prompt("right");
    TPromptVar* unshown = Prompt("unshown");  // used, but no object shows it
    TPromptVar* left = Prompt("left");
    TPromptVar* viaFunction = Prompt("via");
    Show(low, 10, 50);
    Show(right, 40, 10);
    Show(left, 5, 10);
    // Reached through a function whose output stands at the very top.
    auto* out = new TVar(label.get(), 99);
    out->InputType = VarFunctionOutput;
    out->LongName = "out";
    label->GetVariables().Add(out);
    auto* function = new vartest::TTestOperator(*label, 1, OperatorConcatenation);
    // viaFunction has no object of its own; this link from it to out is what gives it out's place
    // on the label.
    vartest::Link(function, {viaFunction}, {out});
    label->GetOperators().push_back(function);
    Show(out, 200, 0);

    std::vector<std::string> captions;
    EXPECT_EQ(Run([&](APXProdDialog& d) {
                  captions = Captions(d);
                  return IDCANCEL;
              }),
              0);
    EXPECT_EQ(captions, (std::vector<std::string>{"Enter via", "Enter left", "Enter right", "Enter low",
                                                  "Enter unshown"}));
    // The positions are written to the variables counting from 1, and this happens even though the
    // dialog was cancelled.
    EXPECT_EQ(viaFunction->PromptOrder, 1);
    EXPECT_EQ(left->PromptOrder, 2);
    EXPECT_EQ(right->PromptOrder, 3);
    EXPECT_EQ(low->PromptOrder, 4);
    EXPECT_EQ(unshown->PromptOrder, 5);
}

// The entry rows take the font the application sets for item views, while the captions keep
// theirs. 17 points is picked up by the rows only.
TEST_F(PrintDialog, EntryRowsUseTheIconTitleFont)
{
    const QFont saved = QApplication::font("QAbstractItemView");
    QFont iconTitle("Serif", 17);
    QApplication::setFont(iconTitle, "QAbstractItemView");
    Show(Prompt("a"), 10, 10);
    int rowSize = 0, captionSize = 0;
    Run([&](APXProdDialog& d) {
        rowSize = Row(d, 0).GetWidget()->font().pointSize();
        captionSize = d.GetCaptionRow(0)->GetWidget()->font().pointSize();
        return IDCANCEL;
    });
    // The font belongs to the whole application, so it is put back before later tests create their
    // widgets.
    QApplication::setFont(saved, "QAbstractItemView");
    EXPECT_EQ(rowSize, 17);
    EXPECT_NE(captionSize, 17);
}

TEST_F(PrintDialog, NoPromptedVariablesLeaveOnlyQuantityAndOptions)
{
    // Two separate reasons to leave a variable out: its default is fixed, or nothing uses it.
    Prompt("fixed")->DefaultType = DefaultFixed;
    Prompt("unused")->UseCount = 0;
    int rows = -1, groupTop = 0, okTop = 0, height = 0;
    EXPECT_EQ(Run(
                  [&](APXProdDialog& d) {
                      rows = d.GetVisibleRows();
                      // The quantity moved up into the values' place, and
                      // everything below it with it: no empty strip above
                      // it, and the window ends a margin below the buttons.
                      const TWindow* quantity = d.GetDlgItem(APXProdDialog::IdQuantityGroup);
                      EXPECT_EQ(quantity->Attr.Y, groupTop);
                      const TWindow* ok = d.GetDlgItem(IDOK);
                      EXPECT_LT(ok->Attr.Y, okTop);
                      EXPECT_LE(d.Attr.H, ok->Attr.Y + ok->Attr.H + 12);
                      EXPECT_LT(d.Attr.H, height);
                      return IDOK;
                  },
                  false,
                  [&](APXProdDialog& d) {
                      // Noted before Execute rearranges the controls; the first callback compares
                      // the final positions with these.
                      groupTop = d.GetDlgItem(APXProdDialog::IdRowsGroup)->Attr.Y;
                      okTop = d.GetDlgItem(IDOK)->Attr.Y;
                      height = d.Attr.H;
                  }),
              1);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(params.Quantity, 1);
}

// Twelve variables with room for five rows give scroll positions 0 to 7 (12 - 5). Tab on row 4
// scrolls by one and the focus stays on row 4, which now shows variable 5. Shift+Tab on row 0
// scrolls back to 0.
TEST_F(PrintDialog, RowsScrollAndTabAtTheEdgesMovesByOneRow)
{
    // Each value is the variable's index, so the text in a row tells which variable it shows. The
    // growing tops keep them in that order.
    for (int i = 0; i < 12; ++i)
        Show(Prompt(("v" + std::to_string(i)).c_str(), std::to_string(i).c_str()), 0, i * 10);
    int low = -1, high = -1, firstAfterTab = -1, firstAfterBack = -1;
    std::string bottomText, typedKept;
    Run(
        [&](APXProdDialog& d) {
            auto* bar = dynamic_cast<TScrollBar*>(d.GetDlgItem(APXProdDialog::IdScrollBar));
            bar->GetRange(low, high);
            EXPECT_EQ(d.GetVisibleRows(), 5);
            // The Tab below scrolls this row out of view and Shift+Tab brings it back, so the text
            // has to be kept somewhere other than in the edit itself.
            Row(d, 0).SetText("typed");
            // Tab on the bottom row with variables below it.
            EXPECT_TRUE(d.GetEntryRow(4)->WantsTab());
            d.GetEntryRow(4)->HandleMessage(WM_CHAR, VK_TAB, 0);
            firstAfterTab = d.GetFirstRow();
            EXPECT_EQ(d.GetFocusRow(), 4);
            bottomText = Row(d, 4).GetText();
            // Shift+Tab on the top row with variables above it.
            BYTE keys[256] = {};
            // The high bit marks a key as held down in the Windows keyboard state, which is how
            // the row tells Shift+Tab from Tab.
            keys[VK_SHIFT] = 0x80;
            SetKeyboardState(keys);
            d.GetEntryRow(0)->HandleMessage(WM_CHAR, VK_TAB, 0);
            // Shift is released again at once, since the state would otherwise outlast this
            // message.
            keys[VK_SHIFT] = 0;
            SetKeyboardState(keys);
            firstAfterBack = d.GetFirstRow();
            EXPECT_EQ(d.GetFocusRow(), 0);
            typedKept = Row(d, 0).GetText();
            return IDCANCEL;
        },
        false, [](APXProdDialog& d) { d.GetDlgItem(APXProdDialog::IdRowsGroup)->Attr.H = 170; });
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 7);
    EXPECT_EQ(firstAfterTab, 1);
    EXPECT_EQ(bottomText, "5");
    EXPECT_EQ(firstAfterBack, 0);
    EXPECT_EQ(typedKept, "typed");  // the text of a row scrolled away is kept
}

TEST_F(PrintDialog, ATemplateWithoutRoomStillShowsOneRowAndTheScrollBar)
{
    Show(Prompt("a"), 0, 0);
    Show(Prompt("b"), 0, 10);
    // An edit height of 0 is the edge case for working out how many rows fit into the group.
    for (int editHeight : {22, 0}) {
        int rows = -1, high = -1, low = -1;
        Run(
            [&](APXProdDialog& d) {
                rows = d.GetVisibleRows();
                dynamic_cast<TScrollBar*>(d.GetDlgItem(APXProdDialog::IdScrollBar))->GetRange(low, high);
                return IDCANCEL;
            },
            false,
            [&](APXProdDialog& d) {
                // A group 10 high cannot hold even one edit of 22, yet one row must be shown.
                d.GetDlgItem(APXProdDialog::IdRowsGroup)->Attr.H = 10;
                d.GetDlgItem(APXProdDialog::IdEditTemplate)->Attr.H = editHeight;
            });
        EXPECT_EQ(rows, 1) << editHeight;
        // Two variables less the one visible row leave a single scroll step.
        EXPECT_EQ(high, 1) << editHeight;
    }
}

// With the switch at 0 the current value is offered, except that the alternate dialog offers a
// counter's entered value. With the switch at 1 the alternate dialog offers the default if the
// variable has one to offer, otherwise the entered value. The alternate dialog also makes Simulate
// the default button.
TEST_F(PrintDialog, OffersTextsByValuesGivenSwitchAndAlternateDialog)
{
    struct TCase {
        uint8_t dialogSwitch;
        bool alternate;
        int32_t increment;
        int32_t defaultType;
        const char* expected;
    };
    // Value "current", entered value "entered", default "default".
    const TCase cases[] = {
        {0, false, IncrementNone, DefaultOffered, "current"},
        {0, false, IncrementUp, DefaultOffered, "current"},
        {0, true, IncrementUp, DefaultOffered, "entered"},   // a counter offers what was entered before stepping
        {0, true, IncrementNone, DefaultOffered, "current"},
        {1, true, IncrementNone, DefaultOffered, "default"},
        {1, true, IncrementNone, DefaultNone, "entered"},
        {1, false, IncrementNone, DefaultOffered, ""},
    };
    TPromptVar* v = Prompt("v", "current");
    Show(v, 0, 0);
    for (const TCase& c : cases) {
        // The same variable serves all cases, so each field a case depends on is set anew; Value
        // stays "current" because every run is cancelled.
        v->IncrementType = c.increment;
        v->DefaultType = c.defaultType;
        v->DefaultValue = TLumoContents("default");
        v->LastValue = TLumoContents("entered");
        dialogSwitch = c.dialogSwitch;
        std::string shown;
        bool simulateDefault = false;
        Run(
            [&](APXProdDialog& d) {
                shown = Row(d, 0).GetText();
                simulateDefault = dynamic_cast<TButton*>(d.GetDlgItem(APXProdDialog::IdSimulate))->IsDefault();
                return IDCANCEL;
            },
            c.alternate);
        // The switch is an 8-bit type and would be printed as a character without the cast to int.
        EXPECT_EQ(shown, c.expected) << int(c.dialogSwitch) << c.alternate << c.increment << c.defaultType;
        EXPECT_EQ(simulateDefault, c.alternate);
    }
}

TEST_F(PrintDialog, RefusesCharactersTheFormatDoesNotAllow)
{
    TPromptVar* v = Prompt("digits");
    v->FormatID = 1;  // numeric
    // Prompt() set the format up before FormatID was changed, so it must be brought up to date
    // here.
    v->UpdateFormat();
    Show(v, 0, 0);
    std::string text;
    Run([&](APXProdDialog& d) {
        // An accepted text becomes the row's text; the refused "12a" then leaves "12" standing.
        Row(d, 0).ValidateTyping(QString("12"));
        Row(d, 0).ValidateTyping(QString("12a"));
        text = Row(d, 0).GetText();
        return IDCANCEL;
    });
    EXPECT_EQ(text, "12");
}

// All rows are checked before any variable is written. In both cases row 0 holds a good new value,
// and it must still not reach its variable because a later row is refused.
TEST_F(PrintDialog, ARefusedValueChangesNoVariableAndFocusesItsRow)
{
    TPromptVar* first = Prompt("first", "old1");
    TPromptVar* required = Prompt("required", "old2");
    required->ValueRequired = true;
    TPromptVar* digits = Prompt("digits", "7");
    digits->FormatID = 1;
    digits->UpdateFormat();
    Show(first, 0, 0);
    Show(required, 0, 10);
    Show(digits, 0, 20);

    struct TCase {
        const char* requiredText;
        const char* digitsText;
        const char* message;
        int focusedRow;
    };
    const TCase cases[] = {
        {"", "8", "A value is required.", 1},
        {"ok", "x", "", 2},  // the variable's own refusal
    };
    for (const TCase& c : cases) {
        // Emptied for each case, or the message from the first would satisfy the check in the
        // second.
        boxes.clear();
        int answers = 0;
        bool focused = false;
        const int result = Run([&](APXProdDialog& d) {
            // Should the dialog ask the hook again after the refusal, this cancels it so that Run
            // comes to an end.
            if (answers++ > 0)
                return IDCANCEL;  // the user gives up after the message
            Row(d, 0).SetText("new1");
            Row(d, 1).SetText(c.requiredText);
            Row(d, 2).SetText(c.digitsText);
            const bool closed = d.CanClose();
            focused = !closed && d.GetFocusRow() == c.focusedRow;
            return closed ? IDOK : IDCANCEL;
        });
        EXPECT_EQ(result, 0);
        ASSERT_FALSE(boxes.empty()) << c.digitsText;
        // The second case gives no text to compare; there it is enough that some message appeared.
        if (*c.message) {
            EXPECT_NE(boxes[0].text.find(u"A value is required."), std::u16string::npos);
        }
        EXPECT_TRUE(focused) << c.digitsText;
        EXPECT_EQ(first->Value.narrow(), "old1");
        EXPECT_EQ(required->Value.narrow(), "old2");
        EXPECT_EQ(digits->Value.narrow(), "7");
        // The entered value is held back along with the current one.
        EXPECT_TRUE(first->LastValue.empty());
    }
}

TEST_F(PrintDialog, AcceptedValuesQuantityAndOptionsAreStored)
{
    TPromptVar* v = Prompt("v", "old");
    Show(v, 0, 0);
    label->Settings.DefaultQuantity = 0;  // below 1: the dialog offers 1
    std::string offered;
    const int result = Run([&](APXProdDialog& d) {
        auto& quantity = *dynamic_cast<TEdit*>(d.GetDlgItem(APXProdDialog::IdQuantity));
        offered = quantity.GetText();
        quantity.SetText("0");
        EXPECT_FALSE(d.CanClose());  // out of the numeric edit's range
        quantity.SetText("12");
        Row(d, 0).SetText("new");
        Box(d, APXProdDialog::IdDialogSwitch).Check();
        Box(d, APXProdDialog::IdPrintToFile).Check();
        Box(d, APXProdDialog::IdCloseAfterPrint).Uncheck();
        // The click ends the dialog the way a user would, and the callback passes on the result it
        // set; Execute turns that into 2.
        dynamic_cast<TButton*>(d.GetDlgItem(APXProdDialog::IdSimulate))->Click();
        return d.GetResult();
    });
    EXPECT_EQ(offered, "1");
    EXPECT_EQ(result, 2);
    EXPECT_EQ(v->Value.narrow(), "new");
    // The accepted text is stored twice, as the current value and as the entered value that the
    // alternate dialog may offer later.
    EXPECT_EQ(v->LastValue.narrow(), "new");
    EXPECT_EQ(params.Quantity, 12);
    EXPECT_EQ(params.ProdKind, 0);
    EXPECT_EQ(params.SkipLabels, 0);
    EXPECT_EQ(params.PrintToFile, 1);
    // The accepted quantity also becomes the label's default, in place of the 0 it started with.
    EXPECT_EQ(label->Settings.DefaultQuantity, 12);
    EXPECT_EQ(dialogSwitch, 1);
    // The two check boxes end up in the low two bits: print to file on and close after print off
    // make 1. The mask leaves other options out of the check.
    EXPECT_EQ(DeskTop.ExpressPrintSettings & 3, 1);
}

TEST_F(PrintDialog, ResultsAreMappedAndCancelKeepsOnlyTheOptions)
{
    TPromptVar* v = Prompt("v", "old");
    Show(v, 0, 0);
    struct TCase {
        int answer;   // what the user's action ends the dialog with
        int expected;
    };
    // Both IDOK and EndPrint give 1, EndSimulate gives 2, and the two ways of cancelling give 0.
    const TCase cases[] = {{IDOK, 1}, {APXProdDialog::EndPrint, 1}, {APXProdDialog::EndSimulate, 2},
                           {APXProdDialog::EndCancel, 0}, {IDCANCEL, 0}};
    for (const TCase& c : cases)
        EXPECT_EQ(Run([&](APXProdDialog&) { return c.answer; }), c.expected) << c.answer;

    // Starts as the opposite of what the boxes are set to below, so the change from 2 to 1 proves
    // that cancelling stored the options.
    DeskTop.ExpressPrintSettings = 2;
    params.Quantity = 5;
    const int result = Run([&](APXProdDialog& d) {
        Row(d, 0).SetText("typed");
        // Typed but never accepted: params.Quantity has to stay at 5.
        d.GetDlgItem(APXProdDialog::IdQuantity)->SetWindowText("9");
        Box(d, APXProdDialog::IdPrintToFile).Check();
        Box(d, APXProdDialog::IdCloseAfterPrint).Uncheck();
        // Clicking goes through the dialog's own handling of the button, which simply returning
        // IDCANCEL from the callback would not show.
        dynamic_cast<TButton*>(d.GetDlgItem(IDCANCEL))->Click();
        return d.GetResult();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(DeskTop.ExpressPrintSettings & 3, 1);
    EXPECT_EQ(params.PrintToFile, 1);
    EXPECT_EQ(params.Quantity, 5);
    EXPECT_EQ(v->Value.narrow(), "old");
}

// Load test with 300 variables, each with a prompt of 400 characters. The dialog must list them
// all, scroll within range and accept them.
TEST_F(PrintDialog, HundredsOfLongPromptsWork)
{
    for (int i = 0; i < 300; ++i) {
        TPromptVar* v = Prompt(("v" + std::to_string(i)).c_str(), "x");
        v->Prompt = std::string(400, char('a' + i % 26));
        // The dialog also has to cope with variables that have no format.
        v->Format = nullptr;
        // Only the odd ones get an object, with tops running against the order of creation, so 150
        // variables are placed by position and 150 have no place.
        if (i % 2)
            Show(v, i, 300 - i);
    }
    int total = 0, first = -1, rows = 0;
    EXPECT_EQ(Run([&](APXProdDialog& d) {
                  total = int(d.GetPromptedVariables().size());
                  rows = d.GetVisibleRows();
                  // The last valid first row is 300 less the visible rows, so 1000 must be cut
                  // back to that.
                  d.ScrollTo(1000);  // kept in range
                  first = d.GetFirstRow();
                  return IDOK;
              }),
              1);
    EXPECT_EQ(total, 300);
    EXPECT_EQ(first, total - rows);
}

// Counts the commands its accelerators give.
class TFrameWithSelectAll : public TFrameWindow {
public:
    TFrameWithSelectAll() : TFrameWindow(nullptr, "main") {}
    // Reached by command 601 through the response table below, the same number the test's
    // accelerator sends.
    void CmSelectAll() { ++SelectAlls; }
    int SelectAlls = 0;
    DECLARE_RESPONSE_TABLE(TFrameWithSelectAll);
};
DEFINE_RESPONSE_TABLE1(TFrameWithSelectAll, TFrameWindow)
    EV_COMMAND(601, CmSelectAll),
END_RESPONSE_TABLE;

// In the print dialog over the main window, Ctrl+A selects the quantity's
// text and what is typed replaces it ("2", not "162"); the main window's
// Ctrl+A (select all objects) does not run behind the dialog.
TEST_F(PrintDialog, CtrlAInTheQuantitySelectsItsTextSoTypingReplacesIt)
{
    TFrameWithSelectAll frame;
    ASSERT_TRUE(frame.Create());
    TAccelTable table{{0, 1, 601}};  // Ctrl+A as typed, as the main window has it
    frame.SetAcceleratorTable(table);
    label->Settings.DefaultQuantity = 16;
    // The hook is set directly because Run creates its dialog without a parent, and here the main
    // window with its accelerators must be the parent.
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto* quantity = dynamic_cast<TEdit*>(d.GetDlgItem(APXProdDialog::IdQuantity));
        EXPECT_EQ(quantity->GetText(), "16");
        QWidget* line = quantity->GetWidget();
        // Sent as a real Qt key event to the line edit, so the main window's accelerator gets its
        // chance to take the key.
        QTest::keyClick(line, Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(qobject_cast<QLineEdit*>(line)->selectedText(), QString("16"));
        QTest::keyClicks(line, "2");
        EXPECT_EQ(quantity->GetText(), "2");
        return IDCANCEL;
    });
    APXProdDialog dialog(&frame, label.get(), &params, false, &dialogSwitch);
    dialog.Execute();
    EXPECT_EQ(frame.SelectAlls, 0);
    // The table is declared after the frame and so is destroyed before it; it is taken off while
    // both still exist.
    frame.SetAcceleratorTable(nullptr);
}

} // namespace

}  // namespace apx_prod_dialog_test
