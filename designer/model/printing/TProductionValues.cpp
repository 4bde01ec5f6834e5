// The end of a production run: the last printed values of prompted
// variables with a dynamic default become their defaults, and the label's
// variable state file keeps them, with the counters' progress and the
// moments of the last roll-overs, for the next time the label is opened.
#include "designer/model/printing/TProduction.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelFile.h"
#include "designer/model/document/VariableStateFile.h"
#include "designer/model/devices/TLumoPrinter.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"

namespace {

TPromptVar* DynamicVariable(TVar* var)
{
    const bool prompted =
        var->InputType == VarPrompted || (var->InputType == VarFromData && var->SavedInputType == VarPrompted);
    auto* prompt = dynamic_cast<TPromptVar*>(var);
    return prompted && prompt && prompt->DefaultType != DefaultNone && prompt->DynamicValue ? prompt : nullptr;
}

} // namespace

int TProduction::KeepDynamicValues()
{
    if (Mode == 2 || Mode == 3 || Label->GetRunStoreState() == 1 || (Printer && Printer->IsAborted()))
        return 0;
    for (TVar* var : Label->GetVariables()) {
        TPromptVar* prompt = DynamicVariable(var);
        if (prompt && var->InputType == VarPrompted) {
            prompt->DefaultValue = prompt->Value;
            Modified = true;
        }
    }
    if (Params->CurrentLabelSet == Params->NumberOfLabelSets)
        WriteDynamicValuesFile();
    return 0;
}

void TProduction::WriteDynamicValuesFile()
{
    if (Mode == 2 || Mode == 3 || Label->GetRunStoreState() == 1)
        return;
    bool any = false;
    for (TVar* var : Label->GetVariables()) {
        TPromptVar* prompt = DynamicVariable(var);
        if (prompt) {
            any = true;
            if (var->HasPageCache())
                var->RestorePageValue(LabelsPerPage);
            prompt->DefaultValue = prompt->Value;
            prompt->SavedLabelsSinceStep = prompt->LabelsSinceStep;
        } else if (var->RollOver && var->DataChange) {
            any = true;
        }
    }
    if (!any)
        return;
    const std::string path = Label->File().KeptStateLabelPath();
    if (path.empty())
        return;
    // A file that cannot be written is skipped; the defaults stay in the
    // label all the same, and an old file stays as it was.
    if (WriteVariableStateFile(path, Label->GetVariables()))
        Label->File().NoteKeptState();
    Label->ApplyVariableValues(nullptr, 1, 1);
}
