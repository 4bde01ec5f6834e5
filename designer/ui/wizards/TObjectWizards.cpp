#include "designer/ui/wizards/TObjectWizards.h"
#include "designer/ui/frame/LabelWindow.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelUndo.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TVar.h"

namespace {

// Adds the object's screen area (with its handles) to the area to repaint.
void AddScreenArea(TLabel& label, const TObject& object, RECT& repaint)
{
    RECT r = label.LabelToDeviceRect(object.Rect);
    InflateRect(&r, ObjectScreenReach, ObjectScreenReach);
    if (IsRectEmpty(&repaint))
        repaint = r;
    else
        UnionRect(&repaint, &repaint, &r);
}

// The wizard inside its undo step: on acceptance the copy (the object
// before the wizard) becomes the undo entry.
int RunOnObject(TObjectWizard& wizard, TLabel* label, TObject* object, TObject* copy, RECT& repaint)
{
    if (label)
        AddScreenArea(*label, *object, repaint);
    if (label)
        label->PushUndo(UndoIdSnapshot);
    const int result = wizard.Execute();
    if (result == TObjectWizard::Accepted && label) {
        if (copy)
            label->SaveUndoForObject(UndoModify, copy, UndoActionProperties);
        object->NeedsRecalc = 1;
        AddScreenArea(*label, *object, repaint);
    }
    return result;
}

} // namespace

int RunTextWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint, bool& deleted)
{
    deleted = false;
    if (!object)
        return TObjectWizard::Cancelled;
    // A text fed by a database field loses it when the wizard removed that
    // variable; the text then goes too.
    const int32_t databaseId = object->Var && object->Var->InputType == VarDatabase ? object->Var->ID : -1;
    TTextWizard wizard(LabelWindow(label), label, object, false);
    const int result = RunOnObject(wizard, label, object, copy, repaint);
    if (result == TObjectWizard::Accepted && label && databaseId >= 0 &&
        !FindVarById(label->GetVariables(), databaseId)) {
        object->Var = nullptr;
        label->RemoveObject(object, true);
        deleted = true;
    }
    if (label)
        label->ApplyVariableValues();
    return result;
}

int RunRectangleWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint)
{
    if (!object)
        return TObjectWizard::Cancelled;
    TRectWizard wizard(LabelWindow(label), label, object, true);
    return RunOnObject(wizard, label, object, copy, repaint);
}

int RunEllipseWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint)
{
    if (!object)
        return TObjectWizard::Cancelled;
    TEllipseWizard wizard(LabelWindow(label), label, object, true);
    return RunOnObject(wizard, label, object, copy, repaint);
}
