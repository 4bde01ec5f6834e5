// Compound files (label files): the storage tree, every stream, the
// property sets, and the label stream's slots read through TIO.
#include "components/lgood/TIO.h"
#include "platform/win/storage/CompoundFile.h"
#include "platform/win/storage/PropertySet.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

void Walk(TStorage& storage, int depth)
{
    if (depth > 8)
        return;
    for (const TGuid& id : EnumPropertySets(storage)) {
        TPropertyList props;
        std::string error;
        ReadPropertySet(storage, id, &props, &error);
    }
    for (const TStorageElement& e : storage.Elements()) {
        if (e.isStorage) {
            if (TStorage* child = storage.OpenStorage(e.name))
                Walk(*child, depth + 1);
        } else {
            storage.ReadStream(e.name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string path = fuzz::ScratchFile("label.lbl", data, size);
    std::string error;
    std::unique_ptr<TCompoundFile> file = TCompoundFile::Open(path, false, &error);
    if (!file)
        return 0;
    Walk(file->Root(), 0);
    return 0;
}
