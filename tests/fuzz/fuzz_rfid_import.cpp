// An RFID settings file imported into a label's tag, as the label view's
// import does (ImportRfidSettings: the file copied to a temporary, read,
// applied to the tag and the label's RFID flags), on a label with a text
// that takes its data from the tag. The tag is then checked against the
// label's objects, exported and imported again: what a taken file gave must
// come back the same through the export. A refused file changes nothing.
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/FuzzVarSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TText.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/printing/TRFIDTagManager.h"

#include <cstdlib>

namespace {

struct TTagState {
    bool InUse;
    int TagId;
    int32_t Antenna, Retries, TagsToStop, Power;
    uint32_t Flags;
    std::vector<int32_t> Blocks;
    std::vector<uint32_t> FieldTypes;
    TLumoContents ClassName, SetupData;

    explicit TTagState(const TLabel& label)
    {
        const TRFIDTag& tag = *label.GetRFIDTag();
        InUse = label.RfTagInLabel;
        TagId = tag.TagId;
        Antenna = tag.Settings.AntennaOffset;
        Retries = tag.Settings.NumberOfRetries;
        TagsToStop = tag.Settings.MaxTagsToStop;
        Power = tag.Settings.PowerAttenuation;
        Flags = tag.Settings.RfidFlags;
        for (const TRFIDTagData& field : tag.DataFields) {
            Blocks.push_back(field.NumberOfBlocks());
            FieldTypes.push_back(field.FieldTypeID);
        }
        ClassName = tag.Plugin.PluginClassName;
        SetupData = tag.Plugin.PluginSetupData;
    }
    bool operator==(const TTagState& o) const
    {
        return InUse == o.InUse && TagId == o.TagId && Antenna == o.Antenna && Retries == o.Retries &&
               TagsToStop == o.TagsToStop && Power == o.Power && Flags == o.Flags && Blocks == o.Blocks &&
               FieldTypes == o.FieldTypes && ClassName == o.ClassName && SetupData == o.SetupData;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Start();
    auto label = fuzz::MakeLabel();
    TRFIDTag& tag = *label->GetRFIDTag();
    tag.Settings.NumberOfRetries = 2;
    tag.DataFields.resize(1);
    tag.DataFields[0].Blocks.resize(4);
    auto* text = new TText(label.get(), label->NextObjectId(), 100, 100);
    text->Name = "Tag";
    text->DataSource = DataSourceRfid;
    label->AddObject(text, false);

    const std::string path = fuzz::ScratchFile("import.rfid", data, size);
    const TTagState before(*label);
    if (!ImportRfidSettings(*label, path, nullptr)) {
        if (!(TTagState(*label) == before))
            std::abort();
        return 0;
    }
    if (tag.DataFields.size() > 32)
        std::abort();
    for (const TRFIDTagData& field : tag.DataFields)
        if (field.NumberOfBlocks() < 0 || field.NumberOfBlocks() > 4096)
            std::abort();

    // The tag applied to the label, as the view does after an import.
    tag.RecheckRfidObjects(nullptr);
    (void)tag.HasLockedBlocks();
    (void)tag.GetReadStoreMask();
    label->RefreshObjects();

    // Exported and imported again into a second label: the same tag.
    const TTagState imported(*label);
    const std::string exported = fuzz::ScratchFolder() + "/exported.rfid";
    if (!ExportRfidSettings(*label, exported, nullptr))
        return 0;
    auto again = fuzz::MakeLabel();
    if (!ImportRfidSettings(*again, exported, nullptr) || !(TTagState(*again) == imported))
        std::abort();
    return 0;
}
