// The RFID records of the driver protocol: the tag-type record (command
// 6125, 166 bytes), the data-field type record (command 6141, 314 bytes) and
// the encode settings (command 6136, 144 bytes). All little-endian at fixed
// offsets; the structures below are their decoded forms, shared by the
// designer and the virtual label printer.
#pragma once

#include "platform/win/types/WinTypes.h"

#include <cstdint>
#include <cstring>

namespace RfidRec {
constexpr int TagTypeCommand = 6125, DataFieldCommand = 6141, EncodeCommand = 6136;
// Encode clears and fills this many bytes, so the buffer handed to it must have at least that
// room. Decode takes no length and cannot check it.
constexpr int TagTypeSize = 166, DataFieldSize = 314, EncodeSize = 144;
// Room for a name with its terminating zero, which leaves 31 bytes of text.
constexpr int NameSize = 32;
// The items start at offset 150 and fill the tag-type record exactly: 150 + 8 * 2 = 166.
constexpr int LockTableSize = 8;
} // namespace RfidRec

// One tag type as the driver lists it.
struct RFIDTagTypeRecord {
    // The members are not an image of the record and must not be copied over it whole: SetupFlags
    // is at byte 54 there, while a compiler that aligns 32-bit members to 4 puts it at 56 here.
    // TagSize is written as held; Encode does not fill in 166 itself.
    int16_t TagSize = 0;
    int16_t EnumNumber = 0;
    int16_t TagID = 0;
    int16_t Flags = 0;
    int16_t BlockFlags = 0;
    int16_t NumberOfBlocks = 0;
    int16_t NumberOfReservedBlocks = 0;
    int16_t BlockSize = 0;
    int16_t IsAntennaAvailable = 0;
    char TagName[RfidRec::NameSize] = {};
    int16_t ReservedBlocksStartingPosition = 0;
    int16_t MaxRetryNumber = 0;
    int32_t SetupFlags = 0;
    int32_t SetupFlagsDefValues = 0;
    int16_t MaxTagsToStop = 0;
    int16_t Version = 0;
    int16_t DefTagsToStop = 0;
    int16_t DefRetryNumber = 0;
    int16_t RFIDElementFormatFlags = 0;
    int16_t DefRFIDElementFormatFlag = 0;
    int16_t DefBlockFlags = 0;
    int32_t CustomEpcTypeTable1 = 0;
    int32_t CustomEpcTypeTable2 = 0;
    int16_t TagPictureID = 0;
    int32_t SupportedDataFields = 0;
    int16_t ReadStoreFlags = 0;
    int16_t DefPowerAttenuation = 0;
    char UniqueIDValue[RfidRec::NameSize] = {};
    int16_t BlockLockTableItem[RfidRec::LockTableSize] = {};

    // Decodes 166 bytes; both names end within their 32 bytes whatever the
    // bytes hold.
    static RFIDTagTypeRecord Decode(const BYTE* bytes);
    // Encodes into 166 bytes (the 24 reserved bytes are zero).
    void Encode(BYTE* bytes) const;
};

// One data-field type as the driver lists it.
struct RFIDDataFieldTypeRecord {
    // Written as held, like TagSize: a record built from the defaults carries 0 here until the
    // caller sets it.
    int16_t Size = 0;
    int16_t Index = 0;
    int16_t NumberOfBlocks = 0;
    int16_t BlockSize = 0;
    // The one unsigned number in the three records, so Decode takes it from ReadLE32 directly
    // instead of through Get32.
    uint32_t FieldTypeID = 0;
    char FieldName[RfidRec::NameSize] = {};
    int16_t OptionFlags1 = 0;
    int16_t OptionFlags2 = 0;
    int16_t AccessFlags = 0;
    int16_t FieldFlags = 0;

    static RFIDDataFieldTypeRecord Decode(const BYTE* bytes);
    void Encode(BYTE* bytes) const;
};

// The encode settings a print job sends before its first page.
struct RFIDEncodeRecord {
    // This record has no size member: Encode writes 144 at offset 0 itself and Decode passes over
    // that field.
    int16_t TagId = 0;
    int16_t AntennaOffset = 0;
    int16_t NumberOfRetries = 0;
    int32_t RfidFlags = 0;
    int16_t MaxTagsToStop = 0;
    int16_t PowerAttenuation = 0;

    static RFIDEncodeRecord Decode(const BYTE* bytes);
    void Encode(BYTE* bytes) const;
};

namespace rfidrec {
// The conversion to int16_t restores the sign: bytes FF FF give -1, not 65535.
inline int16_t Get16(const BYTE* p, int at) { return int16_t(ReadLE16(p + at)); }
inline int32_t Get32(const BYTE* p, int at) { return int32_t(ReadLE32(p + at)); }
// Keeps the low 16 bits of v, so -1 is written as FF FF and comes back as -1 through Get16.
inline void Put16(BYTE* p, int at, int v) { WriteLE16(p + at, uint16_t(v)); }
// The 64-bit parameter takes both the signed flags and the unsigned FieldTypeID without changing
// their value; the low 32 bits are written.
inline void Put32(BYTE* p, int at, int64_t v) { WriteLE32(p + at, uint32_t(v)); }
// Copies the whole field and then ends the text at its last byte, so a field filled with 32
// characters loses the last one. Bytes behind an earlier zero are copied as well.
inline void GetName(char* out, const BYTE* p, int at)
{
    std::memcpy(out, p + at, RfidRec::NameSize);
    out[RfidRec::NameSize - 1] = 0;
}
// Clears the field first so that nothing is left behind a short name, and copies at most 31 bytes
// so that the last one stays zero. A name of 3 characters gives 3 bytes and 29 zeros.
inline void PutName(BYTE* p, int at, const char* name)
{
    std::memset(p + at, 0, RfidRec::NameSize);
    std::memcpy(p + at, name, strnlen(name, RfidRec::NameSize - 1));
}
} // namespace rfidrec

// Reads each field at the offset where Encode writes it; an offset changed in one must be changed
// in the other, or a record no longer survives the round trip. Bytes 94 to 117 are the reserved
// ones and are not kept.
inline RFIDTagTypeRecord RFIDTagTypeRecord::Decode(const BYTE* p)
{
    using namespace rfidrec;
    RFIDTagTypeRecord r;
    r.TagSize = Get16(p, 0);
    r.EnumNumber = Get16(p, 2);
    r.TagID = Get16(p, 4);
    r.Flags = Get16(p, 6);
    r.BlockFlags = Get16(p, 8);
    r.NumberOfBlocks = Get16(p, 10);
    r.NumberOfReservedBlocks = Get16(p, 12);
    r.BlockSize = Get16(p, 14);
    r.IsAntennaAvailable = Get16(p, 16);
    GetName(r.TagName, p, 18);
    r.ReservedBlocksStartingPosition = Get16(p, 50);
    r.MaxRetryNumber = Get16(p, 52);
    r.SetupFlags = Get32(p, 54);
    r.SetupFlagsDefValues = Get32(p, 58);
    r.MaxTagsToStop = Get16(p, 62);
    r.Version = Get16(p, 64);
    r.DefTagsToStop = Get16(p, 66);
    r.DefRetryNumber = Get16(p, 68);
    r.RFIDElementFormatFlags = Get16(p, 70);
    r.DefRFIDElementFormatFlag = Get16(p, 72);
    r.DefBlockFlags = Get16(p, 74);
    r.CustomEpcTypeTable1 = Get32(p, 76);
    r.CustomEpcTypeTable2 = Get32(p, 80);
    r.TagPictureID = Get16(p, 84);
    r.SupportedDataFields = Get32(p, 86);
    r.ReadStoreFlags = Get16(p, 90);
    r.DefPowerAttenuation = Get16(p, 92);
    GetName(r.UniqueIDValue, p, 118);
    for (int k = 0; k < RfidRec::LockTableSize; ++k)
        r.BlockLockTableItem[k] = Get16(p, 150 + 2 * k);
    return r;
}

inline void RFIDTagTypeRecord::Encode(BYTE* p) const
{
    using namespace rfidrec;
    // Must come before the fields: no line below writes bytes 94 to 117, so their zeros come from
    // here.
    std::memset(p, 0, RfidRec::TagTypeSize);
    Put16(p, 0, TagSize);
    Put16(p, 2, EnumNumber);
    Put16(p, 4, TagID);
    Put16(p, 6, Flags);
    Put16(p, 8, BlockFlags);
    Put16(p, 10, NumberOfBlocks);
    Put16(p, 12, NumberOfReservedBlocks);
    Put16(p, 14, BlockSize);
    Put16(p, 16, IsAntennaAvailable);
    PutName(p, 18, TagName);
    Put16(p, 50, ReservedBlocksStartingPosition);
    Put16(p, 52, MaxRetryNumber);
    Put32(p, 54, SetupFlags);
    Put32(p, 58, SetupFlagsDefValues);
    Put16(p, 62, MaxTagsToStop);
    Put16(p, 64, Version);
    Put16(p, 66, DefTagsToStop);
    Put16(p, 68, DefRetryNumber);
    Put16(p, 70, RFIDElementFormatFlags);
    Put16(p, 72, DefRFIDElementFormatFlag);
    Put16(p, 74, DefBlockFlags);
    Put32(p, 76, CustomEpcTypeTable1);
    Put32(p, 80, CustomEpcTypeTable2);
    Put16(p, 84, TagPictureID);
    Put32(p, 86, SupportedDataFields);
    Put16(p, 90, ReadStoreFlags);
    Put16(p, 92, DefPowerAttenuation);
    PutName(p, 118, UniqueIDValue);
    for (int k = 0; k < RfidRec::LockTableSize; ++k)
        Put16(p, 150 + 2 * k, BlockLockTableItem[k]);
}

// Passes over bytes 2 to 3 and 50 to 53 and stops after byte 57; nothing of the remaining 314
// bytes is kept.
inline RFIDDataFieldTypeRecord RFIDDataFieldTypeRecord::Decode(const BYTE* p)
{
    using namespace rfidrec;
    RFIDDataFieldTypeRecord r;
    r.Size = Get16(p, 0);
    r.Index = Get16(p, 4);
    r.NumberOfBlocks = Get16(p, 6);
    r.BlockSize = Get16(p, 8);
    r.FieldTypeID = ReadLE32(p + 10);
    GetName(r.FieldName, p, 14);
    r.OptionFlags1 = Get16(p, 46);
    r.OptionFlags2 = Get16(p, 48);
    r.AccessFlags = Get16(p, 54);
    r.FieldFlags = Get16(p, 56);
    return r;
}

inline void RFIDDataFieldTypeRecord::Encode(BYTE* p) const
{
    using namespace rfidrec;
    // Gives zeros to what Decode passes over, bytes 2 to 3, 50 to 53 and 58 to 313. A record
    // decoded and encoded again therefore loses whatever stood there.
    std::memset(p, 0, RfidRec::DataFieldSize);
    Put16(p, 0, Size);
    Put16(p, 4, Index);
    Put16(p, 6, NumberOfBlocks);
    Put16(p, 8, BlockSize);
    Put32(p, 10, FieldTypeID);
    PutName(p, 14, FieldName);
    Put16(p, 46, OptionFlags1);
    Put16(p, 48, OptionFlags2);
    Put16(p, 54, AccessFlags);
    Put16(p, 56, FieldFlags);
}

// Neither the size at offset 0 nor the number at offset 6 is looked at; a caller that depends on
// the record's size has to compare it itself.
inline RFIDEncodeRecord RFIDEncodeRecord::Decode(const BYTE* p)
{
    using namespace rfidrec;
    RFIDEncodeRecord r;
    r.TagId = Get16(p, 2);
    r.AntennaOffset = Get16(p, 4);
    r.NumberOfRetries = Get16(p, 8);
    r.RfidFlags = Get32(p, 10);
    r.MaxTagsToStop = Get16(p, 14);
    r.PowerAttenuation = Get16(p, 16);
    return r;
}

inline void RFIDEncodeRecord::Encode(BYTE* p) const
{
    using namespace rfidrec;
    // Bytes 18 to 143 belong to no member and keep the zeros set here.
    std::memset(p, 0, RfidRec::EncodeSize);
    Put16(p, 0, RfidRec::EncodeSize);
    Put16(p, 2, TagId);
    Put16(p, 4, AntennaOffset);
    Put16(p, 6, 0);
    Put16(p, 8, NumberOfRetries);
    Put32(p, 10, RfidFlags);
    Put16(p, 14, MaxTagsToStop);
    Put16(p, 16, PowerAttenuation);
}
