// The label's RFID settings against the printer's tag-type tables: tag
// selection, the objects that take their data from the tag, the capacity
// check of bound variables, read-and-store values and the description.
#include "tests/designer/model/RfidTestSupport.h"

#include "designer/model/variables/TVar.h"
#include "platform/win/folders/Folders.h"

#include <filesystem>
#include <fstream>

namespace trfid_tag_test {

using namespace rfidtest;

namespace {

// Runs one TRFIDTag against a fixed set of printer tag tables and compares what it writes to
// itself, its label and the label's objects. Plain tests use this empty fixture; its parameterized
// siblings walk tables of cases, each row carrying a text that is printed on failure. Selecting a
// tag comes first nearly everywhere, because it builds the data fields that the block, capacity
// and read-and-store checks then alter by hand. Results are read back from the label, from the
// recorded messages or from the shared error list, which the tests clear around each check.
class RfidTag : public RfidFixture {};

// One selection and what it must leave behind. The numbers -1 in the last row are the values the
// settings hold before any table default is written.
struct SelectCase {
    const char* what;
    int tagId;
    std::vector<uint32_t> fieldTypes;   // FieldTypeID of each data field
    int retries, stop, power;
    uint32_t flags;                     // RfidFlags after selecting from 0x8 | 0x1
};

class RfidSelect : public RfidFixture, public ::testing::WithParamInterface<SelectCase> {};

// Seeds state that belongs to an earlier tag, selects another one, and checks both what is taken
// from the table and what is dropped.
TEST_P(RfidSelect, TakesDescriptionDataFieldsAndDefaultsFromTheTable)
{
    const SelectCase& c = GetParam();
    // A saved tag and a plugin name are put in place so that the last two expectations can show
    // that a selection drops both, even for an id the printer does not list.
    label->SavedRfidTag = std::make_unique<TRFIDTag>(label.get());
    // Two bits are set beforehand to tell keeping from replacing: for TagPlain 0x1 goes, 0x2 and
    // 0x400 come and 0x8 stays.
    Tag().Settings.RfidFlags = 0x8 | 0x1;
    Tag().Plugin.PluginClassName = TLumoContents("Plug");
    Tag().SelectTag(c.tagId, false);
    EXPECT_EQ(Tag().GetTagId(), c.tagId) << c.what;
    ASSERT_TRUE(Tag().Info) << c.what;
    std::vector<uint32_t> types;
    for (const TRFIDTagData& field : Tag().DataFields)
        types.push_back(field.FieldTypeID);
    // Comparing whole vectors checks the order as well as the number, so {1, 4, 2} must not come
    // back sorted.
    EXPECT_EQ(types, c.fieldTypes) << c.what;
    EXPECT_EQ(Tag().Settings.NumberOfRetries, c.retries) << c.what;
    EXPECT_EQ(Tag().Settings.MaxTagsToStop, c.stop) << c.what;
    EXPECT_EQ(Tag().Settings.PowerAttenuation, c.power) << c.what;
    EXPECT_EQ(Tag().Settings.RfidFlags, c.flags) << c.what;
    EXPECT_TRUE(Tag().Plugin.PluginClassName.empty()) << c.what;
    EXPECT_FALSE(label->SavedRfidTag) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RfidSelect,
    ::testing::Values(
        // One data field for the whole user area; the version's defaults;
        // offered bits take the default state, others are kept (0x8).
        SelectCase{"without data-field types", TagPlain, {0}, 3, 2, 5, 0x8 | 0x2 | 0x400},
        // One data field per supported type, in the table's order.
        SelectCase{"with data-field types", TagGen2, {1, 4, 2}, 1, 0, 0, 0x8},
        SelectCase{"record version 0", TagOld, {0}, 1, 0, 0, 0x8 | 0x1},
        // Zeroed description, no data fields, settings unchanged.
        SelectCase{"unknown to the printer", 99, {}, -1, -1, -1, 0x8 | 0x1}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(RfidTag, TheSameIdOnlyResetsWhenForced)
{
    Tag().SelectTag(TagPlain, false);
    // 8 differs from the table's default of 3, so a reset cannot go unnoticed.
    Tag().Settings.NumberOfRetries = 8;
    Tag().SelectTag(TagPlain, false);
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 8);
    Tag().SelectTag(TagPlain, true);
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 3);
    EXPECT_EQ(std::string(Tag().Info->TagName), "ISO 15693");
    // An unknown id gives a zeroed description.
    Tag().SelectTag(77, false);
    // Info exists but is blank: its TagID is 0, while GetTagId still answers with the id that was
    // asked for, as the selection cases show for 99.
    EXPECT_EQ(Tag().Info->TagID, 0);
    EXPECT_EQ(Tag().GetDataFieldCount(), 0);
}

// ---------------------------------------------------------------- objects on the tag

struct RecheckCase {
    const char* what;
    int tagId;
    // The field is a single type bit, and start and length describe the part of it the object
    // shows.
    int field, start, length;
    bool stays;           // the object keeps its data from the tag
    bool readFlag;
};

class RfidRecheck : public RfidFixture, public ::testing::WithParamInterface<RecheckCase> {};

// Puts two equal objects on the tag, so that a misfit happens twice while only one message may
// appear.
TEST_P(RfidRecheck, MisfitsFallBackWithOneMessage)
{
    const RecheckCase& c = GetParam();
    // The recorder has to exist before the recheck, since it collects the messages shown while it
    // is alive.
    edittest::TDetailRecorder shown;
    Tag().SelectTag(c.tagId, false);
    TObject* object = OnTag(1, c.field, c.start, c.length);
    TObject* second = OnTag(2, c.field, c.start, c.length);
    // This object does not take its data from the tag, so its leftover field number 4 must be
    // reset to 0 in every case, whether the others stay or not.
    TObject* plain = Add(3, "Plain", RECT{0, 0, 10, 10});
    plain->RfidField = 4;
    label->RfidText = TLumoContents("E004");
    Tag().RecheckRfidObjects(nullptr);
    EXPECT_EQ(object->DataSource, c.stays ? DataSourceRfid : DataSourceOwn) << c.what;
    EXPECT_EQ(second->DataSource, object->DataSource) << c.what;
    EXPECT_EQ(object->RfidField, c.stays ? c.field : 0) << c.what;
    EXPECT_EQ(plain->RfidField, 0) << c.what;
    EXPECT_EQ(label->RfidObjectsPresent, c.readFlag) << c.what;
    // Only number 5509 is counted, so other messages would not disturb the result.
    const size_t messages = std::count_if(shown.Shown.begin(), shown.Shown.end(),
                                          [](const auto& s) { return s.number == 5509; });
    EXPECT_EQ(messages, c.stays ? 0u : 1u) << c.what;
}

// The limits are inclusive: 30 + 2 = 32 and 60 + 4 = 64 still fit, 30 + 3 = 33 and 60 + 5 = 65 do
// not. Field 2 of TagGen2 has no such size check, so a length of 100 stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfidRecheck,
    ::testing::Values(RecheckCase{"UID of a tag that has one", TagPlain, 1, 0, 0, true, true},
                      RecheckCase{"user data within 32 bytes", TagPlain, 2, 30, 2, true, true},
                      RecheckCase{"user data beyond 32 bytes", TagPlain, 2, 30, 3, false, false},
                      RecheckCase{"UID of a tag without one", TagOld, 1, 0, 0, false, false},
                      RecheckCase{"a readable field", TagGen2, 2, 0, 100, true, true},
                      RecheckCase{"a field checked for size, within", TagGen2, 4, 60, 4, true, true},
                      RecheckCase{"a field checked for size, beyond", TagGen2, 4, 60, 5, false, false},
                      RecheckCase{"a field outside the tag", TagGen2, 8, 0, 1, false, false},
                      RecheckCase{"a tag the printer does not list", 99, 1, 0, 0, false, false}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(RfidTag, ARecheckKeepsTheTextOfUidTagsAndTheFlagForAJoiningObject)
{
    Tag().SelectTag(TagOld, false);
    TObject* uid = OnTag(1, 1);
    label->RfidText = TLumoContents("E004");
    // Set by hand so that the recheck has something to take back.
    label->RfidObjectsPresent = true;
    Tag().RecheckRfidObjects(nullptr);
    // The tag has no UID: the object left and the text went.
    EXPECT_EQ(uid->DataSource, DataSourceOwn);
    EXPECT_TRUE(label->RfidText.empty());
    EXPECT_FALSE(label->RfidObjectsPresent);

    // The first object fell back to its own data above, so nothing on the label uses the tag when
    // this part starts.
    Tag().SelectTag(TagPlain, false);
    label->RfidObjectsPresent = true;
    // Built on the stack and not added with AddObject; the recheck learns of it through its
    // argument alone.
    TObject joining(label.get(), 9, 0, 0, 10, 10);
    joining.DataSource = DataSourceRfid;
    // No object on the tag, but the changed one takes its data from it.
    Tag().RecheckRfidObjects(&joining);
    EXPECT_TRUE(label->RfidObjectsPresent);
    // Without the joining object there is no user of the tag left, and the flag set above falls.
    Tag().RecheckRfidObjects(nullptr);
    EXPECT_FALSE(label->RfidObjectsPresent);
}

// ---------------------------------------------------------------- variables on blocks

struct CapacityCase {
    const char* what;
    int tagId;
    int inputType;
    int length;
    // The type of the first block only; RfidBlockHex doubles what its group holds.
    int firstType;
    bool ok;
    // Expected error details as code and text, in the order they were added; empty when the check
    // passes.
    std::vector<std::pair<int, std::string>> details;
};

class RfidCapacity : public RfidFixture, public ::testing::WithParamInterface<CapacityCase> {};

// A bound block and the free blocks directly after it form one group, and each group has to hold
// the whole variable. A block with data of its own ends the group.
TEST_P(RfidCapacity, CountsTheFreeBlocksThatFollow)
{
    const CapacityCase& c = GetParam();
    TVar* var = AddVar(5, c.inputType);
    var->Length = c.length;
    Tag().SelectTag(c.tagId, false);
    ASSERT_FALSE(Tag().DataFields.empty());
    // Blocks are set after the selection, because selecting a tag builds the data fields anew.
    TRFIDTagData& field = Tag().DataFields[0];
    // Bound block, one free block, a block with data, then a second bound
    // block of its own.
    field.Blocks = {Block("", 5, c.firstType), Block(""), Block("xy"), Block("", 5)};
    // Details() reads the shared error list, so entries from earlier steps have to go first.
    ExtLumoError().Clear();
    EXPECT_EQ(Tag().CheckDataFields(var, 5), c.ok) << c.what;
    EXPECT_EQ(Details(), c.details) << c.what;
    ExtLumoError().Clear();
}

// With 4 per block, the first group holds 2 x 4 = 8 and the second, a single block, 4. Length 8
// therefore fails only at the second group and length 4 passes. With a hexadecimal first block
// that group holds 16, so length 16 again fails at the second group with DataLen=4.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfidCapacity,
    ::testing::Values(
        CapacityCase{"the second bound block alone holds 4", TagPlain, VarPrompted, 8, 4, false,
                     {{15048, "DataLen=4"}, {15047, ""}}},
        CapacityCase{"a block and the free one after it hold 8", TagOld, VarPrompted, 9, 4, false,
                     {{15048, "DataLen=8"}, {15047, ""}}},
        CapacityCase{"every group large enough", TagPlain, VarPrompted, 4, 4, true, {}},
        CapacityCase{"a hexadecimal block doubles its own group only", TagPlain, VarPrompted, 16, RfidBlockHex,
                     false, {{15048, "DataLen=4"}, {15047, ""}}},
        CapacityCase{"a printer date without the tag's date bit", TagPlain, VarPrinterClock, 1, 4, false,
                     {{15049, ""}}},
        CapacityCase{"a variable of no kind", TagPlain, VarPlain, 1, 4, false, {{15049, ""}}}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(RfidTag, CapacityOfTwoBlocksAndTheDateBit)
{
    TVar* var = AddVar(5, VarPrompted);
    // One more than the two blocks hold: 2 x 4 = 8.
    var->Length = 9;
    Tag().SelectTag(TagPlain, false);
    TRFIDTagData& field = Tag().DataFields[0];
    field.Blocks = {Block("", 5), Block("")};
    ExtLumoError().Clear();
    EXPECT_FALSE(Tag().CheckDataFields(var, 5));
    EXPECT_EQ(Details(), (std::vector<std::pair<int, std::string>>{{15048, "DataLen=8"}, {15047, ""}}));
    {
        // The label's check after a definition change shows the reasons.
        edittest::TDetailRecorder shown;
        EXPECT_FALSE(Tag().CheckVariableDefinition(var));
        ASSERT_EQ(shown.Shown.size(), 1u);
        EXPECT_EQ(shown.Shown[0].number, 1051);
        EXPECT_EQ(shown.Shown[0].codes, (std::vector<std::pair<int, std::string>>{{15048, "DataLen=8"}, {15047, ""}}));
    }
    // Doubling turns the 8 into 16, so the same length of 9 now passes.
    field.Blocks[0].nType = RfidBlockHex;
    ExtLumoError().Clear();
    EXPECT_TRUE(Tag().CheckDataFields(var, 5));
    // Date variables pass on a tag whose flags carry 0x400.
    var->InputType = VarPrinterClock;
    var->Length = 2;
    Tag().SelectTag(TagGen2, false);
    // The field reference from above belonged to the previous tag's list, so the new list is
    // indexed afresh.
    Tag().DataFields[0].Blocks = {Block("", 5)};
    EXPECT_TRUE(Tag().CheckDataFields(var, 5));
    EXPECT_TRUE(Tag().IsVariableUsed(var));
    // Id 6 is bound to no block, unlike id 5 above.
    TVar other(label.get(), 6);
    EXPECT_FALSE(Tag().IsVariableUsed(&other));
    ExtLumoError().Clear();
}

// ---------------------------------------------------------------- read and store

TEST_F(RfidTag, ReadStoreMaskAndFormats)
{
    uint16_t formats[32] = {};
    EXPECT_EQ(Tag().GetReadStoreMask(), 0u);
    EXPECT_FALSE(Tag().HasLockedBlocks());
    // Data-field types: the mask of the fields that ask for it, formats from
    // the lowest bit up.
    Tag().SelectTag(TagGen2, false);
    // The list order is types 1, 4, 2, so index 1 is type 4 and index 2 is type 2.
    Tag().DataFields[1].IsReadStoreRequired = true;   // USER (4)
    // The value is wider than the 16-bit output, which receives only the low part, 0x44.
    Tag().DataFields[1].ReadStoreDataFormat = 0x10044;
    Tag().DataFields[2].IsReadStoreRequired = true;   // TID (2)
    Tag().DataFields[2].ReadStoreDataFormat = 0x22;
    EXPECT_TRUE(Tag().HasLockedBlocks());
    // The mask joins the type bits of the two marked fields: 4 | 2 = 6.
    EXPECT_EQ(Tag().GetReadStoreMask(), 6u);
    // The return value is the format stored last. Bit 2 comes before bit 4, so 0x22 fills the
    // first place although its field is later in the list.
    EXPECT_EQ(Tag().GetReadStoreFormats(formats), 0x44);
    EXPECT_EQ(formats[0], 0x22);
    EXPECT_EQ(formats[1], 0x44);
    // Without data-field types: the old flags and formats of the first field.
    Tag().SelectTag(TagPlain, false);
    TRFIDTagData& first = Tag().DataFields[0];
    first.OldFieldTypeFlags = 3;
    first.OldReadStoreDataFormat1 = 7;
    first.OldReadStoreDataFormat2 = 9;
    // The old flags alone count for nothing until the field also asks for read-and-store.
    EXPECT_EQ(Tag().GetReadStoreMask(), 0u);
    first.IsReadStoreRequired = true;
    EXPECT_EQ(Tag().GetReadStoreMask(), 3u);
    EXPECT_EQ(Tag().GetReadStoreFormats(formats), 9);
    EXPECT_EQ(formats[0], 7);
    // No tag: nothing is locked whatever the fields say.
    Tag().TagId = -1;
    // The first field still asks for read-and-store here, so the answer comes from the missing
    // tag.
    EXPECT_FALSE(Tag().HasLockedBlocks());
}

// ---------------------------------------------------------------- the description

TEST_F(RfidTag, DescriptionsCompareAndClear)
{
    TRFIDTagInfo info(PlainTag(), label.get());
    RFIDTagTypeRecord other = PlainTag();
    // Only the case of the name differs, which must not make the records different.
    std::strcpy(other.TagName, "iso 15693");
    EXPECT_TRUE(info.IsSame(other));
    other.EnumNumber = 1;
    EXPECT_FALSE(info.IsSame(other));
    // Each comparison starts again from a fresh record, so a single changed member decides it.
    other = PlainTag();
    other.BlockLockTableItem[7] = 1;
    EXPECT_FALSE(info.IsSame(other));
    other = PlainTag();
    other.DefPowerAttenuation = 1;
    EXPECT_FALSE(info.IsSame(other));

    info.SetSupportedDataFields(6);
    info.SetUniqueIDValue("uid");
    info.SetBlockLockTableItem(2, 5);
    // Clearing empties the description but keeps the supported data fields and the link to the
    // label, as the last two expectations require.
    info.Clear();
    EXPECT_EQ(info.GetTagID(), 0);
    EXPECT_EQ(info.GetTagName(), "");
    EXPECT_EQ(info.GetUniqueIDValue(), "");
    EXPECT_EQ(info.GetBlockLockTableItem(2), 0);
    EXPECT_EQ(info.GetTagPictureID(), 29517);
    EXPECT_EQ(info.GetSupportedDataFields(), 6);
    EXPECT_EQ(info.Label, label.get());
}

TEST_F(RfidTag, ThePictureOfTheTagType)
{
    const std::filesystem::path folder(ProgramFolder());
    const std::filesystem::path own = folder / "RFIDTagPicture29517.wmf";
    TRFIDTagInfo info(PlainTag(), label.get());
    // Any file left from an earlier run would win over the generic picture; removing a file that
    // does not exist is no error.
    std::filesystem::remove(own);
    // The generic picture may or may not be in the program folder, so the expected path, or an
    // empty one, follows from what is there.
    const bool generic = std::filesystem::exists(folder / "rfid-tag.wmf");
    EXPECT_EQ(info.GetPicturePath(), generic ? (folder / "rfid-tag.wmf").string() : std::string());
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // next lookup. Its content is no real picture; the lookup goes by the name.
    std::ofstream(own) << "picture";
    EXPECT_EQ(info.GetPicturePath(), own.string());
    std::filesystem::remove(own);
}

} // namespace

}  // namespace trfid_tag_test
