/*
 * Opens a dialog's help topic, or tells the user that there is no help file. The button command
 * and F1 both end in CmHelp, which checks the file, asks the virtual GetHelpTopic for the topic
 * and hands the page to HTML Help.
 */
#include "components/lgood/THelpDialog.h"

#include "components/lgood/LGood.h"
#include "platform/win/shell/HtmlHelp.h"

#include <filesystem>
#include <string>
#include <system_error>

DEFINE_RESPONSE_TABLE1(THelpDialog, TDialog)
    EV_COMMAND(IDHELP, CmHelpButton),
END_RESPONSE_TABLE;

THelpDialog::THelpDialog(TWindow* parent, int resId, HINSTANCE module, const char* title)
    : TDialog(parent, resId, title), HelpTopic(resId), Module(module)
{
}

bool THelpDialog::CmHelp()
{
    const char* file = GoodiesHelpFile();
    std::error_code error;
    // The error_code form of exists answers false on a file-system error instead of throwing, so
    // an unreachable path also ends in the message.
    if (!file || !*file || !std::filesystem::exists(file, error)) {
        // Said, not passed over: the button would seem to do nothing.
        std::string text = "Help is not available: the help file cannot be found.";
        if (file && *file)
            text += std::string("\n\n") + file;
        ::MessageBox(GetHandle(), text.c_str(), "Help", MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // A topic the help lacks shows the help's page for unknown topics.
    const int topic = GetHelpTopic();
    const int shown = HelpPageUrl(file, topic).empty() ? HelpUnknownTopic : topic;
    THtmlHelpDll help;
    return help.HtmlHelpA(GetHandle(), file, HH_HELP_CONTEXT, DWORD_PTR(shown)) != nullptr;
}

bool THelpDialog::PreProcessMsg(MSG& msg)
{
    // F1 is handled here and does not reach the base class.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1) {
        CmHelp();
        return true;
    }
    return TDialog::PreProcessMsg(msg);
}
