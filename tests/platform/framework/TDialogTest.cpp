// Dialogs: the transfer record filled into the controls and read back, the
// headless answer of Execute, validators refusing in CanClose, list and
// combo boxes with item data.
#include "FrameworkTestSupport.h"

#include "platform/framework/TDialog.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

namespace t_dialog_test {

using namespace fwtest;

namespace {

// The transfer record of TSampleDialog. Its fields stand in the order in which the dialog creates
// its controls; the label and the two buttons have no field. Moving a field or a control means
// moving its partner too.
struct TSampleXfer {
    char Name[16];
    WORD Flag;
    WORD First;
    WORD Second;
    TListBoxData List;
    TComboBoxData Combo;
    char Note[5];
};

// A dialog with one control of each kind the record can hold. The pointers let the tests reach the
// controls directly.
class TSampleDialog : public TDialog {
public:
    explicit TSampleDialog(TWindow* parent = nullptr) : TDialog(parent, 100, "Sample")
    {
        new TStatic(this, -1, "Name:");
        // The limit is the size of the record field and counts the closing zero, so 16 allows 15
        // characters and the text fits back into the record.
        Name = new TEdit(this, 101, sizeof(TSampleXfer::Name));
        Flag = new TCheckBox(this, 102, "Flag");
        First = new TRadioButton(this, 103, "First");
        Second = new TRadioButton(this, 104, "Second");
        List = new TListBox(this, 105);
        Combo = new TComboBox(this, 106);
        Note = new TEdit(this, 107, sizeof(TSampleXfer::Note));
        new TButton(this, IDOK, "OK", 0, 0, 0, 0, true);
        new TButton(this, IDCANCEL, "Cancel");
    }
    TEdit* Name;
    TCheckBox* Flag;
    TRadioButton* First;
    TRadioButton* Second;
    TListBox* List;
    TComboBox* Combo;
    TEdit* Note;
};

// Refuses every text holding a digit.
class TNoDigits : public TValidator {
public:
    // Points to a counter of the test, which must outlive the validator.
    int* Errors;
    explicit TNoDigits(int* errors) : Errors(errors) {}
    // Text without a digit passes, and so does empty text.
    bool IsValid(const char* text) override { return !std::strpbrk(text, "0123456789"); }
    // Applies the same rule to each change while typing, so a digit is refused at once and not
    // only on closing.
    bool IsValidInput(char* text, bool) override { return IsValid(text); }
    // Counts instead of showing a message, which lets the test run without a user.
    void Error(HWND) override { ++*Errors; }
};

class DialogTest : public FrameworkTest {
protected:
    void TearDown() override
    {
        // The hook is shared by all dialogs and often captures locals of a test, so it must not
        // stay set after that test ends.
        TDialog::SetExecuteHook(nullptr);
        FrameworkTest::TearDown();
    }
    // Fills a record that is already constructed, with a distinct value in each place so that a
    // mix-up between fields shows.
    static void Fill(TSampleXfer& x)
    {
        std::memset(x.Name, 0, sizeof(x.Name));
        std::strcpy(x.Name, "Anna");
        x.Flag = BF_CHECKED;
        x.First = BF_UNCHECKED;
        // Exactly one of the two radio buttons is checked, as in a valid group.
        x.Second = BF_CHECKED;
        x.List.AddStringItem("one", 11);
        // The last argument selects the item, so the list starts with index 1 selected.
        x.List.AddStringItem("two", 22, true);
        x.List.AddStringItem("three", 33);
        x.Combo.AddStringItem("red", 1);
        x.Combo.AddStringItem("green", 2, true);
        // Four characters and the zero fill the five bytes of Note completely.
        std::strcpy(x.Note, "abcd");
    }
};

TEST_F(DialogTest, FillsControlsFromRecordAndReadsThemBackOnOk)
{
    TSampleXfer xfer{};
    Fill(xfer);
    TSampleDialog dialog;
    dialog.SetTransferBuffer(&xfer);
    bool seen = false;
    // The hook stands in for the user: it runs while the dialog is open, and what it returns is
    // taken as the button pressed.
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto& s = static_cast<TSampleDialog&>(d);
        // The controls show the record.
        EXPECT_EQ(s.Name->GetText(), "Anna");
        // Checks the widget as well as the wrapper, since the two could hold different texts.
        EXPECT_EQ(qobject_cast<QLineEdit*>(s.Name->GetWidget())->text(), QString("Anna"));
        EXPECT_TRUE(s.Flag->IsChecked());
        EXPECT_FALSE(s.First->IsChecked());
        EXPECT_TRUE(s.Second->IsChecked());
        EXPECT_EQ(s.List->GetSelIndex(), 1);
        EXPECT_EQ(s.List->GetItemData(2), 33u);
        EXPECT_EQ(s.Combo->GetText(), "green");
        // The user changes them.
        s.Name->SetText("a name that is far too long");
        // The box was checked by the record, so one click unchecks it.
        s.Flag->Click();
        s.First->Click();
        // Selects by the beginning of the text: only "three" starts with "th".
        s.List->SetSelString("th");
        s.Combo->SetSelIndex(0);
        seen = true;
        return IDOK;
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_TRUE(seen);
    // Execute takes the window down again when it ends, as this dialog does not keep it.
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_STREQ(xfer.Name, "a name that is ") << "cut to the text limit with its zero";
    EXPECT_EQ(xfer.Flag, BF_UNCHECKED);
    EXPECT_EQ(xfer.First, BF_CHECKED);
    EXPECT_EQ(xfer.Second, BF_UNCHECKED) << "radio buttons of one group exclude each other";
    EXPECT_EQ(xfer.List.GetSelString(), "three");
    // Reading back keeps the item data, not just texts and selection.
    EXPECT_EQ(xfer.List.GetItemData(0), 11u);
    EXPECT_EQ(xfer.Combo.GetSelection(), "red");
    EXPECT_EQ(xfer.Combo.GetItemData(1), 2u);
    // A text that fills its field to the last byte comes back whole.
    EXPECT_STREQ(xfer.Note, "abcd");
}

TEST_F(DialogTest, CancelAndMissingHookLeaveTheRecordAlone)
{
    // The first pass cancels after changing a control; the second has no hook, and Execute then
    // answers IDCANCEL by itself.
    for (bool withHook : {true, false}) {
        TSampleXfer xfer{};
        Fill(xfer);
        TSampleDialog dialog;
        dialog.SetTransferBuffer(&xfer);
        if (withHook)
            TDialog::SetExecuteHook([](TDialog& d) {
                static_cast<TSampleDialog&>(d).Name->SetText("changed");
                return IDCANCEL;
            });
        else
            TDialog::SetExecuteHook(nullptr);
        EXPECT_EQ(dialog.Execute(), IDCANCEL);
        // The changed text stayed in the control and was never written to the record.
        EXPECT_STREQ(xfer.Name, "Anna");
    }
}

TEST_F(DialogTest, AKeptWindowRunsAgainAsTheUserLeftIt)
{
    // Each Execute of a dialog that keeps its window runs on the window the
    // first one made: where the user moved it, with what the user typed.
    TSampleDialog dialog;
    dialog.SetKeepWindow(true);
    std::vector<QWidget*> windows;
    std::vector<QPoint> places;
    std::vector<std::string> names;
    TDialog::SetExecuteHook([&](TDialog& d) {
        auto& s = static_cast<TSampleDialog&>(d);
        // Each run notes what it finds before it changes anything, so the second entries show what
        // the first run left behind.
        windows.push_back(d.GetWidget());
        places.push_back(d.GetWidget()->pos());
        names.push_back(s.Name->GetText());
        d.GetWidget()->move(QPoint(31, 42));
        s.Name->SetText("typed");
        return IDCANCEL;
    });
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    EXPECT_TRUE(dialog.IsWindow());
    // Between runs the window exists, but the dialog no longer counts as modal.
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_EQ(dialog.Execute(), IDCANCEL);
    ASSERT_EQ(windows.size(), 2u);
    EXPECT_EQ(windows[1], windows[0]);
    EXPECT_EQ(places[1], QPoint(31, 42));
    EXPECT_EQ(names[1], "typed");
    // A kept window does not go away with Execute, so it is destroyed explicitly.
    dialog.Destroy();
    EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(DialogTest, RecordTooSmallIsRefused)
{
    // The record covers the first control only. The call below passes nothing but a pointer, so
    // the size can come only from the type it points to.
    struct TShort {
        char Name[16];
    } xfer{};
    TSampleDialog dialog;
    dialog.SetTransferBuffer(&xfer);
    EXPECT_THROW(dialog.Create(), TXWindow);
    // The failed Create leaves no half-made window behind.
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_THROW(dialog.Execute(), TXWindow);
    // Execute must also undo its modal state when the exception passes through it.
    EXPECT_FALSE(dialog.IsModal());
    EXPECT_FALSE(dialog.IsWindow());
}

TEST_F(DialogTest, ValidatorRefusesInCanCloseAndOnTyping)
{
    int errors = 0;
    TSampleXfer xfer{};
    Fill(xfer);
    TSampleDialog dialog;
    dialog.Name->SetValidator(new TNoDigits(&errors));
    dialog.SetTransferBuffer(&xfer);
    int asked = 0;
    TDialog::SetExecuteHook([&](TDialog& d) {
        ++asked;
        auto& s = static_cast<TSampleDialog&>(d);
        // The first answer holds digits, so OK is refused and the hook runs again; the second
        // answer has none and closes the dialog.
        s.Name->SetText(asked == 1 ? "R2D2" : "Robot");
        return IDOK;
    });
    EXPECT_EQ(dialog.Execute(), IDOK);
    EXPECT_EQ(asked, 2) << "the refused OK was asked again";
    // Only the refused text was reported; "Robot" passed without an error.
    EXPECT_EQ(errors, 1);
    // The record holds the accepted text, and the refused one never got this far.
    EXPECT_STREQ(xfer.Name, "Robot");

    // Typing: a refused change is undone.
    TSampleDialog typed;
    typed.Name->SetValidator(new TNoDigits(&errors));
    typed.Create();
    auto* line = qobject_cast<QLineEdit*>(typed.Name->GetWidget());
    ASSERT_NE(line, nullptr);
    line->setFocus();
    KeyClick(line, Qt::Key_A, Qt::NoModifier, "a");
    KeyClick(line, Qt::Key_1, Qt::NoModifier, "1");
    KeyClick(line, Qt::Key_B, Qt::NoModifier, "b");
    // The "1" was taken back, and the "b" typed after it still lands behind the "a".
    EXPECT_EQ(typed.Name->GetText(), "ab");
    EXPECT_EQ(line->text(), QString("ab"));
    EXPECT_TRUE(typed.Name->IsModified());

    // A disabled edit is not asked.
    typed.Name->SetText("9");
    // Text set by the program gets past the check on typing, so it is CanClose that refuses the
    // "9".
    EXPECT_FALSE(typed.CanClose());
    typed.Name->EnableWindow(false);
    EXPECT_TRUE(typed.CanClose());
}

TEST_F(DialogTest, EditKeepsTextAndWideTextWithoutWindow)
{
    // This edit has no parent and is never created, so it must hold its text itself.
    TEdit edit;
    edit.SetText("a\r\nb");
    EXPECT_EQ(edit.GetText(), "a\r\nb");
    edit.SetTextW(u"\u20ac\u4e2d");
    EXPECT_EQ(edit.GetTextW(), u"\u20ac\u4e2d");
    // The euro sign has the code 0x80 in the Western ANSI code page. The Chinese character has no
    // place there and becomes a question mark.
    EXPECT_EQ(edit.GetText(), "\x80?") << "narrow text in the ANSI code page";
}

TEST_F(DialogTest, EditSelectionInsertAndLines)
{
    TDialog dialog(nullptr);
    // A limit of 10 with the zero leaves room for nine characters.
    auto* line = new TEdit(&dialog, 1, 10);
    auto* multi = new TEdit(&dialog, 2, "", 0, 0, 200, 80, 0, true);
    ASSERT_TRUE(dialog.Create());
    line->SetText("abcdef");
    // The ends are given in reverse; GetSelection must answer them in order, as 1 and 4.
    line->SetSelection(4, 1);
    int start, end;
    line->GetSelection(start, end);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(end, 4);
    line->Insert("XYZWVUT");
    // Characters 1 to 3, "bcd", give way to the seven new ones. That would make "aXYZWVUTef" with
    // ten characters, so the last one is dropped.
    EXPECT_EQ(line->GetText(), "aXYZWVUTe") << "the selection replaced, cut to the limit";
    EXPECT_TRUE(line->IsModified());
    line->SetReadOnly(true);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(line->GetWidget())->isReadOnly());

    multi->SetText("one\r\ntwo\r\nthree");
    EXPECT_TRUE(multi->IsMultiline());
    EXPECT_EQ(multi->GetNumLines(), 3);
    // Line ends come back as carriage return and line feed, as they were set.
    EXPECT_EQ(multi->GetTextW(), u"one\r\ntwo\r\nthree");
    EXPECT_EQ(dialog.GetDlgItemText(2), "one\r\ntwo\r\nthree");
}

TEST_F(DialogTest, OkButtonEndsModelessDialog)
{
    TSampleXfer xfer{};
    Fill(xfer);
    TSampleDialog dialog;
    dialog.SetTransferBuffer(&xfer);
    ASSERT_TRUE(dialog.Create());
    dialog.Name->SetText("Bert");
    // Without Execute there is no hook to answer, so the button itself must check, transfer and
    // close.
    static_cast<TButton*>(dialog.GetDlgItem(IDOK))->Click();
    EXPECT_FALSE(dialog.IsWindow());
    EXPECT_STREQ(xfer.Name, "Bert");
}

TEST_F(DialogTest, EnterAndEscapeCloseTheDialog)
{
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        // Both keys close the dialog, so each gets a new record and a new dialog.
        TSampleXfer xfer{};
        Fill(xfer);
        TSampleDialog dialog;
        dialog.SetTransferBuffer(&xfer);
        ASSERT_TRUE(dialog.Create());
        dialog.Name->SetText("Carl");
        QWidget* line = dialog.Name->GetWidget();
        // The key goes to the edit that has the text, not to the dialog, which must still act on
        // it.
        KeyClick(line, key);
        // Lets a close that is carried out through the message loop finish before the checks.
        Pump();
        EXPECT_FALSE(dialog.IsWindow());
        // Enter acts as OK and writes the record; Escape acts as Cancel and leaves it.
        EXPECT_STREQ(xfer.Name, key == Qt::Key_Return ? "Carl" : "Anna");
    }
}

TEST_F(DialogTest, TextsComeFromTheResourceWhenCodeGivesNone)
{
    // The loader is asked with the resource id of the dialog and a key, which is "Title" or the id
    // of a control as text. False means there is no text for that key.
    TDialog::SetTextLoader([](int resId, const std::string& key, std::string& text) {
        if (resId != 100)
            return false;
        if (key == "Title")
            text = "From module";
        else if (key == "102")
            text = "Loaded flag";
        else
            return false;
        return true;
    });
    TSampleDialog dialog;
    // A null text takes back the one given in the constructor, so that the loader is asked on
    // creation.
    dialog.Flag->SetWindowText(nullptr);
    dialog.SetWindowText(nullptr);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(dialog.GetWindowText(), "From module");
    EXPECT_EQ(dialog.Flag->GetWindowText(), "Loaded flag");
    EXPECT_EQ(dialog.First->GetWindowText(), "First") << "a text given in code stays";
    // The loader is shared by all dialogs and is removed so that later ones keep their own texts.
    TDialog::SetTextLoader(nullptr);
}

TEST_F(DialogTest, ScrollBarTakesRangeAndPositionClamped)
{
    // The bar gets a range of 10 to 20 and a position of 99, which lies outside it.
    struct TXfer {
        WORD Check;
        TScrollBarData Bar;
    } xfer{BF_GRAYED, {10, 20, 99}};
    TDialog dialog(nullptr);
    auto* box = new TCheckBox(&dialog, 1, "three states");
    // Set before Create, so that the box is made with the third state and can show BF_GRAYED from
    // the record.
    box->Attr.Style |= BS_AUTO3STATE;
    auto* bar = new TScrollBar(&dialog, 2);
    dialog.SetTransferBuffer(&xfer);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(box->GetCheck(), BF_GRAYED);
    EXPECT_EQ(bar->GetPosition(), 20) << "the position is kept in the range";
    bar->SetPosition(12);
    box->Click();
    // The answer is the number of bytes transferred. Using offsetof counts the padding between the
    // WORD and the bar data as well, which a plain sum of sizes would miss.
    EXPECT_EQ(dialog.TransferData(tdGetData), offsetof(TXfer, Bar) + sizeof(TScrollBarData));
    EXPECT_EQ(xfer.Bar.Position, 12);
    EXPECT_EQ(xfer.Bar.LowValue, 10);
    EXPECT_EQ(xfer.Check, BF_UNCHECKED) << "a three-state box goes round from grayed to unchecked";
}

// ---------------------------------------------------------------- list and combo boxes

struct TListCase {
    // The text "insert" chooses inserting; any other text deletes.
    const char* what;
    int index;
    // For an insert this is the index of the new item, for a delete the number of items left, and
    // LB_ERR if the index is refused.
    int expectedIndex;
    int expectedCount;
};

class ListEditing : public DialogTest, public ::testing::WithParamInterface<TListCase> {};

TEST_P(ListEditing, InsertsAndDeletesKeepingItemData)
{
    const TListCase& c = GetParam();
    TDialog dialog(nullptr);
    auto* list = new TListBox(&dialog, 10);
    auto* combo = new TComboBox(&dialog, 11);
    dialog.Create();
    for (const char* s : {"alpha", "beta", "gamma"}) {
        // Each item gets the code of its first letter as data, so text and data can be compared
        // after items have moved.
        list->SetItemData(list->AddString(s), uint64_t(s[0]));
        combo->SetItemData(combo->AddString(s), uint64_t(s[0]));
    }
    if (std::string(c.what) == "insert") {
        EXPECT_EQ(list->InsertString("new", c.index), c.expectedIndex);
        // List and combo box share one expected value, since LB_ERR and CB_ERR are both -1.
        EXPECT_EQ(combo->InsertString("new", c.index), c.expectedIndex);
    } else {
        EXPECT_EQ(list->DeleteString(c.index), c.expectedIndex);
        EXPECT_EQ(combo->DeleteString(c.index), c.expectedIndex);
    }
    EXPECT_EQ(list->GetCount(), c.expectedCount);
    EXPECT_EQ(combo->GetCount(), c.expectedCount);
    // The item data stays with its text.
    for (int i = 0; i < list->GetCount(); ++i) {
        const std::string s = list->GetString(i);
        // An inserted item starts with data 0 and must not take over the data of the item it
        // pushed down.
        EXPECT_EQ(list->GetItemData(i), s == "new" ? 0u : uint64_t(s[0]));
        EXPECT_EQ(combo->GetItemData(i), list->GetItemData(i));
    }
}

// With three items, inserting at -1 or at 3 appends and answers 3, while 4 is past the end.
// Deleting has no such shortcut: -1 and 3 are both refused and the count stays 3.
INSTANTIATE_TEST_SUITE_P(Cases, ListEditing,
                         ::testing::Values(TListCase{"insert", 0, 0, 4}, TListCase{"insert", -1, 3, 4},
                                           TListCase{"insert", 3, 3, 4}, TListCase{"insert", 4, LB_ERR, 3},
                                           TListCase{"delete", 1, 2, 2}, TListCase{"delete", 3, LB_ERR, 3},
                                           TListCase{"delete", -1, LB_ERR, 3}));

TEST_F(DialogTest, FindsAndSelectsByText)
{
    TDialog dialog(nullptr);
    auto* list = new TListBox(&dialog, 10);
    // Sorting has to be on before strings are added. The list then reads Apple, peach, pear, while
    // the combo box keeps the order of adding.
    list->Attr.Style |= LBS_SORT;
    auto* combo = new TComboBox(&dialog, 11, 0, 0, 0, 0, CBS_DROPDOWN, 6);
    dialog.Create();
    for (const char* s : {"pear", "Apple", "peach"}) {
        list->AddString(s);
        combo->AddString(s);
    }
    EXPECT_EQ(list->GetString(0), "Apple");
    // Upper and lower case are the same here, and the beginning of a text is enough: "peach" at 1
    // is the first match.
    EXPECT_EQ(list->FindString("PEA"), 1);
    EXPECT_EQ(list->FindString("pea", 1), 2) << "searches after the start index";
    // An exact search wants the whole text, so a mere beginning finds nothing.
    EXPECT_EQ(list->FindExactString("pea"), LB_ERR);
    EXPECT_EQ(list->SetSelString("app"), 0);
    EXPECT_EQ(list->GetSelString(), "Apple");
    EXPECT_EQ(list->SetSelIndex(7), LB_ERR);
    // The combo box is unsorted, so "peach" is at index 2, where it was added.
    EXPECT_EQ(combo->SetSelString("peac"), 2);
    EXPECT_EQ(combo->GetText(), "peach");
    combo->SetText("banana split");
    // Text that is no item leaves the combo box without a selection.
    EXPECT_EQ(combo->GetSelIndex(), CB_ERR);
    EXPECT_EQ(combo->GetText(), "banan") << "editable text cut to the limit";
    EXPECT_EQ(dialog.GetDlgItemText(11), "banan");
}

// Records the focus notifications of its two edits.
class TFocusDialog : public TDialog {
public:
    TFocusDialog() : TDialog(nullptr, 100, "Focus")
    {
        First = new TEdit(this, 101, 10);
        Second = new TEdit(this, 102, 10);
    }
    void FirstGained() { Seen.push_back("101 gained"); }
    // Notes the text at the moment of the loss, which shows that the typed value can already be
    // read in the handler.
    void FirstLost() { Seen.push_back("101 lost " + First->GetText()); }
    void SecondGained() { Seen.push_back("102 gained"); }
    void SecondLost() { Seen.push_back("102 lost"); }
    TEdit* First;
    TEdit* Second;
    std::vector<std::string> Seen;
    DECLARE_RESPONSE_TABLE(TFocusDialog);
};
// Ties each edit's id and notification code to its own handler.
DEFINE_RESPONSE_TABLE1(TFocusDialog, TDialog)
    EV_CHILD_NOTIFY(101, EN_SETFOCUS, FirstGained), EV_CHILD_NOTIFY(101, EN_KILLFOCUS, FirstLost),
    EV_CHILD_NOTIFY(102, EN_SETFOCUS, SecondGained), EV_CHILD_NOTIFY(102, EN_KILLFOCUS, SecondLost),
END_RESPONSE_TABLE;

// Shows the dialog as the active window, as a user has it in front of them.
void ShowActive(TDialog& dialog)
{
    // A fatal check leaves only this function, so callers wrap the call in ASSERT_NO_FATAL_FAILURE
    // to stop as well.
    ASSERT_TRUE(dialog.Create());
    dialog.ShowWindow(SW_SHOW);
    QWidget* window = dialog.GetWidget()->window();
    QApplication::setActiveWindow(window);
    // Activation can arrive later than the request, and the focus checks depend on it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

// A field whose value the user typed tells its dialog when the mouse moves
// the focus on, so the dialog applies the value (a count that enables the
// gap beside it, say); the field taking the focus tells it too.
TEST_F(DialogTest, EditsTellTheirDialogWhenTheMouseMovesTheFocus)
{
    TFocusDialog dialog;
    ASSERT_NO_FATAL_FAILURE(ShowActive(dialog));
    QTest::mouseClick(dialog.First->GetWidget(), Qt::LeftButton);
    QTest::keyClicks(dialog.First->GetWidget(), "2");
    QTest::mouseClick(dialog.Second->GetWidget(), Qt::LeftButton);
    Pump();
    // The first edit reports gaining the focus once, and its loss comes before the gain of the
    // second.
    const std::vector<std::string> expected{"101 gained", "101 lost 2", "102 gained"};
    EXPECT_EQ(dialog.Seen, expected);
}

// A text the program puts into a field is shown from its start (a sample of
// counter values longer than the field showed only its tail); a field the
// user is typing in keeps the caret where the user has it.
TEST_F(DialogTest, AFieldShowsTheStartOfATextTheProgramSets)
{
    TFocusDialog dialog;
    ASSERT_NO_FATAL_FAILURE(ShowActive(dialog));
    auto* first = qobject_cast<QLineEdit*>(dialog.First->GetWidget());
    auto* second = qobject_cast<QLineEdit*>(dialog.Second->GetWidget());
    ASSERT_TRUE(first && second);
    // Under the limit of 10 from the constructor the text would be cut to nine characters.
    dialog.Second->SetTextLimit(0);
    dialog.Second->SetText("100001, 100002, 100003, 100004, 100005, 100006, 100007");
    EXPECT_EQ(second->cursorPosition(), 0);

    QTest::mouseClick(first, Qt::LeftButton);
    Pump();
    ASSERT_TRUE(first->hasFocus());
    QTest::keyClicks(first, "12");
    dialog.First->SetText("123");
    QTest::keyClicks(first, "4");
    // With the caret put back to the start, the result would have been "4123".
    EXPECT_EQ(dialog.First->GetText(), "1234") << "typing goes on at the end";
}

// The field a dialog opens with has its text selected, as the text of the
// field the user comes back to: typing replaces it.
TEST_F(DialogTest, TheFieldADialogOpensWithHasItsTextSelected)
{
    TFocusDialog dialog;
    // Set before the window exists, so the selection has to be made when the dialog opens.
    dialog.First->SetText("6");
    ASSERT_NO_FATAL_FAILURE(ShowActive(dialog));
    Pump();
    auto* first = qobject_cast<QLineEdit*>(dialog.First->GetWidget());
    ASSERT_TRUE(first && first->hasFocus());
    EXPECT_EQ(first->selectedText(), QString("6"));
    QTest::keyClicks(first, "8");
    // Without the selection the new character would have joined the "6" instead of replacing it.
    EXPECT_EQ(dialog.First->GetText(), "8");

    // A field of a window that is no dialog (an editor on a view, say) keeps
    // its caret when its window becomes active.
    TWindow frame(nullptr, "Frame");
    auto* field = new TEdit(&frame, 1, "6", 0, 0, 100, 20, 10);
    ASSERT_TRUE(frame.Create());
    frame.ShowWindow(SW_SHOW);
    QWidget* window = frame.GetWidget()->window();
    QApplication::setActiveWindow(window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    Pump();
    auto* line = qobject_cast<QLineEdit*>(field->GetWidget());
    ASSERT_TRUE(line && line->hasFocus());
    // The edit has the focus just as in the dialog, but nothing is selected, so typing would not
    // wipe its text.
    EXPECT_TRUE(line->selectedText().isEmpty());
}

} // namespace

}  // namespace t_dialog_test
