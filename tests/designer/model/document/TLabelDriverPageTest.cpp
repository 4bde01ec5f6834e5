// The object dialogue of a label position with the virtual label printer:
// object records and their bands per interface version, ids per position,
// failures, line kinds, and the whole label as pictures in every format.
#include "tests/designer/model/DriverDialogueTestSupport.h"

#include "designer/model/objects/TObject.h"
#include "designer/model/objects/DriverPictures.h"
#include "designer/model/variables/TVar.h"
#include "platform/framework/TDC.h"

#include <gtest/gtest.h>

namespace t_label_driver_page_test {

using namespace drivertest;

namespace {

// An object that records the bands it is asked to print into and draws a
// black frame-filling block on output.
class TBandObject : public TObject {
public:
    TBandObject(TLabel* label, int32_t id, uint32_t type, RECT r) : TObject(label, id)
    {
        Type = type;
        Rect = r;
    }
    // The result goes back to the page code: 0 lets the page go on, and the 1 used by the failure
    // test ends it with -1.
    int PrepareForPrinter(TDC&, const RECT& band, const TDrawPass&) override
    {
        bands.push_back(band);
        return result;
    }
    void Draw(TDC& dc, const RECT&, const TDrawPass&) override
    {
        // At another output scale nothing is drawn, so the block appears only where Rect can be
        // converted with PrinterScale.
        if (!Label || !Label->Output().IsAtPrinterScale())
            return;
        const RECT r = Label->Output().ToOutputRect(Label->Output().PrinterScale, Rect);
        HGDIOBJ old = dc.SelectObject(GetStockObject(BLACK_BRUSH));
        HGDIOBJ oldPen = dc.SelectObject(GetStockObject(BLACK_PEN));
        ::Rectangle(dc, r.left, r.top, r.right, r.bottom);
        // The former pen and brush go back into the DC, so that later drawing does not inherit the
        // black stock ones.
        dc.SelectObject(oldPen);
        dc.SelectObject(old);
    }
    // Holds one entry per PrepareForPrinter call in call order, so its size is the number of bands
    // drawn.
    std::vector<RECT> bands;
    int result = 0;
};

class DriverPage : public DriverDialogue {
protected:
    // Puts a new object into the label and returns a plain pointer for the checks; nothing here
    // deletes it. The default frame is 1000 wide and 500 high.
    TBandObject* Add(int32_t id, uint32_t type = ObjectBox, RECT r = RECT{100, 200, 1100, 700})
    {
        auto* object = new TBandObject(label.get(), id, type, r);
        label->AddObject(object, false);
        return object;
    }
    // Takes the list by value, so a braced list at the call is enough and data() gives a pointer
    // that may be written through. Positions count from 0.
    int Send(std::vector<DriverRequestEntry> list, int position = 0)
    {
        return label->SendPageToDriver(*dc, list.data(), int(list.size()), position, nullptr);
    }
};

struct VersionCase {
    const char* what;
    const char* driverValue;
    const char* bands;     // "Bands6095": band requests answered 2
    const char* echo;      // "Echo": the driver leaves the answer word 0
    // Expected word 0 of the record. It grows with the interface version (18, 28, 110), while the
    // payload stays 110 bytes long.
    int sizeWord;
    // One record for the object and one more for each further band the driver asks for: two
    // requests answered 2 give 3 records.
    int records;
    // Equals the number of records except in the row whose answer word stays 0: there the record
    // is sent but no band is drawn.
    int bandsDrawn;
};

class ObjectRecords : public DriverPage, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(ObjectRecords, FollowTheInterfaceVersionAndTheDriversBandRequests)
{
    const VersionCase& c = GetParam();
    UseVirtualPrinter({{"DriverValue", c.driverValue}, {"Bands6095", c.bands}, {"Echo", c.echo}});
    TBandObject* box = Add(7);
    StartJob();
    EXPECT_EQ(Send({{int16_t(ObjectBox), 2}}), 0) << c.what;
    const std::vector<TPacket> records = Only(EndJob(), driverpicture::ObjectRecordCommand);
    // A wrong count has to stop the test here, because records.front() below needs at least one
    // record.
    ASSERT_EQ(int(records.size()), c.records) << c.what;
    for (const TPacket& r : records) {
        EXPECT_EQ(r.payload.size(), 110u) << c.what;
        EXPECT_EQ(Word(r.payload, 0), c.sizeWord) << c.what;
        EXPECT_EQ(Word(r.payload, 4), 7) << c.what;
        // Word 16 is the object kind. Words 8, 10, 12 and 14 are the left, top, right and bottom
        // of its rectangle, which must not be empty.
        EXPECT_EQ(Word(r.payload, 16), int(ObjectBox)) << c.what;
        EXPECT_LT(Word(r.payload, 8), Word(r.payload, 12)) << c.what;
        EXPECT_LT(Word(r.payload, 10), Word(r.payload, 14)) << c.what;
    }
    ASSERT_EQ(int(box->bands.size()), c.bandsDrawn) << c.what;
    // Bands are compared with the first record, so from interface 3 on a repeated band must name
    // the same rectangle again.
    const Bytes& first = records.front().payload;
    for (const RECT& band : box->bands) {
        if (label->GetSVisor().GetInterfaceVersion() >= 3) {
            // The driver names the object's own rectangle as the band.
            EXPECT_EQ(band.left, Word(first, 8)) << c.what;
            EXPECT_EQ(band.bottom, Word(first, 14)) << c.what;
        } else {
            // NEXTBAND: the whole page of a device that prints whole pages.
            EXPECT_EQ(band.left, 0) << c.what;
            EXPECT_EQ(band.right, dc->GetDeviceCaps(HORZRES)) << c.what;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Versions, ObjectRecords,
    ::testing::Values(VersionCase{"interface 1", "1", "0", "", 18, 1, 1},
                      VersionCase{"interface 2, two more bands", "2", "2", "", 28, 3, 3},
                      VersionCase{"interface 3", "3", "0", "", 110, 1, 1},
                      VersionCase{"interface 6, one more band", "6", "1", "", 110, 2, 2},
                      VersionCase{"answer 0: nothing drawn", "6", "0", "6095", 110, 1, 0}));

struct IdCase {
    const char* what;
    // Word at byte 6 of the limits record. With 0 the position is worked into the id; with 1 the
    // id goes out unchanged even at position 2.
    int limitsWord6;
    int position;
    int32_t id;
    int expected;   // -1: the page fails
};

class ObjectIds : public DriverPage, public ::testing::WithParamInterface<IdCase> {};

TEST_P(ObjectIds, FollowThePositionUnlessTheDriverTellsPositionsApart)
{
    const IdCase& c = GetParam();
    UseVirtualPrinter({});
    TLimitsRecord limits = label->GetSVisor().GetLimits();
    WriteLE16(limits.Bytes + 6, uint16_t(c.limitsWord6));
    // The limits were changed in a local copy, so they must be handed back before the job starts.
    label->GetSVisor().SetLimits(limits);
    Add(c.id);
    // This object is not printed, yet its id counts as the highest on the label. Position n shifts
    // an id by n times (highest id + 1), so id 7 at position 2 becomes 7 + 2 * 41 = 89.
    Add(40, ObjectBox, RECT{2000, 200, 2500, 700})->State = ObjectStateNotPrinted;
    StartJob();
    // Taken after StartJob, so that the check below counts just what sending the page adds.
    const size_t boxesBefore = boxes.size();
    EXPECT_EQ(Send({{int16_t(ObjectBox), 2}}, c.position), c.expected < 0 ? -1 : 0) << c.what;
    const std::vector<TPacket> records = Only(EndJob(), driverpicture::ObjectRecordCommand);
    if (c.expected < 0) {
        EXPECT_TRUE(records.empty()) << c.what;
        EXPECT_EQ(boxes.size(), boxesBefore + 1) << c.what;
        return;
    }
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(Word(records[0].payload, 4), c.expected) << c.what;
}

// In the last row 30000 is itself the highest id. The shifted id would be 30000 + 2 * 30001 =
// 90002, which does not fit into a 16-bit word, so the page fails before a record is sent.
INSTANTIATE_TEST_SUITE_P(
    Positions, ObjectIds,
    ::testing::Values(IdCase{"first position", 0, 0, 7, 7},
                      IdCase{"third position after a highest id of 40", 0, 2, 7, 89},
                      IdCase{"driver tells positions apart", 1, 2, 7, 7},
                      IdCase{"beyond 16 bits", 0, 2, 30000, -1}));

struct FailureCase {
    const char* what;
    const char* fail;
    const char* bands;
    int objectResult;
};

class PageFailures : public DriverPage, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(PageFailures, EndThePageWithMinusOne)
{
    const FailureCase& c = GetParam();
    UseVirtualPrinter({{"Fail", c.fail}, {"Bands6095", c.bands}});
    Add(7)->result = c.objectResult;
    StartJob();
    EXPECT_EQ(Send({{int16_t(ObjectBox), 2}}), -1) << c.what;
    const std::vector<TPacket> records = Only(EndJob(), driverpicture::ObjectRecordCommand);
    // The bound matters for the driver that asks 1000 times: the page gives up after
    // MaxBandRounds, so at most that many records and the first one go out.
    EXPECT_LE(int(records.size()), driverpicture::MaxBandRounds + 1) << c.what;
}

// Each row brings in a single cause, so a failing row points at one path: the refused command, the
// object's nonzero result or the band limit.
INSTANTIATE_TEST_SUITE_P(
    Failures, PageFailures,
    ::testing::Values(FailureCase{"refused object record", "6095", "0", 0},
                      FailureCase{"object's band print fails", "", "0", 1},
                      FailureCase{"driver keeps asking for bands", "", "1000", 0}));

struct LineCase {
    const char* what;
    std::vector<DriverRequestEntry> list;
    int kind;
    bool noted;
};

class LineKinds : public DriverPage, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineKinds, AreSentAsTheDriversLineKindOnlyWhenItAsksForIt)
{
    const LineCase& c = GetParam();
    UseVirtualPrinter({});
    Add(3, ObjectLine, RECT{100, 200, 1100, 250});
    StartJob();
    EXPECT_EQ(Send(c.list), 0);
    // Read after Send, because the request list that may carry 314 or 315 is handed over there.
    EXPECT_EQ(label->GetSVisor().HasShapePassEntries(), c.noted) << c.what;
    const std::vector<TPacket> records = Only(EndJob(), driverpicture::ObjectRecordCommand);
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(Word(records[0].payload, 16), c.kind) << c.what;
}

// Both special rows expect 314 in the record: asking for 315 is noted as well, but does not change
// the kind that is sent.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LineKinds,
    ::testing::Values(LineCase{"plain line", {{int16_t(ObjectLine), 2}}, int(ObjectLine), false},
                      LineCase{"driver's line kind", {{int16_t(ObjectLine), 2}, {314, 0}}, 314, true},
                      LineCase{"driver's inverse kind", {{int16_t(ObjectLine), 2}, {315, 0}}, 314, true}));

struct PictureCase {
    const char* what;
    const char* objectMode;
    // In object mode 3 this word chooses the format: 1 gives format 4 and 0 gives format 2.
    uint16_t capability;
    // In object mode 1 this option decides whether there is a picture at all: format 0 with it,
    // none without it.
    bool wholeLabelOption;
    uint8_t flags;      // of the 303 entry
    int format;         // -1: no picture
};

class WholeLabel : public DriverPage, public ::testing::WithParamInterface<PictureCase> {};

TEST_P(WholeLabel, IsSentInTheFormatTheDriverTakes)
{
    const PictureCase& c = GetParam();
    UseVirtualPrinter({{"ObjectMode", c.objectMode}});
    label->GetSVisor().SetCapabilityWord(c.capability);
    label->Settings.WholeLabelPicture = c.wholeLabelOption;
    Add(7);
    StartJob();
    EXPECT_EQ(Send({{int16_t(ObjectPicture), c.flags}}), 0) << c.what;
    const std::vector<TPacket> all = EndJob();
    const std::vector<TPacket> pictures = Only(all, driverpicture::PictureCommand);
    const std::vector<TPacket> records = Only(all, driverpicture::ObjectRecordCommand);
    // Just the picture kind is requested and object 7 is a box, so without a picture no object
    // record is sent either.
    if (c.format < 0) {
        EXPECT_TRUE(pictures.empty()) << c.what;
        EXPECT_TRUE(records.empty()) << c.what;
        return;
    }
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(Word(records[0].payload, 16), int(ObjectPicture)) << c.what;
    EXPECT_EQ(Word(records[0].payload, 2), 1) << c.what;
    // The record stands for the whole label, so both id words carry 990 instead of the box's 7.
    EXPECT_EQ(Word(records[0].payload, 4), 990) << c.what;
    EXPECT_EQ(Word(records[0].payload, 6), 990) << c.what;
    ASSERT_EQ(pictures.size(), 1u) << c.what;
    // The payload has a 14-byte head: width at 2, height at 4, bytes per row at 6, format at 8 and
    // the data length as a long at 10. The picture data starts at 14.
    const Bytes& p = pictures[0].payload;
    EXPECT_EQ(Word(p, 0), 15) << c.what;
    EXPECT_EQ(Word(p, 8), c.format) << c.what;
    EXPECT_EQ(Long(p, 10), p.size() - 14) << c.what;
    const int width = Word(p, 2), height = Word(p, 4), stride = Word(p, 6);
    EXPECT_EQ(width, Word(records[0].payload, 12) - Word(records[0].payload, 8)) << c.what;
    if (c.format == 2) {
        EXPECT_EQ(p[14], 0x0A) << c.what;   // a PCX file
    } else {
        // Rows are padded to whole 16-bit words: a width of 100 gives 115 / 16 = 7 words, which is
        // 14 bytes.
        EXPECT_EQ(stride, (width + 15) / 16 * 2) << c.what;   // 1 bit a dot on the printer
        EXPECT_EQ(Long(p, 10), uint32_t(stride * height)) << c.what;
    }
    // The printer drew the picture: the black block is on the page.
    const std::string text = testsupport::ReadFile(PrintFile());
    EXPECT_NE(text.find("6116 PICTURE " + std::to_string(width) + " " + std::to_string(height) + " FORMAT " +
                        std::to_string(c.format)),
              std::string::npos)
        << c.what;
    EXPECT_EQ(text.find("RASTER 0 "), std::string::npos);
    EXPECT_EQ(text.find(" BLACK 0 "), std::string::npos) << c.what;
    // The flag is global, so a value left true after the page would carry over into later drawing.
    EXPECT_FALSE(DriverPictureRendering);
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WholeLabel,
    ::testing::Values(PictureCase{"printer bitmaps", "3", 1, false, 1, 4},
                      PictureCase{"PCX pictures", "3", 0, false, 1, 2},
                      PictureCase{"compatible bitmap", "1", 0, true, 1, 0},
                      PictureCase{"driver draws the objects", "1", 0, false, 1, -1},
                      PictureCase{"303 without its picture bit", "3", 1, false, 2, -1}));

} // namespace

namespace {

struct VariableIdCase {
    const char* what;
    bool bound;
    bool printerCounter;
    bool exportMode;
    int variableId;     // offset 6
    int counterStart;   // offset 24
};

class RecordVariables : public DriverPage, public ::testing::WithParamInterface<VariableIdCase> {};

TEST_P(RecordVariables, NameWhatThePrinterKeeps)
{
    const VariableIdCase& c = GetParam();
    UseVirtualPrinter({});
    auto* v = new TVar(label.get(), 12);
    v->UseCount = 1;
    label->GetVariables().Add(v);
    TBandObject* box = Add(7);
    if (c.bound)
        box->Var = v;
    box->PrinterCounter = c.printerCounter;
    box->CounterStart = 3;
    box->CounterStep = -2;
    // This switch is global. It is reset right after Send and before the ASSERT below, so that a
    // failed check cannot leave it on for later tests.
    DeskTop.VariableExportMode = c.exportMode;
    StartJob();
    EXPECT_EQ(Send({{int16_t(ObjectBox), 3}}), 0) << c.what;
    DeskTop.VariableExportMode = false;
    const std::vector<TPacket> records = Only(EndJob(), driverpicture::ObjectRecordCommand);
    ASSERT_EQ(records.size(), 1u) << c.what;
    EXPECT_EQ(Word(records[0].payload, 6), c.variableId) << c.what;
    EXPECT_EQ(Word(records[0].payload, 24), c.counterStart) << c.what;
    // The step goes along with the start: a kept counter sends 3 and -2, any other object sends 0
    // for both.
    EXPECT_EQ(Word(records[0].payload, 26), c.counterStart ? -2 : 0) << c.what;
}

// Binding a variable is not enough to send its id: 12 appears when the printer keeps the counter.
// In export mode an object it does not keep is marked with -1 instead of 0.
INSTANTIATE_TEST_SUITE_P(
    Ids, RecordVariables,
    ::testing::Values(VariableIdCase{"no variable", false, false, false, 0, 0},
                      VariableIdCase{"bound, drawn by the designer", true, false, false, 0, 0},
                      VariableIdCase{"printer counter", true, true, false, 12, 3},
                      VariableIdCase{"export of an object the printer does not keep", true, false, true, -1, 0}));

TEST_F(DriverPage, ARefusedPictureFailsThePage)
{
    UseVirtualPrinter({{"ObjectMode", "3"}, {"Fail", "6116"}});
    // The second round needs this option: in object mode 1 no picture would be sent without it,
    // and so none could be refused.
    label->Settings.WholeLabelPicture = true;
    Add(7);
    // PCX pictures of a driver in object mode, then the compatible bitmap.
    for (uint16_t objectMode : {3, 1}) {
        label->GetSVisor().SetObjectModeWord(objectMode);
        StartJob();
        EXPECT_EQ(Send({{int16_t(ObjectPicture), 1}}), -1) << objectMode;
        // The failed job is ended as well, so that the next round starts a job of its own.
        EndJob();
        // The error path has to clear the flag too, not just a page that was sent in full.
        EXPECT_FALSE(DriverPictureRendering);
    }
}

} // namespace

}  // namespace t_label_driver_page_test
