#include "designer/ui/shell/DesignerMain.h"

#include "components/lutil/LUtilServer.h"
#include "components/stockman/StockManagerServer.h"
#include "components/stockman/StockManagerWindow.h"
#include "components/ldibl/LDibl.h"
#include "designer/model/automation/RichTextEditorServer.h"
#include "designer/model/services/TIClipArtBrowserProxy.h"
#include "designer/model/services/Installation.h"
#include "designer/model/services/Messages.h"
#include "designer/model/services/TExtLumoError.h"
#include "designer/ui/shell/TSplashDialog.h"
#include "designer/ui/shell/lumoApp.h"
#include "designer/ui/printing/lumoClient.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TMDIChild.h"

int RunDesigner(const TStartupDecision&)
{
    EnsureInstallation();
    RegisterMessageServers();
    RegisterUtilitiesServer();
    RegisterStockManagerServer();
    SetStockManagerWindow(ShowStockManagerWindow);
    RegisterRichTextEditorServer();
    ldibl::SetClipArtButton([](HWND owner, std::string* chosen) { return BrowseClipArt(owner, *chosen); });
    ExpireErrorDetailsWhenIdle();

    lumoApp app;
    TShellWindowHooks hooks;
    hooks.mainWindow = [&app]() -> HWND {
        TFrameWindow* main = app.GetMainWindow();
        return main ? main->GetHandle() : nullptr;
    };
    hooks.activeMdiChild = [&app]() -> HWND {
        lumoClient* client = app.GetMdiClient();
        TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
        return child ? child->GetHandle() : nullptr;
    };
    hooks.activateMdiChild = [&app](HWND child) {
        if (lumoClient* client = app.GetMdiClient())
            client->MDIActivate(child);
    };
    SetShellWindowHooks(hooks);

    const int status = app.Run();
    SetShellWindowHooks(TShellWindowHooks());
    return status;
}

int DesignerMain(const std::vector<std::string>& arguments)
{
    TProgramHooks hooks;
    hooks.ReadSplashSettings = [] { ReadSplashSettings(); };
    hooks.RunApplication = RunDesigner;
    return ProgramMain(arguments, hooks);
}
