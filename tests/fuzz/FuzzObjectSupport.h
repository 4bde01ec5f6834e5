// What the object record harnesses share: a label that holds a variable and
// two neighbours (one anchored to the other and to a name that does not
// exist), and the road of an object read from outside data: read, then
// measured, turned, resized, drawn into a small bitmap, written again and
// repositioned with the label's other objects.
//
// The first input byte chooses: bits 0-4 the file version - 1, bit 5 the
// defaults form, bit 6 the clipboard, bit 7 the z-order rule when added;
// bits 4-7 also pick the resize handle. Harnesses may use bits 0-1 to pick
// a kind.
#pragma once

#include "components/lgood/TIO.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/variables/TPromptVar.h"
#include "platform/framework/TDC.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

namespace fuzz {

inline std::unique_ptr<TLabel> MakeLabelWithNeighbours(uint8_t mode)
{
    auto label = MakeLabel();
    label->SetFileVersion(int32_t(mode & 0x1F) + 1);
    auto* v = new TPromptVar(label.get());
    v->ID = 5;
    label->GetVariables().Add(v);
    auto* first = new TObject(label.get(), label->NextObjectId(), 100, 100, 500, 300);
    first->Name = "Text1";
    auto* second = new TObject(label.get(), label->NextObjectId(), 800, 100, 200, 200);
    second->Name = "Box1";
    second->Anchor.HorizontalKind = akObject;
    second->Anchor.HorizontalTarget = "Text1";
    second->Anchor.HorizontalEdge = aeRight;
    second->Anchor.VerticalKind = akObject;
    second->Anchor.VerticalTarget = "Missing";
    second->Anchor.VerticalEdge = aeBottom;
    label->AddObject(first, false);
    label->AddObject(second, false);
    return label;
}

// Reads object from bytes and, when that worked, takes it along the road
// above; measure runs between reading and the geometry steps (the kinds
// measure themselves differently), draw says whether it is drawn.
inline void ReadAndUseObject(TLabel& label, std::unique_ptr<TObject> object, uint8_t mode, std::string_view bytes,
                             const std::function<void(TObject&)>& measure, bool draw)
{
    const bool defaults = (mode & 0x20) != 0;
    const bool clipboard = (mode & 0x40) != 0;
    std::istringstream stream{std::string(bytes)};
    TIO io;
    io.AttachSingleInStream(&stream);
    io.Open();
    try {
        object->Load(io, defaults, clipboard);
    } catch (const TXIO&) {
        return;
    }
    measure(*object);
    object->UnitsFromRect();
    object->Rotate90(RECT{0, 0, 10000, 10000});
    object->ActiveHandle = (mode >> 4) % 9;
    object->SaveRectForResize();
    POINT delta{37, -21};
    object->DragResize(delta);
    (void)object->GetRefPointPosition();
    (void)object->ShowsDependentVariable();
    (void)object->Anchor.DependsOnLabelEnd();
    if (draw) {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(64, 64, 1, 1, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        label.ViewMargin = POINT{0, 0};
        TDC target(dc);
        object->Draw(target, object->Rect, TDrawPass{});
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
    std::ostringstream out;
    TIO writer;
    writer.AttachSingleOutStream(&out);
    writer.Open();
    object->Save(writer, defaults);
    writer.Close();
    TObject* added = object.release();
    label.AddObject(added, mode & 0x80);
    label.RepositionAnchoredObjects(false);
    label.RemoveObject(added, true);
}

} // namespace fuzz
