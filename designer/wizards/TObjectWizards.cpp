/*
 * Runs the object wizards on an existing object and ties each run to undo and repainting. The
 * three Run functions refuse a null object, build their wizard and hand it to RunOnObject, which
 * does the shared work around Execute. The caller's repaint rectangle is passed through by
 * reference and only grows.
 */
#include "designer/wizards/TObjectWizards.h"

#include "designer/document/TLabel.h"
#include "designer/document/TLabelUndo.h"
#include "designer/objects/TObject.h"

TObjectWizard::TObjectWizard(TWindow* parent, int resId, TLabel* label, TObject* object, bool notNew)
    : TDialog(parent, resId), Label(label), Object(object), NotNew(notNew)
{
}

int TObjectWizard::Execute()
{
    return TDialog::Execute() == IDOK ? Accepted : Cancelled;
}

namespace {

// Adds the object's screen area (with its handles) to the area to repaint.
void AddScreenArea(TLabel& label, const TObject& object, RECT& repaint)
{
    // The margin of 11 goes on each side, so device edges 100 and 200 become 89 and 211.
    RECT r = label.LabelToDeviceRect(object.Rect);
    InflateRect(&r, 11, 11);
    if (IsRectEmpty(&repaint))
        repaint = r;
    else
        UnionRect(&repaint, &repaint, &r);
}

// The wizard inside its undo step: on acceptance the copy (the object
// before the wizard) becomes the undo entry.
int RunOnObject(TObjectWizard& wizard, TLabel* label, TObject* object, TObject* copy, RECT& repaint)
{
    // The old area has to be taken before the wizard runs, since the object's rectangle may differ
    // afterwards.
    if (label)
        AddScreenArea(*label, *object, repaint);
    if (label)
        label->PushUndo(UndoIdSnapshot);
    const int result = wizard.Execute();
    if (result == TObjectWizard::Accepted && label) {
        // Without a copy no modify entry is saved, but the object is still marked for
        // recalculation and its new area repainted.
        if (copy)
            label->SaveUndoForObject(UndoModify, copy);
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
    // A null label is allowed: the wizard then has no parent window, and RunOnObject skips undo,
    // recalculation and repainting.
    TTextWizard wizard(label ? label->Window : nullptr, label, object, true);
    return RunOnObject(wizard, label, object, copy, repaint);
}

int RunRectangleWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint)
{
    if (!object)
        return TObjectWizard::Cancelled;
    TRectWizard wizard(label ? label->Window : nullptr, label, object, true);
    return RunOnObject(wizard, label, object, copy, repaint);
}

int RunEllipseWizard(TLabel* label, TObject* object, TObject* copy, RECT& repaint)
{
    if (!object)
        return TObjectWizard::Cancelled;
    TEllipseWizard wizard(label ? label->Window : nullptr, label, object, true);
    return RunOnObject(wizard, label, object, copy, repaint);
}
