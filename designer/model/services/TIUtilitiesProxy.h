// Automation client proxy of the outside utilities component
// ("ZUvodededo5.Utilities"), and the shortcut placement that uses it.
#pragma once

#include "platform/win/automation/Automation.h"

#include <cstdint>
#include <string>

constexpr const char* UtilitiesServerProgId = "ZUvodededo5.Utilities";

class TIUtilitiesProxy : public TAutoProxy {
public:
    // 1, a method called without result: makes the shortcut file link
    // pointing at target, with arguments, working folder, window show
    // command, description and hot key. Raises TXAuto when unbound or when
    // the server fails.
    void CreateShortcut(const std::string& link, const std::string& target, const std::string& arguments,
                        const std::string& workingFolder, int32_t showCommand, const std::string& description,
                        int32_t hotKey);
};

// Places the shortcut file link to the folder target through a new
// utilities proxy: no arguments, the target as working folder, shown
// normally (1), no description, no hot key. A failed binding leaves
// ".....Bind error for ..." in the run log; a failed call ends the attempt
// silently. Answers whether the shortcut was made.
bool CreateShortcutThroughUtilities(const std::string& link, const std::string& target);
