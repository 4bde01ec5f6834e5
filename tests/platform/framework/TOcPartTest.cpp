// Embedded parts: the presentation stream read with every count checked,
// and part storages recognised in a compound file.
#include "platform/framework/TOcPart.h"

#include "platform/win/gdi/Dib.h"
#include "platform/win/storage/CompoundFile.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>

namespace t_oc_part_test {

namespace {

// Exercises embedded parts at two levels: parsing one presentation stream, and collecting part
// storages from a compound file. Picture wraps the small red bitmap from RedDib in a valid
// presentation, and its Bytes form is the sound stream the tests start from. Put then overwrites
// single fields in it, so a refusal can be traced to one wrong value. The collection test writes
// such streams into a real file and reads them back through TOcPartCollection.
std::vector<uint8_t> RedDib()
{
    QImage image(8, 4, QImage::Format_RGB32);
    image.fill(qRgb(255, 0, 0));
    return QImageToPackedDib(image, 24);
}

TOcPresentation Picture()
{
    TOcPresentation p;
    p.Format = TOcPresentation::Dib;
    p.Aspect = 1;
    p.Width = 800;
    p.Height = 400;
    p.Data = RedDib();
    return p;
}

// Writes the value low byte first over four existing bytes, so 12 becomes 0C 00 00 00. The vector
// is not grown, so at + 4 must not exceed its size.
void Put(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// One way to alter a sound stream: damage edits the bytes in place, and read tells whether Parse
// must still accept the result.
struct ParseCase {
    const char* name;
    std::function<void(std::vector<uint8_t>&)> damage;
    bool read;
};

class Presentation : public ::testing::TestWithParam<ParseCase> {};

TEST_P(Presentation, IsReadOnlyWhenEveryCountFits)
{
    // The stream is sound before the damage, so the outcome depends on that one change.
    std::vector<uint8_t> bytes = Picture().Bytes();
    GetParam().damage(bytes);
    std::string why;
    const auto p = TOcPresentation::Parse(bytes, &why);
    EXPECT_EQ(p.has_value(), GetParam().read) << why;
    if (p) {
        EXPECT_EQ(p->Width, 800u);
        EXPECT_EQ(p->Data, RedDib());
    } else {
        // A refusal must also give its reason.
        EXPECT_FALSE(why.empty());
    }
}

// The offsets count from the start of a stream without a target device: format at 4, target device
// size at 8, width at 28, data count at 36, data from 40. Offset 44 therefore falls in the bitmap
// header, on its width. CountBeyondTheStream claims the length of the whole stream, which is 40
// bytes more than is left for the data.
INSTANTIATE_TEST_SUITE_P(
    Streams, Presentation,
    ::testing::Values(
        ParseCase{"Whole", [](auto&) {}, true},
        ParseCase{"SecondMarker", [](auto& b) { Put(b, 0, 0xFFFFFFFE); }, true},
        ParseCase{"WithTargetDevice",
                  [](auto& b) {
                      // The size field counts its own four bytes, so 12 announces 8 bytes of
                      // device data. They are inserted right behind the field, and the later
                      // fields move up by 8.
                      Put(b, 8, 12);
                      b.insert(b.begin() + 12, 8, uint8_t(0x55));
                  },
                  true},
        ParseCase{"Empty", [](auto& b) { b.clear(); }, false},
        ParseCase{"NoFormat", [](auto& b) { Put(b, 0, 0); }, false},
        ParseCase{"RegisteredFormatName", [](auto& b) { Put(b, 0, 6); }, false},
        ParseCase{"BitmapHandleFormat", [](auto& b) { Put(b, 4, 2); }, false},
        ParseCase{"TargetDeviceBeyondTheStream", [](auto& b) { Put(b, 8, 0x7FFFFFF0); }, false},
        ParseCase{"TargetDeviceTooSmall", [](auto& b) { Put(b, 8, 2); }, false},
        ParseCase{"CountBeyondTheStream", [](auto& b) { Put(b, 36, uint32_t(b.size())); }, false},
        ParseCase{"CountZero", [](auto& b) { Put(b, 36, 0); }, false},
        ParseCase{"Truncated", [](auto& b) { b.resize(b.size() - 1); }, false},
        ParseCase{"HeaderOnly", [](auto& b) { b.resize(30); }, false},
        ParseCase{"AbsurdBitmap", [](auto& b) { Put(b, 44, 0x7FFFFFFF); }, false},
        ParseCase{"AbsurdExtent", [](auto& b) { Put(b, 28, 0xFFFFFFFF); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Run-length coding lets a file of about a kilobyte claim a huge picture, so checking counts
// against the stream length is not enough; the pixel count needs its own limit.
TEST(OcParts, ARunLengthBitmapClaimingMillionsOfPixelsIsRefused)
{
    // 2048 and 4096 pixels square, 8 bits, run-length coded: the bitmap's
    // end at once, after an empty colour table of 256 entries.
    for (const int32_t side : {2048, 4096}) {
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = side;
        h.biHeight = side;
        h.biPlanes = 1;
        h.biBitCount = 8;
        h.biCompression = 1;
        // Matches the two data bytes 0, 1 appended below, the run-length code for the end of the
        // bitmap.
        h.biSizeImage = 2;
        std::vector<uint8_t> dib(reinterpret_cast<const uint8_t*>(&h), reinterpret_cast<const uint8_t*>(&h) + 40);
        // Header and colour table take 40 + 1024 = 1064 bytes, and the resize fills the table with
        // zeros.
        dib.resize(40 + 256 * 4, 0);
        dib.push_back(0);
        dib.push_back(1);
        // The bitmap itself is valid at both sizes, so the refusal below comes from the limit in
        // Parse.
        ASSERT_TRUE(ValidatePackedDib(dib.data(), dib.size(), nullptr));
        TOcPresentation p = Picture();
        p.Data = dib;
        // 2048 squared is 4,194,304 pixels and is accepted; 4096 squared is 16,777,216 and is
        // refused.
        EXPECT_EQ(TOcPresentation::Parse(p.Bytes(), nullptr).has_value(), side == 2048) << side;
    }
}

TEST(OcParts, PartStoragesAreFoundOnceWithTheirPictures)
{
    const std::string path = testsupport::HomePath("parts.lbl");
    std::string error;
    auto file = TCompoundFile::Create(path, &error);
    ASSERT_NE(file, nullptr) << error;
    TStorage& root = file->Root();
    ASSERT_TRUE(root.WriteStream("Contents", std::vector<uint8_t>{1, 2, 3}));
    // A part with two presentations, the first of a kind not drawn here.
    TStorage* chart = root.CreateStorage("Chart");
    TOcPresentation other = Picture();
    std::vector<uint8_t> otherBytes = other.Bytes();
    // Sets the format to the value that BitmapHandleFormat shows is refused, so the chart's
    // picture has to come from its second stream.
    Put(otherBytes, 4, 2);
    ASSERT_TRUE(chart->WriteStream("\002OlePres000", otherBytes));
    ASSERT_TRUE(chart->WriteStream("\002OlePres001", Picture().Bytes()));
    // A part with nothing to show, and a storage that is no part.
    ASSERT_TRUE(root.CreateStorage("Bare")->WriteStream("\001Ole", std::vector<uint8_t>(20, 0)));
    ASSERT_TRUE(root.CreateStorage("V32 CP Storages")->WriteStream("Data", std::vector<uint8_t>(4, 1)));

    TOcPartCollection parts;
    // The result counts parts new to the collection: Chart and Bare at first, then none, as a
    // second reading of the same storage adds no duplicates.
    EXPECT_EQ(parts.ReadParts(root), 2);
    EXPECT_EQ(parts.ReadParts(root), 0);
    // Both must be present before the lines below dereference what Find returns; a storage that is
    // no part gives null.
    ASSERT_NE(parts.Find("Chart"), nullptr);
    ASSERT_NE(parts.Find("Bare"), nullptr);
    EXPECT_EQ(parts.Find("V32 CP Storages"), nullptr);
    // The presentation's extent of 800 by 400 is reported in units ten times as large, as 80 by
    // 40.
    EXPECT_EQ(parts.Find("Chart")->GetSize(), (SIZE{80, 40}));
    // The \001Ole stream alone makes Bare a part, so a part may lack a picture; its size is then
    // zero.
    EXPECT_FALSE(parts.Find("Bare")->GetPresentation().has_value());
    EXPECT_EQ(parts.Find("Bare")->GetSize(), (SIZE{0, 0}));
    EXPECT_FALSE(parts.Find("Chart")->CanEdit());
}

} // namespace

}  // namespace t_oc_part_test
