/*
 * Lets the user browse the algorithms, edit a definition in a form and try it on a test number
 * while typing. A selection flows from the list through ShowAlgorithm and ShowDefinition into the
 * form; the commands go the other way, through ReadForm into the TAlgo object, and then rebuild
 * the list. Filling marks the time when the program itself writes the fields, and FormEdited tells
 * whether the user has altered them since. Changed records that something was stored and becomes
 * the answer of TAlgo::Manipulate.
 */
#include "components/digalgo/TAlgoDialog.h"

#include "components/digalgo/TAlgo.h"
#include "platform/framework/TEdit.h"
#include "platform/framework/TListBox.h"
#include "platform/framework/WindowApi.h"
#include "platform/util/TextUtil.h"
#include "platform/win/shell/MessageBox.h"

#include <QApplication>

namespace {

constexpr const char* Caption = "Check-digit algorithms";
constexpr const char* BuiltInMark = "  (built-in)";

// Layout: the list on the left, the form beside it, the buttons below.
constexpr int Margin = 8;
constexpr int ListWidth = 220;
constexpr int LabelX = Margin + ListWidth + 12;
constexpr int LabelWidth = 190;
constexpr int FieldX = LabelX + LabelWidth + 6;
// Wide enough for the longest entry ("the digit sums of the products").
constexpr int FieldWidth = 300;
constexpr int RowHeight = 24;
constexpr int RowStep = 30;
// Must equal the rows the constructor uses: eleven fields of the definition, the note, the test
// number and its result. The list height and the button position follow from it.
constexpr int Rows = 14;
constexpr int ButtonWidth = 90;
constexpr int ButtonHeight = 26;
// 8 + 14 * 30 + 8 = 436, below the last row, which ends at 422.
constexpr int ButtonsY = Margin + Rows * RowStep + Margin;
// The label column starts at 240 and the field column at 436, so the width is 436 + 300 + 8 = 744.
constexpr int DialogWidth = FieldX + FieldWidth + Margin;
constexpr int DialogHeight = ButtonsY + ButtonHeight + Margin;

int RowY(int row) { return Margin + row * RowStep; }

// A decimal number of at most 9 digits, blanks around it allowed.
bool FormNumber(const std::string& text, int32_t& value)
{
    const std::string_view t = textutil::TrimBlanks(text);
    // The limit of nine digits keeps the int32_t below from overflowing.
    if (t.empty() || t.size() > 9)
        return false;
    int32_t v = 0;
    for (char c : t) {
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Words a failed computation for the test line. Empty data needs no text of its own because
// UpdateTest returns before computing it.
std::string ResultText(int result, const TAlgoDefinition& d)
{
    switch (result) {
    case TAlgo::InvalidCharacter:
        return d.UseValueTable ? "The number holds a character that is not in the value table."
                               : "The number must consist of digits only.";
    case TAlgo::WrongLength:
        return "The number must have " + std::to_string(d.DataLength) + " characters.";
    default:
        return "The check characters cannot be computed.";
    }
}

} // namespace

// All fields of the definition share EvFormChange. A new field needs its entry here, or editing it
// would neither set FormEdited nor refresh the test result.
DEFINE_RESPONSE_TABLE1(TAlgoDialog, TDialog)
    EV_CHILD_NOTIFY(IdAlgoList, LBN_SELCHANGE, EvListSelChange),
    EV_CHILD_NOTIFY(IdAlgoName, EN_CHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoModulus, EN_CHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoWeights, EN_CHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoDirection, CBN_SELCHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoSum, CBN_SELCHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoResult, CBN_SELCHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoCheckLength, CBN_SELCHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoCharacters, CBN_SELCHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoTable, EN_CHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoTen, EN_CHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoLength, EN_CHANGE, EvFormChange),
    EV_CHILD_NOTIFY(IdAlgoTestData, EN_CHANGE, EvTestChange),
    EV_COMMAND(IdAlgoAdd, CmAdd),
    EV_COMMAND(IdAlgoChange, CmChange),
    EV_COMMAND(IdAlgoDelete, CmDelete),
END_RESPONSE_TABLE;

TAlgoDialog::TAlgoDialog(TWindow* parent, TAlgo& algo, int id) : TDialog(parent, 0, Caption), Algo(algo), StartId(id)
{
    Attr.W = DialogWidth;
    Attr.H = DialogHeight;
    // 14 * 30 - 6 = 414: the gap below the last row is taken off, so the list ends level with the
    // last field at 422.
    List = new TListBox(this, IdAlgoList, Margin, Margin, ListWidth, Rows * RowStep - (RowStep - RowHeight));
    List->DisableTransfer();

    // Shared by the helpers below. label places a text on the current row without moving on; edit
    // and combo put their field on the same row and then advance. The order of the calls is
    // therefore the order on the screen.
    int row = 0;
    auto label = [&](const char* text) {
        return new TStatic(this, -1, text, LabelX, RowY(row), LabelWidth, RowHeight);
    };
    auto edit = [&](int controlId, const char* text, UINT limit) {
        TStatic* caption = label(text);
        auto* e = new TEdit(this, controlId, "", FieldX, RowY(row++), FieldWidth, RowHeight, limit);
        e->SetCaptionStatic(caption);
        e->DisableTransfer();
        return e;
    };
    auto combo = [&](int controlId, const char* text, std::initializer_list<const char*> items) {
        TStatic* caption = label(text);
        auto* c = new TComboBox(this, controlId, FieldX, RowY(row++), FieldWidth, RowHeight);
        c->SetCaptionStatic(caption);
        c->DisableTransfer();
        for (const char* item : items)
            c->AddString(item);
        return c;
    };
    Name = edit(IdAlgoName, "Name:", UINT(MaxAlgoNameLength + 1));
    Modulus = edit(IdAlgoModulus, "Modulus:", 10);
    Weights = edit(IdAlgoWeights, "Weights (e.g. 3,1):", 160);
    // The order of the items carries meaning: ShowDefinition and ReadForm translate the indexes 0
    // and 1 into the fields of the definition.
    Direction = combo(IdAlgoDirection, "First weight at:", {"the rightmost character", "the leftmost character"});
    Sum = combo(IdAlgoSum, "Add up:", {"the products", "the digit sums of the products"});
    // Here index 0 stands for Complement being true, the reverse of the other yes/no boxes.
    Result = combo(IdAlgoResult, "Check value (m: modulus):", {"(m - sum mod m) mod m", "sum mod m"});
    CheckLength = combo(IdAlgoCheckLength, "Check characters:", {"one character", "two digits"});
    Characters = combo(IdAlgoCharacters, "Data characters:", {"digits", "characters of the value table"});
    Table = edit(IdAlgoTable, "Value table:", UINT(MaxAlgoTableLength + 1));
    Ten = edit(IdAlgoTen, "Character for 10:", 2);
    Length = edit(IdAlgoLength, "Data length (0: any):", 10);
    // Spans the label and the field column: 190 + 6 + 300 = 496.
    Note = new TStatic(this, IdAlgoNote, "", LabelX, RowY(row++), LabelWidth + 6 + FieldWidth, RowHeight);
    TestData = edit(IdAlgoTestData, "Test number:", 256);
    // Does not advance the row, so the result below lands beside it.
    label("Check characters:");
    TestResult = new TStatic(this, IdAlgoTestResult, "", FieldX, RowY(row++), FieldWidth, RowHeight);

    int x = Margin;
    new TButton(this, IdAlgoAdd, "&Add", x, ButtonsY, ButtonWidth, ButtonHeight);
    x += ButtonWidth + Margin;
    ChangeButton = new TButton(this, IdAlgoChange, "&Change", x, ButtonsY, ButtonWidth, ButtonHeight);
    x += ButtonWidth + Margin;
    DeleteButton = new TButton(this, IdAlgoDelete, "&Delete", x, ButtonsY, ButtonWidth, ButtonHeight);
    new TButton(this, IDCANCEL, "Close", DialogWidth - Margin - ButtonWidth, ButtonsY, ButtonWidth, ButtonHeight);
}

void TAlgoDialog::SetupWindow()
{
    TDialog::SetupWindow();
    // The list comes first, because the next line asks it for the selection. If StartId is not
    // among the algorithms, FillList selects nothing.
    FillList(StartId);
    ShowAlgorithm(GetSelectedId());
    // Shown last, when the list and the form already hold their contents.
    if (!Algo.GetLoadError().empty())
        ShowError(Algo.GetLoadError() + "\nThe file is rewritten when you store a change; the damaged file is then "
                                        "kept as " + TAlgo::DamagedFileName + ".");
}

// The ID is kept as item data because an index in the list is not an algorithm ID. -1 means that
// nothing is selected.
int TAlgoDialog::GetSelectedId() const
{
    const int index = List->GetSelIndex();
    return index < 0 ? -1 : int(List->GetItemData(index));
}

// Rebuilds the list and the button states but leaves the form alone. After a failed command the
// callers use just this, so what the user typed is still there to be corrected.
void TAlgoDialog::FillList(int selectId)
{
    List->ClearList();
    for (int i = 0; i < Algo.GetCount(); ++i) {
        const int id = Algo.GetIDAt(i);
        std::string text = Algo.GetNameAt(i);
        if (TAlgo::IsBuiltIn(id))
            text += BuiltInMark;
        // The item data and the selection go to the index the list answers, not to i, so they do
        // not depend on where the list puts the entry.
        const int index = List->AddString(text.c_str());
        List->SetItemData(index, uint64_t(id));
        if (id == selectId)
            List->SetSelIndex(index);
    }
    UpdateButtons();
}

// Fills the form for one algorithm. A negative ID gives an empty name with the default rule, as a
// start for a new definition.
void TAlgoDialog::ShowAlgorithm(int id)
{
    TAlgoDefinition definition;
    std::string note;
    if (id < 0) {
        definition.Name.clear();
    } else if (!Algo.GetDefinition(id, definition)) {
        // A built-in rule that a definition cannot express.
        definition = TAlgoDefinition();
        // GetName is tested because a std::string must not be built from a null pointer. The rest
        // of the form shows default values, which are not this algorithm's rule; UpdateTest takes
        // account of that.
        definition.Name = Algo.GetName(id) ? Algo.GetName(id) : "";
        note = "Built-in algorithm; its rule has no definition to show.";
    } else if (TAlgo::IsBuiltIn(id)) {
        note = "Built-in algorithm: add a variant of it under another name.";
    }
    ShowDefinition(definition);
    Note->SetText(note.c_str());
    // Needed here because change notifications that arrive while the form is being filled are
    // ignored.
    UpdateTest();
}

void TAlgoDialog::ShowDefinition(const TAlgoDefinition& d)
{
    // Setting a field can raise the same change notification as typing. Without this flag the test
    // would run on a mixture of old and new fields, and the form would count as edited.
    Filling = true;
    Name->SetText(d.Name);
    Modulus->SetText(std::to_string(d.Modulus));
    Weights->SetText(FormatAlgoWeights(d.Weights));
    Direction->SetSelIndex(d.WeightsFromLeft ? 1 : 0);
    Sum->SetSelIndex(d.SumProductDigits ? 1 : 0);
    Result->SetSelIndex(d.Complement ? 0 : 1);
    CheckLength->SetSelIndex(d.CheckLength == 2 ? 1 : 0);
    Characters->SetSelIndex(d.UseValueTable ? 1 : 0);
    Table->SetText(d.ValueTable);
    Ten->SetText(std::string(1, d.TenCharacter));
    Length->SetText(std::to_string(d.DataLength));
    Filling = false;
    // The form now matches the selected algorithm again.
    FormEdited = false;
}

// Builds a definition from the fields and ends with the full check. On false, why holds the reason
// and d may be only partly filled, so callers must not use it.
bool TAlgoDialog::ReadForm(TAlgoDefinition& d, std::string& why) const
{
    d = TAlgoDefinition();
    d.Name = std::string(textutil::TrimBlanks(Name->GetText()));
    if (!FormNumber(Modulus->GetText(), d.Modulus)) {
        why = "The modulus must be a number.";
        return false;
    }
    if (!ParseAlgoWeights(Weights->GetText(), d.Weights)) {
        why = "Give the weights as numbers from 0 to " + std::to_string(MaxAlgoWeight) + " separated by commas (at most " +
              std::to_string(MaxAlgoWeights) + ").";
        return false;
    }
    d.WeightsFromLeft = Direction->GetSelIndex() == 1;
    d.SumProductDigits = Sum->GetSelIndex() == 1;
    // Without a selection the index is not 1, which gives the complement, the default of a
    // definition.
    d.Complement = Result->GetSelIndex() != 1;
    d.CheckLength = CheckLength->GetSelIndex() == 1 ? 2 : 1;
    d.UseValueTable = Characters->GetSelIndex() == 1;
    // Not trimmed, unlike the name: a blank can be a character of the table.
    d.ValueTable = Table->GetText();
    const std::string ten(textutil::TrimBlanks(Ten->GetText()));
    if (ten.size() != 1) {
        why = "Give one character for the check value 10.";
        return false;
    }
    d.TenCharacter = ten.front();
    if (!FormNumber(Length->GetText(), d.DataLength)) {
        why = "The data length must be a number (0: any length).";
        return false;
    }
    why = CheckAlgoDefinition(d);
    return why.empty();
}

// Only users' algorithms can be changed or deleted. CmChange and CmDelete test the same condition
// again before they act.
void TAlgoDialog::UpdateButtons()
{
    const int id = GetSelectedId();
    const bool user = id >= 0 && !TAlgo::IsBuiltIn(id);
    ChangeButton->EnableWindow(user);
    DeleteButton->EnableWindow(user);
}

// Recomputes the test line from what the form shows, stored or not, so a rule can be tried before
// it is added.
void TAlgoDialog::UpdateTest()
{
    if (Filling)
        return;
    const std::string data = TestData->GetText();
    if (data.empty()) {
        TestResult->SetText("");
        return;
    }
    const int id = GetSelectedId();
    TAlgoDefinition shown;
    // As soon as the user edits a field, FormEdited ends this case and the form's own rule is
    // tested, even though the built-in algorithm is still selected.
    if (!FormEdited && id >= 0 && TAlgo::IsBuiltIn(id) && !Algo.GetDefinition(id, shown)) {
        // The form shows no rule: test the built-in algorithm itself.
        std::string buffer = data;
        unsigned char out[10] = {};
        // Calc is given a writable copy of the number and the size of the output buffer.
        const int result = Algo.Calc(id, buffer.data(), out, int(sizeof out));
        TestResult->SetText(result == TAlgo::Ok ? reinterpret_cast<const char*>(out)
                                                : "The number does not suit this algorithm.");
        return;
    }
    TAlgoDefinition d;
    std::string why;
    if (!ReadForm(d, why)) {
        // The reason goes into the result line and not into a message box, because this runs at
        // each keystroke and half-typed values are normal.
        TestResult->SetText(why.c_str());
        return;
    }
    std::string check;
    const int result = CalcAlgoDefinition(d, data, check);
    // The temporary text from ResultText lives until the end of this statement, so its pointer is
    // valid during the call.
    TestResult->SetText(result == TAlgo::Ok ? check.c_str() : ResultText(result, d).c_str());
}

void TAlgoDialog::ShowError(const std::string& text)
{
    ::MessageBox(GetHandle(), text.c_str(), Caption, MB_OK | MB_ICONEXCLAMATION);
}

void TAlgoDialog::EvListSelChange()
{
    // The buttons depend on the selection, and ShowAlgorithm does not update them.
    UpdateButtons();
    ShowAlgorithm(GetSelectedId());
}

void TAlgoDialog::EvFormChange()
{
    // Has to precede the next step, or filling the form would mark it as edited.
    if (Filling)
        return;
    // Set before UpdateTest, which reads it to choose between the built-in algorithm and the form.
    FormEdited = true;
    UpdateTest();
}

void TAlgoDialog::EvTestChange()
{
    UpdateTest();
}

// Adds the form's contents as a new algorithm, whatever is selected. This is also how a variant of
// a built-in one is made, given another name.
void TAlgoDialog::CmAdd()
{
    TAlgoDefinition d;
    std::string why;
    if (!ReadForm(d, why)) {
        ShowError(why);
        return;
    }
    const int id = Algo.AddAlgorithm(d, &why);
    if (id < 0) {
        ShowError(why);
        FillList(GetSelectedId());  // the list may have been read again
        return;
    }
    // Set only after the algorithms accepted the change; a refused command leaves it as it was.
    Changed = true;
    FillList(id);
    // Shows the stored definition again, which also clears FormEdited.
    ShowAlgorithm(id);
}

// Replaces the selected algorithm by the form's contents. The name is part of the form, so this
// can rename it as well.
void TAlgoDialog::CmChange()
{
    const int id = GetSelectedId();
    if (id < 0 || TAlgo::IsBuiltIn(id))
        return;
    TAlgoDefinition d;
    std::string why;
    if (!ReadForm(d, why)) {
        ShowError(why);
        return;
    }
    if (!Algo.ChangeAlgorithm(id, d, &why)) {
        ShowError(why);
        // Refreshes the list and tries to keep the selection, while the form keeps the user's
        // input for another attempt.
        FillList(id);
        return;
    }
    Changed = true;
    FillList(id);
    ShowAlgorithm(id);
}

void TAlgoDialog::CmDelete()
{
    const int id = GetSelectedId();
    if (id < 0 || TAlgo::IsBuiltIn(id))
        return;
    const std::string question = std::string("Delete the algorithm \"") + Algo.GetName(id) +
                                 "\"? Labels that use it can no longer compute their check characters.";
    // The second button, No, is the default, so pressing Enter by habit does not delete anything.
    if (::MessageBox(GetHandle(), question.c_str(), Caption, MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
        return;
    std::string why;
    if (!Algo.DeleteAlgorithm(id, &why)) {
        ShowError(why);
        FillList(id);
        return;
    }
    Changed = true;
    // -1 matches no entry, so nothing is selected afterwards and the form returns to the defaults.
    FillList(-1);
    ShowAlgorithm(-1);
}

// The algorithm editor belongs to the windows: the algorithms (TAlgo.cpp)
// show none.
int TAlgo::Manipulate(void* owner, int id)
{
    // The editor needs the widgets of a user interface.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;
    // Without an owner the dialog is created with no parent window.
    TWindow* parent = owner ? GetWindowPtr(static_cast<HWND>(owner)) : nullptr;
    TAlgoDialog dialog(parent, *this, id);
    dialog.Execute();
    // The result of Execute is not used, because the dialog is left by its Close button, which has
    // the ID of Cancel, even after changes were stored.
    return dialog.HasChanged() ? 1 : 0;
}
