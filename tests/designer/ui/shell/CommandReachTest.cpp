// Every command the designer's windows carry out can be reached: by a menu
// item or a button of the bars, a key, or a context menu of the label view
// or of the edit controls; or it is one of the commands the product hides.
// The command tables are read from the windows themselves: every
// identifier for which one of them has a command entry.
#include "components/lbars/CommandIds.h"
#include "components/lbars/LBars.h"
#include "designer/model/document/DocTemplates.h"
#include "designer/model/document/TStockDocument.h"
#include "designer/model/document/lumoDocument.h"
#include "designer/model/services/LanguageModule.h"
#include "designer/ui/document/lumoDocCommands.h"
#include "designer/ui/printing/lumoClient.h"
#include "designer/ui/shell/PostStartCommand.h"
#include "designer/ui/shell/TLumoFrame.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/frame/lumoChild.h"
#include "designer/ui/view/TStockView.h"
#include "designer/ui/view/lumoView.h"
#include "designer/ui/variables/TLumoEdit.h"
#include "platform/framework/FrameworkIds.h"
#include "platform/framework/TDocManager.h"
#include "platform/framework/TMDIClient.h"
#include "tests/designer/NeighbourTestSupport.h"
#include "tests/designer/ui/shell/TLumoFrameTestSupport.h"

#include <map>
#include <set>
#include <sstream>
#include <string>

namespace command_reach_test {

using frametest::FrameTest;

namespace {

// Commands with a handler that no menu, button or key sends, each with why.
const std::map<UINT, const char*>& Unlisted()
{
    static const std::map<UINT, const char*> reasons = [] {
        std::map<UINT, const char*> r = {
            {CM_POSTSTART, "posted by the program to itself once it has started"},
            {CM_ROTATE180ON, "sent by the printer rotation button when it is pressed (650 when released)"},
            {CM_TURNLABEL, "the orientation button in the corner of the label window's rulers"},
            {CM_LABELSETUPALT, "the label setup's second entry for menus of other variants (113 is this menu's)"},
            {CM_CONTEXTVARKIND7, "no action: an enable state the context menus of other variants read"},
            {CM_CONTEXTVARKIND5, "no action: an enable state the context menus of other variants read"},
            {CM_CONTEXTOBJECTPLAIN, "no action: an enable state the context menus of other variants read"},
            {CM_RELOADGUISETTINGS, "posted to the frame when another program changed the settings"},
            {CM_EDITPASTESPECIAL, "paste special of other programs' embedded objects: no such containers here"},
            {CM_EDITPASTELINK, "paste link of other programs' embedded objects: no such containers here"},
            {CM_FILEREVERT, "the document framework's own revert; no menu of the product names it"},
            {CM_VIEWCREATE, "the document framework's own second view; no menu of the product names it"},
            {CM_CREATECHILD, "the MDI framework's own new child; documents open their windows"},
            {CM_TOOLS_FIRST, "the Tools menu's font downloader item, added when the downloader is registered"},
        };
        for (UINT id = CM_TOOLS_FIRST + 1; id <= CM_TOOLS_LAST; ++id)
            r.emplace(id, "a Tools menu place for the maker's further tools, of which there are none");
        for (UINT id = CM_RESERVED_FIRST; id <= CM_RESERVED_LAST; ++id)
            r.emplace(id, "reserved: does nothing");
        return r;
    }();
    return reasons;
}

// The command identifiers for which a window's response tables (its own and
// its bases') hold a command entry.
std::set<UINT> CommandsOf(const TEventHandler& handler)
{
    std::set<UINT> ids;
    for (UINT id = 1; id < 0x10000; ++id)
        if (const TResponseTableEntry* entry = handler.Find(WM_COMMAND, id, 0); entry && entry->Id == id)
            ids.insert(id);
    return ids;
}

// The command items of a section of the language module, sub-menus and all.
void AddMenuCommands(const TLanguageModule& module, const std::string& section, std::set<UINT>& ids)
{
    const TLanguageModule::TEntries* entries = module.FindSection(section);
    if (!entries)
        return;
    for (const auto& [key, value] : *entries) {
        if (key == "POPUP" || key.empty())
            continue;
        if (key.rfind("POPUP ", 0) == 0) {
            AddMenuCommands(module, key.substr(6), ids);
            continue;
        }
        if (key.find_first_not_of("0123456789") == std::string::npos)
            ids.insert(UINT(std::stoul(key)));
    }
}

class CommandReach : public FrameTest {
protected:
    void TearDown() override
    {
        stockView.reset();
        labelView.reset();
        manager.reset();
        FrameTest::TearDown();
    }

    std::unique_ptr<lumoDocCommands> manager;
    std::unique_ptr<lumoView> labelView;
    std::unique_ptr<TStockView> stockView;
};

TEST_F(CommandReach, EveryCommandWithAHandlerIsReachableOrHidden)
{
    neighbourtest::InstallPrinter("Kavex Virtual Printer", true);
    TLumoFrame* frame = MakeFrame(true);
    ASSERT_NE(frame, nullptr);
    lumoApp app;
    manager = std::make_unique<lumoDocCommands>(dmMDI | dmMenu, nullptr);
    RegisterDocTemplates(*manager);
    auto* label = dynamic_cast<lumoDocument*>(
        manager->CreateDoc(LabelTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    auto* stock = dynamic_cast<TStockDocument*>(
        manager->CreateDoc(StockTemplate(), nullptr, nullptr, dtNewDoc | dtNoAutoView));
    ASSERT_NE(label, nullptr);
    ASSERT_NE(stock, nullptr);
    labelView = std::make_unique<lumoView>(*label);
    stockView = std::make_unique<TStockView>(*stock);
    lumoClient client;
    lumoChild child(client, "label", nullptr);
    TLumoEdit edit(nullptr, 100, 80);

    // What the windows carry out.
    std::map<UINT, std::string> handled;
    const std::pair<const char*, const TEventHandler*> windows[] = {
        {"application", &app}, {"main frame", frame}, {"MDI client", &client}, {"label window", &child},
        {"label view", labelView.get()}, {"stock view", stockView.get()}, {"document manager", manager.get()},
        {"edit control", &edit}};
    for (const auto& [name, window] : windows)
        for (UINT id : CommandsOf(*window))
            handled.emplace(id, name);
    ASSERT_GT(handled.size(), 100u);

    // What a user can reach: the bars (the main menu, the tool bars, the
    // tool box and the alignment bar), the keys and the context menus.
    std::set<UINT> reachable;
    for (const auto& [id, name] : handled)
        if (LBarsCommandView(id).present)
            reachable.insert(id);
    for (const ACCEL& key : MainAcceleratorEntries())
        reachable.insert(key.cmd);
    TLanguageModule* module = LoadLanguageModuleFile(std::string(KAVEX_SOURCE_DIR) + "/resources/lang/RESENG.lng");
    ASSERT_NE(module, nullptr);
    for (const char* menu : {"MENU 650", "MENU 651", "MENU 652", "MENU 32405", "MENU 654"})
        AddMenuCommands(*module, menu, reachable);
    FreeLanguageModule(module);
    // The special characters of the edit controls' menu.
    for (UINT id = CM_SPECIALCHAR_FIRST; id <= CM_SPECIALCHAR_LAST; ++id)
        reachable.insert(id);

    // What the product hides on purpose.
    std::set<UINT> hidden(TLumoFrame::FixedHiddenCommands,
                          TLumoFrame::FixedHiddenCommands + FixedHiddenCommandCount);
    for (UINT id : {CM_PRINTERFAMILYTOOLS, CM_CUSTOMEXPORT, CM_EXTRAVARIANT, CM_TOOL_TEXTVARKIND1, CM_DOWNLOADER})
        hidden.insert(id);

    std::ostringstream unreached;
    for (const auto& [id, name] : handled)
        if (!reachable.count(id) && !hidden.count(id) && !Unlisted().count(id))
            unreached << "\n  " << id << " (" << name << ")";
    EXPECT_TRUE(unreached.str().empty()) << "commands with a handler that nothing reaches:" << unreached.str();

    // The allow-list holds only commands that need it.
    for (const auto& [id, reason] : Unlisted())
        EXPECT_TRUE(handled.count(id) && !reachable.count(id)) << id << ": " << reason;

    // The views go while the application still lives.
    labelView.reset();
    stockView.reset();
    manager.reset();
}

} // namespace

}  // namespace command_reach_test
