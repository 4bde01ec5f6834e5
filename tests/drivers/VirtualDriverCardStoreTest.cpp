#include "drivers/CardOperations.h"
#include "drivers/VirtualDriverProtocol.h"
#include "tests/support/GuiApplication.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFont>
#include <QImage>
#include <QPainter>

#include <cstring>
#include <vector>

namespace virtual_driver_card_store_test {

namespace {

struct OpCase {
    const char* label;
    int command;
    int length;
    int slot;
    int kind;
    const char* file;
    int result;
    const char* log;
};

class CardOperationRecords : public ::testing::TestWithParam<OpCase> {};

// Records that do not fit, slots the printer lacks, unknown kinds and files
// that are not there are refused with result 0; the card store is left alone.
TEST_P(CardOperationRecords, AreCheckedBeforeUse)
{
    const OpCase& c = GetParam();
    TVirtualDriverProfile profile;
    profile.SlotCount = 2;
    profile.CardStore = testsupport::HomePath("store");
    testsupport::WriteFile(testsupport::HomePath("font.ttf"), "font bytes");
    std::vector<BYTE> record(size_t(std::max(c.length, 1)), 0);
    if (c.length >= CardOp::RecordSize) {
        WriteLE16(record.data() + CardOp::Slot, uint16_t(c.slot));
        WriteLE16(record.data() + CardOp::Kind, uint16_t(c.kind));
        const std::string file = *c.file ? testsupport::HomePath(c.file) : std::string();
        std::memcpy(record.data() + CardOp::File, file.data(), std::min<size_t>(file.size(), CardOp::FileSize - 1));
    }
    int result = -1;
    std::string log;
    EXPECT_TRUE(AnswerVirtualCardOperation(profile, c.command, record.data(), c.length, result, log));
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(log.rfind(c.log, 0), 0u) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CardOperationRecords,
    ::testing::Values(OpCase{"short", CardOp::Download, 100, 0, 0, "", 0, "CARD 6150 MALFORMED"},
                      OpCase{"slotOutside", CardOp::Download, CardOp::RecordSize, 2, 0, "font.ttf", 0,
                             "CARD 6150 REFUSED SLOT 2"},
                      OpCase{"unknownKind", CardOp::Remove, CardOp::RecordSize, 0, 5, "", 0, "CARD 6151 REFUSED"},
                      OpCase{"missingFile", CardOp::Download, CardOp::RecordSize, 0, 0, "absent.ttf", 0,
                             "CARD DOWNLOAD SLOT 0 KIND 0 FAILED"},
                      OpCase{"unknownItem", CardOp::TestPrint, CardOp::RecordSize, 1, 1, "", 0,
                             "CARD TEST SLOT 1 KIND 1 ID 0 FAILED"},
                      OpCase{"download", CardOp::Download, CardOp::RecordSize, 1, 0, "font.ttf", 1,
                             "CARD DOWNLOAD SLOT 1 KIND 0 ID 1 BYTES 10"},
                      OpCase{"memory", CardOp::MemoryUsed, CardOp::RecordSize, 0, 0, "", 1,
                             "CARD MEMORY SLOT 0 BYTES 0"}),
    [](const auto& info) { return std::string(info.param.label); });

// The font file a slot holds: downloaded through the card operation, the
// id it got there.
int32_t DownloadFont(const TVirtualDriverProfile& profile, const std::string& file)
{
    std::vector<BYTE> record(CardOp::RecordSize, 0);
    WriteLE16(record.data() + CardOp::Slot, 0);
    std::memcpy(record.data() + CardOp::File, file.data(), std::min<size_t>(file.size(), CardOp::FileSize - 1));
    int result = 0;
    std::string log;
    AnswerVirtualCardOperation(profile, CardOp::Download, record.data(), CardOp::RecordSize, result, log);
    EXPECT_EQ(result, 1) << log;
    return int32_t(ReadLE32(record.data() + CardOp::Id));
}

// The test page of an item: printed through the card operation, read back
// from the page file the log names.
QImage TestPage(const TVirtualDriverProfile& profile, int32_t id, const std::string& sample)
{
    std::vector<BYTE> record(CardOp::RecordSize, 0);
    WriteLE32(record.data() + CardOp::Id, uint32_t(id));
    std::memcpy(record.data() + CardOp::Sample, sample.data(), sample.size());
    int result = 0;
    std::string log;
    AnswerVirtualCardOperation(profile, CardOp::TestPrint, record.data(), CardOp::RecordSize, result, log);
    EXPECT_EQ(result, 1) << log;
    const size_t at = log.find(" PAGE ");
    if (at == std::string::npos)
        return {};
    return QImage(QString::fromStdString(log.substr(at + 6, log.find('\n', at) - at - 6)))
        .convertToFormat(QImage::Format_RGB32);
}

// A font of a family's bold italic face is test-printed in that face: the
// page is the sample drawn bold and italic, not the family's regular face.
TEST(CardTestPrint, DrawsWithTheFaceThatWasDownloaded)
{
    const char* boldItalic = "/usr/share/fonts/opentype/urw-base35/C059-BdIta.otf";
    const char* roman = "/usr/share/fonts/opentype/urw-base35/C059-Roman.otf";
    if (!QFile::exists(boldItalic) || !QFile::exists(roman))
        GTEST_SKIP() << "the C059 faces (fonts-urw-base35) are not installed";
    testsupport::GuiApplication();
    TVirtualDriverProfile profile;
    profile.SlotCount = 1;
    profile.CardStore = testsupport::HomePath("store");
    const std::string sample = "Kavex 123 Sample";
    const QImage bold = TestPage(profile, DownloadFont(profile, boldItalic), sample);
    const QImage regular = TestPage(profile, DownloadFont(profile, roman), sample);
    ASSERT_FALSE(bold.isNull());
    ASSERT_FALSE(regular.isNull());
    EXPECT_NE(bold, regular);

    // The same sample drawn with the installed bold italic face, as a page.
    QFont face(QStringLiteral("C059"), 28);
    face.setBold(true);
    face.setItalic(true);
    ASSERT_TRUE(QFontInfo(face).bold() && QFontInfo(face).italic()) << QFontInfo(face).styleName().toStdString();
    QImage expected(bold.size(), QImage::Format_RGB32);
    expected.fill(Qt::white);
    {
        QPainter painter(&expected);
        painter.setPen(Qt::black);
        painter.setFont(face);
        painter.drawText(QRect(10, 10, 780, 280), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap,
                         QString::fromStdString(sample));
    }
    expected = expected.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither).convertToFormat(QImage::Format_RGB32);
    // The downloaded file and the installed face may be drawn by different
    // font files of one face: near the same, far from the regular face.
    const auto differing = [&](const QImage& page) {
        int n = 0;
        for (int y = 0; y < page.height() && y < expected.height(); ++y)
            for (int x = 0; x < page.width() && x < expected.width(); ++x)
                n += page.pixel(x, y) != expected.pixel(x, y);
        return n;
    };
    EXPECT_LT(differing(bold) * 10, differing(regular)) << differing(bold) << " " << differing(regular);
}

} // namespace

}  // namespace virtual_driver_card_store_test
