// The main label stream: every item written and read back in the three
// containers, the version gates, older files that lack sub-streams, and
// damaged streams.
#include "tests/designer/LabelStreamTestSupport.h"

#include "designer/model/services/TDeskTop.h"

#include <algorithm>
#include <filesystem>
#include <tuple>

namespace t_label_stream_test {

namespace {

using namespace streamtest;

struct FormCase {
    Form form;
    int kind;
};

class LabelRoundTrip : public StreamFixture, public ::testing::WithParamInterface<FormCase> {};

// The label is filled, written into a store and read into a second, fresh label. The literal
// values below mirror what Fill puts in, so a change there has to be made here as well.
TEST_P(LabelRoundTrip, EveryItemComesBack)
{
    const FormCase& c = GetParam();
    TLabel label(c.kind);
    Fill(label);
    TStore store;
    ASSERT_TRUE(Write(label, c.form, store)) << label.LastStreamError;
    TLabel back(c.kind);
    ASSERT_TRUE(Read(back, c.form, store)) << back.LastStreamError;
    // Slots and Single both count as binary. The text form drops the history, the revisions and
    // the model name, and its printer block and picture bytes are left out of the comparison.
    const bool binary = c.form != Form::Text;
    const bool isLabel = c.kind == LabelKindLabel;

    // Settings of every kind.
    const TLabelSettings& s = back.Settings;
    EXPECT_EQ(s.LegacyTitle, "Title");
    EXPECT_EQ(s.Title.narrow(), "Title");
    EXPECT_EQ(s.PaperSize2, (TSizePair{9000, 5000}));
    EXPECT_EQ(s.LabelSize, (TSizePair{4000, 2500}));
    EXPECT_EQ(s.LabelOffset, (TSizePair{150, 250}));
    EXPECT_EQ(s.LabelCount, (TSizePair{2, 3}));
    EXPECT_EQ(s.Gap, (TSizePair{100, 200}));
    EXPECT_EQ(s.Corner, (TSizePair{300, 400}));
    EXPECT_EQ(s.PaperSize, (TSizePair{10000, 6000}));
    EXPECT_EQ(s.PrintQuality, 203);
    EXPECT_EQ(s.PaperId, 256);
    EXPECT_EQ(back.GetUnitType(), 3);
    // The unit values are doubles and are compared with the source label within the few units in
    // the last place that EXPECT_DOUBLE_EQ allows, so the text form too has to write them with
    // nearly full precision.
    EXPECT_DOUBLE_EQ(s.LabelSizeUnits.X.Value, label.Settings.LabelSizeUnits.X.Value);
    EXPECT_DOUBLE_EQ(s.RadiusUnits.Y.Value, label.Settings.RadiusUnits.Y.Value);
    EXPECT_EQ(s.DefaultQuantity, 7);
    EXPECT_EQ(s.PrintPages, 1);
    EXPECT_EQ(s.UseDefaultPrinter, 1);
    EXPECT_EQ(s.Sheets, 1);
    ASSERT_EQ(s.GuideLines.size(), 2u);
    EXPECT_EQ(s.GuideLines[0].Y, 700);
    EXPECT_EQ(s.GuideLines[1].X, 900);
    EXPECT_EQ(s.GuideLines[1].Horizontal, 0);
    EXPECT_EQ(s.Stream54Count, 3);
    EXPECT_EQ(s.Stream54Flag, 1);
    // The history and revisions are kept by the binary forms only.
    EXPECT_EQ(s.SaveHistory.size(), binary ? 1u : 0u);
    EXPECT_EQ(s.RevisionList.size(), binary && isLabel ? 2u : 0u);
    if (isLabel) {
        EXPECT_EQ(s.FormName, "Form A");
        EXPECT_EQ(s.SideCount, 2);
        EXPECT_EQ(s.Locked, 1);
        EXPECT_EQ(s.LabelProcessingOrder, 5);
        EXPECT_EQ(s.Password, "secret");
        EXPECT_EQ(s.ProductionCount, 12);
        EXPECT_EQ(s.ProductionVarName, "Batch");
        EXPECT_EQ(s.LeadingSideItem, 5);
        EXPECT_EQ(s.BandOverlap, 500);
        EXPECT_EQ(s.SavedVersion, "2.5.0");
        EXPECT_EQ(s.DriverCutterDefaults, 0);
        EXPECT_EQ(s.StockLocation, "Shelf");
        EXPECT_EQ(s.KeepPrinterSettings, 1);
        EXPECT_TRUE(s.TwoFaceMode);
        EXPECT_EQ(s.OpaqueOutput, 1);
        EXPECT_FALSE(s.BarcodePrinting);
        EXPECT_EQ(s.CutInterval, 4);
        EXPECT_EQ(s.Aux24Text2, "cut");
        EXPECT_TRUE(s.VariableLength);
        EXPECT_EQ(s.LabelEndSpace, 120);
    } else {
        // A stock carries none of the label's sub-streams.
        EXPECT_EQ(s.SideCount, 1);
        EXPECT_EQ(s.Password, "");
        EXPECT_EQ(s.FormName, DeskTop.UseFormOnLabelCreate);
    }

    // The printer items, the DEVMODE byte for byte in the binary forms.
    EXPECT_EQ(back.DialogUnitType, 2);
    EXPECT_EQ(back.GetPrinter().DriverName, "LABELDRV");
    EXPECT_EQ(back.GetPrinter().DeviceName, "Kavex 203");
    EXPECT_EQ(back.StoredPrinterName, "Kavex 203");
    EXPECT_EQ(back.GetPrinter().PortName, "USB001");
    EXPECT_EQ(back.StoredModelName, binary ? "Kavex Model 4" : "");
    EXPECT_EQ(s.ResolutionX, 203);
    EXPECT_EQ(s.ResolutionY, 300);
    if (binary) {
        const TDevModeBuffer a = label.GetPrinter().CopyDevMode();
        const TDevModeBuffer b = back.GetPrinter().CopyDevMode();
        // The sizes have to agree before the compare, since memcmp reads a.Size() bytes from both
        // buffers.
        ASSERT_EQ(a.Size(), b.Size());
        EXPECT_EQ(std::memcmp(a.Bytes(), b.Bytes(), a.Size()), 0);
    }

    // The lists.
    EXPECT_NE(FindVarByName(back.GetVariables(), "Weight", -1), nullptr);
    EXPECT_NE(FindVarByName(back.GetVariables(), "Today", -1), nullptr);
    EXPECT_NE(FindVarByName(back.GetVariables(), "Article", -1), nullptr);
    ASSERT_EQ(back.GetOperators().size(), 1u);
    EXPECT_EQ(back.GetOperators()[0]->OperatorKind, OperatorConcatenation);
    EXPECT_EQ(NamesOfType(back, ObjectBox), std::vector<std::string>{"Box"});
    EXPECT_EQ(NamesOfType(back, ObjectLine), std::vector<std::string>{"Line"});
    EXPECT_EQ(NamesOfType(back, ObjectEllipse), std::vector<std::string>{"Round"});
    EXPECT_EQ(NamesOfType(back, ObjectText), std::vector<std::string>{"Text"});
    EXPECT_EQ(NamesOfType(back, ObjectText311), std::vector<std::string>{"Text311"});
    EXPECT_EQ(NamesOfType(back, ObjectParagraph).size(), isLabel ? 1u : 0u);
    EXPECT_EQ(NamesOfType(back, ObjectRichText).size(), isLabel ? 1u : 0u);
    EXPECT_EQ(NamesOfType(back, ObjectPicture), std::vector<std::string>{"Picture"});
    EXPECT_EQ(NamesOfType(back, ObjectStoredPicture), std::vector<std::string>{"Stored"});
    EXPECT_EQ(NamesOfType(back, ObjectBarcode), std::vector<std::string>{"Code"});
    // The group comes back with its members.
    TGroup* group = nullptr;
    for (TObject* o : back.GetObjects())
        if (o->Type == ObjectGroup)
            group = dynamic_cast<TGroup*>(o);
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Members.size(), 2u);
    EXPECT_EQ(group->Members[0]->Name, "Box");
    // The links are checked both ways: the group lists its members, and a member points back to
    // this very group object, not to the one in the source label.
    EXPECT_EQ(group->Members[1]->Group, group);

    // The trailing items.
    EXPECT_TRUE(back.BackgroundPresent);
    EXPECT_TRUE(back.BackgroundEmbedded);
    EXPECT_TRUE(back.PrintBackground);
    EXPECT_EQ(back.BackgroundMode, 4);
    EXPECT_EQ(back.BackgroundPath, "back.bmp");
    if (binary) {
        ASSERT_NE(back.GetBackgroundPicture(), nullptr);
        ASSERT_NE(back.GetBackgroundPicture()->Dib, nullptr);
        EXPECT_EQ(back.GetBackgroundPicture()->Dib->Bytes(), label.GetBackgroundPicture()->Dib->Bytes());
        EXPECT_EQ(back.GetBackgroundPicture()->Rotation, 90);
        // Background and the background picture must be one object after the read, not two equal
        // copies.
        EXPECT_EQ(back.Background, back.GetBackgroundPicture());
    }
    EXPECT_EQ(back.Orientation, 2);
    EXPECT_FALSE(back.BackgroundClip);
    EXPECT_TRUE(back.RfidObjectsPresent);
    EXPECT_TRUE(back.RfTagInLabel);
    // The euro sign is not an ASCII character, so this shows that the wide text survives each
    // container, the text form included.
    EXPECT_EQ(back.RfidText.wide(), u"EPC \u20AC");
    EXPECT_TRUE(back.RfidSpare);
    EXPECT_EQ(back.PassThrough1, "first pass");
    EXPECT_EQ(back.PassThrough2, "second pass");
    EXPECT_EQ(back.LabelColor, TColor(COLORREF(0x00123456)));
    EXPECT_EQ(back.GetStoreRecallMode(), 1);
    EXPECT_EQ(back.GetRecallPrinting(), 1);
    EXPECT_EQ(back.GetStoreLocationName(), "E:STORE");
    EXPECT_EQ(back.GetStoreLocation(), 3);
    EXPECT_TRUE(back.RecallStoreOption);
    EXPECT_EQ(back.GetFileVersion(), TLabel::StreamVersion);
    EXPECT_EQ(back.NewLabel, 0);
    EXPECT_EQ(back.LabelSetupPending, 0);
}

// The text form appears twice, so the kind is part of the name; googletest needs the names within
// one instantiation to differ. The slot form is tried with a label and the single stream with a
// stock.
INSTANTIATE_TEST_SUITE_P(Containers, LabelRoundTrip,
                         ::testing::Values(FormCase{Form::Slots, LabelKindLabel}, FormCase{Form::Single, LabelKindStock},
                                           FormCase{Form::Text, LabelKindLabel}, FormCase{Form::Text, LabelKindStock}),
                         [](const auto& info) {
                             return std::string(FormName(info.param.form)) +
                                    (info.param.kind == LabelKindStock ? "Stock" : "Label");
                         });

// Two full cycles run here: the filled label gives first, first gives second and second gives
// third. The last two are compared slot by slot, so a value that a read alters or a write adds to
// shows up as a difference. After the third write the label still has one history entry, so the
// entries do not pile up with each save.
TEST_F(StreamFixture, AReadLabelIsWrittenBackTheSameWithOneHistoryEntry)
{
    TLabel label;
    Fill(label);
    TStore first, second, third;
    ASSERT_TRUE(Write(label, Form::Slots, first));
    TLabel once;
    ASSERT_TRUE(Read(once, Form::Slots, first));
    ASSERT_TRUE(Write(once, Form::Slots, second));
    TLabel twice;
    ASSERT_TRUE(Read(twice, Form::Slots, second));
    ASSERT_TRUE(Write(twice, Form::Slots, third));
    EXPECT_EQ(twice.Settings.SaveHistory.size(), 1u);
    for (const auto& [slot, stream] : second.slots)
        EXPECT_EQ(stream->str(), third.slots[slot]->str()) << "slot " << slot;
}

// ---------------------------------------------------------------- version gates

struct GateCase {
    int32_t version;
    bool variables;      // 3 on
    bool functions;      // 4 on
    bool pictures;       // 1 on
    bool barcodes;       // 5 on
    bool dialogUnit;     // 8 on
    int32_t quantity;    // 20 on, else 1
    bool enableCopies;   // 23 on, else the preference (off)
    bool sheets;         // 29 on
};

class VersionGates : public StreamFixture, public ::testing::WithParamInterface<std::tuple<GateCase, Form>> {};

// Fill gives the label all the items checked here, so what is absent after the read was held back
// by the version of the layout and not by an empty source. SetFileVersion before the write is what
// selects the older layout.
TEST_P(VersionGates, OlderLayoutsReadWhatTheyHold)
{
    const GateCase& c = std::get<0>(GetParam());
    const Form form = std::get<1>(GetParam());
    // The preference is off while the filled label has copies on. Below 23 the read label must
    // take the preference, so 0 and 1 tell the two sources apart.
    DeskTop.EnableCopies = false;
    TLabel label;
    Fill(label);
    label.SetFileVersion(c.version);
    TStore store;
    ASSERT_TRUE(Write(label, form, store));
    TLabel back;
    ASSERT_TRUE(Read(back, form, store)) << back.LastStreamError << " " << back.LastStreamMessage;
    EXPECT_EQ(FindVarByName(back.GetVariables(), "Weight", -1) != nullptr, c.variables);
    EXPECT_EQ(back.GetOperators().size(), c.functions ? 1u : 0u);
    EXPECT_EQ(NamesOfType(back, ObjectPicture).size(), c.pictures ? 1u : 0u);
    EXPECT_EQ(NamesOfType(back, ObjectBarcode).size(), c.barcodes ? 1u : 0u);
    EXPECT_EQ(back.DialogUnitType, c.dialogUnit ? 2 : 0);
    EXPECT_EQ(back.Settings.DefaultQuantity, c.quantity);
    EXPECT_EQ(back.Settings.EnableCopies, c.enableCopies ? 1 : 0);
    EXPECT_EQ(back.Settings.Sheets, c.sheets ? 1 : 0);
    EXPECT_EQ(back.Settings.UseDefaultPrinter, c.sheets ? 1 : 0);
    // Below 8 the unit values are derived from the lengths.
    EXPECT_EQ(back.Settings.LabelSizeUnits.X.GetIntValue(), 4000);
    EXPECT_EQ(back.Settings.LabelSize.X, 4000);
    // Read at any version, written at the current one.
    EXPECT_EQ(back.GetFileVersion(), TLabel::StreamVersion);
}

// Neighbouring rows lie on both sides of a gate. Versions 19 and 22 enclose 20, where the quantity
// changes from the default 1 to the stored 7; 22 and 25 enclose 23, where the copies flag starts;
// 25 and 29 enclose the start of the sheets. A new gate needs a row below it and one at or above
// it.
const GateCase Gates[] = {GateCase{0, false, false, false, false, false, 1, false, false},
                          GateCase{1, false, false, true, false, false, 1, false, false},
                          GateCase{3, true, false, true, false, false, 1, false, false},
                          GateCase{4, true, true, true, false, false, 1, false, false},
                          GateCase{7, true, true, true, true, false, 1, false, false},
                          GateCase{19, true, true, true, true, true, 1, false, false},
                          GateCase{22, true, true, true, true, true, 7, false, false},
                          GateCase{25, true, true, true, true, true, 7, true, false},
                          GateCase{29, true, true, true, true, true, 7, true, true}};

std::string GateName(const ::testing::TestParamInfo<std::tuple<GateCase, Form>>& info)
{
    return "V" + std::to_string(std::get<0>(info.param).version) + FormName(std::get<1>(info.param));
}

INSTANTIATE_TEST_SUITE_P(Binary, VersionGates,
                         ::testing::Combine(::testing::ValuesIn(Gates), ::testing::Values(Form::Slots, Form::Single)),
                         GateName);
// The text form reads version 0 as 24 (below).
INSTANTIATE_TEST_SUITE_P(Text, VersionGates,
                         ::testing::Combine(::testing::ValuesIn(std::begin(Gates) + 1, std::end(Gates)),
                                            ::testing::Values(Form::Text)),
                         GateName);

TEST_F(StreamFixture, ATextLabelOfVersionZeroIsReadAsVersion24)
{
    DeskTop.EnableCopies = false;
    TLabel label;
    Fill(label);
    label.SetFileVersion(24);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Text, store));
    std::string text = testsupport::ReadFile(store.path);
    const size_t at = text.find("label2=24");
    ASSERT_NE(at, std::string::npos);
    // Only the number in the file changes, so the items are still those of version 24 while the
    // file says 0. The replacement covers nine characters, the length of "label2=24".
    text.replace(at, 9, "label2=0");
    testsupport::WriteFile(store.path, text);
    TLabel again;
    ASSERT_TRUE(Read(again, Form::Text, store)) << again.LastStreamError;
    // These three values enclose the version that was assumed: the quantity needs 20 or later, the
    // copies flag 23 or later, and the missing sheets something below 29.
    EXPECT_EQ(again.Settings.DefaultQuantity, 7);
    EXPECT_EQ(again.Settings.EnableCopies, 1);
    EXPECT_EQ(again.Settings.Sheets, 0);
}

TEST_F(StreamFixture, AStreamWithoutTheHeaderIsReadAsVersionZero)
{
    TLabel label(LabelKindStock);
    Fill(label);
    label.SetFileVersion(0);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    // Take the header text and the version item off the front.
    TIO probe;
    // The probe reads from a copy, so store.single keeps its position and its bytes until the
    // shortened stream is put in below.
    std::stringstream copy(store.single.str());
    probe.AttachSingleInStream(&copy);
    char header[10];
    probe.ReadCString(header, sizeof header);
    ASSERT_STREQ(header, "LumoPower");
    EXPECT_EQ(probe.ReadInt(), 0);
    // After the two reads the copy's position is the number of bytes they used up, so the rest
    // starts at the first item behind the version.
    const std::string rest = store.single.str().substr(size_t(copy.tellg()));
    store.single.str(rest);

    TLabel back(LabelKindStock);
    ASSERT_TRUE(Read(back, Form::Single, store)) << back.LastStreamError;
    EXPECT_EQ(back.Settings.LabelSize, (TSizePair{4000, 2500}));
    // Version 0 lies below the gates for variables (3) and pictures (1), so both come back empty
    // although Fill supplied them, while the box is held even by this layout.
    EXPECT_TRUE(back.GetVariables().empty());
    EXPECT_EQ(NamesOfType(back, ObjectBox), std::vector<std::string>{"Box"});
    EXPECT_TRUE(NamesOfType(back, ObjectPicture).empty());
}

// ---------------------------------------------------------------- older files

struct MissingCase {
    const char* name;
    std::set<int> missing;
    const char* savedVersion;
};

class MissingSubStreams : public StreamFixture, public ::testing::WithParamInterface<MissingCase> {};

TEST_P(MissingSubStreams, ReadWithTheirDefaults)
{
    const MissingCase& c = GetParam();
    // The desktop colour differs from the 0x00123456 in the file, so the check for slot 41 shows
    // which of the two was used.
    DeskTop.LabelColor = TColor(COLORREF(0x00ABCDEF));
    TLabel label;
    Fill(label);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Slots, store));
    // The streams are all written first and only then declared missing, so each case reads the
    // same full file with some of its slots held back.
    store.missing = c.missing;
    TLabel back;
    ASSERT_TRUE(Read(back, Form::Slots, store)) << back.LastStreamError << " " << back.LastStreamMessage;
    const TLabelSettings& s = back.Settings;
    // The version text is lost together with slot 17. The cases without 17 get a version inferred
    // from the other slots, and the others give back the stored 2.5.0.
    EXPECT_EQ(s.SavedVersion, c.savedVersion);
    const auto gone = [&](int slot) { return c.missing.count(slot) != 0; };
    EXPECT_EQ(s.SideCount, gone(2) ? 1 : 2);
    EXPECT_EQ(s.Locked, gone(7) ? 0 : 1);
    EXPECT_EQ(s.PasswordSet, gone(16) ? 0 : 1);
    EXPECT_EQ(s.ProductionCount, gone(17) ? 1 : 12);
    EXPECT_EQ(s.DriverCutterDefaults, gone(17) ? 1 : 0);
    EXPECT_EQ(s.RevisionList.empty(), gone(18));
    EXPECT_EQ(s.KeepPrinterSettings, gone(19) ? 0 : 1); // follows UseDefaultPrinter (set)
    EXPECT_EQ(s.CutInterval, gone(24) ? 1 : 4);
    EXPECT_EQ(s.SaveHistory.empty(), gone(26));
    EXPECT_EQ(s.GuideLines.empty(), gone(43));
    EXPECT_EQ(s.Stream54Count, gone(54) ? 1 : 3);
    // Paragraphs and rich texts must come back in each case, even in the one that takes away every
    // slot from 2 up except 11.
    EXPECT_EQ(NamesOfType(back, ObjectParagraph).size(), 1u);
    EXPECT_EQ(NamesOfType(back, ObjectRichText).size(), 1u);
    // Groups name their members; the names of old records are in 10.
    EXPECT_EQ(NamesOfType(back, ObjectGroup).empty(), gone(27) || gone(10));
    EXPECT_EQ(back.BackgroundPresent, !gone(15));
    EXPECT_EQ(back.GetBackgroundPicture() == nullptr, gone(15));
    EXPECT_EQ(back.BackgroundClip, gone(19));
    EXPECT_EQ(back.PassThrough1.empty(), gone(29));
    EXPECT_EQ(back.GetStoreLocation(), gone(41) ? -1 : 3);
    EXPECT_EQ(back.LabelColor, gone(41) ? DeskTop.LabelColor : TColor(COLORREF(0x00123456)));
    EXPECT_EQ(back.StoredModelName.empty(), gone(34));
    EXPECT_EQ(back.Settings.FormatLevel, gone(5) ? "0" : "20");
}

// Every sub-stream a file of an old program may lack: "V30 Data" (1) is
// in every label file, and the rich texts' own items follow their list in
// theirs (11), so a file without it has no rich texts.
std::set<int> AllSubStreams()
{
    std::set<int> all;
    for (int slot = 2; slot < TIO::MaxStreams; ++slot)
        if (slot != 11)
            all.insert(slot);
    return all;
}

// From5On and All both keep 11 and lack 17, and both are read as 3.1; where 17 alone is gone, the
// result is 3.2.2.
INSTANTIATE_TEST_SUITE_P(Files, MissingSubStreams,
                         ::testing::Values(MissingCase{"None", {}, "2.5.0"},
                                           MissingCase{"Settings17", {17}, "3.2.2"},
                                           MissingCase{"From5On", {5, 6, 7, 9, 10, 13, 16, 17, 18, 19}, "3.1"},
                                           MissingCase{"Groups", {27}, "2.5.0"},
                                           MissingCase{"Trailing", {15, 19, 29, 34, 41, 52}, "2.5.0"},
                                           MissingCase{"All", AllSubStreams(), "3.1"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The version of a label saved before the version text was kept follows
// from the sub-streams its file has.
TEST_F(StreamFixture, TheSavedVersionOfAnOldFileIsInferredFromItsSubStreams)
{
    struct Case {
        std::set<int> present;
        const char* version;
    } cases[] = {
        {{1, 2, 4, 5, 6, 7, 9, 10, 11, 13, 16}, "3.2.2"},
        {{1, 2, 4}, "2.0.4"},
        {{2}, "2.0.3"},
        {{}, "< 2.0"},
    };
    for (const Case& c : cases) {
        TLabel label;
        TStore store;
        ASSERT_TRUE(Write(label, Form::Slots, store));
        // What is missing is worked out from what was really written: a slot in the store that is
        // not in present is held back, slot 0 excepted. For {2} that leaves slots 0 and 2, and the
        // version becomes 2.0.3. With nothing but slot 0 the read still succeeds and gives "<
        // 2.0".
        for (const auto& [slot, stream] : store.slots)
            if (slot != 0 && !c.present.count(slot))
                store.missing.insert(slot);
        TLabel back;
        ASSERT_TRUE(Read(back, Form::Slots, store)) << back.LastStreamError;
        EXPECT_EQ(back.Settings.SavedVersion, c.version);
        EXPECT_EQ(back.Settings.DriverCutterDefaults, 1);
    }
}

TEST_F(StreamFixture, AShortSettingsGroupTakesItsDefaultsAndTheRestStillReads)
{
    TLabel label;
    Fill(label);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Slots, store));
    // The settings come first in their sub-streams: a few bytes of each.
    for (int slot : {17, 24})
        store.slots[slot]->str(store.slots[slot]->str().substr(0, 12));
    TLabel back;
    ASSERT_TRUE(Read(back, Form::Slots, store)) << back.LastStreamError;
    // The values up to BarcodePrinting have to be the defaults although their streams are present,
    // so a group that ends early is treated like one that is absent. The last two values come from
    // Fill and must still be read: a short group must not stop the reading of what follows.
    EXPECT_EQ(back.Settings.ProductionMode, 0);
    EXPECT_FALSE(back.Settings.LeadingSide);
    EXPECT_EQ(back.Settings.CutInterval, 1);
    EXPECT_TRUE(back.Settings.BarcodePrinting);
    EXPECT_EQ(back.Settings.LabelEndSpace, 120);
    EXPECT_EQ(back.Settings.Stream54Count, 3);
}

// ---------------------------------------------------------------- bad input

TEST_F(StreamFixture, ANewerVersionIsRefusedWithItsMessage)
{
    TLabel label;
    // One above the current version is the smallest number that must be refused. The write still
    // succeeds with it, so the refusal is the reader's own.
    label.SetFileVersion(TLabel::StreamVersion + 1);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Slots, store));
    TLabel back;
    EXPECT_FALSE(Read(back, Form::Slots, store));
    EXPECT_EQ(back.LastStreamMessage, LabelMessageNewerVersion);
    EXPECT_TRUE(back.GetObjects().empty());
}

// Unlike a newer stream version, a newer format level does not fail the read. LastStreamMessage is
// set while Read returns true, so a message alone does not mean that the label could not be
// opened.
TEST_F(StreamFixture, ANewerFormatLevelIsReportedAndTheLabelStillOpens)
{
    TLabel label;
    TStore store;
    ASSERT_TRUE(Write(label, Form::Slots, store));
    TIO io;
    store.slots[5] = std::make_unique<std::stringstream>();
    // The new stream is item 0 of this separate TIO, although it takes the place of slot 5 in the
    // store. It holds a single int, 21, one more than the level 20 that a written label reads
    // back.
    io.AttachOutStream(0, store.slots[5].get());
    io.WriteInt(nullptr, 21);
    TLabel back;
    EXPECT_TRUE(Read(back, Form::Slots, store));
    EXPECT_EQ(back.LastStreamMessage, LabelMessageNewerFormat);
    EXPECT_EQ(back.Settings.FormatLevel, "21");
}

TEST_F(StreamFixture, TruncatedStreamsAreRefusedWithoutACrash)
{
    TLabel label(LabelKindStock);
    Fill(label);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    // The loop takes its prefixes from this copy, since it overwrites the store's stream each
    // time. With 9700 bytes the step is 100 and the cuts are 0, 100 and so on up to 9600; with
    // fewer than 97 bytes the division gives 0, and std::max raises the step to 1 so that the loop
    // still moves on.
    const std::string bytes = store.single.str();
    // Every cut of the stream up to its end: refused, or read as a
    // shorter label, never more.
    for (size_t cut = 0; cut < bytes.size(); cut += std::max<size_t>(1, bytes.size() / 97)) {
        store.single.str(bytes.substr(0, cut));
        // Each cut gets its own label, so objects left by a read that broke off cannot count
        // towards the next one.
        TLabel back(LabelKindStock);
        const bool read = Read(back, Form::Single, store);
        if (read)
            EXPECT_LE(back.GetObjects().size(), label.GetObjects().size()) << "cut at " << cut;
        else
            EXPECT_FALSE(back.LastStreamError.empty()) << "cut at " << cut;
    }
}

TEST_F(StreamFixture, ReservedFunctionCountOfAnOldFileIsRefused)
{
    TLabel label(LabelKindStock);
    label.SetFileVersion(20);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    // The reserved count is the last int before the variable list: write a
    // version-20 stream whose reserved count is 1.
    std::string bytes = store.single.str();
    TLabel probe(LabelKindStock);
    probe.SetFileVersion(20);
    TStore plain;
    ASSERT_TRUE(Write(probe, Form::Single, plain));
    // Find the reserved int: tag 3 and value 0, directly followed by the
    // empty variable lists' four counts.
    const std::string zero("\x03\x00\x00\x00\x00", 5);
    // Five zero ints in a row are the reserved count and the four counts behind it, 25 bytes
    // together. The length 5 given with the literal is needed, since a string built without it
    // would end at the first zero byte. The label has to stay unfilled, or the counts would not
    // all be 0.
    const size_t at = bytes.find(zero + zero + zero + zero + zero);
    ASSERT_NE(at, std::string::npos);
    // The value's low byte comes first after the tag, so writing 1 there turns the int from 0 into
    // 1 without changing the length of the stream.
    bytes[at + 1] = 1;
    store.single.str(bytes);
    // This flag outlives the read, so it is cleared beforehand to give the check below a meaning,
    // and again at the end for the tests that follow.
    OpenErrorReported = false;
    TLabel back(LabelKindStock);
    EXPECT_FALSE(Read(back, Form::Single, store));
    EXPECT_EQ(back.LastStreamMessage, LabelMessageUnreadableList);
    EXPECT_TRUE(OpenErrorReported);
    OpenErrorReported = false;
}

TEST_F(StreamFixture, AnOversizedPrinterSettingsBlockIsRefused)
{
    TLabel label(LabelKindStock);
    TStore store;
    ASSERT_TRUE(Write(label, Form::Single, store));
    std::string bytes = store.single.str();
    // The DEVMODE size item: tag 3 and 156 + the private area.
    const int32_t size = int32_t(label.GetPrinter().CopyDevMode().Size());
    // The item is searched for by its five bytes, the tag and the size as it lies in memory, so no
    // offset has to be known.
    std::string item("\x03", 1);
    item.append(reinterpret_cast<const char*>(&size), 4);
    const size_t at = bytes.find(item);
    ASSERT_NE(at, std::string::npos);
    // This is 2147483632, positive as an int32_t and so not caught by a mere test for negative
    // sizes, while the bytes that follow stay the few that were written.
    const int32_t huge = 0x7FFFFFF0;
    std::memcpy(&bytes[at + 1], &huge, 4);
    store.single.str(bytes);
    TLabel back(LabelKindStock);
    EXPECT_FALSE(Read(back, Form::Single, store));
    EXPECT_NE(back.LastStreamError.find("damaged"), std::string::npos) << back.LastStreamError;
}

} // namespace

}  // namespace t_label_stream_test
