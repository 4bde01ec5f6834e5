// The RFID side of the virtual label printer: the tag types and data-field
// types of its profile, answered to the enumeration commands 6125 and 6141,
// and the encode settings of a job (6136) as a print-file line.
//
// A tag-type entry of "RfidTags" names the record's fields, for example
//   TagID:5|TagName:Gen2 EPC 96|NumberOfBlocks:8|BlockSize:2|SupportedDataFields:0x3|BlockLockTableItem:1,0,0
// and a data-field entry of "RfidFields"
//   FieldTypeID:1|FieldName:EPC|NumberOfBlocks:6|BlockSize:2|AccessFlags:3|FieldFlags:2
// Fields not named are 0; numbers are decimal or 0x hexadecimal.
#include "drivers/VirtualDriverProtocol.h"

#include "drivers/DriverInterface.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {

std::vector<std::string> Pieces(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator))
        parts.push_back(part);
    return parts;
}

bool ParseNumber64(const std::string& text, int64_t lo, int64_t hi, int64_t& value)
{
    if (text.empty() || text.size() > 12)
        return false;
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const char* start = text.c_str() + (hex ? 2 : 0);
    char* end = nullptr;
    const long long v = std::strtoll(start, &end, hex ? 16 : 10);
    if (!end || *end || end == start || v < lo || v > hi)
        return false;
    value = v;
    return true;
}

template <typename T>
bool ParseField(const std::string& text, T& target)
{
    int64_t v = 0;
    const int64_t lo = sizeof(T) == 2 ? -32768 : -2147483648LL;
    const int64_t hi = sizeof(T) == 2 ? 65535 : 4294967295LL;
    if (!ParseNumber64(text, lo, hi, v))
        return false;
    target = T(v);
    return true;
}

bool NameField(const std::string& text, char* target)
{
    if (text.size() >= size_t(RfidRec::NameSize))
        return false;
    std::memset(target, 0, RfidRec::NameSize);
    std::memcpy(target, text.data(), text.size());
    return true;
}

bool TagField(RFIDTagTypeRecord& r, const std::string& name, const std::string& value)
{
    struct Short {
        const char* name;
        int16_t RFIDTagTypeRecord::*field;
    };
    static const Short shorts[] = {
        {"TagID", &RFIDTagTypeRecord::TagID},
        {"Flags", &RFIDTagTypeRecord::Flags},
        {"BlockFlags", &RFIDTagTypeRecord::BlockFlags},
        {"NumberOfBlocks", &RFIDTagTypeRecord::NumberOfBlocks},
        {"NumberOfReservedBlocks", &RFIDTagTypeRecord::NumberOfReservedBlocks},
        {"BlockSize", &RFIDTagTypeRecord::BlockSize},
        {"IsAntennaAvailable", &RFIDTagTypeRecord::IsAntennaAvailable},
        {"ReservedBlocksStartingPosition", &RFIDTagTypeRecord::ReservedBlocksStartingPosition},
        {"MaxRetryNumber", &RFIDTagTypeRecord::MaxRetryNumber},
        {"MaxTagsToStop", &RFIDTagTypeRecord::MaxTagsToStop},
        {"Version", &RFIDTagTypeRecord::Version},
        {"DefTagsToStop", &RFIDTagTypeRecord::DefTagsToStop},
        {"DefRetryNumber", &RFIDTagTypeRecord::DefRetryNumber},
        {"RFIDElementFormatFlags", &RFIDTagTypeRecord::RFIDElementFormatFlags},
        {"DefRFIDElementFormatFlag", &RFIDTagTypeRecord::DefRFIDElementFormatFlag},
        {"DefBlockFlags", &RFIDTagTypeRecord::DefBlockFlags},
        {"TagPictureID", &RFIDTagTypeRecord::TagPictureID},
        {"ReadStoreFlags", &RFIDTagTypeRecord::ReadStoreFlags},
        {"DefPowerAttenuation", &RFIDTagTypeRecord::DefPowerAttenuation},
    };
    struct Long {
        const char* name;
        int32_t RFIDTagTypeRecord::*field;
    };
    static const Long longs[] = {
        {"SetupFlags", &RFIDTagTypeRecord::SetupFlags},
        {"SetupFlagsDefValues", &RFIDTagTypeRecord::SetupFlagsDefValues},
        {"CustomEpcTypeTable1", &RFIDTagTypeRecord::CustomEpcTypeTable1},
        {"CustomEpcTypeTable2", &RFIDTagTypeRecord::CustomEpcTypeTable2},
        {"SupportedDataFields", &RFIDTagTypeRecord::SupportedDataFields},
    };
    for (const Short& s : shorts)
        if (name == s.name)
            return ParseField(value, r.*s.field);
    for (const Long& l : longs)
        if (name == l.name)
            return ParseField(value, r.*l.field);
    if (name == "TagName")
        return NameField(value, r.TagName);
    if (name == "UniqueIDValue")
        return NameField(value, r.UniqueIDValue);
    if (name == "BlockLockTableItem") {
        const std::vector<std::string> items = Pieces(value, ',');
        if (items.size() > size_t(RfidRec::LockTableSize))
            return false;
        for (size_t k = 0; k < items.size(); ++k)
            if (!ParseField(items[k], r.BlockLockTableItem[k]))
                return false;
        return true;
    }
    return false;
}

bool DataField(RFIDDataFieldTypeRecord& r, const std::string& name, const std::string& value)
{
    if (name == "FieldTypeID")
        return ParseField(value, r.FieldTypeID);
    if (name == "FieldName")
        return NameField(value, r.FieldName);
    struct Short {
        const char* name;
        int16_t RFIDDataFieldTypeRecord::*field;
    };
    static const Short shorts[] = {
        {"NumberOfBlocks", &RFIDDataFieldTypeRecord::NumberOfBlocks},
        {"BlockSize", &RFIDDataFieldTypeRecord::BlockSize},
        {"OptionFlags1", &RFIDDataFieldTypeRecord::OptionFlags1},
        {"OptionFlags2", &RFIDDataFieldTypeRecord::OptionFlags2},
        {"AccessFlags", &RFIDDataFieldTypeRecord::AccessFlags},
        {"FieldFlags", &RFIDDataFieldTypeRecord::FieldFlags},
    };
    for (const Short& s : shorts)
        if (name == s.name)
            return ParseField(value, r.*s.field);
    return false;
}

// Parses the entries of one list value; false on the first that does not.
template <typename Record, typename Setter>
bool ParseEntries(const std::string& text, std::vector<Record>& out, Setter set)
{
    out.clear();
    for (const std::string& entry : Pieces(text, ';')) {
        Record record;
        for (const std::string& item : Pieces(entry, '|')) {
            const size_t colon = item.find(':');
            if (colon == std::string::npos || !set(record, item.substr(0, colon), item.substr(colon + 1)))
                return false;
        }
        out.push_back(record);
        if (out.size() > size_t(DriverRec::MaxTagTypes))
            return false;
    }
    return true;
}

} // namespace

bool ParseVirtualRfidTables(const std::map<std::string, std::string>& values, TVirtualDriverProfile& profile,
                            std::string& bad)
{
    bool ok = true;
    if (auto it = values.find("RfidTags"); it != values.end()) {
        if (ParseEntries(it->second, profile.RfidTags, TagField)) {
            profile.TagTypes = int(profile.RfidTags.size());
        } else {
            bad = "RfidTags";
            ok = false;
        }
    }
    if (auto it = values.find("RfidFields"); it != values.end()) {
        if (ParseEntries(it->second, profile.RfidFields, DataField)) {
            profile.DataFields = int(profile.RfidFields.size());
        } else {
            bad = "RfidFields";
            ok = false;
        }
    }
    return ok;
}

void AnswerVirtualRfidRecord(const TVirtualDriverProfile& profile, int command, BYTE* p, int length)
{
    if (command == RfidRec::TagTypeCommand && length >= RfidRec::TagTypeSize) {
        const int index = int16_t(ReadLE16(p + DriverRec::TagTypeIndex));
        if (index < 0 || index >= int(profile.RfidTags.size()))
            return;
        RFIDTagTypeRecord record = profile.RfidTags[size_t(index)];
        record.TagSize = RfidRec::TagTypeSize;
        record.EnumNumber = int16_t(index);
        record.Encode(p);
    } else if (command == RfidRec::DataFieldCommand && length >= RfidRec::DataFieldSize) {
        const int index = int16_t(ReadLE16(p + DriverRec::DataFieldIndex));
        if (index < 0 || index >= int(profile.RfidFields.size()))
            return;
        RFIDDataFieldTypeRecord record = profile.RfidFields[size_t(index)];
        record.Size = RfidRec::DataFieldSize;
        record.Index = int16_t(index);
        record.Encode(p);
    }
}

bool DecodeVirtualRfidEncode(const BYTE* p, int length, std::string& log)
{
    char line[200];
    if (length != RfidRec::EncodeSize || int16_t(ReadLE16(p)) != RfidRec::EncodeSize) {
        std::snprintf(line, sizeof line, "DRIVER 6136 MALFORMED SIZE %d\n", length);
        log += line;
        return false;
    }
    const RFIDEncodeRecord r = RFIDEncodeRecord::Decode(p);
    std::snprintf(line, sizeof line, "DRIVER 6136 RFID TAG %d ANTENNA %d RETRIES %d FLAGS 0x%X STOP %d POWER %d\n",
                  r.TagId, r.AntennaOffset, r.NumberOfRetries, unsigned(r.RfidFlags), r.MaxTagsToStop,
                  r.PowerAttenuation);
    log += line;
    return true;
}
