// The barcode record: a value type that owns copies of its memory blocks,
// the wizard's second names of its fields, and its stream record in both
// forms, with damaged and truncated records refused without a change.
#include "components/barkern/TBarcodeData.h"

#include "components/barkern/TLabelBarServer.h"
#include "components/lgood/TIO.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace t_barcode_data_test {

namespace {

// The caller owns the returned handle and must free it or hand it to a record that does. A block
// of zero bytes has no memory to copy into, so the copy is skipped for an empty string.
HGLOBAL Block(const std::string& bytes)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!bytes.empty())
        std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
}

// The length comes from the block and not from a terminator, so zero bytes inside a record
// survive.
std::string Bytes(HGLOBAL h)
{
    std::string s(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
    GlobalUnlock(h);
    return s;
}

// Writes through a memory-block TIO and answers the bytes.
std::string Write(const std::function<void(TIO&)>& write)
{
    // Starts empty and grows as items are written.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 0);
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    write(io);
    io.Close();
    // Stripped after closing and before the bytes are taken: the comparisons and truncations below
    // count on the block ending where the record ends.
    io.Strip();
    std::string out = Bytes(io.GetBuffer());
    // The bytes are already copied, so the block can be detached from the stream and then freed.
    // Freeing it first would leave the stream holding a dead handle.
    io.DetachAll();
    GlobalFree(block);
    return out;
}

void Read(const std::string& bytes, const std::function<void(TIO&)>& read)
{
    HGLOBAL block = Block(bytes);
    TIO io;
    io.AttachBuffer2(block);
    io.Open();
    // The tests for damaged records expect the exception to reach them, so it is passed on after
    // the block has been detached and freed; otherwise each refused record would leak one.
    try {
        read(io);
    } catch (...) {
        io.DetachAll();
        GlobalFree(block);
        throw;
    }
    io.DetachAll();
    GlobalFree(block);
}

// Fills the fields with values other than zero, so that one dropped by the writer or the reader
// does not come back right by chance. The memory blocks stay unset; tests that need them add their
// own.
TBarcodeData Sample()
{
    TBarcodeData d;
    d.Kind = 26;
    d.KindName = "GS1-128";
    d.Rotation = 3;
    d.HandleMask = 0x55;
    d.RotationMode = 5;
    d.MultiLineAllowed = 1;
    d.FixedLength = 1;
    d.DesignTolerance = 1;
    d.Length = 18;
    d.TextPosition = BarTextAbove;
    d.TextFont = MakeLogFont("DejaVu Sans", -40, 700);
    d.TextFont.lfItalic = 1;
    d.BarColor = RGB(10, 20, 30);
    d.FormatId = 2006;
    d.PrinterElement = 1;
    d.PrinterElementRefused = 1;
    d.SideMarginFlag = 1;
    d.SideMargins[0] = 12;
    // Side margins may be negative, so the sign has to survive the stream.
    d.SideMargins[1] = -3;
    d.EngineAnswer = 1;
    d.SeparateText = 1;
    d.OptionBits = BarOptionPrinterVariable;
    // These last five fields are not part of what Save writes. They travel in the layout record of
    // TLabelBarServer, which is why the round trip needs both writers.
    d.ModuleWidth = 495;
    d.BarHeight = 31750;
    d.CheckDigit = 1;
    d.QuietZones = 1;
    d.FontResolution = 203;
    return d;
}

// Compares what Save and Load carry. With "current" false the fields from PrinterElement on are
// left out, because the older form does not store them. The fields of the layout record are not
// compared in either case.
void ExpectSameRecord(const TBarcodeData& a, const TBarcodeData& b, bool current)
{
    EXPECT_EQ(a.FirstWord, b.FirstWord);
    EXPECT_EQ(a.Kind, b.Kind);
    EXPECT_EQ(a.KindName, b.KindName);
    EXPECT_EQ(a.Rotation, b.Rotation);
    EXPECT_EQ(a.HandleMask, b.HandleMask);
    EXPECT_EQ(a.RotationMode, b.RotationMode);
    EXPECT_EQ(a.MultiLineAllowed, b.MultiLineAllowed);
    EXPECT_EQ(a.FixedLength, b.FixedLength);
    EXPECT_EQ(a.DesignTolerance, b.DesignTolerance);
    EXPECT_EQ(a.Length, b.Length);
    EXPECT_EQ(a.TextPosition, b.TextPosition);
    // Compares the raw bytes of the font, so the characters behind the end of the face name have
    // to match too, not just the name.
    EXPECT_EQ(std::memcmp(&a.TextFont, &b.TextFont, sizeof(LOGFONT)), 0);
    EXPECT_EQ(COLORREF(a.BarColor), COLORREF(b.BarColor));
    EXPECT_EQ(a.FormatId, b.FormatId);
    if (current) {
        EXPECT_EQ(a.PrinterElement, b.PrinterElement);
        EXPECT_EQ(a.PrinterElementRefused, b.PrinterElementRefused);
        EXPECT_EQ(a.SideMarginFlag, b.SideMarginFlag);
        EXPECT_EQ(a.SideMargins[0], b.SideMargins[0]);
        EXPECT_EQ(a.SideMargins[1], b.SideMargins[1]);
        EXPECT_EQ(a.EngineAnswer, b.EngineAnswer);
        EXPECT_EQ(a.SeparateText, b.SeparateText);
        EXPECT_EQ(a.OptionBits, b.OptionBits);
    }
}

TEST(TBarcodeData, CopiesOwnTheirBlocks)
{
    TBarcodeData a;
    a.RawBlock = Block("raw bytes");
    a.DriverDefinition = Block("definition");
    a.ModuleWidth = 400;
    TBarcodeData b(a);
    ASSERT_NE(b.RawBlock, nullptr);
    // A shared handle would leave b with freed memory as soon as a releases its blocks further
    // down.
    EXPECT_NE(b.RawBlock, a.RawBlock);
    EXPECT_NE(b.DriverDefinition, a.DriverDefinition);
    EXPECT_EQ(Bytes(b.RawBlock), "raw bytes");
    EXPECT_EQ(b.ModuleWidth, 400);
    TBarcodeData c;
    // The target already has a block, so assignment has to replace it and not only fill an empty
    // record.
    c.RawBlock = Block("old");
    c = a;
    EXPECT_EQ(Bytes(c.DriverDefinition), "definition");
    c = c; // self-assignment keeps the blocks
    EXPECT_EQ(Bytes(c.RawBlock), "raw bytes");
    // Releases both blocks and clears the handles, so nothing can use or free them again through
    // a.
    a.FreeInternalStructure();
    EXPECT_EQ(a.RawBlock, nullptr);
    EXPECT_EQ(a.DriverDefinition, nullptr);
    EXPECT_EQ(Bytes(b.RawBlock), "raw bytes") << "the copy keeps its own";
}

// Values are written through one set of names and read through the other, so each pair must be the
// same storage. Some pairs are far from obvious: VariableContents is DesignTolerance, and
// CharsetFormat is FormatId.
TEST(TBarcodeData, WizardNamesAreTheSameFields)
{
    TBarcodeData d;
    d.BarcodeType = 9;
    d.FixedLengthFlag = 1;
    d.FixedLengthValue = 12;
    d.LineBreaksAllowed = 1;
    d.VariableContents = 1;
    d.CharsetFormat = 1;
    EXPECT_EQ(d.Kind, 9);
    EXPECT_EQ(d.FixedLength, 1);
    EXPECT_EQ(d.Length, 12);
    EXPECT_EQ(d.MultiLineAllowed, 1);
    EXPECT_EQ(d.DesignTolerance, 1);
    EXPECT_EQ(d.FormatId, 1);
}

TEST(TBarcodeData, RecordRoundTripsInBothForms)
{
    TBarServerBase engine(1, "", false, nullptr, false, 12);
    TLabelBarServer server(&engine);
    for (bool current : {true, false}) {
        TBarcodeData original = Sample();
        // The stream is read strictly in the order it was written: first the record, then the
        // layout record. The reading side below must keep the same order and the same form.
        std::string bytes = Write([&](TIO& io) {
            original.Save(io, current);
            server.SaveBarcode(io, original);
        });
        TBarcodeData back;
        // A definition left over in the target shows that loading drops it.
        back.DriverDefinition = Block("for another printer");
        Read(bytes, [&](TIO& io) {
            back.Load(io, current);
            server.LoadBarcode(io, back);
        });
        ExpectSameRecord(back, original, current);
        EXPECT_EQ(back.DriverDefinition, nullptr) << "made again for the printer at the next processing";
        EXPECT_EQ(back.ModuleWidth, 495);
        EXPECT_EQ(back.BarHeight, 31750);
        EXPECT_EQ(back.FontResolution, 203);
        // The target started as a fresh record, so what the older form lacks stays at zero
        // although the saved record had these fields set.
        if (!current) {
            EXPECT_EQ(back.PrinterElement, 0) << "the older form has no printer-side fields";
            EXPECT_EQ(back.OptionBits, 0u);
        }
    }
}

// The items of a record in the writer's order, so that a test can put a
// damaged item in place of one of them.
std::vector<std::function<void(TIO&)>> Items(const TBarcodeData& d)
{
    using F = std::function<void(TIO&)>;
    // The items refer to the record by reference, so it must outlive the returned list.
    const LOGFONT& f = d.TextFont;
    // The position in this list is what Damage::Index counts: 0 is the version, 3 the kind name,
    // 12 the font height, 31 the first side margin, 33 the engine answer. An item added to the
    // writer has to be added here at the same place, and the later indexes move with it.
    return {
        F([](TIO& io) { io.WriteULong(nullptr, 2); }),
        F([&](TIO& io) { io.WriteULong(nullptr, d.FirstWord); }),
        F([&](TIO& io) { io.WriteInt(nullptr, d.Kind); }),
        F([&](TIO& io) { io.WriteString(nullptr, d.KindName); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.Rotation); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.HandleMask); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.RotationMode); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.MultiLineAllowed); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.FixedLength); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.DesignTolerance); }),
        F([&](TIO& io) { io.WriteInt(nullptr, d.Length); }),
        F([&](TIO& io) { io.WriteInt(nullptr, d.TextPosition); }),
        F([&](TIO& io) { io.WriteInt(nullptr, f.lfHeight); }),
        F([&](TIO& io) { io.WriteInt(nullptr, f.lfWidth); }),
        F([&](TIO& io) { io.WriteInt(nullptr, f.lfEscapement); }),
        F([&](TIO& io) { io.WriteInt(nullptr, f.lfOrientation); }),
        F([&](TIO& io) { io.WriteInt(nullptr, f.lfWeight); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfItalic); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfUnderline); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfStrikeOut); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfCharSet); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfOutPrecision); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfClipPrecision); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfQuality); }),
        F([&](TIO& io) { io.WriteByte(nullptr, f.lfPitchAndFamily); }),
        F([&](TIO& io) { io.WriteCString(nullptr, f.lfFaceName); }),
        F([&](TIO& io) { io.WriteColor(nullptr, d.BarColor); }),
        F([&](TIO& io) { io.WriteInt(nullptr, d.FormatId); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.PrinterElement); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.PrinterElementRefused); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.SideMarginFlag); }),
        F([&](TIO& io) { io.WriteInt(nullptr, d.SideMargins[0]); }),
        F([&](TIO& io) { io.WriteInt(nullptr, d.SideMargins[1]); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.EngineAnswer); }),
        F([&](TIO& io) { io.WriteByte(nullptr, d.SeparateText); }),
        F([&](TIO& io) { io.WriteULong(nullptr, d.OptionBits); }),
    };
}

TEST(TBarcodeData, DamagedRecordsAreRefusedAndChangeNothing)
{
    const TBarcodeData original = Sample();
    const std::string good = Write([&](TIO& io) { original.Save(io, true); });
    auto items = Items(original);
    // Proves that the list gives byte for byte what Save writes. Without this a damage could hit
    // another field than intended and still be refused, for the wrong reason.
    ASSERT_EQ(Write([&](TIO& io) {
                  for (auto& item : items)
                      item(io);
              }),
              good)
        << "the test's item list follows the writer";

    std::vector<std::string> bad;
    // Every truncation.
    for (size_t cut = 0; cut < good.size(); ++cut)
        bad.push_back(good.substr(0, cut));
    // Values no writer makes, each in place of the good one.
    struct Damage {
        size_t Index;
        std::function<void(TIO&)> Write;
    };
    // Several values lie just outside the allowed range: rotation runs from 0 to 3, so 4 is the
    // first refused, and a flag is 0 or 1, so 2 is refused. The string with a zero inside is built
    // with an explicit length, because the literal alone would end at the zero.
    const std::vector<Damage> damages = {
        {0, [](TIO& io) { io.WriteULong(nullptr, 7); }},                      // unknown version
        {3, [](TIO& io) { io.WriteString(nullptr, std::string(300, 'K')); }}, // kind name too long
        {3, [](TIO& io) { io.WriteString(nullptr, std::string("a\0b", 3)); }},
        {4, [](TIO& io) { io.WriteByte(nullptr, 4); }},                       // rotation
        {7, [](TIO& io) { io.WriteByte(nullptr, 2); }},                       // a flag
        {10, [](TIO& io) { io.WriteInt(nullptr, 1 << 30); }},                 // length
        {11, [](TIO& io) { io.WriteInt(nullptr, 9); }},                       // text position
        {12, [](TIO& io) { io.WriteInt(nullptr, -2000000); }},                // font height
        {12, [](TIO& io) { io.WriteString(nullptr, "not an int"); }},         // another item kind
        {16, [](TIO& io) { io.WriteInt(nullptr, 5000); }},                    // font weight
        {31, [](TIO& io) { io.WriteInt(nullptr, 1 << 29); }},                 // side margin
        {33, [](TIO& io) { io.WriteByte(nullptr, 200); }},                    // engine answer
    };
    for (const Damage& damage : damages) {
        ASSERT_LT(damage.Index, items.size());
        bad.push_back(Write([&](TIO& io) {
            // One item is exchanged and the rest stay good, so the refusal can only come from the
            // damaged one.
            for (size_t i = 0; i < items.size(); ++i)
                (i == damage.Index ? damage.Write : items[i])(io);
        }));
    }
    for (size_t i = 0; i < bad.size(); ++i) {
        TBarcodeData target = Sample();
        // A refused load has to leave this block in place as well as the plain fields.
        target.RawBlock = Block("kept");
        EXPECT_THROW(Read(bad[i], [&](TIO& io) { target.Load(io, true); }), TXIO) << "case " << i;
        ExpectSameRecord(target, original, true);
        // Asserted because the handle is locked in the next step.
        ASSERT_NE(target.RawBlock, nullptr);
        EXPECT_EQ(Bytes(target.RawBlock), "kept");
    }
}

} // namespace

}  // namespace t_barcode_data_test
