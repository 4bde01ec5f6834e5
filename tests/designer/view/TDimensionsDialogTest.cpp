// The dimensions bar: the label's size, margins, gaps and counts in the
// label's unit, and empty values without a label.
#include "designer/view/TDimensionsDialog.h"

#include "designer/document/TLabel.h"
#include "tests/platform/framework/FrameworkTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using namespace fwtest;

namespace {

// x and y are hundredths of a millimetre: 10000 reads 100.0 in millimetres and 10.00 in
// centimetres. The resolution is in dots per inch and counts for unit 2; the cases of the other
// units pass 0.
struct PairCase {
    int x;
    int y;
    int unit;
    int resolution;
    const char* expected;
};

class DimensionsPair : public ::testing::TestWithParam<PairCase> {};

TEST_P(DimensionsPair, ShowsBothLengthsInTheUnit)
{
    const PairCase& c = GetParam();
    EXPECT_EQ(TDimensionsDialog::FormatPair(c.x, c.y, c.unit, c.resolution, c.resolution), c.expected);
}

// Dots are the length / 2540 * resolution, rounded: 1270 at 203 dpi is 101.5 and reads 102. With
// resolution 0 the result is that of 300 dpi, so 2540 reads 300. Centimetres and inches keep two
// decimals, millimetres one.
INSTANTIATE_TEST_SUITE_P(Units, DimensionsPair,
                         ::testing::Values(PairCase{10000, 5000, 0, 0, "10.00 x 5.00 cm"},
                                           PairCase{2540, 1270, 1, 0, "1.00 x 0.50 in"},
                                           PairCase{2540, 1270, 2, 203, "203 x 102 dots"},
                                           PairCase{2540, 1270, 2, 0, "300 x 150 dots"},
                                           PairCase{10000, 250, 3, 0, "100.0 x 2.5 mm"}));

class DimensionsDialog : public FrameworkTest {};

TEST_F(DimensionsDialog, ShowsTheLabelsSettingsAndEmptiesWithoutLabel)
{
    TDimensionsDialog dialog(nullptr);
    TLabel label;
    label.SetUnitType(3);
    label.Settings.LabelSize = {10000, 5000};
    label.Settings.LabelOffset = {200, 150};
    label.Settings.Gap = {300, 0};
    // Counts are plain numbers, shown without a unit, unlike the three lengths above.
    label.Settings.LabelCount = {2, 12};
    dialog.SetLabel(&label);
    dialog.ShowLabelDimensions();
    EXPECT_EQ(dialog.GetDlgItemText(TDimensionsDialog::IdSize), "100.0 x 50.0 mm");
    EXPECT_EQ(dialog.GetDlgItemText(TDimensionsDialog::IdMargins), "2.0 x 1.5 mm");
    EXPECT_EQ(dialog.GetDlgItemText(TDimensionsDialog::IdGaps), "3.0 x 0.0 mm");
    EXPECT_EQ(dialog.GetDlgItemText(TDimensionsDialog::IdCounts), "2 x 12");

    label.SetUnitType(0);
    dialog.ShowLabelDimensions();
    EXPECT_EQ(dialog.GetDlgItemText(TDimensionsDialog::IdSize), "10.00 x 5.00 cm");

    // The fields still hold the label's texts at this point, so the loop below proves that they
    // are cleared and not just that they started empty.
    dialog.SetLabel(nullptr);
    dialog.ShowLabelDimensions();
    for (int id : {TDimensionsDialog::IdSize, TDimensionsDialog::IdMargins, TDimensionsDialog::IdGaps,
                   TDimensionsDialog::IdCounts})
        EXPECT_EQ(dialog.GetDlgItemText(id), "") << id;
}

} // namespace
