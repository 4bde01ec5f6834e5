// Relations of a variable to label objects and functions, and the questions
// the production run, the driver supervisor and the functions ask about
// what the printer does with it.
#include "designer/model/variables/TVar.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/label/TProductionParams.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/devices/TSVisor.h"

namespace {

// Functions feed variables that feed functions; a chain longer than this is
// a loop in damaged data and ends the walk.
constexpr int MaxDepth = 64;

// Of the variable kinds, GetSourceOperator looks for a source function only for these three. A
// variable of another kind counts as having no source, even if a function lists its id among its
// outputs.
bool IsOutputKind(int32_t kind)
{
    return kind == VarFunctionOutput || kind == VarDatabase || kind == VarRichText;
}

bool HasInput(TOperator* op, const TVar* var)
{
    // Inputs are matched by id and not by address, so another TVar object with the same id counts
    // as the same variable.
    return FindVarById(op->InVars, var->ID) != nullptr;
}

// A function of the label of the kind takes the variable as input.
bool IsInputOfKind(const TVar* var, int32_t kind)
{
    if (!var->Label)
        return false;
    for (TOperator* op : var->Label->GetOperators())
        if (op->OperatorKind == kind && HasInput(op, var))
            return true;
    return false;
}

bool PrinterKeepsVariables(const TLabelContext* label)
{
    return label && label->GetSVisor().PrinterKeepsVariables();
}

WORD ClockFlags(const TLabelContext* label)
{
    // Without a label no flag is set, so the mask tests in IsPrinterClockVar fail and the answer
    // there is no.
    if (!label)
        return 0;
    TClockCaps caps;
    label->GetSVisor().GetClockCaps(caps);
    return caps.Flags;
}

// The label's object shows the variable (the same id).
bool Shows(const TObjectVariableUse& object, const TVar* var)
{
    return var && object.Var && object.Var->ID == var->ID;
}

bool RfidLinked(TLabelContext* label, const TVar* var)
{
    // The tag counts only while an export to the printer runs; at other times IsPrinterBound and
    // IsPrintedByPrinter rest on the label's objects alone.
    return DeskTop.ExportingToPrinter && label->IsVariableOnTag(var);
}

} // namespace

// ---------------------------------------------------------------- relations

TOperator* TVar::GetSourceOperator() const
{
    if (!Label || !IsOutputKind(InputType))
        return nullptr;
    // The first function in label order that lists the id wins. Null therefore means no label, a
    // kind that is not an output, or an output that no function produces.
    for (TOperator* op : Label->GetOperators())
        if (FindVarById(op->OutVars, ID))
            return op;
    return nullptr;
}

bool TVar::IsDownstreamOf(TOperator* function)
{
    return IsDownstreamOfAt(function, 0);
}

// Walks forward: the function's own outputs first, then the outputs of every function that
// consumes them. Reaching the depth limit counts as not downstream.
bool TVar::IsDownstreamOfAt(TOperator* function, int depth)
{
    if (!function || depth > MaxDepth)
        return false;
    if (FindVarById(function->OutVars, ID))
        return true;
    for (TVar* out : function->OutVars)
        for (TOperator* consumer : out->GetConsumers())
            if (IsDownstreamOfAt(consumer, depth + 1))
                return true;
    return false;
}

bool TVar::IsUsed(bool anyConsumer)
{
    return IsUsedAt(anyConsumer, 0);
}

// Direct use settles the question first, then the quantity rule, then the consumers. With
// anyConsumer a single consuming function is enough; without it some output of a consumer must
// itself be used. An input whose function feeds only an unused output is thus used for
// IsUsed(true) and unused for IsUsed(false).
bool TVar::IsUsedAt(bool anyConsumer, int depth)
{
    if (UseCount >= 1)
        return true;
    // The quantity variable counts as used in silent mode or in production kind 2, even if
    // UseCount is 0 and no function consumes it.
    if (VarQuantity) {
        if (SilentMode)
            return true;
        TProductionState* production = Label ? Label->GetProduction() : nullptr;
        if (production && production->GetParams() && production->GetParams()->ProdKind == 2)
            return true;
    }
    if (Consumers->empty())
        return false;
    if (anyConsumer)
        return true;
    if (depth > MaxDepth)
        return false;
    // The recursion passes false, so the chain has to end in a variable that is used directly or
    // by the quantity rule. A loop of functions that nothing else uses ends at the depth limit as
    // unused.
    for (TOperator* consumer : *Consumers)
        for (TVar* out : consumer->OutVars)
            if (out->IsUsedAt(false, depth + 1))
                return true;
    return false;
}

bool TVar::IsBoundToObject(TLabelContext* label) const
{
    if (!label)
        return false;
    for (const TObjectVariableUse& object : label->DescribeObjectVariables())
        if (Shows(object, this))
            return true;
    return false;
}

bool TVar::IsFixedForJob()
{
    // The question passes through the functions' AreInputsValid back to
    // their inputs; a loop of functions in damaged data ends here.
    static thread_local int depth = 0;
    // The test stands before the increment, so this early return leaves the counter balanced. The
    // counter is static per thread because the recursion runs through AreInputsValid, which is
    // given no depth.
    if (depth > MaxDepth)
        return false;
    ++depth;
    // The destructor lowers the counter on every way out below, exceptions included. A missed
    // decrement would use up the limit for later calls on this thread.
    struct TLeave {
        ~TLeave() { --depth; }
    } leave;

    if (InputType == VarFixed)
        return true;
    // An output is as fixed as its function's inputs; its own lifetime, increment and prompt
    // settings are not looked at.
    if (TOperator* source = GetSourceOperator())
        return source->AreInputsValid();
    int64_t copies = 1;
    TProductionState* production = Label ? Label->GetProduction() : nullptr;
    if (production && production->GetParams())
        copies = production->GetParams()->nCopies;
    // The product is taken in 64 bits: a lifetime of 100000 with 50000 copies gives 5000000000,
    // too large for 32 bits. Lifetime 1 with 3 copies gives 3 and the variable is not fixed, while
    // the -1 that TPromptVar::Load puts in place of a positive lifetime gives -3 and goes on to
    // the tests below.
    if (int64_t(Lifetime) * copies > 0)
        return false;
    if (InputType == VarFromData)
        return true;
    if (InputType != VarPrompted || IncrementType != IncrementNone)
        return false;
    auto* prompt = dynamic_cast<TPromptVar*>(this);
    if (!prompt)
        return false;
    return prompt->DefaultType == DefaultFixed || prompt->PromptType == 0 ||
           (prompt->DefaultType == DefaultNone && prompt->PromptType == 1);
}

bool TVar::IsGs1Output()
{
    if (!Label)
        return false;
    // Only the first output of a GS1 function counts; a variable in a later place gets false. The
    // test for empty outputs must come before the access to element 0.
    for (TOperator* op : Label->GetOperators())
        if ((op->OperatorKind == OperatorGs1128 || op->OperatorKind == OperatorGs1128Variant) &&
            !op->OutVars.empty() && op->OutVars[0]->ID == ID)
            return true;
    return false;
}

int32_t TVar::GetCounterSourceId()
{
    return GetCounterSourceIdAt(0);
}

// Follows concatenations with exactly one input back to a prompted variable and returns its id. If
// prompted variable 7 is the sole input of a concatenation with output 9, asking 9 gives 7. A
// second input, another kind of function or a chain beyond the limit gives -1.
int32_t TVar::GetCounterSourceIdAt(int depth)
{
    if (TOperator* source = GetSourceOperator()) {
        if (source->OperatorKind == OperatorConcatenation && source->InVars.size() == 1 && depth <= MaxDepth)
            return source->InVars[0]->GetCounterSourceIdAt(depth + 1);
        return -1;
    }
    return InputType == VarPrompted ? ID : -1;
}

int TVar::NotifyConsumerHook(TLabelContext* label, int32_t arg, int32_t& out1, int32_t& out2)
{
    out1 = 0;
    out2 = 0;
    // Only a variable in the label's own list is passed on, and then to every function, whether or
    // not it takes the variable as input. The two results stay 0 in either case.
    if (label && label->GetVariables().Contains(this))
        for (TOperator* op : label->GetOperators())
            op->VariableHook(label, arg, this);
    return 0;
}

// ---------------------------------------------------------------- printer-side queries

bool TVar::IsPrinterBound(TLabelContext* label)
{
    if (!label)
        return false;
    for (const TObjectVariableUse& object : label->DescribeObjectVariables())
        if (Shows(object, this) && object.PrinterResident)
            return true;
    return RfidLinked(label, this);
}

// Walks back from the bound variable through the inputs of its source functions, looking for this
// variable's id at each level.
bool TVar::IsPrintedThrough(const TVar* bound, int depth) const
{
    TOperator* source = bound->GetSourceOperator();
    if (!source || depth > MaxDepth)
        return false;
    for (TVar* in : source->InVars)
        if (in->ID == ID || IsPrintedThrough(in, depth + 1))
            return true;
    return false;
}

bool TVar::IsPrintedByPrinter(TLabelContext* label)
{
    if (!label)
        return false;
    if (InputType != VarRichText) {
        for (const TObjectVariableUse& object : label->DescribeObjectVariables()) {
            const TVar* bound = object.Var;
            // Objects that show a function output are skipped, so the walk below finds a source
            // only for a bound database or rich text variable. Deeper in the chain function
            // outputs are followed.
            if (!bound || bound->InputType == VarFunctionOutput || !object.PrinterResident)
                continue;
            if (bound->ID == ID || IsPrintedThrough(bound, 0))
                return true;
        }
    }
    return RfidLinked(label, this);
}

bool TVar::HasPlainBoundObject(TLabelContext* label)
{
    if (!label)
        return false;
    bool bound = false;
    for (const TObjectVariableUse& object : label->DescribeObjectVariables()) {
        if (!Shows(object, this))
            continue;
        bound = true;
        if (!object.PrinterResident)
            return true;
    }
    // Here every object that shows the variable is printer resident. That still counts as plain
    // for function outputs and rich text, but not if no object shows the variable at all.
    return bound && (InputType == VarFunctionOutput || InputType == VarRichText);
}

bool TVar::AllBoundObjectsUsePrinterVar(TLabelContext* label) const
{
    if (!label)
        return false;
    bool any = false;
    for (const TObjectVariableUse& object : label->DescribeObjectVariables()) {
        if (!Shows(object, this))
            continue;
        any = true;
        if (!object.PrinterSide)
            return false;
    }
    // A variable that no object shows gets false, not a yes for want of a counterexample.
    return any;
}

// The answer is yes until something speaks against it: no label, or no object and no function
// using the variable, gives true. A consuming function matters only if its output is used.
bool TVar::IsDriverSteppedOnly()
{
    if (!Label)
        return true;
    for (const TObjectVariableUse& object : Label->DescribeObjectVariables())
        if (Shows(object, this) && !object.DriverStepped)
            return false;
    for (TOperator* op : Label->GetOperators())
        if (HasInput(op, this) && op->IsOutputUsed(false))
            return false;
    return true;
}

bool TVar::IsDateInConcat() const
{
    return InputType == VarPrinterClock && IsInputOfKind(this, OperatorConcatenation);
}

bool TVar::IsCounterInConcat() const
{
    return InputType == VarPrompted && IsInputOfKind(this, OperatorConcatenation);
}

bool TVar::UsesPrinterClock() const
{
    return Label && !DeskTop.ExportingToPrinter &&
           Label->GetSVisor().GetLimits().HasCapability(TLimitsRecord::PrinterClockExport) &&
           InputType == VarClock && ProductionMark == 3;
}

bool TVar::IsPrinterClockVar(TVar*& out)
{
    // The out parameter is set to null on every path; the answer is in the return value alone.
    out = nullptr;
    if (InputType == VarFixed)
        return false;
    const WORD flags = ClockFlags(Label);
    if ((flags & ClockKeepsKindMask) == 0)
        return false;
    if (InputType == VarFunctionOutput && (flags & ClockFunctionOutputMask) == 0)
        return false;
    if (!IsUsed(false))
        return false;
    if (InputType == VarPrinterClock)
        return true;
    return UsesPrinterClock();
}

bool TVar::IsPrinterEvaluatedConcatOutput()
{
    if (InputType != VarFunctionOutput)
        return false;
    TOperator* source = GetSourceOperator();
    return source && source->OperatorKind == OperatorConcatenation && PrinterKeepsVariables(Label) &&
           source->IsPrinterEvaluated();
}

// Unlike IsPrinterConcatOutput this does not ask whether the variable is used, so the two are not
// exact opposites: an unused printer-evaluated output gets false from both.
bool TVar::NeedsDesignerValue()
{
    return !IsPrinterEvaluatedConcatOutput();
}

bool TVar::FeedsPrinterConcat(TLabelContext* label)
{
    if (!label || !IsUsed(false) || !label->GetSVisor().CanExportVariables())
        return false;
    // Only direct inputs of a concatenation count here; FeedsPrinterFunction also follows longer
    // chains.
    for (TOperator* op : label->GetOperators())
        if (op->OperatorKind == OperatorConcatenation && HasInput(op, this) && op->IsPrinterEvaluated())
            return true;
    return false;
}

bool TVar::FeedsFunction(TLabelContext* label, TOperator* function)
{
    if (!label || !IsUsed(false))
        return false;
    return FeedsFunctionAt(label, function, 0);
}

// Walks back from the function's inputs, passing through function outputs only. A database or rich
// text input ends its branch unless it is the variable itself.
bool TVar::FeedsFunctionAt(TLabelContext* label, TOperator* function, int depth)
{
    if (!function || depth > MaxDepth)
        return false;
    for (TVar* in : function->InVars) {
        if (in->ID == ID)
            return true;
        if (in->InputType == VarFunctionOutput && FeedsFunctionAt(label, in->GetSourceOperator(), depth + 1))
            return true;
    }
    return false;
}

bool TVar::FeedsPrinterFunction(TLabelContext* label)
{
    if (!label || !IsUsed(false))
        return false;
    for (TOperator* op : label->GetOperators()) {
        if (!FeedsFunction(label, op))
            continue;
        // A function with two or more inputs qualifies whatever the printer can do; one with a
        // single input must be evaluated by a printer that keeps variables.
        if ((op->IsPrinterEvaluated() && PrinterKeepsVariables(label)) || op->InVars.size() > 1)
            return true;
    }
    return false;
}

bool TVar::IsPrinterConcatOutput()
{
    return IsUsed(false) && IsPrinterEvaluatedConcatOutput();
}

bool TVar::IsFixedDefaultPrompt()
{
    auto* prompt = dynamic_cast<TPromptVar*>(this);
    return InputType == VarPrompted && prompt && prompt->DefaultType == DefaultFixed &&
           IncrementType == IncrementNone;
}

// The first text or barcode object that shows the variable decides, and later ones are not looked
// at. Reference points 1, 4 and 7 give 1, points 2, 5 and 8 give 2, others 0; so point 5 yields 2.
// The value 3 stands for no label, no such object or an object that is not justified.
int TVar::GetBoundAlignment()
{
    if (!Label)
        return 3;
    for (const TObjectVariableUse& object : Label->DescribeObjectVariables()) {
        if (!object.TextOrBarcode || !Shows(object, this))
            continue;
        if (!object.Justified)
            return 3;
        switch (object.RefPoint) {
        case 1:
        case 4:
        case 7:
            return 1;
        case 2:
        case 5:
        case 8:
            return 2;
        default:
            return 0;
        }
    }
    return 3;
}

// ---------------------------------------------------------------- printer-element hooks

int TVar::PrinterElementHook1()
{
    return 0;
}

int TVar::PrinterElementHook2()
{
    return 0;
}

// The test is the same as in IsFixedDefaultPrompt, so a change to one has to be weighed for the
// other.
bool TVar::PrinterElementHook3()
{
    auto* prompt = dynamic_cast<TPromptVar*>(this);
    return InputType == VarPrompted && prompt && prompt->DefaultType == DefaultFixed &&
           IncrementType == IncrementNone;
}

int TVar::PrinterElementHook4(TLumoContents& text)
{
    // The caller's text is emptied, so nothing it held before the call can be taken for a result.
    text = TLumoContents();
    return 0;
}

int TVar::PrinterElementHook5()
{
    return 0;
}

int TVar::PrinterElementHook6()
{
    return 0;
}

int TVar::PrinterElementHook7()
{
    return 0;
}

int TVar::PrinterElementHook8()
{
    return 0;
}

int TVar::PrinterElementHook9()
{
    return 0;
}

void TVar::ForgetLastValue()
{
}
