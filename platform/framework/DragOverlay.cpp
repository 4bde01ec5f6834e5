/*
 * Keeps a memory bitmap and its context for each window, in a table keyed by the window's address,
 * and mixes it into the window's painting. Drawing on the context from GetOverlayDC shows nothing
 * until UpdateOverlay queues a repaint, whose painting calls CompositeOverlay. Entries leave the
 * table only through ClearOverlay, so it has to run before a window's address can be reused.
 */
#include "platform/framework/DragOverlay.h"

#include "platform/framework/TWindow.h"
#include "platform/win/gdi/Gdi.h"
#include "platform/win/gdi/GdiQt.h"

#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <map>

namespace {

struct TOverlay {
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
};

std::map<const TWindow*, TOverlay>& Overlays()
{
    static std::map<const TWindow*, TOverlay> overlays;
    return overlays;
}

// The old bitmap goes back first, since GDI does not delete a bitmap that is still selected into a
// context.
void Free(TOverlay& o)
{
    SelectObject(o.dc, o.old);
    DeleteDC(o.dc);
    DeleteObject(o.bitmap);
}

} // namespace

HDC GetOverlayDC(TWindow& window)
{
    QWidget* client = window.GetClientWidget();
    if (!client || !window.IsWindow())
        return nullptr;
    const int w = std::max(1, client->width());
    const int h = std::max(1, client->height());
    auto& overlays = Overlays();
    if (auto it = overlays.find(&window); it != overlays.end()) {
        const QImage* image = GetDCImage(it->second.dc);
        if (image && image->width() == w && image->height() == h)
            return it->second.dc;
        // After a resize the drawing is dropped, not scaled; this call also erases the entry, so
        // the iterator is dead from here on.
        ClearOverlay(window);
    }
    QImage fresh(w, h, QImage::Format_RGB32);
    // Black is zero in every colour channel, so exclusive-or leaves the window's pixels unchanged
    // there.
    fresh.fill(Qt::black);
    TOverlay o;
    o.bitmap = CreateBitmapFromQImage(fresh, 32);
    o.dc = CreateCompatibleDC(nullptr);
    o.old = SelectObject(o.dc, o.bitmap);
    overlays[&window] = o;
    return o.dc;
}

void UpdateOverlay(TWindow& window)
{
    if (QWidget* client = window.GetClientWidget())
        client->update();
}

void ClearOverlay(TWindow& window)
{
    auto& overlays = Overlays();
    auto it = overlays.find(&window);
    if (it == overlays.end())
        return;
    Free(it->second);
    overlays.erase(it);
    if (QWidget* client = window.GetClientWidget())
        client->update();
}

bool HasOverlay(const TWindow& window)
{
    return Overlays().count(&window) != 0;
}

void CompositeOverlay(const TWindow& window, QPainter& painter, const QRegion& region)
{
    auto& overlays = Overlays();
    auto it = overlays.find(&window);
    if (it == overlays.end())
        return;
    const QImage* overlay = GetDCImage(it->second.dc);
    if (!overlay)
        return;
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    // The same rectangle serves as source and target because layer and client area share their
    // origin.
    for (const QRect& r : region)
        painter.drawImage(r.topLeft(), *overlay, r);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
}
