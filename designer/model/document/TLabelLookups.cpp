// The label's answers to its context: the lookups its objects and variables
// use, what its objects show of the variables, and the repaint of one
// object's area.
#include "designer/model/document/TLabel.h"

#include "designer/model/document/TLabelDocManager.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TVar.h"
#include "designer/model/variables/TFormat.h"
#include "platform/framework/TDocument.h"
#include "designer/model/services/NumberedNames.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return EqualNoCase(a, b);
}

} // namespace

// Searches only the label's own list. An object being edited on screen but absent from that list
// is not found here, although the search by name does find it.
TObject* TLabel::FindObjectById(int32_t id) const
{
    for (TObject* object : objects_)
        if (object->Id == id)
            return object;
    return nullptr;
}

// The label's own formats come first, so a label format hides a global one with the same id. The
// result is null when neither list has the id.
TFormat* TLabel::FindFormat(int32_t id) const
{
    if (TFormat* format = FindFormatById(formats_, id))
        return format;
    return FindFormatById(GlobalFormats, id);
}

// Names match without regard to case, and the first match in list order wins. The object under
// on-screen editing is tried last, so its name is found even when the list passed in lacks it.
TObject* TLabel::FindObjectInList(const std::vector<TObject*>& list, const std::string& name) const
{
    for (TObject* object : list)
        if (SameName(object->Name, name))
            return object;
    if (OnScreenEdit)
        if (TObject* edited = OnScreenEdit->GetEditedObject(); edited && SameName(edited->Name, name))
            return edited;
    return nullptr;
}

TObject* TLabel::FindObjectByName(const std::string& name) const
{
    return FindObjectInList(objects_, name);
}

std::string TLabel::FirstFreeObjectName(const std::string& stem, bool fromZero) const
{
    // Holds pointers to the objects' own name strings, not copies, so no object may be renamed or
    // deleted while this vector is in use. The extra slot reserved is for the edited object.
    std::vector<const std::string*> names;
    names.reserve(objects_.size() + 1);
    for (const TObject* object : objects_)
        names.push_back(&object->Name);
    if (OnScreenEdit)
        if (const TObject* edited = OnScreenEdit->GetEditedObject())
            names.push_back(&edited->Name);
    return FirstFreeNumberedName(names, stem, fromZero ? 0 : 1,
                                 [this](const std::string& name) { return FindObjectByName(name) != nullptr; });
}

// Keeps the order of first addition and drops exact repeats. The comparison is case-sensitive,
// unlike that of object names: "Price" and "price" both stay.
void TLabel::AddDependentName(const std::string& name)
{
    if (std::find(dependentNames_.begin(), dependentNames_.end(), name) == dependentNames_.end())
        dependentNames_.push_back(name);
}

std::string TLabel::JoinDependentNames() const
{
    std::string joined;
    for (const std::string& name : dependentNames_) {
        if (!joined.empty())
            joined += ", ";
        joined += name;
    }
    return joined;
}

HWND TLabel::MessageOwner() const
{
    return Views.Owner();
}

// A window set directly on the label takes precedence. Otherwise the document's manager supplies
// it, and the result is null without a document or when the manager is of another type.
TLabelWindows* TLabel::Windows() const
{
    if (windows_)
        return windows_;
    if (Document) {
        const auto* manager = dynamic_cast<const TLabelDocManager*>(Document->GetDocManager());
        return manager ? manager->Windows() : nullptr;
    }
    return nullptr;
}

void TLabel::InvalidateObjectArea(const TObject& object)
{
    if (!Views.Shown())
        return;
    RECT r = LogicalToDeviceRect(ScreenScale, object.Rect.left, object.Rect.top, object.Rect.right, object.Rect.bottom);
    // CurrentScale is shared state, so it points to the screen scale only while the draw origin is
    // computed and is then put back for whoever set it.
    const TXY* saved = CurrentScale;
    CurrentScale = &ScreenScale;
    const POINT origin = GetDrawOrigin();
    CurrentScale = const_cast<TXY*>(saved);
    // Moves the rectangle to the draw origin and widens it by the reach on every side. With
    // origin.x 100 and a reach of 3, left 150 becomes 47 and right 250 becomes 153.
    r.left -= origin.x + ObjectScreenReach;
    r.right -= origin.x - ObjectScreenReach;
    r.top -= origin.y + ObjectScreenReach;
    r.bottom -= origin.y - ObjectScreenReach;
    Views.Changed(r);
}

// The label takes ownership and any previous tag is destroyed; passing null leaves the label
// without a tag.
void TLabel::SetRFIDTag(std::unique_ptr<TRFIDTag> tag)
{
    rfidTag_ = std::move(tag);
}

bool TLabel::IsVariableOnTag(const TVar* var) const
{
    return rfidTag_ && rfidTag_->IsVariableUsed(var);
}

// Gives one entry per object in list order, including objects without a variable, whose Var is
// null.
std::vector<TObjectVariableUse> TLabel::DescribeObjectVariables() const
{
    std::vector<TObjectVariableUse> uses;
    uses.reserve(objects_.size());
    for (TObject* object : objects_) {
        TObjectVariableUse use;
        use.Var = object->Var;
        use.PrinterResident = object->UsesPrinterResident();
        use.PrinterSide = object->PrinterSideVariable;
        use.DriverStepped = object->State == ObjectStateDriverStepped;
        use.TextOrBarcode = object->Type == ObjectText || object->Type == ObjectBarcode;
        // Justification is asked only of texts and barcodes; for other types the flag stays false.
        use.Justified = use.TextOrBarcode && object->GetJustification();
        use.RefPoint = object->RefPoint;
        uses.push_back(use);
    }
    return uses;
}

void TLabel::ShowInBoundObjects(int32_t varId, const TLumoContents& value)
{
    for (TObject* object : objects_) {
        if (!object || !object->Var || object->Var->ID != varId)
            continue;
        // Invalidated before and after the change, because new contents may alter the frame: the
        // first call covers the old area, the second the new one.
        InvalidateObjectArea(*object);
        object->SetContents(value, -1, -1);
        InvalidateObjectArea(*object);
    }
}
