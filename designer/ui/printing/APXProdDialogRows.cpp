// The rows of the print dialog and the order in which it asks for the
// prompted variables.
#include "designer/ui/printing/APXProdDialog.h"

#include "designer/model/label/TLabelContext.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/KeyboardInput.h"

#include <QApplication>
#include <QWidget>

#include <algorithm>

// ---------------------------------------------------------------- TProdEdit

DEFINE_RESPONSE_TABLE1(TProdEdit, TEdit)
    EV_WM_CHAR,
END_RESPONSE_TABLE;

TProdEdit::TProdEdit(TWindow* parent, int id, int x, int y, int w, int h)
    : TEdit(parent, id, "", x, y, w, h, 0)
{
}

// Qt keeps fonts per widget class; the one asked for here is that of item views, and the
// application's default font comes back when none is set for them.
QFont IconTitleFont()
{
    return QApplication::font("QAbstractItemView");
}

void TProdEdit::PerformCreate()
{
    // The base call comes first because the font is set on the widget it leaves behind; with no
    // widget the font step is skipped.
    TEdit::PerformCreate();
    if (QWidget* widget = GetWidget())
        widget->setFont(IconTitleFont());
}

// Claims Tab for an edge row with variables beyond it. With variables 0 to 9 and rows showing 3 to
// 6, rows 3 and 6 claim it and rows 4 and 5 do not. Shift is not looked at, so EvChar has to
// handle both directions for a claimed row.
bool TProdEdit::WantsTab() const
{
    return (LastVisible && VarIndex < LastVarIndex) || (FirstVisible && VarIndex > 0);
}

void TProdEdit::EvChar(UINT key, UINT, UINT)
{
    if (key != VK_TAB || !Parent) {
        DefaultProcessing();
        return;
    }
    const bool shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    const bool below = LastVisible && VarIndex < LastVarIndex;
    const bool above = FirstVisible && VarIndex > 0;
    UINT message = 0;
    // Scrolling wins over moving the focus when a single row is both first and last visible. Shift
    // mirrors the choice, and 0 leaves the key to default processing.
    if (!shift)
        message = below ? APXProdDialog::MsgRowScrollDown : above ? APXProdDialog::MsgRowFocusSecond : 0;
    else
        message = above ? APXProdDialog::MsgRowScrollUp : below ? APXProdDialog::MsgRowFocusBeforeLast : 0;
    if (message == 0) {
        // The focus moves on as the dialog moves it.
        DefaultProcessing();
        return;
    }
    Parent->HandleMessage(message, 0, 0);
}

// ---------------------------------------------------------------- TProdStatic

TProdStatic::TProdStatic(TWindow* parent, int id, int x, int y, int w, int h)
    : TStatic(parent, id, "", x, y, w, h)
{
}

// ---------------------------------------------------------------- prompt order

namespace {

// Whether a lies higher than b, or as high and further left.
bool IsHigher(const POINT& a, const POINT& b)
{
    return a.y < b.y || (a.y == b.y && a.x < b.x);
}

// The corners of Rect may be stored in either order, so the smaller value of each pair is taken:
// left 50 and right 10 give x = 10.
POINT TopLeft(const TObject& object)
{
    return POINT{std::min(object.Rect.left, object.Rect.right), std::min(object.Rect.top, object.Rect.bottom)};
}

} // namespace

// The first bound object in list order decides, even if another one lies higher. When the result
// is false, at is left unchanged.
bool PromptReferencePoint(const TLabelContext& label, const TVar* var, POINT& at)
{
    if (!var)
        return false;
    for (TObject* object : label.GetObjects())
        if (object && object->IsBoundTo(var)) {
            at = TopLeft(*object);
            return true;
        }
    // Shown only through a function: the highest object of its outputs.
    const TOperator* function = nullptr;
    for (TOperator* op : label.GetOperators())
        if (op && op->InVars.Contains(var)) {
            function = op;
            break;
        }
    if (!function)
        return false;
    bool found = false;
    for (TVar* out : function->OutVars)
        for (TObject* object : label.GetObjects())
            if (object && object->IsBoundTo(out)) {
                const POINT p = TopLeft(*object);
                // found is tested first so that at is not compared before it holds a point of this
                // search.
                if (!found || IsHigher(p, at))
                    at = p;
                found = true;
            }
    return found;
}

// Picks the highest remaining variable on each pass; those without a place follow in candidate
// order. With A unplaced, B at y 50 and C at y 20, the result is C, B, A. A null candidate counts
// as unplaced and stays in the result.
std::vector<TVar*> OrderPromptedVariables(const TLabelContext& label, const std::vector<TVar*>& candidates)
{
    struct TCandidate {
        TVar* var;
        bool placed;
        POINT at;
    };
    std::vector<TCandidate> rest;
    rest.reserve(candidates.size());
    for (TVar* var : candidates) {
        TCandidate c{var, false, {}};
        c.placed = PromptReferencePoint(label, var, c.at);
        rest.push_back(c);
    }
    std::vector<TVar*> order;
    order.reserve(rest.size());
    while (!rest.empty()) {
        size_t best = 0;
        // Equal positions do not replace best, and erase keeps the order of the rest, so ties stay
        // in candidate order.
        for (size_t i = 1; i < rest.size(); ++i)
            if (rest[i].placed && (!rest[best].placed || IsHigher(rest[i].at, rest[best].at)))
                best = i;
        order.push_back(rest[best].var);
        rest.erase(rest.begin() + std::ptrdiff_t(best));
    }
    return order;
}
