// The document manager's ways into the windows (TDocManagerWindows): the
// application and its main window, the focused view and the active MDI
// child, the common file dialog, and the entries that pass the
// application's File commands on to its manager.
#include "platform/framework/TDocManager.h"

#include "platform/framework/TApplication.h"
#include "platform/framework/TFrameWindow.h"
#include "platform/framework/TMDIChild.h"
#include "platform/framework/TMDIClient.h"
#include "platform/framework/TOpenSaveDialog.h"
#include "platform/framework/TView.h"

namespace {

// Size of the path buffers of the file dialog.
constexpr int PathBufferSize = 4096;

// Entries that the application's table look-up answers for the manager's
// commands: they pass the command or enabler on to the manager.
LRESULT ForwardCommand(TEventHandler& handler, WPARAM wParam, LPARAM lParam)
{
    TDocManager* manager = TDocManager::ForApplication(dynamic_cast<TApplication*>(&handler));
    if (!manager)
        return 0;
    if (const TResponseTableEntry* e = manager->Find(WM_COMMAND, LOWORD(wParam), 0))
        return manager->Dispatch(*e, wParam, lParam);
    return 0;
}

LRESULT ForwardEnable(TEventHandler& handler, WPARAM wParam, LPARAM lParam)
{
    TDocManager* manager = TDocManager::ForApplication(dynamic_cast<TApplication*>(&handler));
    auto* ce = reinterpret_cast<TCommandEnabler*>(lParam);
    if (!manager || !ce)
        return 0;
    if (const TResponseTableEntry* e = manager->Find(WM_COMMAND_ENABLE, ce->GetId(), 0))
        return manager->Dispatch(*e, wParam, lParam);
    return 0;
}

const TResponseTableEntry CommandForward{WM_COMMAND, 0, 0, &ForwardCommand};
const TResponseTableEntry EnableForward{WM_COMMAND_ENABLE, 0, 0, &ForwardEnable};

// The common file dialog over the application's main window.
bool RunCommonFileDialog(TDocFileDialogRequest& request, TApplication* app)
{
    TOpenSaveDialog::TData data(request.Flags, request.Filter.c_str(), nullptr, request.InitialDir.c_str(),
                                request.DefaultExt.c_str(), PathBufferSize, request.FilterIndex);
    if (!request.Path.empty())
        data.SetFileName(request.Path);
    TOpenSaveDialog dialog(app ? app->GetMainWindow() : nullptr, data, nullptr, request.Save);
    if (dialog.Execute() != IDOK)
        return false;
    const std::vector<std::string> names = data.GetFileNames();
    if (names.empty())
        return false;
    request.Path = names.front();
    request.FilterIndex = data.FilterIndex;
    request.ReadOnly = (data.Flags & OFN_READONLY) != 0;
    return true;
}

TDocument* CurrentDoc(TDocManager& manager)
{
    // The view that holds the focus.
    if (HWND focus = ::GetFocus())
        for (TDocument* doc : manager.GetDocList())
            if (doc->QueryViews(vnIsWindow, LPARAM(focus)))
                return doc;
    // The view in the active MDI child.
    TApplication* app = manager.GetApplication();
    TFrameWindow* main = app ? app->GetMainWindow() : nullptr;
    auto* client = main ? dynamic_cast<TMDIClient*>(main->GetClientWindow()) : nullptr;
    TMDIChild* child = client ? client->GetActiveMDIChild() : nullptr;
    if (!child)
        return nullptr;
    for (TDocument* doc : manager.GetDocList())
        for (TView* view = doc->GetViewList(); view; view = doc->NextView(view))
            if (TWindow* w = view->GetWindow(); w && (w == child || w->IsDescendantOf(child)))
                return doc;
    return nullptr;
}

bool PostEvent(TApplication* app, UINT msg, UINT id, LPARAM item)
{
    if (const TResponseTableEntry* e = app->Find(msg, id, 0)) {
        app->Dispatch(*e, WPARAM(id), item);
        return true;
    }
    if (TFrameWindow* main = app->GetMainWindow())
        if (const TResponseTableEntry* e = main->Find(msg, id, 0)) {
            main->Dispatch(*e, WPARAM(id), item);
            return true;
        }
    return false;
}

// Wherever this part is linked the windows' answers take their place when
// the program starts; the applications also install them by name
// (InstallDocManagerWindows), which links them into every program that
// has an application.
const bool Installed = (InstallDocManagerWindows(), true);

} // namespace

void InstallDocManagerWindows()
{
    TDocManagerWindows windows;
    windows.Application = [] { return GetApplicationObject(); };
    windows.ApplicationName = [](TApplication* app) { return app->GetName(); };
    windows.DialogOwner = [](TApplication* app) -> HWND {
        return app && app->GetMainWindow() ? app->GetMainWindow()->GetHandle() : nullptr;
    };
    windows.PostEvent = &PostEvent;
    windows.CurrentDoc = &CurrentDoc;
    windows.FileDialog = &RunCommonFileDialog;
    SetDocManagerWindows(std::move(windows));
}

const TResponseTableEntry* TDocManager::FindForApplication(const TApplication* app, UINT msg, UINT id,
                                                           UINT notifyCode)
{
    TDocManager* manager = ForApplication(app);
    if (!manager || notifyCode != 0)
        return nullptr;
    if (msg == WM_COMMAND && manager->Find(WM_COMMAND, id, 0))
        return &CommandForward;
    if (msg == WM_COMMAND_ENABLE && manager->Find(WM_COMMAND_ENABLE, id, 0))
        return &EnableForward;
    return nullptr;
}
