// The variable model: construction, copies, destruction, the variable list
// and the lookups in it.
#include "designer/model/variables/TVar.h"
#include "designer/model/services/LabelTexts.h"

#include "designer/model/services/NumberedNames.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/variables/PictureCopy.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVarValue.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstring>

// ---------------------------------------------------------------- TVars

TVars::TVars(TLabelContext* owner, bool ownsItems) : Owner(owner), owns_(ownsItems)
{
}

TVars::~TVars()
{
    Clear();
}

// The list checks neither for null nor for duplicates. An owning list takes over var here and
// deletes it in Clear, so a variable must stand in it only once and in no second owning list.
void TVars::Add(TVar* var)
{
    items_.push_back(var);
}

bool TVars::Contains(const TVar* var) const
{
    return std::find(items_.begin(), items_.end(), var) != items_.end();
}

// Every entry equal to var goes and the others keep their order. After a detach from an owning
// list the caller has to delete the variable.
void TVars::Detach(const TVar* var)
{
    items_.erase(std::remove(items_.begin(), items_.end(), var), items_.end());
}

void TVars::Clear()
{
    // The entries move to a local vector first, so the list is already empty while the destructors
    // run and nobody can reach a deleted variable through it.
    std::vector<TVar*> items;
    items.swap(items_);
    if (owns_)
        for (TVar* var : items)
            delete var;
}

// ---------------------------------------------------------------- TVar

TVar::TVar(TLabelContext* label) : TVar(label, -1)
{
    // The delegated constructor has set 999 (-1 + 1000), which is replaced here. With IDs 1, 2 and
    // 4 in the label the first free one is 3, giving 1003. ID itself stays -1 until the caller
    // sets it.
    PromptOrder = label ? FirstFreeVarId(label->GetVariables(), 0) + 1000 : 1000;
}

TVar::TVar(TLabelContext* label, int32_t id)
    : Label(label), ID(id), Consumers(std::make_unique<TOperators>(this)), PromptOrder(id + 1000)
{
    InitPictures();
    UpdateFormat();
}

// Copies the definition, not the state: Value, DefaultValue, the value list, queue, page cache and
// use counts start as in a new variable, and the consumer list starts empty. The copy keeps the
// source's ID and label, so it needs another ID before it joins the same list.
TVar::TVar(const TVar& other)
    : Label(other.Label), ID(other.ID), LongName(other.LongName), DBFunctionName(other.DBFunctionName),
      Description(other.Description), KeptLongName(other.KeptLongName), KeptDescription(other.KeptDescription),
      Prefix(other.Prefix), Suffix(other.Suffix), InputType(other.InputType),
      Justification(other.Justification), DateRolloverType(other.DateRolloverType),
      WeekRoloverType(other.WeekRoloverType), PadCharacter(other.PadCharacter), FixedLength(other.FixedLength),
      Length(other.Length), MultiLine(other.MultiLine), WordWrap(other.WordWrap), BreakLines(other.BreakLines),
      LineLength(other.LineLength), nLines(other.nLines), HasMinValue(other.HasMinValue),
      HasMaxValue(other.HasMaxValue), MinValue(other.MinValue), MaxValue(other.MaxValue), Format(other.Format),
      FormatID(other.FormatID), LifetimeOnce(other.LifetimeOnce), Gs1Output(other.Gs1Output),
      Lifetime(other.Lifetime), Count(other.Count), SpecialVar(other.SpecialVar), StepInfo(other.StepInfo),
      IncrementType(other.IncrementType), RollOver(other.RollOver), MinMax(other.MinMax),
      DataChange(other.DataChange), VariableChange(other.VariableChange), SelectedVarName(other.SelectedVarName),
      OldSelectedVarName(other.OldSelectedVarName), LastRolloverDate(other.LastRolloverDate),
      LastRolloverTime(other.LastRolloverTime), sCustomSequence(other.sCustomSequence),
      RolloverTime(other.RolloverTime), LastTimeRollover(other.LastTimeRollover),
      Consumers(std::make_unique<TOperators>(this)), PromptOrder(other.PromptOrder)
{
    std::memcpy(Name, other.Name, sizeof(Name));
    // Ends the text even when the source fills all 13 bytes.
    Name[sizeof(Name) - 1] = 0;
    CopyPicturesFrom(other);
}

TLumoContents TVar::WholeLongName() const
{
    return WholeText(LongName, KeptLongName);
}

TLumoContents TVar::WholeDescription() const
{
    return WholeText(Description, KeptDescription);
}

TLumoContents TVar::WholeShortName() const
{
    const std::string shortName(Name, strnlen(Name, sizeof(Name)));
    // Only a short name that begins the long name, case included, is widened: "PRICE" with
    // "PRICE_EUR" gives the first 5 characters of the whole long name. A long name shorter than
    // the short one never matches.
    if (LongName.compare(0, shortName.size(), shortName) != 0)
        return TLumoContents(shortName);
    return CutText(WholeLongName(), int(shortName.size()));
}

void TVar::SetWholeLongName(const TLumoContents& name)
{
    LongName = name.narrow();
    // A name that is not wide clears the kept text, or the whole text of the previous name would
    // stay beside the new LongName.
    KeptLongName = name.is_wide() ? name : TLumoContents();
}

TVar::~TVar()
{
    delete InputPicture;
    delete OutputPicture;
    // The consumer list and its functions stay with the label; only the
    // list itself goes.
    Consumers->clear();
}

// For constructors only, like CopyPicturesFrom: both overwrite the picture pointers without
// deleting what they held.
void TVar::InitPictures()
{
    InputPicture = new TPicture();
    OutputPicture = new TPicture();
}

void TVar::CopyPicturesFrom(const TVar& other)
{
    // New pictures of the source's kind with its picture texts, auto-fill
    // flags and currency settings.
    InputPicture = CopyPictureSettings(*other.InputPicture).release();
    // release() hands the picture to the raw field, which the destructor deletes; each variable
    // therefore needs pictures of its own.
    OutputPicture = CopyPictureSettings(*other.OutputPicture).release();
}

// The caller owns the copy. A derived class has to override this, since the copy made here is a
// plain TVar.
TVar* TVar::Clone() const
{
    return new TVar(*this);
}

int TVar::GetTotalLength() const
{
    return Length + Prefix.length() + Suffix.length();
}

const TFormatList& TVar::GetFormatList() const
{
    return Label ? Label->GetFormats() : GlobalFormats;
}

// Format only points into the format list and FormatID is the lasting reference. Call this again
// after FormatID, Label or the list's formats change.
void TVar::UpdateFormat()
{
    Format = FindFormatById(GetFormatList(), FormatID);
}

int32_t TVar::GetFileVersion() const
{
    return Label ? Label->GetFileVersion() : CurrentLabelFileVersion;
}

// ---------------------------------------------------------------- lookups

namespace {

bool SameNameNoCase(const std::string& a, const std::string& b)
{
    return EqualNoCase(a, b);
}

} // namespace

TVar* FindVarById(const TVars& list, int32_t id)
{
    for (TVar* var : list)
        if (var->ID == id)
            return var;
    return nullptr;
}

TVar* FindVarByName(const TVars& list, const std::string& name, int32_t skipId)
{
    for (TVar* var : list)
        if (var->ID != skipId && SameNameNoCase(var->LongName, name))
            return var;
    return nullptr;
}

namespace {

// A name as FindVarByWholeName compares it.
std::u16string LookupKey(const TLumoContents& name, const TVarNameLookup& how)
{
    // Both sides are compared as wide text, so an 8-bit name and a wide one with the same
    // characters give equal keys.
    TLumoContents key(name.wide());
    if (how.trimBlanks)
        key.strip(TLumoContents::Both, u' ');
    if (!how.exactCase)
        key.to_upper();
    return key.wstr();
}

} // namespace

TVar* FindVarByWholeName(const TVars& list, const TLumoContents& name, int32_t skipId, const TVarNameLookup& how)
{
    const std::u16string wanted = LookupKey(name, how);
    const size_t count = list.size();
    for (size_t i = 0; i < count; ++i) {
        // With newestWins the index runs backwards: of 5 variables, i = 0 takes slot 4 and i = 4
        // takes slot 0.
        TVar* var = list[how.newestWins ? count - 1 - i : i];
        // The test for -1 is needed because variables without a number have that ID and must still
        // be found.
        if ((skipId == -1 || var->ID != skipId) && LookupKey(var->WholeLongName(), how) == wanted)
            return var;
    }
    // Only a name typed in the code page can be an 8-bit name.
    if (!how.eightBitAlone || LookupKey(TLumoContents(name.narrow()), how) != wanted)
        return nullptr;
    // This second pass goes on after a match to learn whether it is the only one. If two names
    // both have the 8-bit form "?", a typed "?" finds neither.
    TVar* found = nullptr;
    for (TVar* var : list)
        if ((skipId == -1 || var->ID != skipId) && LookupKey(TLumoContents(var->LongName), how) == wanted) {
            if (found)
                return nullptr;  // several names have that 8-bit form
            found = var;
        }
    return found;
}

TLumoContents ReferenceName(const TVar* var)
{
    return var ? var->WholeLongName() : TLumoContents();
}

TVar* FindReferencedVar(const TVars& list, const TLumoContents& name)
{
    // An empty name means no reference; without this test it would match a variable whose name is
    // empty.
    return name.empty() ? nullptr : FindVarByWholeName(list, name, -1, {.eightBitAlone = false});
}

// Name is read up to its terminator or 13 bytes at most. Where several variables share a short
// name, the first in the list is returned.
TVar* FindVarByShortName(const TVars& list, const std::string& name, int32_t skipId)
{
    for (TVar* var : list)
        if (var->ID != skipId && SameNameNoCase(std::string(var->Name, strnlen(var->Name, sizeof(var->Name))), name))
            return var;
    return nullptr;
}

int32_t FirstFreeVarId(const TVars& list, int32_t start)
{
    // start itself is never given, and gaps are filled: with IDs 1, 2 and 4, start 0 gives 3 and
    // start 3 gives 5.
    int32_t id = start + 1;
    while (FindVarById(list, id))
        ++id;
    return id;
}

int32_t FirstFreeVarIdInLists(const TVars& list1, const TVars& list2, int32_t start)
{
    // The ID must be free in both lists at once: with 1 and 3 in one and 2 in the other, start 0
    // gives 4.
    int32_t id = start + 1;
    while (FindVarById(list1, id) || FindVarById(list2, id))
        ++id;
    return id;
}

std::string MakeUniqueVarName(const TVars& list, const std::string& base)
{
    if (!FindVarByName(list, base, -1))
        return base;
    // These pointers refer to the variables' own LongName strings, so the list must not change
    // until the search is done.
    std::vector<const std::string*> names;
    for (const TVar* var : list)
        names.push_back(&var->LongName);
    // The test ignores case as the first one does: base "Text" with "text" and "TEXT2" in the list
    // gives "Text3".
    return FirstFreeNumberedName(names, base, 2,
                                 [&list](const std::string& name) { return FindVarByName(list, name, -1) != nullptr; });
}
