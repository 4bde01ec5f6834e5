/*
 * Keeps a label's copy of a driver tag-type record, judges whether another record can stand in for
 * it, derives encode settings from a tag type and tests whether a variable fits the blocks bound
 * to it. Tag types are looked up by id through the label's supervisor, and a failed lookup leaves
 * the target object as it was. Compatibility is one-way: the candidate must offer at least what
 * the description uses. CheckVariable reports its refusals through the shared ExtLumoError object
 * as well as by its return value.
 */
#include "designer/model/variables/TRFIDTagData.h"

#include "designer/model/devices/TSVisor.h"
#include "designer/model/label/TLabelContext.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/folders/Folders.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

// Zeroing the whole field first leaves no remains of a longer old name. At most NameSize - 1 bytes
// are copied, so the last byte stays 0 and the field can be read as a C string; longer names are
// cut.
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

} // namespace

// Names of different length differ at the shorter one's terminator, so neither pointer runs past
// its end. The casts matter because tolower is undefined for negative char values. Both pointers
// must be non-null.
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

TRFIDTagInfo::TRFIDTagInfo(TLabelContext* label, int tagId) : Label(label)
{
    // The lookup goes to a local record, and only its base part is assigned, so Label keeps the
    // value from the initializer.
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

// The assignment resets the record part only; the two fields to be kept are saved before it and
// put back after it.
void TRFIDTagInfo::Clear()
{
    const int16_t picture = TagPictureID;
    const int32_t fields = SupportedDataFields;
    static_cast<RFIDTagTypeRecord&>(*this) = RFIDTagTypeRecord();
    TagPictureID = picture;
    SupportedDataFields = fields;
}

// The tag type's own picture comes first, for example RFIDTagPicture7.wmf for TagPictureID 7, then
// the general rfid-tag.wmf. Each is tried by opening it, so a file that exists but cannot be read
// is passed over too.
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
    // The plain subset test: each field bit set here must be set in r. Fields 3 against 7 pass, 3
    // against 1 fail because bit 2 is lacking. With both sides 0 there is nothing to cover and the
    // test passes.
    if (SupportedDataFields != 0 || r.SupportedDataFields <= 0)
        return (uint32_t(SupportedDataFields) & ~uint32_t(r.SupportedDataFields)) == 0;
    std::string name(TagName);
    for (char& c : name)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    // Reached only when this description names no data fields but the candidate does; then the tag
    // name decides, in any letter case.
    if (name.find("gen2") == std::string::npos)
        return false;
    converted = true;
    return true;
}

// Each test can only refuse, so their order does not change the answer. Bits left out of a mask,
// such as 8 in Flags, play no part in it.
bool TRFIDTagInfo::IsCompatible(const RFIDTagTypeRecord& r, bool& converted) const
{
    converted = false;
    if (!Covers(r.Flags, Flags, 1 | 2 | 4 | 16 | 32 | 64 | 128 | 256 | 512 | 1024 | 2048 | 4096))
        return false;
    if (!Covers(r.BlockFlags, BlockFlags, 0xFF))
        return false;
    // The candidate may have more or larger blocks, never fewer or smaller ones.
    if (r.NumberOfBlocks < NumberOfBlocks || r.BlockSize < BlockSize)
        return false;
    if (!Covers(r.SetupFlags, SetupFlags, 1 | 2 | 4 | 8 | 16 | 32 | 64 | 256 | 1024))
        return false;
    if (!Covers(r.RFIDElementFormatFlags, RFIDElementFormatFlags, 1 | 2 | 4 | 16 | 32 | 64 | 128 | 256 | 512 | 1024 | 2048))
        return false;
    // Held in a local until the remaining tests pass, so a refused candidate leaves converted
    // false even when the name rule applied.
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
    // A record with Version 0 or below does not supply its defaults here; fixed numbers are used
    // instead.
    if (tag.Version <= 0) {
        NumberOfRetries = 1;
        MaxTagsToStop = 0;
        PowerAttenuation = 0;
    } else {
        NumberOfRetries = tag.DefRetryNumber;
        MaxTagsToStop = tag.DefTagsToStop;
        PowerAttenuation = tag.DefPowerAttenuation;
    }
    // A bit is switched on only if the tag type both supports it and has it on by default. With
    // SetupFlags 3 and SetupFlagsDefValues 2, bit 2 is set and bit 1 cleared. Bits of RfidFlags
    // outside RfidResetFlags are untouched.
    for (uint32_t bit : RfidResetFlags) {
        if ((uint32_t(tag.SetupFlags) & bit) && (uint32_t(tag.SetupFlagsDefValues) & bit))
            RfidFlags |= bit;
        else
            RfidFlags &= ~bit;
    }
}

// The block keeps its number nNum. Its kind becomes -1, unlike a newly made block, which starts
// with 4.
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

// The bound variable's own ID goes before the stored VarID, so the answer follows the variable if
// its ID changes.
int32_t TRFIDBlockData::BoundVarId() const
{
    return Var ? Var->ID : VarID;
}

bool TRFIDTagData::CheckVariable(const TLabelContext* label, int tagId, const TVar* var, int32_t varId) const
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
        // Without a tag record the kind of variable cannot be judged, so only the capacity test
        // below remains.
        if (known) {
            const bool dateRefused = var->InputType == VarPrinterClock && !(tag.Flags & 0x400);
            const bool kindRefused = var->InputType < 1 || var->InputType > 7;
            if (dateRefused || kindRefused) {
                ExtLumoError().AddCode(15049, TLumoContents(""));
                return false;
            }
        }
        // The value may run on into the following blocks as long as they hold neither text nor a
        // variable; the first occupied block ends the run.
        size_t j = i + 1;
        while (j < n && Blocks[j].VarID == -1 && Blocks[j].Data.empty())
            ++j;
        // Three blocks of 4 bytes hold 12 characters, or 24 as hexadecimal text. The block kind is
        // taken from the first block of the run.
        int64_t capacity = int64_t(j - i) * visor.GetBlockSize(tagId, FieldTypeID);
        if (Blocks[i].nType == RfidBlockHex)
            capacity *= 2;
        if (capacity < var->Length) {
            ExtLumoError().Clear();
            // DataLen reports the capacity found, not the length of the variable.
            ExtLumoError().AddCode(15048, TLumoContents("DataLen=" + std::to_string(capacity)));
            ExtLumoError().AddCode(15047, TLumoContents(""));
            return false;
        }
        i = j;
    }
    return true;
}

