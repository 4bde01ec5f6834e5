/*
 * Routes File commands to the document manager's operations, or to help when a help request is
 * pending. The enablers ask the manager's own state tests, so menu state and operations share one
 * source.
 */
#include "designer/ui/document/lumoDocCommands.h"

#include "designer/model/services/ApplicationState.h"
#include "designer/model/services/ShowHelp.h"
#include "platform/framework/TCommandEnabler.h"

DEFINE_RESPONSE_TABLE1(lumoDocCommands, lumoDocManager)
    EV_COMMAND(CM_FILENEWSTOCK, CmFileNewStock),
    EV_COMMAND_ENABLE(CM_FILENEW, CeFileNew),
    EV_COMMAND_ENABLE(CM_FILENEWSTOCK, CeFileNew),
    EV_COMMAND_ENABLE(CM_FILESAVE, CeFileSave),
    EV_COMMAND_ENABLE(CM_FILESAVEAS, CeFileSaveAs),
END_RESPONSE_TABLE;

lumoDocCommands::lumoDocCommands(int mode, TApplication* app) : lumoDocManager(mode, app) {}

// The flag is cleared before the topic is shown, so one request swallows one command and the next
// command runs normally.
bool lumoDocCommands::HelpInstead(UINT command)
{
    if (!HelpPending)
        return false;
    HelpPending = false;
    ShowHelp(nullptr, HELP_CONTEXT, command);
    return true;
}

void lumoDocCommands::CmFileNew()
{
    if (!HelpInstead(CM_FILENEW))
        NewLabel();
}

void lumoDocCommands::CmFileNewStock()
{
    if (!HelpInstead(CM_FILENEWSTOCK))
        NewStock();
}

void lumoDocCommands::CmFileOpen()
{
    // Without a path and without dtNewDoc in the flags, CreateAnyDoc lets the user choose the
    // files.
    if (!HelpInstead(CM_FILEOPEN))
        CreateAnyDoc(nullptr, 0);
}

void lumoDocCommands::CmFileClose()
{
    if (!HelpInstead(CM_FILECLOSE))
        CloseCurrent();
}

void lumoDocCommands::CmFileSave()
{
    if (!HelpInstead(CM_FILESAVE))
        Save();
}

void lumoDocCommands::CmFileSaveAs()
{
    if (!HelpInstead(CM_FILESAVEAS))
        SaveAsStock();
}

void lumoDocCommands::CeFileNew(TCommandEnabler& ce)
{
    ce.Enable(CanMakeNew());
}

void lumoDocCommands::CeFileSave(TCommandEnabler& ce)
{
    ce.Enable(CanSave());
}

void lumoDocCommands::CeFileSaveAs(TCommandEnabler& ce)
{
    // Needs a current document and no running print jobs; unlike Save, it does not depend on
    // unsaved changes.
    ce.Enable(CanSaveAs());
}
