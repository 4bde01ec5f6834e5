// The File commands of the designer's document manager as the menus, bars
// and keys reach them: New, New stock, Open, Close, Save and Save As with
// their enablers. Each handler first answers a pending context-help request
// with the command's help topic instead of running; otherwise it runs the
// manager's operation (lumoDocManager). The application makes its document
// manager of this class.
#pragma once

#include "designer/ui/document/lumoDocManager.h"

// Command of a new stock.
constexpr UINT CM_FILENEWSTOCK = 129;

class lumoDocCommands : public lumoDocManager {
public:
    explicit lumoDocCommands(int mode = dmMDI | dmMenu, TApplication* app = nullptr);

    void CmFileNew() override;
    void CmFileNewStock();
    void CmFileOpen() override;
    void CmFileClose() override;
    void CmFileSave() override;
    void CmFileSaveAs() override;
    void CeFileNew(TCommandEnabler& ce) override;
    void CeFileSave(TCommandEnabler& ce) override;
    void CeFileSaveAs(TCommandEnabler& ce) override;

private:
    // True (and the topic shown) when context help was asked for.
    static bool HelpInstead(UINT command);

    DECLARE_RESPONSE_TABLE(lumoDocCommands);
};
