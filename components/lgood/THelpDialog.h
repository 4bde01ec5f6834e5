// A dialog with context help: its help button (IDHELP) and the F1 key open
// the dialog's help topic in the general library's help file (set by
// InitGoodiesLibrary) through the HTML Help stand-in. A topic the help lacks
// opens topic HelpUnknownTopic; without the help file a message says so.
#pragma once

#include "platform/framework/TDialog.h"
#include "platform/framework/WindowApi.h"

// The topic of the help's page for topics it has no page for.
constexpr int HelpUnknownTopic = 9999999;

class THelpDialog : public TDialog {
public:
    // resId names the dialog and is its help topic until SetHelpTopic;
    // module is the resource module its texts come from (may be null).
    THelpDialog(TWindow* parent, int resId, HINSTANCE module = nullptr, const char* title = nullptr);

    void SetHelpTopic(int topic) { HelpTopic = topic; }
    // The topic the help button opens.
    virtual int GetHelpTopic() { return HelpTopic; }
    // Opens the topic; false when no help could be shown.
    virtual bool CmHelp();
    HINSTANCE GetModule() const { return Module; }

protected:
    bool PreProcessMsg(MSG& msg) override;
    void CmHelpButton() { CmHelp(); }

    int HelpTopic;
    HINSTANCE Module;

    DECLARE_RESPONSE_TABLE(THelpDialog);
};
