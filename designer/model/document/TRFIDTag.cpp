/*
 * Keeps a label's RFID tag choice consistent with the tag types its supervisor knows and with the
 * label's objects and variables. Selecting a tag replaces the description, data fields, encode
 * settings and plug-in data together; the recheck then makes objects that no longer fit give up
 * the tag as their data source. Checks and masks branch on SupportedDataFields: zero means a tag
 * handled through fixed fields and the first data field, nonzero a tag whose data fields are
 * identified by bits. A TagId of -1 means that no tag is selected.
 */
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/services/MessageIds.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/objects/TObject.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/folders/Folders.h"

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

HWND OwnerOf(const TLabel* label)
{
    return label ? label->Views.Owner() : nullptr;
}

} // namespace

// ---------------------------------------------------------------- TRFIDTag

TRFIDTag::TRFIDTag(TLabel* label) : Label(label), Settings(label) {}

TRFIDTag::~TRFIDTag() = default;

// The description is duplicated, since each tag owns its own, while the label pointers are copied
// as they are: the copy belongs to the same label as the original.
TRFIDTag::TRFIDTag(const TRFIDTag& other)
    : TagId(other.TagId), Label(other.Label), Info(other.Info ? std::make_unique<TRFIDTagInfo>(*other.Info) : nullptr),
      Settings(other.Settings), DataFields(other.DataFields), Plugin(other.Plugin),
      InfoUnreadable(other.InfoUnreadable)
{
}

// Unlike copying by construction, assignment takes over the tag's data but leaves the target
// attached to its own label. Afterwards Info is never null, even if the source had none.
TRFIDTag& TRFIDTag::operator=(const TRFIDTag& other)
{
    // Without this test a self-assignment would replace Info with a fresh description before
    // copying from it, and lose the old contents.
    if (this == &other)
        return *this;
    TagId = other.TagId;
    // Assigning Settings overwrites its label link too, so the link is saved first and put back
    // after.
    TLabelContext* label = Settings.Label;
    Settings = other.Settings;
    Settings.Label = label;
    Info = std::make_unique<TRFIDTagInfo>(Label, other.TagId);
    if (other.Info) {
        *Info = *other.Info;
        Info->Label = Label;
    }
    DataFields = other.DataFields;
    Plugin = other.Plugin;
    return *this;
}

TSVisor* TRFIDTag::Visor() const
{
    return Label ? &Label->GetSVisor() : nullptr;
}

// TagId has to be set before the data fields are rebuilt, because the rebuild looks the tag up by
// it. With force, choosing the current tag again resets all its settings.
void TRFIDTag::SelectTag(int tagId, bool force)
{
    if (tagId == TagId && !force)
        return;
    TagId = tagId;
    Info = std::make_unique<TRFIDTagInfo>(Label, tagId);
    RebuildDataFields();
    Settings.ResetFromTagType(tagId);
    Plugin.PluginClassName = TLumoContents("");
    Plugin.PluginSetupData = TLumoContents("");
    if (Label)
        Label->SavedRfidTag.reset();
}

void TRFIDTag::RebuildDataFields()
{
    DataFields.clear();
    const TSVisor* visor = Visor();
    if (!visor)
        return;
    // The supervisor's count fixes the number of fields, and the ids from the mask then fill them
    // in order. If the two counts differ, surplus ids are dropped and surplus fields keep their
    // default id.
    DataFields.resize(size_t(visor->CountTagDataFields(TagId)));
    RFIDTagTypeRecord tag;
    if (visor->FindTagType(TagId, tag) && tag.SupportedDataFields > 0) {
        size_t i = 0;
        for (const RFIDDataFieldTypeRecord& type : visor->DataFieldTypesInMask(tag.SupportedDataFields))
            if (i < DataFields.size())
                DataFields[i++].FieldTypeID = type.FieldTypeID;
    }
}

// The info must describe the tag in TagId, because access rights and field types are looked up by
// TagId while sizes may come from info. A missing argument or label counts as a misfit.
bool TRFIDTag::ObjectMisfits(const TRFIDTagInfo* info, const TObject* object) const
{
    if (!info || !object || !Label)
        return true;
    const TSVisor& visor = Label->GetSVisor();
    // Summed in 64 bits so that a large offset plus length cannot wrap and seem to fit.
    const int64_t end = int64_t(object->RfidOffset) + object->RfidLength;
    const int field = object->RfidField;
    if (info->SupportedDataFields != 0) {
        const int access = visor.GetDataFieldAccess(TagId, uint32_t(field));
        if (!(access & 3))
            return true;
        // A field with only access bit 1 is accepted without a size check; bit 2 leads to the
        // capacity test below. For example, 8 blocks of 4 bytes hold 32, so offset 28 with length
        // 4 fits and with length 5 does not.
        if (!(access & 2))
            return false;
        RFIDDataFieldTypeRecord type;
        if (!visor.FindDataFieldType(uint32_t(field), type))
            return true;
        return int64_t(type.NumberOfBlocks) * type.BlockSize < end;
    }
    const bool fits = (field != RfidFieldUid || visor.TagHasUid(TagId)) &&
                      (field != RfidFieldUserData || visor.TagHasUserData(TagId)) &&
                      (field != RfidFieldUserData || int64_t(info->BlockSize) * info->NumberOfBlocks >= end);
    return !fits;
}

bool TRFIDTag::RecheckRfidObjects(TObject* changed)
{
    if (!Label)
        return false;
    const bool wasPresent = Label->RfidObjectsPresent;
    TSVisor& visor = Label->GetSVisor();
    RFIDTagTypeRecord tag;
    const bool known = TagId != -1 && visor.FindTagType(TagId, tag);
    const TRFIDTagInfo description(tag, Label);
    bool changedAny = false;
    bool anyFits = false;
    // Turns the object back to its own data. The text must be taken before RfidField is cleared,
    // since only a UID object receives the label's RFID text.
    const auto leave = [&](TObject* object, bool takeText) {
        object->DataSource = DataSourceOwn;
        if (takeText && object->RfidField == RfidFieldUid)
            object->SetContents(Label->RfidText, -1, -1);
        object->RfidField = 0;
        object->UpdatePrinterMetrics();
        object->RecalcSize();
        object->Invalidate();
        changedAny = true;
    };
    for (TObject* object : Label->GetObjects()) {
        if (object->DataSource != DataSourceRfid) {
            object->RfidField = 0;
            continue;
        }
        if (!known)
            leave(object, false);
        else if (ObjectMisfits(&description, object))
            leave(object, tag.SupportedDataFields == 0);
        else
            anyFits = true;
    }
    if (changedAny) {
        try {
            ShowMessageById(OwnerOf(Label), msg::RfidObjectsChanged);
        } catch (const std::exception&) {
            ExtLumoError().Clear();
        }
    }
    if (!known)
        return changedAny;
    // Cleared only after the loop, because objects leaving the tag may still have needed this
    // text.
    if (!visor.TagHasUid(TagId))
        Label->RfidText = TLumoContents("");
    // A third outcome leaves the flag alone: the tag is readable and no listed object fits, yet
    // the changed object still takes its data from the tag, as one outside the label's list can.
    if (!visor.TagCanBeRead(TagId) || (!anyFits && (!changed || changed->DataSource != DataSourceRfid)))
        Label->RfidObjectsPresent = false;
    else if (anyFits)
        Label->RfidObjectsPresent = true;
    return changedAny || wasPresent != Label->RfidObjectsPresent;
}

bool TRFIDTag::CheckDataFields(const TVar* var, int32_t varId) const
{
    for (const TRFIDTagData& field : DataFields)
        if (!field.CheckVariable(Label, TagId, var, varId))
            return false;
    return true;
}

bool TRFIDTag::CheckVariableDefinition(const TVar* var) const
{
    if (!var || CheckDataFields(var, var->ID))
        return true;
    try {
        ShowMessageById(OwnerOf(Label), msg::RfidDataUnsuited);
    } catch (const std::exception&) {
        ExtLumoError().Clear();
    }
    return false;
}

bool TRFIDTag::IsVariableUsed(const TVar* var) const
{
    if (!var)
        return false;
    for (const TRFIDTagData& field : DataFields)
        for (const TRFIDBlockData& block : field.Blocks)
            if (block.BoundVarId() == var->ID)
                return true;
    return false;
}

bool TRFIDTag::HasLockedBlocks() const
{
    if (TagId == -1)
        return false;
    for (const TRFIDTagData& field : DataFields)
        if (field.IsReadStoreRequired)
            return true;
    return false;
}

// With field ids 1 and 4 marked for read-and-store the mask is 5. Tags without supported data
// fields use the flags stored in the first field instead.
uint32_t TRFIDTag::GetReadStoreMask() const
{
    if (!Info)
        return 0;
    if (Info->SupportedDataFields == 0) {
        if (!DataFields.empty() && DataFields[0].IsReadStoreRequired)
            return DataFields[0].OldFieldTypeFlags;
        return 0;
    }
    uint32_t mask = 0;
    for (const TRFIDTagData& field : DataFields)
        if (field.IsReadStoreRequired)
            mask |= field.FieldTypeID;
    return mask;
}

uint16_t TRFIDTag::GetReadStoreFormats(uint16_t* formats) const
{
    const uint32_t mask = GetReadStoreMask();
    uint16_t last = 0;
    int n = 0;
    if (!Info || !formats)
        return 0;
    if (Info->SupportedDataFields == 0) {
        if (DataFields.empty())
            return 0;
        if (mask & 1)
            formats[n++] = last = uint16_t(DataFields[0].OldReadStoreDataFormat1);
        if (mask & 2)
            formats[n++] = last = uint16_t(DataFields[0].OldReadStoreDataFormat2);
        return last;
    }
    // Formats are packed without gaps: mask 5 puts the format of id 1 in formats[0] and that of id
    // 4 in formats[1]. The break keeps it to one entry per bit, so 32 entries are enough even if
    // an id occurs twice.
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t id = uint32_t(1) << bit;
        if (!(mask & id))
            continue;
        for (const TRFIDTagData& field : DataFields) {
            if (field.FieldTypeID == id) {
                formats[n++] = last = uint16_t(field.ReadStoreDataFormat);
                break;
            }
        }
    }
    return last;
}

bool TRFIDTag::EncodesTags() const
{
    return TagId != -1 && Label && Label->RfTagInLabel;
}

bool TRFIDTag::EncodesTagsInJob(bool requested) const
{
    return EncodesTags() || (requested && TagId != -1);
}
