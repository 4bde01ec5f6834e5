/*
 * Keeps a set of label objects together without owning them, through two parallel lists: pointers
 * to the live members and the members' names. Copies and loaded records carry only names, and
 * LinkMembersByName turns these into pointers once the label's objects are at hand. A resize needs
 * SaveRectForResize first, because DragResize computes each member's new place from the saved
 * rectangles, not from the current ones. RecalcSize works the other way and derives the group's
 * rectangle and minimum size from its members. Drawing shows only a frame or handles, while
 * RenderToBitmap borrows the label's output scale to paint the members into a bitmap.
 */
#include "designer/model/objects/TGroup.h"

#include "components/ldibl/LDibl.h"
#include "components/lgood/TIO.h"
#include "components/lgood/TMyUIHandle.h"
#include "components/lgood/TProfileIO.h"
#include "designer/model/services/ReadPictureFile.h"
#include "designer/model/objects/TRectangle.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/label/TLabelContext.h"
#include "platform/framework/TDC.h"
#include "platform/win/gdi/Dib.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

// The object's frame in device pixels of the label's current output.
RECT OutputRect(const TObject& object)
{
    // CurrentScale is a pointer that RenderToBitmap redirects for a while, so the result depends
    // on which scale is active at the time of the call. The object must have a label.
    const TLabelContext* label = object.Label;
    return label->Output().ToOutputRect(*label->Output().CurrentScale, object.Rect);
}

RECT GrownRect(RECT r, int by)
{
    r.left -= by;
    r.top -= by;
    r.right += by;
    r.bottom += by;
    return r;
}

bool LeftOutOfDragImage(uint32_t type)
{
    return type == ObjectParagraph || type == ObjectBox || type == ObjectEllipse || type == ObjectText320 ||
           type == ObjectInverseBox;
}

} // namespace

TGroup::TGroup(TLabelContext* label, int32_t id) : TObject(label, id)
{
    Type = ObjectGroup;
    ResizeData.KeepAspectCorners = 1;
    ResizeData.TurnsWithObject = 0;
    SetDefaultName(nullptr, false, nullptr);
}

// A source with live members gives their present names, so its own MemberNames may be out of date
// without harm. Null entries are skipped here.
TGroup::TGroup(const TGroup& other) : TObject(other)
{
    if (other.Members.empty()) {
        MemberNames = other.MemberNames;
    } else {
        for (const TObject* member : other.Members)
            if (member)
                MemberNames.push_back(member->GetName());
    }
}

TGroup::~TGroup()
{
    Members.clear();
}

TObject* TGroup::Clone() const
{
    return new TGroup(*this);
}

// Changes only the name list; the objects themselves keep their names. Every match is replaced, so
// a name listed twice changes twice.
void TGroup::RenameMember(const std::string& from, const std::string& to)
{
    for (std::string& name : MemberNames)
        if (name == from)
            name = to;
}

void TGroup::TakeMemberNames()
{
    MemberNames.clear();
    for (const TObject* member : Members)
        MemberNames.push_back(member->GetName());
}

// A member's rank is the index of its name in MemberNames, and a name not listed ranks behind all
// others. With names A, B and members X, B, A the ranks are 2, 1, 0, which gives A, B, X. The
// stable sort keeps members of equal rank in their present order.
void TGroup::SortMembersByNames()
{
    const auto rank = [this](const TObject* member) {
        const auto at = std::find(MemberNames.begin(), MemberNames.end(), member->Name);
        return at - MemberNames.begin();
    };
    std::stable_sort(Members.begin(), Members.end(),
                     [&](const TObject* a, const TObject* b) { return rank(a) < rank(b); });
}

// Adds to the members already there. The first candidate with a matching name decides: if it is
// refused, the search for that name ends and no later candidate of the same name is tried.
int TGroup::LinkMembersByName(const std::vector<TObject*>& candidates)
{
    for (const std::string& name : MemberNames) {
        for (TObject* candidate : candidates) {
            if (!candidate || candidate == this || candidate->Name != name)
                continue;
            if (candidate->Type == ObjectGroup || candidate->Group ||
                std::find(Members.begin(), Members.end(), candidate) != Members.end())
                break;
            Members.push_back(candidate);
            candidate->Group = this;
            candidate->GroupId = Id;
            break;
        }
    }
    // Names that found no object are dropped here, and the list takes the order of the members.
    TakeMemberNames();
    return int(Members.size());
}

// MemberNames is left alone, so the names are still there for a later LinkMembersByName.
void TGroup::ReleaseMembers()
{
    for (TObject* member : Members) {
        if (member->Group == this)
            member->Group = nullptr;
        member->GroupId = 0;
    }
    Members.clear();
}

// ---------------------------------------------------------------- drawing

void TGroup::Draw(TDC& dc, const RECT&, const TDrawPass& pass)
{
    if (!Label)
        return;
    const bool onScreen =
        !pass.Production && !Label->Output().IsAtPrinterScale() && !Label->Output().OutputRendering;
    // The dotted frame belongs to the screen only; in production or at printer scale an idle or
    // selected group draws nothing.
    if (onScreen && (EditState == EditIdle || EditState == EditSelected)) {
        const RECT r = GrownRect(OutputRect(*this), 2);
        HPEN pen = CreatePen(PS_DOT, 1, RGB(0, 0, 255));
        HGDIOBJ oldPen = dc.SelectObject(pen);
        // The null brush leaves the inside of the frame unpainted, so the members stay visible.
        HGDIOBJ oldBrush = dc.SelectObject(GetStockObject(NULL_BRUSH));
        ::Rectangle(dc.GetHDC(), r.left, r.top, r.right, r.bottom);
        // The old objects go back into the DC before the pen is deleted, since GDI does not delete
        // a pen that is still selected.
        dc.SelectObject(oldBrush);
        dc.SelectObject(oldPen);
        DeleteObject(pen);
    } else if (EditState == EditMoving || EditState == EditResizing) {
        // The raster mode is saved around the handle painting, so later drawing on this DC finds
        // it unchanged.
        const int rop = GetROP2(dc.GetHDC());
        if (EditState == EditMoving) {
            TMyUIHandle(GrownRect(OutputRect(*this), 2), 2, 10, 255, -1).Paint(dc.GetHDC());
            for (const TObject* member : Members)
                TMyUIHandle(GrownRect(OutputRect(*member), 1), 2, 10, HandleMask, -1).Paint(dc.GetHDC());
        } else {
            TMyUIHandle(GrownRect(OutputRect(*this), 1), 137, 10, HandleMask, -1).Paint(dc.GetHDC());
            for (const TObject* member : Members)
                TMyUIHandle(OutputRect(*member), 2, 10, HandleMask, -1).Paint(dc.GetHDC());
        }
        SetROP2(dc.GetHDC(), rop);
    }
    IndicatorOffset = 0;
}

void TGroup::Describe(std::string& text)
{
    LoadStringById(nullptr, 9182, text);
    TObject::Describe(text);
}

void TGroup::RenderToBitmap(TDC* dc, const RECT& deviceRect, bool useBase, bool brighten, TColor passColor, const TDrawPass& pass)
{
    if (useBase) {
        TObject::RenderToBitmap(dc, deviceRect, true, brighten, passColor, pass);
        return;
    }
    // The old bitmap goes first, so every early return below leaves Bitmap null rather than
    // showing an outdated image.
    if (Bitmap) {
        DeleteObject(Bitmap);
        Bitmap = nullptr;
    }
    if (!Label)
        return;
    int width = int(deviceRect.right - deviceRect.left);
    int height = int(deviceRect.bottom - deviceRect.top);
    if (width <= 0 || height <= 0)
        return;

    // The bitmap is at most 1000 pixels on its longer side; the zoom
    // follows (not below 3).
    TXY* savedScale = Label->Output().CurrentScale;
    // MemoryScale is saved by value and CurrentScale as a pointer, because the first is
    // overwritten and the second is pointed at it. Both, and the view margin, are put back at the
    // end, also when no bitmap could be made.
    const TXY savedMemory = Label->Output().MemoryScale;
    Label->Output().MemoryScale = Label->Output().ScreenScale;
    if (width > 1000) {
        // For 2000 by 500 pixels the factor is 0.5: the bitmap becomes 1000 by 250 and the zoom is
        // halved, but not below 3.
        const double factor = 1000.0 / std::max(width, height);
        width = std::max(1, int(width * factor));
        height = std::max(1, int(height * factor));
        Label->Output().MemoryScale.zoom = std::max(3, int(Label->Output().ScreenScale.zoom * factor));
    }
    Label->Output().CurrentScale = &Label->Output().MemoryScale;
    const POINT savedMargin = Label->Output().ViewMargin;
    const RECT converted =
        LogicalToDeviceRect(Label->Output().MemoryScale, Rect.left, Rect.top, Rect.right, Rect.bottom);
    // The negated margin shifts the group's top left corner to pixel 0, 0 of the bitmap.
    Label->Output().ViewMargin = POINT{-converted.left, -converted.top};

    TMemoryBitmap image(!dc, dc ? dc->GetHDC() : nullptr, width, height);
    if (image.IsValid()) {
        DrawOnWhiteBitmap(image.Memory(), image.Bitmap(), width, height, [&](TDC& target) {
            for (TObject* member : Members)
                if (!LeftOutOfDragImage(member->Type))
                    member->Draw(target, member->Rect, pass);
        });
        if (brighten)
            BrightenBitmap(image.Memory(), image.Bitmap(), width, height, 100);
        Bitmap = image.Take();
    }
    Label->Output().ViewMargin = savedMargin;
    Label->Output().MemoryScale = savedMemory;
    Label->Output().CurrentScale = savedScale;
}

// ---------------------------------------------------------------- geometry

void TGroup::SaveRectForResize()
{
    TObject::SaveRectForResize();
    for (TObject* member : Members)
        member->SaveRectForResize();
}

void TGroup::DragResize(POINT& delta)
{
    const RECT s = StartRect;
    // The handles 0 to 8 form a grid of three columns and three rows. Handle 5 gives column 2 and
    // row 1, so only the right edge moves; handle 4, in the middle, moves no edge. A value out of
    // range counts as 8, the bottom right corner.
    const int handle = (ActiveHandle >= 0 && ActiveHandle <= 8) ? ActiveHandle : 8;
    const int column = handle % 3;
    const int row = handle / 3;
    TObject::DragResize(delta);
    // The offsets the base really applied to the moving edges (it may have
    // kept the aspect or a limit).
    const double dx = column == 0 ? double(Rect.left - s.left) : column == 2 ? double(Rect.right - s.right) : 0.0;
    const double dy = row == 0 ? double(Rect.top - s.top) : row == 2 ? double(Rect.bottom - s.bottom) : 0.0;
    const double w = double(s.right) - s.left;
    const double h = double(s.bottom) - s.top;

    // The loop runs over a copy of the list, so the label calls in its body cannot disturb the
    // iteration.
    for (TObject* member : std::vector<TObject*>(Members)) {
        // Starting from the saved rectangle keeps rounding errors from adding up over the many
        // steps of one drag.
        const RECT m = member->StartRect;
        const double mw = double(m.right) - m.left;
        const double mh = double(m.bottom) - m.top;
        double moveX = 0, moveY = 0, growX = 0, growY = 0;
        // A group without width (or height) has nothing to scale by: its
        // members move with a moving left (top) edge and keep their size.
        if (column == 0) {
            // The right edge stays fixed, so a member moves more the further it lies from it. In a
            // group from 0 to 100 whose left edge goes to 20, a member from 50 to 70 moves by 10
            // and grows by -4, which is the span 60 to 76.
            moveX = w > 0 ? (double(s.left) + w - m.left) / w * dx : dx;
            growX = w > 0 ? -mw / w * dx : 0;
        } else if (column == 2) {
            // Here the left edge is fixed, and a member's distance from it sets how far it moves.
            moveX = w > 0 ? (double(m.left) - s.left) / w * dx : 0;
            growX = w > 0 ? mw / w * dx : 0;
        }
        if (row == 0) {
            moveY = h > 0 ? (h - (double(m.top) - s.top)) / h * dy : dy;
            growY = h > 0 ? -mh / h * dy : 0;
        } else if (row == 2) {
            moveY = h > 0 ? (double(m.top) - s.top) / h * dy : 0;
            growY = h > 0 ? mh / h * dy : 0;
        }
        // The member is idle and out of the label's list while its rectangle changes; afterwards
        // it is added again, marked as resizing and put back into the selection list.
        member->EditState = EditIdle;
        if (Label)
            Label->RemoveObject(member, false);
        // The casts cut off fractions towards zero, so a move of -2.7 becomes -2.
        member->MoveFromSaved(POINT{int32_t(moveX), int32_t(moveY)});
        POINT grow{int32_t(growX), int32_t(growY)};
        member->DragResize(grow);
        if (Label)
            Label->AddObject(member, false);
        member->EditState = EditResizing;
        if (Label)
            Label->AddToSelectionList(member);
    }
    NeedsRecalc = 1;
}

void TGroup::RecalcSize()
{
    RECT bounds{};
    SIZE minimum{10, 10};
    // The old extent is read before Rect is replaced by the members' bounds; the minimum sizes
    // below are scaled by it.
    const double groupWidth = double(Rect.right) - Rect.left;
    const double groupHeight = double(Rect.bottom) - Rect.top;
    bool first = true;
    for (const TObject* member : Members) {
        const RECT& r = member->Rect;
        if (first) {
            bounds = r;
            first = false;
        } else {
            bounds.left = std::min(bounds.left, r.left);
            bounds.top = std::min(bounds.top, r.top);
            bounds.right = std::max(bounds.right, r.right);
            bounds.bottom = std::max(bounds.bottom, r.bottom);
        }
        // 10 is the default minimum; a member whose size list has a Count of 0 supplies its own. A
        // smaller value can still be used for scaling, but the group's result never falls below
        // 10.
        double mx = 10, my = 10;
        if (member->ResizeData.HorizontalSizes.Count == 0)
            mx = member->ResizeData.HorizontalSizes.Minimum;
        if (member->ResizeData.VerticalSizes.Count == 0)
            my = member->ResizeData.VerticalSizes.Minimum;
        if (member->Type == ObjectBox)
            if (const auto* box = dynamic_cast<const TRectangle*>(member)) {
                // A box must keep room for its two opposite edges.
                mx = std::max(mx, 2.0 * box->EdgeWidth);
                my = std::max(my, 2.0 * box->EdgeHeight);
            }
        // The member's minimum in the group's proportions; a member without
        // width or height keeps its own minimum on that axis.
        const double memberWidth = double(r.right) - r.left;
        const double memberHeight = double(r.bottom) - r.top;
        // In a group 200 wide, a member 50 wide with a minimum of 10 gives 40: at that group width
        // the member is just 10 wide.
        if (memberWidth > 0)
            mx = std::round(groupWidth * mx / memberWidth);
        if (memberHeight > 0)
            my = std::round(groupHeight * my / memberHeight);
        const auto clampSize = [](double v) {
            // Clamping happens while the value is still a double, as a very narrow member can give
            // a result too large for int32_t.
            return int32_t(std::clamp(v, 0.0, double(MaxObjectCoordinate)));
        };
        minimum.cx = std::max(minimum.cx, clampSize(mx));
        minimum.cy = std::max(minimum.cy, clampSize(my));
    }
    if (!Members.empty())
        Rect = bounds;
    TObject::RecalcSize();
    // Set after the base call, so that these minimums are the ones that stand.
    ResizeData.HorizontalSizes.Minimum = minimum.cx;
    ResizeData.VerticalSizes.Minimum = minimum.cy;
}

void TGroup::SetSelected(bool selected)
{
    TObject::SetSelected(selected);
    for (TObject* member : std::vector<TObject*>(Members)) {
        // EditState is already the new state from the base call. Members that have it are skipped
        // entirely, including the change to the selection list.
        if (member->EditState == EditState)
            continue;
        member->SetSelected(selected);
        if (Label) {
            if (selected)
                Label->AddToSelectionList(member);
            else
                Label->RemoveFromSelectionList(member);
        }
    }
}

// ---------------------------------------------------------------- record

void TGroup::Save(TIO& io, bool)
{
    // Live members take precedence over the stored names, so renamed members are saved under their
    // present names. A group not linked yet writes back the names it holds.
    std::vector<std::string> names;
    if (Members.empty())
        names = MemberNames;
    else
        for (const TObject* member : Members)
            names.push_back(member->GetName());
    io.WriteInt(nullptr, int32_t(names.size()));
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (profile)
        profile->StartCounter(1);
    for (const std::string& name : names)
        io.WriteString(nullptr, name);
    if (profile)
        profile->StopCounter();
}

void TGroup::Load(TIO& io, bool, bool)
{
    // The count is checked before the old names are cleared, so a refused record leaves the group
    // unchanged. Load fills only the names; Members is not touched.
    const int32_t count = io.ReadInt();
    if (count < 0 || count > MaxGroupMembers)
        throw TXIO("group record with " + std::to_string(count) + " members");
    MemberNames.clear();
    auto* profile = dynamic_cast<TProfileIO*>(&io);
    if (profile)
        profile->StartCounter(1);
    try {
        for (int32_t i = 0; i < count; ++i)
            MemberNames.push_back(io.ReadString());
    } catch (...) {
        // The counter started above is stopped on failure too, before the exception goes on to the
        // caller.
        if (profile)
            profile->StopCounter();
        throw;
    }
    if (profile)
        profile->StopCounter();
}
