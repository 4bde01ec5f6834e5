// The label's context: the lookups and output geometry its objects and
// variables use, and the lists it starts with.
#include "designer/model/document/TLabelContext.h"

#include "components/barkern/TLabelBarServer.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TOnScreenEditLink.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TOperator.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/codepage/CodePage.h"

#include <algorithm>
#include <cctype>

// Lookups scan the label's lists in order and return borrowed pointers, or null when nothing
// matches. Geometry runs in two steps: a label coordinate is converted with the scale passed in,
// then moved by an origin that GetDrawOrigin picks from CurrentScale, so both must describe the
// same output. The variable and function lists receive this pointer while the derived label is not
// yet constructed.
TLabelContext::TLabelContext()
    : variables_(std::make_unique<TVars>(this, true)), operators_(std::make_unique<TOperators>(this))
{
}

// The label empties the lists before it gets here (TLabel::~TLabel).
TLabelContext::~TLabelContext() = default;

namespace {

bool SameName(const std::string& a, const std::string& b)
{
    return CompareNoCase(a, b) == 0;
}

} // namespace

// Unlike the lookup by name, this leaves out the in-place editor's object. EditObjectAt compares
// the result with a pointer it holds to learn whether that object is still on the label.
TObject* TLabelContext::FindObjectById(int32_t id) const
{
    for (TObject* object : objects_)
        if (object->Id == id)
            return object;
    return nullptr;
}

TFormat* TLabelContext::FindFormat(int32_t id) const
{
    if (TFormat* format = FindFormatById(formats_, id))
        return format;
    return FindFormatById(GlobalFormats, id);
}

int TLabelContext::GetResolutionX() const
{
    return PrinterScale.dotsPerInchX > 0 ? PrinterScale.dotsPerInchX : Settings.ResolutionX;
}

int TLabelContext::GetResolutionY() const
{
    return PrinterScale.dotsPerInchY > 0 ? PrinterScale.dotsPerInchY : Settings.ResolutionY;
}

namespace {

// Device coordinates moved by the drawing origin stay within what a device
// context takes (27 bits), so that a length that saturated when converted
// (a huge label at a large zoom) is neither moved past the 32-bit range nor
// overflows the pens and shadows drawn a few dots around it.
constexpr int64_t MaxOutputCoordinate = (int64_t(1) << 27) - 1;

int32_t Moved(int32_t device, int32_t origin)
{
    // The subtraction is done in 64 bits, so it cannot overflow before the clamp: device
    // 2147483647 with origin -100 gives 2147483747, which becomes 134217727.
    return int32_t(std::clamp<int64_t>(int64_t(device) - origin, -MaxOutputCoordinate, MaxOutputCoordinate));
}

} // namespace

RECT TLabelContext::ToOutputRect(const TXY& scale, const RECT& r) const
{
    const RECT d = LogicalToDeviceRect(scale, r.left, r.top, r.right, r.bottom);
    const POINT origin = GetDrawOrigin();
    return RECT{Moved(d.left, origin.x), Moved(d.top, origin.y), Moved(d.right, origin.x), Moved(d.bottom, origin.y)};
}

POINT TLabelContext::ToOutputPoint(const TXY& scale, int32_t x, int32_t y) const
{
    const POINT p = LogicalToDevicePoint(scale, x, y);
    const POINT origin = GetDrawOrigin();
    return POINT{Moved(p.x, origin.x), Moved(p.y, origin.y)};
}

POINT TLabelContext::GetDrawOrigin() const
{
    // The scale is recognised by its address, so a copy with equal values would not match. The
    // origin is later subtracted, hence the minus signs: drawing origin 30 and print offset 5 give
    // -35, and device 200 lands at 235.
    if (CurrentScale == &PrinterScale)
        return POINT{-DrawingOrigin.x - PrintOffset.x, -DrawingOrigin.y - PrintOffset.y};
    if (CurrentScale == &MemoryScale || (CurrentScale->dotsPerMmX == 1.0 && CurrentScale->dotsPerMmY == 1.0))
        return POINT{-ViewMargin.x, -ViewMargin.y};
    // With scroll 250 and margin 100 the origin is 150, so device 200 is drawn at 50.
    return POINT{ViewScroll.x - ViewMargin.x, ViewScroll.y - ViewMargin.y};
}

void TLabelContext::SetRFIDTag(std::unique_ptr<TRFIDTag> tag)
{
    rfidTag_ = std::move(tag);
}

int32_t TLabelContext::GetSavedProgramMajorVersion() const
{
    // The cast matters because isdigit is undefined for negative char values.
    if (savedProgramVersion_.empty() || !std::isdigit(static_cast<unsigned char>(savedProgramVersion_[0])))
        return -1;
    int32_t major = 0;
    for (char c : savedProgramVersion_) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            break;
        major = major * 10 + (c - '0');
        // Stopping here keeps a long run of digits from overflowing; "7.31" ends earlier, at the
        // point, and gives 7.
        if (major > 100000)
            break;
    }
    return major;
}

TObject* TLabelContext::FindObjectInList(const std::vector<TObject*>& list, const std::string& name) const
{
    for (TObject* object : list)
        if (SameName(object->Name, name))
            return object;
    // A new text being edited in place joins the object list only when the edit ends, so its name
    // has to be checked separately.
    if (OnScreenEdit)
        if (TObject* edited = OnScreenEdit->GetEditedObject(); edited && SameName(edited->Name, name))
            return edited;
    return nullptr;
}

TObject* TLabelContext::FindObjectByName(const std::string& name) const
{
    return FindObjectInList(objects_, name);
}

void TLabelContext::AddDependentName(const std::string& name)
{
    // This comparison is case-sensitive, unlike the object lookups, and the names keep the order
    // in which they were first added.
    if (std::find(dependentNames_.begin(), dependentNames_.end(), name) == dependentNames_.end())
        dependentNames_.push_back(name);
}

std::string TLabelContext::JoinDependentNames() const
{
    std::string joined;
    for (const std::string& name : dependentNames_) {
        if (!joined.empty())
            joined += ", ";
        joined += name;
    }
    return joined;
}

HWND TLabelContext::MessageOwner() const
{
    return AsLabel().Views.Owner();
}

void TLabelContext::InvalidateObjectArea(const TObject& object)
{
    if (!AsLabel().Views.Shown())
        return;
    RECT r = LogicalToDeviceRect(ScreenScale, object.Rect.left, object.Rect.top, object.Rect.right, object.Rect.bottom);
    const TXY* saved = CurrentScale;
    // GetDrawOrigin reads CurrentScale, so the screen scale is swapped in for the call and the
    // previous one put back afterwards.
    CurrentScale = &ScreenScale;
    const POINT origin = GetDrawOrigin();
    CurrentScale = const_cast<TXY*>(saved);
    // Each edge moves by the origin and outwards by the reach: with origin 150 and reach 11, left
    // 200 becomes 39 and right 300 becomes 161.
    r.left -= origin.x + ObjectScreenReach;
    r.right -= origin.x - ObjectScreenReach;
    r.top -= origin.y + ObjectScreenReach;
    r.bottom -= origin.y - ObjectScreenReach;
    AsLabel().Views.Changed(r);
}
