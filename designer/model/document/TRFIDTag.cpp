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

void CopyName(char* target, const std::string& name)
{
    std::memset(target, 0, RfidRec::NameSize);
    std::memcpy(target, name.data(), std::min(name.size(), size_t(RfidRec::NameSize - 1)));
}

bool Readable(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return bool(in);
}

// R covers C for the bits of mask: every bit of mask set in C is set in R.
bool Covers(int32_t r, int32_t c, int32_t mask)
{
    return (c & mask & ~r) == 0;
}

HWND OwnerOf(const TLabel* label)
{
    return label ? label->Views.Owner() : nullptr;
}

} // namespace

bool RfidSameName(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
            return false;
        if (!*a)
            return true;
    }
}

// ---------------------------------------------------------------- TRFIDTagInfo

TRFIDTagInfo::TRFIDTagInfo(TLabel* label, int tagId) : Label(label)
{
    RFIDTagTypeRecord record;
    if (label && label->GetSVisor().FindTagType(tagId, record))
        static_cast<RFIDTagTypeRecord&>(*this) = record;
}

void TRFIDTagInfo::SetTagName(const std::string& name)
{
    CopyName(TagName, name);
}

void TRFIDTagInfo::SetUniqueIDValue(const std::string& value)
{
    CopyName(UniqueIDValue, value);
}

bool TRFIDTagInfo::IsSame(const RFIDTagTypeRecord& o) const
{
    if (TagSize != o.TagSize || EnumNumber != o.EnumNumber || TagID != o.TagID || Flags != o.Flags ||
        BlockFlags != o.BlockFlags || NumberOfBlocks != o.NumberOfBlocks ||
        NumberOfReservedBlocks != o.NumberOfReservedBlocks || BlockSize != o.BlockSize ||
        IsAntennaAvailable != o.IsAntennaAvailable ||
        ReservedBlocksStartingPosition != o.ReservedBlocksStartingPosition || MaxRetryNumber != o.MaxRetryNumber ||
        SetupFlags != o.SetupFlags || SetupFlagsDefValues != o.SetupFlagsDefValues ||
        MaxTagsToStop != o.MaxTagsToStop || Version != o.Version || DefTagsToStop != o.DefTagsToStop ||
        DefRetryNumber != o.DefRetryNumber || RFIDElementFormatFlags != o.RFIDElementFormatFlags ||
        DefRFIDElementFormatFlag != o.DefRFIDElementFormatFlag || DefBlockFlags != o.DefBlockFlags ||
        CustomEpcTypeTable1 != o.CustomEpcTypeTable1 || CustomEpcTypeTable2 != o.CustomEpcTypeTable2 ||
        TagPictureID != o.TagPictureID || SupportedDataFields != o.SupportedDataFields ||
        ReadStoreFlags != o.ReadStoreFlags || DefPowerAttenuation != o.DefPowerAttenuation)
        return false;
    if (!RfidSameName(TagName, o.TagName) || !RfidSameName(UniqueIDValue, o.UniqueIDValue))
        return false;
    for (int k = 0; k < RfidRec::LockTableSize; ++k)
        if (BlockLockTableItem[k] != o.BlockLockTableItem[k])
            return false;
    return true;
}

void TRFIDTagInfo::Clear()
{
    const int16_t picture = TagPictureID;
    const int32_t fields = SupportedDataFields;
    static_cast<RFIDTagTypeRecord&>(*this) = RFIDTagTypeRecord();
    TagPictureID = picture;
    SupportedDataFields = fields;
}

std::string TRFIDTagInfo::GetPicturePath() const
{
    const std::filesystem::path folder(ProgramFolder());
    std::string path = (folder / ("RFIDTagPicture" + std::to_string(TagPictureID) + ".wmf")).string();
    if (Readable(path))
        return path;
    path = (folder / "rfid-tag.wmf").string();
    return Readable(path) ? path : std::string();
}

bool TRFIDTagInfo::CoversDataFields(const RFIDTagTypeRecord& r, bool& converted) const
{
    if (SupportedDataFields != 0 || r.SupportedDataFields <= 0)
        return (uint32_t(SupportedDataFields) & ~uint32_t(r.SupportedDataFields)) == 0;
    std::string name(TagName);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    if (name.find("gen2") == std::string::npos)
        return false;
    converted = true;
    return true;
}

bool TRFIDTagInfo::IsCompatible(const RFIDTagTypeRecord& r, bool& converted) const
{
    converted = false;
    if (!Covers(r.Flags, Flags, 1 | 2 | 4 | 16 | 32 | 64 | 128 | 256 | 512 | 1024 | 2048 | 4096))
        return false;
    if (!Covers(r.BlockFlags, BlockFlags, 0xFF))
        return false;
    if (r.NumberOfBlocks < NumberOfBlocks || r.BlockSize < BlockSize)
        return false;
    if (!Covers(r.SetupFlags, SetupFlags, 1 | 2 | 4 | 8 | 16 | 32 | 64 | 256 | 1024))
        return false;
    if (!Covers(r.RFIDElementFormatFlags, RFIDElementFormatFlags, 1 | 2 | 4 | 16 | 32 | 64 | 128 | 256 | 512 | 1024 | 2048))
        return false;
    bool conversion = false;
    if (!CoversDataFields(r, conversion))
        return false;
    if (!Covers(r.ReadStoreFlags, ReadStoreFlags, 0x3F))
        return false;
    for (int k = 0; k < RfidRec::LockTableSize; ++k)
        if (BlockLockTableItem[k] != r.BlockLockTableItem[k])
            return false;
    converted = conversion;
    return true;
}

// ---------------------------------------------------------------- encode settings and blocks

void TRFIDEncodeSettings::ResetFromTagType(int tagId)
{
    RFIDTagTypeRecord tag;
    if (!Label || !Label->GetSVisor().FindTagType(tagId, tag))
        return;
    AntennaOffset = 0;
    if (tag.Version <= 0) {
        NumberOfRetries = 1;
        MaxTagsToStop = 0;
        PowerAttenuation = 0;
    } else {
        NumberOfRetries = tag.DefRetryNumber;
        MaxTagsToStop = tag.DefTagsToStop;
        PowerAttenuation = tag.DefPowerAttenuation;
    }
    for (uint32_t bit : RfidResetFlags) {
        if ((uint32_t(tag.SetupFlags) & bit) && (uint32_t(tag.SetupFlagsDefValues) & bit))
            RfidFlags |= bit;
        else
            RfidFlags &= ~bit;
    }
}

void TRFIDBlockData::Clear()
{
    nType = -1;
    Data.clear();
    VarID = -1;
    Var = nullptr;
    bBlockLocked = 0;
    nFieldNameID = 0;
    nFieldLength = 0;
}

int32_t TRFIDBlockData::BoundVarId() const
{
    return Var ? Var->ID : VarID;
}

bool TRFIDTagData::CheckVariable(const TLabel* label, int tagId, const TVar* var, int32_t varId) const
{
    if (!label || !var)
        return true;
    const TSVisor& visor = label->GetSVisor();
    RFIDTagTypeRecord tag;
    const bool known = visor.FindTagType(tagId, tag);
    const size_t n = Blocks.size();
    size_t i = 0;
    while (i < n) {
        if (Blocks[i].VarID != varId) {
            ++i;
            continue;
        }
        if (known) {
            const bool dateRefused = var->InputType == VarPrinterClock && !(tag.Flags & 0x400);
            const bool kindRefused = var->InputType < 1 || var->InputType > 7;
            if (dateRefused || kindRefused) {
                ExtLumoError().AddCode(15049, TLumoContents(""));
                return false;
            }
        }
        size_t j = i + 1;
        while (j < n && Blocks[j].VarID == -1 && Blocks[j].Data.empty())
            ++j;
        int64_t capacity = int64_t(j - i) * visor.GetBlockSize(tagId, FieldTypeID);
        if (Blocks[i].nType == RfidBlockHex)
            capacity *= 2;
        if (capacity < var->Length) {
            ExtLumoError().Clear();
            ExtLumoError().AddCode(15048, TLumoContents("DataLen=" + std::to_string(capacity)));
            ExtLumoError().AddCode(15047, TLumoContents(""));
            return false;
        }
        i = j;
    }
    return true;
}

// ---------------------------------------------------------------- TRFIDTag

TRFIDTag::TRFIDTag(TLabel* label) : Label(label), Settings(label) {}

TRFIDTag::~TRFIDTag() = default;

TRFIDTag::TRFIDTag(const TRFIDTag& other)
    : TagId(other.TagId), Label(other.Label), Info(other.Info ? std::make_unique<TRFIDTagInfo>(*other.Info) : nullptr),
      Settings(other.Settings), DataFields(other.DataFields), Plugin(other.Plugin),
      InfoUnreadable(other.InfoUnreadable)
{
}

TRFIDTag& TRFIDTag::operator=(const TRFIDTag& other)
{
    if (this == &other)
        return *this;
    TagId = other.TagId;
    TLabel* label = Settings.Label;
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
    DataFields.resize(size_t(visor->CountTagDataFields(TagId)));
    RFIDTagTypeRecord tag;
    if (visor->FindTagType(TagId, tag) && tag.SupportedDataFields > 0) {
        size_t i = 0;
        for (const RFIDDataFieldTypeRecord& type : visor->DataFieldTypesInMask(tag.SupportedDataFields))
            if (i < DataFields.size())
                DataFields[i++].FieldTypeID = type.FieldTypeID;
    }
}

bool TRFIDTag::ObjectMisfits(const TRFIDTagInfo* info, const TObject* object) const
{
    if (!info || !object || !Label)
        return true;
    const TSVisor& visor = Label->GetSVisor();
    const int64_t end = int64_t(object->RfidOffset) + object->RfidLength;
    const int field = object->RfidField;
    if (info->SupportedDataFields != 0) {
        const int access = visor.GetDataFieldAccess(TagId, uint32_t(field));
        if (!(access & 3))
            return true;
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
    if (!visor.TagHasUid(TagId))
        Label->RfidText = TLumoContents("");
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
