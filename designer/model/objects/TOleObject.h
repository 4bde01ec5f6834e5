// The OLE object (type 307): an embedded object of the label's document
// shown on the label. The object does not own the embedded part: it refers
// to it through a holder shared by all copies of the object, keeps the
// part's name (the key that finds the part again after the label is read)
// and keeps the part's place and size in step with its frame. Its record
// holds nothing but the part's name.
//
// Part units are tenths of a millimetre, frames hundredths: part to frame
// multiplies by 10, frame to part divides by 10.
#pragma once

#include "designer/model/objects/TObject.h"

#include <string>

class TOcPart;

// The holder of one embedded part, shared by every copy of an OLE object.
struct TlumoPart {
    TOcPart* OcPart = nullptr;
    int32_t RefCount = 0;
};

class TOleObject : public TObject {
public:
    TOleObject(TLabelContext* label, int32_t id);
    // Shares the source's holder.
    TOleObject(const TOleObject& other);
    ~TOleObject() override;

    TObject* Clone() const override;
    void Draw(TDC& dc, const RECT& rect, const TDrawPass& pass) override;
    void Describe(std::string& text) override;
    void SetSelected(bool selected) override;
    void MoveFromSaved(POINT offset) override;
    void DragResize(POINT& delta) override;
    void UpdatePrinterMetrics() override;
    void RecalcSize() override;
    void Load(TIO& io, bool defaults, bool fromClipboard) override;
    void Save(TIO& io, bool defaults) override;
    int PrepareForPrinter(TDC& printerDC, const RECT& deviceRect, const TDrawPass& pass) override;

    // Attaches a part (refused with message 10009 when null): a new holder
    // of its own, and the part's name.
    void SetPart(TOcPart* part);
    TOcPart* GetPart() const { return Holder ? Holder->OcPart : nullptr; }
    // Takes the frame from the part, or gives the part the frame.
    void UpdateFromPart();
    void UpdatePart();

    int32_t PartBound = 0;
    // Set by drawing when the object has no part to show (it is then drawn
    // as its frame); the label notes the loss once.
    bool PartBroken = false;
    bool BrokenReported = false;
    std::string PartName;
    TlumoPart* Holder = nullptr;

private:
    void ReleaseHolder();
};
