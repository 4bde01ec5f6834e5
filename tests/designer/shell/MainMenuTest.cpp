// The English main menu offers every drawing tool of the label window that
// this product shows (the paragraph, rich-text and free-line tools are among
// the frame's hidden commands: neither menu nor tool box shows them).
#include "components/lbars/CommandIds.h"
#include "designer/model/services/LanguageModule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(MainMenu, TheObjectMenuOffersEveryTool)
{
    TLanguageModule* module = LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng");
    ASSERT_NE(module, nullptr);
    const TLanguageModule::TEntries* menu = module->FindSection("MAINMENU");
    ASSERT_NE(menu, nullptr);
    std::set<UINT> object;
    bool inObject = false;
    for (const auto& [key, value] : *menu) {
        if (key == "POPUP")
            inObject = value == "&Object";
        else if (key == "END")
            inObject = false;
        else if (inObject && !key.empty() && key[0] >= '0' && key[0] <= '9')
            object.insert(UINT(std::stoul(key)));
    }
    for (UINT tool : {CM_TOOL_SELECT, CM_TOOL_TEXT, CM_TOOL_BARCODE, CM_TOOL_GRAPHICS, CM_TOOL_RECTANGLE,
                      CM_TOOL_LINE, CM_TOOL_ELLIPSE, CM_TOOL_INVERSE})
        EXPECT_EQ(object.count(tool), 1u) << tool;
    FreeLanguageModule(module);
}

} // namespace
