// The supervisor's look-ups in the printer's tag-type and data-field type
// tables: record version, read-and-store, the field flags and the capacity
// of a field, for tag types with and without data-field types and for ids
// the tables do not hold.
#include "designer/model/devices/TSVisor.h"

#include "tests/designer/model/RfidTestSupport.h"

#include <gtest/gtest.h>

namespace ts_visor_rfid_test {

using namespace rfidtest;

namespace {

constexpr int TagNoStore = 14;   // data-field types, none of them read-and-store
constexpr int TagUnknown = 99;

class SVisorRfidTables : public RfidFixture {
protected:
    void SetUp() override
    {
        RfidFixture::SetUp();
        RFIDTagTypeRecord plain = PlainTag();
        plain.Version = 3;
        RFIDTagTypeRecord noStore = rfidtest::Tag(TagNoStore, "Gen2 no store");
        noStore.NumberOfBlocks = 10;
        noStore.BlockSize = 2;
        noStore.Version = 2;
        noStore.SupportedDataFields = 1 | 2;
        // The EXTRA type (8) carries both flags but lies outside every mask.
        SetTable({plain, Gen2Tag(), OldTag(), noStore},
                 {Field(1, "EPC", 6, 2, 3, 0x800), Field(4, "USER", 16, 4, 2 | 4, 0x2800 | 1),
                  Field(2, "TID", 4, 2, 1, 0x2000), Field(8, "EXTRA", 2, 2, 1 | 4, 0x2800)});
    }
    TSVisor& Visor() { return label->GetSVisor(); }
};

TEST_F(SVisorRfidTables, VersionAndReadStoreOfEachTagType)
{
    const struct {
        int tag;
        int version;
        bool readStore;
    } cases[] = {
        {TagPlain, 3, true},     // no data-field types: its read-and-store flags (1)
        {TagGen2, 1, true},      // USER memory of its mask has access 0x04
        {TagOld, 0, false},      // no data-field types, flags 0
        {TagNoStore, 2, false},  // EPC and TID only; EXTRA (0x04) is outside the mask
        {TagUnknown, -1, false},
        {0, -1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Visor().GetTagTypeVersion(c.tag), c.version) << c.tag;
        EXPECT_EQ(Visor().TagSupportsReadStore(c.tag), c.readStore) << c.tag;
    }
    EXPECT_TRUE(Visor().AnyTagReadStore());
    SetTable({OldTag(), rfidtest::Tag(TagNoStore, "none")});
    EXPECT_FALSE(Visor().AnyTagReadStore());
    EXPECT_FALSE(Visor().TagSupportsReadStore(TagNoStore));
}

TEST_F(SVisorRfidTables, FieldFlagsOnlyForFieldsOfTheTagsMask)
{
    const struct {
        int tag;
        uint32_t field;
        bool flag800, flag2000;
    } cases[] = {
        {TagGen2, 1, true, false},
        {TagGen2, 2, false, true},
        {TagGen2, 4, true, true},
        {TagGen2, 1 | 2, false, false},  // not one type of the table
        {TagGen2, 8, false, false},      // outside the mask
        {TagGen2, 0, false, false},
        {TagNoStore, 4, false, false},   // USER is outside this tag's mask
        {TagNoStore, 2, false, true},
        {TagPlain, 1, false, false},     // no data-field types
        {TagUnknown, 1, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Visor().IsFieldFlag800Set(c.tag, c.field), c.flag800) << c.tag << "/" << c.field;
        EXPECT_EQ(Visor().IsFieldFlag2000Set(c.tag, c.field), c.flag2000) << c.tag << "/" << c.field;
    }
}

TEST_F(SVisorRfidTables, DataCapacityIsBlocksTimesBlockSizeOfTheChosenRecord)
{
    const struct {
        int tag;
        uint32_t field;
        int capacity;
    } cases[] = {
        {TagPlain, 0, 8 * 4},
        {TagPlain, 4, 8 * 4},    // without data-field types the tag's own blocks
        {TagGen2, 0, 16 * 2},    // field 0: the tag's own blocks
        {TagGen2, 1, 6 * 2},
        {TagGen2, 4, 16 * 4},
        {TagGen2, 8, 0},         // outside the mask
        {TagNoStore, 4, 0},
        {TagNoStore, 2, 4 * 2},
        {TagUnknown, 0, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Visor().GetDataCapacity(c.tag, c.field), c.capacity) << c.tag << "/" << c.field;
        // The capacity is always whole blocks of the size GetBlockSize gives.
        const int size = Visor().GetBlockSize(c.tag, c.field);
        EXPECT_EQ(size ? c.capacity % size : c.capacity, 0) << c.tag << "/" << c.field;
    }
    // Blocks of the largest sizes a record can carry do not overflow.
    RFIDTagTypeRecord big = rfidtest::Tag(TagPlain, "big");
    big.NumberOfBlocks = 32767;
    big.BlockSize = 32767;
    SetTable({big});
    EXPECT_EQ(Visor().GetDataCapacity(TagPlain, 0), 32767 * 32767);
}

} // namespace

}  // namespace ts_visor_rfid_test
