/*
 * Finds the framed view behind a window or a view by a run-time cast, and keeps the view's entry
 * in the tool-bar library's window menu under the child handle held in WindowMenuChild.
 */
#include "designer/ui/frame/TFramedView.h"

#include "designer/ui/frame/TBarsLibrary.h"

#include "platform/framework/TWindowView.h"
#include "platform/framework/TWindow.h"

TFramedView* FramedViewOf(TWindow* window)
{
    return dynamic_cast<TFramedView*>(window);
}

TFramedView* FramedViewOf(TView* view)
{
    return dynamic_cast<TFramedView*>(view);
}

void TFramedView::AddWindowMenuEntry(HWND child, const char* title)
{
    if (!child)
        return;
    // A different child replaces the old one, whose entry goes first, while WindowMenuChild still
    // names it.
    if (WindowMenuChild && WindowMenuChild != child)
        RemoveWindowMenuEntry();
    WindowMenuChild = child;
    BarsLibrary.AddWindowMenu(child, title ? title : "");
}

void TFramedView::RenameWindowMenuEntry(const char* title)
{
    if (WindowMenuChild)
        BarsLibrary.UpdateWindowMenu(WindowMenuChild, title ? title : "");
}

void TFramedView::RemoveWindowMenuEntry()
{
    if (!WindowMenuChild)
        return;
    BarsLibrary.RemoveWindowMenu(WindowMenuChild);
    WindowMenuChild = nullptr;
}
