// The base object record in the label stream (TIO over one stream), in the
// full form (from a file or from the clipboard) and in the defaults form of
// a class file, on a label that already holds objects with names, anchors
// and a variable. An object that reads is then measured, turned, resized,
// written again and repositioned with the label's other objects.
#include "tests/fuzz/FuzzObjectSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    fuzz::TInput input(data, size);
    const uint8_t mode = input.Byte();
    auto label = fuzz::MakeLabelWithNeighbours(mode);
    auto object = std::make_unique<TObject>(label.get(), label->NextObjectId());
    fuzz::ReadAndUseObject(*label, std::move(object), mode, input.Rest(), [](TObject& o) { o.RecalcSize(); }, false);
    return 0;
}
