// The registration step of the post-start command.
#include "designer/ui/shell/PostStartCommand.h"

#include "designer/ui/shell/CommandLine.h"
#include "designer/ui/shell/OleRegistration.h"

bool PostStartRegistration(const std::vector<std::string>& commandLine, bool registrationRun)
{
    // The whole list is searched before icons are written, so an unregserver after other arguments
    // still prevents WriteDefaultIcons.
    for (const std::string& argument : commandLine) {
        if (IsOptionToken(argument) && OptionBeginsWith(OptionText(argument), "unregserver")) {
            if (registrationRun)
                RemoveDefaultIcons();
            // True even outside a registration run, where no icons were touched.
            return true;
        }
    }
    if (registrationRun)
        WriteDefaultIcons();
    return false;
}
