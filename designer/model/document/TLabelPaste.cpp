// The variables and functions that travel with copied objects: collected
// at copy time, merged into the label at paste time with free IDs and
// generated names.
#include "designer/model/document/TLabel.h"

#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TEan128Operator.h"
#include "designer/model/variables/TEuroOperator.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int SharedFunctionMismatch = 1119;

bool IsFunctionOutput(const TVar* var)
{
    return var->InputType == VarFunctionOutput || var->InputType == VarDatabase || var->InputType == VarRichText;
}

void AddVariableOnce(TVars& list, TVar* var)
{
    if (!FindVarById(list, var->ID))
        list.Add(var);
}

void AddFunctionOnce(TOperators& list, TOperator* function)
{
    if (!FindOperatorById(list, function->ID))
        list.push_back(function);
}

// The function of the list whose outputs hold a variable of that ID.
TOperator* FunctionWithOutput(const TOperators& list, int32_t id)
{
    for (TOperator* function : list)
        if (FindVarById(function->OutVars, id))
            return function;
    return nullptr;
}

// The variable of that whole name (letter case ignored) added last to the
// list; names alike in 8-bit form are two names.
TVar* NewestVarNamed(const TVars& list, const TLumoContents& name)
{
    return FindVarByWholeName(list, name, -1, {.newestWins = true, .eightBitAlone = false});
}

// Whether a variable other than var, of the label or of the paste, has
// the name.
bool NameTaken(const TVars& label, const TVars& pasted, const std::string& name, const TVar* var)
{
    for (const TVars* list : {&label, &pasted})
        for (TVar* other : *list)
            if (other != var && CompareNoCase(other->LongName, name) == 0)
                return true;
    return false;
}

bool HasVariableNamed(const TVars& list, const TLumoContents& name)
{
    return FindVarByWholeName(list, name, -1, {.eightBitAlone = false}) != nullptr;
}

// Whether a pasted function matches the label's shared function of its
// name: kind, counts, and every input and output name.
bool MatchesShared(const TOperator& label, const TOperator& pasted)
{
    if (label.OperatorKind != pasted.OperatorKind || label.InVars.size() != pasted.InVars.size() ||
        label.OutVars.size() != pasted.OutVars.size())
        return false;
    for (TVar* in : label.InVars)
        if (!HasVariableNamed(pasted.InVars, in->WholeLongName()))
            return false;
    for (TVar* out : label.OutVars)
        if (!HasVariableNamed(pasted.OutVars, out->WholeLongName()))
            return false;
    return true;
}

// The names that a function keeps for its outputs follow a rename.
void FollowRename(TOperator* function, TVar* var, const std::string& name)
{
    if (auto* euro = dynamic_cast<TEuroOperator*>(function)) {
        for (const auto& entry : euro->Currencies)
            if (entry->Output == var)
                entry->SavedName = name;
    } else if (auto* gs1 = dynamic_cast<TEan128Operator*>(function)) {
        if (gs1->EAN == var)
            gs1->SavedEANName = name;
        if (gs1->TextEAN == var)
            gs1->SavedTextEANName = name;
    }
}

std::string Numbered(const char* format, int32_t n)
{
    char text[32];
    std::snprintf(text, sizeof text, format, int(n));
    return text;
}

} // namespace

void TLabel::CollectVariableChain(TVar* var, TVars& vars, TOperators& functions)
{
    // A chain of functions that leads back to itself is followed once.
    if (!var || FindVarById(vars, var->ID))
        return;
    if (!IsFunctionOutput(var)) {
        AddVariableOnce(vars, var);
        return;
    }
    TOperator* function = FunctionWithOutput(GetOperators(), var->ID);
    if (!function || FindOperatorById(functions, function->ID))
        return;
    for (TVar* out : function->OutVars)
        AddVariableOnce(vars, out);
    AddFunctionOnce(functions, function);
    for (TVar* in : function->InVars)
        CollectVariableChain(in, vars, functions);
}

bool TLabel::MergePastedFunctions(std::vector<TObject*>& objects, TVars& vars, TOperators& functions)
{
    TVars renumberedVars(nullptr, false);
    TOperators renumberedFunctions;
    for (TOperator* function : functions) {
        TOperator* same = FindOperatorByName(GetOperators(), function->Name, -1);
        if (same && same->OperatorKind == OperatorReserved) {
            // A function shared by name: the label's own stands for it.
            if (!MatchesShared(*same, *function)) {
                ExtLumoError().AddCode(SharedFunctionMismatch, TLumoContents(""));
                return false;
            }
            function->ID = 0;
            for (TVar* out : function->OutVars)
                out->ID = 0;
            continue;
        }
        function->ID = FirstFreeOperatorIdInLists(GetOperators(), renumberedFunctions);
        renumberedFunctions.push_back(function);
        const char* format = function->OperatorKind == OperatorCurrency        ? "Euro %d"
                             : function->OperatorKind == OperatorConcatenation ? "Conc %d"
                                                                               : "Ean %d";
        std::snprintf(function->Name, sizeof function->Name, format, int(function->ID));
        for (TVar* out : function->OutVars) {
            const int32_t n = FirstFreeVarIdInLists(GetVariables(), renumberedVars, 0);
            out->ID = n;
            std::string name = out->LongName;
            if (out->InputType == VarRichText)
                name = Numbered("CP__%d", n);
            else if (out->InputType == VarFunctionOutput && function->OperatorKind == OperatorCurrency)
                name = Numbered("EuroV%d", n);
            else if (out->InputType == VarFunctionOutput && function->OperatorKind == OperatorConcatenation)
                name = Numbered("ConcV%d", n);
            else if (out->InputType == VarFunctionOutput)
                name = Numbered("EanV %d", n);
            else if (out->InputType != VarDatabase)
                name = Numbered("V %d", n);
            if (name != out->LongName) {
                out->LongName = name;
                FollowRename(function, out, name);
            }
            renumberedVars.Add(out);
        }
    }
    for (TVar* var : vars) {
        if (IsFunctionOutput(var) || renumberedVars.Contains(var))
            continue;
        var->ID = FirstFreeVarIdInLists(GetVariables(), renumberedVars, 0);
        renumberedVars.Add(var);
    }
    for (TObject* object : objects) {
        object->Id = NextObjectId();
        if (object->Var && object->Var->ID == 0) {
            object->Var = NewestVarNamed(GetVariables(), object->Var->WholeLongName());
            object->VarId = object->Var ? object->Var->ID : 0;
        } else if (object->Var) {
            object->VarId = object->Var->ID;
        }
    }
    return true;
}

void TLabel::AddPastedObjects(std::vector<TObject*>& objects, TVars& vars, TOperators& functions)
{
    DeselectAll();
    for (TObject* object : objects) {
        object->Locked = false;
        object->SetDefaultName(nullptr, false, nullptr);
        if (object->Type == ObjectPicture)
            if (auto* picture = dynamic_cast<TGraphics*>(object))
                picture->ApplyCutPrefix(true);
        AddObject(object, false);
        SetObjectSelected(object, true);
        // A pasted variable takes the name of the object it serves.
        TVar* var = object->Var;
        if (var && var->InputType != VarDatabase && vars.Contains(var)) {
            // The object's name, unless another variable has it already:
            // then the first free "<name>_<n>".
            std::string name = object->Name;
            for (int n = 1; NameTaken(GetVariables(), vars, name, var); ++n)
                name = object->Name + "_" + std::to_string(n);
            var->LongName = name;
            if (var->InputType == VarFunctionOutput)
                if (TOperator* function = FunctionWithOutput(functions, var->ID))
                    FollowRename(function, var, name);
        }
    }
    objects.clear();

    // The variables: every pasted one that was not replaced by the label's.
    std::vector<TVar*> keptVars(vars.begin(), vars.end());
    for (TVar* var : keptVars)
        if (var->ID != 0) {
            vars.Detach(var);
            var->Label = this;
            GetVariables().Add(var);
        }

    // The functions, with their inputs found again among the label's
    // variables by name (the newest variable of a name first).
    std::vector<TOperator*> keptFunctions(functions.begin(), functions.end());
    for (TOperator* function : keptFunctions) {
        if (function->ID == 0)
            continue;
        functions.Detach(function);
        function->Label = this;
        GetOperators().push_back(function);
        std::vector<TVar*> inputs(function->InVars.begin(), function->InVars.end());
        for (TVar* in : inputs) {
            function->InVars.Detach(in);
            in->GetConsumers().Detach(function);
        }
        for (TVar* in : inputs) {
            TVar* found = NewestVarNamed(GetVariables(), in->WholeLongName());
            if (!found)
                continue;
            function->InVars.Add(found);
            if (!found->GetConsumers().Contains(function))
                found->GetConsumers().push_back(function);
        }
    }
}

void TLabel::RefreshPastedContents(std::vector<TObject*>& objects)
{
    for (TObject* object : objects) {
        if (!object->Var)
            continue;
        TLumoContents value;
        object->Var->GetDisplayValue(value, false, false);
        object->SetContents(value, -1, -1);
    }
    objects.clear();
}
