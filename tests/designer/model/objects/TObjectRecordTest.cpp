// The base object record: round trips in the binary, text and XML forms,
// the version gates, missing and short sub-streams, the defaults form, the
// class defaults and their way through the start-up reader, and what
// reading does to names, variables and the label.
#include "tests/designer/model/objects/ObjectTestSupport.h"

#include "components/lgood/TProfileIO.h"
#include "components/lgood/TXmlIO.h"
#include "designer/model/services/StartupGlobals.h"
#include "designer/model/services/TDeskTop.h"
#include "designer/model/variables/TVar.h"

#include <QString>
#include <QXmlStreamReader>

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <sstream>

namespace t_object_record_test {

namespace {

using objecttest::ObjectFixture;
using objecttest::SameRect;
using objecttest::Show;

// A memory block freed at the end of the test.
struct TBlock {
    // GHND makes the block moveable and zero-filled. It starts with size 0, and saving fills it
    // through the same handle, so a test can pass h to SaveToBlock and then to LoadFromBlock.
    HGLOBAL h = GlobalAlloc(GHND, 0);
    // Each TBlock owns its handle. A copy would free the same block twice, so pass h around and
    // not the struct.
    ~TBlock() { GlobalFree(h); }
};

// The buffer is attached before Open and the record is written between Open and Close. With
// defaults set, the record is saved in the form used for class defaults.
void SaveToBlock(TObject& o, HGLOBAL block, bool defaults)
{
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    o.Save(io, defaults);
    io.Close();
}

// An exception from Load passes through to the caller, which is how the tests on damaged data see
// TXIO. The block is only borrowed and stays with its TBlock.
void LoadFromBlock(TObject& o, HGLOBAL block, bool defaults, bool fromClipboard = false)
{
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    o.Load(io, defaults, fromClipboard);
}

// The 57 slots of a label file, each its own stream.
struct TSlots {
    std::array<std::stringstream, TIO::MaxStreams> s;
    // The entries are null until Save points them at the streams. Load passes them on, so it needs
    // a Save before it, otherwise every slot would count as missing.
    std::array<std::stringstream*, TIO::MaxStreams> in{};

    // Call this once for each TSlots: nothing empties the streams first, so a second record would
    // be written after the first.
    void Save(TObject& o, bool defaults = false)
    {
        TIO io;
        for (int i = 0; i < TIO::MaxStreams; ++i) {
            io.AttachOutStream(i, &s[size_t(i)]);
            in[size_t(i)] = &s[size_t(i)];
        }
        io.Open();
        o.Save(io, defaults);
        io.Close();
    }
    // Replaces slot n by what write puts into it.
    template <typename Write>
    void Replace(int n, Write write)
    {
        // This drops the old contents and resets the stream. Only slot n is attached to the new
        // TIO, so the other slots keep what Save wrote.
        s[size_t(n)].str("");
        TIO io;
        io.AttachOutStream(n, &s[size_t(n)]);
        io.Open();
        // The items are written inside sub-stream n, as the record itself would write them, so the
        // reader meets a well-formed slot with different contents.
        WriteInStream(io, n, [&] { write(io); });
        io.Close();
    }
    // The slots whose numbers are in missing are attached as null, which stands for a file without
    // that sub-stream. A number that matches no slot, such as -1, leaves nothing out.
    void Load(TObject& o, const std::set<int>& missing = {}, bool defaults = false)
    {
        TIO io;
        for (int i = 0; i < TIO::MaxStreams; ++i) {
            // The state is cleared before seeking because seekg does nothing on a stream that has
            // failed. Together the two calls let the same slots be loaded again after a read that
            // hit the end.
            s[size_t(i)].clear();
            s[size_t(i)].seekg(0);
            io.AttachInStream(i, missing.count(i) ? nullptr : in[size_t(i)]);
        }
        io.Open();
        o.Load(io, defaults, false);
    }
};

// Fill and ExpectFilled belong together: a value changed in one must be changed in the other. Many
// tests below also name single values from Fill, such as "Box7", colour 0x00123456 and reference
// point 5.
class Records : public ObjectFixture {
protected:
    // A box with every value of the record away from its default.
    static void Fill(TObject& o)
    {
        o.Type = ObjectBox;
        o.State = ObjectStateNotPrinted;
        // The frame is 200 wide and 60 high. The unit values below do not match it on purpose of
        // the checks: a UnitX of 1.5 after loading was read from the record, while 100 was
        // computed from the frame.
        o.Rect = RECT{100, 200, 300, 260};
        o.UnitX.Value = 1.5;
        o.UnitY.Value = 2.5;
        o.UnitWidth.Value = 3.5;
        o.UnitHeight.Value = 4.5;
        // The three colour bytes differ, so a swap of red, green and blue on the way through a
        // stream would show.
        o.Color = TColor(COLORREF(0x00123456));
        o.Rotation = 2;
        o.RotationMode = 3;
        o.ZOrder = 4;
        o.Side = 2;
        o.Locked = true;
        o.RefPoint = 5;
        o.Name = "Box7";
        o.SpareFlag = true;
        o.SpareValue = 9;
        o.PrinterSideVariable = true;
        o.Pass = 1;
        o.ColorIndex = 3;
        // The RFID source needs both sub-stream 20 and sub-stream 23 on reading. If either is
        // missing, the object falls back to DataSourceOwn.
        o.DataSource = DataSourceRfid;
        o.RfidField = 6;
        o.RfidFormat = 2;
        o.RfidOffset = 10;
        o.RfidLength = 20;
        o.RfidSpare = 30;
        o.Anchor.HorizontalKind = akLabel;
        o.Anchor.HorizontalEdge = aeRight;
        // The negative offset shows that the sign survives each form.
        o.Anchor.HorizontalRawOffset = -40;
        o.Justified = true;
        // This value is the last item of the record, so finding it set after a load shows that the
        // reader stayed in step up to the end.
        o.MarkerLine = true;
    }
    // The form text only labels a failure. Besides the values from Fill, this checks some that
    // reading sets by itself: UnitsStale, TargetQuadrant, OldRecord and NoVariableStream.
    static void ExpectFilled(const TObject& o, const char* form)
    {
        EXPECT_EQ(o.Type, ObjectBox) << form;
        EXPECT_EQ(o.State, ObjectStateNotPrinted) << form;
        EXPECT_TRUE(SameRect(o.Rect, RECT{100, 200, 300, 260})) << form << ": " << Show(o.Rect);
        EXPECT_DOUBLE_EQ(o.UnitX.Value, 1.5) << form;
        EXPECT_DOUBLE_EQ(o.UnitHeight.Value, 4.5) << form;
        // Fill gives four non-zero unit values, so the stored ones are taken and nothing is left
        // to compute.
        EXPECT_EQ(o.UnitsStale, 0) << form;
        EXPECT_EQ(o.Color.GetValue(), COLORREF(0x00123456)) << form;
        EXPECT_EQ(o.Rotation, 2) << form;
        // Fill does not set this field. After a load it has to agree with the rotation.
        EXPECT_EQ(o.TargetQuadrant, 2) << form;
        EXPECT_EQ(o.RotationMode, 3) << form;
        EXPECT_EQ(o.ZOrder, 4) << form;
        EXPECT_EQ(o.Side, 2) << form;
        EXPECT_TRUE(o.Locked) << form;
        EXPECT_EQ(o.RefPoint, 5) << form;
        EXPECT_EQ(o.GetName(), "Box7") << form;
        EXPECT_TRUE(o.SpareFlag) << form;
        EXPECT_EQ(o.SpareValue, 9) << form;
        // The flag stays false because sub-stream 7 is there in full. A missing or short one turns
        // it on.
        EXPECT_FALSE(o.OldRecord) << form;
        EXPECT_TRUE(o.PrinterSideVariable) << form;
        EXPECT_EQ(o.NoVariableStream, 0) << form;
        EXPECT_EQ(o.Pass, 1) << form;
        EXPECT_EQ(o.ColorIndex, 3) << form;
        EXPECT_EQ(o.DataSource, DataSourceRfid) << form;
        EXPECT_EQ(o.RfidField, 6) << form;
        EXPECT_EQ(o.RfidFormat, 2) << form;
        EXPECT_EQ(o.RfidOffset, 10) << form;
        EXPECT_EQ(o.RfidLength, 20) << form;
        EXPECT_EQ(o.RfidSpare, 30) << form;
        EXPECT_EQ(o.Anchor.HorizontalKind, akLabel) << form;
        EXPECT_EQ(o.Anchor.HorizontalEdge, aeRight) << form;
        EXPECT_EQ(o.Anchor.HorizontalRawOffset, -40) << form;
        EXPECT_TRUE(o.Justified) << form;
        EXPECT_TRUE(o.MarkerLine) << form;
    }
};

TEST_F(Records, RoundTripThroughAMemoryBlock)
{
    // The source is built on the label but not added to it, so its name does not count as taken
    // and dst can keep "Box7".
    TObject src(label.get(), 1);
    Fill(src);
    TBlock block;
    SaveToBlock(src, block.h, false);
    TObject dst(label.get(), 2);
    LoadFromBlock(dst, block.h, false);
    ExpectFilled(dst, "binary");
    // An object of no label reads the record all the same.
    TObject loose(nullptr, 3);
    // The same block is read a second time, so loading must leave its contents as they were.
    LoadFromBlock(loose, block.h, false);
    EXPECT_EQ(loose.GetName(), "Box7");
    EXPECT_TRUE(loose.MarkerLine);
}

TEST_F(Records, RoundTripThroughTheTextFormWithoutTheFiller)
{
    // The label has to be in its text form as well as the record going through a TProfileIO. Both
    // the save and the load below run with this setting.
    label->SetProfileForm(true);
    const std::string path = testsupport::HomePath("objects.lbt");
    TObject src(label.get(), 1);
    Fill(src);
    {
        TProfileIO out(path);
        // The second argument is the prefix of the keys: item 5 of sub-stream 7 appears in the
        // file as objectS7_5.
        out.SetSection("OBJECT1", "object");
        src.Save(out, false);
        // The writer is closed, and its scope ends, before the file is opened again for reading.
        out.Close();
    }
    TObject dst(label.get(), 2);
    {
        TProfileIO in(path);
        in.SetSection("OBJECT1", "object");
        dst.Load(in, false, false);
    }
    ExpectFilled(dst, "text");
    // Sub-stream 7 holds lock, reference point, name, spare flag and spare
    // value: five items and no block of zeros.
    const std::string text = testsupport::ReadFile(path);
    // Items are numbered from 1, so five items mean that objectS7_5 is found and objectS7_6 is
    // not.
    EXPECT_NE(text.find("objectS7_5"), std::string::npos) << text;
    EXPECT_EQ(text.find("objectS7_6"), std::string::npos) << text;

    // A rotation mode of 0 in the text form is the constructor's.
    src.RotationMode = 0;
    {
        TProfileIO out(path);
        out.SetSection("OBJECT1", "object");
        src.Save(out, false);
        out.Close();
    }
    TObject zero(label.get(), 3);
    TProfileIO in(path);
    in.SetSection("OBJECT1", "object");
    zero.Load(in, false, false);
    // The stored 0 must not overwrite the mode set by the constructor. This is the same result as
    // for a missing sub-stream 9.
    EXPECT_EQ(zero.RotationMode, RotationQuarterTurns);
}

TEST_F(Records, TheXmlFormIsAWellFormedDocumentHoldingTheName)
{
    TObject src(label.get(), 1);
    Fill(src);
    // These characters have a special meaning in XML. Unescaped, they would make the parser fail
    // or change the name.
    src.Name = "Box <7> & \"more\"";
    TXmlIO xml(testsupport::HomePath("object.xml"));
    xml.Open();
    src.Save(xml, false);
    QXmlStreamReader reader(QString::fromStdString(xml.Text()));
    QString characters;
    // The loop also ends at a parse error, since atEnd then returns true, so the error is checked
    // afterwards. The text is collected over the whole document because a reader may deliver it in
    // several pieces.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isCharacters())
            characters += reader.text();
    }
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString() << "\n" << xml.Text();
    EXPECT_TRUE(characters.contains(QString::fromStdString(src.Name))) << xml.Text();
    xml.Close();
}

// Three values depend on the label's file version: the state is stored from 5 on, the units from 8
// and the drawing order from 16. The cases stand on both sides of each limit: 4 and 5, 7 and 8, 15
// and 16.
TEST_F(Records, EachVersionGateOfTheRecord)
{
    struct Case {
        int32_t version;
        bool state, units, zOrder;
    };
    const Case cases[] = {
        {2, false, false, false}, {4, false, false, false}, {5, true, false, false}, {7, true, false, false},  {8, true, true, false},
        {15, true, true, false},  {16, true, true, true},  {29, true, true, true},
    };
    for (const Case& c : cases) {
        // The version is set once for both directions, so the writer and the reader must skip the
        // same items. If only one of them did, the name and the marker line checked below would
        // come out wrong.
        label->SetFileVersion(c.version);
        TObject src(label.get(), 1);
        Fill(src);
        TBlock block;
        SaveToBlock(src, block.h, false);
        TObject dst(label.get(), 2);
        ASSERT_NO_THROW(LoadFromBlock(dst, block.h, false)) << c.version;
        // Below version 5 the state is not in the record and dst keeps the value it was
        // constructed with. The same holds for the drawing order of -1 below version 16.
        EXPECT_EQ(dst.State, c.state ? ObjectStateNotPrinted : ObjectStateNormal) << c.version;
        if (c.units) {
            EXPECT_DOUBLE_EQ(dst.UnitX.Value, 1.5) << c.version;
        } else {
            // Units follow from the frame: reference point 5 turned twice
            // is the left middle, (100, 230).
            EXPECT_EQ(dst.UnitX.GetIntValue(), 100) << c.version;
            EXPECT_EQ(dst.UnitY.GetIntValue(), 230) << c.version;
            // The width is the right edge minus the left one, 300 - 100 = 200.
            EXPECT_EQ(dst.UnitWidth.GetIntValue(), 200) << c.version;
        }
        EXPECT_EQ(dst.UnitsStale, 0) << c.version;
        EXPECT_EQ(dst.ZOrder, c.zOrder ? 4 : -1) << c.version;
        // What follows the gates is read in step.
        EXPECT_EQ(dst.GetName(), "Box7") << c.version;
        EXPECT_TRUE(dst.MarkerLine) << c.version;
    }
    // A zero unit value leaves the units to be computed.
    label->SetFileVersion(8);
    TObject src(label.get(), 1);
    Fill(src);
    // One zero among the four values is enough. Unlike the versions without stored units, where
    // they are computed during the load, here the object is only marked and UnitsStale stays 1.
    src.UnitY.Value = 0;
    TBlock block;
    SaveToBlock(src, block.h, false);
    TObject dst(label.get(), 2);
    LoadFromBlock(dst, block.h, false);
    EXPECT_EQ(dst.UnitsStale, 1);
}

// One sub-stream left out at a time: the values it holds fall back, the
// rest is read.
struct MissingCase {
    // The value -1 leaves no sub-stream out; the case then tests only what prepare changed.
    int stream;
    // May be empty, in which case the source is saved just as Fill left it.
    std::function<void(TObject&)> prepare; // changes the source before saving
    std::function<void(const TObject&)> check;
};

// Each case saves a filled object into separate slots, loads it with one slot missing and runs its
// own check. The common checks after that show that the other sub-streams were still read.
TEST_F(Records, AMissingSubStreamLeavesItsDefaults)
{
    const MissingCase cases[] = {
        {9, nullptr, [](const TObject& o) { EXPECT_EQ(o.RotationMode, RotationQuarterTurns); }},
        {9,
         [](TObject& o) {
             // Sub-stream 9 is left out here too, yet the mode comes back as RotationFree. It has
             // to be recovered from the rest of the record, where a rotation of 90 leads to the
             // free mode and a rotation of 2 to quarter turns.
             o.RotationMode = RotationFree;
             o.Rotation = 90;
         },
         [](const TObject& o) {
             EXPECT_EQ(o.RotationMode, RotationFree);
             EXPECT_EQ(o.Rotation, 90);
         }},
        {2, nullptr, [](const TObject& o) { EXPECT_EQ(o.Side, 1); }},
        {-1, [](TObject& o) { o.Side = -3; }, [](const TObject& o) { EXPECT_EQ(o.Side, 1); }},
        {7, nullptr,
         [](const TObject& o) {
             EXPECT_FALSE(o.Locked);
             EXPECT_EQ(o.RefPoint, 0);
             // OldRecord tells later code that sub-stream 7 was not read, so the lock, the
             // reference point and the spare values are defaults and not stored ones.
             EXPECT_TRUE(o.OldRecord);
             EXPECT_EQ(o.SpareValue, -1);
             EXPECT_FALSE(o.SpareFlag);
             EXPECT_EQ(o.UnitsStale, 1); // turned: the units are computed anew
             // The name was in the missing sub-stream and dst had none, so it gets the default
             // name of a box with the first number.
             EXPECT_EQ(o.GetName(), "Box1");
         }},
        {13, nullptr,
         [](const TObject& o) {
             EXPECT_FALSE(o.PrinterSideVariable);
             EXPECT_EQ(o.NoVariableStream, 1);
         }},
        {20, nullptr,
         [](const TObject& o) {
             EXPECT_EQ(o.Pass, 0);
             EXPECT_EQ(o.ColorIndex, 0);
             EXPECT_EQ(o.DataSource, DataSourceOwn);
             // The RFID field comes from sub-stream 23, which is there, although the data source
             // falls back.
             EXPECT_EQ(o.RfidField, 6);
         }},
        {23, nullptr,
         [](const TObject& o) {
             EXPECT_EQ(o.RfidField, 0);
             EXPECT_EQ(o.DataSource, DataSourceOwn);
             // The reverse of the case before: sub-stream 20 is read, so Pass is kept, but without
             // sub-stream 23 the source cannot be RFID.
             EXPECT_EQ(o.Pass, 1);
         }},
        {25, nullptr, [](const TObject& o) { EXPECT_EQ(o.RfidFormat, 0); }},
        {28, nullptr,
         [](const TObject& o) {
             EXPECT_EQ(o.RfidOffset, 0);
             EXPECT_EQ(o.RfidLength, 0);
             EXPECT_EQ(o.RfidSpare, 0);
         }},
        {34, nullptr,
         [](const TObject& o) {
             EXPECT_FALSE(o.Anchor.IsAnchored());
             EXPECT_EQ(o.Anchor.HorizontalRawOffset, 0);
         }},
        {45, nullptr, [](const TObject& o) { EXPECT_FALSE(o.Justified); }},
        {49, nullptr, [](const TObject& o) { EXPECT_FALSE(o.MarkerLine); }},
    };
    for (const MissingCase& c : cases) {
        TObject src(label.get(), 1);
        Fill(src);
        if (c.prepare)
            c.prepare(src);
        TSlots slots;
        slots.Save(src);
        SCOPED_TRACE("sub-stream " + std::to_string(c.stream));
        TObject dst(label.get(), 2);
        // The load must not throw, and ASSERT stops the test if it does, since the checks would
        // then look at a half-read object.
        ASSERT_NO_THROW(slots.Load(dst, {c.stream}));
        c.check(dst);
        // Everything around the missing stream is read.
        EXPECT_EQ(dst.Color.GetValue(), COLORREF(0x00123456)) << c.stream;
        // The common checks are skipped for the sub-stream that holds the value itself: 7 has the
        // name, 49 the marker line and 34 the anchor.
        if (c.stream != 7) {
            EXPECT_EQ(dst.GetName(), "Box7");
        }
        if (c.stream != 49) {
            EXPECT_TRUE(dst.MarkerLine);
        }
        if (c.stream != 34) {
            EXPECT_TRUE(dst.Anchor.IsAnchored());
        }
    }
}

// A sub-stream that ends early counts as if it were missing: the items it does hold are dropped
// too, so an object never mixes stored values with defaults from one sub-stream.
TEST_F(Records, AShortSubStreamLeavesAllOfItsDefaults)
{
    TObject src(label.get(), 1);
    Fill(src);
    TSlots slots;
    slots.Save(src);
    slots.Replace(20, [](TIO& io) { io.WriteInt(nullptr, 1); });
    // Two of the three values are written. Offset and length must still come out as 0 and not as
    // 10 and 20.
    slots.Replace(28, [](TIO& io) {
        io.WriteInt(nullptr, 10);
        io.WriteInt(nullptr, 20);
    });
    // Two of the five items are written. Locked and the reference point are readable here but must
    // not be taken.
    slots.Replace(7, [](TIO& io) {
        io.WriteBool(nullptr, true);
        io.WriteInt(nullptr, 5);
    });
    TObject dst(label.get(), 2);
    // The object has a name before it is read. With no name from the record it keeps this one,
    // while an unnamed object would get a default name.
    dst.Name = "Kept";
    slots.Load(dst);
    EXPECT_EQ(dst.Pass, 0);
    EXPECT_EQ(dst.ColorIndex, 0);
    EXPECT_EQ(dst.DataSource, DataSourceOwn); // and sub-stream 23 is there
    EXPECT_EQ(dst.RfidOffset, 0);
    EXPECT_EQ(dst.RfidLength, 0);
    EXPECT_FALSE(dst.Locked);
    EXPECT_EQ(dst.RefPoint, 0);
    EXPECT_TRUE(dst.OldRecord);
    EXPECT_EQ(dst.GetName(), "Kept");
    // Sub-streams 23 and 49 were not replaced. Their values show that reading went on after the
    // short ones.
    EXPECT_EQ(dst.RfidField, 6);
    EXPECT_TRUE(dst.MarkerLine);
}

TEST_F(Records, ADamagedMainStreamEndsTheReadingWithAStreamError)
{
    TObject src(label.get(), 1);
    Fill(src);
    TSlots slots;
    slots.Save(src);
    const std::string main = slots.s[0].str();
    // The cuts leave nothing, the first 5 bytes, half of the stream, and everything but the last
    // byte. Unlike the optional sub-streams, slot 0 has no defaults to fall back on, so each of
    // them has to throw.
    for (size_t cut : {size_t(0), size_t(5), main.size() / 2, main.size() - 1}) {
        slots.s[0].str(main.substr(0, cut));
        TObject dst(label.get(), 2);
        EXPECT_THROW(slots.Load(dst), TXIO) << cut;
    }
    // Bytes that are no record at all.
    TBlock block;
    // The empty block is enlarged to 64 bytes so that there is something to read.
    GlobalReAlloc(block.h, 64, GMEM_MOVEABLE);
    std::memset(GlobalLock(block.h), 0xEE, 64);
    GlobalUnlock(block.h);
    TObject dst(label.get(), 3);
    EXPECT_THROW(LoadFromBlock(dst, block.h, false), TXIO);
}

TEST_F(Records, TheDefaultsFormLeavesIdentityFramePassAndSide)
{
    TObject src(label.get(), 1);
    Fill(src);
    // The rotation differs from the one in Fill, so the check for 1 below refers to this value.
    src.Rotation = 1;
    src.Name = "Template";
    TBlock block;
    SaveToBlock(src, block.h, true);

    // The last four arguments are left, top, width and height, so the frame is 7, 8, 7 + 90 = 97
    // and 8 + 40 = 48.
    TObject dst(label.get(), 2, 7, 8, 90, 40);
    dst.Name = "Mine";
    // These values differ from those in the image: Pass is 0 against 1, Side 1 against 2 and
    // ZOrder 2 against 4. If the load took one of them from the image, it would show.
    dst.State = ObjectStateError;
    dst.Pass = 0;
    dst.Side = 1;
    dst.ZOrder = 2;
    LoadFromBlock(dst, block.h, true);
    EXPECT_EQ(dst.ZOrder, 2);
    EXPECT_EQ(dst.GetName(), "Mine");
    EXPECT_TRUE(SameRect(dst.Rect, RECT{7, 8, 97, 48})) << Show(dst.Rect);
    EXPECT_EQ(dst.State, ObjectStateError);
    EXPECT_EQ(dst.Pass, 0);
    EXPECT_EQ(dst.Side, 1);
    EXPECT_EQ(dst.Type, ObjectBase); // the class keeps its type
    // From here on the values come from the image: look and behaviour are taken over, identity and
    // place are not.
    EXPECT_EQ(dst.Color.GetValue(), COLORREF(0x00123456));
    EXPECT_EQ(dst.Rotation, 1);
    EXPECT_EQ(dst.RotationMode, 3);
    EXPECT_EQ(dst.RefPoint, 5);
    EXPECT_TRUE(dst.Locked);
    EXPECT_EQ(dst.ColorIndex, 3);
    EXPECT_TRUE(dst.Justified);
    EXPECT_EQ(dst.Anchor.HorizontalEdge, aeRight);
}

// An object whose class defaults live in a block of the test's own.
class TBlockObject : public TObject {
public:
    using TObject::TObject;
    // LoadDefaults and StoreClassDefaults find the class defaults through these two overrides, one
    // for the file name and one for the memory block.
    std::string GetDefaultsName() const override { return "TEST.DOB"; }
    // The request to create a block is ignored. Without an assigned block this returns null, which
    // stands for a class that has no defaults in memory.
    HGLOBAL GetDefaultsBlock(bool) override { return block; }
    // Not owned: the TBlock of the test frees it and must outlive the calls that use it.
    HGLOBAL block = nullptr;
};

TEST_F(Records, LoadDefaultsAppliesTheClassBlockEveryTime)
{
    TBlock block;
    {
        TObject src(label.get(), 1);
        Fill(src);
        SaveToBlock(src, block.h, true);
    }
    // The image is in the current form whatever the label's own version.
    label->SetFileVersion(4);
    TBlockObject first(label.get(), 2);
    first.block = block.h;
    first.LoadDefaults();
    EXPECT_EQ(first.Color.GetValue(), COLORREF(0x00123456));

    TBlockObject applied(label.get(), 3);
    applied.block = block.h;
    applied.LoadDefaults();
    EXPECT_EQ(applied.Color.GetValue(), COLORREF(0x00123456));
    EXPECT_TRUE(applied.Locked);
    EXPECT_EQ(applied.RefPoint, 5);
    EXPECT_EQ(applied.DataSource, DataSourceOwn); // never taken from the class
    // The label must have its own version again once the defaults are loaded.
    EXPECT_EQ(label->GetFileVersion(), 4);

    // A damaged image ends quietly; no block, nothing happens.
    std::memset(GlobalLock(block.h), 0xEE, GlobalSize(block.h) / 2);
    GlobalUnlock(block.h);
    TBlockObject damaged(label.get(), 4);
    damaged.block = block.h;
    // A plain Load of such data throws TXIO. LoadDefaults keeps the exception to itself, so
    // creating an object does not fail because of a bad defaults image.
    EXPECT_NO_THROW(damaged.LoadDefaults());
    TBlockObject none(label.get(), 5);
    EXPECT_NO_THROW(none.LoadDefaults());
    EXPECT_EQ(none.Color.GetValue(), COLORREF(0));
}

// The class image belongs to the program: it is written and read in the
// current binary form while the label reads or writes an older version or
// its text form (a picture named in a label text file is made while the
// text form is read), and a new object keeps its own drawing place.
TEST_F(Records, ClassImagesAreBinaryAndCurrentWhateverTheLabelIsDoing)
{
    // The two passes cover both directions: the image is stored under one setting of the text form
    // and read under the other.
    for (bool storedInTextForm : {false, true}) {
    SCOPED_TRACE(storedInTextForm ? "stored while the text form is on" : "read while the text form is on");
    TBlock block;
    label->SetFileVersion(4);
    label->SetProfileForm(storedInTextForm);
    TBlockObject src(label.get(), 1);
    Fill(src);
    src.block = block.h;
    EXPECT_TRUE(StoreClassDefaults(src, testsupport::Home()));
    // StoreClassDefaults writes the image to the block and to the file named by the object. The
    // block is resized to the image, with no spare bytes behind it.
    EXPECT_EQ(testsupport::ReadFile(testsupport::Home() + "/TEST.DOB").size(), GlobalSize(block.h));

    // The setting is flipped between storing and reading. An image that followed the label's form
    // would not be readable here.
    label->SetProfileForm(!storedInTextForm);
    TBlockObject dst(label.get(), 2);
    dst.block = block.h;
    dst.LoadDefaults();
    EXPECT_EQ(dst.Color.GetValue(), COLORREF(0x00123456));
    EXPECT_EQ(dst.RotationMode, 3);
    EXPECT_TRUE(dst.Locked);
    EXPECT_EQ(dst.RefPoint, 5);
    EXPECT_TRUE(dst.PrinterSideVariable);
    EXPECT_EQ(dst.ColorIndex, 3);
    EXPECT_EQ(dst.RfidField, 6);
    EXPECT_EQ(dst.RfidSpare, 30);
    EXPECT_EQ(dst.Anchor.HorizontalEdge, aeRight);
    EXPECT_TRUE(dst.Justified);
    EXPECT_TRUE(dst.MarkerLine);
    // The source had drawing order 4, but dst keeps the -1 from its constructor.
    EXPECT_EQ(dst.ZOrder, -1);
    // Both label settings must be as they were before LoadDefaults.
    EXPECT_EQ(label->UsesProfileForm(), !storedInTextForm);
    EXPECT_EQ(label->GetFileVersion(), 4);
    }

    // Added to the label, the new object goes on top of the drawing order.
    TBlock block;
    label->SetProfileForm(false);
    TBlockObject src(label.get(), 1);
    Fill(src);
    SaveToBlock(src, block.h, true);
    // Six objects are on the label first. If the new one took over the stored order of 4, it would
    // land among them instead of at the end.
    for (int32_t id = 10; id < 16; ++id)
        Add(id, ("O" + std::to_string(id)).c_str());
    // The object is handed to the label with AddObject, so the test does not delete it. Its
    // defaults are loaded before that, as for a newly created object.
    auto* created = new TBlockObject(label.get(), 20);
    created->block = block.h;
    created->LoadDefaults();
    label->AddObject(created, false);
    EXPECT_EQ(label->GetZOrder().back(), created);
}

TEST_F(Records, ADuplicateNameGetsANumberUnlessPasted)
{
    TObject* existing = Add(1, "Text1");
    TObject* follower = Add(2, "Follower", RECT{0, 0, 10, 10});
    // The anchor refers to its target by name. Renaming the wrong object would therefore move or
    // break this reference.
    follower->Anchor.HorizontalKind = akObject;
    follower->Anchor.HorizontalTarget = "Text1";
    // The source sits on another label, so its name "Text1" does not clash before it is read into
    // the fixture's label.
    TLabel other;
    TObject src(&other, 1);
    Fill(src);
    src.Name = "Text1";
    TBlock block;
    SaveToBlock(src, block.h, false);

    TObject read(label.get(), 3);
    LoadFromBlock(read, block.h, false, false);
    // The number 1 is put after the full name: "Text1" becomes "Text11", not "Text2".
    EXPECT_EQ(read.GetName(), "Text11");
    EXPECT_TRUE(read.MarkerLine);
    // The references stay with the object that carried the name first.
    EXPECT_EQ(existing->GetName(), "Text1");
    EXPECT_EQ(follower->Anchor.HorizontalTarget, "Text1");

    TObject pasted(label.get(), 4);
    // The last argument marks the record as coming from the clipboard. The name is then left alone
    // even though it is taken, and the marker line is dropped although it was stored as true.
    LoadFromBlock(pasted, block.h, false, true);
    EXPECT_EQ(pasted.GetName(), "Text1");
    EXPECT_FALSE(pasted.MarkerLine);

    // An empty name gets the kind's default name.
    src.Name.clear();
    TBlock unnamed;
    SaveToBlock(src, unnamed.h, false);
    TObject fresh(label.get(), 5);
    LoadFromBlock(fresh, unnamed.h, false);
    // The type comes from the record, so the default name is that of a box. No box is on the label
    // yet, which makes it number 1.
    EXPECT_EQ(fresh.GetName(), "Box1");
}

TEST_F(Records, VariablesOfTheRecord)
{
    struct Case {
        int32_t id;
        bool inLabel;
        int32_t inputType;
        // True when the id is above 9999 and the label has no such variable. With id 5 the
        // variable is missing as well, but that does not count.
        bool missingMark;
        const char* before; // the variable's name before the object is read
        const char* after;
    };
    // A variable without a name takes its object's; a name it was read
    // with stays (command files set the variable by it).
    const Case cases[] = {
        {10000, false, VarPlain, true, "", ""},
        {5, false, VarPlain, false, "", ""},
        {10000, true, VarPlain, false, "", "Box7"},
        {5, true, VarPlain, false, "", "Box7"},
        {5, true, VarPlain, false, "Before", "Before"},
        {5, true, VarDatabase, false, "", ""},
    };
    for (const Case& c : cases) {
        // The object is written from a label of its own, so the variable found after loading can
        // only come from the label it is read into.
        TLabel source;
        TVar written(&source, c.id);
        TObject src(&source, 1);
        Fill(src);
        src.Var = &written;
        TBlock block;
        SaveToBlock(src, block.h, false);

        // A new label for each case keeps variables of earlier cases out. The objects of the
        // previous pass are already destroyed at this point.
        label = std::make_unique<TLabel>();
        TVar* var = nullptr;
        if (c.inLabel) {
            var = new TVar(label.get(), c.id);
            var->InputType = c.inputType;
            var->LongName = c.before;
            // The variable has to be on the label before the object is loaded, because reading
            // looks it up by the stored id.
            label->GetVariables().Add(var);
        }
        TObject dst(label.get(), 2);
        LoadFromBlock(dst, block.h, false);
        // The id is kept even when no variable was found for it.
        EXPECT_EQ(dst.VarId, c.id);
        EXPECT_EQ(dst.Var, var) << c.id;
        // A variable of the label's own that it lacks stays named, so that
        // the printer binding gives the object sample contents.
        EXPECT_EQ(dst.VarId > 9999 && !dst.Var, c.missingMark) << c.id;
        if (var) {
            // The database variable stays without a name, although a plain one with the same id
            // would take "Box7".
            EXPECT_EQ(var->LongName, c.after) << c.id << " input type " << c.inputType;
        }
    }
}

// ---------------------------------------------------------------- class defaults

// An object of the class that keeps its defaults in block kind and file.
class TClassObject : public TObject {
public:
    TClassObject(TLabel* label, int32_t id, int kind, std::string file)
        : TObject(label, id), kind_(kind), file_(std::move(file))
    {
    }
    std::string GetDefaultsName() const override { return file_; }
    // Unlike TBlockObject, this uses the program-wide blocks that DeskTop holds, one for each
    // kind, so what it stores is visible to later objects of the same kind.
    HGLOBAL GetDefaultsBlock(bool create) override { return ClassDefaultsBlock(kind_, create); }

private:
    int kind_;
    std::string file_;
};

class ClassDefaults : public Records {
protected:
    // DeskTop outlives the test, so blocks left in it would give other tests unexpected defaults.
    // They are removed before the base class tears down.
    void TearDown() override
    {
        for (int k = 0; k < TDeskTop::DefaultsKindCount; ++k)
            DeskTop.SetDefaultsBlock(TDeskTop::TDefaultsKind(k), nullptr);
        Records::TearDown();
    }
};

TEST_F(ClassDefaults, LongImagesGoThroughTheStartUpReaderWhole)
{
    const std::pair<TDeskTop::TDefaultsKind, const char*> classes[] = {
        {TDeskTop::DefaultsText, "DT.DOB"},       {TDeskTop::DefaultsParagraph, "DP.DOB"},
        {TDeskTop::DefaultsRichText, "DRTF.DOB"}, {TDeskTop::DefaultsBox, "DR.DOB"},
        {TDeskTop::DefaultsLine, "DL.DOB"},       {TDeskTop::DefaultsInverseBox, "DI.DOB"},
        {TDeskTop::DefaultsEllipse, "DE.DOB"},    {TDeskTop::DefaultsPicture, "DG.DOB"},
        {TDeskTop::DefaultsBarcode, "DB.DOB"},
    };
    const std::string folder = testsupport::Home() + "/shared";
    // The length is given because the text contains zero bytes, at which a plain string literal
    // would end.
    testsupport::WriteFile(folder + "/DEFVER.DV", std::string("\x04\x01\x00\x00", 4));
    std::map<int, std::string> images;
    int n = 0;
    for (auto [kind, file] : classes) {
        TClassObject src(label.get(), 1, kind, file);
        Fill(src);
        // The factor gives each class its own colour, from 0x00010203 for the first to 0x0009121B
        // for the ninth, so an image loaded for the wrong class is noticed.
        src.Color = TColor(COLORREF(0x00010203 * (n + 1)));
        src.Name = std::string(700, char('a' + n)); // the image outgrows 512 bytes
        ASSERT_TRUE(StoreClassDefaults(src, folder)) << file;
        HGLOBAL block = DeskTop.GetDefaultsBlock(kind);
        ASSERT_NE(block, nullptr) << file;
        images[kind] = testsupport::ReadFile(folder + "/" + file);
        ASSERT_GT(images[kind].size(), 700u) << file;
        EXPECT_EQ(GlobalSize(block), images[kind].size()) << file;
        ++n;
    }
    // The blocks are dropped so that what is found in DeskTop below can only have come from the
    // files.
    for (auto [kind, file] : classes)
        DeskTop.SetDefaultsBlock(kind, nullptr);

    ReadDefaultSettingsFiles(folder, DeskTop);
    n = 0;
    for (auto [kind, file] : classes) {
        HGLOBAL block = DeskTop.GetDefaultsBlock(kind);
        ASSERT_NE(block, nullptr) << file;
        // The block may be larger than the file, so only the first bytes, as many as the file has,
        // are compared.
        ASSERT_GE(GlobalSize(block), images[kind].size()) << file;
        const std::string held(static_cast<const char*>(GlobalLock(block)), images[kind].size());
        GlobalUnlock(block);
        EXPECT_EQ(held, images[kind]) << file;
        TClassObject fresh(label.get(), 2, kind, file);
        // The name is set first to show that the 700 characters stored in the image do not replace
        // it.
        fresh.Name = "Fresh";
        fresh.LoadDefaults();
        EXPECT_EQ(fresh.Color.GetValue(), COLORREF(0x00010203 * (n + 1))) << file;
        EXPECT_EQ(fresh.RefPoint, 5) << file;
        EXPECT_TRUE(fresh.MarkerLine) << file; // the last item of the image
        EXPECT_EQ(fresh.GetName(), "Fresh") << file;
        ++n;
    }
}

TEST_F(ClassDefaults, AClassWithoutDefaultsStoresNothing)
{
    TObject base(label.get(), 1);
    // A plain TObject has no class defaults, so the call reports false instead of writing a file.
    EXPECT_FALSE(StoreClassDefaults(base, testsupport::Home()));
    // A block made on request starts at 512 zero bytes and shrinks or grows
    // to the image written.
    TClassObject box(label.get(), 2, TDeskTop::DefaultsBox, "DR.DOB");
    HGLOBAL block = box.GetDefaultsBlock(true);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(GlobalSize(block), 512u);
    // Once the block exists, asking without the create flag returns the same handle.
    EXPECT_EQ(box.GetDefaultsBlock(false), block);
    ASSERT_TRUE(StoreClassDefaults(box, testsupport::Home()));
    // The block is fetched again by its kind instead of using the earlier handle, so the check
    // also holds if storing put another block in its place.
    EXPECT_EQ(GlobalSize(DeskTop.GetDefaultsBlock(TDeskTop::DefaultsBox)),
              testsupport::ReadFile(testsupport::Home() + "/DR.DOB").size());
}

} // namespace

}  // namespace t_object_record_test
