#include "drivers/CardOperations.h"
#include "drivers/VirtualDriverProtocol.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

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

} // namespace
