// The guard in front of the tool-bar library: nothing passes while the
// library is not started, and the tool box is pressed only on a change.
#include "designer/ui/frame/TBarsLibrary.h"

#include "components/lbars/CommandIds.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace l_bars_binding_test {

namespace {

constexpr const char* Key = "Software\\KavexTechnologies\\KavexDesigner\\2.0";

// BarsLibrary is one object shared by all tests. Closing it after each one lets the next start
// unloaded; closing it when it is not loaded just returns 0.
class BarsGuard : public ::testing::Test {
protected:
    void TearDown() override { BarsLibrary.CloseBars(); }
};

TEST_F(BarsGuard, EveryCallIsSkippedAndReadsZeroWhileNotLoaded)
{
    ASSERT_FALSE(BarsLibrary.IsLoaded());
    // The 'x' and the 1 in the record's Changed field are markers: a call that got through could
    // overwrite them.
    char buffer[300] = "x";
    TBarButtonState record{CM_FILENEW, 0, 1, 1};
    const UINT ids[] = {CM_IMPORT};
    // The calls return different types, so each is wrapped to give a long and one loop can check
    // them all. Nothing runs until that loop.
    const std::vector<std::function<long()>> calls = {
        [&] { return long(BarsLibrary.AddMRUItem("C:\\a.lbl")); },
        [&] { return long(BarsLibrary.GetMRUText(0, buffer, 300)); },
        [&] { return long(BarsLibrary.HideCommands(ids, 1)); },
        [&] { return long(BarsLibrary.UpdateButtonStates(&record, 1)); },
        [&] { return long(BarsLibrary.UpdateButtonState(CM_FILENEW, 1, 0)); },
        [&] { return long(BarsLibrary.AddToolsMenu(CM_FONTDOWNLOADER, "&Font Downloader")); },
        [&] { return long(BarsLibrary.TextBarAddFont("Arial", 1)); },
        [&] { return long(BarsLibrary.TextBarGetCount()); },
        [&] { return long(BarsLibrary.TextBarGetFontSelIndex()); },
        [&] { return long(BarsLibrary.TextBarGetFontData(0)); },
        [&] { return long(BarsLibrary.ShowAbout("")); },
        [&] { return long(BarsLibrary.InstallPrinter(0, nullptr)); },
        [&] { return long(BarsLibrary.CreateTopBar(nullptr, nullptr) != nullptr); },
        [&] { return long(BarsLibrary.JustificationOn()); },
        [&] { return long(BarsLibrary.CloseBars()); },
    };
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i](), 0) << "call " << i;
    EXPECT_EQ(record.Changed, 1);  // the library never saw it
    EXPECT_EQ(buffer[0], 'x');

    // Nothing reached the library: once started it holds none of it.
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, Key, "KavexDesigner"), 0);
    EXPECT_TRUE(LBarsRecentFiles().empty());
    EXPECT_EQ(BarsLibrary.TextBarGetCount(), 0);
}

TEST_F(BarsGuard, CheckToolboxCallsTheLibraryOnlyForANewTool)
{
    EXPECT_EQ(BarsLibrary.CheckToolbox(CM_TOOL_TEXT), 0);
    // Had the tool been remembered here, the first press after Init would count as a repeat and be
    // skipped.
    EXPECT_EQ(BarsLibrary.GetLastToolboxId(), 0);  // not kept while not loaded

    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, Key, "KavexDesigner"), 0);
    EXPECT_EQ(BarsLibrary.CheckToolbox(CM_TOOL_TEXT), 1);
    EXPECT_EQ(LBarsCheckedTool(), int(CM_TOOL_TEXT));
    EXPECT_EQ(BarsLibrary.CheckToolbox(CM_TOOL_TEXT), 0);  // the same tool again: skipped
    EXPECT_EQ(BarsLibrary.GetLastToolboxId(), int(CM_TOOL_TEXT));
    EXPECT_EQ(BarsLibrary.CheckToolbox(CM_TOOL_SELECT), 1);
    EXPECT_EQ(LBarsCheckedTool(), int(CM_TOOL_SELECT));
}

TEST_F(BarsGuard, AFailedStartLeavesTheLibraryUnloaded)
{
    // The null registry key makes the start fail; the other arguments are the same as in the
    // starts that succeed.
    EXPECT_NE(BarsLibrary.Init(6, 1, "", 24, nullptr, "KavexDesigner"), 0);
    EXPECT_FALSE(BarsLibrary.IsLoaded());
    EXPECT_FALSE(LBarsState().started);
    EXPECT_EQ(BarsLibrary.SetProductID(3), 0);
    // The product number stays 0 and not 3, so the guard held the call back after the failed
    // start.
    EXPECT_EQ(LBarsState().productId, 0);
    EXPECT_EQ(BarsLibrary.CloseBars(), 0);
}

TEST_F(BarsGuard, CallsPassWhileLoadedAndStopAfterClosing)
{
    ASSERT_EQ(BarsLibrary.Init(6, 1, "", 24, Key, "KavexDesigner"), 0);
    EXPECT_EQ(BarsLibrary.AddMRUItem("C:\\a.lbl"), 1);
    char buffer[300];
    // The result is the text length without the terminating zero: "C:\a.lbl" has 8 characters.
    EXPECT_EQ(BarsLibrary.GetMRUText(0, buffer, 300), 8);
    EXPECT_EQ(BarsLibrary.CloseBars(), 0);
    EXPECT_FALSE(BarsLibrary.IsLoaded());
    // The item was there a moment ago, so the 0 comes from the guard and not from an empty list.
    EXPECT_EQ(BarsLibrary.GetMRUText(0, buffer, 300), 0);
}

} // namespace

}  // namespace l_bars_binding_test
