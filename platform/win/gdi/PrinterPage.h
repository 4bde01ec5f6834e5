// What a print-out may do with the page of a printer context beyond the
// drawing calls: keep the page's texts instead of handing them to the
// device, and hand kept texts to the device later. A print-out that draws
// the unchanging part of its pages once keeps that part's raster (the page
// raster is GetDCImage) and its texts, and puts both on every later page.
#pragma once

#include "platform/win/gdi/Gdi.h"

#include <QRectF>

#include <string>
#include <vector>

// One text output on a printer page, as the device's PageText takes it.
struct TPageTextRun {
    std::u32string Text;
    QRectF Cell;
    double Dx = 1;
    double Dy = 0;
};

// While capture is not null, the texts drawn on the printer context's page
// are added to it instead of going to the device; null ends that. False
// for a context that is not a printer context.
bool SetPageTextCapture(HDC dc, std::vector<TPageTextRun>* capture);
// Hands the runs to the printer context's device as texts of the current
// page, in order. False outside a page or for another kind of context.
bool ReplayPageTexts(HDC dc, const std::vector<TPageTextRun>& runs);
