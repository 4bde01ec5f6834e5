// The label's RFID settings in the label file (binary and text form), the
// text blocks, and the RFID settings file.
#include "tests/designer/model/RfidTestSupport.h"
#include "tests/designer/LabelStreamTestSupport.h"

#include "components/lgood/TIO.h"
#include "designer/model/objects/TText.h"
#include "designer/model/printing/TRFIDTagManager.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/services/TLumoProfile.h"
#include "designer/model/variables/TPromptVar.h"
#include "designer/model/variables/TVar.h"
#include "platform/win/folders/Folders.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

namespace trfid_tag_manager_test {

using namespace rfidtest;

namespace {

// Fills a label with RFID settings, sends them through the label streams, the text blocks or the
// settings file, and checks what a second label or the same tag holds after reading. Fill sets
// values that are easy to tell apart, the TStore keeps what was written, and ExpectSameTag
// compares the label read with the fixture's own. Further tests withhold sub-streams, leave out
// keys or give impossible counts, and check which defaults apply or that nothing changed. Some of
// them use files in the program folder and desktop globals, which they put back at the end.
std::string ReadAll(const std::string& path)
{
    // Opened in binary mode so that line ends are compared as they stand in the file; the formats
    // write "\r\n".
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void ExpectSameField(const TRFIDTagData& a, const TRFIDTagData& b, const std::string& what)
{
    // The loop below indexes both lists, so unequal sizes have to leave the function here.
    ASSERT_EQ(a.Blocks.size(), b.Blocks.size()) << what;
    for (size_t j = 0; j < a.Blocks.size(); ++j) {
        const TRFIDBlockData& x = a.Blocks[j];
        const TRFIDBlockData& y = b.Blocks[j];
        EXPECT_EQ(x.nNum, y.nNum) << what << j;
        EXPECT_EQ(x.nType, y.nType) << what << j;
        EXPECT_EQ(x.Data, y.Data) << what << j;
        EXPECT_EQ(x.BoundVarId(), y.BoundVarId()) << what << j;
        // Each label owns its variable objects, so the pointers differ by nature. What must agree
        // is whether a block is bound, and the ID above tells to which variable.
        EXPECT_EQ(x.Var != nullptr, y.Var != nullptr) << what << j;
        EXPECT_EQ(x.bBlockLocked, y.bBlockLocked) << what << j;
        EXPECT_EQ(x.nFieldNameID, y.nFieldNameID) << what << j;
        EXPECT_EQ(x.nFieldLength, y.nFieldLength) << what << j;
    }
    EXPECT_EQ(a.IsEPC, b.IsEPC) << what;
    EXPECT_EQ(a.EPCHeader, b.EPCHeader) << what;
    EXPECT_EQ(a.EPCEncodingID, b.EPCEncodingID) << what;
    EXPECT_EQ(a.FieldTypeID, b.FieldTypeID) << what;
    EXPECT_EQ(a.IsReadStoreRequired, b.IsReadStoreRequired) << what;
    EXPECT_EQ(a.ReadStoreDataFormat, b.ReadStoreDataFormat) << what;
    EXPECT_EQ(a.OldFieldTypeFlags, b.OldFieldTypeFlags) << what;
    EXPECT_EQ(a.OldReadStoreDataFormat1, b.OldReadStoreDataFormat1) << what;
    EXPECT_EQ(a.OldReadStoreDataFormat2, b.OldReadStoreDataFormat2) << what;
    EXPECT_EQ(a.nBlockStart, b.nBlockStart) << what;
    EXPECT_EQ(a.nBlockLockStart, b.nBlockLockStart) << what;
    EXPECT_EQ(a.nBlockLockNumber, b.nBlockLockNumber) << what;
    EXPECT_EQ(a.bHasUnifiedBlocks, b.bHasUnifiedBlocks) << what;
}

void ExpectSameSettings(const TRFIDEncodeSettings& a, const TRFIDEncodeSettings& b, const std::string& what)
{
    EXPECT_EQ(a.AntennaOffset, b.AntennaOffset) << what;
    EXPECT_EQ(a.NumberOfRetries, b.NumberOfRetries) << what;
    EXPECT_EQ(a.RfidFlags, b.RfidFlags) << what;
    EXPECT_EQ(a.MaxTagsToStop, b.MaxTagsToStop) << what;
    EXPECT_EQ(a.PowerAttenuation, b.PowerAttenuation) << what;
}

class RfidStream : public RfidFixture {
protected:
    // A label of the tag type with settings, blocks with awkward texts, a
    // bound variable, EPC values, the plug-in and objects on the tag.
    void Fill(int tagId)
    {
        // A variable the label file keeps (a prompted one).
        auto* var = new TPromptVar(label.get(), 10005);
        // The label file keeps variables of this kind, and the blocks and the text object below
        // refer to it by its ID 10005.
        var->InputType = VarPrompted;
        std::snprintf(var->Name, sizeof var->Name, "Tagged");
        var->LongName = var->Name;
        var->Length = 4;
        label->GetVariables().Add(var);
        // Selecting the tag comes first because it creates the data fields and the Info that the
        // lines below fill in.
        Tag().SelectTag(tagId, false);
        TRFIDEncodeSettings& s = Tag().Settings;
        s.AntennaOffset = 12;
        s.NumberOfRetries = 4;
        // The top bit is set, so the value does not fit a signed 32-bit number and shows whether
        // the flags pass through each form unharmed.
        s.RfidFlags = 0x80000011u;
        s.MaxTagsToStop = 3;
        s.PowerAttenuation = 6;
        // Counts the data fields, so that names, headers and encoding IDs differ from field to
        // field and a mixed-up order would be noticed.
        int n = 0;
        for (TRFIDTagData& field : Tag().DataFields) {
            // Texts that could upset a format of key=value lines: line breaks followed by what
            // looks like another key, blanks at the edges, a leading quote, an equals sign and a
            // literal <CR> token.
            const std::vector<std::string> texts = {"plain", "line\r\nbreak=1\r\n0Block0VarID=9", " edges ",
                                                    "\"quoted", "a=b", "<CR> token"};
            for (size_t j = 0; j < texts.size(); ++j) {
                TRFIDBlockData block = Block(texts[j], -1, j == 1 ? RfidBlockHex : 4);
                block.nNum = int(j) + 1;
                block.bBlockLocked = int(j % 2);
                // Blocks with an even number are locked, since the number is j + 1: 2, 4 and 6 of
                // the six. The test with missing sub-streams relies on this pattern.
                block.nFieldNameID = 100 + n;
                block.nFieldLength = int(j) * 3;
                field.AddBlock(block);
            }
            // The third block is bound both by ID and by pointer, as a loaded label has it; the
            // file can carry the ID alone, and reading has to find the variable again.
            field.Blocks[2].VarID = 10005;
            field.Blocks[2].Var = var;
            field.IsEPC = n == 0;
            field.EPCHeader = 0xE0000000u + uint32_t(n);
            field.EPCEncodingID = 7 + uint32_t(n);
            field.IsReadStoreRequired = n == 1;
            field.ReadStoreDataFormat = 0x41;
            field.OldFieldTypeFlags = 2;
            field.OldReadStoreDataFormat1 = 3;
            field.OldReadStoreDataFormat2 = 4;
            field.nBlockStart = 1;
            field.nBlockLockStart = 2;
            field.nBlockLockNumber = 3;
            field.bHasUnifiedBlocks = true;
            ++n;
        }
        Tag().Info->BlockLockTableItem[3] = 33;
        // The blanks around the ID must survive, so a reader that trims its values would fail the
        // comparison of Info.
        Tag().Info->SetUniqueIDValue(" uid ");
        Tag().Plugin.PluginClassName = TLumoContents("Plugin.Class");
        Tag().Plugin.PluginSetupData = TLumoContents("setup\r\ndata");
        label->RfTagInLabel = true;
        label->RfidSpare = true;
        label->RfidText = TLumoContents("E00401");
        auto* text = new TText(label.get(), 1);
        text->Name = "Tagged";
        text->Rect = RECT{100, 200, 1100, 700};
        text->DataSource = DataSourceRfid;
        text->RfidField = tagId == TagGen2 ? 4 : 2;
        text->RfidLength = 4;
        // The label file keeps variables that objects use.
        text->Var = var;
        // The variable is assigned directly, so its use count is raised by hand; otherwise it
        // would look unused when the label is written.
        ++var->UseCount;
        label->AddObject(text, false);
        // Runs after the object is on the label, because it looks through the objects to set
        // RfidObjectsPresent.
        Tag().RecheckRfidObjects(nullptr);
        ASSERT_TRUE(label->RfidObjectsPresent);
    }
    // A reader that does not know the tag type keeps no default power
    // attenuation: the label file does not store it.
    void ExpectSameTag(TLabel& read, const std::string& what, bool readerKnowsTags = true)
    {
        TRFIDTag& a = Tag();
        TRFIDTag& b = *read.GetRFIDTag();
        EXPECT_EQ(b.TagId, a.TagId) << what;
        ExpectSameSettings(a.Settings, b.Settings, what);
        ASSERT_EQ(b.GetDataFieldCount(), a.GetDataFieldCount()) << what;
        for (int i = 0; i < a.GetDataFieldCount(); ++i)
            ExpectSameField(a.DataFields[size_t(i)], b.DataFields[size_t(i)], what + " field " + std::to_string(i));
        ASSERT_TRUE(b.Info) << what;
        // A copy, so that the default power attenuation can be set to 0 for a reader without tag
        // tables while the fixture's own Info stays as it is.
        TRFIDTagInfo expected = *a.Info;
        if (!readerKnowsTags)
            expected.DefPowerAttenuation = 0;
        EXPECT_TRUE(b.Info->IsSame(expected)) << what;
        // A description that was read properly must not leave the mark that the tests with a
        // missing sub-stream 28 expect.
        EXPECT_FALSE(b.InfoUnreadable) << what;
        EXPECT_EQ(b.Plugin.PluginClassName.narrow(), a.Plugin.PluginClassName.narrow()) << what;
        EXPECT_EQ(b.Plugin.PluginSetupData.narrow(), a.Plugin.PluginSetupData.narrow()) << what;
        EXPECT_EQ(read.RfTagInLabel, label->RfTagInLabel) << what;
        EXPECT_EQ(read.RfidSpare, label->RfidSpare) << what;
        EXPECT_EQ(read.RfidObjectsPresent, label->RfidObjectsPresent) << what;
        EXPECT_EQ(read.RfidText.narrow(), label->RfidText.narrow()) << what;
        ASSERT_EQ(read.GetObjects().size(), label->GetObjects().size()) << what;
        // Fill adds a single object, so the front one is the text with the RFID source.
        const TObject* object = read.GetObjects().front();
        EXPECT_EQ(object->DataSource, DataSourceRfid) << what;
        EXPECT_EQ(object->RfidField, label->GetObjects().front()->RfidField) << what;
        EXPECT_EQ(object->RfidLength, 4) << what;
    }
};

struct RoundCase {
    streamtest::Form form;
    int tagId;
    // Whether the reading label gets the tag tables before it reads; without them it has to rely
    // on what the label file holds.
    bool readerKnowsTags;
};

class RfidRoundTrip : public RfidStream, public ::testing::WithParamInterface<RoundCase> {};

// The second round writes the label that was read, not the original, so a loss that shows up only
// after a load and save is found as well. Both results are compared with the fixture's label.
TEST_P(RfidRoundTrip, ReopensIdentical)
{
    const RoundCase& c = GetParam();
    const std::string what = std::string(streamtest::FormName(c.form)) + " tag " + std::to_string(c.tagId);
    Fill(c.tagId);
    streamtest::TStore store;
    ASSERT_TRUE(streamtest::Write(*label, c.form, store)) << what;
    TLabel read;
    if (c.readerKnowsTags)
        read.GetSVisor().SetRfidTables({PlainTag(), Gen2Tag(), OldTag()}, Fields());
    ASSERT_TRUE(streamtest::Read(read, c.form, store)) << what;
    ExpectSameTag(read, what, c.readerKnowsTags);
    // Written again, it reads the same once more.
    streamtest::TStore again;
    ASSERT_TRUE(streamtest::Write(read, c.form, again)) << what;
    TLabel third;
    ASSERT_TRUE(streamtest::Read(third, c.form, again)) << what;
    // The third label gets no tag tables, whatever the case says, so the default power attenuation
    // is expected to be 0.
    ExpectSameTag(third, what + " again", false);
}

INSTANTIATE_TEST_SUITE_P(Cases, RfidRoundTrip,
                         ::testing::Values(RoundCase{streamtest::Form::Slots, TagPlain, true},
                                           RoundCase{streamtest::Form::Slots, TagGen2, false},
                                           RoundCase{streamtest::Form::Single, TagGen2, true},
                                           RoundCase{streamtest::Form::Text, TagPlain, false},
                                           RoundCase{streamtest::Form::Text, TagGen2, true}),
                         [](const auto& info) { return std::to_string(info.index); });

TEST_F(RfidStream, TheDocumentedExampleLoadsAndWritesBackUnchanged)
{
    // docs/label-text-format.md shows the RFID sections of this file.
    const std::string source = std::string(KAVEX_TEST_DATA) + "/labels/rfid.lbt";
    streamtest::TStore store;
    // If the example file is absent, the text form of a freshly filled label is printed before the
    // test fails, which shows what such a file looks like.
    if (!std::filesystem::exists(source)) {
        Fill(TagGen2);
        ASSERT_TRUE(streamtest::Write(*label, streamtest::Form::Text, store));
        std::cout << ReadAll(store.path);
        FAIL() << "the example label is missing: " << source;
    }
    // The test reads a copy at the store's path, so the file among the test data is not touched.
    std::filesystem::copy_file(source, store.path, std::filesystem::copy_options::overwrite_existing);
    TLabel read;
    ASSERT_TRUE(streamtest::Read(read, streamtest::Form::Text, store));
    const TRFIDTag& tag = *read.GetRFIDTag();
    EXPECT_EQ(tag.TagId, TagGen2);
    EXPECT_EQ(tag.Settings.NumberOfRetries, 4);
    ASSERT_EQ(tag.GetDataFieldCount(), 3);
    // Six blocks, one for each of the texts that Fill uses.
    ASSERT_EQ(tag.DataFields[1].NumberOfBlocks(), 6);
    // The line breaks and the would-be key belong to the value and must not be taken for lines of
    // the block.
    EXPECT_EQ(tag.DataFields[1].Blocks[1].Data, "line\r\nbreak=1\r\n0Block0VarID=9");
    EXPECT_EQ(tag.DataFields[1].Blocks[2].BoundVarId(), 10005);
    // The label text names the variable by ID, so a pointer here shows that the link was made
    // again on reading.
    EXPECT_NE(tag.DataFields[1].Blocks[2].Var, nullptr);
    EXPECT_EQ(std::string(tag.Info->TagName), "Gen2 EPC");
    EXPECT_TRUE(read.RfTagInLabel);
    streamtest::TStore again;
    // The second store gets its own file name, so that the comparison below is between two
    // separate files.
    again.path = testsupport::HomePath("again.lbt");
    ASSERT_TRUE(streamtest::Write(read, streamtest::Form::Text, again));
    EXPECT_EQ(ReadAll(again.path), ReadAll(source));
}

TEST_F(RfidStream, ALabelWithoutTagAnnouncesNothing)
{
    streamtest::TStore store;
    ASSERT_TRUE(streamtest::Write(*label, streamtest::Form::Slots, store));
    TLabel read;
    ASSERT_TRUE(streamtest::Read(read, streamtest::Form::Slots, store));
    EXPECT_EQ(read.GetRFIDTag()->GetTagId(), -1);
    EXPECT_FALSE(read.GetRFIDTag()->Info);
    // The count is asked first, because indexing a slot that does not exist would add an entry
    // without a stream.
    EXPECT_TRUE(store.slots.count(30) == 0 || store.slots[30]->str().empty());
}

struct MissingCase {
    const char* what;
    // Numbers of the sub-streams that the reader is told are not there; they are written all the
    // same.
    std::set<int> missing;
};

class RfidMissing : public RfidStream, public ::testing::WithParamInterface<MissingCase> {};

// Sub-stream 30 decides the outcome. While it is there, it brings back all three data fields and
// the settings, even with 28 missing. Without it the older sub-streams give just the first data
// field, and each one that is missing resets its own part: without 20, for instance, the retries
// are 1 and no block is locked.
TEST_P(RfidMissing, EachSubStreamFallsBackToItsDefaults)
{
    const MissingCase& c = GetParam();
    Fill(TagGen2);
    streamtest::TStore store;
    ASSERT_TRUE(streamtest::Write(*label, streamtest::Form::Slots, store));
    store.missing = c.missing;
    TLabel read;
    ASSERT_TRUE(streamtest::Read(read, streamtest::Form::Slots, store)) << c.what;
    const TRFIDTag& tag = *read.GetRFIDTag();
    // True when the text blocks are present, which changes what the other missing sub-streams can
    // do.
    const bool text = !c.missing.count(30);
    const auto gone = [&](int n) { return c.missing.count(n) != 0; };
    EXPECT_EQ(tag.TagId, gone(10) && !text ? -1 : TagGen2) << c.what;
    ASSERT_EQ(tag.GetDataFieldCount(), text ? 3 : 1) << c.what;
    const TRFIDTagData& first = tag.DataFields[0];
    if (!text) {
        // Only the first data field lives in the data record.
        EXPECT_EQ(first.NumberOfBlocks(), gone(10) ? 0 : 6) << c.what;
        EXPECT_EQ(tag.Settings.AntennaOffset, gone(10) ? 0 : 12) << c.what;
        EXPECT_EQ(tag.Settings.NumberOfRetries, gone(20) ? 1 : 4) << c.what;
        EXPECT_EQ(first.IsEPC, !gone(22) && !gone(10)) << c.what;
        EXPECT_EQ(tag.Settings.RfidFlags, gone(22) ? 0u : 0x80000011u) << c.what;
        EXPECT_EQ(tag.Settings.MaxTagsToStop, gone(23) ? 0 : 3) << c.what;
        EXPECT_EQ(first.EPCEncodingID, gone(28) || gone(10) ? 0u : 7u) << c.what;
        // The locks are kept in sub-stream 20; when it is there, the even block numbers 2, 4 and 6
        // are locked, as Fill set them.
        for (const TRFIDBlockData& block : first.Blocks)
            EXPECT_EQ(block.bBlockLocked, gone(20) ? 0 : int(block.nNum % 2 == 0)) << c.what;
        // Without the text blocks, a missing description has to be marked on the tag and not pass
        // silently.
        EXPECT_EQ(tag.InfoUnreadable, gone(28)) << c.what;
    } else {
        ExpectSameSettings(Tag().Settings, tag.Settings, c.what);
        // The third field is a good witness, as the older sub-streams hold the first one alone.
        ExpectSameField(Tag().DataFields[2], tag.DataFields[2], c.what);
    }
    // The plug-in values need both sub-streams: with 30 missing they stay empty although 42 is
    // there.
    EXPECT_EQ(tag.Plugin.PluginSetupData.narrow(), gone(42) || !text ? "" : "setup\r\ndata") << c.what;
    EXPECT_EQ(tag.Plugin.PluginClassName.narrow(), gone(42) || !text ? "" : "Plugin.Class") << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RfidMissing,
    ::testing::Values(MissingCase{"retries, EPC, tags to stop, field names, text blocks", {20, 22, 23, 28, 30, 42}},
                      MissingCase{"no text blocks", {30}},
                      MissingCase{"no plug-in", {42}},
                      MissingCase{"no description, no text blocks", {28, 30}},
                      MissingCase{"no description, text blocks kept", {28}}),
    [](const auto& info) { return std::to_string(info.index); });

// ---------------------------------------------------------------- text blocks

// A stream whose sub-streams 30 and 42 hold the given blocks.
struct BlockStream {
    std::stringstream s30, s42;
    // Declared after the two streams, so that it is destroyed before them; it works on them
    // through their addresses.
    TIO io;
    // Writes the three texts of sub-stream 30 in the order settings, data fields, tag type, and
    // the plug-in's class and setup data into 42. The order is part of the format, as the texts
    // carry no name of their own.
    BlockStream(const std::string& settings, const std::string& fields, const std::string& tagType)
    {
        io.AttachOutStream(30, &s30);
        io.AttachOutStream(42, &s42);
        WriteInStream(io, 30, [&] {
            io.WriteString(nullptr, settings);
            io.WriteString(nullptr, fields);
            io.WriteString(nullptr, tagType);
        });
        WriteInStream(io, 42, [&] {
            io.WriteString(nullptr, "PluginClassName=P\r\n");
            io.WriteContents(nullptr, TLumoContents("S"));
        });
        // The same object now changes from writing to reading, so the output streams are let go
        // before they are attached as input.
        io.DetachAll();
        io.AttachInStream(30, &s30);
        io.AttachInStream(42, &s42);
    }
};

TEST_F(RfidStream, TextBlocksTakeTheirOwnDefaultsAndBounds)
{
    Tag().SelectTag(TagPlain, false);
    Tag().DataFields[0].AddBlock(Block("kept"));
    // An entry beyond the table size given below, set beforehand to see whether reading leaves it
    // alone.
    Tag().Info->BlockLockTableItem[5] = 55;
    BlockStream s("AntennaOffset=4\r\n", "NumOfDataFields=0\r\n",
                  "TagID=11\r\nBlockLockSize=3\r\nBlockLockTableItem0=1\r\nBlockLockTableItem1=2\r\n"
                  "BlockLockTableItem2=3\r\nBlockLockTableItem3=4\r\n");
    TRFIDTagManager manager(&Tag(), label.get(), &s.io, nullptr);
    // Kind 1 reads from the attached streams; kind 2, used further down, goes through the
    // manager's own file.
    EXPECT_EQ(manager.Read(1), 1);
    EXPECT_EQ(Tag().Settings.AntennaOffset, 4);
    // In a text block a missing key gives -1 for the retries, tags to stop and attenuation. The
    // settings file has other defaults for the same values: 1, 0 and 0.
    EXPECT_EQ(Tag().Settings.NumberOfRetries, -1);
    EXPECT_EQ(Tag().Settings.MaxTagsToStop, -1);
    EXPECT_EQ(Tag().Settings.PowerAttenuation, -1);
    // Three lock entries are read; the others keep their values.
    EXPECT_EQ(Tag().Info->BlockLockTableItem[2], 3);
    // The text gives this entry the value 4, but with a BlockLockSize of 3 just the entries 0 to 2
    // are taken, so it is 0.
    EXPECT_EQ(Tag().Info->BlockLockTableItem[3], 0);
    EXPECT_EQ(Tag().Info->BlockLockTableItem[5], 55);
    // No data fields in the block: the one field read before stays.
    ASSERT_EQ(Tag().GetDataFieldCount(), 1);
    EXPECT_EQ(Tag().DataFields[0].Blocks[0].Data, "kept");
    EXPECT_EQ(Tag().Plugin.PluginClassName.narrow(), "P");

    // Counts larger than the block could hold are bounded by it.
    BlockStream big("", "NumOfDataFields=2000000000\r\n0NumberOfBlocks=2000000000\r\n", "TagID=11\r\n");
    TRFIDTagManager second(&Tag(), label.get(), &big.io, nullptr);
    EXPECT_EQ(second.Read(1), 1);
    // Two billion fields and blocks are asked for in a block of two lines. The count is cut down
    // to what so short a text could hold, so no huge list is built.
    EXPECT_LE(Tag().GetDataFieldCount(), 3);
    EXPECT_LE(Tag().DataFields[0].NumberOfBlocks(), 3);
    EXPECT_EQ(Tag().DataFields[0].ReadStoreDataFormat, 128u);
    // The text describes no block at all, so the ones that exist carry the defaults: type 4 and no
    // variable.
    EXPECT_EQ(Tag().DataFields[0].Blocks[0].nType, 4);
    EXPECT_EQ(Tag().DataFields[0].Blocks[0].VarID, -1);
}

TEST(RfidBlockValue, PlainValuesStayAndOthersReadBack)
{
    EXPECT_EQ(EncodeRfidBlockValue("plain value"), "plain value");
    EXPECT_EQ(EncodeRfidBlockValue("a=b"), "a=b");
    for (const std::string& value : {std::string("two\r\nlines"), std::string(" edges "), std::string("\"q"),
                                    std::string("\"both\""), std::string("<CR>\t")}) {
        const std::string block = "Data=" + EncodeRfidBlockValue(value) + "\r\nNext=1\r\n";
        // The first line feed in the whole text must be the one that ends the Data line. For
        // "Data=abc\r\nNext" the break starts at 8 and its line feed is at 9, so an encoded value
        // with a line feed inside would give a smaller number.
        EXPECT_EQ(block.find('\n'), block.find("\r\nNext") + 1) << value;
        TLumoProfile profile = TLumoProfile::TLumoProfileFromText(block);
        EXPECT_EQ(DecodeRfidBlockValue(block, "Data", profile.GetStringValue("Data", "")), value) << value;
        // Reading the key after the value shows that the value did not swallow the next line or
        // break off early.
        EXPECT_EQ(profile.GetInt("Next", 0), 1) << value;
    }
}

// ---------------------------------------------------------------- the settings file

class RfidFile : public RfidStream {
protected:
    std::string Path(const char* name) const { return testsupport::HomePath(name); }
    // The temporary stream closes at the end of the statement, so the file is complete on disk
    // when the caller goes on to import it.
    static void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
};

TEST_F(RfidFile, ExportAndImportRoundTrip)
{
    Fill(TagGen2);
    const std::string path = Path("tag.rfid");
    ASSERT_EQ(ExportRfidSettings(*label, path, nullptr), 1);
    TLabel read;
    read.GetSVisor().SetRfidTables({PlainTag(), Gen2Tag(), OldTag()}, Fields());
    ASSERT_EQ(ImportRfidSettings(read, path, nullptr), 1);
    const TRFIDTag& tag = *read.GetRFIDTag();
    EXPECT_EQ(tag.TagId, TagGen2);
    EXPECT_TRUE(read.RfTagInLabel);
    ExpectSameSettings(Tag().Settings, tag.Settings, "file");
    ASSERT_EQ(tag.GetDataFieldCount(), 3);
    for (size_t i = 0; i < 3; ++i) {
        // The file keeps the fields' values and their number of blocks.
        TRFIDTagData expected = Tag().DataFields[i];
        // The settings file keeps the number of blocks but not their contents, so the expected
        // field has as many blocks, all with default values.
        expected.Blocks.assign(expected.Blocks.size(), TRFIDBlockData());
        ExpectSameField(expected, tag.DataFields[i], "file field");
    }
    EXPECT_EQ(tag.Plugin.PluginClassName.narrow(), "Plugin.Class");
    EXPECT_EQ(tag.Plugin.PluginSetupData.narrow(), "setup\r\ndata");
    // The user's file is still there.
    EXPECT_TRUE(std::filesystem::exists(path));

    // A file that cannot be written answers 0 and leaves no file behind.
    EXPECT_EQ(ExportRfidSettings(*label, path + "/inside.rfid", nullptr), 0);
}

TEST_F(RfidFile, MissingKeysTakeTheirDefaults)
{
    const std::string path = Path("min.rfid");
    // The smallest useful file: a tag ID, one field and its block count. What it leaves out has to
    // come from the defaults checked below.
    Write(path, "[RFIDData]\r\nnID=11\r\nNumOfDataFields=1\r\n[RFIDDataField0]\r\nnBlocks=2\r\n");
    label->RfTagInLabel = true;
    ASSERT_EQ(ImportRfidSettings(*label, path, nullptr), 1);
    EXPECT_EQ(Tag().TagId, TagPlain);
    // It was on before the import, and the file has no key for it, so a missing key switches the
    // tag off and does not keep the old setting.
    EXPECT_FALSE(label->RfTagInLabel);
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 1);
    EXPECT_EQ(Tag().Settings.MaxTagsToStop, 0);
    EXPECT_EQ(Tag().Settings.PowerAttenuation, 0);
    EXPECT_EQ(Tag().Settings.RfidFlags, 0u);
    ASSERT_EQ(Tag().GetDataFieldCount(), 1);
    EXPECT_EQ(Tag().DataFields[0].NumberOfBlocks(), 2);
    EXPECT_EQ(Tag().DataFields[0].ReadStoreDataFormat, 128u);
    EXPECT_EQ(Tag().DataFields[0].OldReadStoreDataFormat2, 128u);
}

// Switching the tag on through the file lets the parameters kept from the
// last print send tag data again; nothing else touches them, and a label
// without kept parameters gets none.
TEST_F(RfidFile, SwitchingTheTagOnLetsTheKeptPrintParametersSendTagData)
{
    struct Case {
        bool before, after, kept;
        int expected;  // CanSendRFIDDataToPrinter afterwards, -1: none kept
    };
    const std::string path = Path("switch.rfid");
    for (const Case& c : {Case{false, true, true, 1}, Case{true, true, true, 0}, Case{false, false, true, 0},
                          Case{false, true, false, -1}}) {
        TLabel read;
        read.GetSVisor().SetRfidTables({PlainTag(), Gen2Tag(), OldTag()}, Fields());
        // Asked for only in the cases that keep parameters, since the last case needs a label on
        // which none were made. The value starts at 0, so a 1 afterwards comes from the import.
        if (c.kept)
            read.GetKeptPrintParams().CanSendRFIDDataToPrinter = 0;
        read.RfTagInLabel = c.before;
        Write(path, std::string("[GENERAL]\r\nbUseRFTagInLabel=") + (c.after ? "1" : "0") +
                        "\r\n[RFIDData]\r\nnID=11\r\nNumOfDataFields=0\r\n");
        ASSERT_EQ(ImportRfidSettings(read, path, nullptr), 1);
        const TProductionParams* kept = read.FindKeptPrintParams();
        // FindKeptPrintParams answers null when there are none, and the import must not have
        // created any.
        ASSERT_EQ(kept != nullptr, c.expected >= 0) << c.before << c.after;
        // From off to on the value goes from 0 to 1; from on to on, or off to off, it stays 0.
        if (kept)
            EXPECT_EQ(kept->CanSendRFIDDataToPrinter, c.expected) << c.before << c.after;
    }
}

struct BadFileCase {
    const char* what;
    std::string text;
};

class RfidBadFile : public RfidFile, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(RfidBadFile, ShowsTheMessageWithThePathAndChangesNothing)
{
    const BadFileCase& c = GetParam();
    // Must exist before the import, so that the message is recorded and can be counted.
    edittest::TDetailRecorder shown;
    Tag().SelectTag(TagGen2, false);
    // The tag, its three fields, the 8 retries and the switched-on label are a state no default
    // gives, so a half-applied import would show up below.
    Tag().Settings.NumberOfRetries = 8;
    label->RfTagInLabel = true;
    const std::string path = Path("bad.rfid");
    Write(path, c.text);
    EXPECT_EQ(ImportRfidSettings(*label, path, nullptr), 0) << c.what;
    // One message for one failed import, with the file's path as its parameter.
    ASSERT_EQ(shown.Shown.size(), 1u) << c.what;
    EXPECT_EQ(shown.Shown[0].number, 32551) << c.what;
    EXPECT_EQ(shown.Shown[0].parameter, "IniFileName=" + path) << c.what;
    EXPECT_EQ(Tag().TagId, TagGen2) << c.what;
    EXPECT_EQ(Tag().Settings.NumberOfRetries, 8) << c.what;
    EXPECT_EQ(Tag().GetDataFieldCount(), 3) << c.what;
    EXPECT_TRUE(label->RfTagInLabel) << c.what;
    // The user's file must be left as it was, even though it could not be used.
    EXPECT_EQ(ReadAll(path), c.text) << c.what;
}

// Counts that are negative or far too large refuse the whole file here, whereas the text blocks of
// a label cut them down and go on.
INSTANTIATE_TEST_SUITE_P(
    Cases, RfidBadFile,
    ::testing::Values(BadFileCase{"not a settings file", "just text\r\n"},
                      BadFileCase{"an empty file", ""},
                      BadFileCase{"a negative field count", "[RFIDData]\r\nnID=11\r\nNumOfDataFields=-1\r\n"},
                      BadFileCase{"a huge field count", "[RFIDData]\r\nNumOfDataFields=2000000000\r\n"},
                      BadFileCase{"a huge block count",
                                  "[RFIDData]\r\nNumOfDataFields=1\r\n[RFIDDataField0]\r\nnBlocks=99999999\r\n"},
                      BadFileCase{"a negative setup size", "[RFIDData]\r\n[RFIDPlugin]\r\nPluginSetupDataSize=-5\r\n"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(RfidFile, TheSetupSizeNeverOutgrowsTheValue)
{
    const std::string path = Path("setup.rfid");
    // The size claims two billion, but the value holds three characters once <CR> is turned back
    // into a carriage return, and those three are what is kept.
    Write(path, "[RFIDData]\r\nnID=11\r\n[RFIDPlugin]\r\nPluginSetupDataSize=2000000000\r\nPluginSetupData=a<CR>b\r\n");
    ASSERT_EQ(ImportRfidSettings(*label, path, nullptr), 1);
    EXPECT_EQ(Tag().Plugin.PluginSetupData.narrow(), "a\rb");
    Write(path, "[RFIDData]\r\nnID=11\r\n[RFIDPlugin]\r\nPluginSetupDataSize=3\r\nPluginSetupData=abcdef\r\n");
    ASSERT_EQ(ImportRfidSettings(*label, path, nullptr), 1);
    // The size counts one place more than the characters kept, so a size of 3 leaves "ab" of
    // "abcdef".
    EXPECT_EQ(Tag().Plugin.PluginSetupData.narrow(), "ab");
}

struct ReadStoreCase {
    const char* what;
    bool printerReadStore;
    bool lockedField;
    int fileValue;       // MSAccessMode in VRXConfig.cfg, -1: no file
    // The reply the recorder gives to the question: in the cases below 4 agrees and 1 declines.
    int32_t answer;
    // The value RfidSpare must have after the import: true when the printer can read and store and
    // a field requires it.
    bool flag;
    bool asked;
    bool switchedOn;
};

class RfidReadStore : public RfidFile, public ::testing::WithParamInterface<ReadStoreCase> {};

// The flag depends on the printer and the field alone, while the question also needs an existing
// VRXConfig.cfg. Agreeing switches the desktop setting on and writes 1 to both keys of that file;
// declining leaves the file's value and the flag as they are.
TEST_P(RfidReadStore, TheFlagAndThePrintManagerSettings)
{
    const ReadStoreCase& c = GetParam();
    edittest::TDetailRecorder shown;
    shown.Answer = c.answer;
    std::array<BYTE, 28> status{};
    // The printer's ability is a 16-bit little-endian word at offset 24 of the 28-byte status
    // record, and the label gets it through SetStatusRecord as if the driver had reported it.
    WriteLE16(status.data() + 24, c.printerReadStore ? 1 : 0);
    label->GetSVisor().SetStatusRecord(status);
    const std::string config = (std::filesystem::path(ProgramFolder()) / "VRXConfig.cfg").string();
    // The file lies in the program folder and not in the test's home, so one left from an earlier
    // case would change this one.
    std::filesystem::remove(config);
    if (c.fileValue >= 0)
        Write(config, "[Log]\r\nMSAccessMode=" + std::to_string(c.fileValue) + "\r\n");
    DeskTop.DetailedPrintingControl = false;
    DeskTop.EventLogEnabled = false;
    // Starts as the opposite of what is expected, so the import has to set the flag itself.
    label->RfidSpare = !c.flag;
    const std::string path = Path("store.rfid");
    Write(path, std::string("[RFIDData]\r\nnID=12\r\nNumOfDataFields=1\r\n[RFIDDataField0]\r\nFieldTypeID=4\r\n") +
                    "IsReadStoreRequired=" + (c.lockedField ? "1" : "0") + "\r\n");
    ASSERT_EQ(ImportRfidSettings(*label, path, nullptr), 1) << c.what;
    EXPECT_EQ(label->RfidSpare, c.flag) << c.what;
    const bool asked = std::any_of(shown.Shown.begin(), shown.Shown.end(), [](auto& s) { return s.number == 6530; });
    EXPECT_EQ(asked, c.asked) << c.what;
    EXPECT_EQ(DeskTop.DetailedPrintingControl, c.switchedOn) << c.what;
    if (c.fileValue >= 0) {
        // Without this the values could come from the cache, and the test would not see what is in
        // the file.
        DropProfileCache();
        EXPECT_EQ(ReadProfileInt("Log", "MSAccessMode", 0, config.c_str()), c.switchedOn ? 1 : c.fileValue) << c.what;
        EXPECT_EQ(ReadProfileInt("Other", "DetailedPrintingControl", 0, config.c_str()), c.switchedOn ? 1 : 0)
            << c.what;
    }
    // The file, the cache and the desktop settings are shared with other tests, so they are put
    // back at the end.
    std::filesystem::remove(config);
    DropProfileCache();
    DeskTop.DetailedPrintingControl = false;
    DeskTop.EventLogEnabled = false;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RfidReadStore,
    ::testing::Values(ReadStoreCase{"printer without read and store", false, true, 0, 4, false, false, false},
                      ReadStoreCase{"no locked field", true, false, 0, 4, false, false, false},
                      ReadStoreCase{"no print manager file", true, true, -1, 4, true, false, false},
                      ReadStoreCase{"the user agrees", true, true, 0, 4, true, true, true},
                      ReadStoreCase{"the user declines", true, true, 0, 1, true, true, false}),
    [](const auto& info) { return std::to_string(info.index); });

TEST_F(RfidFile, DetailedReadSection)
{
    const std::string path = Path("detail.rfid");
    Write(path, "[RFIDData]\r\nnID=1\r\n");
    ASSERT_TRUE(TRFIDTagManager::WriteDetailedRead(path, 4, 8, 2, 16));
    int start = 0, length = 0, kind = 0;
    // This call gives back the first three values; the fourth, 16, is read straight from its key
    // below.
    TRFIDTagManager::ReadDetailedRead(path, start, length, kind);
    EXPECT_EQ(start, 4);
    EXPECT_EQ(length, 8);
    EXPECT_EQ(kind, 2);
    EXPECT_EQ(ReadProfileInt("DetailedRead", "FieldTypeID", 0, path.c_str()), 16);
}

TEST_F(RfidFile, KindsOutsideTheThreeAnswerZeroAndTheManagerRemovesItsFile)
{
    // Declared outside the inner block, because the path is needed after the manager is gone.
    std::string temp;
    {
        TRFIDTagManager manager(&Tag(), label.get(), nullptr);
        EXPECT_EQ(manager.Write(3), 0);
        EXPECT_EQ(manager.Read(-1), 0);
        // Kind 2 reads the manager's own file, so it fails until Write(2) has made one and works
        // right after that.
        EXPECT_EQ(manager.Read(2), 0);   // no file yet
        EXPECT_EQ(manager.Write(2), 1);
        temp = manager.TempPath;
        EXPECT_TRUE(std::filesystem::exists(temp));
        EXPECT_EQ(manager.Read(2), 1);
    }
    // The end of the inner block destroyed the manager, which takes its temporary file with it.
    EXPECT_FALSE(std::filesystem::exists(temp));
}

} // namespace

}  // namespace trfid_tag_manager_test
