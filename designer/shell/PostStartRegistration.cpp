// The registration step of the post-start command.
#include "designer/shell/PostStartCommand.h"

#include "designer/shell/CommandLine.h"
#include "designer/shell/OleRegistration.h"

// Answers true at the first unregserver option, even outside a registration run, so the caller
// learns of the request either way; the icon keys change only when registrationRun is set.
bool PostStartRegistration(const std::vector<std::string>& commandLine, bool registrationRun)
{
    for (const std::string& argument : commandLine) {
        if (IsOptionToken(argument) && OptionBeginsWith(OptionText(argument), "unregserver")) {
            if (registrationRun)
                RemoveDefaultIcons();
            return true;
        }
    }
    if (registrationRun)
        WriteDefaultIcons();
    return false;
}
