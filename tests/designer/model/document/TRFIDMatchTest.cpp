// Carrying a label's tag settings over to another tag-type table, the
// editing operations, and the encode settings sent to the driver.
#include "tests/designer/model/RfidTestSupport.h"

#include "designer/model/variables/TVar.h"
#include "drivers/VirtualDriverProtocol.h"
#include "drivers/VirtualLabelPrinter.h"

#include <cstring>

namespace trfid_match_test {

using namespace rfidtest;

namespace {

// Gives a label a tag with known settings and blocks, swaps the tag-type table with SetTable,
// calls MatchPrinterTagTypes and checks what survived. The outcomes range from an exact entry
// through a compatible, a converted and a merely fitting one to no match. In that last case TagId
// becomes -1 and a copy waits in label->SavedRfidTag for a later table and the user's consent. The
// tag has to be selected and filled before the table is swapped, since the match starts from that
// state. Further tests call block shifting, copying, resetting and encoding directly.
RFIDTagTypeRecord Renamed(RFIDTagTypeRecord r, int id, const char* name, int blocks)
{
    r.TagID = int16_t(id);
    std::memset(r.TagName, 0, sizeof r.TagName);
    std::strncpy(r.TagName, name, sizeof r.TagName - 1);
    r.NumberOfBlocks = int16_t(blocks);
    return r;
}

class Match : public RfidFixture {
protected:
    // The label on the plain tag with two blocks and settings of its own.
    void OnPlainTag()
    {
        // Selecting comes first, because a tag without a selection has no data field to put blocks
        // into. One block holds text and the other is bound to variable ID 5, so both kinds go
        // through the match. The 8 retries differ from the 1 of a reset tag, which shows whether
        // the settings were kept or started anew.
        Tag().SelectTag(TagPlain, false);
        Tag().DataFields[0].Blocks = {Block("AB"), Block("", 5)};
        Tag().Settings.NumberOfRetries = 8;
        Tag().Settings.AntennaOffset = 3;
        label->RfTagInLabel = true;
    }
    // Returns a copy, so a test that wants to forget earlier notes clears label->NoteCodes itself.
    std::vector<int32_t> Notes() const { return label->NoteCodes; }
};

// The matching entry stands second, behind another type, so its place in the table cannot be what
// selects it. The object on the tag has to keep its data source as well.
TEST_F(Match, AnExactEntryKeepsEverything)
{
    OnPlainTag();
    TObject* object = OnTag(1, 1);
    SetTable({Gen2Tag(), PlainTag()});
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, TagPlain);
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 8);
    EXPECT_EQ(Tag().DataFields[0].Blocks.size(), 2u);
    EXPECT_EQ(object->DataSource, DataSourceRfid);
    EXPECT_TRUE(Notes().empty());
    EXPECT_TRUE(label->RfTagInLabel);
}

struct DirectCase {
    const char* what;
    std::vector<RFIDTagTypeRecord> table;
    int chosen;
};

class RfidDirect : public Match, public ::testing::WithParamInterface<DirectCase> {};

TEST_P(RfidDirect, TheSameNameWinsElseTheLastCompatibleEntry)
{
    const DirectCase& c = GetParam();
    OnPlainTag();
    SetTable(c.table);
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, c.chosen) << c.what;
    // A direct match brings the settings and the data fields back whole.
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 8) << c.what;
    EXPECT_EQ(Tag().Settings.AntennaOffset, 3) << c.what;
    ASSERT_EQ(Tag().GetDataFieldCount(), 1) << c.what;
    EXPECT_EQ(Tag().DataFields[0].Blocks[0].Data, "AB") << c.what;
    // The description has to follow the chosen entry, not only the ID, because later matches
    // compare against it.
    EXPECT_EQ(Tag().Info->TagID, c.chosen) << c.what;
    EXPECT_TRUE(Notes().empty()) << c.what;
}

// The first two cases swap the order of the entries, and 21 wins both times, in either letter
// case, although the other entry has more blocks. In the third no name fits: 24 comes last but has
// only 4 blocks and is passed over, though the label uses just two, so 23 is the last one left.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfidDirect,
    ::testing::Values(DirectCase{"same name first", {Renamed(PlainTag(), 21, "iso 15693", 12),
                                                     Renamed(PlainTag(), 22, "Bigger", 16)}, 21},
                      DirectCase{"same name last", {Renamed(PlainTag(), 22, "Bigger", 16),
                                                    Renamed(PlainTag(), 21, "ISO 15693", 12)}, 21},
                      DirectCase{"no same name: the last", {Renamed(PlainTag(), 22, "Bigger", 16),
                                                            Renamed(PlainTag(), 23, "Biggest", 32),
                                                            Renamed(PlainTag(), 24, "Smaller", 4)}, 23}),
    [](const auto& info) { return std::to_string(info.index); });

class RfidConversion : public Match, public ::testing::WithParamInterface<const char*> {};

// The old entry has another ID than the new one and a name that marks it as Gen2, in either letter
// case and with or without a suffix. Its one field becomes the first of three: the blocks, the EPC
// mark and the header move there, and the second field starts empty.
TEST_P(RfidConversion, AGen2TagMovesItsBlocksIntoTheEpcField)
{
    RFIDTagTypeRecord old = Renamed(PlainTag(), 31, GetParam(), 8);
    old.Flags = 0;
    old.ReadStoreFlags = 0;
    old.SetupFlags = 0;
    old.BlockSize = 2;
    // The old type has to be in the table while it is selected. The next SetTable removes it, so
    // ID 31 can no longer be found.
    SetTable({old});
    Tag().SelectTag(31, false);
    Tag().DataFields[0].Blocks = {Block("E2"), Block("80")};
    Tag().DataFields[0].IsEPC = true;
    Tag().DataFields[0].EPCHeader = 0x30;
    Tag().Settings.NumberOfRetries = 4;
    RFIDTagTypeRecord next = Gen2Tag();
    next.TagID = 32;
    SetTable({next});
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, 32) << GetParam();
    ASSERT_EQ(Tag().GetDataFieldCount(), 3) << GetParam();
    EXPECT_EQ(Tag().DataFields[0].FieldTypeID, 1u) << GetParam();
    ASSERT_EQ(Tag().DataFields[0].Blocks.size(), 2u) << GetParam();
    EXPECT_EQ(Tag().DataFields[0].Blocks[1].Data, "80") << GetParam();
    EXPECT_TRUE(Tag().DataFields[0].IsEPC) << GetParam();
    EXPECT_EQ(Tag().DataFields[0].EPCHeader, 0x30u) << GetParam();
    EXPECT_TRUE(Tag().DataFields[1].Blocks.empty()) << GetParam();
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 4) << GetParam();
}

INSTANTIATE_TEST_SUITE_P(Names, RfidConversion, ::testing::Values("UHF GEN2", "uhf gen2 96"),
                         [](const auto& info) { return std::to_string(info.index); });

// Each setting is held against what the new entry offers. The 8 retries are cut to its maximum of
// 5, the 2 tags to stop stay because 9 are allowed, and the antenna offset drops to 0 because the
// entry has no antenna setting. Blocks and plug-in name are carried over unchanged.
TEST_F(Match, DataFieldsThatFitMergeTheSettings)
{
    Tag().SelectTag(TagGen2, false);
    Tag().DataFields[0].IsEPC = true;                        // EPC: the field type takes EPC data
    Tag().DataFields[1].Blocks = {Block(std::string(64, 'x'))};   // USER: 64 bytes fit 16 x 4
    Tag().DataFields[2].Blocks = {Block("", 5)};            // TID: bound to a variable
    Tag().Settings.NumberOfRetries = 8;
    Tag().Settings.MaxTagsToStop = 2;
    Tag().Settings.AntennaOffset = 6;
    Tag().Settings.RfidFlags = 0x4 | 0x100;
    Tag().Plugin.PluginClassName = TLumoContents("Plug");
    // Not compatible (no date bit), but the same data-field types.
    RFIDTagTypeRecord next = Gen2Tag();
    next.TagID = 41;
    next.Flags = 0;
    next.MaxRetryNumber = 5;
    next.MaxTagsToStop = 9;
    next.SetupFlags = 0x4;
    next.IsAntennaAvailable = 0;
    SetTable({next});
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, 41);
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 5);
    EXPECT_EQ(Tag().Settings.MaxTagsToStop, 2);
    EXPECT_EQ(Tag().Settings.AntennaOffset, 0);
    // Bit 4 is offered and kept; 0x100 stays as the selection left it.
    EXPECT_EQ(Tag().Settings.RfidFlags, 0x104u);
    EXPECT_EQ(Tag().DataFields[1].Blocks[0].Data, std::string(64, 'x'));
    EXPECT_EQ(Tag().Plugin.PluginClassName.narrow(), "Plug");

    // One byte more than the field holds: no match at all.
    Tag().DataFields[1].Blocks = {Block(std::string(65, 'x'))};
    next.TagID = 42;
    next.NumberOfBlocks = 8;
    SetTable({next});
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, -1);
}

// With the description emptied there is no name or size to compare, so the ID decides and the
// other name does no harm. The entry still has to hold the two blocks in use: 2 are enough, 1 is
// not. A successful match fills the description again and clears the flag, so the second half has
// to set the flag anew.
TEST_F(Match, AnUnreadableDescriptionMatchesByIdAlone)
{
    OnPlainTag();
    Tag().Info->Clear();
    Tag().InfoUnreadable = true;
    SetTable({Renamed(PlainTag(), TagPlain, "Other name", 2)});
    Tag().MatchPrinterTagTypes();
    EXPECT_FALSE(Tag().InfoUnreadable);
    EXPECT_EQ(Tag().TagId, TagPlain);
    EXPECT_EQ(std::string(Tag().Info->TagName), "Other name");
    EXPECT_EQ(Tag().DataFields[0].Blocks.size(), 2u);

    // Fewer blocks than the first field has: no match.
    Tag().InfoUnreadable = true;
    SetTable({Renamed(PlainTag(), TagPlain, "Other name", 1)});
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, -1);
}

// Two objects are needed here: one that takes its data from the tag, and one that merely has a
// field number left on it. The first returns to its own data, and both lose the field number. The
// tag itself is emptied, while the saved copy keeps the old ID and the 8 retries. The notes are
// compared as a whole list, so their order and number count too.
TEST_F(Match, NoMatchKeepsACopyAndObjectsFallBack)
{
    OnPlainTag();
    TObject* object = OnTag(1, 2);
    TObject* plain = Add(2, "Plain", RECT{0, 0, 10, 10});
    plain->RfidField = 2;
    label->RfidObjectsPresent = true;
    label->RfidText = TLumoContents("uid");
    SetTable({Gen2Tag()});
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, -1);
    EXPECT_FALSE(Tag().Info);
    EXPECT_EQ(Tag().GetDataFieldCount(), 0);
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 1);
    ASSERT_TRUE(label->SavedRfidTag);
    EXPECT_EQ(label->SavedRfidTag->TagId, TagPlain);
    EXPECT_EQ(label->SavedRfidTag->Settings.NumberOfRetries, 8);
    EXPECT_EQ(object->DataSource, DataSourceOwn);
    EXPECT_EQ(object->RfidField, 0);
    EXPECT_EQ(plain->RfidField, 0);
    EXPECT_FALSE(label->RfTagInLabel);
    EXPECT_FALSE(label->RfidObjectsPresent);
    EXPECT_TRUE(label->RfidText.empty());
    EXPECT_EQ(Notes(), (std::vector<int32_t>{5511, 5512, 5513, 1367}));
}

struct RestoreCase {
    const char* what;
    int32_t answer;
    int tagId;
    bool inUse;
};

class RfidRestore : public Match, public ::testing::WithParamInterface<RestoreCase> {};

// The first table has no match and causes the copy to be saved. The second offers the old type
// again, which asks the user exactly once, so the recorder with the prepared answer has to exist
// before that call. Only the yes case brings back the tag and its use in the label; an OK answer
// does not count as consent.
TEST_P(RfidRestore, TheSavedCopyComesBackWhenTheUserAgrees)
{
    const RestoreCase& c = GetParam();
    OnPlainTag();
    SetTable({Gen2Tag()});
    Tag().MatchPrinterTagTypes();
    ASSERT_EQ(Tag().TagId, -1);
    // The first match left its notes here. Without clearing them the check at the end could not
    // show that the question adds none.
    label->NoteCodes.clear();
    edittest::TDetailRecorder shown;
    shown.Answer = c.answer;
    SetTable({PlainTag()});
    Tag().MatchPrinterTagTypes();
    ASSERT_EQ(shown.Shown.size(), 1u) << c.what;
    EXPECT_EQ(shown.Shown[0].number, 6527) << c.what;
    EXPECT_EQ(Tag().TagId, c.tagId) << c.what;
    EXPECT_EQ(label->RfTagInLabel, c.inUse) << c.what;
    // After a refusal the tag has no data field, so DataFields[0] may be read only when the copy
    // came back.
    if (c.tagId != -1) {
        EXPECT_EQ(Tag().Settings.NumberOfRetries, 8) << c.what;
        EXPECT_EQ(Tag().DataFields[0].Blocks[0].Data, "AB") << c.what;
    }
    EXPECT_TRUE(Notes().empty()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, RfidRestore,
                         ::testing::Values(RestoreCase{"yes", MSG_ANSWER_YES, TagPlain, true},
                                           RestoreCase{"no", MSG_ANSWER_OK, -1, false}),
                         [](const auto& info) { return std::string(info.param.what); });

// The second match starts from a tag that is already empty. It must not save that empty state over
// the first copy, whose ID would then be -1, nor report the same loss to the user twice.
TEST_F(Match, ARestoredCopyWithoutMatchStaysSavedWithoutNotes)
{
    OnPlainTag();
    SetTable({});
    Tag().MatchPrinterTagTypes();
    label->NoteCodes.clear();
    Tag().MatchPrinterTagTypes();
    EXPECT_EQ(Tag().TagId, -1);
    ASSERT_TRUE(label->SavedRfidTag);
    EXPECT_EQ(label->SavedRfidTag->TagId, TagPlain);
    EXPECT_TRUE(Notes().empty());
}

// ---------------------------------------------------------------- reserved blocks

struct ShiftCase {
    const char* what;
    int oldStart, newStart, newCount;
    std::vector<std::string> before;
    std::vector<std::string> after;
};

class RfidShift : public Match, public ::testing::WithParamInterface<ShiftCase> {};

TEST_P(RfidShift, BlocksLeaveTheNewReservedArea)
{
    const ShiftCase& c = GetParam();
    Tag().SelectTag(TagPlain, false);
    // The old start is written into the tag's own description and the new area comes with the
    // entry, because MoveReservedBlocks works from these two. The table is not involved.
    Tag().Info->ReservedBlocksStartingPosition = int16_t(c.oldStart);
    std::vector<TRFIDBlockData> blocks;
    for (const std::string& text : c.before)
        blocks.push_back(Block(text));
    Tag().DataFields[0].Blocks = blocks;
    RFIDTagTypeRecord entry = PlainTag();
    entry.ReservedBlocksStartingPosition = int16_t(c.newStart);
    entry.NumberOfReservedBlocks = int16_t(c.newCount);
    Tag().MoveReservedBlocks(entry);
    std::vector<std::string> after;
    for (const TRFIDBlockData& block : Tag().DataFields[0].Blocks)
        after.push_back(block.Data);
    EXPECT_EQ(after, c.after) << c.what;
}

// In the first case the area is 2 blocks long and "A" stands at index 1, so everything moves by
// one and the field grows from 4 to 5. In the second the move is also one, but the empty blocks at
// the end take it up and the size stays 4. A full field of 4 moved by 3 grows to 7. With another
// start nothing moves: start 2 and count 1 clear the blocks at index 2 and 3, and "E" stays where
// it was.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfidShift,
    ::testing::Values(
        // Both areas start at 0: the first block with data in blocks 0..2
        // moves behind the area, the rest with it; the field grows so that
        // the last blocks are not lost.
        ShiftCase{"shift", 0, 0, 2, {"", "A", "B", "C"}, {"", "", "A", "B", "C"}},
        ShiftCase{"shift from the first block", 0, 0, 1, {"A", "B", "", ""}, {"", "A", "B", ""}},
        ShiftCase{"shift of a full field", 0, 0, 3, {"A", "B", "C", "D"}, {"", "", "", "A", "B", "C", "D"}},
        // Another start: the blocks with data in the new area are cleared.
        ShiftCase{"clear", 1, 2, 1, {"A", "B", "C", "D", "E"}, {"A", "B", "", "", "E"}},
        // The area reaches past the blocks: only the blocks there are looked at.
        ShiftCase{"past the end", 2, 1, 100, {"A", "B", "C"}, {"A", "", ""}},
        ShiftCase{"unchanged area", 0, 0, 0, {"A"}, {"A"}}),
    [](const auto& info) { return std::to_string(info.index); });

// ---------------------------------------------------------------- editing

TEST_F(Match, ResetCopyBlocksAndVariables)
{
    OnPlainTag();
    // The ID matches the one in the second block from OnPlainTag, which is what the relinking
    // below looks for.
    TVar* var = AddVar(5, VarPrompted);
    Tag().Plugin.PluginSetupData = TLumoContents("setup");
    TRFIDTag copy(label.get());
    copy = Tag();
    EXPECT_EQ(copy.TagId, TagPlain);
    EXPECT_EQ(copy.Settings.NumberOfRetries, 8);
    EXPECT_TRUE(copy.Info && copy.Info->IsSame(*Tag().Info));
    EXPECT_EQ(copy.DataFields[0].Blocks[0].Data, "AB");
    EXPECT_EQ(copy.Plugin.PluginSetupData.narrow(), "setup");

    // Blocks bound to ID 5 take the variable object.
    copy.RelinkVariable(var, 5);
    // The block with plain text carries no variable ID and must stay unbound.
    EXPECT_EQ(copy.DataFields[0].Blocks[1].Var, var);
    EXPECT_EQ(copy.DataFields[0].Blocks[0].Var, nullptr);

    // A reference into copy.DataFields. It must not be used after copy.Reset() below, which
    // removes the data fields.
    TRFIDTagData& field = copy.DataFields[0];
    field.AddBlock(Block("CD"));
    EXPECT_EQ(field.NumberOfBlocks(), 3);
    field.RemoveLastBlock();
    field.RemoveLastBlock();
    EXPECT_EQ(field.NumberOfBlocks(), 1);
    EXPECT_EQ(field.Blocks[0].Data, "AB");
    // One block is left here, so the second of these calls meets an empty field and has to leave
    // it at 0.
    field.RemoveLastBlock();
    field.RemoveLastBlock();
    EXPECT_EQ(field.NumberOfBlocks(), 0);

    // A reset tag is more than an unselected one: settings, data fields, description and plug-in
    // data all return to their starting state, here with 1 retry and no attenuation.
    copy.Reset();
    EXPECT_EQ(copy.TagId, -1);
    EXPECT_EQ(copy.Settings.NumberOfRetries, 1);
    EXPECT_EQ(copy.Settings.PowerAttenuation, 0);
    EXPECT_EQ(copy.GetDataFieldCount(), 0);
    EXPECT_FALSE(copy.Info);
    EXPECT_TRUE(copy.Plugin.PluginSetupData.empty());
}

// ---------------------------------------------------------------- command 6136

TEST_F(Match, EncodeSettingsByteByByteAndOnTheVirtualDriver)
{
    OnPlainTag();
    // Fresh settings replace those from OnPlainTag, so the bytes below depend only on the values
    // set here.
    Tag().Settings = TRFIDEncodeSettings(label.get());
    Tag().Settings.AntennaOffset = -2;
    Tag().Settings.NumberOfRetries = 3;
    Tag().Settings.RfidFlags = 0x12345678;
    Tag().Settings.MaxTagsToStop = 4;
    Tag().Settings.PowerAttenuation = 5;
    // Filled with a value other than zero, so any byte that Encode leaves unwritten shows up in
    // the comparison.
    std::vector<BYTE> payload(144, 0xCC);
    Tag().EncodeRecord().Encode(payload.data());
    std::vector<BYTE> expected(144, 0);
    // Numbers are stored low byte first: the record size 144 as 144, 0, the offset -2 as 0xFE,
    // 0xFF in two's complement, and the flags 0x12345678 as 0x78, 0x56, 0x34, 0x12. These are 18
    // bytes, and the other 126 of the record have to be zero.
    const BYTE head[] = {144, 0, TagPlain, 0, 0xFE, 0xFF, 0, 0, 3, 0, 0x78, 0x56, 0x34, 0x12, 4, 0, 5, 0};
    std::memcpy(expected.data(), head, sizeof head);
    EXPECT_EQ(payload, expected);

    // The virtual driver decodes it into one print-file line.
    TVirtualPrinterProfile profile;
    const TDevModeBuffer devMode = MakeVirtualDevMode("Shelf", profile);
    TVirtualDriverProtocol driver(profile.Driver, devMode);
    // Six bytes of header precede the record: a length that does not count its own two bytes (150
    // - 2 = 148), the command number, and a word that starts at zero. Handle gets the same buffer
    // for input and reply, so after the call that third word holds the result, 1 on success.
    std::vector<char> packet(6 + payload.size());
    WriteLE16(packet.data(), uint16_t(packet.size() - 2));
    WriteLE16(packet.data() + 2, 6136);
    std::memcpy(packet.data() + 6, payload.data(), payload.size());
    std::string log;
    EXPECT_EQ(driver.Handle(packet.data(), int(packet.size()), packet.data(), int(packet.size()), log),
              int(packet.size()));
    EXPECT_EQ(log, "DRIVER 6136 RFID TAG 11 ANTENNA -2 RETRIES 3 FLAGS 0x12345678 STOP 4 POWER 5\n");
    EXPECT_EQ(int16_t(ReadLE16(packet.data() + 4)), 1);

    // A record of another size is refused: the job fails.
    std::vector<char> shortPacket(6 + 100, 0);
    // The length word agrees with the shorter packet, 106 - 2 = 104, so the refusal comes from the
    // record's size of 100 and not from a broken header.
    WriteLE16(shortPacket.data(), uint16_t(shortPacket.size() - 2));
    WriteLE16(shortPacket.data() + 2, 6136);
    log.clear();
    EXPECT_LT(driver.Handle(shortPacket.data(), int(shortPacket.size()), shortPacket.data(),
                            int(shortPacket.size()), log),
              0);
    EXPECT_EQ(log, "DRIVER 6136 MALFORMED SIZE 100\n");
    // Without a printer context nothing is sent.
    EXPECT_LT(Tag().SendSettings(nullptr), 0);
}

} // namespace

}  // namespace trfid_match_test
