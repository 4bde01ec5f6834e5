// The record of a barcode object in the label stream (TIO over one stream):
// the base part, its contents and the barcode engine's record, in the full
// and the defaults form and at old file versions. A barcode that reads is
// then processed by the engine, fitted, turned, resized, drawn into a small
// bitmap, written again and repositioned with the label's other objects.
#include "components/barkern/TBarServerBase.h"
#include "designer/model/objects/TBarcode.h"
#include "designer/model/services/StartupGlobals.h"
#include "tests/fuzz/FuzzObjectSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    static TBarServerBase engine(1, "", false, nullptr, false, 12);
    BarServer = &engine;
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    auto label = fuzz::MakeLabelWithNeighbours(mode);
    auto barcode = std::make_unique<TBarcode>(label.get(), label->NextObjectId());
    fuzz::ReadAndUseObject(
        *label, std::move(barcode), mode, input.Rest(),
        [](TObject& o) {
            o.RecalcSize();
            o.RestoreAdjust();
        },
        true);
    return 0;
}
