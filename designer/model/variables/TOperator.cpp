/*
 * Holds what the label's functions have in common: their stored record, their evaluation and the
 * lists they stand in. ComputeOperatorLevels has to run before EvaluateOperatorsByLevel, which
 * uses the levels to compute a function after those that supply its inputs. In a file the
 * functions lie in groups by kind, and SaveOperatorList and LoadOperatorList must walk these
 * groups in the same order. Each record is read by an object from MakeOperatorOfKind, whose Load
 * resolves variable IDs and enters the function as a consumer of its inputs.
 */
#include "designer/model/variables/TOperator.h"
#include "designer/model/services/LabelTexts.h"

#include "components/lgood/TIO.h"
#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TAlgoOperator.h"
#include "designer/model/variables/TConcOperator.h"
#include "designer/model/variables/TDateAddOperator.h"
#include "designer/model/variables/TLinFuncOperator.h"
#include "designer/model/variables/TSubsetOperator.h"
// The GS1-128 and currency functions are built in when their classes are
// part of the tree; otherwise only a registered factory reads their records.
#if __has_include("designer/model/variables/TEan128Operator.h")
#include "designer/model/variables/TEan128Operator.h"
#define KAVEX_HAS_EAN128_OPERATOR 1
#endif
#if __has_include("designer/model/variables/TEuroOperator.h")
#include "designer/model/variables/TEuroOperator.h"
#define KAVEX_HAS_EURO_OPERATOR 1
#endif

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <vector>

// ================================================================ base

TOperator::TOperator(TLabelContext& label, int32_t id) : ID(id), Label(&label)
{
}

// The new operator refers to the same variables as the other one, but is not entered among the
// consumers of its inputs; Load does that.
TOperator::TOperator(const TOperator& other)
    : ID(other.ID), OperatorKind(other.OperatorKind), Description(other.Description), Label(other.Label),
      Quantity(other.Quantity), BasedOnQuantity(other.BasedOnQuantity), Review(other.Review)
{
    std::memcpy(Name, other.Name, sizeof(Name));
    // The name is copied as raw bytes, so its last byte is forced to zero.
    Name[OperatorNameLimit] = 0;
    for (TVar* v : other.InVars)
        InVars.Add(v);
    for (TVar* v : other.OutVars)
        OutVars.Add(v);
}

TOperator::~TOperator()
{
    InVars.Clear();
    OutVars.Clear();
}

// The copy has the same ID but no inputs or outputs, and it belongs to the caller.
TOperator* TOperator::Clone(TVars&)
{
    auto* copy = new TOperator(*Label, ID);
    copy->OperatorKind = OperatorKind;
    std::memcpy(copy->Name, Name, sizeof(Name));
    copy->Description = Description;
    copy->KeptDescription = KeptDescription;
    copy->Quantity = Quantity;
    copy->BasedOnQuantity = BasedOnQuantity;
    copy->Review = Review;
    return copy;
}

int32_t TOperator::FileVersion() const
{
    // The version of the label decides which items a record has; without a label the current
    // version applies.
    return Label ? Label->GetFileVersion() : CurrentLabelFileVersion;
}

namespace {

// Writes a repeated int item: numbered keys in the text form, inside an
// element in the XML form.
void WriteIdList(TIO& io, const char* element, const char* name, int counter, const std::vector<int32_t>& ids)
{
    // At most one of the two casts is expected to matter for a given stream; a stream that is
    // neither gets the bare numbers one after the other.
    auto* xml = dynamic_cast<TXmlIO*>(&io);
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (xml)
        xml->Createtag(element);
    if (profile)
        profile->StartCounter(counter);
    for (int32_t id : ids)
        io.WriteInt(name, id);
    if (profile)
        profile->StopCounter();
    if (xml)
        xml->CloseCurrentTag();
}

std::vector<int32_t> ReadIdList(TIO& io, int counter, int32_t count)
{
    std::vector<int32_t> ids;
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (profile)
        profile->StartCounter(counter);
    try {
        // The count comes from the file: every item is read (and fails at
        // the end of the data) before it is kept, so a damaged count cannot
        // make the reader allocate.
        for (int32_t i = 0; i < count; ++i)
            ids.push_back(io.ReadInt());
    } catch (...) {
        // The counter is closed on failure too, so that the caller can go on using the stream with
        // ordinary keys.
        if (profile)
            profile->StopCounter();
        throw;
    }
    if (profile)
        profile->StopCounter();
    return ids;
}

std::vector<int32_t> IdsOf(const TVars& vars)
{
    std::vector<int32_t> ids;
    for (TVar* v : vars)
        ids.push_back(v->ID);
    return ids;
}

} // namespace

void TOperator::WriteBase(TIO& io)
{
    const int32_t version = FileVersion();
    io.WriteInt("ID", ID);
    io.WriteCString("Name", Name, true);
    io.WriteInt("OperatorKind", OperatorKind);
    io.WriteInt("nInputVars", int32_t(InVars.size()));
    WriteIdList(io, "InVars", "InVar", OperatorInVarCounter, IdsOf(InVars));
    io.WriteInt("nOutputVars", int32_t(OutVars.size()));
    WriteIdList(io, "OutVars", "OutVar", OperatorOutVarCounter, IdsOf(OutVars));
    // These version limits are repeated in ReadBase; a difference between the two would shift
    // every item that follows.
    if (version >= 18)
        io.WriteBool("BasedOnQuantity", BasedOnQuantity);
    if (version >= 19)
        io.WriteBool("Review", Review);
    io.SetCurrentStream(OperatorDescriptionStream);
    try {
        WriteLabelText(io, "Description", WholeDescription());
    } catch (...) {
        // The stream is switched back before the error is passed on, otherwise later items would
        // go to the description stream.
        io.ResetCurrentStream();
        throw;
    }
    io.ResetCurrentStream();
    const TLumoContents description = WholeDescription();
    // The whole text comes after the description stream has been left, and ReadBase reads it at
    // the same point.
    WriteWholeTexts(io, {&description});
}

TLumoContents TOperator::WholeDescription() const
{
    return WholeText(Description, KeptDescription);
}

void TOperator::ReadBase(TIO& io, TVars& list)
{
    const int32_t version = FileVersion();
    ID = io.ReadInt();
    io.ReadCString(Name, OperatorNameLimit + 1);
    OperatorKind = io.ReadInt();

    // Stored IDs that name no variable of the list are dropped; a variable
    // named twice is kept once.
    auto resolve = [&](TVars& into, const std::vector<int32_t>& ids) {
        // With stored IDs 3, 9, 3 and no variable 9 in the list, the result is variable 3 once.
        // The lists may therefore be shorter than the stored counts.
        for (int32_t id : ids) {
            TVar* v = FindVarById(list, id);
            if (v && !into.Contains(v))
                into.Add(v);
        }
    };
    int32_t n = io.ReadInt();
    // ReadIdList consumes all stored IDs before any is looked up, so an unknown ID does not
    // disturb the reading position.
    resolve(InVars, ReadIdList(io, OperatorInVarCounter, n));
    n = io.ReadInt();
    resolve(OutVars, ReadIdList(io, OperatorOutVarCounter, n));
    // For an older version nothing is read here and the flag is false.
    BasedOnQuantity = version >= 18 ? io.ReadBool() : false;
    Review = version >= 19 ? io.ReadBool() : false;
    Description.clear();
    KeptDescription = TLumoContents();
    // A description that cannot be read does not make the function unreadable: both forms of the
    // text are emptied and loading goes on. Other kinds of exception still pass through.
    try {
        io.SetCurrentStream(OperatorDescriptionStream);
        KeptDescription = ReadLabelText(io, -1);
        Description = KeptDescription.narrow();
    } catch (const TXIO&) {
        Description.clear();
        KeptDescription = TLumoContents();
    }
    io.ResetCurrentStream();
    ReadWholeTexts(io, {&KeptDescription});
}

bool TOperator::Load(TIO& io, TVars& list)
{
    ReadBase(io, list);
    // The link back from variable to function is made only after the record has been read, and at
    // most once for each input.
    for (TVar* in : InVars)
        if (!in->GetConsumers().Contains(this))
            in->GetConsumers().push_back(this);
    return true;
}

bool TOperator::SaveTagged(TIO& io)
{
    // Only the XML form needs an element around the record. Save is virtual, so the items of the
    // derived class land inside it too.
    if (auto* xml = dynamic_cast<TXmlIO*>(&io)) {
        xml->Createtag("Operator");
        bool result = Save(io);
        xml->CloseCurrentTag();
        return result;
    }
    return Save(io);
}

bool TOperator::Save(TIO& io)
{
    WriteBase(io);
    return true;
}

// A function without a calculation of its own reports success and changes no output.
int TOperator::Compute()
{
    return 0;
}

int TOperator::ResetCounter(int start, int)
{
    // With Quantity 5 and start 2 the counter becomes 11, the first number of the third batch of
    // five. Quantity 0 gives 1 for any start, and a negative quantity ignores start: -3 gives -2.
    Counter = Quantity < 0 ? Quantity + 1 : start * Quantity + 1;
    return 0;
}

int TOperator::StepQuantity(int labels)
{
    // A negative quantity leaves the counter alone. Otherwise it grows by the number of labels; a
    // call with 0 labels still adds 1 when Quantity is above zero.
    if (Quantity >= 0) {
        Counter += labels;
        if (Quantity > 0 && labels == 0)
            Counter += 1;
    }
    return 0;
}

int TOperator::PrepareLabel()
{
    return 0;
}

int TOperator::Evaluate()
{
    // Later calls return 0 without computing, even if the first one failed, until Evaluated is
    // cleared.
    if (Evaluated)
        return 0;
    // The flag is set before Compute, so a call that comes back to this function during its own
    // calculation ends at once.
    Evaluated = true;
    return Compute();
}

void TOperator::ReplaceVariable(TVar*, TVar*)
{
}

bool TOperator::AreInputsValid()
{
    // One input that is not fixed for the job is enough for false; a function without inputs gives
    // true.
    for (TVar* in : InVars)
        if (!in->IsFixedForJob())
            return false;
    return true;
}

bool TOperator::GetOutputValue(int32_t, TLumoContents&)
{
    return false;
}

bool TOperator::EqualsById(const TOperator& other) const
{
    return ID == other.ID;
}

void TOperator::CopyFrom(const TOperator& other)
{
    ID = other.ID;
    OperatorKind = other.OperatorKind;
    std::memcpy(Name, other.Name, sizeof(Name));
    Description = other.Description;
    KeptDescription = other.KeptDescription;
    Label = other.Label;
    // Inputs are merged, not replaced: those already present stay, and only missing ones are
    // added. The outputs are left as they are.
    for (TVar* v : other.InVars)
        if (!InVars.Contains(v))
            InVars.Add(v);
    Quantity = other.Quantity;
    BasedOnQuantity = other.BasedOnQuantity;
    Review = other.Review;
    // A pending save belongs to the former state, so a later RestoreReferences must not act on it.
    ReferencesSaved = false;
}

void TOperator::UpdateOutputs()
{
}

void TOperator::SaveReferences()
{
}

void TOperator::RestoreReferences()
{
}

bool TOperator::IsPrinterEvaluated()
{
    return false;
}

int TOperator::VariableHook(TLabelContext*, int32_t, TVar*)
{
    return 0;
}

std::string TOperator::DescriptionBase(const char* buffer, bool prefix) const
{
    std::string text;
    // With prefix set, the text already in the buffer is kept in front of the new line.
    if (prefix && buffer)
        text = buffer;
    text += "FuncName=";
    text += Name;
    text += "\r\n";
    return text;
}

int TOperator::CopyDescription(const std::string& text, char* buffer, unsigned size)
{
    // Returns 0 when the text was copied, otherwise the length it needs without terminator. For 10
    // characters, size 9 copies nothing and returns 10, size 10 copies them without a terminator,
    // and size 11 adds it.
    if (text.size() > size || !buffer)
        return int(text.size());
    // The text and, when there is room, its terminator.
    size_t n = std::min<size_t>(text.size() + 1, size);
    std::memcpy(buffer, text.c_str(), n);
    return 0;
}

int TOperator::GetDescriptionText(char* buffer, unsigned size, bool prefix)
{
    // The buffer may be both source and target, which works because the complete text is built in
    // a string before the buffer is overwritten.
    return CopyDescription(DescriptionBase(buffer, prefix), buffer, size);
}

bool TOperator::IsOutputUsed(bool anyConsumer)
{
    // One used output is enough; a function without outputs counts as unused.
    for (TVar* out : OutVars)
        if (out->IsUsed(anyConsumer))
            return true;
    return false;
}

bool TOperator::HasExternallyStepped()
{
    for (TVar* out : OutVars)
        if (out->IsExternallyStepped())
            return true;
    return false;
}

void TOperator::UpdateObjects(TVar* var)
{
    // Objects are not touched while a production runs or while the label's
    // objects are being read.
    if (!var || !Label || Label->GetProduction() || DeskTop.LoadingObjects)
        return;
    TLumoContents value;
    var->GetDisplayValue(value, true, false);
    // Every object bound to a variable of that identifier takes the value
    // and is repainted where it was and where it is now.
    Label->ShowInBoundObjects(var->ID, value);
}

int TOperator::GiveOutput(TVar* out, TLumoContents& text, bool numeric)
{
    // The numeric form lets the variable convert the number itself, while the other sets the text
    // as it is.
    int rc = numeric ? out->SetNumericValue(text) : out->SetValue(text);
    if (rc != 0) {
        // On failure the variable adds its detail to the error, Changed is left as it was, and the
        // code goes back to the caller.
        out->AddDescriptionDetail();
        return rc;
    }
    out->Changed = true;
    return 0;
}

// The new variable stands in both OutVars and list as the same object. Null is returned, with both
// lists unchanged, when the variable cannot be allocated.
TVar* TOperator::CreateOutput(TVars& list, const char* defaultName)
{
    TVar* v = nullptr;
    try {
        v = new TVar(Label, FirstFreeVarId(list, 0));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    v->InputType = VarFunctionOutput;
    v->Length = 10;
    v->Lifetime = -1;
    // ID and name are chosen before the variable enters the list, so it cannot collide with
    // itself.
    v->LongName = MakeUniqueVarName(list, defaultName);
    OutVars.Add(v);
    list.Add(v);
    return v;
}

void TOperator::PrintValueOf(TVar* var, TLumoContents& out)
{
    // Clearing first makes sure that no earlier text remains if the variable supplies nothing.
    out = TLumoContents();
    var->GetPrintValue(out, nullptr);
}

// ================================================================ lists

bool TOperators::Contains(const TOperator* op) const
{
    return std::find(begin(), end(), op) != end();
}

void TOperators::Detach(const TOperator* op)
{
    // Every entry of the operator is removed and the others keep their order; the operator itself
    // is not deleted.
    erase(std::remove(begin(), end(), op), end());
}

TOperator* FindOperatorById(const TOperators& list, int32_t id)
{
    for (TOperator* op : list)
        if (op->ID == id)
            return op;
    return nullptr;
}

// The name must match exactly, including case. skipId leaves out one operator, so that a
// function's own name need not count as a duplicate.
TOperator* FindOperatorByName(const TOperators& list, const char* name, int32_t skipId)
{
    if (!name)
        return nullptr;
    for (TOperator* op : list)
        if (op->ID != skipId && std::strcmp(op->Name, name) == 0)
            return op;
    return nullptr;
}

// Gives the smallest positive ID that neither list uses: with 1 and 2 in one list and 4 in the
// other, the result is 3.
int32_t FirstFreeOperatorIdInLists(const TOperators& a, const TOperators& b)
{
    std::set<int32_t> used;
    for (TOperator* op : a)
        used.insert(op->ID);
    for (TOperator* op : b)
        used.insert(op->ID);
    int32_t id = 1;
    while (used.count(id))
        ++id;
    return id;
}

int32_t FirstFreeOperatorId(const TOperators& list)
{
    return FirstFreeOperatorIdInLists(list, TOperators());
}

void OperatorListAdd(TOperators& list, TOperator* op)
{
    list.push_back(op);
}

void OperatorIterInit(TOperatorIter& it, const TOperators& list)
{
    // The iterator refers to the list without copying it, so the list has to outlive it.
    it.list = &list;
    it.pos = 0;
}

TOperator* OperatorIterCurrent(const TOperatorIter& it)
{
    // The position is compared with the present size, so a list that has become shorter gives null
    // instead of a read past its end.
    return it.list && it.pos < it.list->size() ? (*it.list)[it.pos] : nullptr;
}

TOperator* OperatorIterNext(TOperatorIter& it)
{
    // The operator at the old position is returned and the position then advances; at the end it
    // stays put and further calls give null.
    TOperator* current = OperatorIterCurrent(it);
    if (current)
        ++it.pos;
    return current;
}

// ================================================================ levels

namespace {

// Finds the levels by following inputs back to the functions that produce them. A function whose
// inputs come from no function has level 1; one that uses its output has level 2, and one that
// uses outputs of both has level 3. The state map keeps a finished function from being walked
// again and reveals cycles.
struct TLevelWalk {
    TOperators& list;
    TVar* quantity;
    std::map<TOperator*, int> state; // 1 in progress, 2 done

    TOperator* SourceOf(TVar* v)
    {
        // The first operator in the list that has the variable as an output counts as its source.
        for (TOperator* op : list)
            if (op->OutVars.Contains(v))
                return op;
        return nullptr;
    }
    int LevelOfInput(TVar* v)
    {
        TOperator* source = SourceOf(v);
        // A variable that no function produces is available from the start and counts as level 0.
        return source ? Walk(source) : 0;
    }
    int Walk(TOperator* op)
    {
        int& s = state[op];
        if (s == 2)
            return op->Level;
        // The function was reached again while its own inputs were still being followed, so it
        // depends on its own output.
        if (s == 1)
            return -1; // a cycle
        s = 1;
        int highest = 0;
        bool ok = true;
        auto take = [&](TVar* v) {
            int level = LevelOfInput(v);
            // A failure spreads: every function that depends on a cycle, directly or through
            // others, also gets -1.
            if (level < 0)
                ok = false;
            highest = std::max(highest, level);
        };
        for (TVar* in : op->InVars)
            take(in);
        // The quantity variable acts as one more input, so the function that produces it is placed
        // earlier.
        if (op->BasedOnQuantity && quantity)
            take(quantity);
        op->Level = ok ? highest + 1 : -1;
        state[op] = 2;
        return op->Level;
    }
};

} // namespace

void ComputeOperatorLevels(TOperators& list, TVar* quantityVar)
{
    for (TOperator* op : list)
        op->Level = -1;
    TLevelWalk walk{list, quantityVar, {}};
    // Each function has to be a starting point, since some are not reached from others; finished
    // ones return their level at once.
    for (TOperator* op : list)
        walk.Walk(op);
}

// Runs the functions level by level and, within a level, in list order. Functions with level -1
// are left out, because the loop starts at 1. An error does not stop the others; the first nonzero
// code is returned at the end.
int EvaluateOperatorsByLevel(TOperators& list)
{
    int highest = 0;
    for (TOperator* op : list)
        highest = std::max(highest, op->Level);
    int first = 0;
    for (int level = 1; level <= highest; ++level)
        for (TOperator* op : list)
            if (op->Level == level) {
                int rc = op->Evaluate();
                if (rc != 0 && first == 0)
                    first = rc;
            }
    return first;
}

// ================================================================ list block

namespace {

std::map<int32_t, TOperatorFactory>& Factories()
{
    // The table is created on first use, so a factory can be registered even while static objects
    // of other source files are still being set up.
    static std::map<int32_t, TOperatorFactory> table;
    return table;
}

template <typename T>
TOperator* Make(TOperator& bare)
{
    return new T(bare);
}

// One group of the block: the kinds it holds, the kind whose class reads
// it, and its section name and key prefix in the text form.
struct TGroup {
    int32_t kind;
    int32_t variant; // a second kind written in the same group, or 0
    // The number of the record within its group, counted from 1, replaces %d: "CONC%d" gives
    // "CONC1" for the first.
    const char* section;
    const char* prefix;
};

constexpr TGroup ConcGroup{OperatorConcatenation, 0, "CONC%d", "concf"};
constexpr TGroup SubsetGroup{OperatorSubset, 0, "SUBSET%d", "subsetf"};
constexpr TGroup LinearGroup{OperatorLinear, 0, "LINFUNC%d", "linfunc"};
constexpr TGroup Gs1Group{OperatorGs1128, OperatorGs1128Variant, "EAN128%d", "ean128f"};
constexpr TGroup AlgoGroup{OperatorCheckDigit, 0, "ALGO%d", "algof"};
constexpr TGroup DateGroup{OperatorDateAddition, 0, "DATEADD%d", "dateaddf"};
constexpr TGroup EuroGroup{OperatorCurrency, 0, "EURO%d", "eurof"};

std::string SectionName(const char* format, int n)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, n);
    return text;
}

bool InGroup(const TGroup& g, const TOperator* op)
{
    // A variant of 0 means that there is none, so it must not match an operator of kind 0.
    return op->OperatorKind == g.kind || (g.variant != 0 && op->OperatorKind == g.variant);
}

// Writes the groups one by one. In the text form the counts go to io and the records to sections
// of their own; in the other forms both go to io.
struct TBlockWriter {
    const TOperators& list;
    TIO& io;
    TXmlIO* xml;
    TProfileIO* sections; // the section stream of the text form, or null

    void Group(const TGroup& g)
    {
        // The reader takes exactly this many records, so the count uses the same test as the loop
        // below. The XML form has no count.
        if (!xml) {
            int32_t count = 0;
            for (TOperator* op : list)
                count += InGroup(g, op) ? 1 : 0;
            io.WriteInt(nullptr, count);
        }
        int n = 0;
        for (TOperator* op : list) {
            if (!InGroup(g, op))
                continue;
            // Only members of the group are numbered, which gives the reader section names without
            // gaps.
            ++n;
            if (sections) {
                sections->SetSection(SectionName(g.section, n).c_str(), g.prefix);
                op->SaveTagged(*sections);
            } else {
                op->SaveTagged(io);
            }
        }
    }
};

// Counterpart of the writer: reads a count and then that many records, adding each finished
// operator to the list.
struct TBlockReader {
    TLabelContext& label;
    TOperators& list;
    TVars& vars;
    TIO& io;
    TProfileIO* sections;

    // Reads one record of the group; false when no class reads the kind.
    bool Record(const TGroup& g, int n)
    {
        // The ID -1 is only temporary, as Load replaces it with the stored one.
        TOperator bare(label, -1);
        // The main kind of the group chooses the class for a variant too; the record itself then
        // sets OperatorKind. Until the list takes it over, the pointer deletes the operator on any
        // early exit.
        std::unique_ptr<TOperator> op(MakeOperatorOfKind(g.kind, bare));
        if (!op)
            return false;
        try {
            if (sections) {
                sections->SetSection(SectionName(g.section, n).c_str(), g.prefix);
                op->Load(*sections, vars);
            } else {
                op->Load(io, vars);
            }
        } catch (...) {
            // A record that failed halfway is dropped: no variable keeps it
            // as a consumer.
            for (TVar* in : op->InVars)
                in->GetConsumers().Detach(op.get());
            throw;
        }
        OperatorListAdd(list, op.release());
        return true;
    }
    // Reads a group; false when it holds records no class can read.
    bool Group(const TGroup& g)
    {
        // A count of zero or less reads no record and counts as success.
        int32_t count = io.ReadInt();
        for (int32_t i = 1; i <= count; ++i)
            if (!Record(g, i))
                return false;
        return true;
    }
};

} // namespace

void RegisterOperatorFactory(int32_t kind, TOperatorFactory factory)
{
    // A second registration for the same kind replaces the first.
    Factories()[kind] = factory;
}

TOperator* MakeOperatorOfKind(int32_t kind, TOperator& bare)
{
    auto it = Factories().find(kind);
    // A registered factory takes precedence over the built-in class; a null entry falls through to
    // the switch.
    if (it != Factories().end() && it->second)
        return it->second(bare);
    switch (kind) {
    case OperatorConcatenation:
        return Make<TConcOperator>(bare);
    case OperatorSubset:
        return Make<TSubsetOperator>(bare);
    case OperatorLinear:
        return Make<TLinFuncOperator>(bare);
    case OperatorCheckDigit:
        return Make<TAlgoOperator>(bare);
    case OperatorDateAddition:
        return Make<TDateAddOperator>(bare);
#ifdef KAVEX_HAS_EAN128_OPERATOR
    case OperatorGs1128:
    case OperatorGs1128Variant:
        return Make<TEan128Operator>(bare);
#endif
#ifdef KAVEX_HAS_EURO_OPERATOR
    case OperatorCurrency:
        return Make<TEuroOperator>(bare);
#endif
    default:
        // Null tells the block reader that the record cannot be read.
        return nullptr;
    }
}

bool SaveOperatorList(TLabelContext& label, const TOperators& list, TIO& io, bool clipboard, bool stock)
{
    auto* xml = dynamic_cast<TXmlIO*>(&io);
    // Clipboard data gets no sections, even on a text stream; LoadOperatorList must be called with
    // the same setting.
    auto* profile = clipboard ? nullptr : dynamic_cast<TProfileIO*>(&io);
    std::unique_ptr<TProfileIO> sections;
    // Sections are switched on a separate copy, while the counts continue through the original
    // object.
    if (profile)
        sections = std::make_unique<TProfileIO>(*profile);
    if (xml)
        xml->Createtag("Operators");
    TBlockWriter w{list, io, xml, sections.get()};

    w.Group(ConcGroup);
    w.Group(SubsetGroup);
    w.Group(LinearGroup);
    if (!xml)
        io.WriteInt(nullptr, 0); // the reserved group is always empty
    w.Group(Gs1Group);
    // The loader tests for >= 22, which is the same limit; an older file has not even a count for
    // this group.
    if (label.GetFileVersion() > 21)
        w.Group(AlgoGroup);
    w.Group(DateGroup);

    if (!stock) {
        io.SetCurrentStream(OperatorCurrencyListStream);
        w.Group(EuroGroup);
        io.ResetCurrentStream();
        if (!xml) {
            // This program has no external functions: the group is empty.
            io.SetCurrentStream(OperatorExternalListStream);
            io.WriteInt(nullptr, 0);
            io.ResetCurrentStream();
        }
    } else if (profile) {
        // Stock data holds neither the currency nor the external group, so one topic is passed
        // over for each to keep the later keys in step.
        profile->GetNextTopic();
        profile->GetNextTopic();
    }
    if (xml)
        xml->CloseCurrentTag();
    return true;
}

// Returns 0 or OperatorUnreadableList. Functions read before a failure stay in the list, and a
// read error in the groups before the currency functions reaches the caller as an exception.
int LoadOperatorList(TLabelContext& label, TOperators& list, TVars& vars, TIO& io, bool clipboard, bool stock)
{
    auto* profile = clipboard ? nullptr : dynamic_cast<TProfileIO*>(&io);
    std::unique_ptr<TProfileIO> sections;
    if (profile)
        sections = std::make_unique<TProfileIO>(*profile);
    TBlockReader r{label, list, vars, io, sections.get()};

    if (!r.Group(ConcGroup) || !r.Group(SubsetGroup) || !r.Group(LinearGroup))
        return OperatorUnreadableList;
    // The reserved group has no record format here, so any record in it makes the list unreadable.
    if (io.ReadInt() > 0)
        return OperatorUnreadableList;
    if (!r.Group(Gs1Group))
        return OperatorUnreadableList;
    // For older versions the left side is false and nothing is read, not even a count.
    if (label.GetFileVersion() >= 22 && !r.Group(AlgoGroup))
        return OperatorUnreadableList;
    if (!r.Group(DateGroup))
        return OperatorUnreadableList;

    if (!stock) {
        // The currency group ends quietly at any failure; the functions read
        // so far stay.
        try {
            io.SetCurrentStream(OperatorCurrencyListStream);
            // The result is ignored on purpose of the rule above: currency records without a class
            // to read them do not make the list fail either.
            r.Group(EuroGroup);
        } catch (const TXIO&) {
        }
        // The stream is reset whether or not the group could be read, as the external count lies
        // in a stream of its own.
        io.ResetCurrentStream();
        int32_t external = 0;
        try {
            io.SetCurrentStream(OperatorExternalListStream);
            external = io.ReadInt();
        } catch (const TXIO&) {
            // A missing external group is treated as empty; only a count above zero makes the list
            // unreadable.
            external = 0;
        }
        io.ResetCurrentStream();
        if (external > 0)
            return OperatorUnreadableList;
    } else if (profile) {
        // The writer skipped the two label-only groups: skip alike, so that
        // the items after the block keep their keys.
        profile->GetNextTopic();
        profile->GetNextTopic();
    }
    return 0;
}
