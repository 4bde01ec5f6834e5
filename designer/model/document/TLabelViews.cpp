/*
 * Keeps one label's registered views in order of registration and carries the traffic between
 * them. Announcements go out through Tell, first registered first, while Owner and Viewport ask
 * from the last registered back and take the first usable answer. The list holds plain pointers it
 * does not own, so a view that ends before its label has to call Remove first.
 */
#include "designer/model/document/TLabelViews.h"

#include <algorithm>

TLabelViews::~TLabelViews()
{
    // The list is emptied before the first call, so a Remove made from LabelGoing finds nothing to
    // erase and cannot disturb this loop.
    const std::vector<TLabelObserver*> views = std::move(Views);
    Views.clear();
    for (TLabelObserver* view : views)
        view->LabelGoing(Label);
}

void TLabelViews::Add(TLabelObserver* view)
{
    if (view && std::find(Views.begin(), Views.end(), view) == Views.end())
        Views.push_back(view);
}

void TLabelViews::Remove(TLabelObserver* view)
{
    Views.erase(std::remove(Views.begin(), Views.end(), view), Views.end());
}

template <class Call>
void TLabelViews::Tell(Call call)
{
    const std::vector<TLabelObserver*> views = Views;
    // Looking each view up again skips one that an earlier call removed, whose pointer may be dead
    // by now. A view added during the round hears from the next announcement on.
    for (TLabelObserver* view : views)
        if (std::find(Views.begin(), Views.end(), view) != Views.end())
            call(*view);
}

void TLabelViews::Changed(const RECT* area, bool erase)
{
    Tell([&](TLabelObserver& view) { view.LabelChanged(Label, area, erase); });
}

void TLabelViews::Scrolled(long hRange, long vRange, long hPos, long vPos)
{
    Tell([&](TLabelObserver& view) { view.LabelScrolled(Label, hRange, vRange, hPos, vPos); });
}

void TLabelViews::EditorOpened(int mode)
{
    Tell([&](TLabelObserver& view) { view.LabelEditorOpened(Label, mode); });
}

void TLabelViews::StatusChanged(TLabelStatusText which, const char* text)
{
    Tell([&](TLabelObserver& view) { view.LabelStatusChanged(Label, which, text ? text : ""); });
}

bool TLabelViews::SelectionChanged()
{
    bool shown = false;
    // The call stands left of ||, so a view is still told after an earlier one returned true.
    Tell([&](TLabelObserver& view) { shown = view.LabelSelectionChanged(Label) || shown; });
    return shown;
}

void TLabelViews::DimensionsBar(TDimensionsBarChange change)
{
    Tell([&](TLabelObserver& view) { view.LabelDimensionsBar(Label, change); });
}

void TLabelViews::SetupApplied(int unit)
{
    Tell([&](TLabelObserver& view) { view.LabelSetupApplied(Label, unit); });
}

HWND TLabelViews::Owner() const
{
    for (auto view = Views.rbegin(); view != Views.rend(); ++view)
        if (HWND handle = (*view)->LabelWindowHandle(Label))
            return handle;
    return nullptr;
}

bool TLabelViews::Viewport(TLabelViewport& viewport) const
{
    for (auto view = Views.rbegin(); view != Views.rend(); ++view)
        if ((*view)->LabelViewport(Label, viewport))
            return true;
    return false;
}
