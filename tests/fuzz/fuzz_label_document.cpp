// Label files opened as documents: the text-form test, the compound file
// with its label streams read through the document's slots, and the summary
// property sets rendered as texts.
#include "designer/model/document/SummaryProperties.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/label/TLabelSettings.h"
#include "designer/model/document/lumoDocument.h"
#include "platform/win/storage/PropertySet.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    const std::string path = fuzz::ScratchFile("label.lbl", data, size);
    lumoDocument::IsTextLabelFile(path.c_str());

    std::string error;
    if (auto file = TCompoundFile::Open(path, false, &error)) {
        TLabelSettings settings;
        ReadSummaryProperties(settings, file->Root());
        for (const TGuid& id : EnumPropertySets(file->Root())) {
            TPropertyList props;
            if (ReadPropertySet(file->Root(), id, &props, &error))
                for (const auto& property : props)
                    PropertyToText(property.second);
        }
    }

    // One document reads every input (a label costs more to make than to
    // read); each input starts as neither text nor compound label.
    static lumoDocument* document = new lumoDocument;
    document->SetTextForm(false);
    document->SetDocPath(path.c_str());
    try {
        if (document->InitDoc())
            document->Open(0);
    } catch (const std::exception&) {
    }
    document->SetStorage(nullptr);
    return 0;
}
