// The English main menu offers every drawing tool of the label window that
// this product shows, with the variable and in-place variants of each kind
// (the paragraph, rich-text and free-line tools are among the frame's hidden
// commands: neither menu nor tool box shows them).
#include "components/lbars/CommandIds.h"
#include "designer/model/services/LanguageModule.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace main_menu_test {

namespace {

TEST(MainMenu, TheObjectMenuOffersEveryTool)
{
    TLanguageModule* module = LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng");
    ASSERT_NE(module, nullptr);
    const TLanguageModule::TEntries* menu = module->FindSection("MAINMENU");
    ASSERT_NE(menu, nullptr);
    // The Object pull-down and its sub-menus (one per kind of object).
    std::set<UINT> object;
    int depth = 0, objectDepth = 0;
    for (const auto& [key, value] : *menu) {
        if (key == "POPUP") {
            ++depth;
            if (depth == 1 && value == "&Object")
                objectDepth = 1;
        } else if (key == "END") {
            if (depth == objectDepth)
                objectDepth = 0;
            --depth;
        } else if (objectDepth && !key.empty() && key[0] >= '0' && key[0] <= '9') {
            object.insert(UINT(std::stoul(key)));
        }
    }
    for (UINT tool : {CM_TOOL_SELECT, CM_TOOL_TEXT, CM_TOOL_BARCODE, CM_TOOL_GRAPHICS, CM_TOOL_RECTANGLE,
                      CM_TOOL_LINE, CM_TOOL_ELLIPSE, CM_TOOL_INVERSE, CM_TOOL_TEXT3, CM_TOOL_TEXTVARIABLE,
                      CM_TOOL_TEXTVARKIND1, CM_TOOL_TEXTVARKIND2, CM_TOOL_TEXTVARKIND3, CM_TOOL_TEXTVARKIND4,
                      CM_TOOL_BARCODEVARIABLE, CM_TOOL_BARCODEVARKIND1, CM_TOOL_BARCODEVARKIND2,
                      CM_TOOL_BARCODEVARKIND3, CM_TOOL_BARCODEVARKIND4, CM_TOOL_GRAPHICSVARIABLE,
                      CM_TOOL_PARAGRAPHVARIABLE, CM_TOOL_PARAGRAPHVARKIND5})
        EXPECT_EQ(object.count(tool), 1u) << tool;
    FreeLanguageModule(module);
}

} // namespace

}  // namespace main_menu_test
