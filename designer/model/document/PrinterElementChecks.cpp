/*
 * Decides which objects of a label may leave their variable to the printer, and orders the label's
 * functions. CheckPrinterElements recounts variable use, then passes each object that asks for
 * printer-side keeping to CheckPrinterVariable, which compares the variable with the limits the
 * supervisor holds. A refusal clears the object's request, so the label itself is changed by the
 * check. Error details go to the shared ExtLumoError object, which each variable check clears
 * first.
 */
#include "designer/model/document/PrinterElementChecks.h"

#include "designer/model/devices/TSVisor.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/objects/TText.h"
#include "designer/model/services/MessageIds.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

// The counts are set to zero, raised by objects and then by function inputs, so calling this again
// gives the same counts.
bool CheckPrinterElements(TSVisor& visor, int recountOnly, int production)
{
    TLabelContext* label = visor.GetLabel();
    if (!label)
        return true;
    bool result = true;
    for (TVar* var : label->GetVariables())
        var->UseCount = 0;
    // A direct pointer wins over the id, and an id of 0 or less means unbound. The final Contains
    // test drops a variable that is not in this label's list, so its count is never touched.
    const auto boundVar = [label](TObject* object) -> TVar* {
        TVar* var = object->Var ? object->Var
                                : (object->VarId > 0 ? FindVarById(label->GetVariables(), object->VarId) : nullptr);
        return var && label->GetVariables().Contains(var) ? var : nullptr;
    };
    for (TObject* object : label->GetObjects()) {
        std::fill(std::begin(object->PrinterVarBook), std::end(object->PrinterVarBook), 0);
        if (TVar* var = boundVar(object))
            ++var->UseCount;
    }
    // A function that takes the same variable at two inputs counts twice.
    for (TOperator* op : label->GetOperators())
        for (TVar* in : op->InVars)
            if (in && label->GetVariables().Contains(in))
                ++in->UseCount;
    if (recountOnly)
        return true;

    // An offset type does not count as incrementing, so leaving such a variable to the program
    // does not make the result false.
    const auto incrementing = [](const TVar* var) {
        return var && var->IncrementType != IncrementNone && var->IncrementType != IncrementOffset;
    };
    for (TObject* object : label->GetObjects()) {
        TVar* var = boundVar(object);
        bool firstCheck = false;
        // The default request is applied once per object. The Applied flag keeps a later run from
        // setting it again after the printer refused it or it was switched off. Only this first
        // check also counts the printer's slots.
        if (object->PrinterVarDefault && !object->PrinterVarDefaultApplied) {
            object->PrinterSideVariable = true;
            object->PrinterVarDefaultApplied = true;
            firstCheck = true;
        }
        // An object that makes no request is not an error in itself, but an incrementing variable
        // on it means the printer does not keep all counters.
        if (!object->PrinterSideVariable) {
            if (incrementing(var))
                result = false;
            continue;
        }
        if (!CheckPrinterVariable(visor, object, var, false, firstCheck, 0)) {
            if (incrementing(var))
                result = false;
            // The request is withdrawn, and for a barcode the option bit of value 2 goes with it.
            // The user is told only if the request was not a default one.
            object->PrinterSideVariable = false;
            if (auto* barcode = dynamic_cast<TBarcode*>(object))
                barcode->Data.OptionBits &= ~2u;
            if (!object->PrinterVarDefault)
                ShowMessageById(nullptr, msg::PrinterCannotKeepCounter);
        }
        // This runs even for an object that has just lost its request. The first one with flag
        // 0x20 ends the whole walk, so later objects stay unchecked.
        if (production) {
            int flags = 0;
            if (object->Type == ObjectBarcode)
                flags = int(visor.BarcodeCaps[1]);
            else if (const auto* text = dynamic_cast<const TText*>(object))
                flags = text->PrinterFontFlags;
            if (flags & 0x20) {
                ExtLumoError().Clear();
                ExtLumoError().AddCode(1531, TLumoContents());
                return false;
            }
        }
    }
    return result;
}

// The tests run in a fixed order and the first failure ends them, so at most one code is added per
// call. A missing object or variable answers false without a code.
bool CheckPrinterVariable(const TSVisor& visor, TObject* object, TVar* var, bool report, bool countSlots,
                          int extraObjects)
{
    const TLabelContext* label = visor.GetLabel();
    TExtLumoError& errors = ExtLumoError();
    errors.Clear();
    if (!object || !var)
        return false;
    const auto fail = [&](int code, bool add) {
        if (add)
            errors.AddCode(code, TLumoContents());
        return false;
    };
    // The capability flags come from the supervisor for barcodes and from the text's own printer
    // font for texts. Other objects keep 0 and fail the next test.
    int flags = 0;
    if (object->Type == ObjectBarcode)
        flags = int(visor.BarcodeCaps[1]);
    else if (const auto* text = dynamic_cast<const TText*>(object))
        flags = text->PrinterFontFlags;
    if (!(flags & 0x01))
        return fail(1336, true);
    if (visor.GetCounterKind() == 0)
        return fail(1336, report);
    // Without a label a single label is assumed. More than one label across or down rules out
    // printer counters altogether.
    const int across = label ? label->GetSettings().LabelCount.X : 1;
    const int down = label ? label->GetSettings().LabelCount.Y : 1;
    if (across > 1 || down > 1)
        return fail(1342, report);
    if (!object->CheckPrinterElement(report))
        return fail(1347, report);
    // The limits are inclusive: a longest value of 10 accepts a variable of length 10 and refuses
    // one of 11. The step and count limits below work the same way.
    if (visor.GetLongestValue() < var->Length)
        return fail(1338, report);
    if (visor.GetCounterKind() == 1 && var->Justification != 0)
        return fail(1344, report);
    if (!var->Format)
        return fail(1345, report);
    // The format with ID 1 needs no special ability; other formats need flag 0x08.
    if (var->Format->ID != 1 && !(flags & 0x08))
        return fail(1345, report);
    if (var->StepInfo.StepKind != 0)
        return false;
    if (visor.GetLargestStep() < var->StepInfo.StepInt)
        return fail(1340, report);
    // (the count scaled by 1: the variable's own count)
    if (visor.GetLargestCount() < var->Count)
        return fail(1339, report);
    // Here a set flag is a refusal, unlike 0x01, 0x02 and 0x08, which grant something.
    if (var->IncrementType == IncrementDown && (flags & 0x04))
        return fail(15040, true);
    if ((!var->Prefix.empty() || !var->Suffix.empty()) && !(flags & 0x02))
        return fail(1346, report);
    if (!countSlots)
        return true;
    // An object already marked PrinterSideVariable is included in this sum, so extraObjects is for
    // those not yet marked. With 3 marked and 1 extra, 4 slots are needed.
    int64_t kept = extraObjects;
    if (label)
        for (const TObject* o : label->GetObjects())
            if (o && o->PrinterSideVariable)
                ++kept;
    // The lower bound of 1 keeps a label count of 0 from making the need zero.
    if (int64_t(visor.GetCounterSlots()) >= kept * std::max(1, across) * std::max(1, down))
        return true;
    return fail(1341, report);
}

int ComputeOperatorLevels(const TSVisor& visor)
{
    TLabelContext* label = visor.GetLabel();
    if (!label)
        return 0;
    // Variables that are function outputs wait for their function; the
    // last variable that gives the quantity takes part for functions based
    // on it.
    TVar* quantity = nullptr;
    for (TVar* var : label->GetVariables())
        if (var && var->VarQuantity)
            quantity = var;
    ::ComputeOperatorLevels(label->GetOperators(), quantity);
    // Read after the call above has set the levels. Starting from 0 means that negative levels do
    // not affect the answer.
    int highest = 0;
    for (const TOperator* op : label->GetOperators())
        if (op)
            highest = std::max<int>(highest, op->Level);
    return highest;
}
