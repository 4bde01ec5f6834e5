/*
 * Holds the ordered list of application identifiers chosen for a GS1-128 barcode and works out the
 * length rules of their values. Each entry registers its variable in a shared working list and
 * takes it out again before deleting it, so entries must go before that list does. A successful
 * insert hands the entry to the data object, which deletes it on clearing; removing an entry hands
 * it back to the caller. Slots below the count are filled without gaps.
 */
#include "designer/ui/wizards/TEanWizData.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/variables/TAppID.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"

#include <algorithm>

const char* const AppIDMultiplierTexts[10] = {"x 1",         "x 0.1",          "x 0.01",          "x 0.001",
                                              "x 0.000 1",   "x 0.000 01",     "x 0.000 001",     "x 0.000 000 1",
                                              "x 0.000 000 01", "x 0.000 000 001"};
// The text at index i is 2 x i + 1, the same formula AppIDMaximum and AppIDSampleValue use: index
// 3 shows "7" and allows 7 characters.
const char* const AppIDLengthTexts[10] = {"1", "3", "5", "7", "9", "11", "13", "15", "17", "19"};

namespace {

// The first identifier from 1 up that neither the working list nor the
// label's variables use.
int32_t FreeWorkingId(TLabelContext* label, const TVars& list)
{
    // The empty list stands in when there is no label, so only the working list limits the choice.
    static const TVars none(nullptr, false);
    return FirstFreeVarIdInLists(list, label ? label->GetVariables() : none, 0);
}

} // namespace

// ---------------------------------------------------------------- TAppIDData

TAppIDData::TAppIDData(TLabelContext* label, TVars* list, bool withVariable) : Label(label), VarList(list)
{
    if (!withVariable || !list)
        return;
    Variable = new TPromptVar(label, FreeWorkingId(label, *list));
    Variable->DefaultType = DefaultFixed;
    list->Add(Variable);
}

TAppIDData::~TAppIDData()
{
    DropVariable();
}

void TAppIDData::DropVariable()
{
    if (!Variable)
        return;
    if (VarList)
        VarList->Detach(Variable);
    delete Variable;
    Variable = nullptr;
}

void TAppIDData::TakeVariableCopy(const TVar& source)
{
    // The old variable is deleted before source is read, so source must not be this entry's own
    // variable.
    DropVariable();
    if (const auto* prompted = dynamic_cast<const TPromptVar*>(&source)) {
        Variable = new TPromptVar(*prompted);
    } else {
        // Another kind of input (a date, a function output): its value
        // settings carried over into a prompted working variable.
        Variable = new TPromptVar(Label);
        Variable->DefaultValue = source.DefaultValue;
        Variable->Length = source.Length;
        Variable->FixedLength = source.FixedLength;
        Variable->FormatID = source.FormatID;
        Variable->IncrementType = source.IncrementType;
        Variable->StepInfo = source.StepInfo;
        Variable->Count = source.Count;
        Variable->SetWholeLongName(source.WholeLongName());
        Variable->InputType = source.InputType;
    }
    // The copy may bring along the uses of its source; nothing uses the new variable yet.
    Variable->UseCount = 0;
    Variable->GetConsumers().clear();
    // Chosen after the old variable has left the list, so its identifier can be taken again.
    Variable->ID = VarList ? FreeWorkingId(Label, *VarList) : 1;
    if (VarList)
        VarList->Add(Variable);
}

TAppIDData& TAppIDData::operator=(const TAppIDData& other)
{
    if (this == &other)
        return *this;
    if (other.Variable)
        TakeVariableCopy(*other.Variable);
    else
        DropVariable();
    if (Variable)
        Variable->InputType = VarPrompted;
    // Label and VarList are not copied: the entry stays registered in its own working list.
    AppIdNumber = other.AppIdNumber;
    CheckDigitCalculated = other.CheckDigitCalculated;
    ExtraValue = other.ExtraValue;
    return *this;
}

TAppID* TAppIDData::GetAppID() const
{
    return AppIdNumber ? FindAppID(AppIdNumber) : nullptr;
}

// ---------------------------------------------------------------- TEanWizData

TEanWizData::TEanWizData(TLabelContext* label) : Label(label), WorkingVariables(label, false)
{
}

TEanWizData::~TEanWizData()
{
    Clear();
    // What is left in the working list belongs to the label, unless it is
    // an unused prompted working variable.
    std::vector<TVar*> left(WorkingVariables.begin(), WorkingVariables.end());
    // Walks a copy, because Detach changes the list itself.
    for (TVar* v : left) {
        WorkingVariables.Detach(v);
        if (!v->IsUsed(false) && v->InputType == VarPrompted && !(Label && Label->GetVariables().Contains(v)))
            delete v;
    }
}

void TEanWizData::Clear()
{
    for (int i = 0; i < Count; ++i) {
        delete Entries[size_t(i)];
        Entries[size_t(i)] = nullptr;
    }
    Count = 0;
}

bool TEanWizData::Append(TAppIDData* entry)
{
    return InsertAt(Count, entry);
}

bool TEanWizData::InsertAt(int position, TAppIDData* entry)
{
    // On false the entry still belongs to the caller.
    if (!entry || Count >= MaxEntries || position < 0 || position > Count)
        return false;
    // Runs from the end down so that no entry is overwritten: with Count 3 and position 1, slot 2
    // moves to 3, then slot 1 to 2.
    for (int i = Count; i > position; --i)
        Entries[size_t(i)] = Entries[size_t(i - 1)];
    Entries[size_t(position)] = entry;
    ++Count;
    return true;
}

int TEanWizData::IndexOf(const TAppIDData* entry) const
{
    for (int i = 0; i < Count; ++i)
        if (Entries[size_t(i)] == entry)
            return i;
    return -1;
}

int TEanWizData::Remove(const TAppIDData* entry)
{
    const int at = IndexOf(entry);
    if (at < 0)
        return -1;
    for (int i = at; i + 1 < Count; ++i)
        Entries[size_t(i)] = Entries[size_t(i + 1)];
    --Count;
    Entries[size_t(Count)] = nullptr;
    return at;
}

// ---------------------------------------------------------------- catalogue helpers

int AppIDMaximum(const TAppID& id, int extraValue, bool checkDigitCalculated)
{
    // A MaxLen of 18 with a calculated check digit leaves 17 characters to enter.
    int maximum = id.UseLength ? 2 * extraValue + 1 : id.MaxLen;
    if (id.CheckDigit && checkDigitCalculated)
        --maximum;
    return maximum;
}

bool AppIDIsStrict(const TAppID& id)
{
    return id.IsFixedLength() || id.UseLength;
}

int AppIDGroupLength(const TAppID& head)
{
    // Unlike AppIDMaximum, this leaves out the check digit whether or not it is calculated.
    return head.MaxLen - (head.CheckDigit ? 1 : 0);
}

std::string AppIDSampleValue(const TAppID& id, int extraValue)
{
    // The lower bound keeps a negative length from turning into a huge size_t. A calculated check
    // digit is not taken off here.
    const int length = std::clamp(id.UseLength ? 2 * extraValue + 1 : int(id.MaxLen), 0, 4096);
    return std::string(size_t(length), id.IsNumeric() ? '9' : 'A');
}
