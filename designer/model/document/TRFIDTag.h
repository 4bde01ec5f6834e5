// The RFID settings of a label: the tag type the printer is to encode (the
// label's copy of the driver's tag-type record), how the printer writes the
// tag, the data fields with their blocks and the variables bound to them,
// and the plug-in that serves the tag.
//
// The label keeps beside them (TLabel.h): the RFID read flag
// (RfidObjectsPresent: some object takes its data from the tag and fits
// it), the RFID-in-use flag (RfTagInLabel), the RFID text (RfidText), the
// read-and-store flag (RfidSpare, one saved byte) and the saved copy of
// earlier tag settings (SavedRfidTag).
#pragma once

#include "components/lgood/TLumoContents.h"
#include "drivers/RfidRecords.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TLabel;
class TObject;
class TVar;
class TIO;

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
    explicit TRFIDTagInfo(TLabel* label = nullptr) : Label(label) {}
    // Copies the supervisor's record for the tag id; all fields 0 when the
    // printer has no such tag type.
    TRFIDTagInfo(TLabel* label, int tagId);
    TRFIDTagInfo(const RFIDTagTypeRecord& record, TLabel* label) : RFIDTagTypeRecord(record), Label(label) {}

    TLabel* Label = nullptr;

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
    explicit TRFIDEncodeSettings(TLabel* label = nullptr) : Label(label) {}
    TLabel* Label = nullptr;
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
    bool CheckVariable(const TLabel* label, int tagId, const TVar* var, int32_t varId) const;
};

struct TRFIDPluginData {
    TLumoContents PluginClassName;
    TLumoContents PluginSetupData;
};

class TRFIDTag {
public:
    explicit TRFIDTag(TLabel* label = nullptr);
    ~TRFIDTag();
    TRFIDTag(const TRFIDTag& other);
    TRFIDTag& operator=(const TRFIDTag& other);

    int TagId = -1;
    TLabel* Label = nullptr;
    std::unique_ptr<TRFIDTagInfo> Info;
    TRFIDEncodeSettings Settings;
    std::vector<TRFIDTagData> DataFields;
    TRFIDPluginData Plugin;
    bool InfoUnreadable = false;

    int GetTagId() const { return TagId; }
    int GetDataFieldCount() const { return int(DataFields.size()); }

    // ---- tag types and checks -------------------------------------------
    // Makes the tag id the label's tag type (nothing when it is already and
    // force is clear): description, data fields, encode settings and plug-in
    // from the printer; drops the label's saved copy.
    void SelectTag(int tagId, bool force);
    void RebuildDataFields();
    // Re-checks the label objects that take their data from the tag after
    // the tag or the changed object (or none) changed; message 5509 when an
    // object had to leave the tag. True when an object or the label's RFID
    // read flag changed.
    bool RecheckRfidObjects(TObject* changed);
    // The object must leave the tag of this description.
    bool ObjectMisfits(const TRFIDTagInfo* info, const TObject* object) const;
    // Every block bound to the variable id can hold the variable's value;
    // false leaves the reasons in the error detail list.
    bool CheckDataFields(const TVar* var, int32_t varId) const;
    // The check the label runs when a variable's definition changed: false,
    // after message 1051 with the reasons, when a bound block cannot hold it.
    bool CheckVariableDefinition(const TVar* var) const;
    bool IsVariableUsed(const TVar* var) const;
    int AlwaysFalse(int /*dataMode*/) const { return 0; }
    bool HasLockedBlocks() const;
    uint32_t GetReadStoreMask() const;
    // Fills formats (room for 32) with the read-and-store format of each bit
    // of the mask, lowest first; answers the last one written (0 when none).
    uint16_t GetReadStoreFormats(uint16_t* formats) const;
    // The job encodes tags: a tag type is selected and the label uses it.
    bool EncodesTags() const;

    // ---- streams (TRFIDTagManager.cpp) -------------------------------------
    bool ReadProfile(TIO& io);
    bool WriteProfile(TIO& io);

    // ---- matching and editing (TRFIDMatch.cpp) ------------------------------
    // Re-binds the settings to the label's current tag-type table.
    void MatchPrinterTagTypes();
    void Reset();
    bool DataFieldsFit(const TRFIDTagInfo& info, const RFIDTagTypeRecord& candidate) const;
    void MoveReservedBlocks(const RFIDTagTypeRecord& candidate);
    void RestoreFirstDataField(const TRFIDTagData& saved);
    void RestoreDataFields(const std::vector<TRFIDTagData>& saved);
    void MergeSettings(const TRFIDEncodeSettings& saved);
    void RelinkVariable(TVar* var, int32_t varId);
    // Sends the encode settings (command 6136) through the label's
    // supervisor; the supervisor's answer (negative: refused).
    int SendSettings(HDC dc);
    // The encode record SendSettings sends.
    RFIDEncodeRecord EncodeRecord() const;

private:
    class TSVisor* Visor() const;
};
