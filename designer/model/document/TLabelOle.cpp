// The label's side of the document's embedded objects: OLE objects find
// their parts by name after the label is read, new parts become objects,
// and the view finds the OLE object under the pointer or in the selection.
#include "designer/model/document/TLabel.h"

#include "designer/model/objects/TOleObject.h"
#include "platform/framework/TOcPart.h"
#include "platform/framework/TStorageDocument.h"

#include <vector>

// Mode 0 attaches parts to the objects of the same name and deletes objects left without one; mode
// 1 creates objects for unmatched parts; mode 2 only marks matches and deletes the rest. With
// objects A, A, B and parts A, C, mode 0 returns 1 and keeps the first A, while mode 1 returns 2.
// A null document in mode 0 or 2 removes all the OLE objects collected.
int TLabel::BindOleParts(TOleDocument* document, int mode)
{
    // A separate list, so that RemoveObject can change objects_ during the last loop.
    std::vector<TOleObject*> oles;
    for (TObject* object : objects_)
        if (object->Type == ObjectOle)
            if (auto* ole = dynamic_cast<TOleObject*>(object)) {
                ole->PartBound = 0;
                oles.push_back(ole);
            }
    int bound = 0;
    if (document) {
        for (const auto& part : document->GetParts().GetParts()) {
            TOleObject* match = nullptr;
            // An object already bound is passed over, so two objects sharing a part name take one
            // part each.
            for (TOleObject* ole : oles)
                if (!ole->PartBound && ole->PartName == part->GetName()) {
                    match = ole;
                    break;
                }
            if (match) {
                match->PartBound = 1;
                if (mode == 0) {
                    match->SetPart(part.get());
                    match->UpdatePart();
                }
                ++bound;
            } else if (mode == 1) {
                if (AddOlePart(part.get()))
                    ++bound;
            }
        }
    }
    if (mode == 0 || mode == 2) {
        for (TOleObject* ole : oles)
            if (!ole->PartBound)
                RemoveObject(ole, true);
    }
    return bound;
}

TOleObject* TLabel::AddOlePart(TOcPart* part)
{
    if (!part)
        return nullptr;
    DeselectAll();
    auto* ole = new TOleObject(this, NextObjectId());
    ole->UpdatePrinterMetrics();
    ole->SetPart(part);
    const POINT pos = part->GetPos();
    // The part's position is scaled by ten and the frame starts with no size: position (12, 5)
    // puts both corners at (120, 50).
    ole->Rect = RECT{pos.x * 10, pos.y * 10, pos.x * 10, pos.y * 10};
    ole->PartBound = 1;
    // Comes before AddObject, which enters an object in the selection list only if its edit state
    // is not idle at that moment.
    ole->SetSelected(true);
    AddObject(ole, false);
    SaveUndoForObject(2, ole);
    return ole;
}

// The first object hit decides. As the list runs from small to large, a smaller object of another
// type over an OLE object gives null.
TOleObject* TLabel::FindOleObjectAt(POINT devicePoint)
{
    const POINT p = DeviceToLabelPoint(devicePoint);
    for (TObject* object : objects_)
        if (object->HitTest(p))
            return object->Type == ObjectOle ? dynamic_cast<TOleObject*>(object) : nullptr;
    return nullptr;
}

TOcPart* TLabel::GetSelectedOlePart() const
{
    for (TObject* object : selection_)
        if (object->Type == ObjectOle)
            if (auto* ole = dynamic_cast<TOleObject*>(object))
                return ole->GetPart();
    return nullptr;
}

// Compares part names, not pointers, and ignores PartBound, so the object need not have the part
// attached yet.
TOleObject* TLabel::FindOleObjectForPart(const TOcPart* part) const
{
    if (!part)
        return nullptr;
    for (TObject* object : objects_)
        if (object->Type == ObjectOle)
            if (auto* ole = dynamic_cast<TOleObject*>(object); ole && ole->PartName == part->GetName())
                return ole;
    return nullptr;
}

bool TLabel::IsSingleOleSelected() const
{
    return selection_.size() == 1 && selection_.front()->Type == ObjectOle;
}
