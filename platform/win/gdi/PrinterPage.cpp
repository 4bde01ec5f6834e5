#include "platform/win/gdi/PrinterPage.h"

#include "platform/win/gdi/GdiPrivate.h"

using namespace gdi;

bool SetPageTextCapture(HDC dc, std::vector<TPageTextRun>* capture)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer)
        return false;
    d->textCapture = capture;
    return true;
}

bool ReplayPageTexts(HDC dc, const std::vector<TPageTextRun>& runs)
{
    std::lock_guard lock(Lock());
    Dc* d = GetDc(dc);
    if (!d || d->kind != DcKind::Printer || !d->printer || !d->inPage)
        return false;
    for (const TPageTextRun& run : runs) {
        if (d->textCapture)
            d->textCapture->push_back(run);
        else
            d->printer->PageText(run.Text, run.Cell, run.Dx, run.Dy);
    }
    return true;
}
