// The label's undo ring: 20 entries, the newest at current - 1. Recording a
// step drops the entries undone since (redo ends at the next step), takes the
// slot at current (deleting the oldest entry when the ring is full) and fills
// a new entry with copies of the listed objects. Undo applies the newest entry
// not undone, Redo the last one undone; applying turns an entry into its own
// inverse.
//
// Ownership: an entry owns its objects, variables and functions. An object
// that applying an entry takes out of the label goes into the entry in place
// of the copy it replaces (which is freed), so every object is owned by the
// label or by exactly one entry.
#include "designer/model/document/TLabelUndo.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TGroup.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/document/TRFIDTag.h"
#include "platform/framework/TDocument.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

int RingSlot(int index)
{
    return ((index % TLabel::UndoRingSize) + TLabel::UndoRingSize) % TLabel::UndoRingSize;
}

bool Contains(const std::vector<int32_t>& ids, int32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The first function of a list whose outputs hold the variable id.
TOperator* ProducerOf(const TOperators& list, int32_t id)
{
    for (TOperator* op : list)
        if (op && FindVarById(op->OutVars, id))
            return op;
    return nullptr;
}

// Whether a snapshot of these objects would hold a picture above the limit.
bool ExceedsPictureLimit(int kind, const std::vector<TObject*>& objects)
{
    for (const TObject* object : objects) {
        if (!object || object->Type == ObjectOle || (kind == UndoDelete && object->Locked))
            continue;
        if (object->Type != ObjectPicture)
            continue;
        const auto* picture = dynamic_cast<const TGraphics*>(object);
        if (picture && picture->Dib && picture->Dib->Size() > UndoPictureLimit)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- TUndoData

TUndoData::TUndoData(TLabel* label, int kind) : Kind(kind), Variables(label, true), Functions(label) {}

TUndoData::~TUndoData()
{
    for (TObject* object : Objects)
        delete object;
    Objects.clear();
    // A function's lists refer to the entry's variables: the functions go
    // first.
    for (TOperator* op : Functions)
        delete op;
    Functions.clear();
    Variables.Clear();
}

// ---------------------------------------------------------------- recording

bool TLabel::PushUndo(unsigned kind)
{
    if (kind == UndoIdSnapshot) {
        pendingIds_.clear();
        for (const TObject* object : selection_)
            pendingIds_.push_back(object->Id);
        return true;
    }
    auto* entry = new (std::nothrow) TUndoData(this, int(kind));
    if (!entry)
        return false;
    TUndoData*& slot = undoRing_[size_t(undoCurrent_)];
    // The slot of a full ring holds the oldest entry.
    delete slot;
    if (undoCount_ < UndoRingSize)
        ++undoCount_;
    slot = entry;
    entry->SavedIds = std::move(pendingIds_);
    pendingIds_.clear();
    return true;
}

void TLabel::DropRedoEntries()
{
    while (undoUndone_ > 0) {
        undoCurrent_ = RingSlot(undoCurrent_ - 1);
        delete undoRing_[size_t(undoCurrent_)];
        undoRing_[size_t(undoCurrent_)] = nullptr;
        --undoCount_;
        --undoUndone_;
    }
}

int TLabel::SaveUndo(int kind, const std::vector<TObject*>& objects, int action)
{
    if (kind == UndoIdSnapshot) {
        PushUndo(UndoIdSnapshot);
        return 1;
    }
    // A step that cannot be recorded whole is not recorded at all: the ring
    // stays as it was and the edit goes on without an undo step.
    if (ExceedsPictureLimit(kind, objects)) {
        pendingIds_.clear();
        return 1;
    }
    DropRedoEntries();
    if (!PushUndo(unsigned(kind)))
        return 1;
    TUndoData* entry = undoRing_[size_t(undoCurrent_)];
    if (!entry)
        return 1;
    entry->Objects.clear();
    entry->Action = action ? action : UndoActionOfKind(kind);

    // Use counts lowered while the snapshot decides which functions to take
    // along; given back afterwards.
    std::vector<std::pair<TVar*, int32_t>> keptCounts;
    const auto keepCount = [&](TVar* var) {
        for (const auto& kept : keptCounts)
            if (kept.first == var)
                return;
        keptCounts.emplace_back(var, var->UseCount);
    };

    for (TObject* object : objects) {
        if (!object || object->Type == ObjectOle)
            continue;
        if (kind == UndoDelete && object->Locked)
            continue;
        TObject* copy = object->Clone();
        entry->Objects.push_back(copy);
        if (kind == UndoDelete && object->Var) {
            TVar* var = object->Var;
            keepCount(var);
            if (var->InputType != VarFunctionOutput && var->InputType != VarDatabase) {
                if (!FindVarById(entry->Variables, var->ID))
                    entry->Variables.Add(var->Clone());
            } else if (var->InputType == VarFunctionOutput && var->UseCount > 0) {
                // The function goes along when the snapshot's objects are
                // the last users of its outputs (one use each).
                --var->UseCount;
                if (var->UseCount == 0) {
                    TOperator* op = ProducerOf(*operators_, var->ID);
                    if (op && (op->OperatorKind == OperatorGs1128 || op->OperatorKind == OperatorCurrency) &&
                        !op->IsOutputUsed(false) && !FindOperatorById(entry->Functions, op->ID))
                        entry->Functions.push_back(op->Clone(entry->Variables));
                }
            }
        }
        copy->VarId = object->Var ? object->Var->ID : 0;
        copy->Var = nullptr;
        copy->GroupId = object->Group ? object->Group->Id : object->GroupId;
        copy->Group = nullptr;
        if (kind == UndoDelete && object->Type == ObjectGroup)
            for (TObject* member : objects_)
                if (member->Group == object) {
                    member->GroupId = object->Id;
                    member->Group = nullptr;
                }
    }
    for (const auto& kept : keptCounts)
        kept.first->UseCount = kept.second;
    undoCurrent_ = RingSlot(undoCurrent_ + 1);
    return 1;
}

int TLabel::SaveUndoForObject(int kind, TObject* object, int action)
{
    std::vector<TObject*> one;
    if (object)
        one.push_back(object);
    return SaveUndo(kind, one, action);
}

int UndoActionOfKind(int kind)
{
    switch (kind) {
    case UndoCreate: return UndoActionNew;
    case UndoDelete: return UndoActionDelete;
    case UndoKeyMove:
    case UndoKeyMoveBack: return UndoActionMove;
    default: return UndoActionChange;
    }
}

int TLabel::GetUndoActionName(bool redo) const
{
    if (redo ? undoUndone_ <= 0 : undoUndone_ >= undoCount_)
        return 0;
    // The next undo applies the newest entry not undone, the next redo the
    // last undone one.
    const int slot = RingSlot(undoCurrent_ - 1 - undoUndone_ + (redo ? 1 : 0));
    const TUndoData* entry = undoRing_[size_t(slot)];
    return entry ? entry->Action : 0;
}

const TUndoData* TLabel::GetUndoEntry(int slot) const
{
    if (slot < 0 || slot >= UndoRingSize)
        return nullptr;
    return undoRing_[size_t(slot)];
}

void TLabel::DeleteUndoRing()
{
    for (TUndoData*& entry : undoRing_) {
        delete entry;
        entry = nullptr;
    }
    undoCount_ = undoUndone_ = undoCurrent_ = 0;
    pendingIds_.clear();
}

// ---------------------------------------------------------------- applying

int TLabel::Undo(bool step)
{
    if (undoUndone_ >= undoCount_)
        return 0;
    const int slot = RingSlot(undoCurrent_ - 1 - undoUndone_);
    if (step)
        ++undoUndone_;
    if (TUndoData* entry = undoRing_[size_t(slot)])
        ApplyUndoEntry(*entry);
    return 1;
}

int TLabel::Redo()
{
    if (undoUndone_ <= 0)
        return 0;
    --undoUndone_;
    const int slot = RingSlot(undoCurrent_ - 1 - undoUndone_);
    if (TUndoData* entry = undoRing_[size_t(slot)])
        ApplyUndoEntry(*entry);
    return 1;
}

TVar* TLabel::RestoreUndoVariable(TUndoData& entry, int32_t varId, bool& applyValues)
{
    if (varId == 0)
        return nullptr;
    if (TVar* var = FindVarById(*variables_, varId))
        return var;
    TVar* saved = FindVarById(entry.Variables, varId);
    if (!saved)
        return nullptr;
    if (saved->InputType != VarFunctionOutput) {
        TVar* var = saved->Clone();
        variables_->Add(var);
        return var;
    }
    // A function output comes back with its function: a copy of the saved
    // function joins the label; inputs the label still holds are shared
    // rather than doubled.
    TOperator* source = ProducerOf(entry.Functions, varId);
    if (!source)
        return nullptr;
    TVars made(this, false);
    TOperator* op = source->Clone(made);
    std::vector<TVar*> inputs(op->InVars.begin(), op->InVars.end());
    op->InVars.Clear();
    for (TVar* in : inputs) {
        if (TVar* existing = FindVarById(*variables_, in->ID)) {
            delete in;
            op->InVars.Add(existing);
        } else {
            variables_->Add(in);
            op->InVars.Add(in);
        }
    }
    for (TVar* out : op->OutVars)
        variables_->Add(out);
    for (TVar* in : op->InVars)
        if (!in->GetConsumers().Contains(op))
            in->GetConsumers().push_back(op);
    OperatorListAdd(*operators_, op);
    applyValues = true;
    return FindVarById(op->OutVars, varId);
}

void TLabel::ForgetObject(const TObject* object, TObject* replacement)
{
    if (Background == object)
        Background = replacement;
    if (UndoLastObject == object)
        UndoLastObject = replacement;
}

void TLabel::RelinkGroupsFromIds(bool select)
{
    std::vector<TGroup*> joined;
    for (TObject* object : objects_) {
        if (object->GroupId == 0 || object->Group || object->Type == ObjectGroup)
            continue;
        auto* group = dynamic_cast<TGroup*>(FindObjectById(object->GroupId));
        if (!group)
            continue;
        object->Group = group;
        if (std::find(group->Members.begin(), group->Members.end(), object) == group->Members.end())
            group->Members.push_back(object);
        if (std::find(joined.begin(), joined.end(), group) == joined.end())
            joined.push_back(group);
    }
    for (TGroup* group : joined) {
        group->SortMembersByNames();
        if (select)
            group->SetSelected(group->EditState != EditIdle);
    }
    SyncSelectionList();
}

void TLabel::ApplyUndoEntry(TUndoData& entry)
{
    DeselectAll();
    bool applyValues = true;
    switch (entry.Kind) {
    case UndoCreate: {
        // The objects selected before the step are selected again; the
        // step's objects leave the label and take the place of their copies
        // in the entry.
        for (TObject* object : std::vector<TObject*>(objects_))
            if (Contains(entry.SavedIds, object->Id) && object->EditState == EditIdle)
                object->SetSelected(true);
        SyncSelectionList();
        for (TObject*& copy : entry.Objects) {
            TObject* object = FindObjectById(copy->Id);
            if (!object)
                continue;
            if (object->Var) {
                if (object->Var->UseCount > 0)
                    --object->Var->UseCount;
                object->VarId = object->Var->ID;
                object->Var = nullptr;
            }
            if (TGroup* group = object->Group) {
                group->Members.erase(std::remove(group->Members.begin(), group->Members.end(), object),
                                     group->Members.end());
                object->Group = nullptr;
            }
            object->GroupId = 0;
            if (auto* group = dynamic_cast<TGroup*>(object)) {
                group->TakeMemberNames();
                for (TObject* member : group->Members) {
                    member->Group = nullptr;
                    member->GroupId = 0;
                }
                group->Members.clear();
            }
            RemoveObject(object, false);
            ForgetObject(object, nullptr);
            delete copy;
            copy = object;
        }
        entry.Kind = UndoDelete;
        break;
    }
    case UndoDelete: {
        for (const TObject* copy : entry.Objects) {
            if (copy->Type == ObjectOle || FindObjectById(copy->Id))
                continue;
            TObject* object = copy->Clone();
            object->Var = nullptr;
            object->Group = nullptr;
            object->GroupId = copy->GroupId;
            if (object->Type == ObjectGroup)
                object->EditState = EditSelected;
            else
                object->SetSelected(true);
            AddObject(object, false);
            if (auto* group = dynamic_cast<TGroup*>(object))
                for (TObject* other : objects_)
                    if (other != object && other->GroupId == 0 &&
                        std::find(group->MemberNames.begin(), group->MemberNames.end(), other->Name) !=
                            group->MemberNames.end())
                        other->GroupId = object->Id;
            object->VarId = copy->VarId;
            if (TVar* var = RestoreUndoVariable(entry, copy->VarId, applyValues)) {
                object->Var = var;
                ++var->UseCount;
            }
        }
        RelinkGroupsFromIds(true);
        entry.Kind = UndoCreate;
        break;
    }
    case UndoModify:
    case UndoKeyMove:
    case UndoKeyMoveBack: {
        std::vector<TObject*> work;
        work.swap(entry.Objects);
        std::vector<int32_t> restored;
        for (TObject* copy : work) {
            TObject* object = FindObjectById(copy->Id);
            if (!object) {
                entry.Objects.push_back(copy);
                continue;
            }
            TVar* oldVar = object->Var;
            object->VarId = oldVar ? oldVar->ID : 0;
            if (TGroup* group = object->Group) {
                object->GroupId = group->Id;
                group->Members.erase(std::remove(group->Members.begin(), group->Members.end(), object),
                                     group->Members.end());
                object->Group = nullptr;
            }
            if (auto* group = dynamic_cast<TGroup*>(object)) {
                // The members wait for the copy of their group.
                group->TakeMemberNames();
                for (TObject* member : group->Members) {
                    member->GroupId = group->Id;
                    member->Group = nullptr;
                }
                group->Members.clear();
            }
            RemoveObject(object, false);
            ForgetObject(object, copy);
            copy->Var = copy->VarId != 0 ? FindVarById(*variables_, copy->VarId) : nullptr;
            copy->Group = nullptr;
            AddObject(copy, false);
            if (copy->Var != oldVar) {
                if (copy->Var)
                    ++copy->Var->UseCount;
                if (oldVar && oldVar->UseCount > 0)
                    --oldVar->UseCount;
            }
            object->Var = nullptr;
            entry.Objects.push_back(object);
            restored.push_back(copy->Id);
        }
        RelinkGroupsFromIds(false);
        for (TObject* object : selection_)
            object->EditState = EditIdle;
        selection_.clear();
        const std::vector<int32_t>& chosen = entry.Kind == UndoKeyMoveBack ? restored : entry.SavedIds;
        for (TObject* object : std::vector<TObject*>(objects_))
            if (Contains(chosen, object->Id) && object->EditState == EditIdle)
                object->SetSelected(true);
        SyncSelectionList();
        if (entry.Kind == UndoKeyMoveBack)
            entry.Kind = UndoKeyMove;
        else if (entry.Kind == UndoKeyMove)
            entry.Kind = UndoKeyMoveBack;
        break;
    }
    default:
        break;
    }

    if (rfidTag_ && rfidTag_->RecheckRfidObjects(nullptr))
        Views.Changed();
    ShowSelectionStatus(false);
    if (applyValues)
        ApplyVariableValues();
    if (Document)
        Document->SetDirty(true);
}
