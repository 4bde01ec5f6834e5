// Values set from outside (a variable's value by its name, the reset of the
// label's variables to their defaults) and how values reach the objects:
// display texts put into bound objects, the value view, the refresh of
// object states, anchored positions and the fit of a label of variable
// length.
#include "designer/model/document/TLabel.h"

#include "designer/model/objects/TGraphics.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/label/TProductionState.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TFormat.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TPicture.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TStepInfo.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TXOwl.h"
#include "platform/win/codepage/CodePage.h"
#include "designer/model/document/PrinterElementChecks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int UnknownVariableName = 1140;
constexpr int32_t OutsideLabelText = 7575;
constexpr int32_t MissingPictureText = 9205;
constexpr int32_t LabelTooLongMessage = 1594;
// The answer to the too-long message that makes FitVariableLength end with an exception; with any
// other answer the fit goes on.
constexpr int32_t StopRunAnswer = 8;
// Objects of this type may reach beyond the label.
constexpr uint32_t UnboundedObjectType = 320;

} // namespace

// Returns 0 when the value was taken, UnknownVariableName when no variable matches, and otherwise
// the code SetValueFromData gave. Objects are not updated here; ApplyVariableValues does that.
int TLabel::SetVariableValueByName(const TLumoContents& name, const TLumoContents& value, int step, int count)
{
    // Letter case and blanks at either end aside; of two variables of one
    // name the newest (added last) is set.
    TVar* target = FindVarByWholeName(GetVariables(), name, -1, {.trimBlanks = true, .newestWins = true});
    if (!target)
        return UnknownVariableName;
    TStepInfo stepInfo;
    stepInfo.StepInt = step;
    int32_t labels = count;
    const int code = target->SetValueFromData(value, stepInfo, labels);
    if (code != 0)
        target->AddDescriptionDetail();
    return code;
}

// Clock, function output, database and rich text variables keep their values. For the others the
// result of SetValueFromData is ignored, so one refused default does not stop the loop, and the
// return value is 1 either way.
int TLabel::ResetVariableValues()
{
    for (TVar* var : GetVariables()) {
        switch (var->InputType) {
        case VarClock:
        case VarPrinterClock:
        case VarFunctionOutput:
        case VarDatabase:
        case VarRichText:
            continue;
        default:
            break;
        }
        TStepInfo none;
        none.StepInt = 0;
        int32_t unchanged = -1;
        // A copy, so that the value handed to the setter is not a member of the very variable
        // being set.
        const TLumoContents value = var->DefaultValue;
        var->SetValueFromData(value, none, unchanged);
        var->PlaceholderQueued = true;
    }
    return 1;
}

// ---------------------------------------------------------------- values into objects

void TLabel::ApplyVariableValues(TOperator* function, bool evaluate, bool refresh)
{
    // Leaves before DataMode is updated, so a switch to the value view that was held back here is
    // still noticed by the next call.
    if (SuppressValueApplication)
        return;
    // Must be tested while DataMode still holds the old mode: the design values are built once on
    // the way into mode 1, not on each call within it.
    if (DeskTop.VariableViewMode == 1 && DataMode != 1)
        EnterValueView();
    DataMode = DeskTop.VariableViewMode;

    if (DataMode == 1 && function) {
        if (evaluate) {
            // The outputs are emptied first so that the loop after Compute can tell which ones the
            // function filled. An output still empty then shows its Value; after a failure every
            // output is emptied, so no partial result is shown.
            ApplyingValues = true;
            for (TVar* out : function->OutVars)
                out->DesignValue = TLumoContents();
            int result = function->PrepareLabel();
            if (result == 0)
                result = function->Compute();
            for (TVar* out : function->OutVars) {
                if (result != 0)
                    out->DesignValue = TLumoContents();
                else if (out->DesignValue.empty())
                    out->DesignValue = out->Value;
            }
            ExtLumoError().Clear();
            ApplyingValues = false;
        }
        // Down the chain: the functions that take these outputs as input.
        // A chain that loops back ends where it began.
        static thread_local std::vector<const TOperator*> chain;
        // With A feeding B and B feeding A, the calls run A, B, A. The third finds A in the chain,
        // so it still computes A and updates its objects but goes no deeper.
        if (std::find(chain.begin(), chain.end(), function) == chain.end()) {
            chain.push_back(function);
            try {
                for (TVar* out : function->OutVars)
                    for (TOperator* consumer : out->GetConsumers())
                        ApplyVariableValues(consumer, true, true);
            } catch (...) {
                // The chain outlives the call. An entry left behind by an exception would keep
                // this function's consumers from being followed in later calls on the same thread.
                chain.pop_back();
                throw;
            }
            chain.pop_back();
        }
    }

    std::vector<TVar*> list;
    // With a function only its outputs are shown again; without one the whole label is.
    if (function)
        list.assign(function->OutVars.begin(), function->OutVars.end());
    else
        list.assign(GetVariables().begin(), GetVariables().end());
    for (TVar* var : list) {
        TLumoContents text;
        // A variable of length 0 gives its objects an empty text.
        if (var->Length != 0)
            var->GetDisplayValue(text, false, false);
        ApplyingValues = true;
        for (TObject* object : objects_) {
            // An object not linked to its variable is matched by the stored id instead.
            if ((object->Var ? object->Var->ID : object->VarId) != var->ID)
                continue;
            // Invalidated before and after the change, because new contents may give the object a
            // different area and the old one must be repainted too.
            InvalidateObjectArea(*object);
            // The shown text is in the output picture's form: its characters
            // are checked, not the input picture's layout.
            TPicture plain;
            if (object->Format && !object->Format->IsValidText(text, plain)) {
                // Later objects of this variable receive the sample too.
                TLumoContents sample;
                if (var->MultiLine)
                    object->Format->MakeSampleText(sample, var->LineLength, var->nLines, false);
                else
                    object->Format->MakeSampleText(sample, var->Length, 1, false);
                text = sample;
            }
            // Rich text objects take contents only in the value view; in the other modes they keep
            // what they hold.
            if (!(object->Type == ObjectRichText && DataMode != 1))
                object->SetContents(text, -1, -1);
            InvalidateObjectArea(*object);
        }
        ApplyingValues = false;
    }
    if (refresh)
        RefreshObjects();
}

// Gives the design values their starting point: the default for prompted variables with a prompt
// type, the current value for those filled from data, empty for the rest. Then the functions are
// computed over them.
void TLabel::EnterValueView()
{
    ApplyingValues = true;
    for (TVar* var : GetVariables()) {
        var->DesignValue = TLumoContents();
        if (var->InputType == VarPrompted) {
            if (auto* prompted = dynamic_cast<TPromptVar*>(var); prompted && prompted->PromptType != 0)
                var->DesignValue = var->DefaultValue;
        } else if (var->InputType == VarFromData) {
            var->DesignValue = var->Value;
        }
    }
    const int levels = ComputeOperatorLevels(GetSVisor());
    // Runs level by level, so that results of lower levels are in place when a higher level is
    // computed. Functions whose outputs are not used are skipped.
    for (int level = 1; level <= levels; ++level)
        for (TOperator* function : GetOperators()) {
            if (function->Level != level || !function->IsOutputUsed(false))
                continue;
            int result = function->PrepareLabel();
            if (result == 0)
                result = function->Compute();
            if (result != 0)
                for (TVar* out : function->OutVars)
                    out->DesignValue = TLumoContents();
            ExtLumoError().Clear();
        }
    ApplyingValues = false;
}

// ---------------------------------------------------------------- object states

void TLabel::RefreshObjects()
{
    // Sizes come first because the layout reads the objects' rectangles, and the checks further
    // down need the final positions.
    for (TObject* object : objects_)
        if (object->NeedsRecalc)
            object->RecalcSize();
    RecalculateLayout(true);

    const RECT label{0, 0, Settings.LabelSize.X, Settings.LabelSize.Y};
    // Tells whether the stored units are more than 5 percent off the position: 1040 against 1000
    // gives 1.04 and stays, 1060 gives 1.06 and is taken from the rectangle again.
    const auto drifted = [](int units, int position) {
        const double ratio = double(units) / double(position);
        return ratio < 0.95 || ratio > 1.05;
    };
    for (TObject* object : objects_) {
        const RECT& r = object->Rect;
        // An object with its left or top at 0 is left out, which also keeps the ratio from
        // dividing by zero.
        if (r.left != 0 && r.top != 0 &&
            (drifted(object->UnitX.GetIntValue(), r.left) || drifted(object->UnitY.GetIntValue(), r.top)))
            object->UnitsFromRect();
        // Only printable and flagged objects are checked; the other states
        // (kept out of printing, a picture's own states) stay as they are.
        const int32_t before = object->State;
        if (before != ObjectStateNormal && before != ObjectStateError)
            continue;
        if (object->CannotPrintCheck()) {
            object->State = ObjectStateError;
        } else {
            object->State = ObjectStateNormal;
            // An edge lying exactly on the label's border counts as inside.
            const bool inside = r.left >= label.left && r.top >= label.top && r.right <= label.right &&
                                r.bottom <= label.bottom;
            if (!inside && object->Type != UnboundedObjectType) {
                object->State = ObjectStateError;
                LoadStringById(nullptr, OutsideLabelText, object->ErrorText);
            } else {
                object->ErrorText.clear();
            }
            // Checked after the position, so for a picture that is both outside and missing the
            // missing-picture text is the one that stays.
            const auto* picture = object->Type == ObjectPicture ? dynamic_cast<const TGraphics*>(object) : nullptr;
            if (picture && picture->UnknownPicture) {
                object->State = ObjectStateError;
                LoadStringById(nullptr, MissingPictureText, object->ErrorText);
            }
        }
        if (object->State != before)
            InvalidateObjectArea(*object);
    }
    CheckPrinterElements(GetSVisor(), 0, 0);
}

// ---------------------------------------------------------------- layout

void TLabel::RecalculateLayout(bool interactive)
{
    // Anchored objects are placed first because the fit measures where the end-anchored ones
    // start. If the fit changes the length, they are placed again for the new label end.
    RepositionAnchoredObjects(interactive);
    if (FitVariableLength(interactive))
        RepositionAnchoredObjects(interactive);
}

namespace {

// The feed runs down the label unless the printer's paper lies across.
bool FeedsAcross(const TLabel& label)
{
    return label.GetPrinter().GetDevMode().dmOrientation == DMORIENT_LANDSCAPE;
}

} // namespace

// Finds the object reaching furthest along the feed. Objects tied to the label's end are passed
// over, since they move with the length that is to be computed from the result. Of equal ends the
// first in the list wins.
TObject* TLabel::FindLastContentObject() const
{
    if (!Settings.VariableLength)
        return nullptr;
    const bool across = FeedsAcross(*this);
    TObject* last = nullptr;
    for (TObject* object : objects_) {
        if (object->Anchor.DependsOnLabelEnd() || object->IsEmpty())
            continue;
        const auto end = [across](const TObject* o) { return across ? o->Rect.right : o->Rect.bottom; };
        if (!last || end(object) > end(last))
            last = object;
    }
    return last;
}

TObject* TLabel::FindFirstEndAnchoredObject() const
{
    if (!Settings.VariableLength)
        return nullptr;
    const bool across = FeedsAcross(*this);
    TObject* first = nullptr;
    for (TObject* object : objects_) {
        if (!object->Anchor.DependsOnLabelEnd())
            continue;
        const auto start = [across](const TObject* o) { return across ? o->Rect.left : o->Rect.top; };
        if (!first || start(object) < start(first))
            first = object;
    }
    return first;
}

// Returns true only if the length was changed, which tells RecalculateLayout to place the anchored
// objects again. Sums are done in 64 bits and clamped before they go back into the settings.
bool TLabel::FitVariableLength(bool interactive)
{
    const TObject* last = FindLastContentObject();
    if (!Settings.VariableLength || !last)
        return false;
    const bool across = FeedsAcross(*this);
    // The members of the feed direction.
    const auto along = [across](TSizePair& pair) -> int32_t& { return across ? pair.X : pair.Y; };
    TLabelSettings& s = Settings;
    const int32_t length = along(s.LabelSize);
    const int32_t minPaper = across ? s.MinPaperX : s.MinPaperY;
    const int32_t maxPaper = across ? s.MaxPaperX : s.MaxPaperY;

    int64_t wanted = int64_t(across ? last->Rect.right : last->Rect.bottom) + s.LabelEndSpace;
    if (const TObject* end = FindFirstEndAnchoredObject()) {
        // The room from the first end-anchored object to the label's end, plus the end space. With
        // length 1000, start 900 and space 50 it is 1000 - (900 - 50) = 150; content ending at 800
        // wants 850, so 850 stands.
        const int64_t zone = int64_t(length) - ((across ? end->Rect.left : end->Rect.top) - s.LabelEndSpace);
        wanted = std::max(wanted, zone);
    }
    wanted = std::max<int64_t>(wanted, 1);
    int64_t delta = wanted - length;
    // Raises the length until the physical size reaches the minimum. Physical size 1000, length
    // 960 and wanted 500 give delta -460 and 540; with a minimum of 600, wanted becomes 560 and
    // delta -400.
    if (int64_t(along(s.PhysicalSize)) + delta < minPaper) {
        wanted += minPaper - (int64_t(along(s.PhysicalSize)) + delta);
        delta = wanted - length;
    }
    // A maximum of 0 means no limit. An interactive fit leaves the label as it is; otherwise the
    // user is asked, and the exception is thrown before any setting has changed.
    if (maxPaper > 0 && wanted + along(s.LabelOffset) > maxPaper) {
        if (interactive)
            return false;
        int32_t answer = 0;
        ShowMessageById(Views.Owner(), LabelTooLongMessage, &answer);
        if (answer == StopRunAnswer)
            throw TXOwl(LabelTooLongMessage);
    }
    if (wanted == length)
        return false;

    along(s.LabelSize) = int32_t(std::clamp<int64_t>(wanted, 1, INT32_MAX));
    // Reached when the run goes on in spite of the message: with a maximum of 3000 and an offset
    // of 100 the label is cut to 2900.
    if (maxPaper > 0 && int64_t(along(s.LabelOffset)) + along(s.LabelSize) > maxPaper)
        along(s.LabelSize) = std::max(1, maxPaper - along(s.LabelOffset));
    along(s.PaperSize2) = int32_t(std::clamp<int64_t>(int64_t(along(s.PaperSize2)) + delta, 0, INT32_MAX));
    along(s.PaperSize) = int32_t(std::clamp<int64_t>(int64_t(along(s.PaperSize)) + delta, 0, INT32_MAX));
    along(s.PhysicalSize) = along(s.PaperSize);
    if (along(s.LabelSize) < along(s.Corner))
        along(s.Corner) = along(s.LabelSize);
    s.SetupUnits(*this);

    // The printer's paper follows, in tenths of a millimetre.
    TDevModeBuffer devMode = GetPrinter().CopyDevMode();
    if (DEVMODE* dm = devMode.Get()) {
        // The driver's width is measured across the feed, so X and Y swap in landscape: paper of
        // 2000 by 1000 gives width 100 and length 200. The clamp is needed because the DEVMODE
        // fields are shorts.
        const int32_t width = (across ? s.PaperSize.Y : s.PaperSize.X) / 10;
        const int32_t height = (across ? s.PaperSize.X : s.PaperSize.Y) / 10;
        dm->dmPaperWidth = short(std::clamp(width, 0, 32767));
        dm->dmPaperLength = short(std::clamp(height, 0, 32767));
        GetPrinter().SetDevMode(devMode);
    }
    s.SizeChangedByFit = 1;

    const TProductionState* run = GetProduction();
    const bool replayRun = run && (run->GetMode() == 2 || run->GetMode() == 3);
    if ((interactive || replayRun) && Views.Shown()) {
        // Centring 0 keeps the scroll origin where it is while the range follows the new paper
        // size.
        if (FitMode && !replayRun)
            UpdateScrollRange(0);
        Views.Changed();
    }
    return true;
}
