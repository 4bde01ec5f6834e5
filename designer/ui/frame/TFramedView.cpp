#include "designer/ui/frame/TFramedView.h"

#include "platform/framework/TView.h"
#include "platform/framework/TWindow.h"

TFramedView* FramedViewOf(TWindow* window)
{
    return dynamic_cast<TFramedView*>(window);
}

TFramedView* FramedViewOf(TView* view)
{
    return dynamic_cast<TFramedView*>(view);
}
