#include "components/lgood/THelpDialog.h"

#include "components/lgood/LGood.h"
#include "platform/win/shell/HtmlHelp.h"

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
    if (!file || !*file)
        return false;
    THtmlHelpDll help;
    return help.HtmlHelpA(GetHandle(), file, HH_HELP_CONTEXT, DWORD_PTR(GetHelpTopic())) != nullptr;
}

bool THelpDialog::PreProcessMsg(MSG& msg)
{
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_F1) {
        CmHelp();
        return true;
    }
    return TDialog::PreProcessMsg(msg);
}
