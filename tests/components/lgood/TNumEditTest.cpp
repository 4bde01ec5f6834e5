// Number and unit edits: what may be typed, the range when the dialog
// closes, the record shares, and unit conversion.
#include "tests/platform/framework/FrameworkTestSupport.h"

#include "components/lgood/TNumEdit.h"
#include "platform/framework/TDialog.h"

#include <cstring>

namespace t_num_edit_test {

using namespace fwtest;

namespace {

// One text against one set of limits. typable is the answer while the text is being entered, valid
// the answer for the finished value; the two may differ either way.
struct TRangeCase {
    double min, max;
    int decimals;
    const char* text;
    bool typable;
    bool valid;
};

class NumberRange : public ::testing::TestWithParam<TRangeCase> {};

TEST_P(NumberRange, ChecksTypingAndRange)
{
    const TRangeCase& c = GetParam();
    TNumValidator v(c.min, c.max, c.decimals);
    // IsValidInput takes a writable buffer, so the literal is copied first.
    char buffer[32];
    std::strcpy(buffer, c.text);
    EXPECT_EQ(v.IsValidInput(buffer, false), c.typable) << c.text;
    EXPECT_EQ(v.IsValid(c.text), c.valid) << c.text;
}

// Typing lets 1001 through because only the finished value is held against the range. "1.5" is the
// reverse: no decimals may be typed, yet the value lies within 1 to 1000. Equal limits of -1 and
// -1 switch the range off, so -5 passes, and a comma serves as decimal sign. An empty text may be
// typed but is not a valid end result.
INSTANTIATE_TEST_SUITE_P(Cases, NumberRange,
                         ::testing::Values(TRangeCase{1, 1000, 0, "1000", true, true},
                                           TRangeCase{1, 1000, 0, "1001", true, false},
                                           TRangeCase{1, 1000, 0, "0", true, false},
                                           TRangeCase{1, 1000, 0, "-5", false, false},
                                           TRangeCase{1, 1000, 0, "1.5", false, true},
                                           TRangeCase{-1, -1, 0, "-5", true, true},
                                           TRangeCase{-1, -1, 2, "2,5", true, true},
                                           TRangeCase{0, 10, 2, "1.2.3", false, false},
                                           TRangeCase{0, 10, 0, "", true, false},
                                           TRangeCase{0, 10, 0, "-", false, false},
                                           TRangeCase{5, 3000, 0, "abc", false, false}));

class NumEditTest : public FrameworkTest {};

TEST_F(NumEditTest, RecordSharesAndRangeOnClose)
{
    // The fields stand in the order in which the controls are created below: check box, number,
    // unit edit.
    struct TXfer {
        WORD Flag;
        int32_t Count;
        TUnit Width;
    } xfer{1, 42, {}};
    xfer.Width.Setup(TUnit::Centimetres, 2540, 300);  // 2.54 cm

    TDialog dialog(nullptr);
    new TCheckBox(&dialog, 100, "flag");
    auto* count = new TExNumEdit(&dialog, 101, 0, 1.0, 1000.0, 1.0, 0, 5, 0);
    auto* width = new TUnitEdit(&dialog, 102, 0, 0.5, 10.0, 0);
    dialog.SetTransferBuffer(&xfer);
    ASSERT_TRUE(dialog.Create());
    EXPECT_EQ(count->GetText(), "42");
    EXPECT_EQ(width->GetText(), "2.54");

    // Only the unit shown changes: 2.54 cm becomes 1.000 inch, and the limits of 0.5 and 10 still
    // count in centimetres.
    width->ConvertTo(TUnit::Inches);
    EXPECT_EQ(width->GetText(), "1.000");
    EXPECT_TRUE(dialog.CanClose());
    width->SetText("4.5");  // 11.43 cm: beyond 10 cm
    // 42 + 2000 would be 2042, so the step stops at the upper limit and only the width keeps the
    // dialog from closing.
    count->StepBy(2000);
    EXPECT_EQ(count->GetIntValue(), 1000) << "steps stay in the range";
    EXPECT_FALSE(dialog.CanClose());
    width->SetText("3");
    EXPECT_TRUE(dialog.CanClose());
    dialog.TransferData(tdGetData);
    EXPECT_EQ(xfer.Count, 1000);
    EXPECT_EQ(xfer.Width.UnitType, TUnit::Inches);
    // The integer stays in thousandths of a centimetre even with inches as the unit: 3 * 2.54 *
    // 1000 = 7620.
    EXPECT_EQ(xfer.Width.GetIntValue(), 7620);
}

} // namespace

}  // namespace t_num_edit_test
