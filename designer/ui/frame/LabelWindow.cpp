/*
 * Searches a label's views from the newest back and stops at the first that a dynamic cast shows
 * to be a window.
 */
#include "designer/ui/frame/LabelWindow.h"

#include "designer/model/document/TLabelViews.h"
#include "designer/model/label/TLabelContext.h"
#include "platform/framework/TWindow.h"

TWindow* LabelWindow(const TLabelContext* label)
{
    if (!label)
        return nullptr;
    const std::vector<TLabelObserver*>& views = label->GetViews().List();
    for (auto view = views.rbegin(); view != views.rend(); ++view)
        if (auto* window = dynamic_cast<TWindow*>(*view))
            return window;
    return nullptr;
}

TWindow* LabelWindowShown(const TLabelContext* label)
{
    TWindow* window = LabelWindow(label);
    // A window object can exist without a window on the screen.
    return window && window->IsWindow() ? window : nullptr;
}
