// A label bound to a printer whose tag-type table the tests set: a tag
// type without data-field types (UID and user data), one with three
// data-field types (EPC, TID, user memory) and one of record version 0.
#pragma once

#include "tests/designer/model/EditingTestSupport.h"

#include "designer/model/document/TLabel.h"
#include "designer/model/document/TRFIDTag.h"
#include "designer/model/devices/TSVisor.h"
#include "designer/model/services/TExtLumoError.h"

#include <cstring>

namespace rfidtest {

constexpr int TagPlain = 11;   // no data-field types: UID and 8 user blocks of 4 bytes
constexpr int TagGen2 = 12;    // EPC, TID and user memory
constexpr int TagOld = 13;     // record version 0

inline RFIDTagTypeRecord Tag(int id, const char* name)
{
    RFIDTagTypeRecord r;
    r.TagSize = 166;
    r.TagID = int16_t(id);
    std::strncpy(r.TagName, name, sizeof r.TagName - 1);
    return r;
}

inline RFIDTagTypeRecord PlainTag()
{
    RFIDTagTypeRecord r = Tag(TagPlain, "ISO 15693");
    r.Flags = 4 | 0x10;
    r.NumberOfBlocks = 8;
    r.BlockSize = 4;
    r.Version = 1;
    r.DefRetryNumber = 3;
    r.DefTagsToStop = 2;
    r.DefPowerAttenuation = 5;
    r.MaxRetryNumber = 9;
    r.MaxTagsToStop = 9;
    r.SetupFlags = 2 | 16 | 0x400;
    r.SetupFlagsDefValues = 2 | 0x400;
    r.ReadStoreFlags = 1;
    r.TagPictureID = 29517;
    r.IsAntennaAvailable = 1;
    return r;
}

inline RFIDTagTypeRecord Gen2Tag()
{
    RFIDTagTypeRecord r = Tag(TagGen2, "Gen2 EPC");
    r.Flags = 0x400;
    r.NumberOfBlocks = 16;
    r.BlockSize = 2;
    r.Version = 1;
    r.DefRetryNumber = 1;
    r.MaxRetryNumber = 5;
    r.MaxTagsToStop = 4;
    r.SupportedDataFields = 1 | 2 | 4;
    return r;
}

inline RFIDTagTypeRecord OldTag()
{
    RFIDTagTypeRecord r = Tag(TagOld, "Old UHF");
    r.Flags = 0x10;
    r.NumberOfBlocks = 4;
    r.BlockSize = 4;
    r.DefRetryNumber = 7;   // not read: version 0
    r.SetupFlags = 1;
    r.SetupFlagsDefValues = 1;
    return r;
}

inline RFIDDataFieldTypeRecord Field(uint32_t id, const char* name, int blocks, int size, int access, int flags = 0)
{
    RFIDDataFieldTypeRecord r;
    r.Size = 314;
    r.FieldTypeID = id;
    std::strncpy(r.FieldName, name, sizeof r.FieldName - 1);
    r.NumberOfBlocks = int16_t(blocks);
    r.BlockSize = int16_t(size);
    r.AccessFlags = int16_t(access);
    r.FieldFlags = int16_t(flags);
    return r;
}

// The driver's data-field table: user memory listed before TID, and a type
// no tag of the table supports.
inline std::vector<RFIDDataFieldTypeRecord> Fields()
{
    return {Field(1, "EPC", 6, 2, 3, 2), Field(4, "USER", 16, 4, 2 | 4), Field(2, "TID", 4, 2, 1),
            Field(8, "EXTRA", 2, 2, 1)};
}

class RfidFixture : public edittest::EditFixture {
protected:
    void SetUp() override
    {
        EditFixture::SetUp();
        SetTable({PlainTag(), Gen2Tag(), OldTag()});
    }
    void SetTable(const std::vector<RFIDTagTypeRecord>& tags,
                  const std::vector<RFIDDataFieldTypeRecord>& fields = Fields())
    {
        label->GetSVisor().SetRfidTables(tags, fields);
    }
    TRFIDTag& Tag() { return *label->GetRFIDTag(); }
    // An object taking field from the tag at start, length bytes long.
    TObject* OnTag(int32_t id, int field, int start = 0, int length = 0)
    {
        TObject* o = Add(id, ("Rfid" + std::to_string(id)).c_str(), RECT{0, 0, 100, 100});
        o->DataSource = DataSourceRfid;
        o->RfidField = field;
        o->RfidOffset = start;
        o->RfidLength = length;
        return o;
    }
    static TRFIDBlockData Block(const std::string& data, int varId = -1, int type = 4)
    {
        TRFIDBlockData b;
        b.Data = data;
        b.VarID = varId;
        b.nType = type;
        return b;
    }
    // The code entries of the error detail list.
    static std::vector<std::pair<int, std::string>> Details()
    {
        std::vector<std::pair<int, std::string>> entries;
        for (int n = 0; n < ExtLumoError().GetCodeCount(); ++n) {
            int32_t code = 0;
            TLumoContents text;
            ExtLumoError().GetEntry(code, text, n);
            entries.emplace_back(code, text.narrow());
        }
        return entries;
    }
};

} // namespace rfidtest
