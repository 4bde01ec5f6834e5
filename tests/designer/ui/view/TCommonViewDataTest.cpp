// A view's link to its document's data: it reaches the label held, and
// holds none once the holder is gone or the link is cleared.
#include "designer/ui/view/TCommonViewData.h"

#include "designer/model/document/TCommonDocData.h"
#include "designer/model/document/TLabel.h"
#include "designer/model/document/TLabelPrinterBinder.h"

#include <gtest/gtest.h>

namespace t_common_view_data_test {

namespace {

TEST(ViewData, ReachesTheLabelWithoutAChildWindow)
{
    TCommonDocData data(LabelKindLabel);
    TCommonViewData view(&data);
    EXPECT_EQ(view.GetChild(), nullptr);
    EXPECT_EQ(view.GetLabel(true), data.GetLabel());
    EXPECT_EQ(view.GetLabel(false), data.GetLabel());
    // Without a child the status texts go nowhere.
    view.ShowStatusText("text");
    view.ShowStatusFileName("file");
    view.ShowStatusMessage("message");
    view.Clear();
    EXPECT_EQ(view.GetLabel(true), nullptr);
}

TEST(ViewData, OutlivingItsHolderHoldsNoLabel)
{
    TCommonViewData view;
    {
        TCommonDocData data(LabelKindLabel);
        view.SetData(&data);
        EXPECT_NE(view.GetLabel(true), nullptr);
    }
    EXPECT_EQ(view.GetData(), nullptr);
    EXPECT_EQ(view.GetLabel(true), nullptr);
    EXPECT_EQ(view.ChangePrinter(), TLabelPrinterBinder::NoPrinterName);
}

} // namespace

}  // namespace t_common_view_data_test
