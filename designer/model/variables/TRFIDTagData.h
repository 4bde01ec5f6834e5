// The parts of a label's RFID settings (TRFIDTag, designer/model/document/
// TRFIDTag.h): the tag type the printer is to encode (the label's copy of the
// driver's tag-type record), how the printer writes the tag, the data fields
// with their blocks and the variables bound to them, and the plug-in that
// serves the tag. They read the label only through its context (its driver
// supervisor's tag types) and the variables bound to the blocks; the walks
// over the label's objects are the tag's own.
#pragma once

#include "components/lgood/TLumoContents.h"
#include "drivers/RfidRecords.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLabelContext;
class TVar;

// Bits of the encode options (RfidFlags) that a tag type's defaults reset.
constexpr uint32_t RfidResetFlags[] = {2, 1, 16, 32, 64, 0x400};
// Block kind of a block written as hexadecimal text (two characters a byte).
constexpr int32_t RfidBlockHex = 128;
// The data fields of a tag type without data-field types.
constexpr int32_t RfidFieldUid = 1;
constexpr int32_t RfidFieldUserData = 2;

// Two tag-type names are the same, letter case aside.
bool RfidSameName(const char* a, const char* b);

#define RFID_INFO_FIELD(type, name)                                                                                \
    type Get##name() const { return name; }                                                                        \
    void Set##name(type value) { name = value; }

// The label's description of its tag type: every field of the driver's
// record but the reserved bytes.
class TRFIDTagInfo : public RFIDTagTypeRecord {
public:
    explicit TRFIDTagInfo(TLabelContext* label = nullptr) : Label(label) {}
    // Copies the supervisor's record for the tag id; all fields 0 when the
    // printer has no such tag type.
    TRFIDTagInfo(TLabelContext* label, int tagId);
    TRFIDTagInfo(const RFIDTagTypeRecord& record, TLabelContext* label) : RFIDTagTypeRecord(record), Label(label) {}

    TLabelContext* Label = nullptr;

    RFID_INFO_FIELD(int16_t, TagSize)
    RFID_INFO_FIELD(int16_t, EnumNumber)
    RFID_INFO_FIELD(int16_t, TagID)
    RFID_INFO_FIELD(int16_t, Flags)
    RFID_INFO_FIELD(int16_t, BlockFlags)
    RFID_INFO_FIELD(int16_t, NumberOfBlocks)
    RFID_INFO_FIELD(int16_t, NumberOfReservedBlocks)
    RFID_INFO_FIELD(int16_t, BlockSize)
    RFID_INFO_FIELD(int16_t, IsAntennaAvailable)
    RFID_INFO_FIELD(int16_t, ReservedBlocksStartingPosition)
    RFID_INFO_FIELD(int16_t, MaxRetryNumber)
    RFID_INFO_FIELD(int32_t, SetupFlags)
    RFID_INFO_FIELD(int32_t, SetupFlagsDefValues)
    RFID_INFO_FIELD(int16_t, MaxTagsToStop)
    RFID_INFO_FIELD(int16_t, Version)
    RFID_INFO_FIELD(int16_t, DefTagsToStop)
    RFID_INFO_FIELD(int16_t, DefRetryNumber)
    RFID_INFO_FIELD(int16_t, RFIDElementFormatFlags)
    RFID_INFO_FIELD(int16_t, DefRFIDElementFormatFlag)
    RFID_INFO_FIELD(int16_t, DefBlockFlags)
    RFID_INFO_FIELD(int32_t, CustomEpcTypeTable1)
    RFID_INFO_FIELD(int32_t, CustomEpcTypeTable2)
    RFID_INFO_FIELD(int16_t, TagPictureID)
    RFID_INFO_FIELD(int32_t, SupportedDataFields)
    RFID_INFO_FIELD(int16_t, ReadStoreFlags)
    std::string GetTagName() const { return TagName; }
    void SetTagName(const std::string& name);
    std::string GetUniqueIDValue() const { return UniqueIDValue; }
    void SetUniqueIDValue(const std::string& value);
    // Lock-table entry 0..7 (0 outside).
    int16_t GetBlockLockTableItem(int k) const { return k >= 0 && k < 8 ? BlockLockTableItem[k] : 0; }
    void SetBlockLockTableItem(int k, int16_t value)
    {
        if (k >= 0 && k < 8)
            BlockLockTableItem[k] = value;
    }

    // Every numeric field equal, the names equal without regard to case, the
    // lock tables equal.
    bool IsSame(const RFIDTagTypeRecord& other) const;
    // Zeroes every field but the label link, TagPictureID and
    // SupportedDataFields.
    void Clear();
    // The picture file that shows the tag type (empty when none is readable).
    std::string GetPicturePath() const;
    // Whether the candidate record can take the settings made for this
    // description; converted is set when it can only through the "gen2" rule.
    bool IsCompatible(const RFIDTagTypeRecord& candidate, bool& converted) const;
    bool CoversDataFields(const RFIDTagTypeRecord& candidate, bool& converted) const;
};
#undef RFID_INFO_FIELD

// How the printer is to write the tag.
struct TRFIDEncodeSettings {
    explicit TRFIDEncodeSettings(TLabelContext* label = nullptr) : Label(label) {}
    TLabelContext* Label = nullptr;
    int32_t AntennaOffset = 0;
    int32_t NumberOfRetries = -1;
    uint32_t RfidFlags = 0;
    int32_t MaxTagsToStop = -1;
    int32_t PowerAttenuation = -1;

    // Takes the defaults of the tag type; nothing when the printer does not
    // know it.
    void ResetFromTagType(int tagId);
};

// One block of a data field.
struct TRFIDBlockData {
    int32_t nNum = 0;
    int32_t nType = 4;
    std::string Data;
    int32_t VarID = -1;
    TVar* Var = nullptr;   // the bound variable (not owned)
    int32_t bBlockLocked = 0;
    int32_t nFieldNameID = 0;
    int32_t nFieldLength = 0;

    // Empties the block: kind -1, no data, no variable, flags 0.
    void Clear();
    // Holds data: a text or a variable.
    bool HoldsData() const { return !Data.empty() || VarID != -1; }
    // The ID of the bound variable (VarID when none is bound).
    int32_t BoundVarId() const;
};

// One data field of the tag.
struct TRFIDTagData {
    std::vector<TRFIDBlockData> Blocks;
    bool IsEPC = false;
    uint32_t EPCHeader = 0;
    uint32_t EPCEncodingID = 0;
    uint32_t FieldTypeID = 0;
    bool IsReadStoreRequired = false;
    uint32_t ReadStoreDataFormat = 128;
    uint32_t OldFieldTypeFlags = 0;
    uint32_t OldReadStoreDataFormat1 = 128;
    uint32_t OldReadStoreDataFormat2 = 128;
    uint32_t nBlockStart = 0;
    uint32_t nBlockLockStart = 0;
    uint32_t nBlockLockNumber = 0;
    bool bHasUnifiedBlocks = false;

    int32_t NumberOfBlocks() const { return int32_t(Blocks.size()); }
    void AddBlock(const TRFIDBlockData& block) { Blocks.push_back(block); }
    void RemoveLastBlock()
    {
        if (!Blocks.empty())
            Blocks.pop_back();
    }
    // Every block bound to the variable id can hold the variable's value.
    bool CheckVariable(const TLabelContext* label, int tagId, const TVar* var, int32_t varId) const;
};

struct TRFIDPluginData {
    TLumoContents PluginClassName;
    TLumoContents PluginSetupData;
};

