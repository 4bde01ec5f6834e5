// The record of a shape (box, line, inverse box, ellipse) in the label
// stream (TIO over one stream), in the full and the defaults form. A shape
// that reads is then measured against the printer's shape limits, turned,
// resized, drawn into a small bitmap, written again and repositioned with
// the label's other objects.
#include "designer/model/objects/TRectangle.h"
#include "tests/fuzz/FuzzObjectSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    auto label = fuzz::MakeLabelWithNeighbours(mode);
    auto shape = std::make_unique<TRectangle>(label.get(), label->NextObjectId());
    static const uint32_t kinds[4] = {ObjectBox, ObjectLine, ObjectInverseBox, ObjectEllipse};
    shape->Type = kinds[mode & 3];
    fuzz::ReadAndUseObject(
        *label, std::move(shape), mode, input.Rest(),
        [](TObject& o) {
            o.UpdatePrinterMetrics();
            o.RecalcSize();
        },
        true);
    return 0;
}
