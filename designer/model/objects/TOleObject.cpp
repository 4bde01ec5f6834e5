/*
 * Keeps an embedded part and its frame on the label in step, and draws the part or, when it is
 * missing, a dotted frame in its place. Copies share one counted holder, so the part is closed
 * when the last of them lets go. Load brings back the part's name alone, and GetPart stays null
 * until SetPart attaches a part. From then on moving and resizing push the frame to the part,
 * while a frame with no size is filled from the part at the first drawing.
 */
#include "designer/model/objects/TOleObject.h"

#include "components/lgood/TIO.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/model/label/TLabelContext.h"
#include "platform/framework/TDC.h"
#include "platform/framework/TOcPart.h"
#include "platform/framework/TXOwl.h"

#include <algorithm>

namespace {

constexpr UINT StringOleObject = 7617;
constexpr UINT MessageNoPart = 10009;
constexpr int MaxPartName = 255;

} // namespace

TOleObject::TOleObject(TLabelContext* label, int32_t id) : TObject(label, id)
{
    Type = ObjectOle;
    SetDefaultName(nullptr, false, nullptr);
}

// The copy points to the same holder and counts itself in, which its destructor later undoes
// through ReleaseHolder. Without the increment the first copy destroyed would delete the holder
// under the others.
TOleObject::TOleObject(const TOleObject& other) : TObject(other), PartName(other.PartName), Holder(other.Holder)
{
    if (Holder)
        ++Holder->RefCount;
}

TOleObject::~TOleObject()
{
    ReleaseHolder();
}

void TOleObject::ReleaseHolder()
{
    if (!Holder)
        return;
    if (--Holder->RefCount <= 0) {
        // The last copy: the part's server ends. The part itself stays in
        // its document's collection, which owns it.
        if (Holder->OcPart)
            Holder->OcPart->Close();
        delete Holder;
    }
    Holder = nullptr;
}

TObject* TOleObject::Clone() const
{
    return new TOleObject(*this);
}

void TOleObject::SetPart(TOcPart* part)
{
    // The null check comes before ReleaseHolder, so a refused call leaves the present part
    // attached.
    if (!part)
        throw TXOwl(MessageNoPart);
    ReleaseHolder();
    Holder = new TlumoPart;
    Holder->OcPart = part;
    Holder->RefCount = 1;
    PartName = part->GetName();
}

void TOleObject::UpdateFromPart()
{
    TOcPart* part = GetPart();
    if (!part)
        return;
    const POINT pos = part->GetPos();
    const SIZE size = part->GetSize();
    const bool listed = Label && std::find(Label->GetObjects().begin(), Label->GetObjects().end(), this) !=
                                     Label->GetObjects().end();
    // The frame changes while the object is out of the label's list, and it goes back in only if
    // it was there before. A part at (150, 40) sized 300 by 200 gives the frame 1500, 400, 4500,
    // 2400.
    if (listed)
        Label->RemoveObject(this, false);
    Rect = RECT{pos.x * 10, pos.y * 10, (pos.x + size.cx) * 10, (pos.y + size.cy) * 10};
    if (listed)
        Label->AddObject(this, false);
}

void TOleObject::UpdatePart()
{
    if (TOcPart* part = GetPart()) {
        // Integer division drops the last digit, so a left edge of 1509 reaches the part as 150.
        // The frame itself is not rounded.
        part->SetPos(POINT{Rect.left / 10, Rect.top / 10});
        part->SetSize(SIZE{GetWidth() / 10, GetHeight() / 10});
    }
}

void TOleObject::Draw(TDC& dc, const RECT& rect, const TDrawPass& pass)
{
    TOcPart* part = GetPart();
    PartBroken = part == nullptr;
    if (!part) {
        // A lost part: its frame shows where it was, on screen only.
        if (Label && !Label->Output().IsAtPrinterScale() && GetWidth() > 0 && GetHeight() > 0) {
            const RECT r = Label->Output().ToOutputRect(*Label->Output().CurrentScale, Rect);
            HPEN pen = CreatePen(PS_DOT, 1, RGB(128, 128, 128));
            HGDIOBJ oldPen = dc.SelectObject(pen);
            HGDIOBJ oldBrush = dc.SelectStockObject(HOLLOW_BRUSH);
            ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
            // The old brush and pen go back into the context before the pen is deleted, because
            // GDI must not delete a pen that is still selected.
            dc.SelectObject(oldBrush);
            dc.SelectObject(oldPen);
            DeleteObject(pen);
        }
        TObject::Draw(dc, rect, pass);
        return;
    }
    if (GetWidth() == 0 && GetHeight() == 0) {
        // A frame with no size takes its place and size from the part, but not while the part is
        // active. If the part has no size either, nothing is drawn.
        if (part && part->IsActive())
            return;
        UpdateFromPart();
        if (GetWidth() == 0 && GetHeight() == 0)
            return;
    }
    // The part is drawn only while idle or selected; in other edit states the base drawing alone
    // follows.
    if (part && Label && (EditState == EditIdle || EditState == EditSelected)) {
        const RECT r = Label->Output().ToOutputRect(*Label->Output().CurrentScale, Rect);
        part->Draw(dc, r);
    }
    TObject::Draw(dc, rect, pass);
}

void TOleObject::Describe(std::string& text)
{
    std::string stem;
    LoadStringById(nullptr, StringOleObject, stem);
    text += stem;
    TObject::Describe(text);
}

void TOleObject::SetSelected(bool selected)
{
    if (TOcPart* part = GetPart()) {
        part->Select(selected);
        // Losing the selection also ends in-place activity, so an unselected object does not keep
        // an active part.
        if (!selected && part->IsActive())
            part->Activate(false);
    }
    TObject::SetSelected(selected);
}

void TOleObject::MoveFromSaved(POINT offset)
{
    TObject::MoveFromSaved(offset);
    if (TOcPart* part = GetPart())
        part->SetPos(POINT{Rect.left / 10, Rect.top / 10});
}

void TOleObject::DragResize(POINT& delta)
{
    TObject::DragResize(delta);
    UpdatePart();
}

void TOleObject::UpdatePrinterMetrics()
{
    // Embedded objects are not turned.
    RotationMode = 0;
}

void TOleObject::RecalcSize()
{
    if (GetWidth() == 0 && GetHeight() == 0)
        return;
    TObject::RecalcSize();
}

void TOleObject::Load(TIO& io, bool defaults, bool fromClipboard)
{
    TObject::Load(io, defaults, fromClipboard);
    char name[MaxPartName + 1] = {};
    io.ReadCString(name, sizeof name);
    PartName = name;
}

void TOleObject::Save(TIO& io, bool defaults)
{
    TObject::Save(io, defaults);
    // The name is cut to 255 characters so that, with its terminator, it fits the 256-byte buffer
    // Load reads into.
    io.WriteCString(nullptr, PartName.substr(0, MaxPartName).c_str(), true);
}

int TOleObject::PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass)
{
    // From driver level 3 on, embedded objects go to the driver as pictures;
    // older drivers get them drawn on the printer context.
    if (Label && Label->GetSVisor().GetDriverLevel() >= 3)
        return SendAsPicture(printerDC, Rect, TColor(COLORREF(0xFFFFFFFF)), pass);
    Draw(printerDC, deviceRect, pass);
    return 0;
}
