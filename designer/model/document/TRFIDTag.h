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

#include "designer/model/variables/TRFIDTagData.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class TLabel;
class TObject;
class TVar;
class TIO;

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
    // A print job of the label encodes tags: the label uses its tag, or the
    // request asks for tags (requested) and a tag type is selected. Only
    // such a job prints its labels one by one; every label holds a tag
    // object, which alone encodes nothing.
    bool EncodesTagsInJob(bool requested) const;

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
