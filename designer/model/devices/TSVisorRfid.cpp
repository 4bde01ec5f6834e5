// The supervisor's RFID queries: the tag-type and data-field type tables the
// driver listed when the printer was bound, and the answers the RFID
// settings of a label ask of them.
#include "designer/model/devices/TSVisor.h"

namespace {

// Every bit of id lies inside mask (and id is not 0).
bool InsideMask(uint32_t id, int32_t mask)
{
    // The cast lets a negative mask be read as plain bits, so -1 holds every nonzero id. With mask
    // 14, id 6 passes, since 6 has no bit outside 14, and id 1 fails.
    return id != 0 && (id & ~uint32_t(mask)) == 0;
}

} // namespace

// Decodes the stored bytes anew on each call, so changes to the returned records do not reach the
// supervisor's own table.
std::vector<RFIDTagTypeRecord> TSVisor::GetTagTypeTable() const
{
    std::vector<RFIDTagTypeRecord> table;
    table.reserve(tagTypes_.size());
    for (const auto& bytes : tagTypes_)
        table.push_back(RFIDTagTypeRecord::Decode(bytes.data()));
    return table;
}

std::vector<RFIDDataFieldTypeRecord> TSVisor::GetDataFieldTypeTable() const
{
    std::vector<RFIDDataFieldTypeRecord> table;
    table.reserve(dataFields_.size());
    for (const auto& bytes : dataFields_)
        table.push_back(RFIDDataFieldTypeRecord::Decode(bytes.data()));
    return table;
}

// Replaces both tables. The records are kept in encoded form, 166 bytes for a tag type and 314 for
// a data-field type, and the queries below read ids straight from fixed offsets in them.
void TSVisor::SetRfidTables(const std::vector<RFIDTagTypeRecord>& tags,
                            const std::vector<RFIDDataFieldTypeRecord>& fields)
{
    tagTypes_.clear();
    dataFields_.clear();
    // Set for empty lists as well, so a printer that listed nothing still counts as read.
    rfidTablesRead_ = true;
    for (const RFIDTagTypeRecord& tag : tags) {
        std::array<BYTE, 166> bytes{};
        tag.Encode(bytes.data());
        // Whatever Encode wrote at offsets 49 and 149 is replaced by 0, so a later Decode sees 0
        // there.
        bytes[49] = 0;
        bytes[149] = 0;
        tagTypes_.push_back(bytes);
    }
    for (const RFIDDataFieldTypeRecord& field : fields) {
        std::array<BYTE, 314> bytes{};
        field.Encode(bytes.data());
        dataFields_.push_back(bytes);
    }
}

// The id is a signed 16-bit value at offset 4: stored bytes FF FF match tagId -1, not 65535. Id 0
// never matches, the first of two equal ids wins, and record is left alone when nothing is found.
bool TSVisor::FindTagType(int tagId, RFIDTagTypeRecord& record) const
{
    for (const auto& bytes : tagTypes_) {
        if (int16_t(ReadLE16(bytes.data() + 4)) == tagId && tagId != 0) {
            record = RFIDTagTypeRecord::Decode(bytes.data());
            return true;
        }
    }
    return false;
}

// Looks for the exact 32-bit id at offset 10, where DataFieldTypesInMask takes every id whose bits
// fit the mask.
bool TSVisor::FindDataFieldType(uint32_t fieldTypeId, RFIDDataFieldTypeRecord& record) const
{
    if (fieldTypeId == 0)
        return false;
    for (const auto& bytes : dataFields_) {
        if (ReadLE32(bytes.data() + 10) == fieldTypeId) {
            record = RFIDDataFieldTypeRecord::Decode(bytes.data());
            return true;
        }
    }
    return false;
}

// Keeps the table's order. Mask 5 picks the listed types with ids 1, 4 and 5, but not 2 or 6.
std::vector<RFIDDataFieldTypeRecord> TSVisor::DataFieldTypesInMask(int32_t mask) const
{
    std::vector<RFIDDataFieldTypeRecord> types;
    for (const auto& bytes : dataFields_)
        if (InsideMask(ReadLE32(bytes.data() + 10), mask))
            types.push_back(RFIDDataFieldTypeRecord::Decode(bytes.data()));
    return types;
}

// An unknown tag has no fields; a tag whose mask is 0 or negative counts as one field without a
// look at the field table.
int TSVisor::CountTagDataFields(int tagId) const
{
    RFIDTagTypeRecord tag;
    if (!FindTagType(tagId, tag))
        return 0;
    if (tag.SupportedDataFields <= 0)
        return 1;
    return int(DataFieldTypesInMask(tag.SupportedDataFields).size());
}

int TSVisor::GetDataFieldAccess(int tagId, uint32_t fieldTypeId) const
{
    RFIDTagTypeRecord tag;
    RFIDDataFieldTypeRecord field;
    if (!FindTagType(tagId, tag) || tag.SupportedDataFields == 0 || !InsideMask(fieldTypeId, tag.SupportedDataFields) ||
        !FindDataFieldType(fieldTypeId, field))
        return 0;
    // The cast keeps the answer within 0 to 65535, so the top flag bit cannot make it negative.
    return uint16_t(field.AccessFlags);
}

bool TSVisor::TagHasUid(int tagId) const
{
    RFIDTagTypeRecord tag;
    return FindTagType(tagId, tag) && tag.SupportedDataFields == 0 && (tag.Flags & 4) != 0;
}

// A tag without data-field types answers from its own flag 0x10; otherwise one field in its mask
// with access bit 1 or 2 is enough.
bool TSVisor::TagHasUserData(int tagId) const
{
    RFIDTagTypeRecord tag;
    if (!FindTagType(tagId, tag))
        return false;
    if (tag.SupportedDataFields == 0)
        return (tag.Flags & 0x10) != 0;
    for (const RFIDDataFieldTypeRecord& field : DataFieldTypesInMask(tag.SupportedDataFields))
        if (field.AccessFlags & 3)
            return true;
    return false;
}

bool TSVisor::TagCanBeRead(int tagId) const
{
    RFIDTagTypeRecord tag;
    if (!FindTagType(tagId, tag))
        return false;
    if (tag.SupportedDataFields == 0)
        return TagHasUid(tagId) || TagHasUserData(tagId);
    return TagHasUserData(tagId);
}

// Field type 0 asks for the tag's own block size, as does a tag without data-field types. A field
// outside the tag's mask gives 0.
int TSVisor::GetBlockSize(int tagId, uint32_t fieldTypeId) const
{
    RFIDTagTypeRecord tag;
    if (!FindTagType(tagId, tag))
        return 0;
    if (tag.SupportedDataFields == 0 || fieldTypeId == 0)
        return tag.BlockSize;
    RFIDDataFieldTypeRecord field;
    if (!InsideMask(fieldTypeId, tag.SupportedDataFields) || !FindDataFieldType(fieldTypeId, field))
        return 0;
    return field.BlockSize;
}

// Chooses between tag and field as GetBlockSize does, then multiplies: 8 blocks of size 4 give 32.
int TSVisor::GetDataCapacity(int tagId, uint32_t fieldTypeId) const
{
    RFIDTagTypeRecord tag;
    if (!FindTagType(tagId, tag))
        return 0;
    if (tag.SupportedDataFields == 0 || fieldTypeId == 0)
        return int(tag.NumberOfBlocks) * tag.BlockSize;
    RFIDDataFieldTypeRecord field;
    if (!InsideMask(fieldTypeId, tag.SupportedDataFields) || !FindDataFieldType(fieldTypeId, field))
        return 0;
    return int(field.NumberOfBlocks) * field.BlockSize;
}

// Unknown tags give -1, which keeps them apart from version 0.
int TSVisor::GetTagTypeVersion(int tagId) const
{
    RFIDTagTypeRecord tag;
    return FindTagType(tagId, tag) ? tag.Version : -1;
}

bool TSVisor::TagSupportsReadStore(int tagId) const
{
    RFIDTagTypeRecord tag;
    return FindTagType(tagId, tag) && ReadsAndStores(tag);
}

// Takes the record rather than an id, so AnyTagReadStore can also test a tag with id 0, which
// FindTagType refuses.
bool TSVisor::ReadsAndStores(const RFIDTagTypeRecord& tag) const
{
    if (tag.SupportedDataFields == 0)
        return tag.ReadStoreFlags > 0;
    for (const RFIDDataFieldTypeRecord& field : DataFieldTypesInMask(tag.SupportedDataFields))
        if (field.AccessFlags & 4)
            return true;
    return false;
}

namespace {

// The field flags of the field for a tag type with data-field types whose
// mask holds it; 0 otherwise.
int FieldFlagsOf(const TSVisor& visor, int tagId, uint32_t fieldTypeId)
{
    RFIDTagTypeRecord tag;
    RFIDDataFieldTypeRecord field;
    if (!visor.FindTagType(tagId, tag) || tag.SupportedDataFields == 0 ||
        !InsideMask(fieldTypeId, tag.SupportedDataFields) || !visor.FindDataFieldType(fieldTypeId, field))
        return 0;
    return uint16_t(field.FieldFlags);
}

} // namespace

bool TSVisor::IsFieldFlag800Set(int tagId, uint32_t fieldTypeId) const
{
    // The two flags are independent: field flags 0x2800 answer yes here and in IsFieldFlag2000Set.
    return (FieldFlagsOf(*this, tagId, fieldTypeId) & 0x800) != 0;
}

bool TSVisor::IsFieldFlag2000Set(int tagId, uint32_t fieldTypeId) const
{
    return (FieldFlagsOf(*this, tagId, fieldTypeId) & 0x2000) != 0;
}

bool TSVisor::AnyTagReadStore() const
{
    for (const RFIDTagTypeRecord& tag : GetTagTypeTable())
        if (ReadsAndStores(tag))
            return true;
    return false;
}

int TSVisor::SendRfidEncodeSettings(HDC dc, const RFIDEncodeRecord& record, int* result)
{
    BYTE payload[RfidRec::EncodeSize];
    record.Encode(payload);
    return SendCommand(dc, RfidRec::EncodeCommand, RfidRec::EncodeSize, payload, result);
}
