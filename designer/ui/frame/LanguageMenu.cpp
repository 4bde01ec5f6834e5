/*
 * Builds a menu by lending the framework's menu builder a section loader for the length of one
 * call.
 */
#include "designer/ui/frame/LanguageMenu.h"

#include "platform/framework/TMenu.h"

#include <string>

HMENU LoadLanguageMenu(const TLanguageModule* module, UINT id)
{
    if (!module)
        return nullptr;
    SetMenuSectionLoader([module](const std::string& section, TMenuEntries& entries) {
        const TLanguageModule::TEntries* found = module->FindSection(section);
        if (!found)
            return false;
        entries.assign(found->begin(), found->end());
        return true;
    });
    HMENU menu = LoadMenuSection("MENU " + std::to_string(id));
    // The loader captures the bare module pointer and must not outlive it.
    SetMenuSectionLoader(nullptr);
    return menu;
}
