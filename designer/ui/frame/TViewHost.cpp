#include "designer/ui/frame/TViewHost.h"

#include "platform/framework/TApplication.h"
#include "platform/framework/TFrameWindow.h"

TViewHost* ViewHostOf(TApplication* application)
{
    return application ? dynamic_cast<TViewHost*>(application->GetMainWindow()) : nullptr;
}
