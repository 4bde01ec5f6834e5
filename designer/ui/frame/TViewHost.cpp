/*
 * Keeps one host pointer for the whole process, not owned, which a later registration overwrites;
 * closing notices go through it alone, even where ViewHostOf would return the main window.
 */
#include "designer/ui/frame/TViewHost.h"

#include "platform/framework/TApplication.h"
#include "platform/framework/TFrameWindow.h"

namespace {

TViewHost*& RegisteredHost()
{
    static TViewHost* host = nullptr;
    return host;
}

} // namespace

TViewHost* ViewHostOf(TApplication* application)
{
    if (auto* host = application ? dynamic_cast<TViewHost*>(application->GetMainWindow()) : nullptr)
        return host;
    return RegisteredHost();
}

void RegisterViewHost(TViewHost* host)
{
    RegisteredHost() = host;
}

void UnregisterViewHost(TViewHost* host)
{
    // A host already replaced by a later registration must not clear its successor.
    if (RegisteredHost() == host)
        RegisteredHost() = nullptr;
}

void NotifyViewClosing(TWindow* view)
{
    if (TViewHost* host = RegisteredHost())
        host->ViewClosing(view);
}
