// The record of a barcode object in the label stream (TIO over one stream):
// the base part, its contents and the barcode engine's record, in the full
// and the defaults form and at old file versions. A barcode that reads is
// then processed by the engine, turned, fitted, drawn into a small bitmap,
// written again and repositioned with the label's other objects.
#include "components/lgood/TIO.h"
#include "designer/document/TLabel.h"
#include "designer/objects/TObject.h"
#include "components/barkern/TBarServerBase.h"
#include "designer/objects/TBarcode.h"
#include "designer/shell/services/StartupGlobals.h"
#include "platform/framework/TDC.h"
#include "designer/variables/TPromptVar.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include <sstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static TBarServerBase engine(1, "", false, nullptr, false, 12);
    BarServer = &engine;
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    auto label = fuzz::MakeLabel();
    label->SetFileVersion(int32_t(mode & 0x1F) + 1);
    auto* v = new TPromptVar(label.get());
    v->ID = 5;
    label->GetVariables().Add(v);
    // Neighbours the record may name as anchor targets, one anchored to
    // the other and to a third that does not exist.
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

    const bool defaults = (mode & 0x20) != 0;
    const bool clipboard = (mode & 0x40) != 0;
    auto object = std::make_unique<TBarcode>(label.get(), label->NextObjectId());
    std::istringstream stream{std::string(input.Rest())};
    TIO io;
    io.AttachSingleInStream(&stream);
    io.Open();
    try {
        object->Load(io, defaults, clipboard);
    } catch (const TXIO&) {
        return 0;
    }
    object->RecalcSize();
    object->RestoreAdjust();
    object->UnitsFromRect();
    object->Rotate90(RECT{0, 0, 10000, 10000});
    object->ActiveHandle = (mode >> 4) % 9;
    object->SaveRectForResize();
    POINT delta{37, -21};
    object->DragResize(delta);
    (void)object->GetRefPointPosition();
    (void)object->ShowsDependentVariable();
    (void)object->Anchor.DependsOnLabelEnd();
    {
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bitmap = CreateBitmap(64, 64, 1, 1, nullptr);
        HGDIOBJ old = SelectObject(dc, bitmap);
        label->ViewMargin = POINT{0, 0};
        TDC target(dc);
        object->Draw(target, object->Rect);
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
    label->AddObject(added, mode & 0x80);
    label->RepositionAnchoredObjects(false);
    label->RemoveObject(added, true);
    return 0;
}
